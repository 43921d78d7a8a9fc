// Viewers in descriptions: built with their settings and scripts, the main
// viewer among them, described back so that a book round-trips, and bad
// viewer keys stopped at their path.
#include <nlohmann/json.hpp>

#include "bookdesc_fixture.h"
#include "render/viewer_class.h"
#include "store/named.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/pagelist.h"
#include "store/objref.h"
#include "store/propids.h"

namespace {

using namespace bookdesctest;
using Json = nlohmann::ordered_json;

// The viewers name page "Two" before the page list defines it, so the defaultpage check also
// covers a page given later in the description. "Plain" gives nothing but a name and shows what a
// viewer without settings or script looks like.
constexpr const char* kBook = R"({
  "caption": "Le livre",
  "viewers": [
    { "main": true, "captionbar": 3, "script": "to handle stateChanged\n  put 1 into x\nend" },
    { "name": "Palette", "caption": "Outils", "defaultpage": "Two", "autoshow": true, "hideondeactivate": true,
      "captionbar": 3, "borderstyle": 3, "style": 8, "defaulttype": 1, "defaultclientsize": "1440,720",
      "defaultposition": "360,180", "minimumsize": "100,50",
      "script": "to handle buttonClick\n  put 2 into y\nend" },
    { "name": "Plain" }
  ],
  "pages": [ { "name": "One" }, { "name": "Two" } ]
})";

// Notification callback that ignores its arguments and answers 0, for clients that have no use for
// notifications.
DWORD quiet(WORD, WORD, WORD, CDBNOTIFYPARAM*) { return 0; }

// What a book's viewers hold, through their class: name, settings, script length.
struct ViewerFacts {
  std::string name, caption, defaultpage;
  // One value per property id, in the order of the id list in viewersOf: index 2 is the caption
  // bar.
  std::vector<DWORD> words;
  bool hasScript = false;
  // Compares the texts, the settings and the script flag together, so that whole viewer lists can
  // be compared in one EXPECT_EQ.
  bool operator==(const ViewerFacts&) const = default;
};

// Reads the viewers from the saved file through a client of its own, which is gone again before
// the return. The tests can therefore open, merge or rebuild the same file afterwards.
std::vector<ViewerFacts> viewersOf(const std::string& file) {
  std::vector<ViewerFacts> out;
  CDBSTATUS st = 0;
  CDBINIT(&st);
  CDBHANDLE c = CDBCREATEINSTANCE(&st, quiet, 1, 0);
  EXPECT_TRUE(CDBFILEOPEN(&st, c, file.c_str())) << int(st);
  // The path from the client handle to the book: instance, client state, book entry, and there the
  // pointer to the book record.
  const WORD entry = ql::store::clientStateOf(ql::store::instanceOf(c)->hClientState)->hBookEntry;
  BYTE* book = ql::store::bookEntryOf(entry)->lpBook;
  for (WORD i = 0; i < ql::render::viewerCount(book); ++i) {
    // The settings are read through a reference made from the viewer's handle; each turn gives its
    // reference back with CDBDEREFVALUE before the next.
    DWORD ref = CDBCREATEVIEWERREF(&st, entry, CDBFIND_BYHANDLE, static_cast<OBJARG>(ql::render::viewerAt(book, i)));
    ViewerFacts f;
    char t[130] = {};
    CDBGETVALUE(&st, ref, GOPROP_NAME, reinterpret_cast<OBJARG>(t), sizeof t);
    f.name = t;
    CDBGETVALUE(&st, ref, GOPROP_CAPTION, reinterpret_cast<OBJARG>(t), sizeof t);
    f.caption = t;
    CDBGETVALUE(&st, ref, GOPROP_DEFAULTPAGE, reinterpret_cast<OBJARG>(t), sizeof t);
    f.defaultpage = t;
    // The expected vector in the round-trip test is written in this order, and words[2] is read by
    // position. An id added or moved here has to be added or moved there too.
    for (WORD id : {GOPROP_AUTOSHOW, GOPROP_HIDEONDEACTIVATE, GOPROP_CAPTIONBAR, GOPROP_BORDERSTYLE, GOPROP_STYLE,
                    GOPROP_DEFAULTTYPE, GOPROP_DEFAULTCLIENTSIZE, GOPROP_DEFAULTPOSITION, GOPROP_MINIMUMSIZE,
                    GOPROP_DEFAULTSTATE})
      f.words.push_back(CDBGETVALUE(&st, ref, id, 0, 0));
    CDBSCRIPTCOPY copy;
    // The length is looked at only when the script could be fetched. The copy is released after
    // that, so what is kept is the flag and not the script.
    f.hasScript = CDBGETVALUE(&st, ref, GOPROP_SCRIPT, reinterpret_cast<OBJARG>(&copy), 1) && copy.cbBlock > 0;
    ql::store::freeScriptCopy(&copy);
    CDBDEREFVALUE(ref);
    out.push_back(f);
  }
  CDBFILECLOSE(&st, c, TRUE);
  CDBDESTROYINSTANCE(&st, c);
  return out;
}

