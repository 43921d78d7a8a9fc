// Damage of the four drawing levels and the redraw requests that repair it.
//
// Every region operation that fails turns into whole-level damage, which
// needs no new region.
#include <algorithm>

#include "platform/user.h"
#include "ql30utl/units.h"
#include "render/display.h"
#include "render/drawlevels.h"
#include "render/patterns.h"
#include "store/status.h"

namespace ql::render {
namespace {

// Indexes into a level's hrgn array. The functions here that add area to kDamage add it to kUpdate
// too, while IMDAMAGEUPDATE adds to kUpdate alone, so kUpdate covers at least what kDamage does;
// IMDAMAGEBOUNDS relies on that. kClip is filled by IMSETLEVELCLIP, from kDamage or with the whole
// page.
enum { kClip = 0, kDamage = 1, kUpdate = 2 };

// A bad level is a program error, caught before levelRegions and levelFlags use the number as an
// array index.
void checkLevel(int level) {
  if (level < 0 || level >= IM_LEVELS) CDBFATALHERE();
}

// When the client has no record or no view, px is left untouched, so a caller must test the answer
// or have filled px beforehand.
bool wholePage(WORD client, RECT* px) {
  IMCLIENTREC* c = clientRec(client);
  if (!c || !c->view) return false;
  *px = RECT{0, 0, c->view->cxPixels, c->view->cyPixels};
  return true;
}

// A page-unit rectangle, normalised and cut to the page, in pixels; false
// when nothing of it lies on the page.
bool pageToPixels(WORD client, const RECT& in, RECT* out) {
  IMCLIENTREC* c = clientRec(client);
  if (!c || !c->view) return false;
  // The corners may come in either order: (50, 40, 10, 20) becomes (10, 20, 50, 40).
  RECT r{std::min(in.left, in.right), std::min(in.top, in.bottom), std::max(in.left, in.right),
         std::max(in.top, in.bottom)};
  // The cut comes before the casts to SHORT below: a right edge of 70000 is first brought back to
  // the page width, where the bare cast would turn it into 4464.
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, c->view->cxPage);
  r.bottom = std::min<LONG>(r.bottom, c->view->cyPage);
  if (r.left >= r.right || r.top >= r.bottom) return false;
  *out = RECT{PXTTOCXT(static_cast<SHORT>(r.left)), PYTTOCYT(static_cast<SHORT>(r.top)),
              PXTTOCXT(static_cast<SHORT>(r.right)), PYTTOCYT(static_cast<SHORT>(r.bottom))};
  // A sliver on the page can shrink to no width or height in pixels; the answer is then false as
  // well.
  return out->left < out->right && out->top < out->bottom;
}

// The box comes from rectIn, where it lies inside a rectangle already cut to the page.
RECT pixelsToPage(const RECT& r) {
  return RECT{CXTTOPXT(static_cast<SHORT>(r.left)), CYTTOPYT(static_cast<SHORT>(r.top)),
              CXTTOPXT(static_cast<SHORT>(r.right)), CYTTOPYT(static_cast<SHORT>(r.bottom))};
}

// Adds a rectangle to the chosen regions; false on a GDI failure.
bool addRect(HRGN a, HRGN b, const RECT& r) {
  HRGN t = CreateRectRgn(r.left, r.top, r.right, r.bottom);
  if (!t) return false;
  // A zero handle is passed over and counts as success, which lets IMDAMAGEUPDATE name one region.
  // If the first union fails the second is not tried; the callers then damage the whole level,
  // which overwrites a half-done result.
  bool ok = (!a || CombineRgn(a, a, t, RGN_OR) != ERROR) && (!b || CombineRgn(b, b, t, RGN_OR) != ERROR);
  DeleteObject(t);
  return ok;
}

// A region that was not made counts as empty.
bool regionEmpty(HRGN r) {
  RECT box;
  return !r || GetRgnBox(r, &box) == NULLREGION;
}

// The clients that share a level with `client`: the same book, and the same
// background (levels 0, 2) or page (1, 3); page levels pass over clients that
// show a background alone.
template <class F>
void forSharing(WORD client, int level, F f) {
  IMCLIENTREC* c = clientRec(client);
  if (!c || !c->view) return;
  const IMVIEW& mine = *c->view;
  WORD n = 0;
  const auto& table = ql::store::instanceTable(&n);
  for (WORD i = 0; i < n; ++i) {
    WORD h = table[i];
    // The client's own entry skips the tests, so a client that shows a background alone still
    // reaches itself on a page level, where the fBackgroundView test would pass it over.
    IMCLIENTREC* o = h == client ? c : nullptr;
    if (!o) {
      o = clientRec(h);
      if (!o || !o->view || o->view->book != mine.book) continue;
      if (level & 1) {
        if (o->fBackgroundView || o->view->idPage != mine.idPage) continue;
      } else if (o->view->idBackground != mine.idBackground) {
        continue;
      }
    }
    f(h);
  }
}

// Set while IMSYNCALLVIEWS runs, so that a call made from inside a redraw notification returns at
// once instead of starting a second round within the first.
bool g_syncing = false;

}  // namespace

