// Keyword help of script text: the language keyword under the caret of a
// script text window, for a partial-key search of the help file.
//
// The word under the caret is widened into the compound keyword the help
// file names: the blocks "IF/THEN/ELSE", "DO/UNTIL" and
// "CONDITIONS/WHEN/ELSE", the operators "IS IN", "IS NOT IN" and "IS NOT",
// and the two-word commands of kPairs. docs/help.md gives the rules.
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/user.h"
#include "ql30utl/help.h"
#include "ql30utl/report.h"
#include "ql30utl/sym.h"

namespace {

constexpr const char* kSource = "gdimgr/qlnf1";
constexpr int kClassSize = 32;
// Earlier lines read when looking for the block an ELSE belongs to.
constexpr int kBlockScanLines = 50;

bool isSeparator(unsigned char c) {
  return c < '!' || c == ',' || c == ';' || c == '(' || c == ')' || c == '"';
}

bool isWordChar(unsigned char c) {
  const CHARINFO* ci = GETCHARINFO();
  return (ci[c].bFlags & (CI_LETTER | CI_DIGIT)) != 0;
}

std::string upper(const std::string& s) {
  std::string out = s;
  AnsiUpperBuff(out.data(), static_cast<UINT>(out.size()));
  return out;
}

// The words of a text, in order.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isSeparator(static_cast<unsigned char>(text[i]))) ++i;
    size_t start = i;
    while (i < text.size() && !isSeparator(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) out.push_back(upper(text.substr(start, i - start)));
  }
  return out;
}

// Two-word commands: the word under the caret is either half.
struct Pair {
  const char* first;
  const char* second;
};
constexpr Pair kPairs[] = {
    {"TO", "HANDLE"},       {"TO", "GET"},          {"TO", "SET"},
    {"SEND", "TO"},         {"SAVE", "AS"},         {"SAVE", "CHANGES"},
    {"START", "SPOOLER"},   {"STOP", "SPOOLER"},    {"ADD", "MENUITEM"},
    {"ADD", "MENU"},        {"REMOVE", "MENUITEM"}, {"REMOVE", "MENU"},
    {"ACTIVATE", "MENUITEM"}, {"DEACTIVATE", "MENUITEM"}, {"CHECK", "MENUITEM"},
    {"UNCHECK", "MENUITEM"},
};

constexpr const char* kIfBlock = "IF/THEN/ELSE";
constexpr const char* kDoBlock = "DO/UNTIL";
constexpr const char* kConditionsBlock = "CONDITIONS/WHEN/ELSE";

// The block an ELSE belongs to: scanning back over the words before it (this
// line's, then the earlier lines' from the nearest), an END (or END IF, END
// CONDITIONS) closes one inner block; the first IF or THEN, CONDITIONS or
// WHEN outside every inner block is the owner.
std::string elseOwner(const std::vector<std::string>& before, const char* const* earlier, int count) {
  int inner = 0;
  auto scan = [&](const std::vector<std::string>& ws) -> const char* {
    for (size_t k = ws.size(); k-- > 0;) {
      const std::string& w = ws[k];
      bool closed = k > 0 && ws[k - 1] == "END";
      if (w == "END") {
        ++inner;
      } else if (w == "IF" || w == "CONDITIONS") {
        if (closed) {
          ++inner;
          --k;  // the END of "END IF" counts once
        } else if (inner > 0) {
          --inner;
        } else {
          return w == "IF" ? kIfBlock : kConditionsBlock;
        }
      } else if (inner == 0 && w == "THEN") {
        return kIfBlock;
      } else if (inner == 0 && w == "WHEN") {
        return kConditionsBlock;
      }
    }
    return nullptr;
  };
  if (const char* owner = scan(before)) return owner;
  for (int i = 0; i < count && i < kBlockScanLines; ++i) {
    if (!earlier[i]) continue;
    if (const char* owner = scan(words(earlier[i]))) return owner;
  }
  return kIfBlock;
}

std::string compound(const std::string& typed, const std::vector<std::string>& before,
                     const std::vector<std::string>& after, const char* const* earlier, int count) {
  std::string w = upper(typed);
  auto prev = [&](size_t n) { return before.size() >= n ? before[before.size() - n] : std::string(); };
  auto next = [&](size_t n) { return after.size() >= n ? after[n - 1] : std::string(); };
  if (w == "IS") {
    if (next(1) == "NOT") return next(2) == "IN" ? "IS NOT IN" : "IS NOT";
    if (next(1) == "IN") return "IS IN";
  } else if (w == "NOT" && prev(1) == "IS") {
    return next(1) == "IN" ? "IS NOT IN" : "IS NOT";
  } else if (w == "IN") {
    if (prev(1) == "IS") return "IS IN";
    if (prev(1) == "NOT" && prev(2) == "IS") return "IS NOT IN";
  }
  if (w == "DO" || w == "UNTIL") return kDoBlock;
  if (w == "IF" || w == "THEN") return kIfBlock;
  if (w == "CONDITIONS" || w == "WHEN") return kConditionsBlock;
  if (w == "ELSE") return elseOwner(before, earlier, count);
  if (w == "END") {
    if (next(1) == "IF") return kIfBlock;
    if (next(1) == "CONDITIONS") return kConditionsBlock;
  }
  for (const Pair& p : kPairs) {
    if (w == p.first && next(1) == p.second) return w + " " + p.second;
  }
  for (const Pair& p : kPairs) {
    if (w == p.second && prev(1) == p.first) return std::string(p.first) + " " + w;
  }
  return typed;
}

