// Version information of executables and libraries (NE and PE files).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ql::winsvc {

struct VersionInfo {
  // String tables by their key ("040904E4"), each key to its value.
  std::map<std::string, std::map<std::string, std::string>> tables;
  bool hasTranslation = false;
  uint16_t language = 0, codePage = 0;
};

// Reads the version resource of a file's bytes. False when the file is no
// NE or PE file or holds no readable version resource.
bool readVersionInfo(const std::vector<uint8_t>& file, VersionInfo& out);

// The text GETFILEVERSION gives: "Key=Value" lines (CR LF between) for
// Path, FileVersion, Language, Character Set, InternalName, ProductName,
// ProductVersion, OriginalFilename, LegalCopyright and LegalTrademarks.
std::string versionText(const VersionInfo& info, const std::string& path);

}  // namespace ql::winsvc
