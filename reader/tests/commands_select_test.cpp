// The selection and view commands as a menu choice carries them out when
// no script takes them: Group and Ungroup (telling the group Make and
// Destroy), Duplicate, the Align commands (telling the objects Moved),
// Select Page, Background and Foreground, Draw Direct and Show Hotwords,
// Cut and Clear without a selection; and a selection operation the store
// refuses, reported as a script error.
#include "reader/tests/editing_fixture.h"

#include <string>

#include "reader/commands.h"
#include "reader/libtext.h"
#include "render/focus.h"
#include "render/gobject.h"
#include "render/group.h"
#include "script/sysprops.h"
#include "store/propids.h"
#include "text/hotwords.h"
#include "tools/bookdesc/bookdesc.h"

namespace {

using editingtest::EditingTest;
using ql::render::GraphicObjectView;

// Command numbers as MENUCOMMAND takes them. They are separate from the property numbers below:
// command 51 flips setting 97, and command 88 flips setting 21.
constexpr WORD kGroup = 100, kUngroup = 104, kSelectPage = 139, kDuplicate = 159, kAlignLeft = 189,
               kAlignTop = 191, kBackground = 78, kForeground = 82, kShowHotWords = 88, kDrawDirect = 51;
constexpr WORD kSysHotwordsShown = 21, kSysDrawDirect = 97;

// The page counts what its objects are told, in syserror: one letter each.
class SelectionCommandsTest : public EditingTest {
 protected:
  // Each handler appends its letter instead of replacing the text, so syserror keeps both the
  // number and the order of the messages: two objects told Moved read as "VV".
  std::string pageScript() const override {
    return "to handle make\n  set syserror to syserror & \"M\"\nend\n"
           "to handle moved\n  set syserror to syserror & \"V\"\nend\n"
           "to handle destroy\n  set syserror to syserror & \"D\"\nend\n";
  }
  // Answers what MENUCOMMAND answered, but pumps the messages first, so that a test looks at the
  // state after the queued work is done. True does not mean that something changed: Ungroup on a
  // plain rectangle answers true as well.
  bool command(WORD id) {
    const BOOL ok = MENUCOMMAND(id, main(), FALSE);
    pump();
    return ok != FALSE;
  }
  // The fallback text keeps a failed evaluation apart from an empty syserror, which here means
  // that nothing was told.
  static std::string told() { return ql::reader::evaluateText("syserror", 64).value_or("<fails>"); }
  // Goes right before the command under test. The letters add up, so without it the "D" of an
  // ungrouping would read "MD" after the grouping before it.
  static void forget() { XDLLEXECUTE(0, "set syserror to empty"); }
  std::vector<WORD> selection() { return ql::render::selectionOf(instance_); }
  // Objects are held as 16-bit offsets and looked up from base() at each call, so no test keeps a
  // record's pointer across a command.
  SHORT left(WORD off) { return GraphicObjectView::of(base() + off).bounds()->left; }
  SHORT top(WORD off) { return GraphicObjectView::of(base() + off).bounds()->top; }
};

TEST_F(SelectionCommandsTest, GroupAndUngroupTellTheGroupAndSelectWhatIsLeft) {
  const WORD a = rectangle(20, 20, 80, 60), b = rectangle(120, 20, 180, 60);
  select(SEL_ADD, a);
  select(SEL_ADD, b);
  forget();
  ASSERT_TRUE(command(kGroup));
  // Has to stop the test on failure, since the next line takes the first item of the selection.
  ASSERT_EQ(selection().size(), 1u);
  const WORD group = selection()[0];
  EXPECT_EQ(GraphicObjectView::of(base() + group).type(), GROUP_TYPE);
  EXPECT_EQ(GraphicObjectView::of(base() + a).parent(), group);
  EXPECT_EQ(told(), "M") << "the new group is told Make";

  // Group with one object selected ungroups it.
  forget();
  ASSERT_TRUE(command(kGroup));
  EXPECT_EQ(told(), "D");
  EXPECT_EQ(selection().size(), 2u) << "the members are selected";
  EXPECT_NE(GraphicObjectView::of(base() + a).parent(), group);

  // Ungroup of something that is no group does nothing.
  select(SEL_NONE);
  select(SEL_ADD, a);
  forget();
  ASSERT_TRUE(command(kUngroup));
  EXPECT_EQ(told(), "");
  EXPECT_EQ(selection(), std::vector<WORD>{a});
}

TEST_F(SelectionCommandsTest, DuplicateAndAlign) {
  const WORD a = rectangle(20, 20, 80, 60), b = rectangle(120, 40, 180, 80);
  select(SEL_ADD, a);
  select(SEL_ADD, b);
  forget();
  // The left edges start at 20 and 120, the top edges at 20 and 40. The checks compare the two
  // objects with each other and so do not fix which edge the command lines them up on.
  ASSERT_TRUE(command(kAlignLeft));
  EXPECT_EQ(left(a), left(b));
  EXPECT_EQ(told(), "VV") << "each aligned object is told Moved";
  forget();
  ASSERT_TRUE(command(kAlignTop));
  EXPECT_EQ(top(a), top(b));

  select(SEL_NONE);
  select(SEL_ADD, a);
  const size_t before = ql::render::sel::drawingOrder(layer()).size();
  forget();
  ASSERT_TRUE(command(kDuplicate));
  EXPECT_EQ(ql::render::sel::drawingOrder(layer()).size(), before + 1);
  // One selected object that is not the original shows that the copy replaces the original in the
  // selection instead of joining it.
  ASSERT_EQ(selection().size(), 1u);
  EXPECT_NE(selection()[0], a) << "the copy is selected";
  EXPECT_EQ(told(), "M");
}

TEST_F(SelectionCommandsTest, SelectPageLayersAndFlags) {
  ASSERT_TRUE(command(kSelectPage));
  EXPECT_EQ(ql::render::selectionFlags(instance_) & 1, 1);

  // Background comes first and Foreground second, so the page is showing again when the rectangle
  // is drawn below.
  ASSERT_TRUE(command(kBackground));
  EXPECT_EQ(main()->fOnPage, 0) << "the background is shown";
  ASSERT_TRUE(command(kForeground));
  EXPECT_EQ(main()->fOnPage, 1);

  // Draw Direct toggles the selected objects' property, else the reader's flag.
  const WORD a = rectangle(20, 20, 80, 60);
  select(SEL_NONE);
  select(SEL_ADD, a);
  CDBSTATUS st = 0;
  const DWORD was = OBJEXPORTMSGNEAR(&st, base() + a, GOPROP_DRAWDIRECT, 0, 0, OBJMODE_GET);
  // The property was just read with OBJMODE_GET. The send mode is set to messages before the
  // command, so that it starts in that mode whatever the read left behind.
  ql::store::setSendMode(OBJMODE_MESSAGE);
  ASSERT_TRUE(command(kDrawDirect));
  // Both sides are reduced to true or false, so any nonzero value counts as on and the check asks
  // only that the state flipped.
  EXPECT_NE(OBJEXPORTMSGNEAR(&st, base() + a, GOPROP_DRAWDIRECT, 0, 0, OBJMODE_GET) != 0, was != 0);
  ql::store::setSendMode(OBJMODE_MESSAGE);
  // With nothing selected the same command has no object to change and flips the reader's own
  // setting.
  select(SEL_NONE);
  const DWORD flag = ql::script::settingWord(kSysDrawDirect);
  ASSERT_TRUE(command(kDrawDirect));
  EXPECT_NE(ql::script::settingWord(kSysDrawDirect), flag);

  const DWORD shown = ql::script::settingWord(kSysHotwordsShown);
  ASSERT_TRUE(command(kShowHotWords));
  EXPECT_NE(ql::script::settingWord(kSysHotwordsShown), shown);
}

TEST_F(SelectionCommandsTest, ClearAndCutNeedASelection) {
  constexpr WORD kClear = 55, kCut = 57;
  readertest::g_log.clear();
  ASSERT_TRUE(command(kCut));
  EXPECT_EQ(countLog("messagebox \"Erreur\" \"Il n'y a aucune s"), 1) << "nothing selected: an error box";
  const WORD a = rectangle(20, 20, 80, 60);
  select(SEL_ADD, a);
  ASSERT_TRUE(command(kClear));
  EXPECT_TRUE(selection().empty());
  // An empty selection alone would not prove the removal, so the page's drawing order is searched
  // for the object too.
  const std::vector<WORD> order = ql::render::sel::drawingOrder(layer());
  EXPECT_EQ(std::find(order.begin(), order.end(), a), order.end()) << "cleared from the page";
}

TEST_F(SelectionCommandsTest, ThePageTakesTheViewersSizeAndTheViewerThePages) {
  constexpr WORD kSizeToPage = 42, kSizeToViewer = 243;
  RECT c{};
  // Taken before the command, because the page's expected size is worked out from it: pixels
  // turned into page units, width in the low word and height in the high word.
  GetClientRect(main()->hwndClient, &c);
  ASSERT_TRUE(command(kSizeToViewer));
  DWORD size = 0;
  ASSERT_TRUE(VLCDBGETVALUE(&size, main()->vBackground, GOPROP_SIZE, 0, 0));
  EXPECT_EQ(LOWORD(size), CXTTOPXT(c.right));
  EXPECT_EQ(HIWORD(size), CYTTOPYT(c.bottom));

  if (IsZoomed(main()->hwndFrame)) ShowWindow(main()->hwndFrame, SW_RESTORE);
  // 2880 by 1440 twips is 2 by 1 inches at 1440 twips to the inch. At 15 twips to the pixel the
  // client area becomes 192 by 96.
  ASSERT_TRUE(VLCDBSETVALUE(main()->vBackground, GOPROP_SIZE, 2880, 1440));
  ASSERT_TRUE(command(kSizeToPage));
  GetClientRect(main()->hwndClient, &c);
  EXPECT_EQ(c.right, 192) << "two inches across";
  EXPECT_EQ(c.bottom, 96) << "one inch down";
}

TEST_F(SelectionCommandsTest, ARefusedOperationIsAScriptErrorOfItsStatus) {
  constexpr WORD kNoSuchOperation = 0x1FFF;
  readertest::g_log.clear();
  // Called directly and not through a menu command, so the box counted below comes from the
  // refused operation itself.
  EXPECT_FALSE(EDITSELECTIONOP(kNoSuchOperation, 0, 0, 0, 0));
  // The store's text of status 54, shown once.
  EXPECT_EQ(countLog("messagebox \"Erreur\" \"La ressource demand"), 1);
}

// Create Hotword and Remove Hotword on a focused field's selection.
const char kFieldBook[] = R"({
  "size": "9600,7200",
  "backgrounds": [ { "name": "Plain", "objects": [] } ],
  "pages": [ { "name": "One", "background": "Plain",
    "script": "to handle make\n  set syserror to syserror & \"M\"\nend\nto handle destroy\n  set syserror to syserror & \"D\"\nend",
    "objects": [
    { "type": "Field", "name": "Body", "bounds": "480,480,6000,2400", "text": "One two three" } ] } ]
})";

