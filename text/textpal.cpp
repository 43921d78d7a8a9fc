// The layer palette and the pictures of field text. The store's palette
// check of a layer's objects asks the text engine whether a field's text
// holds pictures; a layer's palette (on palette displays) takes the colour
// tables of its fields' pictures beside its objects' colours; and when the
// pictures of the current field changed while it was selected (a picture
// run made or unmade, a picture record freed: inserted, replaced, pasted,
// imported, deleted, put over by a script, brought back by undo) the palette
// of the views of its layer is built again once, as the field is released.
//
// Invariants:
// - Nothing here makes a field current or changes the current one: a
//   field's pictures are read from its blocks (`pictureRecordsOf`).
// - Reading a picture's colours reads its resource, which may load other
//   segments: the current field's blocks are resolved again after a rebuild.
// - The mark of a change is set where picture runs are made and records
//   freed (text/textblock.cpp), whichever operation reaches them, and cleared
//   at each release: nested operations rebuild once.
#include <algorithm>
#include <vector>

#include "platform/kernel.h"
#include "render/layerbind.h"
#include "store/layerlist.h"
#include "store/members.h"
#include "store/resmgr.h"
#include "text/field.h"
#include "text/textpic.h"

namespace ql::text {
namespace {

bool fieldHasPictures(void* field) { return !pictureRecordsOf(field).empty(); }

// The colours of the colour tables of the bitmap pictures an object shows:
// a field's, or a page's record-field texts' (the page itself asked). Each
// bitmap of the layer's book is read once however many records name it.
WORD fieldPictureColours(WORD book, void* object, COLORREF* out, WORD max) {
  const uint8_t* base = ql::store::segmentBase(object);
  if (!book || !base) return 0;
  // Only a field or a page shows pictures of text: other objects are not walked.
  const WORD type = load16(static_cast<const uint8_t*>(object) - 2);
  const std::vector<WORD> records = type == kTypeField     ? pictureRecordsOf(object)
                                    : type == OBJTYPE_PAGE ? pagePictureRecordsOf(object)
                                                           : std::vector<WORD>{};
  std::vector<WORD> numbers;
  for (WORD record : records) {
    if (plainObjectSize(object, record) < pic::kSize) continue;
    const uint8_t* r = base + record;
    const WORD number = load16(r + pic::kNumber);
    if (load16(r + pic::kKind) == RES_BITMAP && std::find(numbers.begin(), numbers.end(), number) == numbers.end())
      numbers.push_back(number);
  }
  // Reading the resources may move segments: the records are not read after.
  WORD n = 0;
  for (WORD number : numbers) {
    CDBSTATUS st = 0;
    HGLOBAL h = RESMGREXTRACT(&st, RES_BITMAP, number, book);
    if (!h) continue;
    if (const auto* dib = static_cast<const uint8_t*>(GlobalLock(h))) {
      for (COLORREF c : dibColours(dib, GlobalSize(h)))
        if (n < max) out[n++] = c;
      GlobalUnlock(h);
    }
    GlobalFree(h);
  }
  return n;
}

}  // namespace

void settlePictureChange() {
  FLDCURRENT& c = current();
  const bool changed = c.fPicturesChanged;
  c.fPicturesChanged = false;
  // The owner is the layer whose palette the pictures join: the principal
  // object of a field's segment, the page that holds a record field's text.
  const bool pageText = c.wType == kTypeRecordField && !backgroundMode();
  if (!changed || !c.lpField || (c.wType != kTypeField && !pageText) || !c.lpOwner) return;
  const ql::store::LayerListServices& s = ql::store::layerListServices();
  if (s.rebuildPalette) s.rebuildPalette(s.currentClient ? s.currentClient() : 0, c.lpOwner);
  reloadBlocks();
}

void installPaletteHooks() {
  ql::store::LayerListServices l = ql::store::layerListServices();
  l.fieldHasPictures = fieldHasPictures;
  ql::store::setLayerListServices(l);
  ql::render::LayerBindServices b = ql::render::setLayerBindServices({});
  b.contentColours = fieldPictureColours;
  ql::render::setLayerBindServices(b);
}

}  // namespace ql::text
