// qltool named: the named values of an object in a book. The object keeps
// its table's near handle in the word at record offset 8 (as graphic objects
// do; --at N names another offset).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command.h"
#include "store/named.h"
#include "store/objfile.h"
#include "session/session.h"
#include "values/heap.h"
#include "values/value.h"

namespace {

// Returns 1 so that a caller can report and leave in one statement; wrong arguments give 2 in this
// command instead.
int report(const char* what, CDBSTATUS st) {
  std::fprintf(stderr, "named: %s: status %u\n", what, st);
  return 1;
}

// Holds the value context, the open book and the locked object for one run. The destructor tests
// each handle, so an open() that stopped halfway is cleaned up too, and it unlocks the object
// before closing its book.
struct Session {
  ql::session::Session values{ql::session::valuesOnly()};
  // Taken from values, so it has to stay declared after it: members are initialised in the order
  // of declaration.
  PLCONTEXT& ctx = *values.context();
  HOBJFILE file = 0;
  BYTE* obj = nullptr;
  WORD at = 8;

  ~Session() {
    CDBSTATUS st = 0;
    if (obj) OBJUNLOCK(&st, obj);
    if (file) OBJFILECLOSE(&st, file, TRUE);
  }
  int open(const std::string& path, const std::string& idText) {
    CDBSTATUS st = 0;
    WORD none = 0;
    OBJINIT(&st, 0, &none);
    // The kind found in the file itself is what OBJFILEOPEN is then given; zero ends the attempt.
    DWORD kind = OBJFILETYPE(&st, path.c_str());
    if (!kind) return report("open", st);
    file = OBJFILEOPEN(&st, kind, path.c_str());
    if (!file) return report("open", st);
    char* end = nullptr;
    OBJID id = static_cast<OBJID>(std::strtoul(idText.c_str(), &end, 0));
    if (!end || *end) {
      std::fprintf(stderr, "named: '%s' is no object id\n", idText.c_str());
      return 2;
    }
    obj = static_cast<BYTE*>(OBJLOCK(&st, file, id));
    if (!obj) return report("object", st);
    CDBSTATUS ss = 0;
    // The whole word must lie inside the object: at the default offset 8 it needs at least 10
    // bytes. table() and save() rely on this check, so at must not change after open().
    if (OBJNEARSIZE(&ss, obj, LOWORD(id)) < at + 2) {
      std::fprintf(stderr, "named: the object has no word at offset %u\n", at);
      return 1;
    }
    return 0;
  }
  WORD table() const { return ql::load16(obj + at); }
  // Stores the table handle that a change returned, since it may differ from the old one, marks
  // the object as touched and only then writes the book.
  int save(WORD t) {
    ql::store16(obj + at, t);
    OBJTOUCH(obj);
    CDBSTATUS st = 0;
    if (!OBJFILEWRITE(&st, file)) return report("save", st);
    return 0;
  }
};

std::string hex(const std::vector<BYTE>& b) {
  std::string s;
  char buf[4];
  for (BYTE c : b) {
    std::snprintf(buf, sizeof buf, "%02X", c);
    s += buf;
  }
  return s;
}

// Reads two digits a byte, so "0AFF" appends 0A and FF and an odd length is refused. Bytes found
// before a bad pair stay in out.
bool unhex(const std::string& s, std::vector<BYTE>* out) {
  if (s.size() % 2) return false;
  for (size_t i = 0; i < s.size(); i += 2) {
    char* end = nullptr;
    std::string two = s.substr(i, 2);
    long v = std::strtol(two.c_str(), &end, 16);
    if (*end) return false;
    out->push_back(static_cast<BYTE>(v));
  }
  return true;
}

int cmdNew(const std::string& path) {
  CDBSTATUS st = 0;
  WORD none = 0;
  OBJINIT(&st, 0, &none);
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  if (!f) return report("create", st);
  // The 18 bytes leave room for the table word at the default offset 8.
  OBJID id = OBJNEWSEG(&st, f, 0, 16 + 2);
  bool ok = id && OBJFILECOPY(&st, f, path.c_str(), TRUE, OBJKIND_BOOK);
  // Closing has a status of its own, so that it cannot overwrite the one reported for a failed
  // create or copy.
  CDBSTATUS cs = 0;
  OBJFILECLOSE(&cs, f, TRUE);
  if (!ok) return report("create", st);
  std::printf("object 0x%08X\n", id);
  return 0;
}

int cmdList(Session& s) {
  std::vector<ql::store::NamedEntryInfo> es;
  CDBSTATUS st = 0;
  WORD cap = 0;
  if (!ql::store::readNamedTable(&st, s.obj, s.table(), &es, &cap)) return report("table", st);
  std::printf("table 0x%04X capacity %u count %zu\n", s.table(), cap, es.size());
  for (size_t i = 0; i < es.size(); ++i) {
    const auto& e = es[i];
    std::printf("%zu %s '%s' hash 0x%04X size %u", i, e.kind ? "huge" : "near", e.name.c_str(), e.hash, e.size);
    if (e.kind) std::printf(" item %u tag %u", e.item, e.tag);
    // Each entry is first asked for as a value and printed as text. If that or the conversion
    // fails, the same request is repeated with fValue 0 into a buffer of the entry's size, and the
    // bytes are shown in hex.
    NAMEDVALUEREQ r{};
    r.fValue = 1;
    r.lpContext = &s.ctx;
    r.lpName = e.name.c_str();
    // Set only around these attempts, because a failed one is expected here and has its own
    // fallback; it is cleared again before the next entry.
    s.ctx.fNoErrors = 1;
    CDBSTATUS vs = 0;
    VALUE text = 0;
    if (CDBGETNAMEDVALUEDATA(&vs, s.obj, s.table(), &r) && VALUETOSTRING(&s.ctx, &text, r.vValue)) {
      const char* p = VALUESTRINGPOINTER(&s.ctx, text);
      std::printf(" value '%s'", p ? p : "");
    } else {
      std::vector<BYTE> bytes(e.size);
      r.fValue = 0;
      r.lpData = bytes.data();
      r.cbData = e.size;
      if (CDBGETNAMEDVALUEDATA(&vs, s.obj, s.table(), &r)) std::printf(" raw %s", hex(bytes).c_str());
      else std::printf(" unreadable (status %u)", vs);
    }
    s.ctx.fNoErrors = 0;
    std::printf("\n");
  }
  return 0;
}

int cmdNamed(const QlArgs& argsIn) {
  QlArgs args;
  Session s;
  // --at and its number are taken out wherever they stand, so the counts and positions below see
  // only the other arguments. This must come before open(), which checks the offset.
  for (size_t i = 0; i < argsIn.size(); ++i) {
    if (argsIn[i] == "--at" && i + 1 < argsIn.size()) s.at = static_cast<WORD>(std::strtoul(argsIn[++i].c_str(), nullptr, 0));
    else args.push_back(argsIn[i]);
  }
  if (args.size() == 2 && args[0] == "new") return cmdNew(args[1]);
  if (args.size() < 3) return qlUsage("named");
  const std::string& sub = args[0];
  // The book is opened and the object locked before the subcommand is looked at, so a wrong file
  // or id is reported ahead of a wrong subcommand.
  if (int rc = s.open(args[1], args[2])) return rc;
  NAMEDVALUEREQ r{};
  r.lpContext = &s.ctx;
  CDBSTATUS st = 0;
  if (sub == "list" && args.size() == 3) return cmdList(s);
  if (sub == "set" && args.size() == 5) {
    VALUE v = 0;
    if (!VALUENEWSTRING(&s.ctx, &v, args[4].c_str(), static_cast<UINT>(args[4].size()))) return report("value", 13);
    r.fValue = 1;
    r.lpName = args[3].c_str();
    // An empty TEXT sends VALUE_EMPTY, the same request that del makes.
    r.vValue = args[4].empty() ? VALUE_EMPTY : v;
  } else if (sub == "raw" && args.size() == 5) {
    // Static because the request keeps a pointer to the bytes and is used after this block has
    // ended.
    static std::vector<BYTE> bytes;
    if (!unhex(args[4], &bytes)) {
      std::fprintf(stderr, "named: '%s' is no hex\n", args[4].c_str());
      return 2;
    }
    r.lpName = args[3].c_str();
    r.lpData = bytes.data();
    r.cbData = static_cast<DWORD>(bytes.size());
  } else if (sub == "del" && args.size() == 4) {
    r.fValue = 1;
    r.lpName = args[3].c_str();
    r.vValue = VALUE_EMPTY;
  } else {
    return qlUsage("named");
  }
  WORD t = CDBSETNAMEDVALUE(&st, s.obj, s.table(), &r);
  // Success is judged by the status alone; the returned word is the table handle to store, not a
  // result code.
  if (st) return report("set", st);
  return s.save(t);
}

}  // namespace

static QlCommand named{"named",
                       "named new BOOK | list|del BOOK OBJID [NAME] | set|raw BOOK OBJID NAME TEXT|HEX [--at N]"
                       "  named values of objects",
                       cmdNamed};
