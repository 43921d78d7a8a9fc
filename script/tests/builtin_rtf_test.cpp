// import and export of rich text from scripts: a field on the viewed page of
// a real book takes an RTF file's text and formats and writes its own back,
// files through the drive map only.
#include <gtest/gtest.h>

#include <string>

#include "render/create.h"
#include "render/propids.h"
#include "script/shell_hooks.h"
#include "script/tests/private_drives.h"
#include "script/tests/send_fixture.h"
#include "store/objfile.h"
#include "store/objref.h"
#include "store/propids.h"

namespace {

constexpr WORD kField = 10;

// Each test starts with an empty field named "Notes" on the page. Commands run as a handler of
// that field, so scripts can reach it both as self and by name.
class RichTextCommands : public sendtest::Sends {
 protected:
  void SetUp() override {
    Sends::SetUp();
    // A fatal assertion in the base SetUp only leaves that function; without this check the code
    // below would go on without a usable page.
    if (HasFatalFailure()) return;
    drives.start();
    CDBSTATUS st = 0;
    RECT bounds{0, 0, 6000, 3000};
    const WORD off = GRAPHICCREATE(&st, page(), kField, &bounds);
    ASSERT_NE(off, 0) << int(st);
    // GRAPHICCREATE answers an offset, not a pointer. Taking the page's own offset from its
    // address gives the base that offset counts from: with the page at offset 64 and off 512, the
    // field lies 448 bytes past page().
    field_ = page() - LOWORD(OBJOPTOOH(&st, page())) + off;
    ref_ = CDBOBJECTTOREFVALUE(&st, field_);
    const std::string n = "Notes";
    // The size counts the terminating null, hence the + 1.
    CDBSETVALUE(&st, ref_, GOPROP_NAME, reinterpret_cast<OBJARG>(n.c_str()), static_cast<OBJARG>(n.size() + 1));
    ql::script::setShownLayer(bookRef_, 0, pageRef_);
  }
  // The shown layer is cleared while the book and page it refers to still exist, before the base
  // takes them down.
  void TearDown() override {
    ql::script::setShownLayer(0, 0, 0);
    drives.stop();
    Sends::TearDown();
  }
  // Puts the body into the field as its script and sends it the message. Answers "" when nothing
  // was reported, else the first report alone, as "class/code message".
  std::string run(const std::string& body) {
    script(field_, "to handle probe\n" + body + "\nend\n");
    reports.clear();
    send("probe", PLSEND_MESSAGE, {}, ref_);
    if (reports.empty()) return "";
    return std::to_string(reports[0].wClass) + "/" + std::to_string(reports[0].wCode) + " " + reports[0].message;
  }
  std::string text() {
    char buf[8192] = {};
    CDBSTATUS st = 0;
    CDBGETVALUE(&st, ref_, GOPROP_TEXT, reinterpret_cast<OBJARG>(buf), sizeof buf);
    return buf;
  }
  std::string onC(const std::string& name) { return drives.c() + "/" + name; }
  static std::string readFile(const std::string& path) { return scripttest::PrivateDrives::read(path); }

