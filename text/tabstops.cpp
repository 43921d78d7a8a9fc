// Tab stops of the current field: every multiple of the tab spacing (720
// page units when the field names none), half as far apart in centred and
// right-aligned text; with decimal tabs the text after a tab is placed so
// that its decimal separator (or, without one, its end) stands at the stop.
// The separator is the one the reader gives the display of the current
// client (its international setting), '.' when it gives none.
#include "render/display.h"
#include "store/client.h"
#include "text/layout.h"
#include "text/marks.h"

namespace ql::text {
namespace {

constexpr SHORT kDefaultTabSpacing = 720;
constexpr BYTE kAlignRight = 1, kAlignCentre = 2;
constexpr BYTE kDecimalTabs = 0x40;  // tab type 1 in the field's text-flag byte
constexpr char kDefaultSeparator = '.';

char decimalSeparator() {
  const IMCLIENTREC* c = ql::render::clientRec(ql::store::context().hInstance);
  return c && c->bShownExtra ? static_cast<char>(c->bShownExtra) : kDefaultSeparator;
}

int tabSpacing() {
  int sp = static_cast<SHORT>(fieldWord(fld::kTabSpacing));
  if (sp <= 0) sp = kDefaultTabSpacing;
  const BYTE align = fieldByte(fld::kAlignment);
  if (wraps() && (align == kAlignRight || align == kAlignCentre) && sp > 1) sp /= 2;
  return sp;
}

// The width of the text after a tab up to its decimal separator, or up to
// the next tab or line end when it has none.
int widthBeforeSeparator(WORD tab) {
  const char* t = textBytes();
  const char separator = decimalSeparator();
  int width = 0;
  for (WORD p = static_cast<WORD>(tab + 1), n = current().wTextLength; t && p < n; ++p) {
    const char ch = t[p];
    if (ch == separator || ch == '\t' || ch == '\r' || ch == '\n') break;
    const WORD r = FLDRUNOFPOS(p);
    width += glyphWidth(styleFont(FLDRUNSTYLE(r)), static_cast<BYTE>(ch), r);
  }
  return width;
}

}  // namespace

SHORT tabAdvanceAt(int x, int position) {
  const int sp = tabSpacing();
  if (x < 0) x = 0;
  int stop = (x / sp + 1) * sp;
  if (position >= 0 && (fieldByte(fld::kFlagsB) & FLB_TABTYPE) == kDecimalTabs) {
    // The next stop at which the text up to the separator still fits after x.
    const int target = x + widthBeforeSeparator(static_cast<WORD>(position));
    if (stop < target) stop = (target + sp - 1) / sp * sp;
    return static_cast<SHORT>(stop - target);
  }
  return static_cast<SHORT>(stop - x);
}

SHORT tabAdvance(int x) { return tabAdvanceAt(x, -1); }

}  // namespace ql::text

extern "C" SHORT FLDTABWIDTH(SHORT x, SHORT position) { return ql::text::tabAdvanceAt(x, position); }
