// Script text from arbitrary bytes through the whole compile: a success
// gives a block that the block reader takes and a debug table that reads
// back; a failure gives no handles and a message. The first byte chooses
// the form (script, command, expression).
// fuzz-libs: ql30cmp
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/kernel.h"
#include "ql30cmp/block.h"
#include "ql30cmp/compile.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

std::string bytes(HGLOBAL h, WORD size) {
  std::string v;
  if (!h) return v;
  const char* p = static_cast<const char*>(GlobalLock(h));
  require(p != nullptr);
  v.assign(p, size);
  GlobalUnlock(h);
  GlobalFree(h);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  using namespace ql::cmp;
  static const WORD forms[] = {0, 2, 3};
  WORD flags = static_cast<WORD>(CF_CODE | CF_DEBUG | forms[data[0] % 3]);
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  COMPILERESULT r{};
  BOOL ok = COMPILERCOMPILETEXT(&r, text.c_str(), flags);
  std::string block = bytes(r.hCode, r.cbCode), debug = bytes(r.hDebug, r.cbDebug), stored = bytes(r.hText, r.cbText);
  if (!ok) {
    require(block.empty() && debug.empty() && stored.empty());
    require(r.wStatus >= 1 && r.wStatus <= 3 && r.szError[0] != 0);
    return 0;
  }
  const BYTE* b = reinterpret_cast<const BYTE*>(block.data());
  BlockInfo info = readBlock(b, block.size());
  require(info.status == BlockStatus::Ok);
  if (!debug.empty())
    require(readDebugTable(reinterpret_cast<const BYTE*>(debug.data()), debug.size()).ok);
  if (flags & 3) require(!runtimeCode(b, block.size()).empty());
  std::string back;
  require(expandText(reinterpret_cast<const BYTE*>(stored.data()), stored.size(), back));
  return 0;
}
