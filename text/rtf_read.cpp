// The rich-text tokenizer and event loop (see rtf_read.h).
//
// Destinations: \fonttbl and \colortbl are read into font and colour events,
// \pict into picture events (metafiles, DIBs and PNG images with their data, other kinds
// without; the private resource group read before one comes with it);
// \stylesheet into style events (number, based-on, next, name, character
// format); \info into an information event (its texts, numbers and times);
// headers, footers, footnotes, annotations, index and contents entries,
// bookmarks, \fldinst and every unknown group marked \* are skipped to
// their closing brace (but {\*\shppict is read, and the {\nonshppict
// after it only when it gave no picture with data); \field
// and \fldrslt are read as text; \hotword ends reading (-1). An unknown word
// without \* is ignored and its group's text is read, as other readers do.
// Paragraph, section, page, column and row breaks end a paragraph; \line
// gives LF and \cell a Tab; hidden text (\v) is dropped.
#include "text/rtf_read.h"

#include <algorithm>
#include <array>

#include "platform/cp1252.h"

namespace ql::text::rtf {
namespace {

bool isLetter(int b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }
bool isDigit(int b) { return b >= '0' && b <= '9'; }
int hexValue(int b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}
SHORT clampShort(LONG v) { return static_cast<SHORT>(std::clamp<LONG>(v, -32768, 32767)); }

// The Windows-1252 byte of a Unicode character, or -1 when it has none.
int cp1252Of(LONG code) {
  const uint32_t cp = static_cast<uint32_t>(code < 0 ? code + 65536 : code);
  if (cp == 0 || cp > 0xFFFF) return -1;
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  constexpr uint8_t kFirstHigh = 0x80, kHighCount = 32;
  // The characters of bytes 0x80-0x9F, read back from their UTF-8 form.
  static const std::array<uint32_t, kHighCount> high = [] {
    std::array<uint32_t, kHighCount> h{};
    for (uint8_t k = 0; k < kHighCount; ++k) {
      const std::string u = ql::platform::cp1252::toUtf8(std::string(1, static_cast<char>(kFirstHigh + k)));
      const auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(u[i])); };
      if (u.size() == 3) h[k] = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
      else if (u.size() == 2) h[k] = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    }
    return h;
  }();
  for (uint8_t k = 0; k < kHighCount; ++k)
    if (cp >= 0x100 && high[k] == cp) return kFirstHigh + k;
  return -1;  // a C1 control or a character Windows-1252 lacks
}

// The words that number a style: paragraph, character, section and table styles.
bool isStyleNumber(std::string_view w) { return w == "s" || w == "cs" || w == "ds" || w == "ts"; }

constexpr SHORT kDefaultFontClass = 5;  // \deff in the character set table
// The code pages of \ansi, \mac, \pc and \pca (the character set table's classes 1-4).
constexpr int kCharsetCodepages[] = {0, 1252, 10000, 437, 850};

const Keyword* deftabEntry() {
  static const Keyword* k = lookup(Table::Document, "deftab");
  return k;
}

}  // namespace

int codepageOfCharset(LONG charset) {
  struct Pair {
    LONG charset;
    int codepage;
  };
  static constexpr Pair kPairs[] = {
      {0, 1252},   {2, kBytesAsTheyStand}, {77, 10000}, {128, 932},  {129, 949},  {130, 1361}, {134, 936},
      {136, 950},  {161, 1253},            {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257},
      {204, 1251}, {222, 874},             {238, 1250}, {254, 437},  {255, 850},
  };
  for (const Pair& p : kPairs)
    if (p.charset == charset) return p.codepage;
  return kDocumentCodepage;  // 1 (the default character set) and any other
}

void Reader::setDefaultFormat(const CharFormat& f) {
  default_ = f;
  cur_.format = f;
}

// --- Tokenizer --------------------------------------------------------------

Reader::Token Reader::lex() {
  if (havePushed_) {
    havePushed_ = false;
    return pushed_;
  }
  Token t;
  for (;;) {
    const int b = byte();
    if (b < 0) return t;  // Tok::End
    if (b == '{') { t.kind = Tok::Open; return t; }
    if (b == '}') { t.kind = Tok::Close; return t; }
    if (b == '\\') {
      control(&t);
      if (t.kind == Tok::None) continue;
      return t;
    }
    if (b < ' ' && b != '\t') continue;  // line ends and other control bytes are not text
    t.kind = Tok::Char;
    t.ch = static_cast<BYTE>(b);
    return t;
  }
}

