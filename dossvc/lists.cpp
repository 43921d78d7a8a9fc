// Lists of folder entries.
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "dossvc/dossvc.h"
#include "dosfs.h"
#include "platform/cp1252.h"
#include "platform/dospath.h"

namespace ql::dossvc {
namespace {

// Negative already, as errorResult expects; codes that come from findEntries are negated where
// they are used.
constexpr int kBadParameter = -static_cast<int>(platform::dos::kInvalidParameter);

// Gives the text after the last dot. "README" and "README." both give an empty extension and so
// sort together, while ".ini" counts as extension "ini".
std::string_view extensionOf(std::string_view name) {
  size_t dot = name.find_last_of('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

// Sorts by an order text: N name, E extension, S size, D date and time, each
// optionally after '-' for descending; empty keeps name order.
bool sortEntries(std::vector<Entry>& entries, LPCSTR order) {
  std::string_view o = order ? order : "";
  while (!o.empty() && o.front() == ' ') o.remove_prefix(1);
  bool descending = !o.empty() && o.front() == '-';
  if (descending) o.remove_prefix(1);
  // No letter means the order findEntries left, by name; a lone "-" turns it round.
  if (o.empty()) {
    if (descending) std::reverse(entries.begin(), entries.end());
    return true;
  }
  // Only the first letter counts, in either case, so "name" sorts like "N".
  char key = static_cast<char>(platform::cp1252::toUpper(static_cast<uint8_t>(o.front())));
  auto byName = [](const Entry& a, const Entry& b) { return platform::cp1252::compareNoCase(a.name, b.name) < 0; };
  std::function<bool(const Entry&, const Entry&)> less;
  switch (key) {
    case 'N': less = byName; break;
    case 'E':
      // Equal extensions fall back to the name, as sizes and dates do below, so the result does
      // not depend on the order in which entries arrive.
      less = [&](const Entry& a, const Entry& b) {
        int c = platform::cp1252::compareNoCase(extensionOf(a.name), extensionOf(b.name));
        return c != 0 ? c < 0 : byName(a, b);
      };
      break;
    case 'S':
      less = [&](const Entry& a, const Entry& b) { return a.size != b.size ? a.size < b.size : byName(a, b); };
      break;
    case 'D':
      less = [&](const Entry& a, const Entry& b) { return a.mtime != b.mtime ? a.mtime < b.mtime : byName(a, b); };
      break;
    default: return false;
  }
  std::stable_sort(entries.begin(), entries.end(), less);
  // Reversing the sorted list turns the ties round too: with "-S", files A and B of equal size
  // come out as B, A.
  if (descending) std::reverse(entries.begin(), entries.end());
  return true;
}

// The list of files (folders == false) or folders that a pattern or folder
// names, with the search and required attributes of `attributes`.
DWORD onlyList(LPCSTR pattern, LPCSTR attributes, LPCSTR order, bool folders) {
  std::string p;
  if (!workPath(pattern, p)) return errorResult(-3);
  if (p.empty()) return errorResult(-3);
  // A path that ends in a separator or colon names a folder, so "C:\BOOKS\" becomes "C:\BOOKS\*"
  // and "C:" becomes "C:*".
  if (p.back() == '\\' || p.back() == '/' || p.back() == ':') p += '*';
  if (p.size() > kMaxPath) return errorResult(-3);
  if (checkName(p, true)) return errorResult(-3);
  if (!hasWildcards(p)) {
    // A folder named without a pattern lists what it holds.
    Located at;
    struct stat st{};
    // A failure here is not reported yet: the text stays as it is and findEntries, which locates
    // the folder again, returns the code. A plain file name passes through and lists just that
    // file.
    if (locate(p, true, at) == platform::dos::kOk && at.exists && ::stat(at.host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      p += '\\';
      p += '*';
      if (p.size() > kMaxPath) return errorResult(-3);
    }
  }
  // H and S widen the search, R and A narrow it: "HR" also looks at hidden entries but keeps only
  // read-only ones. Folders need their bit in mask, or findEntries would drop them.
  unsigned mask = folders ? unsigned{kDirectory} : 0u, required = 0;
  for (const char* c = attributes ? attributes : ""; *c; ++c) {
    switch (platform::cp1252::toUpper(static_cast<uint8_t>(*c))) {
      case 'H': mask |= kHidden; break;
      case 'S': mask |= kSystem; break;
      case 'R': required |= kReadOnly; break;
      case 'A': required |= kArchive; break;
      case ' ': break;
      default: return errorResult(kBadParameter);
    }
  }
  std::vector<Entry> found;
  if (UINT err = findEntries(p, mask, found)) return errorResult(-static_cast<int>(err));
  std::vector<Entry> kept;
  // The directory mask admits folders without shutting out files, so the two are separated here.
  for (auto& e : found)
    if (((e.attrs & kDirectory) != 0) == folders && (e.attrs & required) == required) kept.push_back(std::move(e));
  // Tested before the order text is read, so an empty result gives file-not-found even when the
  // order letter is unknown.
  if (kept.empty()) return errorResult(-static_cast<int>(platform::dos::kFileNotFound));
  if (!sortEntries(kept, order)) return errorResult(kBadParameter);
  std::vector<std::string> names;
  for (const auto& e : kept) names.push_back(e.name);
  return textResult(joinLines(names));
}

}  // namespace
}  // namespace ql::dossvc

using namespace ql::dossvc;

extern "C" {

// Lists files and folders together in name order, without hidden or system entries. Unlike
// onlyList it does not open a folder named without a pattern: "C:\BOOKS" lists the entry BOOKS
// itself.
DWORD GETFILELIST(LPCSTR pattern) {
  std::string p;
  if (!workPath(pattern, p) || p.empty() || checkName(p, true)) return errorResult(-3);
  std::vector<Entry> found;
  if (UINT err = findEntries(p, kDirectory, found)) return errorResult(-static_cast<int>(err));
  std::vector<std::string> names;
  for (const auto& e : found) names.push_back(e.name);
  return textResult(joinLines(names));
}

DWORD GETFILEONLYLIST(LPCSTR pattern, LPCSTR attributes, LPCSTR order) {
  return onlyList(pattern, attributes, order, false);
}

DWORD GETDIRECTORYONLYLIST(LPCSTR pattern, LPCSTR attributes, LPCSTR order) {
  return onlyList(pattern, attributes, order, true);
}

}  // extern "C"
