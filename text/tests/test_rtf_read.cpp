// The rich-text reader on its own: the text a stream gives, the formats that
// apply to it, the font, colour and paragraph tables, and streams that are
// damaged or hostile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/rtf_read.h"

using namespace ql::text::rtf;

namespace {

// The text of a stream, paragraph ends as CR LF.
std::string textOf(std::string_view rtf, int* last = nullptr) {
  Reader r(rtf);
  std::string out;
  int kind;
  while ((kind = r.next()) != EV_END && kind != EV_STOP) {
    if (kind != EV_TEXT) continue;
    out += r.event().text;
    if (r.event().paraEnd) out += "\r\n";
  }
  if (last) *last = kind;
  return out;
}

// The text events with their formats.
std::vector<std::pair<std::string, CharFormat>> pieces(std::string_view rtf, const CharFormat& def = {}) {
  Reader r(rtf);
  r.setDefaultFormat(def);
  std::vector<std::pair<std::string, CharFormat>> v;
  for (int kind = r.next(); kind != EV_END && kind != EV_STOP; kind = r.next())
    if (kind == EV_TEXT && !r.event().text.empty()) v.emplace_back(r.event().text, r.event().format);
  return v;
}

TEST(RtfRead, TextEscapesBreaksAndDestinations) {
  struct Case {
    std::string_view rtf;
    std::string text;
  };
  const Case cases[] = {
      {R"({\rtf1 \'e9\'E9})", "\xE9\xE9"},
      {R"({\rtf1 one\par two})", "one\r\ntwo"},
      {R"({\rtf1 a\tab b\line c\~d\_e})", "a\tb\nc d-e"},
      {R"({\rtf1 \\\{\}})", "\\{}"},
      {"{\\rtf1 a\r\nb\tc}", "ab\tc"},                       // raw line ends are not text, a raw Tab is
      {"{\\rtf1 a\\\nb\\\r\nc}", "a\r\nb\r\nc"},             // backslash + line end ends a paragraph
      {R"({\rtf1 \b bold\b0  plain})", "bold plain"},          // one blank after a word is its delimiter
      {R"({\rtf1 {\*\unknown skipped {nested}}kept})", "kept"},
      {R"({\rtf1 {\lang1033\rtlch words}})", "words"},         // unknown words without \* are ignored
      {R"({\rtf1 \abcdefghijklmnopqrst12 x})", "x"},           // a 20-letter word is read whole
      {R"({\rtf1 {\header head}{\footer foot}{\footnote note}body})", "body"},
      {R"({\rtf1 {\field{\*\fldinst HYPERLINK "x"}{\fldrslt shown}}})", "shown"},
      {R"({\rtf1 {\v hidden}seen})", "seen"},
      {R"({\rtf1 {\info{\title T}}{\stylesheet{\s0 Normal;}}{\pict\wmetafile8\picw10 0a0b}x})", "x"},
      {"{\\rtf1 {\\pict\\bin3 }}}}x}", "x"},                  // \bin's bytes are data, braces or not
      {R"({\rtf1 caf\u233?s \u8212\'97 \u20013?})", "caf\xE9s \x97 ?"},  // \u with its fall-back
      {R"({\rtf1 \uc2\u233??x})", "\xE9x"},
      {R"({\rtf1 \emdash\lquote\rdblquote\bullet})", "\x97\x91\x94\x95"},
      {R"({\rtf1 a\cell b\row c\page d\sect e})", "a\tb\r\nc\r\nd\r\ne"},
      {R"({\rtf1 a}trailing})", "a"},                          // nothing after the document's group
      {R"({\rtf1 a\tab-x})", "a\t-x"},                        // a '-' not before digits is text, and so is what follows
      {std::string_view("{\\rtf1 a{\\*\\bliptag\\bin3 \0\0\0}b}", 31), "ab"},  // zero bytes of skipped \bin data are data
  };
  for (const Case& c : cases) EXPECT_EQ(textOf(c.rtf), c.text) << c.rtf;
}

TEST(RtfRead, TextOfOtherCodePagesBecomesWindows1252) {
  struct Case {
    std::string_view rtf;
    std::string text;
  };
  const Case cases[] = {
      {R"({\rtf1\mac caf\'8e})", "caf\xE9"},                       // the document's character set
      {R"({\rtf1\pc \'81\'e1})", "\xFC\xDF"},
      {R"({\rtf1\pca \'82})", "\xE9"},
      {R"({\rtf1\ansi\ansicpg1251 \'e0\'b9})", "??"},              // Cyrillic: no Windows-1252 form
      {R"({\rtf1\ansi\ansicpg1250 \'8a\'e9})", "\x8A\xE9"},         // the same letters where 1252 has them
      {R"({\rtf1\ansi\ansicpg1253 \'e1\'e9})", "??"},
      // A font's character set or code page over the document's, only in that font.
      {R"({\rtf1\ansi{\fonttbl{\f0 A;}{\f1\fcharset77 M;}{\f2\cpg437 P;}}\f1 \'8e\f0 \'8e\f2 \'81})", "\xE9\x8E\xFC"},
      {R"({\rtf1\mac{\fonttbl{\f0\fcharset2 Symbol;}}\f0 \'b7})", "\xB7"},  // a symbol font's bytes stand
      // Characters of two bytes; the fall-back of \u counts bytes.
      {R"({\rtf1\ansi\ansicpg932 a\'82\'a0b\'41})", "a?bA"},
      {R"({\rtf1\ansi\ansicpg932 \u233\'82\'a0z})", "\xE9?z"},  // one byte dropped: the other stands alone
      {R"({\rtf1\ansi\ansicpg932 \uc2\u233\'82\'a0z})", "\xE9z"},
      {R"({\rtf1\ansi\ansicpg65001 caf\'c3\'a9 \'c3})", "caf\xE9 "},  // cut off at the end: nothing
      {R"({\rtf1\ansi\ansicpg932 {\'82}\'41})", "A"},                 // nor past its group
      {R"({\rtf1\ansi\ansicpg99999 \'e9})", "\xE9"},               // a code page nobody knows: bytes stand
  };
  for (const Case& c : cases) EXPECT_EQ(textOf(c.rtf), c.text) << c.rtf;
}

TEST(RtfRead, CharacterFormatsToggleAndGroupsGiveThemBack) {
  auto v = pieces(R"({\rtf1 \b bold\b0 plain{\i\ul it}\strike s\strike0\caps c})");
  ASSERT_EQ(v.size(), 5u);
  EXPECT_TRUE(v[0].second.bold);
  EXPECT_FALSE(v[1].second.bold);
  EXPECT_TRUE(v[2].second.italic && v[2].second.underline);
  EXPECT_FALSE(v[3].second.italic) << "the group gave its format back";
  EXPECT_TRUE(v[3].second.strike);
  EXPECT_TRUE(v[4].second.caps && !v[4].second.strike);

  struct Script {
    const char* words;
    BYTE script;
  };
  const Script scripts[] = {{"\\super", 1}, {"\\up6", 1}, {"\\up-3", 2}, {"\\up0", 0}, {"\\sub", 2},
                            {"\\dn4", 2},   {"\\dn-2", 1}, {"\\super\\nosupersub", 0}, {"\\sub\\super", 1}};
  for (const Script& s : scripts) {
    auto p = pieces(std::string("{\\rtf1 ") + s.words + " x}");
    ASSERT_EQ(p.size(), 1u) << s.words;
    EXPECT_EQ(p[0].second.script, s.script) << s.words;
  }
}

TEST(RtfRead, PlainGivesBackTheDefaultAndNumbersAreClamped) {
  CharFormat def;
  def.bold = true;
  auto v = pieces(R"({\rtf1 a\b0\i b\plain c\fs999999999999 d\fs-4 e\f7\cf3\hwtext2 f\hwtext0 g})", def);
  ASSERT_EQ(v.size(), 7u);
  EXPECT_TRUE(v[0].second.bold) << "text starts in the default format";
  EXPECT_TRUE(!v[1].second.bold && v[1].second.italic);
  EXPECT_EQ(v[2].second, def);
  EXPECT_EQ(v[3].second.halfPoints, kMaxHalfPoints);
  EXPECT_EQ(v[4].second.halfPoints, kMaxHalfPoints) << "a size of 0 or less is no size";
  EXPECT_EQ(v[5].second.font, 7);
  EXPECT_EQ(v[5].second.colour, 3);
  EXPECT_EQ(v[5].second.hotword, 2);
  EXPECT_EQ(v[6].second.hotword, 0);
}

TEST(RtfRead, FontAndColourTables) {
  Reader r(R"({\rtf1\ansi{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\froman{\*\panose 0203}Times New Roman;})"
           R"(\f2\fmodern Courier;{\f3\fnil NoSemicolon}}{\colortbl;\red255\green0\blue0;\red0\green128\blue300;})"
           R"(x})");
  std::vector<FontEntry> fonts;
  std::vector<std::tuple<bool, int, int, int>> colours;
  std::string text;
  for (int k = r.next(); k != EV_END; k = r.next()) {
    if (k == EV_FONT) fonts.push_back(r.event().font);
    if (k == EV_COLOUR) colours.emplace_back(r.event().colourAuto, r.event().red, r.event().green, r.event().blue);
    if (k == EV_TEXT) text += r.event().text;
  }
  ASSERT_EQ(fonts.size(), 4u);
  EXPECT_EQ(fonts[0].number, 0);
  EXPECT_EQ(fonts[0].family, 32);
  EXPECT_EQ(fonts[0].face, "Arial");
  EXPECT_EQ(fonts[1].family, 16);
  EXPECT_EQ(fonts[1].face, "Times New Roman");
  EXPECT_EQ(fonts[2].number, 2);
  EXPECT_EQ(fonts[2].face, "Courier");
  EXPECT_EQ(fonts[3].face, "NoSemicolon");
  ASSERT_EQ(colours.size(), 3u);
  EXPECT_EQ(colours[0], std::make_tuple(true, 0, 0, 0)) << "an empty entry is the default colour";
  EXPECT_EQ(colours[1], std::make_tuple(false, 255, 0, 0));
  EXPECT_EQ(colours[2], std::make_tuple(false, 0, 128, 255));
  EXPECT_EQ(text, "x") << "no table text leaks into the document";
}

TEST(RtfRead, ParagraphFormatSincePard) {
  Reader r(R"({\rtf1\deftab709 \qr\pard\qc\fi-20\li100\ri50\sl360\tqdec\tx500\tx900 text\par})");
  int k;
  while ((k = r.next()) != EV_TEXT) ASSERT_NE(k, EV_END);
  const ParaFormat& p = r.paragraph();
  EXPECT_EQ(p.align, 2);
  EXPECT_EQ(p.first, -20);
  EXPECT_EQ(p.left, 100);
  EXPECT_EQ(p.right, 50);
  EXPECT_EQ(p.spacing, 360);
  EXPECT_TRUE(p.decimalTabs);
  EXPECT_EQ(p.tabStop, 500) << "the first stop is the spacing";
  EXPECT_EQ(r.defaultTab(), 709);
  EXPECT_EQ(p.given & ParaFormat::TABSTOP, ParaFormat::TABSTOP);
}

TEST(RtfRead, TheHotwordDestinationStopsReading) {
  int last = 0;
  EXPECT_EQ(textOf(R"({\rtf1 a{\*\hotword x}b})", &last), "a");
  EXPECT_EQ(last, EV_STOP);
}

TEST(RtfRead, ACallbackGivesWhatMemoryGives) {
  struct Source {
    std::string bytes;
    size_t at = 0;
  } src{R"({\rtf1{\fonttbl{\f0 A;}}\b x\b0 y\par z})"};
  Reader r(
      [](void* d) -> int {
        auto* s = static_cast<Source*>(d);
        return s->at < s->bytes.size() ? static_cast<uint8_t>(s->bytes[s->at++]) : 0;
      },
      &src);
  std::string text;
  for (int k = RTFREADEVENT(&r); k != EV_END; k = RTFREADEVENT(&r))
    if (k == EV_TEXT) text += r.event().text + (r.event().paraEnd ? "|" : "");
  EXPECT_EQ(text, "xy|z");
  EXPECT_EQ(src.at, src.bytes.size());
}

// Damaged and hostile streams end with what could be read, never hang.
TEST(RtfRead, DamagedStreamsEndWithWhatWasRead) {
  struct Case {
    std::string rtf;
    std::string text;
  };
  const std::string deep(10000, '{'), closes(10000, '}');
  const Case cases[] = {
      {R"({\rtf1 {\b abc)", "abc"},            // cut inside a group
      {R"({\rtf1 ab\')", "ab"},                // \' at the end
      {R"({\rtf1 ab\'4)", "ab"},               // half an escape at the end
      {R"({\rtf1 ab\'zz})", "abzz"},           // no hex digits: the letters stay text
      {R"({\rtf1 ab\)", "ab"},                 // a backslash at the end
      {R"({\rtf1 a}}}b)", "a"},                // unbalanced closing braces
      {"}}}{\\rtf1 x}", "x"},                  // closing braces before the document
      {"{\\rtf1 " + deep + "deep" + closes + "after}", "deepafter"},
      {"{\\rtf1 " + deep + "unclosed", "unclosed"},
      // Past the groups whose formats are kept, a table still ends where its group closes.
      {"{\\rtf1 " + deep + "{\\fonttbl{\\f0 A;}}{\\colortbl;\\red1;}{\\info{\\title t}}after" + closes + "}", "after"},
      {"{\\rtf1 {\\*\\skip" + deep + "}}x}", ""},  // the skipped group never closes: nothing after it
      {R"({\rtf1 {\pict\bin999999999 12}x)", ""},  // \bin past the end
      {std::string("{\\rtf1 a\0b}", 11), "a"},     // a zero byte ends the input
  };
  for (const Case& c : cases) EXPECT_EQ(textOf(c.rtf), c.text) << c.rtf.substr(0, 40);
}

}  // namespace

