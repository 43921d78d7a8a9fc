// A reader started in the test process on the headless display, over a
// book made for the test with the store's own routines (pages, and page
// scripts compiled from their text). The dialog log is kept, so tests read
// the message boxes the reader showed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/hostfile.h"
#include "reader/history.h"
#include "reader/tests/book_maker.h"

using readertest::ObjectSpec;
#include "platform/kernel.h"
#include "platform/user.h"
#include "reader/shell.h"
#include "reader/viewer.h"
#include "render/display.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/pagelist.h"
#include "store/script.h"
#include "store/objref.h"

namespace readertest {

inline std::vector<std::string> g_log;
inline void logSink(LPCSTR line) { g_log.emplace_back(line); }

inline std::string readAll(const std::string& path) {
  return ql::platform::host::readText(path).value_or(std::string());
}

class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("quillon-reader-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "config" / "quillon");
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    ASSERT_TRUE(PlatformInitDisplay("headless", 1024, 768));
    g_log.clear();
    PlatformSetDialogLog(logSink);
    ql::reader::resetShellForTesting();
  }

  void TearDown() override {
    if (started_) APPSHUTDOWN();
    ql::reader::resetViewersForTesting();
    ql::reader::resetShellForTesting();
    ql::reader::setRepaintObserver(nullptr);
    PlatformSetDialogLog(nullptr);
    PlatformShutdownDisplay();
    if (!getenv("QL_KEEP")) std::filesystem::remove_all(dir_);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  void writeProfile(const std::string& text) {
    std::ofstream(dir_ / "config" / "quillon" / "QUILLON.INI", std::ios::binary) << text;
  }

  // A book of `pages` pages (9600 x 7200 twips); scripts[n] is the text of
  // page n's script (pages count from 1).
  std::string makeBook(const std::string& name, int pages, const std::map<int, std::string>& scripts = {},
                       const std::multimap<int, ObjectSpec>& objects = {}) {
    std::string file = path(name);
    EXPECT_EQ(readertest::makeBook(file, pages, scripts, objects), "");
    return file;
  }

  // Starts the reader on the command line given; true when it is ready.
  bool start(const std::string& cmdLine) {
    started_ = true;
    HINSTANCE inst = GetModuleHandle("QL30RUN");
    if (!inst) inst = PlatformRegisterModule("QL30RUN", nullptr, 0);
    return APPINITINSTANCE(0, inst, cmdLine.c_str(), SW_SHOWNORMAL) != FALSE;
  }

  // Runs the reader's loop until its queue is empty.
  static void pump() {
    ql::reader::Shell& s = ql::reader::shell();
    void (*saved)() = s.idleHook;
    s.idleHook = [] { ql::reader::shell().fQuitRequest = 1; };
    while (!s.fQuitRequest) APPPUMPMESSAGE();
    s.fQuitRequest = 0;
    s.idleHook = saved;
  }

  static VIEWERREC* main() { return ql::reader::shell().lpMainViewer; }

  // A click at a client point of the main window.
  static void click(int x, int y) {
    HWND c = main()->hwndClient;
    LPARAM at = MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y));
    PostMessage(c, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessage(c, WM_LBUTTONUP, 0, at);
    pump();
  }

  static void key(UINT vk) {
    PostMessage(main()->hwndClient, WM_KEYDOWN, vk, 1);
    pump();
  }

  // The colour (0xRRGGBB) of a pixel of the main window's client on the screen.
  static DWORD clientPixel(int x, int y) {
    POINT o{0, 0};
    ClientToScreen(main()->hwndClient, &o);
    return PlatformScreenPixel(o.x + x, o.y + y) & 0xFFFFFF;
  }

  static int countLog(const std::string& part) {
    int n = 0;
    for (const std::string& l : g_log)
      if (l.find(part) != std::string::npos) ++n;
    return n;
  }
  // The whole log, a line each (for a failure's message).
  static std::string wholeLog() {
    std::string all;
    for (const std::string& l : g_log) all += l + "\n";
    return all;
  }

 private:
  std::filesystem::path dir_;
  bool started_ = false;
};

}  // namespace readertest