using HotwordCommandsTest = readertest::ReaderTest;

TEST_F(HotwordCommandsTest, AreMadeAndTakenAwayOnTheFocusedFieldsSelection) {
  constexpr WORD kCreateHotword = 137, kRemoveHotword = 138, kFocusSelection = 0x5002;
  const std::string book = path("hot.qln");
  std::string error;
  ASSERT_TRUE(ql::bookdesc::buildBook(kFieldBook, path(""), book, &error)) << error;
  ASSERT_TRUE(start(book));
  pump();
  const WORD instance = static_cast<WORD>(main()->hClient);
  auto told = [] { return ql::reader::evaluateText("syserror", 64).value_or("<fails>"); };

  readertest::g_log.clear();
  ASSERT_TRUE(MENUCOMMAND(kCreateHotword, main(), FALSE));
  pump();
  EXPECT_EQ(countLog("messagebox"), 0) << "no field has the focus: nothing happens";

  // The point (600, 600) in page units lies inside the field's bounds, which start at (480, 480).
  // It is turned into client pixels for the click.
  click(PXTTOCXT(600), PYTTOCYT(600));  // the caret into the field
  CDBSTATUS st = 0;
  // The low word is the start and the high word the end, which is not included: in "One two
  // three", characters 4, 5 and 6 are "two".
  CDBSETFOCUSPROP(&st, instance, kFocusSelection, MAKELONG(4, 7), 0);  // "two"
  ASSERT_EQ(st, 0);
  XDLLEXECUTE(0, "set syserror to empty");
  ASSERT_TRUE(MENUCOMMAND(kCreateHotword, main(), FALSE));
  pump();
  // The id is kept so that the second attempt can be shown to leave the same hotword in place, not
  // a new one.
  const DWORD id = CDBGETFOCUSPROP(&st, instance, 0x5001, 0, 0);
  EXPECT_NE(id, 0u) << "the selection is a hotword";
  EXPECT_EQ(told(), "M") << "the new hotword is told Make";

  // Again on the same words: they are a hotword already.
  readertest::g_log.clear();
  ASSERT_TRUE(MENUCOMMAND(kCreateHotword, main(), FALSE));
  pump();
  EXPECT_EQ(countLog("messagebox \"Erreur\" \"Impossible de cr"), 1);
  EXPECT_EQ(CDBGETFOCUSPROP(&st, instance, 0x5001, 0, 0), id) << "and stay one";

  // Clears the "M" left by the creation, so that the "D" below can come only from the removal.
  XDLLEXECUTE(0, "set syserror to empty");
  ASSERT_TRUE(MENUCOMMAND(kRemoveHotword, main(), FALSE));
  pump();
  EXPECT_EQ(told(), "D") << "the hotword is told Destroy before it goes";
  st = 0;
  EXPECT_EQ(CDBGETFOCUSPROP(&st, instance, 0x5001, 0, 0), 0u) << "no hotword left";
}

}  // namespace
