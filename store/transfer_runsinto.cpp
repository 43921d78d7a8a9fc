// A runs item read into the run table a field already has, at an insert
// place (what pasting styled text into a field and undoing a text change
// need): the runs of the item go in at a run index, each start moved on by
// the place in the text where the text went in, with their fonts, hotwords
// (listed in the field's hotword list) and pictures.
//
// Invariants: the field's text already holds the inserted text, and every
// start must fall within it and keep the table's order; a read that fails
// leaves the field with the run table and hotword list it had.
#include <cstring>
#include <vector>

#include "store/members.h"
#include "store/transfer.h"
#include "store/transfer_internal.h"

namespace {

using namespace ql::store::xfer;
using ql::store::segmentBase;

constexpr WORD kTextRecord = 36, kHotCount = 56, kHotList = 58;
constexpr DWORD kRunHead = 4, kRunBytes = 11, kHotEntry = 6, kBlockHead = 4;

// A new plain near object of `bytes`, noted in `made`: its handle, 0 on failure.
WORD newNear(CDBSTATUS* st, BYTE* inSegment, DWORD bytes, Made& made) {
  if (bytes + 2 > 0xFFF0) return fail(st, CDBSTATUS_DAMAGED), 0;
  CDBSTATUS ns = 0;
  auto* p = static_cast<BYTE*>(OBJNEWNEAR(&ns, inSegment, MAKELONG(static_cast<WORD>(bytes + 2), 0)));
  if (!p) return fail(st, ns ? ns : CDBSTATUS_NO_MEMORY), 0;
  std::memset(p, 0, bytes);
  const WORD h = static_cast<WORD>(p - segmentBase(inSegment));
  made.nears.push_back({h, false});
  return h;
}

}  // namespace

extern "C" {

BOOL CDBREADRUNSINTO(CDBSTATUS* st, STREAMREADER* r, void* field, WORD index, WORD shift) {
  *st = 0;
  auto* f = static_cast<BYTE*>(field);
  BYTE* base = f ? segmentBase(f) : nullptr;
  if (!r || !base || ql::load16(f - 2) != XFER_TYPE_FIELD) return fail(st, CDBSTATUS_DAMAGED);
  const WORD h = static_cast<WORD>(f - base);
  DWORD have = 0;
  const BYTE* textRec = nearAt(base, ql::load16(f + kTextRecord), &have);
  if (!textRec || have < 4) return fail(st, CDBSTATUS_DAMAGED);
  const WORD oldTable = ql::load16(textRec), blockHandle = ql::load16(textRec + 2);
  const BYTE* block = nearAt(base, blockHandle, &have);
  if (!block || have < kBlockHead) return fail(st, CDBSTATUS_DAMAGED);
  const WORD length = ql::load16(block + 2);
  const BYTE* old = oldTable ? nearAt(base, oldTable, &have) : nullptr;
  const WORD oldCount = old && have >= kRunHead ? ql::load16(old + 2) : 0;
  if ((oldTable && (!old || kRunHead + DWORD(oldCount) * kRunBytes > have)) || index > oldCount || shift > length)
    return fail(st, CDBSTATUS_DAMAGED);

  Made made;
  WORD read = 0;
  std::vector<std::pair<DWORD, WORD>> hotwords;
  auto undo = [&] {
    undoMade(field, made);
    return FALSE;
  };
  if (!readRunsWithHotwords(st, r, base, h, static_cast<WORD>(length - shift), made, &read, hotwords)) return undo();
  if (!read) return TRUE;  // no runs: nothing goes in
  base = segmentBase(f);
  const WORD added = ql::load16(base + read + 2);
  const DWORD total = DWORD(oldCount) + added;
  const WORD table = newNear(st, f, kRunHead + total * kRunBytes, made);
  if (!table) return undo();
  base = segmentBase(f);
  BYTE* t = base + table;
  ql::store16(t, static_cast<WORD>(total));
  ql::store16(t + 2, static_cast<WORD>(total));
  const BYTE* from = oldTable ? base + oldTable + kRunHead : nullptr;
  if (index) std::memcpy(t + kRunHead, from, DWORD(index) * kRunBytes);
  for (WORD i = 0; i < added; ++i) {
    BYTE* run = t + kRunHead + (index + i) * kRunBytes;
    std::memcpy(run, base + read + kRunHead + i * kRunBytes, kRunBytes);
    ql::store16(run, static_cast<WORD>(ql::load16(run) + shift));
  }
  if (index < oldCount)
    std::memcpy(t + kRunHead + (index + added) * kRunBytes, from + DWORD(index) * kRunBytes,
                DWORD(oldCount - index) * kRunBytes);
  // The runs must stay in order and the first start at 0.
  for (DWORD i = 0; i < total; ++i) {
    const WORD start = ql::load16(t + kRunHead + i * kRunBytes);
    if ((i == 0 && start != 0) || (i && start < ql::load16(t + kRunHead + (i - 1) * kRunBytes)) || start > length) {
      fail(st, CDBSTATUS_DAMAGED);
      return undo();
    }
  }
  // The hotwords made join the field's list.
  WORD list = ql::load16(f + kHotList);
  const WORD hotCount = ql::load16(f + kHotCount);
  if (!hotwords.empty()) {
    const BYTE* oldList = hotCount ? nearAt(base, list, &have) : nullptr;
    if (hotCount && (!oldList || have < DWORD(hotCount) * kHotEntry)) {
      fail(st, CDBSTATUS_DAMAGED);
      return undo();
    }
    const WORD grown = newNear(st, f, (DWORD(hotCount) + hotwords.size()) * kHotEntry, made);
    if (!grown) return undo();
    base = segmentBase(f);
    if (hotCount) std::memcpy(base + grown, base + list, DWORD(hotCount) * kHotEntry);
    for (size_t i = 0; i < hotwords.size(); ++i) {
      ql::store32(base + grown + (hotCount + i) * kHotEntry, hotwords[i].first);
      ql::store16(base + grown + (hotCount + i) * kHotEntry + 4, hotwords[i].second);
    }
    list = grown;
  }
  // Commit: the field takes the new table and list; the old ones and the
  // table the runs were read into go.
  CDBSTATUS fs = 0;
  ql::store16(segmentBase(f) + ql::load16(f + kTextRecord), table);
  if (list != ql::load16(f + kHotList)) {
    if (const WORD oldList = ql::load16(f + kHotList)) OBJFREENEAR(&fs, f, oldList);
    ql::store16(f + kHotList, list);
    ql::store16(f + kHotCount, static_cast<WORD>(hotCount + hotwords.size()));
  }
  if (oldTable) OBJFREENEAR(&fs, f, oldTable);
  OBJFREENEAR(&fs, f, read);
  OBJTOUCH(f);
  return TRUE;
}

}  // extern "C"
