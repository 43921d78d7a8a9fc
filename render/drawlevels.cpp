// The redraw of one client's window in levels: damage folded by the image
// state, the background fill placed, each damaged level drawn in list order
// into its image or the window, the images copied to the window, the direct
// levels drawn over them.
//
// Invariants: the redraw works on a status of its own and gives back the
// caller's client context; the window DC is in the client's DCSTATE only
// while the redraw runs; a level's damage moves to the levels above it
// before it is cleared, so that what lies over a redrawn area is drawn again
// and the window is refreshed there.
#include "render/drawlevels.h"

#include <algorithm>
#include <string>

#include "platform/surface.h"
#include "platform/user.h"
#include "ql30utl/strmgr.h"
#include "ql30utl/units.h"
#include "render/classes.h"
#include "render/combo.h"
#include "render/drawlevels_internal.h"
#include "render/gobject.h"
#include "render/patterns.h"
#include "render/texthooks.h"
#include "store/layerclass.h"
#include "store/pagelist.h"
#include "store/status.h"

namespace ql::render {
namespace {

constexpr WORD kRecordField = 22;
constexpr BYTE kNoneCovered = 0x80, kSomeCovered = 0x81;
// The layer's flag byte: text objects must check their damage.
constexpr BYTE kLayerTextPage = 0x10, kLayerTextDirect = 0x08;
// The memory warning: its text and caption in the string manager.
constexpr WORD kWarningGroup = 6, kWarningText = 124, kCaptionGroup = 10, kCaption = 200;
constexpr WORD kNotifyFailedArea = 56;

struct State {
  DrawServices services{};
  bool warned = false;  // the memory warning was shown since the last good redraw
  WORD lastDrawn = 0;
  bool busy = false;
};
State& S() {
  static State s;
  return s;
}

HPALETTE defaultPalette() { return static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)); }

// The palette of the page (the background's when the page has none), as
// the layer binding keeps it; null when there is none or the display has
// no palette.
HPALETTE viewPalette() {
  if (!ql::platform::gdi::IsPaletteDisplay()) return 0;
  return drawingState().bindingPalette;
}

bool backgroundPalette(WORD client) {
  CDBINSTANCE* in = ql::store::instanceOf(client);
  if (!in || !in->hwnd) return true;
  HWND parent = GetParent(in->hwnd);
  return parent && (GetWindowLong(parent, GWL_STYLE) & WS_CHILD);
}

void selectPalettes(WORD client, HDC window, IMDISPLAYREC& d, HPALETTE pal) {
  if (!pal) return;
  bool bg = backgroundPalette(client);
  UINT changed = 0;
  if (window) {
    SelectPalette(window, pal, bg);
    changed = RealizePalette(window);
  }
  int slots = d.bImageState == IMSTATE_TWO ? 2 : d.bImageState == IMSTATE_ONE ? 1 : 0;
  for (int i = 0; i < slots; ++i) {
    if (!d.slot[i].dc || !d.slot[i].dc->hdc) continue;
    SelectPalette(d.slot[i].dc->hdc, pal, bg);
    if (changed) RealizePalette(d.slot[i].dc->hdc);
  }
}

void deselectPalettes(IMDISPLAYREC& d) {
  for (IMIMAGESLOT& s : d.slot)
    if (s.dc && s.dc->hdc) SelectPalette(s.dc->hdc, defaultPalette(), TRUE);
}

// The marking of text objects: the fields and combo boxes (and for level 0
// record fields) of a level whose bounds meet the level's damage box get
// TEXTBIT_REDRAW, so that the text engine draws them in full.
void markTextObjects(WORD client, const IMVIEW& v, int level) {
  int layer = level & 1;
  void* rec = drawLayerObject(v, layer);
  GraphicObjectView lv = rec ? GraphicObjectView::of(rec) : GraphicObjectView{};
  if (!lv.valid()) return;
  BYTE bit = level >= 2 ? kLayerTextDirect : kLayerTextPage;
  BYTE lf = lv.byte(LAYER_FLAGBYTE).value_or(0);
  if (!(lf & bit)) return;
  lv.setByte(LAYER_FLAGBYTE, static_cast<BYTE>(lf & ~bit));
  IMLEVELDAMAGE* r = levelRegions(client, level);
  RECT box{};
  if (!r || !r->hrgn[kDamage] || GetRgnBox(r->hrgn[kDamage], &box) == NULLREGION) return;
  auto [first, last] = v.levelRange(level);
  for (size_t i = first; i < last; ++i) {
    uint8_t* o = lv.nearObject(v.drawList[i], nullptr);
    GraphicObjectView ov = o ? GraphicObjectView::of(o) : GraphicObjectView{};
    const GRAPHICCLASSROW* row = ov.valid() ? graphicClassRow(ov.type()) : nullptr;
    if (!row || !(row->flags & (1u << CLS_FTEXT))) continue;
    if (ov.type() == kRecordField && level != 0) continue;
    RECT px, meet;
    if (objectPixels(o, &px) && IntersectRect(&meet, &px, &box))
      ov.setByte(TEXTBITS_OFFSET, static_cast<BYTE>(ov.byte(TEXTBITS_OFFSET).value_or(0) | TEXTBIT_REDRAW));
  }
}

