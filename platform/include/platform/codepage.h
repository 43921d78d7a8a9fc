// Text in other Windows code pages read as Windows-1252, the system's
// character set: a decoder takes the bytes of one code page a byte at a
// time (characters of several bytes, as in the East Asian code pages, are
// gathered first) and answers each character's Windows-1252 byte.
//
// Invariants: any byte sequence is accepted; a character that Windows-1252
// lacks, and a sequence the code page does not hold, answer '?'; a code
// page the host does not know (and 1252 itself) passes bytes as they stand.
#pragma once

#include <cstdint>
#include <memory>

namespace ql::platform::codepage {

constexpr int kWindowsLatin1 = 1252;
constexpr int kIncomplete = -1;  // the byte begins (or goes on with) a character not yet whole

class Decoder {
 public:
  explicit Decoder(int codepage);
  ~Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  // The Windows-1252 byte of the character that this byte completes, or
  // kIncomplete.
  int put(uint8_t b);
  // Drops the bytes of a character not yet whole.
  void reset();
  // Bytes pass as they stand (1252, or a code page the host does not know).
  bool passes() const { return !impl_; }
  int codepage() const { return codepage_; }

 private:
  struct Impl;
  int codepage_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ql::platform::codepage
