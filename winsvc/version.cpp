// GETFILEVERSION: the version information of a file as text.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "platform/hostfile.h"
#include "internal.h"
#include "platform/dospath.h"
#include "platform/kernel.h"
#include "ql30utl/libeval.h"
#include "verinfo.h"
#include "winsvc/winsvc.h"

namespace ql::winsvc {
namespace {

constexpr uint64_t kMaxFile = 64u << 20;
// What the reader is asked for the current book's file, and the room given.
constexpr const char* kBookNameExpr = "name of (parent of targetWindow)";
constexpr WORD kBookNameBytes = 256;

std::string realPath(const std::string& host) {
  char buf[PATH_MAX];
  return ::realpath(host.c_str(), buf) ? std::string(buf) : std::string();
}

bool under(const std::string& path, const std::string& root) {
  if (root.empty()) return false;
  if (root == "/") return true;
  return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
}

// A file named with its folder: it must lie inside a drive folder.
UINT locateNamed(const std::string& name, std::string& host, std::string& dosForm) {
  if (name.front() == '/') return platform::dos::kPathNotFound;
  for (unsigned char c : name)
    if (c < 0x20) return platform::dos::kPathNotFound;
  if (UINT err = platform::dos::resolve(name, host, &dosForm)) return err;
  std::string real = realPath(host);
  if (real.empty()) return platform::dos::missingError(host);
  bool inside = false;
  for (char d = 'A'; d <= 'Z' && !inside; ++d) {
    std::string root;
    if (platform::dos::driveRoot(d, root) == platform::dos::kOk) inside = under(real, realPath(root));
  }
  if (!inside || under(real, realPath(platform::dos::configFolder()))) return platform::dos::kAccessDenied;
  host = real;
  return platform::dos::kOk;
}

// The folder of the book the reader shows, in DOS form ending before the
// last backslash; empty without a reader, a book, or a DOS path.
std::string currentBookFolder() {
  HWND reader = readerWindow();
  if (!reader) return {};
  char answer[kBookNameBytes] = {};
  bool ok = ql::utl::libeval::evaluateIn(reader, kBookNameExpr, ql::utl::libeval::XDLL_TEXT, answer, sizeof answer, 1);
  Yield();
  if (!ok) return {};
  answer[sizeof answer - 1] = 0;
  std::string name = answer;
  size_t cut = name.rfind('\\');
  return cut == std::string::npos ? std::string() : name.substr(0, cut);
}

}  // namespace
}  // namespace ql::winsvc

using namespace ql::winsvc;
namespace dos = ql::platform::dos;

extern "C" {

DWORD GETFILEVERSION(LPCSTR file) {
  if (!file || !file[0]) return errorResult(kMissing);
  std::string name = file, host, dosForm;
  if (name.find_first_of("\\/:") != std::string::npos) {
    if (UINT err = locateNamed(name, host, dosForm)) return errorResult(-static_cast<int>(err == 18 ? 2 : err));
  } else if (std::string folder = currentBookFolder();
             !folder.empty() && locateNamed(folder + "\\" + name, host, dosForm) == dos::kOk) {
    // A bare name is looked for in the current book's folder first,
  } else {
    // then along the search path.
    OFSTRUCT of{};
    if (OpenFile(file, &of, OF_EXIST | OF_SEARCH | OF_SHARE_DENY_NONE) == HFILE_ERROR) {
      UINT err = of.nErrCode ? of.nErrCode : UINT{dos::kFileNotFound};
      return errorResult(-static_cast<int>(err == 18 ? 2 : err));
    }
    dosForm = of.szPathName;
    if (dos::resolve(dosForm, host, nullptr)) return errorResult(-2);
  }
  struct stat st{};
  if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return errorResult(-5);
  if (static_cast<uint64_t>(st.st_size) > kMaxFile) return errorResult(kNotWindow);
  std::optional<std::vector<uint8_t>> read = ql::platform::host::readBytes(host);
  if (!read) return errorResult(-5);
  const std::vector<uint8_t>& bytes = *read;
  VersionInfo info;
  if (!readVersionInfo(bytes, info)) return errorResult(kNotWindow);
  return textResult(versionText(info, dosForm));
}

}  // extern "C"