namespace {

// The pictures of a stream.
std::vector<Picture> picturesOf(std::string_view rtf, std::string* text = nullptr) {
  Reader r(rtf);
  std::vector<Picture> v;
  for (int k = r.next(); k != EV_END; k = r.next()) {
    if (k == EV_PICTURE) v.push_back(r.event().picture);
    if (k == EV_TEXT && text) *text += r.event().text;
  }
  return v;
}

TEST(RtfRead, OfAPictureInTwoFormsTheOlderIsReadOnlyWhenTheNewerGaveNothing) {
  struct Case {
    std::string_view rtf;
    std::vector<std::vector<uint8_t>> data;  // of the picture events, in order
  };
  const Case cases[] = {
      {R"({\rtf1 {\*\shppict{\pict\pngblip 0a0b}}{\nonshppict{\pict\wmetafile8 0102}}x})", {{0x0A, 0x0B}}},
      {R"({\rtf1 {\*\shppict{\pict\jpegblip 0a0b}}{\nonshppict{\pict\wmetafile8 0102}}x})", {{}, {0x01, 0x02}}},
      {R"({\rtf1 {\nonshppict{\pict\wmetafile8 0102}}x})", {{0x01, 0x02}}},
      // A second pair takes its own decision.
      {R"({\rtf1 {\*\shppict{\pict\pngblip 0a}}{\nonshppict{\pict\wmetafile8 01}})"
       R"({\*\shppict{\pict\emfblip 0b}}{\nonshppict{\pict\wmetafile8 02}}x})",
       {{0x0A}, {}, {0x02}}},
  };
  for (const Case& c : cases) {
    std::string text;
    std::vector<std::vector<uint8_t>> data;
    for (const Picture& p : picturesOf(c.rtf, &text)) data.push_back(p.bytes);
    EXPECT_EQ(data, c.data) << c.rtf;
    EXPECT_EQ(text, "x") << c.rtf;
  }
}

TEST(RtfRead, MetafilePicturesAreReadWithTheirSizesAndData) {
  std::string text;
  auto p = picturesOf(R"({\rtf1 a{\pict\wmetafile8\picw100\pich50\picwgoal1500\pichgoal750\picscalex80)"
                      "\\piccropl-20 0102ab\r\nCDe f{\\*\\blipuid 00ff}}b}",
                      &text);
  EXPECT_EQ(text, "ab") << "picture data is no text";
  ASSERT_EQ(p.size(), 1u);
  EXPECT_TRUE(p[0].metafile);
  EXPECT_EQ(p[0].mapping, 8);
  EXPECT_EQ(p[0].width, 100);
  EXPECT_EQ(p[0].height, 50);
  EXPECT_EQ(p[0].goalWidth, 1500);
  EXPECT_EQ(p[0].goalHeight, 750);
  EXPECT_EQ(p[0].scaleX, 80);
  EXPECT_EQ(p[0].scaleY, 100);
  EXPECT_EQ(p[0].cropLeft, -20);
  EXPECT_EQ(p[0].bytes, (std::vector<uint8_t>{0x01, 0x02, 0xAB, 0xCD, 0xEF})) << "an odd digit waits for its pair";

  // \bin data: the bytes as they stand, braces and zeros too.
  const std::string bin = std::string("{\\rtf1 {\\pict\\wmetafile8\\bin5 {\0}\\x}y}", 38);
  p = picturesOf(bin, &text);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].bytes, (std::vector<uint8_t>{'{', 0, '}', '\\', 'x'}));

  // Other kinds are passed over without their data; hostile sizes are held.
  text.clear();
  p = picturesOf(R"({\rtf1 {\pict\jpegblip\picw-99999999 ffd8ffe0{\x}}c{\pict\wmetafile8\bin99999 12}})", &text);
  ASSERT_EQ(p.size(), 1u) << "\\bin stops at the input's end, and a picture cut short is none";
  EXPECT_FALSE(p[0].metafile);
  EXPECT_TRUE(p[0].bytes.empty());
  EXPECT_EQ(text, "c");
}

}  // namespace

