// Printing a page: the damaged levels drawn straight into the printer DC,
// with the printer as the conversion device of the page units, and the
// capabilities of the printer that change how drawing clips.
//
// Invariants: whatever the printout changed (the conversion state, the
// view's pixel size, the DC of the window state, the output flags) is put
// back before IMPRINTDRAWLEVELS returns.
#include <strings.h>

#include <cstring>

#include "platform/user.h"
#include "ql30utl/units.h"
#include "render/drawlevels_internal.h"
#include "render/gobject.h"
#include "render/patterns.h"
#include "render/printconv.h"
#include "store/client.h"

namespace ql::render {
namespace {

constexpr int kEscapeOutlineText = 4099;
constexpr WORD kEscapeOutlineOn = 1;
constexpr char kPostScript[] = "PostScript";

bool escapeSupported(HDC printer, int escape) {
  BYTE q[2];
  ql::store16(q, static_cast<WORD>(escape));
  return Escape(printer, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(q), nullptr) > 0;
}

// Levels damaged as a whole get the whole page at the printer's size.
void wholeAtPrinterSize(WORD client) {
  for (int level = 0; level < IM_LEVELS; ++level)
    if (IMLEVELFLAGS* f = levelFlags(client, level); f && f->fAll) wholeLevel(client, level);
}

bool wanted(WORD client, const IMCLIENTREC& c, const IMVIEW& v, int level) {
  auto [first, last] = v.levelRange(level);
  return IMLEVELHASDAMAGE(client, level) || (c.fWholeRepaint && first < last);
}

}  // namespace
}  // namespace ql::render

using namespace ql::render;

extern "C" {

void IMPRINTERCAPS(WORD* flags, HDC printer) {
  *flags = static_cast<WORD>(*flags & ~(IMOUT_CLIPREGIONS | IMOUT_CLIPRECTS | IMOUT_ESCAPEFAILS | IMOUT_POSTSCRIPT));
  *flags |= GetDeviceCaps(printer, CLIPCAPS) == CP_REGION ? IMOUT_CLIPREGIONS : IMOUT_CLIPRECTS;
  if (escapeSupported(printer, GETTECHNOLOGY)) {
    char tech[80] = {};
    Escape(printer, GETTECHNOLOGY, 0, nullptr, tech);
    tech[sizeof tech - 1] = 0;
    if (strcasecmp(tech, kPostScript) == 0) *flags |= IMOUT_POSTSCRIPT;
  }
  if (escapeSupported(printer, kEscapeOutlineText)) {
    BYTE in[2];
    ql::store16(in, kEscapeOutlineOn);
    if (Escape(printer, kEscapeOutlineText, 2, reinterpret_cast<LPCSTR>(in), nullptr) <= 0) *flags |= IMOUT_ESCAPEFAILS;
  }
}

BOOL IMPRINTDRAWLEVELS(IMDRAWREQUEST* req, const RECT*, WORD, WORD) {
  if (!req || !req->hdc) return FALSE;
  const WORD client = req->hClient;
  IMCLIENTREC* cp = clientRec(client);
  IMDISPLAYREC* dp = displayRec(client);
  if (!cp || !cp->view || !dp) return FALSE;
  IMCLIENTREC& c = *cp;
  IMDISPLAYREC& d = *dp;
  IMVIEW& v = *c.view;
  CDBSTATUS st = 0;
  CDBCONTEXT saved;
  CDBSAVECONTEXT(&saved);
  CDBSTATUS sel = 0;
  CDBSELECTCLIENT(&sel, client, 3);
  // 1. The printer is the conversion device; the view takes its pixel size.
  const SHORT cxScreen = v.cxPixels, cyScreen = v.cyPixels;
  BOOL ok = FALSE;
  {
    PrinterConversion metrics(req->hdc);
    v.cxPixels = PXTTOCXT(v.cxPage);
    v.cyPixels = PYTTOCYT(v.cyPage);
    wholeAtPrinterSize(client);
    DCSTATE* printer = DCSTATENEW();
    if (!c.windowDc) c.windowDc = DCSTATENEW();
    // 2. The draw list.
    if (printer && c.windowDc && (!v.fDrawListStale || IMBUILDDRAWLIST(&st, &v))) {
      DCSTATESETDC(printer, req->hdc);
      bool level0Objects = v.iLevelStart[0] >= 0;
      d.fFillOnLevel0 = level0Objects || v.backgroundAlone();
      d.fFillOnLevel1 = !d.fFillOnLevel0;
      // 3. The record fields, and the pending rectangle joins level 0; a
      // failed preparation ends the page.
      if (readyRecordFields(&st, client, c, v)) {
        void* background = drawLayerObject(v, 0);
        void* page = v.backgroundAlone() ? nullptr : drawLayerObject(v, 1);
        // 4. The background level.
        if (IMLEVELHASDAMAGE(client, 0)) {
          IMDRAWLEVELSLICE(&st, background, client, &d, printer, 0, 0, IMDRAW_ORDINARY, d.fFillOnLevel0);
          moveDamage(client, 0, v.backgroundAlone() ? 2 : 1, nullptr);
          IMCLEARDAMAGE(client, 0);
        }
        // 5. The page level.
        if (!v.backgroundAlone() && wanted(client, c, v, 1)) {
          IMDRAWLEVELSLICE(&st, page, client, &d, printer, 1, 1, IMDRAW_ORDINARY, d.fFillOnLevel1);
          moveDamage(client, 1, 2, nullptr);
          IMCLEARDAMAGE(client, 1);
        } else if (v.backgroundAlone()) {
          IMCLEARDAMAGE(client, 1);  // a background alone has no page level
        }
        // 6. The direct levels, with the printer in the window state.
        DCSTATESETDC(c.windowDc, req->hdc);
        if (wanted(client, c, v, 2)) {
          IMDRAWLEVELSLICE(&st, background, client, &d, c.windowDc, 2, 2, IMDRAW_ORDINARY, FALSE);
          moveDamage(client, 2, 3, nullptr);
          IMCLEARDAMAGE(client, 2);
        }
        if (!v.backgroundAlone() && wanted(client, c, v, 3)) {
          IMDRAWLEVELSLICE(&st, page, client, &d, c.windowDc, 3, 3, IMDRAW_ORDINARY, FALSE);
        }
        IMCLEARDAMAGE(client, 3);
        ok = st == 0;
      }
      c.windowDc->hdc = 0;
      printer->hdc = 0;
    }
    if (printer) DCSTATEFREE(printer);
    // 7. Everything back as it was.
    c.shownBook = v.book;
    c.shownPage = v.idPage;
    c.shownBackground = v.idBackground;
    c.fWholeRepaint = 0;
    v.cxPixels = cxScreen;
    v.cyPixels = cyScreen;
  }
  drawingState().outputFlags = 0;
  CDBRESTORECONTEXT(&saved);
  return ok;
}

BOOL IMPRINTDRAWLEVELSPROC(CDBSTATUS* st, IMDRAWREQUEST* request) {
  if (st) *st = 0;
  return IMPRINTDRAWLEVELS(request, nullptr, 0, 0);
}

}  // extern "C"
