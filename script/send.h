// Sending script messages: a message or function call sent to an object finds
// its handler in the object's script or the scripts above it (graphic, page,
// background, book), and runs it in the executor with its arguments. A
// message nothing handles falls to its system default: the empty default of
// a message that needs nothing done, else an error.
#pragma once

#include <vector>

#include "platform/types.h"
#include "script/executor.h"
#include "values/value.h"

extern "C" {

// Handler kinds of a send.
enum : WORD { PLSEND_MESSAGE = 0, PLSEND_FUNCTION = 1, PLSEND_GET = 4, PLSEND_SET = 8 };
// The notices `sendnotifybefore` and `sendnotifyafter` send: answered by
// `to notifybefore m` and `to notifyafter m`; one nobody answers does nothing.
enum : WORD { PLSEND_NOTIFYBEFORE = 2, PLSEND_NOTIFYAFTER = 3 };

// Sends `name` with `count` arguments (args[0] the first) to `target` (a
// book, layer or graphic reference or object value) and answers the
// handler's result: for a function the value it returned, for a message the
// result register. Not found, and after an error (reported through the
// shell hook), the null value 0x04000001. Errors: 3/8029 null name, 3/8151
// a target that is no object, 4/8029 a message (or get/set) with no handler
// and no default, 4/8017 a default of the shell that no shell provides, 2/s a
// failed search of the object store.
VALUE PLSENDBYNAMEARGS(PLEXECRECORD* record, LPCSTR name, WORD kind, WORD count, const VALUE* args,
                       VALUE target);
// By system message number (high word of `message`; low word the kind): the
// name comes from the message table; a number without a name is 2/8178.
VALUE PLSENDMESSAGE(PLEXECRECORD* record, DWORD message, WORD count, const VALUE* args, VALUE target);
// The same to the viewer targets the shell keeps in runtime variables 2
// (PLSENDTOVIEWERTARGET, PLSENDBYNAME) and 1 (PLSENDTOVIEWERTARGET2).
VALUE PLSENDTOVIEWERTARGET(PLEXECRECORD* record, DWORD message, WORD count, const VALUE* args);
VALUE PLSENDTOVIEWERTARGET2(PLEXECRECORD* record, DWORD message, WORD count, const VALUE* args);
VALUE PLSENDBYNAME(PLEXECRECORD* record, LPCSTR name, WORD kind, WORD count, const VALUE* args);
// The far pointer of the default stub of system message `number` (0-262):
// the empty stub (STUBRET) for the messages that need nothing done; for
// those whose default is native, the stub that runs it (SYSMSG, SYSMSGVAL
// for 225) through the shell's hook table when called; 0 past 262.
DWORD PLSYSMSGSTUB(WORD number);
// A forward by name: the search starts at `target`; the handler runs with
// self the first target.
VALUE PLFORWARDBYNAME(PLEXECRECORD* record, LPCSTR name, WORD kind, WORD count, const VALUE* args,
                      VALUE firstTarget, VALUE target);

// Set by the shell while scripts are limited to built-in behaviour: sends by
// system message number (PLSENDMESSAGE and its viewer forms) go straight to
// the system defaults, and no script handler runs for them.
extern BOOL PLBUILTINONLY;

}  // extern "C"

namespace ql::script {

// Installs the sender behind the executor's send instructions.
void installSends();

// The hash of a handler name as compiled blocks index it.
WORD handlerHash(const char* name, WORD kind);

// Where a send found its handler: far code pointer (0 none), and how.
enum class Found { None, Script, Default };
struct SendResult {
  Found how = Found::None;
  DWORD code = 0;
  DWORD foundIn = 0;  // a script hit: the object whose script holds it, with one use for the caller
  WORD nativeDefault = 0;  // a default of the shell to run (its message number), through shell_hooks.h
  bool kept = false;  // the answer is the send cache's (a hit, or just kept there)
};
// A function call (`f(x)`) that no script handles asks the fallback: the
// far code pointer of what answers it (the routines scripts link from
// libraries), or 0 for none (the call gives the empty value). Answers the
// fallback before.
using FunctionFallback = DWORD (*)(PLCONTEXT* ctx, const char* name);
FunctionFallback setFunctionFallback(FunctionFallback fallback);

// The search of one send (no run): raises its errors through CDBSETPLERR.
// `number` is the system message number of a send by number (0 by name): a
// function call of AllowDrag, AllowDrop or the nameless 225 that no script
// answers falls to the message's default instead of answering nothing.
SendResult findHandler(PLCONTEXT* ctx, const char* name, WORD kind, WORD hash, VALUE target, WORD number = 0);
// The default of a send by number alone, no script searched (while
// PLBUILTINONLY is set).
SendResult findDefault(PLCONTEXT* ctx, const char* name, WORD kind, WORD number);

// Runs what a search found (a script handler, or the shell's default of
// a system message; a default stub answers the null value), with self the
// target while it runs.
VALUE runFound(PLCONTEXT* ctx, PLEXECRECORD* record, const SendResult& r, const char* name, WORD kind,
               WORD count, const VALUE* args, VALUE target);
// A send made by a built-in: a failed search leaves its error pending (the
// executor stops the calling script at the built-in's instruction); an
// error inside the handler is reported and unwinds that handler only.
VALUE sendFromBuiltin(PLCONTEXT* ctx, const char* name, WORD kind, WORD count, const VALUE* args, VALUE target);

// The code segment of a registered copy of a block (identical blocks share
// one; the 32 most recent stay registered); 0 with the status when it
// cannot be registered.
WORD blockSegment(const std::vector<BYTE>& block, WORD* status);

// Drops the registered copies of found blocks (the runtime's stop).
void resetSendBlocks();

// True when system message n has a native default handler in the shell.
bool hasNativeDefault(unsigned n);

// The pass-on mark of a delivery whose message the window's own procedure
// answers when no script takes it (a window translation `on`): while it is
// set, a message that the delivered handler itself sends or passes on
// (`forward`) and that nothing handles runs the shell's default of the
// nameless system message 225 (kPassOnMessage) instead of failing, once.
// Set records the running level as the delivery's; answers the mark before
// (to put back when the delivery ends). The nameless message 225 sent by
// number (PLSENDMESSAGE, SENDNUM), as a message or a function call, runs
// that default while the mark holds for the sender, and is a number
// without a name (2/8178) otherwise.
constexpr WORD kPassOnMessage = 225;
// The drag questions a function call asks of an object; unanswered, each
// runs its default.
constexpr WORD kMsgAllowDrag = 196, kMsgAllowDrop = 197;
struct PassOnMark {
  bool on = false;
  WORD level = 0;
};
PassOnMark setPassOnMark(bool on);
void restorePassOnMark(const PassOnMark& mark);
// Whether the pass-on mark holds for a handler running at `level`.
bool passOnFor(WORD level);

}  // namespace ql::script
