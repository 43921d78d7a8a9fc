// Compiled handler blocks from arbitrary bytes, run under an instruction
// budget: the executor answers a result or a script error, never reads or
// writes outside the block and its stack, and is at rest after every run
// (level 0, empty stack, only the outermost heap frame).
//
// The first input byte chooses the form: even, the bytes are the code of a
// handler in a well-formed block (so most inputs reach the instructions);
// odd, the bytes are the whole block.
// fuzz-libs: qlsession
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/types.h"
#include "script/executor.h"
#include "script/builtin_families.h"
#include "script/external.h"
#include "session/session.h"
#include "values/heap.h"
#include "values/value.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

// A built-in that reads its arguments and returns their sum, so that calls
// reach real code.
DWORD sum(ql::script::BuiltinCall& call) { return call.arg32(0) + call.arg32(4); }

struct Runtime {
  ql::session::Session session{ql::session::languageOnly()};
  HEAP* heap = session.heap();
  PLCONTEXT& ctx = *session.context();
  Runtime() {
    ql::script::setStepBudget(20000);
    ql::script::setOutsideAccess(false);  // no files, programs or libraries from fuzzed scripts
    ql::script::setBuiltin(10, sum);
    ql::script::addExternalRoutine(sum, 8);  // CALLEXTW/D 1 reach it
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Runtime rt;
  if (size < 1 || size > 60000) return 0;
  std::vector<BYTE> block;
  if ((data[0] & 1) == 0) {
    block.assign(22 + 29, 0);
    ql::store16(&block[0], 0x0221);
    ql::store16(&block[6], 16);
    ql::store16(&block[8], 22);
    ql::store16(&block[16], 1);
    block.insert(block.end(), data + 1, data + size);
  } else {
    block.assign(data + 1, data + size);
  }
  WORD status = 0;
  WORD seg = PLREGISTERBLOCK(block.data(), static_cast<DWORD>(block.size()), &status);
  if (!seg) return 0;
  WORD n = ql::load16(&block[16]);
  for (UINT k = 0; k < n && k < 4; ++k) {
    DWORD code = PLHANDLERADDRESS(seg, k);
    if (!code) continue;
    CDBRESETPLERR(&rt.ctx);
    PLEXECRECORD rec{};
    PLEXECUTE(&rec, code);
    require(ql::script::executorLevel() == 0);
    require(ql::script::stackPointer() == ql::script::kStackSize);
    require(rt.heap->nFrames == 1);
  }
  PLUNREGISTERBLOCK(seg);
  CDBRESETPLERR(&rt.ctx);
  HEAPSWEEPFRAME(rt.heap, 0);  // nothing outlives a run but what frame 0 keeps; keep the heap small
  return 0;
}
