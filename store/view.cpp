// The view routines of a client: view a page, its background or nothing,
// and make page and background reference values.
#include "platform/kernel.h"
#include "store/booklist.h"
#include "store/client_internal.h"
#include "store/layer.h"
#include "store/pagelist.h"
#include "store/status.h"
#include "store/hcache.h"

namespace ql::store {

namespace {

CDBCLIENTSTATE& current() { return *clientStateOf(context().hClientState); }

bool hasBook(const CDBCLIENTSTATE& cs) { return (cs.wState & CDBBOOK_MASK) != CDBBOOK_NONE && cs.hBookEntry; }

WORD viewOf(const CDBCLIENTSTATE& cs) { return cs.wState & CDBVIEW_MASK; }

void setView(CDBCLIENTSTATE& cs, WORD view) {
  cs.wState = static_cast<WORD>((cs.wState & ~CDBVIEW_MASK) | view);
}

// The instance when the client was selected by its instance handle, else 0.
WORD selectedInstance() { return context().fIsInstance ? context().hInstance : 0; }

// Drops the old focus, selection and undo log of the client's view.
void dropViewState(WORD instance, WORD clientState) {
  const LayerServices& s = layerServices();
  if (instance && s.focusClear) s.focusClear(instance);
  if (s.selClear) s.selClear(clientState);
  setSelectionList(clientState, 0);
  if (s.undoClear && s.undoClear(clientState)) CDBFATALHERE();
}

void afterViewChange(WORD instance, WORD attach, bool refresh) {
  if (!refresh || !instance) return;
  const LayerServices& s = layerServices();
  if (attach == 2) {
    if (s.resizeClient) s.resizeClient(instance);
  } else {
    if (s.refreshView) s.refreshView(instance);
    CDBNOTIFYINSTANCE(instance, 40, 0, 0, 0);
  }
}

// The selected client views `page` (a page layer holding one use that the
// client takes over). Failure drops that use and leaves the view as it was.
BOOL viewPageLayer(CDBSTATUS* st, WORD page, WORD sel, bool refresh) {
  WORD hcs = context().hClientState;
  WORD instance = selectedInstance();
  const LayerServices& s = layerServices();
  CDBLAYER& l = *layerOf(page);
  WORD bkgnd = l.hBkgndLayer;
  WORD attach = 1;
  if (instance && s.attachView) {
    attach = s.attachView(st, instance, l.hBookEntry, l.idObject, layerOf(bkgnd)->idObject);
    if (!attach) {
      if (!*st) *st = CDBSTATUS_GONE;
      freeLocalBlock(sel);
      CDBRELEASELAYER(page);
      return FALSE;
    }
  }
  CDBCLIENTSTATE& cs = current();
  if (viewOf(cs) != CDBVIEW_NONE) {
    WORD oldPage = cs.hPageLayer;
    dropViewState(instance, hcs);
    cs.hPageLayer = cs.hBkgndLayer = 0;
    if (oldPage) CDBRELEASELAYER(oldPage);
    HCACHEPURGE();  // cached handlers may belong to the layers let go
  }
  CDBCLIENTSTATE& now = current();
  setSelectionList(hcs, sel);
  now.hPageLayer = page;
  now.hBkgndLayer = bkgnd;
  setView(now, CDBVIEW_PAGE);
  CDBCONTEXT& x = context();
  x.hLayer = page;
  x.fViewBkgnd = 0;
  x.lpPage = layerOf(page)->lpObject;
  x.lpBkgnd = layerOf(bkgnd)->lpObject;
  afterViewChange(instance, attach, refresh);
  return TRUE;
}

// Selects the client and its book; status 19 without one.
bool selectWithBook(CDBSTATUS* st, CDBHANDLE client) {
  if (!CDBSELECTCLIENT(st, client, 1)) return false;
  if (!hasBook(current())) {
    *st = CDBSTATUS_WRONG_STATE;
    return false;
  }
  return true;
}

}  // namespace

}  // namespace ql::store

using namespace ql::store;

