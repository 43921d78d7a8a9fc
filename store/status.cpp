#include "store/status.h"

#include <cstdio>
#include <cstdlib>

#include "platform/kernel.h"
#include "platform/user.h"

namespace ql::store {
namespace {
void defaultFatal(const std::string& text, const char*, int) {
  // The text also goes to the standard error, where a run without a person
  // in front of it leaves its trace.
  std::fprintf(stderr, "ZEDOZUV/CDB\n%s\n", text.c_str());
  std::fflush(stderr);
  ReleaseCapture();
  MessageBox(0, text.c_str(), "ZEDOZUV/CDB", MB_SYSTEMMODAL | MB_ICONHAND | MB_OK);
}
FatalHook g_hook = defaultFatal;
}  // namespace

std::string fatalErrorText(const char* file, int line) {
  char text[512];
  std::snprintf(text, sizeof text,
                "A fatal error has occurred in File '%s' line %d.\nPlease restart Windows and try again.\n"
                "Do not save other books before quitting.\nA fatal error is usually an isolated incident and "
                "will not recur.",
                file && *file ? file : "Unknown", line);
  return text;
}

FatalHook setFatalHook(FatalHook hook) {
  FatalHook old = g_hook;
  g_hook = hook ? hook : defaultFatal;
  return old;
}

bool isObjectFileStatus(BYTE code) {
  switch (code) {
    case 0: case 2: case 3: case 6: case 9: case 10: case 11: case 12: case 13: case 15: case 16:
    case 18: case 30: case 34: case 43: case 73: case 77: case 101: case 102: case 116: case 119:
    case 120: case 122:
      return true;
    default:
      return false;
  }
}
}  // namespace ql::store

extern "C" {

void OBJSETERROR(BYTE code, CDBSTATUS* status) {
  if (!ql::store::isObjectFileStatus(code)) CDBFATALERROR("Unknown", 175);
  if (status) *status = code;
}

void CDBFATALERROR(LPCSTR file, int line) {
  const char* name = file && *file ? file : "Unknown";
  ql::store::g_hook(ql::store::fatalErrorText(name, line), name, line);
  FatalExit(0xCDB0);
  std::abort();
}

}  // extern "C"
