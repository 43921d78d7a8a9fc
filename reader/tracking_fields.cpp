// Fields in the reader's tracking: a press on a field reaches the field's
// class (its caret, selection, list marks and scroll bar) with the moves and
// ticks while it lasts, a field whose text can be edited takes the keyboard
// focus first, and the wheel scrolls the field under the pointer.
//
// A field that is activated (its text locked) is a script object: only a
// press on its scroll bar goes to the field; its other clicks stay script
// clicks. A disabled field takes no press. The press the field took ends
// with its release.
#include <algorithm>

#include "reader/tracking_fields.h"
#include "reader/tracking_internal.h"
#include "reader/tracking_shell.h"
#include "render/focus.h"
#include "store/msgids.h"
#include "store/objref.h"
#include "store/propids.h"
#include "text/fieldclass.h"

namespace ql::reader {

namespace {

// The field's key bit of Shift (the press extends the selection).
constexpr WORD kFieldShift = 0x10;
// The tracking's focus kind of a press on a field's text, and the
// background's layer kind in a hit.
constexpr WORD kKindTextField = 5, kBackgroundLayer = 5;
// Lines a notch of the wheel scrolls.
constexpr int kWheelLines = 3;

struct Pressed {
  TRACKWINDOW* w = nullptr;
  DWORD field = CDBREF_NULL;  // the field that took the press (one use)
} g_pressed;

bool isField(WORD type) { return type == OBJTYPE_FIELD || type == OBJTYPE_RECORDFIELD; }

OBJARG pointArg(POINT page) {
  return static_cast<OBJARG>(MAKELONG(static_cast<WORD>(page.x), static_cast<WORD>(page.y)));
}

DWORD ask(DWORD ref, WORD property, OBJARG a = 0) {
  CDBSTATUS st = 0;
  const DWORD r = CDBGETVALUE(&st, ref, property, a, 0);
  return st ? 0 : r;
}

bool isList(DWORD ref) {
  const DWORD type = ask(ref, GOPROP_FIELDTYPE);
  return type == FLDTYPE_SINGLESELECT || type == FLDTYPE_MULTISELECT;
}

void forgetPress() {
  track::release(g_pressed.field);
  g_pressed.w = nullptr;
}

// The press and double click of a field (0 accepted; the tracking sends the
// script messages after it).
BYTE focusRequest(TRACKWINDOW* w, WORD request, DWORD object, POINT page, WORD keys) {
  if ((request != FOCUSCMD_MOUSEDOWN && request != FOCUSCMD_DOUBLECLICK) || !isField(w->hit.wType) ||
      object == CDBREF_NULL || !ask(object, GOPROP_ENABLED))
    return 0;
  if (!w->hit.fEditable && !isList(object) && !ask(object, GOPROP_ONSCROLLBAR, pointArg(page))) return 0;
  forgetPress();
  CDBSTATUS st = 0;
  const WORD fieldKeys = (keys & MK_SHIFT) ? kFieldShift : 0;
  CDBSENDVALUE(&st, object, request == FOCUSCMD_MOUSEDOWN ? GOMSG_MOUSEDOWN : GOMSG_DOUBLECLICK, pointArg(page),
               fieldKeys);
  if (request == FOCUSCMD_MOUSEDOWN) {
    g_pressed.w = w;
    g_pressed.field = CDBREFVALUE(object);
  }
  return 0;
}

void pressRelease(TRACKWINDOW* w, DWORD, POINT page) {
  if (g_pressed.w != w || g_pressed.field == CDBREF_NULL) return;
  CDBSTATUS st = 0;
  CDBSENDVALUE(&st, g_pressed.field, GOMSG_MOUSEUP, pointArg(page), 0);
  forgetPress();
}

// While the press lasts the field follows the pointer (a selection grows, a
// dragged thumb moves) and each tick repeats a pressed bar part or scrolls
// past the text's edge.
void pressMove(TRACKWINDOW* w, DWORD, POINT page, WORD keys) {
  if (g_pressed.w != w || g_pressed.field == CDBREF_NULL) return;
  CDBSTATUS st = 0;
  CDBSENDVALUE(&st, g_pressed.field, GOMSG_MOUSEMOVE, pointArg(page), (keys & MK_SHIFT) ? kFieldShift : 0);
}

void pressTick(TRACKWINDOW* w, DWORD, POINT) {
  if (g_pressed.w != w || g_pressed.field == CDBREF_NULL) return;
  CDBSTATUS st = 0;
  CDBSENDVALUE(&st, g_pressed.field, GOMSG_STILLDOWN, 0, 0);
}

// A press on a field whose text can be edited gives it the keyboard focus.
BYTE setFocus(TRACKWINDOW* w, WORD kind, DWORD object, WORD activity) {
  if (kind != kKindTextField || object == CDBREF_NULL || !isField(w->hit.wType) || !w->hit.fEditable) return 0;
  CDBSTATUS st = 0;
  const WORD where = w->hit.wLayerKind == kBackgroundLayer ? FOCUS_BKGNDOBJECT : FOCUS_PAGEOBJECT;
  CDBSETFOCUS(&st, w->wClient, where, static_cast<OBJARG>(CDBREFOBJECTID(object)), activity);
  return 0;
}

}  // namespace

void installFieldTracking(TRACKSERVICES* services) {
  services->focusRequest = focusRequest;
  services->pressRelease = pressRelease;
  services->pressMove = pressMove;
  services->pressTick = pressTick;
  services->setFocus = setFocus;
}

void forgetFieldTracking(TRACKWINDOW* w) {
  if (!w || g_pressed.w == w) forgetPress();
}

void wheelTurned(VIEWERREC* viewer, HWND hwnd, WPARAM wParam, LPARAM lParam) {
  TRACKWINDOW* w = trackWindowOf(viewer);
  if (!w) return;
  const int turn = static_cast<int16_t>(wParam);
  const int notches = turn / WHEEL_DELTA;
  if (!notches) return;
  POINT client{static_cast<int16_t>(LOWORD(static_cast<DWORD>(lParam))),
               static_cast<int16_t>(HIWORD(static_cast<DWORD>(lParam)))};
  ScreenToClient(hwnd, &client);
  TRACKHIT hit;
  HITOBJECTATPOINT(nullptr, clientToPage(w, client), w, &hit);
  DWORD field = hit.dwObject;
  CDBSTATUS st = 0;
  if (hit.wType == OBJTYPE_HOTWORD || hit.wType == OBJTYPE_HOTWORD2) field = CDBPARENTVALUE(&st, hit.dwObject);
  else if (field != CDBREF_NULL) CDBREFVALUE(field);
  const bool scrolls = field != CDBREF_NULL && (isField(hit.wType) || field != hit.dwObject);
  if (scrolls) {
    // Away from the user shows earlier lines; the field clamps at its end.
    const long first = static_cast<long>(ask(field, GOPROP_SCROLL)) - static_cast<long>(notches) * kWheelLines;
    st = 0;
    CDBSETVALUE(&st, field, GOPROP_SCROLL, static_cast<OBJARG>(std::max(0L, first)), 0);
  }
  if (field != CDBREF_NULL) CDBDEREFVALUE(field);
  track::release(hit);
}

}  // namespace ql::reader
