// Drawing a field's whole text into a rectangle of a printer or report page:
// the text is laid out again for that rectangle in the fonts of the current
// conversion device, drawn line by line (or as grey bars when greeked), and
// the field's record and screen line table are put back afterwards.
#include <cstring>

#include "platform/kernel.h"
#include "ql30utl/units.h"
#include "render/gobject.h"
#include "text/layout.h"
#include "text/lines.h"
#include "text/paint.h"
#include "text/print.h"

namespace ql::text {
namespace {

constexpr BYTE kUpperBar = 5;  // capitals: four fifths of the ascent high

// One line as bars: every character but blanks, tabs and line ends.
void FLDGREEKLINE(HDC dc, WORD line, int y, const RECT& clip) {
  FLDCURRENT& c = current();
  const int asc = FLDLINEASCENT(line);
  const int baseline = y + asc;
  HBRUSH black = CreateSolidBrush(0);
  walkLine(line, [&](const WalkChar& w) {
    if (w.ch == ' ' || w.ch == '\t' || w.ch == '\r' || w.ch == '\n') return true;
    const bool upper = w.ch >= 'A' && w.ch <= 'Z';
    const int h = upper ? asc * 4 / kUpperBar : asc / 2;
    const int wide = upper ? w.width * 3 / 4 : w.width * 4 / 5;
    RECT r{PXTTOCXT(static_cast<SHORT>(c.rcText.left + w.x)), PYTTOCYT(static_cast<SHORT>(baseline - h)),
           PXTTOCXT(static_cast<SHORT>(c.rcText.left + w.x + wide)), PYTTOCYT(static_cast<SHORT>(baseline))};
    if (r.right <= clip.left || r.left >= clip.right || r.bottom <= clip.top || r.top >= clip.bottom) return true;
    if (r.right == r.left) r.right = static_cast<SHORT>(r.left + 1);
    FillRect(dc, &r, black);
    return true;
  });
  DeleteObject(black);
}

}  // namespace
}  // namespace ql::text

using namespace ql::text;
using ql::load16;
using ql::store16;

extern "C" {

LONG FLDDRAWTEXT(CDBSTATUS* st, void* object, FLDDRAWREQUEST* req) {
  if (!req || !req->hdc) return -1;
  auto* rec = static_cast<uint8_t*>(object);
  // The screen state that printing must not disturb.
  uint8_t saved[fld::kRecordSize];
  std::memcpy(saved, rec, fld::kRecordSize);
  store16(rec + fld::kLines, 0);
  ql::render::GraphicObjectView(rec, fld::kRecordSize, load16(rec - 2)).setRect(ql::render::head::kBounds, req->target);
  rec[fld::kFlagsA] = static_cast<BYTE>((rec[fld::kFlagsA] & ~FLA_LAIDOUT) | FLA_LAYOUTPENDING);
  store16(rec + fld::kFirstLine, 0);
  LONG next = -1;
  if (!FLDSELECT(st, rec, FALSE)) {
    std::memcpy(rec, saved, fld::kRecordSize);
    return -1;
  }
  FLDCURRENT& c = current();
  const bool onePage = req->flags & FLDDRAW_ONEPAGE;
  if (onePage && fieldByte(fld::kAlignment) == 3) setFieldByte(fld::kAlignment, 0);  // justified prints left
  if (!layoutToEnd()) {
    if (st) *st = c.bStatus;
  } else {
    const int saveLevel = (req->flags & FLDDRAW_PREPARED) ? 0 : SaveDC(req->hdc);
    if (saveLevel) SetMapMode(req->hdc, MM_TEXT);
    const RECT clip{PXTTOCXT(c.rcText.left), PYTTOCYT(c.rcText.top), PXTTOCXT(c.rcText.right),
                    PYTTOCYT(c.rcText.bottom)};
    DrawTarget t{req->hdc, true};
    const WORD n = FLDLINECOUNT();
    WORD line = req->firstLine < n ? req->firstLine : n;
    int y = c.rcText.top;
    for (; line < n; ++line) {
      const int h = FLDLINEHEIGHT(line);
      if (y + h > c.rcText.bottom && line > req->firstLine) break;
      if (req->flags & FLDDRAW_GREEKED) FLDGREEKLINE(req->hdc, line, y, clip);
      else FLDDRAWLINE(t, line, y);
      y += h;
      if (isSingleLine()) {
        line = n;
        break;
      }
    }
    next = line < n ? line : -1;
    if (saveLevel) RestoreDC(req->hdc, -1);
  }
  // Put the screen's layout back.
  freeLineTable();
  FLDRELEASE();
  std::memcpy(rec, saved, fld::kRecordSize);
  req->firstLine = next < 0 ? 0xFFFF : static_cast<WORD>(next);
  return next;
}

}  // extern "C"
