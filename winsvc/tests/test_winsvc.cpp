// Windows services: coordinate conversion, colours, profile values, metrics
// and module paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../internal.h"
#include "files_fixture.h"
#include "result_text.h"
#include "platform/windows.h"
#include "winsvc/winsvc.h"

namespace {

std::string text(DWORD r) { return resultText(r); }

// The messages noted by the window procedure, held in a function-local static so that the
// procedure and the tests share one list.
std::vector<UINT>& heard() {
  static std::vector<UINT> v;
  return v;
}
std::string& heardSection() {
  static std::string s;
  return s;
}

// Notes each WM_WININICHANGE and the section it names, then passes the message on. lParam is a
// token that must be turned back into a pointer, and a null one is noted as an empty section.
LRESULT listener(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_WININICHANGE) {
    heard().push_back(msg);
    const char* s = static_cast<const char*>(PlatformPtrFromLParam(lParam));
    heardSection() = s ? s : "";
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class WinServices : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    ASSERT_TRUE(PlatformInitDisplay("headless", 640, 480));
    WNDCLASS wc{};
    wc.lpfnWndProc = listener;
    wc.lpszClassName = "QlWinSvcTest";
    RegisterClass(&wc);
    // The window sits at 100,50 and not in the screen's corner, so client and screen coordinates
    // differ and a conversion that did nothing would fail the tests.
    window_ = CreateWindow("QlWinSvcTest", "t", WS_POPUP | WS_VISIBLE, 100, 50, 200, 100, 0, 0, 0, nullptr);
    ASSERT_TRUE(window_);
    // Cleared after the window exists, so each test counts from zero.
    heard().clear();
  }
  void TearDown() override {
    DestroyWindow(window_);
    FilesTest::TearDown();
  }
  HWND window_ = 0;
};

// Page units are 1440 to the inch. At scale 1 and 96 pixels an inch, 1440 units are 96 pixels, or
// 15 units to a pixel.
TEST_F(WinServices, PageUnitsToClientPixelsAndBack) {
  int ppi = ql::winsvc::pixelsPerInchX();
  ASSERT_EQ(ppi, DISPLAYLOGPIXELSX());
  ASSERT_EQ(ppi, 96) << "the headless screen has 96 pixels an inch";
  EXPECT_EQ(text(CLIENTFROMPAGE("0,0", 1, "1440,720")), "96,48");
  // The page origin is subtracted before scaling: (1440 - 720) * 96 / 1440 = 48.
  EXPECT_EQ(text(CLIENTFROMPAGE("720,0", 1, "1440,720")), "48,48");
  EXPECT_EQ(text(CLIENTFROMPAGE("0,0", 2, "1440,720,2880,1440")), "192,96,384,192");
  // The way back divides by the scale: 96 pixels are 1440 units at scale 1 and 720 at scale 2.
  EXPECT_EQ(text(PAGEFROMCLIENT("0,0", 2, "96,48")), "720,360");
  // Here the origin is added after scaling: 48 pixels give 720 units, plus 720 makes 1440.
  EXPECT_EQ(text(PAGEFROMCLIENT("720,0", 1, "48,48")), "1440,720");
  // The exact result is -66.67, so rounding down would give -67.
  EXPECT_EQ(text(CLIENTFROMPAGE("0,0", 1, "-1000,-1000")), "-66,-66") << "divisions truncate toward zero";
  EXPECT_EQ(text(CLIENTFROMPAGE("0,0", 1, "1440000,0")), "96000,0") << "no 16-bit wrap in texts";
  EXPECT_EQ(XPIXELSFROMUNITS(-1000), -66);
  EXPECT_EQ(YPIXELSFROMUNITS(1440), 96);
  EXPECT_EQ(XUNITSFROMPIXELS(96), 1440);
  EXPECT_EQ(YUNITSFROMPIXELS(-5), -75);
  // 30000 * 15 is 450000, which is held at 32767 and does not wrap.
  EXPECT_EQ(XUNITSFROMPIXELS(30000), 32767) << "plain numbers stop at the 16-bit limits";
}

