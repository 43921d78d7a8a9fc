// The running handler's variables for a debugger (script/debugger.h): the
// executor's registers give the frame, the compiler the names and slots.
#include "script/debugger.h"

#include <cstring>
#include <utility>

#include "platform/kernel.h"
#include "script/machine.h"

namespace ql::script {

using machine::M;
using machine::Machine;
using machine::Place;

bool runningHandler(RunningHandler* out) {
  const Machine& m = M();
  if (m.level == 0 || m.bp >= kStackSize) return false;
  const Place& b = m.base[m.level];
  out->level = m.level;
  out->frameOffset = static_cast<WORD>(m.bp);
  out->code = (DWORD{b.seg} << 16) | (b.off & 0xFFFF);
  out->group = kNoGroup;
  out->pc = m.seg == b.seg && m.ipStart >= b.off && m.ipStart - b.off < 0xFFFF ? static_cast<WORD>(m.ipStart - b.off)
                                                                               : 0xFFFF;
  // The handler's place in its block's index: the entry whose address is
  // its ENTER (a block holds at most 0xFFFE handlers).
  for (UINT i = 0; i < kNoGroup; ++i) {
    DWORD at = PLHANDLERADDRESS(b.seg, i);
    if (!at) break;
    if (at == out->code) {
      out->group = static_cast<WORD>(i);
      break;
    }
  }
  return true;
}

namespace {

VALUE globalValue(const char* name) {
  for (const Machine::Global& g : M().globals)
    if (lstrcmpi(g.name.c_str(), name) == 0) return g.value;
  return VALUE_EMPTY;
}

}  // namespace

std::vector<std::string> systemVariableNames() {
  std::vector<std::string> names;
  for (const Machine::Global& g : M().globals) names.push_back(g.name);
  return names;
}

std::vector<COMPILERVARIABLE> runningVariables(PLCONTEXT* ctx, const char* text) {
  RunningHandler h;
  if (!runningHandler(&h) || h.group == kNoGroup) return {};
  std::vector<COMPILERVARIABLE> vars = ql::cmp::frameVariables(ctx, h.frameOffset, text, h.group);
  for (COMPILERVARIABLE& v : vars)
    if (v.bWhere == CV_SYSTEM) v.value = globalValue(v.szName);
  return vars;
}

bool setRunningVariable(PLCONTEXT* ctx, const char* text, const char* name, VALUE value) {
  RunningHandler h;
  if (!runningHandler(&h) || h.group == kNoGroup) return false;
  return COMPILERSETVARIABLE(ctx, h.frameOffset, text, h.group, name, value) != FALSE;
}

namespace {
BreakHook g_breakHook = nullptr;
}  // namespace

BreakHook setBreakHook(BreakHook hook) { return std::exchange(g_breakHook, hook); }

BreakHook breakHook() { return g_breakHook; }

}  // namespace ql::script
