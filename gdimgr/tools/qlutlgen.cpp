// qlutlgen: builds the stored tables of the utilities library at build time.
//
//   qlutlgen -o OUT.qrc VOCAB.txt stringsNN.qrc...
//
// - VOCAB.txt lists the vocabulary: "KIND k id" starts a kind (its resource
//   id), then one quoted name and its number a line; '#' starts a comment.
//   Each kind becomes a stored symbol table (resource type 100): the entry
//   count, the entries sorted by name hash, then the names.
// - stringsNN.qrc holds the texts of string-manager group NN as a
//   STRINGTABLE in the resource script language. Several files may add to one
//   group. Each group becomes a resource of type 213 whose id is the group.
//
// The tables are written as .bin files beside OUT.qrc, which names them with
// FILE statements for the resource compiler. Errors are reported as
// "file:line: message" with exit code 1.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ql30utl/sym.h"
#include "script.h"

#include "gen/table_gen.h"

namespace fs = std::filesystem;

namespace {

using qlgen::fail;
using qlgen::Failure;
using qlgen::put16;
using qlgen::writeIfChanged;

struct Symbol {
  std::string name;
  unsigned number;
  int line;
};

struct Kind {
  int kind;
  unsigned resource;
  std::vector<Symbol> symbols;
};

std::vector<Kind> readVocabulary(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail(path, 0, "cannot open the vocabulary");
  std::vector<Kind> kinds;
  std::string text;
  int line = 0;
  static const std::regex kindLine(R"(^\s*KIND\s+(\d+)\s+(\d+)\s*$)");
  static const std::regex symLine(R"re(^\s*"([^"]+)"\s+(\d+)\s*$)re");
  while (std::getline(in, text)) {
    ++line;
    auto hash = text.find('#');
    if (hash != std::string::npos && text.find('"') == std::string::npos) text.erase(hash);
    else if (hash != std::string::npos && hash > text.rfind('"')) text.erase(hash);
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::smatch m;
    if (std::regex_match(text, m, kindLine)) {
      kinds.push_back(Kind{std::stoi(m[1]), static_cast<unsigned>(std::stoul(m[2])), {}});
    } else if (std::regex_match(text, m, symLine)) {
      if (kinds.empty()) fail(path, line, "a name before the first KIND line");
      unsigned long v = std::stoul(m[2]);
      if (v > 0xFFFF) fail(path, line, "number out of range");
      std::string name = m[1];
      for (const Symbol& s : kinds.back().symbols)
        if (SYMCOMPARE(s.name.c_str(), 0, name.c_str(), 0))
          fail(path, line, "\"" + name + "\" is already in this kind (line " + std::to_string(s.line) + ")");
      kinds.back().symbols.push_back(Symbol{name, static_cast<unsigned>(v), line});
    } else {
      fail(path, line, "expected KIND k id or a quoted name and its number");
    }
  }
  return kinds;
}

// The stored form: count, entries sorted by hash (ties keep list order), names.
std::string storedTable(const Kind& k, const std::string& path) {
  struct E {
    WORD hash;
    const Symbol* sym;
  };
  std::vector<E> entries;
  for (const Symbol& s : k.symbols) entries.push_back(E{SYMHASH(0, s.name.c_str()), &s});
  std::stable_sort(entries.begin(), entries.end(), [](const E& a, const E& b) { return a.hash < b.hash; });
  std::string out;
  put16(out, static_cast<unsigned>(entries.size()));
  size_t at = 2 + 6 * entries.size();
  for (const E& e : entries) {
    if (at > 0xFFFF) fail(path, e.sym->line, "the table is larger than 64 KB");
    put16(out, e.hash);
    put16(out, static_cast<unsigned>(at));
    put16(out, e.sym->number);
    at += e.sym->name.size() + 1;
  }
  for (const E& e : entries) {
    out += e.sym->name;
    out.push_back('\0');
  }
  return out;
}

// Texts of one group from its scripts, by id.
void readGroup(const std::string& path, std::map<unsigned, std::pair<std::string, std::string>>& texts,
               std::vector<std::string>& deps) {
  qlrc::Module m;
  try {
    m.compile(path);
  } catch (const qlrc::ScriptError& e) {
    throw Failure(e.what());
  }
  for (const auto& f : m.filesRead()) deps.push_back(f);
  for (const qlrc::Resource& r : m.resources()) {
    if (r.type.isName || r.type.id != 6 || r.name.isName)
      fail(r.file, r.line, "a string-manager script holds only STRINGTABLE statements");
    // A bundle holds 16 strings: a length byte and the bytes each.
    unsigned base = (static_cast<unsigned>(r.name.id) - 1) * 16;
    size_t p = 0;
    for (unsigned i = 0; i < 16 && p < r.data.size(); ++i) {
      unsigned len = static_cast<unsigned char>(r.data[p++]);
      if (len == 0) continue;
      unsigned id = base + i;
      auto it = texts.find(id);
      if (it != texts.end()) fail(path, 0, "string " + std::to_string(id) + " is also given in " + it->second.second);
      texts[id] = {r.data.substr(p, len), path};
      p += len;
    }
  }
}

std::string groupResource(unsigned group, const std::map<unsigned, std::pair<std::string, std::string>>& texts) {
  std::string out, area;
  put16(out, static_cast<unsigned>(texts.size()));
  put16(out, texts.begin()->first);
  put16(out, texts.rbegin()->first);
  for (const auto& [id, t] : texts) {
    bool fits = group == 6 || group == 10 ? id < 1000 : id / 1000 == group;
    if (!fits) fail(t.second, 0, "string " + std::to_string(id) + " does not belong in group " + std::to_string(group));
    put16(out, id);
    put16(out, static_cast<unsigned>(t.first.size()));
    put16(out, static_cast<unsigned>(area.size()));
    area += t.first;
    area.push_back('\0');
    if (area.size() > 0xFFFF) fail(t.second, 0, "the texts of group " + std::to_string(group) + " exceed 64 KB");
  }
  return out + area;
}

}  // namespace

int main(int argc, char** argv) {
  std::string outQrc;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-o" && i + 1 < argc) outQrc = argv[++i];
    else inputs.push_back(a);
  }
  if (outQrc.empty() || inputs.empty()) {
    std::fprintf(stderr, "usage: qlutlgen -o OUT.qrc VOCAB.txt stringsNN.qrc...\n");
    return 2;
  }
  try {
    fs::path dir = fs::path(outQrc).parent_path();
    std::ostringstream qrc;
    qrc << "// Stored tables of the utilities library, made by qlutlgen. Do not edit.\n";
    std::vector<std::string> deps;
    std::map<unsigned, std::map<unsigned, std::pair<std::string, std::string>>> groups;
    static const std::regex groupFile(R"(^strings(\d+)[^/]*\.qrc$)", std::regex::icase);
    for (const std::string& in : inputs) {
      std::string base = fs::path(in).filename().string();
      std::smatch m;
      if (std::regex_match(base, m, groupFile)) {
        readGroup(in, groups[static_cast<unsigned>(std::stoul(m[1]))], deps);
        continue;
      }
      deps.push_back(in);
      for (const Kind& k : readVocabulary(in)) {
        std::string name = "vocab" + std::to_string(k.resource) + ".bin";
        writeIfChanged(dir / name, storedTable(k, in));
        qrc << k.resource << " " << RT_SYMTABLE << " FILE \"" << name << "\"  // kind " << k.kind << ", "
            << k.symbols.size() << " names\n";
      }
    }
    for (const auto& [group, texts] : groups) {
      if (texts.empty()) continue;
      char name[32];
      std::snprintf(name, sizeof name, "strmgr%02u.bin", group);
      writeIfChanged(dir / name, groupResource(group, texts));
      qrc << group << " 213 FILE \"" << name << "\"  // group " << group << ", " << texts.size() << " strings\n";
    }
    writeIfChanged(outQrc, qrc.str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
