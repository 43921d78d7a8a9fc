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
#include "ql30utl/libeval.h"
#include "script/evaluate.h"
#include "values/value.h"

namespace ql::reader {

// Layout of XDLLEVALREQ and the result type codes (shared with the
// libraries that send it).
using namespace ql::utl::libeval;
constexpr size_t kEvalReqExpr = kReqExpr, kEvalReqType = kReqType, kEvalReqResult = kReqResult,
                 kEvalReqSize = kReqSize;
constexpr size_t kEvalReqBytes = kReqBytes;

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
