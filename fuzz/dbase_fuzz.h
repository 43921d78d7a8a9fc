// Shared set-up of the dBASE fuzz targets: a private home folder (drive C:)
// where the input is written as a file, and helpers that drive the library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/dospath.h"
#include "platform/kernel.h"
#include "ql30db3/dbase.h"

namespace dbfuzz {

inline const std::string& home() {
  static const std::string h = [] {
    char pattern[] = "/tmp/qldbfuzzXXXXXX";
    std::string dir = ::mkdtemp(pattern);
    ::setenv("HOME", dir.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir + "/cfg").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
    ql::platform::dos::resetForTests();
    return dir;
  }();
  return h;
}

inline void put(const char* name, const uint8_t* data, size_t size) {
  std::string path = home() + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

inline void drop(DWORD text) {
  if (LOWORD(text)) GlobalFree(LOWORD(text));
}

// Reads every field of the current record.
inline void readFields() {
  SHORT n = GETDBFIELDCOUNT();
  for (SHORT i = 1; i <= n && i <= 300; ++i) {
    DWORD name = GETDBFIELDNAME(i);
    if (!LOWORD(name)) continue;
    const char* p = static_cast<const char*>(GlobalLock(LOWORD(name)));
    std::string field = p ? p : "";
    GlobalUnlock(LOWORD(name));
    GlobalFree(LOWORD(name));
    GETDBFIELDTYPE(field.c_str());
    drop(GETDBFIELDVALUE(field.c_str()));
  }
}

// Sets every field of the current record to the same text.
inline void setFields(const char* value) {
  SHORT n = GETDBFIELDCOUNT();
  for (SHORT i = 1; i <= n && i <= 300; ++i) {
    DWORD name = GETDBFIELDNAME(i);
    if (!LOWORD(name)) continue;
    const char* p = static_cast<const char*>(GlobalLock(LOWORD(name)));
    std::string field = p ? p : "";
    GlobalUnlock(LOWORD(name));
    GlobalFree(LOWORD(name));
    SETDBFIELDVALUE(field.c_str(), value);
  }
}

// A small table with a memo field, made fresh for each input.
inline void makeTable() {
  CLOSEALLDBFILES();
  SHORT tag = CREATEDBFIELDTAG(3);
  SETDBFIELDTAG(tag, 1, "NAME", "C", 12, 0);
  SETDBFIELDTAG(tag, 2, "NUM", "N", 8, 2);
  SETDBFIELDTAG(tag, 3, "NOTE", "M", 10, 0);
  CREATEDBFILE("C:\\FIXED.DBF", tag, 0);
  FREEDBFIELDTAG(tag);
  const char* names[] = {"delta", "alpha", "charlie", "bravo", "alpha"};
  for (int i = 0; i < 5; ++i) {
    SETDBFIELDVALUE("NAME", names[i]);
    SETDBFIELDVALUE("NUM", std::to_string(i * 3 - 4).c_str());
    SETDBFIELDVALUE("NOTE", names[i]);
    WRITEDBRECORD(-1);
  }
}

}  // namespace dbfuzz
