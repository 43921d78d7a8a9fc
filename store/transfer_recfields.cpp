// Record-field texts of a page copied alone (page item flag 1): the item
// first names the record field of each text (its id and its name in the
// page's background), so that the texts can go onto another background.
// Each text goes to the record field of the target background that
// CDBMATCHRECFIELD finds: by name when every stored name names one of its
// record fields; else by id when every stored id is one of them; else the
// record field at the entry's place among them (drawing order). A text with
// no match is left out.
//
// Name table: a block of 37 bytes an entry, in the order of the texts: u32
// the record field's id, 33 bytes its name (at most 32 characters, the rest
// zero). A page without record-field texts writes an empty block.
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "store/layerlist.h"
#include "store/members.h"
#include "store/pagelist.h"
#include "store/transfer_internal.h"

namespace ql::store::xfer {

namespace {

constexpr DWORD kNameBytes = 33, kRowBytes = 4 + kNameBytes;
constexpr WORD kRecordField = 22, kObjName = 6;
constexpr WORD kListCount = 2, kListOrder = 12;

// The name of a record (its near text at 6), empty for none.
std::string nameOf(const BYTE* base, const BYTE* obj) {
  DWORD have = 0;
  const BYTE* p = nearAt(base, ql::load16(obj + kObjName), &have);
  return p ? std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), have)) : "";
}

struct Field {
  OBJID id;
  std::string name;
};

// The record fields of a background in drawing order.
std::vector<Field> recordFieldsOf(const BYTE* background) {
  std::vector<Field> out;
  const BYTE* base = background ? segmentBase(background) : nullptr;
  const BYTE* list = base ? layerListOf(const_cast<BYTE*>(background)) : nullptr;
  if (!list) return out;
  const WORD n = ql::load16(list + kListCount);
  DWORD have = 0;
  const BYTE* order = nearAt(base, ql::load16(list + kListOrder), &have);
  if (!order || have < DWORD(n) * 2) return out;
  for (WORD i = 0; i < n; ++i) {
    DWORD bytes = 0;
    const BYTE* obj = nearAt(base, ql::load16(order + 2 * i), &bytes);
    if (obj && bytes >= kObjName + 2 && ql::load16(obj - 2) == kRecordField)
      out.push_back({ql::load32(obj), nameOf(base, obj)});
  }
  return out;
}

}  // namespace

bool writeRecordFieldNames(CDBSTATUS* st, STREAMWRITER* w, const BYTE* page, const std::vector<OBJID>& ids) {
  std::vector<BYTE> rows(ids.size() * kRowBytes, 0);
  if (!ids.empty()) {
    CDBSTATUS ls = 0;
    const HOBJFILE file = OBJGETFILE(&ls, page);
    auto* bk = static_cast<BYTE*>(OBJLOCK(&ls, file, ql::load32(page + PAGE_BKGND)));
    if (!bk) return fail(st, ls ? ls : CDBSTATUS_DAMAGED);
    const std::vector<Field> fields = recordFieldsOf(bk);
    OBJUNLOCK(&ls, bk);
    for (size_t i = 0; i < ids.size(); ++i) {
      BYTE* row = rows.data() + i * kRowBytes;
      ql::store32(row, ids[i]);
      for (const Field& f : fields)
        if (f.id == ids[i]) std::memcpy(row + 4, f.name.data(), std::min<size_t>(f.name.size(), kNameBytes - 1));
    }
  }
  return STREAMWRITEBLOCK(w, rows.data(), static_cast<DWORD>(rows.size())) || fail(st, CDBSTATUS_NO_MEMORY);
}

bool readRecordFieldNames(CDBSTATUS* st, STREAMREADER* r, std::vector<BYTE>* rows) {
  DWORD n = 0;
  if (!peekBlock(st, r, &n)) return false;
  if (n % kRowBytes) return fail(st, CDBSTATUS_DAMAGED);
  rows->assign(n, 0);
  r->lPos += 4;
  if (n && !STREAMREADBYTES(r, rows->data(), n)) return fail(st, CDBSTATUS_STREAM_SHORT);
  for (DWORD at = 0; at < n; at += kRowBytes)
    if (!std::memchr(rows->data() + at + 4, 0, kNameBytes)) return fail(st, CDBSTATUS_DAMAGED);
  return true;
}

}  // namespace ql::store::xfer

namespace ql::store::xfer {

std::vector<OBJID> matchRecordFields(const BYTE* background, const BYTE* rows, WORD count) {
  std::vector<OBJID> out(count, 0);
  if (!background || !count || !rows) return out;
  const std::vector<Field> fields = recordFieldsOf(background);
  auto nameAt = [&](WORD i) { return reinterpret_cast<const char*>(rows + i * kRowBytes + 4); };
  auto byName = [&](WORD i) -> OBJID {
    for (const Field& f : fields)
      if (nameAt(i)[0] && !f.name.empty() && lstrcmpi(f.name.c_str(), nameAt(i)) == 0) return f.id;
    return 0;
  };
  auto byId = [&](WORD i) -> OBJID {
    for (const Field& f : fields)
      if (f.id == ql::load32(rows + i * kRowBytes)) return f.id;
    return 0;
  };
  // By name when every row's name finds a field, else by id when every id
  // does, else by place.
  std::vector<OBJID> named(count), numbered(count);
  bool names = true, ids = true;
  for (WORD i = 0; i < count; ++i) {
    names = names && (named[i] = byName(i));
    ids = ids && (numbered[i] = byId(i));
  }
  if (names) return named;
  if (ids) return numbered;
  for (WORD i = 0; i < count && i < fields.size(); ++i) out[i] = fields[i].id;
  return out;
}

}  // namespace ql::store::xfer

extern "C" {

OBJID CDBMATCHRECFIELD(const void* background, const BYTE* rows, WORD count, WORD index) {
  if (!background || (count && !rows) || index >= count) return 0;
  return ql::store::xfer::matchRecordFields(static_cast<const BYTE*>(background), rows, count)[index];
}

}  // extern "C"
