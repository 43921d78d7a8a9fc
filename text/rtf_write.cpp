// The rich-text writer (see rtf_write.h).
#include "text/rtf_write.h"

#include <cstdio>
#include <iterator>

namespace ql::text::rtf {
namespace {

// Turns document events into RTF text and hands it to an output callable in chunks. event() closes
// a table group that the previous event left open, then spells out the new one through keyword(),
// text() and the group helpers. These all end in put(), which takes one indivisible token, breaks
// the line first if needed and appends to buf_; flush() passes the buffer on. last_ remembers the
// kind of the previous event, so events must come in document order, with EV_RTF opening the outer
// group and EV_END closing it and sending what is left.
constexpr char kLineEnd[] = "\r\n";
// 480 bytes: put() flushes as soon as a token brings the buffer to this size, so a chunk can be
// longer than 480 by part of its last token.
constexpr size_t kFlushAt = kWriteBuffer - 32;

const Keyword* word(Table t, std::string_view w) { return lookup(t, w); }

// The family word of a family value (\fnil for any other).
const Keyword* familyWord(BYTE family) {
  // Only the class is compared, as entryFor() would want the entry's value too. Family 0 skips
  // every entry, even one of class 0, and falls through to \fnil.
  for (const Keyword& k : table(Table::Families))
    if (k.cls == family && family) return &k;
  return word(Table::Families, "fnil");
}

}  // namespace

bool Writer::flush() {
  if (failed_) return false;
  // A refusal sets failed_ for good, and the buffer is emptied either way, so refused bytes are
  // not offered again. An empty buffer succeeds without calling out_.
  if (!buf_.empty() && !out_(data_, buf_.data(), buf_.size())) failed_ = true;
  buf_.clear();
  return !failed_;
}

// One token: a line end first when the token would carry the line past its
// limit.
bool Writer::put(std::string_view token) {
  if (failed_) return false;
  // With 250 characters on the line, a token of 7 would make 257, so the line end goes first and
  // the token starts a new line with line_ at 7. The test for a line_ of 0 keeps a token from
  // being preceded by an empty line.
  if (line_ && line_ + token.size() > kMaxLine) {
    buf_ += kLineEnd;
    line_ = 0;
  }
  buf_ += token;
  line_ += token.size();
  return buf_.size() < kFlushAt || flush();
}

bool Writer::keyword(const Keyword* k, bool withParam, LONG param) {
  // A word that its table lacks arrives here as null and fails this call only: failed_ stays
  // clear, and what was put before it stays in the output.
  if (!k) return false;
  char b[48];
  // A control symbol takes no blank after it, since a reader would keep that blank as text. After
  // a control word the blank is a delimiter and is swallowed.
  if (k->value == kEscaped) {
    std::snprintf(b, sizeof b, "\\%s", k->word);  // the word is its one character
  } else {
    const char* mark = k->value == kSkippable ? "\\*" : "";
    // The longest case fits b: the mark (2), a backslash, 16 letters, a number of 11 characters,
    // the blank and the final 0 make 32 bytes.
    if (withParam) std::snprintf(b, sizeof b, "%s\\%s%ld ", mark, k->word, static_cast<long>(param));
    else std::snprintf(b, sizeof b, "%s\\%s ", mark, k->word);
  }
  return put(b);
}

bool Writer::text(std::string_view t) {
  for (size_t i = 0; i < t.size(); ++i) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
    // taken for control characters by the wrong test; as unsigned, 0xE9 goes out as \'e9.
    const auto c = static_cast<uint8_t>(t[i]);
    bool ok;
    if (c == '{' || c == '}' || c == '\\') {
      const char e[3] = {'\\', static_cast<char>(c), 0};
      ok = put(e);
    } else if (c == '\t') {
      ok = keyword(word(Table::Escapes, "tab"));
    } else if (c == '\n') {
      ok = keyword(word(Table::Breaks, "line"));
    } else if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') {
      ok = keyword(word(Table::Breaks, "par"));
      ++i;
    } else if (c < ' ' || c >= 0x80) {
      // A 0 byte inside the text also comes here and becomes \'00, so no token handed to put() as
      // a C string is cut short by it.
      char e[8];
      std::snprintf(e, sizeof e, "\\'%02x", c);
      ok = put(e);
    } else {
      const char e[2] = {static_cast<char>(c), 0};
      ok = put(e);
    }
    if (!ok) return false;
  }
  return true;
}

