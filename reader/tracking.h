// Mouse tracking of the objects of a book window, and the tracking event
// step that keeps every window's tracking in line with the level.
//
// Each book window has a tracking block (TRACKWINDOW, kept in the window's
// viewer record). Its state machine turns mouse, key and timer messages of
// the client window into the objects' script messages (ButtonDown, ButtonUp,
// ButtonClick, MouseEnter ...), shows presses through the object store's
// focus requests, and drives dragging. States: none (before the first
// event), idle, pressed, drag. While a button-down is being handled, the
// left and right button-ups and double-clicks that arrive are queued (at
// most 4) and replayed after it in order; everything else is dropped.
//
// What the machine needs of the object store, the renderer and the viewer
// records reaches it through TRACKSERVICES, a table the shell fills; a
// member left null is skipped and counts as success. Script messages go
// through PLSENDMESSAGE unless the table gives its own sender.
//
// Points: messages carry client pixels in lParam (x low, y high); the
// machine converts them to page units with the window's scroll position and
// magnification before hit tests and script messages.
#pragma once

#include <cstdint>

#include "platform/kernel.h"
#include "platform/user.h"
#include "render/focus.h"
#include "store/members.h"
#include "store/hcache.h"
#include "store/msgids.h"
#include "store/propids.h"
#include "values/value.h"

// Private tracking messages.
enum : UINT {
  TRACK_INIT = 0x401,
  TRACK_CANCEL = 0x402,
  TRACK_END = 0x403,
  TRACK_RELEASE = 0x404,
  TRACK_RESET = 0x405,
  TRACK_REFRESH = 0x406,
  TRACK_SHOWPAGE = 0x40B,  // an event step code: windows that show their page only cancel
};

// Tracking modes of a window and event step codes.
enum : WORD { TRACKMODE_AUTHOR = 0, TRACKMODE_READER = 100 };

// Script messages of the tracking.
enum : WORD {
  MSG_MOUSEENTER = 2, MSG_MOUSELEAVE = 3, MSG_BUTTONDOWN = 4, MSG_BUTTONDOUBLECLICK = 5,
  MSG_BUTTONUP = 6, MSG_BUTTONSTILLDOWN = 7, MSG_KEYCHAR = 8, MSG_KEYDOWN = 9, MSG_KEYUP = 10,
  MSG_RIGHTBUTTONDOWN = 32, MSG_RIGHTBUTTONDOUBLECLICK = 33, MSG_RIGHTBUTTONUP = 34,
  MSG_ENTERDROP = 180, MSG_LEAVEDROP = 181, MSG_OBJECTDROPPED = 182, MSG_BEGINDRAG = 183,
  MSG_ENDDRAG = 186, MSG_ALLOWDRAG = 196, MSG_ALLOWDROP = 197, MSG_STILLOVERDROP = 198,
  MSG_BUTTONCLICK = 212,
};

// The press decision tells buttons, fields, record fields, hotwords and combo
// boxes apart by the store's object types (store/members.h).

// The focus requests the tracking makes of the object store are the focus
// commands of render/focus.h: a press FOCUSCMD_MOUSEDOWN, its drag
// FOCUSCMD_MOUSEMOVE, its ticks FOCUSCMD_STILLDOWN, its end FOCUSCMD_MOUSEUP.
// The object messages and properties the tracking sends are the store's
// names (store/msgids.h, store/propids.h): a click on the page is GOMSG_MOUSEUP, a drag of the object's own
// GOMSG_BEGINDRAG, the press shown GOPROP_PRESS, a button's click GOPROP_TOGGLE.

// Bits of a hit object's flag bytes.
enum : BYTE {
  HITF_OWNPRESS = 0x04,   // the object shows its press itself
  HITF_HIGHLIGHT = 0x20,  // property 0x404C shows the press
  HITF_HIGHVALUE = 0x40,  // the value of 0x404C while pressed is the inverse of this bit
  HITF2_MOUSE = 0x01,     // the object takes mouse messages
};

// Drag modes of a hit object that start a drag.
enum : BYTE { DRAGMODE_SCRIPT = 3, DRAGMODE_STORE = 4 };

constexpr DWORD kPressDelayMs = 275;  // still-down and drag ticks wait this long after the press
constexpr unsigned kMaxQueued = 4;    // mouse messages kept while a button-down is handled
constexpr BYTE kStatusCancel = 255;   // a handler stores it to cancel the rest of a sequence

