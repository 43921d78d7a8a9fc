// Value lists and result lists (entries separated by 0x01, each "name,
// kind letter and identifier, value"), item lists of list and combo boxes,
// result handles, and the text helpers that turn comma lists into CR LF
// lines and back and sort them.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "internal.h"
#include "platform/gmem.h"
#include "platform/kernel.h"
#include "qlndlg/qlndlg.h"

namespace ql::dlglib {

// The handle goes in the low word with a high word of 0. When no block can be had, the caller gets
// an error result in its place, so callers here can return this value directly.
DWORD textResult(std::string_view text) {
  HGLOBAL h = ql::platform::gmem::textBlock(text);
  return h ? MAKELONG(h, 0) : errorResult(kNoMemory);
}

// The mirror image of textResult: the low word is 0 and the high word holds the code as a signed
// 16-bit number. For example, -3 becomes 0xFFFD0000. A caller tells the two apart by the low word.
DWORD errorResult(int code) { return MAKELONG(0, static_cast<WORD>(static_cast<int16_t>(code))); }

// Turns null into an empty view so that the parsers need no null check. The view borrows the
// caller's characters and must not outlive them.
std::string_view arg(LPCSTR p) { return p ? std::string_view(p) : std::string_view(); }

namespace {

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// bytes above 127 have where char is signed.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Order of the system's collation: without regard to case, by the byte
// value of the upper-case form.
bool collateLess(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int x = std::toupper(static_cast<unsigned char>(a[i]));
    int y = std::toupper(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  // When one text begins the other, the shorter sorts first. Texts that differ only in case are
  // equal here, so the callers use a stable sort to keep their order fixed.
  return a.size() < b.size();
}

// Splits a comma list at commas outside double quotes, keeping the quotes.
std::vector<std::string> commaItems(std::string_view text) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false;
  for (char c : text) {
    // The quote only flips the state and is still added to the item below, so a,"b,c",d gives
    // three items and the middle one keeps its quotes. After a quote that is not closed, the rest
    // of the text is one item.
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      out.push_back(std::move(cur));
      // A moved-from string has no specified content, so it is cleared before the next item is
      // gathered.
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The last item has no comma after it and is added here, even when empty: "a," gives "a" and "",
  // and an empty text gives one empty item.
  out.push_back(std::move(cur));
  return out;
}

std::string joinWith(const std::vector<std::string>& v, std::string_view sep) {
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) s += sep;
    s += v[i];
  }
  return s;
}

// A line as an item of a comma list: quoted when it holds a comma and is
// not quoted already.
std::string asListItem(const std::string& line) {
  if (line.find(',') == std::string::npos) return line;
  // Such a line may come from commaItems, which leaves quotes on; quoting it again would break the
  // way from list to lines and back.
  if (line.size() >= 2 && line.front() == '"' && line.back() == '"') return line;
  return "\"" + line + "\"";
}

}  // namespace

std::vector<Entry> parseValues(std::string_view list) {
  std::vector<Entry> out;
  if (list.empty()) return out;
  size_t start = 0;
  // The limit counts entries kept, not pieces read. Start may equal the size when the list ends in
  // a separator; that last piece is empty and is dropped below.
  while (start <= list.size() && out.size() < kMaxEntries) {
    size_t end = list.find(kEntrySeparator, start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view e = list.substr(start, end - start);
    Entry entry;
    size_t c1 = e.find(',');
    // Without a comma c1 is npos, and substr then takes the whole piece as the name.
    entry.name = std::string(e.substr(0, c1));
    if (c1 != std::string_view::npos) {
      size_t c2 = e.find(',', c1 + 1);
      // Takes the text between the first two commas, or up to the end when there is no second.
      // "b1" becomes kind 'B' and identifier 1; a letter with no digits after it gets identifier 0
      // from atoi.
      std::string kindId(e.substr(c1 + 1, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1));
      if (!kindId.empty()) {
        entry.kind = static_cast<char>(std::toupper(static_cast<unsigned char>(kindId[0])));
        entry.id = std::atoi(kindId.c_str() + 1);
      }
      // Only the first two commas divide the entry, so "note,e101,one, two, three" keeps "one,
      // two, three" as its value.
      if (c2 != std::string_view::npos) entry.value = std::string(e.substr(c2 + 1));
    }
    if (!e.empty()) out.push_back(std::move(entry));
    if (end == list.size()) break;
    start = end + 1;
  }
  return out;
}

// Both commas are written even for an entry without kind or value, so "bare" read by parseValues
// comes back as "bare,,". The kind letter comes back in upper case, and no separator follows the
// last entry.
std::string joinValues(const std::vector<Entry>& entries) {
  std::string s;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (i) s += kEntrySeparator;
    s += e.name;
    s += ',';
    if (e.kind) {
      s += e.kind;
      s += std::to_string(e.id);
    }
    s += ',';
    s += e.value;
  }
  return s;
}

