// The registration database: a read-only tree of keys parsed from a text
// file in the configuration folder, re-read when the file changes. Open keys
// hold the tree they were opened in, so a reload never leaves a handle
// pointing at freed keys.
#include "platform/hostfile.h"
#include "platform/shell.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "platform/cp1252.h"
#include "files_internal.h"

namespace ql::platform::reg {
namespace {

// Parses the text file into a tree of keys and answers the Reg calls from it. A call on
// HKEY_CLASSES_ROOT first runs refresh, which parses again only if the file's stamp has changed; a
// call on an opened handle uses the tree that handle was opened in. The current tree, the file's
// stamp and the problems found sit in one static Database, the open handles in a static map. A
// finished tree is never altered, only replaced, which is why handles can keep plain pointers into
// it.
constexpr size_t kMaxName = 255;
constexpr size_t kMaxValue = 4095;
constexpr size_t kMaxDepth = 32;
constexpr off_t kMaxFile = 4 << 20;
constexpr std::string_view kRootName = "HKEY_CLASSES_ROOT";

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool hasControl(std::string_view s) {
  // Unsigned, so that accented characters from 0x80 up do not compare as negative and count as
  // controls.
  for (unsigned char c : s)
    if (c < 0x20) return true;
  return false;
}

Key* child(Key& k, std::string_view name) {
  for (Key& c : k.children)
    if (cp1252::equalNoCase(c.name, name)) return &c;
  return nullptr;
}

const Key* child(const Key& k, std::string_view name) {
  for (const Key& c : k.children)
    if (cp1252::equalNoCase(c.name, name)) return &c;
  return nullptr;
}

// Splits a key path at '\'; false when a name is empty, too long or holds
// control characters, or the path is too deep.
bool splitPath(std::string_view path, std::vector<std::string_view>& names, std::string& reason) {
  names.clear();
  while (true) {
    size_t cut = path.find('\\');
    std::string_view name = path.substr(0, cut);
    // The comma expression sets the reason and then returns false. A path that ends in a backslash
    // fails here, since an empty name follows it.
    if (name.empty()) return reason = "empty key name", false;
    if (name.size() > kMaxName) return reason = "key name longer than 255 bytes", false;
    if (hasControl(name)) return reason = "control character in a key name", false;
    names.push_back(name);
    if (names.size() > kMaxDepth) return reason = "keys nested more than 32 deep", false;
    if (cut == std::string_view::npos) return true;
    path.remove_prefix(cut + 1);
  }
}

}  // namespace

bool parse(std::string_view utf8, Key& root, std::vector<Problem>& problems) {
  root = Key{};
  problems.clear();
  // The views below all point into this string, so it must outlive the loop; the tree gets copies.
  std::string text = cp1252::fromUtf8(utf8);
  std::string_view rest = text;
  int lineNo = 0;
  bool header = false;
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    ++lineNo;
    // A byte-order mark has no Windows-1252 form and comes out as '?'.
    if (lineNo == 1 && line.starts_with("?REGEDIT")) line.remove_prefix(1);
    line = trim(line);
    if (line.empty() || line.front() == ';') continue;
    if (!header) {
      if (!cp1252::equalNoCase(line, "REGEDIT")) {
        problems.push_back({lineNo, "not a registration file: the first line must be REGEDIT"});
        root = Key{};
        return false;
      }
      header = true;
      continue;
    }
    std::string_view path = line, value;
    bool hasValue = false;
    // The first " = " divides the line, so a value may hold another: "HKEY_CLASSES_ROOT\x = a = b"
    // gives the value "a = b".
    if (size_t eq = line.find(" = "); eq != std::string_view::npos) {
      path = trim(line.substr(0, eq));
      value = trim(line.substr(eq + 3));
      hasValue = true;
    } else if (line.size() >= 2 && line.substr(line.size() - 2) == " =") {
      path = trim(line.substr(0, line.size() - 2));
      hasValue = true;
    }
    // The character after the root name must be a backslash, or HKEY_CLASSES_ROOTX would pass as
    // the root.
    if (path.size() < kRootName.size() || !cp1252::equalNoCase(path.substr(0, kRootName.size()), kRootName) ||
        (path.size() > kRootName.size() && path[kRootName.size()] != '\\')) {
      problems.push_back({lineNo, "a key must start with HKEY_CLASSES_ROOT\\"});
      continue;
    }
    path.remove_prefix(kRootName.size());
    if (path.empty()) {
      problems.push_back({lineNo, "the root key has no value"});
      continue;
    }
    path.remove_prefix(1);
    std::vector<std::string_view> names;
    std::string reason;
    // Path and value are fully checked before the tree is touched, so a refused line leaves no
    // half-made keys. It is noted as a problem and the following lines still count.
    if (!splitPath(path, names, reason)) {
      problems.push_back({lineNo, reason});
      continue;
    }
    if (value.size() > kMaxValue) {
      problems.push_back({lineNo, "value longer than 4095 bytes"});
      continue;
    }
    if (hasControl(value)) {
      problems.push_back({lineNo, "control character in a value"});
      continue;
    }
    Key* k = &root;
    for (std::string_view n : names) {
      Key* c = child(*k, n);
      if (!c) {
        // Growing this vector moves the siblings of the new key but not k itself, so k stays
        // valid; c is taken only after the push.
        k->children.push_back(Key{std::string(n), {}, false, {}});
        c = &k->children.back();
      }
      k = c;
    }
    // A line without a value only makes its key, and leaves a value given earlier as it was.
    if (hasValue) {
      if (k->hasValue && k->value != value) problems.push_back({lineNo, "value given again; the last one counts"});
      k->value = std::string(value);
      k->hasValue = true;
    }
  }
  return true;
}

