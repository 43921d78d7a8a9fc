// Tasks, time, version and diagnostics of the KERNEL layer.
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/kernel.h"

namespace {
// The process is one task unless a test switches it.
constexpr HTASK kDefaultTask = 0x0100;
HTASK g_task = kDefaultTask;
DWORD (*g_tickSource)(void) = nullptr;

DWORD monotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<DWORD>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                            static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}
}  // namespace

extern "C" {

HTASK GetCurrentTask(void) { return g_task; }

HTASK PlatformSetCurrentTask(HTASK task) {
  HTASK old = g_task;
  g_task = task ? task : kDefaultTask;
  return old;
}

DWORD GetTickCount(void) { return g_tickSource ? g_tickSource() : monotonicMs(); }
DWORD GetCurrentTime(void) { return GetTickCount(); }
void PlatformSetTickSource(DWORD (*source)(void)) { g_tickSource = source; }

// An enhanced-mode 386 with a coprocessor: the machine the system expects.
DWORD GetWinFlags(void) { return WF_PMODE | WF_CPU386 | WF_ENHANCED | WF_80x87; }

// Windows 3.10 on DOS 5.0: low byte major, next byte minor; high word DOS version.
DWORD GetVersion(void) { return MAKELONG(MAKEWORD(3, 10), MAKEWORD(0, 5)); }

// Debug output goes to standard error, or to the file named by QUILLON_DEBUG_LOG.
void OutputDebugString(LPCSTR text) {
  if (!text) return;
  static FILE* log = [] {
    const char* path = std::getenv("QUILLON_DEBUG_LOG");
    FILE* f = path && *path ? std::fopen(path, "a") : nullptr;
    return f ? f : stderr;
  }();
  std::fputs(text, log);
  std::fflush(log);
}

void FatalExit(int code) {
  std::fprintf(stderr, "FatalExit code = 0x%04X\n", static_cast<unsigned>(code) & 0xFFFFu);
  std::fflush(stderr);
  std::abort();
}

UINT SetHandleCount(UINT count) {
  // File handles are not a scarce resource here; report what was asked for, up to 255.
  return count > 255 ? 255 : count;
}

void Yield(void) {}

}  // extern "C"