// With duplicate names the first entry wins, so GETVALUE and SETVALUE both work on that one.
int findByName(const std::vector<Entry>& entries, std::string_view name) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (sameName(entries[i].name, name)) return static_cast<int>(i);
  return -1;
}

int findById(const std::vector<Entry>& entries, int id) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].id == id) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> out;
  // An empty text has no lines at all, while a lone line break gives one empty line.
  if (text.empty()) return out;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Splitting is at the LF and one CR before it is removed, so lines that end in a bare LF are
    // read as well.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.emplace_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
    if (start == text.size()) break;  // a final line break ends the list
  }
  return out;
}

std::vector<Item> parseItems(std::string_view text) {
  std::vector<Item> out;
  for (std::string& line : splitLines(text)) {
    Item it;
    // The doubled mark must be tested before the single one, or "&&three" would become a marked
    // item "&three". Here one & is dropped and the item stays unmarked.
    if (line.size() >= 2 && line[0] == '&' && line[1] == '&') {
      it.text = line.substr(1);
    } else if (!line.empty() && line[0] == '&') {
      it.marked = true;
      it.text = line.substr(1);
    } else {
      it.text = std::move(line);
    }
    out.push_back(std::move(it));
  }
  return out;
}

}  // namespace ql::dlglib

using namespace ql::dlglib;

extern "C" {

DWORD GETVALUE(LPCSTR resultList, LPCSTR name) {
  if (arg(name).empty()) return errorResult(kBadArguments);
  std::vector<Entry> entries = parseValues(arg(resultList));
  int i = findByName(entries, arg(name));
  if (i < 0) return errorResult(kNotFound);
  // A blank value gives 0, which is neither a handle nor an error code, so a script can tell it
  // from a name that is not found.
  if (entries[static_cast<size_t>(i)].value.empty()) return 0;
  return textResult(entries[static_cast<size_t>(i)].value);
}

DWORD SETVALUE(LPCSTR valueList, LPCSTR name, LPCSTR value) {
  if (arg(name).empty()) return errorResult(kBadArguments);
  std::vector<Entry> entries = parseValues(arg(valueList));
  int i = findByName(entries, arg(name));
  if (i < 0) return errorResult(kNotFound);
  // A null value is stored as an empty one, so it blanks the entry but leaves its name, kind and
  // identifier in the list.
  entries[static_cast<size_t>(i)].value = std::string(arg(value));
  return textResult(joinValues(entries));
}

DWORD LISTTOTEXTLINE(LPCSTR list) {
  if (!list) return errorResult(kBadArguments);
  if (!*list) return textResult("");
  return textResult(joinWith(commaItems(list), "\r\n"));
}

DWORD TEXTLINETOLIST(LPCSTR lines) {
  if (!lines) return errorResult(kBadArguments);
  std::vector<std::string> items;
  // Lines with commas gain quotes here so that commaItems can later find the same borders: the
  // lines a and b,c become a,"b,c".
  for (const std::string& l : splitLines(lines)) items.push_back(asListItem(l));
  return textResult(joinWith(items, ","));
}

DWORD SORTLIST(LPCSTR list) {
  if (!list) return errorResult(kBadArguments);
  if (!*list) return textResult("");
  std::vector<std::string> items = commaItems(list);
  // Items are compared with their quotes on. The quote character is below the letters, so "b,a" in
  // quotes sorts ahead of any item that starts with a letter.
  std::stable_sort(items.begin(), items.end(), collateLess);
  return textResult(joinWith(items, ","));
}

DWORD SORTTEXTLINES(LPCSTR lines) {
  if (!lines) return errorResult(kBadArguments);
  std::vector<std::string> items = splitLines(lines);
  std::stable_sort(items.begin(), items.end(), collateLess);
  // Breaks are put only between lines, so one that ended the input is not in the result.
  return textResult(joinWith(items, "\r\n"));
}

}  // extern "C"