void copyKeyword(const std::string& k, char* out) {
  // A keyword that does not fit leaves the result empty.
  if (k.empty() || k.size() >= static_cast<size_t>(ql::utl::help::kKeywordSize)) {
    out[0] = '\0';
    return;
  }
  std::memcpy(out, k.data(), k.size());
  out[k.size()] = '\0';
}

// Whether the focus window is a script text window, from its class and its
// parent's class (empty when it has no parent).
bool isScriptWindow(HWND hwndParent, const char* lpParentClass, const char* lpFocusClass) {
  if (!(lpParentClass != nullptr && lpFocusClass != nullptr))
    ql::utl::assertionReport("lpParentClass != NULL && lpFocusClass != NULL", kSource, 255);
  if (!(lpFocusClass[0] != '\0')) ql::utl::assertionReport("lpFocusClass [0] != '\\0'", kSource, 256);
  if (!(hwndParent != 0 || lpParentClass[0] == '\0'))
    ql::utl::assertionReport("hwndParent != 0 || lpParentClass [0] == '\\0'", kSource, 257);
  if (!hwndParent) return false;
  return (lstrcmpi(lpFocusClass, "Edit") == 0 && lstrcmpi(lpParentClass, "QLNCommand") == 0) ||
         (lstrcmpi(lpFocusClass, "BufEdit") == 0 && lstrcmpi(lpParentClass, "ScriptEditor") == 0);
}

// One line of an edit control, at most 175 characters.
std::string editLine(HWND edit, int line, bool multiline) {
  char buffer[ql::utl::help::kLineBufferSize] = {};
  int n = 0;
  if (multiline) {
    ql::store16(reinterpret_cast<BYTE*>(buffer), ql::utl::help::kLineBufferSize - 1);
    LPARAM token = PlatformLParamFromPtr(buffer);
    n = static_cast<int>(SendMessage(edit, EM_GETLINE, static_cast<WPARAM>(line), token));
    PlatformReleaseLParam(token);
  } else {
    n = GetWindowText(edit, buffer, ql::utl::help::kLineBufferSize);
  }
  if (n < 0) n = 0;
  if (n > ql::utl::help::kLineBufferSize - 1) n = ql::utl::help::kLineBufferSize - 1;
  return std::string(buffer, strnlen(buffer, static_cast<size_t>(n)));
}

}  // namespace

namespace ql::utl::help {

void keywordInText(const char* line, int column, const char* const* earlier, int earlierCount,
                   char* keyword) {
  keyword[0] = '\0';
  std::string text = line ? line : "";
  if (column < 0 || static_cast<size_t>(column) >= text.size()) return;
  size_t start = static_cast<size_t>(column);
  if (isWordChar(static_cast<unsigned char>(text[start]))) {
    while (start > 0 && isWordChar(static_cast<unsigned char>(text[start - 1]))) --start;
  }
  size_t end = start;
  while (end < text.size() && !isSeparator(static_cast<unsigned char>(text[end]))) ++end;
  if (end == start) return;
  std::string typed = text.substr(start, end - start);
  copyKeyword(compound(typed, words(text.substr(0, start)), words(text.substr(end)), earlier, earlierCount),
              keyword);
}

int scriptKeyword(HWND hwndActive, HWND hwndFocus, char* keyword) {
  if (!IsWindow(hwndFocus)) ql::utl::assertionReport("IsWindow (hwndFocus)", kSource, 205);
  if (!IsWindow(hwndActive)) ql::utl::assertionReport("IsWindow (hwndActive)", kSource, 206);
  keyword[0] = '\0';
  char focusClass[kClassSize + 1] = {};
  char parentClass[kClassSize + 1] = {};
  GetClassName(hwndFocus, focusClass, kClassSize);
  HWND parent = GetParent(hwndFocus);
  if (parent) GetClassName(parent, parentClass, kClassSize);
  if (!isScriptWindow(parent, parentClass, focusClass)) return kNotScriptWindow;

  bool multiline = (GetWindowLong(hwndFocus, GWL_STYLE) & ES_MULTILINE) != 0;
  DWORD sel = static_cast<DWORD>(SendMessage(hwndFocus, EM_GETSEL, 0, 0));
  int caret = LOWORD(sel);
  int line = multiline ? static_cast<int>(SendMessage(hwndFocus, EM_LINEFROMCHAR, static_cast<WPARAM>(caret), 0)) : 0;
  if (line < 0) line = 0;
  std::string text = editLine(hwndFocus, line, multiline);
  int lineStart = multiline ? static_cast<int>(SendMessage(hwndFocus, EM_LINEINDEX, static_cast<WPARAM>(line), 0)) : 0;
  if (lineStart < 0) return kKeywordAnswer;

  std::vector<std::string> earlier;
  if (multiline) {
    for (int l = line - 1; l >= 0 && line - l <= kBlockScanLines; --l) earlier.push_back(editLine(hwndFocus, l, true));
  }
  std::vector<const char*> earlierTexts;
  for (const std::string& e : earlier) earlierTexts.push_back(e.c_str());
  keywordInText(text.c_str(), caret - lineStart, earlierTexts.data(), static_cast<int>(earlierTexts.size()),
                keyword);
  return kKeywordAnswer;
}

}  // namespace ql::utl::help
