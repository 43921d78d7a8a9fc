// Result texts, coordinate texts and the library's start.
#include <cstdio>
#include <cstring>

#include "internal.h"
#include "platform/gmem.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "winsvc/winsvc.h"

namespace ql::winsvc {
namespace {
// Builds the double words that scripts receive, converts between number lists and text, and starts
// the library. A text result carries a global memory handle in its low word, and an error has zero
// there and its code in the high word. WINLIBMAIN stores the instance that libraryInstance later
// returns.
HINSTANCE g_instance = 0;
}

HINSTANCE libraryInstance() { return g_instance; }

DWORD textResult(std::string_view text) {
  HGLOBAL h = ql::platform::gmem::textBlock(text);
  return h ? MAKELONG(h, 0) : errorResult(kNoMemory);
}

// Code -1 becomes 0xFFFF0000.
DWORD errorResult(int code) { return MAKELONG(0, static_cast<WORD>(static_cast<int16_t>(code))); }

bool parseNumbers(std::string_view text, std::vector<long long>& out) {
  out.clear();
  size_t i = 0;
  for (;;) {
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    size_t start = i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    size_t digits = i;
    long long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      v = v * 10 + (text[i] - '0');
      // Testing after each digit keeps v far from overflow: 2147483647 passes, 2147483648 does
      // not, with either sign.
      if (v > 0x7FFFFFFFLL) return false;
      ++i;
    }
    // A number without digits fails, so "1,,2" and "1," are both refused.
    if (i == digits || i - start > 128) return false;
    out.push_back(negative ? -v : v);
    if (out.size() > 16) return false;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i == text.size()) return true;
    if (text[i] != ',') return false;
    ++i;
  }
}

std::string formatNumbers(const std::vector<long long>& v) {
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) s += ',';
    s += std::to_string(v[i]);
  }
  return s;
}

}  // namespace ql::winsvc

extern "C" {

BOOL WINLIBMAIN(HINSTANCE instance) {
  ql::winsvc::g_instance = instance;
  ql::winsvc::registerPopTextClass(instance);
  RegisterWindowMessage("QLM_EVALUATE");
  return TRUE;
}

}  // extern "C"
