// bench-libs: ql30bas
//
// Importing a 1 MB RTF document into a field: close to 30,000 characters of
// text whose format changes every few words (bold, italic, underline, two
// fonts, a colour), in paragraphs, and a picture of some 900 KB of hex data
// in the groups that other programs write for it (read past). The bound is a
// plain scan of the same bytes that counts braces and backslashes, measured
// in the same run: "ratio" is the import's time / the scan's (goal: within
// 20). The reader alone (events, no field) is measured too.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>

#include "render/classes.h"
#include "render/gobject.h"
#include "store/booklist.h"
#include "store/client.h"
#include "text/fieldclass.h"
#include "text/field.h"
#include "text/rtf.h"
#include "text/scratchfield.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace ql::text;

constexpr size_t kDocumentBytes = 1u << 20;
constexpr size_t kTextChars = 29000;

std::string document() {
  std::string d = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
                  "{\\f1\\froman\\fprq2\\fcharset0 Times New Roman;}}{\\colortbl;\\red0\\green0\\blue0;"
                  "\\red192\\green0\\blue0;}{\\*\\generator bench;}\\viewkind4\\uc1\\pard\\sa120\\f0\\fs22 ";
  static const char* words[] = {"rich", "text", "of", "a", "field", "imported", "with", "its", "formats", "and"};
  static const char* formats[] = {"\\b ", "\\b0 ", "\\i ", "\\i0 ", "{\\ul ", "}", "\\f1\\fs28 ", "\\f0\\fs22 ",
                                  "\\cf2 ", "\\cf0 "};
  size_t chars = 0;
  unsigned seed = 11;
  int open = 0;
  while (chars < kTextChars) {
    seed = seed * 1103515245u + 12345u;
    const char* w = words[(seed >> 16) % 10];
    d += w;
    d += ' ';
    chars += std::strlen(w) + 1;
    if ((seed >> 8) % 5 == 0) {
      const char* f = formats[(seed >> 20) % 10];
      if (*f == '{') ++open;
      if (*f == '}' && !open) continue;
      if (*f == '}') --open;
      d += f;
    }
    if ((seed >> 4) % 61 == 0) {
      while (open-- > 0) d += '}';
      open = 0;
      d += "\\par\r\n";
      chars += 2;
    }
  }
  while (open-- > 0) d += '}';
  d += "{\\*\\shppict{\\pict\\pngblip\\picw400\\pich300\\picwgoal6000\\pichgoal4500\r\n";
  static const char hex[] = "0123456789abcdef";
  size_t line = 0;
  while (d.size() < kDocumentBytes - 64) {
    seed = seed * 1103515245u + 12345u;
    d += hex[(seed >> 16) & 15];
    d += hex[(seed >> 20) & 15];
    if (++line % 64 == 0) d += "\r\n";
  }
  d += "}}\\par }";
  return d;
}

struct Book {
  uint8_t* field = nullptr;
  std::string rtf = document();
  Book() {
    WORD off = 0;
    field = scratch::newTextField(&off, RECT{0, 0, 7200, 30000});
  }
  bool import() {
    CDBSTATUS st = 0;
    if (!FLDSELECT(&st, field, FALSE)) return false;
    const bool ok = importRtf(rtf, 0, current().wTextLength);
    FLDRELEASE();
    return ok;
  }
};

Book& book() {
  static Book b;
  return b;
}

// The bound: every byte looked at once, braces and backslashes counted.
size_t scan(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += (c == '{') + (c == '}') + (c == '\\');
  return n;
}

template <typename F>
double secondsOf(F work, int times) {
  auto t0 = Clock::now();
  for (int i = 0; i < times; ++i) work();
  return std::chrono::duration<double>(Clock::now() - t0).count() / times;
}

void BM_ImportRtf(benchmark::State& state) {
  Book& b = book();
  bool ok = true;
  for (auto _ : state) ok = b.import() && ok;
  if (!ok) state.SkipWithError("the import failed");
  const double import = secondsOf([&] { b.import(); }, 10);
  const double bound = secondsOf([&] { benchmark::DoNotOptimize(scan(b.rtf)); }, 200);
  state.counters["ratio"] = import / bound;
  state.counters["chars"] = static_cast<double>(kTextChars);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.rtf.size()));
}
BENCHMARK(BM_ImportRtf)->Unit(benchmark::kMillisecond);

void BM_ReadRtfEvents(benchmark::State& state) {
  const std::string& rtf = book().rtf;
  for (auto _ : state) {
    rtf::Reader r(rtf);
    size_t events = 0;
    while (r.next() != rtf::EV_END) ++events;
    benchmark::DoNotOptimize(events);
  }
  const double bound = secondsOf([&] { benchmark::DoNotOptimize(scan(rtf)); }, 200);
  const double read = secondsOf(
      [&] {
        rtf::Reader r(rtf);
        while (r.next() != rtf::EV_END) {
        }
      },
      10);
  state.counters["ratio"] = read / bound;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
}
BENCHMARK(BM_ReadRtfEvents)->Unit(benchmark::kMillisecond);

}  // namespace
