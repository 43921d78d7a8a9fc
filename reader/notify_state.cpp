// Notifications that report a viewer's state: the selection (48), the caret
// or focus record (49), the focus object (51), the focus rectangle (54),
// graphic import (60), and the extra arguments that object events 179
// (SelectChange: the text) and 212 (ButtonClick: where, Shift, Control)
// carry to their handlers.
//
// Invariant: every record is copied whole from the notification's data,
// which lives only for the call; nothing keeps a pointer into it.
#include "reader/viewerstate.h"

#include <cstring>
#include <unordered_map>

#include "platform/user.h"
#include "reader/shell.h"
#include "reader/viewer.h"
#include "values/geom.h"

namespace {

constexpr WORD kSelectionText = 5;        // a selection kind that has no text state
constexpr VALUE kTrue = 0x7C800001, kFalse = 0x7C800000;  // the logical values
constexpr size_t kEventText = 6, kEventTextLength = 10, kEventWhere = 6;
constexpr WORD kMaxEventText = 255;

struct Keyed {
  std::unordered_map<const VIEWERREC*, ql::reader::ViewerState> states;
  ql::reader::FocusRect focus;
};
Keyed& K() {
  static Keyed k;
  return k;
}

// Posts "the selection changed" to the frame unless one is waiting already.
void tellSelectionChanged(HWND frame) {
  MSG m;
  if (PeekMessage(&m, frame, ql::reader::QLM_SELECTIONCHANGED, ql::reader::QLM_SELECTIONCHANGED, PM_NOREMOVE)) return;
  PostMessage(frame, ql::reader::QLM_SELECTIONCHANGED, 0, 0);
}

}  // namespace

namespace ql::reader {

ViewerState& viewerState(const VIEWERREC* v) {
  ViewerState& s = K().states[v];
  if (v && s.frame != v->hwndFrame) {
    s = ViewerState{};
    s.frame = v->hwndFrame;
  }
  return s;
}

FocusRect& focusRect() { return K().focus; }

void resetViewerStatesForTesting() { K() = Keyed{}; }

// 48: the selection record (and, for one text selection, the text state
// that the second pointer brings) replaces the viewer's copy.
DWORD noteSelection(VIEWERREC* v, HWND frame, const BYTE* record, const BYTE* textState) {
  if (!record) return 1;
  ViewerState& s = viewerState(v);
  const WORD kind = load16(record), count = load16(record + 4);
  bool changed = kind != load16(s.selection.data()) || count != load16(s.selection.data() + 4);
  std::memcpy(s.selection.data(), record, kSelectionBytes);
  if (count != 1 || kind == kSelectionText) {
    if (changed) {
      s.textState.fill(0);
      s.textStateExtra = 0;
    }
  } else if (textState) {
    changed = changed || load32(textState) != load32(s.textState.data());
    std::memcpy(s.textState.data(), textState, kTextStateBytes);
    s.textStateExtra = textState[kTextStateBytes];
  }
  if (changed) tellSelectionChanged(frame);
  return 1;
}

// 49: the caret and focus record; the caret is shown again by its owner.
DWORD noteCaret(VIEWERREC* v, const FOCUSINFO* info) {
  ViewerState& s = viewerState(v);
  s.caret = info ? *info : FOCUSINFO{};
  s.fCaretShown = 0;
  return 1;
}

DWORD noteFocusObject(VIEWERREC* v, DWORD object) {
  viewerState(v).focusObject = object;
  return 1;
}

// 54: where the focus rectangle is, for the frame that has the focus or
// the current viewer. The focused object draws its own ring; the reader
// keeps where it is (an empty rectangle forgets it).
DWORD noteFocusRect(VIEWERREC* v, HWND client, const RECT* r) {
  Shell& s = shell();
  HWND focus = GetFocus();
  bool ours = v == s.lpCurViewer || (focus && (focus == v->hwndFrame || IsChild(v->hwndFrame, focus)));
  if (!ours) return 1;
  FocusRect& f = focusRect();
  if (!r || IsRectEmpty(r)) {
    f = FocusRect{};
    return 1;
  }
  f.rect = *r;
  f.window = client;
  return 1;
}

// The extra arguments of an object event, in the reader's heap; the
// caller frees them once the event has been sent.
void eventArguments(ObjectEvent* e, const BYTE* record) {
  Shell& s = shell();
  e->count = 0;
  if (!record) return;
  if (e->number == kEventSelectChange) {
    auto* text = static_cast<const char*>(PlatformPtrFromLParam(static_cast<LPARAM>(load32(record + kEventText))));
    WORD n = load16(record + kEventTextLength);
    if (n > kMaxEventText) n = kMaxEventText;
    VALUE v = kEmpty;
    if (text && VALUENEWSTRING(&s.ctx, &v, text, n)) {
      e->args[0] = v;
      e->count = 1;
    }
  } else if (e->number == kEventButtonClick) {
    BYTE where[4];
    std::memcpy(where, record + kEventWhere, sizeof where);
    VALUE at = kEmpty;
    if (!VALUENEWPOINT(&s.ctx, &at, where)) return;
    e->args[0] = at;
    e->args[1] = GetKeyState(VK_SHIFT) < 0 ? kTrue : kFalse;
    e->args[2] = GetKeyState(VK_CONTROL) < 0 ? kTrue : kFalse;
    e->count = 3;
  }
}

void freeEventArguments(ObjectEvent* e) {
  Shell& s = shell();
  for (WORD i = 0; i < e->count; ++i)
    if (VALUEISHEAPWORD(e->args[i])) VALUEFREE(&s.ctx, e->args[i]);
  e->count = 0;
}

}  // namespace ql::reader
