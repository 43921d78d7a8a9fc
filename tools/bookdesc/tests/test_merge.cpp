// Merging a book into another, both built from descriptions: the other
// book's pages (with their backgrounds, objects, scripts and named values)
// and resources arrive under new numbers, the other book stays as it was,
// and a merge that fails leaves the book as it was.
#include <cstring>
#include <functional>

#include "bookdesc_fixture.h"
#include "render/ole.h"
#include "store/arena.h"
#include "store/msgids.h"
#include "store/objstore_internal.h"
#include "store/bookfont.h"
#include "store/layerlist.h"
#include "store/named.h"
#include "store/resmgr.h"
#include "store/stream.h"
#include "store/transfer.h"

namespace {

using namespace bookdesctest;

constexpr const char* kTarget = R"({
  "size": "6000,4000",
  "backgrounds": [ { "name": "Home" } ],
  "pages": [ { "name": "Start", "background": "Home",
               "objects": [ { "type": "Rectangle", "name": "Mine", "bounds": "0,0,100,100" } ] } ]
})";

constexpr const char* kSource = R"({
  "size": "6000,4000",
  "resources": [ { "kind": "bitmap", "name": "Logo", "file": "logo.bmp" } ],
  "backgrounds": [
    { "name": "Plain", "script": "to handle enterBackground\n  put 3 into z\nend",
      "objects": [ { "type": "Rectangle", "name": "Band", "bounds": "0,0,6000,300", "rgbfill": "0,0,255" } ] }
  ],
  "pages": [
    { "name": "One", "background": "Plain", "script": "to handle openPage\n  put 1 into x\nend",
      "objects": [
        { "type": "RoundedRectangle", "name": "Box", "bounds": "720,720,2880,2160",
          "script": "to handle buttonClick\n  go to next page\nend" },
        { "type": "Group", "name": "Pair", "objects": [
            { "type": "Curve", "bounds": "100,100,500,500" },
            { "type": "Arc", "name": "Bow", "bounds": "600,600,900,1200" } ] } ] },
    { "name": "Two", "background": "Plain", "objects": [ { "type": "AngledLine", "bounds": "0,0,10,900" } ] }
  ]
})";

// A page whose picture a transfer stream cannot carry.
constexpr const char* kUncopiable = R"({
  "size": "6000,4000",
  "resources": [ { "kind": "bitmap", "name": "Other", "file": "logo.bmp" } ],
  "backgrounds": [ { "name": "Plain" } ],
  "pages": [
    { "name": "Fine", "background": "Plain" },
    { "name": "Framed", "background": "Plain",
      "objects": [ { "type": "Rectangle", "bounds": "0,0,500,500", "script": "to handle buttonClick\n  put 1 into x\nend" } ] }
  ]
})";

constexpr const char* kPictured = R"({
  "size": "6000,4000",
  "resources": [ { "kind": "bitmap", "name": "Other", "file": "logo.bmp" } ],
  "backgrounds": [ { "name": "Plain" } ],
  "pages": [
    { "name": "Framed", "background": "Plain",
      "objects": [ { "type": "Picture", "bounds": "0,0,500,500", "image": "logo.bmp" },
                   { "type": "PaintObject", "bounds": "0,0,50,50", "image": "logo.bmp" } ] }
  ]
})";

// The form book opened and selected: its first page locked, and that page's
// background locked with the ids of its two record fields.
struct OpenForm {
  CDBHANDLE c = 0;
  BYTE* book = nullptr;
  HOBJFILE file = 0;
  WORD pages = 0;
  BYTE* page = nullptr;
  OBJID background = 0;
  BYTE* bk = nullptr;
  OBJID fields[2] = {};
};

class MergeTest : public DescTest {
 protected:
  // Opens a book in a new client.
  CDBHANDLE open(const std::string& name) {
    CDBSTATUS st = 0;
    CDBHANDLE c = CDBCREATEINSTANCE(&st, noNotify, 1, 0);
    EXPECT_NE(c, 0);
    EXPECT_TRUE(CDBFILEOPEN(&st, c, path(name).c_str())) << int(st);
    return c;
  }
  static CDBBOOKENTRY& entryOf(CDBHANDLE c) {
    CDBSTATUS st = 0;
    CDBSELECTCLIENT(&st, c, 1);
    return *ql::store::bookEntryOf(ql::store::clientStateOf(ql::store::instanceOf(c)->hClientState)->hBookEntry);
  }
  static BYTE* lockPage(CDBHANDLE c, WORD index) {
    CDBSTATUS st = 0;
    BYTE e[CHUNK_ENTRY];
    EXPECT_TRUE(ql::store::layerEntry(&st, entryOf(c).lpBook, true, index, e));
    return static_cast<BYTE*>(OBJLOCK(&st, entryOf(c).hObjFile, ql::load32(e + 8)));
  }
  // The object at place `i` of a layer's drawing order, null past its end.
  static BYTE* objectAt(BYTE* layer, WORD i) {
    BYTE* base = ql::store::segmentBase(layer);
    const BYTE* list = ql::store::layerListOf(layer);
    if (!list || i >= ql::load16(list + 2)) return nullptr;
    return base + ql::load16(base + ql::load16(list + 12) + 2 * i);
  }
  // Builds the description as "form.qln" and opens it (OpenForm).
  void openForm(const std::string& description, OpenForm* f) {
    std::string error;
    ASSERT_TRUE(build(description, "form.qln", &error)) << error;
    f->c = open("form.qln");
    CDBSTATUS st = 0;
    ASSERT_TRUE(CDBSELECTCLIENT(&st, f->c, 1)) << int(st);
    f->book = entryOf(f->c).lpBook;
    f->file = entryOf(f->c).hObjFile;
    f->pages = ql::load16(f->book + BOOK_PAGECOUNT);
    f->page = lockPage(f->c, 0);
    ASSERT_NE(f->page, nullptr);
    f->background = ql::load32(f->page + PAGE_BKGND);
    f->bk = static_cast<BYTE*>(OBJLOCK(&st, f->file, f->background));
    ASSERT_NE(f->bk, nullptr) << int(st);
    ASSERT_TRUE(objectAt(f->bk, 0) && objectAt(f->bk, 1));
    f->fields[0] = ql::load32(objectAt(f->bk, 0));
    f->fields[1] = ql::load32(objectAt(f->bk, 1));
  }
  static void close(CDBHANDLE c) {
    CDBSTATUS st = 0;
    CDBFILECLOSE(&st, c, TRUE);
    CDBDESTROYINSTANCE(&st, c);
  }
  static NAMEDVALUEREQ raw(const char* name, void* data, DWORD size) {
    NAMEDVALUEREQ req{};
    req.lpName = name;
    req.lpData = data;
    req.cbData = size;
    return req;
  }
};

