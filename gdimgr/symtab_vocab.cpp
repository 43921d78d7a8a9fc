// The vocabulary of the script language: nine symbol tables stored as this
// library's resources of type 100, looked up by kind.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/kernel.h"
#include "ql30utl/libmain.h"
#include "ql30utl/report.h"
#include "ql30utl/sym.h"
#include "symtab_index.h"

namespace {

// Handles of the loaded vocabulary resources; they stay for the library's
// life, each locked once more for its side index (so that it neither moves
// nor goes while the index names its address). A resource that cannot be had
// is not remembered, so the next call tries again.
HGLOBAL g_kind[ql::utl::sym::kKinds];
HGLOBAL g_alias;

// Locks a freshly loaded table for good and indexes it; a table that
// cannot be indexed is unlocked again and searched as any other.
void indexTable(HGLOBAL h) {
  const auto* t = static_cast<const BYTE*>(LockResource(h));
  if (t && !ql::utl::sym::detail::addIndex(t)) UnlockResource(h);
}

void release(HGLOBAL& h) {
  if (!h) return;
  const auto* t = static_cast<const BYTE*>(LockResource(h));
  if (t && ql::utl::sym::detail::indexOf(t)) {
    ql::utl::sym::detail::dropIndex(t);
    UnlockResource(h);  // the index's lock
  }
  if (t) UnlockResource(h);
  FreeResource(h);
  h = 0;
}

// What stayed loaded is freed when the program ends, before the memory
// layer itself goes (an exit handler registered after it has started).
void releaseAll() {
  for (HGLOBAL& h : g_kind) release(h);
  release(g_alias);
}

HINSTANCE ownModule() { return ql::utl::libraryInstance(); }

HGLOBAL loadTable(HGLOBAL& slot, WORD id) {
  if (slot) return slot;
  HINSTANCE inst = ownModule();
  if (!inst) return 0;
  HRSRC r = FindResource(inst, MAKEINTRESOURCE(id), MAKEINTRESOURCE(RT_SYMTABLE));
  if (!r) return 0;
  slot = LoadResource(inst, r);
  if (slot) indexTable(slot);
  static bool registered = false;
  if (slot && !registered) registered = std::atexit(releaseAll) == 0;
  return slot;
}

// A kind outside the vocabulary is a programming error of the caller: report
// it the way the library reports a failed internal check, and stop.
[[noreturn]] void badKind(int line) { ql::utl::assertionReport("0", "gdimgr/symbol", line); }

// Locks a loaded resource for the duration of one lookup.
struct ResourceLock {
  explicit ResourceLock(HGLOBAL h) : handle(h), ptr(h ? static_cast<const BYTE*>(LockResource(h)) : nullptr) {}
  ~ResourceLock() {
    if (ptr) UnlockResource(handle);
  }
  ResourceLock(const ResourceLock&) = delete;
  ResourceLock& operator=(const ResourceLock&) = delete;
  HGLOBAL handle;
  const BYTE* ptr;
};

// Entry index of the highest-numbered entry carrying data, or -1.
int highestWithData(const BYTE* t, WORD data) {
  for (int i = static_cast<int>(ql::utl::sym::count(t)) - 1; i >= 0; --i)
    if (ql::load16(t + 2 + 6 * i + 4) == data) return i;
  return -1;
}

}  // namespace

namespace ql::utl::sym {

int lookupNumberIn(const void* table, const void* aliases, const char* name) {
  DWORD r = SYMLOOKUPDATA(table, SYMHASH(0, name), 0, name);
  if (!r && aliases) {
    DWORD a = SYMLOOKUPDATA(aliases, SYMHASH(0, name), 0, name);
    if (a) {
      // The alias's data word is the offset of its canonical name in the alias table.
      const char* canonical = static_cast<const char*>(aliases) + LOWORD(a);
      r = SYMLOOKUPDATA(table, SYMHASH(0, canonical), 0, canonical);
    }
  }
  return r ? LOWORD(r) : -1;
}

bool lookupName(int kind, WORD number, char* buffer, size_t size) {
  if (kind < 0 || kind >= kKinds || size == 0) return false;
  ResourceLock lock(loadTable(g_kind[kind], kKindResource[kind]));
  if (!lock.ptr) return false;
  int i = highestWithData(lock.ptr, number);
  if (i < 0) return false;
  const char* nm = SYMGETNAME(lock.ptr, static_cast<WORD>(i));
  size_t n = std::strlen(nm);
  if (n >= size) return false;
  std::memcpy(buffer, nm, n + 1);
  return true;
}

VocabularyLock::VocabularyLock(int kind) {
  if (kind < 0 || kind >= kKinds) return;
  handle_ = loadTable(g_kind[kind], kKindResource[kind]);
  if (handle_) table_ = static_cast<const BYTE*>(LockResource(handle_));
}

VocabularyLock::~VocabularyLock() {
  if (table_) UnlockResource(handle_);
}

}  // namespace ql::utl::sym

extern "C" {

BOOL SYMLOOKUPNAME(WORD kind, WORD number, LPSTR buffer) {
  if (kind >= ql::utl::sym::kKinds) badKind(485);
  ResourceLock lock(loadTable(g_kind[kind], ql::utl::sym::kKindResource[kind]));
  if (!lock.ptr) return FALSE;
  int i = highestWithData(lock.ptr, number);
  if (i < 0) return FALSE;
  std::strcpy(buffer, SYMGETNAME(lock.ptr, static_cast<WORD>(i)));
  return TRUE;
}

SHORT SYMLOOKUPNUMBER(WORD kind, LPCSTR name) {
  if (kind >= ql::utl::sym::kKinds) badKind(568);
  ResourceLock lock(loadTable(g_kind[kind], ql::utl::sym::kKindResource[kind]));
  if (!lock.ptr) return -1;
  int r = ql::utl::sym::lookupNumberIn(lock.ptr, nullptr, name);
  if (r < 0 && kind == 0) {
    ResourceLock alias(loadTable(g_alias, ql::utl::sym::kAliasResource));
    if (alias.ptr) r = ql::utl::sym::lookupNumberIn(lock.ptr, alias.ptr, name);
  }
  return static_cast<SHORT>(r);
}

}  // extern "C"
