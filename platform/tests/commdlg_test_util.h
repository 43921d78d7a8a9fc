// Fixture of the common dialog tests: a private home whose C: drive holds
// a few files, the headless display with a driven clock, the dialog log,
// and a runner that loads an input script and calls a dialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dlg_test_util.h"
#include "files_fixture.h"
#include "platform/windows.h"

namespace cdt {

class CommDlgTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    ASSERT_TRUE(PlatformInitDisplay("headless", 640, 480));
    PlatformSetTickSource(uut::fakeClock);
    PlatformSetWaitHook(uut::waitHook);
    PlatformSetDialogLog(dlgt::logSink);
    mapDrives("C=" + home_ + "/c\n");
    std::filesystem::create_directories(home_ + "/c");
    ql::platform::dos::setCurrentDrive('C');
    ql::platform::dos::setCurrentDirectory("\\");
    dlgt::dialogLines().clear();
  }
  void TearDown() override {
    PlatformSetDialogLog(nullptr);
    PlatformSetWaitHook(nullptr);
    FilesTest::TearDown();
  }

  std::string onC(const std::string& rel) const { return home_ + "/c/" + rel; }

  void script(const std::string& text) {
    char err[128] = "";
    ASSERT_TRUE(PlatformLoadInputScript(text.c_str(), err, sizeof err)) << err;
  }

  static bool logged(const std::string& part) {
    for (const std::string& l : dlgt::dialogLines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  static std::string log() {
    std::string all;
    for (const std::string& l : dlgt::dialogLines()) all += l + "\n";
    return all;
  }
};

}  // namespace cdt