TEST_F(WinServices, CoordinateTextsThatDoNotParse) {
  // The counter is cumulative, so the checks below compare against this starting value.
  DWORD beeps = PlatformBeepCount();
  EXPECT_EQ(text(CLIENTFROMPAGE("0,0", 1, "1,2,3")), "#-99") << "a rectangle needs four numbers";
  EXPECT_EQ(PlatformBeepCount(), beeps);
  EXPECT_EQ(text(CLIENTFROMPAGE("1,2,3", 1, "1,2")), "#-99");
  // The malformed page origin beeps, while the malformed coordinate list above it did not.
  EXPECT_EQ(PlatformBeepCount(), beeps + 2) << "a point with three numbers beeps twice";
  EXPECT_EQ(text(PAGEFROMCLIENT("0,0", 0, "10,10")), "#-99") << "a scale of 0 divides by nothing";
  // Covers too few numbers, empty fields, a trailing comma, letters, exponents, fractions, a value
  // too large for 32 bits and a wrong separator.
  const char* bad[] = {"", "1", "1,,2", "1,2,", "a,b", "1e3,2", "1.5,2", "99999999999,1", "1;2"};
  for (const char* b : bad) EXPECT_EQ(text(CLIENTFROMPAGE("0,0", 1, b)), "#-99") << b;
  EXPECT_EQ(text(CLIENTFROMPAGE("0,0", 1, nullptr)), "#-99");
  // Blanks, tabs and line breaks around the numbers are skipped, and a leading plus sign is
  // accepted.
  EXPECT_EQ(text(CLIENTFROMPAGE(" \t0,\r\n0", 1, "  +1440 , -1440")), "96,-96");
  std::vector<long long> v;
  // A number of 129 digits is refused by the parser itself, called here without the text functions
  // around it.
  EXPECT_FALSE(ql::winsvc::parseNumbers("1," + std::string(129, '1'), v));
}

TEST_F(WinServices, ClientAndScreen) {
  // The expected values are built from where the client area really starts, so the test does not
  // depend on the window's position or border.
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  std::string want = std::to_string(origin.x + 10) + "," + std::to_string(origin.y + 20);
  EXPECT_EQ(text(SCREENFROMCLIENT(window_, "10,20")), want);
  EXPECT_EQ(text(CLIENTFROMSCREEN(window_, want.c_str())), "10,20");
  // Page to screen is page to client followed by the client origin: 1440 units become 96 pixels,
  // plus origin.x.
  EXPECT_EQ(text(SCREENFROMPAGE(window_, "0,0", 1, "1440,720")),
            std::to_string(origin.x + 96) + "," + std::to_string(origin.y + 48));
  // Feeds the text made by one conversion straight into its inverse and expects the starting page
  // units back.
  EXPECT_EQ(text(PAGEFROMSCREEN(window_, "0,0", 1, text(SCREENFROMCLIENT(window_, "96,48")).c_str())), "1440,720");
  // 0x7777 stands for no window, which gives -30 and not the -99 of a text that does not parse.
  EXPECT_EQ(text(SCREENFROMCLIENT(0x7777, "1,2")), "#-30");
  EXPECT_EQ(text(PAGEFROMSCREEN(0x7777, "0,0", 1, "1,2")), "#-30");
}

TEST_F(WinServices, DisplayMetrics) {
  // The resolution is fixed by the display set up in the fixture. The other metrics are checked
  // only for being positive.
  EXPECT_EQ(HORIZONTALDISPLAYRES(), 640);
  EXPECT_EQ(VERTICALDISPLAYRES(), 480);
  EXPECT_GT(HORIZONTALDISPLAYSIZE(), 0);
  EXPECT_GT(DISPLAYBITSPERPIXEL() * DISPLAYCOLORPLANES(), 0);
  EXPECT_GT(DISPLAYASPECTXY(), 0);
}

// A plain test without the fixture, as these conversions need no window, display or files. The
// texts give hue in degrees, then lightness and saturation in per cent.
TEST(WinColours, RgbToHlsAndBack) {
  EXPECT_EQ(text(RGBTOHLS(300, 0, 0)), text(RGBTOHLS(255, 0, 0))) << "components above 255 count as 255";
  EXPECT_EQ(text(RGBTOHLS(255, 0, 0)), "0,50,100");
  EXPECT_EQ(text(RGBTOHLS(0, 0, 255)), "240,50,100");
  // Grey has no hue or saturation, so both read 0. The lightness of 128 / 255 is 50.196 per cent,
  // and the text gives 50.1875, which is 50 and 3/16.
  EXPECT_EQ(text(RGBTOHLS(128, 128, 128)), "0,50.1875,0");
  EXPECT_EQ(text(HLSTORGB(0, 50, 100)), "255,0,0");
  // -120 + 360 = 240, which is blue. Likewise 480 - 360 = 120 below is green.
  EXPECT_EQ(text(HLSTORGB(-120, 50, 100)), "0,0,255") << "a negative hue turns once";
  EXPECT_EQ(text(HLSTORGB(480, 50, 100)), "0,255,0");
  EXPECT_EQ(text(HLSTORGB(0, 100, 0)), "255,255,255");
  // 150 is taken as 100 and -20 as 0, which is white.
  EXPECT_EQ(text(HLSTORGB(0, 150, -20)), "255,255,255") << "lightness and saturation are clamped";
  // Round trips stay within one step a channel.
  const int colours[][3] = {{12, 200, 77}, {255, 255, 0}, {1, 2, 3}, {250, 128, 114}, {0, 0, 0}, {90, 30, 200}};
  for (const auto& c : colours) {
    long h, l, s;
    int r, g, b;
    // Goes through the numeric functions and not the texts. The limited precision of the values in
    // between is why a channel may come back one off.
    ql::winsvc::rgbToHls(c[0], c[1], c[2], h, l, s);
    ql::winsvc::hlsToRgb(h, l, s, r, g, b);
    EXPECT_NEAR(r, c[0], 1);
    EXPECT_NEAR(g, c[1], 1);
    EXPECT_NEAR(b, c[2], 1);
  }
}

