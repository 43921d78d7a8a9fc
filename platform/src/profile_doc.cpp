// The line-preserving INI document of the profile routines.
#include <cstring>

#include "platform/cp1252.h"
#include "platform/profile.h"

namespace ql::platform::profile {
namespace {

// Splits INI bytes into lines, keeping each line's text apart from its line end, so that
// serializing gives untouched lines back byte for byte. Each line's kind, name and value are
// derived from its text by classify, and lookups read only those; an edit therefore rewrites the
// text and classifies the line again. Names are compared without case, and the first matching
// section or key wins.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// One pair of matching quotes around the whole value goes, as Windows does.
std::string_view unquote(std::string_view s) {
  // The size check keeps a lone quote from counting as both the opening and the closing one.
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
    s.remove_prefix(1);
    s.remove_suffix(1);
  }
  return s;
}

std::string keyLine(std::string_view key, std::string_view value) {
  std::string line;
  line.reserve(key.size() + 1 + value.size());
  line.append(key);
  line.push_back('=');
  line.append(value);
  return line;
}

bool hasBreakOrNul(std::string_view s) {
  // The explicit length 3 keeps the NUL in the search set; a plain literal would end before it.
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

void Document::classify(Line& line, bool first) {
  line.kind = Kind::Other;
  line.name.clear();
  line.value.clear();
  // An overlong line stays Other: it is written back unchanged, but no lookup sees it.
  if (line.text.size() > kMaxLine) return;
  std::string_view t = line.text;
  // A byte-order mark written by some editors does not hide the first section.
  if (first && t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);
  while (!t.empty() && isBlank(t.front())) t.remove_prefix(1);
  if (t.empty() || t.front() == ';') return;
  if (t.front() == '[') {
    size_t close = t.find(']');
    if (close == std::string_view::npos) return;
    line.kind = Kind::Section;
    // Text after the bracket is ignored: "[ ab ]x" has close = 5, so the four characters " ab "
    // are trimmed to "ab".
    line.name = std::string(trim(t.substr(1, close - 1)));
    return;
  }
  // The first '=' splits the line, so "a=b=c" is key "a" with value "b=c".
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return;
  std::string_view key = trim(t.substr(0, eq));
  if (key.empty()) return;
  line.kind = Kind::Key;
  line.name = std::string(key);
  // Trimming comes before unquoting, so blanks inside the quotes survive.
  line.value = std::string(unquote(trim(t.substr(eq + 1))));
}

// Only LF ends a line, with a CR just before it counted in the line end. "a\r\nb" gives "a" with
// CR LF and "b" with an empty line end; a final line break adds no empty line.
Document Document::parse(std::string_view bytes) {
  Document doc;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t nl = bytes.find('\n', pos);
    Line line;
    if (nl == std::string_view::npos) {
      line.text = std::string(bytes.substr(pos));
      pos = bytes.size();
    } else {
      size_t end = nl;
      if (end > pos && bytes[end - 1] == '\r') {
        --end;
        line.eol = "\r\n";
      } else {
        line.eol = "\n";
      }
      line.text = std::string(bytes.substr(pos, end - pos));
      pos = nl + 1;
    }
    // Must run before the push: an empty list is what marks this line as the first.
    classify(line, doc.lines_.empty());
    doc.lines_.push_back(std::move(line));
  }
  return doc;
}

std::string Document::serialize() const {
  std::string out;
  size_t total = 0;
  for (const Line& l : lines_) total += l.text.size() + l.eol.size();
  out.reserve(total);
  for (const Line& l : lines_) {
    out += l.text;
    out += l.eol;
  }
  return out;
}

// New lines follow the first line end found in the document; CR LF serves when there is none.
std::string Document::newline() const {
  for (const Line& l : lines_)
    if (!l.eol.empty()) return l.eol;
  return "\r\n";
}

// Gives a final line its line end. A line that ends in a lone CR takes CR LF,
// so that reading it again keeps that CR in its text.
void Document::terminate(Line& line) const {
  if (!line.eol.empty()) return;
  line.eol = !line.text.empty() && line.text.back() == '\r' ? "\r\n" : newline();
}

void Document::endLastLine() {
  if (!lines_.empty()) terminate(lines_.back());
}

// Gives the half-open range from the header to the next header or the end of the document. For
// "[A]", "x=1", "[B]", section A is 0 to 2. A later section of the same name is not reached, and
// the outputs are unset on false.
bool Document::sectionRange(std::string_view section, size_t& begin, size_t& end) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind != Kind::Section || !cp1252::equalNoCase(lines_[i].name, section)) continue;
    begin = i;
    end = i + 1;
    while (end < lines_.size() && lines_[end].kind != Kind::Section) ++end;
    return true;
  }
  return false;
}

