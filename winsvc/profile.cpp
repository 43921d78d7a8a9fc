// Profile values for scripts, yielding and module paths.
#include <limits.h>
#include <stdlib.h>

#include <cstring>
#include <vector>

#include "internal.h"
#include "platform/cp1252.h"
#include "platform/dospath.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "winsvc/winsvc.h"

namespace ql::winsvc {
namespace {

// Reads and writes profile values for scripts, handles waiting messages, and reports module paths
// and names. The two read calls meet in readValue, and a caller's own file must first pass
// profileFileAllowed, which compares resolved host paths. Answers go back through textResult or
// errorResult, while the setters return 1 or 0 and broadcast the section name.
constexpr int kValueSize = 1024;

// Symbolic links and ".." are resolved here, so that under() can compare plain text. A path that
// cannot be resolved, such as a missing one, gives an empty string.
std::string realPath(const std::string& host) {
  char buf[PATH_MAX];
  return ::realpath(host.c_str(), buf) ? std::string(buf) : std::string();
}

bool under(const std::string& path, const std::string& root) {
  // An empty root holds nothing, so a drive whose folder cannot be resolved admits no path.
  if (root.empty()) return false;
  if (root == "/") return true;
  // The character after the root must be a slash: "/data/x" is under "/data", but "/database" is
  // not.
  return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
}

bool empty(LPCSTR s) { return !s || !s[0]; }

// A value, or the section's key names joined by commas when the key is empty.
DWORD readValue(LPCSTR section, LPCSTR key, LPCSTR file) {
  std::vector<char> buf(kValueSize, 0);
  bool list = empty(key);
  int n = file ? GetPrivateProfileString(section, list ? nullptr : key, "", buf.data(), kValueSize, file)
               : GetProfileString(section, list ? nullptr : key, "", buf.data(), kValueSize);
  if (!list) return textResult(std::string_view(buf.data(), static_cast<size_t>(n)));
  std::string joined;
  // Key names lie one after another, each ended by a zero byte. With "ab" and "c", i goes 0, 3, 5
  // and the result is "ab,c".
  for (int i = 0; i < n && buf[static_cast<size_t>(i)];) {
    std::string k = buf.data() + i;
    i += static_cast<int>(k.size()) + 1;
    if (!joined.empty()) joined += ',';
    joined += k;
  }
  return textResult(joined);
}

// Every top-level window of the process hears that a section changed.
void announce(LPCSTR section) {
  LPARAM token = PlatformLParamFromPtr(section ? section : "");
  SendMessage(HWND_BROADCAST, WM_WININICHANGE, 0, token);
  // SendMessage returns only after the windows have handled the message, so the token can be
  // released here and not earlier.
  PlatformReleaseLParam(token);
}

}  // namespace

bool profileFileAllowed(std::string_view file, bool write) {
  if (file.empty() || file.front() == '/') return false;
  for (unsigned char c : file)
    if (c < 0x20) return false;
  std::string config = realPath(platform::dos::configFolder());
  if (file.find_first_of("\\/:") == std::string_view::npos) {
    return !(write && platform::cp1252::equalNoCase(file, "QUILLON.INI"));
  }
  std::string host;
  if (platform::dos::resolve(file, host, nullptr)) return false;
  // The parent folder is resolved rather than the file, because a file about to be written may not
  // exist yet. A file directly in "/" needs its own case, since the substring would be empty.
  size_t slash = host.find_last_of('/');
  std::string parent = realPath(slash == 0 ? "/" : host.substr(0, slash));
  if (parent.empty() || under(parent, config)) return false;
  for (char d = 'A'; d <= 'Z'; ++d) {
    std::string root;
    if (platform::dos::driveRoot(d, root) == platform::dos::kOk && under(parent, realPath(root))) return true;
  }
  return false;
}

}  // namespace ql::winsvc

using namespace ql::winsvc;

extern "C" {

DWORD GETWININIVAR(LPCSTR section, LPCSTR key) {
  if (empty(section)) return errorResult(kMissing);
  return readValue(section, key, nullptr);
}

DWORD GETINIVAR(LPCSTR section, LPCSTR key, LPCSTR file) {
  if (empty(section) || empty(file)) return errorResult(kMissing);
  if (!profileFileAllowed(file, false)) return errorResult(kMissing);
  return readValue(section, key, file);
}

SHORT SETWININIVAR(LPCSTR section, LPCSTR key, LPCSTR value) {
  // A null value is written as an empty string, because the profile functions take null as a
  // request to delete the key.
  BOOL ok = !empty(section) && !empty(key) && WriteProfileString(section, key, value ? value : "");
  announce(section);
  return ok ? 1 : 0;
}

SHORT SETINIVAR(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  BOOL ok = !empty(section) && !empty(key) && !empty(file) && profileFileAllowed(file, true) &&
            WritePrivateProfileString(section, key, value ? value : "", file);
  announce(section);
  return ok ? 1 : 0;
}

SHORT YIELDAPP(void) {
  Yield();
  return 0;
}

SHORT MMYIELDAPP(void) {
  MSG msg;
  // At most one message is handled per call, and an empty queue returns at once.
  if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  return 0;
}

DWORD GETMODULEPATH(LPCSTR module) {
  if (empty(module)) return errorResult(kMissing);
  HMODULE h = GetModuleHandle(module);
  if (!h) return errorResult(kMissing);
  char buf[128];
  int n = GetModuleFileName(h, buf, sizeof buf);
  if (n <= 0) return errorResult(kMissing);
  return textResult(std::string_view(buf, static_cast<size_t>(n)));
}

}  // extern "C"

#include "platform/toolhelp.h"

extern "C" {

DWORD GETMODULELIST(void) {
  MODULEENTRY e{};
  // ToolHelp wants the structure's size filled in before the first call.
  e.dwSize = sizeof e;
  std::string names;
  for (BOOL more = ModuleFirst(&e); more; more = ModuleNext(&e)) {
    if (!names.empty()) names += ',';
    names += e.szModule;
  }
  if (names.empty()) return errorResult(kMissing);
  return textResult(names);
}

}  // extern "C"
