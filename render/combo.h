// The combo box class (type 36): a one-line text with a button that drops a
// list of items down below it; a choice from the list becomes the text. An
// editable combo box keeps any text typed into it, one that is not editable
// only the items. Sorted items are kept in sorted order; a scrollable list
// shows `linecount` items at a time with a scroll bar, a list that is not
// scrollable shows every item.
//
// The record is the 34-byte graphic head, then (offsets from its start):
//   34 u16 the book font entry of the text (0: the default, Arial 10 points)
//   36 u16 near offset of the zero-terminated text, 0 = none
//   38 u8  flags: bit 0 enabled, 1 editable, 2 sortitems, 3 scrollable,
//          4 excludetab
//   40 u16 the selected item, from 1 (0: none)
//   42 u16 `linecount`: the items the dropped list shows at once (0: 8)
//   44 u8  `textalignment` (0-3; a stored value past 3 reads as 0)
//   45 u8  `spacing` (0 single, 1 one and a half, 2 double)
//   46 u8  `tabtype` (0 left, 1 decimal)
//   47 u8  `borderstyle` as a field keeps it (0: never set, reads as 1)
//   50 u8  bit 0 `baselines`, bit 1 `activated`, and the text bits shared
//          with the drawing code (render/texthooks.h; bit 2 `drawtextdirect`)
//   52 u16 `tabspacing` in page units (0: 720)
//   54 s16 first-line indent, 56 s16 left indent, 58 s16 right indent
//   60 u16 the paragraph format block's last word, given back as set
//   68 u16 near offset of the zero-terminated item list, items one a line
//          (CR LF or LF between them), 0 = none
// Bytes 48-49, 51, 62-67 and 70-76 are kept 0. The paragraph format is kept
// for scripts and copies; a one-line text is drawn without it. Whether a list is dropped, and
// which item in it is marked, is run-time state kept here per process, never
// in the record: dropping a list down changes no stored byte.
//
// Every field is read through GraphicObjectView: a record shorter than 77
// bytes, or a text or list link that is no zero-terminated text of the
// segment, is damaged: it draws nothing, its getters answer status 6, and its
// teardown follows no damaged link.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"
#include "render/draw.h"
#include "render/gobject.h"
#include "store/dispatch.h"

