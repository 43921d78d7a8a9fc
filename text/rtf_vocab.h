// The control words of rich text that the reader and the writer know: one
// table per area (destinations, character formats, paragraph formats, ...),
// each entry a word with a class and a value, as the reader looks them up
// and the writer finds them again by class and value.
//
// Invariants: a word is at most 16 letters (longer words of the input are
// compared on their first 16); lookup ignores case and answers the first
// matching entry of a table; the tables are constant data.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/types.h"

namespace ql::text::rtf {

struct Keyword {
  const char* word;
  SHORT cls;    // what the word sets (a bit, a number), or one of the marks below
  SHORT value;  // the entry's value, or one of the marks below
};

// Marks of classes and values.
constexpr SHORT kIgnored = -3;     // class: recognised and ignored
constexpr SHORT kReset = -5;       // class: a reset word (\pard, \sectd, \plain)
constexpr SHORT kSkippable = -1;   // value: a destination that may be skipped whole
constexpr SHORT kEscaped = -2;     // value: the class is the character the word stands for

constexpr size_t kMaxWord = 16;

enum class Table : int {
  Destinations,
  Charsets,
  Families,
  Styles,
  Colours,
  Pictures,
  Information,
  Fields,
  IndexEntries,
  Contents,
  Document,
  Section,
  Paragraph,
  Frames,
  Tables,
  Character,
  Resets,
  Breaks,
  DateParts,
  Specials,
  Escapes,
  Hotword,
  Resources,
  // Words other readers know that the tables above leave out: typographic
  // characters, Unicode escapes and a few format words (our own table).
  Extras,
  Count,
};

// Destination classes.
enum : SHORT {
  DEST_RTF = 1, DEST_FONTTBL = 2, DEST_STYLESHEET = 3, DEST_COLORTBL = 4, DEST_PICT = 5, DEST_HEADER = 6,
  DEST_FOOTER = 7, DEST_ANNOTATION = 8, DEST_INFO = 9, DEST_FIELD = 10, DEST_XE = 11, DEST_TC = 12,
  DEST_BOOKMARK = 13, DEST_FOOTNOTE = 20, DEST_HOTWORD = 21, DEST_PRIVATE = 22,
};
// Character format classes.
enum : SHORT {
  CHR_BOLD = 1, CHR_ITALIC = 2, CHR_STRIKE = 4, CHR_CAPS = 8, CHR_FONT = 16, CHR_SIZE = 32, CHR_UNDERLINE = 64,
  CHR_UP = 128, CHR_DOWN = 256, CHR_REVISED = 512, CHR_COLOUR = 1024, CHR_BACKGROUND = 2048, CHR_HIDDEN = 4096,
  CHR_HOTWORD = 8192,
};
// Paragraph format classes.
enum : SHORT {
  PAR_STYLE = 1, PAR_ALIGN = 2, PAR_FIRST = 4, PAR_LEFT = 8, PAR_RIGHT = 16, PAR_BEFORE = 32, PAR_AFTER = 64,
  PAR_SPACING = 128, PAR_KEEP = 256, PAR_TAB = 512, PAR_BORDER = 1024, PAR_BOX = 2048,
};
// Picture classes.
enum : SHORT {
  PIC_METAFILE = 1, PIC_WIDTH = 2, PIC_HEIGHT = 4, PIC_GOALWIDTH = 8, PIC_GOALHEIGHT = 16, PIC_SCALEX = 32,
  PIC_SCALEY = 64, PIC_CROPTOP = 128, PIC_CROPBOTTOM = 256, PIC_CROPLEFT = 512, PIC_CROPRIGHT = 1024, PIC_BIN = 2048,
};
// Break classes.
enum : SHORT {
  BRK_PAR = 1, BRK_SECT = 2, BRK_PAGE = 4, BRK_COLUMN = 8, BRK_LINE = 16, BRK_CELL = 32, BRK_ROW = 64,
};
// Classes of the extras table.
enum : SHORT {
  EXT_CHAR = 1,         // the value is the Windows-1252 byte the word stands for
  EXT_UNICODE = 2,      // \uN, then \uc characters of fall-back text
  EXT_UNICODESKIP = 3,  // \ucN
  EXT_NOSCRIPT = 4,     // \nosupersub
  EXT_CODEPAGE = 5,     // \ansicpgN: the document's code page
  EXT_FONTCHARSET = 6,  // \fcharsetN: a font's character set
  EXT_FONTCODEPAGE = 7, // \cpgN: a font's code page
};
std::span<const Keyword> table(Table t);
// The first entry of the table for the word (compared without case on at
// most 16 letters), or null.
const Keyword* lookup(Table t, std::string_view word);
// The first entry with the class and value (an entry of value kSkippable
// matches a wanted value of 0), or null.
const Keyword* entryFor(Table t, SHORT cls, SHORT value);

// Every table's first entry for one word (one probe of the index): what the
// reader asks when it tries several tables in turn.
struct WordEntries {
  const Keyword* in[static_cast<int>(Table::Count)] = {};
  const Keyword* of(Table t) const { return in[static_cast<int>(t)]; }
};
// The entries of a word (compared without case on at most 16 letters); null
// when no table has it.
const WordEntries* entriesOf(std::string_view word);

}  // namespace ql::text::rtf
