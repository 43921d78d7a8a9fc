// qltool cdb: books opened through the store's book list, as its clients
// open them. Each path is opened by a client of its own, so a path given
// twice shows one shared entry.
#include <cstdio>
#include <string>

#include "args.h"
#include "command.h"
#include "store/booklist.h"
#include "store/client.h"

namespace {

DWORD noNotify(WORD, WORD, WORD, CDBNOTIFYPARAM*) { return 0; }

int fail(const char* what, CDBSTATUS st) {
  std::fprintf(stderr, "%s: status %u\n", what, st);
  return 1;
}

void printEntry(CDBHANDLE client) {
  CDBSTATUS st = 0;
  WORD cs = ql::store::instanceOf(client)->hClientState;
  WORD h = ql::store::clientStateOf(cs)->hBookEntry;
  const CDBBOOKENTRY* e = ql::store::bookEntryOf(h);
  if (!e) return;
  std::printf("entry %u: path %s\n", h, e->szPath.data());
  std::printf("  book 0x%08X kind 0x%08X serial %u open %u refs %u file-status 0x%04X client-state 0x%04X\n",
              e->idBook, e->dwKind, e->dwSerial, e->nOpen, e->nRefs, CDBFILESTATUS(&st, client),
              CDBCLIENTSTATUS(&st, client));
}

int cmdCdb(const QlArgs& a) {
  if (a.size() < 2 || (a[0] != "open" && a[0] != "new")) return qlUsage("cdb");
  CDBSTATUS st = 0;
  CDBINIT(&st);
  if (st) return fail("start", st);
  if (a[0] == "new") {
    CDBHANDLE c = CDBCREATEINSTANCE(&st, noNotify, 1, 0);
    if (!c) return fail("client", st);
    if (!CDBFILENEW(&st, c, 0, 0)) return fail("new", st);
    if (!CDBFILESAVEAS(&st, 1, c, qltool::args::hostPath(a[1]).c_str(), FALSE, 0, FALSE, a.size() > 2 && a[2] == "exe"))
      return fail("save as", st);
    printEntry(c);
    return CDBFILECLOSE(&st, c, TRUE) ? 0 : fail("close", st);
  }
  std::vector<CDBHANDLE> clients;
  for (size_t i = 1; i < a.size(); ++i) {
    CDBHANDLE c = CDBCREATEINSTANCE(&st, noNotify, 1, 0);
    if (!c) return fail("client", st);
    if (!CDBFILEOPEN(&st, c, qltool::args::hostPath(a[i]).c_str())) return fail(a[i].c_str(), st);
    clients.push_back(c);
  }
  for (CDBHANDLE c : clients) printEntry(c);
  std::printf("books in the list: %zu\n", ql::store::bookList().size());
  for (CDBHANDLE c : clients)
    if (!CDBFILECLOSE(&st, c, TRUE)) return fail("close", st);
  return 0;
}

const QlCommand cdb{"cdb", "cdb new PATH [exe] | cdb open PATH...  books through the store's book list", cmdCdb};

}  // namespace
