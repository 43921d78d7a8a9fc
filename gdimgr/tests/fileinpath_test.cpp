/*
 * Checks how DOS file names are looked up against a temporary directory tree that serves as drive
 * C. Each test gets a fresh tree with one file in a module folder and another in the configuration
 * folder, so a hit shows which place was searched. The DOS path that comes back is resolved to a
 * host path before comparing.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dospath.h"
#include "platform/kernel.h"
#include "ql30utl/fileinpath.h"

namespace {

class FileInWinPath : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qlfindXXXXXX";
    dir_ = mkdtemp(tmpl);
    // Both variables must be set before the reset, so that drive C and the search path are worked
    // out from this tree.
    setenv("HOME", dir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ + "/cfg").c_str(), 1);
    ql::platform::dos::resetForTests();
    std::filesystem::create_directories(dir_ + "/mods");
    std::filesystem::create_directories(dir_ + "/cfg/quillon");
    std::ofstream(dir_ + "/mods/HELP.QLN") << "x";
    std::ofstream(dir_ + "/cfg/quillon/WIN.INI") << "";
    std::ofstream(dir_ + "/cfg/quillon/ONLYWIN.TXT") << "y";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(FileInWinPath, BareNameLooksInTheModulesFolderFirstThenThePath) {
  char out[128] = "";
  // No such DLL is created; only the folder part of the name matters for the lookup.
  std::string module = "C:\\mods\\QL30UTL.DLL";
  ASSERT_TRUE(FILEINWINPATH("help.qln", module.c_str(), out));
  EXPECT_EQ(ql::platform::dos::resolve(out), dir_ + "/mods/HELP.QLN") << out;
  ASSERT_TRUE(FILEINWINPATH("onlywin.txt", module.c_str(), out)) << "found along the search path";
  EXPECT_EQ(ql::platform::dos::resolve(out), dir_ + "/cfg/quillon/ONLYWIN.TXT");
  EXPECT_FALSE(FILEINWINPATH("nothing.here", module.c_str(), out));
}

TEST_F(FileInWinPath, NamesWithAFolderAreNotSearched) {
  char out[128] = "";
  EXPECT_FALSE(FILEINWINPATH("C:\\ONLYWIN.TXT", nullptr, out)) << "a drive means exactly there";
  EXPECT_TRUE(FILEINWINPATH("C:\\MODS\\help.qln", nullptr, out));
  EXPECT_FALSE(FILEINWINPATH("", nullptr, out));
  EXPECT_FALSE(FILEINWINPATH(nullptr, nullptr, out));
  std::string longName(130, 'a');
  EXPECT_FALSE(FILEINWINPATH(longName.c_str(), nullptr, out));
  // 3 + 126 + 2 makes 131 characters, more than the 128 bytes of the result buffer.
  std::string longPath = "C:\\" + std::string(126, 'b') + "\\x";
  EXPECT_FALSE(FILEINWINPATH("help.qln", longPath.c_str(), out));
}

}  // namespace
