// The import and export commands of scripts: a field's text from or to a
// rich-text (RTF) or plain text file.
//
//   import F as richtext using P   F's text becomes the RTF document in the
//                                  file P (its characters, formats, colours,
//                                  hotwords and first paragraph format)
//   export F as richtext using P   writes F's text as an RTF document to P
//   import F as text using P       F's text becomes the text of the file P:
//                                  UTF-8 when the whole file is, else taken
//                                  as Windows-1252; every line end (CR LF, LF
//                                  or CR) becomes CR LF
//   export F as text using P       writes F's text to P as the book keeps it
//                                  (Windows-1252, lines ending CR LF)
//
// The object and the file may stand either way round (`import "notes.rtf" as
// richtext using field 1` does the same). Files are DOS paths of the drive
// map, as for the file commands. A value that names no object is 3/8151; a
// format other than richtext and text is 4/8017 naming the command; a file that
// cannot be read is 4/8400, written 4/8403, outside the drives 4/8402; a
// field that refuses (114 too long) raises its status (class 2).
//
//   import F                       the records of the file F (one a line,
//                                  fields separated by tabs) become new pages
//                                  after this page, on its background
//
// It goes through the shell's records port; without a shell it is 4/8017
// naming the word.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp1252.h"
#include "script/builtin_args.h"
#include "platform/hostfile.h"
#include "script/builtin_families.h"
#include "script/script_files.h"
#include "script/shell_hooks.h"
#include "store/layer.h"
#include "store/propids.h"
#include "text/fieldclass.h"
#include "store/objref.h"