// Goes round once: build from text, read the facts, describe the book as JSON, build from that
// JSON and read the facts again. Equal facts at the end mean that neither the builder nor the
// describer lost one of the settings read by viewersOf.
TEST_F(DescTest, ViewersAreBuiltWithTheirSettingsAndScriptsAndDescribedTheSame) {
  std::string error;
  ASSERT_TRUE(build(kBook, "v.qln", &error)) << error;
  const std::vector<ViewerFacts> built = viewersOf(path("v.qln"));
  // Three and not four: the entry marked main sets up the book's main viewer and adds none beside
  // it.
  ASSERT_EQ(built.size(), 3u);
  EXPECT_EQ(built[0].caption, "Le livre") << "the main viewer holds the book's caption";
  EXPECT_EQ(built[0].words[2], 3u);
  EXPECT_TRUE(built[0].hasScript);
  const ViewerFacts& p = built[1];
  EXPECT_EQ(p.name, "Palette");
  EXPECT_EQ(p.caption, "Outils");
  EXPECT_EQ(p.defaultpage, "Two");
  // In the order of viewersOf: autoshow 1, hideondeactivate 1, captionbar 3, borderstyle 3, style
  // 8, defaulttype 1, the three pairs, and defaultstate 0, which the description leaves out. A
  // pair has its first number in the low word: "1440,720" is 720 * 65536 + 1440 = 47187360.
  EXPECT_EQ(p.words, (std::vector<DWORD>{1, 1, 3, 3, 8, 1, MAKELONG(1440, 720), MAKELONG(360, 180), MAKELONG(100, 50), 0}));
  EXPECT_TRUE(p.hasScript);
  EXPECT_EQ(built[2].name, "Plain");
  EXPECT_FALSE(built[2].hasScript);
  // Described and built again: the same viewers.
  std::filesystem::create_directories(path("d"));
  std::string json, notes;
  ASSERT_TRUE(ql::bookdesc::describeBook(path("v.qln"), path("d"), &json, &notes, &error)) << error;
  const Json d = Json::parse(json);
  ASSERT_TRUE(d.contains("viewers")) << json;
  EXPECT_EQ(d["viewers"].size(), 3u);
  // The packed pair has to come back in the "A,B" text that the builder reads, not as one number.
  EXPECT_EQ(d["viewers"][1]["defaultclientsize"], "1440,720");
  ASSERT_TRUE(build(json, "again.qln", &error)) << error << "\n" << json;
  EXPECT_EQ(viewersOf(path("again.qln")), built);
  // A book without viewers of its own describes none.
  ASSERT_TRUE(build(R"({"pages": [{}]})", "none.qln", &error)) << error;
  ASSERT_TRUE(ql::bookdesc::describeBook(path("none.qln"), path("d"), &json, &notes, &error)) << error;
  // The key is left out altogether; an empty list would fail here.
  EXPECT_FALSE(Json::parse(json).contains("viewers")) << json;
}

