// Resources and book identifications in object transfer streams.
//
// A resource item carries a resource by value: a flag word (1 when the
// identification of the book it comes from follows, 0 for the resources of
// shared scripts), that identification, the resource's name as a string and
// its data as a block. A book identification is the book file's full path
// as a string, or for a book that has no file yet the word 0xFFFF, a block
// of the 10-byte session stamp and the long key of its book entry (the
// entry's serial, which no other entry of the run shares).
//
// Invariants: the writer only reads the book. The reader checks every
// length before it relies on it; a resource read from the same book keeps
// its number and takes one use more, one from another book is imported
// once per read (objects that shared it share the copy), a script resource
// always becomes a new one. A failed read gives back the uses it took and
// deletes only the resources it made itself.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/resmgr.h"
#include "store/stream.h"
#include "store/transfer.h"
#include "store/transfer_internal.h"

namespace ql::store::xfer {
namespace {

constexpr WORD kNoPath = 0xFFFF;
constexpr BYTE kNewBookBit = 0x04;  // OBJFILESTATUS: the book has no file yet
constexpr WORD kWithBook = 1, kWithoutBook = 0;

// The book entry of an open object file, 0 when none holds it.
CDBBOOKENTRY* entryOfFile(HOBJFILE file) {
  const WORD e = file ? CDBFINDBOOKBYFILE(file) : 0;
  return e ? bookEntryOf(e) : nullptr;
}

bool readString(CDBSTATUS* st, STREAMREADER* r, std::string* out) {
  CDBSTATUS ws = 0;
  const WORD n = STREAMREADWORD(&ws, r);
  if (ws) return fail(st, CDBSTATUS_STREAM_SHORT);
  out->assign(n, '\0');
  return !n || STREAMREADBYTES(r, out->data(), n) || fail(st, CDBSTATUS_STREAM_SHORT);
}

// The resource item at the reader's position into the book of `file`;
// `made` tells whether the resource is new (an import or a script's copy)
// rather than one the book held before, with a use more.
WORD readResRef(CDBSTATUS* st, STREAMREADER* r, HOBJFILE file, WORD kind, WORD oldNumber, bool* made) {
  *st = 0;
  *made = false;
  // Resources belong to books: an object file that is no book takes none.
  if (!CDBFINDBOOKBYFILE(file)) return fail(st, CDBSTATUS_NOT_APPLICABLE), 0;
  CDBSTATUS ws = 0;
  const WORD flag = STREAMREADWORD(&ws, r);
  if (ws || flag > kWithBook) return fail(st, ws ? CDBSTATUS_STREAM_SHORT : CDBSTATUS_DAMAGED), 0;
  BOOL same = FALSE;
  if (flag == kWithBook && !CDBREADBOOKID(st, r, file, &same)) return 0;
  std::string name;
  if (!readString(st, r, &name)) return 0;
  if (name.size() >= RES_NAME_MAX) name.resize(RES_NAME_MAX - 1);
  DWORD size = 0;
  if (!peekBlock(st, r, &size)) return 0;
  if (ql::store::streamRemaining(r) < 4 || size > ql::store::streamRemaining(r) - 4) return fail(st, CDBSTATUS_STREAM_SHORT), 0;
  r->lPos += 4;
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size ? size : 1);
  void* p = data ? GlobalLock(data) : nullptr;
  if (!p) {
    if (data) GlobalFree(data);
    return fail(st, CDBSTATUS_NO_MEMORY), 0;
  }
  const bool read = !size || STREAMREADBYTES(r, p, size);
  GlobalUnlock(data);
  if (!read) {
    GlobalFree(data);
    return fail(st, CDBSTATUS_STREAM_SHORT), 0;
  }
  // The same book: the resource is still there, one use more.
  if (same && oldNumber) {
    CDBSTATUS as = 0;
    if (RESMGRADDREF(&as, file, kind, static_cast<WORD>(oldNumber + 1)) || !as) {
      GlobalFree(data);
      return oldNumber;
    }
  }
  WORD number = 0;
  CDBSTATUS rs = 0;
  if (flag == kWithoutBook) {
    auto* bytes = static_cast<const BYTE*>(GlobalLock(data));
    number = RESMGRMAKERESOURCE(&rs, file, kind, nullptr, size, bytes);
    GlobalUnlock(data);
  } else {
    RESIMPORTMAP* map = ql::store::streamResMap(r);
    if (map) number = RESMGRIMPORTMAPPED(&rs, map->lpTables, file, kind, oldNumber, 1, static_cast<OBJARG>(data));
    else rs = CDBSTATUS_NO_MEMORY;
    ql::store::streamResMapUnlock(r);
  }
  GlobalFree(data);
  if (!number) return fail(st, rs ? rs : CDBSTATUS_NO_MEMORY), 0;
  *made = true;
  if (!name.empty()) {
    const WORD entry = CDBFINDBOOKBYFILE(file);
    CDBSTATUS ns = 0;
    RESMGRSETNAME(&ns, name.c_str(), kind, number, entry);
  }
  return number;
}

}  // namespace
}  // namespace ql::store::xfer

using namespace ql::store::xfer;

