// bench-libs: ql30bas
//
// Laying out a field of 32,000 characters of mixed text (paragraphs, tabs,
// long and short words, runs in two fonts), and laying it out again after one
// character is typed in its middle. The "ratio" counter of the second is its
// time / the full layout's time measured in the same run (goal: under 0.01,
// since only the changed lines are redone).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>

#include "render/classes.h"
#include "store/bookfont.h"
#include "render/gobject.h"
#include "store/booklist.h"
#include "store/client.h"
#include "text/caret.h"
#include "text/fieldclass.h"
#include "text/field.h"
#include "text/layout.h"
#include "text/lines.h"
#include "text/scratchfield.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace ql::text;

struct Book {
  uint8_t* field = nullptr;
  Book() {
    CDBSTATUS st = 0;
    WORD off = 0;
    field = scratch::newTextField(&off, RECT{0, 0, 7200, 30000});
    field[fld::kBorderStyle] = 1;
    // Mixed text: words of many lengths, tabs, paragraphs.
    static const char* words[] = {"a", "of", "the", "text", "field", "layout", "measures", "characters",
                                  "incrementally", "wraps", "\t", "Quillon", "x", "lines"};
    std::string text;
    unsigned seed = 7;
    while (text.size() < kMaxTextLength - 20) {
      seed = seed * 1103515245u + 12345u;
      text += words[(seed >> 16) % 14];
      text += ((seed >> 8) % 37 == 0) ? "\r\n" : " ";
    }
    text.resize(kMaxTextLength - 1);
    FLDSELECT(&st, field, FALSE);
    FLDREPLACETEXT(0, 0, text.data(), static_cast<WORD>(text.size()));
    // A second font on every other stretch of 300 characters.
    BYTE d[FONTDESC_SIZE] = {};
    std::strcpy(reinterpret_cast<char*>(d), "Times New Roman");
    ql::store16(d + 32, 14 * 20);
    WORD other = CDBADDBOOKFONT(&st, d);
    reloadBlocks();
    for (WORD at = 300; size_t{at} + 300 < text.size(); at = static_cast<WORD>(at + 600)) {
      FLDSPLITRUNSAT(at, static_cast<WORD>(at + 300));
      FLDSETRUNSTYLE(FLDRUNOFPOS(at), other);
    }
    fullLayout();
  }
  void fullLayout() {
    freeLineTable();
    markLayoutPending();
    FLDLAYOUTLINES(0, 0, -1);
  }
  // One character typed in the middle, laid out again; then taken out again.
  void typeAndUndo() {
    const WORD mid = current().wTextLength / 2;
    FLDREPLACETEXT(mid, 0, "k", 1);
    relayoutAfterEdit(mid, 1);
    FLDREPLACETEXT(mid, 1, nullptr, 0);
    relayoutAfterEdit(mid, 0);
  }
};

Book& book() {
  static Book b;
  return b;
}

double secondsOf(void (Book::*work)(), int times) {
  auto t0 = Clock::now();
  for (int i = 0; i < times; ++i) (book().*work)();
  return std::chrono::duration<double>(Clock::now() - t0).count() / times;
}

void BM_LayoutWholeText(benchmark::State& state) {
  for (auto _ : state) book().fullLayout();
  state.counters["lines"] = FLDLINECOUNT();
  state.SetItemsProcessed(state.iterations() * current().wTextLength);
}
BENCHMARK(BM_LayoutWholeText)->Unit(benchmark::kMillisecond);

void BM_RelayoutAfterTyping(benchmark::State& state) {
  const double full = secondsOf(&Book::fullLayout, 5);
  for (auto _ : state) book().typeAndUndo();
  // Each iteration is two edits: the ratio is of one.
  const double edit = secondsOf(&Book::typeAndUndo, 200) / 2;
  state.counters["ratio"] = edit / full;
  state.counters["lines"] = FLDLINECOUNT();
}
BENCHMARK(BM_RelayoutAfterTyping)->Unit(benchmark::kMicrosecond);

}  // namespace

// Typing one character at a time into the focused field through the field's
// key message (select, insert, relay out, damage, release: all a keystroke
// costs). The field holds at most 32,000 characters, so 10,000 keystrokes
// start from 22,000 characters: "growth" is the cost of a key in the last
// thousand / in the first thousand, "flat" the cost of a key near 32,000
// characters / near 2,000 (goal for both: close to 1).
namespace typing {

uint8_t* newField(const std::string& text) {
  CDBSTATUS st = 0;
  book();
  WORD off = 0;
  uint8_t* f = scratch::newTextField(&off, RECT{0, 0, 7200, 4000});
  f[fld::kBorderStyle] = 1;
  FLDSELECT(&st, f, TRUE);
  FLDREPLACETEXT(0, 0, text.data(), static_cast<WORD>(text.size()));
  layoutToEnd();
  FLDFOCUSCHANGE(1);
  FLDSETSELECTION(static_cast<WORD>(text.size() / 2), static_cast<WORD>(text.size() / 2));
  FLDRELEASE();
  return f;
}

std::string textOf(size_t n) {
  std::string t;
  static const char* words[] = {"quick", "brown", "fox", "jumps", "over", "the", "lazy", "dog"};
  for (unsigned i = 0; t.size() < n; ++i) t += std::string(words[i % 8]) + (i % 23 == 22 ? "\r\n" : " ");
  t.resize(n);
  return t;
}

// Seconds per key over `keys` keystrokes.
double typeKeys(uint8_t* f, int keys) {
  static const char kKeys[] = "typing into a field ";
  auto t0 = Clock::now();
  for (int i = 0; i < keys; ++i) {
    CDBSTATUS st = 0;
    FLDMSGPROC(&st, f, GOMSG_CHAR, static_cast<BYTE>(kKeys[i % (sizeof kKeys - 1)]), 0);
  }
  return std::chrono::duration<double>(Clock::now() - t0).count() / keys;
}

void destroy(uint8_t* f) {
  CDBSTATUS st = 0;
  FLDMSGPROC(&st, f, 10, 0, 0);
}

}  // namespace typing

void BM_TypingTenThousandKeys(benchmark::State& state) {
  constexpr int kKeys = 10000, kSample = 1000;
  double first = 0, last = 0, small = 0;
  for (auto _ : state) {
    uint8_t* big = typing::newField(typing::textOf(kMaxTextLength - kKeys));
    first = typing::typeKeys(big, kSample);
    typing::typeKeys(big, kKeys - 2 * kSample);
    last = typing::typeKeys(big, kSample);
    state.PauseTiming();
    typing::destroy(big);
    uint8_t* little = typing::newField(typing::textOf(2000));
    small = typing::typeKeys(little, kSample);
    typing::destroy(little);
    state.ResumeTiming();
  }
  state.counters["us_per_key"] = last * 1e6;
  state.counters["growth"] = last / first;
  state.counters["flat"] = last / small;
}
BENCHMARK(BM_TypingTenThousandKeys)->Unit(benchmark::kMillisecond)->Iterations(3);
