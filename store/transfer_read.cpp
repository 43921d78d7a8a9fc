// Reading object transfer streams: graphic objects and groups rebuilt as new
// near objects of the owner's segment. A stream may come from outside (the
// clipboard, an undo record): every length is checked before anything is
// made, and on any failure everything made so far is freed again.
#include <cstring>
#include <vector>

#include "store/bookfont.h"
#include "store/members.h"
#include "store/msgids.h"
#include "store/objfile.h"
#include "store/resmgr.h"
#include "store/transfer.h"
#include "store/transfer_internal.h"

namespace {

using namespace ql::store::xfer;
using ql::store::objectBytes;
using ql::store::segmentBase;

// Zeroes the words of a record that name things in its source segment, and the script kind with
// them. readObject runs it right after the record lands, so that a part not yet read shows as 0. A
// type that carriedClass does not know is left as it is.
void clearHandles(BYTE* rec, WORD type) {
  const OBJCLASS* cls = carriedClass(type);
  if (!cls) return;
  for (WORD at : {XFER_NAME, XFER_NAMED, XFER_SCRIPT, XFER_DRAG}) ql::store16(rec + at, 0);
  rec[XFER_SCRIPTKIND] &= static_cast<BYTE>(~kScriptKindBits);
  // A slot offset of 0 means the class has no such field, so nothing is written for it.
  for (int slot : {kPenSlot, kBrushSlot, kVertexArray})
    if (BYTE at = cls->fieldOffsets[slot]) ql::store16(rec + at, 0);
  if (type == XFER_TYPE_GROUP) {
    ql::store16(rec + XFER_GROUPMEMBERS, 0);
    ql::store16(rec + XFER_GROUPCOUNT, 0);
  }
  clearControlWords(rec, type, true);
  if (isPicture(type)) ql::store16(rec + XFER_PICNUMBER, 0);
  if (isOle(type))
    for (WORD at : {XFER_OLEREFERENCE, XFER_OLEDATA}) ql::store16(rec + at, 0);
  if (type == XFER_TYPE_COMBO)
    for (WORD at : {XFER_COMBOFONT, XFER_COMBOTEXT, XFER_COMBOLIST}) ql::store16(rec + at, 0);
}

// Gives back all that a failed read noted in `made`. Members leave their containers first, while
// the objects are still there; near objects then go newest first, so a group's members and parts
// go before the group record itself.
void undo(const void* inSegment, const Made& made) {
  BYTE* base = segmentBase(inSegment);
  CDBSTATUS ignore = 0;
  HOBJFILE file = OBJGETFILE(&ignore, inSegment);
  for (auto it = made.members.rbegin(); it != made.members.rend(); ++it) CDBREMOVEMEMBER(it->id, it->container, nullptr);
  for (auto it = made.nears.rbegin(); it != made.nears.rend(); ++it) {
    // Only graphic object records carry the flag, because clearHandles picks the fields by the
    // type word just before the object. The parts a record names have entries of their own in
    // `made.nears`, so the record must no longer name them when it is freed.
    if (it->record && base) clearHandles(base + it->handle, ql::load16(base + it->handle - 2));
    OBJFREENEAR(&ignore, inSegment, it->handle);
  }
  for (WORD item : made.hugeItems) HUGEFREEDATA(&ignore, file, item);
  for (WORD entry : made.fontUses) CDBRELEASEBOOKFONT(entry);
  for (auto it = made.resources.rbegin(); it != made.resources.rend(); ++it)
    // A resource the book held before keeps its number even with no use left;
    // one the read made goes again.
    RESMGRRELEASE(&ignore, file, it->kind, MAKELONG(it->made ? 1 : 0, it->stored));
}

}  // namespace

void ql::store::xfer::undoMade(const void* inSegment, const Made& made) { undo(inSegment, made); }

// Gives the length of the next block without moving the position, so the caller can check it and
// then still read the block whole, length included.
bool ql::store::xfer::peekBlock(CDBSTATUS* st, const STREAMREADER* r, DWORD* n) {
  if (ql::store::streamRemaining(r) < 4) return fail(st, CDBSTATUS_STREAM_SHORT);
  *n = ql::load32(r->lpData + r->lPos);
  // The 4 is taken from the remaining bytes, which the first test has shown to be enough, and not
  // added to the length: 0xFFFFFFFE + 4 would wrap to 2 and pass. With 10 bytes left, a length of
  // 6 passes and 7 fails.
  if (ql::store::streamRemaining(r) - 4 < *n) return fail(st, CDBSTATUS_STREAM_SHORT);
  return true;
}