namespace ql::script {

namespace {

constexpr WORD kRichTextWord = 299;  // the keyword `richtext`
constexpr WORD kTextWord = 527;      // the word `text` (its token number)
constexpr WORD ERR_NOTOBJECT = 8151;
constexpr WORD kNoFormat = 0;  // `import F` without `as`
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;  // larger files are no field's text
constexpr unsigned kImport = 24, kExport = 30;

// The object and the file path of the command's two operands.
bool operands(BuiltinCall& call, const BuiltinArgs& a, DWORD* ref, std::string* path, std::string* host) {
  VALUE object = a.value(0), file = a.value(2);
  *ref = validValue(object) ? referenceOf(call.ctx, object) : 0;
  if (!*ref) {
    std::swap(object, file);
    *ref = validValue(object) ? referenceOf(call.ctx, object) : 0;
  }
  if (!*ref) {
    CDBSETPLERR(call.ctx, 3, ERR_NOTOBJECT, validValue(a.value(0)) ? a.value(0) : VALUE_EMPTY);
    return false;
  }
  std::string dosForm;
  return argText(call, file, path) && scriptPath(call.ctx, *path, &dosForm, host);
}

// The whole of a file, up to what a field could hold; false with the error.
bool readWhole(BuiltinCall& call, const std::string& path, const std::string& host, std::string* out) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(host, ec);
  if (!ec && size > kMaxFileBytes) {
    CDBSETPLERR(call.ctx, 2, CDBSTATUS_FIELD_TOO_LONG, 0);  // far more than a field holds
    return false;
  }
  std::optional<std::string> bytes = ec ? std::nullopt : ql::platform::host::readText(host, kMaxFileBytes);
  if (!bytes) {
    raiseText(call.ctx, 4, ERR_FILEOPEN, path);
    return false;
  }
  *out = std::move(*bytes);
  return true;
}

// A text property of the object, got whole (asked for its length first).
bool getWhole(BuiltinCall& call, DWORD ref, WORD property, std::string* out) {
  CDBSTATUS st = 0;
  const DWORD length = CDBGETVALUE(&st, ref, property, 0, 0);
  if (st && st != CDBSTATUS_BUFFER_TOO_SMALL) {
    CDBSETPLERR(call.ctx, 2, st, 0);
    return false;
  }
  std::vector<char> bytes(length + 1);
  st = 0;
  CDBGETVALUE(&st, ref, property, reinterpret_cast<OBJARG>(bytes.data()), static_cast<OBJARG>(bytes.size()));
  if (st) {
    CDBSETPLERR(call.ctx, 2, st, 0);
    return false;
  }
  out->assign(bytes.data(), strnlen(bytes.data(), length));
  return true;
}

bool setWhole(BuiltinCall& call, DWORD ref, WORD property, std::string text) {
  CDBSTATUS st = 0;
  const auto size = static_cast<OBJARG>(text.size());
  text.push_back(0);
  CDBSETVALUE(&st, ref, property, reinterpret_cast<OBJARG>(text.data()), property == GOPROP_RICHTEXT ? size + 1 : size);
  if (st) CDBSETPLERR(call.ctx, 2, st, 0);
  return st == 0;
}

// A plain text file's lines end as a field's do: CR LF.
std::string fieldLines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// How each format reads a file's bytes into the object and writes the object out.
struct FileFormat {
  WORD word;
  WORD property;
  std::string (*fromFile)(const std::string& bytes);
};
std::string rtfAsIs(const std::string& bytes) { return bytes; }
std::string plainText(const std::string& bytes) { return fieldLines(ql::platform::cp1252::fromFileText(bytes)); }

constexpr FileFormat kFormats[] = {
    {kRichTextWord, GOPROP_RICHTEXT, rtfAsIs},
    {kTextWord, GOPROP_TEXT, plainText},
};

// `import F`: the records of the text file F become pages of this page's
// background, through the shell (without one, 4/8017 naming the word).
DWORD recordsOfFile(BuiltinCall& call, const BuiltinArgs& a) {
  const auto port = shellCommandHooks().importRecords;
  if (!port) {
    raiseText(call.ctx, 4, ERR_NOTAVAILABLE, builtinWord(kImport));
    return 0;
  }
  std::string path, dosForm, host;
  if (!argText(call, a.value(0), &path) || !scriptPath(call.ctx, path, &dosForm, &host)) return 0;
  const DWORD page = thisPageRef(call.ctx);
  if (!page || HIWORD(page) != CDBPAGEREF_TAG) {
    CDBSETPLERR(call.ctx, 2, CDBSTATUS_GONE, 0);
    return 0;
  }
  DWORD records = 0;
  const WORD error = port(page, host.c_str(), &records);
  if (error == ERR_FILEOPEN || error == ERR_FILEWRITE) raiseText(call.ctx, 4, error, path);
  else if (error) CDBSETPLERR(call.ctx, 2, error, 0);
  return 0;
}

template <bool Import>
DWORD fileOfText(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  if (Import && a.word(1) == kNoFormat) return recordsOfFile(call, a);
  const FileFormat* format = nullptr;
  for (const FileFormat& f : kFormats)
    if (f.word == a.word(1)) format = &f;
  if (!format) {
    raiseText(call.ctx, 4, ERR_NOTAVAILABLE, builtinWord(Import ? kImport : kExport));
    return 0;
  }
  DWORD ref = 0;
  std::string path, host, bytes;
  if (!operands(call, a, &ref, &path, &host)) return 0;
  if (Import) {
    if (readWhole(call, path, host, &bytes)) setWhole(call, ref, format->property, format->fromFile(bytes));
    return 0;
  }
  if (!getWhole(call, ref, format->property, &bytes)) return 0;
  // Written beside the old file, which it replaces only once whole.
  if (!ql::platform::host::writeWhole(host, bytes)) raiseText(call.ctx, 4, ERR_FILEWRITE, path);
  return 0;
}

constexpr BuiltinEntry kRichText[] = {{kImport, fileOfText<true>}, {kExport, fileOfText<false>}};

}  // namespace

void installRichTextCommands() {
  for (const BuiltinEntry& e : kRichText) setBuiltin(e.number, e.fn);
}

}  // namespace ql::script
