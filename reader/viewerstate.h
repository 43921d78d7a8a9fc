// The selection, caret and focus state the store reports for each viewer
// (notifications 48 to 51 and 54), kept beside the viewer records. The
// records are byte layouts the drawing and text sides fill: kept as bytes,
// copied whole, read through the little-endian helpers.
//
// Invariant: a viewer's state belongs to the record at that address with
// that frame; a new record (or a record with another frame) at the same
// address starts from an empty state.
#pragma once

#include <array>

#include "platform/user.h"
#include "render/focus.h"
#include "reader/shell.h"

struct VIEWERREC;

namespace ql::reader {

constexpr size_t kSelectionBytes = 18, kTextStateBytes = 116;

struct ViewerState {
  HWND frame = 0;
  std::array<BYTE, kSelectionBytes> selection{};  // word 0 its kind, word 2 its count
  FOCUSINFO caret{};  // what the focus reports of the focused object
  std::array<BYTE, kTextStateBytes> textState{};
  BYTE textStateExtra = 0;
  WORD fCaretShown = 0;
  DWORD focusObject = 0;
};

// The state of a viewer (made empty on first use).
ViewerState& viewerState(const VIEWERREC* v);
// The focus rectangle the reader keeps: client pixels of `window`, empty
// with window 0 when there is none.
struct FocusRect {
  RECT rect{0, 0, 0, 0};
  HWND window = 0;
};
FocusRect& focusRect();
void resetViewerStatesForTesting();

// The handlings of the state notifications (reader/notify_state.cpp).
// `record` and `textState` are the notification's data, valid for the call.
DWORD noteSelection(VIEWERREC* v, HWND frame, const BYTE* record, const BYTE* textState);
DWORD noteCaret(VIEWERREC* v, const FOCUSINFO* info);
DWORD noteFocusObject(VIEWERREC* v, DWORD object);
DWORD noteFocusRect(VIEWERREC* v, HWND client, const RECT* r);
// The extra arguments of object events 179 and 212 from the event record;
// freed with freeEventArguments once the event has been sent.
void eventArguments(ObjectEvent* e, const BYTE* record);
void freeEventArguments(ObjectEvent* e);

}  // namespace ql::reader
