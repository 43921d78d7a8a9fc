// A private home, configuration and cache folder for tests of files, paths and
// profiles, so that nothing depends on the user's own files.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/hostfile.h"
#include "platform/dospath.h"

// Gives a test its own folder tree under /tmp and points HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME
// into it, then puts the environment back. The path module is reset after the variables change in
// SetUp and again at the start of TearDown, so that state from one environment is not carried into
// the next. config() and mapDrives() build on home_, so they are of use only once SetUp has run.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the real name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/qlfiles.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    home_ = root_ + "/home";
    std::filesystem::create_directories(home_);
    // The old values must be taken before the setenv calls below replace them.
    save("HOME");
    save("XDG_CONFIG_HOME");
    save("XDG_CACHE_HOME");
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_ + "/cfg").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home_ + "/cache").c_str(), 1);
    ql::platform::dos::resetForTests();
  }
  void TearDown() override {
    ql::platform::dos::resetForTests();
    for (auto& [name, value] : saved_) {
      if (value.first)
        ::setenv(name.c_str(), value.second.c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    std::error_code ec;
    // A test may have taken rights away from the root folder, which would stop the removal. The
    // error code keeps a failure here from throwing.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(root_, ec);
  }

  std::string config() const { return home_ + "/cfg/quillon"; }

  static void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
  }
  static std::string readFile(const std::string& path) {
    return ql::platform::host::readText(path).value_or(std::string());
  }
  // lstat does not follow links, so a link whose target is gone still counts as existing.
  static bool exists(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
  }
  // A [Drives] section in QUILLON.INI of the configuration folder.
  void mapDrives(const std::string& lines) { writeFile(config() + "/QUILLON.INI", "[Drives]\n" + lines); }

  std::string root_, home_;

 private:
  void save(const char* name) {
    const char* v = std::getenv(name);
    saved_.emplace_back(name, std::make_pair(v != nullptr, v ? std::string(v) : std::string()));
  }
  // The bool tells a variable that was set but empty from one that was not set, which TearDown
  // must unset again.
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};
