// Script text from companion libraries: the registered messages
// QLM_EXECUTE (statements) and QLM_EVALUATE (an expression whose value is
// written, converted, into the caller's buffer). The dialog library reports
// its dialogs' events this way, the Windows services library asks for
// coordinate conversions and the current book's name.
//
// The request of QLM_EVALUATE crosses libraries as a 12-byte little-endian
// block (XDLLEVALREQ): the expression's pointer token, the result type, the
// result buffer's pointer token and its size. Pointer tokens are the
// platform's (PlatformLParamFromPtr); a token that names nothing is refused.
#pragma once

#include <optional>
#include <string>

#include "platform/types.h"
#include "script/evaluate.h"
#include "values/value.h"

namespace ql::reader {

// Layout of XDLLEVALREQ.
constexpr size_t kEvalReqExpr = 0, kEvalReqType = 4, kEvalReqResult = 6, kEvalReqSize = 10;
constexpr size_t kEvalReqBytes = 12;

// Result type codes shared by evaluations and translations.
enum : WORD {
  XDLL_INT8 = 0, XDLL_UINT8 = 1, XDLL_INT16 = 2, XDLL_UINT16 = 3, XDLL_INT32 = 4, XDLL_UINT32 = 5,
  XDLL_FLOAT = 6, XDLL_DOUBLE = 7, XDLL_POINT = 8, XDLL_TEXT = 9, XDLL_NONE = 10,
};

// Bytes a result of the type takes in the caller's buffer (the text's is
// the buffer's own size; 0 for types that write nothing).
size_t resultWidth(WORD type);

// The system property that an evaluation with the suspend flag clears for
// its time.
constexpr WORD kSysSuspendProperty = 58;

// Set while the reader's About box is shown: statements may then run even
// though the frame is disabled.
void setAboutShown(bool shown);

// An expression's value as text, evaluated as QLM_EVALUATE evaluates it
// (at most `maxBytes` - 1 characters); nothing when it does not evaluate.
std::optional<std::string> evaluateText(const std::string& expr, WORD maxBytes);

// The answer of the main and client windows to the two registered messages:
// true with *result set when `message` is one of them.
// The shell's error report asks this first: true while an evaluation runs,
// whose errors are noted and cleared, never shown.
bool swallowErrorReport();

// Runs a compiled expression with `self` as self (the current self when
// empty) and its errors noted, never shown: false when it failed, else
// *value holds its value (the caller frees it).
bool runQuietly(PLCOMPILEDBLOCK* block, VALUE self, VALUE* value);

bool answerLibraryText(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

}  // namespace ql::reader

extern "C" {

// Runs statements; 1 when they ran and no script error is pending after.
LRESULT XDLLEXECUTE(WPARAM suspend, LPCSTR text);
// Evaluates the request's expression and writes its converted value; 1 when
// written (or when nothing was asked to be written), 0 when refused or when
// anything failed. Never leaves a script error pending.
LRESULT XDLLEVALUATE(WPARAM suspend, const BYTE* request);
// Converts a value to a result type's native form (at most 8 bytes); for a
// text the string value is stored in *text and must be freed by the caller
// when it differs from v. False with a script error pending on failure.
BOOL XDLLCONVERTVALUE(PLCONTEXT* ctx, VALUE v, WORD type, BYTE* out, VALUE* text);

}  // extern "C"
