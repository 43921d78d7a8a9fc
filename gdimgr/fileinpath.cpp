/*
 * Resolves a file name to the path OpenFile reports. A name without backslash or colon gets the
 * directory part of the given path in front and a system search; any other name is checked as it
 * stands.
 */
#include "ql30utl/fileinpath.h"

#include <cstring>
#include <string>

#include "platform/kernel.h"

extern "C" BOOL FILEINWINPATH(LPCSTR name, LPCSTR path, LPSTR out) {
  if (!name || !*name || !out) return FALSE;
  constexpr size_t kLimit = 128;
  OFSTRUCT of{};
  HFILE r;
  if (std::strchr(name, '\\') || std::strchr(name, ':')) {
    if (std::strlen(name) >= kLimit) return FALSE;
    r = OpenFile(name, &of, OF_EXIST | OF_SHARE_DENY_NONE);
  } else {
    std::string full;
    if (path) {
      if (std::strlen(path) >= kLimit) return FALSE;
      const char* cut = nullptr;
      for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == ':' || *p == '/') cut = p;
      // The cut keeps its separator: C:\APP\X.EXE gives C:\APP\, while a path without one adds
      // nothing.
      if (cut) full.assign(path, static_cast<size_t>(cut - path + 1));
    }
    full += name;
    if (full.size() >= kLimit) return FALSE;
    r = OpenFile(full.c_str(), &of, OF_EXIST | OF_SEARCH | OF_SHARE_DENY_NONE);
  }
  bool found = r != HFILE_ERROR && of.nErrCode == 0;
  if (!found && of.nErrCode == 32) {
    // Held by another program: the name still tells where it is.
    OFSTRUCT parsed{};
    found = OpenFile(name, &parsed, OF_PARSE) != HFILE_ERROR && parsed.nErrCode == 0;
    // On a sharing violation the parsed name replaces the failed result.
    if (found) of = parsed;
  }
  if (!found) return FALSE;
  std::strncpy(out, of.szPathName, kLimit - 1);
  out[kLimit - 1] = 0;
  return TRUE;
}
