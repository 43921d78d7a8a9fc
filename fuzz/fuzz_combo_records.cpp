// fuzz-libs: ql30bas
// Combo box records and their text and item lists come from book files:
// drawing closed and dropped down, the getters, the setters, clicks, keys and
// the teardown of a damaged combo box must draw nothing or answer a status,
// never crash or reach outside what the record and its links own; so must
// the edit line's text properties that the text engine answers.
//
// Input: a selector byte (bit 0: the text link names the second object, bit
// 1: the item list link does; bit 2 the focus; bit 3 the list dropped), the
// size byte of a second object, that object's bytes, then the record's bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "book_file.h"
#include "graphic_fuzz.h"
#include "platform/surface.h"
#include "ql30utl/units.h"
#include "render/combo.h"
#include "render/classes.h"
#include "render/propids.h"
#include "render/shapes.h"
#include "store/dispatch.h"
#include "store/msgids.h"
#include "store/objfile.h"
#include "store/propids.h"
#include "text/chunks.h"
#include "text/fieldclass.h"

namespace {

constexpr WORD kGetters[] = {GOPROP_BASELINES, GOPROP_BOUNDS,        GOPROP_EXCLUDETAB,   GOPROP_TEXT,
                             GOPROP_EDITABLE,  GOPROP_ENABLED,       GOPROP_SELECTEDITEM, GOPROP_SCROLLABLE,
                             GOPROP_SORTITEMS, GOPROP_DROPDOWNITEMS, GOPROP_LINECOUNT};

void setUp() { qlfuzz::startGraphics(true); }

DWORD send(void* rec, WORD number, OBJARG a, OBJARG b, WORD mode = OBJMODE_MESSAGE) {
  return qlfuzz::sendTo(rec, number, a, b, mode);
}

void exercise(uint8_t* rec, DCSTATE* state, bool focused, bool dropped) {
  namespace c = ql::render::combo;
  IMDRAWREC draw;
  draw.dcstate = state;
  c::setFocusedCombo(focused ? rec : nullptr);
  const POINT inside{20, 20}, below{20, 600};
  if (dropped) COMBOCLICK(rec, inside);
  send(rec, GOMSG_DRAW, reinterpret_cast<OBJARG>(&draw), 0);
  BYTE buf[128];
  for (WORD id : kGetters) {
    std::memset(buf, 0, sizeof buf);
    send(rec, id, reinterpret_cast<OBJARG>(buf), sizeof buf, OBJMODE_GET);
  }
  // The edit line's text properties, through the text engine's stand-in line.
  char line[256] = {};
  send(rec, GOPROP_RICHTEXT, reinterpret_cast<OBJARG>(line), sizeof line, OBJMODE_GET);
  send(rec, GOPROP_BORDERSTYLE, 0, 0, OBJMODE_GET);
  FLDCHUNKARG chunk{3, 1, 2, line, sizeof line, FLDPUT_INTO};
  send(rec, GOPROP_TEXTCHUNK, reinterpret_cast<OBJARG>(&chunk), sizeof chunk, OBJMODE_GET);
  FLDRANGEARG range{1, 3, line, sizeof line, 0x0000FF, TRUE};
  send(rec, GOPROP_RANGETEXT, reinterpret_cast<OBJARG>(&range), sizeof range, OBJMODE_GET);
  send(rec, GOPROP_RANGECOLOR, reinterpret_cast<OBJARG>(&range), sizeof range, OBJMODE_SET);
  char put[] = "put";
  FLDCHUNKARG into{1, 2, 2, put, 3, FLDPUT_AFTER};
  send(rec, GOPROP_TEXTCHUNK, reinterpret_cast<OBJARG>(&into), sizeof into, OBJMODE_SET);
  const char rtf[] = "{\\rtf1{\\fonttbl{\\f0 A;}}\\f0\\fs20\\b x\\par y}";
  send(rec, GOPROP_RICHTEXT, reinterpret_cast<OBJARG>(rtf), sizeof rtf, OBJMODE_SET);
  BOOL chose = FALSE;
  for (WORD key : {COMBOKEY_DOWN, COMBOKEY_UP, COMBOKEY_TOGGLE, COMBOKEY_DOWN, COMBOKEY_ENTER, COMBOKEY_ESCAPE})
    COMBOKEY(rec, key, &chose);
  COMBOCLICK(rec, inside);
  COMBOCLICK(nullptr, below);
  for (DWORD request : {0u, 1u, 2u, 3u}) send(rec, GOMSG_FOCUS, request, 0);
  send(rec, GOMSG_NOTIFY220, 0, 0);
  const char items[] = "b\r\na\nc\n";
  send(rec, GOPROP_DROPDOWNITEMS, reinterpret_cast<OBJARG>(items), sizeof items, OBJMODE_SET);
  send(rec, GOPROP_SORTITEMS, 1, 0, OBJMODE_SET);
  send(rec, GOPROP_SELECTEDITEM, 2, 0, OBJMODE_SET);
  send(rec, GOPROP_EDITABLE, 0, 0, OBJMODE_SET);
  const char text[] = "c";
  send(rec, GOPROP_TEXT, reinterpret_cast<OBJARG>(text), sizeof text, OBJMODE_SET);
  send(rec, GOPROP_LINECOUNT, 2, 0, OBJMODE_SET);
  COMBOCLICK(rec, inside);
  send(rec, GOMSG_DRAW, reinterpret_cast<OBJARG>(&draw), 0);
  COMBOCLOSE();
  send(rec, GOMSG_DESTROY, 0, 0);
  c::resetComboStateForTesting();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  return qlfuzz::withLinkedRecord(data, size, ql::render::combo::kType, [](uint8_t* rec, WORD otherAt, BYTE selector, DCSTATE* state) {
    // Links that name a real object reach the text and graphics readers.
    ql::render::GraphicObjectView v = ql::render::GraphicObjectView::of(rec);
    if (selector & 1) v.setWord(ql::render::combo::kText, otherAt);
    if (selector & 2) v.setWord(ql::render::combo::kList, otherAt);
    v.setWord(ql::render::combo::kFont, 0);  // font entries belong to the book's table
    // The teardown frees what the links name; the record itself goes after.
    exercise(rec, state, (selector & 4) != 0, (selector & 8) != 0);
  });
}