void Reader::control(Token* t) {
  int b = byte();
  if (b < 0) return;  // a backslash at the end: the end
  if (b == '\'') {
    const int h = byte();
    const int hv = hexValue(h);
    if (hv < 0) {
      if (h >= 0) unget(h);
      t->kind = h < 0 ? Tok::End : Tok::None;
      return;
    }
    const int l = byte();
    if (l < 0) return;  // half an escape at the end: the end
    const int lv = hexValue(l);
    if (lv < 0) unget(l);
    t->kind = Tok::Char;
    t->ch = static_cast<BYTE>(lv < 0 ? hv : hv * 16 + lv);
    return;
  }
  if (b == '\\' || b == '{' || b == '}') {
    t->kind = Tok::Char;
    t->ch = static_cast<BYTE>(b);
    return;
  }
  t->kind = Tok::Word;
  if (!isLetter(b)) {  // a control symbol: \~ \_ \- \* \<CR> ...
    t->word[0] = static_cast<char>(b);
    t->length = 1;
    return;
  }
  while (isLetter(b)) {
    if (t->length < kMaxWord) t->word[t->length++] = static_cast<char>(b);
    b = byte();
  }
  bool negative = false;
  if (b == '-') {
    const int d = byte();
    if (isDigit(d)) {
      negative = true;
      b = d;
    } else {
      // The '-' is text after the word, and so is what follows it.
      if (d >= 0) unget(d);
      unget('-');
      return;
    }
  }
  if (isDigit(b)) {
    long long v = 0;
    while (isDigit(b)) {
      if (v <= kMaxNumber) v = v * 10 + (b - '0');
      b = byte();
    }
    v = std::min<long long>(v, kMaxNumber);
    t->param = static_cast<LONG>(negative ? -v : v);
    t->hasParam = true;
  }
  if (b >= 0 && b >= '!') unget(b);  // one blank after the word is its delimiter
}

void Reader::skipBytes(LONG n) {
  for (LONG i = 0; i < n && rawByte() >= 0; ++i) {
  }
}

// Skips the rest of the group just opened, through its closing brace.
void Reader::skipGroup() {
  size_t open = 1;
  while (open) {
    if (!proc_ && !pendingBytes()) {  // data bytes from memory: straight to the next brace or backslash
      while (p_ != end_ && *p_ != '{' && *p_ != '}' && *p_ != '\\' && *p_ != 0) ++p_;
    }
    const int b = byte();
    if (b < 0) return;
    if (b == '{') ++open;
    else if (b == '}') --open;
    else if (b == '\\') {
      int c = byte();
      if (!isLetter(c)) continue;  // \{ \} \\ and control symbols
      char w[4] = {};
      int n = 0;
      while (isLetter(c)) {
        if (n < 3) w[n] = static_cast<char>(c);
        ++n;
        c = byte();
      }
      long long v = 0;
      bool digits = false;
      if (c == '-') c = byte();
      while (isDigit(c)) {
        if (v <= kMaxNumber) v = v * 10 + (c - '0');
        digits = true;
        c = byte();
      }
      if (c >= '!') unget(c);
      if (n == 3 && w[0] == 'b' && w[1] == 'i' && w[2] == 'n' && digits) skipBytes(static_cast<LONG>(v));
    }
  }
}

// --- Groups -----------------------------------------------------------------