// Whether any record field of level 0 is covered by a later level-0 object.
BYTE recordFieldCover(WORD client, const IMVIEW& v) {
  void* bk = drawLayerObject(v, 0);
  GraphicObjectView lv = bk ? GraphicObjectView::of(bk) : GraphicObjectView{};
  if (!lv.valid()) return kNoneCovered;
  auto [first, last] = v.levelRange(0);
  for (size_t i = first; i < last; ++i) {
    uint8_t* o = lv.nearObject(v.drawList[i], nullptr);
    GraphicObjectView ov = o ? GraphicObjectView::of(o) : GraphicObjectView{};
    if (ov.valid() && ov.type() == kRecordField && fieldCovered(client, o, 0, false)) return kSomeCovered;
  }
  return kNoneCovered;
}

WORD recordFieldCount(void* background) {
  GraphicObjectView b = background ? GraphicObjectView::of(background) : GraphicObjectView{};
  return b.valid() ? b.word(BKGND_RECORDFIELDS).value_or(0) : 0;
}

// Step 5 of the redraw: the record fields of the background made ready and
// their cover state compared with the view's; false ends the redraw.
bool prepareFields(CDBSTATUS* st, WORD client, IMCLIENTREC& c, IMVIEW& v, bool* uncovered) {
  *uncovered = false;
  void* bk = drawLayerObject(v, 0);
  const TextHooks& t = textHooks();
  if (recordFieldCount(bk) && t.prepareRecordFields) {
    t.prepareRecordFields(st, bk, drawLayerObject(v, 1), 0, v.backgroundAlone());
    if (*st) return false;
    BYTE cover = recordFieldCover(client, v);
    if (cover != v.bRecordFields) {
      if (!v.backgroundAlone()) IMDAMAGEALL(client, 0);
      v.bRecordFields = cover;
    }
    if (cover == kSomeCovered) foldInto(client, 1, 0, kUpdate);
    *uncovered = cover != kSomeCovered;
  }
  if (c.pending.left < c.pending.right && c.pending.top < c.pending.bottom) {
    RECT p = c.pending;
    c.pending = RECT{};
    IMDAMAGERECT(client, 0, &p);
  }
  return true;
}

void unionInto(RECT& into, const RECT& r) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  if (into.left >= into.right || into.top >= into.bottom) {
    into = r;
    return;
  }
  UnionRect(&into, &into, &r);
}

