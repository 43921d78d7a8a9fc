// qltool rsrc: the resources of a book, through the resource manager and the
// resource filter library.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "args.h"
#include "command.h"
#include "filters/fltformats.h"
#include "platform/kernel.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/resmgr.h"

namespace {

DWORD noNotify(WORD, WORD, WORD, CDBNOTIFYPARAM*) { return 0; }

int fail(const char* what, CDBSTATUS st) {
  std::fprintf(stderr, "%s: status %u\n", what, st);
  return 1;
}

struct KindName {
  WORD kind;
  const char* word;
};
constexpr KindName kKinds[] = {{RES_CURSOR, "cursor"},   {RES_BITMAP, "bitmap"},     {RES_ICON, "icon"},
                               {RES_MENUBAR, "menubar"}, {RES_SCRIPT, "script"},     {RES_SCRIPTDATA, "scriptdata"},
                               {RES_PALETTE, "palette"}};

const char* wordOf(WORD kind) {
  for (const auto& k : kKinds)
    if (k.kind == kind) return k.word;
  return "kind";
}

bool parseKind(const std::string& s, WORD* kind) {
  for (const auto& k : kKinds)
    if (lstrcmpi(s.c_str(), k.word) == 0) {
      *kind = k.kind;
      return true;
    }
  char* end = nullptr;
  unsigned long v = std::strtoul(s.c_str(), &end, 10);
  if (s.empty() || *end || v >= RES_KINDS) return false;
  *kind = static_cast<WORD>(v);
  return true;
}

bool parseNumber(const std::string& s, WORD* n) {
  char* end = nullptr;
  unsigned long v = std::strtoul(s.c_str(), &end, 10);
  if (s.empty() || *end || v == 0 || v > 0xFFFE) return false;
  *n = static_cast<WORD>(v);
  return true;
}

// A client with the book open; 0 after reporting a failure.
CDBHANDLE openBook(const std::string& path, WORD* entry) {
  CDBSTATUS st = 0;
  CDBINIT(&st);
  if (st) return fail("start", st), 0;
  CDBHANDLE c = CDBCREATEINSTANCE(&st, noNotify, 1, 0);
  if (!c) return fail("client", st), 0;
  if (!CDBFILEOPEN(&st, c, path.c_str())) return fail(path.c_str(), st), 0;
  *entry = ql::store::clientStateOf(ql::store::instanceOf(c)->hClientState)->hBookEntry;
  return c;
}

int closeBook(CDBHANDLE c, bool save) {
  CDBSTATUS st = 0;
  if (save && !CDBFILESAVE(&st, 1, c)) {
    // The book is closed anyway, so that its work file goes.
    CDBSTATUS cs = 0;
    CDBFILECLOSE(&cs, c, TRUE);
    return fail("save", st);
  }
  if (!CDBFILECLOSE(&st, c, TRUE)) return fail("close", st);
  return 0;
}

struct Listing {
  WORD kind;
  HOBJFILE file;
  WORD book;
};

WORD listOne(const RESREF* r, OBJARG data, DWORD) {
  const auto* l = reinterpret_cast<const Listing*>(data);
  CDBSTATUS st = 0;
  char name[RES_NAME_MAX] = {};
  RESMGRGETNAME(&st, name, r->wKind, r->wNumber, l->book);
  DWORD uses = RESMGRGETREFCNT(&st, r->wKind, r->wNumber, l->book);
  std::string what;
  DWORD size = 0;
  if (HGLOBAL h = RESMGREXTRACT(&st, r->wKind, r->wNumber, l->book)) {
    size = GlobalSize(h);
    what = ql::flt::describeStored(r->wKind, static_cast<const uint8_t*>(GlobalLock(h)), size);
    GlobalUnlock(h);
    GlobalFree(h);
  } else {
    what = "unreadable: status " + std::to_string(st);
  }
  std::printf("%-8s %5u  %-20s %8u bytes  uses %u  %s\n", wordOf(r->wKind), r->wNumber,
              *name ? (std::string("\"") + name + "\"").c_str() : "-", static_cast<unsigned>(size),
              static_cast<unsigned>(uses), what.c_str());
  return 1;
}

int cmdRsrc(const QlArgs& a) {
  if (a.size() < 2) return qlUsage("rsrc");
  const std::string& op = a[0];
  WORD entry = 0;
  if (op == "list" && a.size() == 2) {
    CDBHANDLE c = openBook(qltool::args::hostPath(a[1]), &entry);
    if (!c) return 1;
    CDBSTATUS st = 0;
    HOBJFILE file = ql::store::bookEntryOf(entry)->hObjFile;
    WORD total = 0;
    for (WORD k = 0; k < RES_KINDS; ++k) {
      Listing l{k, file, entry};
      total = static_cast<WORD>(total + RESMGRENUM(&st, k, entry, listOne, reinterpret_cast<OBJARG>(&l), 0));
      if (st) std::printf("%s: status %u\n", wordOf(k), st);
    }
    std::printf("resources: %u\n", total);
    return closeBook(c, false);
  }
  if (op == "import" && (a.size() == 4 || a.size() == 5)) {
    WORD kind = 0;
    if (!parseKind(a[2], &kind)) return qlUsage("rsrc");
    CDBHANDLE c = openBook(qltool::args::hostPath(a[1]), &entry);
    if (!c) return 1;
    CDBSTATUS st = 0;
    RESREF ref{};
    const std::string source = qltool::args::hostPath(a[3]);
    WORD n = RESMGRIMPORT(&st, &ref, entry, kind, a.size() == 5 ? a[4].c_str() : nullptr, 1,
                          reinterpret_cast<OBJARG>(source.c_str()));
    if (!n) {
      fail(a[3].c_str(), st);
      closeBook(c, false);
      return 1;
    }
    if (closeBook(c, true) != 0) return 1;  // not added: the book was not saved
    std::printf("%s %u\n", wordOf(kind), n);
    return 0;
  }
  if ((op == "export" && a.size() == 5) || (op == "delete" && a.size() == 4)) {
    WORD kind = 0, n = 0;
    if (!parseKind(a[2], &kind) || !parseNumber(a[3], &n)) return qlUsage("rsrc");
    CDBHANDLE c = openBook(qltool::args::hostPath(a[1]), &entry);
    if (!c) return 1;
    CDBSTATUS st = 0;
    RESREF ref{kind, n, entry};
    bool ok = op == "export" ? RESMGREXPORT(&st, &ref, entry, kind, 0, 0, qltool::args::hostPath(a[4]).c_str())
                             : RESMGRDELETE(&st, &ref);
    if (!ok) {
      fail(op.c_str(), st);
      closeBook(c, false);
      return 1;
    }
    return closeBook(c, op == "delete");
  }
  return qlUsage("rsrc");
}

const QlCommand rsrc{"rsrc",
                     "rsrc list BOOK | rsrc import BOOK KIND FILE [NAME] | rsrc export BOOK KIND NUMBER FILE | "
                     "rsrc delete BOOK KIND NUMBER  resources of a book (KIND: cursor bitmap icon menubar palette "
                     "script or a number)",
                     cmdRsrc};

}  // namespace
