// Subcommands that call a library's exported routines by name from a table
// of entries with a `name` and an argument count `args`.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/cp1252.h"

// "list" prints every routine as NAME/ARGS and gives true.
template <class E, size_t N>
bool listExports(const E (&table)[N], const std::string& word) {
  if (word != "list") return false;
  for (const E& e : table) std::printf("%s/%d\n", e.name, e.args);
  return true;
}

// The entry of a routine, found without regard to case; null after saying
// so on standard error.
template <class E, size_t N>
const E* findExport(const E (&table)[N], const std::string& name, const char* tool) {
  for (const E& e : table)
    if (ql::platform::cp1252::equalNoCase(e.name, name)) return &e;
  std::fprintf(stderr, "qltool %s: no routine %s (qltool %s list)\n", tool, name.c_str(), tool);
  return nullptr;
}