// Levels 0 and 1 live in the display that the instance names, levels 2 and 3 in the instance
// itself, so level 3 is damage[1] there. Null when the instance or its display is not found.
IMLEVELDAMAGE* levelRegions(WORD client, int level) {
  checkLevel(level);
  CDBINSTANCE* i = ql::store::instanceOf(client);
  if (!i) return nullptr;
  if (level >= 2) return &i->damage[level - 2];
  IMDISPLAY* d = ql::store::displayOf(i->hDisplay);
  return d ? &d->levels[level] : nullptr;
}

// Splits the levels at 2 as levelRegions does, but through other records, so either lookup can
// fail by itself. That is why callers check both pointers before they touch one.
IMLEVELFLAGS* levelFlags(WORD client, int level) {
  checkLevel(level);
  if (level >= 2) {
    IMCLIENTREC* c = clientRec(client);
    return c ? &c->flags[level - 2] : nullptr;
  }
  IMDISPLAYREC* d = displayRec(client);
  return d ? &d->flags[level] : nullptr;
}

}  // namespace ql::render

using namespace ql::render;

extern "C" {

// Resetting the flags drops fAll, fUpdateOnly and fClipSet together, so the next IMSETLEVELCLIP
// works out a new clip. The regions, clip included, are emptied and not deleted: later damage goes
// into the same handles.
void IMCLEARDAMAGE(WORD client, int level) {
  IMLEVELDAMAGE* r = levelRegions(client, level);
  IMLEVELFLAGS* f = levelFlags(client, level);
  if (!r || !f) return;
  *f = IMLEVELFLAGS{};
  for (HRGN h : r->hrgn)
    if (h) SetRectRgn(h, 0, 0, 0, 0);
}

// The fallback of the functions below. It reaches the clients that share the level, even when the
// caller was damaging one client, and sizes the area by each client's own view. Once fAll is set,
// further rectangles and regions are skipped until IMCLEARDAMAGE.
void IMDAMAGEALL(WORD client, int level) {
  checkLevel(level);
  const bool onlyMine = printing();  // a printout damages its own client alone
  forSharing(client, level, [level, client, onlyMine](WORD h) {
    if (onlyMine && h != client) return;
    IMLEVELDAMAGE* r = levelRegions(h, level);
    IMLEVELFLAGS* f = levelFlags(h, level);
    RECT page;
    if (!r || !f || !wholePage(h, &page)) return;
    f->fAll = 1;
    for (int k : {kDamage, kUpdate})
      if (r->hrgn[k]) SetRectRgn(r->hrgn[k], page.left, page.top, page.right, page.bottom);
  });
}

// Takes page units, unlike IMDAMAGERECTBOUNDS and IMDAMAGEUPDATE, which take pixels. A rectangle
// that misses the page adds nothing.
void IMDAMAGERECT(WORD client, int level, const RECT* pageRect) {
  IMLEVELDAMAGE* r = levelRegions(client, level);
  IMLEVELFLAGS* f = levelFlags(client, level);
  if (!r || !f || f->fAll || !pageRect) return;
  RECT px;
  if (!pageToPixels(client, *pageRect, &px)) return;
  if (!addRect(r->hrgn[kDamage], r->hrgn[kUpdate], px)) IMDAMAGEALL(client, level);
}

// Keeps each region a single rectangle by growing its box instead of uniting shapes: a box of (10,
// 10, 20, 20) and px (50, 0, 60, 5) give (10, 0, 60, 20). An empty region takes px as it is, since
// its box at the origin would otherwise pull the result there.
void IMDAMAGERECTBOUNDS(WORD client, int level, const RECT* px) {
  IMLEVELDAMAGE* r = levelRegions(client, level);
  IMLEVELFLAGS* f = levelFlags(client, level);
  if (!r || !f || f->fAll || !px) return;
  for (int k : {kDamage, kUpdate}) {
    HRGN h = r->hrgn[k];
    if (!h) continue;
    RECT box;
    RECT u = *px;
    if (GetRgnBox(h, &box) != NULLREGION) {
      u.left = std::min(u.left, box.left);
      u.top = std::min(u.top, box.top);
      u.right = std::max(u.right, box.right);
      u.bottom = std::max(u.bottom, box.bottom);
    }
    SetRectRgn(h, u.left, u.top, u.right, u.bottom);
  }
}

// The region is in client pixels and stays the caller's to delete, as IMSETLEVELCLIP does with its
// part. A level that lacks one of the two regions cannot record the shape and is damaged whole.
void IMDAMAGEREGION(WORD client, int level, HRGN region) {
  IMLEVELDAMAGE* r = levelRegions(client, level);
  IMLEVELFLAGS* f = levelFlags(client, level);
  if (!r || !f || f->fAll || !region) return;
  for (int k : {kDamage, kUpdate})
    if (!r->hrgn[k] || CombineRgn(r->hrgn[k], r->hrgn[k], region, RGN_OR) == ERROR) {
      IMDAMAGEALL(client, level);
      return;
    }
}

void IMDAMAGEUPDATE(WORD client, int level, const RECT* px) {
  IMLEVELDAMAGE* r = levelRegions(client, level);
  IMLEVELFLAGS* f = levelFlags(client, level);
  if (!r || !f || !px) return;
  // Lets IMLEVELHASDAMAGE answer TRUE although kDamage does not grow here.
  f->fUpdateOnly = 1;
  if (!addRect(r->hrgn[kUpdate], 0, *px)) IMDAMAGEALL(client, level);
}

// Regions are united pixel for pixel, without conversion, and the source stays as it was. A target
// with fAll has nothing to gain; a source with fAll makes the target whole.
void IMCOPYDAMAGE(WORD client, int level, WORD other, int otherLevel) {
  IMLEVELDAMAGE* from = levelRegions(client, level);
  IMLEVELFLAGS* ff = levelFlags(client, level);
  IMLEVELDAMAGE* to = levelRegions(other, otherLevel);
  IMLEVELFLAGS* tf = levelFlags(other, otherLevel);
  if (!from || !ff || !to || !tf || tf->fAll) return;
  if (ff->fAll) {
    IMDAMAGEALL(other, otherLevel);
    return;
  }
  for (int k : {kDamage, kUpdate})
    if (!to->hrgn[k] || !from->hrgn[k] || CombineRgn(to->hrgn[k], to->hrgn[k], from->hrgn[k], RGN_OR) == ERROR) {
      IMDAMAGEALL(other, otherLevel);
      return;
    }
}

// Carries damage from one level of a client to another. pageRect, in page units, limits what is
// carried; null carries everything.
void IMMOVEDAMAGE(WORD client, int from, int to, const RECT* pageRect) {
  IMLEVELDAMAGE* fr = levelRegions(client, from);
  IMLEVELFLAGS* ff = levelFlags(client, from);
  IMLEVELDAMAGE* tr = levelRegions(client, to);
  IMLEVELFLAGS* tf = levelFlags(client, to);
  if (!fr || !ff || !tr || !tf) return;
  if (ff->fAll) {
    IMDAMAGEALL(client, to);
    return;
  }
  if (tf->fAll) return;
  HRGN dmg = fr->hrgn[kDamage], upd = fr->hrgn[kUpdate];
  // The source's update area is folded into its damage region first, so one region holds both and
  // goes into both regions of the target. The source is not emptied here.
  if (!dmg || !upd || CombineRgn(dmg, dmg, upd, RGN_OR) == ERROR) {
    IMDAMAGEALL(client, to);
    return;
  }
  // A scratch copy, so that cutting to pageRect leaves the source region uncut.
  HRGN moved = CreateRectRgn(0, 0, 0, 0);
  bool ok = moved && CombineRgn(moved, dmg, 0, RGN_COPY) != ERROR;
  RECT px;
  if (ok && pageRect) {
    if (pageToPixels(client, *pageRect, &px)) {
      HRGN cut = CreateRectRgn(px.left, px.top, px.right, px.bottom);
      ok = cut && CombineRgn(moved, moved, cut, RGN_AND) != ERROR;
      if (cut) DeleteObject(cut);
    } else {
      // Nothing of pageRect lies on the page, so an empty region is carried and the target gains
      // nothing.
      SetRectRgn(moved, 0, 0, 0, 0);
    }
  }
  if (ok) {
    for (int k : {kDamage, kUpdate})
      if (!tr->hrgn[k] || CombineRgn(tr->hrgn[k], tr->hrgn[k], moved, RGN_OR) == ERROR) ok = false;
  }
  if (moved) DeleteObject(moved);
  if (!ok) IMDAMAGEALL(client, to);
}

BOOL IMLEVELHASDAMAGE(WORD client, int level) {
  IMLEVELDAMAGE* r = levelRegions(client, level);
  IMLEVELFLAGS* f = levelFlags(client, level);
  if (!r || !f) return FALSE;
  if (f->fAll || f->fUpdateOnly || !regionEmpty(r->hrgn[kDamage])) return TRUE;
  // The client's pending rectangle counts as damage of level 0, unless it is empty.
  if (level == 0) {
    IMCLIENTREC* c = clientRec(client);
    if (c && c->pending.left < c->pending.right && c->pending.top < c->pending.bottom) return TRUE;
  }
  return FALSE;
}

// The rectangle stays in page units up to the loop because each client cuts it to its own view's
// page. IMDAMAGEUPDATE wants pixels, so that path converts first.
void IMDAMAGELAYERVIEWS(WORD client, int level, const RECT* pageRect, BOOL update) {
  checkLevel(level);
  if (!pageRect) return;
  forSharing(client, level, [&](WORD h) {
    if (update) {
      RECT px;
      if (pageToPixels(h, *pageRect, &px)) IMDAMAGEUPDATE(h, level, &px);
    } else {
      IMDAMAGERECT(h, level, pageRect);
    }
  });
}

// Answers the box around the overlap, in page units, which may include undamaged area: damage at
// (0, 0, 10, 10) and (90, 90, 100, 100) gives the pixel box (0, 0, 100, 100) for a rectangle that
// holds both. out is zeroed before pageRect is read, so the two must be different rectangles.
static BOOL rectIn(WORD client, int level, int which, RECT* out, const RECT* pageRect) {
  *out = RECT{};
  IMLEVELDAMAGE* r = levelRegions(client, level);
  RECT px;
  if (!r || !r->hrgn[which] || !pageRect || !pageToPixels(client, *pageRect, &px)) return FALSE;
  HRGN t = CreateRectRgn(px.left, px.top, px.right, px.bottom);
  if (!t) return FALSE;
  RECT box{};
  int kind = CombineRgn(t, t, r->hrgn[which], RGN_AND);
  // The box must be read before the scratch region is deleted.
  if (kind != ERROR && kind != NULLREGION) GetRgnBox(t, &box);
  DeleteObject(t);
  if (kind == ERROR || kind == NULLREGION) return FALSE;
  *out = pixelsToPage(box);
  return TRUE;
}

BOOL IMRECTINDAMAGE(WORD client, int level, RECT* out, const RECT* pageRect) {
  return rectIn(client, level, kDamage, out, pageRect);
}
BOOL IMRECTINUPDATE(WORD client, int level, RECT* out, const RECT* pageRect) {
  return rectIn(client, level, kUpdate, out, pageRect);
}

void IMDAMAGEBOUNDS(WORD client, RECT* out) {
  *out = RECT{};
  IMCLIENTREC* c = clientRec(client);
  if (!c || !c->view) return;
  if (c->fWholeRepaint) {
    wholePage(client, out);
    return;
  }
  // Empty boxes are dropped, and the first real one replaces the zero rectangle; a plain union
  // with zeros would stretch the result to the page corner.
  auto grow = [out](const RECT& b) {
    if (b.left >= b.right || b.top >= b.bottom) return;
    if (out->left >= out->right || out->top >= out->bottom) {
      *out = b;
      return;
    }
    out->left = std::min(out->left, b.left);
    out->top = std::min(out->top, b.top);
    out->right = std::max(out->right, b.right);
    out->bottom = std::max(out->bottom, b.bottom);
  };
  for (int level = 0; level < IM_LEVELS; ++level) {
    IMLEVELDAMAGE* r = levelRegions(client, level);
    RECT box;
    if (r && r->hrgn[kUpdate] && GetRgnBox(r->hrgn[kUpdate], &box) != NULLREGION) grow(box);
  }
  // The pending rectangle is in page units and is converted before it joins the pixel boxes.
  RECT px;
  if (pageToPixels(client, c->pending, &px)) grow(px);
}

// Replaces both regions of a level with the one rectangle around them: damage (0, 0, 10, 10) and
// update (0, 0, 30, 5) both become (0, 0, 30, 10). Levels with fAll are passed over, as they cover
// the page already.
void CDBUNIONDAMAGE(WORD client) {
  for (int level = 0; level < IM_LEVELS; ++level) {
    IMLEVELDAMAGE* r = levelRegions(client, level);
    IMLEVELFLAGS* f = levelFlags(client, level);
    if (!r || !f || f->fAll || !r->hrgn[kDamage] || !r->hrgn[kUpdate]) continue;
    RECT a{}, b{};
    bool ha = GetRgnBox(r->hrgn[kDamage], &a) != NULLREGION;
    bool hb = GetRgnBox(r->hrgn[kUpdate], &b) != NULLREGION;
    if (!ha && !hb) continue;
    RECT u = ha ? a : b;
    if (ha && hb) {
      u = RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
    }
    for (int k : {kDamage, kUpdate}) SetRectRgn(r->hrgn[k], u.left, u.top, u.right, u.bottom);
  }
}

void IMREDRAWDAMAGE(WORD client, HDC hdc) {
  IMCLIENTREC* c = clientRec(client);
  if (!c || !c->view) return;
  // The request lives on this stack frame, so the receiver of the notification must be done with
  // it before CDBDONOTIFY returns.
  IMDRAWREQUEST req{};
  req.hdc = hdc;
  IMDAMAGEBOUNDS(client, &req.rcArea);
  const DisplayServices& sv = displayServices();
  // A printout without a print routine of its own falls back to the screen's.
  req.lpfnDraw = printing() && sv.printDrawLevels ? sv.printDrawLevels : sv.drawLevels;
  req.hClient = client;
  req.fDirectLevels = (IMLEVELHASDAMAGE(client, 2) || IMLEVELHASDAMAGE(client, 3)) ? 1 : 0;
  CDBDONOTIFY(client, 44, 0, 0, static_cast<DWORD>(PlatformLParamFromPtr(&req)));
}

void IMSYNCALLVIEWS(CDBSTATUS* st, WORD client) {
  *st = 0;
  IMCLIENTREC* c = clientRec(client);
  if (!c || !c->view || g_syncing) return;
  g_syncing = true;
  CDBCONTEXT saved;
  CDBSAVECONTEXT(&saved);
  // The view's values are copied and the handles collected before the first redraw, because a
  // notification may change or release records. The loop below looks each handle up again for the
  // same reason.
  const WORD book = c->view->book;
  const OBJID page = c->view->idPage, background = c->view->idBackground;
  bool pageToo = !c->fBackgroundView;
  std::vector<WORD> order{client};
  WORD n = 0;
  const auto& table = ql::store::instanceTable(&n);
  for (WORD i = 0; i < n; ++i) {
    WORD h = table[i];
    if (h == client) continue;
    IMCLIENTREC* o = clientRec(h);
    if (!o || !o->view || o->view->book != book || o->view->idBackground != background) continue;
    // A client that shows the background alone joins whatever its page. If the starting client is
    // one itself, pages are not compared at all.
    if (pageToo && !o->fBackgroundView && o->view->idPage != page) continue;
    order.push_back(h);
  }
  bool first = true;
  for (WORD h : order) {
    CDBINSTANCE* i = ql::store::instanceOf(h);
    IMCLIENTREC* o = clientRec(h);
    if (!i || !o || !o->view || (i->fbDisplay & IMDISP_FROZEN)) continue;
    // The first client actually redrawn leads and the rest are followers. The starting client is
    // first in the list, but if it is frozen the next one leads, since `first` changes only after
    // a redraw.
    o->fFollower = first ? 0 : 1;
    IMREDRAWDAMAGE(h, 0);
    if ((o = clientRec(h)) != nullptr) o->fFollower = 0;
    first = false;
  }
  CDBRESTORECONTEXT(&saved);
  g_syncing = false;
}

WORD CDBSYNCSCREENS(CDBSTATUS* st, WORD client) {
  *st = 0;
  IMCLIENTREC* c = clientRec(client);
  if (c && c->view) IMSYNCALLVIEWS(st, client);
  return *st;
}

// Damages every level of every client that has a view, then syncs from the first of them; with no
// such client nothing is drawn.
void IMDRAW(void) {
  WORD n = 0;
  const auto& table = ql::store::instanceTable(&n);
  WORD firstBound = 0;
  for (WORD i = 0; i < n; ++i) {
    IMCLIENTREC* c = clientRec(table[i]);
    if (!c || !c->view) continue;
    if (!firstBound) firstBound = table[i];
    for (int level : {2, 3, 0, 1}) IMDAMAGEALL(table[i], level);
  }
  if (firstBound) {
    CDBSTATUS st = 0;
    CDBSYNCSCREENS(&st, firstBound);
  }
}

}  // extern "C"

