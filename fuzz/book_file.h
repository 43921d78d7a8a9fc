// Fuzz targets of the store: one private folder per process (the home,
// configuration and cache folders point into it), and for damaged books the
// input written there as a book file.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/objfile.h"

namespace qlfuzz {

// The process's private folder, made on first use.
inline const std::string& privateFolder() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/qlfuzzXXXXXX";
    std::string d = mkdtemp(tmpl);
    setenv("HOME", d.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (d + "/cfg").c_str(), 1);
    setenv("XDG_CACHE_HOME", (d + "/cache").c_str(), 1);
    return d;
  }();
  return dir;
}

inline const std::string& bookPath() {
  static const std::string p = privateFolder() + "/fuzz.qln";
  return p;
}

// Writes the input as the book file; false when it cannot be written.
inline bool writeBook(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(bookPath().c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// Ends the run with the check's text when a check fails.
#define QLFUZZ_REQUIRE(ok)                                                 \
  do {                                                                     \
    if (!(ok)) {                                                           \
      std::fprintf(stderr, "check failed: %s (line %d)\n", #ok, __LINE__); \
      std::abort();                                                        \
    }                                                                      \
  } while (0)

// A started store and one new object file for every input; `startClasses`
// (when given) installs the classes first.
inline HOBJFILE storeFileOnce(void (*startClasses)() = nullptr) {
  static HOBJFILE f = [startClasses] {
    privateFolder();
    CDBSTATUS st = 0;
    WORD none = 0;
    OBJINIT(&st, 0, &none);
    if (startClasses) startClasses();
    return OBJFILECREATE(&st, OBJKIND_BOOK);
  }();
  return f;
}

}  // namespace qlfuzz
