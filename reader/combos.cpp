// Combo boxes in the reader: a press on one gives it the focus and drops its
// list down; the pointer over a dropped list marks the item under it; with a list dropped, a press on an item takes it and any other
// press closes the list (the press goes no further); the focused combo box
// takes Down and Up (stepping its selection, or marking an item of the
// dropped list), Alt+Down and F4 (dropping or closing), Enter (taking the
// marked item) and Escape (closing); an editable one takes typed characters
// into its text. A choice that changes the selection sends `selectChange` to
// the combo box.
#include "reader/combos.h"

#include "platform/user.h"
#include "reader/shell.h"
#include "reader/tracking.h"
#include "reader/tracking_internal.h"
#include "reader/viewer.h"
#include "render/combo.h"
#include "render/focus.h"
#include "render/gobject.h"
#include "render/hittest.h"
#include "store/objref.h"

namespace ql::reader {
namespace {

constexpr WORD kComboType = ql::render::combo::kType, kGroupType = 11, kBackgroundKind = 4;

void* focusedCombo(VIEWERREC* v) {
  void* object = ql::render::focusedObject(static_cast<WORD>(v->hClient));
  ql::render::GraphicObjectView view = ql::render::GraphicObjectView::of(object);
  return view.valid() && view.type() == kComboType ? object : nullptr;
}

void sendChoice(VIEWERREC* v, void* object) {
  CDBSTATUS st = 0;
  const DWORD ref = CDBOBJECTTOREFVALUE(&st, object);
  if (!ref || ref == CDBREF_NULL) return;
  VIEWERCALLSCRIPT(MAKELONG(0, kEventSelectChange), 0, nullptr, ref, v);
  CDBDEREFVALUE(ref);
  PLCONTEXT& ctx = shell().ctx;
  if (ctx.err.wClass) CDBRESETPLERR(&ctx);  // shown already
}

void repaint(VIEWERREC* v) {
  CDBSTATUS st = 0;
  CDBSYNCSCREENS(&st, static_cast<WORD>(v->hClient));
}

// The combo box under a page point, given the focus (it takes it on a
// press); null for anything else.
void* comboAt(VIEWERREC* v, POINT page) {
  CDBSTATUS st = 0;
  HITINFO hit;
  hit.pt = page;
  if (!CDBOBJECTATPOINT(&st, page, static_cast<WORD>(v->hClient), &hit) || !hit.fFound) return nullptr;
  OBJID id = 0;
  if (hit.wFoundKind == kComboType) id = hit.idFound;
  else if (hit.wFoundKind == kGroupType && hit.wInnerKind == kComboType) id = hit.idInner;
  if (!id) return nullptr;
  const WORD kind = hit.wLayerKind == kBackgroundKind ? FOCUS_BKGNDOBJECT : FOCUS_PAGEOBJECT;
  st = 0;
  CDBSETFOCUS(&st, static_cast<WORD>(v->hClient), kind, static_cast<OBJARG>(id), 1);
  return st ? nullptr : focusedCombo(v);
}

}  // namespace

bool comboMouse(VIEWERREC* v, TRACKWINDOW* w, UINT message, LPARAM lParam) {
  if (!v || !w) return false;
  const POINT page = clientToPage(w, track::clientPoint(lParam));
  if (message == WM_MOUSEMOVE) {
    // Over a dropped list the item under the pointer is marked.
    if (COMBOPOINT(page)) repaint(v);
    return false;
  }
  if (message != WM_LBUTTONDOWN && message != WM_LBUTTONDBLCLK) return false;
  if (void* dropped = COMBODROPPED()) {
    const WORD what = COMBOCLICK(nullptr, page);
    repaint(v);
    if (what == COMBOCLICK_CHOSE) sendChoice(v, dropped);
    return true;
  }
  void* object = comboAt(v, page);
  if (!object) return false;
  COMBOCLICK(object, page);
  repaint(v);
  return false;
}

bool comboKey(VIEWERREC* v, UINT message, WPARAM wParam) {
  if (!v) return false;
  if (message == WM_CHAR) {
    // Typing into an editable combo box.
    void* object = focusedCombo(v);
    if (!object || !COMBOTYPE(object, static_cast<BYTE>(wParam))) return false;
    repaint(v);
    return true;
  }
  if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN) return false;
  void* object = focusedCombo(v);
  if (!object) {
    if (COMBODROPPED()) COMBOCLOSE();  // the focus went elsewhere
    return false;
  }
  const bool alt = GetKeyState(VK_MENU) < 0;
  WORD key = 0;
  switch (wParam) {
    case VK_DOWN: key = alt ? COMBOKEY_TOGGLE : COMBOKEY_DOWN; break;
    case VK_UP: key = alt ? COMBOKEY_TOGGLE : COMBOKEY_UP; break;
    case VK_F4: key = COMBOKEY_TOGGLE; break;
    case VK_RETURN: key = COMBOKEY_ENTER; break;
    case VK_ESCAPE: key = COMBOKEY_ESCAPE; break;
    case VK_TAB: COMBOCLOSE(); return false;
    case VK_SPACE: {
      // An editable box takes the space as a character (WM_CHAR), not as a click.
      auto f = ql::render::combo::comboFields(ql::render::GraphicObjectView::of(object));
      return f && f->on(ql::render::combo::kEditable);
    }
    default: return false;
  }
  BOOL chose = FALSE;
  if (!COMBOKEY(object, key, &chose)) return false;
  repaint(v);
  if (chose) sendChoice(v, object);
  return true;
}

}  // namespace ql::reader