namespace ql::render {

// Selects a client-pixel region into a DC, moved by the DC's logical origin.
// A printer that clips to rectangles (or not at all) takes the region's box
// in logical units, where the DC's mapping places and scales it as it does
// the drawing (a page printed beside another on a sheet, or scaled to fit).
void selectOffsetClip(HDC hdc, HRGN region) {
  if (printing() && clipMode() != 2) {
    IMSELECTCLIP(hdc, region);
    return;
  }
  // Clip regions are in device units, so the device position of logical (0, 0) is the shift: with
  // the origin at (5, 8), a region (0, 0, 10, 10) becomes (5, 8, 15, 18).
  POINT origin{0, 0};
  LPtoDP(hdc, &origin, 1);
  // The shift is applied to a copy because callers pass a level's stored clip region, which must
  // keep its place for the next DC.
  HRGN moved = CreateRectRgn(0, 0, 0, 0);
  if (moved && CombineRgn(moved, region, 0, RGN_COPY) != ERROR) {
    OffsetRgn(moved, origin.x, origin.y);
    IMSELECTCLIP(hdc, moved);
  } else {
    RECT box{};
    GetRgnBox(region, &box);
    SelectClipRgn(hdc, 0);
    IntersectClipRect(hdc, box.left + origin.x, box.top + origin.y, box.right + origin.x, box.bottom + origin.y);
  }
  if (moved) DeleteObject(moved);
}

}  // namespace ql::render