TEST_F(MergeTest, ABookMergedInTakesThePagesAndResourcesOfTheOtherWhichStaysAsItWas) {
  writeAll(path("logo.bmp"), bmpBytes(3, 3, 0x102030));
  std::string error;
  ASSERT_TRUE(build(kTarget, "target.qln", &error)) << error;
  ASSERT_TRUE(build(kSource, "source.qln", &error)) << error;
  // The source's first page keeps a named value.
  {
    CDBHANDLE c = open("source.qln");
    BYTE* page = lockPage(c, 0);
    ASSERT_NE(page, nullptr);
    char mint[] = "mint";
    NAMEDVALUEREQ req = raw("flavour", mint, sizeof mint);
    CDBSTATUS st = 0;
    WORD table = CDBSETNAMEDVALUE(&st, page, ql::load16(page + LAYER_NAMEDVALUES), &req);
    ASSERT_EQ(st, 0);
    // And a list of stored pictures, whose data items are this book's.
    BYTE pictures[8 + 53] = {3, 0};
    pictures[6] = 1;
    NAMEDVALUEREQ list = raw(":IMAGELIST", pictures, sizeof pictures);
    table = CDBSETNAMEDVALUE(&st, page, table, &list);
    ASSERT_EQ(st, 0);
    ql::store16(page + LAYER_NAMEDVALUES, table);
    OBJTOUCH(page);
    OBJUNLOCK(&st, page);
    ASSERT_TRUE(CDBFILESAVE(&st, 1, c)) << int(st);
    close(c);
  }
  const BookFacts source = read("source.qln");
  const auto sourceBytes = readAll(path("source.qln"));

  CDBHANDLE c = open("target.qln");
  CDBSTATUS st = 0;
  const std::string from = path("source.qln");
  CDBMERGERECORD rec{1, from.c_str(), nullptr};
  ASSERT_TRUE(CDBFILEMERGE(&st, c, &rec)) << int(st);
  // Page numbers come from this book.
  std::vector<DWORD> numbers;
  for (WORD i = 0; i < 3; ++i) {
    BYTE* page = lockPage(c, i);
    ASSERT_NE(page, nullptr);
    numbers.push_back(ql::load32(page + LAYER_IDNUMBER));
    OBJUNLOCK(&st, page);
  }
  EXPECT_EQ(numbers[1], numbers[0] + 1);
  EXPECT_EQ(numbers[2], numbers[0] + 2);
  ASSERT_TRUE(CDBFILESAVE(&st, 1, c)) << int(st);
  close(c);

  EXPECT_EQ(readAll(path("source.qln")), sourceBytes) << "the other book is only read";
  const BookFacts merged = read("target.qln");
  ASSERT_EQ(merged.pages.size(), 3u);
  EXPECT_EQ(merged.pages[0].name, "Start");
  for (size_t i = 0; i < 2; ++i) {
    const LayerFacts &got = merged.pages[i + 1], &want = source.pages[i];
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.script, want.script);
    EXPECT_NE(got.id, merged.pages[0].id);
    ASSERT_EQ(got.objects.size(), want.objects.size()) << got.name;
    for (size_t k = 0; k < want.objects.size(); ++k) {
      EXPECT_EQ(got.objects[k].type, want.objects[k].type);
      EXPECT_EQ(got.objects[k].name, want.objects[k].name);
      EXPECT_EQ(got.objects[k].script, want.objects[k].script);
      EXPECT_TRUE(sameRect(got.objects[k].bounds, want.objects[k].bounds));
      EXPECT_EQ(got.objects[k].members.size(), want.objects[k].members.size());
    }
  }
  EXPECT_EQ(merged.pageBackgrounds, (std::vector<std::string>{"Home", "Plain", "Plain"}))
      << "the two pages share one new background";
  ASSERT_EQ(merged.backgrounds.size(), 2u);
  EXPECT_EQ(merged.backgrounds[1].script, source.backgrounds[0].script);
  ASSERT_EQ(merged.backgrounds[1].objects.size(), 1u);
  EXPECT_EQ(merged.backgrounds[1].objects[0].fill, source.backgrounds[0].objects[0].fill);
  ASSERT_EQ(merged.bitmaps.size(), 1u);
  EXPECT_NE(merged.bitmaps[0].find(":Logo"), std::string::npos);
  // The named value came along.
  c = open("target.qln");
  BYTE* page = lockPage(c, 1);
  ASSERT_NE(page, nullptr);
  char back[16] = {};
  NAMEDVALUEREQ req = raw("flavour", back, sizeof back);
  EXPECT_TRUE(CDBGETNAMEDVALUEDATA(&st, page, ql::load16(page + LAYER_NAMEDVALUES), &req)) << int(st);
  EXPECT_STREQ(back, "mint");
  NAMEDVALUEREQ pictures = raw(":IMAGELIST", nullptr, 0xFFFFFFFFu);
  EXPECT_TRUE(CDBGETNAMEDVALUEDATA(&st, page, ql::load16(page + LAYER_NAMEDVALUES), &pictures)) << int(st);
  EXPECT_EQ(pictures.cbData, 0u) << "stored pictures name the other book's data items: they stay behind";
  OBJUNLOCK(&st, page);
  close(c);
}

