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
