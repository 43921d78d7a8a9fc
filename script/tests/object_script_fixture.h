// Giving an object of a book a script compiled from its text, as the
// runtime's and the reader's test fixtures do.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ql30cmp/compile.h"
#include "store/tests/script_fixture.h"

namespace scripttest {

// Compiles the text and stores it as the object's script.
inline void storeCompiledScript(void* object, const std::string& text) {
  COMPILERESULT r{};
  ASSERT_TRUE(COMPILERCOMPILETEXT(&r, text.c_str(), CF_CODE)) << r.szError << "\n" << text;
  if (r.hText) GlobalFree(r.hText);
  if (r.hDebug) GlobalFree(r.hDebug);
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(r.hCode));
  std::vector<BYTE> block(p, p + r.cbCode);
  GlobalUnlock(r.hCode);
  GlobalFree(r.hCode);
  CDBSCRIPTCOPY c = copyOf(block, text);
  CDBSTATUS st = 0;
  ASSERT_TRUE(ql::store::setObjectScript(&st, object, &c)) << int(st);
  ql::store::freeScriptCopy(&c);
}

}  // namespace scripttest