  scripttest::PrivateDrives drives;
  BYTE* field_ = nullptr;
  DWORD ref_ = 0;
};

TEST_F(RichTextCommands, ImportAndExportGoThroughAFileEitherWayRound) {
  drives.write(onC("in.rtf"), R"({\rtf1{\fonttbl{\f0\froman Times New Roman;}}\f0 {\b Bold} text\par second})");
  // The script asks for IN.RTF though the file was written as in.rtf: names match without regard
  // to case.
  EXPECT_EQ(run("import field \"Notes\" as richtext using \"C:\\IN.RTF\""), "");
  EXPECT_EQ(text(), "Bold text\r\nsecond");
  EXPECT_EQ(run("export self as richtext using \"C:\\out.rtf\""), "");
  const std::string out = readFile(onC("out.rtf"));
  EXPECT_EQ(out.rfind("{\\rtf1 ", 0), 0u) << out;
  EXPECT_NE(out.find("\\b Bold"), std::string::npos) << out;
  drives.write(onC("two.rtf"), R"({\rtf1 other})");
  // The operands are swapped here, the file first and the field after using; the import replaces
  // the old text instead of adding to it.
  EXPECT_EQ(run("import \"C:\\two.rtf\" as richtext using field \"Notes\""), "");
  EXPECT_EQ(text(), "other");
}

TEST_F(RichTextCommands, RichTextLongerThanTheUsualRoomIsGot) {
  // 6000 characters still fit the 8192-byte buffer of text(), so a shorter answer would come from
  // the import, the get or the set.
  drives.write(onC("long.rtf"), "{\\rtf1 " + std::string(6000, 'x') + "}");
  ASSERT_EQ(run("import field \"Notes\" as richtext using \"C:\\long.rtf\""), "");
  // Got whole (not cut at the getter's usual room) and set back: the text is all there.
  EXPECT_EQ(run("put the richtext of field \"Notes\" into r\nset the richtext of field \"Notes\" to r"), "");
  EXPECT_EQ(text(), std::string(6000, 'x'));
}

TEST_F(RichTextCommands, BadOperandsAndFilesAreScriptErrors) {
  drives.write(onC("big.rtf"), "{\\rtf1 " + std::string(32001, 'y') + "}");
  struct Case {
    const char* body;
    const char* error;  // class/code
  };
  const Case cases[] = {
      {"import 5 as richtext using 6", "3/8151"},
      {"import field \"Notes\" as richtext using \"C:\\missing.rtf\"", "4/8400"},
      {"import field \"Notes\" as richtext using \"/etc/passwd\"", "4/8402"},
      {"export field \"Notes\" as richtext using \"C:\\out\\secret.txt\"", "4/8402"},
      {"import field \"Notes\" as richtext using \"C:\\big.rtf\"", "2/114"},
  };
  for (const Case& c : cases) {
    const std::string r = run(c.body);
    // Keeps what stands before the first space, so "4/8400 ..." compares as "4/8400"; an
    // unexpected "" stays "" and fails the case.
    EXPECT_EQ(r.substr(0, r.find(' ')), c.error) << c.body << ": " << r;
  }
  // The refused export left the file outside the drive map as it was, and none of the failed
  // imports put text into the field.
  EXPECT_EQ(readFile(drives.outside() + "/secret.txt"), "secret");
  EXPECT_EQ(text(), "");
}

TEST_F(RichTextCommands, PlainTextFilesReadAsUtf8ElseAsWindows1252) {
  struct Case {
    const char* what;
    std::string file;   // the bytes of the file
    std::string field;  // the field's text after the import (Windows-1252)
  };
  // In the first case C3 A9 becomes E9, E2 82 AC becomes 80 and each LF becomes CR LF. In the
  // second, E9 before a CR is not valid UTF-8, so the bytes are kept as Windows-1252. The
  // byte-order mark literal is split because \xBF would otherwise take the following "caf" as more
  // hex digits.
  const Case cases[] = {
      {"UTF-8, LF line ends", "Zo\xC3\xA9 \xE2\x82\xAC\nline two\n", "Zo\xE9 \x80\r\nline two\r\n"},
      {"Windows-1252 (not UTF-8)", "Zo\xE9\r\nna\xEFve", "Zo\xE9\r\nna\xEFve"},
      {"lone CRs and a character with no Windows-1252 form", "a\rb \xE2\x98\x83", "a\r\nb ?"},
      {"an empty file", "", ""},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" "caf\xC3\xA9", "caf\xE9"},
  };
  // The field is shared by all cases, so the empty file also shows that an import clears the text
  // left by the case before.
  for (const Case& c : cases) {
    drives.write(onC("in.txt"), c.file);
    EXPECT_EQ(run("import field \"Notes\" as text using \"C:\\IN.TXT\""), "") << c.what;
    EXPECT_EQ(text(), c.field) << c.what;
  }
}

TEST_F(RichTextCommands, PlainTextExportWritesTheBooksText) {
  drives.write(onC("in.txt"), "caf\xC3\xA9\nbar");
  ASSERT_EQ(run("import \"C:\\in.txt\" as text using self"), "");
  EXPECT_EQ(run("export field \"Notes\" as text using \"C:\\out.txt\""), "");
  // Export does not restore the imported bytes: the UTF-8 C3 A9 comes out as the single byte E9,
  // and LF as CR LF.
  EXPECT_EQ(readFile(onC("out.txt")), "caf\xE9\r\nbar");
  EXPECT_EQ(run("export field \"Notes\" as text using \"C:\\out\\secret.txt\"").substr(0, 6), "4/8402");
  EXPECT_EQ(run("import field \"Notes\" as text using \"C:\\none.txt\"").substr(0, 6), "4/8400");
  EXPECT_EQ(readFile(drives.outside() + "/secret.txt"), "secret");
  EXPECT_EQ(text(), "caf\xE9\r\nbar") << "a failed import leaves the text alone";
}

}  // namespace