// Each message is matched as a prefix that starts with the path of the bad key, such as
// viewers[1].name. The autoshow case gives the path alone and so leaves the wording after it open.
// The two names "A" and "a" show that viewer names are compared without regard to case.
TEST_F(DescTest, BadViewerKeysStopTheBuildAtTheirPath) {
  struct Case {
    std::string json, message;
  } cases[] = {
      {R"({"viewers": {}, "pages": [{}]})", "viewers: expects a list of viewers"},
      {R"({"viewers": [1], "pages": [{}]})", "viewers[0]: expects a viewer"},
      {R"({"viewers": [{"name": "A"}, {"name": "a"}], "pages": [{}]})", "viewers[1].name: a second viewer named a"},
      {R"({"viewers": [{"main": true}, {"main": true}], "pages": [{}]})", "viewers[1].main: a book has one main viewer"},
      {R"({"viewers": [{"defaultclientsize": "12"}], "pages": [{}]})", "viewers[0].defaultclientsize: expects two numbers"},
      {R"({"viewers": [{"defaultposition": "1,-2"}], "pages": [{}]})", "viewers[0].defaultposition: expects two numbers"},
      {R"({"viewers": [{"fillcolor": "0,0,0"}], "pages": [{}]})", "viewers[0].fillcolor: a viewer has no property fillcolor"},
      {R"({"viewers": [{"autoshow": 3}], "pages": [{}]})", "viewers[0].autoshow: "},
      {R"({"viewers": [{"script": "to handle x\n"}], "pages": [{}]})", "viewers[0].script: does not compile"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(build(c.json, "bad.qln", &error)) << c.json;
    // rfind with position 0 can match at the start of the text and nowhere else, which makes it a
    // test for a prefix.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.json << "\n" << error;
    // A build that fails must leave no book behind. The cases share one file name, so a file left
    // by one would also fail those after it.
    EXPECT_FALSE(exists("bad.qln"));
  }
}


// A merge brings the other book's viewers (all but its main one, settings,
// texts and scripts alike), its book script when this book has none, and its
// user properties; a merge that fails takes them back with the rest.
constexpr const char* kOther = R"({
  "script": "to handle openBook\n  put 1 into x\nend",
  "viewers": [
    { "main": true, "name": "Theirs" },
    { "name": "Palette", "caption": "Outils", "defaultpage": "Two", "captionbar": 3,
      "script": "to handle buttonClick\n  put 2 into y\nend" },
    { "name": "Plain" }
  ],
  "pages": [ { "name": "One" }, { "name": "Two" } ]
})";

// Has no script, no page named like the other book's and no viewer named like them, so what the
// merge adds is easy to tell from what was here.
constexpr const char* kHome = R"({
  "viewers": [ { "main": true, "name": "Front" }, { "name": "Mine" } ],
  "pages": [ { "name": "Home" } ]
})";

// Holds one open client at a time: open fills client_ and entry_, and close ends that client. A
// second open without a close between them would lose the first handle.
class ViewerMergeTest : public DescTest {
 protected:
  // Opens `name` in a new client: its book record.
  BYTE* open(const std::string& name) {
    CDBSTATUS st = 0;
    client_ = CDBCREATEINSTANCE(&st, quiet, 1, 0);
    EXPECT_TRUE(CDBFILEOPEN(&st, client_, path(name).c_str())) << int(st);
    entry_ = ql::store::clientStateOf(ql::store::instanceOf(client_)->hClientState)->hBookEntry;
    return ql::store::bookEntryOf(entry_)->lpBook;
  }
  // Changes made through the book pointer reach the file by way of the save, so tests that edit a
  // book pass true, and one that just looks passes false.
  void close(bool save) {
    CDBSTATUS st = 0;
    if (save) {
      EXPECT_TRUE(CDBFILESAVE(&st, 1, client_)) << int(st);
    }
    CDBFILECLOSE(&st, client_, TRUE);
    CDBDESTROYINSTANCE(&st, client_);
  }
  // Gives an empty string when the property is missing, so a missing property and an empty value
  // look the same to the caller.
  static std::string userProp(BYTE* book, const char* name) {
    char back[32] = {};
    NAMEDVALUEREQ req{};
    req.lpName = name;
    req.lpData = back;
    req.cbData = sizeof back;
    CDBSTATUS st = 0;
    return CDBGETNAMEDVALUEDATA(&st, book, ql::load16(book + BOOK_USERPROPS), &req) ? std::string(back) : "";
  }
  static void setUserProp(BYTE* book, const char* name, const char* value) {
    NAMEDVALUEREQ req{};
    req.lpName = name;
    req.lpData = const_cast<char*>(value);
    // The terminating zero is stored with the value, since userProp reads the bytes back as a C
    // string: "mint" takes 5 bytes.
    req.cbData = static_cast<DWORD>(std::strlen(value) + 1);
    CDBSTATUS st = 0;
    // The result of the call goes back into the book record, because that is the word through
    // which userProp finds the properties. Without the OBJTOUCH below, the record would be changed
    // but not marked as such.
    ql::store16(book + BOOK_USERPROPS, CDBSETNAMEDVALUE(&st, book, ql::load16(book + BOOK_USERPROPS), &req));
    ASSERT_EQ(st, 0);
    OBJTOUCH(book);
  }
  CDBHANDLE client_ = 0;
  WORD entry_ = 0;
};

