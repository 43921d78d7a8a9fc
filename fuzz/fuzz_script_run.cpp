// Script text from arbitrary bytes compiled and run at once, as typed
// commands and evaluate run it, under an instruction budget: whatever the
// text, the run answers a value or a script error and the machine is at rest
// after it (level 0, empty stack, only the outermost heap frame). The first
// byte chooses statements or one expression.
// fuzz-libs: qlsession
#include <cstdint>
#include <cstdlib>
#include <string>

#include "script/evaluate.h"
#include "script/executor.h"
#include "script/builtin_families.h"
#include "session/session.h"
#include "values/heap.h"
#include "values/value.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

struct Runtime {
  ql::session::Session session{ql::session::languageOnly()};
  HEAP* heap = session.heap();
  PLCONTEXT& ctx = *session.context();
  Runtime() {
    ql::script::setStepBudget(20000);
    ql::script::setOutsideAccess(false);  // no files, programs or libraries from fuzzed scripts
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Runtime rt;
  if (size < 1 || size > 4000) return 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  CDBRESETPLERR(&rt.ctx);
  ql::script::runText(&rt.ctx, text, (data[0] & 1) != 0);
  CDBRESETPLERR(&rt.ctx);
  require(ql::script::executorLevel() == 0);
  require(ql::script::stackPointer() == ql::script::kStackSize);
  require(rt.heap->nFrames == 1);
  HEAPSWEEPFRAME(rt.heap, 0);  // nothing outlives a run but what frame 0 keeps; keep the heap small
  return 0;
}
