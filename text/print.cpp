// Drawing a field's whole text into a rectangle of a printer or report page:
// the text is laid out again for that rectangle in the fonts of the current
// conversion device, drawn line by line (or as grey bars when greeked), and
// the field's record and screen line table are put back afterwards.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "ql30utl/units.h"
#include "render/gobject.h"
#include "text/layout.h"
#include "text/lines.h"
#include "text/marks.h"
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

// The fields being printed, from FLDPRINTLAYOUT to FLDPRINTRESTORE, by their
// object id and type (their records may move with their segments meanwhile),
// each with its screen record.
struct Saved {
  DWORD id;
  WORD type;
  std::array<uint8_t, fld::kRecordSize> record;
};
std::vector<Saved> g_printing;

Saved* savedOf(const uint8_t* rec) {
  const DWORD id = load32(rec + ql::render::head::kId);
  const WORD type = load16(rec - 2);
  for (Saved& s : g_printing)
    if (s.id == id && s.type == type) return &s;
  return nullptr;
}

// The text of a line as one TextOut draws it: without its trailing blanks
// and line break; empty when the line needs the walk (runs, tabs,
// justification or special marks).
bool plainLineText(WORD line, std::string* out) {
  FLDCURRENT& c = current();
  if (c.lpRuns || fieldByte(fld::kAlignment) == 3) return false;
  const WORD from = FLDLINESTART(line), to = FLDLINETEXTEND(line);
  const char* t = textBytes();
  out->clear();
  for (WORD i = from; i < to && t; ++i) {
    const BYTE ch = static_cast<BYTE>(t[i]);
    if (ch == '\t' || (ch >= kFirstMark && ch <= kLastMark)) return false;
    out->push_back(static_cast<char>(ch));
  }
  while (!out->empty() && out->back() == ' ') out->pop_back();
  return true;
}

}  // namespace

// One run's piece of a printed line: its font (the conversion device's),
// its colour, opaque unless the field or the output is transparent.
BOOL FLDPRINTRUNCALLBACK(HDC hdc, const Piece& p, int baseline, const RECT& band, bool opaque) {
  if (opaque) {
    COLORREF back = 0;
    FLDTEXTCOLOR(TRUE, FALSE, &back);
    SetBkColor(hdc, textColorRef(hdc, back));
  }
  SetBkMode(hdc, opaque ? OPAQUE : TRANSPARENT);
  return drawPiece(hdc, p, baseline, band, ETO_CLIPPED | (opaque ? ETO_OPAQUE : 0));
}

// A printed line: one TextOut for a plain line that fits its clip, else the
// walk run by run. FALSE with status 72 when the output refuses it.
BOOL FLDDRAWLINETEXT(HDC hdc, WORD line, int y, const FLDDRAWREQUEST* req) {
  FLDCURRENT& c = current();
  const int baseline = y + FLDLINEASCENT(line);
  const int bottom = std::min<int>(y + FLDLINEHEIGHT(line), c.rcText.bottom);
  const RECT band{PXTTOCXT(c.rcText.left), PYTTOCYT(static_cast<SHORT>(y)), PXTTOCXT(c.rcText.right),
                  PYTTOCYT(static_cast<SHORT>(bottom))};
  const bool transparent = (c.lpField[ql::render::head::kFlags] & ql::render::GOF_TRANSPARENT) ||
                           (req && (req->flags & FLDDRAW_TRANSPARENT));
  std::string text;
  if (plainLineText(line, &text)) {
    const StyleFont& f = styleFont(kDefaultStyleHandle);
    HGDIOBJ old = SelectObject(hdc, f.font);
    const int x = PXTTOCXT(static_cast<SHORT>(c.rcText.left + lineStartX(line)));
    const DWORD extent = text.empty() ? 0 : GetTextExtent(hdc, text.data(), static_cast<int>(text.size()));
    const bool fits = x + static_cast<int>(LOWORD(extent)) <= band.right;
    BOOL drawn = TRUE;
    if (fits && !text.empty()) {
      COLORREF colour = 0;
      FLDTEXTCOLOR(FALSE, FALSE, &colour);
      SetTextColor(hdc, textColorRef(hdc, colour));
      SetBkMode(hdc, TRANSPARENT);
      drawn = TextOut(hdc, x, PYTTOCYT(static_cast<SHORT>(baseline - f.ascent)), text.data(), static_cast<int>(text.size()));
    }
    SelectObject(hdc, old);
    if (fits) {
      if (!drawn) c.bStatus = CDBSTATUS_CANNOT_MAKE_FONT;
      return drawn;
    }
  }
  for (const Piece& p : linePieces(line))
    if (!FLDPRINTRUNCALLBACK(hdc, p, baseline, band, !transparent)) {
      c.bStatus = CDBSTATUS_CANNOT_MAKE_FONT;
      return FALSE;
    }
  return TRUE;
}

// Lays a line out again from its start in the current fonts (its width,
// ascent and descent); the breaks of the lines after it are not redone.
BOOL FLDREMEASURELINE(WORD line) {
  if (line >= FLDLINECOUNT()) return FALSE;
  // The break answers -1 for a line that ends the text: measured all the
  // same. A line that cannot break is measured without wrapping, as the
  // layout does; one that still takes no character was not measured.
  const WORD start = FLDLINESTART(line);
  LONG end = FLDBREAKLINE(line, start, wraps() ? TRUE : FALSE);
  if (end == start && wraps()) end = FLDBREAKLINE(line, start, FALSE);
  if (end == -1 || end > start) return TRUE;
  current().bStatus = CDBSTATUS_DAMAGED;
  return FALSE;
}

}  // namespace ql::text

