// Views, draw lists and off-screen images of the clients' displays.
#include "render/display.h"
#include "render/focus.h"
#include "render/imagestore.h"
#include "render/fontcache.h"
#include "render/layerbind.h"
#include "render/select.h"

#include <algorithm>
#include <map>
#include <memory>

#include "ql30utl/units.h"
#include "store/layer.h"
#include "store/status.h"

namespace ql::render {
namespace {

// Shares pages between client instances: a counted view holds page size and draw list, a client
// record binds an instance to its view, and a display record holds the composed images.
// IMATTACHVIEW binds a client and marks it for a whole repaint. IMREFRESHVIEW then rebuilds a
// stale draw list, readies the images and synchronises the screens, and IMDETACHVIEW lets
// everything go. The entry points reach their records through clientRec and displayRec, which
// notice a reused handle by its stamp. All of it lives in this one static State, and
// IMINSTALLDISPLAY hooks the routines into the store.
struct State {
  DisplayServices services{};
  std::vector<IMVIEW*> views;              // the view table, at most 32
  // Map nodes do not move on insertion, so a pointer from clientRec outlives the adding of other
  // clients; IMATTACHVIEW relies on this while it calls on.
  std::map<WORD, IMCLIENTREC> clients;     // by instance handle
  std::map<WORD, IMDISPLAYREC> displays;   // by the store's display handle
};
State& S() {
  static State s;
  return s;
}

constexpr WORD kGroup = 11;
constexpr int kMaxGroupDepth = 16;
// In bytes: a block up to this much larger than needed is kept. With 120 bytes needed, blocks of
// 120 to 376 bytes are reused.
constexpr DWORD kListSlack = 256;

CDBINSTANCE* inst(WORD client) { return ql::store::instanceOf(client); }

// Gives an upper bound for one pass of appendPass: groups and hidden objects are counted too,
// although they add no entry. Both stop at the same depth, so the bound covers whatever appendPass
// can reach.
size_t countObjects(const std::vector<IMDRAWOBJECT>& objs, int depth = 0) {
  size_t n = objs.size();
  if (depth < kMaxGroupDepth)
    for (const IMDRAWOBJECT& o : objs) n += countObjects(o.members, depth + 1);
  return n;
}

// Pass 0 collects the composed objects, pass 1 the direct ones. Entries keep table order, with a
// group's members standing where the group stands.
void appendPass(std::vector<WORD>& list, const std::vector<IMDRAWOBJECT>& objs, int pass, int depth) {
  for (const IMDRAWOBJECT& o : objs) {
    if (o.type == kGroup) {
      // A group is drawn through its members; nesting deeper than a book
      // can make is damaged data and goes no further.
      if (depth < kMaxGroupDepth) appendPass(list, o.members, pass, depth + 1);
      continue;
    }
    // Objects without bit 0x01 enter neither pass. The test comes after the group branch, so a
    // group's own flag does not hide its members.
    if (!(o.flags & 0x01)) continue;
    bool direct = (o.flags & 0x20) != 0;
    bool in = direct == (pass == 1);
    // Such a text object without bit 0x20 is listed in both passes, which is why IMBUILDDRAWLIST
    // reserves two entries per object.
    if (pass == 1 && o.text && (o.textBits & 0x04)) in = true;
    if (in) list.push_back(o.offset);
  }
}

void freeSlot(IMDISPLAYREC& d, int i) {
  IMIMAGESLOT& s = d.slot[i];
  if (!s.dc && !s.bitmap) return;
  if (s.dc) {
    // GDI does not delete a bitmap that is still selected into a DC, so the previous one goes back
    // in before the DC state and the bitmap are freed.
    if (s.dc->hdc && s.previous) SelectObject(s.dc->hdc, s.previous);
    DCSTATEFREE(s.dc);
  }
  if (s.bitmap) DeleteObject(s.bitmap);
  s = IMIMAGESLOT{};
  (i == 0 ? d.fSlot0Changed : d.fSlot1Changed) = 1;
}

void freeSlots(IMDISPLAYREC& d) {
  freeSlot(d, 1);
  freeSlot(d, 0);
}

// The caller owns the returned bitmap; 0 means failure. The colour bitmap is made against a screen
// DC because a fresh memory DC holds a 1x1 monochrome bitmap, and compatibility with that would
// give a monochrome image.
HBITMAP makeBitmap(int cx, int cy, bool colour) {
  if (S().services.makeBitmap) return S().services.makeBitmap(cx, cy, colour);
  if (!colour) return CreateBitmap(cx, cy, 1, 1, nullptr);
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  if (!screen) return 0;
  HBITMAP b = CreateCompatibleBitmap(screen, cx, cy);
  DeleteDC(screen);
  return b;
}

// Fills an empty slot: the old contents are overwritten, not freed, so freeSlots has to run first.
// On failure the slot stays as it was and nothing is left allocated.
bool makeSlot(IMDISPLAYREC& d, int i, SHORT cx, SHORT cy) {
  bool colour = ql::store::startState().colourDisplay || !ql::store::startState().initialised;
  // A bitmap is at least 1x1, but the slot records the size asked for. A request for 0x0 thus
  // still compares equal in makeImages and does not cause a remake each time.
  HBITMAP b = makeBitmap(std::max<int>(cx, 1), std::max<int>(cy, 1), colour);
  if (!b) return false;
  DCSTATE* dc = DCSTATECREATE();
  if (!dc) {
    DeleteObject(b);
    return false;
  }
  IMIMAGESLOT& s = d.slot[i];
  s.dc = dc;
  s.bitmap = b;
  // Kept so that freeSlot can take our bitmap out of the DC again.
  s.previous = static_cast<HBITMAP>(SelectObject(dc->hdc, b));
  s.cx = cx;
  s.cy = cy;
  s.cxPage = CXTTOPXT(cx);
  s.cyPage = CYTTOPYT(cy);
  (i == 0 ? d.fSlot0Changed : d.fSlot1Changed) = 1;
  return true;
}

// The largest page of the clients bound to a view (or the client's own).
void imageSize(WORD client, const IMDISPLAYREC& d, SHORT* cx, SHORT* cy) {
  IMCLIENTREC* c = clientRec(client);
  *cx = *cy = 0;
  // A display with its own size follows just this client's view. Otherwise width and height are
  // maximised separately: views of 400x300 and 300x500 give 400x500, and with no bound view the
  // size is 0x0.
  if (d.fOwnSize && c && c->view) {
    *cx = c->view->cxPixels;
    *cy = c->view->cyPixels;
    return;
  }
  for (auto& [h, rec] : S().clients) {
    if (!rec.view) continue;
    *cx = std::max(*cx, rec.view->cxPixels);
    *cy = std::max(*cy, rec.view->cyPixels);
  }
}

void setBackgroundSlot(IMDISPLAYREC& d) {
  // With two images the background has slot 1, with one it shares slot 0; 255 means there is no
  // image to hold it.
  d.iBackgroundSlot = d.bImageState == IMSTATE_TWO ? 1 : d.bImageState == IMSTATE_ONE ? 0 : 255;
}

// Remakes the images when they are missing or do not fit; `exact` after a
// page-size change.
void makeImages(WORD client, IMDISPLAYREC& d, bool exact) {
  SHORT cx, cy;
  imageSize(client, d, &cx, &cy);
  bool remake = d.bImageState == IMSTATE_NOTMADE;
  if (!remake && (d.bImageState == IMSTATE_ONE || d.bImageState == IMSTATE_TWO)) {
    const IMIMAGESLOT& s0 = d.slot[0];
    // Without `exact`, larger images are good enough: 800x600 serves a 640x480 page. With `exact`,
    // any difference in size remakes them.
    remake = exact ? (s0.cx != cx || s0.cy != cy) : (s0.cx < cx || s0.cy < cy);
    if (d.bImageState == IMSTATE_TWO && (d.slot[1].cx < cx || d.slot[1].cy < cy)) remake = true;
  }
  // IMSTATE_NONE also ends here, so a failed or unwanted image is not tried again until something
  // sets the state back to IMSTATE_NOTMADE.
  if (!remake) return;
  d.bPrevImageState = d.bImageState;
  d.bImageState = IMSTATE_NOTMADE;
  d.wBuilt = d.wStored = 0;
  // The old images go before the new ones are made, so both sets never take up memory together.
  freeSlots(d);
  // Failure degrades by steps: without slot 0 the display works with no images, and without slot 1
  // a two-image model runs as IMSTATE_ONE.
  if (d.bMemoryModel == IMMODEL_NONE || !makeSlot(d, 0, cx, cy)) {
    d.bImageState = IMSTATE_NONE;
  } else {
    d.bImageState = IMSTATE_ONE;
    if (d.bMemoryModel == IMMODEL_TWO && makeSlot(d, 1, cx, cy)) d.bImageState = IMSTATE_TWO;
  }
  setBackgroundSlot(d);
  // What the images held is gone: both composed levels are drawn again.
  IMDAMAGEALL(client, 0);
  IMDAMAGEALL(client, 1);
}

void deleteView(IMVIEW* v) { delete v; }

}  // namespace

DisplayServices setDisplayServices(const DisplayServices& services) {
  DisplayServices old = S().services;
  S().services = services;
  return old;
}
const DisplayServices& displayServices() { return S().services; }

// The records of an instance or display that the store freed without a
// detach are dropped when their handle comes back for a new one.
IMCLIENTREC* clientRec(WORD client) {
  CDBINSTANCE* i = inst(client);
  if (!i) return nullptr;
  IMCLIENTREC& c = S().clients[client];
  // The handle of one of the instance's damage regions serves as identity. A new record starts
  // with stamp 0, so its first use normally takes the reset branch below, with nothing to release.
  HRGN stamp = i->damage[0].hrgn[1];
  if (c.stamp != stamp) {
    if (c.view) {
      auto& views = S().views;
      auto it = std::find(views.begin(), views.end(), c.view);
      // The reference is dropped by hand: IMVIEWRELEASE calls clientRec, which would re-enter this
      // branch while the stamp still differs. A view no longer in the table is not touched.
      if (it != views.end() && --c.view->cRef == 0) {
        views.erase(it);
        deleteView(c.view);
      }
    }
    if (c.windowDc) {
      // DCSTATEFREE must not find the window's DC in the state, as that DC belongs to the window.
      c.windowDc->hdc = 0;
      DCSTATEFREE(c.windowDc);
    }
    c = IMCLIENTREC{};
    c.stamp = stamp;
  }
  return &c;
}

// Returns the record shared by the clients of one display. An unknown handle or a changed stamp
// frees the old images and starts a fresh record, with the memory model taken from the store; null
// when the client has no display.
IMDISPLAYREC* displayRec(WORD client) {
  CDBINSTANCE* i = inst(client);
  if (!i || !i->hDisplay) return nullptr;
  IMDISPLAY* sd = ql::store::displayOf(i->hDisplay);
  HRGN stamp = sd ? sd->levels[0].hrgn[1] : 0;
  auto it = S().displays.find(i->hDisplay);
  if (it != S().displays.end() && it->second.stamp == stamp) return &it->second;
  IMDISPLAYREC& d = S().displays[i->hDisplay];
  freeSlots(d);
  d = IMDISPLAYREC{};
  d.stamp = stamp;
  if (sd) d.bMemoryModel = sd->bImageModel;
  return &d;
}

const std::vector<IMVIEW*>& viewTable() { return S().views; }

// Views are deleted whatever their count, since the client records pointing at them are cleared as
// well. The installed services stay.
void resetDisplayForTesting() {
  State& s = S();
  for (auto& [h, d] : s.displays) freeSlots(d);
  for (auto& [h, c] : s.clients)
    if (c.windowDc) {
      c.windowDc->hdc = 0;
      DCSTATEFREE(c.windowDc);
    }
  for (IMVIEW* v : s.views) deleteView(v);
  s.views.clear();
  s.clients.clear();
  s.displays.clear();
}

}  // namespace ql::render

