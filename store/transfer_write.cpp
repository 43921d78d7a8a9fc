// Writing object transfer streams: graphic objects and groups of one segment
// with their names, own scripts, named values, drag records and vertices.
// The objects are only read; the run-time handle fields are 0 in the copies.
#include <cstring>
#include <vector>

#include "store/booklist.h"
#include "store/dispatch.h"
#include "store/members.h"
#include "store/objfile.h"
#include "store/transfer.h"
#include "store/transfer_internal.h"

namespace ql::store::xfer {

const BYTE* nearAt(const BYTE* base, WORD handle, DWORD* bytes) {
  const DWORD n = handle ? objectBytes(base, handle) : 0;
  if (bytes) *bytes = n;
  return n ? base + handle : nullptr;
}

const OBJCLASS* carriedClass(WORD type) {
  if (!ql::store::transferCarries(type)) return nullptr;
  const OBJCLASS* c = classOf(type);
  return c && c->recordSize ? c : nullptr;
}

}  // namespace ql::store::xfer

namespace {

using namespace ql::store::xfer;
using ql::store::objectBytes;
using ql::store::segmentBase;

// The script item: the handle, the kind, and for an own script its record
// (block length w0, the block, text length at w0 + 2, the text).
bool writeScriptItem(CDBSTATUS* st, STREAMWRITER* w, const BYTE* base, WORD handle, WORD kind) {
  if (!STREAMWRITEWORD(w, handle)) return fail(st, XFER_SCRIPT_FAILED);
  if (!handle) return true;
  if (!STREAMWRITEWORD(w, kind)) return fail(st, XFER_SCRIPT_FAILED);
  if (kind == kSharedScript) {  // shared scripts travel as resources
    CDBSTATUS fs = 0;
    const HOBJFILE file = OBJGETFILE(&fs, base);
    return file && CDBFINDBOOKBYFILE(file) ? writeSharedScript(st, w, file, handle) : fail(st, CDBSTATUS_NOT_APPLICABLE);
  }
  if (kind != kOwnScript) return true;
  DWORD have = 0;
  const BYTE* s = nearAt(base, handle, &have);
  if (!s || have < 2) {
    *st = CDBSTATUS_DAMAGED;
    return false;
  }
  const DWORD w0 = ql::load16(s);
  if (w0 + 4 > have) {
    *st = CDBSTATUS_DAMAGED;
    return false;
  }
  const DWORD total = w0 + ql::load16(s + w0 + 2) + 4;
  if (total > have) {
    *st = CDBSTATUS_DAMAGED;
    return false;
  }
  if (!STREAMWRITEBLOCK(w, s, total)) {
    *st = XFER_SCRIPT_FAILED;
    return false;
  }
  return true;
}

}  // namespace