using namespace ql::text;
using ql::load16;
using ql::load32;
using ql::store16;

extern "C" {

LONG FLDPRINTLAYOUT(CDBSTATUS* st, void* object, const FLDDRAWREQUEST* req) {
  if (!req || !object) return -1;
  auto* rec = static_cast<uint8_t*>(object);
  if (!savedOf(rec)) {
    Saved s{load32(rec + ql::render::head::kId), load16(rec - 2), {}};
    std::memcpy(s.record.data(), rec, fld::kRecordSize);
    g_printing.push_back(s);
  } else {
    // Prepared again: the last print layout goes first.
    CDBSTATUS s = 0;
    if (FLDSELECT(&s, rec, FALSE)) {
      freeLineTable();
      FLDRELEASE();
    }
  }
  // The screen's line table stays with the saved record; the print layout
  // gets its own, for the request's rectangle.
  store16(rec + fld::kLines, 0);
  ql::render::GraphicObjectView(rec, fld::kRecordSize, load16(rec - 2)).setRect(ql::render::head::kBounds, req->target);
  rec[fld::kFlagsA] = static_cast<BYTE>((rec[fld::kFlagsA] & ~FLA_LAIDOUT) | FLA_LAYOUTPENDING);
  store16(rec + fld::kFirstLine, 0);
  CDBSTATUS s = 0;
  if (!FLDSELECT(&s, rec, FALSE)) {
    if (st) *st = s;
    FLDPRINTRESTORE(rec);
    return -1;
  }
  FLDCURRENT& c = current();
  const bool onePage = req->flags & FLDDRAW_ONEPAGE;
  if (onePage && fieldByte(fld::kAlignment) == 3) setFieldByte(fld::kAlignment, 0);  // justified prints left
  // The whole text for the rectangle; for one page the first two lines are
  // measured again in the device's fonts.
  BOOL ok = layoutToEnd();
  for (WORD i = 0; ok && onePage && i < 2 && i < FLDLINECOUNT(); ++i) ok = FLDREMEASURELINE(i);
  LONG height = 0;
  for (WORD i = 0, n = FLDLINECOUNT(); ok && i < n; ++i) height += FLDLINEHEIGHT(i);
  if (!ok && st) *st = c.bStatus;
  FLDRELEASE();
  if (!ok) {
    FLDPRINTRESTORE(rec);
    return -1;
  }
  return height;
}

void FLDPRINTRESTORE(void* object) {
  auto* rec = static_cast<uint8_t*>(object);
  Saved* saved = rec ? savedOf(rec) : nullptr;
  if (!saved) return;
  CDBSTATUS s = 0;
  if (FLDSELECT(&s, rec, FALSE)) {
    freeLineTable();  // the print layout's table
    FLDRELEASE();
  }
  std::memcpy(rec, saved->record.data(), fld::kRecordSize);
  g_printing.erase(g_printing.begin() + (saved - g_printing.data()));
}

void FLDPRINTFORGET(void* object) {
  auto* rec = static_cast<uint8_t*>(object);
  if (Saved* saved = rec ? savedOf(rec) : nullptr) g_printing.erase(g_printing.begin() + (saved - g_printing.data()));
}

LONG FLDDRAWTEXT(CDBSTATUS* st, void* object, FLDDRAWREQUEST* req) {
  if (!req || !req->hdc) return -1;
  auto* rec = static_cast<uint8_t*>(object);
  // Prepared by message 0x3040, or prepared and put back here.
  const bool own = savedOf(rec) == nullptr;
  if (own && FLDPRINTLAYOUT(st, rec, req) < 0) return -1;
  LONG next = -1;
  CDBSTATUS s = 0;
  if (!FLDSELECT(&s, rec, FALSE)) {
    if (st) *st = s;
    if (own) FLDPRINTRESTORE(rec);
    return -1;
  }
  FLDCURRENT& c = current();
  if (!layoutToEnd()) {
    if (st) *st = c.bStatus;
  } else {
    const int saveLevel = (req->flags & FLDDRAW_PREPARED) ? 0 : SaveDC(req->hdc);
    if (saveLevel) SetMapMode(req->hdc, MM_TEXT);
    const RECT clip{PXTTOCXT(c.rcText.left), PYTTOCYT(c.rcText.top), PXTTOCXT(c.rcText.right),
                    PYTTOCYT(c.rcText.bottom)};
    const WORD n = FLDLINECOUNT();
    WORD line = req->firstLine < n ? req->firstLine : n;
    int y = c.rcText.top;
    for (; line < n; ++line) {
      const int h = FLDLINEHEIGHT(line);
      if (y + h > c.rcText.bottom && line > req->firstLine) break;
      if (req->flags & FLDDRAW_GREEKED) FLDGREEKLINE(req->hdc, line, y, clip);
      else if (!FLDDRAWLINETEXT(req->hdc, line, y, req)) {
        if (st) *st = c.bStatus;
        break;
      }
      y += h;
      if (isSingleLine()) {
        line = n;
        break;
      }
    }
    next = line < n ? line : -1;
    if (saveLevel) RestoreDC(req->hdc, -1);
  }
  FLDRELEASE();
  if (own) FLDPRINTRESTORE(rec);
  req->firstLine = next < 0 ? 0xFFFF : static_cast<WORD>(next);
  return next;
}

}  // extern "C"
