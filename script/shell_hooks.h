// What the runtime asks of the reader's shell: page changes (`go`) and the
// native defaults of system messages that no script handles. The runtime
// cannot call the shell (the shell stands above it), so the shell fills a
// table of routines at start-up; a routine left null makes what needs it a
// clear script error naming the command or message, never a crash.
//
// Also here: the built-ins that make page, background and book references
// (`next page`, `page 3`, `page "Intro"`, `background id 2`, `background of
// page 3`, `book "x.qln"`), which `go` takes, and the three
// runtime variables through which compiled code names the book, background
// and page the current window shows (5, 6 and 7: `this book` ...).
#pragma once

#include "platform/types.h"
#include "store/dispatch.h"
#include "values/value.h"

namespace ql::script {

// Runtime variables that name what the current window shows.
constexpr unsigned kRtThisBook = 5, kRtThisBackground = 6, kRtThisPage = 7;

// Built-in numbers of the page commands and references.
constexpr unsigned kBuiltinGo = 23;
constexpr unsigned kBuiltinBookByName = 175;
constexpr unsigned kBuiltinBackgroundById = 176;    // (book, idnumber)
constexpr unsigned kBuiltinBackgroundByName = 177;  // (book or layer, name; empty: its background)
constexpr unsigned kBuiltinNextPage = 178;  // word 1 the next page, 2 the previous one
constexpr unsigned kBuiltinPageById = 179;
constexpr unsigned kBuiltinPageByName = 180;
constexpr unsigned kBuiltinPageByNumber = 181;  // number 0 the last page

// The shell's routines. Each gets the script context first and reports a
// failure through CDBSETPLERR (the running script then unwinds).
struct ShellCommandHooks {
  // Shows what a reference names in the current window: a page, a
  // background, or a book (its first page). The reference stays the
  // caller's; the shell takes its own use when it keeps it.
  BOOL (*goTo)(PLCONTEXT* ctx, DWORD ref) = nullptr;
  // The native default of system message `number` (named `name`) sent to
  // `target` with `count` arguments (args[0] the first). TRUE when the shell
  // has run it (or raised its error); FALSE when it has no default for that
  // message, which is then the runtime's 4/8017 naming it.
  BOOL (*runDefault)(PLCONTEXT* ctx, WORD number, const char* name, WORD count, const VALUE* args,
                     VALUE target) = nullptr;
  // `import F` without a format: the records of a text file at the host
  // path (one record a line, fields separated by tabs) become pages of the
  // background of `pageRef`, after it.
  // Answers 0 or the error number (8400 the file does not open, else a
  // status); the records read in *records.
  WORD (*importRecords)(DWORD pageRef, const char* hostPath, DWORD* records) = nullptr;
};
// What the shell answers of object properties before the object's class:
// the properties of an open window (a viewer's `visible`, `bounds`, ...).
// `get` and `set` take the reference and the setter's or getter's
// arguments as the class would; TRUE when the shell answered (having
// raised its own error when it failed, or left a status), FALSE to let the
// object's class answer.
struct ObjectPropertyHooks {
  BOOL (*get)(PLCONTEXT* ctx, CDBSTATUS* st, DWORD ref, WORD id, OBJARG a, OBJARG b, DWORD* result) = nullptr;
  BOOL (*set)(PLCONTEXT* ctx, CDBSTATUS* st, DWORD ref, WORD id, OBJARG a, OBJARG b) = nullptr;
};
ObjectPropertyHooks setObjectPropertyHooks(const ObjectPropertyHooks& hooks);
// A property get and set through the shell's hooks, then the class.
DWORD getObjectProperty(PLCONTEXT* ctx, CDBSTATUS* st, DWORD ref, WORD id, OBJARG a, OBJARG b);
DWORD setObjectProperty(PLCONTEXT* ctx, CDBSTATUS* st, DWORD ref, WORD id, OBJARG a, OBJARG b);

// Installs the table; answers the one before. An empty table takes the
// shell away (tests, shut-down).
ShellCommandHooks setShellCommandHooks(const ShellCommandHooks& hooks);
const ShellCommandHooks& shellCommandHooks();

// The reference an object value names (no use added), or 0 for any other word.
DWORD referenceOf(PLCONTEXT* ctx, VALUE v);
// The same for an operand compiled from `this page`: one the shell never set
// stands for the context's current page.
DWORD pageOperand(PLCONTEXT* ctx, VALUE v);

// Installs `go` and the page and book reference built-ins.
void installPageCommands();

// Makes runtime variables 5 to 7 name this book, background and page (each a
// reference, or 0 or the null reference for none; a use of each is taken and
// the uses of the ones replaced are dropped). The shell calls it whenever the current window shows
// another page; 0, 0, 0 lets them all go.
void setShownLayer(DWORD bookRef, DWORD bkgndRef, DWORD pageRef);

// Runs the shell's default of a system message nothing handles (the
// sender's fall-back). The shell's own default comes first; without one,
// First, Last, Next and Previous move through the book's pages (passing
// over the pages marked to be skipped) through goTo. FALSE with 4/8017
// raised when there is none.
BOOL runShellDefault(PLCONTEXT* ctx, WORD number, const char* name, WORD count, const VALUE* args,
                     VALUE target);
// The answer of a default: the shell's runDefault gives it (a number or
// keyword word, or a value of the running frame) for a default that answers
// one, such as the window procedure's result that message 225 gives;
// runShellDefault clears it first, so a default that answers nothing
// leaves the null value.
void answerDefault(VALUE v);
VALUE defaultAnswer();

}  // namespace ql::script
