// The resource manager: resource-type libraries, adding, extracting,
// exporting, copying, naming, counting and deleting resources of books, the
// requests of editor programs and their connections.
#include "store/resmgr.h"

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/commdlg.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "ql30utl/help.h"
#include "store/booklist.h"
#include "store/msgids.h"
#include "store/res_internal.h"
#include "values/heap.h"

namespace ql::store {

namespace {

// Looks up a string of the QL30BAS module by number. The result is empty when the module or the
// string is not found, and is cut at 129 characters by the buffer.
std::string text(UINT id) {
  char buf[130];
  HINSTANCE self = GetModuleHandle("QL30BAS");
  int n = self ? LoadString(self, id, buf, sizeof buf) : 0;
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// ---- Resource-type libraries ---------------------------------------------------------
struct Filters {
  bool made = false;
  // The record that answers each kind, or null. The pointers lead into memory of the libraries, so
  // they hold only while those stay loaded.
  std::array<const FILTERRECORD*, RES_KINDS> kinds{};
  // Each handle stands here once and owns one load count, which RESMGRFREEFILTERS gives back.
  std::vector<HINSTANCE> libraries;  // front first
};
Filters& filters() {
  static Filters f;
  return f;
}

// Turns a nonzero filter error into a status. Code 7 and codes without a case here come out as
// CDBSTATUS_BUSY.
BYTE statusOfFilterError(WORD code) {
  switch (code) {
    case 1: return CDBSTATUS_FILTER_FAILED;
    case 2: return CDBSTATUS_NO_MEMORY;
    case 3: return CDBSTATUS_BAD_RESOURCE_REF;
    case 4: return CDBSTATUS_DISK_FULL;
    case 5: return CDBSTATUS_CANNOT_MAKE_RESOURCE;
    case 6: return CDBSTATUS_NO_FILTER;
    case 8: return CDBSTATUS_FILE_NOT_FOUND;
    case 9: return CDBSTATUS_READ_ONLY;
    default: return CDBSTATUS_BUSY;
  }
}

// Builds a zeroed request, so wError stays 0 unless the filter sets it. A record without a
// procedure gives result 0 and no error, so callers that need a result must test for 0 as well.
DWORD callRecord(const FILTERRECORD* rec, WORD caller, WORD message, WORD kind, OBJARG p1, OBJARG p2, OBJARG p3,
                 WORD* error) {
  FILTERREQUEST r{};
  r.cbSize = sizeof r;
  r.wKind = kind;
  r.hInstance = GetModuleHandle("QL30BAS");
  r.wCaller = caller;
  r.wMessage = message;
  r.lParam1 = p1;
  r.lParam2 = p2;
  r.lParam3 = p3;
  DWORD result = rec && rec->lpfnProc ? rec->lpfnProc(&r) : 0;
  *error = r.wError;
  return result;
}

// Loads one library and enters its records; a record replaces an earlier one of the same kind. The
// return value is whatever now serves `kind`, which may come from a library loaded before this
// one.
const FILTERRECORD* loadFilter(CDBSTATUS* st, const std::string& name, WORD kind) {
  Filters& F = filters();
  // Libraries load by module name from the installation's library folders
  // only; a name with a path is refused by LoadLibrary.
  HINSTANCE h = LoadLibrary(name.c_str());
  // LoadLibrary reports failure as a value below 32, not only as 0.
  if (h < 32) {
    *st = CDBSTATUS_NO_FILTER;
    return nullptr;
  }
  bool listed = false;
  for (HINSTANCE l : F.libraries) listed = listed || l == h;
  // LoadLibrary counts each load, so the extra count of a library already listed is dropped at
  // once. Otherwise the single FreeLibrary at the end would leave it in memory.
  if (listed)
    FreeLibrary(h);
  else
    F.libraries.insert(F.libraries.begin(), h);
  // A library without the registration function stays listed and loaded but adds no records.
  auto reg = reinterpret_cast<QLREGISTERFILTERPROC>(GetProcAddress(h, text(103).c_str()));
  const FILTERREGISTRATION* block = reg ? reg() : nullptr;
  if (block && block->lpRecords)
    for (WORD i = 0; i < block->nRecords; ++i) {
      const FILTERRECORD* rec = &block->lpRecords[i];
      // The kind comes from the library and indexes the table, so a value out of range is skipped.
      if (rec->wKind >= RES_KINDS) continue;
      F.kinds[rec->wKind] = rec;
      WORD err = 0;
      // What the filter reports for the start message is not looked at; the record stays entered
      // either way.
      callRecord(rec, 0, FLTMSG_START, rec->wKind, 0, 0, 0, &err);
    }
  if (!F.kinds[kind]) *st = CDBSTATUS_NO_FILTER;
  return F.kinds[kind];
}

// ---- Books -----------------------------------------------------------------------------
OBJID listOf(CDBSTATUS* st, HOBJFILE file, WORD kind) {
  OBJID list = RESMGRGETKINDROOT(st, file, kind);
  if (!list && !*st) *st = CDBSTATUS_BAD_VALUE;
  return list;
}

// `number` is the plain resource number, not the stored form that is one higher. A missing entry
// without a status of its own becomes CDBSTATUS_GONE.
OBJID dataOf(CDBSTATUS* st, HOBJFILE file, WORD kind, WORD number) {
  OBJID list = listOf(st, file, kind);
  if (!list) return 0;
  OBJID id = OBJMSGID(st, file, list, GOMSG_RESDATAOF, number, 0);
  if (!id && !*st) *st = CDBSTATUS_GONE;
  return id;
}

// A locked data object and a pointer to its bytes (a temporary copy when
// they lie in a huge item).
struct HeldData {
  // The lock and the copy belong to this struct, and `bytes` is valid only while it lives. Code
  // that passes `bytes` on must keep the struct in scope until the call returns.
  void* object = nullptr;
  HGLOBAL copy = 0;
  const uint8_t* bytes = nullptr;
  DWORD size = 0;
  // Meant for one call per struct, since a second would overwrite a lock still to be undone. After
  // a failure the object may already be locked; the destructor cleans up whatever was reached.
  bool hold(CDBSTATUS* st, HOBJFILE file, OBJID id) {
    object = OBJLOCK(st, file, id);
    if (!object) return false;
    if (OBJMSGNEAR(st, object, GOMSG_TYPE, 0, 0) != OBJTYPE_RESDATA) {
      *st = CDBSTATUS_BAD_RESOURCE_REF;
      return false;
    }
    res::DataInfo info = res::dataInfo(object);
    if (!info.valid) {
      *st = CDBSTATUS_DAMAGED;
      return false;
    }
    size = info.size;
    // Data that is not huge is used in place, which works only because the object stays locked.
    if (!info.huge) {
      bytes = res::nearData(object);
      if (!bytes) *st = CDBSTATUS_DAMAGED;
      return bytes != nullptr;
    }
    copy = static_cast<HGLOBAL>(OBJMSGNEAR(st, object, GOMSG_RESCOPYDATA, 0, 0));
    if (!copy) return false;
    bytes = static_cast<const uint8_t*>(GlobalLock(copy));
    return true;
  }
  ~HeldData() {
    if (copy) {
      GlobalUnlock(copy);
      GlobalFree(copy);
    }
    CDBSTATUS ignore = 0;
    if (object) OBJUNLOCK(&ignore, object);
  }
};

// The data of a resource: a new global block, or a GDI object from the filter.
DWORD getData(CDBSTATUS* st, WORD kind, WORD number, WORD book, bool gdi) {
  *st = 0;
  // Book 0 means a built-in resource: the filter is asked by number, with the same message whether
  // or not `gdi` is set.
  if (!book) {
    DWORD out = 0;
    RESMGRCALLFILTER(st, &out, 0, FLTMSG_BUILTIN, kind, number, 0, 0);
    return *st ? 0 : out;
  }
  HOBJFILE file = resBookFile(st, book);
  if (!file) return 0;
  OBJID id = dataOf(st, file, kind, number);
  if (!id) return 0;
  // HeldData is not used here because the copy is itself the result and must outlive the lock; the
  // caller has to free it.
  if (!gdi) {
    void* obj = OBJLOCK(st, file, id);
    if (!obj) return 0;
    DWORD h = OBJMSGNEAR(st, obj, GOMSG_RESCOPYDATA, 0, 0);
    CDBSTATUS ignore = 0;
    OBJUNLOCK(&ignore, obj);
    return h;
  }
  // Keeps the bytes in place until the filter has made its object, and lets go of them on return.
  HeldData held;
  if (!held.hold(st, file, id)) return 0;
  DWORD out = 0;
  // The size goes with the data so that the filter never reads past it.
  WORD err = RESMGRCALLFILTER(st, &out, 0, FLTMSG_MAKEGDI, kind, reinterpret_cast<OBJARG>(held.bytes),
                              static_cast<OBJARG>(held.size), 0);
  return err ? 0 : out;
}

// Adds a resource to `file` from a source of the given form; its number.
WORD addResource(CDBSTATUS* st, RESREF* out, HOBJFILE file, WORD kind, LPCSTR name, WORD form, OBJARG source) {
  *st = 0;
  HGLOBAL temp = 0;    // a block the filter made, freed at the end
  HGLOBAL given = 0;   // a block the caller gave
  HeldData held;
  const uint8_t* bytes = nullptr;
  DWORD size = 0;
  const RESREF* from = nullptr;
  // The form says what `source` is: 0 a reference to a resource of another book, 1 a block handle
  // or something for the filter to import, 2 a built-in resource, 3 a record that names either a
  // resource or a block. Each branch leaves exactly one of `temp`, `given` and `held` filled.
  switch (form) {
    case 1:
      // Handles fit in a word, so 0x1A2C is taken as a handle and 0x12340000 as an address for the
      // filter. FLTARG is signed, so an address with its top bit set is negative; the test for >=
      // 0 keeps it on the address side.
      if (source >= 0 && source < 0x10000) {
        given = static_cast<HGLOBAL>(source);
        if (!given) {
          *st = CDBSTATUS_BAD_RESOURCE_REF;
          return 0;
        }
      } else {
        DWORD h = 0;
        if (RESMGRCALLFILTER(st, &h, 0, FLTMSG_IMPORT, kind, source, 0, 0) || !h) {
          // Reached with *st at 0 when the filter reports no error but returns no block.
          // RESMGRIMPORT later turns this status into CDBSTATUS_CANNOT_IMPORT.
          if (!*st) *st = CDBSTATUS_LAYER_FULL;
          return 0;
        }
        temp = static_cast<HGLOBAL>(h);
      }
      break;
    case 2: {
      DWORD h = 0;
      if (RESMGRCALLFILTER(st, &h, 0, FLTMSG_BUILTIN, kind, source, 0, 0) || !h) {
        if (!*st) *st = CDBSTATUS_BAD_RESOURCE_REF;
        return 0;
      }
      temp = static_cast<HGLOBAL>(h);
      break;
    }
    case 3: {
      auto* r = reinterpret_cast<const RESREF*>(source);
      if (!r) {
        *st = CDBSTATUS_BAD_RESOURCE_REF;
        return 0;
      }
      if (r->hBook) {
        DWORD h = 0;
        // A reference with a book goes to the filter as three arguments in the order kind, book,
        // number; the kind that picks the filter is the target's.
        if (RESMGRCALLFILTER(st, &h, 0, FLTMSG_REQ15, kind, r->wKind, r->hBook, r->wNumber) || !h) {
          if (!*st) *st = CDBSTATUS_BAD_RESOURCE_REF;
          return 0;
        }
        temp = static_cast<HGLOBAL>(h);
      } else {
        given = static_cast<HGLOBAL>(r->wKind);  // the record's first word
        if (!given) {
          *st = CDBSTATUS_BAD_RESOURCE_REF;
          return 0;
        }
      }
      break;
    }
    case 0: {
      from = reinterpret_cast<const RESREF*>(source);
      if (!from) {
        *st = CDBSTATUS_BAD_RESOURCE_REF;
        return 0;
      }
      HOBJFILE src = resBookFile(st, from->hBook);
      if (!src) return 0;
      // A resource is not copied within its own book. RESMGRNEWRESOURCE handles that case
      // beforehand by counting one more use of the existing resource.
      if (src == file) {
        *st = CDBSTATUS_RESOURCE_ALREADY_THERE;
        return 0;
      }
      OBJID id = dataOf(st, src, from->wKind, from->wNumber);
      // `held` lives to the end of the function, so the source stays locked while the new resource
      // is made from it.
      if (!id || !held.hold(st, src, id)) return 0;
      bytes = held.bytes;
      size = held.size;
      break;
    }
    default:
      *st = CDBSTATUS_BAD_VALUE;
      return 0;
  }
  // Form 0 leaves this 0 and uses the bytes of `held`. A block the caller gave is locked and
  // unlocked here but not freed.
  HGLOBAL block = temp ? temp : given;
  if (block) {
    // GlobalSize can be somewhat larger than the size asked for at allocation, so the stored data
    // may carry a few extra bytes at its end.
    size = GlobalSize(block);
    bytes = static_cast<const uint8_t*>(GlobalLock(block));
    if (!bytes) {
      *st = CDBSTATUS_BAD_RESOURCE_REF;
      if (temp) GlobalFree(temp);
      return 0;
    }
  }
  WORD number = RESMGRMAKERESOURCE(st, file, kind, name, size, bytes);
  if (block) GlobalUnlock(block);
  if (temp) GlobalFree(temp);
  if (!number) return 0;
  // A copy made without a name takes over the name of its source. This runs on a status of its
  // own: if it fails, the resource stays unnamed and the call still succeeds.
  if (from && !(name && *name)) {
    char buf[RES_NAME_MAX] = {};
    CDBSTATUS ls = 0;
    HOBJFILE src = resBookFile(&ls, from->hBook);
    OBJID srcList = src ? RESMGRGETKINDROOT(&ls, src, from->wKind) : 0;
    if (srcList && OBJMSGID(&ls, src, srcList, GOMSG_RESGETNAME, from->wNumber, reinterpret_cast<OBJARG>(buf)) && *buf)
      OBJMSGID(&ls, file, RESMGRGETKINDROOT(&ls, file, kind), GOMSG_RESSETNAME, number, reinterpret_cast<OBJARG>(buf));
  }
  // Written on success only; after a failure the caller's record is unchanged.
  if (out) *out = RESREF{kind, number, CDBFINDBOOKBYFILE(file)};
  return number;
}

// Replaces the data under an existing number, so references to it stay good. The cache is flushed
// before the clients are told, because a client that asks for the object again during the notice
// must get one made from the new data.
BOOL setData(CDBSTATUS* st, const RESREF* ref, HGLOBAL h) {
  HOBJFILE file = resBookFile(st, ref->hBook);
  if (!file) return FALSE;
  OBJID list = listOf(st, file, ref->wKind);
  if (!list) return FALSE;
  if (!OBJMSGID(st, file, list, GOMSG_RESREPLACE, reinterpret_cast<OBJARG>(ref), h)) return FALSE;
  CDBSTATUS ignore = 0;
  RESMGRFLUSHGDICACHE(&ignore, file, ref->wKind, ref->wNumber);
  notifyResourcesChanged(ref->hBook, ref->wKind, ref->wNumber);
  return TRUE;
}

// The data of a request's file or handle argument: a global block the caller of this frees.
HGLOBAL blockOf(CDBSTATUS* st, WORD kind, WORD caller, OBJARG arg) {
  // The same split as form 1 of addResource: 1 to 0xFFFF passes through as a handle, 0 is an
  // error, and the rest goes to the filter's import.
  if (arg >= 0 && arg < 0x10000) {
    if (!arg) *st = CDBSTATUS_BAD_RESOURCE_REF;
    return static_cast<HGLOBAL>(arg);
  }
  DWORD h = 0;
  if (RESMGRCALLFILTER(st, &h, caller, FLTMSG_IMPORT, kind, arg, 0, 0) || !h) {
    if (!*st) *st = CDBSTATUS_LAYER_FULL;
    return 0;
  }
  return static_cast<HGLOBAL>(h);
}

// ---- Editors -------------------------------------------------------------------------------
EditorLauncher g_launcher = nullptr;

// Gives the string number of the profile key that holds the editor command; 0 means that no editor
// can be set for the kind.
UINT profileKeyOf(WORD kind) {
  switch (kind) {
    case RES_BITMAP: return 108;
    case RES_CURSOR: return 109;
    case RES_ICON: return 110;
    case RES_MENUBAR: return 111;
    case RES_PALETTE: return 112;
    default: return 0;
  }
}

// The status is set to failure first, so the plain returns below report
// CDBSTATUS_CANNOT_START_EDITOR; it is cleared only once the editor has started.
BOOL startEditor(CDBSTATUS* st, const RESMGRREQUEST* req) {
  *st = CDBSTATUS_CANNOT_START_EDITOR;
  UINT key = profileKeyOf(req->wKind);
  if (!key) return FALSE;
  char cmd[128] = {};
  GetPrivateProfileString(text(107).c_str(), text(key).c_str(), "", cmd, sizeof cmd, "QUILLON.INI");
  if (!*cmd) {
    *st = CDBSTATUS_NO_EDITOR;
    return FALSE;
  }
  if (!bookEntryOf(req->hBook)) {
    *st = CDBSTATUS_BAD_RESOURCE_REF;
    return FALSE;
  }
  // Takes a reference on the book for the editor. It is kept after a successful start and given
  // back below when the start fails.
  DWORD ref = CDBMAKEBOOKREF(req->hBook);
  char path[256] = {};
  CDBSTATUS ps = 0;
  // A book whose path cannot be had is passed with an empty path; the start still goes ahead.
  if (!CDBFILEPATH(&ps, 2, ref, path, sizeof path)) path[0] = 0;
  char args[400];
  wsprintf(args, text(106).c_str(), path, unsigned(req->hBook), unsigned(req->wKind), unsigned(req->wNumber));
  // The command's words, then the editor's argument as one word, so that a
  // path with spaces stays whole; nothing goes through a shell.
  std::vector<std::string> words;
  {
    // Blanks split words only outside quotes, and the quotes are dropped: "C:\My Tools\edit.exe"
    // /r gives two words, the first with its space. `any` records that a word has begun, so an
    // empty pair of quotes still counts as one.
    std::string cur;
    bool q = false, any = false;
    for (const char* p = cmd; *p; ++p) {
      if (*p == '"') {
        q = !q;
        any = true;
      } else if ((*p == ' ' || *p == '\t') && !q) {
        if (any) words.push_back(cur);
        cur.clear();
        any = false;
      } else {
        cur.push_back(*p);
        any = true;
      }
    }
    if (any) words.push_back(cur);
  }
  const char* a = args;
  while (*a == ' ') ++a;
  words.emplace_back(a);
  // These pointers lead into the strings of `words`, which must not change from here on. The null
  // marks the end of the list.
  std::vector<const char*> argv;
  for (const auto& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  UINT r;
  // A set launcher gets one string with the words joined by the control character 0x1F, so that
  // spaces inside a word are not mistaken for its end.
  if (g_launcher) {
    std::string line;
    for (const auto& w : words) line += (line.empty() ? "" : "\x1F") + w;
    r = g_launcher(line.c_str(), SW_SHOWNORMAL);
  } else {
    r = PlatformExecArgv(argv.data(), SW_SHOWNORMAL);
  }
  // As with WinExec, a result below 32 is an error code.
  if (r < 32) {
    CDBRELEASEBOOK(req->hBook);
    return FALSE;
  }
  *st = 0;
  return TRUE;
}

// ---- Connections -------------------------------------------------------------------------------
struct Connection {
  WORD instance = 0;
  HEAP* heap = nullptr;
};
// The key is the number handed to the client.
std::map<WORD, Connection>& connections() {
  static std::map<WORD, Connection> c;
  return c;
}
// A connection's instance needs a notification procedure, but there is nothing to do for it here.
DWORD idleNotify(WORD, WORD, WORD, CDBNOTIFYPARAM*) { return 0; }
uintptr_t idleHeapCallback(UINT, uintptr_t, uintptr_t) { return 0; }

// Brings the answer of DEFHELPHOOK to the 1 or 0 that a dialog hook returns.
UINT helpHookAdapter(HWND h, UINT msg, WPARAM w, LPARAM l) { return DEFHELPHOOK(h, msg, w, l) ? 1 : 0; }

}  // namespace

// Many statuses share one code, so the way back is not possible. A filter's code 8, for example,
// becomes CDBSTATUS_FILE_NOT_FOUND and from there RESRC_READ.
WORD resultCodeOf(CDBSTATUS st) {
  switch (st) {
    case CDBSTATUS_OK: return RESRC_OK;
    case CDBSTATUS_DISK_FULL: return RESRC_FILE;
    case CDBSTATUS_NO_MEMORY: case CDBSTATUS_NO_LOCAL_MEMORY: case CDBSTATUS_CANNOT_MAKE_FONT: return RESRC_MEMORY;
    case CDBSTATUS_CANNOT_MAKE_RESOURCE: return RESRC_GDI;
    case CDBSTATUS_GONE: return RESRC_NOENTRY;
    case CDBSTATUS_FILE_NOT_FOUND: return RESRC_READ;
    case CDBSTATUS_BAD_RESOURCE_REF: return RESRC_NORESOURCE;
    default: return RESRC_OTHER;
  }
}

// Gives the book's object file and opens the book on first need, so most calls that take a book
// number can start here. A result of 0 comes with a status.
HOBJFILE resBookFile(CDBSTATUS* st, WORD book) {
  CDBBOOKENTRY* e = bookEntryOf(book);
  if (!e) {
    *st = CDBSTATUS_BAD_RESOURCE_REF;
    return 0;
  }
  if (!e->hObjFile && !CDBOPENBOOKENTRY(st, book)) return 0;
  // The entry is looked up again, since the pointer from before need not hold once the book has
  // been opened.
  e = bookEntryOf(book);
  if (!e || !e->hObjFile) {
    if (!*st) *st = CDBSTATUS_BAD_RESOURCE_REF;
    return 0;
  }
  return e->hObjFile;
}

// Tells each instance whose client state is on this book. Book 0 has no clients to tell.
void notifyResourcesChanged(WORD book, WORD kind, WORD number) {
  if (!book) return;
  CDBCONTEXT saved;
  // The notified clients run in the middle of the caller's work, so its context is saved here and
  // put back at the end.
  CDBSAVECONTEXT(&saved);
  WORD n = 0;
  const auto table = instanceTable(&n);
  for (WORD i = 0; i < n; ++i) {
    // Instances and client states that cannot be found are passed over.
    CDBINSTANCE* in = instanceOf(table[i]);
    CDBCLIENTSTATE* cs = in ? clientStateOf(in->hClientState) : nullptr;
    if (cs && cs->hBookEntry == book) CDBDONOTIFY(table[i], 55, 0, kind, number);
  }
  CDBRESTORECONTEXT(&saved);
}

// Returns the launcher that was set before, so that a caller can put it back; null goes back to
// starting a process.
EditorLauncher setEditorLauncher(EditorLauncher launcher) {
  EditorLauncher old = g_launcher;
  g_launcher = launcher;
  return old;
}

}  // namespace ql::store

using namespace ql::store;

extern "C" {

// ---- Filters ---------------------------------------------------------------------------------

const FILTERRECORD* RESMGRFINDFILTER(CDBSTATUS* st, WORD kind) {
  *st = 0;
  // Checked before the table is touched, because the kind is used as an index.
  if (kind >= RES_KINDS) {
    *st = CDBSTATUS_NO_FILTER;
    return nullptr;
  }
  Filters& F = filters();
  F.made = true;
  // The profile and the libraries are consulted only while the kind has no record yet.
  if (F.kinds[kind]) return F.kinds[kind];
  char list[128] = {};
  GetPrivateProfileString(text(100).c_str(), text(101).c_str(), "", list, sizeof list, "QUILLON.INI");
  std::string rest = list;
  // Takes one name after another from a list such as "PICS; MENUS", trimming the blanks. It stops
  // once the kind is served, so later names may stay unloaded until another kind is asked for.
  while (!rest.empty() && !F.kinds[kind]) {
    size_t semi = rest.find(';');
    std::string name = rest.substr(0, semi);
    rest = semi == std::string::npos ? std::string() : rest.substr(semi + 1);
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) continue;
    // A library that fails to load does not end the search; its status is dropped and the next
    // name is tried.
    CDBSTATUS ls = 0;
    loadFilter(&ls, name, kind);
  }
  CDBSTATUS ls = 0;
  loadFilter(&ls, text(104), kind);
  if (!F.kinds[kind]) *st = CDBSTATUS_NO_FILTER;
  return F.kinds[kind];
}

// There are two answers: the return value is the filter's error, `out` its result. An error of 0
// with a result of 0 is possible, which is why callers that expect a block or object test both.
// With no filter, *st has already been set by the search.
WORD RESMGRCALLFILTER(CDBSTATUS* st, DWORD* out, WORD caller, WORD message, WORD kind, OBJARG p1, OBJARG p2,
                      OBJARG p3) {
  *st = 0;
  if (out) *out = 0;
  const FILTERRECORD* rec = RESMGRFINDFILTER(st, kind);
  if (!rec) return FLTERR_NOFILTER;
  WORD err = 0;
  DWORD r = callRecord(rec, caller, message, kind, p1, p2, p3, &err);
  if (out) *out = r;
  if (err) *st = statusOfFilterError(err);
  return err;
}

// The stop messages go out first because the procedures live in the libraries about to be freed.
// Records and strings handed out earlier are invalid afterwards; the next request for a filter
// loads the libraries anew.
void RESMGRFREEFILTERS(void) {
  Filters& F = filters();
  for (WORD k = 0; k < RES_KINDS; ++k)
    if (F.kinds[k]) {
      WORD err = 0;
      callRecord(F.kinds[k], 0, FLTMSG_STOP, k, 0, 0, 0, &err);
    }
  F.kinds.fill(nullptr);
  for (HINSTANCE h : F.libraries) FreeLibrary(h);
  F.libraries.clear();
  F.made = false;
}

// Returns TRUE in each case; whether a filter exists is told by fFound and *st. Without a filter
// the other fields are left as they were.
BOOL RESMGRQUERYINFO(CDBSTATUS* st, WORD kind, RESMGRINFO* info) {
  const FILTERRECORD* rec = RESMGRFINDFILTER(st, kind);
  if (!info) return TRUE;
  info->fFound = rec ? 1 : 0;
  if (!rec) return TRUE;
  info->wInfo1 = rec->wInfo1;
  info->wOne = 1;
  info->wInfo2 = rec->wInfo2;
  // These are pointers into the library's record, not copies, and last until the filters are
  // freed.
  info->lpszTypeName = rec->szTypeName;
  info->lpszDescription = rec->szDescription;
  info->lpszDefault = rec->szDefault;
  info->lpszFilter = rec->szFilter;
  return TRUE;
}

BOOL RESMGRCHOOSEFILE(CDBSTATUS* st, HWND owner, WORD kind, LPSTR buffer, WORD size, LPCSTR title, BOOL save) {
  const FILTERRECORD* rec = RESMGRFINDFILTER(st, kind);
  if (!rec || !buffer || size == 0) return FALSE;
  // The dialog wants its parts ended by nulls and the list by a second one. "Bitmaps|*.BMP"
  // becomes two strings, and the two extra zeroed bytes supply the closing nulls even when
  // szFilter is full.
  char filter[sizeof rec->szFilter + 2] = {};
  std::memcpy(filter, rec->szFilter, sizeof rec->szFilter);
  filter[sizeof rec->szFilter] = 0;
  for (char* p = filter; *p; ++p)
    if (*p == '|') *p = 0;
  lstrcpyn(buffer, rec->szDefault, size);
  // From a pattern such as "*.BMP" this takes "BMP"; at most three characters are used. `defExt`
  // has to live until the dialog has closed.
  const char* ext = std::strlen(rec->szDefault) > 2 ? rec->szDefault + 2 : "";
  std::string defExt(ext, strnlen(ext, 3));
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = size;
  ofn.nMaxFileTitle = 128;
  ofn.lpstrTitle = title;
  ofn.lpstrDefExt = defExt.c_str();
  ofn.lpfnHook = helpHookAdapter;
  ofn.Flags = save ? (OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_ENABLEHOOK)
                   : (OFN_SHAREAWARE | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_ENABLEHOOK);
  BOOL ok = save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
  // The buffer held the default pattern, which must not be mistaken for a chosen file after a
  // cancel.
  if (!ok) buffer[0] = 0;
  return ok;
}

// ---- References, uses, data -----------------------------------------------------------------

RESREF RESMGRMAKEREF(HOBJFILE file, WORD kind, WORD stored) {
  // Stored references are one higher than the resource number so that 0 can mean none: stored 6 is
  // number 5. A stored 0 gives an empty record with book 0.
  if (!stored) return RESREF{};
  return RESREF{kind, static_cast<WORD>(stored - 1), CDBFINDBOOKBYFILE(file)};
}

OBJID RESMGRGETRESOURCEID(CDBSTATUS* st, HOBJFILE file, WORD kind, WORD number) {
  *st = 0;
  return dataOf(st, file, kind, number);
}

DWORD RESMGRADDREF(CDBSTATUS* st, HOBJFILE file, WORD kind, WORD stored) {
  *st = 0;
  if (!stored) {
    *st = CDBSTATUS_BAD_RESOURCE_REF;
    return 0;
  }
  OBJID id = dataOf(st, file, kind, static_cast<WORD>(stored - 1));
  return id ? OBJMSGID(st, file, id, GOMSG_RESADDUSE, 0, 0) : 0;
}

// The high word is the stored number, the low word says whether to delete at the last release:
// MAKELONG(1, 6) gives up a use of number 5 and deletes it if no uses are left.
DWORD RESMGRRELEASE(CDBSTATUS* st, HOBJFILE file, WORD kind, DWORD numberAndDelete) {
  *st = 0;
  WORD stored = HIWORD(numberAndDelete);
  if (!stored) {
    *st = CDBSTATUS_BAD_RESOURCE_REF;
    return 0;
  }
  RESREF ref = RESMGRMAKEREF(file, kind, stored);
  OBJID id = dataOf(st, file, kind, ref.wNumber);
  if (!id) return 0;
  DWORD left = OBJMSGID(st, file, id, GOMSG_RESDROPUSE, 0, 0);
  // Must come before `left` is judged, because a failed drop can also give 0 and would then delete
  // a resource still in use.
  if (*st) return 0;
  if (left == 0 && LOWORD(numberAndDelete)) RESMGRDELETE(st, &ref);
  return left;
}

void* RESMGRLOCKRESOURCE(CDBSTATUS* st, HOBJFILE file, WORD kind, WORD stored, DWORD* size) {
  *st = 0;
  if (size) *size = 0;
  if (!stored) {
    *st = CDBSTATUS_BAD_RESOURCE_REF;
    return nullptr;
  }
  OBJID id = dataOf(st, file, kind, static_cast<WORD>(stored - 1));
  if (!id) return nullptr;
  void* obj = OBJLOCK(st, file, id);
  if (!obj) return nullptr;
  const uint8_t* bytes = OBJMSGNEAR(st, obj, GOMSG_TYPE, 0, 0) == OBJTYPE_RESDATA ? res::nearData(obj) : nullptr;
  // Unlike HeldData, no copy is made when there is no direct pointer: the lock is undone and null
  // returned. This branch sets no status itself.
  if (!bytes) {
    CDBSTATUS ignore = 0;
    OBJUNLOCK(&ignore, obj);
    return nullptr;
  }
  if (size) *size = res::dataInfo(obj).size;
  // The object stays locked (its segment cannot move) until the unlock.
  return const_cast<uint8_t*>(bytes);
}

void RESMGRUNLOCKRESOURCE(CDBSTATUS* st, const void* data) {
  *st = 0;
  // The caller hands back the data pointer, not the object's own address, and OBJUNLOCK gets it as
  // it is.
  if (data) OBJUNLOCK(st, data);
}

WORD RESMGRFINDRESOURCE(CDBSTATUS* st, HOBJFILE file, WORD kind, WORD mode, OBJARG key) {
  *st = 0;
  OBJID list = listOf(st, file, kind);
  return list ? static_cast<WORD>(OBJMSGID(st, file, list, GOMSG_RESFIND, mode, key)) : 0;
}

HGLOBAL RESMGREXTRACT(CDBSTATUS* st, WORD kind, WORD number, WORD book) {
  return static_cast<HGLOBAL>(getData(st, kind, number, book, false));
}

DWORD RESMGREXTRACTGDI(CDBSTATUS* st, WORD kind, WORD number, WORD book) {
  return getData(st, kind, number, book, true);
}

// A result of 0 can mean no uses or a failure; *st tells which.
DWORD RESMGRGETREFCNT(CDBSTATUS* st, WORD kind, WORD number, WORD book) {
  *st = 0;
  HOBJFILE file = resBookFile(st, book);
  OBJID id = file ? dataOf(st, file, kind, number) : 0;
  return id ? OBJMSGID(st, file, id, GOMSG_RESUSECOUNT, 0, 0) : 0;
}

// The call carries no buffer length, so the caller must provide room for a full name; addResource
// uses RES_NAME_MAX.
BOOL RESMGRGETNAME(CDBSTATUS* st, LPSTR buffer, WORD kind, WORD number, WORD book) {
  *st = 0;
  HOBJFILE file = resBookFile(st, book);
  OBJID list = file ? listOf(st, file, kind) : 0;
  return list && OBJMSGID(st, file, list, GOMSG_RESGETNAME, number, reinterpret_cast<OBJARG>(buffer)) ? TRUE : FALSE;
}

BOOL RESMGRSETNAME(CDBSTATUS* st, LPCSTR name, WORD kind, WORD number, WORD book) {
  *st = 0;
  HOBJFILE file = resBookFile(st, book);
  OBJID list = file ? listOf(st, file, kind) : 0;
  return list && OBJMSGID(st, file, list, GOMSG_RESSETNAME, number, reinterpret_cast<OBJARG>(name)) ? TRUE : FALSE;
}

// Visits the resources by position, starting at 0, until the callback returns 0. The entry at
// which it stops is included in the count returned.
WORD RESMGRENUM(CDBSTATUS* st, WORD kind, WORD book, RESENUMPROC callback, OBJARG data, WORD flag) {
  *st = 0;
  if (!callback) return 0;
  HOBJFILE file = resBookFile(st, book);
  if (!file) return 0;
  OBJID list = RESMGRGETKINDROOT(st, file, kind);
  if (!list) return 0;
  // With `flag` set, the callback also gets a book reference, held for the length of the walk and
  // released below.
  DWORD ref = flag ? CDBMAKEBOOKREF(book) : 0;
  WORD visited = 0;
  for (;;) {
    WORD number = static_cast<WORD>(OBJMSGID(st, file, list, GOMSG_RESFIND, RESFIND_POSITION, visited));
    if (*st) {
      // Running past the last position ends the walk normally; other statuses are left for the
      // caller.
      if (*st == CDBSTATUS_GONE) *st = 0;
      break;
    }
    RESREF r{kind, number, book};
    ++visited;
    if (!callback(&r, data, ref)) break;
  }
  if (flag) CDBRELEASEBOOK(book);
  return visited;
}

// ---- Adding, copying, deleting, exporting -----------------------------------------------------------

WORD RESMGRIMPORT(CDBSTATUS* st, RESREF* out, WORD book, WORD kind, LPCSTR name, WORD form, OBJARG source) {
  *st = 0;
  HOBJFILE file = resBookFile(st, book);
  if (!file) return 0;
  WORD n = addResource(st, out, file, kind, name, form, source);
  if (*st == CDBSTATUS_LAYER_FULL) *st = CDBSTATUS_CANNOT_IMPORT;
  if (n) notifyResourcesChanged(book, kind, n);
  return n;
}

WORD RESMGRCOPY(CDBSTATUS* st, WORD book, const RESREF* source, LPCSTR name) {
  *st = 0;
  HOBJFILE file = resBookFile(st, book);
  if (!file) return 0;
  // A null source passes through with kind 0, and addResource refuses it with the proper status.
  WORD n = addResource(st, nullptr, file, source ? source->wKind : 0, name, 0, reinterpret_cast<OBJARG>(source));
  if (n) notifyResourcesChanged(book, source ? source->wKind : 0, n);
  return n;
}

BOOL RESMGRDELETE(CDBSTATUS* st, const RESREF* ref) {
  *st = 0;
  if (!ref) {
    *st = CDBSTATUS_BAD_RESOURCE_REF;
    return FALSE;
  }
  HOBJFILE file = resBookFile(st, ref->hBook);
  OBJID list = file ? listOf(st, file, ref->wKind) : 0;
  if (!list) return FALSE;
  // Nothing is flushed or announced unless the entry is really gone. Objects already made from the
  // resource stay with their holders.
  if (!OBJMSGID(st, file, list, GOMSG_RESDELETEENTRY, RESFIND_NUMBER, ref->wNumber)) return FALSE;
  CDBSTATUS ignore = 0;
  RESMGRFLUSHGDICACHE(&ignore, file, ref->wKind, ref->wNumber);
  notifyResourcesChanged(ref->hBook, ref->wKind, ref->wNumber);
  return TRUE;
}

BOOL RESMGREXPORT(CDBSTATUS* st, const RESREF* ref, WORD book, WORD kind, WORD, WORD, LPCSTR path) {
  *st = 0;
  if (!ref) {
    *st = CDBSTATUS_BAD_RESOURCE_REF;
    return FALSE;
  }
  // The reference's own book comes first; `book` serves only when that is 0.
  HGLOBAL h = RESMGREXTRACT(st, ref->wKind, ref->wNumber, ref->hBook ? ref->hBook : book);
  if (!h) return FALSE;
  DWORD out = 0;
  WORD err = RESMGRCALLFILTER(st, &out, 0, FLTMSG_EXPORT, ref->wKind, h, reinterpret_cast<OBJARG>(path), 0);
  GlobalFree(h);
  (void)kind;
  // The filter must report no error and also return something other than 0.
  return !err && out ? TRUE : FALSE;
}

// Gives a stored number, one above the resource number, with one use already counted for the
// caller.
WORD RESMGRNEWRESOURCE(CDBSTATUS* st, HOBJFILE file, const RESREF* takeOver, RESREF* out, WORD kind, WORD form,
                       OBJARG source) {
  *st = 0;
  RESREF made{};
  if (out) *out = made;
  if (!source) return 0;
  const auto* same = reinterpret_cast<const RESREF*>(source);
  // The resource is already in this book, so no copy is made and the existing one just gains a
  // use. Its kind must match the one asked for.
  if (form == 0 && resBookFile(st, same->hBook) == file) {
    if (same->wKind != kind) {
      *st = CDBSTATUS_BAD_RESOURCE_REF;
      return 0;
    }
    made = *same;
  } else {
    *st = 0;
    if (!addResource(st, &made, file, kind, nullptr, form, source)) return 0;
  }
  WORD stored = static_cast<WORD>(made.wNumber + 1);
  // A returned 0 counts as failure only when a status comes with it.
  if (!RESMGRADDREF(st, file, kind, stored) && *st) return 0;
  if (out) *out = made;
  // The old reference is released only after the new use is counted. If both name the same
  // resource, its count goes up and then down; the other way round, it could reach 0 and be
  // deleted in between.
  if (takeOver && takeOver->hBook && takeOver->wNumber) {
    CDBSTATUS ls = 0;
    HOBJFILE tf = resBookFile(&ls, takeOver->hBook);
    if (tf) RESMGRRELEASE(&ls, tf, takeOver->wKind, MAKELONG(1, takeOver->wNumber + 1));
  }
  return stored;
}

// ---- Requests --------------------------------------------------------------------------------------

DWORD RESMGRSENDMESSAGE(CDBSTATUS* st, RESMGRREQUEST* req) {
  *st = 0;
  if (!req) return 0;
  const WORD kind = req->wKind;
  DWORD out = 0;
  WORD err = 0;
  switch (req->wRequest) {
    case 1: case 2: case 4: case 10: {
      // Answered by the book's own list; no filter is called.
      if (req->wRequest == 4 && req->lArg1 == 15) {
        HOBJFILE file = resBookFile(st, req->hBook);
        OBJID list = file ? listOf(st, file, kind) : 0;
        return list ? OBJMSGID(st, file, list, GOMSG_RESCHANGES, req->wNumber, 0) : 0;
      }
      // Indexed by the request number; only the places 1, 2, 4 and 10 are read.
      static const WORD kMsgs[11] = {0, FLTMSG_REQ1, FLTMSG_REQ2, 0, FLTMSG_REQ4, 0, 0, 0, 0, 0, FLTMSG_REQ10};
      HeldData held;
      OBJARG p1 = 0;
      // Number 0 means that there is no resource yet, and the filter gets 0 in place of data.
      if (req->wNumber) {
        HOBJFILE file = resBookFile(st, req->hBook);
        OBJID id = file ? dataOf(st, file, kind, req->wNumber) : 0;
        if (!id || !held.hold(st, file, id)) return 0;
        p1 = reinterpret_cast<OBJARG>(held.bytes);
      }
      err = RESMGRCALLFILTER(st, &out, req->wCaller, kMsgs[req->wRequest], kind, p1, req->lArg1, req->lArg2);
      break;
    }
    case 3:
      // The return value is 0 either way, so the outcome has to be read from wResult and *st.
      if (!startEditor(st, req)) req->wResult = RESRC_NOEDITOR;
      return 0;
    case 5:
      // The first argument travels as two words: 0x00030002 reaches the filter as 2 and 3.
      err = RESMGRCALLFILTER(st, &out, req->wCaller, FLTMSG_REQ5, kind, LOWORD(req->lArg1), HIWORD(req->lArg1),
                             req->lArg2);
      break;
    case 6: case 7: case 8: case 9: case 14: case 15: {
      WORD msg = req->wRequest == 6 ? FLTMSG_IMPORT : req->wRequest == 7 ? FLTMSG_EXPORT
               : req->wRequest == 8 ? FLTMSG_REQ8 : req->wRequest == 9 ? FLTMSG_REQ9
               : req->wRequest == 14 ? FLTMSG_BUILTIN : FLTMSG_REQ15;
      err = RESMGRCALLFILTER(st, &out, req->wCaller, msg, kind, req->lArg1, req->lArg2, req->lArg3);
      break;
    }
    case 11: {
      auto* ref = reinterpret_cast<RESREF*>(req->lArg1);
      if (!ref) {
        *st = CDBSTATUS_BAD_RESOURCE_REF;
        return 0;
      }
      // Duplicates a resource inside its own book. Form 0 refuses that, so the data goes through a
      // block that is added as form 1. The caller's record is then changed to name the new
      // resource.
      HGLOBAL h = RESMGREXTRACT(st, ref->wKind, ref->wNumber, ref->hBook);
      if (!h) return 0;
      HOBJFILE file = resBookFile(st, ref->hBook);
      RESREF made{};
      WORD n = file ? addResource(st, &made, file, ref->wKind, nullptr, 1, h) : 0;
      GlobalFree(h);
      if (!n) return 0;
      *ref = made;
      notifyResourcesChanged(ref->hBook, made.wKind, made.wNumber);
      return 1;
    }
    case 12: {
      auto* ref = reinterpret_cast<const RESREF*>(req->lArg1);
      if (!ref) {
        *st = CDBSTATUS_BAD_RESOURCE_REF;
        return 0;
      }
      HGLOBAL h = blockOf(st, ref->wKind, req->wCaller, req->lArg2);
      if (!h) return 0;
      BOOL ok = setData(st, ref, h);
      GlobalFree(h);
      return ok;
    }
    case 13: {
      auto* to = reinterpret_cast<const RESREF*>(req->lArg1);
      auto* from = reinterpret_cast<const RESREF*>(req->lArg2);
      if (!to || !from) {
        *st = CDBSTATUS_BAD_RESOURCE_REF;
        return 0;
      }
      // Puts the data of one resource into another that exists already; the extracted block is a
      // private copy and is freed here.
      HGLOBAL h = RESMGREXTRACT(st, from->wKind, from->wNumber, from->hBook);
      if (!h) return 0;
      BOOL ok = setData(st, to, h);
      GlobalFree(h);
      return ok;
    }
    default:
      req->wResult = RESRC_BADREQUEST;
      return 0;
  }
  // This is the filter's own code, not one of the RESRC codes. Without an error the caller's
  // wResult is left unchanged.
  if (err) req->wResult = err;
  return out;
}

// The request numbers here differ from those of RESMGRSENDMESSAGE: 2 extracts a resource in this
// function but goes to the filter in the other. There is no status argument, so failures are
// reported through wResult.
DWORD RESMGRSENDMSG(RESMGRREQUEST* req) {
  if (!req) return 0;
  req->wResult = 0;
  CDBSTATUS st = 0;
  DWORD r = 0;
  switch (req->wRequest) {
    case 1: {
      HOBJFILE file = resBookFile(&st, req->hBook);
      if (file) {
        r = addResource(&st, nullptr, file, req->wKind, reinterpret_cast<LPCSTR>(req->lArg2), 1, req->lArg1);
        if (r) notifyResourcesChanged(req->hBook, req->wKind, LOWORD(r));
      }
      break;
    }
    case 2:
      // The block goes to the caller, who frees it.
      r = RESMGREXTRACT(&st, req->wKind, req->wNumber, req->hBook);
      break;
    case 3: {
      HGLOBAL h = blockOf(&st, req->wKind, req->wCaller, req->lArg1);
      if (h) {
        RESREF ref{req->wKind, req->wNumber, req->hBook};
        r = setData(&st, &ref, h);
        // An argument that was itself a handle still belongs to the caller; only a block made by
        // the filter's import is freed.
        if (!(req->lArg1 >= 0 && req->lArg1 < 0x10000)) GlobalFree(h);
      }
      break;
    }
    case 4:
      r = RESMGRENUM(&st, req->wKind, req->hBook, reinterpret_cast<RESENUMPROC>(req->lArg1), req->lArg2, 0);
      break;
    case 5: {
      // Works on a copy so that the caller's request number stays 5; only the result code is
      // carried back.
      RESMGRREQUEST copy = *req;
      copy.wRequest = 1;
      r = RESMGRSENDMESSAGE(&st, &copy);
      req->wResult = copy.wResult;
      break;
    }
    case 6:
      r = RESMGRGETNAME(&st, reinterpret_cast<LPSTR>(req->lArg1), req->wKind, req->wNumber, req->hBook);
      break;
    case 7:
      r = RESMGRSETNAME(&st, reinterpret_cast<LPCSTR>(req->lArg1), req->wKind, req->wNumber, req->hBook);
      break;
    default:
      req->wResult = RESRC_BADREQUEST;
      return 0;
  }
  // A code set earlier, such as one from the filter, is more exact and is kept.
  if (req->wResult == 0 && st != 0) req->wResult = resultCodeOf(st);
  return r;
}

// ---- Connections ----------------------------------------------------------------------------------

WORD RESMGRCONNECT(WORD* connection) {
  if (!connection) return RESRC_OTHER;
  *connection = 0;
  CDBSTATUS st = 0;
  CDBINIT(&st);
  if (st) return resultCodeOf(st);
  auto& all = connections();
  // Takes the lowest free even number: with 2 and 6 in use, the next is 4. 0 stays free to mean no
  // connection.
  WORD h = 2;
  while (all.count(h)) h = static_cast<WORD>(h + 2);
  Connection c;
  c.instance = CDBCREATEINSTANCE(&st, idleNotify, 0, 3);
  if (!c.instance) return resultCodeOf(st ? st : CDBSTATUS_NO_LOCAL_MEMORY);
  c.heap = HEAPREGISTER(idleHeapCallback);
  if (!c.heap) {
    // The instance was already made, so it is undone here. The connection is entered only when
    // both parts exist.
    CDBSTATUS ignore = 0;
    CDBDESTROYINSTANCE(&ignore, c.instance);
    return resultCodeOf(CDBSTATUS_NO_MEMORY);
  }
  all[h] = c;
  *connection = h;
  return RESRC_OK;
}

WORD RESMGRDISCONNECT(WORD connection) {
  auto& all = connections();
  auto it = all.find(connection);
  if (it == all.end()) return RESRC_OTHER;
  CDBSTATUS st = 0;
  CDBDESTROYINSTANCE(&st, it->second.instance);
  HEAPDEREGISTER(it->second.heap);
  // The connection is gone even when destroying the instance reported an error.
  all.erase(it);
  return resultCodeOf(st);
}

WORD RESMGROPENBOOK(WORD connection, LPCSTR path, WORD* book) {
  if (book) *book = 0;
  auto it = connections().find(connection);
  if (it == connections().end() || !book) return RESRC_OTHER;
  CDBSTATUS st = 0;
  DWORD ref = CDBCREATEBOOKREF(&st, it->second.instance, path);
  if (!ref) return resultCodeOf(st ? st : CDBSTATUS_BAD_RESOURCE_REF);
  *book = LOWORD(ref);
  return RESRC_OK;
}

WORD RESMGRCLOSEBOOK(WORD connection, WORD book, CDBCLEARREFSPROC saveQuery) {
  if (!connections().count(connection)) return RESRC_OTHER;
  if (!bookEntryOf(book)) return resultCodeOf(CDBSTATUS_BAD_RESOURCE_REF);
  // The reference is given up first, so that the clearing that follows can take this book into
  // account.
  CDBRELEASEBOOK(book);
  CDBSTATUS st = 0;
  CDBCLEARBOOKREFS(&st, saveQuery);
  return resultCodeOf(st);
}

DWORD RESMGRGETDATA(CDBSTATUS* st, WORD kind, WORD number, WORD book, WORD gdi) {
  return getData(st, kind, number, book, gdi != 0);
}

WORD RESMGRADDRESOURCE(CDBSTATUS* st, RESREF* out, HOBJFILE file, WORD kind, LPCSTR name, WORD form,
                       OBJARG source) {
  // No clients are told of the new resource here; RESMGRIMPORT does that after adding.
  return addResource(st, out, file, kind, name, form, source);
}

BOOL RESMGRSETDATA(CDBSTATUS* st, const RESREF* ref, HGLOBAL data) {
  *st = 0;
  if (!ref || !data) {
    *st = CDBSTATUS_BAD_RESOURCE_REF;
    return FALSE;
  }
  return setData(st, ref, data);
}

WORD RESMGRRESULTCODE(CDBSTATUS st) { return resultCodeOf(st); }

// ---- Resources of streams being read --------------------------------------------------------------

WORD RESMGRIMPORTMAPPED(CDBSTATUS* st, WORD** tables, HOBJFILE file, WORD kind, WORD oldNumber, WORD form,
                        OBJARG source) {
  *st = 0;
  if (!tables || kind >= RES_KINDS) {
    *st = CDBSTATUS_BAD_VALUE;
    return 0;
  }
  // A table starts with its capacity and its count, followed by pairs of old and new number: pair
  // 0 is at t[2] and t[3], pair 3 at t[8] and t[9].
  WORD* t = tables[kind];
  if (t) {
    WORD count = t[1];
    for (WORD i = 0; i < count; ++i)
      if (t[2 + 2 * i] == oldNumber) {
        WORD number = t[3 + 2 * i];
        // A number met before is not imported again but gains a use, so each successful call
        // counts one use on either path.
        if (!RESMGRADDREF(st, file, kind, static_cast<WORD>(number + 1)) && *st) return 0;
        return number;
      }
  }
  RESREF made{};
  if (!RESMGRNEWRESOURCE(st, file, nullptr, &made, kind, form, source)) {
    // A source of 0 comes back without a status, and the caller must still see an error.
    if (!*st) *st = CDBSTATUS_BAD_RESOURCE_REF;
    return 0;
  }
  // Record the pair; a table that cannot grow only means a later copy is made again.
  ql::store::recordImportPair(tables, kind, oldNumber, made.wNumber);
  // This is the plain resource number, not the stored form.
  return made.wNumber;
}

// `tables` must have RES_KINDS places. They are set to null, so a second call finds nothing to
// free.
void RESMGRFREEIMPORTTABLES(WORD** tables) {
  if (!tables) return;
  for (WORD k = 0; k < RES_KINDS; ++k) {
    if (tables[k]) {
      HGLOBAL h = GlobalPtrHandle(tables[k]);
      GlobalUnlock(h);
      GlobalFree(h);
    }
    tables[k] = nullptr;
  }
}

}  // extern "C"

namespace ql::store {

bool recordImportPair(WORD** tables, WORD kind, WORD oldNumber, WORD newNumber) {
  if (!tables || kind >= RES_KINDS) return false;
  WORD* t = tables[kind];
  WORD cap = t ? t[0] : 0, count = t ? t[1] : 0;
  // Grows by 100 pairs at a time. The first table takes 4 + 100 * 4 = 404 bytes; when full, those
  // 404 bytes are copied into a new one of 804. If growing fails, the old table remains as it was.
  if (count >= cap) {
    DWORD newCap = DWORD(cap) + 100;
    // The capacity is kept in a word, so growth ends at 65500 pairs: 65600 would not fit.
    if (newCap > 0xFFFF) return false;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4 + newCap * 4);
    auto* grown = h ? static_cast<WORD*>(GlobalLock(h)) : nullptr;
    if (!grown) {
      if (h) GlobalFree(h);
      return false;
    }
    if (t) {
      std::memcpy(grown, t, 4 + size_t(count) * 4);
      HGLOBAL old = GlobalPtrHandle(t);
      GlobalUnlock(old);
      GlobalFree(old);
    }
    grown[0] = static_cast<WORD>(newCap);
    grown[1] = count;
    // Growing moves the table, so a pointer read from `tables` before this call may no longer be
    // valid.
    tables[kind] = t = grown;
  }
  t[2 + 2 * count] = oldNumber;
  t[3 + 2 * count] = newNumber;
  t[1] = static_cast<WORD>(count + 1);
  return true;
}

}  // namespace ql::store