TEST_F(WinServices, ProfileValues) {
  EXPECT_EQ(SETWININIVAR("Sec", "a", "1"), 1);
  // Section names match without regard to case, so this joins the existing [Sec] and does not
  // start a second section.
  EXPECT_EQ(SETWININIVAR("sec", "b", "two"), 1);
  EXPECT_EQ(text(GETWININIVAR("SEC", "B")), "two");
  EXPECT_EQ(text(GETWININIVAR("Sec", "")), "a,b") << "an empty key lists the section's keys";
  EXPECT_EQ(text(GETWININIVAR("Sec", "none")), "");
  EXPECT_EQ(text(GETWININIVAR("", "a")), "#-1");
  EXPECT_EQ(SETWININIVAR("", "a", "1"), 0);
  EXPECT_EQ(SETWININIVAR("Sec", "", "1"), 0);
  // The section keeps the spelling of its first write, lines end in CR LF, and the two refused
  // writes above have left nothing behind.
  EXPECT_EQ(readFile(config() + "/WIN.INI"), "[Sec]\r\na=1\r\nb=two\r\n");

  EXPECT_EQ(SETINIVAR("Book", "Page", "3", "MYBOOK.INI"), 1);
  EXPECT_EQ(text(GETINIVAR("Book", "Page", "mybook.ini")), "3");
  EXPECT_EQ(text(GETINIVAR("Book", "Page", "")), "#-1");
  mapDrives("C=" + home_ + "/c\n");
  std::filesystem::create_directories(home_ + "/c");
  EXPECT_EQ(SETINIVAR("Book", "Page", "4", "C:\\BOOK.INI"), 1);
  EXPECT_TRUE(exists(home_ + "/c/BOOK.INI"));
  // The ".." at the root of the drive is dropped, so the path names the C:\BOOK.INI written just
  // before.
  EXPECT_EQ(text(GETINIVAR("Book", "Page", "C:\\..\\BOOK.INI")), "4") << "the path stays on its drive";
}

TEST_F(WinServices, ProfileFilesScriptsCannotReach) {
  writeFile(root_ + "/other.ini", "[S]\nk=secret\n");
  // C: is the whole home folder here, so the reader's own settings file is also reachable as
  // C:\CFG\QUILLON\QUILLON.INI. other.ini lies outside the drive.
  mapDrives("C=" + home_ + "\n");
  // Taken after the drive map is written, so the comparison at the end shows only what the calls
  // in between did.
  std::string quillon = readFile(config() + "/QUILLON.INI");
  EXPECT_EQ(text(GETINIVAR("S", "k", (root_ + "/other.ini").c_str())), "#-1") << "host paths";
  EXPECT_EQ(SETINIVAR("S", "k", "x", (root_ + "/other.ini").c_str()), 0);
  EXPECT_EQ(SETINIVAR("Drives", "D", "/", "QUILLON.INI"), 0) << "the drive map is not for scripts";
  EXPECT_EQ(SETINIVAR("Drives", "D", "/", "C:\\CFG\\QUILLON\\QUILLON.INI"), 0);
  // The same file can be read by its bare name but not through a drive path.
  EXPECT_EQ(text(GETINIVAR("Drives", "C", "C:\\CFG\\QUILLON\\QUILLON.INI")), "#-1");
  EXPECT_EQ(text(GETINIVAR("Drives", "C", "QUILLON.INI")), home_) << "reading the reader's settings is fine";
  EXPECT_EQ(readFile(config() + "/QUILLON.INI"), quillon);
  EXPECT_EQ(readFile(root_ + "/other.ini"), "[S]\nk=secret\n");
}

TEST_F(WinServices, ProfileWritesAreAnnouncedWrittenOrNot) {
  EXPECT_EQ(SETWININIVAR("Colors", "x", "1"), 1);
  ASSERT_EQ(heard().size(), 1u);
  EXPECT_EQ(heardSection(), "Colors");
  EXPECT_EQ(SETINIVAR("Drives", "D", "/", "QUILLON.INI"), 0);
  // The refused write is still announced, so the count goes from 1 to 2.
  EXPECT_EQ(heard().size(), 2u);
}

