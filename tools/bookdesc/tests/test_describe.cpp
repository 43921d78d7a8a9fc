// Descriptions printed from books: a book built, described and built again
// holds the same objects, properties, scripts and resources.
#include <nlohmann/json.hpp>

#include "bookdesc_fixture.h"
#include "store/msgids.h"

namespace {

using namespace bookdesctest;
using Json = nlohmann::ordered_json;

// The cases are packed together: logo.bmp is named by a resource, a paint object and a picture;
// the first and third pages share a background; the line's vertices run against the corner order
// of its bounds; and the polygon has vertices but no bounds. Changing an object's place here
// breaks the checks that find it by index.
constexpr const char* kBook = R"({
  "size": "6000,4000",
  "hotwordstyle": 2,
  "script": "to handle openBook\n  put \"été\" into x\nend",
  "resources": [ { "kind": "bitmap", "name": "Logo", "file": "logo.bmp" } ],
  "backgrounds": [
    { "name": "Plain", "rgbfill": "250,250,250", "skipnavigation": true,
      "objects": [ { "type": "Rectangle", "name": "Band", "bounds": "0,0,6000,300", "rgbfill": "0,0,255",
                     "pattern": 32, "linestyle": 5 } ] },
    { "name": "Other", "script": "to handle enterBackground\n  put 3 into z\nend" }
  ],
  "pages": [
    { "name": "First", "background": "Plain",
      "objects": [
        { "type": "RoundedRectangle", "name": "Box", "bounds": "720,720,2880,2160", "rgbstroke": "10,20,30",
          "script": "to handle buttonClick\n  go to next page\nend" },
        { "type": "Group", "name": "Pair", "objects": [
            { "type": "Curve", "bounds": "100,100,500,500" },
            { "type": "Arc", "name": "Bow", "bounds": "600,600,900,1200" } ] },
        { "type": "PaintObject", "bounds": "3000,3000,3500,3500", "image": "logo.bmp" },
        { "type": "Picture", "bounds": "4000,3000,4500,3500", "image": "logo.bmp" }
      ] },
    { "name": "Second", "background": "Other", "objects": [
        { "type": "AngledLine", "bounds": "0,0,10,900" },
        { "type": "Line", "bounds": "0,0,1000,1000", "vertices": "0,1000,1000,0" },
        { "type": "Polygon", "linestyle": 4, "vertices": "100,100,400,100,400,400,100,400" } ] },
    { "name": "Third", "background": "Plain" }
  ]
})";

// Compares two objects and, by recursion, the members of groups. The path in at grows at each
// level, as in "pages[0].objects[1].objects[0]", so a failure names the member that differs.
void expectSame(const ObjectFacts& a, const ObjectFacts& b, const std::string& at) {
  EXPECT_EQ(a.type, b.type) << at;
  EXPECT_EQ(a.name, b.name) << at;
  EXPECT_TRUE(sameRect(a.bounds, b.bounds)) << at;
  EXPECT_EQ(a.fill, b.fill) << at;
  EXPECT_EQ(a.stroke, b.stroke) << at;
  EXPECT_EQ(a.flags, b.flags) << at;
  EXPECT_EQ(a.script, b.script) << at;
  // Just the presence of an image is compared, not its number; the books' bitmaps are compared on
  // their own by the caller.
  EXPECT_EQ(a.image != 0, b.image != 0) << at;
  // ASSERT leaves this call when the counts differ, which keeps the loop from reading past the end
  // of b.members. The caller still goes on to the next object.
  ASSERT_EQ(a.members.size(), b.members.size()) << at;
  for (size_t i = 0; i < a.members.size(); ++i) expectSame(a.members[i], b.members[i], at + ".objects[" + std::to_string(i) + "]");
}

// Serves pages and backgrounds alike, and hands each of their objects to the overload above.
void expectSame(const LayerFacts& a, const LayerFacts& b, const std::string& at) {
  EXPECT_EQ(a.name, b.name) << at;
  EXPECT_EQ(a.script, b.script) << at;
  ASSERT_EQ(a.objects.size(), b.objects.size()) << at;
  for (size_t i = 0; i < a.objects.size(); ++i) expectSame(a.objects[i], b.objects[i], at + ".objects[" + std::to_string(i) + "]");
}

