// The 3-D look's settings from an arbitrary CONTROL.INI: reading never fails
// part-way, colours keep to their three bytes, and colour texts of any bytes
// read as at most three components.
// fuzz-libs: ql30utl
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/kernel.h"
#include "ql30utl/look3d.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

std::string& configDir() {
  static std::string dir;
  return dir;
}

void removeConfigDir() {
  std::error_code ec;
  std::filesystem::remove_all(configDir(), ec);
}

std::string& profilePath() {
  static std::string path = [] {
    char dir[] = "/tmp/ql-fuzz-look3d-XXXXXX";
    require(mkdtemp(dir) != nullptr);
    configDir() = dir;
    std::atexit(removeConfigDir);
    setenv("XDG_CONFIG_HOME", dir, 1);
    std::string folder = std::string(dir) + "/quillon";
    return folder + "/CONTROL.INI";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  require((ql::utl::look3d::parseColour(text.c_str()) >> 24) == 0);

  // Make the folder through the profile layer, then put the bytes in place.
  WritePrivateProfileString("Fuzz", "made", "1", "CONTROL.INI");
  if (FILE* f = std::fopen(profilePath().c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  ql::utl::look3d::loadSettings();
  const ql::utl::look3d::Settings& s = ql::utl::look3d::settings();
  require(s.read);
  for (COLORREF c : {s.dialogLower, s.dialogUpper, s.dialogHighlight, s.dialogShadow, s.dialogText, s.dialogGray,
                     s.buttonFace, s.buttonHighlight, s.buttonShadow, s.buttonText, s.buttonGray,
                     s.visualHighlight, s.visualShadow, s.outlineHighlight, s.outlineShadow})
    require((c >> 24) == 0);
  return 0;
}
