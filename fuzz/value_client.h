// Shared by the value fuzz targets: a client with its own script heap and
// script context, and a check that stops the run when it fails.
#pragma once

#include <cstdlib>

#include "session/session.h"
#include "values/value.h"

namespace fuzzvalue {

inline void require(bool ok) {
  if (!ok) std::abort();
}

struct Client {
  ql::session::Session session{ql::session::valuesOnly()};
  HEAP* heap = session.heap();
  PLCONTEXT& ctx = *session.context();
};

}  // namespace fuzzvalue
