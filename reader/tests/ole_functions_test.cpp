// The OLE functions of scripts over a registration database: the server
// classes known, and the verbs of an OLE object or of a class named by its
// name or description.
#include <fstream>

#include "platform/shell.h"
#include "reader/libtext.h"
#include "reader/tests/reader_fixture.h"
#include "tools/bookdesc/bookdesc.h"

namespace {

// An ampersand in a verb marks its menu mnemonic and is not part of the name scripts get: "P&rint"
// is expected back as "Print".
const char* kRegistry =
    "REGEDIT\n"
    "HKEY_CLASSES_ROOT\\Chart = Chart Drawing\n"
    "HKEY_CLASSES_ROOT\\Chart\\protocol\\StdFileEditing\\server = chart.exe\n"
    "HKEY_CLASSES_ROOT\\Chart\\protocol\\StdFileEditing\\verb\\0 = &Edit\n"
    "HKEY_CLASSES_ROOT\\Chart\\protocol\\StdFileEditing\\verb\\1 = P&rint\n"
    "HKEY_CLASSES_ROOT\\Sound = Sound Clip\n"
    "HKEY_CLASSES_ROOT\\Sound\\protocol\\StdFileEditing\\server = sound.exe\n"
    "HKEY_CLASSES_ROOT\\Sound\\protocol\\StdFileEditing\\verb\\0 = Play\n"
    "HKEY_CLASSES_ROOT\\notes = Notes\n";  // no server: no OLE class

// "Pic" carries only the class key "Chart", so its verbs have to be looked up in the database;
// "Go" is there as an object of another type.
const char* kBook = R"({
  "pages": [ { "objects": [
    { "type": "OLE", "name": "Pic", "bounds": "1500,1500,3000,3000", "ole": { "reference": "Chart" } },
    { "type": "Button", "name": "Go", "bounds": "4500,1500,6000,3000" } ] } ]
})";

class OleFunctions : public readertest::ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    std::ofstream(path("reg.dat"), std::ios::binary) << kRegistry;
    PlatformSetRegistrationFile(path("reg.dat").c_str());
    std::string error;
    ASSERT_TRUE(ql::bookdesc::buildBook(kBook, path(""), path("ole.qln"), &error)) << error;
    ASSERT_TRUE(start(path("ole.qln")));
    pump();
  }
  // The registration file is set for the process, not the fixture; left set, it would still name
  // this test's file in later tests.
  void TearDown() override {
    PlatformSetRegistrationFile(nullptr);
    ReaderTest::TearDown();
  }
  // A failed evaluation becomes "<fails>", which keeps it apart from a call that succeeds with an
  // empty list.
  static std::string eval(const std::string& e) { return ql::reader::evaluateText(e, 250).value_or("<fails>"); }
};

TEST_F(OleFunctions, ListTheServerClassesAndTheVerbs) {
  // The list holds descriptions, not keys: "Chart Drawing" rather than "Chart".
  EXPECT_EQ(eval("oleclasslist()"), "Chart Drawing,Sound Clip");
  EXPECT_EQ(eval("itemcount(oleclasslist())"), "2");
  // A class is found by key or by description; one without a server, or an empty name, gives an
  // empty list and no error.
  const struct {
    const char* expr;
    const char* want;
  } verbs[] = {
      {"oleactionlist(OLE \"Pic\")", "Edit,Print"},
      {"oleactionlist(\"Sound\")", "Play"},
      {"oleactionlist(\"Sound Clip\")", "Play"},
      {"oleactionlist(\"notes\")", ""},
      {"oleactionlist(\"\")", ""},
      {"oleactionlist(Button \"Go\")", "<fails>"},  // an object, but no OLE object
  };
  for (const auto& v : verbs) EXPECT_EQ(eval(v.expr), v.want) << v.expr;
}

TEST_F(OleFunctions, WithoutARegistrationDatabaseThereIsNothing) {
  // Replaces the file chosen in SetUp while the book stays open: "Pic" still refers to "Chart",
  // but the lookup now finds nothing.
  PlatformSetRegistrationFile(path("none.dat").c_str());
  EXPECT_EQ(eval("oleclasslist()"), "");
  EXPECT_EQ(eval("oleactionlist(OLE \"Pic\")"), "");
}

}  // namespace
