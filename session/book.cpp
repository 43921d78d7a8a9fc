// The store client of a session: one book, new or opened, for its life.
#include "session/book.h"

#include <filesystem>

#include "platform/cp1252.h"

namespace ql::session {
namespace {

// Every client made here is given this callback, which ignores its arguments and answers 0 to each
// notification.
DWORD noNotify(WORD, WORD, WORD, CDBNOTIFYPARAM*) { return 0; }

}  // namespace

BookClient::~BookClient() {
  close();
  CDBSTATUS st = 0;
  // The book is closed first, while its client still exists; client_ is still 0 when start never
  // made one.
  if (client_) CDBDESTROYINSTANCE(&st, client_);
}

bool BookClient::start(CDBSTATUS* st) {
  *st = 0;
  CDBINIT(st);
  if (*st) return false;
  // The client outlives close(), so a later create or open reuses it.
  if (!client_) client_ = CDBCREATEINSTANCE(st, noNotify, 1, 0);
  return client_ != 0;
}

void BookClient::opened() {
  open_ = true;
  CDBSTATUS st = 0;
  CDBSELECTCLIENT(&st, client_, 1);
  // The entry can be read only once the store has made or opened the book, so both callers come
  // here after success.
  entry_ = ql::store::clientStateOf(ql::store::instanceOf(client_)->hClientState)->hBookEntry;
}

bool BookClient::create(CDBSTATUS* st, WORD width, WORD height) {
  if (!start(st) || !CDBFILENEW(st, client_, width, height)) return false;
  opened();
  return true;
}

bool BookClient::open(CDBSTATUS* st, const std::string& path) {
  std::error_code ec;
  // The error_code overload reports a failure in ec instead of throwing.
  const std::string host = ql::platform::cp1252::fromUtf8(std::filesystem::absolute(std::filesystem::path(path), ec).string());
  if (!start(st) || !CDBFILEOPEN(st, client_, host.c_str())) return false;
  opened();
  return true;
}

void BookClient::close() {
  CDBSTATUS st = 0;
  // open_ makes a second close, such as the destructor's after an explicit one, do nothing in the
  // store.
  if (open_) CDBFILECLOSE(&st, client_, TRUE);
  open_ = false;
  entry_ = 0;
}

HOBJFILE BookClient::file() const { return entry_ ? ql::store::bookEntryOf(entry_)->hObjFile : 0; }
BYTE* BookClient::book() const { return entry_ ? ql::store::bookEntryOf(entry_)->lpBook : nullptr; }

DWORD BookClient::bookRef(CDBSTATUS* st) const {
  *st = 0;
  // With no book open, *st stays 0, so a null reference with status 0 means "nothing open" rather
  // than a store failure.
  return open_ ? CDBCREATEBOOKREF(st, client_, nullptr) : CDBREF_NULL;
}

}  // namespace ql::session
