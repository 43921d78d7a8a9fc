// The rich-text writer on its own: keywords in their forms, pictures and the
// private resource group, read back by the reader.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "text/rtf_write.h"

using namespace ql::text::rtf;

namespace {

// Drives the rich-text Writer with an append callback that collects its output in a string, checks
// the exact characters, and in most tests feeds the string to a Reader to compare what comes back.
// Events go in one at a time: EV_RTF writes the header, EV_END the closing brace. The Writer keeps
// state between events, such as a table group still open, so their order shapes the output. The
// callback gets the string through its untyped first argument, so the string must outlive the
// Writer.
bool append(void* d, const char* b, size_t n) {
  static_cast<std::string*>(d)->append(b, n);
  return true;
}

// A document of the header, the events and the end.
std::string documentOf(const std::vector<WriteEvent>& events) {
  // Only the result of EV_END is checked here; the results of the events before it are dropped, so
  // a caller has to judge those by the returned text.
  std::string out;
  Writer w(append, &out);
  WriteEvent e;
  e.kind = EV_RTF;
  w.event(e);
  for (const WriteEvent& x : events) w.event(x);
  e.kind = EV_END;
  EXPECT_TRUE(w.event(e));
  return out;
}

TEST(RtfWrite, KeywordsTakeTheirFormsAndTheIgnorableMark) {
  std::string out;
  Writer w(append, &out);
  // The expected string below shows the forms: a plain word ends in a space, a number sits
  // directly against its word as in \fs24, and the two destinations get \* in front. The escape \~
  // takes no space after it, and a brace inside text is escaped.
  EXPECT_TRUE(RTFPUTKEYWORD(&w, lookup(Table::Character, "b"), FALSE, 0));
  EXPECT_TRUE(RTFPUTKEYWORD(&w, lookup(Table::Character, "fs"), TRUE, 24));
  EXPECT_TRUE(RTFPUTKEYWORD(&w, lookup(Table::Destinations, "orvares"), FALSE, 0));
  EXPECT_TRUE(RTFPUTKEYWORD(&w, lookup(Table::Destinations, "hotword"), TRUE, 2));
  EXPECT_TRUE(RTFPUTKEYWORD(&w, lookup(Table::Escapes, "~"), FALSE, 0));
  EXPECT_TRUE(RTFPUTTEXT(&w, "a{b", 3));
  // A null entry is refused and adds nothing to the output; the next character there is the
  // closing brace.
  EXPECT_FALSE(RTFPUTKEYWORD(&w, nullptr, FALSE, 0));
  WriteEvent end;
  end.kind = EV_END;
  // EV_END writes its brace even though no EV_RTF opened a group here.
  EXPECT_TRUE(RTFWRITEEVENT(&w, &end));
  EXPECT_EQ(out, "\\b \\fs24 \\*\\orvares \\*\\hotword2 \\~a\\{b}");
  EXPECT_EQ(entryFor(Table::Destinations, DEST_PRIVATE, 0), lookup(Table::Destinations, "orvares"))
      << "a skippable entry answers a wanted value of 0";
}

TEST(RtfWrite, TablesAreClosedWhenAnotherKindOfEventComes) {
  std::string out;
  Writer w(append, &out);
  WriteEvent e;
  e.kind = EV_RTF;
  w.event(e);
  e.kind = EV_FONT;
  e.font.face = "Arial";
  e.font.family = 32;
  w.event(e);
  // A fresh event drops the font's values before the same variable is used for a style.
  e = WriteEvent{};
  e.kind = EV_STYLE;
  e.style.number = 15;
  e.style.basedOn = 0;
  e.style.name = "Heading";
  w.event(e);
  // Only the style is cleared; the kind stays EV_STYLE, so the second entry lands in the same
  // \stylesheet group. Clearing also drops basedOn: style 16 is written without \sbasedon, while
  // style 15 with a base of 0 gets \sbasedon0, so 0 counts as a real base.
  e.style = StyleEntry{};
  e.style.number = 16;
  e.style.next = 16;
  e.style.name = "Body";
  w.event(e);
  e = WriteEvent{};
  e.kind = EV_TEXT;
  e.text = "x";
  w.event(e);
  e.kind = EV_END;
  ASSERT_TRUE(w.event(e));
  // The brace that ends \fonttbl comes just before {\stylesheet, and the one that ends the sheet
  // just before the text x. Family 32 is written as \fswiss.
  EXPECT_EQ(out, "{\\rtf1 \\ansi \\deff0 {\\fonttbl {\\f0 \\fswiss Arial;}}{\\stylesheet {\\s15 \\sbasedon0 Heading;}"
                 "{\\s16 \\snext16 Body;}}x}");
  Reader r(out);
  std::vector<StyleEntry> styles;
  for (int k = r.next(); k != EV_END; k = r.next())
    if (k == EV_STYLE) styles.push_back(r.event().style);
  ASSERT_EQ(styles.size(), 2u);
  EXPECT_EQ(styles[0].name, "Heading");
  EXPECT_EQ(styles[0].basedOn, 0);
  EXPECT_EQ(styles[1].next, 16);
}

TEST(RtfWrite, APictureAndItsResourceGroupReadBackAsWritten) {
  Picture pic;
  pic.metafile = true;
  pic.mapping = 8;
  pic.width = 320;
  pic.height = 200;
  pic.goalWidth = 4800;
  pic.goalHeight = 3000;
  // The cast keeps the low eight bits, so the bytes run 0, 7, 14, 21 and wrap after 252 to 3. As 7
  // is odd, all 256 byte values turn up within the 1000.
  for (int i = 0; i < 1000; ++i) pic.bytes.push_back(static_cast<uint8_t>(i * 7));
  PrivateResource res;
  res.hasType = res.hasId = res.hasBookId = res.hasMagic = true;
  res.type = 2;
  res.id = 17;
  res.bookName = "My {Book}";
  res.bookId = 123456789;
  // The values run from -3 to 3, so negative numbers and zero are written too.
  for (int i = 0; i < 7; ++i) res.magic[i] = static_cast<SHORT>(i - 3);

  std::string out;
  Writer w(append, &out);
  WriteEvent e;
  e.kind = EV_RTF;
  w.event(e);
  e.kind = EV_PRIVATE;
  // The event holds only an address, so the resource must stay alive until w.event has returned;
  // the picture below is passed in the same way.
  e.resource = &res;
  w.event(e);
  e = WriteEvent{};
  e.kind = EV_PICTURE;
  e.picture = &pic;
  w.event(e);
  e = WriteEvent{};
  e.kind = EV_TEXT;
  e.text = "after";
  w.event(e);
  e.kind = EV_END;
  ASSERT_TRUE(w.event(e));
  // The book name's braces are escaped, and \resbookid follows the name without a space, since a
  // space there would be read as part of the name.
  EXPECT_NE(out.find(R"({\*\orvares \restype2 \resid17 \resbookname My \{Book\}\resbookid123456789 )"
                     R"(\resmagic -3 -2 -1 0 1 2 3})"),
            std::string::npos)
      << out;
  // The hex digits 00070e15 are the first four bytes, 0, 7, 14 and 21.
  EXPECT_NE(out.find("{\\pict \\wmetafile8 \\picw320 \\pich200 \\picwgoal4800 \\pichgoal3000 00070e15"),
            std::string::npos);
  // The 1000 bytes make 2000 hex digits, the longest stretch in the output. getline removes the \n
  // but would keep a \r before it, and the extra one in the limit leaves room for that.
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), kMaxLine + 1);

  Reader r(out);
  std::string text;
  std::vector<Picture> pictures;
  for (int k = r.next(); k != EV_END; k = r.next()) {
    if (k == EV_PICTURE) pictures.push_back(r.event().picture);
    if (k == EV_TEXT) text += r.event().text;
  }
  EXPECT_EQ(text, "after") << "the resource group is skipped";
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].bytes, pic.bytes);
  EXPECT_EQ(pictures[0].goalWidth, 4800);
}

