// Tab stops: the field's spacing, half of it in centred and right-aligned
// text, and decimal tabs that line numbers up at their separator.
#include "text_fixture.h"

#include "render/display.h"

using namespace ql::text;

namespace {

class TabTest : public FieldTest {
 protected:
  // x (from the text's left) of the first character after the tab of a line.
  static int afterTab(WORD line) {
    int x = -1;
    bool seen = false;
    walkLine(line, [&](const WalkChar& w) {
      if (seen) {
        x = w.x - lineStartX(line);
        return false;
      }
      seen = w.ch == '\t';
      return true;
    });
    return x;
  }
  static int xOfChar(WORD line, char ch) {
    int x = -1;
    walkLine(line, [&](const WalkChar& w) {
      if (w.ch != static_cast<BYTE>(ch)) return true;
      x = w.x;
      return false;
    });
    return x;
  }
};

TEST_F(TabTest, StopsAreMultiplesOfTheSpacingHalvedForCentredAndRightText) {
  const struct {
    BYTE align;
    int stop;
  } cases[] = {{0, 720}, {3, 720}, {1, 360}, {2, 360}};
  for (const auto& k : cases) {
    SCOPED_TRACE(int(k.align));
    FLDRELEASE();
    uint8_t* f = makeField(RECT{0, 0, 6000, 1500});
    f[fld::kAlignment] = k.align;
    fill(f, "a\tb");
    EXPECT_EQ(afterTab(0), k.stop) << "the character after the tab stands at the first stop";
    int end = 0;
    walkLine(0, [&](const WalkChar& w) {
      end = w.x + w.width;
      return true;
    });
    EXPECT_EQ(end - lineStartX(0), FLDLINEWIDTH(0)) << "drawn as wide as the line was measured";
  }
  FLDRELEASE();
  uint8_t* f = makeField(RECT{0, 0, 6000, 1500});
  f[fld::kAlignment] = 2;
  f[fld::kFlagsB] |= FLB_NOWRAP;
  fill(f, "a\tb");
  EXPECT_EQ(afterTab(0), 720) << "a field that does not wrap is left-aligned: whole stops";
}

TEST_F(TabTest, DecimalTabsLineNumbersUpAtTheirSeparator) {
  uint8_t* f = makeField(RECT{0, 0, 6000, 3000});
  f[fld::kFlagsB] |= 0x40;  // decimal tabs
  fill(f, "x\t1.5\r\nx\t12.25\r\nx\t7\r\nx\t123456789012.5");
  const int dot0 = xOfChar(0, '.'), dot1 = xOfChar(1, '.');
  EXPECT_EQ(dot0, dot1) << "the separators stand one above the other";
  EXPECT_EQ(dot0 - lineStartX(0), 720) << "at the first stop";
  int end2 = 0;
  walkLine(2, [&](const WalkChar& w) {
    end2 = w.x + w.width;
    return true;
  });
  EXPECT_EQ(end2 - lineStartX(2), 720) << "a number without a separator ends at the stop";
  EXPECT_EQ((xOfChar(3, '.') - lineStartX(3)) % 720, 0) << "a number wider than the first stop goes to a later one";
  EXPECT_GT(xOfChar(3, '.') - lineStartX(3), 720);
  EXPECT_GE(afterTab(3), xOfChar(3, 'x') + 1) << "never left of the tab";
}

// The separator is the one the reader gives the client's display: with a
// comma, commas line up and a point is only a character.
TEST_F(TabTest, DecimalTabsTakeTheSeparatorOfTheDisplay) {
  constexpr WORD kSetSeparator = 0x2010;
  CDBSTATUS st = 0;
  CDBDISPLAYSTATE(&st, static_cast<WORD>(client_), kSetSeparator, ',');
  ASSERT_EQ(st, 0);
  uint8_t* f = makeField(RECT{0, 0, 6000, 3000});
  f[fld::kFlagsB] |= 0x40;  // decimal tabs
  fill(f, "x\t1,5\r\nx\t12,25\r\nx\t3.75");
  EXPECT_EQ(xOfChar(0, ','), xOfChar(1, ','));
  EXPECT_EQ(xOfChar(0, ',') - lineStartX(0), 720);
  int end2 = 0;
  walkLine(2, [&](const WalkChar& w) {
    end2 = w.x + w.width;
    return true;
  });
  EXPECT_EQ(end2 - lineStartX(2), 720) << "a number with a point and no comma ends at the stop";
  CDBDISPLAYSTATE(&st, static_cast<WORD>(client_), kSetSeparator, 0);
}

}  // namespace
