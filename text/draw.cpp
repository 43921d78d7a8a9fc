// Drawing one laid-out line of the current field: the runs in their fonts
// and colours at the places the text walk measured, the selection and the
// hotword frames.
#include <algorithm>
#include <string>
#include <vector>

#include "ql30utl/units.h"
#include "render/gobject.h"
#include "text/hotwords.h"
#include "text/layout.h"
#include "text/lines.h"
#include "text/marks.h"
#include "text/paint.h"
#include "text/textpic.h"

namespace ql::text {
namespace {

bool g_showFrames = false;
constexpr BYTE kHotwordInverted = 0x02;  // hotword flag bit 1: shown inverted

// The hotwords of a line: inverted over their band when their flag bit 1 is
// set (not when printing), or framed with one-pixel black lines when the
// client shows hotword frames (bars at a hotword's first and last character).
void FLDDRAWHOTWORDFRAME(const DrawTarget& t, WORD line, const RECT& band) {
  FLDCURRENT& c = current();
  const int left = c.rcText.left;
  const WORD start = FLDLINESTART(line), end = FLDLINETEXTEND(line);
  for (WORD i = FLDRUNOFPOS(start), n = FLDRUNCOUNT(); i < n && FLDRUNSTART(i) < std::max<WORD>(end, 1); ++i) {
    const WORD hw = FLDRUNHOTWORD(i);
    if (!hw) continue;
    const WORD from = std::max(FLDRUNSTART(i), start), to = std::min(FLDRUNEND(i), end);
    if (to <= from) continue;
    RECT r{PXTTOCXT(static_cast<SHORT>(left + xOfPosition(line, from))), band.top,
           PXTTOCXT(static_cast<SHORT>(left + xOfPosition(line, to))), band.bottom};
    if (hotwordFlags(hw) & kHotwordInverted) {
      if (!t.printing) PatBlt(t.hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, DSTINVERT);
    } else if (g_showFrames) {
      PatBlt(t.hdc, r.left, r.top, r.right - r.left, 1, BLACKNESS);
      PatBlt(t.hdc, r.left, r.bottom - 1, r.right - r.left, 1, BLACKNESS);
      if (FLDISHOTWORDSTART(from)) PatBlt(t.hdc, r.left, r.top, 1, r.bottom - r.top, BLACKNESS);
      if (FLDISHOTWORDEND(to)) PatBlt(t.hdc, r.right - 1, r.top, 1, r.bottom - r.top, BLACKNESS);
    }
  }
}

}  // namespace

void setShowHotwordFrames(bool on) { g_showFrames = on; }

std::vector<Piece> linePieces(WORD line) {
  std::vector<Piece> pieces;
  walkLine(line, [&](const WalkChar& w) {
    if (w.ch == '\t') {
      if (!pieces.empty()) pieces.back().closed = true;  // a tab ends the piece
      return true;
    }
    if (FLDRUNHASPICTURE(w.run)) {
      // A picture is a piece of its own over its placeholder's cell.
      if (!pieces.empty()) pieces.back().closed = true;
      Piece m{w.run, true, std::string(1, static_cast<char>(w.ch)), {w.x, w.x + w.width}};
      m.picture = FLDRUNPICTURE(w.run);
      pieces.push_back(std::move(m));
      return true;
    }
    if (isMark(w.ch, w.run)) {
      // A mark is a piece of its own: what it shows, spread over its width.
      if (!pieces.empty()) pieces.back().closed = true;
      Piece m{w.run, true, markShown(w.ch), {}, w.ch};
      const StyleFont& f = styleFont(FLDRUNSTYLE(w.run));
      int x = w.x;
      for (unsigned char ch : m.text) {
        m.xs.push_back(x);
        x += f.widths[ch];
        m.xs.push_back(x);
      }
      pieces.push_back(std::move(m));
      return true;
    }
    if (pieces.empty() || pieces.back().closed || pieces.back().run != w.run)
      pieces.push_back(Piece{w.run, false, {}, {}});
    pieces.back().text += static_cast<char>(w.ch);
    pieces.back().xs.push_back(w.x);
    pieces.back().xs.push_back(w.x + w.width);
    return true;
  });
  return pieces;
}

COLORREF pieceColour(const Piece& p) {
  COLORREF colour = 0;
  FLDTEXTCOLOR(FALSE, FALSE, &colour);
  if (FLDRUNHASCOLOR(p.run) && !flagB(FLB_DISABLED)) colour = FLDRUNCOLOR(p.run);
  return colour;
}

BOOL drawPiece(HDC hdc, const Piece& p, int baseline, const RECT& band, UINT options) {
  const int left = current().rcText.left;
  if (p.picture) {
    // Standing on the baseline (less its drop), clipped to the line's band.
    const uint8_t* r = pictureOfRun(p.run);
    const int top = baseline + load16(r + pic::kDrop) - load16(r + pic::kHeight);
    return TEXTPICDRAW(hdc, p.picture, left + p.xs[0], top, &band, FALSE);
  }
  const StyleFont& f = styleFont(FLDRUNSTYLE(p.run));
  SetTextColor(hdc, textColorRef(hdc, pieceColour(p)));
  HGDIOBJ old = SelectObject(hdc, f.font);
  int shift = 0;
  if (f.position == 1) shift = -f.scriptOffset;
  if (f.position == 2) shift = f.scriptOffset;
  const int top = baseline + shift - f.ascent;
  std::vector<int16_t> dx;
  const size_t n = p.text.size();
  for (size_t i = 0; i < n; ++i)
    dx.push_back(static_cast<int16_t>(PXTTOCXT(static_cast<SHORT>(left + p.xs[2 * i + 1])) -
                                      PXTTOCXT(static_cast<SHORT>(left + p.xs[2 * i]))));
  // An opaque piece fills its own cells only (the band between pieces is
  // the line's background already).
  RECT cells = band;
  if (options & ETO_OPAQUE) {
    cells.left = std::max<SHORT>(band.left, PXTTOCXT(static_cast<SHORT>(left + p.xs.front())));
    cells.right = std::min<SHORT>(band.right, PXTTOCXT(static_cast<SHORT>(left + p.xs.back())));
  }
  const BOOL drawn =
      p.mark ? FLDDRAWMARK(hdc, PXTTOCXT(static_cast<SHORT>(left + p.xs[0])), PYTTOCYT(static_cast<SHORT>(top)), p.mark,
                           &cells, (options & ETO_OPAQUE) != 0)
             : ExtTextOut(hdc, PXTTOCXT(static_cast<SHORT>(left + p.xs[0])), PYTTOCYT(static_cast<SHORT>(top)), options,
                          &cells, p.text.data(), static_cast<UINT>(n), dx.data());
  SelectObject(hdc, old);
  return drawn;
}

// One run's piece of a screen line: its font, its colour (the run's or the
// field's), clipped to the line's band.
BOOL FLDDRAWRUNCALLBACK(HDC hdc, const Piece& p, int baseline, const RECT& band) {
  return drawPiece(hdc, p, baseline, band, ETO_CLIPPED);
}

void FLDDRAWLINE(const DrawTarget& t, WORD line, int y) {
  FLDCURRENT& c = current();
  const int left = c.rcText.left;
  const int baseline = y + FLDLINEASCENT(line);
  const int bottom = std::min<int>(y + FLDLINEHEIGHT(line), c.rcText.bottom);
  RECT band{PXTTOCXT(c.rcText.left), PYTTOCYT(static_cast<SHORT>(y)), PXTTOCXT(c.rcText.right),
            PYTTOCYT(static_cast<SHORT>(bottom))};
  SetBkMode(t.hdc, TRANSPARENT);
  for (const Piece& p : linePieces(line))
    if (!FLDDRAWRUNCALLBACK(t.hdc, p, baseline, band)) {
      c.bStatus = CDBSTATUS_CANNOT_MAKE_FONT;  // the field is drawn no further
      return;
    }
  FLDDRAWHOTWORDFRAME(t, line, band);
  // A list's marked line is shown highlighted.
  if (flagB(FLB_LIST) && FLDISLINESELECTED(line) && !t.printing) {
    InvertRect(t.hdc, &band);
    return;
  }
  // The selection of the focused field.
  const EditState& e = editState();
  const WORD start = FLDLINESTART(line), end = FLDLINETEXTEND(line);
  if (c.fFocus && e.anchor != e.caret && !t.printing) {
    const WORD lo = std::max(std::min(e.anchor, e.caret), start), hi = std::min(std::max(e.anchor, e.caret), end);
    if (hi > lo) {
      RECT r{PXTTOCXT(static_cast<SHORT>(left + xOfPosition(line, lo))), band.top,
             PXTTOCXT(static_cast<SHORT>(left + xOfPosition(line, hi))), band.bottom};
      InvertRect(t.hdc, &r);
    }
  }
}

}  // namespace ql::text
