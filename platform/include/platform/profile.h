// Profile (INI) documents: the text model behind the profile routines.
//
// A document keeps every line of its file byte for byte (line ends included)
// and changes only the lines a write touches, so comments, unknown lines and
// other sections survive. Section and key names compare without regard to
// case in the system's collation; the first matching section, and the first
// matching key inside it, win.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ql::platform::profile {

// Lines longer than this are kept but never taken as a section or a key.
constexpr size_t kMaxLine = 65535;

class Document {
 public:
  static Document parse(std::string_view bytes);
  std::string serialize() const;

  // The value of a key (blanks around it trimmed, one pair of enclosing
  // quotes removed), or null when the section or key is missing.
  const std::string* find(std::string_view section, std::string_view key) const;
  bool hasSection(std::string_view section) const;
  // Key names of the first matching section, in file order.
  std::vector<std::string> keys(std::string_view section) const;
  std::vector<std::string> sections() const;

  // Sets a key, adding it (and its section) when missing. False when a name
  // or the value cannot be stored on one line: a section with ']', a key with
  // '=' or starting with '[' or ';', empty names, or any line break or NUL.
  bool set(std::string_view section, std::string_view key, std::string_view value);
  // Remove the first matching key, or the whole first matching section with
  // every line up to the next section. True when something was removed.
  bool removeKey(std::string_view section, std::string_view key);
  bool removeSection(std::string_view section);

  static bool validSection(std::string_view section);
  static bool validKey(std::string_view key);
  static bool validValue(std::string_view value);

 private:
  enum class Kind { Other, Section, Key };
  struct Line {
    std::string text;  // without its line end
    std::string eol;   // "\r\n", "\n" or "" (last line without one)
    Kind kind = Kind::Other;
    std::string name;   // section or key name, trimmed
    std::string value;  // key value, trimmed and unquoted
  };
  static void classify(Line& line, bool first);
  // [begin, end) line range of the first matching section's body; begin is the
  // header line. False when missing.
  bool sectionRange(std::string_view section, size_t& begin, size_t& end) const;
  std::string newline() const;
  void terminate(Line& line) const;
  void endLastLine();

  std::vector<Line> lines_;
};

}  // namespace ql::platform::profile