namespace {

struct Database {
  // Never null, so lookup can hand out root.get() even before a file has been read.
  std::shared_ptr<const Key> root = std::make_shared<Key>();
  bool bad = false;   // the file exists but is no registration file, or cannot be read
  std::vector<Problem> problems;
  std::string file;   // host path; empty for the default
  bool loaded = false;
  dev_t dev = 0;
  ino_t ino = 0;
  // -1 stands for no file, a size no real file has.
  off_t size = -1;
  struct timespec mtime = {};
};

Database& db() {
  static Database d;
  return d;
}

std::string databasePath() {
  if (!db().file.empty()) return db().file;
  std::string host;
  // Without a profile path the result is empty, which refresh treats like a missing file.
  if (ql::platform::dos::detail::profilePath("QLREG.DAT", host) != 0) return {};
  return host;
}

// Reads the file again when it has changed since the last reading.
void refresh() {
  Database& d = db();
  std::string path = databasePath();
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    // A missing file is not an error: the database is just empty. The tree is replaced only when
    // the file has newly gone, not on every call.
    if (!d.loaded || d.size != -1 || d.bad) {
      d.root = std::make_shared<Key>();
      d.bad = false;
      d.problems.clear();
      d.size = -1;
    }
    d.loaded = true;
    return;
  }
  if (d.loaded && d.dev == st.st_dev && d.ino == st.st_ino && d.size == st.st_size &&
      d.mtime.tv_sec == st.st_mtim.tv_sec && d.mtime.tv_nsec == st.st_mtim.tv_nsec)
    return;
  // The stamp is stored before reading, so a file that turns out bad is not read again until its
  // stamp changes.
  d.loaded = true;
  d.dev = st.st_dev;
  d.ino = st.st_ino;
  d.size = st.st_size;
  d.mtime = st.st_mtim;
  // A new tree rather than a change in place: handles opened earlier still point into the old one.
  auto root = std::make_shared<Key>();
  d.problems.clear();
  d.bad = false;
  if (!S_ISREG(st.st_mode) || st.st_size > kMaxFile) {
    d.bad = true;
    d.problems.push_back({0, S_ISREG(st.st_mode) ? "file larger than 4 MiB" : "not a file"});
  } else {
    std::optional<std::string> text = ql::platform::host::readText(path);
    if (!text) {
      d.bad = true;
      d.problems.push_back({0, "the file cannot be read"});
    } else if (!parse(*text, *root, d.problems)) {
      d.bad = true;
    }
  }
  d.root = d.bad ? std::make_shared<Key>() : std::shared_ptr<const Key>(root);
}

struct OpenKey {
  // Must be held as long as key is used, since key points inside this tree.
  std::shared_ptr<const Key> tree;   // keeps the keys alive
  const Key* key;
};

