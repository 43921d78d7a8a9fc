// Starting the script runtime over a fresh heap with the context set as the
// reader sets it, as the runtime's test fixtures do.
#pragma once

#include <gtest/gtest.h>

#include "script/executor.h"
#include "values/heap.h"

namespace scripttest {

// A heap registered for the runtime and a context over it, with the value
// layer and the runtime started. The caller installs the families it needs.
inline void startRuntime(HEAP*& heap, PLCONTEXT& ctx) {
  heap = HEAPREGISTER(PLCALLBACK);
  ASSERT_NE(heap, nullptr);
  ctx.lpHeap = heap;
  ctx.err.vMessage = VALUE_EMPTY;
  ctx.vCurPage = ctx.vCurBkgnd = VALUE_NULLREF;
  ctx.vDateFormat = ctx.vTimeFormat = VALUE_NULLREF;
  ASSERT_TRUE(VALUEINIT(&ctx));
  ASSERT_TRUE(PLRUNTIMEINIT(&ctx));
}

}  // namespace scripttest
