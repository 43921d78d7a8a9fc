// The keyboard focus of client instances: at most one focused object per
// instance (a button, field, record field or combo box), moved directly, by
// searching the background and page in tab order, or by a button's
// mnemonic; focus commands and properties forwarded to the focused object;
// the shell told through the instance's notifications what has the focus.
//
// The focus is kept here, beside the instance (its layer and the object's
// offset in that layer's segment, the object's type and the focus state).
// A focused object is looked up again on every use: one that is gone, or
// no longer an object of its type, ends the focus.
//
// Message GOMSG_FOCUS tells an object of its focus: the mode in the low word of
// the first argument (0 loses it, 1 gains it, 2 same object, new state, 3
// refresh), the old state in the low and the new in the high word of the
// second.
#pragma once

#include <optional>
#include <vector>

#include "platform/types.h"
#include "render/display.h"
#include "store/dispatch.h"
#include "store/status.h"

// Kinds of CDBSETFOCUS.
enum : WORD {
  FOCUS_NONE = 0,
  FOCUS_FIRST = 1,       // forward from the start: background, then page
  FOCUS_LAST = 2,        // backward from the start: page, then background
  FOCUS_NEXT = 3,        // forward after the current focus (Tab)
  FOCUS_PREVIOUS = 4,    // backward before it (Shift+Tab)
  FOCUS_PAGEOBJECT = 6,  // the object whose id is `data`, on the page
  FOCUS_BKGNDOBJECT = 7, // the same on the background
  FOCUS_ANYTEXT = 8,     // forward from the start, every enabled text object
  FOCUS_MNEMONIC = 9,    // the mnemonic request `data` points at
};

// Focus commands: the requests CDBSENDFOCUS forwards to the focused object,
// each as the object message of the same name (see kCommands in focus.cpp),
// and the requests the reader's tracking makes of the object store (the
// press, its drag and double click; a button's feedback and a text
// selection, which the focus does not forward).
enum : WORD {
  FOCUSCMD_TEXTSELECT = 0x1006,
  FOCUSCMD_MOUSEDOWN = 0x1034,
  FOCUSCMD_MOUSEMOVE = 0x1035,
  FOCUSCMD_MOUSEUP = 0x1036,
  FOCUSCMD_CHAR = 0x1037,
  FOCUSCMD_KEY = 0x1038,
  FOCUSCMD_CUT = 0x103A,
  FOCUSCMD_COPY = 0x103B,
  FOCUSCMD_CLEAR = 0x103C,
  FOCUSCMD_PASTE = 0x103D,
  FOCUSCMD_STILLDOWN = 0x104A,
  FOCUSCMD_DOUBLECLICK = 0x104B,
  FOCUSCMD_SEARCHTEXT = 0x1050,
  FOCUSCMD_REPLACETEXT = 0x1053,
  FOCUSCMD_TEXTMARK1 = 0x1058,
  FOCUSCMD_TEXTMARK2 = 0x1059,
  FOCUSCMD_TEXTMARK3 = 0x105A,
  FOCUSCMD_TEXTMARK4 = 0x105B,
  FOCUSCMD_CLICK = 0x107E,          // a click by key: a focused button's or combo box's mnemonic
  FOCUSCMD_INSERTPICTURE = 0x107F,  // a picture put into the focused field's text
  FOCUSCMD_BUTTONFEEDBACK = 0x1116,
};

// Notifications and statuses of the focus.
enum : WORD { FOCUS_NOTIFY_INFO = 49, FOCUS_NOTIFY_CARET = 43, FOCUS_NOTIFY_RING = 54 };
enum : BYTE { FOCUS_ST_NOFOCUS = 108, FOCUS_ST_NOTFOUND = 66, FOCUS_ST_NOINSTANCE = 29, FOCUS_ST_REFUSED = 54 };
// Modes of message GOMSG_FOCUS (the low word of its first argument).
enum : WORD { FOCUSMODE_LOSE = 0, FOCUSMODE_GAIN = 1, FOCUSMODE_STATE = 2, FOCUSMODE_REFRESH = 3 };

// What notification 49 points at (a pointer token in its 32-bit argument).
struct FOCUSINFO {
  WORD wLayerKind = 0;  // 5 page, 4 background, 0 no focus
  WORD wKind = 0;       // the focused object's type
  DWORD idObject = 0;
  WORD fText = 0;
  WORD fButtonA = 0;    // bit 2 of the button's flag byte
  WORD fButtonB = 0;    // bit 1
  WORD wSelection = 0;
  WORD wState = 0;
  WORD cchSelection = 0;
  WORD fEditable = 0;
  WORD wComboItem = 0;
};

// The mnemonic request of kind 9, as the shell lays it out (packed,
// little-endian): key (8 bits), after-current word, found word, found kind
// word, found id (32 bits), button-found word, button kind word, button
// flags word, button id (32 bits).
namespace ql::render::focusreq {
constexpr WORD kKey = 0, kAfterCurrent = 1, kFound = 3, kFoundKind = 5, kFoundId = 7, kButtonFound = 11,
               kButtonKind = 13, kButtonFlags = 15, kButtonId = 17, kSize = 21;
}  // namespace ql::render::focusreq

extern "C" {
WORD CDBSETFOCUS(CDBSTATUS* st, WORD instance, WORD kind, OBJARG data, WORD state);
DWORD CDBSENDFOCUS(CDBSTATUS* st, WORD instance, WORD command, OBJARG a, OBJARG b);
DWORD CDBGETFOCUSPROP(CDBSTATUS* st, WORD instance, WORD property, OBJARG a, OBJARG b);
DWORD CDBSETFOCUSPROP(CDBSTATUS* st, WORD instance, WORD property, OBJARG a, OBJARG b);
// Tells the instance its caret (43, only when it changed) and its focus
// (49) again; a focused object that can no longer take the focus loses it.
void FOCUSREFRESH(WORD instance);
}

namespace ql::render {

// One object a focus search visits: its layer (0 background, 1 page) and
// its offset in that layer's segment.
struct FocusPlace {
  int layer = -1;
  WORD offset = 0;
  bool operator==(const FocusPlace& o) const { return layer == o.layer && offset == o.offset; }
};

// The objects of the two layers in tab order (background then page, each in
// drawing order, a group's members in the group's order in its place).
std::vector<FocusPlace> focusOrder(void* background, void* page);
// The focused object of an instance; nullopt when nothing has the focus.
std::optional<FocusPlace> focusOf(WORD instance);
// The record of the focused object (null: none).
void* focusedObject(WORD instance);
// Ends every instance's focus on the object (it is being destroyed or hidden).
void focusObjectGone(const void* object);
// The client is about to show `next` in place of the view it shows: a focus
// in a layer that `next` does not show (another page, background or book)
// ends, told to its object while that is still there.
void focusViewChanging(WORD client, const IMVIEW& next);
// Forgets every focus (tests).
void resetFocusForTesting();

// Where the focus code finds an instance's layers; null members: the
// instance's view.
struct FocusServices {
  void* (*layerObject)(WORD instance, int layer) = nullptr;
  // The caret of a focused text object in client pixels; false: none shown.
  // The text engine fills it in; null: no caret.
  bool (*caretRect)(WORD instance, void* object, RECT* out) = nullptr;
};
FocusServices setFocusServices(const FocusServices& services);

}  // namespace ql::render