class DescribeTest : public DescTest {
 protected:
  // Describes a book into a folder of its own; the description is written there too.
  Json describe(const std::string& book, const std::string& folder, std::string* notes = nullptr) {
    std::filesystem::create_directories(path(folder));
    std::string json, n, error;
    EXPECT_TRUE(ql::bookdesc::describeBook(path(book), path(folder), &json, &n, &error)) << error;
    if (notes) *notes = n;
    write(folder + "/desc.json", json);
    return Json::parse(json);
  }
  // Builds from the desc.json that describe wrote, so image names in it are looked up beside it,
  // where describing put the files.
  bool rebuild(const std::string& folder, const std::string& out, std::string* error) {
    return ql::bookdesc::buildBookFile(path(folder + "/desc.json"), path(out), error);
  }
};

TEST_F(DescribeTest, ABookBuiltDescribedAndBuiltAgainIsTheSame) {
  writeAll(path("logo.bmp"), bmpBytes(3, 3, 0x102030));
  std::string error;
  ASSERT_TRUE(build(kBook, "one.qln", &error)) << error;
  const Json first = describe("one.qln", "d1");
  ASSERT_TRUE(rebuild("d1", "two.qln", &error)) << error;
  const Json second = describe("two.qln", "d2");
  // Comparing the descriptions alone would miss anything that describing leaves out both times, so
  // the facts read from the two stores are compared further down as well.
  EXPECT_EQ(first, second) << first.dump(2) << "\n---\n" << second.dump(2);
  // The bitmap went out as a file and came back as the same bytes.
  ASSERT_EQ(first["resources"].size(), 1u);
  // The file name is taken from the first description and used in both folders; this holds because
  // the two descriptions have just been compared as equal.
  const std::string file = first["resources"][0]["file"];
  EXPECT_EQ(readAll(path("d1/" + file)), readAll(path("d2/" + file)));
  EXPECT_EQ(first["resources"][0]["name"], "Logo");

  // What the store holds of the two books.
  BookFacts a = read("one.qln"), b = read("two.qln");
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.script, b.script);
  EXPECT_EQ(a.bitmaps, b.bitmaps) << "one bitmap, shared by the two pictures";
  // These are the backgrounds' names in page order, so a page moved to another background shows up
  // even if the layers themselves are equal.
  EXPECT_EQ(a.pageBackgrounds, b.pageBackgrounds);
  ASSERT_EQ(a.pages.size(), b.pages.size());
  for (size_t i = 0; i < a.pages.size(); ++i) expectSame(a.pages[i], b.pages[i], "pages[" + std::to_string(i) + "]");
  ASSERT_EQ(a.backgrounds.size(), b.backgrounds.size());
  for (size_t i = 0; i < a.backgrounds.size(); ++i)
    expectSame(a.backgrounds[i], b.backgrounds[i], "backgrounds[" + std::to_string(i) + "]");

  // And the description says what was built.
  EXPECT_EQ(first["size"], "6000,4000");
  // The number 2 in the source comes back as the string "2"; properties are described as text.
  EXPECT_EQ(first["hotwordstyle"], "2");
  EXPECT_EQ(first["script"], "to handle openBook\n  put \"été\" into x\nend") << "texts are UTF-8 in descriptions";
  const Json& box = first["pages"][0]["objects"][0];
  EXPECT_EQ(box["type"], "RoundedRectangle");
  EXPECT_EQ(box["bounds"], "720,720,2880,2160");
  // The source spells this key "rgbstroke", but the description writes "rgbStroke". Lookups in
  // Json are case-sensitive, so the checks must use the described spelling.
  EXPECT_EQ(box["rgbStroke"], "10,20,30");
  EXPECT_EQ(box["script"], "to handle buttonClick\n  go to next page\nend");
  const Json& band = first["backgrounds"][0]["objects"][0];
  EXPECT_EQ(band["pattern"], "32");
  EXPECT_EQ(band["linestyle"], "5");
  EXPECT_FALSE(band.contains("visible")) << "what a new object has anyway is left out";
  EXPECT_FALSE(box.contains("vertices"));
  EXPECT_EQ(first["backgrounds"][0]["skipnavigation"], "true");
  // The picture names the file that the resource was written to, which need not be called logo.bmp
  // as in the source.
  EXPECT_EQ(first["pages"][0]["objects"][2]["image"], file);
  EXPECT_EQ(first["pages"][1]["background"], "Other");
  const Json& line = first["pages"][1]["objects"][1];
  // Both diagonals of a square have the bounds 0,0,1000,1000; the vertices alone tell that this
  // one runs from 0,1000 up to 1000,0.
  EXPECT_EQ(line["vertices"], "0,1000,1000,0") << "a line keeps its direction";
  const Json& square = first["pages"][1]["objects"][2];
  EXPECT_EQ(square["vertices"], "100,100,400,100,400,400,100,400");
  // No bounds were given: x and y both run from 100 to 400 over the four vertices, which gives
  // 100,100,400,400.
  EXPECT_EQ(square["bounds"], "100,100,400,400") << "the vertices set the bounds (a 1-pixel pen keeps no inset)";
}