bool ql::store::xfer::writeRecordAndParts(CDBSTATUS* st, STREAMWRITER* w, const BYTE* obj, WORD type, const OBJCLASS& cls) {
  const BYTE* base = segmentBase(obj);
  const WORD size = cls.recordSize;
  const WORD self = base ? static_cast<WORD>(obj - base) : 0;
  if (!base || objectBytes(base, self) < size) {
    *st = CDBSTATUS_DAMAGED;
    return false;
  }
  std::vector<BYTE> rec(obj, obj + size);
  ql::store16(rec.data() + XFER_NAME, 0);
  ql::store16(rec.data() + XFER_NAMED, 0);
  ql::store16(rec.data() + XFER_SCRIPT, 0);
  rec[XFER_SCRIPTKIND] &= static_cast<BYTE>(~kScriptKindBits);
  for (int slot : {kPenSlot, kBrushSlot, kVertexArray})
    if (BYTE at = cls.fieldOffsets[slot]; at && at + 2u <= size) ql::store16(rec.data() + at, 0);
  if (type == XFER_TYPE_GROUP) ql::store16(rec.data() + XFER_GROUPMEMBERS, 0);
  if (isOle(type))
    for (WORD at : {XFER_OLEREFERENCE, XFER_OLEDATA}) ql::store16(rec.data() + at, 0);
  clearControlWords(rec.data(), type, false);
  if (type == XFER_TYPE_COMBO)
    for (WORD at : {XFER_COMBOFONT, XFER_COMBOTEXT, XFER_COMBOLIST}) ql::store16(rec.data() + at, 0);
  if (!STREAMWRITEWORD(w, type) || !STREAMWRITEBLOCK(w, rec.data(), size)) return fail(st, CDBSTATUS_NO_MEMORY);

  DWORD nameBytes = 0;
  const BYTE* name = nearAt(base, ql::load16(obj + XFER_NAME), &nameBytes);
  std::string text = name ? std::string(reinterpret_cast<const char*>(name), strnlen(reinterpret_cast<const char*>(name), nameBytes)) : "";
  if (!STREAMWRITESTRING(w, text.empty() ? nullptr : text.c_str())) return fail(st, CDBSTATUS_NO_MEMORY);
  if (!writeScriptItem(st, w, base, ql::load16(obj + XFER_SCRIPT), obj[XFER_SCRIPTKIND] & kScriptKindBits))
    return false;
  if (!CDBWRITENAMEDVALUES(st, w, obj, ql::load16(obj + XFER_NAMED))) return false;

  if (WORD drag = ql::load16(obj + XFER_DRAG)) {
    DWORD have = 0;
    const BYTE* d = nearAt(base, drag, &have);
    if (!d || have < XFER_DRAGBYTES) return fail(st, CDBSTATUS_DAMAGED);
    if (!STREAMWRITEBLOCK(w, d, XFER_DRAGBYTES)) return fail(st, CDBSTATUS_NO_MEMORY);
    // The drag and no-drop images travel by value (number + 1, then kind).
    CDBSTATUS fs = 0;
    const HOBJFILE file = OBJGETFILE(&fs, obj);
    for (WORD at : {XFER_DRAGIMAGE, XFER_NODROPIMAGE})
      if (const WORD id = ql::load16(d + at))
        if (!CDBWRITERESREF(st, w, file, ql::load16(d + at + 2), static_cast<WORD>(id - 1), TRUE)) return false;
  }
  if (BYTE vc = cls.fieldOffsets[kVertexCount], va = cls.fieldOffsets[kVertexArray]; vc && va) {
    if (DWORD count = ql::load16(obj + vc)) {
      DWORD have = 0;
      const BYTE* v = nearAt(base, ql::load16(obj + va), &have);
      if (!v || have < count * kVertexBytes) return fail(st, CDBSTATUS_DAMAGED);
      if (!STREAMWRITEBLOCK(w, v, count * kVertexBytes)) return fail(st, CDBSTATUS_NO_MEMORY);
    }
  }
  if (type == XFER_TYPE_COMBO && !writeFont(st, w, ql::load16(obj + XFER_COMBOFONT))) return false;
  if (type == XFER_TYPE_COMBO)
    for (WORD at : {XFER_COMBOTEXT, XFER_COMBOLIST}) {
      const WORD link = ql::load16(obj + at);
      DWORD have = 0;
      const BYTE* t = link ? nearAt(base, link, &have) : nullptr;
      if (link && (!t || !std::memchr(t, 0, have))) return fail(st, CDBSTATUS_DAMAGED);
      if (!STREAMWRITESTRING(w, t && *t ? reinterpret_cast<const char*>(t) : nullptr)) return fail(st, CDBSTATUS_NO_MEMORY);
    }
  return true;
}

namespace {

bool writeGroupMembers(CDBSTATUS* st, STREAMWRITER* w, const BYTE* group, int depth) {
  const BYTE* base = segmentBase(group);
  const WORD count = ql::load16(group + XFER_GROUPCOUNT);
  if (!count) return true;
  DWORD have = 0;
  const BYTE* members = nearAt(base, ql::load16(group + XFER_GROUPMEMBERS), &have);
  if (!members || have < DWORD(count) * XFER_MEMBERENTRY) return fail(st, CDBSTATUS_DAMAGED);
  for (WORD i = 0; i < count; ++i) {
    const BYTE* entry = members + i * XFER_MEMBERENTRY;
    const WORD handle = ql::load16(entry);
    const BYTE* member = nearAt(base, handle, nullptr);
    if (!member || member == group) return fail(st, CDBSTATUS_DAMAGED);
    if (!STREAMWRITEBYTES(w, entry + 2, XFER_MEMBERENTRY - 2)) return fail(st, CDBSTATUS_NO_MEMORY);
    if (!writeObject(st, w, member, depth + 1)) return false;
  }
  return true;
}

}  // namespace

namespace ql::store::xfer {

bool fail(CDBSTATUS* st, BYTE code) {
  if (!*st) *st = code;
  return false;
}

bool writeObject(CDBSTATUS* st, STREAMWRITER* w, const BYTE* obj, int depth) {
  if (depth > kMaxNesting) return fail(st, CDBSTATUS_DAMAGED);
  const WORD type = ql::load16(obj - 2);
  const OBJCLASS* cls = carriedClass(type);
  if (!cls) return fail(st, CDBSTATUS_NOT_APPLICABLE);
  if (!writeRecordAndParts(st, w, obj, type, *cls)) return false;
  if (isControl(type)) return writeControl(st, w, obj, type, depth);
  if (isPicture(type)) return writePictureParts(st, w, obj);
  if (isOle(type)) return writeOleParts(st, w, obj);
  return type != XFER_TYPE_GROUP || writeGroupMembers(st, w, obj, depth);
}

}  // namespace ql::store::xfer

namespace ql::store {
bool transferCarries(WORD type) {
  return type == 8 || (type >= 12 && type <= 20) || type == 23 || type == XFER_TYPE_GROUP || type == XFER_TYPE_COMBO ||
         ql::store::xfer::isControl(type) || ql::store::xfer::isPicture(type) || ql::store::xfer::isOle(type);
}
}  // namespace ql::store

