/*
 * Gives a test a throwaway home directory and an initialised object store, and deletes the
 * directory when the test ends. SetUp points the environment at the new directory before it resets
 * the path layer and calls OBJINIT, so neither starts from the user's folders.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/hostfile.h"
#include "platform/dospath.h"
#include "store/objfile.h"

// Each test gets its own home and configuration folder, so books, work files
// and profiles never touch the user's.
class StoreTest : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qlstoreXXXXXX";
    // mkdtemp writes the final name over the X's, so the template has to be a writable array and
    // not a literal.
    dir_ = mkdtemp(tmpl);
    setenv("HOME", dir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ + "/cfg").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir_ + "/cache").c_str(), 1);
    ql::platform::dos::resetForTests();
    CDBSTATUS st = 0;
    WORD none = 0;
    OBJINIT(&st, 0, &none);
  }
  void TearDown() override {
    // With an error code the removal reports failure instead of throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // A file that cannot be read gives an empty vector, the same as an empty file.
  static std::vector<uint8_t> readAll(const std::string& p) {
    return ql::platform::host::readBytes(p).value_or(std::vector<uint8_t>{});
  }
  static void writeAll(const std::string& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A new file saved under `name` and opened again.
  HOBJFILE newBook(const std::string& name) {
    CDBSTATUS st = 0;
    HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
    EXPECT_NE(f, 0);
    EXPECT_TRUE(OBJFILECOPY(&st, f, path(name).c_str(), FALSE, OBJKIND_BOOK)) << int(st);
    OBJFILECLOSE(&st, f, TRUE);
    HOBJFILE g = OBJFILEOPEN(&st, OBJKIND_BOOK, path(name).c_str());
    EXPECT_NE(g, 0) << int(st);
    return g;
  }
  std::string dir_;
};
