// Drives: the drive list, kinds, CD-ROM drives, volume labels, free space,
// and the current drive and directories.
#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>

#include "dossvc/dossvc.h"
#include "dosfs.h"
#include "platform/cp1252.h"
#include "platform/dospath.h"
#include "platform/kernel.h"

namespace ql::dossvc {
namespace {

// Words of a [DriveKinds] value in QUILLON.INI ("network, CD-ROM").
void applyKindWords(std::string_view words, DriveInfo& info) {
  // Words are split at runs of commas and blanks, so "network, CD-ROM" gives "network" and then
  // "CD-ROM". Flags add up from word to word; "fixed" clears the removable flag alone.
  size_t i = 0;
  while (i < words.size()) {
    while (i < words.size() && (words[i] == ',' || words[i] == ' ')) ++i;
    size_t j = i;
    while (j < words.size() && words[j] != ',' && words[j] != ' ') ++j;
    std::string_view w = words.substr(i, j - i);
    if (platform::cp1252::equalNoCase(w, "removable")) info.removable = true;
    else if (platform::cp1252::equalNoCase(w, "network")) info.remote = true;
    else if (platform::cp1252::equalNoCase(w, "CD-ROM")) info.cdrom = true;
    else if (platform::cp1252::equalNoCase(w, "fixed")) info.removable = false;
    i = j;
  }
}

bool onOpticalMedia(const std::string& root) {
  struct statfs sf{};
  if (::statfs(root.c_str(), &sf) != 0) return false;
  auto type = static_cast<unsigned long>(sf.f_type);
  return type == 0x9660UL /* ISO 9660 */ || type == 0x15013346UL /* UDF */;
}

// The label of the file system that holds a folder, from the names the
// system gives its labelled devices (/dev/disk/by-label).
std::string deviceLabel(const std::string& root) {
  struct stat rs{};
  if (::stat(root.c_str(), &rs) != 0) return {};
  DIR* d = ::opendir("/dev/disk/by-label");
  if (!d) return {};
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::string link = std::string("/dev/disk/by-label/") + e->d_name;
    struct stat ds{};
    // A device belongs to the folder when its own number (st_rdev) equals the number of the device
    // that holds the folder (st_dev). stat follows the by-label links to reach the block device.
    if (::stat(link.c_str(), &ds) != 0 || !S_ISBLK(ds.st_mode) || ds.st_rdev != rs.st_dev) continue;
    // Unusual bytes of the label are written as \xHH.
    std::string name = e->d_name;
    for (size_t i = 0; i < name.size(); ++i) {
      // "MY\x20DISC" becomes "MY DISC": the two hex digits turn into one byte, and i moves by 3
      // here plus 1 in the loop header. An escape cut short is copied as plain text.
      if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
        found += static_cast<char>(std::strtol(name.substr(i + 2, 2).c_str(), nullptr, 16));
        i += 3;
      } else {
        found += name[i];
      }
    }
    break;
  }
  ::closedir(d);
  // One character may span several escaped bytes, so the conversion has to wait until the whole
  // name is decoded. Without a matching device the label is empty.
  return platform::cp1252::fromUtf8(found);
}

}  // namespace

// Takes an upper-case letter, since the drive number is counted from 'A' ('C' is 2), or 0, which
// like an unmapped letter gives a result with every flag false.
DriveInfo driveInfo(char letter) {
  DriveInfo info;
  std::string root;
  if (!letter || platform::dos::driveRoot(letter, root) != platform::dos::kOk) return info;
  info.exists = true;
  struct stat st{};
  info.present = ::stat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  // The INI words are not applied to a drive whose folder is missing, so a configured CD-ROM drive
  // without its folder is not reported as one.
  if (!info.present) return info;
  info.remote = GetDriveType(letter - 'A') == DRIVE_REMOTE;
  info.cdrom = onOpticalMedia(root);
  char key[2] = {letter, 0};
  char words[128];
  GetPrivateProfileString("DriveKinds", key, "", words, sizeof words, "QUILLON.INI");
  // The words come after the probes and so can add to what was detected; none of them takes back
  // remote or cdrom.
  applyKindWords(words, info);
  // The CD-ROM extensions present their drives as remote drives.
  if (info.cdrom) info.remote = true;
  return info;
}

}  // namespace ql::dossvc

using namespace ql::dossvc;
namespace dos = ql::platform::dos;