// A group opens: the format is saved, and a destination word right after
// the brace is acted on. True when an event is ready in *kind.
bool Reader::openGroup(int* kind) {
  started_ = true;
  ++depth_;
  if (saved_.size() < kMaxSavedGroups) saved_.push_back(cur_);
  else unsaved_.push_back(cur_.dest);
  fallback_ = 0;
  Token t = lex();
  bool starred = false;
  if (t.kind == Tok::Word && t.name() == "*") {
    starred = true;
    t = lex();
  }
  if (t.kind != Tok::Word) {
    pushed_ = t;
    havePushed_ = true;
    return false;
  }
  const WordEntries* e = entriesOf(t.name());
  const Keyword* d = e ? e->of(Table::Destinations) : nullptr;
  const Keyword* f = e ? e->of(Table::Fields) : nullptr;
  auto skip = [&](int k) {
    skipGroup();
    closeGroup();
    *kind = k;
    return k != 0;
  };
  if (d) {
    switch (d->cls) {
      case DEST_RTF: *kind = EV_RTF; return true;
      case DEST_FONTTBL: cur_.dest = Dest::FontTable; fontPending_ = false; return false;
      case DEST_COLORTBL: cur_.dest = Dest::ColourTable; rgbGiven_ = false; return false;
      case DEST_STYLESHEET:
        cur_.dest = Dest::StyleSheet;
        fontPending_ = false;
        style_ = StyleEntry{};
        style_.format = default_;
        return false;
      case DEST_INFO:
        cur_.dest = Dest::Info;
        info_ = Information{};
        infoDepth_ = depth_;
        return false;
      case DEST_PICT:
        cur_.dest = Dest::Picture;
        pict_ = Picture{};
        pictDepth_ = depth_;
        nibble_ = -1;
        return false;
      case DEST_FIELD: return false;
      case DEST_PRIVATE:
        cur_.dest = Dest::Private;
        priv_ = PrivateResource{};
        privDepth_ = depth_;
        privText_ = 0;
        magicText_.clear();
        privPending_ = false;
        return false;
      case DEST_HOTWORD:
        stopped_ = true;
        *kind = EV_STOP;
        return true;
      default: return skip(0);  // headers, footers, notes, entries, bookmarks, private data
    }
  }
  if (f && f->value == kSkippable) return skip(0);
  if (f) return false;  // \fldrslt: read as text
  // A picture in two forms: {\*\shppict{\pict...}} for newer readers, then
  // {\nonshppict{\pict...}} for older ones. The first is read; the second
  // only when the first gave no picture with its data.
  if (starred && t.name() == "shppict") {
    shppictDepth_ = depth_;
    altTaken_ = false;
    return false;
  }
  if (t.name() == "nonshppict" && altTaken_) {
    altTaken_ = false;
    return skip(0);
  }
  // A character style's entry is marked ignorable ({\*\csN ...}) for
  // readers that know only paragraph styles; it is read as any entry.
  if (starred && cur_.dest == Dest::StyleSheet && isStyleNumber(t.name())) {
    pushed_ = t;
    havePushed_ = true;
    return false;
  }
  if (starred) return skip(0);
  pushed_ = t;
  havePushed_ = true;
  return false;
}

void Reader::closeGroup() {
  fallback_ = 0;
  for (auto& [cp, decoder] : decoders_) decoder->reset();  // a character does not go on past its group
  if (!depth_) return;  // a brace that closes nothing
  --depth_;
  if (!unsaved_.empty()) {
    cur_.dest = unsaved_.back();
    unsaved_.pop_back();
  } else if (!saved_.empty()) {
    cur_ = saved_.back();
    saved_.pop_back();
  }
  if (started_ && !depth_) done_ = true;  // the document's group is closed
}

// --- Tables -----------------------------------------------------------------

void Reader::tableWord(const Token& t) {
  const WordEntries* e = entriesOf(t.name());
  if (cur_.dest == Dest::StyleSheet) {
    if (isStyleNumber(t.name())) {
      style_.number = t.param;
    } else if (const Keyword* k = e ? e->of(Table::Styles) : nullptr) {
      (k->cls == 1 ? style_.basedOn : style_.next) = t.param;
    } else if (const Keyword* c = e ? e->of(Table::Character) : nullptr; c && c->cls != kIgnored) {
      applyCharacter(*c, t, style_.format);
      if (styleWords_.size() < kMaxStyleWords) styleWords_.emplace_back(c, t);
    } else {
      return;
    }
    fontPending_ = true;
    return;
  }
  if (!e) return;
  if (cur_.dest == Dest::FontTable) {
    if (e->of(Table::Character) && e->of(Table::Character)->cls == CHR_FONT) {
      font_.number = t.param;
      fontPending_ = true;
    } else if (const Keyword* k = e->of(Table::Families)) {
      font_.family = static_cast<BYTE>(k->cls);
      fontPending_ = true;
    } else if (const Keyword* x = e->of(Table::Extras); x && x->cls == EXT_FONTCHARSET) {
      font_.codepage = codepageOfCharset(t.param);
    } else if (x && x->cls == EXT_FONTCODEPAGE) {
      font_.codepage = static_cast<int>(std::clamp<LONG>(t.param, 0, 0xFFFF));
    }
    return;
  }
  if (const Keyword* k = e->of(Table::Colours)) {
    const int at = k->cls == 1 ? 0 : k->cls == 2 ? 1 : 2;
    rgb_[at] = static_cast<BYTE>(std::clamp<LONG>(t.param, 0, 255));
    rgbGiven_ = true;
  }
}