TEST(RtfWrite, TheInformationGroupReadsBackWhole) {
  Information info;
  // The title has braces and the author a byte above 127, both of which must survive the trip
  // through the file.
  info.texts[Information::TITLE] = "field {text}";
  info.texts[Information::AUTHOR] = "Writer \xE9";
  info.texts[Information::DOCCOMM] = "about";
  info.numbers[Information::VERSION] = 3;
  info.numbers[Information::CHARACTERS] = 1200;
  // After the flag come year, month, day, hour and minute, as the \revtim group checked below
  // shows.
  info.times[Information::REVISED] = InfoTime{true, 1994, 11, 30, 23, 59};
  WriteEvent e;
  e.kind = EV_INFO;
  e.info = &info;
  const std::string out = documentOf({e});
  EXPECT_NE(out.find("{\\revtim \\yr1994 \\mo11 \\dy30 \\hr23 \\min59 }"), std::string::npos) << out;
  EXPECT_EQ(out.find("creatim"), std::string::npos) << "a time not given is not written";

  Reader r(out);
  int kind = r.next();
  while (kind != EV_INFO && kind != EV_END) kind = r.next();
  // The loop above also ends at EV_END, so a document without the group fails here and its event
  // is not read as information.
  ASSERT_EQ(kind, EV_INFO);
  const Information& back = r.event().info;
  // The loops also cover the entries left unset, so a value read back into the wrong place fails
  // as well.
  for (int i = 0; i < Information::TEXTS; ++i) EXPECT_EQ(back.texts[i], info.texts[i]) << i;
  for (int i = 0; i < Information::NUMBERS; ++i) EXPECT_EQ(back.numbers[i], info.numbers[i]) << i;
  for (int i = 0; i < Information::TIMES; ++i) EXPECT_EQ(back.times[i], info.times[i]) << i;
}

