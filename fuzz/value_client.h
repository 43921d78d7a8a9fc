// Shared by the value fuzz targets: a client with its own script heap and
// script context, and a check that stops the run when it fails.
#pragma once

#include <cstdlib>

#include "values/value.h"

namespace fuzzvalue {

inline void require(bool ok) {
  if (!ok) std::abort();
}

struct Client {
  HEAP* heap = HEAPREGISTER(nullptr);
  PLCONTEXT ctx{};
  Client() {
    ctx.lpHeap = heap;
    ctx.err.vMessage = VALUE_EMPTY;
    ctx.vCurPage = ctx.vCurBkgnd = ctx.vDateFormat = ctx.vTimeFormat = VALUE_NULLREF;
    VALUEINIT(&ctx);
  }
};

}  // namespace fuzzvalue