// Reads one block into a new near object. A nonzero `want` demands exactly that length, and 0
// takes any length but an empty one. The handle is noted in `made` at once, so a failure later in
// the read frees it.
WORD ql::store::xfer::readNear(CDBSTATUS* st, STREAMREADER* r, WORD type, const void* seg, DWORD want, Made& made, bool record) {
  DWORD n = 0;
  if (!peekBlock(st, r, &n)) return 0;
  if ((want && n != want) || n == 0) return fail(st, CDBSTATUS_DAMAGED), 0;
  WORD h = STREAMREADNEAR(st, r, type, seg);
  if (!h) return fail(st, CDBSTATUS_NO_MEMORY), 0;
  made.nears.push_back({h, record});
  return h;
}

namespace {

// Returns 0 both for no named values and for a failure, so callers must look at the status and not
// at the result. An entry holds its kind in byte 0, its value's handle at 2 and its name's handle
// at 4.
WORD readNamed(CDBSTATUS* st, STREAMREADER* r, void* seg, Made& made) {
  const WORD count = STREAMREADWORD(st, r);
  if (*st || !count) return 0;
  const WORD t = readNear(st, r, 0, seg, kNamedHeader + DWORD(count) * kNamedEntry, made);
  if (!t) return 0;
  BYTE* base = segmentBase(seg);
  HOBJFILE file = OBJGETFILE(st, seg);
  // The count stands in the stream before the block and again inside it; the block's length was
  // already matched to the first, and here the second must agree too.
  if (ql::load16(base + t + 2) != count) return fail(st, CDBSTATUS_DAMAGED), 0;
  ql::store16(base + t, count);  // the copy holds just its entries
  for (WORD i = 0; i < count; ++i) {
    BYTE* e = base + t + kNamedHeader + i * kNamedEntry;
    ql::store16(e + 2, 0);
    ql::store16(e + 4, 0);
    const WORD name = readNear(st, r, 0, seg, 0, made);
    if (!name) return 0;
    const DWORD nameBytes = objectBytes(base, name);
    // The name is used as a string, so its end must lie within its own object.
    if (!std::memchr(base + name, 0, nameBytes)) return fail(st, CDBSTATUS_DAMAGED), 0;
    ql::store16(e + 4, name);
    if (e[0] == kNamedHuge) {
      const WORD rec = readNear(st, r, 0, seg, kHugeRecord, made);
      if (!rec) return 0;
      const DWORD size = ql::load32(base + rec + 1);
      DWORD n = 0;
      if (!peekBlock(st, r, &n)) return 0;
      if (n != size) return fail(st, CDBSTATUS_DAMAGED), 0;
      // peekBlock has already found this many bytes in the stream, so a false size cannot ask for
      // more memory than the stream is long.
      std::vector<BYTE> bytes(size);
      // Steps over the length that peekBlock only looked at.
      STREAMREADLONG(st, r);
      if (*st || !STREAMREADBYTES(r, bytes.data(), size)) return fail(st, CDBSTATUS_STREAM_SHORT), 0;
      const WORD item = HUGENEWDATA(st, file, size);
      if (!item) return fail(st, CDBSTATUS_NO_MEMORY), 0;
      // Noted before the data is put in, so that a failed put gives the item back as well.
      made.hugeItems.push_back(item);
      if (size && HUGEPUTDATA(st, file, item, bytes.data(), size) != size) return fail(st, CDBSTATUS_NO_MEMORY), 0;
      ql::store16(base + rec + 5, item);
      ql::store16(e + 2, rec);
    } else if (e[0] == 0) {
      const WORD data = readNear(st, r, 0, seg, 0, made);
      if (!data) return 0;
      // Plain data starts with a length word that does not count itself: a length of 10 needs an
      // object of at least 12 bytes.
      if (DWORD(ql::load16(base + data)) + 2 > objectBytes(base, data)) return fail(st, CDBSTATUS_DAMAGED), 0;
      ql::store16(e + 2, data);
    } else {
      return fail(st, CDBSTATUS_DAMAGED), 0;
    }
  }
  return t;
}

// The script item into the segment of `base`: the new script word (low word)
// and kind (high word); 0 with status 0 for none.
DWORD readScriptItem(CDBSTATUS* st, STREAMREADER* r, BYTE* base, Made& made) {
  // For a shared script this word is passed on to find the script; for an own script it only tells
  // that one follows.
  const WORD handle = STREAMREADWORD(st, r);
  if (*st || !handle) return 0;
  const WORD kind = STREAMREADWORD(st, r);
  if (*st) return 0;
  if (kind > kScriptKindBits) return fail(st, CDBSTATUS_DAMAGED), 0;
  if (kind == kSharedScript) {
    CDBSTATUS fs = 0;
    const WORD script = readSharedScript(st, r, OBJGETFILE(&fs, base), handle, made);
    return script ? MAKELONG(script, kSharedScript) : 0;
  }
  if (kind != kOwnScript) return MAKELONG(0, kind);
  const WORD s = readNear(st, r, 0, base, 0, made);
  if (!s) return 0;
  const DWORD have = objectBytes(base, s);
  const DWORD w0 = ql::load16(base + s);
  // An own script is two runs of bytes, each after its length word. The first test makes sure the
  // second length word can be read at all. With lengths 10 and 20 the second word is at 12 and the
  // object needs 34 bytes.
  if (w0 + 4 > have || w0 + ql::load16(base + s + w0 + 2) + 4 > have) return fail(st, CDBSTATUS_DAMAGED), 0;
  return MAKELONG(s, kOwnScript);
}

bool readScript(CDBSTATUS* st, STREAMREADER* r, BYTE* base, WORD rec, Made& made) {
  const DWORD got = readScriptItem(st, r, base, made);
  if (*st) return false;
  ql::store16(base + rec + XFER_SCRIPT, LOWORD(got));
  base[rec + XFER_SCRIPTKIND] = static_cast<BYTE>((base[rec + XFER_SCRIPTKIND] & ~kScriptKindBits) | HIWORD(got));
  return true;
}

// Expects the stream's member count in the group record, where readObject puts it back after
// clearing. The count is set to 0 and grows with each member read, so the group never claims a
// member it does not have.
bool readMembers(CDBSTATUS* st, STREAMREADER* r, BYTE* base, WORD group, bool newIds, int depth, Made& made) {
  const WORD count = ql::load16(base + group + XFER_GROUPCOUNT);
  ql::store16(base + group + XFER_GROUPCOUNT, 0);
  // An empty group still gets an array, with room for two entries.
  const DWORD bytes = count ? DWORD(count) * XFER_MEMBERENTRY : 2 * XFER_MEMBERENTRY;
  // Keeps bytes + 2 within the WORD that the allocation below takes.
  if (bytes > 0xFFF0) return fail(st, CDBSTATUS_DAMAGED);
  auto* arr = static_cast<BYTE*>(OBJNEWNEAR(st, base, MAKELONG(static_cast<WORD>(bytes + 2), 0)));
  if (!arr) return fail(st, CDBSTATUS_NO_MEMORY);
  const WORD a = static_cast<WORD>(arr - base);
  made.nears.push_back({a, false});
  std::memset(arr, 0, bytes);
  ql::store16(base + group + XFER_GROUPMEMBERS, a);
  for (WORD i = 0; i < count; ++i) {
    BYTE* entry = base + a + i * XFER_MEMBERENTRY;
    // The stream leaves out the entry's first word, the member's handle, which is known only once
    // the member is made.
    if (!STREAMREADBYTES(r, entry + 2, XFER_MEMBERENTRY - 2)) return fail(st, CDBSTATUS_STREAM_SHORT);
    const WORD type = STREAMREADWORD(st, r);
    if (*st) return false;
    const WORD m = readObject(st, r, type, base + group, newIds, depth + 1, made);
    if (!m) return false;
    ql::store16(base + a + i * XFER_MEMBERENTRY, m);
    ql::store16(base + group + XFER_GROUPCOUNT, static_cast<WORD>(i + 1));
  }
  return true;
}

}  // namespace