namespace {

}  // namespace

extern "C" {

// Prepares the level's clip region and, when hdc is given, selects it; without a DC the region is
// still made ready. The answer is 1 on each path.
int IMSETLEVELCLIP(WORD client, int level, HDC hdc, const RECT* pixels, BOOL whole) {
  IMLEVELDAMAGE* r = levelRegions(client, level);
  IMLEVELFLAGS* f = levelFlags(client, level);
  if (!r || !f || !r->hrgn[0]) return 1;
  if (pixels && !f->fAll) {
    if (whole) {
      IMDAMAGERECTBOUNDS(client, level, pixels);
    } else {
      // Without `whole`, only the part of the rectangle that lies in the update region becomes
      // damage.
      HRGN part = CreateRectRgn(pixels->left, pixels->top, pixels->right, pixels->bottom);
      if (!part || CombineRgn(part, part, r->hrgn[2], RGN_AND) == ERROR) {
        IMDAMAGEALL(client, level);
      } else {
        IMDAMAGEREGION(client, level, part);
      }
      if (part) DeleteObject(part);
    }
  }
  // The whole-page clip is kept until IMCLEARDAMAGE resets the flag. A clip copied from the damage
  // region leaves the flag off, so a later call copies again and picks up damage added since.
  if (!f->fClipSet) {
    RECT page;
    if (whole && wholePage(client, &page)) {
      SetRectRgn(r->hrgn[0], page.left, page.top, page.right, page.bottom);
      f->fClipSet = 1;
    } else if (CombineRgn(r->hrgn[0], r->hrgn[1], 0, RGN_COPY) == ERROR) {
      RECT box{};
      GetRgnBox(r->hrgn[1], &box);
      SetRectRgn(r->hrgn[0], box.left, box.top, box.right, box.bottom);
    }
  }
  if (hdc) ql::render::selectOffsetClip(hdc, r->hrgn[0]);
  return 1;
}

// Narrows the DC's clip for a while through a scratch region. The level's stored clip is not
// changed, so IMRESTORECLIP can put it back. With `whole` or fAll the rectangle is used uncut.
void IMCLIPTORECT(WORD client, int level, HDC hdc, DCSTATE*, const RECT* pixels, BOOL whole) {
  IMLEVELDAMAGE* r = levelRegions(client, level);
  IMLEVELFLAGS* f = levelFlags(client, level);
  if (!r || !f || !hdc || !pixels) return;
  HRGN clip = CreateRectRgn(pixels->left, pixels->top, pixels->right, pixels->bottom);
  if (!clip) return;
  if (!whole && !f->fAll && r->hrgn[2]) CombineRgn(clip, clip, r->hrgn[2], RGN_AND);
  ql::render::selectOffsetClip(hdc, clip);
  DeleteObject(clip);
}

void IMRESTORECLIP(WORD client, int level, HDC hdc, DCSTATE*) {
  IMLEVELDAMAGE* r = levelRegions(client, level);
  if (r && r->hrgn[0] && hdc) ql::render::selectOffsetClip(hdc, r->hrgn[0]);
}

}  // extern "C"
