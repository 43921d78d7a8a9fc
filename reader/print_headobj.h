// The header and footer of printed sheets as text objects: each is a field
// of the object store made in a scratch book of the reader's own (an
// untitled book in memory, shown in a store client of its own whose
// notification procedure is HEADERNOTIFYPROC), so that it has fonts,
// alignment and paragraph formats like any field.
//
// Placeholders are the text engine's special marks: the character 1, 2 or 3
// in a run whose attribute is the same number (page number, time, date). A
// mark is one character to the editing (the caret steps over it, Backspace
// and Delete take it whole) and shows its substitute text: its name in
// brackets while it is edited, the sheet's page number, the job's time or
// date while it prints.
//
// Invariants: each object is made once, on first use, and lives until the
// reader shuts down (closeHeadFoot); the not-empty flag of each is what its
// text said when it was last refreshed, and an empty one prints nothing and
// takes no room.
#pragma once

#include <string>

#include "platform/gdi.h"
#include "platform/types.h"
#include "store/client.h"

namespace ql::reader {

enum class HeadFoot { Header, Footer };

// The marks' characters (and attributes).
constexpr char kPlacePage = '\x01', kPlaceTime = '\x02', kPlaceDate = '\x03';

// The store client that shows the object's scratch page and the object's
// reference (one use, kept by the reader); 0 / CDBREF_NULL when it cannot
// be made (the store refused: no memory).
CDBHANDLE headFootClient(HeadFoot which);
DWORD headFootObject(HeadFoot which);
// The object's record in its page's segment (null: none).
void* headFootRecord(HeadFoot which);

// The text of the object, marks as their characters.
std::string headFootText(HeadFoot which);
// Replaces the text; the characters 1-3 of `text` go in as marks. The
// not-empty flag is refreshed. False when the object refuses it.
bool setHeadFootText(HeadFoot which, const std::string& text);
// The not-empty flag, and its refresh from the object's text (0x402E).
bool headFootNotEmpty(HeadFoot which);
void refreshHeadFootFlags();

// While a scope is alive the object has the text engine's focus (keys,
// marks and the Character and Paragraph dialogs work on its selection);
// at its end the focus goes back to the field of the main viewer that had it.
class HeadFootFocus {
 public:
  explicit HeadFootFocus(HeadFoot which);
  ~HeadFootFocus();
  HeadFootFocus(const HeadFootFocus&) = delete;
  HeadFootFocus& operator=(const HeadFootFocus&) = delete;
  bool ok() const { return ok_; }

 private:
  HeadFoot which_;
  bool ok_ = false;
};

// The caret of the focused object after its last character.
void headFootCaretToEnd(HeadFoot which);
// A mark at the caret of the focused object (in a HeadFootFocus scope).
bool insertHeadFootMark(HeadFoot which, char mark);

// What the marks show: their names (editing) or the values of one sheet.
void showMarkNames();
void showMarkValues(int page, const std::string& date, const std::string& time);

// The object laid out `width` page units wide: the height its text takes in
// page units up to its last line holding a character (0 for none).
int headFootTextHeight(HeadFoot which, int width);
// Puts the object's left top at (0, 0) and gives it that width.
void placeHeadFoot(HeadFoot which, int width);

// The window the editor shows the object in (0: none) and its scroll:
// the page pixel at the window's left top.
void setHeadFootEditor(HWND editor, HeadFoot which);
HWND headFootEditor();
// The editor gained or lost the keyboard focus: its caret is made or goes.
void headFootEditorFocus(bool gained);
POINT headFootEditorOrigin();

// Destroys both objects' clients and books (the reader shuts down).
void closeHeadFoot();

}  // namespace ql::reader

extern "C" {
DWORD HEADERNOTIFYPROC(WORD code, WORD w1, WORD w2, CDBNOTIFYPARAM* param);
}