TEST_F(MergeTest, AMergeThatFailsLeavesTheBookAsItWas) {
  writeAll(path("logo.bmp"), bmpBytes(3, 3, 0x102030));
  std::string error;
  ASSERT_TRUE(build(kTarget, "target.qln", &error)) << error;
  ASSERT_TRUE(build(kUncopiable, "framed.qln", &error)) << error;
  {
    // The rectangle's script word is made to name a shared script (held as
    // resources) that the book does not hold: the page cannot be copied.
    CDBHANDLE o = open("framed.qln");
    BYTE* page = lockPage(o, 1);
    ASSERT_NE(page, nullptr);
    BYTE* rect = objectAt(page, 0);
    ASSERT_NE(rect, nullptr);
    ASSERT_NE(ql::load16(rect + 11), 0) << "the rectangle has a script";
    rect[10] = static_cast<BYTE>((rect[10] & ~3) | 2);
    OBJTOUCH(page);
    CDBSTATUS st = 0;
    OBJUNLOCK(&st, page);
    ASSERT_TRUE(CDBFILESAVE(&st, 1, o)) << int(st);
    close(o);
  }
  const BookFacts before = read("target.qln");
  CDBHANDLE c = open("target.qln");
  CDBSTATUS st = 0;
  const std::string framed = path("framed.qln"), self = path("target.qln"), nowhere = path("nowhere.qln");
  CDBMERGERECORD rec{1, framed.c_str(), nullptr};
  EXPECT_FALSE(CDBFILEMERGE(&st, c, &rec));
  EXPECT_EQ(st, 54) << "the script names no resource of its book";
  EXPECT_EQ(ql::load16(entryOf(c).lpBook + BOOK_PAGECOUNT), 1);
  ASSERT_TRUE(CDBFILESAVEAS(&st, 1, c, path("after.qln").c_str(), FALSE, 0, FALSE, FALSE)) << int(st);
  close(c);
  const BookFacts after = read("after.qln");
  ASSERT_EQ(after.pages.size(), 1u);
  EXPECT_EQ(after.pages[0].name, before.pages[0].name);
  EXPECT_EQ(after.backgrounds.size(), before.backgrounds.size()) << "the background made for the page went with it";
  EXPECT_EQ(after.bitmaps, before.bitmaps) << "the resources copied are taken back";
  // A book cannot be merged into itself; a missing book is refused.
  c = open("target.qln");
  CDBMERGERECORD itself{1, self.c_str(), nullptr};
  EXPECT_FALSE(CDBFILEMERGE(&st, c, &itself));
  EXPECT_NE(st, 0);
  CDBMERGERECORD missing{1, nowhere.c_str(), nullptr};
  EXPECT_FALSE(CDBFILEMERGE(&st, c, &missing));
  EXPECT_NE(st, 0);
  close(c);
}

// A page copied within its own book goes onto its background, which is
// still there, instead of a copy of it.
TEST_F(MergeTest, APagePastedInItsOwnBookKeepsItsBackground) {
  writeAll(path("logo.bmp"), bmpBytes(3, 3, 0x102030));
  std::string error;
  ASSERT_TRUE(build(kSource, "source.qln", &error)) << error;
  CDBHANDLE c = open("source.qln");
  BYTE* book = entryOf(c).lpBook;
  const WORD pages = ql::load16(book + BOOK_PAGECOUNT), backgrounds = ql::load16(book + BOOK_BKGNDCOUNT);
  BYTE* page = lockPage(c, 0);
  ASSERT_NE(page, nullptr);
  const OBJID background = ql::load32(page + PAGE_BKGND);
  STREAMWRITER w{};
  ASSERT_TRUE(STREAMWRITEOPEN(&w));
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBWRITEOBJECT(&st, page, &w, 0)) << int(st);
  OBJUNLOCK(&st, page);
  HGLOBAL block = STREAMWRITECLOSE(&w);
  CDBPASTEPAGE paste{};
  paste.wPosition = pages;
  ASSERT_NE(
      OBJCALLMSGNEAR(&st, book, GOMSG_INSERTREADPAGE, reinterpret_cast<OBJARG>(&paste), static_cast<OBJARG>(block)), 0u)
      << int(st);
  GlobalFree(block);
  EXPECT_EQ(ql::load16(book + BOOK_PAGECOUNT), pages + 1);
  EXPECT_EQ(ql::load16(book + BOOK_BKGNDCOUNT), backgrounds);
  EXPECT_EQ(paste.idNewBackground, 0u);
  BYTE* copy = lockPage(c, pages);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(ql::load32(copy + PAGE_BKGND), background);
  OBJUNLOCK(&st, copy);
  close(c);
}

}  // namespace

namespace {
using namespace bookdesctest;

// Pictures travel with the resources that hold their data: merged in, each
// names this book's copy of its bitmap, made once by the merge.
TEST_F(MergeTest, PicturesMergedInNameTheCopiesOfTheirBitmaps) {
  writeAll(path("logo.bmp"), bmpBytes(3, 3, 0x102030));
  std::string error;
  ASSERT_TRUE(build(kTarget, "target.qln", &error)) << error;
  ASSERT_TRUE(build(kPictured, "pictured.qln", &error)) << error;
  const BookFacts source = read("pictured.qln");
  CDBHANDLE c = open("target.qln");
  CDBSTATUS st = 0;
  const std::string from = path("pictured.qln");
  CDBMERGERECORD rec{1, from.c_str(), nullptr};
  ASSERT_TRUE(CDBFILEMERGE(&st, c, &rec)) << int(st);
  BYTE* page = lockPage(c, 1);
  ASSERT_NE(page, nullptr);
  std::vector<WORD> numbers;
  ASSERT_NE(objectAt(page, 1), nullptr) << "the picture and the paint object";
  for (WORD i = 0; const BYTE* obj = objectAt(page, i); ++i) {
    const WORD stored = ql::load16(obj + 71);
    ASSERT_NE(stored, 0) << i;
    char name[RES_NAME_MAX] = {};
    EXPECT_TRUE(RESMGRGETNAME(&st, name, ql::load16(obj + 69), static_cast<WORD>(stored - 1), CDBFINDBOOKBYFILE(entryOf(c).hObjFile)))
        << "object " << i << " names a resource of this book";
    numbers.push_back(stored);
  }
  OBJUNLOCK(&st, page);
  ASSERT_TRUE(CDBFILESAVE(&st, 1, c)) << int(st);
  close(c);
  const BookFacts merged = read("target.qln");
  EXPECT_EQ(merged.bitmaps, source.bitmaps) << "each bitmap once";
  EXPECT_EQ(merged.pages.size(), 2u);
}
}  // namespace

