// Display resolution from QUILLON.INI.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/surface.h"
#include "platform/windows.h"

namespace {
namespace fs = std::filesystem;

// Each case writes its own profile under a temporary XDG_CONFIG_HOME and reads the resolution back
// through a newly created DC. The process id in the folder name keeps test runs in parallel
// processes apart.
TEST(GdiDisplay, LogPixelsComesFromTheProfileAndDefaultsTo96) {
  fs::path home = fs::temp_directory_path() / ("ql_gdi_dpi_" + std::to_string(::getpid()));
  fs::create_directories(home / "quillon");
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  // The value is copied because a later setenv may invalidate the pointer from getenv; afterwards
  // oldXdg serves only to tell unset from empty.
  std::string saved = oldXdg ? oldXdg : "";
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  struct Case { const char* contents; int want; };
  const Case cases[] = {
      {"", 96},
      {"[Display]\nLogPixels=120\n", 120},
      {"[Display]\nLogPixels=9999\n", 96},   // out of range: the default
      {"[Display]\nLogPixels=abc\n", 96},
  };
  for (const auto& c : cases) {
    // The temporary stream truncates the previous case's text and closes at the end of the
    // statement, so the file is complete before the DC is created.
    std::ofstream(home / "quillon" / "QUILLON.INI") << c.contents;
    ql::platform::gdi::ResetDisplayMetrics();
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), c.want) << c.contents;
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), c.want) << c.contents;
    // Metric mapping follows the resolution: one inch (254 units) is LOGPIXELS pixels.
    SetMapMode(dc, MM_LOMETRIC);
    // MM_LOMETRIC counts tenths of a millimetre with y upwards, so a negative y lands below the
    // origin: at 120 pixels per inch the point becomes (120, 120).
    POINT p{254, -254};
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p.x, c.want);
    EXPECT_EQ(p.y, c.want);
    DeleteDC(dc);
  }
  if (oldXdg) setenv("XDG_CONFIG_HOME", saved.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
  ql::platform::gdi::ResetDisplayMetrics();
  fs::remove_all(home);
}

}  // namespace