std::map<HKEY, OpenKey>& handles() {
  static std::map<HKEY, OpenKey> m;
  return m;
}
HKEY g_nextHandle = 0x100;

// The key a handle names; the root handle reads the database as it is now.
LONG lookup(HKEY h, OpenKey& out) {
  if (h == HKEY_CLASSES_ROOT) {
    refresh();
    if (db().bad) return ERROR_BADDB;
    out = {db().root, db().root.get()};
    return ERROR_SUCCESS;
  }
  auto it = handles().find(h);
  if (it == handles().end()) return ERROR_BADKEY;
  out = it->second;
  return ERROR_SUCCESS;
}

// The key at subKey under `from`, or null.
const Key* descend(const Key* from, LPCSTR subKey) {
  if (!subKey || !*subKey) return from;
  std::string_view path(subKey);
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  const Key* k = from;
  while (k && !path.empty()) {
    size_t cut = path.find('\\');
    std::string_view name = path.substr(0, cut);
    if (name.empty()) return nullptr;
    k = child(*k, name);
    path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
  }
  return k;
}

HKEY newHandle(const OpenKey& k) {
  for (int tries = 0; tries < 0x10000; ++tries) {
    // Numbers rise from 0x100 and start there again after wrapping to 0; those still open are
    // skipped. The result 0 means that no free number was found.
    HKEY h = g_nextHandle++;
    if (g_nextHandle == 0) g_nextHandle = 0x100;
    if (h >= 0x100 && !handles().count(h)) {
      handles()[h] = k;
      return h;
    }
  }
  return 0;
}

}  // namespace

std::vector<Problem> lastProblems() {
  refresh();
  return db().problems;
}

}  // namespace ql::platform::reg

using namespace ql::platform::reg;

extern "C" {

LONG RegOpenKey(HKEY key, LPCSTR subKey, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = 0;
  OpenKey from{};
  if (LONG err = lookup(key, from)) return err;
  const Key* k = descend(from.key, subKey);
  if (!k) return ERROR_BADKEY;
  // The new handle shares its parent's tree, so keys opened from one another stay consistent
  // across a reload.
  HKEY h = newHandle({from.tree, k});
  if (!h) return ERROR_OUTOFMEMORY;
  *result = h;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  // The root handle is not in the map, so there is nothing to release.
  if (key == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;
  // Erasing the last handle on a replaced tree also frees that tree.
  return handles().erase(key) ? ERROR_SUCCESS : ERROR_BADKEY;
}

// Callers count index up from 0 until ERROR_NO_MORE_ITEMS; keys come in the order the file first
// names them. On the root handle each call may see a reloaded tree, while an opened handle keeps
// the same list throughout.
LONG RegEnumKey(HKEY key, DWORD index, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return ERROR_INVALID_PARAMETER;
  buffer[0] = 0;
  OpenKey k{};
  if (LONG err = lookup(key, k)) return err;
  if (index >= k.key->children.size()) return ERROR_NO_MORE_ITEMS;
  const std::string& name = k.key->children[index].name;
  size_t n = std::min<size_t>(name.size(), size - 1);
  std::memcpy(buffer, name.data(), n);
  buffer[n] = 0;
  return ERROR_SUCCESS;
}

LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, LONG* size) {
  if (!value || !size || *size <= 0) return ERROR_INVALID_PARAMETER;
  value[0] = 0;
  OpenKey from{};
  if (LONG err = lookup(key, from)) return err;
  const Key* k = descend(from.key, subKey);
  if (!k) return ERROR_BADKEY;
  // On entry *size is the room in the buffer, on return the bytes written with the NUL. The value
  // "textfile" with *size 5 gives "text" and 5; a key without a value gives "" and 1.
  size_t n = std::min<size_t>(k->value.size(), static_cast<size_t>(*size) - 1);
  std::memcpy(value, k->value.data(), n);
  value[n] = 0;
  *size = static_cast<LONG>(n + 1);
  return ERROR_SUCCESS;
}

void PlatformSetRegistrationFile(LPCSTR hostPath) {
  db().file = hostPath ? hostPath : "";
  // Forces a fresh reading even if the new file's stamp equals the stored one. A null or empty
  // path goes back to the default file.
  db().loaded = false;
  refresh();
}

}  // extern "C"