TEST(RtfWrite, DocumentAndSectionWordsAreWrittenAndReadBack) {
  WriteEvent doc, section;
  doc.kind = EV_DOCUMENT;
  doc.keyword = lookup(Table::Document, "paperw");
  doc.param = 12240;
  // The default tab travels in the same event as the keyword but comes out as a word of its own,
  // \deftab360, after \paperw12240.
  doc.defaultTab = 360;
  section.kind = EV_SECTION;
  section.keyword = lookup(Table::Section, "sbkpage");
  // Without this the word would carry a number: the document event leaves withParam alone and its
  // 12240 is written.
  section.withParam = false;
  const std::string out = documentOf({doc, section});
  EXPECT_EQ(out, "{\\rtf1 \\ansi \\deff0 \\paperw12240 \\deftab360 \\sbkpage }");
  Reader r(out);
  std::vector<std::pair<int, std::string>> words;
  // An event may come without a keyword, so the pointer is tested before its word is read.
  // \deftab360 adds no pair to the list.
  for (int k = r.next(); k != EV_END; k = r.next())
    if ((k == EV_DOCUMENT || k == EV_SECTION) && r.event().keyword) words.emplace_back(k, r.event().keyword->word);
  EXPECT_EQ(words, (std::vector<std::pair<int, std::string>>{{EV_DOCUMENT, "paperw"}, {EV_SECTION, "sbkpage"}}));
}

// Style entries carry their words against the base; text that names a style
// gets its format back from the sheet alone.
TEST(RtfWrite, StyleEntriesAndTheStylesTheTextNamesReadBack) {
  CharFormat base;
  base.bold = true;
  WriteEvent normal;
  normal.kind = EV_STYLE;
  normal.style.number = 0;
  normal.style.name = "Normal";
  normal.style.format.font = 0;
  normal.style.format.halfPoints = 24;
  normal.style.format.bold = true;
  // The copy brings along the kind, font 0 and size 24, so only what differs from Normal is set
  // below.
  WriteEvent emph = normal;
  emph.characterStyle = true;
  // The base is bold and the style is not, so the entry must say \b0. Leaving the word out would
  // mean bold as in the base.
  emph.base = base;
  emph.style.number = 3;
  emph.style.name = "Emph";
  emph.style.format.bold = false;
  emph.style.format.italic = true;
  emph.style.format.script = 1;
  WriteEvent para;
  para.kind = EV_PARAGRAPH;
  para.styleNumber = 0;
  WriteEvent plainText;
  plainText.kind = EV_TEXT;
  plainText.text = "a";
  // A character event that names style 3 and has no words of its own:
  // \plain gives the reader's default, then the style's words.
  WriteEvent named;
  named.kind = EV_CHARACTER;
  named.styleNumber = 3;
  WriteEvent styledText = plainText;
  styledText.text = "b";
  const std::string out = documentOf({normal, emph, para, plainText, named, styledText});
  // The character style is written as an ignorable group with \cs3, the paragraph style with \s0.
  // Script 1 comes out as \super.
  EXPECT_NE(out.find(R"({\stylesheet {\s0 \f0 \fs24 \b Normal;}{\*\cs3 \f0 \fs24 \b0 \i \super Emph;}})"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(R"(\pard \s0 \ql )"), std::string::npos) << out;
  // The writer puts no formatting words after \cs3, so the format of b can only come from the
  // sheet.
  EXPECT_NE(out.find(R"(\plain \cs3 b)"), std::string::npos) << out;

  Reader r(out);
  // Set before the first event is read. For b, \plain gives this bold default, then style 3 turns
  // bold off and adds italic and superscript.
  r.setDefaultFormat(base);
  std::vector<StyleEntry> styles;
  std::vector<std::pair<std::string, CharFormat>> texts;
  // EV_STOP ends the loop too, so a reading that breaks off falls through to the size checks
  // below.
  for (int k = r.next(); k != EV_END && k != EV_STOP; k = r.next()) {
    if (k == EV_STYLE) styles.push_back(r.event().style);
    if (k == EV_TEXT) texts.emplace_back(r.event().text, r.event().format);
  }
  ASSERT_EQ(styles.size(), 2u);
  EXPECT_EQ(styles[1].number, 3);
  EXPECT_EQ(styles[1].name, "Emph");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].first, "a");
  EXPECT_TRUE(texts[0].second.bold && texts[0].second.halfPoints == 24) << "the paragraph style's words";
  EXPECT_EQ(texts[1].first, "b");
  EXPECT_TRUE(!texts[1].second.bold && texts[1].second.italic && texts[1].second.script == 1)
      << "the character style's words over \\plain";
}

}  // namespace