void Reader::tableChar(BYTE c) {
  if (cur_.dest == Dest::StyleSheet) {
    if (c == ';') {
      // The entry's words after those of the style it is based on (when
      // that came before it), over the default.
      auto base = styles_.find(style_.basedOn);
      StyleWords words;
      if (style_.basedOn != style_.number && base != styles_.end()) words = base->second;
      for (const auto& w : styleWords_)
        if (words.size() < kMaxStyleWords) words.push_back(w);
      CharFormat f = default_;
      for (const auto& [k, word] : words) applyCharacter(*k, word, f);
      style_.format = f;
      if (styles_.size() < kMaxStyles || styles_.count(style_.number)) styles_[style_.number] = std::move(words);
      ev_.style = style_;
      while (!ev_.style.name.empty() && ev_.style.name.back() == ' ') ev_.style.name.pop_back();
      ev_.kind = EV_STYLE;
      style_ = StyleEntry{};
      style_.format = default_;
      styleWords_.clear();
      fontPending_ = false;
      return;
    }
    if (style_.name.size() < kMaxStyleName && !(style_.name.empty() && c == ' ')) style_.name += static_cast<char>(c);
    fontPending_ = true;
    return;
  }
  if (cur_.dest == Dest::FontTable) {
    if (c == ';') {
      ev_.font = font_;
      while (!ev_.font.face.empty() && ev_.font.face.back() == ' ') ev_.font.face.pop_back();
      if (font_.codepage != kDocumentCodepage && (fontCodepages_.size() < kMaxFonts || fontCodepages_.count(font_.number)))
        fontCodepages_[font_.number] = font_.codepage;
      else if (font_.codepage == kDocumentCodepage)
        fontCodepages_.erase(font_.number);
      ev_.kind = EV_FONT;
      font_ = FontEntry{};
      fontPending_ = false;
      textPending_ = false;
      return;
    }
    if (font_.face.size() < kMaxFaceName && !(font_.face.empty() && c == ' ')) font_.face += static_cast<char>(c);
    fontPending_ = true;
    return;
  }
  if (c == ';') {
    ev_.kind = EV_COLOUR;
    ev_.colourAuto = !rgbGiven_;
    ev_.red = rgb_[0];
    ev_.green = rgb_[1];
    ev_.blue = rgb_[2];
    rgb_[0] = rgb_[1] = rgb_[2] = 0;
    rgbGiven_ = false;
  }
}

// --- Information ------------------------------------------------------------

// A word of the information group: which text its group gives, or a number.
void Reader::infoWord(const Token& t) {
  if (const Keyword* part = lookup(Table::DateParts, t.name()); part && cur_.infoTime >= 0) {
    InfoTime& when = info_.times[cur_.infoTime];
    SHORT* const parts[] = {nullptr, &when.year, &when.month, &when.day, &when.hour, &when.minute};
    if (part->cls > 0 && part->cls < static_cast<SHORT>(std::size(parts))) *parts[part->cls] = clampShort(t.param);
    return;
  }
  const Keyword* k = lookup(Table::Information, t.name());
  if (!k || k->cls == kIgnored) return;
  // The classes are bits in the order of the information words.
  static constexpr std::pair<SHORT, int> kTexts[] = {
      {1, Information::TITLE},    {2, Information::SUBJECT}, {4, Information::AUTHOR},    {8, Information::OPERATOR},
      {16, Information::KEYWORDS}, {32, Information::COMMENT}, {128, Information::DOCCOMM}};
  static constexpr std::pair<SHORT, int> kNumbers[] = {
      {64, Information::VERSION}, {1024, Information::PAGES}, {2048, Information::WORDS}, {4096, Information::CHARACTERS}};
  for (const auto& [cls, at] : kTexts)
    if (k->cls == cls) cur_.infoText = static_cast<SHORT>(at);
  for (const auto& [cls, at] : kNumbers)
    if (k->cls == cls) info_.numbers[at] = t.param;
  static constexpr std::pair<SHORT, int> kTimes[] = {{256, Information::CREATED}, {512, Information::REVISED}};
  for (const auto& [cls, at] : kTimes)
    if (k->cls == cls) {
      cur_.infoTime = static_cast<SHORT>(at);
      info_.times[at].given = true;
    }
}

// --- Pictures ---------------------------------------------------------------

