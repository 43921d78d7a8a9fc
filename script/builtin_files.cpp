// The file commands of scripts. A file is known by its qualified DOS path
// while it is open; at most kMaxOpen are open at once.
//
//   openfile F            opens an existing file for reading and writing (read
//                         only when writing is refused), at its start
//   createfile F          creates F (emptied when it exists), open at its start
//   readfile F to T       reads up to and with the first T (T empty: to the end)
//   readfile F for N      reads N characters
//                         both into `it`; at the end of the file `it` is eof
//   writefile T to F      writes T at the file's position
//   seekfile F for P from O  moves to P bytes from O (0 the start, 1 the
//                         position, 2 the end)
//   closefile F
//
// A file not open is 4/8401, a missing one 4/8400, a path outside the drive
// map 4/8402, a failed write 4/8403, too many open 4/8408.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "platform/dospath.h"
#include "platform/kernel.h"
#include "script/builtin_args.h"
#include "script/builtin_families.h"
#include "script/script_files.h"

namespace ql::script {

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxOpen = 16;
constexpr WORD ERR_LIMITS = 56;
constexpr DWORD kMaxRead = 65000;  // the longest text one readfile answers
constexpr UINT kChunk = 4096;
constexpr char kEof = '\x1A';      // the `eof` constant

std::map<std::string, HFILE>& files() {
  static std::map<std::string, HFILE> f;
  return f;
}

bool inside(const fs::path& p, const fs::path& root) {
  auto r = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
  return r.first == root.end();
}

bool refuse(PLCONTEXT* ctx, const std::string& path) {
  raiseText(ctx, 4, ERR_OUTSIDEDRIVES, path);
  return false;
}

// The open file of a path argument, or null with 4/8401.
HFILE* openFile(BuiltinCall& call, DWORD arg, std::string* dosForm) {
  std::string path, host;
  if (!argText(call, arg, &path) || !scriptPath(call.ctx, path, dosForm, &host)) return nullptr;
  auto it = files().find(*dosForm);
  if (it == files().end()) {
    raiseText(call.ctx, 4, ERR_FILENOTOPEN, path);
    return nullptr;
  }
  return &it->second;
}

template <bool Create>
DWORD openOrCreate(BuiltinCall& call) {
  BuiltinArgs a;
  std::string path, dosForm, host;
  if (!a.take(call) || !argText(call, a.value(0), &path) || !scriptPath(call.ctx, path, &dosForm, &host)) return 0;
  auto& f = files();
  auto it = f.find(dosForm);
  if (it != f.end()) {  // open again: back to the start (emptied for createfile)
    _lclose(it->second);
    f.erase(it);
  }
  if (f.size() >= kMaxOpen) {
    raiseText(call.ctx, 4, ERR_TOOMANYFILES, path);
    return 0;
  }
  HFILE h = Create ? _lcreat(dosForm.c_str(), 0) : _lopen(dosForm.c_str(), OF_READWRITE);
  if (!Create && h == HFILE_ERROR) h = _lopen(dosForm.c_str(), OF_READ);
  if (h == HFILE_ERROR) {
    raiseText(call.ctx, 4, ERR_FILEOPEN, path);
    return 0;
  }
  f[dosForm] = h;
  return 0;
}

DWORD closeFile(BuiltinCall& call) {
  BuiltinArgs a;
  std::string dosForm;
  if (!a.take(call)) return 0;
  HFILE* h = openFile(call, a.value(0), &dosForm);
  if (!h) return 0;
  _lclose(*h);
  files().erase(dosForm);
  return 0;
}

// Reads until the terminator (included) or the count; at the end of the
// file with nothing read the answer is eof.
VALUE readUntil(BuiltinCall& call, HFILE h, const std::string& stop, DWORD count) {
  std::string out;
  char buf[kChunk];
  bool any = false;
  for (;;) {
    DWORD want = std::min<DWORD>(kChunk, std::min(count, kMaxRead) - static_cast<DWORD>(out.size()));
    if (!stop.empty()) want = 1;  // a terminator: one byte at a time, the position stays right after it
    if (want == 0) break;
    UINT n = _lread(h, buf, want);
    if (n == static_cast<UINT>(-1) || n == 0) break;
    any = true;
    out.append(buf, n);
    if (!stop.empty() && out.size() >= stop.size() && out.compare(out.size() - stop.size(), stop.size(), stop) == 0)
      break;
    if (out.size() >= kMaxRead) break;
  }
  if (!any) return newText(call.ctx, std::string(1, kEof));
  return newText(call.ctx, out);
}

DWORD readTo(BuiltinCall& call) {
  BuiltinArgs a;
  std::string dosForm, stop;
  if (!a.take(call)) return VALUE_EMPTY;
  HFILE* h = openFile(call, a.value(0), &dosForm);
  if (!h || !argText(call, a.value(1), &stop)) return VALUE_EMPTY;
  return readUntil(call, *h, stop, kMaxRead);
}

DWORD readFor(BuiltinCall& call) {
  BuiltinArgs a;
  std::string dosForm;
  if (!a.take(call)) return VALUE_EMPTY;
  HFILE* h = openFile(call, a.value(0), &dosForm);
  if (!h) return VALUE_EMPTY;
  if (a.word(1) == 0) return VALUE_EMPTY;
  return readUntil(call, *h, std::string(), a.word(1));
}

DWORD writeFile(BuiltinCall& call) {
  BuiltinArgs a;
  std::string dosForm, text, path;
  if (!a.take(call) || !argText(call, a.value(0), &text)) return 0;
  HFILE* h = openFile(call, a.value(1), &dosForm);
  if (!h) return 0;
  UINT n = _lwrite(*h, text.data(), static_cast<UINT>(text.size()));
  if (n != text.size()) {
    argText(call, a.value(1), &path);
    raiseText(call.ctx, 4, ERR_FILEWRITE, path);
  }
  return 0;
}

DWORD seekFile(BuiltinCall& call) {
  BuiltinArgs a;
  std::string dosForm;
  if (!a.take(call)) return 0;
  HFILE* h = openFile(call, a.value(0), &dosForm);
  if (!h) return 0;
  double at = 0;
  if (a.value(1) != VALUE_EMPTY && !argNumber(call, a.value(1), &at)) return 0;
  WORD origin = a.word(2);
  if (origin > 2 || !(at >= -2147483648.0 && at <= 2147483647.0) || _llseek(*h, static_cast<LONG>(at), origin) < 0)
    CDBSETPLERR(call.ctx, 2, ERR_LIMITS, 0);
  return 0;
}

constexpr BuiltinEntry kFiles[] = {
    {26, openOrCreate<false>}, {22, openOrCreate<true>}, {21, closeFile}, {39, readTo},
    {40, readFor},             {59, writeFile},          {41, seekFile},
};

}  // namespace