namespace {

TEST(RtfRead, StyleSheetEntriesGiveTheirNumbersNamesAndFormats) {
  Reader r(R"({\rtf1{\stylesheet{\s0\snext0\f1\fs24 Normal;}{\s15\sbasedon0\snext16\keepn\b\fs28 Heading;})"
           R"({\*\cs10\additive\i Emphasis}}{\s15 text}})");
  std::vector<StyleEntry> styles;
  std::string text;
  for (int k = r.next(); k != EV_END; k = r.next()) {
    if (k == EV_STYLE) styles.push_back(r.event().style);
    if (k == EV_TEXT) text += r.event().text;
  }
  EXPECT_EQ(text, "text");
  ASSERT_EQ(styles.size(), 3u) << "the \\* character style is read";
  EXPECT_EQ(styles[0].number, 0);
  EXPECT_EQ(styles[0].name, "Normal");
  EXPECT_EQ(styles[0].format.font, 1);
  EXPECT_EQ(styles[0].format.halfPoints, 24);
  EXPECT_EQ(styles[1].number, 15);
  EXPECT_EQ(styles[1].basedOn, 0);
  EXPECT_EQ(styles[1].next, 16);
  EXPECT_EQ(styles[1].name, "Heading");
  EXPECT_TRUE(styles[1].format.bold);
  EXPECT_FALSE(styles[0].format.bold) << "each entry starts from the default";
  EXPECT_EQ(styles[2].number, 10);
  EXPECT_EQ(styles[2].name, "Emphasis");
  EXPECT_TRUE(styles[2].format.italic && !styles[2].format.bold);
}

}  // namespace

