// Starting the script runtime over a fresh heap with the context set as the
// reader sets it (the session's one set-up, date and time formats made), and
// stopping it again, as the runtime's test fixtures do.
#pragma once

#include <gtest/gtest.h>

#include "script/executor.h"
#include "session/session.h"
#include "values/heap.h"

namespace scripttest {

// A heap registered for the runtime and a context over it, with the value
// layer and the runtime started. The caller installs the families it needs.
inline void startRuntime(HEAP*& heap, PLCONTEXT& ctx) {
  heap = ql::session::startRuntime(ctx, true);
  ASSERT_NE(heap, nullptr);
}

// Stops what startRuntime started, with the shell and send hooks a test set.
inline void stopRuntime(HEAP*& heap, PLCONTEXT& ctx) {
  ql::session::stopRuntime(ctx, heap);
  heap = nullptr;
}

}  // namespace scripttest
