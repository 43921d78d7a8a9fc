// fuzz-libs: ql30bas
// Button records, their caption texts and graphics records come from book
// files: drawing, the caption layout, the getters, the setters and the
// teardown of a damaged button must draw nothing or answer a status, never
// crash or reach outside what the record and its links own.
//
// Input: a selector byte (bit 0: the caption link names the second object,
// bit 1: the graphics link does; bits 2-3 a focus ring), the size byte of a
// second object, that object's bytes, then the record's bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "book_file.h"
#include "graphic_fuzz.h"
#include "platform/surface.h"
#include "ql30utl/units.h"
#include "render/button.h"
#include "render/classes.h"
#include "render/propids.h"
#include "render/shapes.h"
#include "store/dispatch.h"
#include "store/msgids.h"
#include "store/objfile.h"
#include "store/propids.h"

namespace {

constexpr WORD kGetters[] = {GOPROP_BORDERSTYLE, GOPROP_CAPTION, GOPROP_CHECKED, GOPROP_EXCLUDETAB, GOPROP_FONTFACE,
                             GOPROP_FONTSIZE, GOPROP_FONTSTYLE, GOPROP_HIGHLIGHT, GOPROP_INVERT, GOPROP_TEXTOVERFLOW,
                             GOPROP_VIEWERCAPTION, GOPROP_ENABLED, GOPROP_NORMALGRAPHIC, GOPROP_INVERTGRAPHIC,
                             GOPROP_DISABLEDGRAPHIC, GOPROP_STRETCHGRAPHIC, GOPROP_CHECKEDGRAPHIC,
                             GOPROP_CAPTIONPOSITION, GOPROP_BUTTONGRAPHICSRECORD, GOPROP_STYLELIST, GOPROP_TOGGLE,
                             GOPROP_USEWINDOWSCOLORS, GOPROP_TEXTUNDERFLOW};

void setUp() { qlfuzz::startGraphics(true); }

DWORD send(void* rec, WORD number, OBJARG a, OBJARG b, WORD mode = OBJMODE_MESSAGE) {
  return qlfuzz::sendTo(rec, number, a, b, mode);
}

void exercise(uint8_t* rec, DCSTATE* state, bool focused) {
  IMDRAWREC draw;
  draw.dcstate = state;
  ql::render::btn::setFocusedButton(focused ? rec : nullptr);
  send(rec, GOMSG_DRAW, reinterpret_cast<OBJARG>(&draw), 0);
  BYTE buf[128];
  for (WORD id : kGetters) {
    std::memset(buf, 0, sizeof buf);
    send(rec, id, reinterpret_cast<OBJARG>(buf), sizeof buf, OBJMODE_GET);
  }
  for (DWORD request : {0u, 1u, 2u, 5u}) send(rec, GOMSG_FOCUS, request, 0);
  send(rec, GOMSG_BROADCAST, 1, 1);
  send(rec, GOMSG_BINDGDI, 7, 0);
  send(rec, GOMSG_NOTIFY220, 0, 0);
  send(rec, GOPROP_CHECKED, 1, 0, OBJMODE_SET);
  send(rec, GOPROP_TOGGLE, 0, 0, OBJMODE_SET);
  send(rec, GOPROP_PRESS, 1, 0, OBJMODE_SET);
  send(rec, GOPROP_CAPTIONPOSITION, 5, 0, OBJMODE_SET);
  send(rec, GOPROP_BORDERSTYLE, 10, 0, OBJMODE_SET);
  const char caption[] = "&Fuzzed caption";
  send(rec, GOPROP_CAPTION, reinterpret_cast<OBJARG>(caption), sizeof caption, OBJMODE_SET);
  send(rec, GOMSG_DRAW, reinterpret_cast<OBJARG>(&draw), 0);
  ql::render::btn::setFocusedButton(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  return qlfuzz::withLinkedRecord(data, size, ql::render::btn::kType, [](uint8_t* rec, WORD otherAt, BYTE selector, DCSTATE* state) {
    // Links that name a real object reach the text and graphics readers.
    ql::render::GraphicObjectView v = ql::render::GraphicObjectView::of(rec);
    if (selector & 1) v.setWord(ql::render::btn::kCaption, otherAt);
    if (selector & 2) v.setWord(ql::render::btn::kGraphics, otherAt);
    v.setWord(ql::render::btn::kFont, 0);  // font entries belong to the book's table
    exercise(rec, state, (selector & 0x0C) != 0);
  });
}
