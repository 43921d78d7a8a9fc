// The paragraph format block and the indents list (see paraformat.h).
#include "text/paraformat.h"

#include "values/list.h"
#include "values/typecode.h"

namespace ql::text {
namespace {

// Moves the current field's paragraph settings between its record and either a packed byte block
// or a three-number script list. Both setters check their input before the first write, so a
// refused call leaves the field unchanged, and both finish by marking the layout pending.
constexpr WORD kTypeLong = 2;   // the values library's 32-bit integer
constexpr WORD kErrClass = 3;   // a script error of the value given
constexpr BYTE kMaxAlignment = 3, kMaxSpacing = 2;
// List order, shared by getter and setter; the block instead starts with left and right.
constexpr WORD kIndentWords[] = {fld::kFirstIndent, fld::kLeftIndent, fld::kRightIndent};

}  // namespace
}  // namespace ql::text

using namespace ql::text;
using ql::load16;
using ql::store16;

extern "C" {

void FLDGETPARAFORMAT(BYTE* block) {
  store16(block + para::kLeft, fieldWord(fld::kLeftIndent));
  store16(block + para::kRight, fieldWord(fld::kRightIndent));
  store16(block + para::kFirst, fieldWord(fld::kFirstIndent));
  // Any non-zero tab type reads as decimal tabs; the setter stores just 0x40 for it.
  const BYTE tabType = static_cast<BYTE>((fieldByte(fld::kFlagsB) & FLB_TABTYPE) >> 6);
  block[para::kFlags] = static_cast<BYTE>((fieldByte(fld::kAlignment) & para::kAlignMask) |
                                          ((fieldByte(fld::kSpacing) << para::kSpacingShift) & para::kSpacingMask) |
                                          (tabType ? para::kDecimalTabs : 0));
  store16(block + para::kTabSpacing, fieldWord(fld::kTabSpacing));
}

BOOL FLDSETPARAFORMAT(const BYTE* block) {
  FLDCURRENT& c = current();
  const BYTE flags = block[para::kFlags];
  BYTE align = flags & para::kAlignMask;
  // Flags 0x16 give alignment 2, spacing 1 and decimal tabs.
  const BYTE spacing = static_cast<BYTE>((flags & para::kSpacingMask) >> para::kSpacingShift);
  const SHORT tab = static_cast<SHORT>(load16(block + para::kTabSpacing));
  // Spacing 3 fits its two bits but is refused, as is a tab spacing from 0x8000 up, which reads as
  // negative.
  if (align > kMaxAlignment || spacing > kMaxSpacing || tab < 0) {
    c.bStatus = CDBSTATUS_BAD_VALUE;
    return FALSE;
  }
  if (flagB(FLB_NOWRAP)) align = 0;
  setFieldWord(fld::kLeftIndent, load16(block + para::kLeft));
  setFieldWord(fld::kRightIndent, load16(block + para::kRight));
  setFieldWord(fld::kFirstIndent, load16(block + para::kFirst));
  setFieldByte(fld::kAlignment, align);
  setFieldByte(fld::kSpacing, spacing);
  const BYTE b = static_cast<BYTE>((fieldByte(fld::kFlagsB) & ~FLB_TABTYPE) | ((flags & para::kDecimalTabs) ? 0x40 : 0));
  setFieldByte(fld::kFlagsB, b);
  // Zero keeps the field's present tab spacing.
  if (tab) setFieldWord(fld::kTabSpacing, static_cast<WORD>(tab));
  markLayoutPending();
  return TRUE;
}

BOOL FLDGETINDENTS(PLCONTEXT* ctx, VALUE* out) {
  VALUE list = 0;
  if (!VALUENEWSTACK(ctx, &list, 3)) return FALSE;
  // The SHORT cast keeps the sign: a stored 0xFFF6 is listed as -10.
  for (UINT i = 0; i < 3; ++i)
    if (!STACKSETELEMENT(ctx, list, i, VALUEFROMINT(static_cast<SHORT>(fieldWord(kIndentWords[i]))))) return FALSE;
  *out = list;
  return TRUE;
}

BOOL FLDSETINDENTS(PLCONTEXT* ctx, VALUE list) {
  LONG v[3] = {};
  bool ok = STACKGETSIZE(ctx, list) == 3;
  for (UINT i = 0; ok && i < 3; ++i) {
    VALUE e = 0;
    // The range check lets the later cast to WORD keep the value; 40000 would otherwise wrap to
    // -25536.
    ok = STACKELEMENT(ctx, &e, list, i) && VALUEASC(ctx, kTypeLong, &v[i], e) && v[i] >= -0x8000 && v[i] <= 0x7FFF;
  }
  if (!ok) {
    CDBRESETPLERR(ctx);
    CDBSETPLERR(ctx, kErrClass, kErrIndentsList, 0);
    return FALSE;
  }
  for (UINT i = 0; i < 3; ++i) setFieldWord(kIndentWords[i], static_cast<WORD>(v[i]));
  markLayoutPending();
  return TRUE;
}

}  // extern "C"