bool Writer::closeTable() { return put("}"); }

// {\pict\wmetafileN \picwN \pichN \picwgoalN \pichgoalN hex}: two
// lower-case digits a byte, lines cut at the line limit.
bool Writer::picture(const Picture& p) {
  if (!(put("{") && keyword(word(Table::Destinations, "pict")) &&
        keyword(word(Table::Pictures, "wmetafile"), true, p.mapping) &&
        keyword(word(Table::Pictures, "picw"), true, p.width) && keyword(word(Table::Pictures, "pich"), true, p.height) &&
        keyword(word(Table::Pictures, "picwgoal"), true, p.goalWidth) &&
        keyword(word(Table::Pictures, "pichgoal"), true, p.goalHeight)))
    return false;
  static const char kHex[] = "0123456789abcdef";
  // Each byte is one token, 0x4F giving "4f", so a line end can fall between two bytes but not
  // between the digits of one.
  for (uint8_t b : p.bytes) {
    const char pair[3] = {kHex[b >> 4], kHex[b & 15], 0};
    if (!put(pair)) return false;
  }
  return put("}");
}

// {\*\orvares \restypeN \residN \resbookname name \resbookidN \resmagic a b c d e f g}
bool Writer::privateResource(const PrivateResource& r) {
  // The parts go out in this fixed order, and one that is not present is left out with its word.
  // Once a step fails, ok stays false and the later steps are skipped.
  bool ok = put("{") && keyword(word(Table::Destinations, "orvares"));
  if (ok && r.hasType) ok = keyword(word(Table::Resources, "restype"), true, r.type);
  if (ok && r.hasId) ok = keyword(word(Table::Resources, "resid"), true, r.id);
  if (ok && !r.bookName.empty()) ok = keyword(word(Table::Resources, "resbookname")) && text(r.bookName);
  if (ok && r.hasBookId) ok = keyword(word(Table::Resources, "resbookid"), true, r.bookId);
  if (ok && r.hasMagic) {
    // Seven numbers of at most 11 characters with six blanks make 83, so m has room. They go out
    // as one token, which keeps a line end from falling among them.
    char m[96];
    std::snprintf(m, sizeof m, "%d %d %d %d %d %d %d", r.magic[0], r.magic[1], r.magic[2], r.magic[3], r.magic[4],
                  r.magic[5], r.magic[6]);
    ok = keyword(word(Table::Resources, "resmagic")) && put(m);
  }
  return ok && put("}");
}

// {\info {\title ...}... {\versionN}... {\creatim \yrN \moN \dyN \hrN \minN }...}:
// the texts that are not empty, the numbers that are not 0, the times given.
bool Writer::information(const Information& info) {
  static constexpr const char* kTexts[] = {"title", "subject", "author", "operator", "keywords", "comment", "doccomm"};
  static constexpr const char* kNumbers[] = {"version", "nofpages", "nofwords", "nofchars"};
  static constexpr const char* kTimes[] = {"creatim", "revtim"};
  static constexpr const char* kParts[] = {"yr", "mo", "dy", "hr", "min"};
  // The assertion compares only the lengths. The words must also stand in the order of the indexes
  // of Information, or a text would go out under another text's word.
  static_assert(std::size(kTexts) == Information::TEXTS && std::size(kNumbers) == Information::NUMBERS &&
                std::size(kTimes) == Information::TIMES);
  bool ok = put("{") && keyword(word(Table::Destinations, "info"));
  for (int i = 0; ok && i < Information::TEXTS; ++i)
    if (!info.texts[i].empty())
      ok = put("{") && keyword(word(Table::Information, kTexts[i])) && text(info.texts[i]) && put("}");
  for (int i = 0; ok && i < Information::NUMBERS; ++i)
    if (info.numbers[i]) ok = put("{") && keyword(word(Table::Information, kNumbers[i]), true, info.numbers[i]) && put("}");
  for (int i = 0; ok && i < Information::TIMES; ++i) {
    const InfoTime& t = info.times[i];
    if (!t.given) continue;
    // The order must match kParts. Once a time is given, all five parts are written, so an hour of
    // 0 appears as \hr0, unlike the numbers above, where 0 means not written.
    const SHORT parts[] = {t.year, t.month, t.day, t.hour, t.minute};
    ok = put("{") && keyword(word(Table::Information, kTimes[i]));
    for (size_t p = 0; ok && p < std::size(parts); ++p) ok = keyword(word(Table::DateParts, kParts[p]), true, parts[p]);
    ok = ok && put("}");
  }
  return ok && put("}");
}

