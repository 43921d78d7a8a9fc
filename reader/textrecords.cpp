// Records in plain text files (see textrecords.h).
#include "reader/textrecords.h"

#include <algorithm>

namespace ql::reader {
namespace {

constexpr char kQuote = '"';
constexpr char kEndOfFile = 0x1A;  // Ctrl+Z, the DOS end of a text file
constexpr char kTab = '\t';
constexpr char kLineEnd[] = "\r\n";

std::string delimiterOf(const TextFormat& f) { return f.delimiter.empty() ? std::string(1, kTab) : f.delimiter; }

// The text as it is read: up to an end-of-file mark, without NULs.
std::string cleaned(std::string_view text) {
  text = text.substr(0, std::min(text.find(kEndOfFile), text.size()));
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c) out.push_back(c);
  return out;
}

bool lineEndAt(const std::string& t, size_t i) { return t[i] == '\r' || t[i] == '\n'; }

// Steps over one line end (CR LF, LF or CR) at i.
size_t pastLineEnd(const std::string& t, size_t i) {
  if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') return i + 2;
  return i + 1;
}

// A quoted field from i (just past its opening quote) to its closing quote;
// i ends past it. An unclosed quote runs to the end of the text.
std::string quotedField(const std::string& t, size_t& i) {
  std::string out;
  while (i < t.size()) {
    if (t[i] == kQuote) {
      if (i + 1 < t.size() && t[i + 1] == kQuote) {
        out.push_back(kQuote);
        i += 2;
        continue;
      }
      ++i;
      return out;
    }
    if (lineEndAt(t, i)) {
      out += kLineEnd;
      i = pastLineEnd(t, i);
      continue;
    }
    out.push_back(t[i++]);
  }
  return out;
}

std::vector<TextRecord> readDelimited(const std::string& t, const std::string& delimiter) {
  std::vector<TextRecord> out;
  TextRecord record;
  std::string field;
  bool any = false;  // the line has something: a field, a delimiter or a quote
  size_t i = 0;
  auto endLine = [&] {
    if (any) {
      record.push_back(std::move(field));
      out.push_back(std::move(record));
    }
    record.clear();
    field.clear();
    any = false;
  };
  while (i < t.size()) {
    if (lineEndAt(t, i)) {
      endLine();
      i = pastLineEnd(t, i);
    } else if (t.compare(i, delimiter.size(), delimiter) == 0) {
      record.push_back(std::move(field));
      field.clear();
      any = true;
      i += delimiter.size();
    } else if (t[i] == kQuote && field.empty()) {
      ++i;
      field += quotedField(t, i);
      any = true;
    } else {
      field.push_back(t[i++]);
      any = true;
    }
  }
  endLine();
  return out;
}

std::vector<TextRecord> readFixed(const std::string& t, const std::vector<int>& widths) {
  std::vector<TextRecord> out;
  size_t i = 0;
  while (i < t.size()) {
    size_t end = i;
    while (end < t.size() && !lineEndAt(t, end)) ++end;
    std::string_view line(t.data() + i, end - i);
    if (!line.empty()) {
      TextRecord record;
      size_t at = 0;
      for (int w : widths) {
        if (at >= line.size()) break;
        std::string field(line.substr(at, static_cast<size_t>(w)));
        while (!field.empty() && field.back() == ' ') field.pop_back();
        record.push_back(std::move(field));
        at += static_cast<size_t>(w);
      }
      out.push_back(std::move(record));
    }
    i = end < t.size() ? pastLineEnd(t, end) : end;
  }
  return out;
}

std::string quotedIfNeeded(const std::string& field, const std::string& delimiter) {
  const bool needs = field.find(delimiter) != std::string::npos ||
                     field.find_first_of("\"\r\n") != std::string::npos;
  if (!needs) return field;
  std::string out(1, kQuote);
  for (char c : field) {
    if (c == kQuote) out.push_back(kQuote);
    out.push_back(c);
  }
  out.push_back(kQuote);
  return out;
}

// A field in its width: each line end (CR LF as one) and tab a blank.
std::string fixedField(const std::string& field, int width) {
  std::string out;
  for (size_t i = 0; i < field.size() && out.size() < static_cast<size_t>(width); ++i) {
    const char c = field[i];
    if (c == '\r' && i + 1 < field.size() && field[i + 1] == '\n') ++i;
    out.push_back(c == '\r' || c == '\n' || c == kTab ? ' ' : c);
  }
  out.resize(static_cast<size_t>(width), ' ');
  return out;
}

}  // namespace

std::vector<TextRecord> readTextRecords(std::string_view text, const TextFormat& format) {
  const std::string t = cleaned(text);
  if (format.delimited) return readDelimited(t, delimiterOf(format));
  if (format.lengths.empty()) return {};
  return readFixed(t, format.lengths);
}

std::string writeTextRecords(const std::vector<TextRecord>& records, const TextFormat& format) {
  const std::string delimiter = delimiterOf(format);
  std::string out;
  for (const TextRecord& r : records) {
    if (format.delimited) {
      for (size_t i = 0; i < r.size(); ++i) {
        if (i) out += delimiter;
        out += quotedIfNeeded(r[i], delimiter);
      }
      // A record of one empty field still needs a mark to be read back.
      if (r.size() == 1 && r[0].empty()) out += "\"\"";
    } else {
      for (size_t i = 0; i < format.lengths.size(); ++i)
        out += fixedField(i < r.size() ? r[i] : std::string(), format.lengths[i]);
    }
    out += kLineEnd;
  }
  return out;
}

}  // namespace ql::reader