TEST_F(DescribeTest, UnnamedBackgroundsAreNamedForThePagesThatUseThem) {
  std::string error;
  ASSERT_TRUE(build(R"({"pages": [{"name": "One"}]})", "b.qln", &error)) << error;
  // A second page on a background of its own, unnamed, as the store makes it.
  {
    // The book is changed through the store itself, in a block of its own, so that it is saved and
    // closed before describe opens the same file.
    CDBSTATUS st = 0;
    CDBHANDLE c = CDBCREATEINSTANCE(&st, noNotify, 1, 0);
    ASSERT_TRUE(CDBFILEOPEN(&st, c, path("b.qln").c_str())) << int(st);
    CDBSELECTCLIENT(&st, c, 1);
    // The way to the open book in memory goes from the instance to its client state, from there to
    // the book entry, and then to the book that the message is sent to.
    BYTE* book = ql::store::bookEntryOf(ql::store::clientStateOf(ql::store::instanceOf(c)->hClientState)->hBookEntry)->lpBook;
    ASSERT_NE(OBJCALLMSGNEAR(&st, book, GOMSG_INSERTPAGE, 1, 0), 0u) << int(st);
    // Without the save the new page would exist in memory alone, and describe, which reads the
    // file, would still find one page.
    ASSERT_TRUE(CDBFILESAVE(&st, 1, c)) << int(st);
    CDBFILECLOSE(&st, c, TRUE);
    CDBDESTROYINSTANCE(&st, c);
  }
  std::string notes;
  const Json d = describe("b.qln", "d", &notes);
  ASSERT_EQ(d["backgrounds"].size(), 2u);
  EXPECT_FALSE(d["backgrounds"][0].contains("name"));
  EXPECT_FALSE(d["pages"][0].contains("background")) << "the first background is every page's by default";
  // A page refers to its background by name, so the second one must be given a name to be found
  // again. The name counts from 1 while the paths count from 0: backgrounds[1] becomes "Background
  // 2".
  EXPECT_EQ(d["backgrounds"][1]["name"], "Background 2");
  EXPECT_EQ(d["pages"][1]["background"], "Background 2");
  EXPECT_EQ(notes, "backgrounds[1]: has no name; described as \"Background 2\"\n");
  ASSERT_TRUE(rebuild("d", "c.qln", &error)) << error;
  BookFacts b = read("c.qln");
  // In the rebuilt book the made-up name is a real one held by the store, while the first
  // background is still unnamed.
  EXPECT_EQ(b.pageBackgrounds, (std::vector<std::string>{"", "Background 2"}));
}

