// The rich-text reader: a tokenizer over bytes (from a callback, one byte a
// call and 0 at the end, or from memory) and the event loop that turns the
// stream into events: font and colour table entries, character and paragraph
// formats, and stretches of text with the character format that applies.
//
// Pictures: \wmetafile, \dibitmap and \pngblip pictures are read with their
// sizes and data (hex digits or \bin bytes, at most kMaxPictureBytes); other kinds are
// passed over. Our private group (\*\orvares) before a picture names the
// book resource it shows and comes with the picture's event.
//
// Text: bytes are read in the code page of their font (its \fcharset or
// \cpg) or of the document (\ansi, \mac, \pc, \pca, \ansicpg) and given
// as Windows-1252. Styles of the style sheet (\sN, \csN) give their
// character formats in the text.
//
// What the reader keeps itself: the group stack of character formats (a
// group gives back the format it started with), the paragraph format since
// the last \pard, and which destinations are skipped. It needs no field.
//
// Invariants (the input is outside data):
// - Every byte is read at most once and nothing is read ahead of need, so a
//   truncated stream ends with the end event (-2) after the text read so far.
// - Nesting costs no recursion: groups deeper than kMaxSavedGroups keep only
//   the destination they started in (a byte each, so that braces balance and
//   a table group ends where it closes), and give back no character format.
// - Numbers are read in 32 bits and clamped; \bin skips at most what the
//   input delivers; a text event holds at most kMaxEventText characters.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/types.h"
#include "text/rtf_vocab.h"