namespace {
using namespace bookdesctest;

// The background "Form" of two record fields, "Name" and "Town".
constexpr const char* kFormBackground = R"({ "name": "Form",
      "objects": [ { "type": "RecordField", "name": "Name", "bounds": "0,0,3000,600" },
                   { "type": "RecordField", "name": "Town", "bounds": "0,700,3000,1300" } ] })";

// A book of one page on the background "Form"; `resources` is the book's
// "resources" member with its comma, or nothing.
std::string formBook(const std::string& resources = "") {
  return std::string(R"({ "size": "6000,4000", )") + resources + R"( "backgrounds": [ )" + kFormBackground +
         R"( ], "pages": [ { "name": "One", "background": "Form" } ] })";
}

// The page alone, as a copy writes it, without its own texts (no names, a
// count of 0): `w` is left open after the page's layer part, for the texts.
void writePageWithoutTexts(STREAMWRITER& w, BYTE* page) {
  CDBSTATUS st = 0;
  ASSERT_TRUE(STREAMWRITEOPEN(&w));
  ASSERT_TRUE(CDBWRITEOBJECT(&st, page, &w, 1)) << int(st);
  HGLOBAL plain = STREAMWRITECLOSE(&w);
  ASSERT_NE(plain, 0);
  STREAMREADER pr{};
  ASSERT_TRUE(STREAMREADOPEN(&pr, plain));
  const DWORD texts = pr.lLength - 6;
  ASSERT_EQ(ql::load32(pr.lpData + texts), 0u);
  ASSERT_EQ(ql::load16(pr.lpData + texts + 4), 0);
  ASSERT_TRUE(STREAMWRITEOPEN(&w));
  ASSERT_TRUE(STREAMWRITEBYTES(&w, pr.lpData + pr.lPos, texts - pr.lPos));
  STREAMREADCLOSE(&pr);
  GlobalFree(plain);
}

// The names of the texts of a page copied alone: the form's two record fields.
void writeFieldNames(STREAMWRITER& w, const OBJID (&fields)[2]) {
  BYTE rows[2 * 37] = {};
  ql::store32(rows, fields[0]);
  std::strcpy(reinterpret_cast<char*>(rows + 4), "Name");
  ql::store32(rows + 37, fields[1]);
  std::strcpy(reinterpret_cast<char*>(rows + 37 + 4), "Town");
  ASSERT_TRUE(STREAMWRITEBLOCK(&w, rows, sizeof rows));
}

// The font description the texts' runs carry: Serif, 240.
void serifDescription(BYTE (&desc)[FONTDESC_SIZE]) {
  std::memset(desc, 0, FONTDESC_SIZE);
  std::strcpy(reinterpret_cast<char*>(desc), "Serif");
  ql::store16(desc + 32, 240);
}

// A page item read at the end of the form's book fails as damaged (116),
// and the page it had begun goes again.
void expectPageReadFails(const OpenForm& f, HGLOBAL stream) {
  CDBSTATUS st = 0;
  CDBPASTEPAGE paste{};
  paste.wPosition = f.pages;
  paste.idBackground = f.background;
  paste.hFile = f.file;
  paste.lpBook = f.book;
  STREAMREADER r{};
  ASSERT_TRUE(STREAMREADOPEN(&r, stream));
  EXPECT_EQ(CDBREADPAGE(&st, &r, &paste), 0u);
  EXPECT_EQ(st, 116);
  STREAMREADCLOSE(&r);
  GlobalFree(stream);
  EXPECT_EQ(ql::load16(f.book + BOOK_PAGECOUNT), f.pages) << "the page went again";
}

// A page item whose first record-field text goes into the new page before
// the second turns out damaged: the read fails, the page goes, and the font
// use the first text's run took is given back once, not once by the read
// and again with the page's texts.
TEST_F(MergeTest, APageReadThatFailsAfterItsRecordTextsGivesTheirFontUsesBackOnce) {
  OpenForm f;
  ASSERT_NO_FATAL_FAILURE(openForm(formBook(), &f));
  CDBSTATUS st = 0;
  const OBJID (&fields)[2] = f.fields;
  OBJUNLOCK(&st, f.bk);

  // The page alone, its record texts replaced by two made here, which name
  // the background's two record fields.
  STREAMWRITER w{};
  ASSERT_NO_FATAL_FAILURE(writePageWithoutTexts(w, f.page));
  OBJUNLOCK(&st, f.page);
  ASSERT_NO_FATAL_FAILURE(writeFieldNames(w, fields));

  BYTE desc[FONTDESC_SIZE];
  serifDescription(desc);
  const WORD held = CDBADDBOOKFONT(&st, desc);  // the test's own use
  ASSERT_NE(held, 0) << int(st);
  const char text[] = "Ada";
  BYTE block[4 + 4] = {};
  ql::store16(block, 4);
  ql::store16(block + 2, 3);
  std::memcpy(block + 4, text, 3);
  ASSERT_TRUE(STREAMWRITEWORD(&w, 2));
  for (int i = 0; i < 2; ++i) {
    const DWORD at = w.lPos;
    ASSERT_TRUE(STREAMWRITELONG(&w, 0) && STREAMWRITEWORD(&w, 1) && STREAMWRITELONG(&w, fields[i]) &&
                STREAMWRITEWORD(&w, 3));
    // The second text's block says it holds more than it does.
    ql::store16(block, i == 0 ? 4 : 40);
    ASSERT_TRUE(STREAMWRITEBLOCK(&w, block, sizeof block));
    BYTE run[11] = {};
    ql::store16(run + 2, 5);  // a style of the stream: its description follows
    ASSERT_TRUE(STREAMWRITEWORD(&w, 1) && STREAMWRITEBYTES(&w, run, sizeof run) &&
                STREAMWRITEBYTES(&w, desc, FONTDESC_SIZE));
    ql::store32(w.lpData + at, w.lPos);
  }
  HGLOBAL stream = STREAMWRITECLOSE(&w);
  ASSERT_NE(stream, 0);
  expectPageReadFails(f, stream);
  EXPECT_EQ(CDBADDREFBOOKFONT(held), 2u) << "the test's use and this one: the read's uses all went back once";
  CDBRELEASEBOOKFONT(held);
  CDBRELEASEBOOKFONT(held);
  close(f.c);
}
}  // namespace