// A word of a picture; true when the picture's group was read past whole (a
// kind that is not kept).
bool Reader::pictureWord(const Token& t) {
  const Keyword* k = lookup(Table::Pictures, t.name());
  if (!k) {
    // A packed DIB and a PNG image are kept; jpegblip, emfblip and the like are another kind.
    if (t.name() == "dibitmap" || t.name() == "pngblip") {
      pict_.metafile = false;
      pict_.dib = t.name() == "dibitmap";
      pict_.png = !pict_.dib;
      return false;
    }
    static constexpr std::string_view kKinds[] = {"jpegblip", "emfblip", "pmmetafile"};
    for (std::string_view kind : kKinds)
      if (t.name() == kind && depth_ == pictDepth_) {
        pict_ = Picture{};
        skipGroup();
        return true;
      }
    return false;
  }
  const SHORT v = clampShort(t.param);
  switch (k->cls) {
    case PIC_METAFILE: pict_.metafile = true; pict_.dib = pict_.png = false; pict_.mapping = v; break;
    case PIC_WIDTH: pict_.width = v; break;
    case PIC_HEIGHT: pict_.height = v; break;
    case PIC_GOALWIDTH: pict_.goalWidth = v; break;
    case PIC_GOALHEIGHT: pict_.goalHeight = v; break;
    case PIC_SCALEX: pict_.scaleX = v; break;
    case PIC_SCALEY: pict_.scaleY = v; break;
    case PIC_CROPTOP: pict_.cropTop = v; break;
    case PIC_CROPBOTTOM: pict_.cropBottom = v; break;
    case PIC_CROPLEFT: pict_.cropLeft = v; break;
    case PIC_CROPRIGHT: pict_.cropRight = v; break;
    case PIC_BIN: pictureBytes(t.param); break;
    default:
      if (t.name() == "macpict" || t.name() == "wbitmap") pict_.metafile = pict_.dib = pict_.png = false;
      break;
  }
  return false;
}

void Reader::pictureChar(BYTE c) {
  const int v = hexValue(c);
  if (v < 0) return;
  if (nibble_ < 0) {
    nibble_ = v;
    return;
  }
  if (pict_.bytes.size() < kMaxPictureBytes) pict_.bytes.push_back(static_cast<uint8_t>(nibble_ * 16 + v));
  else pict_.truncated = true;
  nibble_ = -1;
}

// \binN: N bytes as they stand, as many as the input holds.
void Reader::pictureBytes(LONG n) {
  for (LONG i = 0; i < n; ++i) {
    const int b = rawByte();
    if (b < 0) return;
    if (pict_.bytes.size() < kMaxPictureBytes) pict_.bytes.push_back(static_cast<uint8_t>(b));
    else pict_.truncated = true;
  }
}

// --- The private resource group ---------------------------------------------

namespace {
constexpr int kResType = 1, kResId = 2, kResBookName = 4, kResBookId = 8, kResMagic = 16;
constexpr size_t kMaxMagicText = 128;
}  // namespace

void Reader::privateWord(const Token& t) {
  const Keyword* k = lookup(Table::Resources, t.name());
  if (!k) return;
  privText_ = 0;
  const WORD v = static_cast<WORD>(std::clamp<LONG>(t.param, 0, 0xFFFF));
  switch (k->cls) {
    case kResType: priv_.type = v; priv_.hasType = true; break;
    case kResId: priv_.id = v; priv_.hasId = true; break;
    case kResBookId: priv_.bookId = t.param; priv_.hasBookId = true; break;
    case kResBookName: privText_ = kResBookName; break;
    case kResMagic: privText_ = kResMagic; magicText_.clear(); break;
    default: break;
  }
}

void Reader::privateChar(BYTE c) {
  if (privText_ == kResBookName && priv_.bookName.size() < kMaxBookName) priv_.bookName += static_cast<char>(c);
  if (privText_ == kResMagic && magicText_.size() < kMaxMagicText) magicText_ += static_cast<char>(c);
}

// The group read whole: the magic numbers are taken when all seven are there.
void Reader::privateClosed() {
  size_t n = 0;
  const char* p = magicText_.c_str();
  while (n < kMagicWords) {
    while (*p == ' ') ++p;
    const char* start = p;
    if (*p == '-') ++p;
    if (!isDigit(*p)) break;
    long v = 0;
    while (isDigit(*p)) {
      if (v <= kMaxNumber) v = v * 10 + (*p - '0');
      ++p;
    }
    if (*start == '-') v = -v;
    priv_.magic[n++] = clampShort(v);
  }
  priv_.hasMagic = n == kMagicWords;
  privPending_ = true;
}

// --- Formats ----------------------------------------------------------------

// Applies a character word; false when it changes nothing (ignored words).
bool Reader::applyCharacter(const Keyword& k, const Token& t, CharFormat& f) {
  const bool on = !t.hasParam || t.param != 0;
  switch (k.cls) {
    case kReset: f = default_; return true;
    case CHR_BOLD: f.bold = on; return true;
    case CHR_ITALIC: f.italic = on; return true;
    case CHR_STRIKE: f.strike = on; return true;
    case CHR_CAPS: f.caps = on; return true;
    case CHR_HIDDEN: f.hidden = on; return true;
    case CHR_FONT: f.font = t.param; return true;
    case CHR_SIZE:
      if (t.param > 0) f.halfPoints = static_cast<SHORT>(std::min<LONG>(t.param, kMaxHalfPoints));
      return true;
    case CHR_UNDERLINE: f.underline = k.value != 0 && on; return true;
    case CHR_UP: f.script = t.param > 0 ? 1 : t.param < 0 ? 2 : 0; return true;
    case CHR_DOWN: f.script = t.param > 0 ? 2 : t.param < 0 ? 1 : 0; return true;
    case CHR_COLOUR: f.colour = t.param >= 0 ? t.param : -1; return true;
    case CHR_HOTWORD: f.hotword = on ? std::max<LONG>(t.param, 1) : 0; return true;
    default: return false;  // revisions, background colour
  }
}

