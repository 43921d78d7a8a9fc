// Compiled handler blocks and debug tables from arbitrary bytes: the reader
// accepts a block only when everything in it lies inside it, and then every
// handler is found again by its name and kind.
// fuzz-libs: ql30cmp
#include <cstdint>
#include <cstdlib>

#include "ql30cmp/block.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ql::cmp;
  BlockInfo info = readBlock(data, size);
  if (info.status == BlockStatus::Ok) {
    for (const BlockHandler& h : info.handlers) {
      require(h.record >= info.codeArea && h.code + h.codeLength < size);
      require(h.instructionsEnd > h.code && h.instructionsEnd <= h.code + h.codeLength);
      int found = findHandler(info, h.name, h.kind);
      require(found >= 0 && info.handlers[static_cast<size_t>(found)].hash == h.hash);
    }
  } else {
    require(info.handlers.empty() && !info.why.empty());
  }
  DebugTableInfo d = readDebugTable(data, size);
  if (!d.ok) require(d.groups.empty());
  return 0;
}
