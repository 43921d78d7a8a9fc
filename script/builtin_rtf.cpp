// The rich-text commands of scripts: a field's text from or to an RTF file.
//
//   import F as richtext using P   F's text becomes the RTF document in the
//                                  file P (its characters, formats, colours,
//                                  hotwords and first paragraph format)
//   export F as richtext using P   writes F's text as an RTF document to P
//
// The object and the file may stand either way round (`import "notes.rtf" as
// richtext using field 1` does the same). Files are DOS paths of the drive
// map, as for the file commands. A value that names no object is 3/8151; a
// format other than richtext is 4/8017 naming the command; a file that
// cannot be read is 4/8400, written 4/8403, outside the drives 4/8402; a
// field that refuses (114 too long) raises its status (class 2).
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "script/builtin_args.h"
#include "script/builtin_families.h"
#include "script/script_files.h"
#include "script/shell_hooks.h"
#include "values/objref.h"

namespace ql::script {

namespace {

constexpr WORD kRichTextWord = 299;  // the keyword `richtext`
constexpr WORD kPropRichText = 0x4069;
constexpr WORD ERR_NOTOBJECT = 8151;
constexpr WORD kStatusBuffer = 18, kStatusTooLong = 114;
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

template <bool Import>
DWORD richTextFile(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  if (a.word(1) != kRichTextWord) {
    raiseText(call.ctx, 4, ERR_NOTAVAILABLE, builtinWord(Import ? kImport : kExport));
    return 0;
  }
  DWORD ref = 0;
  std::string path, host;
  if (!operands(call, a, &ref, &path, &host)) return 0;
  CDBSTATUS st = 0;
  if (Import) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(host, ec);
    if (!ec && size > kMaxFileBytes) {
      CDBSETPLERR(call.ctx, 2, kStatusTooLong, 0);  // far more than a field holds
      return 0;
    }
    std::ifstream in(host, std::ios::binary);
    std::vector<char> bytes(ec ? 0 : static_cast<size_t>(size));
    if (in && !bytes.empty()) in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (ec || !in) {
      raiseText(call.ctx, 4, ERR_FILEOPEN, path);
      return 0;
    }
    bytes.push_back(0);
    CDBSETVALUE(&st, ref, kPropRichText, reinterpret_cast<OBJARG>(bytes.data()), static_cast<OBJARG>(bytes.size()));
    if (st) CDBSETPLERR(call.ctx, 2, st, 0);
    return 0;
  }
  const DWORD length = CDBGETVALUE(&st, ref, kPropRichText, 0, 0);
  if (st && st != kStatusBuffer) {
    CDBSETPLERR(call.ctx, 2, st, 0);
    return 0;
  }
  std::vector<char> rtf(length + 1);
  st = 0;
  CDBGETVALUE(&st, ref, kPropRichText, reinterpret_cast<OBJARG>(rtf.data()), static_cast<OBJARG>(rtf.size()));
  if (st) {
    CDBSETPLERR(call.ctx, 2, st, 0);
    return 0;
  }
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out.write(rtf.data(), static_cast<std::streamsize>(length));
  if (!out) raiseText(call.ctx, 4, ERR_FILEWRITE, path);
  return 0;
}

constexpr BuiltinEntry kRichText[] = {{kImport, richTextFile<true>}, {kExport, richTextFile<false>}};

}  // namespace

void installRichTextCommands() {
  for (const BuiltinEntry& e : kRichText) setBuiltin(e.number, e.fn);
}

}  // namespace ql::script