bool scriptPath(PLCONTEXT* ctx, const std::string& dosPath, std::string* dosForm, std::string* hostPath) {
  // Host paths and network names are not DOS paths of a drive.
  if (!outsideAccess() || dosPath.empty() || dosPath[0] == '/' || dosPath.rfind("\\\\", 0) == 0) return refuse(ctx, dosPath);
  std::string host;
  UINT err = ql::platform::dos::resolve(dosPath, host, dosForm);
  if (err && err != ql::platform::dos::kFileNotFound) return refuse(ctx, dosPath);
  if (dosForm->size() < 3 || (*dosForm)[1] != ':') return refuse(ctx, dosPath);
  std::string root;
  if (ql::platform::dos::driveRoot((*dosForm)[0], root)) return refuse(ctx, dosPath);
  std::error_code ec;
  fs::path realRoot = fs::weakly_canonical(root, ec);
  if (ec) return refuse(ctx, dosPath);
  if (!realRoot.has_filename()) realRoot = realRoot.parent_path();
  fs::path real = fs::weakly_canonical(host, ec);
  if (ec || !inside(real, realRoot)) return refuse(ctx, dosPath);
  *hostPath = host;
  return true;
}

void closeScriptFiles() {
  for (auto& [path, h] : files()) _lclose(h);
  files().clear();
}

void installFiles() {
  for (const BuiltinEntry& e : kFiles) setBuiltin(e.number, e.fn);
}

}  // namespace ql::script