// A group from a damaged book that names itself and one member three times
// is described once, with each of its own members once.
TEST_F(DescribeTest, ADamagedGroupIsDescribedOnce) {
  std::string error;
  ASSERT_TRUE(build(R"({"pages": [{"objects": [{"type": "Group", "name": "G", "objects": [
                          {"type": "Rectangle", "name": "A", "bounds": "0,0,10,10"},
                          {"type": "Ellipse", "name": "B", "bounds": "20,0,30,10"}]}]}]})",
                    "g.qln", &error))
      << error;
  {
    CDBSTATUS st = 0;
    CDBHANDLE c = CDBCREATEINSTANCE(&st, noNotify, 1, 0);
    ASSERT_TRUE(CDBFILEOPEN(&st, c, path("g.qln").c_str())) << int(st);
    CDBSELECTCLIENT(&st, c, 1);
    CDBBOOKENTRY* e = ql::store::bookEntryOf(ql::store::clientStateOf(ql::store::instanceOf(c)->hClientState)->hBookEntry);
    BYTE en[CHUNK_ENTRY];
    ASSERT_TRUE(ql::store::layerEntry(&st, e->lpBook, true, 0, en));
    auto* page = static_cast<BYTE*>(OBJLOCK(&st, e->hObjFile, ql::load32(en + 8)));
    // Objects in the page's block refer to each other by 16-bit offsets. Taking the page's own
    // offset from its pointer gives the start of the block, to which such offsets can be added.
    BYTE* base = page - LOWORD(OBJOPTOOH(&st, page));
    BYTE* list = ql::store::layerListOf(page);
    // The group is the page's one top-level object, so the first entry of the list leads to it.
    const WORD g = ql::load16(base + ql::load16(list + 12));
    BYTE* group = base + g;
    const WORD a = ql::load16(base + ql::load16(group + GROUP_MEMBERS));
    // The member list grows from two entries to five. The call takes the new size in the low word
    // and the old list's offset in the high word, and returns the offset to use from now on, which
    // is why it is stored back into the group below.
    const WORD h = OBJREALLOCNEAR(&st, group, MAKELONG(5 * GROUPENTRY_SIZE + 2, ql::load16(group + GROUP_MEMBERS)));
    ASSERT_NE(h, 0) << int(st);
    // The group names itself at 0 and 2 and member A at 1, 3 and 4. B is no longer named by any
    // entry, so it is not expected in the description.
    const WORD entries[] = {g, a, g, a, a};
    for (int i = 0; i < 5; ++i) ql::store16(base + h + i * GROUPENTRY_SIZE, entries[i]);
    ql::store16(group + GROUP_MEMBERS, h);
    // The count must agree with the new list; with the old count of 2 the last three entries would
    // go unread.
    ql::store16(group + GROUP_COUNT, 5);
    OBJTOUCH(group);
    OBJUNLOCK(&st, page);
    ASSERT_TRUE(CDBFILESAVE(&st, 1, c)) << int(st);
    CDBFILECLOSE(&st, c, TRUE);
    CDBDESTROYINSTANCE(&st, c);
  }
  std::string notes;
  const Json d = describe("g.qln", "d", &notes);
  const Json& objs = d["pages"][0]["objects"];
  ASSERT_EQ(objs.size(), 1u);
  // Of the five entries one is left: the two naming the group itself would make describing recurse
  // without end, and the two later ones for A are repeats.
  ASSERT_EQ(objs[0]["objects"].size(), 1u) << d.dump(2);
  EXPECT_EQ(objs[0]["objects"][0]["name"], "A");
  EXPECT_NE(notes.find("pages[0].objects[0].objects[0]: named again or not its group's own; left out"), std::string::npos)
      << notes;
}

TEST_F(DescribeTest, ABookThatCannotBeOpenedIsAnError) {
  std::string json, notes, error;
  // No book of this name was made, so opening fails; the message is searched for a part of its
  // wording, not compared whole.
  EXPECT_FALSE(ql::bookdesc::describeBook(path("missing.qln"), dir_, &json, &notes, &error));
  EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
}

}  // namespace
