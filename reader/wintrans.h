// Window message translation: scripts ask that chosen messages of any
// window (by its handle) become script messages or function calls sent to
// an object, before, after or instead of the window's own procedure.
//
// A translated window's procedure is replaced by XDLLTRANSWINPROC; its
// record keeps the procedure that was there and the window's translations,
// one per message. A delivery keeps its record and translation alive while
// it runs, so a handler may untranslate the very message it is answering,
// or destroy the window.
#pragma once

#include "platform/types.h"
#include "platform/user.h"
#include "values/value.h"

namespace ql::reader {

// How a translation orders the script and the window's own procedure.
enum : WORD {
  kTranslateBefore = 0,   // the script, then the procedure
  kTranslateAfter = 1,    // the procedure, then the script
  kTranslateInstead = 2,  // the script only
  kTranslateOn = 3,       // the script; a message no handler takes goes to the procedure
};

// Installs the four built-ins (select, add, remove, release all).
void installWindowTranslation();

// Windows with a record, for tests.
size_t translatedWindowCount();

// The shell's default of the nameless system message 225: while a delivery
// of a translation `on` runs, the handler that passes its message on has the
// window's own procedure answer the delivered message. False for another
// number, or outside such a delivery.
bool passOnDefault(WORD number, WORD count, const VALUE* args);

}  // namespace ql::reader

extern "C" {

BOOL XDLLSELECTWINDOW(HWND window);
BOOL XDLLADDTRANSLATION(WORD mode, WORD resultType, LPCSTR name, WORD message, VALUE target);
BOOL XDLLREMOVETRANSLATION(WORD a, WORD b);
void XDLLRELEASEALL(void);
// Puts every window's own procedure back without freeing (program exit).
void XDLLRESTOREALL(void);
WNDPROC XDLLGETOLDPROC(HWND window);
LRESULT XDLLTRANSWINPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // extern "C"
