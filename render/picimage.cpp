// The image reference of pictures and paint objects: which book resource a
// picture shows. The picture data starts with the resource kind (u16) and
// the stored number (u16: the resource's number plus 1, 0 for none); the
// record holds one use of that resource.
#include "render/create.h"
#include "render/gobject.h"
#include "store/resmgr.h"

namespace {

using namespace ql::render;

constexpr WORD kPaintObject = 21, kPicture = 25;
constexpr WORD kImageKind = part::kPictureData, kImageStored = part::kPictureData + 2;

bool isPicture(WORD type) { return type == kPicture || type == kPaintObject; }

}  // namespace

extern "C" {

BOOL GRAPHICSETIMAGE(CDBSTATUS* st, void* object, WORD kind, WORD stored) {
  *st = 0;
  GraphicObjectView v = object ? GraphicObjectView::of(object) : GraphicObjectView{};
  if (!v.valid() || !isPicture(v.type()) || !v.word(kImageStored)) {
    *st = 54;
    return FALSE;
  }
  HOBJFILE file = OBJGETFILE(st, object);
  if (!file) return FALSE;
  if (stored && !RESMGRADDREF(st, file, kind, stored) && *st) return FALSE;
  const WORD oldKind = *v.word(kImageKind), oldStored = *v.word(kImageStored);
  if (oldStored) {
    CDBSTATUS rs = 0;
    RESMGRRELEASE(&rs, file, oldKind, MAKELONG(0, oldStored));
  }
  GraphicObjectView again = GraphicObjectView::of(object);
  again.setWord(kImageKind, stored ? kind : 0);
  again.setWord(kImageStored, stored);
  OBJTOUCH(object);
  return TRUE;
}

DWORD GRAPHICGETIMAGE(const void* object) {
  GraphicObjectView v = object ? GraphicObjectView::of(const_cast<void*>(object)) : GraphicObjectView{};
  if (!v.valid() || !isPicture(v.type())) return 0;
  const WORD stored = v.word(kImageStored).value_or(0);
  return stored ? MAKELONG(stored, v.word(kImageKind).value_or(0)) : 0;
}

}  // extern "C"
