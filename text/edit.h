// Editing the focused field: typed characters, Backspace and Delete, the
// caret and selection keys, scrolling the caret into view, and the field
// messages that carry them.
//
// Invariants:
// - Every routine works on the current field, which is the focused one
//   (its edit state is the engine's); callers bracket with FLDSELECT and
//   FLDRELEASE (the field class does).
// - A command that fails leaves text, runs, caret and anchor as they were.
// - After every command the selection's ordered ends are the min and max of
//   anchor and caret, and only the lines whose records changed (and the
//   lines of the edited text) are repainted.
#pragma once

#include "text/field.h"
#include "text/fieldmsgs.h"

// The messages (GOMSG_CHAR: a the character, GOMSG_KEY: a the virtual-key
// code; b the modifiers) are in text/fieldmsgs.h.

// Modifiers of the key messages.
enum : WORD { FLDKEY_SHIFT = 4, FLDKEY_CTRL = 8 };

// Virtual-key codes the field takes.
enum : WORD {
  FLDVK_BACK = 8, FLDVK_PRIOR = 33, FLDVK_NEXT = 34, FLDVK_END = 35, FLDVK_HOME = 36,
  FLDVK_LEFT = 37, FLDVK_UP = 38, FLDVK_RIGHT = 39, FLDVK_DOWN = 40, FLDVK_DELETE = 46,
};

namespace ql::text {
// Characters inserted or deleted by the last step (2 for a CR LF pair).
WORD lastEditCount();
// The ordered selection of the focused field.
WORD selStart();
WORD selEnd();
// One beep for the current command (the next refusal of the same command is silent).
void beepOnce();
}  // namespace ql::text

extern "C" {
// The entry of the character and key messages; answers 0.
DWORD FLDKEYCOMMAND(WORD message, WORD code, WORD unused, WORD modifiers);
// A typed character: Tab, LF, CR and 32-255 are taken (Shift+CR is LF
// alone); others are ignored with success. 1 on success, 0 on failure.
BOOL FLDKEYCHAR(BYTE ch, BOOL shift);
// Inserts one character (CR becomes CR LF) at the caret in the pending
// format with a 2-bit run attribute; 0 when refused or on failure.
BOOL FLDTYPECHAR(BYTE ch, BYTE attribute);
// Inserts a stretch of plain text at the caret (replacing the selection) in
// the pending format; the caret goes after it. 0 with the status on failure,
// nothing changed.
BOOL FLDTYPETEXT(const char* text, WORD length);
BOOL FLDDELETESELECTION(void);
// Deletes [start, end): the run's style at start becomes pending, caret and
// anchor go to start. 67 when start = end.
BOOL FLDDELETERANGE(WORD start, WORD end);
BOOL FLDBACKSPACE(void);
BOOL FLDDELETEFORWARD(void);

// Caret and selection commands (extend: Shift; word: Ctrl).
void FLDCARETLEFT(BOOL extend, BOOL word);
void FLDCARETRIGHT(BOOL extend, BOOL word);
void FLDCARETUP(BOOL extend);
void FLDCARETDOWN(BOOL extend);
void FLDKEYHOME(BOOL extend, BOOL ctrl);
void FLDKEYEND(BOOL extend, BOOL ctrl);
void FLDPAGEUPCARET(BOOL extend);
void FLDPAGEDOWNCARET(BOOL extend);
void FLDCARETTOSTART(void);
void FLDCARETTOEND(void);
// The next word boundary from a position: direction > 0 right, else left.
WORD FLDWORDBOUNDARY(WORD position, int direction);
// Makes the caret line visible and recomputes the ordered selection.
void FLDSCROLLTOCARET(BOOL clamp);
BOOL FLDSCROLLDOWNFORCARET(void);
BOOL FLDSCROLLUPFORCARET(void);
// Anchor in the low word, caret in the high word.
DWORD FLDGETSELECTION(void);
// The keys of a list field that is not held: the caret line is the item.
void FLDLISTKEYCOMMAND(WORD message, WORD code, WORD modifiers);
}
