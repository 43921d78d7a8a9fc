// Directory listings in list boxes and combo boxes: LB_DIR, CB_DIR,
// DlgDirList and DlgDirSelect, over the DOS path layer.
#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cp1252.h"
#include "platform/dospath.h"
#include "user_ctl.h"
#include "user_list.h"

namespace ql::platform::user {
namespace {

// DOS wildcards over a whole name, without regard to case: '*' any run,
// '?' one character. "*.*" matches every name, with or without a dot.
bool wildMatch(const std::string& pat, const std::string& name) {
  // Without this shortcut "*.*" would demand a dot and miss names such as "MAKEFILE".
  if (pat == "*.*" || pat == "*") return true;
  std::string p = cp1252::upper(pat), n = cp1252::upper(name);
  // The last '*' is remembered in star, and mark is the place in the name where the run it covers
  // currently ends, so a failed match can resume there instead of recursing.
  size_t pi = 0, ni = 0, star = std::string::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
      ++pi, ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != std::string::npos) {
      // On a mismatch the last '*' takes one more character and matching restarts behind it. With
      // "*AB" against "AAB", 'B' fails on the second 'A', mark moves to 1 and "AB" then fits.
      // Earlier stars need no second try.
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // "NAME." matches a name without an extension.
  if (pi + 1 == p.size() && p[pi] == '.' && n.find('.') == std::string::npos) return true;
  // The name is used up here, so anything left in the pattern besides trailing stars means no
  // match.
  return pi == p.size();
}

// Splits "C:\DIR\*.TXT" into the folder ("C:\DIR", empty for the current
// one) and the pattern ("*.TXT"); a path without a pattern lists "*.*".
void splitPath(const std::string& path, std::string& folder, std::string& pattern) {
  // The colon counts as a separator too, so "C:*.TXT" gives the folder "C:" and the pattern
  // "*.TXT".
  size_t cut = path.find_last_of("\\/:");
  if (cut == std::string::npos) {
    folder.clear();
    pattern = path;
  } else {
    folder = path.substr(0, cut + 1);
    pattern = path.substr(cut + 1);
    // "C:\DIR\" loses its last separator, but "C:\" and "\" keep theirs: a bare "C:" would mean
    // the drive's current folder instead of its root.
    if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/') && folder[folder.size() - 2] != ':')
      folder.pop_back();
  }
  if (pattern.empty()) pattern = "*.*";
}

bool hasWild(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

}  // namespace

// Fills out with sorted files, then "[..]" and the sorted folders, then the drives. It returns
// false, with out untouched, when the folder does not resolve or cannot be opened.
bool listDirectory(const std::string& path, UINT attr, std::vector<std::string>& out) {
  std::string folder, pattern;
  splitPath(path, folder, pattern);
  std::string host = ql::platform::dos::resolve(folder.empty() ? "." : folder);
  if (host.empty()) return false;
  std::error_code ec;
  // The iterator itself skips "." and "..", which is why "[..]" is added by hand further down. The
  // error_code forms report a failure through ec instead of throwing.
  std::filesystem::directory_iterator it(host, ec), end;
  if (ec) return false;
  std::vector<std::string> files, dirs;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    std::string name = ql::platform::cp1252::fromUtf8(it->path().filename().string());
    // A leading dot, the host's convention, stands in for the DOS hidden attribute.
    bool hidden = !name.empty() && name[0] == '.';
    bool isDir = it->is_directory(ec);
    if (isDir) {
      // Folders are added before the wildcard test, so "*.TXT" still shows every folder to move
      // into. The brackets are what dirSelect later recognises them by.
      if ((attr & DDL_DIRECTORY) && !(hidden && !(attr & DDL_HIDDEN))) dirs.push_back("[" + name + "]");
      continue;
    }
    // With DDL_EXCLUSIVE an ordinary file is left out; a file stays only if it is read-only or
    // hidden and that attribute was asked for. Without it, just the hidden ones need their flag.
    if (attr & DDL_EXCLUSIVE) {
      bool ro = access(it->path().c_str(), W_OK) != 0;
      if (!((attr & DDL_READONLY) && ro) && !((attr & DDL_HIDDEN) && hidden)) continue;
    } else if (hidden && !(attr & DDL_HIDDEN)) {
      continue;
    }
    if (wildMatch(pattern, name)) files.push_back(name);
  }
  std::string here = ql::platform::dos::currentDirectory(ql::platform::dos::currentDrive());
  bool atRoot = folder.empty() ? here.size() <= 3 : std::filesystem::path(host).lexically_normal() == std::filesystem::path(host).root_path();
  if ((attr & DDL_DIRECTORY) && !atRoot) dirs.insert(dirs.begin(), "[..]");
  auto byName = [](const std::string& a, const std::string& b) { return ql::platform::cp1252::compareNoCase(a, b) < 0; };
  std::sort(files.begin(), files.end(), byName);
  // "[..]" stays in front because the sort begins behind it.
  std::sort(dirs.begin() + (!dirs.empty() && dirs[0] == "[..]" ? 1 : 0), dirs.end(), byName);
  out.clear();
  if (!(attr & DDL_EXCLUSIVE) || !(attr & DDL_DIRECTORY) || (attr & (DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM | DDL_ARCHIVE)))
    out.insert(out.end(), files.begin(), files.end());
  out.insert(out.end(), dirs.begin(), dirs.end());
  // Drives come last as "[-a-]", "[-c-]" and so on, in lower case, whatever the pattern was.
  if (attr & DDL_DRIVES)
    for (char c = 'A'; c <= 'Z'; ++c)
      if (ql::platform::dos::driveExists(c)) out.push_back(std::string("[-") + static_cast<char>(c - 'A' + 'a') + "-]");
  return true;
}

namespace {

int dirList(HWND d, LPSTR path, int idList, int idStatic, UINT attr, bool combo) {
  // A null or empty path lists everything in the current folder.
  std::string wanted = path && *path ? path : "*.*";
  std::string folder, pattern;
  // A path naming a folder (no wildcard) lists that folder with "*.*".
  if (!hasWild(wanted)) {
    std::string host = ql::platform::dos::resolve(wanted);
    std::error_code ec;
    // "C:\DIR" becomes "C:\DIR\*.*", while "C:" and "C:\" get "*.*" directly.
    if (!host.empty() && std::filesystem::is_directory(host, ec)) wanted += wanted.back() == '\\' || wanted.back() == ':' ? "*.*" : "\\*.*";
  }
  splitPath(wanted, folder, pattern);
  // The folder becomes the current one; a host folder outside every drive
  // cannot, and is listed where it is.
  bool current = true;
  if (!folder.empty()) {
    // A leading '/' marks a host path, which has no drive letter to switch to.
    bool host = folder[0] == '/';
    if (!host && folder.size() >= 2 && folder[1] == ':' && ql::platform::dos::setCurrentDrive(folder[0]) != 0) return FALSE;
    // For a bare "C:" changing the drive is enough, and that drive's own current folder is kept.
    std::string dirPart = folder.size() == 2 && folder[1] == ':' ? std::string() : folder;
    if (!dirPart.empty() && ql::platform::dos::setCurrentDirectory(dirPart) != 0) {
      if (!host) return FALSE;
      current = false;
    }
  }
  // Once the folder is current the pattern alone is enough; otherwise the folder has to travel
  // with it.
  std::string listed = current ? pattern : folder + "/" + pattern;
  std::vector<std::string> probe;
  // The probe's entries are thrown away. It is run so that a folder that cannot be listed returns
  // FALSE before the control's old contents are cleared.
  if (!listDirectory(listed, attr, probe)) return FALSE;
  if (idList) {
    HWND list = GetDlgItem(d, idList);
    if (!list) return FALSE;
    SendMessage(list, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    // The token carries the pointer through the LPARAM and is released after the send, so listed
    // must stay alive and unchanged until then.
    LPARAM tok = PlatformLParamFromPtr(listed.c_str());
    SendMessage(list, combo ? CB_DIR : LB_DIR, attr & ~(DDL_POSTMSGS), tok);
    PlatformReleaseLParam(tok);
  }
  if (idStatic) {
    // DOS folders show in lower case, host folders as they are.
    std::string shown = folder;
    if (current) {
      shown.clear();
      for (char c : ql::platform::dos::currentDirectory(ql::platform::dos::currentDrive()))
        shown.push_back(static_cast<char>(cp1252::toLower(static_cast<uint8_t>(c))));
    }
    SetDlgItemText(d, idStatic, shown.c_str());
  }
  // The path is also an output: "C:\DIR\*.TXT" comes back as "*.TXT". An empty path comes back as
  // "*.*", so the buffer needs room for at least four bytes.
  if (path) lstrcpy(path, pattern.c_str());
  return TRUE;
}

// TRUE means a folder or drive was selected, FALSE a file or nothing at all; an empty out tells
// those last two apart.
BOOL dirSelect(HWND d, LPSTR out, int idList, bool combo) {
  HWND list = GetDlgItem(d, idList);
  if (!list || !out) return FALSE;
  int i = static_cast<int>(SendMessage(list, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
  if (i < 0) {
    out[0] = 0;
    return FALSE;
  }
  int n = static_cast<int>(SendMessage(list, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
  // One byte more than the length makes room for the terminator, which the resize below cuts off
  // again.
  std::string s(static_cast<size_t>(std::max(0, n)) + 1, '\0');
  LPARAM tok = PlatformLParamFromPtr(s.data());
  SendMessage(list, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i), tok);
  PlatformReleaseLParam(tok);
  s.resize(static_cast<size_t>(std::max(0, n)));
  BOOL folder = FALSE;
  // Drives are tested first because "[-c-]" would also pass as a bracketed folder. It yields "c:".
  if (s.size() >= 5 && s.compare(0, 2, "[-") == 0 && s.compare(s.size() - 2, 2, "-]") == 0) {
    s = std::string(1, s[2]) + ":";
    folder = TRUE;
  } else if (s.size() >= 2 && s.front() == '[' && s.back() == ']') {
    // "[SUB]" yields "SUB\" and "[..]" yields "..\", ready to have a pattern appended.
    s = s.substr(1, s.size() - 2) + "\\";
    folder = TRUE;
  } else if (s.find('.') == std::string::npos) {
    // "README" is returned as "README.", the form that wildMatch accepts for a name without an
    // extension.
    s += ".";
  }
  lstrcpy(out, s.c_str());
  return folder;
}

}  // namespace
}  // namespace ql::platform::user

using namespace ql::platform::user;

extern "C" {

int DlgDirList(HWND d, LPSTR path, int idList, int idStatic, UINT attributes) {
  return dirList(d, path, idList, idStatic, attributes, false);
}
int DlgDirListComboBox(HWND d, LPSTR path, int idCombo, int idStatic, UINT attributes) {
  return dirList(d, path, idCombo, idStatic, attributes, true);
}
BOOL DlgDirSelect(HWND d, LPSTR out, int idList) { return dirSelect(d, out, idList, false); }
BOOL DlgDirSelectComboBox(HWND d, LPSTR out, int idCombo) { return dirSelect(d, out, idCombo, true); }

}  // extern "C"