namespace ql::text::rtf {

// One byte a call (1-255), 0 at the end of the input.
using ReadProc = int (*)(void* data);

enum EventKind : int {
  EV_RTF = 1, EV_FONT = 2, EV_STYLE = 3, EV_COLOUR = 4, EV_PICTURE = 5, EV_INFO = 9, EV_DOCUMENT = 14,
  EV_SECTION = 15, EV_PARAGRAPH = 16, EV_CHARACTER = 18, EV_TEXT = 19, EV_STOP = -1, EV_END = -2,
};

constexpr size_t kMaxSavedGroups = 4096;
constexpr size_t kMaxEventText = 8192;
constexpr size_t kMaxFaceName = 32;
constexpr LONG kMaxNumber = 1000000000;  // parameters are clamped to +- this
constexpr SHORT kMaxHalfPoints = 2000;   // 1000 points, the largest size a field takes
constexpr size_t kMaxPictureBytes = 8u << 20;

// The looks of a hotword (\hwhilite, \hwinvert): the bits of a hotword
// object's flag byte.
constexpr BYTE kHotwordHighlights = 0x01, kHotwordInverts = 0x02;

// A character format as the stream sets it. Font and colour are numbers of
// the stream's tables (-1: the field's default).
struct CharFormat {
  LONG font = -1;
  SHORT halfPoints = 0;  // 0: the default size
  bool bold = false, italic = false, underline = false, strike = false, caps = false, hidden = false;
  BYTE script = 0;       // 0 normal, 1 superscript, 2 subscript
  LONG colour = -1;
  LONG hotword = 0;      // \hwtext's number, 0 outside hotword text
  BYTE hotwordLook = 0;  // how the hotword shows: kHotwordHighlights, kHotwordInverts
  bool operator==(const CharFormat&) const = default;
};

// The paragraph format since the last \pard; `given` says which parts the
// stream set.
struct ParaFormat {
  enum : WORD { ALIGN = 1, FIRST = 2, LEFT = 4, RIGHT = 8, SPACING = 16, TABKIND = 32, TABSTOP = 64 };
  WORD given = 0;
  BYTE align = 0;       // 0 left, 1 right, 2 centre, 3 justified
  SHORT first = 0, left = 0, right = 0;
  LONG spacing = 0;     // \sl, twips (its size)
  bool decimalTabs = false;
  SHORT tabStop = 0;    // the first \tx after \pard
  std::vector<SHORT> stops;  // every \tx after \pard as given (at most kMaxTabStops)
};
constexpr size_t kMaxTabStops = 64;

// The private destination that says which book resource a picture shows
// (written before the picture; readers that do not know it skip it).
constexpr size_t kMagicWords = 7;
constexpr size_t kMaxBookName = 255;
struct PrivateResource {
  bool hasType = false, hasId = false, hasBookId = false, hasMagic = false;
  WORD type = 0, id = 0;
  std::string bookName;  // empty: not written
  LONG bookId = 0;
  SHORT magic[kMagicWords] = {};
};

// A picture of the stream: a Windows metafile, a packed DIB (\dibitmap) or
// a PNG image (\pngblip) with its sizes and bytes (hexadecimal or \bin
// data), or another kind, whose data is not kept.
struct Picture {
  bool metafile = false;
  bool dib = false;
  bool png = false;
  SHORT mapping = 0;       // \wmetafileN: the mapping mode
  SHORT width = 0, height = 0, goalWidth = 0, goalHeight = 0;  // \picw \pich \picwgoal \pichgoal
  SHORT scaleX = 100, scaleY = 100;                            // per cent
  SHORT cropTop = 0, cropBottom = 0, cropLeft = 0, cropRight = 0;
  std::vector<uint8_t> bytes;
  bool truncated = false;  // more data than kMaxPictureBytes: the rest was dropped
  // The private group read before the picture (since the picture before it).
  bool hasResource = false;
  PrivateResource resource;
};

// A style sheet entry: its number (\sN, \csN, \dsN), the styles it is
// based on and followed by (-1: none), its name and the character format it
// gives (from the default format).
struct StyleEntry {
  LONG number = 0, basedOn = -1, next = -1;
  std::string name;
  CharFormat format;
};
constexpr size_t kMaxStyleName = 64;
constexpr size_t kMaxStyles = 1024;      // style entries whose formats are kept
constexpr size_t kMaxStyleWords = 64;    // character words of one entry that count

// A time of the information group (\yr \mo \dy \hr \min in a \creatim
// or \revtim group).
struct InfoTime {
  bool given = false;
  SHORT year = 0, month = 0, day = 0, hour = 0, minute = 0;
  bool operator==(const InfoTime&) const = default;
};

// The information group: its texts (title, subject, author, operator,
// keywords, comment, document comment), numbers (version, pages, words,
// characters) and times (created, revised).
struct Information {
  enum Text : int { TITLE, SUBJECT, AUTHOR, OPERATOR, KEYWORDS, COMMENT, DOCCOMM, TEXTS };
  enum Number : int { VERSION, PAGES, WORDS, CHARACTERS, NUMBERS };
  enum Time : int { CREATED, REVISED, TIMES };
  std::string texts[TEXTS];
  LONG numbers[NUMBERS] = {};
  InfoTime times[TIMES];
};
constexpr size_t kMaxInfoText = 255;

// Code pages: kDocumentCodepage for a font that names none (the document's:
// \ansi 1252, \mac 10000, \pc 437, \pca 850, \ansicpgN), kBytesAsTheyStand
// for a symbol font.
constexpr int kDocumentCodepage = 0, kBytesAsTheyStand = -1;
constexpr size_t kMaxFonts = 4096;      // fonts of a stream's table that are kept
constexpr size_t kMaxCodepages = 16;    // code pages a stream reads text in

struct FontEntry {
  LONG number = 0;
  BYTE family = 0;      // 0, 16, 32, 48, 64 or 80
  std::string face;
  int codepage = kDocumentCodepage;  // from \fcharsetN or \cpgN
};
// The code page of a font's character set (\fcharsetN).
int codepageOfCharset(LONG charset);

struct Event {
  int kind = 0;
  std::string text;     // EV_TEXT: the characters (Windows-1252)
  bool paraEnd = false; // EV_TEXT: a paragraph ends after the text
  bool groupClosed = false;
  CharFormat format;    // EV_TEXT: the format of the text; EV_CHARACTER: the new format
  FontEntry font;       // EV_FONT
  StyleEntry style;     // EV_STYLE
  Information info;     // EV_INFO
  bool colourAuto = false;  // EV_COLOUR: an empty entry (the default colour)
  BYTE red = 0, green = 0, blue = 0;
  Picture picture;      // EV_PICTURE
  const Keyword* keyword = nullptr;  // EV_CHARACTER, EV_PARAGRAPH, EV_DOCUMENT, EV_SECTION
  LONG param = 1;
};

class Reader {
 public:
  Reader(ReadProc read, void* data) : proc_(read), data_(data) {}
  explicit Reader(std::string_view bytes)
      : p_(reinterpret_cast<const uint8_t*>(bytes.data())), end_(p_ + bytes.size()) {}

  // The format that \plain gives back and text starts with.
  void setDefaultFormat(const CharFormat& f);
  // The next event's kind (the event itself in event()).
  int next();
  const Event& event() const { return ev_; }
  const ParaFormat& paragraph() const { return para_; }
  // \deftab's value (0 when none was given).
  SHORT defaultTab() const { return defTab_; }
  size_t depth() const { return depth_; }