// Step 7: no image could be made for a redraw that needed one.
void failRedraw(WORD client, IMCLIENTREC& c, const IMDRAWREQUEST& req) {
  unionInto(c.failed, req.rcArea);
  if (req.hdc) FillRect(req.hdc, &req.rcArea, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
  if (S().warned) return;
  S().warned = true;
  char text[256] = "", caption[64] = "";
  GETSTRMGRSTRING(kWarningGroup, kWarningText, text, sizeof text);
  GETSTRMGRSTRING(kCaptionGroup, kCaption, caption, sizeof caption);
  CDBINSTANCE* in = ql::store::instanceOf(client);
  MessageBox(in ? in->hwnd : 0, text, caption, MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}

// The other clients that show the same book and background (page levels:
// and the same page) get the damage: their windows are refreshed from the
// images that changed.
void shareDamage(WORD client, const IMVIEW& v, int fromLevel, int toLevel, bool samePage) {
  WORD n = 0;
  const auto& table = ql::store::instanceTable(&n);
  for (WORD i = 0; i < n; ++i) {
    WORD h = table[i];
    if (h == client) continue;
    IMCLIENTREC* o = clientRec(h);
    if (!o || !o->view || o->view->book != v.book || o->view->idBackground != v.idBackground) continue;
    if (samePage && (o->fBackgroundView || o->view->idPage != v.idPage)) continue;
    int to = toLevel;
    if (!samePage && o->fBackgroundView) to = 2;
    IMCOPYDAMAGE(client, fromLevel, h, to);
  }
}

// Step 12: the damaged part of the images copied to the window.
void copyToWindow(WORD client, IMCLIENTREC& c, IMDISPLAYREC& d, HDC window) {
  bool noImages = d.bImageState != IMSTATE_ONE && d.bImageState != IMSTATE_TWO;
  if (!(IMLEVELHASDAMAGE(client, 2) || IMLEVELHASDAMAGE(client, 3) ||
        (noImages && (IMLEVELHASDAMAGE(client, 0) || IMLEVELHASDAMAGE(client, 1)))))
    return;
  int saved = SaveDC(window);
  if (c.fFollower) {
    foldInto(client, 2, 2, kUpdate);
    foldInto(client, 3, 3, kUpdate);
  }
  uniteLevels(client, 2, 3);
  if (!noImages) {
    int clipLevel = c.fBackgroundView ? 2 : 3;
    const IMIMAGESLOT& s = d.slot[c.fBackgroundView ? d.iBackgroundSlot : 0];
    IMLEVELDAMAGE* r = levelRegions(client, clipLevel);
    RECT box{};
    if (s.dc && s.dc->hdc && r && r->hrgn[kDamage] && GetRgnBox(r->hrgn[kDamage], &box) != NULLREGION) {
      selectOffsetClip(window, r->hrgn[kDamage]);
      box.right = std::min<LONG>(box.right, std::min<LONG>(s.cx, c.view->cxPixels));
      box.bottom = std::min<LONG>(box.bottom, std::min<LONG>(s.cy, c.view->cyPixels));
      if (box.right > box.left && box.bottom > box.top)
        BitBlt(window, box.left, box.top, box.right - box.left, box.bottom - box.top, s.dc->hdc, box.left, box.top,
               SRCCOPY);
    }
  }
  RestoreDC(window, saved);
}

bool levelWanted(WORD client, const IMCLIENTREC& c, const IMVIEW& v, int level) {
  return IMLEVELHASDAMAGE(client, level) || (c.fWholeRepaint && v.levelRange(level).first < v.levelRange(level).second);
}

}  // namespace

// ---- Helpers shared with painting and printing ----------------------------------------

void* drawLayerObject(const IMVIEW& view, int layer) {
  if (S().services.layerObject) return S().services.layerObject(view, layer);
  return viewLayerObject(view, layer);
}

DrawServices setDrawServices(const DrawServices& services) {
  DrawServices old = S().services;
  S().services = services;
  return old;
}

void resetDrawingForTesting() {
  forgetDrawnRecords();
  S().warned = false;
  S().lastDrawn = 0;
  S().busy = false;
}

WORD lastDrawnClient() { return S().lastDrawn; }

bool objectPixels(void* object, RECT* out) { return objectPixels(GraphicObjectView::of(object), out); }

bool objectPixels(const GraphicObjectView& v, RECT* out) {
  std::optional<RECT> b = v.valid() ? v.bounds() : std::nullopt;
  if (!b) return false;
  RECT r{PXTTOCXT(static_cast<SHORT>(std::min(b->left, b->right))),
         PYTTOCYT(static_cast<SHORT>(std::min(b->top, b->bottom))),
         PXTTOCXT(static_cast<SHORT>(std::max(b->left, b->right))),
         PYTTOCYT(static_cast<SHORT>(std::max(b->top, b->bottom)))};
  if (r.right <= r.left) r.right = r.left + 1;
  if (r.bottom <= r.top) r.bottom = r.top + 1;
  // A combo box's dropped list hangs below its bounds and is drawn with it.
  if (RECT list; v.type() == combo::kType && combo::droppedListPixels(v, &list)) UnionRect(&r, &r, &list);
  *out = r;
  return true;
}

HRGN levelRegion(WORD client, int level, int which) {
  IMLEVELDAMAGE* r = levelRegions(client, level);
  return r ? r->hrgn[which] : 0;
}

// Whole-level damage of this client's level alone (folding never reaches
// other clients).
void wholeLevel(WORD client, int level) {
  IMCLIENTREC* c = clientRec(client);
  IMLEVELDAMAGE* r = levelRegions(client, level);
  IMLEVELFLAGS* f = levelFlags(client, level);
  if (!c || !c->view || !r || !f) return;
  f->fAll = 1;
  for (int k : {kDamage, kUpdate})
    if (r->hrgn[k]) SetRectRgn(r->hrgn[k], 0, 0, c->view->cxPixels, c->view->cyPixels);
}

// Adds the damage and the chosen region of `from` to the damage of `to`
// (`from` == `to` folds the level's update into its damage).
void foldInto(WORD client, int from, int to, int which) {
  IMLEVELFLAGS* ff = levelFlags(client, from);
  IMLEVELFLAGS* tf = levelFlags(client, to);
  if (!ff || !tf || tf->fAll) return;
  if (ff->fAll) {
    wholeLevel(client, to);
    return;
  }
  HRGN d = levelRegion(client, to, kDamage);
  HRGN a = levelRegion(client, from, kDamage), b = levelRegion(client, from, which);
  if (!d || !a || !b || CombineRgn(d, d, a, RGN_OR) == ERROR || CombineRgn(d, d, b, RGN_OR) == ERROR)
    wholeLevel(client, to);
  if (tf->fUpdateOnly == 0 && ff->fUpdateOnly && from != to) tf->fUpdateOnly = 1;
}

// A level's damage moved to a level above it in the same client. A whole
// level stays this client's: the redraw shares damage with other clients
// only where it says so, after their windows may already have been drawn.
void moveDamage(WORD client, int from, int to, const RECT* pageRect) {
  IMLEVELFLAGS* ff = levelFlags(client, from);
  if (ff && ff->fAll) {
    wholeLevel(client, to);
    return;
  }
  IMMOVEDAMAGE(client, from, to, pageRect);
}

// Both levels get the union of their damage.
void uniteLevels(WORD client, int a, int b) {
  IMLEVELFLAGS* fa = levelFlags(client, a);
  IMLEVELFLAGS* fb = levelFlags(client, b);
  if (!fa || !fb) return;
  if (fa->fAll || fb->fAll) {
    wholeLevel(client, a);
    wholeLevel(client, b);
    return;
  }
  HRGN da = levelRegion(client, a, kDamage), db = levelRegion(client, b, kDamage);
  if (!da || !db || CombineRgn(da, da, db, RGN_OR) == ERROR || CombineRgn(db, da, 0, RGN_COPY) == ERROR) {
    wholeLevel(client, a);
    wholeLevel(client, b);
  }
}

void markLayerBits(WORD client, int layer, BYTE bits) {
  IMCLIENTREC* c = clientRec(client);
  void* rec = c && c->view ? drawLayerObject(*c->view, layer) : nullptr;
  GraphicObjectView lv = rec ? GraphicObjectView::of(rec) : GraphicObjectView{};
  if (lv.valid()) lv.setByte(LAYER_FLAGBYTE, static_cast<BYTE>(lv.byte(LAYER_FLAGBYTE).value_or(0) | bits));
}

bool drawBusy() { return S().busy; }

bool readyRecordFields(CDBSTATUS* st, WORD client, IMCLIENTREC& c, IMVIEW& v) {
  bool uncovered = false;
  return prepareFields(st, client, c, v, &uncovered);
}

void installDrawing(DisplayServices& s) {
  if (!s.drawLevels) s.drawLevels = IMDRAWLEVELSPROC;
  if (!s.printDrawLevels) s.printDrawLevels = IMPRINTDRAWLEVELSPROC;
  if (!s.markLayer) s.markLayer = markLayerBits;
}

// The redraw of a draw request (IMDRAWLEVELS).
BOOL drawLevels(IMDRAWREQUEST* req, const RECT* rc) {
  if (!req) return FALSE;
  const WORD client = req->hClient;
  IMCLIENTREC* cp = clientRec(client);
  IMDISPLAYREC* dp = displayRec(client);
  CDBINSTANCE* in = ql::store::instanceOf(client);
  if (!cp || !cp->view || !dp || !in || S().busy) return FALSE;
  IMCLIENTREC& c = *cp;
  IMDISPLAYREC& d = *dp;
  S().busy = true;
  // 1. A status of our own, the request's client current, its DC in the window state.
  CDBSTATUS st = 0;
  CDBCONTEXT saved;
  CDBSAVECONTEXT(&saved);
  CDBSTATUS sel = 0;
  CDBSELECTCLIENT(&sel, client, 3);
  if (!c.windowDc) c.windowDc = DCSTATENEW();
  if (c.windowDc && req->hdc) DCSTATESETDC(c.windowDc, req->hdc);
  IMVIEW& v = *c.view;
  auto finish = [&](BOOL result) {
    if (c.windowDc) c.windowDc->hdc = 0;
    CDBRESTORECONTEXT(&saved);
    S().busy = false;
    return result;
  };
  // 2. The draw list.
  if (v.fDrawListStale && !IMBUILDDRAWLIST(&st, &v)) return finish(FALSE);
  // 3. Damage folded by the image state.
  if (d.bImageState == IMSTATE_ONE) {
    foldInto(client, 1, 0, kUpdate);
  } else if (d.bImageState != IMSTATE_TWO) {
    if (v.backgroundAlone()) {
      foldInto(client, 2, 0, kUpdate);
    } else {
      for (int level : {1, 2, 3}) foldInto(client, level, 0, kUpdate);
    }
  }
  // 4. Where the background fill is painted.
  bool level0Objects = v.iLevelStart[0] >= 0;
  if (level0Objects || v.backgroundAlone()) {
    if (d.fFillOnLevel1) IMDAMAGEALL(client, 0);
    d.fFillOnLevel0 = 1;
    d.fFillOnLevel1 = 0;
  } else {
    d.fFillOnLevel0 = 0;
    d.fFillOnLevel1 = 1;
  }
  // 5. Record fields and the pending rectangle.
  bool fieldsUncovered = false;
  if (!prepareFields(&st, client, c, v, &fieldsUncovered)) return finish(FALSE);
  // 6. The images.
  BYTE before = d.bImageState;
  IMCREATELEVELIMAGES(&st, client, d.fOwnSize ? 1 : 2);
  if (!st && d.bMemoryModel != IMMODEL_NONE && d.bImageState == IMSTATE_NONE && before != IMSTATE_NONE)
    st = CDBSTATUS_NO_MEMORY;
  // 7. No image for a redraw that needed one.
  if (st) {
    failRedraw(client, c, *req);
    return finish(FALSE);
  }
  // 8. A good redraw: the failed areas are reported.
  S().warned = false;
  if (c.failed.left < c.failed.right && c.failed.top < c.failed.bottom) {
    RECT failed = c.failed;
    c.failed = RECT{};
    CDBDONOTIFY(client, kNotifyFailedArea, 0, 0, static_cast<DWORD>(PlatformLParamFromPtr(&failed)));
  }
  if (v.fPageFromStore) {
    d.fFillOnLevel0 = 1;
    d.fFillOnLevel1 = 0;
  }
  // 9. The palette.
  HPALETTE pal = viewPalette();
  selectPalettes(client, req->hdc, d, pal);
  const bool images = d.bImageState == IMSTATE_ONE || d.bImageState == IMSTATE_TWO;
  DCSTATE* window = c.windowDc && c.windowDc->hdc ? c.windowDc : nullptr;
  auto slotDc = [&](int i) -> DCSTATE* { return images && d.slot[i].dc ? d.slot[i].dc : window; };
  void* background = drawLayerObject(v, 0);
  void* page = v.backgroundAlone() ? nullptr : drawLayerObject(v, 1);
  // 10. The background level.
  if (IMLEVELHASDAMAGE(client, 0)) {
    markTextObjects(client, v, 0);
    if (c.fFollower) foldInto(client, 0, 0, kUpdate);
    if (!d.wBuilt) {
      WORD mode = recordFieldCount(background) && v.bRecordFields != kSomeCovered && textHooks().prepareRecordFields
                      ? IMDRAW_RECFIELDLEVEL
                      : IMDRAW_ORDINARY;
      DCSTATE* dc = slotDc(d.iBackgroundSlot == 255 ? 0 : d.iBackgroundSlot);
      if (dc) IMDRAWLEVELSLICE(&st, background, client, &d, dc, 0, 0, mode, d.fFillOnLevel0);
    }
    int up = v.backgroundAlone() ? 2 : 1;
    moveDamage(client, 0, up, nullptr);
    d.imageBook = v.book;
    d.imageBackground = v.idBackground;
    if (!c.fFollower) shareDamage(client, v, 0, 1, false);
    IMCLEARDAMAGE(client, 0);
  }
  // 11. The page level.
  if (!v.backgroundAlone() && levelWanted(client, c, v, 1)) {
    if (c.fFollower) foldInto(client, 1, 1, kUpdate);
    if (!d.wStored) {
      DCSTATE* dc0 = slotDc(0);
      if (d.bImageState == IMSTATE_TWO && !d.fFillOnLevel1 && !printing() && d.slot[1].dc && dc0) {
        HRGN dmg = levelRegion(client, 1, kDamage);
        RECT box{};
        if (dmg && GetRgnBox(dmg, &box) != NULLREGION) {
          int s = SaveDC(dc0->hdc);
          selectOffsetClip(dc0->hdc, dmg);
          BitBlt(dc0->hdc, box.left, box.top, box.right - box.left, box.bottom - box.top, d.slot[1].dc->hdc, box.left,
                 box.top, SRCCOPY);
          RestoreDC(dc0->hdc, s);
        }
      }
      if (dc0 && fieldsUncovered) IMDRAWLEVELSLICE(&st, background, client, &d, dc0, 1, 0, IMDRAW_RECFIELDPASS, FALSE);
      if (dc0) IMDRAWLEVELSLICE(&st, page, client, &d, dc0, 1, 1, IMDRAW_ORDINARY, d.fFillOnLevel1);
    }
    moveDamage(client, 1, 3, nullptr);
    moveDamage(client, 1, 2, nullptr);
    d.imageBook = v.book;
    d.imagePage = v.idPage;
    if (!c.fFollower) {
      shareDamage(client, v, 1, 2, true);
      shareDamage(client, v, 2, 2, true);
    }
    IMCLEARDAMAGE(client, 1);
  } else if (v.backgroundAlone()) {
    // A background alone has no page level: what was damaged there is the
    // background's window area.
    if (IMLEVELHASDAMAGE(client, 1)) moveDamage(client, 1, 2, nullptr);
    IMCLEARDAMAGE(client, 1);
  }
  // 12. The images to the window.
  if (window) {
    if (rc) {
      HRGN extra = CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom);
      if (extra) {
        IMDAMAGEREGION(client, 2, extra);
        DeleteObject(extra);
      } else {
        IMDAMAGEALL(client, 2);
      }
    }
    if (!printing()) copyToWindow(client, c, d, window->hdc);
  }
  // 13. The direct objects of the background.
  if (window && levelWanted(client, c, v, 2)) {
    markTextObjects(client, v, 2);
    IMDRAWLEVELSLICE(&st, background, client, &d, window, 2, 2, IMDRAW_ORDINARY, FALSE);
    if (!v.backgroundAlone()) moveDamage(client, 2, 3, nullptr);
    IMCLEARDAMAGE(client, 2);
  }
  // 14. The direct objects of the page.
  if (window && !v.backgroundAlone() && levelWanted(client, c, v, 3)) {
    markTextObjects(client, v, 3);
    IMDRAWLEVELSLICE(&st, page, client, &d, window, 3, 3, IMDRAW_ORDINARY, FALSE);
  }
  if (window) {
    HRGN done = levelRegion(client, 3, kDamage);
    if (in->hwnd && done && IsWindow(in->hwnd)) ValidateRgn(in->hwnd, done);
    IMCLEARDAMAGE(client, 3);
    if (v.backgroundAlone()) IMCLEARDAMAGE(client, 2);
  }
  // 15. Clean up.
  if (pal) deselectPalettes(d);
  c.shownBook = v.book;
  c.shownPage = v.idPage;
  c.shownBackground = v.idBackground;
  c.fWholeRepaint = 0;
  S().lastDrawn = client;
  return finish(TRUE);
}

}  // namespace ql::render

using namespace ql::render;

extern "C" {

BOOL IMDRAWLEVELS(IMDRAWREQUEST* request, const RECT* rc, WORD, WORD) { return drawLevels(request, rc); }

BOOL IMDRAWLEVELSPROC(CDBSTATUS* st, IMDRAWREQUEST* request) {
  if (st) *st = 0;
  return IMDRAWLEVELS(request, nullptr, 0, 0);
}

}  // extern "C"
