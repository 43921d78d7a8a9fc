// Records in text files: the delimited and fixed forms read and written
// (quotes, line ends, padding, marks of the end), and the engine over a
// book: an import makes pages on the page's background after it with the
// record fields filled, an export writes the records of that background
// only, in page order; a bad file, a background without record fields and
// a text too long for a field are answered, and a failed export leaves the
// old file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/propids.h"
#include "tools/bookdesc/bookdesc.h"
#include "reader/commands.h"
#include "reader/print_report.h"
#include "reader/shell.h"
#include "reader/printer.h"
#include "reader/textport.h"
#include "reader/textrecords.h"
#include "platform/dospath.h"
#include "reader/tests/reader_fixture.h"
#include "script/evaluate.h"
#include "store/layer.h"
#include "store/pagelist.h"
#include "store/objref.h"

namespace {

namespace rd = ql::reader;
using Records = std::vector<rd::TextRecord>;

rd::TextFormat delimited(const std::string& d = ",") {
  rd::TextFormat f;
  f.delimiter = d;
  return f;
}
rd::TextFormat fixed(std::vector<int> widths) {
  rd::TextFormat f;
  f.delimited = false;
  f.lengths = std::move(widths);
  return f;
}

TEST(TextRecords, ReadsDelimitedAndFixedLines) {
  struct Case {
    const char* what;
    std::string text;
    rd::TextFormat format;
    Records want;
  };
  const Case cases[] = {
      {"plain", "a,b\r\nc,d\r\n", delimited(), {{"a", "b"}, {"c", "d"}}},
      {"LF and CR ends, no last end", "a,b\nc\rd", delimited(), {{"a", "b"}, {"c"}, {"d"}}},
      {"empty lines are no records", "\r\n\r\na\r\n\n", delimited(), {{"a"}}},
      {"empty fields", ",x,\r\n", delimited(), {{"", "x", ""}}},
      {"quotes hold delimiters, line ends, doubled quotes",
       "\"a, b\",\"say \"\"hi\"\"\",\"two\nlines\"\r\n", delimited(),
       {{"a, b", "say \"hi\"", "two\r\nlines"}}},
      {"a quote inside a field is text", "5\" disk,x\r\n", delimited(), {{"5\" disk", "x"}}},
      {"an unclosed quote runs to the end", "\"open,x\r\ny", delimited(), {{"open,x\r\ny"}}},
      {"a longer delimiter", "a::b:c\r\n", delimited("::"), {{"a", "b:c"}}},
      {"the empty delimiter is the tab", "a\tb,c\r\n", delimited(""), {{"a", "b,c"}}},
      {"Ctrl+Z ends the text, NULs go", std::string("a,b\0c\r\n\x1A" "junk,x\r\n", 16), delimited(), {{"a", "bc"}}},
      {"fixed widths, blanks on the right trimmed", "ab   12  x\r\n", fixed({5, 4, 1}), {{"ab", "12", "x"}}},
      {"fixed: short lines, text past the widths", "abcdefghij\r\nab\r\n", fixed({3, 3}), {{"abc", "def"}, {"ab"}}},
      {"fixed: a line of blanks is a record", "      \r\n", fixed({3, 3}), {{"", ""}}},
  };
  for (const Case& c : cases) EXPECT_EQ(rd::readTextRecords(c.text, c.format), c.want) << c.what;
}

TEST(TextRecords, WritesWhatReadsBack) {
  const Records records = {{"plain", "with, comma", "say \"hi\""}, {"two\r\nlines", "", ""}, {""}};
  const std::string csv = rd::writeTextRecords(records, delimited());
  EXPECT_EQ(csv,
            "plain,\"with, comma\",\"say \"\"hi\"\"\"\r\n"
            "\"two\r\nlines\",,\r\n"
            "\"\"\r\n");
  EXPECT_EQ(rd::readTextRecords(csv, delimited()), records);

  const std::string tabbed = rd::writeTextRecords({{"a,b", "c"}}, delimited(""));
  EXPECT_EQ(tabbed, "a,b\tc\r\n") << "only the delimiter in use needs quotes";

  const std::string cols = rd::writeTextRecords({{"abcdef", "x\r\ny"}, {}}, fixed({4, 4}));
  EXPECT_EQ(cols, "abcdx y \r\n        \r\n") << "cut, padded, line ends as blanks";
  EXPECT_EQ(rd::readTextRecords(cols, fixed({4, 4})), (Records{{"abcd", "x y"}, {"", ""}}));
}

// A book whose first background holds two record fields (pages 1 and 2) and
// a second background without any (page 3).
const char kBook[] = R"({ "size": "9600,7200",
  "backgrounds": [
    { "name": "Cards", "objects": [
        { "type": "RecordField", "name": "Name", "bounds": "480,480,4800,1200" },
        { "type": "RecordField", "name": "City", "bounds": "480,1440,4800,2160" } ] },
    { "name": "Bare", "objects": [] } ],
  "pages": [ { "name": "One", "background": "Cards" }, { "name": "Two", "background": "Cards" },
             { "name": "Three", "background": "Bare" } ] })";