 private:
  enum class Tok : BYTE { End, Open, Close, Char, Word, None };
  struct Token {
    Tok kind = Tok::End;
    BYTE ch = 0;
    BYTE length = 0;
    bool hasParam = false;
    char word[kMaxWord + 1] = {};
    LONG param = 1;
    std::string_view name() const { return {word, length}; }
  };
  enum class Dest : BYTE { Text, FontTable, ColourTable, StyleSheet, Info, Picture, Private };
  struct Group {
    CharFormat format;
    Dest dest = Dest::Text;
    BYTE unicodeSkip = 1;  // \uc
    SHORT infoText = -1;   // in the information group: the text this group gives
    SHORT infoTime = -1;   // in the information group: the time this group gives
  };

  // The next byte of the text, -1 at its end (a zero byte ends text read
  // from memory).
  int byte() {
    if (peeked_) return peek_[--peeked_];
    if (proc_) {
      const int b = proc_(data_);
      return b > 0 && b < 256 ? b : -1;
    }
    if (p_ == end_ || *p_ == 0) return -1;
    return *p_++;
  }
  // The next byte of binary data, where a zero byte is data.
  int rawByte() {
    if (peeked_ || proc_) return byte();
    return p_ != end_ ? *p_++ : -1;
  }
  // Gives bytes back to be read again, the last given first read; a control
  // word ending in "-x" gives back two.
  void unget(int b) {
    if (peeked_ < kPushBack) peek_[peeked_++] = b;
  }
  bool pendingBytes() const { return peeked_ != 0; }
  Token lex();
  void control(Token* t);
  void skipBytes(LONG n);
  void skipGroup();
  bool openGroup(int* kind);
  void closeGroup();
  int word(const Token& t);
  int emitText(bool paraEnd);
  void append(char c);
  void textByte(BYTE b);
  int codepageOfFont(LONG font) const;
  void tableWord(const Token& t);
  void tableChar(BYTE c);
  void infoWord(const Token& t);
  bool pictureWord(const Token& t);
  void pictureChar(BYTE c);
  void pictureBytes(LONG n);
  void privateWord(const Token& t);
  void privateChar(BYTE c);
  void privateClosed();
  bool applyCharacter(const Keyword& k, const Token& t, CharFormat& f);
  void applyParagraph(const Keyword& k, const Token& t);

  ReadProc proc_ = nullptr;
  void* data_ = nullptr;
  const uint8_t* p_ = nullptr;
  const uint8_t* end_ = nullptr;
  static constexpr int kPushBack = 2;
  int peek_[kPushBack] = {};
  int peeked_ = 0;

  Token pushed_;
  bool havePushed_ = false;
  Group cur_;
  CharFormat default_;
  std::vector<Group> saved_;
  size_t depth_ = 0;
  std::vector<Dest> unsaved_;  // the destinations of groups opened past kMaxSavedGroups
  bool started_ = false;  // a group was opened: the closing of the outermost one ends the document
  bool done_ = false;
  bool stopped_ = false;
  int fallback_ = 0;      // characters still to drop after \u
  ParaFormat para_;
  SHORT defTab_ = 0;
  FontEntry font_;
  int docCodepage_ = platform::codepage::kWindowsLatin1;
  std::map<LONG, int> fontCodepages_;  // fonts that name a code page (at most kMaxFonts)
  std::map<int, std::unique_ptr<platform::codepage::Decoder>> decoders_;
  bool fontPending_ = false;  // a font or style entry is being read
  StyleEntry style_;
  using StyleWords = std::vector<std::pair<const Keyword*, Token>>;
  StyleWords styleWords_;  // the character words of the entry being read
  // The character words of each entry read, its based-on styles' first (at
  // most kMaxStyles entries of kMaxStyleWords words).
  std::map<LONG, StyleWords> styles_;
  BYTE rgb_[3] = {};
  bool rgbGiven_ = false;
  Information info_;
  size_t infoDepth_ = 0;
  Picture pict_;
  size_t pictDepth_ = 0;  // the depth of the picture's own group
  int nibble_ = -1;       // the first hex digit of a byte still to come
  PrivateResource priv_;  // the private group being read
  size_t privDepth_ = 0;
  int privText_ = 0;      // the item whose text is being read: kResBookName, kResMagic or 0
  std::string magicText_;
  bool privPending_ = false;  // priv_ was read whole and waits for its picture
  size_t shppictDepth_ = 0;   // the depth of the {\*\shppict group being read (0: none)
  bool altTaken_ = false;     // it gave a picture with data: the {\nonshppict after it is skipped
  Event ev_;
  bool textPending_ = false;
};

}  // namespace ql::text::rtf

extern "C" {
// The next event of a reader (see ql::text::rtf::Reader::next).
int RTFREADEVENT(ql::text::rtf::Reader* reader);
}