// Reads one object and, for a group, its members through readMembers, which calls back here one
// level deeper. The parts must be read in the order below, as nothing in the stream names them. On
// failure it returns 0 and leaves the cleaning up to the outermost caller, which holds `made`.
WORD ql::store::xfer::readObject(CDBSTATUS* st, STREAMREADER* r, WORD type, BYTE* owner, bool newIds, int depth, Made& made) {
  const OBJCLASS* cls = carriedClass(type);
  if (!cls || depth > kMaxNesting) return fail(st, cls ? CDBSTATUS_DAMAGED : (type <= OBJ_MAXTYPE ? CDBSTATUS_NOT_APPLICABLE : CDBSTATUS_DAMAGED)), 0;
  BYTE* base = segmentBase(owner);
  const WORD ownerHandle = static_cast<WORD>(owner - base);
  DWORD id = 0;
  if (newIds && type != XFER_TYPE_GROUP) {
    CDBSTATUS ms = 0;
    id = OBJMSGNEAR(&ms, owner, GOMSG_NEWID, 0, 0);
    if (ms) return fail(st, ms), 0;
  }
  // A record field pasted onto a page becomes a field of that page.
  const WORD madeType = type == XFER_TYPE_RECFIELD && ql::load16(owner - 2) == kPageType ? XFER_TYPE_FIELD : type;
  const WORD h = readNear(st, r, madeType, owner, cls->recordSize, made, true);
  if (!h) return 0;
  BYTE* rec = base + h;
  // The picture and control readers need words that clearHandles is about to zero, such as the
  // picture's resource number, so they get this copy of the record as it came.
  const std::vector<BYTE> stored(rec, rec + cls->recordSize);
  // In the stream's record the handle serves only as a sign that a drag item follows.
  const bool hasDrag = ql::load16(rec + XFER_DRAG) != 0;
  const WORD groupCount = type == XFER_TYPE_GROUP ? ql::load16(rec + XFER_GROUPCOUNT) : 0;
  clearHandles(rec, type);
  if (type == XFER_TYPE_GROUP) ql::store16(rec + XFER_GROUPCOUNT, groupCount);
  ql::store16(rec + XFER_OWNER, ownerHandle);
  const WORD name = STREAMREADSTRING(st, r, owner);
  if (*st) return 0;
  if (name) made.nears.push_back({name, false});
  ql::store16(rec + XFER_NAME, name);
  if (!readScript(st, r, base, h, made)) return 0;
  const WORD named = readNamed(st, r, owner, made);
  if (*st) return 0;
  ql::store16(rec + XFER_NAMED, named);
  if (hasDrag) {
    const WORD d = readNear(st, r, 0, owner, XFER_DRAGBYTES, made);
    if (!d) return 0;
    CDBSTATUS fs = 0;
    const HOBJFILE file = OBJGETFILE(&fs, owner);
    // Each image is a word holding the resource number plus 1, 0 for none, and then its kind. A
    // stored 6 means resource 5; if that becomes 9 in this file, 10 is written back.
    for (WORD at : {XFER_DRAGIMAGE, XFER_NODROPIMAGE}) {
      const WORD image = ql::load16(base + d + at);
      if (!image) continue;
      const WORD kind = ql::load16(base + d + at + 2);
      if (kind >= RES_KINDS) return fail(st, CDBSTATUS_DAMAGED), 0;
      const WORD number = readResource(st, r, file, kind, static_cast<WORD>(image - 1), made);
      if (!number) return 0;
      ql::store16(base + d + at, static_cast<WORD>(number + 1));
    }
    ql::store16(rec + XFER_DRAG, d);
  }
  if (BYTE vc = cls->fieldOffsets[kVertexCount], va = cls->fieldOffsets[kVertexArray]; vc && va) {
    // With no vertices the stream has no block for them, and the array handle stays 0.
    if (DWORD count = ql::load16(rec + vc)) {
      const WORD v = readNear(st, r, 0, owner, count * kVertexBytes, made);
      if (!v) return 0;
      ql::store16(rec + va, v);
    }
  }
  if (isControl(type) && !readControl(st, r, h, type, owner, newIds, depth, stored, made)) return 0;
  if (isPicture(type) && !readPictureParts(st, r, owner, h, stored, made)) return 0;
  if (isOle(type) && !readOleParts(st, r, owner, h, made)) return 0;
  if (type == XFER_TYPE_COMBO) {
    bool ok = false;
    const WORD font = readFont(st, r, made, &ok);
    // Failure is told by `ok` and not by the font value.
    if (!ok) return 0;
    ql::store16(base + h + XFER_COMBOFONT, font);
  }
  if (type == XFER_TYPE_COMBO)
    for (WORD at : {XFER_COMBOTEXT, XFER_COMBOLIST}) {
      const WORD text = STREAMREADSTRING(st, r, owner);
      if (*st) return 0;
      if (text) made.nears.push_back({text, false});
      ql::store16(base + h + at, text);
    }
  if (type == XFER_TYPE_GROUP) {
    if (!readMembers(st, r, base, h, newIds, depth, made)) return 0;
    if (newIds) {
      CDBSTATUS ms = 0;
      // A group asks for its id only after its members have theirs.
      id = OBJMSGNEAR(&ms, owner, GOMSG_NEWID, 0, 0);
      if (ms) return fail(st, ms), 0;
    }
  }
  if (newIds) ql::store32(rec + XFER_ID, id);
  return h;
}