extern "C" {

DWORD GETCURRENTDIRECTORY(LPCSTR drive) {
  char letter = (drive && drive[0]) ? driveLetter(drive) : dos::currentDrive();
  if (!letter || !dos::driveExists(letter)) return errorResult(-1);
  return textResult(dos::currentDirectory(letter));
}

SHORT SETCURRENTDIRECTORY(LPCSTR path) {
  std::string p;
  if (!workPath(path, p)) return -static_cast<SHORT>(dos::kPathNotFound);
  if (p.empty()) return -3;
  if (UINT err = checkName(p, false)) return -static_cast<SHORT>(err);
  Located at;
  // Following links makes the checks apply to the folder the path really leads to. locate can
  // succeed for a missing entry, hence the test of `exists` below.
  if (UINT err = locate(p, true, at)) return -static_cast<SHORT>(err);
  struct stat st{};
  if (!at.exists || ::stat(at.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -3;
  // The path layer gets the DOS text, not the host path found above, which served only for the
  // checks.
  if (UINT err = dos::setCurrentDirectory(p)) return -static_cast<SHORT>(err);
  return 1;
}

DWORD GETCURRENTDRIVE(void) {
  char s[2] = {dos::currentDrive(), 0};
  return textResult(s);
}

SHORT SETCURRENTDRIVE(LPCSTR drive) {
  if (!drive || !drive[0]) return -3;
  char letter = driveLetter(drive);
  if (letter) dos::setCurrentDrive(letter);
  // Success is read back from the path layer, so a letter it did not take gives -1.
  return letter && dos::currentDrive() == letter ? 1 : -1;
}

LONG GETFREEDISKSPACE(LPCSTR drive) {
  if (!drive || !drive[0]) return -3;
  char letter = driveLetter(drive);
  std::string root;
  if (!letter || dos::driveRoot(letter, root) != dos::kOk) return -static_cast<LONG>(dos::kInvalidDrive);
  struct statvfs sv{};
  if (::statvfs(root.c_str(), &sv) != 0) return -static_cast<LONG>(dos::kInvalidDrive);
  // Like DOS, the answer stops at 2 GB.
  unsigned long long bytes = static_cast<unsigned long long>(sv.f_bavail) * sv.f_frsize;
  // 1,000,000 blocks of 4,096 bytes are 4,096,000,000, which is over the limit and gives
  // 2,147,483,647. Negative answers stay reserved for errors.
  return bytes > 0x7FFFFFFFull ? 0x7FFFFFFF : static_cast<LONG>(bytes);
}

DWORD GETDRIVELIST(void) {
  std::vector<std::string> letters;
  for (char d = 'A'; d <= 'Z'; ++d)
    if (dos::driveExists(d)) letters.emplace_back(1, d);
  return textResult(joinLines(letters));
}

DWORD GETCDDRIVELIST(void) {
  std::vector<std::string> letters;
  for (char d = 'A'; d <= 'Z'; ++d)
    if (driveInfo(d).cdrom) letters.emplace_back(1, d);
  return textResult(joinLines(letters));
}

SHORT ISCDDRIVE(LPCSTR drive) {
  if (!drive || !drive[0]) return -3;
  // An unmapped drive gives 0 here, the same answer as a drive of another kind, and not an error.
  return driveInfo(driveLetter(drive)).cdrom ? 1 : 0;
}

DWORD GETDRIVEKIND(LPCSTR drive) {
  DriveInfo info = driveInfo(driveLetter(drive));
  if (!info.exists) return errorResult(-1);
  if (!info.present) return textResult("unknown");
  // driveInfo marks a CD-ROM drive as remote too, so it has to be told from a network drive in
  // this branch. Remote also wins over removable.
  if (info.remote) return textResult(info.cdrom ? "CD-ROM" : "network");
  return textResult(info.removable ? "removable" : "fixed");
}

DWORD GETVOLUMENAME(LPCSTR drive) {
  if (!drive || !drive[0]) return errorResult(-3);
  char letter = driveLetter(drive);
  std::string root;
  if (!letter || dos::driveRoot(letter, root) != dos::kOk) return errorResult(-static_cast<int>(dos::kInvalidDrive));
  char key[2] = {letter, 0};
  char label[64];
  GetPrivateProfileString("VolumeLabels", key, "", label, sizeof label, "QUILLON.INI");
  std::string text = label[0] ? std::string(label) : deviceLabel(root);
  // A label is at most eleven characters, without the dot of its directory entry.
  std::string out;
  // The cast keeps letters above 0x7F, which a signed char would make negative and so drop.
  // "ENCYCLOPEDIA" is cut to "ENCYCLOPEDI".
  for (char c : text)
    if (c != '.' && static_cast<unsigned char>(c) >= 0x20 && out.size() < 11) out += c;
  return textResult(out);
}

}  // extern "C"