using namespace ql::render;

// A level ends where the next non-empty level starts, or at the end of the list. With starts {0,
// -1, 3, 5} and 7 entries, level 0 is [0, 3), level 1 is empty, level 2 is [3, 5) and level 3 is
// [5, 7).
std::pair<size_t, size_t> IMVIEW::levelRange(int level) const {
  if (level < 0 || level >= IM_LEVELS || iLevelStart[level] < 0) return {0, 0};
  size_t first = static_cast<size_t>(iLevelStart[level]);
  size_t last = drawList.size();
  for (int k = level + 1; k < IM_LEVELS; ++k)
    if (iLevelStart[k] >= 0) {
      last = static_cast<size_t>(iLevelStart[k]);
      break;
    }
  return {first, std::max(first, last)};
}


extern "C" {

// Returns a view with one reference added for the caller, who gives it back through IMVIEWRELEASE.
// A match on book, page and background is shared, even when the table is full; only a new view
// needs a free place.
IMVIEW* IMVIEWFIND(CDBSTATUS* st, WORD client, WORD book, OBJID page, OBJID background) {
  State& s = S();
  for (IMVIEW* v : s.views)
    if (v->book == book && v->idPage == page && v->idBackground == background) {
      ++v->cRef;
      return v;
    }
  if (s.views.size() >= IM_MAX_VIEWS) {
    *st = CDBSTATUS_TOO_MANY_VIEWS;
    return nullptr;
  }
  SHORT cx = 0, cy = 0;
  if (!s.services.pageSize || !s.services.pageSize(st, book, background, &cx, &cy)) {
    // The status is not cleared on entry, so the caller has to pass in 0 for this default to
    // apply.
    if (!*st) *st = CDBSTATUS_GONE;
    return nullptr;
  }
  auto* v = new IMVIEW;
  v->cRef = 1;
  v->book = book;
  v->idPage = page;
  v->idBackground = background;
  v->cxPage = cx;
  v->cyPage = cy;
  v->cxPixels = PXTTOCXT(cx);
  v->cyPixels = PYTTOCYT(cy);
  v->bRecordFields = s.services.recordFieldState ? s.services.recordFieldState(book) : 0;
  if (IMCLIENTREC* c = clientRec(client)) {
    // Moving the vector hands over its capacity, and cbDrawList goes with it so that
    // IMBUILDDRAWLIST can judge whether the block fits. The view starts stale, so the empty list
    // gets built at the first refresh.
    v->drawList = std::move(c->keptList);
    v->cbDrawList = c->cbKept;
    c->keptList.clear();
    c->cbKept = 0;
  }
  s.views.push_back(v);
  return v;
}

void IMVIEWRELEASE(WORD client, IMVIEW* view) {
  State& s = S();
  auto it = std::find(s.views.begin(), s.views.end(), view);
  // A view outside the table has already been released for the last time; its count must not be
  // read.
  if (it == s.views.end()) CDBFATALHERE();
  if (--view->cRef) return;
  if (IMCLIENTREC* c = clientRec(client)) {
    // The client keeps the block for the next view it makes.
    c->keptList = std::move(view->drawList);
    c->keptList.clear();
    c->cbKept = view->cbDrawList;
  }
  s.views.erase(it);
  deleteView(view);
}

// Returns 0 on failure, 1 when the pixel size stays the same, and 2 when it changes or the client
// had no view. Nothing is drawn here; the caller refreshes afterwards.
WORD IMATTACHVIEW(CDBSTATUS* st, WORD client, WORD book, OBJID page, OBJID background) {
  IMCLIENTREC* c = clientRec(client);
  if (!c) {
    *st = CDBSTATUS_WRONG_STATE;
    return 0;
  }
  if (!page) page = background;  // a view of the background alone
  // The new view is found before the old one goes, so a failure leaves the
  // client bound as it was.
  IMVIEW* old = c->view;
  // Attaching the view already shown raises its count here and lowers it again when `old` is
  // released, so the count comes out unchanged.
  IMVIEW* v = IMVIEWFIND(st, client, book, page, background);
  if (!v) return 0;
  DCSTATE* dc = DCSTATENEW();
  if (!dc) {
    IMVIEWRELEASE(client, v);
    *st = CDBSTATUS_NO_LOCAL_MEMORY;
    return 0;
  }
  // Worked out before the release below, which may delete `old`.
  WORD result = (!old || old->cxPixels != v->cxPixels || old->cyPixels != v->cyPixels) ? 2 : 1;
  if (old && old != v) ql::render::focusViewChanging(client, *v);  // while the old layers are there
  if (old) IMVIEWRELEASE(client, old);
  if (c->windowDc) {
    c->windowDc->hdc = 0;  // the window's DC is not ours to delete
    DCSTATEFREE(c->windowDc);
  }
  c->windowDc = dc;
  c->view = v;
  c->fWholeRepaint = 1;
  c->fBackgroundView = page == background;
  return result;
}

void IMDETACHVIEW(WORD client) {
  IMCLIENTREC* c = clientRec(client);
  if (!c) return;
  if (c->view) IMVIEWRELEASE(client, c->view);
  c->view = nullptr;
  if (c->windowDc) {
    c->windowDc->hdc = 0;
    DCSTATEFREE(c->windowDc);
    c->windowDc = nullptr;
  }
  IMCLEARDAMAGE(client, 2);
  IMCLEARDAMAGE(client, 3);
  CDBINSTANCE* i = inst(client);
  // A shared display keeps its images and damage, since other clients may still show them. Only a
  // client with a display of its own clears them.
  if (i && (i->fbDisplay & CDBDISP_OWNDISPLAY)) {
    IMCLEARDAMAGE(client, 0);
    IMCLEARDAMAGE(client, 1);
    if (IMDISPLAYREC* d = displayRec(client)) {
      freeSlots(*d);
      // Model and stamp survive the reset: the model is the user's setting for the next attach,
      // and without the stamp displayRec would take the record for a reused handle.
      BYTE model = d->bMemoryModel;
      HRGN stamp = d->stamp;
      *d = IMDISPLAYREC{};
      d->bMemoryModel = model;
      d->stamp = stamp;
    }
  }
  // Dropped after the release above, which may just have parked the view's block here.
  c->keptList = {};
  c->cbKept = 0;
  c->shownBook = 0;
  c->shownPage = c->shownBackground = 0;
}

// Rebuilds the list in level order. A failure leaves the list empty, every level start at -1 and
// the stale flag as it was, so a stale view is tried again at the next refresh.
BOOL IMBUILDDRAWLIST(CDBSTATUS* st, IMVIEW* v) {
  for (SHORT& k : v->iLevelStart) k = -1;
  v->drawList.clear();
  const DisplayServices& sv = S().services;
  std::vector<IMDRAWOBJECT> bk, pg;
  if (sv.layerObjects) {
    if (!sv.layerObjects(st, v->book, v->idBackground, FALSE, &bk)) return FALSE;
    if (!v->backgroundAlone() && !sv.layerObjects(st, v->book, v->idPage, TRUE, &pg)) return FALSE;
  }
  // Two WORD entries, 4 bytes, for each object. Three objects need 12 bytes, reserved below as 6
  // entries.
  DWORD need = static_cast<DWORD>(4 * (countObjects(bk) + countObjects(pg)));
  if (v->cbDrawList < need || v->cbDrawList > need + kListSlack) {
    std::vector<WORD> fresh;
    try {
      fresh.reserve(need / 2);
    } catch (const std::bad_alloc&) {
      v->drawList = {};
      v->cbDrawList = 0;
      *st = CDBSTATUS_NO_MEMORY;
      return FALSE;
    }
    v->drawList.swap(fresh);
    v->cbDrawList = need;
  }
  // Follows level = layer + 2 × direct bit: an odd level takes the page, and level / 2 is the
  // pass. Level 3 is therefore the page's direct objects.
  const std::vector<IMDRAWOBJECT>* layers[IM_LEVELS] = {&bk, &pg, &bk, &pg};
  for (int level = 0; level < IM_LEVELS; ++level) {
    if ((level & 1) && v->backgroundAlone()) continue;
    size_t before = v->drawList.size();
    appendPass(v->drawList, *layers[level], level / 2, 0);
    // An empty level keeps -1, which levelRange relies on to skip it when looking for the end of
    // an earlier level.
    if (v->drawList.size() > before) v->iLevelStart[level] = static_cast<SHORT>(before);
  }
  v->fDrawListStale = 0;
  return TRUE;
}

void IMINVALIDATEDRAWLISTS(void) {
  for (IMVIEW* v : S().views) v->fDrawListStale = 1;
}

// Other views are reached too, since a layer can be shared: a changed background makes the lists
// of all views in the book that use it stale, whatever their page.
void IMMARKLAYERSTALE(WORD client, WORD pageLayer) {
  IMCLIENTREC* c = clientRec(client);
  if (!c || !c->view) return;
  const IMVIEW& mine = *c->view;
  for (IMVIEW* v : S().views) {
    if (v->book != mine.book) continue;
    if (pageLayer ? v->idPage == mine.idPage : v->idBackground == mine.idBackground) v->fDrawListStale = 1;
  }
}

void IMFORGETSHOWNPAGE(WORD book, OBJID page) {
  for (auto& [h, c] : S().clients)
    if (c.shownBook == book && c.shownPage == page) {
      c.shownBook = 0;
      c.shownPage = c.shownBackground = 0;
    }
}

// Coordinates are cut to 16 bits first, so 40000 would be converted as -25536. `out` may be the
// same array as `in`, as each value is read before it is overwritten.
void IMPAGETOPIXELPOINTS(POINT* out, const POINT* in, int count) {
  for (int i = 0; i < count; ++i) {
    out[i].x = PXTTOCXT(static_cast<SHORT>(in[i].x));
    out[i].y = PYTTOCYT(static_cast<SHORT>(in[i].y));
  }
}

// Failing to make images is not an error here: the state becomes IMSTATE_NONE and the result is
// still TRUE. FALSE means only that the client or display record could not be had.
BOOL IMCREATELEVELIMAGES(CDBSTATUS* st, WORD client, WORD mode) {
  IMDISPLAYREC* d = displayRec(client);
  IMCLIENTREC* c = clientRec(client);
  if (!d || !c) {
    *st = CDBSTATUS_WRONG_STATE;
    return FALSE;
  }
  if (mode == 1) {
    makeImages(client, *d, false);
  } else if (mode == 3) {  // after a page-size change
    makeImages(client, *d, true);
  } else if (c->view) {
    // A page change: the images are reused when they still show it, or
    // take the pictures kept in the layers' image stores.
    makeImages(client, *d, false);
    IMVIEW& v = *c->view;
    // The page counts as present only together with its background, because they are composed in
    // the same images.
    bool background = d->imageBook == v.book && d->imageBackground == v.idBackground;
    bool page = background && d->imagePage == v.idPage;
    // A stored picture goes to the window as it is; the direct objects are
    // drawn over it there.
    if (!page && ql::render::imagesFromStores(*c, *d, v, &background, &page)) {
      IMDAMAGEALL(client, 2);
      IMDAMAGEALL(client, 3);
    }
    if (!background) {
      IMDAMAGEALL(client, 0);
    } else if (!page) {
      IMDAMAGEALL(client, 1);
    }
    d->imageBook = v.book;
    d->imageBackground = v.idBackground;
    d->imagePage = v.idPage;
    setBackgroundSlot(*d);
  }
  return TRUE;
}

WORD CDBDISPLAYSTATE(CDBSTATUS* st, WORD client, WORD flags, WORD value) {
  *st = 0;
  CDBINSTANCE* i = inst(client);
  IMCLIENTREC* c = clientRec(client);
  if (!i || !c) {
    *st = CDBSTATUS_WRONG_STATE;
    return 0;
  }
  // Translates the flag byte to the state word: 0x01, 0x02 and 0x04 become 0x02, 0x04 and 0x20. A
  // byte of 0x05 with fNoStore clear reads as 0x22.
  auto state = [&] {
    return static_cast<WORD>(((i->fbDisplay & 0x01) ? 0x02 : 0) | ((i->fbDisplay & 0x02) ? 0x04 : 0) |
                             (c->fNoStore ? 0x08 : 0) | ((i->fbDisplay & 0x04) ? 0x20 : 0));
  };
  WORD before = state();
  if (flags & 0x8000) return before;
  BYTE high = HIBYTE(flags), low = LOBYTE(flags);
  if (high == 0x40) {
    CDBCLIENTSTATE* cs = ql::store::clientStateOf(i->hClientState);
    if (!cs) return 0;
    return c->fBackgroundView || (cs->wState & CDBVIEW_MASK) == CDBVIEW_BKGND ? cs->hBkgndLayer : cs->hPageLayer;
  }
  if (low & 0x10) {
    c->bShownExtra = static_cast<BYTE>(value);
    IMDAMAGEALL(client, 0);
    return 0;
  }
  if (high & 0x02) IMDAMAGEALL(client, 0);
  constexpr WORD kBits = 0x02 | 0x04 | 0x08 | 0x20;
  // From 0x22, flags 0x2004 set a bit and give 0x26, 0x1002 clears one and gives 0x20, and 0x0002
  // replaces the word with 0x02.
  WORD next = high == 0x20 ? (before | (low & kBits)) : high == 0x10 ? (before & ~low) : (low & kBits);
  next &= kBits;
  BYTE fb = static_cast<BYTE>(i->fbDisplay & ~0x07);
  if (next & 0x02) fb |= 0x01;
  if (next & 0x04) fb |= 0x02;
  if (next & 0x20) fb |= 0x04;
  i->fbDisplay = fb;
  c->fNoStore = (next & 0x08) ? 1 : 0;
  const DisplayServices& sv = S().services;
  // Called after the new bits are stored, so the callee can read the new state. Mode 2 is sent
  // when the display bit flips, mode 1 on each call that leaves 0x08 set.
  if (sv.layerStateChanged) {
    if ((before ^ next) & 0x02) sv.layerStateChanged(client, 2);
    if (next & 0x08) sv.layerStateChanged(client, 1);
  }
  return state();
}

// Returns the model in force afterwards: an invalid one changes nothing and answers the current
// model, or 0 without a display.
BYTE CDBSETIMAGEMEMORYMODEL(WORD client, BYTE model) {
  IMDISPLAYREC* d = displayRec(client);
  IMCLIENTREC* c = clientRec(client);
  if (!d || !c || model > IMMODEL_NONE) return d ? d->bMemoryModel : 0;
  CDBINSTANCE* i = inst(client);
  // The store's copy is set as well because displayRec starts new records from it.
  if (IMDISPLAY* sd = ql::store::displayOf(i->hDisplay)) sd->bImageModel = model;
  if (!c->view) {
    d->bMemoryModel = model;
    return model;
  }
  if (d->bMemoryModel == model) return model;
  for (int level : {2, 3, 0, 1}) IMCLEARDAMAGE(client, level);
  freeSlots(*d);
  // Forces makeImages to run its remake branch even when the size is unchanged or the old state
  // was IMSTATE_NONE.
  d->bImageState = IMSTATE_NOTMADE;
  d->bMemoryModel = model;
  CDBSTATUS st = 0;
  IMCREATELEVELIMAGES(&st, client, 1);
  IMDAMAGEALL(client, 0);
  return model;
}

BOOL IMREFRESHVIEW(CDBSTATUS* st, WORD client) {
  *st = 0;
  IMCLIENTREC* c = clientRec(client);
  if (!c || !c->view) {
    *st = CDBSTATUS_WRONG_STATE;
    return FALSE;
  }
  if (c->view->fDrawListStale) IMBUILDDRAWLIST(st, c->view);
  // Image trouble goes into its own status and is dropped, as does that of the synchronisation
  // below. The result therefore tells only whether the draw list could be built.
  CDBSTATUS ist = 0;
  IMCREATELEVELIMAGES(&ist, client, 2);
  c->shownBook = c->view->book;
  c->shownPage = c->view->idPage;
  c->shownBackground = c->view->idBackground;
  c->fWholeRepaint = 1;
  // A frozen client gets its list, images and shown-page record brought up to date, but the
  // screens are not synchronised.
  if (!(inst(client)->fbDisplay & IMDISP_FROZEN)) {
    CDBSTATUS sst = 0;
    CDBSYNCSCREENS(&sst, client);
  }
  return *st == 0;
}

void IMRESIZECLIENT(WORD client) {
  IMCLIENTREC* c = clientRec(client);
  if (!c || !c->view) return;
  CDBSTATUS st = 0;
  // Mode 3 comes before the refresh, whose mode 2 accepts images that are too large and would not
  // shrink them.
  IMCREATELEVELIMAGES(&st, client, 3);
  IMDAMAGEALL(client, 0);
  IMREFRESHVIEW(&st, client);
  // Sent after the refresh, so the receiver finds the new size already in place; the values are
  // page units.
  CDBDONOTIFY(client, 46, static_cast<WORD>(c->view->cxPage), static_cast<WORD>(c->view->cyPage), 0);
  CDBDONOTIFY(client, 40, 0, 0, 0);
}

BOOL IMSETVIEWSIZE(CDBSTATUS* st, WORD book, OBJID background, SHORT cx, SHORT cy) {
  *st = 0;
  struct Old {
    IMVIEW* view;
    SHORT cx, cy, px, py;
  };
  std::vector<Old> changed;
  // Undoes the sizes set so far. If the third view cannot give its size, the first two get their
  // old ones back, and no client has been laid out yet.
  auto putBack = [&] {
    for (const Old& o : changed) {
      o.view->cxPage = o.cx;
      o.view->cyPage = o.cy;
      o.view->cxPixels = o.px;
      o.view->cyPixels = o.py;
    }
  };
  for (IMVIEW* v : S().views) {
    if (v->book != book || (background && v->idBackground != background)) continue;
    SHORT w = cx, h = cy;
    if (!background) {
      const DisplayServices& sv = S().services;
      if (!sv.pageSize || !sv.pageSize(st, book, v->idBackground, &w, &h)) {
        if (!*st) *st = CDBSTATUS_GONE;
        putBack();
        return FALSE;
      }
    }
    changed.push_back({v, v->cxPage, v->cyPage, v->cxPixels, v->cyPixels});
    v->cxPage = w;
    v->cyPage = h;
    v->cxPixels = PXTTOCXT(w);
    v->cyPixels = PYTTOCYT(h);
  }
  // The clients of the changed views are laid out again.
  std::vector<WORD> clients;
  // Handles are gathered first and resized afterwards, so the client map is not being walked while
  // IMRESIZECLIENT sends its notifications. Records whose instance is gone are skipped.
  for (auto& [h, c] : S().clients)
    for (const Old& o : changed)
      if (c.view == o.view && inst(h)) {
        clients.push_back(h);
        break;
      }
  for (WORD h : clients) IMRESIZECLIENT(h);
  return *st == 0;
}

void IMINSTALLDISPLAY(void) {
  // A copy of the store's services: only the four members set here change, and they take effect at
  // setLayerServices.
  ql::store::LayerServices s = ql::store::layerServices();
  DisplayServices& d = S().services;
  // Only null members are filled, so services put in earlier through setDisplayServices stay.
  if (!d.pageSize) d.pageSize = bookPageSize;
  if (!d.layerObjects) d.layerObjects = bookLayerObjects;
  if (!d.layerOfObject) d.layerOfObject = layerOfObject;
  installDrawing(d);
  installLayerListHooks();
  FMINSTALLFONTCACHE();
  s.attachView = IMATTACHVIEW;
  s.detachView = IMDETACHVIEW;
  s.resizeClient = IMRESIZECLIENT;
  s.refreshView = [](WORD client) {
    CDBSTATUS st = 0;
    IMREFRESHVIEW(&st, client);
  };
  ql::store::setLayerServices(s);
  IMINSTALLLAYERBINDING();
  installSelectionHooks();
}

}  // extern "C"
