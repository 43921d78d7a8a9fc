// The resources of one module, gathered from its scripts.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lexer.h"

namespace qlrc {

// A resource type or name: an integer id, or an upper-case name.
struct Key {
  bool isName = false;
  uint16_t id = 0;
  std::string name;
  bool operator<(const Key& o) const {
    if (isName != o.isName) return !isName;  // ids first
    return isName ? name < o.name : id < o.id;
  }
  bool operator==(const Key& o) const { return isName == o.isName && id == o.id && name == o.name; }
  std::string describe() const;
};

struct Resource {
  Key type;
  Key name;
  std::string data;
  std::string file;
  int line = 0;
};

struct StringEntry {
  std::string text;
  std::string file;
  int line = 0;
};

class Module {
 public:
  // Compiles one script (and what it includes) into the module. Throws ScriptError.
  void compile(const std::string& path);

  // Every file read: scripts, included scripts and data files.
  const std::vector<std::string>& filesRead() const { return filesRead_; }

  // The final list of resources: explicit ones, string bundles, and the icon
  // and cursor images made from group files. Sorted by type, then name.
  std::vector<Resource> resources() const;

 private:
  friend struct Statements;
  void add(Resource r);
  std::string readFile(const Token& nameTok);

  struct Group {
    Resource group;
    bool cursor = false;
    std::vector<std::string> images;
  };
  std::vector<Resource> resources_;
  std::vector<Group> groups_;
  std::map<std::pair<Key, Key>, std::pair<std::string, int>> seen_;
  std::map<uint16_t, StringEntry> strings_;
  std::vector<std::string> filesRead_;
};

}  // namespace qlrc
