// qltool bookobj: the book object of a book file: its properties, its
// password, and moving, deleting and rearranging its pages.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "platform/crypto.h"
#include "platform/kernel.h"
#include "script/bookpassword.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/msgids.h"
#include "store/pagelist.h"
#include "store/objref.h"
#include "store/propids.h"

namespace {

DWORD noNotify(WORD, WORD, WORD, CDBNOTIFYPARAM*) { return 0; }

int fail(const char* what, CDBSTATUS st) {
  std::fprintf(stderr, "%s: status %u\n", what, st);
  return 1;
}

struct Prop {
  const char* name;
  WORD number;
  bool settable;
};
const Prop kProps[] = {
    {"pagecount", GOPROP_PAGECOUNT, false},
    {"backgroundcount", GOPROP_BACKGROUNDCOUNT, false},
    {"size", GOPROP_SIZE, true},
    {"captionshown", GOPROP_CAPTIONSHOWN, true},
    {"saveonclose", GOPROP_SAVEONCLOSE, true},
    {"solidcolorsenabled", GOPROP_SOLIDCOLORSENABLED, true},
    {"hotwordstyle", GOPROP_HOTWORDSTYLE, true},
    {"hotwordcolor", GOPROP_HOTWORDCOLOR, true},
    {"keepmenubar", GOPROP_KEEPMENUBAR, true},
    {"palette", GOPROP_PALETTE, true},
    {"wordWrapUnits", GOPROP_WORDWRAPUNITS, true},
    {"userproperties", GOPROP_USERPROPERTIES, false},
};

unsigned long num(const std::string& s, bool* ok) {
  char* end = nullptr;
  unsigned long v = std::strtoul(s.c_str(), &end, 0);
  *ok = !s.empty() && end && *end == 0;
  return v;
}

void printOrder(BYTE* book) {
  WORD n = ql::load16(book + BOOK_PAGECOUNT);
  std::printf("pages");
  for (WORD i = 0; i < n; ++i) {
    CDBSTATUS st = 0;
    BYTE e[13];
    if (!ql::store::layerEntry(&st, book, true, i, e)) break;
    std::printf(" %u/%u", ql::load32(e + 4), ql::load32(e));
  }
  std::printf("\n");
}

int cmdBookObj(const QlArgs& a) {
  if (a.size() < 2) return qlUsage("bookobj");
  CDBSTATUS st = 0;
  CDBINIT(&st);
  CDBHANDLE c = CDBCREATEINSTANCE(&st, noNotify, 1, 0);
  if (!c) return fail("client", st);
  if (!CDBFILEOPEN(&st, c, a[0].c_str())) return fail(a[0].c_str(), st);
  DWORD ref = CDBCREATEBOOKREF(&st, c, nullptr);
  BYTE* book = ql::store::bookEntryOf(LOWORD(ref))->lpBook;
  const std::string& op = a[1];
  int rc = 0;
  bool save = false;
  bool ok = true;
  if (op == "props") {
    for (const Prop& p : kProps) {
      CDBSTATUS ps = 0;
      DWORD v = CDBGETVALUE(&ps, ref, p.number, 0, 0);
      if (ps) std::printf("%s: status %u\n", p.name, ps);
      else std::printf("%s %u (0x%08X)\n", p.name, v, v);
    }
    for (WORD sel = 1; sel <= 3; ++sel) {
      char buf[256] = {};
      CDBSTATUS ps = 0;
      CDBGETVALUE(&ps, ref, GOPROP_BOOKTEXT, MAKELONG(sel, sizeof buf), reinterpret_cast<OBJARG>(buf));
      std::printf("text%u \"%s\"\n", sel, ps ? "" : buf);
    }
  } else if (op == "set" && a.size() >= 4) {
    const Prop* p = nullptr;
    for (const Prop& q : kProps)
      if (a[2] == q.name && q.settable) p = &q;
    if (a[2].rfind("text", 0) == 0 && a[2].size() == 5 && a[2][4] >= '1' && a[2][4] <= '3') {
      if (!CDBSETVALUE(&st, ref, GOPROP_BOOKTEXT, a[2][4] - '0', reinterpret_cast<OBJARG>(a[3].c_str())))
        rc = fail("set", st);
    } else if (!p) {
      rc = qlUsage("bookobj");
    } else {
      unsigned long v = num(a[3], &ok);
      if (!ok) rc = qlUsage("bookobj");
      else if (!CDBSETVALUE(&st, ref, p->number, static_cast<OBJARG>(v), 0)) rc = fail("set", st);
    }
    save = rc == 0;
  } else if (op == "password" && a.size() == 2) {
    // The password comes on standard input (never on the command line,
    // where others could read it); an empty line takes the protection away.
    // The text never grows (no copies left behind) and is wiped after use.
    constexpr size_t kMostPasswordBytes = 1024;
    std::string typed;
    typed.reserve(kMostPasswordBytes);
    int ch = 0;
    bool tooLong = false;
    while ((ch = std::getchar()) != EOF && ch != '\n') {
      if (typed.size() == kMostPasswordBytes) tooLong = true;
      else typed += static_cast<char>(ch);
    }
    if (!typed.empty() && typed.back() == '\r') typed.pop_back();
    if (tooLong) {
      std::fprintf(stderr, "qltool: password: longer than %zu bytes\n", kMostPasswordBytes);
      rc = 1;
    } else if (!ql::script::setBookPassword(&st, ref, typed)) {
      rc = fail("password", st);
    } else {
      std::printf(typed.empty() ? "not protected\n" : "protected\n");
    }
    ql::platform::host::wipe(typed);
    save = rc == 0;
  } else if (op == "order") {
    printOrder(book);
  } else if ((op == "move" && a.size() >= 4) || (op == "delete" && a.size() >= 3)) {
    unsigned long x = num(a[2], &ok);
    bool ok2 = true;
    unsigned long y = op == "move" ? num(a[3], &ok2) : 0;
    if (!ok || !ok2) {
      rc = qlUsage("bookobj");
    } else if (op == "move") {
      if (!OBJCALLMSGNEAR(&st, book, GOMSG_MOVEPAGE, static_cast<OBJARG>(x), static_cast<OBJARG>(y)) || st)
        rc = fail("move", st);
    } else {
      BYTE del[30] = {};
      ql::store16(del, static_cast<WORD>(x));
      DWORD r = OBJCALLMSGNEAR(&st, book, GOMSG_DELETEPAGE, 0, reinterpret_cast<OBJARG>(del));
      if (st) rc = fail("delete", st);
      else std::printf("deleted page %u%s\n", ql::load32(del + 6), r ? " and its background" : "");
    }
    if (!rc) printOrder(book);
    save = rc == 0;
  } else if (op == "reverse") {
    WORD n = ql::load16(book + BOOK_PAGECOUNT);
    HGLOBAL d = GlobalAlloc(GMEM_MOVEABLE, 2u * n), q = GlobalAlloc(GMEM_MOVEABLE, 2u * n);
    auto* pd = static_cast<BYTE*>(GlobalLock(d));
    auto* pq = static_cast<BYTE*>(GlobalLock(q));
    for (WORD i = 0; i < n; ++i) {
      ql::store16(pd + 2 * i, static_cast<WORD>(n - 1 - i));
      ql::store16(pq + 2 * i, i);
    }
    GlobalUnlock(d);
    GlobalUnlock(q);
    if (!OBJCALLMSGNEAR(&st, book, GOMSG_PERMUTEPAGES, MAKELONG(n, d), static_cast<OBJARG>(q)) || st)
      rc = fail("rearrange", st);
    GlobalFree(d);
    GlobalFree(q);
    if (!rc) printOrder(book);
    save = rc == 0;
  } else {
    rc = qlUsage("bookobj");
  }
  if (save && !CDBFILESAVE(&st, 1, c)) rc = fail("save", st);
  CDBDEREFVALUE(ref);
  CDBFILECLOSE(&st, c, TRUE);
  return rc;
}

const QlCommand bookobj{"bookobj",
                        "bookobj BOOK props | set NAME VALUE | password | order | move FROM TO | delete POS | reverse  "
                        "the book object's properties (set also text1..text3), its password (read from standard "
                        "input; an empty line removes it) and page order (idnumber/background)",
                        cmdBookObj};

}  // namespace
