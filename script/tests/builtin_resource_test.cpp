// The resource built-ins run by scripts against a real book: resources
// imported from files of the drive map, referred to by number and name,
// counted, listed, chosen in a dialog, handed out as handles, copied,
// replaced, exported and removed, with the errors of each; the book stays
// whole after every change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user.h"
#include "script/builtin_families.h"
#include "script/shell_hooks.h"
#include "script/tests/private_drives.h"
#include "script/tests/send_fixture.h"
#include "store/bookcheck.h"
#include "store/resmgr.h"
#include "tools/testdata/file_samples.h"
#include "store/objtext.h"
#include "values/resvalue.h"

namespace {

using fltsample::Bytes;

// The sample bitmap as the book keeps it: the size of its bits filled in.
Bytes storedDib24() {
  Bytes dib = fltsample::packedDib24();
  constexpr size_t kSizeImage = 20;
  ql::store32(dib.data() + kSizeImage, static_cast<DWORD>(dib.size() - 40));
  return dib;
}

class ResourceBuiltins : public sendtest::Sends {
 protected:
  void SetUp() override {
    Sends::SetUp();
    if (HasFatalFailure()) return;
    drives.start();
    ql::script::setShownLayer(bookRef_, 0, pageRef_);
    ctx.vCurPage = pageRef_;  // as the reader sets it: texts leave out this book
    const Bytes bmp = fltsample::bmpFile(fltsample::packedDib24());
    drives.write(drives.c() + "/pic.bmp", std::string(bmp.begin(), bmp.end()));
    const Bytes four = fltsample::bmpFile(fltsample::packedDib4());
    drives.write(drives.c() + "/four.bmp", std::string(four.begin(), four.end()));
    const Bytes ico = fltsample::iconFile();
    drives.write(drives.c() + "/globe.ico", std::string(ico.begin(), ico.end()));
    const Bytes cur = fltsample::iconFile(2);
    drives.write(drives.c() + "/hand.cur", std::string(cur.begin(), cur.end()));
    drives.write(drives.c() + "/junk.bmp", "not a bitmap at all");
  }
  void TearDown() override {
    ql::script::releaseResourceHandles();
    PlatformLoadInputScript("", nullptr, 0);
    ql::script::setShownLayer(0, 0, 0);
    ctx.vCurPage = VALUE_NULLREF;
    drives.stop();
    ql::store::resetResourcesForTesting();
    Sends::TearDown();
  }
  // Runs the body as a get handler of the page (commands alone answer 1):
  // the answer's text, or the first error as "class/code message".
  std::string run(const std::string& body) {
    const bool answers = body.find("return") != std::string::npos;
    script(page(), "to get probe\n" + body + (answers ? "" : "\nreturn 1") + "\nend\n");
    reports.clear();
    VALUE r = send("probe", PLSEND_GET, {}, pageRef_);
    if (!reports.empty())
      return std::to_string(reports[0].wClass) + "/" + std::to_string(reports[0].wCode) + " " + reports[0].message;
    return text(r);
  }
  void checkWhole() {
    std::vector<std::string> problems;
    CDBSTATUS st = 0;
    EXPECT_TRUE(ql::store::checkBook(&st, file(), problems)) << int(st) << " " << (problems.empty() ? "" : problems[0]);
  }
  WORD entry() const { return LOWORD(bookRef_); }

