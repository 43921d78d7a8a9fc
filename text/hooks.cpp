// What the level drawing and hit testing ask of the text engine: the text
// rectangle's edges, readying record fields for the page being drawn, the
// hotword under a point and the text bits of a field (editable: neither
// activated, disabled nor a list; style bit 1: no wrap), and for the layer
// classes the freeing of a deleted page's record-field texts; for the focus
// code the caret of the focused field; for the combo box its edit line's
// text properties. Filled when the library loads.
#include "ql30utl/units.h"
#include "render/focus.h"
#include "render/hittest.h"
#include "render/texthooks.h"
#include "store/layerclass.h"
#include "store/pagelist.h"
#include "text/caret.h"
#include "text/comboline.h"
#include "text/fieldclass.h"
#include "text/field.h"
#include "text/paint.h"
#include "text/textpic.h"

namespace ql::text {
namespace {

// The drawing readies the background's record fields for its page: their
// texts are the page's, and a background drawn alone shows none.
void prepareRecordFields(CDBSTATUS* st, void* /*background*/, void* page, WORD /*textList*/, BOOL backgroundAlone) {
  *st = 0;
  setRecordFieldPage(backgroundAlone ? nullptr : page);
  setNoRecordPage(backgroundAlone != FALSE);
}

SHORT left(void* f) { return FLDCALCTEXTLEFT(f); }
SHORT top(void* f) { return FLDCALCTEXTTOP(f); }
SHORT right(void* f) { return FLDCALCTEXTRIGHT(f); }
SHORT bottom(void* f) { return FLDCALCTEXTBOTTOM(f); }

OBJID hotwordAt(void* field, POINT pt, WORD* type) {
  const WORD t = load16(static_cast<uint8_t*>(field) - 2);
  if (t != kTypeField && t != kTypeRecordField) return 0;
  HOTWORDHIT hit{};
  if (!FLDHITHOTWORD(field, pt, &hit)) return 0;
  if (type) *type = hit.kind;
  return hit.id;
}

WORD textBits(const void* field) {
  const auto* f = static_cast<const uint8_t*>(field);
  const WORD t = load16(f - 2);
  if ((t != kTypeField && t != kTypeRecordField) || ql::store::objectRoom(f) < fld::kRecordSize) return 0;
  const BYTE a = f[fld::kFlagsA], b = f[fld::kFlagsB];
  WORD bits = 0;
  if (!(a & FLA_ACTIVATED) && !(b & (FLB_DISABLED | FLB_LIST))) bits |= HIT_EDITABLE;
  if (b & FLB_NOWRAP) bits |= HIT_TEXTSTYLE1;
  return bits;
}

// The caret of the focused field in client pixels: its insertion point,
// read with the field current (unless another field is current just now).
bool caretRect(WORD, void* object, RECT* out) {
  if (!object || object != focusField()) return false;
  RECT r{};
  BOOL shown = FALSE;
  if (current().lpField == object) {
    shown = FLDCARETRECT(&r);
  } else if (!current().lpField) {
    CDBSTATUS st = 0;
    if (FLDSELECT(&st, object, TRUE)) {
      shown = FLDCARETRECT(&r);
      FLDRELEASE();
    }
  }
  if (!shown) return false;
  *out = RECT{PXTTOCXT(static_cast<SHORT>(r.left)), PYTTOCYT(static_cast<SHORT>(r.top)),
              PXTTOCXT(static_cast<SHORT>(r.right)), PYTTOCYT(static_cast<SHORT>(r.bottom))};
  return true;
}

}  // namespace

void installHooks() {
  ql::render::setTextHooks(ql::render::TextHooks{prepareRecordFields, left, top, right, bottom});
  ql::render::HitServices h = ql::render::setHitServices(ql::render::HitServices{});
  h.hotwordAt = hotwordAt;
  h.textBits = textBits;
  ql::render::setHitServices(h);
  ql::store::LayerClassServices l = ql::store::setLayerClassServices({});
  l.freeTextRecord = freeRecordFieldText;
  ql::store::setLayerClassServices(l);
  ql::render::FocusServices f = ql::render::setFocusServices({});
  if (!f.caretRect) f.caretRect = caretRect;
  ql::render::setFocusServices(f);
  installComboLine();
  installPaletteHooks();
}

}  // namespace ql::text
