// The selection commands for pictures' keep-proportions bit, opening a
// group for member selection, new objects from a description, and the
// line words of the selection record; and what they answer for arguments
// they cannot use.
#include <map>
#include <vector>

#include "platform/user.h"
#include "render/classes.h"
#include "render/create.h"
#include "render/group.h"
#include "render/propids.h"
#include "render/select.h"
#include "render/select_internal.h"
#include "render/shapes.h"
#include "render/undo.h"
#include "selection_fixture.h"
#include "store/members.h"

using namespace ql::render;

namespace {

constexpr WORD kRect = 8, kLine = 14, kGroup = 11, kPicture = 25;

// Kept in a static because listen is a plain function without access to the fixture. It outlives a
// test, so SetUp has to clear it.
std::vector<BYTE>& lastInfo() {
  static std::vector<BYTE> info;
  return info;
}
// Copies the record while the notification runs, since the tests look at it only after the command
// has returned. The pointer arrives as a token in dwArg, and a null one leaves the last record in
// place.
DWORD listen(WORD code, WORD, WORD, CDBNOTIFYPARAM* p) {
  if (code == SEL_NOTIFY && p)
    if (const auto* info = static_cast<const BYTE*>(PlatformPtrFromLParam(static_cast<LPARAM>(p->dwArg))))
      lastInfo().assign(info, info + selinfo::kSize);
  return 0;
}

class SelectMoreTest : public selectiontest::SelectionTest {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    // Without this, a record from an earlier test could pass for one sent in this test.
    lastInfo().clear();
    shownbook::notified() = listen;
  }
  // Drops the command's answer and returns only its status, for the table of refused arguments.
  CDBSTATUS status(WORD command, DWORD flags = 0, DWORD arg = 0) {
    CDBSTATUS st = 0;
    cmd(command, flags, arg, &st);
    return st;
  }
  // A pointer token for the length of one command.
  struct Token {
    // A command's argument is a DWORD, so the address travels as a token that the platform layer
    // turns back into a pointer. The token is released with the object, which therefore has to
    // live until the command has returned.
    LPARAM value;
    explicit Token(const void* p) : value(PlatformLParamFromPtr(p)) {}
    ~Token() { PlatformReleaseLParam(value); }
    DWORD arg() const { return static_cast<DWORD>(value); }
  };
};

TEST_F(SelectMoreTest, KeepProportionsChangesOnlyPicturesAndPaintObjects) {
  uint8_t* picture = make(kPicture, {100, 100, 400, 300});
  uint8_t* rect = make(kRect, {500, 100, 900, 300});
  // The whole record is kept, not just one byte, so a change anywhere in the rectangle would show.
  const std::vector<BYTE> rectBytes(rect, rect + GraphicObjectView::of(rect).room());
  const BYTE option = GraphicObjectView::of(picture).byte(picpart::kFlags).value();
  select({picture, rect});
  cmd(SEL_KEEPPROPORTIONS, 1);
  // Only bit 0x02 may change, whatever the other bits are: an option byte of 0x05 would go to 0x07
  // here and back to 0x05 when the bit is cleared.
  EXPECT_EQ(GraphicObjectView::of(picture).byte(picpart::kFlags).value(), option | 0x02);
  EXPECT_EQ(std::vector<BYTE>(rect, rect + rectBytes.size()), rectBytes) << "a rectangle has no such bit";
  cmd(SEL_KEEPPROPORTIONS, 0);
  EXPECT_EQ(GraphicObjectView::of(picture).byte(picpart::kFlags).value(), option & ~0x02);
  EXPECT_EQ(selectionOf(client_).size(), 2u) << "the selection stays";
}

TEST_F(SelectMoreTest, AnOpenGroupsMembersAreSelectedOneByOne) {
  uint8_t* group = make(kGroup, {0, 0, 10, 10});
  uint8_t* a = make(kRect, {100, 100, 400, 300}, group);
  uint8_t* b = make(kRect, {500, 100, 900, 300}, group);
  uint8_t* outside = make(kRect, {100, 500, 400, 700});
  const WORD g = offsetOf(group);
  CDBSTATUS st = 0;
  // Closed, a member cannot be selected.
  SELADD(&st, client_, offsetOf(a), FALSE);
  EXPECT_EQ(st, SEL_ST_CONTAINER);

  select({group, outside});
  // Neither the group nor the outside rectangle is a member of the group, so opening it empties
  // the selection made just before.
  cmd(SEL_OPENGROUP, g);
  EXPECT_TRUE(selectionOf(client_).empty()) << "what is not a member leaves the list";
  cmd(SEL_ADD, offsetOf(b));
  SELADD(&st, client_, offsetOf(outside), FALSE);
  EXPECT_EQ(st, SEL_ST_CONTAINER) << "objects outside the open group are not selected";
  // While the group is open, SEL_ALL ranges over its members alone: a and b are taken, and the
  // outside rectangle is not.
  EXPECT_EQ(cmd(SEL_ALL), 2u);
  EXPECT_EQ(selectionOf(client_), (std::vector<WORD>{offsetOf(a), offsetOf(b)}));
  EXPECT_EQ(ql::load16(lastInfo().data() + selinfo::kKind), SELKIND_SEVERAL);

  // Closing makes the group itself the selection.
  cmd(SEL_OPENGROUP, 0);
  EXPECT_EQ(selectionOf(client_), std::vector<WORD>{g});
  // The same command now ranges over the layer again. It counts the group once and its two members
  // not at all, which gives 2 with the outside rectangle.
  EXPECT_EQ(cmd(SEL_ALL), 2u) << "the group and the rectangle on the layer";
}