namespace ql::render::combo {
constexpr WORD kType = 36;
constexpr WORD kFont = 34, kText = 36, kFlags = 38, kSelected = 40, kLineCount = 42, kAlign = 44, kTextFlags = 50,
               kList = 68, kSize = 77, kSpacing = 45, kTabType = 46, kTabSpacing = 52, kFirstIndent = 54,
               kLeftIndent = 56, kRightIndent = 58, kParaWord = 60, kBorder = 47;
constexpr WORD kDefaultTabSpacing = 720;
// The text's alignment (byte 44): 0 left, 1 right, 2 centred, 3 justified
// (a single line is set as on the left).
enum : BYTE { kAlignLeft = 0, kAlignRight = 1, kAlignCentre = 2, kAlignJustified = 3 };
// Bits of byte 50 besides the drawing code's: baselines, activated (as a
// field keeps them); TEXTBIT_DIRECT draws the box on its direct level.
constexpr BYTE kBaselines = 0x01, kActivated = 0x02;
constexpr BYTE kEnabled = 0x01, kEditable = 0x02, kSorted = 0x04, kScrollable = 0x08, kExcludeTab = 0x10;
constexpr WORD kDefaultLines = 8;
constexpr WORD kMaxText = 4095;      // characters of the text
constexpr WORD kMaxListText = 32000; // characters of the whole item list

struct ComboFields {
  BYTE flags = 0;
  WORD font = 0;
  WORD text = 0;
  WORD list = 0;
  WORD selected = 0;
  WORD lineCount = 0;
  BYTE align = kAlignLeft;
  bool on(BYTE bit) const { return (flags & bit) != 0; }
  WORD linesShown() const { return lineCount ? lineCount : kDefaultLines; }
  // The rows a dropped list of `count` items shows.
  int rowsFor(size_t count) const {
    const int n = static_cast<int>(count);
    return on(kScrollable) && n > linesShown() ? linesShown() : n;
  }
};
// The fields of a record; nullopt for a damaged one. A selected item past
// the list reads as 0.
std::optional<ComboFields> comboFields(const GraphicObjectView& v);
// The text and the items; nullopt when a link is damaged.
std::optional<std::string> comboText(const GraphicObjectView& v);
std::optional<std::vector<std::string>> comboItems(const GraphicObjectView& v);
// Items of a list text (lines; CR LF or LF between them, none kept empty at
// the end) and the list text of items.
std::vector<std::string> splitItems(const std::string& text);
std::string joinItems(const std::vector<std::string>& items);
// Items in the order a sorted combo box keeps them (without regard to case).
void sortItems(std::vector<std::string>* items);

// The font description of the text (the book font entry's, or the default).
void comboFontDesc(const GraphicObjectView& v, BYTE out[37]);

// The layout in client pixels: the whole closed box, its text area, its
// drop button, and when dropped the list with its rows and scroll bar.
struct ComboLayout {
  RECT box{};
  RECT text{};
  RECT button{};
  RECT list{};         // empty while closed
  RECT scrollBar{};    // empty without one
  int rowHeight = 0;
  int rows = 0;        // rows the dropped list shows
  int firstRow = 0;    // the item (from 0) in the top row
};
bool layoutCombo(const GraphicObjectView& v, HDC dc, ComboLayout* out);
bool drawCombo(const GraphicObjectView& v, const IMDRAWREC& rec);
// The dropped list of the combo box in client pixels; false when its list
// is not dropped. A dropped list is part of the object's drawn extent.
bool droppedListPixels(const GraphicObjectView& v, RECT* out);

// Run-time state: at most one dropped list per process, with its marked
// item (from 1; 0 none) and the item in its top row (from 0).
struct DropState {
  const void* object = nullptr;
  WORD marked = 0;
  WORD top = 0;
};
const DropState& dropState();
// The object that shows the focus, per process (null: none).
void setFocusedCombo(const void* object);
const void* focusedCombo();
// Forgets the run-time state of an object (it goes away).
void comboGone(const void* object);
void resetComboStateForTesting();

// The edit line's text properties that the text engine answers as it does
// for a one-line field (the border style words, rich text, chunks, range
// text and colour, pictures, hotwords): the text engine fills the hook when
// it starts. It sets *handled for an id it answers; without the hook those
// ids answer 127.
struct ComboLineServices {
  DWORD (*property)(CDBSTATUS* st, void* object, WORD id, OBJARG a, OBJARG b, bool get, bool* handled) = nullptr;
};
// Puts a table in and answers the one it replaces.
ComboLineServices setComboLineServices(const ComboLineServices& services);

}  // namespace ql::render::combo

// The combo box's entry points for the reader. Each takes the record of a
// combo box and answers FALSE for anything else (or a damaged record).
enum : WORD {
  COMBOKEY_DOWN = 1,   // mark the next item (closed: choose it)
  COMBOKEY_UP = 2,     // mark the item before
  COMBOKEY_ENTER = 3,  // take the marked item and close
  COMBOKEY_ESCAPE = 4, // close without a choice
  COMBOKEY_TOGGLE = 5, // drop the list down, or close it (Alt+Down, F4)
};
// What a click did (COMBOCLICK's answer).
enum : WORD {
  COMBOCLICK_NONE = 0,     // not on the combo box or its list: a dropped list closes
  COMBOCLICK_DROPPED = 1,  // the list dropped down
  COMBOCLICK_CLOSED = 2,   // the list closed without a choice
  COMBOCLICK_CHOSE = 3,    // an item was taken (the selection changed)
  COMBOCLICK_SAME = 4,     // the item taken was the one selected already
};

extern "C" {
DWORD COMBOMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD COMBOGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD COMBOSETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);

// The combo box whose list is dropped (null: none).
void* COMBODROPPED(void);
// A click at a page point: on a closed enabled combo box `object` it drops
// the list; with a dropped list, a click on an item takes it, anywhere else
// closes the list. `object` may be null (the click hit nothing).
WORD COMBOCLICK(void* object, POINT page);
// A key for the combo box (COMBOKEY_*): TRUE when it used the key; *chose is
// set when the selection changed.
BOOL COMBOKEY(void* object, WORD key, BOOL* chose);
// A character typed into an editable combo box: appended to its text
// (backspace takes the last one off); the text selects the item it names.
// TRUE when the box took the character.
BOOL COMBOTYPE(void* object, BYTE ch);
// The pointer at a page point over a dropped list marks the item under it;
// TRUE when the mark moved.
BOOL COMBOPOINT(POINT page);
// Takes item `item` (from 1): the text becomes the item, the list closes.
// TRUE when the selection changed.
BOOL COMBOCHOOSE(void* object, WORD item);
// Closes a dropped list (no choice).
void COMBOCLOSE(void);
}
