// Floating-point errors of scripts: the unit's exception status, the record
// that the math functions leave when they fail, and the script error that
// reports either.
#pragma once

#include "platform/types.h"
#include "values/value.h"

extern "C" {

// What a math function reports when it fails: the error kind (1 domain,
// 2 singularity, 3 overflow, 4 underflow, 5 total and 6 partial loss of
// significance), its name, its two arguments and the result it gave.
typedef struct tagMATHEXCEPTIONREC {
  int type;
  const char* name;
  double arg1;
  double arg2;
  double retval;
} MATHEXCEPTIONREC;

// The unit's exception status since the last call, read and cleared: the
// five exception bits below (0 when none was raised; inexact results do not
// count).
#define FPS_INVALID 0x01
#define FPS_DENORMAL 0x02
#define FPS_ZERODIVIDE 0x04
#define FPS_OVERFLOW 0x08
#define FPS_UNDERFLOW 0x10
#define FPS_EXCEPTIONS 0x1F
WORD MATHERRFLOAT(void);

// Keeps the record (the name is copied) for the next MATHERROR; answers 1.
int MATHEXCEPTION(const MATHEXCEPTIONREC* e);

// Records the pending floating-point error in the context: a kept function
// failure as class 3, code 8022 ("Erreur <text> dans <function>(<a>,<b>)");
// otherwise the status the interpreter left in the context (cleared when
// taken) or the unit's own, as class 4, code 8110 ("Erreur: <text>.").
void MATHERROR(PLCONTEXT* ctx);

}  // extern "C"

namespace ql::value {

constexpr WORD ERR_MATHTEXT = 8022;      // class 3: "%.100s"
constexpr WORD ERR_MATHFUNCTION = 8031;  // the text of a function's failure
constexpr WORD ERR_MATH = 8110;          // class 4
constexpr SHORT kMathTextBase = 5550;    // + kind: the error's name

// The error kind of a status: divide by zero (-1), overflow (3), underflow
// (4), denormal (-2), otherwise invalid (-3).
int mathStatusKind(WORD status);

}  // namespace ql::value
