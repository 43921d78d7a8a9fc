// How the reader has its page painted: the page painter (replaceable by the
// drawing side's own), and the record of every area repainted for a draw
// request.
#include "reader/shell.h"
#include "render/display.h"
#include "render/drawlevels.h"

namespace {

constexpr CDBSTATUS kStatusNoDisplay = CDBSTATUS_WRONG_STATE;

// The default painter: the drawing side paints the client's page area
// (from its images when they are current, else by drawing the levels). A
// client that shows nothing yet has nothing to paint.
BOOL paintClient(CDBSTATUS* st, CDBHANDLE client, const RECT* pageRect, HDC hdc) {
  CDBPAINTCLIENT(st, client, pageRect, hdc, 0, 0);
  if (*st == kStatusNoDisplay) *st = 0;
  return *st == 0;
}

ql::reader::PagePainter g_painter = paintClient;
ql::reader::RepaintObserver g_observer = nullptr;

}  // namespace

namespace ql::reader {

PagePainter setPagePainter(PagePainter painter) {
  PagePainter old = g_painter;
  g_painter = painter ? painter : paintClient;
  return old;
}

BOOL paintPage(CDBSTATUS* st, CDBHANDLE client, const RECT* pageRect, HDC hdc) {
  return g_painter(st, client, pageRect, hdc);
}

void noteRepaint(const RECT& area) {
  if (g_observer) g_observer(area);
}

RepaintObserver setRepaintObserver(RepaintObserver observer) {
  RepaintObserver old = g_observer;
  g_observer = observer;
  return old;
}

}  // namespace ql::reader
