// The text engine's answers in the level drawing's hook table: the edges of
// a field's text rectangle, put in when the library loads. The drawing asks
// them only of records at least a field's size.
#include "render/texthooks.h"
#include "text/paint.h"

namespace {

struct DrawHooks {
  DrawHooks() {
    ql::render::TextHooks h = ql::render::textHooks();
    h.calcTextLeft = [](void* field) { return FLDCALCTEXTLEFT(field); };
    h.calcTextTop = [](void* field) { return FLDCALCTEXTTOP(field); };
    h.calcTextRight = [](void* field) { return FLDCALCTEXTRIGHT(field); };
    h.calcTextBottom = [](void* field) { return FLDCALCTEXTBOTTOM(field); };
    ql::render::setTextHooks(h);
  }
} g_drawHooks;

}  // namespace
