// The page itself on the clipboard: copying it in both page formats,
// cutting and clearing its contents, pasting one in place of the contents
// (and of the background's), each undone in one step; damaged clipboard
// data leaves the page as it was; a page's objects copied onto another
// layer through their references.
#include <cstring>
#include <vector>

#include "platform/kernel.h"
#include "platform/user.h"
#include "render/create.h"
#include "render/select.h"
#include "render/select_internal.h"
#include "render/undo.h"
#include "shown_book_fixture.h"
#include "store/members.h"
#include "store/objref.h"

using namespace ql::render;

namespace {

constexpr WORD kRect = 8, kLine = 14;

// Works on two layers of the same shown book, the page and its background. The helpers take a
// layer, so one test can fill and compare both.
class SelectPageTest : public shownbook::ShownBookTest {
 protected:
  void SetUp() override {
    ShownBookTest::SetUp();
    CDBCLIENTSTATE* cs = ql::store::clientStateOf(ql::store::instanceOf(client_)->hClientState);
    // The background is kept in two forms: the binding goes into the low word of a reference, and
    // the pointer is what the helpers that create and list objects take.
    bkgndBinding_ = cs->hBkgndLayer;
    bkgnd_ = ql::store::layerOf(bkgndBinding_)->lpObject;
  }
  void TearDown() override {
    // The log can hold objects that are no longer on the page, so the log and the selection are
    // emptied while the book still exists, before the base class takes it down.
    UNDOCLEAR(client_);
    resetSelectionForTesting();
    resetUndoForTesting();
    ShownBookTest::TearDown();
  }
  uint8_t* make(void* layer, WORD type, RECT r) {
    CDBSTATUS st = 0;
    // The answer is an offset in the layer's segment, with 0 meaning failure. The caller then gets
    // a null pointer and not the segment base.
    const WORD off = GRAPHICCREATE(&st, layer, type, &r);
    EXPECT_NE(off, 0) << int(st);
    return off ? ql::store::segmentBase(layer) + off : nullptr;
  }
  // Returns the status, where 0 is success; the command's own answer is dropped.
  CDBSTATUS cmd(WORD command, DWORD flags = 0) {
    CDBSTATUS st = 0;
    CDBSENDSELECT(&st, client_, command, flags, 0);
    return st;
  }
  // Replays the last action in the other direction, so a second call in a row is a redo.
  CDBSTATUS undo() {
    CDBSTATUS st = 0;
    CDBSENDUNDO(&st, client_, UNDO_REPLAY);
    return st;
  }
  // The objects of a layer as (id, type) in drawing order.
  static std::vector<std::pair<OBJID, WORD>> contents(void* layer) {
    // The id tells an object from its copy: equal lists mean the very same objects, while copies
    // differ in id even when their types match.
    std::vector<std::pair<OBJID, WORD>> out;
    for (WORD off : sel::drawingOrder(layer)) {
      GraphicObjectView v = GraphicObjectView::of(ql::store::segmentBase(layer) + off);
      out.push_back({v.id(), v.type()});
    }
    return out;
  }
  // For comparing pasted contents, where the ids are expected to differ.
  static std::vector<WORD> types(void* layer) {
    std::vector<WORD> out;
    for (const auto& [id, type] : contents(layer)) out.push_back(type);
    return out;
  }
  static void putOnClipboard(UINT format, const std::vector<BYTE>& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    // The clipboard owns the block from here on, so it must not be freed.
    SetClipboardData(format, h);
    CloseClipboard();
  }
  // Also answers false when the clipboard cannot be opened, so a false does not prove that the
  // format is absent.
  static bool onClipboard(UINT format) {
    if (!OpenClipboard(0)) return false;
    const bool has = GetClipboardData(format) != HANDLE{0};
    CloseClipboard();
    return has;
  }
  WORD bkgndBinding_ = 0;
  uint8_t* bkgnd_ = nullptr;
};

TEST_F(SelectPageTest, CuttingThePageTakesItsContentsAndPastingPutsCopiesInTheirPlace) {
  make(page_, kRect, {100, 100, 400, 300});
  make(page_, kLine, {500, 100, 900, 700});
  const auto original = contents(page_);
  // Selects the page itself and not its objects, so the cut that follows takes the contents and
  // leaves the page.
  ASSERT_EQ(cmd(SEL_PAGE), 0);
  ASSERT_EQ(cmd(SEL_CUT), 0);
  EXPECT_TRUE(onClipboard(SELPAGEFORMAT()));
  EXPECT_TRUE(onClipboard(SELPAGEBKGNDFORMAT()));
  EXPECT_TRUE(contents(page_).empty());
  EXPECT_EQ(undoStateOf(client_).op, UNDOOP_CUT);
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(contents(page_), original) << "the same objects come back";

  // A new object, then the page pasted over it: the copies replace all.
  make(page_, kRect, {0, 0, 50, 50});
  ASSERT_EQ(cmd(SEL_PASTE, MAKELONG(0, SELPAGEFORMAT())), 0);
  EXPECT_EQ(types(page_), (std::vector<WORD>{kRect, kLine}));
  for (const auto& [id, type] : contents(page_))
    EXPECT_NE(id, original[0].first) << "copies take new ids";
  EXPECT_EQ(selectionFlags(client_) & 1, 1) << "the page itself stays selected";
  ASSERT_EQ(undo(), 0);
  ASSERT_EQ(contents(page_).size(), 3u) << "one undo puts back the contents the paste replaced";
  EXPECT_EQ(contents(page_)[0], original[0]);
}

TEST_F(SelectPageTest, ClearingThePageUndoesAndAPasteOfBothReplacesTheBackgroundToo) {
  make(page_, kRect, {100, 100, 400, 300});
  // The two layers hold different types, so a paste that mixed up the two parts would show in the
  // lists below.
  make(bkgnd_, kLine, {500, 100, 900, 700});
  const auto page = contents(page_), background = contents(bkgnd_);
  ASSERT_EQ(cmd(SEL_PAGE), 0);
  ASSERT_EQ(cmd(SEL_COPY), 0);
  // Clears only after the copy, so the undo at the end has an empty page to return to.
  ASSERT_EQ(cmd(SEL_CLEAR), 0);
  EXPECT_TRUE(contents(page_).empty());
  EXPECT_EQ(contents(bkgnd_), background) << "clearing the page leaves its background";
  ASSERT_EQ(cmd(SEL_PASTE, MAKELONG(0, SELPAGEBKGNDFORMAT())), 0);
  EXPECT_EQ(types(page_), std::vector<WORD>{kRect});
  EXPECT_EQ(types(bkgnd_), std::vector<WORD>{kLine});
  EXPECT_NE(contents(bkgnd_), background) << "the background's objects are copies";
  // One step has to take back both layers: the page is empty again and the background has its own
  // objects, ids included.
  ASSERT_EQ(undo(), 0);
  EXPECT_TRUE(contents(page_).empty());
  EXPECT_EQ(contents(bkgnd_), background);
}

// A copy made while the background itself is edited has an empty
// background part: pasting it onto a page replaces the page's contents and
// leaves the background alone.
TEST_F(SelectPageTest, APasteOfBothWithAnEmptyBackgroundPartKeepsTheBackground) {
  make(page_, kRect, {100, 100, 400, 300});
  make(bkgnd_, kLine, {500, 100, 900, 700});
  const auto background = contents(bkgnd_);
  ASSERT_EQ(cmd(SEL_PAGE), 0);
  ASSERT_EQ(cmd(SEL_COPY), 0);
  std::vector<BYTE> stream;
  ASSERT_TRUE(OpenClipboard(0));
  // The part is taken from a real copy, so the paste gets a page stream that reads; only the
  // wrapping around it is built by hand.
  if (HGLOBAL h = static_cast<HGLOBAL>(GetClipboardData(SELPAGEFORMAT()))) {
    const auto* p = static_cast<const BYTE*>(GlobalLock(h));
    stream.assign(p, p + GlobalSize(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  ASSERT_FALSE(stream.empty());
  // The block for both formats is a word with the number of parts, then for each part a dword
  // length and its bytes. A stream of 100 bytes gives 2 + 4 + 100 + 4 = 110 bytes, the last four
  // being the zero length of the empty second part.
  std::vector<BYTE> both = {2, 0, 0, 0, 0, 0};
  ql::store32(both.data() + 2, static_cast<DWORD>(stream.size()));
  both.insert(both.end(), stream.begin(), stream.end());
  both.insert(both.end(), {0, 0, 0, 0});
  putOnClipboard(SELPAGEBKGNDFORMAT(), both);
  // Added after the copy, so the page differs from the copied one and the paste has something to
  // replace.
  make(page_, kLine, {0, 0, 50, 50});
  ASSERT_EQ(cmd(SEL_PASTE, MAKELONG(0, SELPAGEBKGNDFORMAT())), 0);
  EXPECT_EQ(types(page_), std::vector<WORD>{kRect});
  EXPECT_EQ(contents(bkgnd_), background) << "the same objects, not copies";
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(types(page_), (std::vector<WORD>{kRect, kLine}));
  EXPECT_EQ(contents(bkgnd_), background);
}

TEST_F(SelectPageTest, DamagedPageDataLeavesThePageAsItWas) {
  make(page_, kRect, {100, 100, 400, 300});
  const auto before = contents(page_);
  ASSERT_EQ(cmd(SEL_PAGE), 0);
  struct Case {
    const char* what;
    bool both;
    std::vector<BYTE> bytes;
  };
  // In the second row the length says 255 bytes and only two follow. In the third, the first part
  // has its two bytes, but just two of the four length bytes of the next part are there.
  const Case cases[] = {
      {"not two parts", true, {1, 0, 0, 0, 0, 0}},
      {"a part longer than the block", true, {2, 0, 0xFF, 0, 0, 0, 1, 2}},
      {"a second part cut short", true, {2, 0, 2, 0, 0, 0, 0, 0, 9, 0}},
      {"a page stream that does not read", false, {5, 0, 0xEE, 0xEE}},
  };
  for (const Case& c : cases) {
    putOnClipboard(c.both ? SELPAGEBKGNDFORMAT() : SELPAGEFORMAT(), c.bytes);
    // The paste names the same format the bytes were placed under. Any status but 0 will do, as
    // long as the page keeps the same objects.
    EXPECT_NE(cmd(SEL_PASTE, MAKELONG(0, c.both ? SELPAGEBKGNDFORMAT() : SELPAGEFORMAT())), 0) << c.what;
    EXPECT_EQ(contents(page_), before) << c.what;
  }
}

TEST_F(SelectPageTest, APagesObjectsCopyOntoAnotherLayerThroughTheirReferences) {
  make(page_, kRect, {100, 100, 400, 300});
  make(page_, kLine, {500, 100, 900, 700});
  // A layer's reference carries its binding in the low word, which is how the page and the
  // background are told apart here.
  const DWORD pageRef = (DWORD{0x6C05} << 16) | binding_;
  const DWORD bkgndRef = (DWORD{0x6C05} << 16) | bkgndBinding_;
  CDBSTATUS st = 0;
  const DWORD r = CDBCOPYOBJECTVALUE(&st, nullptr, pageRef, bkgndRef, 0);
  ASSERT_EQ(st, 0);
  // For a whole page the answer is the target's own reference, not one for a new object.
  EXPECT_EQ(r, bkgndRef);
  EXPECT_EQ(types(bkgnd_), (std::vector<WORD>{kRect, kLine}));
  EXPECT_EQ(types(page_), (std::vector<WORD>{kRect, kLine})) << "the source keeps its objects";
  // The answer counts as a use of the reference, which the caller has to give back.
  CDBDEREFVALUE(r);
}

}  // namespace