namespace {
using namespace bookdesctest;

const std::string kPicturedForm = formBook(R"("resources": [ { "kind": "bitmap", "name": "Logo", "file": "logo.bmp" } ],)");

// Record texts of a page copied alone, for the two record fields of a
// background: the fields named, then a text each of one character in a
// picture run of `bitmap` (style 5, its description following); the second
// text's block says it holds more than it does when `damaged`.
void writePictureTexts(STREAMWRITER& w, const OBJID (&fields)[2], HOBJFILE file, WORD bitmap, bool damaged) {
  CDBSTATUS st = 0;
  ASSERT_NO_FATAL_FAILURE(writeFieldNames(w, fields));
  BYTE desc[FONTDESC_SIZE];
  serifDescription(desc);
  ASSERT_TRUE(STREAMWRITEWORD(&w, 2));
  for (int i = 0; i < 2; ++i) {
    const DWORD at = w.lPos;
    ASSERT_TRUE(STREAMWRITELONG(&w, 0) && STREAMWRITEWORD(&w, 1) && STREAMWRITELONG(&w, fields[i]) &&
                STREAMWRITEWORD(&w, 1));
    BYTE block[4 + 2] = {};
    ql::store16(block, damaged && i == 1 ? 40 : 2);
    ql::store16(block + 2, 1);
    block[4] = 1;  // the placeholder of the picture
    ASSERT_TRUE(STREAMWRITEBLOCK(&w, block, sizeof block));
    BYTE run[11] = {};
    ql::store16(run + 2, 5);
    run[6] = 0x08;  // a picture run
    BYTE pic[18] = {};
    ql::store16(pic, RES_BITMAP);
    ql::store16(pic + 2, bitmap);
    ql::store16(pic + 10, 300);
    ql::store16(pic + 12, 200);
    ASSERT_TRUE(STREAMWRITEWORD(&w, 1) && STREAMWRITEBYTES(&w, run, sizeof run) &&
                STREAMWRITEBLOCK(&w, pic, sizeof pic));
    ASSERT_TRUE(CDBWRITERESREF(&st, &w, file, RES_BITMAP, bitmap, TRUE)) << int(st);
    ASSERT_TRUE(STREAMWRITEBYTES(&w, desc, FONTDESC_SIZE));
    ql::store32(w.lpData + at, w.lPos);
  }
}

// Record texts whose second turns out damaged after the first, holding a
// picture, went into the page: the read fails and takes back everything
// the first took: the bitmap's use, and (when the page stays) its place in
// the page's value table, which takes texts again.
TEST_F(MergeTest, AFailedRecordTextsReadTakesBackThePicturesAndTextsItPutIn) {
  writeAll(path("logo.bmp"), bmpBytes(3, 3, 0x102030));
  OpenForm f;
  ASSERT_NO_FATAL_FAILURE(openForm(kPicturedForm, &f));
  CDBSTATUS st = 0;
  BYTE* book = f.book;
  const HOBJFILE file = f.file;
  const WORD pages = f.pages;
  const OBJID background = f.background;
  BYTE* bk = f.bk;
  const OBJID (&fields)[2] = f.fields;
  const WORD bitmap = RESMGRFINDRESOURCE(&st, file, RES_BITMAP, RESFIND_NAME, reinterpret_cast<OBJARG>("Logo"));
  ASSERT_NE(bitmap, 0) << int(st);
  RESMGRADDREF(&st, file, RES_BITMAP, static_cast<WORD>(bitmap + 1));  // the test's own use, as a picture's
  const WORD entry = CDBFINDBOOKBYFILE(file);
  const DWORD uses = RESMGRGETREFCNT(&st, RES_BITMAP, bitmap, entry);

  // A whole page item: the page's layer part, then the texts.
  STREAMWRITER w{};
  ASSERT_NO_FATAL_FAILURE(writePageWithoutTexts(w, f.page));
  OBJUNLOCK(&st, f.page);
  writePictureTexts(w, fields, file, bitmap, true);
  HGLOBAL stream = STREAMWRITECLOSE(&w);
  ASSERT_NE(stream, 0);
  expectPageReadFails(f, stream);
  EXPECT_EQ(RESMGRGETREFCNT(&st, RES_BITMAP, bitmap, entry), uses) << "the picture's use went back with the page";

  // The texts alone, read into a page the book made: it stays, as it was.
  const OBJID made =
      static_cast<OBJID>(OBJCALLMSGNEAR(&st, book, GOMSG_INSERTPAGE, pages, static_cast<OBJARG>(background)));
  ASSERT_NE(made, 0u) << int(st);
  auto* copy = static_cast<BYTE*>(OBJLOCK(&st, file, made));
  ASSERT_NE(copy, nullptr) << int(st);
  for (const bool damaged : {true, false}) {
    SCOPED_TRACE(damaged ? "damaged" : "sound");
    ASSERT_TRUE(STREAMWRITEOPEN(&w));
    writePictureTexts(w, fields, file, bitmap, damaged);
    stream = STREAMWRITECLOSE(&w);
    ASSERT_NE(stream, 0);
    STREAMREADER r{};
    ASSERT_TRUE(STREAMREADOPEN(&r, stream));
    EXPECT_EQ(CDBREADRFTEXTS(&st, &r, copy, bk, 1), !damaged) << int(st);
    STREAMREADCLOSE(&r);
    GlobalFree(stream);
    const BYTE* base = ql::store::segmentBase(copy);
    ASSERT_NE(ql::load16(copy + PAGE_VALUES), 0) << "the page keeps its value table";
    EXPECT_EQ(ql::load16(base + ql::load16(copy + PAGE_VALUES)) & 0x7FFF, damaged ? 0 : 2);
    EXPECT_EQ(RESMGRGETREFCNT(&st, RES_BITMAP, bitmap, entry), uses + (damaged ? 0 : 2));
  }
  OBJUNLOCK(&st, copy);
  OBJUNLOCK(&st, bk);
  close(f.c);
}

const std::string kTwoForms = std::string(R"({
  "size": "6000,4000",
  "backgrounds": [ )") + kFormBackground + R"(,
    { "name": "Other", "objects": [ { "type": "Rectangle", "bounds": "0,0,10,10" },
                                    { "type": "RecordField", "name": "town", "bounds": "0,0,3000,600" },
                                    { "type": "RecordField", "name": "Name", "bounds": "0,700,3000,1300" } ] }
  ],
  "pages": [ { "name": "One", "background": "Form" }, { "name": "Two", "background": "Other" } ]
})";

