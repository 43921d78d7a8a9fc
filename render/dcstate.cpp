// Device-context states and their nested saves.
#include "render/dcstate.h"

#include "render/patterns.h"

namespace ql::render {
namespace {

// Stock objects need no deleting, so these first selections can be replaced without giving
// anything back.
void initial(DCSTATE& s) {
  s.hbrSelected = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  s.hpenSelected = static_cast<HPEN>(GetStockObject(BLACK_PEN));
  s.hfontSelected = static_cast<HFONT>(GetStockObject(DEVICE_DEFAULT_FONT));
}

// True when a saved (outer) level still has the object selected, locked or made.
bool outerUses(const DCSTATE* s, HGDIOBJ h) {
  // The walk starts at the saved copy, as the live level's own use does not count. A save copies
  // handles, so several levels can name one object, and it may be deleted only when no outer level
  // does.
  for (const DCSTATE* o = s->pSaved; o; o = o->pSaved)
    if (o->hbrSelected == h || o->hpenSelected == h || o->hbrLocked == h || o->hpenLocked == h ||
        o->hpenCreated == h)
      return true;
  return false;
}

void select(DCSTATE* s, HGDIOBJ h) {
  // Without a DC the callers still record the handle, and DCSTATESETDC selects it later.
  if (s->hdc && h) SelectObject(s->hdc, h);
}

// Gives back what one level holds: its locks, its made pen and (printing) copies.
void releaseLevel(DCSTATE* s, bool keepSelectedCopies) {
  // Locks go back without asking outerUses: DCSTATESAVE zeroes the lock fields, so a lock found
  // here was taken by this level, even if an outer one locked the same brush. Made pens and copies
  // are single objects and need the test.
  if (s->hbrLocked) UNLOCKPATTERN(s->bPatternLocked, s->hbrLocked);
  if (s->hpenLocked) UNLOCKPEN(s->bStyleLocked, s->hpenLocked);
  if (s->hpenCreated && !outerUses(s, s->hpenCreated)) DeleteObject(s->hpenCreated);
  // DCSTATERESTORE passes true because it has already dealt with the copies; DCSTATEFREE passes
  // false.
  if (!keepSelectedCopies) {
    if (s->fBrushCopy && !outerUses(s, s->hbrSelected)) DeleteObject(s->hbrSelected);
    if (s->fPenCopy && s->hpenSelected != s->hpenCreated && !outerUses(s, s->hpenSelected))
      DeleteObject(s->hpenSelected);
  }
  s->hbrLocked = 0;
  s->hpenLocked = 0;
  s->hpenCreated = 0;
}

}  // namespace
}  // namespace ql::render

using namespace ql::render;