// A toggle of the character format: on, or off against a base that has it.
bool Writer::toggle(bool on, bool baseOn, const char* w) {
  // Bold on gives \b whatever the base has, bold off over a bold base gives \b0, and bold off over
  // a base without it gives nothing.
  if (on) return keyword(word(Table::Character, w));
  if (baseOn) return keyword(word(Table::Character, w), true, 0);
  return true;
}

// The words of a character format: font and size when given, then the
// toggles and the script that differ from the base.
bool Writer::formatWords(const CharFormat& f, const CharFormat& b) {
  bool ok = true;
  // Font 0 is a real font number, so only a negative one means not given; for the size, 0 already
  // means not given. The size is in half points, so 24 is 12 points.
  if (f.font >= 0) ok = keyword(word(Table::Character, "f"), true, f.font);
  if (ok && f.halfPoints > 0) ok = keyword(word(Table::Character, "fs"), true, f.halfPoints);
  ok = ok && toggle(f.bold, b.bold, "b") && toggle(f.italic, b.italic, "i") && toggle(f.strike, b.strike, "strike");
  if (ok && f.underline) ok = keyword(word(Table::Character, "ul"));
  else if (ok && b.underline) ok = keyword(word(Table::Character, "ulnone"));
  // Only a change of script is written: equal values give no word, even when both are superscript.
  // A script that is neither 1 nor 2 over a raised or lowered base needs the word that ends both.
  if (ok && f.script != b.script) {
    ok = keyword(f.script == 1   ? word(Table::Character, "super")
                 : f.script == 2 ? word(Table::Character, "sub")
                                 : word(Table::Extras, "nosupersub"));
  }
  return ok;
}

// A style's number: \sN for a paragraph style; \*\csN for a character style
// (the ignorable mark only inside the style sheet, where the entry opens).
bool Writer::styleNumber(bool character, LONG number) {
  char b[32];
  // event() sets last_ to the current kind before it comes here, so this tells an entry of the
  // style sheet from running text. Character style 3 gives \*\cs3 in the sheet and \cs3 after
  // \plain.
  const bool inSheet = last_ == EV_STYLE;
  std::snprintf(b, sizeof b, "%s\\%s%ld ", character && inSheet ? "\\*" : "", character ? "cs" : "s",
                static_cast<long>(number));
  return put(b);
}

