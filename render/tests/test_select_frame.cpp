// The window's frame as the selection: selected alone (kind 38), its
// settings copied as "QL30 Window" and pasted back onto it as one undo
// group; a cut leaves the window as it was; damaged clipboard data sets
// nothing.
#include <cstring>
#include <string>
#include <vector>

#include "platform/user.h"
#include "render/propids.h"
#include "render/select.h"
#include "render/undo.h"
#include "render/viewer_class.h"
#include "selection_fixture.h"
#include "store/booklist.h"
#include "store/pagelist.h"
#include "store/objref.h"
#include "store/propids.h"

using namespace ql::render;

namespace {

constexpr WORD kRect = 8;

// The tests work through frame_, which SetUp finds again for each test, and through the clipboard,
// which they fill either with a real SEL_COPY or with chosen bytes.
class SelectFrameTest : public selectiontest::SelectionTest {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    CDBSTATUS st = 0;
    auto* bk = static_cast<BYTE*>(book());
    DWORD id = 0;
    WORD handle = 0;
    // The low word of the dword at BOOK_VIEWER is the handle looked up. The handle that comes back
    // is used as an offset from the book's segment base, so frame_ points into the book's own
    // segment.
    ASSERT_TRUE(findViewer(&st, bk, CDBFIND_BYHANDLE, LOWORD(ql::load32(bk + BOOK_VIEWER)), &id, &handle));
    frame_ = ql::store::segmentBase(bk) + handle;
  }
  static void putOnClipboard(const std::vector<BYTE>& bytes) {
    // A moveable block of zero bytes would come back already discarded, so an empty vector still
    // gets a block of one byte.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size() ? bytes.size() : 1));
    if (!bytes.empty()) std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    // Once this succeeds the clipboard owns the block, which is why it is not freed here.
    SetClipboardData(SELWINDOWFORMAT(), h);
    CloseClipboard();
  }
  // The format goes in the high word of the flags and the low word stays 0. The answer is 1 when
  // the settings were applied and 0 when the data was refused.
  DWORD paste(CDBSTATUS* st) { return cmd(SEL_PASTE, MAKELONG(0, SELWINDOWFORMAT()), 0, st); }
  BYTE* frame_ = nullptr;
};

TEST_F(SelectFrameTest, TheFramesSettingsCopyAndPasteBackAsOneUndoGroup) {
  // With an object on the page, the kind checked below shows that offset 0 selects the frame and
  // not an object.
  make(kRect);
  cmd(SEL_ADDQUIET, 0);
  EXPECT_EQ(cmd(SEL_KINDOF, 0), SELKIND_FRAME);
  ASSERT_EQ(setText(frame_, GOPROP_CAPTION, "Atlas"), 0);
  ASSERT_EQ(setText(frame_, GOPROP_NAME, "main"), 0);
  const DWORD mat = get(frame_, GOPROP_MATCOLOR);
  cmd(SEL_COPY);

  ASSERT_EQ(setText(frame_, GOPROP_CAPTION, "Globe"), 0);
  // The flipped middle byte makes the new colour differ from whatever the window had: 0x00C0C0C0,
  // for example, would become 0x00C03FC0.
  ASSERT_EQ(set(frame_, GOPROP_MATCOLOR, static_cast<OBJARG>(mat ^ 0x00FF00)), 0);
  ASSERT_EQ(setText(frame_, GOPROP_NAME, "other"), 0);
  // Empties the log of what the lines above put there, so the undo below can only reach the paste.
  UNDOCLEAR(client_);
  CDBSTATUS st = 0;
  EXPECT_EQ(paste(&st), 1u);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(text(frame_, GOPROP_CAPTION), "Atlas");
  EXPECT_EQ(get(frame_, GOPROP_MATCOLOR), mat);
  EXPECT_EQ(text(frame_, GOPROP_NAME), "other") << "the name is the window's own, not a setting";
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(text(frame_, GOPROP_CAPTION), "Globe") << "one undo takes the whole paste back";
  EXPECT_EQ(get(frame_, GOPROP_MATCOLOR), mat ^ 0x00FF00);
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(text(frame_, GOPROP_CAPTION), "Atlas") << "redone";

  // A cut copies the settings and the window keeps them.
  cmd(SEL_ADDQUIET, 0);
  // A caption other than the "Atlas" copied earlier, so the last paste shows that the cut replaced
  // the clipboard data.
  ASSERT_EQ(setText(frame_, GOPROP_CAPTION, "Compass"), 0);
  cmd(SEL_CUT);
  EXPECT_EQ(text(frame_, GOPROP_CAPTION), "Compass");
  cmd(SEL_KINDOF, 0, 0, &st);
  EXPECT_EQ(st, SEL_ST_NONE) << "nothing is selected after it";
  ASSERT_EQ(setText(frame_, GOPROP_CAPTION, "Sextant"), 0);
  // Nothing is selected at this point, so the paste does not need the frame to be selected.
  EXPECT_EQ(paste(&st), 1u);
  EXPECT_EQ(text(frame_, GOPROP_CAPTION), "Compass");
}

