// Field editing in the reader (see textdlg.h): a press on a field gives it
// the keyboard focus and goes to it as a mouse message, keys that no script
// takes go to the focused field, and the edit, undo and style commands act
// on it.
//
// Invariants: only a field (type 10 or 22) is given the focus by a press
// here; the press in progress is remembered only from its button-down to its
// button-up; every command reports a failing status as a script error of
// class 2, whose box shows the status text.
#include "reader/textdlg.h"

#include <cstring>

#include "platform/commdlg.h"
#include "platform/user.h"
#include "reader/shell.h"
#include "reader/viewer.h"
#include "render/display.h"
#include "render/focus.h"
#include "store/members.h"
#include "text/charformat.h"
#include "text/fieldclass.h"
#include "text/edit.h"
#include "text/field.h"
#include "text/textundo.h"
#include "store/objref.h"

namespace ql::reader {
namespace {

constexpr BYTE kStatusNoFocus = FOCUS_ST_NOFOCUS, kStatusEmpty = CDBSTATUS_EMPTY_SELECTION;
constexpr WORD kMsgKeyChar = 8, kMsgKeyDown = 9;

int g_deferredKeys = 0;    // characters typed whose repaint waits


uint8_t* focusedField(VIEWERREC* v) {
  if (!v || !v->hClient) return nullptr;
  auto* rec = static_cast<uint8_t*>(ql::render::focusedObject(static_cast<WORD>(v->hClient)));
  if (!rec) return nullptr;
  const WORD type = ql::load16(rec - 2);
  return type == OBJTYPE_FIELD || type == OBJTYPE_RECORDFIELD ? rec : nullptr;
}

// A store status of a field command as the script error that shows its text.
void report(PLCONTEXT* ctx, CDBSTATUS st) {
  if (st && st != kStatusNoFocus && st != kStatusEmpty && ctx) CDBSETPLERR(ctx, 2, st, 0);
}

void sendToField(PLCONTEXT* ctx, VIEWERREC* v, WORD command, DWORD a = 0, DWORD b = 0) {
  if (!focusedField(v)) return;
  CDBSTATUS st = 0;
  CDBSENDFOCUS(&st, static_cast<WORD>(v->hClient), command, a, b);
  report(ctx, st);
}

void syncScreens(VIEWERREC* v) {
  CDBSTATUS st = 0;
  if (v && v->hClient) CDBSYNCSCREENS(&st, static_cast<WORD>(v->hClient));
}

// A text style of the focused field switched: on when the selection does
// not have it everywhere, off when it does.
void toggleStyle(PLCONTEXT* ctx, VIEWERREC* v, WORD command) {
  uint8_t* f = focusedField(v);
  if (!f) return;
  using namespace ql::text;
  BYTE desc[kDescSize + 4] = {};
  CDBSTATUS st = 0;
  const WORD differs = static_cast<WORD>(CDBGETFOCUSPROP(&st, static_cast<WORD>(v->hClient), FLDPROP_SELFORMAT,
                                                         reinterpret_cast<OBJARG>(desc), sizeof desc));
  const BYTE bits = desc[kDescStyleAt];
  const bool mixed = (differs & FLDFMT_STYLE) != 0;
  const int script = (bits & kStyleScriptMask) >> kStyleScriptShift;
  WORD kind = 0, value = 0;
  auto bit = [&](WORD k, BYTE b) {
    kind = k;
    value = mixed || !(bits & b) ? 1 : 0;
  };
  switch (command) {
    case kCommandBold: bit(FLDSTYLE_BOLD, kStyleBold); break;
    case kCommandItalic: bit(FLDSTYLE_ITALIC, kStyleItalic); break;
    case kCommandStrikeOut: bit(FLDSTYLE_STRIKEOUT, kStyleStrikeout); break;
    case kCommandUnderline: bit(FLDSTYLE_UNDERLINE, kStyleUnderline); break;
    case kCommandRegular: kind = FLDSTYLE_NONE; break;
    case kCommandNormalScript: kind = FLDSTYLE_NORMALSCRIPT; break;
    // The engine's script values: 1 raised, 2 lowered.
    case kCommandSubScript: kind = FLDSTYLE_SUBSCRIPT; value = script == 2 ? 0 : 1; break;
    case kCommandSuperScript: kind = FLDSTYLE_SUPERSCRIPT; value = script == 1 ? 0 : 1; break;
    default: return;
  }
  st = 0;
  FLDCHANGESTYLEOF(&st, f, kind, value);
  report(ctx, st);
  syncScreens(v);
}

struct CommandRow {
  WORD number;
  void (*run)(PLCONTEXT* ctx, VIEWERREC* v, WORD number);
};
const CommandRow kCommands[] = {
    {kCommandClear, [](PLCONTEXT* c, VIEWERREC* v, WORD) { sendToField(c, v, FOCUSCMD_CLEAR); }},
    {kCommandCut, [](PLCONTEXT* c, VIEWERREC* v, WORD) { sendToField(c, v, FOCUSCMD_CUT, v->hwndFrame); }},
    {kCommandCopy, [](PLCONTEXT* c, VIEWERREC* v, WORD) { sendToField(c, v, FOCUSCMD_COPY, v->hwndFrame); }},
    {kCommandPaste, [](PLCONTEXT* c, VIEWERREC* v, WORD) { sendToField(c, v, FOCUSCMD_PASTE, v->hwndFrame); }},
    {kCommandUndo,
     [](PLCONTEXT* c, VIEWERREC* v, WORD) {
       CDBSTATUS st = 0;
       FLDUNDO(&st, FALSE);
       report(c, st);
       syncScreens(v);
     }},
    {kCommandRedo,
     [](PLCONTEXT* c, VIEWERREC* v, WORD) {
       CDBSTATUS st = 0;
       FLDUNDO(&st, TRUE);
       report(c, st);
       syncScreens(v);
     }},
    {kCommandSelectAll,
     [](PLCONTEXT*, VIEWERREC* v, WORD) {
       if (!focusedField(v)) return;
       CDBSTATUS st = 0;
       CDBSETFOCUSPROP(&st, static_cast<WORD>(v->hClient), 0x5002, MAKELONG(0, 0xFFFF), 0);
       syncScreens(v);
     }},
    {kCommandBold, toggleStyle},        {kCommandItalic, toggleStyle},       {kCommandStrikeOut, toggleStyle},
    {kCommandUnderline, toggleStyle},   {kCommandRegular, toggleStyle},      {kCommandNormalScript, toggleStyle},
    {kCommandSubScript, toggleStyle},   {kCommandSuperScript, toggleStyle},
    {kCommandCharacter, [](PLCONTEXT*, VIEWERREC* v, WORD) { characterDialog(v); }},
    {kCommandParagraph, [](PLCONTEXT*, VIEWERREC* v, WORD) { paragraphDialog(v); }},
    {kCommandFind, [](PLCONTEXT*, VIEWERREC* v, WORD) { searchDialog(v, false); }},
    {kCommandReplace, [](PLCONTEXT*, VIEWERREC* v, WORD) { searchDialog(v, true); }},
};

}  // namespace

bool focusEditsText(VIEWERREC* v) {
  const uint8_t* f = focusedField(v);
  return f && !(f[ql::text::fld::kFlagsA] & ql::text::FLA_ACTIVATED) &&
         !(f[ql::text::fld::kFlagsB] & ql::text::FLB_DISABLED);
}

BOOL textKeyDefault(PLCONTEXT*, WORD number, WORD count, const VALUE* args) {
  if (number != kMsgKeyChar && number != kMsgKeyDown) return FALSE;
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  if (!focusEditsText(v) || count < 1 || VALUEKIND(args[0]) != VK_INTEGER) return FALSE;
  const WORD code = static_cast<WORD>(VALUEINT(args[0]));
  // The keys held as the message is handled (the message's own logical
  // arguments may have been changed by a handler that passed it on).
  const WORD modifiers = static_cast<WORD>((GetKeyState(VK_SHIFT) < 0 ? FLDKEY_SHIFT : 0) |
                                           (GetKeyState(VK_CONTROL) < 0 ? FLDKEY_CTRL : 0));
  CDBSTATUS st = 0;
  const WORD client = static_cast<WORD>(v->hClient);
  if (number == kMsgKeyChar) {
    // Type-ahead: while typing keys wait, the repaint of what is typed is
    // put off (for at most kMaxDeferredKeys characters) and done at once.
    MSG next{};
    const bool waiting = PeekMessage(&next, v->hwndClient, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE | PM_NOYIELD) != FALSE;
    if (deferRepaint(g_deferredKeys, waiting ? static_cast<UINT>(next.wParam) : 0)) {
      if (uint8_t* f = focusedField(v)) {
        OBJMSGNEAR(&st, f, GOMSG_CHAR, code, modifiers);
        ++g_deferredKeys;
        return TRUE;
      }
    }
    g_deferredKeys = 0;
  }
  CDBSENDFOCUS(&st, client, number == kMsgKeyChar ? FOCUSCMD_CHAR : FOCUSCMD_KEY, code, modifiers);
  return TRUE;
}

bool deferRepaint(int deferred, UINT waitingKey) {
  constexpr UINT kTypingFrom = 48, kTypingTo = 95;  // digits, letters and the keys between
  const bool typing = (waitingKey >= kTypingFrom && waitingKey <= kTypingTo) || waitingKey == VK_RETURN ||
                      waitingKey == VK_SHIFT || waitingKey == VK_SPACE;
  return typing && deferred < kMaxDeferredKeys;
}

bool fieldHasFocus() { return focusedField(ql::reader::currentOrMainViewer()) != nullptr; }

bool isTextCommand(WORD number) {
  for (const CommandRow& r : kCommands)
    if (r.number == number) return true;
  return false;
}

BOOL textCommandDefault(PLCONTEXT* ctx, WORD number, WORD, const VALUE*, VALUE) {
  for (const CommandRow& r : kCommands)
    if (r.number == number) {
      if (VIEWERREC* v = ql::reader::currentOrMainViewer()) r.run(ctx, v, number);
      return TRUE;
    }
  return FALSE;
}

}  // namespace ql::reader
