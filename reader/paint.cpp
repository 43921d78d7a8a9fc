// How the reader has its page painted: the page painter (replaceable by the
// drawing side's own), and the record of every area repainted for a draw
// request.
#include "reader/shell.h"
#include "render/display.h"

namespace {

// The default painter: the area becomes damage of every level, and the
// display redraws it through its drawing procedure into the given context
// (notification 44 brings the request back to the shell).
BOOL damageAndRedraw(CDBSTATUS* st, CDBHANDLE client, const RECT* pageRect, HDC hdc) {
  *st = 0;
  if (!ql::render::clientRec(client) || !ql::render::clientRec(client)->view) return TRUE;
  for (int level = 0; level < IM_LEVELS; ++level) IMDAMAGERECT(client, level, pageRect);
  IMREDRAWDAMAGE(client, hdc);
  return TRUE;
}

ql::reader::PagePainter g_painter = damageAndRedraw;
ql::reader::RepaintObserver g_observer = nullptr;

}  // namespace

namespace ql::reader {

PagePainter setPagePainter(PagePainter painter) {
  PagePainter old = g_painter;
  g_painter = painter ? painter : damageAndRedraw;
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