// Takes the bytes of a real copy, damages one thing in each variant and pastes them all by the
// same route.
TEST_F(SelectFrameTest, DamagedWindowDataSetsNothing) {
  ASSERT_EQ(setText(frame_, GOPROP_CAPTION, "Atlas"), 0);
  cmd(SEL_ADDQUIET, 0);
  cmd(SEL_COPY);
  std::vector<BYTE> good;
  ASSERT_TRUE(OpenClipboard(0));
  HGLOBAL h = static_cast<HGLOBAL>(GetClipboardData(SELWINDOWFORMAT()));
  ASSERT_NE(h, HGLOBAL(0));
  // Each GlobalLock adds to the block's lock count, hence the two unlocks that follow. The bytes
  // must be copied before CloseClipboard, because the block belongs to the clipboard.
  good.assign(static_cast<const BYTE*>(GlobalLock(h)), static_cast<const BYTE*>(GlobalLock(h)) + GlobalSize(h));
  GlobalUnlock(h);
  GlobalUnlock(h);
  CloseClipboard();
  // The variants below write at offsets 0, 2 and 4 and drop the last byte, so the data has to
  // reach past those fields.
  ASSERT_GT(good.size(), 8u);

  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  };
  std::vector<BYTE> cut(good.begin(), good.end() - 1), longer = good, version = good, name = good, count = good;
  longer.push_back(0);
  version[0] = 9;
  ql::store16(name.data() + 4, GOPROP_NAME);  // the first setting renamed into one that does not travel
  ql::store16(count.data() + 2, 0xFFFF);
  const Case cases[] = {{"cut short", cut}, {"a byte too many", longer}, {"another version", version},
                        {"the name", name}, {"a count past the data", count}, {"empty", {}}};
  for (const Case& c : cases) {
    ASSERT_EQ(setText(frame_, GOPROP_CAPTION, "Globe"), 0);
    // Comes after the caption is set, so that any entry left in the log at the end could only be
    // the paste's.
    UNDOCLEAR(client_);
    putOnClipboard(c.bytes);
    CDBSTATUS st = 0;
    EXPECT_EQ(paste(&st), 0u) << c.what;
    EXPECT_EQ(st, SEL_ST_NOCLIP) << c.what;
    EXPECT_EQ(text(frame_, GOPROP_CAPTION), "Globe") << c.what;
    EXPECT_EQ(undoStateOf(client_).entries, 0u) << c.what;
  }
  // The undamaged bytes go through the same helper, which shows that the refusals above came from
  // the damage and not from the way the data was placed.
  putOnClipboard(good);
  CDBSTATUS st = 0;
  EXPECT_EQ(paste(&st), 1u);
  EXPECT_EQ(text(frame_, GOPROP_CAPTION), "Atlas") << "the sound data still pastes";
}

}  // namespace
