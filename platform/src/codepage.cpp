// Decoding other Windows code pages into Windows-1252 (see codepage.h),
// through the host's character set conversion: each code page's single
// bytes are converted once into a table; characters of several bytes are
// converted as they complete.
#include "platform/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/cp1252.h"

namespace ql::platform::codepage {
namespace {

constexpr int kInvalid = '?';
constexpr size_t kMaxSequence = 4;
constexpr int kTableIncomplete = -2;  // in the table: a lead byte

// The host's name of a Windows code page.
std::string hostName(int cp) {
  struct Named {
    int cp;
    const char* name;
  };
  static constexpr Named kNames[] = {
      {10000, "MACINTOSH"}, {1361, "JOHAB"},   {20127, "ASCII"}, {20866, "KOI8-R"},
      {21866, "KOI8-U"},    {65001, "UTF-8"},  {28605, "ISO-8859-15"},
  };
  for (const Named& n : kNames)
    if (n.cp == cp) return n.name;
  constexpr int kIsoFirst = 28591, kIsoLast = 28599;
  if (cp >= kIsoFirst && cp <= kIsoLast) return "ISO-8859-" + std::to_string(cp - kIsoFirst + 1);
  return "CP" + std::to_string(cp);
}

}  // namespace

struct Decoder::Impl {
  iconv_t cd;
  std::array<int, 256> single{};
  uint8_t pending[kMaxSequence] = {};
  size_t count = 0;

  // The Windows-1252 byte of a whole sequence, kTableIncomplete when it is
  // the start of one, kInvalid when the code page does not hold it.
  int convert(const uint8_t* bytes, size_t n) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[kMaxSequence];
    n = std::min(n, kMaxSequence);
    for (size_t i = 0; i < n; ++i) in[i] = static_cast<char>(bytes[i]);
    char out[16];
    char* ip = in;
    char* op = out;
    size_t il = n, ol = sizeof out;
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) return errno == EINVAL ? kTableIncomplete : kInvalid;
    const std::string c = cp1252::fromUtf8(std::string(out, static_cast<size_t>(op - out)));
    return c.size() == 1 ? static_cast<uint8_t>(c[0]) : kInvalid;
  }
};

Decoder::Decoder(int codepage) : codepage_(codepage) {
  if (codepage <= 0 || codepage == kWindowsLatin1) return;
  const iconv_t cd = iconv_open("UTF-8", hostName(codepage).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return;
  impl_ = std::make_unique<Impl>();
  impl_->cd = cd;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    impl_->single[b] = impl_->convert(&byte, 1);
  }
}

Decoder::~Decoder() {
  if (impl_) iconv_close(impl_->cd);
}

void Decoder::reset() {
  if (impl_) impl_->count = 0;
}

int Decoder::put(uint8_t b) {
  if (!impl_) return b;
  Impl& d = *impl_;
  if (!d.count) {
    const int c = d.single[b];
    if (c != kTableIncomplete) return c;
    d.pending[d.count++] = b;
    return kIncomplete;
  }
  d.pending[d.count++] = b;
  const int c = d.convert(d.pending, d.count);
  if (c == kTableIncomplete && d.count < kMaxSequence) return kIncomplete;
  d.count = 0;
  return c == kTableIncomplete ? kInvalid : c;
}

}  // namespace ql::platform::codepage