namespace {

TEST(RtfRead, StylesOfTheStyleSheetGiveTheirFormatsInTheText) {
  auto v = pieces(R"({\rtf1{\stylesheet{\s0\fs24 Normal;}{\s1\sbasedon0\b Heading;}{\cs10\additive\i Emph;})"
                  R"({\s2\sbasedon9\ul Orphan;}}\s1 head\par\pard\plain\s0\strike body {\cs10 emph}\s2 o\s7 x})");
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].first, "head");
  EXPECT_TRUE(v[0].second.bold);
  EXPECT_EQ(v[0].second.halfPoints, 24) << "a style takes the formats of the style it is based on";
  EXPECT_EQ(v[1].first, "body ");
  EXPECT_TRUE(!v[1].second.bold && v[1].second.strike && v[1].second.halfPoints == 24)
      << "a paragraph style starts from the default; words after it apply";
  EXPECT_EQ(v[2].first, "emph");
  EXPECT_TRUE(v[2].second.italic && v[2].second.strike && v[2].second.halfPoints == 24)
      << "a character style adds to the format there is";
  EXPECT_EQ(v[3].first, "ox") << "a style not in the sheet changes nothing";
  EXPECT_TRUE(v[3].second.underline && !v[3].second.strike) << "based on a style not read: from the default";
}