// The record field a copied page's text goes to on another background: by
// name (without regard to case) when every name is there, else by id when
// every id is there, else by place among the record fields.
TEST_F(MergeTest, RecordFieldsAreMatchedByNameThenIdThenPlace) {
  std::string error;
  ASSERT_TRUE(build(kTwoForms, "forms.qln", &error)) << error;
  CDBHANDLE c = open("forms.qln");
  CDBSTATUS st = 0;
  auto fieldsOf = [&](WORD page) {
    BYTE* p = lockPage(c, page);
    auto* bk = static_cast<BYTE*>(OBJLOCK(&st, entryOf(c).hObjFile, ql::load32(p + PAGE_BKGND)));
    OBJUNLOCK(&st, p);
    return bk;
  };
  BYTE* form = fieldsOf(0);
  BYTE* other = fieldsOf(1);
  ASSERT_TRUE(form && other);
  auto idAt = [](BYTE* bk, WORD i) { return ql::load32(objectAt(bk, i)); };
  const OBJID name = idAt(form, 0), town = idAt(form, 1), otherTown = idAt(other, 1), otherName = idAt(other, 2);
  auto rows = [](std::initializer_list<std::pair<OBJID, const char*>> entries) {
    std::vector<BYTE> out(entries.size() * 37, 0);
    size_t i = 0;
    for (auto [id, n] : entries) {
      ql::store32(out.data() + 37 * i, id);
      std::strcpy(reinterpret_cast<char*>(out.data() + 37 * i + 4), n);
      ++i;
    }
    return out;
  };
  struct Case {
    const char* what;
    BYTE* background;
    std::vector<BYTE> rows;
    std::vector<OBJID> want;
  } cases[] = {
      {"names, in another order and case", other, rows({{name, "Name"}, {town, "Town"}}), {otherName, otherTown}},
      {"ids when a name is missing", form, rows({{town, "Gone"}, {name, "Name"}}), {town, name}},
      {"places when neither", other, rows({{1, "A"}, {2, "B"}, {3, "C"}}), {otherTown, otherName, 0}},
      {"an empty name names nothing", other, rows({{name, ""}}), {otherTown}},
  };
  for (const Case& k : cases) {
    const WORD n = static_cast<WORD>(k.rows.size() / 37);
    for (WORD i = 0; i < n; ++i)
      EXPECT_EQ(CDBMATCHRECFIELD(k.background, k.rows.data(), n, i), k.want[i]) << k.what << ", entry " << i;
    EXPECT_EQ(CDBMATCHRECFIELD(k.background, k.rows.data(), n, n), 0u) << k.what << ": past the table";
  }
  OBJUNLOCK(&st, form);
  OBJUNLOCK(&st, other);
  close(c);
}
}  // namespace

