// Icons and cursors made from pixels, and programs started without a shell.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/windows.h"

namespace {

TEST(MadeIcons, DrawMaskedAndDestroyByKind) {
  // 2 by 1: the left pixel red and opaque, the right one white over the screen (inverts it).
  const COLORREF colours[2] = {RGB(255, 0, 0), RGB(255, 255, 255)};
  const BYTE mask[2] = {0, 1};
  HICON icon = PlatformCreateIconFromPixels(2, 1, colours, mask, FALSE, 0, 0);
  ASSERT_NE(icon, 0);
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bm = CreateBitmap(4, 4, 1, 24, nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  PatBlt(dc, 0, 0, 4, 4, WHITENESS);
  ASSERT_TRUE(DrawIcon(dc, 1, 1, icon));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0, 0, 0)) << "white over white inverts to black";
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
  DestroyCursor(icon);
  EXPECT_TRUE(PlatformGetIconInfo(icon, nullptr, nullptr, nullptr, nullptr)) << "DestroyCursor leaves an icon alone";
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(PlatformGetIconInfo(icon, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(PlatformCreateIconFromPixels(300, 1, colours, mask, FALSE, 0, 0), 0) << "at most 256 wide";
}

TEST(StartingPrograms, WordsBecomeArgumentsWithoutAShell) {
  char tmpl[] = "/tmp/qlexecXXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string target = dir + "/a b;c";
  // Quotes keep the path one argument; the semicolon reaches touch, not a shell.
  std::string cmd = "touch \"" + target + "\"";
  EXPECT_GE(WinExec(cmd.c_str(), SW_SHOWNORMAL), 32u);
  for (int i = 0; i < 200 && !std::filesystem::exists(target); ++i) usleep(10000);
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_FALSE(std::filesystem::exists(dir + "/a"));
  EXPECT_EQ(WinExec("no-such-program-of-quillon", SW_SHOWNORMAL), 2u);
  EXPECT_EQ(WinExec("", SW_SHOWNORMAL), 2u);
  const char* argv[] = {"touch", nullptr, nullptr};
  std::string second = dir + "/second";
  argv[1] = second.c_str();
  EXPECT_GE(PlatformExecArgv(argv, SW_SHOWNORMAL), 32u);
  for (int i = 0; i < 200 && !std::filesystem::exists(second); ++i) usleep(10000);
  EXPECT_TRUE(std::filesystem::exists(second));
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
