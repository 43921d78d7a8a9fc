// qltool ini: read and write profile files through the platform's profile routines.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "platform/cp1252.h"
#include "platform/dospath.h"
#include "platform/kernel.h"

namespace {

using ql::platform::cp1252::fromUtf8;
using ql::platform::cp1252::toUtf8;

int iniGet(const QlArgs& a) {
  if (a.size() != 5) return qlUsage("ini");
  std::string file = fromUtf8(a[1]), section = fromUtf8(a[2]), key = fromUtf8(a[3]), def = fromUtf8(a[4]);
  std::vector<char> buf(1 << 16);
  // A null key asks the profile routine for the names of all keys in the section, one after
  // another, each ended by a NUL: keys A and BC arrive as "A", NUL, "BC", NUL, NUL. DEFAULT must
  // be given even for a list.
  bool list = key == "-";
  int n = GetPrivateProfileString(section.c_str(), list ? nullptr : key.c_str(), def.c_str(), buf.data(),
                                  static_cast<int>(buf.size()), file.c_str());
  if (!list) {
    std::printf("%s\n", toUtf8(std::string(buf.data(), static_cast<size_t>(n))).c_str());
    return 0;
  }
  // A missing section gives the default as a plain string; a list ends with two NULs.
  for (const char* p = buf.data(); p < buf.data() + n && *p; p += std::strlen(p) + 1)
    std::printf("%s\n", toUtf8(p).c_str());
  return 0;
}

// Writes a value, or with --delete removes a key or a whole section. The flag moves the file name
// from index 1 to 2, and the exact argument count tells the forms apart, so the indexing below
// stays in range.
int iniSet(const QlArgs& a) {
  bool del = a.size() >= 2 && a[1] == "--delete";
  if (del ? (a.size() != 4 && a.size() != 5) : a.size() != 5) return qlUsage("ini");
  size_t i = del ? 2 : 1;
  std::string file = fromUtf8(a[i]), section = fromUtf8(a[i + 1]);
  std::string key = a.size() > i + 2 ? fromUtf8(a[i + 2]) : std::string();
  std::string value = !del ? fromUtf8(a[i + 3]) : std::string();
  // A null key removes the whole section and a null value removes one key. An empty VALUE is
  // passed as an empty string, not as null, and so is written rather than deleted.
  BOOL ok = WritePrivateProfileString(section.c_str(), del && a.size() == 4 ? nullptr : key.c_str(),
                                      del ? nullptr : value.c_str(), file.c_str());
  if (!ok) {
    std::fprintf(stderr, "qltool ini: could not write %s (DOS error %u)\n", a[i].c_str(),
                 static_cast<unsigned>(PlatformGetLastDosError()));
    return 1;
  }
  return 0;
}

int cmdIni(const QlArgs& args) {
  if (args.empty()) return qlUsage("ini");
  if (args[0] == "get") return iniGet(args);
  if (args[0] == "set") return iniSet(args);
  return qlUsage("ini");
}

QlCommand ini{"ini",
              "ini get FILE SECTION KEY DEFAULT | ini set FILE SECTION KEY VALUE | "
              "ini set --delete FILE SECTION [KEY]   profile files (KEY - lists keys)",
              cmdIni};

}  // namespace
