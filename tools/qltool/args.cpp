/*
 * Checks and normalises words from the command line; lists are split at commas and each piece goes
 * through the single-number parser.
 */
#include "args.h"

#include <cctype>
#include <cstdlib>
#include <unistd.h>

namespace qltool::args {

bool number(const std::string& s, long lo, long hi, long* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 0);
  // A leftover character, as in "12x", makes *end non-zero. On failure *out is left untouched.
  if (*end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool numbers(const std::string& s, size_t n, long lo, long hi, std::vector<long>* out) {
  out->clear();
  size_t start = 0;
  while (true) {
    size_t comma = s.find(',', start);
    long v;
    // An empty piece fails, so "1,,2" and "1," are refused; values parsed before the failure stay
    // in *out.
    if (!number(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start), lo, hi, &v))
      return false;
    out->push_back(v);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out->size() == n;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string hostPath(const std::string& arg) {
  // A colon as second character counts as a drive letter, whatever comes before it.
  const bool dos = arg.find('\\') != std::string::npos || (arg.size() >= 2 && arg[1] == ':');
  if (dos || arg.empty() || arg[0] == '/') return arg;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return arg;
  return std::string(cwd) + "/" + arg;
}

}  // namespace qltool::args