void Reader::applyParagraph(const Keyword& k, const Token& t) {
  ParaFormat& p = para_;
  switch (k.cls) {
    case kReset:
      p = ParaFormat{};
      p.given = ParaFormat::ALIGN | ParaFormat::FIRST | ParaFormat::LEFT | ParaFormat::RIGHT | ParaFormat::SPACING |
                ParaFormat::TABKIND;
      return;
    case PAR_ALIGN: p.align = static_cast<BYTE>(k.value - 1); p.given |= ParaFormat::ALIGN; return;
    case PAR_FIRST: p.first = clampShort(t.param); p.given |= ParaFormat::FIRST; return;
    case PAR_LEFT: p.left = clampShort(t.param); p.given |= ParaFormat::LEFT; return;
    case PAR_RIGHT: p.right = clampShort(t.param); p.given |= ParaFormat::RIGHT; return;
    case PAR_SPACING: p.spacing = t.param < 0 ? -t.param : t.param; p.given |= ParaFormat::SPACING; return;
    case PAR_TAB:
      if (k.value == 1) {
        if (t.param > 0 && p.stops.size() < kMaxTabStops) p.stops.push_back(clampShort(t.param));
        if (!(p.given & ParaFormat::TABSTOP) && t.param > 0) {
          p.tabStop = clampShort(t.param);
          p.given |= ParaFormat::TABSTOP;
        }
      } else {
        p.decimalTabs = k.value == 4;
        p.given |= ParaFormat::TABKIND;
      }
      return;
    default: return;  // styles, space before and after, keeping, borders
  }
}

// --- Events -----------------------------------------------------------------

void Reader::append(char c) {
  if (fallback_ > 0) {
    --fallback_;
    return;
  }
  if (cur_.format.hidden) return;
  if (!textPending_) {
    textPending_ = true;
    ev_.format = cur_.format;
  }
  ev_.text.push_back(c);
}

int Reader::codepageOfFont(LONG font) const {
  auto it = fontCodepages_.find(font);
  return it != fontCodepages_.end() ? it->second : docCodepage_;
}

// A byte of text in the code page of its font, put as its Windows-1252
// character once whole.
void Reader::textByte(BYTE b) {
  if (fallback_ > 0) {  // \u's fall-back text counts bytes
    --fallback_;
    return;
  }
  const int cp = codepageOfFont(cur_.format.font);
  if (cp == kBytesAsTheyStand || cp == platform::codepage::kWindowsLatin1) {
    append(static_cast<char>(b));
    return;
  }
  auto it = decoders_.find(cp);
  if (it == decoders_.end()) {
    if (decoders_.size() >= kMaxCodepages) {
      append(static_cast<char>(b));
      return;
    }
    it = decoders_.emplace(cp, std::make_unique<platform::codepage::Decoder>(cp)).first;
  }
  const int c = it->second->put(b);
  if (c != platform::codepage::kIncomplete) append(static_cast<char>(c));
}

int Reader::emitText(bool paraEnd) {
  if (!textPending_) ev_.format = cur_.format;
  textPending_ = false;
  ev_.kind = EV_TEXT;
  ev_.paraEnd = paraEnd;
  return EV_TEXT;
}

