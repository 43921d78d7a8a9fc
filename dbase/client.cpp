// Clients of the dBASE library, the library's texts and settings, error codes
// and the file helpers every part of the library uses.
//
// Each calling task is one client with its own tables, indexes, current table
// and date format; the navigate-to-deleted flag and the field tags are shared
// by every client of the process.
#include <algorithm>
#include <cstring>
#include <vector>

#include "internal.h"
#include "platform/dospath.h"
#include "platform/kernel.h"
#include "ql30db3/dbase.h"
#include "shim.h"

namespace ql::db3 {
namespace {

// Keeps one client record per calling task and offers the error, text and file helpers that work
// on behalf of the current one. A ClientEntry looks up or creates the task's record and makes it
// current for its own lifetime; client() and the table helpers are valid only inside such a scope.
// Failures are thrown as DbError with a negative code, so helpers need not return a status. Text
// results travel back as handles to global memory blocks.
std::vector<std::unique_ptr<Client>> g_clients;  // in registration order
Client* g_current = nullptr;
bool g_navigateToDeleted = false;

Client* findClient(HTASK task) {
  for (auto& c : g_clients)
    if (c->task == task) return c.get();
  return nullptr;
}

HINSTANCE libraryInstance() { return GetModuleHandle("QL30DB3"); }

std::string loadText(UINT id) {
  char buffer[256];
  int n = LoadString(libraryInstance(), id, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, n) : std::string();
}

}  // namespace

void fail(int code) { throw DbError{code}; }

// Turns an internal failure number into a public code. A listed 0 differs from a missing number:
// 580 gives 0, which failInternal turns into -8, while an unlisted number gives -72.
int codeForFailure(int number) {
  static const int kMap[][2] = {
      {100, -35}, {120, -36}, {140, -37}, {160, -38}, {180, -39}, {200, -40}, {240, -41},
      {260, -42}, {280, -43}, {300, -44}, {310, -45}, {320, -46}, {330, -47}, {335, -48},
      {340, -49}, {350, -50}, {360, -51}, {370, -52}, {380, -53}, {400, -54}, {450, -55},
      {500, -56}, {510, -57}, {515, -60}, {520, -58}, {530, -59}, {540, -61}, {550, -62},
      {560, -63}, {570, -64}, {575, -65}, {800, -68}, {820, -67}, {840, -66}, {900, -20},
      {950, -8},  {580, 0},   {590, 0},   {600, 0}};
  for (const auto& m : kMap)
    if (m[0] == number) return m[1];
  return -72;
}

// The number is stored in the client before the throw, as the thrown code alone does not tell
// which internal failure happened: several numbers end up as -8.
void failInternal(int number) {
  if (g_current) g_current->lastFailure = number;
  int code = codeForFailure(number);
  // Failures without a code of their own still make the operation fail.
  fail(code ? code : -8);
}

// Dereferences g_current without a test, so a ClientEntry that succeeded must be alive.
Client& client() { return *g_current; }
bool navigateToDeleted() { return g_navigateToDeleted; }

// A current index that is negative or past the end means no table is selected.
Table* currentTable() {
  Client& c = client();
  if (c.current < 0 || c.current >= static_cast<int>(c.tables.size())) return nullptr;
  return c.tables[c.current].get();
}

Table& requireTable() {
  Table* t = currentTable();
  if (!t) fail(-12);
  return *t;
}

// The client that was current before is saved, so nested entries unwind in order. If memory runs
// out, the constructor returns before ok_ is set and g_current is unchanged; callers must ask ok()
// before using client().
ClientEntry::ClientEntry() {
  previous_ = g_current;
  HTASK task = GetCurrentTask();
  Client* c = findClient(task);
  if (!c) {
    try {
      SetHandleCount(255);
      auto fresh = std::make_unique<Client>();
      fresh->task = task;
      c = fresh.get();
      // The list holds pointers to clients, so c stays valid when the list grows.
      g_clients.push_back(std::move(fresh));
    } catch (const std::bad_alloc&) {
      return;
    }
  }
  g_current = c;
  ok_ = true;
}

ClientEntry::~ClientEntry() { g_current = previous_; }

// blockSize is a minimum: 10 characters with 256 give a block of 256 bytes, 300 characters one of
// 301. The block is zeroed and at least one byte longer than the text, which ends the string. The
// handle is returned in the low word with a high word of 0, and the block is not freed here.
DWORD textResult(const std::string& text, size_t blockSize) {
  size_t size = std::max(text.size() + 1, blockSize);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!h) return textError(-20);
  char* p = static_cast<char*>(GlobalLock(h));
  if (!p) {
    GlobalFree(h);
    return textError(-21);
  }
  std::memcpy(p, text.data(), std::min(text.size(), size - 1));
  GlobalUnlock(h);
  return MAKELONG(h, 0);
}

// Removes the calling client (after its tables are closed).
void removeClient(Client* c) {
  for (auto it = g_clients.begin(); it != g_clients.end(); ++it)
    if (it->get() == c) {
      // Cleared before the erase, which destroys the client and would leave g_current dangling.
      if (g_current == c) g_current = nullptr;
      g_clients.erase(it);
      return;
    }
}

size_t clientCountForTests() { return g_clients.size(); }

ClientForTests::ClientForTests() : entry_(new ClientEntry) {}
ClientForTests::~ClientForTests() { delete static_cast<ClientEntry*>(entry_); }

Table* currentTableForTests() {
  ClientEntry entry;
  return entry.ok() ? currentTable() : nullptr;
}