  scripttest::PrivateDrives drives;
};

TEST_F(ResourceBuiltins, ImportedResourcesAreFoundByNumberAndNameAndCounted) {
  EXPECT_EQ(run("import bitmap resource \"C:\\PIC.BMP\" as \"Sunset\"\n"
                "import bitmap resource \"C:\\four.bmp\"\n"
                "import cursor resource \"C:\\hand.cur\" as \"Globe\"\n"
                "return resourcecount(bitmap, this book) & \";\" & resourcecount(cursor, this book)"),
            "2;1");
  EXPECT_EQ(run("return bitmap id 100"), "bitmap id 100");
  EXPECT_EQ(run("return bitmap \"sunset\""), "bitmap id 100") << "names match without regard to case";
  EXPECT_EQ(run("return cursor \"Globe\" of this book"), "cursor id 100");
  EXPECT_EQ(run("return resourcelist(bitmap, this book)"), "bitmap id 100,bitmap id 101");
  // "icon" is a property word too; before `resource`, `id` or a name, and alone in the
  // resource functions, it is the type.
  EXPECT_EQ(run("import icon resource \"C:\\globe.ico\" as \"World\"\nreturn icon \"world\" & \";\" & icon id 100"),
            "icon id 100;icon id 100");
  EXPECT_EQ(run("return resourcecount(icon, this book) & \";\" & resourcelist(icon, this book)"), "1;icon id 100");
  EXPECT_EQ(run("return resourcecount(menubar, this book) & \";\" & resourcelist(menubar, this book)"), "0;");
  // A resource value travels as its text and reads back from it.
  EXPECT_EQ(run("put bitmap id 101 into r\nput r & \"\" into t\nremove resource t\n"
                "return resourcelist(bitmap, this book)"),
            "bitmap id 100");
  checkWhole();
  // Saved and opened again, the book has what the scripts left, by number and name.
  ASSERT_EQ(run("save as \"C:\\saved.qln\", true"), "1");
  CDBHANDLE again = newClient();
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBFILEOPEN(&st, again, (drives.c() + "/saved.qln").c_str())) << int(st);
  const WORD saved = entryOf(again);
  std::vector<std::string> problems;
  EXPECT_TRUE(ql::store::checkBook(&st, rec(saved).hObjFile, problems)) << (problems.empty() ? "" : problems[0]);
  EXPECT_EQ(RESMGRFINDRESOURCE(&st, rec(saved).hObjFile, RES_BITMAP, RESFIND_NAME, reinterpret_cast<OBJARG>("Sunset")), 100);
  EXPECT_EQ(RESMGRFINDRESOURCE(&st, rec(saved).hObjFile, RES_CURSOR, RESFIND_NAME, reinterpret_cast<OBJARG>("Globe")), 100);
  EXPECT_EQ(RESMGRFINDRESOURCE(&st, rec(saved).hObjFile, RES_BITMAP, RESFIND_NUMBER, 101), 0) << "removed before the save";
}

TEST_F(ResourceBuiltins, EachCommandAnswersItsErrors) {
  ASSERT_EQ(run("import bitmap resource \"C:\\pic.bmp\" as \"Sunset\""), "1");
  struct Case {
    const char* what;
    const char* body;
    const char* error;  // class/code and the start of the message
  };
  const Case cases[] = {
      {"no resource of that number", "return bitmap id 7", "4/8293 Référence de ressource non valide: \"bitmap id 7\""},
      {"no resource of that name", "return cursor \"Sunset\"", "4/8293 Référence de ressource non valide: \"cursor Sunset\""},
      {"a text that is no resource", "remove resource \"page 1\"", "4/8293 Référence de ressource non valide: \"page 1\""},
      {"a number that is no resource", "export resource 42 as \"C:\\x.bmp\"", "4/8293"},
      {"a file that is not there", "import bitmap resource \"C:\\none.bmp\"", "4/8400 "},
      {"a replacement file that is not there", "replace resource bitmap id 100 with \"C:\\none.bmp\"", "4/8400 "},
      {"a file the filter cannot read", "import bitmap resource \"C:\\junk.bmp\"", "2/157 "},
      {"a file outside the drive map", "import bitmap resource \"C:\\OUT\\secret.txt\"", "4/8402 "},
      {"an export outside the drive map", "export resource bitmap id 100 as \"/tmp/x.bmp\"", "4/8402 "},
      {"a replacement of another type", "import cursor resource \"C:\\hand.cur\"\nreplace resource bitmap id 100 with cursor id 100",
       "2/157 "},
      {"a copy into its own book", "copy resource bitmap id 100 to this book", "2/132 "},
      {"a book that is no book", "return resourcecount(bitmap, 12)", "3/"},
      {"a kind past the kinds", "return resourcecount(40, this book)", "2/157 "},
  };
  for (const Case& c : cases) {
    const std::string got = run(c.body);
    EXPECT_EQ(got.rfind(c.error, 0), 0u) << c.what << ": " << got;
  }
  EXPECT_EQ(run("return resourcecount(bitmap, this book)"), "1") << "nothing was added or removed by the failures";
  checkWhole();
}

TEST_F(ResourceBuiltins, ExportWritesWhatImportRead) {
  ASSERT_EQ(run("import bitmap resource \"C:\\pic.bmp\"\nexport resource bitmap id 100 as \"C:\\back.bmp\""),
            "1");
  const std::string back = scripttest::PrivateDrives::read(drives.c() + "/back.bmp");
  const Bytes want = fltsample::bmpFile(storedDib24());
  EXPECT_EQ(back, std::string(want.begin(), want.end()));
}