WORD ql::store::xfer::readResource(CDBSTATUS* st, STREAMREADER* r, HOBJFILE file, WORD kind, WORD oldNumber, Made& made) {
  bool isNew = false;
  const WORD number = readResRef(st, r, file, kind, oldNumber, &isNew);
  if (number) made.resources.push_back({kind, static_cast<WORD>(number + 1), isNew});
  return number;
}

extern "C" {

void CDBSESSIONSTAMP(BYTE* out) {
  // The date and time the store started, and the process, so that two runs
  // that started in the same hundredth still differ.
  const auto& stamp = ql::store::startState().startStamp;
  std::memcpy(out, stamp.data(), stamp.size());
  out[stamp.size()] = static_cast<BYTE>(getpid());
}

BOOL CDBWRITEBOOKID(CDBSTATUS* st, STREAMWRITER* w, HOBJFILE file) {
  CDBSTATUS fs = 0;
  const WORD status = OBJFILESTATUS(&fs, file);
  if (fs) return fail(st, fs);
  if (!(status & kNewBookBit)) {
    char path[CDBPATH_MAX] = {};
    if (!OBJGETFILEPATH(&fs, file, path, sizeof path)) return fail(st, fs ? fs : CDBSTATUS_DAMAGED);
    return STREAMWRITESTRING(w, path) || fail(st, CDBSTATUS_NO_MEMORY);
  }
  const CDBBOOKENTRY* e = entryOfFile(file);
  BYTE stamp[CDBSESSIONSTAMP_SIZE];
  CDBSESSIONSTAMP(stamp);
  return (STREAMWRITEWORD(w, kNoPath) && STREAMWRITEBLOCK(w, stamp, sizeof stamp) &&
          STREAMWRITELONG(w, e ? e->dwSerial : 0)) ||
         fail(st, CDBSTATUS_NO_MEMORY);
}

BOOL CDBREADBOOKID(CDBSTATUS* st, STREAMREADER* r, HOBJFILE file, BOOL* same) {
  *same = FALSE;
  CDBSTATUS ws = 0;
  const DWORD at = r->lPos;
  const WORD n = STREAMREADWORD(&ws, r);
  if (ws) return fail(st, CDBSTATUS_STREAM_SHORT);
  CDBSTATUS fs = 0;
  const WORD status = file ? OBJFILESTATUS(&fs, file) : 0;
  if (n != kNoPath) {
    r->lPos = at;
    std::string path;
    if (!readString(st, r, &path)) return FALSE;
    char mine[CDBPATH_MAX] = {};
    *same = file && !(status & kNewBookBit) && OBJGETFILEPATH(&fs, file, mine, sizeof mine) && path == mine;
    return TRUE;
  }
  DWORD len = 0;
  if (!peekBlock(st, r, &len)) return FALSE;
  if (len != CDBSESSIONSTAMP_SIZE) return fail(st, CDBSTATUS_STREAM_SHORT);
  BYTE stamp[CDBSESSIONSTAMP_SIZE], now[CDBSESSIONSTAMP_SIZE];
  r->lPos += 4;
  if (!STREAMREADBYTES(r, stamp, sizeof stamp)) return fail(st, CDBSTATUS_STREAM_SHORT);
  const DWORD key = STREAMREADLONG(&ws, r);
  if (ws) return fail(st, CDBSTATUS_STREAM_SHORT);
  CDBSESSIONSTAMP(now);
  const CDBBOOKENTRY* e = entryOfFile(file);
  *same = file && (status & kNewBookBit) && e && e->dwSerial == key && std::memcmp(stamp, now, sizeof now) == 0;
  return TRUE;
}

BOOL CDBWRITERESREF(CDBSTATUS* st, STREAMWRITER* w, HOBJFILE file, WORD kind, WORD number, BOOL withBook) {
  *st = 0;
  if (!number) return TRUE;
  const WORD entry = CDBFINDBOOKBYFILE(file);
  if (!entry) return fail(st, CDBSTATUS_BAD_HANDLE);
  char name[RES_NAME_MAX] = {};
  CDBSTATUS rs = 0;
  if (!RESMGRGETNAME(&rs, name, kind, number, entry) && rs) return fail(st, rs);
  HGLOBAL data = RESMGREXTRACT(&rs, kind, number, entry);
  if (!data) return fail(st, rs ? rs : CDBSTATUS_GONE);
  const void* bytes = GlobalLock(data);
  const DWORD size = static_cast<DWORD>(GlobalSize(data));
  bool ok = STREAMWRITEWORD(w, withBook ? kWithBook : kWithoutBook) != 0;
  if (ok && withBook) ok = CDBWRITEBOOKID(st, w, file) != 0;
  ok = ok && STREAMWRITESTRING(w, name[0] ? name : nullptr) && STREAMWRITEBLOCK(w, bytes, size);
  GlobalUnlock(data);
  GlobalFree(data);
  return ok || fail(st, CDBSTATUS_NO_MEMORY);
}

WORD CDBREADRESREF(CDBSTATUS* st, STREAMREADER* r, HOBJFILE file, WORD kind, WORD oldNumber) {
  bool made = false;
  return readResRef(st, r, file, kind, oldNumber, &made);
}

}  // extern "C"
