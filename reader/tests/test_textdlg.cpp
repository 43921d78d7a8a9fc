// Lengths typed in the Paragraph dialog: inches and centimetres to page
// units and back.
#include <gtest/gtest.h>

#include "reader/textdlg.h"

namespace {

using ql::reader::readLength;
using ql::reader::writeLength;

TEST(ParagraphLengths, AreReadInThousandthsRoundedToFive) {
  struct Case {
    const char* text;
    bool cm;
    long units;  // -1: refused
  };
  const Case cases[] = {
      {"", false, 0},         {"0,5", false, 720},    {"+1", false, 1440},   {"2,54", true, 1440},
      {"1,0001", false, -1},  {"1,2,3", false, -1},   {"1 cm", true, -1},    {"-1", false, -1},
      {"22,76", false, -1},      {"22,75", false, 32760}, {"0,003", false, 7},
      {"0,002", false, 0},    {",5", false, 720},
  };
  for (const Case& c : cases) EXPECT_EQ(readLength(c.text, c.cm, ','), c.units) << c.text << (c.cm ? " cm" : " in");
  EXPECT_EQ(readLength("0.5", false, '.'), 720) << "the separator of the international settings";
  EXPECT_EQ(readLength("0,5", false, '.'), -1);
}

TEST(ParagraphLengths, AreWrittenWithoutTrailingZeros) {
  EXPECT_EQ(writeLength(720, false, ','), "0,5");
  EXPECT_EQ(writeLength(1440, true, ','), "2,54");
  EXPECT_EQ(writeLength(0, false, ','), "0");
  EXPECT_EQ(writeLength(2880, false, '.'), "2");
  for (long units : {0L, 144L, 288L, 720L, 1440L, 32760L}) EXPECT_EQ(readLength(writeLength(units, false, ','), false, ','), units);
}

}  // namespace

namespace {

TEST(TypeAhead, PutsRepaintsOffWhileTypingKeysWaitAtMostTen) {
  using ql::reader::deferRepaint;
  EXPECT_TRUE(deferRepaint(0, 'A'));
  EXPECT_TRUE(deferRepaint(0, '5'));
  EXPECT_TRUE(deferRepaint(3, VK_RETURN));
  EXPECT_TRUE(deferRepaint(9, VK_SPACE));
  EXPECT_TRUE(deferRepaint(9, VK_SHIFT));
  EXPECT_FALSE(deferRepaint(10, 'A')) << "the eleventh key repaints the stretch";
  EXPECT_FALSE(deferRepaint(0, 0)) << "no key waits";
  EXPECT_FALSE(deferRepaint(0, VK_LEFT)) << "a caret key waits: it needs the screen as it is";
  EXPECT_FALSE(deferRepaint(0, VK_F1));
}

}  // namespace