class TextPortTest : public readertest::ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    std::string error;
    ASSERT_TRUE(ql::bookdesc::buildBook(kBook, path(""), path("cards.qln"), &error)) << error;
    ASSERT_TRUE(start(path("cards.qln")));
    pump();
  }
  void TearDown() override {
    for (DWORD r : refs_) CDBDEREFVALUE(r);
    ReaderTest::TearDown();
  }

  DWORD page(int n) {
    CDBSTATUS st = 0;
    DWORD r = CDBCREATEPAGEREF(&st, main()->vBook, FINDPAGE_POSITION, static_cast<OBJARG>(n - 1));
    refs_.push_back(r);
    return r;
  }
  static int pageCount() {
    CDBSTATUS st = 0;
    return static_cast<int>(CDBGETVALUE(&st, main()->vBook, GOPROP_PAGECOUNT, 0, 0));
  }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  // The record fields' texts as page n shows them (through the page shown).
  static std::vector<std::string> shownTexts(int n) {
    rd::ViewedPages shown(main());
    std::vector<std::string> out;
    if (!shown.view(n)) return out;
    std::vector<DWORD> ids;
    for (const rd::ReportField& f : rd::reportFields(main())) ids.push_back(f.id);
    return rd::recordFieldTexts(ids);
  }

  std::vector<DWORD> refs_;
};

TEST_F(TextPortTest, ImportMakesPagesAfterThePageAndExportWritesThatBackgroundsRecords) {
  write("in.txt", "Ada,London\r\n\"Grace, R.\",\"New\r\nYork\"\r\nSolo\r\n");
  rd::TextPortResult r = rd::importTextRecords(page(1), path("in.txt"), delimited());
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.records, 3u);
  ASSERT_EQ(pageCount(), 6);
  EXPECT_EQ(shownTexts(2), (std::vector<std::string>{"Ada", "London"}));
  EXPECT_EQ(shownTexts(3), (std::vector<std::string>{"Grace, R.", "New\r\nYork"}));
  EXPECT_EQ(shownTexts(4), (std::vector<std::string>{"Solo", ""})) << "a short record leaves the rest empty";
  EXPECT_EQ(shownTexts(5), (std::vector<std::string>{"", ""})) << "the old second page follows, untouched";

  // Export from any page of the background: its five records in page order,
  // not the page on the other background.
  r = rd::exportTextRecords(page(5), path("out.txt"), fixed({6, 5}));
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.records, 5u);
  EXPECT_EQ(readertest::readAll(path("out.txt")),
            "           \r\n"
            "Ada   Londo\r\n"
            "Grace,New Y\r\n"
            "Solo       \r\n"
            "           \r\n");
  // Through the C form, delimited.
  DWORD count = 0;
  EXPECT_EQ(TEXTEXPORTRECORDS(page(1), path("out.csv").c_str(), FALSE, ";", &count), 0);
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(readertest::readAll(path("out.csv")), ";\r\nAda;London\r\nGrace, R.;\"New\r\nYork\"\r\nSolo;\r\n;\r\n");
  EXPECT_EQ(TEXTEXPORTRECORDS(page(1), path("x.txt").c_str(), TRUE, "4,x", &count), 4010);
  // Delimited import through the C form.
  write("one.txt", "Zed\r\n");
  EXPECT_EQ(TEXTIMPORTRECORDS(page(5), path("one.txt").c_str(), FALSE, ",", &count), 0);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(pageCount(), 7);
}

