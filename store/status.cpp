/*
 * Decides which status codes the object-file routines may report and ends the program on any
 * other. OBJSETERROR tests a code with isObjectFileStatus; a code outside that set goes to
 * CDBFATALERROR, which builds the text and passes it to the hook held in g_hook. That hook is one
 * global for the whole program, and setFatalHook swaps it and returns the old one so that the
 * caller can put it back.
 */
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
  // A long file name cuts the end of the text: at most 511 characters and the final zero fit.
  std::snprintf(text, sizeof text,
                "A fatal error has occurred in File '%s' line %d.\nPlease restart Windows and try again.\n"
                "Do not save other books before quitting.\nA fatal error is usually an isolated incident and "
                "will not recur.",
                file && *file ? file : "Unknown", line);
  return text;
}

FatalHook setFatalHook(FatalHook hook) {
  FatalHook old = g_hook;
  // A null hook brings the default back, so g_hook is never null when CDBFATALERROR calls it.
  g_hook = hook ? hook : defaultFatal;
  return old;
}

bool isObjectFileStatus(BYTE code) {
  switch (code) {
    case CDBSTATUS_OK: case CDBSTATUS_NO_SUCH_PAGE: case CDBSTATUS_CANNOT_LOAD: case CDBSTATUS_BAD_HANDLE:
    case CDBSTATUS_NEWER_VERSION: case CDBSTATUS_DISK_FULL: case CDBSTATUS_IO_ERROR: case CDBSTATUS_BOOK_FULL:
    case CDBSTATUS_NO_MEMORY: case CDBSTATUS_NO_LOCAL_MEMORY: case CDBSTATUS_LAYER_FULL:
    case CDBSTATUS_BUFFER_TOO_SMALL: case CDBSTATUS_OBJECT_IN_USE: case CDBSTATUS_READ_ONLY:
    case CDBSTATUS_FILE_EXISTS: case CDBSTATUS_FILE_NOT_FOUND: case CDBSTATUS_NAME_IN_USE:
    case CDBSTATUS_WORK_FILE_NAME: case CDBSTATUS_NO_WORK_FILE: case CDBSTATUS_DAMAGED:
    case CDBSTATUS_NETWORK_BOOK_BUSY: case CDBSTATUS_NO_NETWORK: case CDBSTATUS_HUGE_FULL:
      return true;
    default:
      return false;
  }
}
}  // namespace ql::store

extern "C" {

void OBJSETERROR(BYTE code, CDBSTATUS* status) {
  // The code is checked before the pointer, so a code outside the set is fatal even when status is
  // null.
  if (!ql::store::isObjectFileStatus(code)) CDBFATALHERE();
  if (status) *status = code;
}

void CDBFATALERROR(LPCSTR file, int line) {
  const char* name = file && *file ? file : "Unknown";
  ql::store::g_hook(ql::store::fatalErrorText(name, line), name, line);
  // Reached only when the hook returns; one that throws leaves earlier. abort keeps the noreturn
  // promise should FatalExit come back.
  FatalExit(0xCDB0);
  std::abort();
}

}  // extern "C"
