// Books built from descriptions and read back through the store; bad
// descriptions and what they leave on disk.
#include "bookdesc_fixture.h"

namespace {

using namespace bookdesctest;

// One description with the main cases in it: type words in either case, bounds with swapped
// corners, a group inside a group, a page that names no background, and a picture whose file is
// also the resource Logo.
constexpr const char* kBook = R"({
  "size": "7200,4800",
  "script": "to handle openBook\n  put 1 into x\nend",
  "resources": [ { "kind": "bitmap", "name": "Logo", "file": "logo.bmp" } ],
  "backgrounds": [
    { "name": "Plain", "rgbfill": "250,250,250", "pattern": 254,
      "objects": [ { "type": "Rectangle", "name": "Band", "bounds": "0,0,7200,300", "rgbfill": "0,0,255" } ] },
    { "name": "Dark", "skipnavigation": true, "objects": [] }
  ],
  "pages": [
    { "name": "First", "background": "Plain",
      "script": "to handle enterPage\n  put 2 into y\nend",
      "objects": [
        { "type": "rectangle", "name": "Box", "bounds": "2880,2160,720,720",
          "rgbfill": "255,0,0", "rgbstroke": "0,0,0",
          "script": "to handle buttonClick\n  go to next page\nend" },
        { "type": "Ellipse", "name": "Sun", "bounds": "3000,720,4000,2000", "fillcolor": "0,50,100" },
        { "type": "Group", "name": "Pair", "objects": [
            { "type": "Line", "name": "Stick", "bounds": "100,100,500,500" },
            { "type": "Group", "name": "Inner", "objects": [
                { "type": "Polygon", "bounds": "600,600,900,1200", "rgbfill": "0,255,0" } ] } ] },
        { "type": "Picture", "name": "Photo", "bounds": "5000,3000,6000,4000", "image": "logo.bmp" }
      ] },
    { "name": "Second" },
    { "name": "Third", "background": "Dark",
      "objects": [ { "type": "Pie", "bounds": "0,0,1000,1000" } ] }
  ]
})";

// Builds kBook, checks the folder, then compares what the store reads back with the description,
// layer by layer.
TEST_F(DescTest, ABookIsBuiltWithItsPagesObjectsPropertiesScriptsAndResources) {
  // Has to exist before the build, because the resource and the picture both read it.
  writeAll(path("logo.bmp"), bmpBytes(4, 2, 0x336699));
  std::string error;
  // An assertion, since without a book nothing below can be read.
  ASSERT_TRUE(build(kBook, "book.qln", &error)) << error;
  EXPECT_EQ(strayFiles({"desc.json", "logo.bmp", "book.qln"}), std::vector<std::string>{})
      << "nothing is left beside the book";
  BookFacts b = read("book.qln");
  EXPECT_EQ(b.width, 7200);
  EXPECT_EQ(b.height, 4800);
  // The script returns character for character, line breaks and indentation included.
  EXPECT_EQ(b.script, "to handle openBook\n  put 1 into x\nend");
  // The sizes are asserted before the items are indexed, here and below; a wrong count then ends
  // the test instead of reading past the end.
  ASSERT_EQ(b.pages.size(), 3u);
  EXPECT_EQ(b.pages[0].name, "First");
  EXPECT_EQ(b.pages[1].name, "Second");
  EXPECT_EQ(b.pages[2].name, "Third");
  EXPECT_EQ(b.pageBackgrounds, (std::vector<std::string>{"Plain", "Plain", "Dark"}))
      << "a page without a background takes the first one";
  ASSERT_EQ(b.backgrounds.size(), 2u);
  // The Band drawn on Plain belongs to the background and is not counted among the objects of the
  // pages that use it.
  ASSERT_EQ(b.backgrounds[0].objects.size(), 1u);
  EXPECT_EQ(b.backgrounds[0].objects[0].name, "Band");
  // "0,0,255" is blue, which is the high byte of the three in 0x00BBGGRR.
  EXPECT_EQ(b.backgrounds[0].objects[0].fill, 0xFF0000u);
  EXPECT_EQ(b.pages[0].script, "to handle enterPage\n  put 2 into y\nend");

  const std::vector<ObjectFacts>& o = b.pages[0].objects;
  // Box, Sun, Pair and Photo. Stick, Inner and the polygon are reached only through the group.
  ASSERT_EQ(o.size(), 4u) << "group members are not in the page's drawing order";
  // 8 is the store's type for a rectangle, named here as "rectangle" in small letters.
  EXPECT_EQ(o[0].type, 8);
  EXPECT_EQ(o[0].name, "Box");
  // "2880,2160,720,720" gives the right bottom corner first; left and right, and top and bottom,
  // change places.
  EXPECT_TRUE(sameRect(o[0].bounds, RECT{720, 720, 2880, 2160})) << "bounds are normalised";
  EXPECT_EQ(o[0].fill, 0x0000FFu) << "red, green, blue: 0x00BBGGRR";
  EXPECT_EQ(o[0].script, "to handle buttonClick\n  go to next page\nend");
  EXPECT_EQ(o[1].type, 12);
  // The same red as Box has through rgbfill "255,0,0", so both colour forms end in one stored
  // value.
  EXPECT_EQ(o[1].fill, 0x0000FFu) << "fillcolor takes the language's colours: hue 0, lightness 50, saturation 100";
  EXPECT_EQ(o[2].type, OBJTYPE_GROUP);
  ASSERT_EQ(o[2].members.size(), 2u);
  EXPECT_EQ(o[2].members[0].name, "Stick");
  // The second member is the group Inner, whose own member is the polygon.
  ASSERT_EQ(o[2].members[1].members.size(), 1u);
  EXPECT_EQ(o[2].members[1].members[0].fill, 0x00FF00u);
  // Pair gives no bounds. Stick covers 100,100 to 500,500 and the polygon 600,600 to 900,1200,
  // which together make 100,100,900,1200.
  EXPECT_TRUE(sameRect(o[2].bounds, RECT{100, 100, 900, 1200})) << "a group spans its members";
  EXPECT_EQ(o[3].type, 25);
  // Two bitmaps here would mean that the picture had made its own copy of logo.bmp.
  ASSERT_EQ(b.bitmaps.size(), 1u) << "the picture's image is the resource made from the same file";
  // The part from the colon on is compared, so the test does not depend on the number the resource
  // got.
  EXPECT_EQ(b.bitmaps[0].substr(b.bitmaps[0].find(':')), ":Logo");
  // stoul stops at the colon, so "1:Logo" gives 1: the stored number that the picture must hold in
  // its low word.
  EXPECT_EQ(o[3].image, MAKELONG(std::stoul(b.bitmaps[0]), RES_BITMAP));
  ASSERT_EQ(b.pages[2].objects.size(), 1u);
  EXPECT_EQ(b.pages[2].objects[0].type, 18);
}

