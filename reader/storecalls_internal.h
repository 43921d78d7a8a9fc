// What the reader's store wrappers share: the call kinds handed to the status
// check, the retry rule over any call, and the raising of a store status as a
// script error of the reader's context.
//
// Invariant: a call is repeated only while the check answers Retry (the user
// chose it in the check's box); the status byte the caller sees is the one
// the check left.
#pragma once

#include "reader/shell.h"

namespace ql::reader::calls {

// Call kinds: each selects the statuses that are ordinary outcomes of a call.
enum : WORD {
  KIND_CLIENT = 16, KIND_OPEN = 17, KIND_SAVE = 18, KIND_SAVEAS = 19, KIND_PATH = 20, KIND_EDIT = 21,
  KIND_VIEW = 23, KIND_SET = 24, KIND_SEND = 25, KIND_GET = 33, KIND_NEW = 34, KIND_SELECT = 37, KIND_OBJECT = 38,
};

inline PLCONTEXT* ctx() { return &shell().ctx; }

// The retry rule over any call.
template <typename Call>
auto withRetry(CDBSTATUS* st, WORD kind, Call call) {
  for (;;) {
    *st = 0;
    auto r = call();
    if ((VLCDBCHECKSTATUS(st, kind) & 0xFF) != CDBSTATUS_RETRY) return r;
  }
}

// A failed store call as a script error: a status the user has been told of
// already stops the script without a second text (class 1), any other names
// its status (class 2). A zero status raises nothing.
inline void raiseStatus(CDBSTATUS st) {
  if (!st) return;
  if (st == CDBSTATUS_SHOWN) CDBSETPLERR(ctx(), 1, 0, 0);
  else CDBSETPLERR(ctx(), 2, st, 0);
}

}  // namespace ql::reader::calls