bool Writer::event(const WriteEvent& e) {
  if (failed_) return false;
  const bool table = last_ == EV_FONT || last_ == EV_STYLE || last_ == EV_COLOUR;
  // This must come before anything of the new event is written, or the event would land inside the
  // table's group. Kinds that write nothing themselves still close the table, so a later entry of
  // the same kind opens a second group.
  if (table && e.kind != last_ && !closeTable()) return false;
  // Consecutive entries of one kind share a group: only the first writes the brace and the
  // destination word.
  const bool opens = e.kind != last_;
  last_ = e.kind;
  switch (e.kind) {
    case EV_RTF:
      // The brace opened here stays open over all later events until EV_END.
      return put("{") && keyword(word(Table::Destinations, "rtf"), true, 1) && keyword(word(Table::Charsets, "ansi")) &&
             keyword(word(Table::Charsets, "deff"), true, 0);
    case EV_FONT:
      if (opens && !(put("{") && keyword(word(Table::Destinations, "fonttbl")))) return false;
      // The semicolon ends the face name, as in {\f2 \fnil Name;}.
      return put("{") && keyword(word(Table::Character, "f"), true, e.font.number) &&
             keyword(familyWord(e.font.family)) && text(e.font.face) && put(";") && put("}");
    case EV_STYLE: {
      if (opens && !(put("{") && keyword(word(Table::Destinations, "stylesheet")))) return false;
      bool ok = put("{") && styleNumber(e.characterStyle, e.style.number) && formatWords(e.style.format, e.base);
      // Style 0 can be a base or a next style, so only negative numbers mean none.
      if (ok && e.style.basedOn >= 0) ok = keyword(word(Table::Styles, "sbasedon"), true, e.style.basedOn);
      if (ok && e.style.next >= 0) ok = keyword(word(Table::Styles, "snext"), true, e.style.next);
      return ok && text(e.style.name) && put(";") && put("}");
    }
    case EV_COLOUR:
      if (opens && !(put("{") && keyword(word(Table::Destinations, "colortbl")))) return false;
      // An entry has no braces and no number of its own: \cf counts entries by position from 0, so
      // the order of the colour events fixes their numbers.
      return keyword(word(Table::Colours, "red"), true, e.red) && keyword(word(Table::Colours, "green"), true, e.green) &&
             keyword(word(Table::Colours, "blue"), true, e.blue) && put(";");
    case EV_INFO: {
      if (e.info) return information(*e.info);
      // A bare title takes the same path as a full group. If the text is empty too, an information
      // group without entries is written.
      Information title;
      title.texts[Information::TITLE] = std::string(e.text);
      return information(title);
    }
    case EV_DOCUMENT:
    case EV_SECTION:
      // No keyword is fine here and is passed over, while keyword() itself would fail on null.
      if (e.keyword && !keyword(e.keyword, e.withParam, e.param)) return false;
      return e.kind != EV_DOCUMENT || e.defaultTab <= 0 || keyword(word(Table::Document, "deftab"), true, e.defaultTab);
    case EV_PARAGRAPH: {
      const ParaFormat& p = e.para;
      // \pard resets the paragraph, so it has to come before all the rest. Alignment 0 looks for
      // value 1 in the table, and an alignment without an entry there fails the event.
      bool ok = keyword(word(Table::Paragraph, "pard")) && (e.styleNumber < 0 || styleNumber(false, e.styleNumber)) &&
                keyword(entryFor(Table::Paragraph, PAR_ALIGN, static_cast<SHORT>(p.align + 1))) &&
                keyword(word(Table::Paragraph, "fi"), true, p.first) &&
                keyword(word(Table::Paragraph, "li"), true, p.left) &&
                keyword(word(Table::Paragraph, "ri"), true, p.right);
      if (ok && p.spacing > 0) ok = keyword(word(Table::Paragraph, "sl"), true, p.spacing);
      // A tab kind applies to the \tx that follows it, so this has to precede the stop.
      if (ok && p.decimalTabs) ok = keyword(word(Table::Paragraph, "tqdec"));
      if (ok && p.tabStop > 0) ok = keyword(word(Table::Paragraph, "tx"), true, p.tabStop);
      return ok;
    }
    case EV_CHARACTER: {
      const CharFormat& f = e.format;
      // \plain resets the character format, so the style and the other words must follow it.
      bool ok = keyword(word(Table::Character, "plain"));
      if (ok && e.styleNumber >= 0) ok = styleNumber(true, e.styleNumber);
      ok = ok && formatWords(f, e.base);
      if (ok && f.colour > 0) ok = keyword(word(Table::Character, "cf"), true, f.colour);
      if (ok && f.hotword > 0) ok = keyword(word(Table::Character, "hwtext"), true, f.hotword);
      if (ok && f.hotword > 0 && (f.hotwordLook & kHotwordHighlights)) ok = keyword(word(Table::Hotword, "hwhilite"));
      if (ok && f.hotword > 0 && (f.hotwordLook & kHotwordInverts)) ok = keyword(word(Table::Hotword, "hwinvert"));
      return ok;
    }
    case EV_TEXT:
      return text(e.text) && (!e.paraEnd || keyword(word(Table::Breaks, "par")));
    case EV_PICTURE: return e.picture && picture(*e.picture);
    case EV_PRIVATE: return e.resource && privateResource(*e.resource);
    // Nothing else sends a last chunk shorter than kFlushAt, and the Writer does not flush when
    // destroyed, so without this event the tail is lost.
    case EV_END: return put("}") && flush();
    default: return true;  // nothing of ours is written for the other kinds
  }
}

}  // namespace ql::text::rtf

using namespace ql::text::rtf;

extern "C" {

BOOL RTFWRITEEVENT(Writer* writer, const WriteEvent* event) { return writer && event && writer->event(*event); }

BOOL RTFPUTKEYWORD(Writer* writer, const Keyword* keyword, BOOL withParam, LONG param) {
  return writer && writer->keyword(keyword, withParam != 0, param);
}

BOOL RTFPUTTEXT(Writer* writer, const char* text, WORD length) {
  // A null text counts as empty, whatever the length says.
  return writer && writer->text(std::string_view(text ? text : "", text ? length : 0));
}

}
