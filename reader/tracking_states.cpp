// The states of a window's tracking: idle (the pointer moves over objects,
// presses start), pressed (a press in progress until its button comes up)
// and drag (an object follows the pointer until the button comes up), and
// the private messages that every state answers alike.
//
// Invariants: the window holds one use of its hit object and of the object
// under the pointer; leaving the pressed or drag state gives the hit object
// and the drop target back. The press highlight is on only in the pressed
// state.
#include <algorithm>

#include "reader/cursor.h"
#include "reader/tracking_internal.h"
#include "store/objref.h"

namespace ql::reader::track {

namespace {

// Focus codes of the tracking.
constexpr WORD kFocusNone = 0, kFocusInit = 275, kFocusActivated = 37, kFocusDeactivated = 5,
               kFocusText = 5, kFocusRelease = 53, kFocusNoObject = 0x1000;
// The page's idle message on a timer tick while nothing is pressed.
constexpr WORD kMsgIdle = 1;
// Cursor numbers of the pointer step.
constexpr WORD kCursorNormal = 2, kCursorText = 3, kCursorHotword = 44;
constexpr BYTE kDragModeNoTextA = 2, kDragModeNoTextFrom = 5;

const TRACKSERVICES& svc() { return trackServices(); }

DWORD pageRef(TRACKWINDOW* w) { return svc().pageOf ? svc().pageOf(w) : CDBREF_NULL; }

bool hasFocusObject(TRACKWINDOW* w) {
  return svc().focusObject && svc().focusObject(w) != CDBREF_NULL;
}

TRACKHIT pageTarget() { return TRACKHIT{}; }

void highlight(TRACKWINDOW* w, bool on) {
  if (on == (w->fHighlight != 0)) return;
  const TRACKHIT& h = w->hit;
  if (on && !(h.bFlags & HITF_HIGHLIGHT)) return;
  if (svc().setProperty && h.dwObject != CDBREF_NULL) {
    DWORD pressed = (h.bFlags & HITF_HIGHVALUE) ? 0 : 1;
    svc().setProperty(w, h.dwObject, GOPROP_PRESS, on ? pressed : 1 - pressed);
  }
  w->fHighlight = on ? 1 : 0;
}

// The press or drag in progress ends: its objects go back.
void endPress(TRACKWINDOW* w) {
  stopTicks(w);
  highlight(w, false);
  release(w->hit);
  release(w->dwDragTarget);
  w->fPressTimer = 0;
  w->fPressedShown = 0;
  w->fConfine = 0;
}

// The press or drag in progress ends and hands over its object (with the
// window's use of it): the window is idle.
TRACKHIT takePress(TRACKWINDOW* w) {
  stopTicks(w);
  highlight(w, false);
  TRACKHIT h = w->hit;
  w->hit = TRACKHIT{};
  w->fPressTimer = 0;
  w->fPressedShown = 0;
  w->fConfine = 0;
  w->state = TrackState::Idle;
  return h;
}

BYTE request(TRACKWINDOW* w, WORD req, DWORD object, POINT page, WORD keys) {
  return svc().focusRequest ? svc().focusRequest(w, req, object, page, keys) : 0;
}

// The answer of an Allow... message: only a false logical value refuses.
bool allowed(TRACKWINDOW* w, WORD message, DWORD object) {
  VALUE result = VALUE_EMPTY;
  VALUE args[1] = {VALUE_EMPTY};
  if (!sendScript(w, object, message, 0, args, &result)) return false;
  return result != logicalValue(false);
}

// ---- private messages, alike in every state

bool privateMessage(TRACKWINDOW* w, UINT m, DWORD* result) {
  *result = 1;
  switch (m) {
    case TRACK_INIT: initTracking(w); return true;
    case TRACK_CANCEL:
      ++w->wGeneration;
      releaseCapture(w);
      endPress(w);
      w->fDragStarted = 0;
      w->state = TrackState::None;
      w->fTrackInit = 0;
      TRACKSETFOCUS(kFocusNone, w);
      return true;
    case TRACK_END: {
      bool dragNoOwn = w->fDragStarted && !(w->hit.bFlags & HITF_OWNPRESS);
      ++w->wGeneration;
      releaseCapture(w);
      endPress(w);
      w->fDragStarted = 0;
      w->state = TrackState::Idle;
      w->fTrackInit = 0;
      if (dragNoOwn) TRACKSETFOCUS(kFocusNone, w);
      else if (hasFocusObject(w)) TRACKSETFOCUS(kFocusActivated, w);
      return true;
    }
    case TRACK_RELEASE:
      w->fTrackInit = 1;
      if (hasFocusObject(w)) TRACKSETFOCUS(kFocusRelease, w);
      return true;
    case TRACK_RESET:
      ++w->wGeneration;
      releaseCapture(w);
      endPress(w);
      w->fDragStarted = 0;
      w->state = TrackState::None;
      w->fTrackInit = 0;
      return true;
    case TRACK_REFRESH: TRACKSETFOCUS(kFocusNoObject, w); return true;
    default: return false;
  }
}

// ---- idle

void pointerMoved(TRACKWINDOW* w, POINT page, WORD keys) {
  w->ptLast = page;
  w->wLastKeys = keys;
  TRACKHIT now;
  HITOBJECTATPOINT(nullptr, page, w, &now);
  if (sameObject(now.dwObject, w->dwPointer)) {
    release(now.dwObject);
    return;
  }
  WORD code = kCursorNormal;
  if (now.wType == OBJTYPE_HOTWORD || now.wType == OBJTYPE_HOTWORD2) code = kCursorHotword;
  else if ((now.wType == OBJTYPE_FIELD || now.wType == OBJTYPE_RECORDFIELD || now.wType == OBJTYPE_COMBOBOX) &&
           now.fText)
    code = kCursorText;
  CURSORPOINTERSTEP(w, code);
  DWORD before = w->dwPointer;
  w->dwPointer = now.dwObject;
  w->wPointerType = now.wType;
  TRACKWINDOW*& last = lastPointerWindow();
  if (last && last != w && last->dwPointer != CDBREF_NULL) {
    // The pointer came from another window without leaving it through its frame.
    TRACKHIT o;
    o.dwObject = last->dwPointer;
    sendMouse(last, page, MSG_MOUSELEAVE, o);
    release(last->dwPointer);
  }
  if (before != CDBREF_NULL) {
    TRACKHIT o;
    o.dwObject = before;
    sendMouse(w, page, MSG_MOUSELEAVE, o);
    release(before);
  }
  if (now.dwObject != CDBREF_NULL) sendMouse(w, page, MSG_MOUSEENTER, now);
  last = w;
}

void sendKey(TRACKWINDOW* w, UINT m, WPARAM wParam) {
  WORD message = m == WM_KEYDOWN ? MSG_KEYDOWN : m == WM_KEYUP ? MSG_KEYUP : MSG_KEYCHAR;
  DWORD target = svc().focusObject ? svc().focusObject(w) : CDBREF_NULL;
  // A field or combo box that edits its text itself leaves the keys to the page.
  if (target != CDBREF_NULL && svc().focusEditsText && svc().focusEditsText(w)) target = CDBREF_NULL;
  if (target == CDBREF_NULL) target = pageRef(w);
  VALUE args[3] = {VALUEFROMINT(static_cast<LONG>(wParam)), logicalValue(GetKeyState(VK_SHIFT) < 0),
                   logicalValue(GetKeyState(VK_CONTROL) < 0)};
  sendScript(w, target, message, 3, args, nullptr);
}

// The window drags its hit object from now on.
void enterDrag(TRACKWINDOW* w) {
  w->fDragStarted = 1;
  w->state = TrackState::Drag;
  w->dwPressTime = now();
  w->fPressTimer = 1;
  startTicks(w);
}

// A drag of an object whose scripts drag asks the object first: AllowDrag
// (only false refuses), then BeginDrag. True when both went through and no
// handler cancelled or ended the tracking on the way.
bool askToDrag(TRACKWINDOW* w, const TRACKHIT& h, POINT page) {
  const WORD generation = w->wGeneration;
  if (!allowed(w, MSG_ALLOWDRAG, h.dwObject) || cancelled() || w->wGeneration != generation) return false;
  return sendMouse(w, page, MSG_BEGINDRAG, h) && w->wGeneration == generation;
}

// A drag starts when the object's drag mode asks for one: true when the
// window is now dragging.
bool startDrag(TRACKWINDOW* w, POINT page) {
  const TRACKHIT& h = w->hit;
  if (h.bDragMode == DRAGMODE_SCRIPT) {
    if (!askToDrag(w, h, page)) return false;
  } else if (h.bDragMode == DRAGMODE_STORE || h.wType == OBJTYPE_COMBOBOX) {
    if (svc().sendObject && svc().sendObject(w, h.dwObject, GOMSG_BEGINDRAG, 0, 0)) return false;
  } else {
    return false;
  }
  enterDrag(w);
  return true;
}

DWORD press(TRACKWINDOW* w, UINT m, WPARAM wParam, LPARAM lParam) {
  const WORD generation = w->wGeneration;
  POINT page = clientToPage(w, clientPoint(lParam));
  WORD keys = static_cast<WORD>(wParam);
  release(w->hit);
  HITOBJECTATPOINT(nullptr, page, w, &w->hit);
  w->ptPress = w->ptLast = page;
  w->wPressKeys = w->wLastKeys = keys;
  const bool left = isLeft(m), dbl = isDoubleClick(m);
  const TRACKHIT& h = w->hit;
  if (h.dwObject != CDBREF_NULL) {
    const bool mouse = (h.bFlags2 & HITF2_MOUSE) != 0;
    const bool textish = h.wType == OBJTYPE_FIELD || h.wType == OBJTYPE_RECORDFIELD ||
                         (h.wType == OBJTYPE_COMBOBOX && w->wZoom == 1);
    if (h.wType == OBJTYPE_BUTTON && !(h.bFlags & HITF_OWNPRESS) && mouse) {
      request(w, FOCUSCMD_BUTTONFEEDBACK, h.dwObject, page, keys);
      w->fPressedShown = 1;
    } else if (textish && mouse && h.bDragMode != kDragModeNoTextA && h.bDragMode < kDragModeNoTextFrom) {
      TRACKSETFOCUS(kFocusText, w);
      request(w, FOCUSCMD_TEXTSELECT, h.dwObject, page, keys);
      if (request(w, dbl ? FOCUSCMD_DOUBLECLICK : FOCUSCMD_MOUSEDOWN, h.dwObject, page, keys)) {
        // The store refused the press.
        endPress(w);
        w->state = TrackState::Idle;
        return 1;
      }
    } else if (startDrag(w, page)) {
      return 1;
    } else if (w->wGeneration != generation) {
      return 1;  // a handler ended the tracking: nothing of this press is left
    } else if (cancelled()) {
      endPress(w);
      w->state = TrackState::Idle;
      return 1;
    }
  } else {
    TRACKSETFOCUS(kFocusNoObject, w);
  }
  w->wPressMsg = left ? MSG_BUTTONUP : MSG_RIGHTBUTTONUP;
  w->wPressKind = static_cast<WORD>(m);
  w->dwPressTime = now();
  w->fPressTimer = 1;
  w->state = TrackState::Pressed;
  startTicks(w);
  highlight(w, true);
  WORD message = left ? (dbl ? MSG_BUTTONDOUBLECLICK : MSG_BUTTONDOWN)
                      : (dbl ? MSG_RIGHTBUTTONDOUBLECLICK : MSG_RIGHTBUTTONDOWN);
  // A script error in the handler cancels what waits (the queue, the
  // capture loop); the press itself ends with its button-up.
  sendMouse(w, page, message, w->hit);
  return 1;
}

DWORD idle(TRACKWINDOW* w, UINT m, WPARAM wParam, LPARAM lParam) {
  switch (m) {
    case WM_ACTIVATEAPP:
      if (hasFocusObject(w)) TRACKSETFOCUS(wParam ? kFocusActivated : kFocusDeactivated, w);
      return 1;
    case WM_MOUSEMOVE:
      pointerMoved(w, clientToPage(w, clientPoint(lParam)), static_cast<WORD>(wParam));
      return 1;
    case WM_NCMOUSEMOVE: {
      TRACKWINDOW*& last = lastPointerWindow();
      // A combo box whose list is open keeps the pointer (the list lies
      // outside the client).
      if (last && last->dwPointer != CDBREF_NULL && last->wPointerType == OBJTYPE_COMBOBOX &&
          svc().comboListOpen && svc().comboListOpen(last, last->dwPointer))
        return 1;
      if (last && last->dwPointer != CDBREF_NULL) {
        TRACKHIT o;
        o.dwObject = last->dwPointer;
        sendMouse(last, last->ptLast, MSG_MOUSELEAVE, o);
        release(last->dwPointer);
      }
      last = nullptr;
      return 1;
    }
    case WM_KEYDOWN: case WM_KEYUP: case WM_CHAR: sendKey(w, m, wParam); return 1;
    case WM_TIMER: {
      VALUE none = VALUE_EMPTY;
      sendScript(w, pageRef(w), kMsgIdle, 0, &none, nullptr);
      return 1;
    }
    case WM_MENUCHAR: return svc().menuChar ? svc().menuChar(w, wParam, lParam) : 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK:
      return press(w, m, wParam, lParam);
    case WM_LBUTTONUP: case WM_RBUTTONUP: {
      // A button-up with no press: it goes to the page.
      releaseCapture(w);
      POINT page = clientToPage(w, clientPoint(lParam));
      if (!sendMouse(w, page, m == WM_LBUTTONUP ? MSG_BUTTONUP : MSG_RIGHTBUTTONUP, pageTarget())) return 1;
      if (m == WM_LBUTTONUP && svc().sendObject && pageRef(w) != CDBREF_NULL)
        svc().sendObject(w, pageRef(w), GOMSG_MOUSEUP, 0, 0);
      return 1;
    }
    default: return 1;
  }
}

// ---- pressed

DWORD pressed(TRACKWINDOW* w, UINT m, WPARAM wParam, LPARAM lParam) {
  switch (m) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN:
      // The button-up of this press never came (it was lost with a
      // cancelled sequence): the old press ends, the new one starts.
      dropPress(w);
      return press(w, m, wParam, lParam);
    case WM_TIMER:
      if (now() - w->dwPressTime < kPressDelayMs) return 1;
      w->fPressTimer = 0;
      if (svc().pressTick && w->hit.dwObject != CDBREF_NULL) svc().pressTick(w, w->hit.dwObject, w->ptLast);
      sendMouse(w, w->ptLast, MSG_BUTTONSTILLDOWN, w->hit);
      return 1;
    case WM_MOUSEMOVE: {
      POINT page = clientToPage(w, clientPoint(lParam));
      w->ptLast = page;
      w->wLastKeys = static_cast<WORD>(wParam);
      if (svc().pressMove && w->hit.dwObject != CDBREF_NULL) svc().pressMove(w, w->hit.dwObject, page, w->wLastKeys);
      if (w->fPressedShown) request(w, FOCUSCMD_BUTTONFEEDBACK, w->hit.dwObject, page, w->wLastKeys);
      sendMouse(w, page, MSG_BUTTONSTILLDOWN, w->hit);
      return 1;
    }
    case WM_LBUTTONUP: case WM_RBUTTONUP: {
      if ((m == WM_LBUTTONUP) != (w->wPressMsg == MSG_BUTTONUP)) return 1;  // the other button
      releaseCapture(w);
      POINT page = clientToPage(w, clientPoint(lParam));
      if (svc().pressRelease && w->hit.dwObject != CDBREF_NULL) svc().pressRelease(w, w->hit.dwObject, page);
      // The press ends before its closing messages go out: their handlers
      // may press again, or end the tracking, without meeting this press.
      // A script error in one of them is shown and cancels what waits; the
      // others still go out, unless a handler ended the tracking.
      TRACKHIT h = takePress(w);
      const WORD generation = w->wGeneration;
      sendMouse(w, page, w->wPressMsg, h);
      if (m == WM_LBUTTONUP && w->wGeneration == generation) {
        TRACKHIT over;
        HITOBJECTATPOINT(nullptr, page, w, &over);
        bool still = sameObject(over.dwObject, h.dwObject);
        release(over);
        if (still) {
          if (svc().setProperty && h.dwObject != CDBREF_NULL) svc().setProperty(w, h.dwObject, GOPROP_TOGGLE, 1);
          sendMouse(w, page, MSG_BUTTONCLICK, h);
          if (w->wGeneration == generation && svc().sendObject && pageRef(w) != CDBREF_NULL)
            svc().sendObject(w, pageRef(w), GOMSG_MOUSEUP, 0, 0);
        }
      }
      release(h);
      return 1;
    }
    default: return 1;
  }
}

// ---- drag

// Keeps a client point inside the confining rectangle.
void confine(TRACKWINDOW* w, POINT* client) {
  if (!w->fConfine) return;
  POINT inside = *client;
  inside.x = std::max(w->rcConfine.left, std::min<int16_t>(inside.x, static_cast<int16_t>(w->rcConfine.right - 1)));
  inside.y = std::max(w->rcConfine.top, std::min<int16_t>(inside.y, static_cast<int16_t>(w->rcConfine.bottom - 1)));
  if (inside.x != client->x || inside.y != client->y) {
    POINT screen = inside;
    ClientToScreen(w->hwnd, &screen);
    SetCursorPos(screen.x, screen.y);
    *client = inside;
  }
}

// Every handler on the way may end the drag: after each message the drag
// goes on only while its generation stands and nothing cancelled it.
void dropTargetAt(TRACKWINDOW* w, POINT page) {
  const WORD generation = w->wGeneration;
  auto goesOn = [&] { return w->wGeneration == generation && !cancelled(); };
  TRACKHIT now;
  HITOBJECTATPOINT(nullptr, page, w, &now);
  if (sameObject(now.dwObject, w->hit.dwObject)) release(now);
  if (sameObject(now.dwObject, w->dwDragTarget)) {
    release(now);
  } else {
    if (w->dwDragTarget != CDBREF_NULL) {
      TRACKHIT left;
      left.dwObject = w->dwDragTarget;
      w->dwDragTarget = CDBREF_NULL;
      sendMouse(w, page, MSG_LEAVEDROP, left);
      release(left);
    }
    if (now.dwObject != CDBREF_NULL && goesOn() && allowed(w, MSG_ALLOWDROP, now.dwObject) && goesOn()) {
      w->dwDragTarget = now.dwObject;
      now.dwObject = CDBREF_NULL;
      TRACKHIT o;
      o.dwObject = w->dwDragTarget;
      sendMouse(w, page, MSG_ENTERDROP, o);
    }
    release(now);
  }
  if (w->dwDragTarget != CDBREF_NULL && goesOn()) {
    TRACKHIT o;
    o.dwObject = w->dwDragTarget;
    sendMouse(w, page, MSG_STILLOVERDROP, o);
  }
}

DWORD drag(TRACKWINDOW* w, UINT m, WPARAM wParam, LPARAM lParam) {
  const bool byScript = w->hit.bDragMode == DRAGMODE_SCRIPT;
  switch (m) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN:
      dropPress(w);  // the drag's button-up was lost
      return press(w, m, wParam, lParam);
    case WM_MOUSEMOVE: {
      POINT client = clientPoint(lParam);
      confine(w, &client);
      POINT page = clientToPage(w, client);
      w->ptLast = page;
      w->wLastKeys = static_cast<WORD>(wParam);
      if (byScript) dropTargetAt(w, page);
      else request(w, FOCUSCMD_MOUSEMOVE, w->hit.dwObject, page, w->wLastKeys);
      return 1;
    }
    case WM_TIMER:
      if (now() - w->dwPressTime < kPressDelayMs) return 1;
      w->fPressTimer = 0;
      if (!byScript) request(w, FOCUSCMD_STILLDOWN, w->hit.dwObject, w->ptLast, w->wLastKeys);
      return 1;
    case WM_LBUTTONUP: case WM_RBUTTONUP: {
      releaseCapture(w);
      POINT client = clientPoint(lParam);
      confine(w, &client);
      POINT page = clientToPage(w, client);
      TRACKHIT target;
      target.dwObject = w->dwDragTarget;
      w->dwDragTarget = CDBREF_NULL;
      TRACKHIT h = takePress(w);
      w->fDragStarted = 0;
      const WORD generation = w->wGeneration;
      if (byScript) {
        if (target.dwObject != CDBREF_NULL) sendMouse(w, page, MSG_OBJECTDROPPED, target);
        if (w->wGeneration == generation) sendMouse(w, page, MSG_ENDDRAG, h);
      } else {
        request(w, FOCUSCMD_MOUSEUP, h.dwObject, page, static_cast<WORD>(wParam));
      }
      release(target);
      release(h);
      return 1;
    }
    default: return 1;
  }
}

}  // namespace