// A word in text: 0 to go on, else the kind of the event it ends with.
int Reader::word(const Token& t) {
  if (isStyleNumber(t.name())) {
    // A style of the style sheet: a paragraph style's character format
    // starts from the default, a character style's words go over the format
    // there is (they give what differs); the hotword text stays.
    auto style = styles_.find(t.param);
    if (style == styles_.end()) return 0;
    if (textPending_) {
      pushed_ = t;
      havePushed_ = true;
      return emitText(false);
    }
    const LONG hotword = cur_.format.hotword;
    const BYTE look = cur_.format.hotwordLook;
    if (t.name() == "s") cur_.format = default_;
    for (const auto& [k, word] : style->second) applyCharacter(*k, word, cur_.format);
    cur_.format.hotword = hotword;
    cur_.format.hotwordLook = look;
    ev_.kind = EV_CHARACTER;
    ev_.keyword = nullptr;
    ev_.param = t.param;
    ev_.format = cur_.format;
    return EV_CHARACTER;
  }
  const WordEntries* e = entriesOf(t.name());
  if (!e) return 0;  // unknown words are ignored
  auto ends = [&](int kind) {  // a word that ends the text before it
    if (textPending_) {
      pushed_ = t;
      havePushed_ = true;
      return emitText(false);
    }
    ev_.kind = kind;
    ev_.keyword = nullptr;
    ev_.param = t.param;
    return kind;
  };
  if (const Keyword* k = e->of(Table::Document)) {
    if (k == deftabEntry() && t.param > 0) defTab_ = clampShort(t.param);
    if (k->cls == kIgnored) return 0;
    const int r = ends(EV_DOCUMENT);
    if (r == EV_DOCUMENT) ev_.keyword = k;
    return r;
  }
  if (const Keyword* k = e->of(Table::Section)) {
    if (k->cls == kIgnored) return 0;
    const int r = ends(EV_SECTION);
    if (r == EV_SECTION) ev_.keyword = k;
    return r;
  }
  if (const Keyword* k = e->of(Table::Character)) {
    if (k->cls == kIgnored) return 0;
    if (textPending_) return ends(EV_CHARACTER);
    if (!applyCharacter(*k, t, cur_.format)) return 0;
    ends(EV_CHARACTER);
    ev_.keyword = k;
    ev_.format = cur_.format;
    return EV_CHARACTER;
  }
  if (const Keyword* k = e->of(Table::Paragraph)) {
    if (k->cls == kIgnored) return 0;
    if (textPending_) return ends(EV_PARAGRAPH);
    applyParagraph(*k, t);
    ends(EV_PARAGRAPH);
    ev_.keyword = k;
    return EV_PARAGRAPH;
  }
  if (const Keyword* k = e->of(Table::Hotword)) {
    // \hwhilite and \hwinvert: how hotword text shows; the other hotword words are not ours.
    const BYTE bit = k->cls == 2 ? kHotwordHighlights : k->cls == 4 ? kHotwordInverts : 0;
    if (!bit) return 0;
    if (textPending_) return ends(EV_CHARACTER);
    const bool on = !t.hasParam || t.param != 0;
    cur_.format.hotwordLook = static_cast<BYTE>(on ? cur_.format.hotwordLook | bit : cur_.format.hotwordLook & ~bit);
    ends(EV_CHARACTER);
    ev_.keyword = k;
    ev_.format = cur_.format;
    return EV_CHARACTER;
  }
  if (const Keyword* k = e->of(Table::Breaks)) {
    switch (k->cls) {
      case BRK_LINE: append('\n'); return 0;
      case BRK_CELL: append('\t'); return 0;
      default: return emitText(true);  // paragraph, section, page, column, row
    }
  }
  if (const Keyword* k = e->of(Table::Escapes)) {
    if (k->cls != kIgnored) append(static_cast<char>(k->cls));
    return 0;
  }
  if (const Keyword* k = e->of(Table::Extras)) {
    switch (k->cls) {
      case EXT_CHAR: append(static_cast<char>(k->value)); return 0;
      case EXT_UNICODE: {
        const int b = cp1252Of(t.param);
        if (b < 0) return 0;  // no such character here: the fall-back text stands
        append(static_cast<char>(b));
        fallback_ = cur_.unicodeSkip;
        return 0;
      }
      case EXT_CODEPAGE: docCodepage_ = static_cast<int>(std::clamp<LONG>(t.param, 0, 0xFFFF)); return 0;
      case EXT_UNICODESKIP: cur_.unicodeSkip = static_cast<BYTE>(std::clamp<LONG>(t.param, 0, 16)); return 0;
      case EXT_NOSCRIPT:
        if (textPending_) return ends(EV_CHARACTER);
        cur_.format.script = 0;
        ends(EV_CHARACTER);
        ev_.keyword = k;
        ev_.format = cur_.format;
        return EV_CHARACTER;
      default: return 0;
    }
  }
  if (const Keyword* k = e->of(Table::Charsets); k && k->cls > 0 && k->cls < kDefaultFontClass) {
    docCodepage_ = kCharsetCodepages[k->cls];
    return 0;
  }
  if (const Keyword* k = e->of(Table::Charsets); k && k->cls == kDefaultFontClass) {
    // \deffN: the document's default font, which text without \f uses.
    if (cur_.format.font == default_.font) cur_.format.font = t.param;
    default_.font = t.param;
    return 0;
  }
  if (e->of(Table::Pictures) && e->of(Table::Pictures)->cls == PIC_BIN) skipBytes(t.param);  // \bin outside a picture
  return 0;
}