TEST_F(TextPortTest, RefusalsLeaveTheBookAndTheOldFile) {
  write("in.txt", "a,b\r\n");
  struct Case {
    const char* what;
    DWORD page;
    std::string file;
    WORD error;
  };
  const Case imports[] = {
      {"no such file", page(1), path("none.txt"), rd::ERR_TEXTFILEOPEN},
      {"a folder", page(1), path(""), rd::ERR_TEXTFILEOPEN},
      {"a background without record fields", page(3), path("in.txt"), rd::ERR_NORECORDFIELDS},
      {"no page", 0, path("in.txt"), rd::ERR_NOPAGE},
  };
  for (const Case& c : imports) {
    EXPECT_EQ(rd::importTextRecords(c.page, c.file, delimited()).error, c.error) << c.what;
    EXPECT_EQ(pageCount(), 3) << c.what;
  }
  EXPECT_EQ(rd::exportTextRecords(page(3), path("out.txt"), delimited()).error, rd::ERR_NORECORDFIELDS);
  EXPECT_FALSE(std::filesystem::exists(path("out.txt")));

  // A failed export leaves the old file as it was, and nothing beside it.
  write("old.txt", "kept");
  std::filesystem::create_directory(path("ro"));
  write("ro/old.txt", "kept");
  std::filesystem::permissions(path("ro"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (::geteuid() != 0) {
    EXPECT_EQ(rd::exportTextRecords(page(1), path("ro/old.txt"), delimited()).error, rd::ERR_TEXTFILEWRITE);
    EXPECT_EQ(readertest::readAll(path("ro/old.txt")), "kept");
  }
  std::filesystem::permissions(path("ro"), std::filesystem::perms::owner_all);
  EXPECT_EQ(rd::exportTextRecords(page(1), path("no/such/dir.txt"), delimited()).error, rd::ERR_TEXTFILEWRITE);

  // An export over an old file replaces it whole.
  EXPECT_EQ(rd::exportTextRecords(page(1), path("old.txt"), delimited()).error, 0);
  EXPECT_EQ(readertest::readAll(path("old.txt")), ",\r\n,\r\n");
  for (const auto& e : std::filesystem::recursive_directory_iterator(path("")))
    EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << "a file left behind: " << e.path();
}

TEST_F(TextPortTest, ATextTooLongForAFieldStaysOutAndTheRestGoesIn) {
  write("in.txt", "short," + std::string(40000, 'x') + "\r\nnext,one\r\n");
  rd::TextPortResult r = rd::importTextRecords(page(2), path("in.txt"), delimited());
  EXPECT_EQ(r.error, rd::ERR_FIELDTOOLONG);
  EXPECT_EQ(r.records, 2u);
  EXPECT_EQ(r.tooLong, 1u);
  EXPECT_EQ(shownTexts(3), (std::vector<std::string>{"short", ""}));
  EXPECT_EQ(shownTexts(4), (std::vector<std::string>{"next", "one"}));
}

// The Import and Export commands: the text file dialog, the format dialog,
// then the records of the page shown; a file that cannot be read is the
// script's error naming it.
TEST_F(TextPortTest, TheCommandsAskForTheFileAndFormatThenMoveTheRecords) {
  write("in.txt", "Ada;London\r\n");
  PLCONTEXT* ctx = &rd::shell().ctx;
  char err[256];
  const std::string answers = "settext 1152 \"" + path("in.txt") + "\"\npress OK\nsettext 4206 \";\"\npress OK\n";
  ASSERT_TRUE(PlatformLoadInputScript(answers.c_str(), err, sizeof err)) << err;
  EXPECT_TRUE(IMPORTDEFAULT(ctx, 0, nullptr, 0));
  EXPECT_EQ(ctx->err.wClass, 0);
  ASSERT_EQ(pageCount(), 4);
  EXPECT_EQ(shownTexts(2), (std::vector<std::string>{"Ada", "London"}));

  const std::string out = "settext 1152 \"" + path("out.txt") + "\"\npress OK\npress 4203\nsettext 4205 \"3,2\"\npress OK\n";
  ASSERT_TRUE(PlatformLoadInputScript(out.c_str(), err, sizeof err)) << err;
  EXPECT_TRUE(EXPORTDEFAULT(ctx, 0, nullptr, 0));
  EXPECT_EQ(ctx->err.wClass, 0);
  EXPECT_EQ(readertest::readAll(path("out.txt")), "     \r\nAdaLo\r\n     \r\n");

  // Cancel in either dialog changes nothing.
  ASSERT_TRUE(PlatformLoadInputScript("press Cancel\n", err, sizeof err)) << err;
  EXPECT_TRUE(IMPORTDEFAULT(ctx, 0, nullptr, 0));
  ASSERT_TRUE(PlatformLoadInputScript(answers.substr(0, answers.find("settext 4206")).append("press Cancel\n").c_str(),
                                      err, sizeof err))
      << err;
  EXPECT_TRUE(IMPORTDEFAULT(ctx, 0, nullptr, 0));
  EXPECT_EQ(pageCount(), 4);
  EXPECT_EQ(ctx->err.wClass, 0);
}

TEST_F(TextPortTest, RunUsesTheReadersOpenTemplate) {
  ASSERT_TRUE(FindResource(rd::shell().hInstApp, MAKEINTRESOURCE(758), RT_DIALOG));
  static std::vector<std::string> started;
  started.clear();
  rd::setProgramStarter([](const char* const* argv, UINT) -> UINT {
    for (; *argv; ++argv) started.emplace_back(*argv);
    return 33;
  });
  write("tool", "");
  char err[256];
  const std::string answers = "settext 1152 \"" + path("tool") + "\"\npress OK\n";
  ASSERT_TRUE(PlatformLoadInputScript(answers.c_str(), err, sizeof err)) << err;
  EXPECT_TRUE(RUNDEFAULT(&rd::shell().ctx, 0, nullptr, 0));
  rd::setProgramStarter(nullptr);
  EXPECT_EQ(started, std::vector<std::string>{path("tool")});
  EXPECT_EQ(countLog("dialog \"Open\" result 1"), 1) << "the template's dialog";
  EXPECT_EQ(countLog("messagebox"), 0) << "a program's name without an extension is taken as it is";
}

}  // namespace

namespace {

// `import F` of scripts, without a format: the records of the file become
// pages on the page's background, tab-delimited, from files of the drive map.
TEST_F(TextPortTest, AScriptsImportAloneReadsRecords) {
  std::filesystem::create_directories(path("c"));
  writeProfile("[Drives]\r\nC=" + path("c") + "\r\n");
  ql::platform::dos::resetForTests();
  write("c/in.txt", "Ada\tLondon\r\nSolo\r\n");
  auto run = [](const std::string& text) {
    PLERRRESET();
    readertest::g_log.clear();
    bool ok = PLEXECUTETEXT(text.c_str(), 0, main()->vPage) != FALSE;
    for (const std::string& line : readertest::g_log)
      if (line.rfind("messagebox ", 0) == 0) return line;
    return ok ? std::string("ok") : std::string("failed");
  };
  EXPECT_EQ(run("import \"C:\\IN.TXT\""), "ok");
  ASSERT_EQ(pageCount(), 5);
  EXPECT_EQ(shownTexts(2), (std::vector<std::string>{"Ada", "London"}));
  EXPECT_EQ(shownTexts(3), (std::vector<std::string>{"Solo", ""}));
  // The refusals: a file that is not there, one outside the drives.
  EXPECT_EQ(run("import \"C:\\NONE.TXT\""),
            "messagebox \"Erreur\" \"Impossible d'ouvrir le fichier: C:\\\\NONE.TXT.\" style 0x2040");
  EXPECT_NE(run("import \"" + path("c/in.txt") + "\"").find("en dehors des lecteurs accessibles aux scripts"),
            std::string::npos);
  EXPECT_EQ(pageCount(), 5);
  PLERRRESET();
  ql::platform::dos::resetForTests();
}

}  // namespace