extern "C" {

// Without `newIds` the object keeps the id in its record, as CDBREADLAYERLIST wants. The object
// returned has its owner set but is in no list yet; attaching it is up to the caller.
WORD CDBREADANYOBJECT(CDBSTATUS* st, STREAMREADER* r, WORD type, BYTE* owner, BOOL newIds) {
  *st = 0;
  if (!r || !owner || !segmentBase(owner)) return fail(st, CDBSTATUS_DAMAGED), 0;
  Made made;
  WORD h = readObject(st, r, type, owner, newIds != 0, 0, made);
  if (!h) undo(owner, made);
  return h;
}

// A result of 0 can mean no script, so the caller tells failure by the status. On success the
// script is the caller's to store in its record.
DWORD CDBREADSCRIPT(CDBSTATUS* st, STREAMREADER* r, void* object) {
  *st = 0;
  BYTE* base = segmentBase(object);
  if (!r || !base) return fail(st, CDBSTATUS_DAMAGED), 0;
  Made made;
  const DWORD got = readScriptItem(st, r, base, made);
  if (*st) {
    undo(object, made);
    return 0;
  }
  return got;
}

WORD CDBREADNAMEDVALUES(CDBSTATUS* st, STREAMREADER* r, void* inSegment) {
  *st = 0;
  if (!r || !segmentBase(inSegment)) return fail(st, CDBSTATUS_DAMAGED), 0;
  Made made;
  WORD t = readNamed(st, r, inSegment, made);
  if (*st) {
    undo(inSegment, made);
    return 0;
  }
  return t;
}

// Reads a counted run of objects, each with a new id, and returns a global block with their
// handles. One `made` serves the whole run, so a failure at the last object also takes back the
// earlier ones.
HGLOBAL CDBREADOBJECTLIST(CDBSTATUS* st, void* owner, HGLOBAL block) {
  *st = 0;
  BYTE* base = segmentBase(owner);
  if (!base) return fail(st, CDBSTATUS_DAMAGED), HGLOBAL(0);
  STREAMREADER r;
  if (!STREAMREADOPEN(&r, block)) return 0;
  const WORD count = STREAMREADWORD(st, &r);
  HGLOBAL list = 0;
  WORD* words = nullptr;
  Made made;
  bool ok = *st == 0;
  if (ok) {
    // Two count words come before the handles: 3 objects take 5 words, 10 bytes.
    list = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (2u + count) * sizeof(WORD));
    words = list ? static_cast<WORD*>(GlobalLock(list)) : nullptr;
    ok = words || fail(st, CDBSTATUS_NO_LOCAL_MEMORY);
  }
  for (WORD i = 0; ok && i < count; ++i) {
    const WORD type = STREAMREADWORD(st, &r);
    const WORD h = *st ? 0 : readObject(st, &r, type, static_cast<BYTE*>(owner), true, 0, made);
    ok = h != 0;
    if (ok) ql::store16(reinterpret_cast<BYTE*>(words + 2 + i), h);
  }
  STREAMREADCLOSE(&r);
  if (!ok) {
    undo(owner, made);
    if (list) {
      GlobalUnlock(list);
      GlobalFree(list);
    }
    return 0;
  }
  ql::store16(reinterpret_cast<BYTE*>(words), count);
  ql::store16(reinterpret_cast<BYTE*>(words + 1), count);
  GlobalUnlock(list);
  return list;
}

}  // extern "C"