int Reader::next() {
  if (stopped_) return EV_STOP;
  ev_.kind = 0;
  ev_.text.clear();
  if (!ev_.picture.bytes.empty()) ev_.picture = Picture{};
  ev_.paraEnd = ev_.groupClosed = false;
  ev_.keyword = nullptr;
  ev_.param = 1;
  textPending_ = false;
  for (;;) {
    if (done_) {
      if (textPending_) return emitText(false);
      return EV_END;
    }
    const Token t = lex();
    switch (t.kind) {
      case Tok::End:
        done_ = true;
        continue;
      case Tok::Open: {
        if (textPending_) {
          pushed_ = t;
          havePushed_ = true;
          return emitText(false);
        }
        int kind = 0;
        if (openGroup(&kind) && kind) return kind;
        continue;
      }
      case Tok::Close: {
        const Dest was = cur_.dest;
        const bool entry = (was == Dest::FontTable && fontPending_ && !font_.face.empty()) ||
                           (was == Dest::StyleSheet && fontPending_ && !style_.name.empty());
        const bool picture = cur_.dest == Dest::Picture && depth_ == pictDepth_;
        const bool info = cur_.dest == Dest::Info && depth_ == infoDepth_;
        const bool priv = cur_.dest == Dest::Private && depth_ == privDepth_;
        const bool shppict = shppictDepth_ && depth_ == shppictDepth_;
        closeGroup();
        if (shppict) shppictDepth_ = 0;
        if (priv) privateClosed();
        if (info) {
          ev_.kind = EV_INFO;
          ev_.info = std::move(info_);
          info_ = Information{};
          return EV_INFO;
        }
        if (picture) {
          ev_.kind = EV_PICTURE;
          if (!pict_.metafile && !pict_.dib && !pict_.png) pict_.bytes.clear();
          if (shppictDepth_ && !pict_.bytes.empty() && !pict_.truncated) altTaken_ = true;
          if (privPending_) {
            pict_.hasResource = true;
            pict_.resource = std::move(priv_);
            privPending_ = false;
          }
          ev_.picture = std::move(pict_);
          pict_ = Picture{};
          return EV_PICTURE;
        }
        if (entry) {  // an entry closed without its ';': read in the table it was in
          const Dest now = cur_.dest;
          cur_.dest = was;
          tableChar(';');
          cur_.dest = now;
          return ev_.kind;
        }
        if (textPending_) {
          emitText(false);
          ev_.groupClosed = true;
          return EV_TEXT;
        }
        continue;
      }
      case Tok::Char:
        if (cur_.dest == Dest::Info) {
          if (cur_.infoText >= 0 && info_.texts[cur_.infoText].size() < kMaxInfoText)
            info_.texts[cur_.infoText] += static_cast<char>(t.ch);
          continue;
        }
        if (cur_.dest == Dest::Picture) {
          pictureChar(t.ch);
          continue;
        }
        if (cur_.dest == Dest::Private) {
          privateChar(t.ch);
          continue;
        }
        if (cur_.dest != Dest::Text) {
          tableChar(t.ch);
          if (ev_.kind) return ev_.kind;
          continue;
        }
        textByte(t.ch);
        if (ev_.text.size() >= kMaxEventText) return emitText(false);
        continue;
      case Tok::Word: {
        if (cur_.dest == Dest::Info) {
          infoWord(t);
          continue;
        }
        if (cur_.dest == Dest::Picture) {
          if (pictureWord(t)) {  // another kind, read past: the group is closed
            closeGroup();
            ev_.kind = EV_PICTURE;
            ev_.picture = Picture{};
            return EV_PICTURE;
          }
          continue;
        }
        if (cur_.dest == Dest::Private) {
          privateWord(t);
          continue;
        }
        if (cur_.dest != Dest::Text) {
          tableWord(t);
          continue;
        }
        if (fallback_ > 0) {  // a word stands for one character of \u's fall-back text
          --fallback_;
          continue;
        }
        if (const int kind = word(t)) return kind;
        // Words that stand for characters (\tab, \line, \emdash...) fill
        // the text as plain characters do.
        if (cur_.dest == Dest::Text && ev_.text.size() >= kMaxEventText) return emitText(false);
        continue;
      }
      case Tok::None: continue;
    }
  }
}

}  // namespace ql::text::rtf

extern "C" int RTFREADEVENT(ql::text::rtf::Reader* reader) { return reader ? reader->next() : ql::text::rtf::EV_END; }