// The values are JSON numbers and booleans, not strings. They must act as the texts "12", "true"
// and "3" would.
TEST_F(DescTest, NumbersAndTruthValuesAreTakenAsTheirTexts) {
  std::string error;
  ASSERT_TRUE(build(R"({"pages": [{"name": 12, "skipnavigation": true, "storeimage": false,
                                   "objects": [{"type": "Rectangle", "bounds": "0,0,10,10", "pattern": 3,
                                                "linestyle": 4}]}]})",
                    "n.qln", &error))
      << error;
  BookFacts b = read("n.qln");
  ASSERT_EQ(b.pages.size(), 1u);
  EXPECT_EQ(b.pages[0].name, "12");
  // The layer keeps skip-navigation in its flag byte; the object its pattern and line style.
  CDBSTATUS st = 0;
  // Opened a second time because BookFacts holds neither the layer's flags nor an object's pattern
  // and line style. The page is found by the id that read() took.
  CDBHANDLE c = CDBCREATEINSTANCE(&st, noNotify, 1, 0);
  ASSERT_TRUE(CDBFILEOPEN(&st, c, path("n.qln").c_str()));
  CDBSELECTCLIENT(&st, c, 1);
  CDBBOOKENTRY* e = ql::store::bookEntryOf(ql::store::clientStateOf(ql::store::instanceOf(c)->hClientState)->hBookEntry);
  auto* page = static_cast<BYTE*>(OBJLOCK(&st, e->hObjFile, b.pages[0].id));
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page[LAYER_FLAGBYTE] & LAYER_SKIPNAV);
  // The same steps as in layerFacts: from the page to the start of its block, then through the
  // list to the first object.
  BYTE* base = page - LOWORD(OBJOPTOOH(&st, page));
  BYTE* list = ql::store::layerListOf(page);
  BYTE* rect = base + ql::load16(base + ql::load16(list + 12));
  // The class row of type 8, the rectangle, tells at which offsets its record keeps the pattern
  // and the line style.
  const GRAPHICCLASSROW* row = ql::render::graphicClassRow(8);
  EXPECT_EQ(rect[row->pattern], 3);
  EXPECT_EQ(rect[row->lineStyle], 4);
  // The lock is given back before the file is closed; rect and base point into the locked page and
  // are not used after this.
  OBJUNLOCK(&st, page);
  CDBFILECLOSE(&st, c, TRUE);
  CDBDESTROYINSTANCE(&st, c);
}