extern "C" {

BOOL CDBWRITEANYOBJECT(CDBSTATUS* st, STREAMWRITER* w, const BYTE* object) {
  *st = 0;
  if (!w || !object) return fail(st, CDBSTATUS_DAMAGED);
  return writeObject(st, w, object, 0);
}

BOOL CDBWRITESCRIPT(CDBSTATUS* st, STREAMWRITER* w, const void* object, WORD script, WORD kind) {
  *st = 0;
  const BYTE* base = segmentBase(object);
  if (!w || (!base && script && kind == kOwnScript)) return fail(st, CDBSTATUS_DAMAGED);
  return writeScriptItem(st, w, base, script, static_cast<WORD>(kind & kScriptKindBits));
}

BOOL CDBWRITENAMEDVALUES(CDBSTATUS* st, STREAMWRITER* w, const void* inSegment, WORD table) {
  const BYTE* base = segmentBase(inSegment);
  DWORD have = 0;
  const BYTE* t = base ? nearAt(base, table, &have) : nullptr;
  if (!t) return STREAMWRITEWORD(w, 0) ? TRUE : fail(st, CDBSTATUS_NO_MEMORY);
  if (have < kNamedHeader) return fail(st, CDBSTATUS_DAMAGED);
  const WORD count = ql::load16(t + 2);
  if (ql::load16(t) < count || kNamedHeader + DWORD(count) * kNamedEntry > have) return fail(st, CDBSTATUS_DAMAGED);
  if (!STREAMWRITEWORD(w, count)) return fail(st, CDBSTATUS_NO_MEMORY);
  if (!count) return TRUE;
  if (!STREAMWRITEBLOCK(w, t, kNamedHeader + DWORD(count) * kNamedEntry)) return fail(st, CDBSTATUS_NO_MEMORY);
  HOBJFILE file = OBJGETFILE(st, inSegment);
  for (WORD i = 0; i < count; ++i) {
    const BYTE* e = t + kNamedHeader + i * kNamedEntry;
    DWORD nameBytes = 0, dataBytes = 0;
    const BYTE* name = nearAt(base, ql::load16(e + 4), &nameBytes);
    const BYTE* data = nearAt(base, ql::load16(e + 2), &dataBytes);
    if (!name || !data || !std::memchr(name, 0, nameBytes)) return fail(st, CDBSTATUS_DAMAGED);
    if (!STREAMWRITEBLOCK(w, name, static_cast<DWORD>(strnlen(reinterpret_cast<const char*>(name), nameBytes) + 1)))
      return fail(st, CDBSTATUS_NO_MEMORY);
    if (e[0] == kNamedHuge) {
      if (dataBytes < kHugeRecord) return fail(st, CDBSTATUS_DAMAGED);
      const DWORD size = ql::load32(data + 1);
      const WORD item = ql::load16(data + 5);
      std::vector<BYTE> bytes(size);
      CDBSTATUS hs = 0;
      if (HUGEGETDATA(&hs, file, nullptr, item, 0) < size) return fail(st, hs ? hs : CDBSTATUS_DAMAGED);
      if (size && HUGEGETDATA(&hs, file, bytes.data(), item, size) != size) return fail(st, hs ? hs : CDBSTATUS_DAMAGED);
      if (!STREAMWRITEBLOCK(w, data, kHugeRecord) || !STREAMWRITEBLOCK(w, bytes.data(), size))
        return fail(st, CDBSTATUS_NO_MEMORY);
    } else {
      const DWORD d = dataBytes >= 2 ? ql::load16(data) : 0;
      if (dataBytes < 2 || d + 2 > dataBytes) return fail(st, CDBSTATUS_DAMAGED);
      if (!STREAMWRITEBLOCK(w, data, d + 2)) return fail(st, CDBSTATUS_NO_MEMORY);
    }
  }
  return TRUE;
}

HGLOBAL CDBWRITEOBJECTLIST(CDBSTATUS* st, const void* inSegment, const WORD* list) {
  *st = 0;
  const BYTE* base = segmentBase(inSegment);
  if (!base || !list) {
    *st = CDBSTATUS_DAMAGED;
    return 0;
  }
  STREAMWRITER w;
  if (!STREAMWRITEOPEN(&w)) {
    *st = CDBSTATUS_NO_MEMORY;
    return 0;
  }
  const WORD count = list[0];
  bool ok = STREAMWRITEWORD(&w, count) || fail(st, CDBSTATUS_NO_MEMORY);
  for (WORD i = 0; ok && i < count; ++i) {
    const BYTE* obj = nearAt(base, list[1 + i], nullptr);
    ok = obj ? writeObject(st, &w, obj, 0) : fail(st, CDBSTATUS_DAMAGED);
  }
  if (!ok) {
    ql::store::streamWriteDiscard(&w);
    return 0;
  }
  return STREAMWRITECLOSE(&w);
}

}  // extern "C"
