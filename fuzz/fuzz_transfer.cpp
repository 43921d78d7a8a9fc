// fuzz-libs: ql30bas
// Object transfer streams are outside input (the clipboard, undo records): a
// read of a damaged stream answers with a status and leaves the destination
// segment sound with the objects it had; a read that succeeds gives objects
// that the writer writes again.
//
// Input: the stream block without its length word (the fuzzer stores it).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "book_file.h"
#include "platform/kernel.h"
#include "store/arena.h"
#include "store/dispatch.h"
#include "store/objstore_internal.h"
#include "store/transfer.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

DWORD newId(CDBSTATUS*, void*, WORD number, OBJARG, OBJARG) { return number == GOMSG_NEWID ? 7 : 0; }

// One object file for every input, with classes of a shape, a group, a
// button, fields and OLE objects.
struct Book {
  HOBJFILE file = 0;
  Book() {
    qlfuzz::privateFolder();
    CDBSTATUS st = 0;
    WORD none = 0;
    OBJINIT(&st, 0, &none);
    OBJCLASS shape;
    shape.recordSize = 40;
    shape.fieldOffsets[4] = 24;
    shape.fieldOffsets[5] = 26;
    for (WORD t : {WORD(8), WORD(12), WORD(23)}) ql::store::setClass(t, shape);
    OBJCLASS group;
    group.recordSize = 50;
    group.procs[0] = newId;
    ql::store::setClass(XFER_TYPE_GROUP, group);
    OBJCLASS button;
    button.recordSize = 42;
    ql::store::setClass(9, button);
    OBJCLASS field;
    field.recordSize = 60;
    for (WORD t : {WORD(10), WORD(22)}) ql::store::setClass(t, field);
    OBJCLASS ole;
    ole.recordSize = 61;
    ql::store::setClass(39, ole);
    OBJCLASS owner;
    owner.recordSize = 60;
    owner.procs[0] = newId;
    ql::store::setClass(5, owner);
    file = OBJFILECREATE(&st, OBJKIND_BOOK);
    require(file != 0);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Book book;
  if (size > (1u << 16)) return 0;
  CDBSTATUS st = 0;
  OBJID id = OBJNEWSEG(&st, book.file, 5, 62);
  require(id != 0);
  auto* owner = static_cast<BYTE*>(OBJLOCK(&st, book.file, id));
  require(owner != nullptr);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(size + 4));
  auto* p = static_cast<BYTE*>(GlobalLock(block));
  ql::store32(p, static_cast<DWORD>(size + 4));
  if (size) std::memcpy(p + 4, data, size);
  GlobalUnlock(block);
  const WORD objectsBefore = ql::store::arena::count(ql::store::segAt(owner)->base);
  HGLOBAL made = CDBREADOBJECTLIST(&st, owner, block);
  ql::store::LoadedSeg* s = ql::store::segAt(owner);
  require(ql::store::arena::verify(s->base, s->memSize()));
  if (!made) {
    require(st != 0);
    require(ql::store::arena::count(s->base) == objectsBefore);
  } else {
    auto* words = static_cast<WORD*>(GlobalLock(made));
    std::vector<WORD> list(words + 1, words + 2 + words[0]);
    GlobalUnlock(made);
    GlobalFree(made);
    HGLOBAL again = CDBWRITEOBJECTLIST(&st, owner, list.data());
    require(again != 0);
    GlobalFree(again);
  }
  GlobalFree(block);
  CDBSTATUS ignore = 0;
  OBJUNLOCK(&ignore, owner);
  OBJFREESEG(&ignore, book.file, id);
  return 0;
}
