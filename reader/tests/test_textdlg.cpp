// Lengths typed in the Paragraph dialog: inches and centimetres to page
// units and back.
#include <gtest/gtest.h>

#include <cstring>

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

// What the dialog sets over a field's paragraph block for each kind of
// field: an alignment the kind does not take becomes left; a list keeps its
// indents, spacing and tabs whatever the dialog reads.
TEST(ParagraphLimits, EachKindTakesOnlyWhatItAllows) {
  using ql::reader::mergeParagraph;
  using ql::reader::paragraphLimits;
  const BYTE old[11] = {100, 0, 200, 0, 44, 1, 0x04, 0xD0, 0x02, 0x34, 0x12};  // spacing 1 1/2, tabs 720
  // Chosen: indents 1440/0/0, justified, double, decimal tabs, spacing 360.
  const BYTE chosen[11] = {0xA0, 0x05, 0, 0, 0, 0, 0x03 | 0x08 | 0x10, 0x68, 0x01, 0, 0};
  const struct {
    DWORD kind;
    BYTE flags;     // of the block set
    bool keepsRest;  // indents, tabs as they were
  } cases[] = {
      {1902, 0x1B, false},  // wordWrap: everything
      {1903, 0x18, false},  // noWrap: left only, the rest taken
      {1904, 0x18, false},  // singleLineWrap: no justify
      {1905, 0x04, true},   // lists: alignment only, and left
      {1906, 0x04, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    BYTE b[11];
    std::memcpy(b, old, sizeof b);
    mergeParagraph(b, chosen, paragraphLimits(c.kind));
    EXPECT_EQ(b[6], c.flags);
    EXPECT_EQ(b[0], c.keepsRest ? old[0] : chosen[0]);
    EXPECT_EQ(b[7], c.keepsRest ? old[7] : chosen[7]);
    EXPECT_EQ(b[9], old[9]) << "the last word stays";
    EXPECT_EQ(b[10], old[10]);
  }
  const ql::reader::ParagraphLimits oneLine = paragraphLimits(1904);
  EXPECT_TRUE(oneLine.right && oneLine.centre && !oneLine.justify && !oneLine.alignmentOnly);
  BYTE b[11];
  std::memcpy(b, old, sizeof b);
  BYTE centred[11];
  std::memcpy(centred, chosen, sizeof centred);
  centred[6] = 0x02;
  mergeParagraph(b, centred, paragraphLimits(1904));
  EXPECT_EQ(b[6], 0x02) << "a one-line field is centred";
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
