// Argument parsing shared by the geometry, colour and bitmap commands.
#pragma once

#include <string>
#include <vector>

namespace qltool::args {

// A whole number in [lo, hi] (decimal, 0x hexadecimal or 0 octal).
bool number(const std::string& s, long lo, long hi, long* out);
// "a,b,..." with exactly n numbers, each in [lo, hi].
bool numbers(const std::string& s, size_t n, long lo, long hi, std::vector<long>* out);
// Upper-case copy, for routine names given in any case.
std::string upper(std::string s);
// A host path given on the command line: a relative one names a file below
// the current folder; DOS paths (with a drive or backslashes) and absolute
// paths are kept as they are, for the path layer.
std::string hostPath(const std::string& arg);

}  // namespace qltool::args