TEST_F(SelectMoreTest, ANewObjectFromADescriptionIsSelectedAndUndoesAway) {
  // The description has the layout of the selection record, so the same selinfo offsets serve for
  // writing it here and for reading the notification below.
  BYTE d[selinfo::kSize] = {};
  ql::store16(d + selinfo::kKind, kRect);
  const SHORT r[] = {200, 300, 600, 700};
  // Four 16-bit words in the order left, top, right, bottom, at kBounds + 0, 2, 4 and 6.
  for (int i = 0; i < 4; ++i) ql::store16(d + selinfo::kBounds + 2 * i, static_cast<WORD>(r[i]));
  // Two flags go in, but only GOF_TRANSPARENT is expected on the object; the other one shows that
  // the flag byte is filtered and not copied whole.
  d[selinfo::kFlags] = GOF_TRANSPARENT | GOF_WINCOLORS;
  ql::store32(d + selinfo::kStroke, 0x00112233);
  ql::store32(d + selinfo::kFill, 0x00445566);
  d[selinfo::kLineStyle] = 3;
  const size_t before = sel::drawingOrder(page_).size();
  {
    // The inner block releases the token as soon as the command is done with it.
    Token t(d);
    cmd(SEL_NEWOBJECT, 1, t.arg());
  }
  const std::vector<WORD> order = sel::drawingOrder(page_);
  // Fatal on purpose, because order.back() below has to be the new object, which goes to the end
  // of the drawing order.
  ASSERT_EQ(order.size(), before + 1);
  EXPECT_EQ(selectionOf(client_), std::vector<WORD>{order.back()});
  GraphicObjectView v = GraphicObjectView::of(ql::store::segmentBase(page_) + order.back());
  EXPECT_EQ(v.type(), kRect);
  EXPECT_EQ(v.bounds()->left, 200);
  EXPECT_EQ(v.bounds()->bottom, 700);
  EXPECT_TRUE(v.flag(GOF_TRANSPARENT));
  EXPECT_FALSE(v.flag(GOF_WINCOLORS)) << "only the transparent and level bits come from the description";
  EXPECT_EQ(v.stroke(), 0x00112233u);
  EXPECT_EQ(v.fill(), 0x00445566u);
  // The offset of the line style byte depends on the object's type, so it is looked up in the row
  // for that type.
  EXPECT_EQ(v.byte(graphicClassRow(kRect)->lineStyle).value(), 3);
  // The selection record tells the same line style back.
  EXPECT_EQ(lastInfo()[selinfo::kLineStyle], 3);
  CDBSTATUS st = 0;
  CDBSENDUNDO(&st, client_, UNDO_REPLAY);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(sel::drawingOrder(page_).size(), before);
}

TEST_F(SelectMoreTest, TheSelectionRecordTellsALinesEnds) {
  uint8_t* line = make(kLine, {100, 100, 900, 700});
  CDBSTATUS st = 0;
  OBJEXPORTMSGNEAR(&st, line, GOPROP_LINEENDS, LINEENDS_AT_END | LINEENDS_AT_START, 0, OBJMODE_SET);
  // The send mode is shared state. It is set back after each direct request so that the commands
  // that follow do not run under the SET or GET mode.
  ql::store::setSendMode(OBJMODE_MESSAGE);
  ASSERT_EQ(st, 0);
  // The expected value is what the line itself answers, so the test does not assume that the
  // property reads back exactly as it was set.
  const DWORD ends = OBJEXPORTMSGNEAR(&st, line, GOPROP_LINEENDS, 0, 0, OBJMODE_GET);
  ql::store::setSendMode(OBJMODE_MESSAGE);
  select({line});
  ASSERT_FALSE(lastInfo().empty());
  EXPECT_EQ(ql::load32(lastInfo().data() + selinfo::kLineEnds), ends);
  // Keeps the comparison above from passing merely because both sides are zero.
  EXPECT_NE(ends, 0u);
}

TEST_F(SelectMoreTest, ArgumentsTheCommandsCannotUse) {
  uint8_t* rect = make(kRect, {100, 100, 400, 300});
  // With an object selected, a refusal has to come from the argument and not from an empty
  // selection.
  select({rect});
  BYTE noType[selinfo::kSize] = {};
  // Lives until the end of the test, since two rows of the table hold its value.
  Token t(noType);
  struct Case {
    const char* what;
    WORD command;
    DWORD flags, arg;
    CDBSTATUS status;
  };
  const Case cases[] = {
      {"keep proportions neither on nor off", SEL_KEEPPROPORTIONS, 2, 0, SEL_ST_UNKNOWN},
      {"a rectangle test without a rectangle", SEL_RECTTEST, 0, 0, SEL_ST_UNKNOWN},
      {"a description of kind 0", SEL_NEWOBJECT, 0, t.arg(), SEL_ST_UNKNOWN},
      {"a description without a type", SEL_NEWOBJECT, 1, t.arg(), SEL_ST_UNKNOWN},
      {"a new object without a description", SEL_NEWOBJECT, 1, 0, SEL_ST_UNKNOWN},
      {"opening what is no group", SEL_OPENGROUP, offsetOf(rect), 0, SEL_ST_CONTAINER},
  };
  // A refused command must leave no trace, so each row is checked for its status, for the number
  // of objects and for the selection.
  const size_t objects = sel::drawingOrder(page_).size();
  for (const Case& c : cases) {
    EXPECT_EQ(status(c.command, c.flags, c.arg), c.status) << c.what;
    EXPECT_EQ(sel::drawingOrder(page_).size(), objects) << c.what;
    EXPECT_EQ(selectionOf(client_), std::vector<WORD>{offsetOf(rect)}) << c.what;
  }
}

}  // namespace
