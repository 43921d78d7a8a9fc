// Whole runs, run lookups and the registration of a text's hotwords (see
// runrefs.h). The run table is read through the current field's blocks; a
// text record named by handle is checked as a near object of the owner's
// segment before its run table is read.
#include "text/runrefs.h"

#include <algorithm>
#include <vector>

#include "store/members.h"
#include "store/pagelist.h"
#include "text/hotwords.h"

namespace ql::text {
namespace {

RunLookup g_lookup;

// The distinct hotword handles the run table at `runs` names (its head
// checked against the object's room), in run order.
std::vector<WORD> hotwordsOfRuns(const uint8_t* base, WORD runs) {
  std::vector<WORD> out;
  const uint8_t* t = runs ? ql::store::nearObject(base, runs, kBlockHead) : nullptr;
  if (!t) return out;
  const WORD count = load16(t + 2);
  if (DWORD{kBlockHead} + DWORD{count} * kRunSize > ql::store::objectRoom(t)) return out;
  for (WORD i = 0; i < count; ++i) {
    const WORD h = load16(t + kBlockHead + i * kRunSize + run::kHotword);
    if (h && std::find(out.begin(), out.end(), h) == out.end()) out.push_back(h);
  }
  return out;
}

}  // namespace

const RunLookup& lastRunLookup() { return g_lookup; }

}  // namespace ql::text

using namespace ql::text;

extern "C" {

BYTE FLDFINDRUN(WORD position) {
  const FLDCURRENT& c = current();
  const WORD n = FLDRUNCOUNT();
  RunLookup r;
  if (position == 0 || c.wTextLength == 0) {
    r = RunLookup{-1, 0, RUNKIND_START};
  } else if (position >= c.wTextLength) {
    r = RunLookup{n - 1, -1, RUNKIND_END};
  } else {
    const WORD i = FLDRUNOFPOS(position);
    if (FLDRUNSTART(i) == position && i > 0) r = RunLookup{i - 1, i, RUNKIND_BETWEEN};
    else r = RunLookup{i, i, RUNKIND_INSIDE};
  }
  g_lookup = r;
  return r.kind;
}

BOOL FLDSETRUN(WORD i, WORD start, WORD style, WORD hotword, BYTE flags, DWORD extra) {
  const bool implicit = i == 0 && style == kDefaultStyleHandle && hotword == 0 && flags == 0;
  if (!current().lpRuns && implicit) return TRUE;
  if (!FLDCREATERUNTABLE() || i >= FLDRUNCOUNT()) return FALSE;
  if (i > 0 && !FLDSETRUNSTART(i, start)) return FALSE;
  if (!FLDSETRUNSTYLE(i, style) || !FLDSETRUNHOTWORD(i, hotword) ||
      !FLDSETRUNATTR(i, static_cast<BYTE>(flags & run::kAttrMask)))
    return FALSE;
  uint8_t* r = current().lpRuns + kBlockHead + i * kRunSize;
  r[run::kFlags] = flags;
  ql::store32(r + run::kExtra, extra);
  return TRUE;
}

BOOL FLDLINKRUNREFS(CDBSTATUS* st, WORD textRec, BOOL reg) {
  FLDCURRENT& c = current();
  *st = 0;
  if (!c.lpOwner || !textRec) return TRUE;
  const uint8_t* rec = ql::store::nearObject(c.lpOwnerBase, textRec, kTextRecSize);
  if (!rec) {
    *st = CDBSTATUS_DAMAGED;
    return FALSE;
  }
  const std::vector<WORD> hotwords = hotwordsOfRuns(c.lpOwnerBase, ql::load16(rec));
  std::vector<DWORD> done;
  for (WORD h : hotwords) {
    const DWORD id = hotwordId(h);
    if (!id) continue;
    if (!reg) {
      CDBREMOVEMEMBER(id, c.lpOwner, nullptr);
      continue;
    }
    CDBSTATUS s = 0;
    CDBADDMEMBER(&s, h, id, c.lpOwner, 1);
    reloadBlocks();
    if (s) {
      // Undo the registrations made so far.
      for (DWORD made : done) CDBREMOVEMEMBER(made, c.lpOwner, nullptr);
      *st = s;
      return FALSE;
    }
    done.push_back(id);
  }
  return TRUE;
}

}  // extern "C"
