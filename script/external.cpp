// The table of linked library routines (external.h): numbers from 1 in the
// order of linking; a removed routine's slot stays empty.
#include "script/external.h"

#include <vector>

namespace ql::script {

namespace {

std::vector<ExternalRoutine> g_routines;  // number n at n - 1

}  // namespace

DWORD addExternalRoutine(Builtin fn, WORD argBytes) {
  if (!fn || g_routines.size() >= kMaxExternalRoutines) return 0;
  g_routines.push_back(ExternalRoutine{fn, argBytes});
  return static_cast<DWORD>(g_routines.size());
}

void removeExternalRoutine(DWORD number) {
  if (number >= 1 && number <= g_routines.size()) g_routines[number - 1] = ExternalRoutine{};
}

const ExternalRoutine* externalRoutine(DWORD number) {
  if (number < 1 || number > g_routines.size() || !g_routines[number - 1].fn) return nullptr;
  return &g_routines[number - 1];
}

void clearExternalRoutines() { g_routines.clear(); }

}  // namespace ql::script
