// A private home with drives C: and D: for the DOS services tests, and an
// outside folder that scripts must never reach.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include <string>

#include "dossvc/dossvc.h"
#include "files_fixture.h"
#include "result_text.h"
#include "platform/kernel.h"

class DosTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    c_ = root_ + "/c";
    d_ = root_ + "/d";
    outside_ = root_ + "/outside";
    std::filesystem::create_directories(c_);
    std::filesystem::create_directories(d_);
    writeFile(outside_ + "/secret.txt", "secret");
    mapDrives("C=" + c_ + "\nD=" + d_ + "\n");
  }

  // Adds lines (sections and keys) after the drive map.
  void configure(const std::string& more) {
    mapDrives("C=" + c_ + "\nD=" + d_ + "\n" + extraDrives_ + more);
  }
  void addDrive(const std::string& line) {
    extraDrives_ += line + "\n";
    mapDrives("C=" + c_ + "\nD=" + d_ + "\n" + extraDrives_);
  }

  // The text of a text result (the handle is freed), or "#code" for an error.
  static std::string text(DWORD r) { return resultText(r); }

  static mode_t mode(const std::string& path) {
    struct stat st{};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
  }

  static void setMtime(const std::string& path, int y, int mo, int d, int h, int mi, int s) {
    struct tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    struct timespec times[2] = {{::mktime(&tm), 0}, {::mktime(&tm), 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  }

  std::string c_, d_, outside_;

 private:
  std::string extraDrives_;
};
