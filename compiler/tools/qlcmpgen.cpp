// qlcmpgen: builds the word tables of the compiler library at build time.
//
//   qlcmpgen -o OUT.qrc VOCAB.txt
//
// VOCAB.txt holds one block per table: "TABLE id" (or "TABLE id CHAINED"),
// then one quoted word and its number a line ('#' starts a comment). Numbers
// are decimal, negative or 0x hexadecimal; words of one number are synonyms.
// Each table becomes a resource of type 100 (layouts in docs/compiler.md):
//   plain:   wCount, wSize, wCount entries (oWord, wNumber, wHash) sorted by
//            hash, then the zero-terminated words
//   chained: wCount, wSize, wCount entries (oWord, wNumber, oNext) grouped by
//            chain (hash modulo wSize), then the words
// The tables are written as .bin files beside OUT.qrc, which names them for
// the resource compiler. Errors print "file:line: message" and exit with 1.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ql30cmp/vocabulary_layout.h"
#include "ql30utl/sym.h"

#include "gen/table_gen.h"

namespace fs = std::filesystem;

namespace {

using qlgen::fail;
using qlgen::Failure;
using qlgen::put16;
using qlgen::writeIfChanged;

struct Word {
  std::string text;
  unsigned number;  // 16 bits, two's complement for negative numbers
  int line;
};

struct Table {
  unsigned id;
  bool chained;
  int line;
  std::vector<Word> words;
};

std::vector<Table> readTables(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail(path, 0, "cannot open the vocabulary");
  std::vector<Table> tables;
  std::string text;
  int line = 0;
  static const std::regex tableLine(R"(^\s*TABLE\s+(\d+)(\s+CHAINED)?\s*(#.*)?$)");
  static const std::regex wordLine(R"re(^\s*"([^"]+)"\s+(-?(?:0x[0-9A-Fa-f]+|\d+))\s*(#.*)?$)re");
  while (std::getline(in, text)) {
    ++line;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos || text[first] == '#') continue;
    std::smatch m;
    if (std::regex_match(text, m, tableLine)) {
      unsigned id = static_cast<unsigned>(std::stoul(m[1]));
      for (const Table& t : tables)
        if (t.id == id) fail(path, line, "table " + std::to_string(id) + " is given twice");
      tables.push_back(Table{id, m[2].matched, line, {}});
    } else if (std::regex_match(text, m, wordLine)) {
      if (tables.empty()) fail(path, line, "a word before the first TABLE line");
      long v = std::stol(m[2], nullptr, 0);
      if (v < -32768 || v > 0xFFFF) fail(path, line, "number out of range");
      std::string w = m[1];
      for (const Word& o : tables.back().words)
        if (SYMCOMPARE(o.text.c_str(), 0, w.c_str(), 0))
          fail(path, line, "\"" + w + "\" is already in this table (line " + std::to_string(o.line) + ")");
      tables.back().words.push_back(Word{w, static_cast<unsigned>(v) & 0xFFFF, line});
    } else {
      fail(path, line, "expected TABLE id [CHAINED] or a quoted word and its number");
    }
  }
  return tables;
}

std::string storedTable(const Table& t, const std::string& path) {
  if (t.words.empty()) fail(path, t.line, "an empty table");
  struct E {
    WORD hash;
    const Word* w;
  };
  const unsigned size = ql::cmp::vocabTableSize(static_cast<unsigned>(t.words.size()));
  std::vector<E> entries;
  for (const Word& w : t.words) entries.push_back(E{SYMHASH(0, w.text.c_str()), &w});
  if (t.chained)
    std::stable_sort(entries.begin(), entries.end(),
                     [size](const E& a, const E& b) { return a.hash % size < b.hash % size; });
  else
    std::stable_sort(entries.begin(), entries.end(), [](const E& a, const E& b) { return a.hash < b.hash; });
  std::string out;
  put16(out, static_cast<unsigned>(entries.size()));
  put16(out, size);
  size_t at = 4 + 6 * entries.size();
  for (size_t i = 0; i < entries.size(); ++i) {
    const E& e = entries[i];
    if (at + e.w->text.size() + 1 > 0xFFFF) fail(path, e.w->line, "the table is larger than 64 KB");
    put16(out, static_cast<unsigned>(at));
    put16(out, e.w->number);
    if (t.chained) {
      unsigned next = 0;
      if (i + 1 < entries.size() && entries[i + 1].hash % size == e.hash % size)
        next = static_cast<unsigned>(4 + 6 * (i + 1));
      put16(out, next);
    } else {
      put16(out, e.hash);
    }
    at += e.w->text.size() + 1;
  }
  for (const E& e : entries) {
    out += e.w->text;
    out.push_back('\0');
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string outQrc, input;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-o" && i + 1 < argc) outQrc = argv[++i];
    else input = a;
  }
  if (outQrc.empty() || input.empty()) {
    std::fprintf(stderr, "usage: qlcmpgen -o OUT.qrc VOCAB.txt\n");
    return 2;
  }
  try {
    fs::path dir = fs::path(outQrc).parent_path();
    std::ostringstream qrc;
    qrc << "// Word tables of the compiler library, made by qlcmpgen. Do not edit.\n";
    for (const Table& t : readTables(input)) {
      std::string name = "words" + std::to_string(t.id) + ".bin";
      writeIfChanged(dir / name, storedTable(t, input));
      qrc << t.id << " " << RT_SYMTABLE << " FILE \"" << name << "\"  // " << t.words.size() << " words\n";
    }
    writeIfChanged(outQrc, qrc.str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