// The two books share the property "flavour" with different values, while "colour" is in the other
// book alone. One merge thus shows both that gaps are filled and that existing values win.
TEST_F(ViewerMergeTest, AMergeBringsViewersTheBookScriptAndUserProperties) {
  std::string error;
  ASSERT_TRUE(build(kOther, "other.qln", &error)) << error;
  ASSERT_TRUE(build(kHome, "home.qln", &error)) << error;
  {
    BYTE* other = open("other.qln");
    setUserProp(other, "flavour", "mint");
    setUserProp(other, "colour", "blue");
    close(true);
    BYTE* home = open("home.qln");
    setUserProp(home, "flavour", "lemon");  // this book's own value stays
    close(true);
  }
  const std::vector<ViewerFacts> theirs = viewersOf(path("other.qln"));
  const std::vector<ViewerFacts> before = viewersOf(path("home.qln"));
  ASSERT_EQ(theirs.size(), 3u);
  ASSERT_EQ(before.size(), 2u);
  // Taken after the properties were saved and the viewers read, so a later difference can come
  // only from the merge or what follows it.
  const auto otherBytes = readAll(path("other.qln"));

  BYTE* home = open("home.qln");
  CDBSTATUS st = 0;
  // The merge record holds a bare pointer into this string, which must therefore outlive the call.
  const std::string from = path("other.qln");
  CDBMERGERECORD rec{1, from.c_str(), nullptr};
  ASSERT_TRUE(CDBFILEMERGE(&st, client_, &rec)) << int(st);
  EXPECT_EQ(userProp(home, "colour"), "blue");
  EXPECT_EQ(userProp(home, "flavour"), "lemon");
  close(true);

  EXPECT_EQ(readAll(path("other.qln")), otherBytes) << "the other book is only read";
  const std::vector<ViewerFacts> after = viewersOf(path("home.qln"));
  // 2 + 3 - 1 = 4.
  ASSERT_EQ(after.size(), 4u) << "this book's two and the other's two that are not its main one";
  EXPECT_EQ(after[0], before[0]) << "this book's main viewer is its own";
  EXPECT_EQ(after[1], before[1]);
  // The new viewers follow this book's own, in the other book's order. The comparison includes
  // defaultpage, so "Two" must name a page here as well, although this book began with "Home"
  // alone.
  EXPECT_EQ(after[2], theirs[1]);
  EXPECT_EQ(after[3], theirs[2]);
  EXPECT_TRUE(after[2].hasScript);
  const BookFacts facts = read("home.qln");
  EXPECT_EQ(facts.script, read("other.qln").script) << "this book had no script: it took the other's";
  EXPECT_FALSE(facts.script.empty());
  // Every viewer has an idnumber of its own.
  home = open("home.qln");
  std::vector<DWORD> ids;
  for (WORD i = 0; i < ql::render::viewerCount(home); ++i)
    ids.push_back(ql::load32(ql::store::segmentBase(home) + ql::render::viewerAt(home, i) + 6));
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  close(false);
}

// The other book's script word names a shared script (held as resources) that
// the book does not hold: the merge fails after its viewers came, and takes
// them back.
TEST_F(ViewerMergeTest, AMergeThatFailsTakesItsViewersBack) {
  std::string error;
  ASSERT_TRUE(build(kOther, "other.qln", &error)) << error;
  ASSERT_TRUE(build(kHome, "home.qln", &error)) << error;
  {
    BYTE* other = open("other.qln");
    constexpr BYTE kSharedScript = 2;
    // Replaces the low two bits and keeps the other flags: 0x05 becomes 0x04 and then 0x06.
    other[BOOK_FLAGS1] = static_cast<BYTE>((other[BOOK_FLAGS1] & ~3) | kSharedScript);
    OBJTOUCH(other);
    close(true);
  }
  const std::vector<ViewerFacts> before = viewersOf(path("home.qln"));
  BYTE* home = open("home.qln");
  const WORD pages = ql::load16(home + BOOK_PAGECOUNT);
  CDBSTATUS st = 0;
  const std::string from = path("other.qln");
  CDBMERGERECORD rec{1, from.c_str(), nullptr};
  EXPECT_FALSE(CDBFILEMERGE(&st, client_, &rec));
  EXPECT_EQ(st, 54);
  // The counts and the script word are checked in the open book first. The save and the second
  // reading below then show that the file holds the old viewers too.
  EXPECT_EQ(ql::render::viewerCount(home), before.size());
  EXPECT_EQ(ql::load16(home + BOOK_PAGECOUNT), pages);
  EXPECT_EQ(ql::load16(home + BOOK_SCRIPT), 0);
  close(true);
  EXPECT_EQ(viewersOf(path("home.qln")), before);
}

}  // namespace
