// What hit testing asks of fields: the hotword under a point of a field or
// record field. Put into the rendering library's hit services when the
// library loads (members already set by someone else are kept).
#include "render/hittest.h"
#include "text/fieldclass.h"
#include "text/hotwords.h"

namespace {

OBJID hotwordUnder(void* field, POINT pt, WORD* type) {
  HOTWORDHIT hit{};
  if (!FLDHITHOTWORD(field, pt, &hit) || !hit.id) return 0;
  *type = hit.kind;
  return hit.id;
}

struct Registration {
  Registration() {
    ql::render::HitServices s = ql::render::setHitServices({});
    if (!s.hotwordAt) s.hotwordAt = hotwordUnder;
    ql::render::setHitServices(s);
  }
} g_registration;

}  // namespace