// What a hit test tells of the object under a point.
struct TRACKHIT {
  DWORD dwObject = CDBREF_NULL;  // the object's reference (one use, the window's)
  WORD wType = 0;
  BYTE bFlags = 0, bFlags2 = 0;  // HITF_*, HITF2_*
  BYTE bDragMode = 0;
  WORD wLayerKind = 0;           // 5 the background, else the page
  BOOL fText = FALSE;            // the point lies on text the object edits itself
  BOOL fEditable = FALSE;        // a field whose text can be edited (or of text type 4 with no text of its own)
};

enum class TrackState : BYTE { None, Idle, Pressed, Drag };

// The tracking block of one book window.
struct TRACKWINDOW {
  HWND hwnd = 0;          // the client window: capture, made-up moves, the message filter
  HWND hwndFrame = 0;     // the frame (0: the client's parent)
  void* lpViewer = nullptr;  // the owner's viewer record, for the services
  WORD wClient = 0;          // the store client of the window's view (for the store's hit test)
  TrackState state = TrackState::None;
  TRACKHIT hit;                       // the pressed or dragged object
  DWORD dwPointer = CDBREF_NULL;      // the object the pointer is over (enter and leave)
  WORD wPointerType = 0;              // its type
  WORD fTrackInit = 0;
  WORD wPressMsg = 0;     // MSG_BUTTONUP or MSG_RIGHTBUTTONUP of the current press
  WORD wPressKind = 0;    // the button-down message of the press
  DWORD dwPressTime = 0;
  WORD fPressTimer = 0;
  POINT ptPress{};        // page units
  WORD wPressKeys = 0;    // MK_* of the press
  POINT ptLast{};         // the last page point seen while pressed or dragging
  WORD wLastKeys = 0;
  DWORD dwDragTarget = CDBREF_NULL;  // the drop target under the pointer (one use)
  WORD fPressedShown = 0;  // the press feedback shows the object pressed
  WORD fHighlight = 0;     // property 0x404C is on
  WORD wGeneration = 0;    // grows with every cancel and end
  WORD fDragStarted = 0;
  // Level and cursor.
  WORD wTrackMode = TRACKMODE_READER;
  WORD fAlwaysReader = 0;   // the window keeps the reader level
  WORD fShowsPage = 1;      // the window shows its page (not its background)
  WORD fWantsTicks = 1;     // timer ticks while a press lasts (ButtonStillDown while held)
  WORD fTicking = 0;        // the press's timer runs
  HCURSOR hCursor = 0;
  WORD wCursorNumber = 0;
  WORD wCursorSpec = 1;     // a cursor number, or above 44 a book cursor's handle
  WORD fCustomCursor = 0;
  // The caret.
  WORD fCaretShown = 0;
  POINT ptCaretPage{}, ptCaretClient{};
  // How client pixels map to the page.
  SHORT xScroll = 0, yScroll = 0;
  WORD wZoom = 1;
  // Defaults of a fresh block (TRACKINITRECORD).
  WORD wHitSize = 38, wHitFresh = 1, wCode = 0x409;
  DWORD dwLastPoint = 0xFFFFFFFFu;
  // Confining a drag: the pointer stays inside (client pixels).
  WORD fConfine = 0;
  RECT rcConfine{};
};

// The shell's side of the tracking. `w` is the window concerned.
struct TRACKSERVICES {
  // The object under a page point of the window's page; FALSE when none.
  // Null: the store's hit test of the window's client (storeHitTest).
  BOOL (*hitTest)(TRACKWINDOW* w, POINT page, TRACKHIT* out) = nullptr;
  // The page the window shows (a reference, no use given); script messages
  // that no object takes go there.
  DWORD (*pageOf)(TRACKWINDOW* w) = nullptr;
  // The object that has the window's focus, CDBREF_NULL when none.
  DWORD (*focusObject)(TRACKWINDOW* w) = nullptr;
  // The window's focus state in the store: a status (66 try again).
  BYTE (*setFocus)(TRACKWINDOW* w, WORD kind, DWORD object, WORD activity) = nullptr;
  // A press or drag request of the focus object: a status, 0 accepted.
  BYTE (*focusRequest)(TRACKWINDOW* w, WORD request, DWORD object, POINT page, WORD keys) = nullptr;
  // The end of a press the store accepted.
  void (*pressRelease)(TRACKWINDOW* w, DWORD object, POINT page) = nullptr;
  // While a press lasts: the pointer moved (page point, MK_* keys), and a
  // tick of the press's timer after the press delay.
  void (*pressMove)(TRACKWINDOW* w, DWORD object, POINT page, WORD keys) = nullptr;
  void (*pressTick)(TRACKWINDOW* w, DWORD object, POINT page) = nullptr;
  // An object message and a property of an object.
  BYTE (*sendObject)(TRACKWINDOW* w, DWORD object, WORD message, DWORD a, DWORD b) = nullptr;
  void (*setProperty)(TRACKWINDOW* w, DWORD object, WORD property, DWORD value) = nullptr;
  // A script message to an object (a reference) with the window current;
  // FALSE when a script error was pending afterwards (already reported and
  // cleared). Null: PLSENDMESSAGE.
  BOOL (*sendScript)(TRACKWINDOW* w, DWORD target, WORD message, WORD count, const VALUE* args,
                     VALUE* result) = nullptr;
  // Small steps of the shell.
  void (*statusPoint)(TRACKWINDOW* w, POINT client) = nullptr;
  DWORD (*menuChar)(TRACKWINDOW* w, WPARAM wParam, LPARAM lParam) = nullptr;
  void (*focusFollowUp)(TRACKWINDOW* w) = nullptr;
  BOOL (*mayTakeFocus)(TRACKWINDOW* w) = nullptr;  // null: yes
  // The focus object is a field, record field or combo box that edits its
  // text itself (keys then go to the page); a combo box's list is open.
  BOOL (*focusEditsText)(TRACKWINDOW* w) = nullptr;
  BOOL (*comboListOpen)(TRACKWINDOW* w, DWORD object) = nullptr;
  // The book windows and the current one (for the event step).
  unsigned (*windows)(TRACKWINDOW** out, unsigned max) = nullptr;
  TRACKWINDOW* (*current)() = nullptr;
};