TEST_F(WinServices, YieldingAndModules) {
  // The message waits in the queue until the yield takes it, which the PeekMessage below confirms
  // by finding nothing.
  PostMessage(window_, WM_USER + 5, 0, 0);
  EXPECT_EQ(MMYIELDAPP(), 0);
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, window_, WM_USER + 5, WM_USER + 5, PM_NOREMOVE)) << "the message was taken";
  EXPECT_EQ(YIELDAPP(), 0);
  EXPECT_EQ(text(GETMODULEPATH("")), "#-1");
  EXPECT_EQ(text(GETMODULEPATH("NOSUCHMODULE")), "#-1");
  std::string list = text(GETMODULELIST());
  ASSERT_FALSE(list.empty());
  ASSERT_NE(list[0], '#');
  size_t withFile = 0;
  // Moving to size + 1 after the last name ends the loop. An empty name after a trailing comma
  // would still be visited and fail the lookup.
  for (size_t at = 0; at <= list.size();) {
    size_t comma = list.find(',', at);
    std::string name = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    at = comma == std::string::npos ? list.size() + 1 : comma + 1;
    ASSERT_LE(name.size(), 9u) << "the module list holds names of up to nine characters";
    // Nine characters is the limit, so such a name may be only the beginning of a longer one and
    // could not be looked up.
    if (name.size() == 9) continue;  // possibly cut short
    ASSERT_TRUE(GetModuleHandle(name.c_str())) << name;
    char buf[128];
    int n = GetModuleFileName(GetModuleHandle(name.c_str()), buf, sizeof buf);
    std::string path = text(GETMODULEPATH(name.c_str()));
    // A module without a file of its own must give -1, so the expected text depends on what the
    // system call returned.
    EXPECT_EQ(path, n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("#-1")) << name;
    if (n > 0) ++withFile;
  }
  EXPECT_GE(withFile, 1u) << "the program itself has its file";
  EXPECT_EQ(WINLIBMAIN(0x42), 1);
  EXPECT_EQ(ql::winsvc::libraryInstance(), 0x42);
}

}  // namespace

namespace {

// Starts with a comma so that it can be appended directly to a face name.
const char* kScalableSizes = ",8,10,12,14,16,18,20,22,24,26,28,30,32,34,36,38,40,42,44,46,48,50,52,54,56,58,60,62,64,66,68,70,72";

TEST_F(WinServices, TheReaderWindowIsFoundAmongTheTasksWindows) {
  EXPECT_EQ(ql::winsvc::readerWindow(), 0) << "no reader window yet";
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "QLNMain";
  RegisterClass(&wc);
  HWND reader = CreateWindow("QLNMain", "", WS_OVERLAPPED, 0, 0, 50, 50, 0, 0, 0, nullptr);
  ASSERT_TRUE(reader);
  EXPECT_EQ(ql::winsvc::readerWindow(), reader);
  // The callback reports through a pointer passed as an LPARAM token. It returns TRUE to go on to
  // the next window and FALSE to stop once it has stored the reader's handle.
  HWND out = 0;
  LPARAM token = PlatformLParamFromPtr(&out);
  EXPECT_EQ(ZWINDOWFROMTASK(window_, token), TRUE) << "another class goes on";
  EXPECT_EQ(out, 0);
  EXPECT_EQ(ZWINDOWFROMTASK(reader, token), FALSE);
  EXPECT_EQ(out, reader);
  // The token is released after its last use, while the variable it refers to still exists.
  PlatformReleaseLParam(token);
  DestroyWindow(reader);
}

TEST_F(WinServices, FontLists) {
  EXPECT_EQ(text(DISPLAYFONTS("Arial")), std::string("Arial") + kScalableSizes);
  std::string all = text(DISPLAYFONTS(""));
  EXPECT_EQ(all.substr(0, all.find("\r\n")), std::string("Arial") + kScalableSizes);
  size_t lines = 1;
  // Counts separators starting from one, as the last line has no CR LF after it.
  for (size_t p = all.find("\r\n"); p != std::string::npos; p = all.find("\r\n", p + 2)) ++lines;
  EXPECT_GE(lines, 3u);
  EXPECT_NE(all.find("\r\nSystem,"), std::string::npos) << "raster faces list their point sizes";
  EXPECT_EQ(text(PRINTERFONTS("")), "#-1") << "no printer set up";
  // The device entry names printer, driver and port. Once it is set, the printer list that gave -1
  // above is available.
  EXPECT_EQ(SETWININIVAR("windows", "device", "Virtual Printer,PDF,FILE:"), 1);
  EXPECT_EQ(text(PRINTERFONTS("Courier New")), std::string("Courier New") + kScalableSizes);
}

}  // namespace