TEST(RtfRead, TheInformationGroupGivesItsTextsAndNumbers) {
  Reader r(R"({\rtf1{\info{\title field text}{\author A. Writer}{\creatim\yr2024\mo5\dy1}{\nofwords12}{\*\company X}})"
           R"({\doccomm about \'e9}body})");
  Information info;
  std::string text;
  int infos = 0;
  for (int k = r.next(); k != EV_END; k = r.next()) {
    if (k == EV_INFO) {
      info = r.event().info;
      ++infos;
    }
    if (k == EV_TEXT) text += r.event().text;
  }
  EXPECT_EQ(infos, 1);
  EXPECT_EQ(text, "about \xE9" "body") << "a group outside \\info is text";
  EXPECT_EQ(info.texts[Information::TITLE], "field text");
  EXPECT_EQ(info.texts[Information::AUTHOR], "A. Writer");
  EXPECT_EQ(info.numbers[Information::WORDS], 12);
  EXPECT_TRUE(info.texts[Information::DOCCOMM].empty());
  EXPECT_EQ(info.times[Information::CREATED], (InfoTime{true, 2024, 5, 1, 0, 0}));
  EXPECT_FALSE(info.times[Information::REVISED].given);
}

}  // namespace

// Characters that words stand for fill text events no more than plain ones.
TEST(RtfRead, WordsForCharactersKeepTextEventsBounded) {
  std::string rtf = "{\\rtf1 ";
  constexpr size_t kTabs = 3 * kMaxEventText;
  for (size_t i = 0; i < kTabs; ++i) rtf += "\\tab";
  rtf += "}";
  Reader r(rtf);
  size_t total = 0, longest = 0;
  for (int kind = r.next(); kind != EV_END && kind != EV_STOP; kind = r.next())
    if (kind == EV_TEXT) total += r.event().text.size(), longest = std::max(longest, r.event().text.size());
  EXPECT_EQ(total, kTabs);
  EXPECT_LE(longest, kMaxEventText);
}