TEST_F(ResourceBuiltins, ReplaceTakesAFileOrAnotherResourceAndRemoveRespectsUses) {
  ASSERT_EQ(run("import bitmap resource \"C:\\pic.bmp\"\nimport bitmap resource \"C:\\four.bmp\""), "1");
  auto bits = [&](WORD number) {
    CDBSTATUS st = 0;
    HGLOBAL h = RESMGREXTRACT(&st, RES_BITMAP, number, entry());
    EXPECT_NE(h, 0) << int(st);
    const auto* p = static_cast<const BYTE*>(GlobalLock(h));
    const WORD bpp = p ? ql::load16(p + 14) : 0;
    GlobalUnlock(h);
    GlobalFree(h);
    return bpp;
  };
  ASSERT_EQ(bits(100), 24);
  EXPECT_EQ(run("replace resource bitmap id 100 with bitmap id 101"), "1");
  EXPECT_EQ(bits(100), 4);
  EXPECT_EQ(run("replace resource bitmap id 100 with \"C:\\pic.bmp\""), "1");
  EXPECT_EQ(bits(100), 24);
  // A text that names a resource is that resource, not a file.
  EXPECT_EQ(run("put \"bitmap id 101\" into s\nreplace resource bitmap id 100 with s"), "1");
  EXPECT_EQ(bits(100), 4);
  EXPECT_EQ(run("replace resource bitmap id 100 with \"bitmap id 7\"").rfind("4/8293", 0), 0u);
  // A resource some object uses cannot go.
  CDBSTATUS st = 0;
  RESMGRADDREF(&st, file(), RES_BITMAP, 101 + 1);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(run("remove resource bitmap id 101").rfind("2/44 ", 0), 0u);
  RESMGRRELEASE(&st, file(), RES_BITMAP, MAKELONG(0, 101 + 1));
  EXPECT_EQ(run("remove resource bitmap id 101\nreturn resourcelist(bitmap, this book)"), "bitmap id 100");
  checkWhole();
}

TEST_F(ResourceBuiltins, HandlesAreTheResourcesDataAndKeptOnePerResource) {
  ASSERT_EQ(run("import bitmap resource \"C:\\pic.bmp\""), "1");
  const std::string h1 = run("return ResourceHandle(bitmap id 100)");
  EXPECT_EQ(run("return ResourceHandle(\"bitmap id 100\")"), h1) << "asked again: the same block";
  const auto handle = static_cast<HGLOBAL>(std::stoul(h1));
  const Bytes dib = storedDib24();
  ASSERT_EQ(GlobalSize(handle) >= dib.size(), true);
  const auto* p = static_cast<const BYTE*>(GlobalLock(handle));
  EXPECT_EQ(std::string(p, p + dib.size()), std::string(dib.begin(), dib.end()));
  GlobalUnlock(handle);
  const std::string g = run("return GDIhandle(bitmap id 100)");
  BITMAP bm{};
  ASSERT_EQ(GetObject(static_cast<HGDIOBJ>(std::stoul(g)), sizeof bm, &bm), static_cast<int>(sizeof bm)) << g;
  EXPECT_EQ(bm.bmWidth, 3);
  EXPECT_EQ(bm.bmHeight, 2);
  // Removing the resource gives its handles back first.
  EXPECT_EQ(run("remove resource bitmap id 100"), "1");
  EXPECT_EQ(GlobalSize(handle), 0u) << "the block was freed";
  EXPECT_EQ(run("return ResourceHandle(bitmap id 100)").rfind("4/8293", 0), 0u);
}

TEST_F(ResourceBuiltins, CopyGoesToAnotherBookWithItsName) {
  ASSERT_EQ(run("import cursor resource \"C:\\hand.cur\" as \"Globe\""), "1");
  CDBHANDLE other = newClient();
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBFILENEW(&st, other, 9600, 7200)) << int(st);
  const DWORD otherBook = CDBMAKEBOOKREF(entryOf(other));
  ql::script::setRuntimeVariable(1, 0);
  VALUE book = 0;
  ASSERT_TRUE(VALUEFROMCDBVALUE(&ctx, &book, otherBook));
  script(page(), "to get probe b\ncopy resource cursor \"Globe\" to b\nreturn resourcelist(cursor, b)\nend\n");
  reports.clear();
  const VALUE r = send("probe", PLSEND_GET, {book}, pageRef_);
  ASSERT_TRUE(reports.empty()) << reports[0].message;
  EXPECT_EQ(text(r).rfind("cursor id 100 of ", 0), 0u) << text(r);
  char name[RES_NAME_MAX] = {};
  EXPECT_TRUE(RESMGRGETNAME(&st, name, RES_CURSOR, 100, entryOf(other)));
  EXPECT_STREQ(name, "Globe");
  CDBDEREFVALUE(otherBook);
}

