// A registration database for a test: the text written to a temporary file
// that the shell reads, given back (and the file removed) at the end.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/shell.h"

namespace platformtest {

struct RegFile {
  std::string path;
  explicit RegFile(const std::string& text) {
    char tmpl[] = "/tmp/qlregXXXXXX";
    int fd = mkstemp(tmpl);
    path = tmpl;
    ::close(fd);
    write(text);
    PlatformSetRegistrationFile(path.c_str());
  }
  void write(const std::string& text) const {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  ~RegFile() {
    PlatformSetRegistrationFile(nullptr);
    std::remove(path.c_str());
  }
};

}  // namespace platformtest
