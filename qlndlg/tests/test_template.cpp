// Definition texts compiled into dialog templates: the bytes of a good
// text, and the library's error for bad ones.
#include <gtest/gtest.h>

#include "../internal.h"
#include "dialog_fixture.h"

using namespace ql::dlglib;
using dlgtest::control;
using dlgtest::header;

TEST(DialogTemplate, HeaderAndControlBytes) {
  // One control names its class by number and the other by text, because the two forms take
  // different room in the template and move the text that follows.
  std::string def = header(2, "\"Hi, there\"") + control(5, 6, 40, 14, 1, "0x50010001", "128", "OK") +
                    control(5, 30, 90, 12, 101, "0x50810080", "Edit", "a,b");
  std::vector<uint8_t> t;
  ASSERT_EQ(buildTemplate(def, t), 0);
  EXPECT_EQ(ql::load32(t.data()), 0x80C000C0u);  // DS_SETFONT added for the face
  // The layout is packed: four style bytes, this count byte, then x, y, width and height as words
  // at 5, 7, 9 and 11.
  EXPECT_EQ(t[4], 2);
  EXPECT_EQ(ql::load16(t.data() + 5), 10);
  EXPECT_EQ(ql::load16(t.data() + 11), 150);
  // No menu, no class, then the caption with its comma kept by the quotes.
  ASSERT_EQ(t[13], 0);
  ASSERT_EQ(t[14], 0);
  std::string caption(reinterpret_cast<const char*>(t.data() + 15));
  EXPECT_EQ(caption, "Hi, there");
  // The caption starts at 15 and takes 9 letters and a zero, so the point size is at 25 and the
  // face name at 27.
  size_t p = 15 + caption.size() + 1;
  EXPECT_EQ(ql::load16(t.data() + p), 8);
  EXPECT_STREQ(reinterpret_cast<const char*>(t.data() + p + 2), "Helv");
  // Skips the point size word and "Helv" with its zero, which puts the first control at 32.
  p += 2 + 5;
  // First control: x, y, cx, cy, id, style, class code, text, no data.
  EXPECT_EQ(ql::load16(t.data() + p), 5);
  // The four position and size words take 8 bytes, so the identifier is at 8, the style at 10 and
  // the class at 14.
  EXPECT_EQ(ql::load16(t.data() + p + 8), 1);
  EXPECT_EQ(ql::load32(t.data() + p + 10), 0x50010001u);
  // A numeric class is one byte, here decimal 128 from the text, and the control's text follows it
  // directly.
  EXPECT_EQ(t[p + 14], 0x80);
  EXPECT_STREQ(reinterpret_cast<const char*>(t.data() + p + 15), "OK");
  // Fifteen fixed bytes and "OK" with its zero lead to the byte that gives the length of the extra
  // data. It is zero, so the next control starts right after it, at 51.
  p += 15 + 3;
  EXPECT_EQ(t[p], 0);
  ++p;
  // Second control: a class given by name.
  EXPECT_EQ(ql::load16(t.data() + p + 8), 101);
  // A class given by name is a zero-terminated string, so "Edit" takes 5 bytes and the text moves
  // from offset 15 to 19.
  EXPECT_STREQ(reinterpret_cast<const char*>(t.data() + p + 14), "Edit");
  EXPECT_STREQ(reinterpret_cast<const char*>(t.data() + p + 19), "a,b");
  // The template ends with "a,b" and its zero, then the empty data byte: 51 + 19 + 4 + 1 = 75
  // bytes, with nothing after them.
  EXPECT_EQ(t.size(), p + 19 + 4 + 1);
}

TEST(DialogTemplate, ControlCountIsCutToOneHundred) {
  // The header promises 120 controls but only 100 follow. Success therefore shows that the count
  // is cut before missing controls are looked for; otherwise this would fail like "fewer controls
  // than counted" below.
  std::string def = header(120);
  for (int i = 0; i < 100; ++i) def += control(0, i, 10, 10, 200 + i, "0x50000000", "0x82", "s");
  std::vector<uint8_t> t;
  ASSERT_EQ(buildTemplate(def, t), 0);
  EXPECT_EQ(t[4], 100);
}

TEST(DialogTemplate, BadDefinitionsAreRefused) {
  const std::string ok = control(5, 6, 40, 14, 1, "0", "128", "OK");
  // Most cases spoil one field of an otherwise good text, so that the code returned can be traced
  // to that field. In the last one, the commas alone bring 1,040 further fields, which with the
  // header's own pass the limit.
  struct Case {
    const char* what;
    std::string def;
    int code;
  } cases[] = {
      {"empty", "", kBadArguments},
      {"too few header fields", "0,0,1,2,3", kBadDefinition},
      {"style without a number", "abc,1,10,10,200,150,,,T,8,Helv" + ok, kBadDefinition},
      {"count without a number", "0,x,10,10,200,150,,,T,8,Helv" + ok, kBadDefinition},
      {"width without a number", "0,1,10,10,wide,150,,,T,8,Helv" + ok, kBadDefinition},
      {"position past 16 bits", "0,1,70000,10,200,150,,,T,8,Helv" + ok, kBadDefinition},
      {"point size past 16 bits", "0,1,10,10,200,150,,,T,70000,Helv" + ok, kBadDefinition},
      {"fewer controls than counted", header(2) + ok, kBadDefinition},
      {"control id without a number", header(1) + ",5,6,40,14,id,0,128,OK,,", kBadDefinition},
      {"class code above combo box", header(1) + control(5, 6, 40, 14, 1, "0", "0x90", "OK"), kBadDefinition},
      {"class code below button", header(1) + control(5, 6, 40, 14, 1, "0", "12", "OK"), kBadDefinition},
      {"empty class", header(1) + control(5, 6, 40, 14, 1, "0", "", "OK"), kBadDefinition},
      {"more than 1,050 fields", header(0) + std::string(1040, ','), kBadDefinition},
  };
  for (const Case& c : cases) {
    // The vector starts with bytes in it, so the check for empty proves that a refused text also
    // clears what the caller passed in.
    std::vector<uint8_t> t{1, 2, 3};
    EXPECT_EQ(buildTemplate(c.def, t), c.code) << c.what;
    EXPECT_TRUE(t.empty()) << c.what;
  }
}

TEST(DialogTemplate, ZeroWrittenAsZeroIsANumber) {
  std::vector<uint8_t> t;
  // A written 0 must pass where "abc" or "wide" is refused. The empty point size is accepted here
  // together with the empty face.
  EXPECT_EQ(buildTemplate("0,0,0,0,0,0,,,T,,", t), 0);
  EXPECT_EQ(ql::load32(t.data()), 0u);  // no face: no font fields
  // Style, count, four words, empty menu, empty class, and "T" with its zero: 17 bytes.
  EXPECT_EQ(t.size(), 4u + 1 + 8 + 1 + 1 + 2);
}

TEST(DialogTemplate, QuotedFieldsKeepCommasAndQuotes) {
  // Inside quotes a doubled quote stands for one quote, and the comma at the very end opens a
  // fourth, empty field.
  std::vector<std::string> f = splitFields("a,\"b,c\",\"say \"\"hi\"\"\",");
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[1], "b,c");
  EXPECT_EQ(f[2], "say \"hi\"");
  EXPECT_EQ(f[3], "");
}