namespace {
using namespace bookdesctest;

// The steps of a page read by themselves: a page copied alone is laid over a
// page the book made, with its objects and script; its record texts (none)
// follow; a page part is no background's.
TEST_F(MergeTest, APagesLayerPartAndTextsReadByThemselves) {
  writeAll(path("logo.bmp"), bmpBytes(3, 3, 0x102030));
  std::string error;
  ASSERT_TRUE(build(kSource, "source.qln", &error)) << error;
  const BookFacts before = read("source.qln");
  CDBHANDLE c = open("source.qln");
  BYTE* book = entryOf(c).lpBook;
  CDBSTATUS st = 0;
  BYTE* page = lockPage(c, 0);
  ASSERT_NE(page, nullptr);
  const OBJID background = ql::load32(page + PAGE_BKGND);
  STREAMWRITER w{};
  ASSERT_TRUE(STREAMWRITEOPEN(&w));
  ASSERT_TRUE(CDBWRITEOBJECT(&st, page, &w, 1)) << int(st);
  OBJUNLOCK(&st, page);
  HGLOBAL block = STREAMWRITECLOSE(&w);
  const WORD pages = ql::load16(book + BOOK_PAGECOUNT);
  const OBJID made =
      static_cast<OBJID>(OBJCALLMSGNEAR(&st, book, GOMSG_INSERTPAGE, pages, static_cast<OBJARG>(background)));
  ASSERT_NE(made, 0u) << int(st);
  auto* copy = static_cast<BYTE*>(OBJLOCK(&st, entryOf(c).hObjFile, made));
  auto* bk = static_cast<BYTE*>(OBJLOCK(&st, entryOf(c).hObjFile, background));
  ASSERT_TRUE(copy && bk);
  STREAMREADER r{};
  ASSERT_TRUE(STREAMREADOPEN(&r, block));
  ASSERT_EQ(STREAMREADWORD(&st, &r), 1) << "the flag of a page alone";
  const DWORD layerAt = r.lPos;
  EXPECT_FALSE(CDBREADBKGND(&st, &r, copy)) << "a page is no background";
  EXPECT_EQ(st, 116);
  r.lPos = layerAt;
  EXPECT_FALSE(CDBREADBKGND(&st, &r, bk));
  EXPECT_EQ(st, 116) << "a page's part does not fit a background";
  r.lPos = layerAt;
  ASSERT_TRUE(CDBREADLAYER(&st, &r, copy)) << int(st);
  ASSERT_TRUE(CDBREADRFTEXTS(&st, &r, copy, bk, 1)) << int(st);
  EXPECT_EQ(r.lPos, r.lLength) << "the item was read to its end";
  STREAMREADCLOSE(&r);
  GlobalFree(block);
  EXPECT_EQ(ql::load32(copy + PAGE_BKGND), background) << "the page keeps the background the book gave it";
  OBJTOUCH(copy);
  OBJUNLOCK(&st, copy);
  OBJUNLOCK(&st, bk);
  ASSERT_TRUE(CDBFILESAVE(&st, 1, c)) << int(st);
  close(c);
  const BookFacts after = read("source.qln");
  ASSERT_EQ(after.pages.size(), before.pages.size() + 1);
  const LayerFacts &got = after.pages.back(), &want = before.pages[0];
  EXPECT_EQ(got.script, want.script);
  ASSERT_EQ(got.objects.size(), want.objects.size());
  for (size_t k = 0; k < want.objects.size(); ++k) EXPECT_EQ(got.objects[k].name, want.objects[k].name);
}
}  // namespace

namespace {
using namespace bookdesctest;

constexpr const char* kOleBook = R"({
  "size": "6000,4000",
  "backgrounds": [ { "name": "Plain" } ],
  "pages": [
    { "name": "Held", "background": "Plain",
      "objects": [ { "type": "OLE", "name": "Sun", "bounds": "100,100,1600,1600",
                     "ole": { "reference": "PBrush", "native": "native.bin", "picture": "sun.bmp" } } ] },
    { "name": "Empty", "background": "Plain" }
  ]
})";

constexpr WORD kOleReference = 43, kOleData = 45, kOleKind = 38;

class OleTransferTest : public MergeTest {
 protected:
  void SetUp() override {
    MergeTest::SetUp();
    for (int i = 0; i < 700; ++i) native_.push_back(static_cast<uint8_t>(i * 7 + 3));
    picture_ = bmpBytes(4, 3, 0x204060);
    writeAll(path("native.bin"), native_);
    writeAll(path("sun.bmp"), picture_);
    std::string error;
    ASSERT_TRUE(build(kOleBook, "ole.qln", &error)) << error;
  }
  // The native data and picture of the OLE record `obj`, as the drawing
  // code reads them; the picture is the BMP file without its file header.
  void expectCarried(BYTE* obj, const char* where) {
    CDBSTATUS st = 0;
    auto im = ql::render::ole::readRecord(&st, obj);
    ASSERT_TRUE(im) << where << ": status " << int(st);
    EXPECT_EQ(im->reference, "PBrush") << where;
    EXPECT_EQ(std::vector<uint8_t>(im->native.begin(), im->native.end()), native_) << where;
    EXPECT_EQ(std::vector<uint8_t>(im->presentation.begin(), im->presentation.end()),
              std::vector<uint8_t>(picture_.begin() + kBmpFileHeader, picture_.end()))
        << where;
  }
  // The stream of the first object of page 0 of the book `c`.
  HGLOBAL copyFirst(CDBHANDLE c) {
    CDBSTATUS st = 0;
    BYTE* page = lockPage(c, 0);
    EXPECT_NE(page, nullptr);
    BYTE* obj = objectAt(page, 0);
    EXPECT_EQ(ql::load16(obj - 2), 39);
    const WORD list[] = {1, static_cast<WORD>(obj - ql::store::segmentBase(obj))};
    HGLOBAL block = CDBWRITEOBJECTLIST(&st, page, list);
    EXPECT_NE(block, 0) << int(st);
    OBJUNLOCK(&st, page);
    return block;
  }
  // Reads `block` into `page`: the first object made, or null (status in *st).
  static BYTE* paste(BYTE* page, HGLOBAL block, CDBSTATUS* st) {
    HGLOBAL made = CDBREADOBJECTLIST(st, page, block);
    if (!made) return nullptr;
    const WORD h = static_cast<WORD*>(GlobalLock(made))[2];
    GlobalUnlock(made);
    GlobalFree(made);
    return ql::store::segmentBase(page) + h;
  }
  static constexpr size_t kBmpFileHeader = 14;
  std::vector<uint8_t> native_, picture_;
};

