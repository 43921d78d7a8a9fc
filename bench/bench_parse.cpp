// bench-libs: ql30cmp ql30utl qlplatform
// The compiler's front end. Word lookups: WordTable::find over every word of
// the keyword and keyword-value tables, against std::unordered_map lookups of
// the same words in the same run. Parsing: a script of about 60 KB parsed
// whole, against summing its bytes. The "ratio" counters are our time over
// the bound's time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "ql30cmp/parser.h"
#include "ql30cmp/vocabulary.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each word is searched for in the table it came from, so words and tables run in parallel by
// index. The map merges both tables: a word found in both is looked up twice on each side, but the
// map keeps only the number stored last.
void BM_WordLookupVsMap(benchmark::State& state) {
  std::vector<std::string> words;
  std::vector<const ql::cmp::WordTable*> tables;
  std::unordered_map<std::string, int> map;
  for (WORD id : {ql::cmp::kTableKeywords, ql::cmp::kTableKeywordValues}) {
    const ql::cmp::WordTable* t = ql::cmp::wordTable(id);
    if (!t) {
      state.SkipWithError("the word tables cannot be loaded");
      return;
    }
    for (const auto& e : t->entries()) {
      words.emplace_back(e.word);
      tables.push_back(t);
      map[e.word] = e.number;
    }
  }
  // Both sums are kept apart because the benchmark's own time covers the two loops together.
  Clock::duration ours{}, bound{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (size_t i = 0; i < words.size(); ++i) benchmark::DoNotOptimize(tables[i]->find(words[i]));
    auto t1 = Clock::now();
    for (const std::string& w : words) benchmark::DoNotOptimize(map.find(w));
    auto t2 = Clock::now();
    ours += t1 - t0;
    bound += t2 - t1;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words.size()));
  // A bound of zero ticks gives 0 instead of a division by zero.
  state.counters["ratio"] = bound.count() ? static_cast<double>(ours.count()) / bound.count() : 0;
}
BENCHMARK(BM_WordLookupVsMap);

std::string sampleScript() {
  std::string s;
  // The size is tested only between handlers, so the text ends on a complete one, a little past
  // 60000 bytes. The counter gives each handler its own name: the first runs from "to handle
  // task0" to "end task0".
  for (int h = 0; s.size() < 60000; ++h) {
    s += "to handle task" + std::to_string(h) + " x, y\n";
    s += "  local int count\n  put 0 into count\n";
    s += "  step i from 1 to 10\n    put word i of x & \" \" after field \"out\" of page 2\n  end step\n";
    s += "  if name of button 1 is not in y and count * 2 ^ 3 > 5 then\n    send refresh 1, 2 to page 3\n";
    s += "  else\n    request \"Sure?\" with \"Yes\" or \"No\"\n  end if\n";
    s += "end task" + std::to_string(h) + "\n";
  }
  return s;
}

void BM_ParseVsReadingBytes(benchmark::State& state) {
  const std::string text = sampleScript();
  Clock::duration ours{}, bound{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    // The result lives until the end of the loop body, so destroying it falls outside both
    // measured spans.
    ql::cmp::ParseResult r = ql::cmp::parse(text, ql::cmp::StartForm::Script);
    benchmark::DoNotOptimize(r.ok);
    auto t1 = Clock::now();
    unsigned sum = 0;
    for (char c : text) sum += static_cast<unsigned char>(c);
    benchmark::DoNotOptimize(sum);
    auto t2 = Clock::now();
    // Tested after the last clock reading to keep it out of both times. A parse that failed may
    // have stopped early, and its time would say nothing about the whole script.
    if (!r.ok) {
      state.SkipWithError("the sample script does not parse");
      return;
    }
    ours += t1 - t0;
    bound += t2 - t1;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["ratio"] = bound.count() ? static_cast<double>(ours.count()) / bound.count() : 0;
}
BENCHMARK(BM_ParseVsReadingBytes);

}  // namespace