extern "C" {

BOOL CDBVIEWPAGE(CDBSTATUS* st, CDBHANDLE client, WORD kind, OBJARG value) {
  *st = 0;
  if (!selectWithBook(st, client)) return FALSE;
  WORD sel = CDBNEWSELLIST(st);
  if (!sel) return FALSE;
  WORD page = CDBFINDLAYER(st, current().hBookEntry, kind, value, 1);
  if (!page) {
    freeLocalBlock(sel);
    return FALSE;
  }
  return viewPageLayer(st, page, sel, true);
}

BOOL CDBVIEWPAGEVALUE(CDBSTATUS* st, CDBHANDLE client, DWORD pageRef, WORD refresh) {
  *st = 0;
  if (!selectWithBook(st, client)) return FALSE;
  WORD page = LOWORD(pageRef);
  CDBLAYER* l = HIWORD(pageRef) == CDBPAGEREF_TAG ? layerOf(page) : nullptr;
  if (!l || !l->isPage() || l->hBookEntry != current().hBookEntry) {
    *st = CDBSTATUS_NO_SUCH_PAGE;
    return FALSE;
  }
  WORD sel = CDBNEWSELLIST(st);
  if (!sel) return FALSE;
  CDBADDREFLAYER(page);
  if (!CDBLOADLAYER(st, page, 1)) {
    CDBRELEASELAYER(page);
    freeLocalBlock(sel);
    return FALSE;
  }
  return viewPageLayer(st, page, sel, refresh != 0);
}

BOOL CDBVIEWBKGND(CDBSTATUS* st, CDBHANDLE client) {
  *st = 0;
  if (!selectWithBook(st, client)) return FALSE;
  CDBCLIENTSTATE& cs = current();
  if (viewOf(cs) != CDBVIEW_PAGE) {
    *st = CDBSTATUS_WRONG_STATE;
    return FALSE;
  }
  WORD hcs = context().hClientState;
  WORD sel = CDBNEWSELLIST(st);
  if (!sel) return FALSE;
  WORD instance = selectedInstance();
  const LayerServices& s = layerServices();
  CDBLAYER* bk = layerOf(cs.hBkgndLayer);
  WORD attach = 1;
  if (instance && s.attachView) {
    attach = s.attachView(st, instance, bk->hBookEntry, 0, bk->idObject);
    if (!attach) {
      if (!*st) *st = CDBSTATUS_GONE;
      freeLocalBlock(sel);
      return FALSE;
    }
  }
  dropViewState(instance, hcs);
  setSelectionList(hcs, sel);
  CDBCLIENTSTATE& now = current();
  setView(now, CDBVIEW_BKGND);
  CDBCONTEXT& x = context();
  x.fViewBkgnd = 1;
  x.hLayer = now.hBkgndLayer;
  afterViewChange(instance, attach, true);
  return TRUE;
}

BOOL CDBVIEWNONE(CDBSTATUS* st, CDBHANDLE client) {
  *st = 0;
  if (!selectWithBook(st, client)) return FALSE;
  CDBCLIENTSTATE& cs = current();
  if ((cs.wState & CDBEDIT_MASK) || viewOf(cs) == CDBVIEW_NONE) {
    *st = CDBSTATUS_WRONG_STATE;
    return FALSE;
  }
  WORD hcs = context().hClientState;
  WORD instance = selectedInstance();
  dropViewState(instance, hcs);
  WORD page = cs.hPageLayer;
  cs.hPageLayer = cs.hBkgndLayer = 0;
  setView(cs, CDBVIEW_NONE);
  CDBCONTEXT& x = context();
  x.hLayer = 0;
  x.fViewBkgnd = 0;
  x.lpPage = x.lpBkgnd = nullptr;
  if (page) CDBRELEASELAYER(page);
  HCACHEPURGE();
  if (instance && layerServices().detachView) layerServices().detachView(instance);
  return TRUE;
}

DWORD CDBCREATEPAGEREF(CDBSTATUS* st, DWORD bookRef, WORD kind, OBJARG value) {
  *st = 0;
  CDBCONTEXT saved;
  CDBSAVECONTEXT(&saved);
  WORD entry = CDBRESOLVEBOOK(st, 2, bookRef);
  WORD page = entry ? CDBFINDLAYER(st, entry, kind, value, 0) : 0;
  CDBRESTORECONTEXT(&saved);
  return page ? MAKELONG(page, CDBPAGEREF_TAG) : CDBNULLREF;
}

DWORD CDBCREATEBKGNDREF(CDBSTATUS* st, DWORD pageRef) {
  *st = 0;
  CDBLAYER* l = HIWORD(pageRef) == CDBPAGEREF_TAG ? layerOf(LOWORD(pageRef)) : nullptr;
  if (!l || !l->isPage() || !CDBCHECKLAYER(st, LOWORD(pageRef))) {
    *st = CDBSTATUS_GONE;
    return CDBNULLREF;
  }
  return CDBMAKELAYERREF(l->hBkgndLayer);
}

}  // extern "C"
