// Atom tables: reference-counted names, compared without regard to case.
//
// String atoms take values 0xC000..0xFFFF; a name "#n" with n from 1 to
// 0xBFFF (decimal digits only) is the integer atom n, which is never stored.
// Freed values come back only after every other value has been used, oldest
// first, so that a stale atom does not quietly name a new string.
// The global table and the process's local table are separate.
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/cp1252.h"
#include "platform/kernel.h"

namespace {

constexpr ATOM kFirstString = 0xC000;
constexpr size_t kMaxName = 255;

struct Entry {
  std::string name;  // as first added
  uint32_t refs = 0;
};

class AtomTable {
 public:
  ATOM add(LPCSTR name) {
    ATOM a = 0;
    switch (parse(name, &a)) {
      case Kind::Integer: return a;
      case Kind::Bad: return 0;
      case Kind::String: break;
    }
    std::string key = ql::platform::cp1252::upper(name);
    auto it = byName_.find(key);
    if (it != byName_.end()) {
      ++entries_[it->second - kFirstString].refs;
      return it->second;
    }
    ATOM id = take();
    if (!id) return 0;
    Entry& e = entries_[id - kFirstString];
    e.name = name;
    e.refs = 1;
    byName_.emplace(std::move(key), id);
    return id;
  }

  ATOM findAtom(LPCSTR name) const {
    ATOM a = 0;
    switch (parse(name, &a)) {
      case Kind::Integer: return a;
      case Kind::Bad: return 0;
      case Kind::String: break;
    }
    auto it = byName_.find(ql::platform::cp1252::upper(name));
    return it == byName_.end() ? 0 : it->second;
  }

  ATOM remove(ATOM a) {
    if (a == 0) return a;
    if (a < kFirstString) return 0;  // integer atoms are not stored
    Entry* e = entry(a);
    if (!e) return a;
    if (--e->refs == 0) {
      byName_.erase(ql::platform::cp1252::upper(e->name));
      e->name.clear();
      freed_.push_back(a);
    }
    return 0;
  }

  UINT getName(ATOM a, LPSTR out, int size) const {
    if (!out || size <= 0 || a == 0) return 0;
    std::string text;
    if (a < kFirstString) {
      char num[8];
      std::snprintf(num, sizeof num, "#%u", static_cast<unsigned>(a));
      text = num;
    } else {
      const Entry* e = entry(a);
      if (!e) {
        out[0] = 0;
        return 0;
      }
      text = e->name;
    }
    size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return static_cast<UINT>(n);
  }

 private:
  enum class Kind { String, Integer, Bad };

  // A pointer whose high bits are zero carries an integer atom in its low word.
  static Kind parse(LPCSTR name, ATOM* value) {
    auto v = reinterpret_cast<uintptr_t>(name);
    if ((v >> 16) == 0) {
      *value = static_cast<ATOM>(v);
      return v != 0 && v < kFirstString ? Kind::Integer : Kind::Bad;
    }
    size_t len = std::strlen(name);
    if (len == 0 || len > kMaxName) return Kind::Bad;
    if (name[0] != '#' || len == 1) return Kind::String;
    uint32_t n = 0;
    for (size_t i = 1; i < len; ++i) {
      if (name[i] < '0' || name[i] > '9') return Kind::String;
      n = n * 10 + static_cast<uint32_t>(name[i] - '0');
      if (n >= kFirstString) return Kind::Bad;
    }
    if (n == 0) return Kind::Bad;
    *value = static_cast<ATOM>(n);
    return Kind::Integer;
  }

  Entry* entry(ATOM a) {
    if (a < kFirstString || static_cast<size_t>(a - kFirstString) >= entries_.size()) return nullptr;
    Entry& e = entries_[a - kFirstString];
    return e.refs ? &e : nullptr;
  }
  const Entry* entry(ATOM a) const { return const_cast<AtomTable*>(this)->entry(a); }

  ATOM take() {
    if (entries_.size() < 0x4000) {
      entries_.emplace_back();
      return static_cast<ATOM>(kFirstString + entries_.size() - 1);
    }
    if (freed_.empty()) return 0;
    ATOM a = freed_.front();
    freed_.pop_front();
    return a;
  }

  std::vector<Entry> entries_;
  std::unordered_map<std::string, ATOM> byName_;  // upper-case name -> atom
  std::deque<ATOM> freed_;
};

AtomTable& globalTable() {
  static AtomTable t;
  return t;
}
AtomTable& localTable() {
  static AtomTable t;
  return t;
}

}  // namespace

extern "C" {

ATOM GlobalAddAtom(LPCSTR name) { return globalTable().add(name); }
ATOM GlobalFindAtom(LPCSTR name) { return globalTable().findAtom(name); }
UINT GlobalGetAtomName(ATOM atom, LPSTR out, int size) { return globalTable().getName(atom, out, size); }
ATOM GlobalDeleteAtom(ATOM atom) { return globalTable().remove(atom); }

ATOM AddAtom(LPCSTR name) { return localTable().add(name); }
ATOM FindAtom(LPCSTR name) { return localTable().findAtom(name); }
UINT GetAtomName(ATOM atom, LPSTR out, int size) { return localTable().getName(atom, out, size); }
ATOM DeleteAtom(ATOM atom) { return localTable().remove(atom); }

}  // extern "C"