// ---- Files ------------------------------------------------------------------

long readSome(HFILE f, long offset, void* buffer, long size) {
  LONG n = PlatformReadAt(f, offset, buffer, size);
  return n < 0 ? -1 : n;
}

void readAt(HFILE f, long offset, void* buffer, long size) {
  if (readSome(f, offset, buffer, size) != size) failInternal(kFailRead);
}

void writeAt(HFILE f, long offset, const void* buffer, long size) {
  if (_llseek(f, offset, 0) != offset) failInternal(kFailWrite);
  // A size of 0 must not reach _hwrite, because writing zero bytes sets the file's end at the
  // current position. setFileSize uses that same effect on purpose.
  if (size && _hwrite(f, buffer, size) != size) failInternal(kFailWrite);
}

long fileSize(HFILE f) { return PlatformFileSize(f); }

void setFileSize(HFILE f, long size) {
  if (_llseek(f, size, 0) != size || _lwrite(f, "", 0) != 0) failInternal(kFailWrite);
}

// A dot counts only after the last separator, so a directory "A.B" keeps its dot: "A.B\FILE" with
// ".DBF" becomes "A.B\FILE.DBF".
std::string withExtension(const std::string& path, const char* extension) {
  size_t sep = path.find_last_of("\\/");
  size_t dot = path.find_last_of('.');
  std::string base = (dot != std::string::npos && (sep == std::string::npos || dot > sep))
                         ? path.substr(0, dot)
                         : path;
  return base + extension;
}

// Gives a full path or fails with -56. The default extension is added when the last part has no
// dot, and before the checks, so they see the complete name.
std::string normaliseName(LPCSTR name, const char* extension, bool validate) {
  if (!name || !*name) fail(-56);
  std::string n(name);
  if (n.size() > 127) fail(-56);
  size_t sep = n.find_last_of("\\/:");
  std::string last = sep == std::string::npos ? n : n.substr(sep + 1);
  if (last.empty()) fail(-56);
  if (last.find('.') == std::string::npos) {
    n += extension;
    last += extension;
  }
  if (validate) {
    if (last.find_first_of("?*,;") != std::string::npos) fail(-56);
    size_t dot = last.find('.');
    // The 8.3 rule: at most eight characters, one dot, at most three more. "CUSTOMERS.DBF" has its
    // dot at index 9 and fails.
    if (dot > 8 || last.size() - dot - 1 > 3 || last.find('.', dot + 1) != std::string::npos)
      fail(-56);
    if (dot == 0) fail(-56);
  }
  OFSTRUCT of{};
  // OF_PARSE just fills in the full path; no file is opened and none has to exist.
  if (OpenFile(n.c_str(), &of, OF_PARSE) == HFILE_ERROR) fail(-56);
  std::string qualified = of.szPathName;
  // A host path outside every drive names a host file as it stands: host
  // names are case-sensitive, so its spelling is kept.
  if (!qualified.empty() && qualified[0] == '/') return qualified;
  AnsiUpperBuff(qualified.data(), static_cast<UINT>(qualified.size()));
  return qualified;
}

bool fileExists(const std::string& path) {
  OFSTRUCT of{};
  return OpenFile(path.c_str(), &of, OF_EXIST | OF_SHARE_DENY_NONE) != HFILE_ERROR;
}

}  // namespace ql::db3

using namespace ql::db3;

extern "C" {

DWORD GETDBERRORSTRING(SHORT code) {
  if (code > 0) return textError(-84);
  char buffer[256];
  // The string's id is the code as an unsigned word, so -12 looks up string 65524.
  int n = LoadString(libraryInstance(), static_cast<WORD>(code), buffer, 255);
  if (n <= 0) return textError(-84);
  return textResult(std::string(buffer, n), 256);
}

DWORD THEDB3TEAM(void) { return textResult(loadText(200), 256); }

DWORD QLNDB3VERSION(void) { return textResult(loadText(201)); }

SHORT SETDBDATEFORMAT(LPCSTR format) {
  return guardStatus([&] {
    if (!format) fail(-60);
    int d = 0, y = 0, cc = 0, m = 0;
    for (const char* p = format; *p; ++p) {
      char u = static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 32 : *p);
      d += u == 'D';
      y += u == 'Y';
      cc += u == 'C';
      m += u == 'M';
    }
    // Letters are counted wherever they stand and in either case. "MM/DD/YY" and "MM/DD/CCYY"
    // pass, but "MM/DD/YYYY" has four Ys and fails: the century has letters of its own. The
    // client's format is replaced only after the checks, so a refused one changes nothing.
    if (d != 2 || y != 2 || (cc != 0 && cc != 2) || m < 1 || m > 30) fail(-60);
    std::string f(format);
    if (f.size() > 31) fail(-60);
    AnsiUpperBuff(f.data(), static_cast<UINT>(f.size()));
    client().dateFormat = f;
    return 1;
  });
}

DWORD GETDBDATEFORMAT(void) {
  return guardText([] { return textResult(client().dateFormat); });
}

SHORT SETDBNAVIGATETODELETED(SHORT flag) {
  return guardStatus([&] {
    if (flag != 0 && flag != 1) fail(-86);
    // This changes the flag for the whole process, not just for the calling client.
    g_navigateToDeleted = flag == 1;
    return 1;
  });
}

SHORT GETDBNAVIGATETODELETED(void) { return g_navigateToDeleted ? 1 : 0; }

}  // extern "C"