TEST_F(ResourceBuiltins, ChooseResourceListsTheTypesAndAnswersTheOneChosen) {
  ASSERT_EQ(run("import bitmap resource \"C:\\pic.bmp\" as \"Sunset\"\nimport cursor resource \"C:\\hand.cur\""),
            "1");
  ASSERT_TRUE(PlatformLoadInputScript("select 101 \"cursor id 100\"\npress OK\n", nullptr, 0));
  EXPECT_EQ(run("return chooseresource(\"0,1\", this book)"), "cursor id 100");
  ASSERT_TRUE(PlatformLoadInputScript("select 101 \"bitmap id 100 Sunset\"\npress OK\n", nullptr, 0));
  EXPECT_EQ(run("return chooseresource(bitmap, this book)"), "bitmap id 100");
  ASSERT_TRUE(PlatformLoadInputScript("press Annuler\n", nullptr, 0));
  EXPECT_EQ(run("return chooseresource(bitmap, this book) is empty"), "true");
}

}  // namespace

namespace {

// The value kind itself: its text in and out of this book, its name, a copy
// in another frame, and its saved form.
TEST_F(ResourceBuiltins, ResourceValuesPrintNameCopyAndSave) {
  ASSERT_EQ(run("import bitmap resource \"C:\\pic.bmp\" as \"Sunset\"\nimport bitmap resource \"C:\\four.bmp\""), "1");
  VALUE sunset = 0, plain = 0, name = 0;
  ASSERT_TRUE(VALUENEWRESOURCE(&ctx, &sunset, entry(), RES_BITMAP, RESVALUE_BYNAME, reinterpret_cast<intptr_t>("SUNSET")));
  ASSERT_TRUE(VALUENEWRESOURCE(&ctx, &plain, entry(), RES_BITMAP, RESVALUE_BYNUMBER, 101));
  EXPECT_EQ(text(sunset), "bitmap id 100");
  ASSERT_TRUE(OBJECTNAME(&ctx, &name, sunset));
  EXPECT_EQ(text(name), "Sunset");
  ASSERT_TRUE(OBJECTNAME(&ctx, &name, plain));
  EXPECT_EQ(text(name), " id 101");
  // Outside this book the text names the book: an untitled one by the
  // untitled name, which reads back as no resource (never as one of the
  // book then current). Inside it the short text reads back to it.
  ctx.vCurPage = VALUE_NULLREF;
  const std::string untitled = text(plain);
  EXPECT_EQ(untitled, "bitmap id 101 of Livre \"(Sans titre)\"");
  ctx.vCurPage = pageRef_;
  VALUE source = 0, back = 0;
  ASSERT_TRUE(VALUENEWSTRING(&ctx, &source, untitled.c_str(), 0));
  EXPECT_FALSE(VALUEFROMSTRING(&ctx, VK_RESOURCE, &back, source));
  CDBRESETPLERR(&ctx);
  ASSERT_TRUE(VALUENEWSTRING(&ctx, &source, text(plain).c_str(), 0));
  ASSERT_TRUE(VALUEFROMSTRING(&ctx, VK_RESOURCE, &back, source));
  RESOURCEVALUE r{};
  ASSERT_TRUE(VALUERESOURCE(&ctx, back, &r));
  EXPECT_EQ(r.hBook, entry());
  EXPECT_EQ(r.wNumber, 101);
  // A copy in frame 0 names the same resource.
  VALUE copy = 0;
  ASSERT_TRUE(VALUECOPY(&ctx, VALUECOPY_OUTERMOST, &copy, plain));
  EXPECT_NE(copy, plain);
  EXPECT_EQ(text(copy), "bitmap id 101");
  // Saved as its text; loaded back as that text.
  BYTE buffer[64] = {};
  VALUESTREAM s{buffer, buffer + sizeof buffer};
  ASSERT_EQ(VALUESAVEDSIZE(&ctx, plain), 2u + 13u + 3u);
  ASSERT_TRUE(VALUESAVESTREAM(&ctx, plain, &s));
  VALUE loaded = VALUELOADSTREAM(&ctx, &s);
  EXPECT_EQ(text(loaded), "bitmap id 101");
  // What no resource is: a forged word, a text of another kind.
  EXPECT_FALSE(VALUERESOURCE(&ctx, MAKEVALUE(VK_RESOURCE, 0x10), &r));
  ASSERT_TRUE(VALUENEWSTRING(&ctx, &source, "page 1", 0));
  EXPECT_FALSE(VALUEFROMSTRING(&ctx, VK_RESOURCE, &back, source));
}

}  // namespace
