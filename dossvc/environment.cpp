// The library's start, the DOS environment scripts see, and the system clock.
#include <string>
#include <utility>
#include <vector>

#include "dossvc/dossvc.h"
#include "dosfs.h"
#include "platform/cp1252.h"
#include "platform/dospath.h"
#include "platform/kernel.h"

namespace ql::dossvc {
namespace {

HINSTANCE g_instance = 0;

using Variables = std::vector<std::pair<std::string, std::string>>;

void put(Variables& vars, std::string name, std::string value) {
  name = platform::cp1252::upper(name);
  for (auto& v : vars)
    if (v.first == name) {
      v.second = std::move(value);
      return;
    }
  vars.emplace_back(std::move(name), std::move(value));
}

// A folder's DOS form when it lies on a drive, else empty.
std::string onDrive(const std::string& host) {
  std::string d = platform::dos::toDos(host);
  return d.size() >= 3 && d[1] == ':' ? d : std::string();
}

// The DOS environment of scripts: a few variables of the system's own, then
// those of section [Environment] of QUILLON.INI. The host's environment is
// never shown: it may hold secrets of the user.
Variables environment() {
  Variables vars;
  put(vars, "COMSPEC", "C:\\COMMAND.COM");
  put(vars, "PROMPT", "$P$G");
  char buf[1024];
  GetPrivateProfileString("Quillon", "SearchPath", "", buf, sizeof buf, "QUILLON.INI");
  if (buf[0]) put(vars, "PATH", buf);
  if (std::string w = onDrive(platform::dos::configFolder()); !w.empty()) put(vars, "WINDIR", w);
  if (std::string t = onDrive(platform::dos::tempFolder()); !t.empty()) {
    put(vars, "TEMP", t);
    put(vars, "TMP", t);
  }
  std::vector<char> keys(8192);
  int n = GetPrivateProfileString("Environment", nullptr, "", keys.data(), static_cast<int>(keys.size()), "QUILLON.INI");
  for (int i = 0; i < n;) {
    std::string key = keys.data() + i;
    i += static_cast<int>(key.size()) + 1;
    if (key.empty()) break;
    GetPrivateProfileString("Environment", key.c_str(), "", buf, sizeof buf, "QUILLON.INI");
    put(vars, key, buf);
  }
  return vars;
}

}  // namespace

HINSTANCE libraryInstance() { return g_instance; }

}  // namespace ql::dossvc

using namespace ql::dossvc;

extern "C" {

BOOL DOSLIBMAIN(HINSTANCE instance) {
  g_instance = instance;
  return TRUE;
}

DWORD GETDOSENVIRONMENTSTRING(LPCSTR name) {
  Variables vars = environment();
  std::string_view wanted = name ? name : "";
  if (wanted.empty()) {
    std::vector<std::string> lines;
    for (const auto& [k, v] : vars) lines.push_back(k + "=" + v);
    return textResult(joinLines(lines));
  }
  for (const auto& [k, v] : vars)
    if (ql::platform::cp1252::equalNoCase(k, wanted)) return textResult(v);
  return errorResult(-1);
}

// The host's clock belongs to the whole machine and is never set from a
// book: DOS is taken to refuse every new date and time.
SHORT SETSYSTEMDATE(SHORT month, SHORT day, SHORT year) { return 0; }

SHORT SETSYSTEMTIME(SHORT hours, SHORT minutes, SHORT seconds) { return 0; }

}  // extern "C"
