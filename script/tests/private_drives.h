// A private home and drive map for tests whose scripts touch files: C: is a
// fresh folder holding "hello.txt" ("one\r\ntwo\r\n") and "beep.wav" (16
// samples of 8-bit mono silence at 8,000 a second), with a link
// "C:\OUT" to a folder beside it ("secret.txt") that scripts must never
// reach. start() after the fixture's own set-up (which may move HOME),
// stop() before its tear-down.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/dospath.h"
#include "script/script_files.h"

namespace scripttest {

class PrivateDrives {
 public:
  void start() {
    char tmpl[] = "/tmp/qldrives.XXXXXX";
    if (!::mkdtemp(tmpl)) return;
    root_ = tmpl;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
      const char* v = std::getenv(name);
      saved_.emplace_back(name, v ? std::make_pair(true, std::string(v)) : std::make_pair(false, std::string()));
    }
    ::setenv("HOME", (root_ + "/home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ + "/cfg").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
    namespace fs = std::filesystem;
    fs::create_directories(root_ + "/home");
    fs::create_directories(root_ + "/cfg/quillon");
    fs::create_directories(c());
    fs::create_directories(root_ + "/outside");
    write(root_ + "/cfg/quillon/QUILLON.INI", "[Drives]\nC=" + c() + "\n");
    write(c() + "/hello.txt", "one\r\ntwo\r\n");
    // RIFF, WAVE, a 16-byte PCM format chunk (1 channel, 8000 a second, 8 bits), 16 samples.
    write(c() + "/beep.wav", std::string("RIFF\x34\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0"
                                         "\x01\0\x08\0data\x10\0\0\0", 44) + std::string(16, '\x80'));
    write(root_ + "/outside/secret.txt", "secret");
    std::error_code ec;
    fs::create_directory_symlink(root_ + "/outside", c() + "/out", ec);
    ql::platform::dos::resetForTests();
  }
  ~PrivateDrives() { stop(); }
  void stop() {
    if (root_.empty()) return;
    ql::script::closeScriptFiles();
    ql::platform::dos::resetForTests();
    for (auto& [name, v] : saved_) {
      if (v.first) ::setenv(name.c_str(), v.second.c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    root_.clear();
    saved_.clear();
    ql::platform::dos::resetForTests();
  }
  PrivateDrives() = default;
  PrivateDrives(const PrivateDrives&) = delete;
  PrivateDrives& operator=(const PrivateDrives&) = delete;

  std::string c() const { return root_ + "/c"; }
  std::string outside() const { return root_ + "/outside"; }
  static void write(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
  }
  static std::string read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

 private:
  std::string root_;
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};

}  // namespace scripttest