// The pointer leads into the stored lines, so an edit of the document can invalidate it.
const std::string* Document::find(std::string_view section, std::string_view key) const {
  size_t b, e;
  if (!sectionRange(section, b, e)) return nullptr;
  for (size_t i = b + 1; i < e; ++i)
    if (lines_[i].kind == Kind::Key && cp1252::equalNoCase(lines_[i].name, key)) return &lines_[i].value;
  return nullptr;
}

bool Document::hasSection(std::string_view section) const {
  size_t b, e;
  return sectionRange(section, b, e);
}

std::vector<std::string> Document::keys(std::string_view section) const {
  std::vector<std::string> out;
  size_t b, e;
  if (!sectionRange(section, b, e)) return out;
  for (size_t i = b + 1; i < e; ++i)
    if (lines_[i].kind == Kind::Key) out.push_back(lines_[i].name);
  return out;
}

// Lists headers in document order, repeated names included.
std::vector<std::string> Document::sections() const {
  std::vector<std::string> out;
  for (const Line& l : lines_)
    if (l.kind == Kind::Section) out.push_back(l.name);
  return out;
}

bool Document::validSection(std::string_view section) {
  // A ']' would end the name early when the header is read back, and a line break would split it.
  return !trim(section).empty() && section.find(']') == std::string_view::npos && !hasBreakOrNul(section) &&
         section.size() <= kMaxLine / 2;
}

bool Document::validKey(std::string_view key) {
  std::string_view k = trim(key);
  // A leading '[' or ';' would make the line read back as a section or a comment, and an '=' would
  // cut the key short.
  return !k.empty() && k.front() != '[' && k.front() != ';' && key.find('=') == std::string_view::npos &&
         !hasBreakOrNul(key) && key.size() <= kMaxLine / 2;
}

bool Document::validValue(std::string_view value) {
  return !hasBreakOrNul(value) && value.size() <= kMaxLine / 2;
}

bool Document::set(std::string_view section, std::string_view key, std::string_view value) {
  // All checks come before the first change, so a refused call leaves the document as it was.
  if (!validSection(section) || !validKey(key) || !validValue(value)) return false;
  std::string_view k = trim(key);
  size_t b, e;
  if (sectionRange(section, b, e)) {
    // Starting at the header puts the first key of an empty section directly below it. Otherwise
    // the new line follows the last key, ahead of trailing blanks and comments: with "[A]", "x=1",
    // "", "[B]" it goes in at index 2.
    size_t lastKey = b;
    for (size_t i = b + 1; i < e; ++i) {
      if (lines_[i].kind != Kind::Key) continue;
      if (cp1252::equalNoCase(lines_[i].name, k)) {
        // Keep the stored spelling of the key and the line's own line end.
        Line& l = lines_[i];
        l.text = keyLine(l.name, value);
        // The stored value is read back from the new text, so find returns it without outer blanks
        // or one pair of quotes, while the text keeps them.
        classify(l, i == 0);
        return true;
      }
      lastKey = i;
    }
    Line line;
    line.text = keyLine(k, value);
    line.eol = newline();
    // The last key may be the document's final line without a line end; the new line would
    // otherwise run on from it.
    terminate(lines_[lastKey]);
    classify(line, false);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastKey + 1), std::move(line));
    return true;
  }
  std::string nl = newline();
  endLastLine();
  // A blank line sets the new section apart, unless the document is empty or already ends in a
  // blank line.
  if (!lines_.empty() && !trim(lines_.back().text).empty()) lines_.push_back(Line{"", nl});
  Line head;
  head.text.push_back('[');
  head.text.append(trim(section));
  head.text.push_back(']');
  head.eol = nl;
  classify(head, lines_.empty());
  lines_.push_back(std::move(head));
  Line line;
  line.text = keyLine(k, value);
  line.eol = nl;
  classify(line, false);
  lines_.push_back(std::move(line));
  return true;
}

// Removes only the first match, so a later duplicate of the key becomes the one find returns.
bool Document::removeKey(std::string_view section, std::string_view key) {
  size_t b, e;
  if (!sectionRange(section, b, e)) return false;
  for (size_t i = b + 1; i < e; ++i) {
    if (lines_[i].kind == Kind::Key && cp1252::equalNoCase(lines_[i].name, key)) {
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

bool Document::removeSection(std::string_view section) {
  size_t b, e;
  if (!sectionRange(section, b, e)) return false;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(b), lines_.begin() + static_cast<std::ptrdiff_t>(e));
  // The line that moved to the front is classified again, because a byte-order mark is skipped
  // only on the first line.
  if (b == 0 && !lines_.empty()) classify(lines_[0], true);
  return true;
}

}  // namespace ql::platform::profile