// Copied onto another page of its book and into another book, an OLE object
// brings its reference, native data and picture, in new near objects of the
// segment it lands in; a book merged in brings it too.
TEST_F(OleTransferTest, CopiedOntoAnotherPageAndIntoAnotherBookItKeepsItsDataAndPicture) {
  CDBHANDLE c = open("ole.qln");
  BYTE* original = objectAt(lockPage(c, 0), 0);
  ASSERT_NE(original, nullptr);
  expectCarried(original, "the original");
  HGLOBAL block = copyFirst(c);
  ASSERT_NE(block, 0);
  CDBSTATUS st = 0;
  BYTE* other = lockPage(c, 1);
  BYTE* copy = paste(other, block, &st);
  ASSERT_NE(copy, nullptr) << int(st);
  expectCarried(copy, "another page");
  EXPECT_EQ(ql::store::segmentBase(copy), ql::store::segmentBase(other));
  for (WORD at : {kOleReference, kOleData}) {
    const WORD link = ql::load16(copy + at);
    EXPECT_NE(link, 0);
    EXPECT_NE(ql::store::segmentBase(other) + link, ql::store::segmentBase(original) + ql::load16(original + at))
        << "the copy has links of its own";
  }

  std::string error;
  ASSERT_TRUE(build(kTarget, "target.qln", &error)) << error;
  CDBHANDLE t = open("target.qln");
  BYTE* there = lockPage(t, 0);
  BYTE* moved = paste(there, block, &st);
  ASSERT_NE(moved, nullptr) << int(st);
  expectCarried(moved, "another book");
  OBJUNLOCK(&st, there);
  close(t);
  GlobalFree(block);
  close(c);

  ASSERT_TRUE(build(kTarget, "merged.qln", &error)) << error;
  CDBHANDLE m = open("merged.qln");
  const std::string from = path("ole.qln");
  CDBMERGERECORD rec{1, from.c_str(), nullptr};
  ASSERT_TRUE(CDBFILEMERGE(&st, m, &rec)) << int(st);
  BYTE* merged = objectAt(lockPage(m, 1), 0);
  ASSERT_NE(merged, nullptr);
  expectCarried(merged, "a merged book");
  close(m);
}

// A stream cut anywhere in the OLE parts, or whose OLE parts are damaged, is
// refused, and the page's segment is left as it was.
TEST_F(OleTransferTest, CutOrDamagedStreamsAreRefusedAndLeaveNothingBehind) {
  CDBHANDLE c = open("ole.qln");
  HGLOBAL block = copyFirst(c);
  ASSERT_NE(block, 0);
  const auto* p = static_cast<const BYTE*>(GlobalLock(block));
  const std::vector<BYTE> whole(p, p + ql::load32(p));
  GlobalUnlock(block);
  // Places in the stream: the record block after the stream length, count
  // and type; the reference "PBrush" just before the data block item, which
  // is last (u32 item length, u32 N, native, u32 P, picture).
  const DWORD recordAt = 4 + 2 + 2 + 4;
  ASSERT_EQ(ql::load32(whole.data() + recordAt - 4), 61u);
  const DWORD pictureBytes = static_cast<DWORD>(picture_.size() - kBmpFileHeader);
  const DWORD blockBytes = 8 + static_cast<DWORD>(native_.size()) + pictureBytes;
  const DWORD dataItem = static_cast<DWORD>(whole.size()) - 4 - blockBytes;
  ASSERT_EQ(ql::load32(whole.data() + dataItem), blockBytes);
  const DWORD refItem = dataItem - 2 - 6;
  ASSERT_EQ(ql::load16(whole.data() + refItem), 6);
  const DWORD nativeAt = dataItem + 4, pictureAt = nativeAt + 4 + static_cast<DWORD>(native_.size());

  using Edit = std::function<void(std::vector<BYTE>&)>;
  auto cut = [](DWORD keep) -> Edit { return [keep](std::vector<BYTE>& b) { b.resize(keep); }; };
  auto put32 = [](DWORD at, DWORD v) -> Edit { return [at, v](std::vector<BYTE>& b) { ql::store32(b.data() + at, v); }; };
  auto put8 = [](DWORD at, BYTE v) -> Edit { return [at, v](std::vector<BYTE>& b) { b[at] = v; }; };
  struct Case {
    const char* what;
    Edit edit;
    CDBSTATUS want;
  };
  const Case cases[] = {
      {"cut in the reference", cut(refItem + 4), CDBSTATUS_STREAM_SHORT},
      {"cut before the data block", cut(dataItem + 2), CDBSTATUS_STREAM_SHORT},
      {"cut in the native data", cut(nativeAt + 100), CDBSTATUS_STREAM_SHORT},
      {"the picture's last byte missing", cut(static_cast<DWORD>(whole.size() - 1)), CDBSTATUS_STREAM_SHORT},
      {"native length past the block", put32(nativeAt, 0x10000), 116},
      {"picture length one short", put32(pictureAt, pictureBytes - 1), 116},
      {"a block shorter than its two lengths",
       [&](std::vector<BYTE>& b) {
         b.resize(dataItem + 4 + 6);
         ql::store32(b.data() + dataItem, 6);
       },
       116},
      {"a zero inside the reference", put8(refItem + 4, 0), 116},
      {"an unknown kind", put8(recordAt + kOleKind, 3), 116},
  };
  CDBSTATUS st = 0;
  BYTE* page = lockPage(c, 1);
  ql::store::LoadedSeg* seg = ql::store::segAt(page);
  for (const Case& k : cases) {
    std::vector<BYTE> bytes = whole;
    k.edit(bytes);
    ql::store32(bytes.data(), static_cast<DWORD>(bytes.size()));
    HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(b), bytes.data(), bytes.size());
    GlobalUnlock(b);
    // The bytes in use: the segment may grow while a read runs.
    auto used = [seg] { return seg->memSize() - ql::store::arena::freeBytes(seg->base); };
    const DWORD usedBefore = used();
    EXPECT_EQ(paste(page, b, &st), nullptr) << k.what;
    EXPECT_EQ(st, k.want) << k.what;
    EXPECT_EQ(used(), usedBefore) << k.what << ": nothing left behind";
    EXPECT_TRUE(ql::store::arena::verify(seg->base, seg->memSize())) << k.what;
    GlobalFree(b);
  }
  BYTE* sound = paste(page, block, &st);
  ASSERT_NE(sound, nullptr) << "the whole stream still reads: " << int(st);
  expectCarried(sound, "after the refusals");
  OBJUNLOCK(&st, page);
  GlobalFree(block);
  close(c);
}

}  // namespace