extern "C" {

DCSTATE* DCSTATENEW(void) {
  auto* s = new DCSTATE;
  initial(*s);
  return s;
}

DCSTATE* DCSTATECREATE(void) {
  HDC dc = CreateCompatibleDC(0);
  if (!dc) return nullptr;
  DCSTATE* s = DCSTATENEW();
  s->hdc = dc;
  return s;
}

// The clone records the brush and pen but takes no lock and no ownership, so both must stay alive
// while the clone has them selected.
DCSTATE* DCSTATECLONE(const DCSTATE* from) {
  if (!from) return nullptr;
  HDC dc = CreateCompatibleDC(from->hdc);
  if (!dc) return nullptr;
  DCSTATE* s = DCSTATENEW();
  s->hdc = dc;
  s->nRop2 = from->nRop2;
  s->nBkMode = from->nBkMode;
  s->rgbBk = from->rgbBk;
  s->rgbText = from->rgbText;
  s->hbrSelected = from->hbrSelected;
  s->hpenSelected = from->hpenSelected;
  SetROP2(dc, s->nRop2);
  SetBkMode(dc, s->nBkMode);
  SetBkColor(dc, s->rgbBk);
  SetTextColor(dc, s->rgbText);
  select(s, s->hbrSelected);
  select(s, s->hpenSelected);
  return s;
}

// Replays onto the new DC what was recorded while there was none. The DC held before is forgotten,
// not deleted.
void DCSTATESETDC(DCSTATE* s, HDC dc) {
  if (!s) return;
  s->hdc = dc;
  if (!dc) return;
  SetROP2(dc, s->nRop2);
  SetBkMode(dc, s->nBkMode);
  SetBkColor(dc, s->rgbBk);
  SetTextColor(dc, s->rgbText);
  select(s, s->hbrSelected);
  select(s, s->hpenSelected);
  select(s, s->hfontSelected);
}

void DCSTATEFREE(DCSTATE* s) {
  if (!s) return;
  while (s->pSaved) DCSTATERESTORE(s);
  if (s->hdc) {
    // Let go of our objects before they are deleted.
    SelectObject(s->hdc, GetStockObject(WHITE_BRUSH));
    SelectObject(s->hdc, GetStockObject(BLACK_PEN));
    DeleteDC(s->hdc);
  }
  // The saves are unwound by now, so outerUses finds nothing and the last level's own objects go.
  releaseLevel(s, false);
  delete s;
}

DCSTATE* DCSTATESAVE(DCSTATE* s) {
  if (!s) return nullptr;
  int saved = s->hdc ? SaveDC(s->hdc) : 0;
  if (s->hdc && !saved) return nullptr;
  // The copy takes the old pSaved along, so saves form a chain with the newest first. The live
  // record keeps its address, and callers go on using s.
  auto* copy = new DCSTATE(*s);
  copy->nSavedDC = saved;
  s->pSaved = copy;
  // The locks and the made pen now belong to the copy. Zeroed here, they cannot be given back
  // twice when the inner level ends.
  s->hbrLocked = 0;
  s->hpenLocked = 0;
  s->hpenCreated = 0;
  return s;
}

void DCSTATERESTORE(DCSTATE* s) {
  if (!s || !s->pSaved) return;
  DCSTATE* outer = s->pSaved;
  // The DC goes back first, so that it no longer holds the inner level's objects when they are
  // deleted.
  if (s->hdc && outer->nSavedDC) RestoreDC(s->hdc, outer->nSavedDC);
  // The inner level's copies, locks and made pen go, unless the outer level holds them.
  const bool brushCopy = s->fBrushCopy && s->hbrSelected != outer->hbrSelected;
  const bool penCopy = s->fPenCopy && s->hpenSelected != outer->hpenSelected;
  if (brushCopy && !outerUses(s, s->hbrSelected)) DeleteObject(s->hbrSelected);
  if (penCopy && s->hpenSelected != s->hpenCreated && !outerUses(s, s->hpenSelected)) DeleteObject(s->hpenSelected);
  releaseLevel(s, true);
  *s = *outer;
  s->pSaved = outer->pSaved;
  // The number belongs to a saved copy; the live state carries none.
  s->nSavedDC = 0;
  delete outer;
}

void DCSTATESELECTBRUSH(DCSTATE* s, HBRUSH brush) {
  if (!s || !brush) return;
  HBRUSH wanted = brush;
  // The selected handle is a copy while printing, so a repeated request is recognised by the brush
  // it was copied from.
  if (printing() && s->fBrushCopy && s->hbrCopyOf == brush) return;
  if (printing()) {
    // The printer gets its own copy of every brush.
    LOGBRUSH lb{};
    if (GetObject(brush, sizeof lb, &lb)) {
      if (HBRUSH copy = CreateBrushIndirect(&lb)) {
        HBRUSH old = s->hbrSelected;
        bool oldCopy = s->fBrushCopy;
        select(s, copy);
        s->hbrSelected = copy;
        s->fBrushCopy = true;
        s->hbrCopyOf = brush;
        // The old copy goes only after the new one is selected, since an object must not be
        // deleted while a DC holds it. If no copy can be made, the code below selects the caller's
        // brush itself.
        if (oldCopy && old != copy && !outerUses(s, old)) DeleteObject(old);
        return;
      }
    }
  }
  if (wanted == s->hbrSelected) return;
  HBRUSH old = s->hbrSelected;
  bool oldCopy = s->fBrushCopy;
  select(s, wanted);
  s->hbrSelected = wanted;
  s->fBrushCopy = false;
  s->hbrCopyOf = 0;
  if (oldCopy && !outerUses(s, old)) DeleteObject(old);
}

void DCSTATESELECTPEN(DCSTATE* s, HPEN pen) {
  if (!s || !pen) return;
  HPEN wanted = pen;
  bool copy = false;
  if (printing() && s->fPenCopy && s->hpenCopyOf == pen) return;
  // The pen made for this DC is already private to it and is not copied.
  if (printing() && pen != s->hpenCreated) {
    LOGPEN lp{};
    if (GetObject(pen, sizeof lp, &lp))
      if (HPEN c = CreatePenIndirect(&lp)) wanted = c, copy = true;
  }
  if (wanted == s->hpenSelected) return;
  HPEN old = s->hpenSelected;
  bool oldCopy = s->fPenCopy;
  select(s, wanted);
  s->hpenSelected = wanted;
  s->fPenCopy = copy;
  s->hpenCopyOf = copy ? pen : 0;
  // A made pen is deleted as soon as another replaces it, unless an outer level still names it, so
  // it cannot be selected again afterwards.
  if (old == s->hpenCreated && old != wanted) {
    // A made pen that is replaced goes.
    if (!outerUses(s, old)) DeleteObject(old);
    s->hpenCreated = 0;
  } else if (oldCopy && !outerUses(s, old)) {
    DeleteObject(old);
  }
}

void DCSTATESELECTFONT(DCSTATE* s, HFONT font) {
  if (!s || !font || font == s->hfontSelected) return;
  select(s, font);
  s->hfontSelected = font;
}

BOOL DCSTATESETPATTERNBRUSH(DCSTATE* s, BYTE pattern, COLORREF fore, COLORREF back) {
  if (!s) return FALSE;
  if (greyPrinting()) {
    fore = COLORTOGREY(fore);
    back = COLORTOGREY(back);
  }
  // The lock is taken before the old one is given back, so a failure leaves the selection and the
  // old lock as they were.
  HBRUSH b = LOCKPATTERN(pattern, fore, back);
  if (!b) return FALSE;
  if (b == s->hbrLocked) {
    UNLOCKPATTERN(pattern, b);  // already ours: keep the one lock
    // Selected still, unless another brush was selected over it since.
    if (!printing() && s->hbrSelected == b) return TRUE;
  }
  HBRUSH oldLocked = s->hbrLocked;
  BYTE oldPattern = s->bPatternLocked;
  // Selected before the old brush is unlocked below, so the DC has let go of that brush when it is
  // given back.
  DCSTATESELECTBRUSH(s, b);
  if (b != oldLocked) {
    s->hbrLocked = b;
    s->bPatternLocked = pattern;
    if (oldLocked) {
      if (s->hbrCopyOf == oldLocked) s->hbrCopyOf = 0;  // its handle may come back as another brush
      UNLOCKPATTERN(oldPattern, oldLocked);
    }
  }
  return TRUE;
}

BOOL DCSTATESETLINESTYLE(DCSTATE* s, BYTE style, COLORREF colour) {
  if (!s) return FALSE;
  HPEN p = LOCKPEN(style, colour);
  if (!p) return FALSE;
  // Asking again for the pen already locked raises its lock a second time, so the extra one is
  // returned. The code goes on when another pen has been selected since, or when printing, where
  // the selected handle is a copy.
  if (p == s->hpenLocked) {
    UNLOCKPEN(style, p);
    if (!printing() && s->hpenSelected == p) return TRUE;
  }
  HPEN oldLocked = s->hpenLocked;
  BYTE oldStyle = s->bStyleLocked;
  DCSTATESELECTPEN(s, p);
  if (p != oldLocked) {
    s->hpenLocked = p;
    s->bStyleLocked = style;
    if (oldLocked) {
      // Cleared for the same reason as the brush's: a new pen with the old handle value must not
      // pass for the one already copied.
      if (s->hpenCopyOf == oldLocked) s->hpenCopyOf = 0;
      UNLOCKPEN(oldStyle, oldLocked);
    }
  }
  return TRUE;
}

// Takes the pen style from the line style but the width from the caller; the width that
// lineStylePen answers is not used. On failure the present pen stays selected.
BOOL DCSTATESETPRINTERPEN(DCSTATE* s, BYTE style, int width, COLORREF colour) {
  int penStyle = 0, w = 0;
  if (!s || !lineStylePen(style, &penStyle, &w)) return FALSE;
  if (greyPrinting()) colour = COLORTOGREY(colour);
  HPEN p = CreatePen(penStyle, width, colour);
  if (!p) return FALSE;
  HPEN oldCreated = s->hpenCreated;
  s->hpenCreated = p;  // selected as made, not copied
  HPEN old = s->hpenSelected;
  bool oldCopy = s->fPenCopy;
  select(s, p);
  s->hpenSelected = p;
  s->fPenCopy = false;
  if (oldCreated && oldCreated != p && !outerUses(s, oldCreated)) DeleteObject(oldCreated);
  // The test against oldCreated keeps a pen that was just deleted above from being deleted again.
  if (oldCopy && old != oldCreated && !outerUses(s, old)) DeleteObject(old);
  return TRUE;
}

void DCSTATESETBACKCOLOR(DCSTATE* s, COLORREF colour) {
  if (!s) return;
  // Turned grey before the comparison, because rgbBk holds the colour as it was set.
  if (greyPrinting()) colour = COLORTOGREY(colour);
  if (colour == s->rgbBk) return;
  if (s->hdc) SetBkColor(s->hdc, colour);
  s->rgbBk = colour;
}

void DCSTATESETTEXTCOLOR(DCSTATE* s, COLORREF colour) {
  if (!s || colour == s->rgbText) return;
  if (s->hdc) SetTextColor(s->hdc, colour);
  s->rgbText = colour;
}

// As with the other setters, an unchanged value makes no GDI call, and without a DC the value is
// kept for DCSTATESETDC.
void DCSTATESETBACKMODE(DCSTATE* s, int mode) {
  if (!s || mode == s->nBkMode) return;
  if (s->hdc) SetBkMode(s->hdc, mode);
  s->nBkMode = static_cast<WORD>(mode);
}

void DCSTATESETROP2(DCSTATE* s, int rop2) {
  if (!s || rop2 == s->nRop2) return;
  if (s->hdc) SetROP2(s->hdc, rop2);
  s->nRop2 = static_cast<WORD>(rop2);
}

}  // extern "C"
