// Shared fixture of the dBASE tests: a private home folder (drive C:), fixed
// clock, and helpers to read texts and files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/hostfile.h"
#include "internal.h"
#include "result_text.h"
#include "platform/dospath.h"
#include "platform/kernel.h"
#include "ql30db3/dbase.h"

namespace dbtest {

// The text of a text result (freeing its block), or "#code" for a failure.
inline std::string text(DWORD r) { return resultText(r); }

inline std::vector<uint8_t> bytes(const std::string& hostPath) {
  return ql::platform::host::readBytes(hostPath).value_or(std::vector<uint8_t>{});
}

inline void writeBytes(const std::string& hostPath, const std::vector<uint8_t>& b) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

class DbTest : public ::testing::Test {
 protected:
  std::string home;
  void SetUp() override {
    char pattern[] = "/tmp/qldbXXXXXX";
    home = ::mkdtemp(pattern);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/cfg").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    ql::platform::dos::resetForTests();
    ql::db3::setClockForTests("19941224", "12:34:56");
    SETDBNAVIGATETODELETED(0);
  }
  void TearDown() override {
    CLOSEALLDBFILES();
    SETDBNAVIGATETODELETED(0);
    ql::db3::setClockForTests("", "");
    std::filesystem::remove_all(home);
  }
  // Host path of a file in the home folder (drive C:).
  std::string host(const std::string& name) const { return home + "/" + name; }
  std::string dos(const std::string& name) const { return "C:\\" + name; }


 public:
  struct FieldDef {
    const char* name;
    const char* type;
    int width, decimals;
  };

 protected:
  SHORT makeTag(const std::vector<FieldDef>& fields) {
    SHORT tag = CREATEDBFIELDTAG(static_cast<SHORT>(fields.size()));
    EXPECT_GT(tag, 0);
    for (size_t i = 0; i < fields.size(); ++i)
      EXPECT_EQ(SETDBFIELDTAG(tag, static_cast<SHORT>(i + 1), fields[i].name, fields[i].type,
                              static_cast<SHORT>(fields[i].width), static_cast<SHORT>(fields[i].decimals)),
                1)
          << fields[i].name;
    return tag;
  }
  void create(const std::string& name, const std::vector<FieldDef>& fields) {
    SHORT tag = makeTag(fields);
    ASSERT_EQ(CREATEDBFILE(dos(name).c_str(), tag, 0), 1);
    FREEDBFIELDTAG(tag);
  }
  // Appends one record with the given field values.
  void append(const std::vector<std::pair<const char*, std::string>>& values) {
    for (const auto& [f, v] : values) ASSERT_EQ(SETDBFIELDVALUE(f, v.c_str()), 1) << f << "=" << v;
    ASSERT_EQ(WRITEDBRECORD(-1), 1);
  }
  std::string value(const char* field) { return text(GETDBFIELDVALUE(field)); }
};

}  // namespace dbtest