// One bad part in an otherwise good book: the build stops with the part's
// path and the message, and writes nothing.
TEST_F(DescTest, ABadDescriptionStopsWithItsPathAndWritesNothing) {
  // A good bitmap, so that the cases which name it fail for their own reason and not for a missing
  // file.
  writeAll(path("logo.bmp"), bmpBytes(2, 2, 0));
  // A file that can be read but is no bitmap: it lacks the "BM" at its start. This keeps its case
  // apart from the missing gone.bmp.
  writeAll(path("junk.bmp"), std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'b', 'm', 'p'});
  // what names the case in a failure, and message is the start of the expected error, with the
  // path of the bad part first.
  struct Case {
    const char* what;
    std::string json;
    std::string message;
  };
  // Puts the given object second, after a good rectangle, so the expected paths say objects[1] and
  // show that the index is counted.
  auto page = [](const std::string& objects) {
    return R"({"pages": [{"name": "A", "objects": [{"type": "Rectangle", "bounds": "0,0,10,10"}, )" + objects + "]}]}";
  };
  // Some messages stop early, such as those ending in ": " or "(status "; the rest of such an
  // error is left open. The others give the wording in full.
  const Case cases[] = {
      {"not JSON", R"({"pages": [)", "the description is not JSON: "},
      {"not an object", R"([1, 2])", "a description is a JSON object"},
      {"no pages", R"({"pages": []})", "pages: a book has at least one page"},
      {"unknown type", page(R"({"type": "Triangle"})"), "pages[0].objects[1].type: unknown object type Triangle"},
      {"no type", page(R"({"name": "x"})"), "pages[0].objects[1].type: an object needs its type"},
      {"an OLE object without a class", page(R"({"type": "OLE", "bounds": "0,0,10,10", "ole": {"kind": "linked"}})"),
       "pages[0].objects[1].ole.reference: names no class"},
      {"an OLE object's missing picture",
       page(R"({"type": "OLE", "bounds": "0,0,10,10", "ole": {"reference": "A", "picture": "none.bmp"}})"),
       "pages[0].objects[1].ole.picture: cannot read the file none.bmp"},
      {"an OLE object's unknown key",
       page(R"({"type": "OLE", "bounds": "0,0,10,10", "ole": {"reference": "A", "colour": 1}})"),
       "pages[0].objects[1].ole.colour: unknown key of an OLE object"},
      {"a hotword on a page", page(R"({"type": "Hotword"})"),
       "pages[0].objects[1].type: a Hotword belongs in a field's hotwords"},
      {"bad colour", page(R"({"type": "Ellipse", "fillcolor": "0,120,240"})"),
       "pages[0].objects[1].fillcolor: Ce n'est pas une couleur valide: 120."},
      {"bad red, green, blue", page(R"({"type": "Ellipse", "rgbfill": "300,0,0"})"),
       "pages[0].objects[1].rgbfill: Ce n'est pas une couleur valide: 300."},
      {"bad bounds", page(R"({"type": "Ellipse", "bounds": "1,2,three,4"})"), "pages[0].objects[1].bounds: "},
      {"unknown property", page(R"({"type": "Ellipse", "wobble": "1"})"),
       "pages[0].objects[1].wobble: unknown property wobble"},
      {"read-only property", page(R"({"type": "Ellipse", "idnumber": "4"})"),
       "pages[0].objects[1].idnumber: property idnumber cannot be set"},
      {"not a text", page(R"({"type": "Ellipse", "rgbfill": [1, 2, 3]})"),
       "pages[0].objects[1].rgbfill: expects a text, a number or true or false"},
      {"members of a rectangle", page(R"({"type": "Rectangle", "objects": []})"),
       "pages[0].objects[1].objects: a Rectangle holds no objects"},
      {"a second object of a type and name",
       R"({"pages": [{"objects": [{"type": "Rectangle", "name": "Box"},
                                  {"type": "Group", "objects": [{"type": "rectangle", "name": "BOX"}]}]}]})",
       "pages[0].objects[1].objects[0].name: a second Rectangle named BOX on this page or background"},
      {"a second page of a name", R"({"pages": [{"name": "A"}, {"name": "a"}]})",
       "pages[1].name: a second page named a"},
      {"a second background of a name", R"({"backgrounds": [{"name": "B"}, {"name": "B"}], "pages": [{}]})",
       "backgrounds[1].name: a second background named B"},
      {"unknown background", R"({"backgrounds": [{"name": "B"}], "pages": [{"background": "Nowhere"}]})",
       "pages[0].background: unknown background Nowhere"},
      {"a background no page uses", R"({"backgrounds": [{"name": "B"}, {"name": "C"}], "pages": [{}]})",
       "backgrounds[1]: no page uses this background (a background lives with its pages)"},
      {"compile error", page(R"({"type": "Ellipse", "script": "to handle buttonClick\n  put 1 +\nend"})"),
       "pages[0].objects[1].script: does not compile: Erreur de syntaxe. (message 1, line 2, column 10)"},
      {"compile error in a page", R"({"pages": [{}, {"script": "to handle\nend"}]})", "pages[1].script: does not compile: "},
      {"an image file missing", page(R"({"type": "Picture", "image": "gone.bmp"})"),
       "pages[0].objects[1].image: cannot read the file gone.bmp"},
      {"an image that is no bitmap", page(R"({"type": "Picture", "image": "junk.bmp"})"),
       "pages[0].objects[1].image: the bitmap junk.bmp cannot be read (status "},
      {"an image on a rectangle", page(R"({"type": "Rectangle", "image": "logo.bmp"})"),
       "pages[0].objects[1].image: unknown property image"},
      {"a resource of an unknown kind", R"({"resources": [{"kind": "sound", "file": "logo.bmp"}], "pages": [{}]})",
       "resources[0].kind: unknown resource kind sound"},
      {"a resource without a file", R"({"resources": [{"kind": "bitmap"}], "pages": [{}]})",
       "resources[0].file: a resource needs its file"},
      {"two resources of a name",
       R"({"resources": [{"kind": "bitmap", "name": "L", "file": "logo.bmp"},
                         {"kind": "bitmap", "name": "l", "file": "logo.bmp"}], "pages": [{}]})",
       "resources[1].name: a second bitmap named l"},
      {"a bad page size", R"({"size": "0,100", "pages": [{}]})", "size: a page has a width and a height above 0"},
      {"a property of the book no class sets", R"({"hotwordcolor": "x", "pages": [{}]})", "hotwordcolor: "},
  };
  // Seventeen groups are wrapped around one rectangle from the inside out, one more than the 16
  // allowed.
  std::string deep = R"({"type": "Rectangle"})";
  for (int i = 0; i < 17; ++i) deep = R"({"type": "Group", "objects": [)" + deep + "]}";
  std::string deepPath = "pages[0].objects[0]";
  // The path starts at the outermost group, so 16 steps further in lead to the seventeenth group.
  // The error must name that group and not the rectangle inside it.
  for (int i = 0; i < 16; ++i) deepPath += ".objects[0]";
  // The fixed cases are copied into a vector because the deep case is put together at run time.
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({"groups 17 deep", R"({"pages": [{"objects": [)" + deep + "]}]}", deepPath + ": groups lie at most 16 deep"});
  // All checks in the loop are EXPECT, so one wrong case does not hide the ones after it.
  for (const Case& c : all) {
    std::string error;
    EXPECT_FALSE(build(c.json, "bad.qln", &error)) << c.what;
    // Compares only as many characters as the case gives. An error shorter than that is compared
    // whole and fails.
    EXPECT_EQ(error.substr(0, c.message.size()), c.message) << c.what;
    EXPECT_FALSE(exists("bad.qln")) << c.what;
    // Finds any file the stopped build left under another name; the check above covers just
    // bad.qln.
    EXPECT_EQ(strayFiles({"desc.json", "logo.bmp", "junk.bmp"}), std::vector<std::string>{}) << c.what;
  }
}

// A failed build comes first and must leave the old file alone; a good build to the same name must
// then replace it.
TEST_F(DescTest, AnExistingBookIsReplacedOnlyByASuccessfulBuild) {
  // Three bytes that are no book. They serve only to tell whether the file was touched.
  const std::vector<uint8_t> old{'o', 'l', 'd'};
  writeAll(path("out.qln"), old);
  std::string error;
  // The unknown type stops this build, although the name it would write to is already taken.
  EXPECT_FALSE(build(R"({"pages": [{"objects": [{"type": "Nothing"}]}]})", "out.qln", &error));
  EXPECT_EQ(readAll(path("out.qln")), old);
  ASSERT_TRUE(build(R"({"pages": [{"name": "Only"}]})", "out.qln", &error)) << error;
  // Different bytes show that the file was replaced; the read below shows that it is now a whole
  // book.
  EXPECT_NE(readAll(path("out.qln")), old);
  // at() throws when there are no pages, which fails the test where an index would read past the
  // end.
  EXPECT_EQ(read("out.qln").pages.at(0).name, "Only");
  // Replacing the old book must not leave a second copy of it in the folder.
  EXPECT_EQ(strayFiles({"desc.json", "out.qln"}), std::vector<std::string>{});
}

}  // namespace