extern "C" {

// The router: one message of the client window (the private tracking
// messages too). *status is 0, or 255 when the sequence was cancelled.
DWORD TRACKMOUSEEVENT(BYTE* status, UINT message, WPARAM wParam, LPARAM lParam, TRACKWINDOW* w);
// The object at a page point of the window's page: its reference with one
// use for the caller, CDBREF_NULL when none.
DWORD HITOBJECTATPOINT(BYTE* status, POINT page, TRACKWINDOW* w, TRACKHIT* out);
void TRACKSETFOCUS(WORD code, TRACKWINDOW* w);
// Sends a mouse script message with the point (page units), Shift and
// Control, and for ButtonStillDown the right button. FALSE: cancelled.
BOOL TRACKSENDMOUSE(TRACKWINDOW* w, POINT page, WORD message, DWORD object);

// A script's drag: the press in progress in the window becomes a drag of
// `object` (a reference; the window takes a use of its own), kept inside
// `confineTo` (client pixels) when it is given; unless `silently`, the
// object is asked with AllowDrag and told BeginDrag first. The drag goes on
// as a drag of drag mode 3 (drop targets, ObjectDropped, endDrag). FALSE
// when no press is in progress, or the object refused.
BOOL TRACKSCRIPTDRAG(TRACKWINDOW* w, DWORD object, const RECT* confineTo, BOOL silently);

// The event step of a level change (codes 0 and 100) and of codes 0x403 and
// 0x40B, for every book window.
void TRACKEVENTSTEP(WORD code);
void TRACKSETMODE(TRACKWINDOW* w, WORD code);
void TRACKPOST100(TRACKWINDOW* w);
// Hands one message to the router and, after an accepted press, holds the
// capture and pumps the window's messages until the press ends.
DWORD TRACKDISPATCH(BYTE* status, UINT message, WPARAM wParam, LPARAM lParam, TRACKWINDOW* w);
void TRACKINITRECORD(TRACKWINDOW* w);
WORD TRACKLASTEVENT(void);

}  // extern "C"

namespace ql::reader {

TRACKSERVICES setTrackServices(const TRACKSERVICES& services);
const TRACKSERVICES& trackServices();

// Stops the ticks of the capture loop that runs (a message box is about to
// wait for its answer: a tick must not keep it waiting).
void stopTrackTicks();
// Event steps other than the reader level do nothing while suppressed.
void setTrackEventsSuppressed(bool suppressed);
// Asks the capture loop for one made-up mouse move (the shell's loop does
// when the pointer moved without a message).
void requestSynthMove();
// The window of the last mouse message the capture loop saw.
HWND lastMouseWindow();
// The depth of nested tracking dispatches (-1 when none runs).
int trackNesting();
// Forgets the program-wide tracking state (tests, shut-down).
void resetTracking();
// Before a window's block goes: its objects are given back, and the queue
// and the program-wide state forget it.
void forgetTrackWindow(TRACKWINDOW* w);

// The object under a page point of a client's view, as the store and the
// renderer answer it (the hit test when the services give none).
BOOL storeHitTest(WORD client, DWORD pageRef, POINT page, TRACKHIT* out);

// The page point of a client point of the window.
POINT clientToPage(const TRACKWINDOW* w, POINT client);
// A logical script value.
VALUE logicalValue(bool b);

}  // namespace ql::reader