void startTicks(TRACKWINDOW* w) {
  if (w->fWantsTicks && w->hwnd && IsWindow(w->hwnd) && SetTimer(w->hwnd, kTickTimer, kTickMs, nullptr))
    w->fTicking = 1;
}

void stopTicks(TRACKWINDOW* w) {
  if (w->fTicking && w->hwnd && IsWindow(w->hwnd)) KillTimer(w->hwnd, kTickTimer);
  w->fTicking = 0;
}

void dropPress(TRACKWINDOW* w) {
  if (w->state != TrackState::Pressed && w->state != TrackState::Drag) return;
  releaseCapture(w);
  endPress(w);
  w->fDragStarted = 0;
  w->state = TrackState::Idle;
}

void initTracking(TRACKWINDOW* w) {
  w->fTrackInit = 1;
  w->state = TrackState::Idle;
  TRACKSETFOCUS(kFocusNone, w);
  TRACKSETFOCUS(kFocusInit, w);
}

DWORD runState(TRACKWINDOW* w, UINT m, WPARAM wParam, LPARAM lParam) {
  DWORD result = 1;
  if (privateMessage(w, m, &result)) return result;
  switch (w->state) {
    case TrackState::Idle: return idle(w, m, wParam, lParam);
    case TrackState::Pressed: return pressed(w, m, wParam, lParam);
    case TrackState::Drag: return drag(w, m, wParam, lParam);
    case TrackState::None: return 1;
  }
  return 1;
}

extern "C" BOOL TRACKSCRIPTDRAG(TRACKWINDOW* w, DWORD object, const RECT* confineTo, BOOL silently) {
  if (!w || w->state != TrackState::Pressed || object == CDBREF_NULL) return FALSE;
  // The press stays as it is until the object agreed: a refusal leaves its
  // object, highlight and closing messages untouched.
  TRACKHIT dragged;
  dragged.dwObject = CDBREFVALUE(object);
  dragged.bDragMode = DRAGMODE_SCRIPT;
  const bool agreed = silently || askToDrag(w, dragged, w->ptLast);
  if (!agreed || w->state != TrackState::Pressed) {  // refused, or a handler ended the press
    release(dragged);
    return FALSE;
  }
  highlight(w, false);
  w->fPressedShown = 0;
  release(w->hit);
  w->hit = dragged;
  w->fConfine = confineTo ? 1 : 0;
  if (confineTo) w->rcConfine = *confineTo;
  enterDrag(w);
  return TRUE;
}

}  // namespace ql::reader::track
