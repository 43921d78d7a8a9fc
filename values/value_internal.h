// Pieces shared by the value files of this folder (not for other families).
#pragma once

#include "values/value.h"

namespace ql::value {

constexpr WORD ERR_BUFFERSMALL = 18;  // class 2: the stream has no room for the saved form

// Method records of the numeric and string kinds.
extern const VALUEMETHODS kIntegerMethods;      // 2
extern const VALUEMETHODS kCodeStringMethods;   // 4
extern const VALUEMETHODS kCodeNumberMethods;   // 5
extern const VALUEMETHODS kStackStringMethods;  // 6
extern const VALUEMETHODS kStackNumberMethods;  // 7
extern const VALUEMETHODS kHeapStringMethods;   // 9
extern const VALUEMETHODS kHeapNumberMethods;   // 10
extern const VALUEMETHODS kHeapLongMethods;     // 11

// The address a code constant (kinds 4 and 5) names: its offset into the
// code of the frame it names; 0 when there is no such frame or code.
uintptr_t codeConstantAddress(HEAP* heap, VALUE v);

// A heap or object word that the heap recognises as live.
bool validHeapWord(HEAP* heap, VALUE v);
// Any word that is not a heap word, or a live heap word.
bool usable(PLCONTEXT* ctx, VALUE v);

// Stream bounds: room() for writing (error 18 when short), available() for
// reading (error 116 when short); damaged() records 116 and answers FALSE.
bool room(PLCONTEXT* ctx, const VALUESTREAM* s, DWORD n);
bool available(PLCONTEXT* ctx, const VALUESTREAM* s, DWORD n);
BOOL damaged(PLCONTEXT* ctx);
// Writes length n, n bytes and a 0 byte.
void writeText(BYTE* at, const char* text, DWORD n);

// The message id of a type code 0-94 (0 when it has none).
WORD typeMessage(WORD code);

}  // namespace ql::value
