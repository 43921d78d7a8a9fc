// Shared scripts in script items: a script held as resources (kind 2: the
// script's block resource, kind 9, whose first word names the resource of
// its text, kind 10, by its number + 1) travels as two resource items without
// book identification, the block's first, then the text's when it has one.
// The reader always makes new resources of them (a shared script read back
// is a script of its own) and points the new block at the new text.
//
// Invariants: the writer only reads, and writes only a block the reader
// takes (one that holds its 4-byte head). The reader notes each resource it made
// in `made`, so that a failed read deletes them again.
#include <cstring>

#include "platform/kernel.h"
#include "store/booklist.h"
#include "store/resmgr.h"
#include "store/transfer_internal.h"

namespace ql::store::xfer {

namespace {
constexpr WORD kTextWord = 0;  // of the block resource: the text resource's number + 1
constexpr DWORD kBlockHead = 4;  // the text word and the block's length: a block holds them at least
}

bool writeSharedScript(CDBSTATUS* st, STREAMWRITER* w, HOBJFILE file, WORD script) {
  DWORD size = 0;
  CDBSTATUS ls = 0;
  auto* data = static_cast<const BYTE*>(RESMGRLOCKRESOURCE(&ls, file, RES_SCRIPT, script, &size));
  if (!data) return fail(st, ls ? ls : CDBSTATUS_DAMAGED);
  const WORD text = size >= kBlockHead ? ql::load16(data + kTextWord) : 0;
  RESMGRUNLOCKRESOURCE(&ls, data);
  // A block without its head could not be read back.
  if (size < kBlockHead) return fail(st, CDBSTATUS_DAMAGED);
  if (!CDBWRITERESREF(st, w, file, RES_SCRIPT, static_cast<WORD>(script - 1), FALSE)) return false;
  return !text || CDBWRITERESREF(st, w, file, RES_SCRIPTDATA, static_cast<WORD>(text - 1), FALSE);
}

WORD readSharedScript(CDBSTATUS* st, STREAMREADER* r, HOBJFILE file, WORD script, Made& made) {
  const WORD block = readResource(st, r, file, RES_SCRIPT, static_cast<WORD>(script - 1), made);
  if (!block) return 0;
  DWORD size = 0;
  CDBSTATUS ls = 0;
  auto* data = static_cast<const BYTE*>(RESMGRLOCKRESOURCE(&ls, file, RES_SCRIPT, static_cast<WORD>(block + 1), &size));
  if (!data) return fail(st, ls ? ls : CDBSTATUS_DAMAGED), 0;
  std::vector<BYTE> bytes(data, data + size);
  RESMGRUNLOCKRESOURCE(&ls, data);
  if (size < kBlockHead) return fail(st, CDBSTATUS_DAMAGED), 0;
  if (!ql::load16(bytes.data() + kTextWord)) return static_cast<WORD>(block + 1);
  const WORD text =
      readResource(st, r, file, RES_SCRIPTDATA, static_cast<WORD>(ql::load16(bytes.data() + kTextWord) - 1), made);
  if (!text) return 0;
  // The new block names the new text.
  ql::store16(bytes.data() + kTextWord, static_cast<WORD>(text + 1));
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
  void* p = h ? GlobalLock(h) : nullptr;
  if (!p) {
    if (h) GlobalFree(h);
    return fail(st, CDBSTATUS_NO_MEMORY), 0;
  }
  std::memcpy(p, bytes.data(), size);
  GlobalUnlock(h);
  const RESREF ref{RES_SCRIPT, block, CDBFINDBOOKBYFILE(file)};
  CDBSTATUS ds = 0;
  const bool set = RESMGRSETDATA(&ds, &ref, h) != 0;
  GlobalFree(h);
  if (!set) return fail(st, ds ? ds : CDBSTATUS_NO_MEMORY), 0;
  return static_cast<WORD>(block + 1);
}

}  // namespace ql::store::xfer
