// The rich-text writer: events (header, font, style and colour table
// entries, the information group, document and section words, paragraph and
// character formats, text, pictures with our private resource group, end)
// written as RTF 1 through an output callable that receives each full
// buffer.
//
// Invariants:
// - Keywords are written "\word" or "\wordN", with one blank after them; a
//   skippable destination gets the ignorable mark "\*".
// - Text escapes '{', '}' and '\', writes Tab as \tab, LF as \line, CR LF as
//   a paragraph end (\par), and every other byte below 32 or above 127 as
//   \'hh, so that what is read back is what was written.
// - No output line passes kMaxLine characters: a CR LF is put between two
//   tokens (never inside a control word or an escape) before it would.
// - A style sheet entry carries the words of its format that differ from
//   the base format; text names its styles (\sN after \pard, \csN after
//   \plain) and still writes every word, for readers that skip styles.
// - A table's group (fonts, styles, colours) is closed when the next event is of
//   another kind. Once the output refuses, every later call fails.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"
#include "text/rtf_read.h"

namespace ql::text::rtf {

// Takes n bytes; false stops the writer.
using WriteProc = bool (*)(void* data, const char* bytes, size_t n);

constexpr size_t kMaxLine = 256;
constexpr size_t kWriteBuffer = 512;

constexpr int EV_PRIVATE = 22;

struct WriteEvent {
  int kind = 0;             // an EventKind: EV_RTF, EV_FONT, EV_STYLE, EV_COLOUR, EV_INFO, EV_DOCUMENT,
                            // EV_PARAGRAPH, EV_CHARACTER, EV_TEXT, EV_PICTURE, EV_PRIVATE, EV_END
  FontEntry font;           // EV_FONT
  StyleEntry style;         // EV_STYLE: number, based-on, next, name and its format (against `base`)
  bool characterStyle = false;  // EV_STYLE: a character style (\*\csN), else a paragraph style (\sN)
  // EV_PARAGRAPH: the paragraph style written after \pard; EV_CHARACTER: the
  // character style written after \plain (-1: none).
  LONG styleNumber = -1;
  BYTE red = 0, green = 0, blue = 0;  // EV_COLOUR
  std::string_view text;    // EV_TEXT, EV_INFO (the title, when `info` is not given)
  const Information* info = nullptr;  // EV_INFO: its texts, numbers and times
  bool paraEnd = false;     // EV_TEXT
  ParaFormat para;          // EV_PARAGRAPH
  CharFormat format;        // EV_CHARACTER: the format
  CharFormat base;          // EV_CHARACTER, EV_STYLE: what \plain gives (toggles off against it are written)
  SHORT defaultTab = 0;     // EV_DOCUMENT: \deftab (0: not written)
  // EV_DOCUMENT, EV_SECTION: a word of the document or section table and
  // its number (written without one when `withParam` is false).
  const Keyword* keyword = nullptr;
  LONG param = 0;
  bool withParam = true;
  const Picture* picture = nullptr;        // EV_PICTURE: a metafile and its sizes
  const PrivateResource* resource = nullptr;  // EV_PRIVATE
};

class Writer {
 public:
  Writer(WriteProc out, void* data) : out_(out), data_(data) { buf_.reserve(kWriteBuffer); }
  // Writes one event (RTFWRITEEVENT).
  bool event(const WriteEvent& e);
  // One keyword (RTFPUTKEYWORD): with its number when `withParam`.
  bool keyword(const Keyword* k, bool withParam = false, LONG param = 0);
  // Text with its escapes (RTFPUTTEXT).
  bool text(std::string_view t);
  bool failed() const { return failed_; }

 private:
  bool put(std::string_view token);
  bool flush();
  bool closeTable();
  bool toggle(bool on, bool baseOn, const char* word);
  bool formatWords(const CharFormat& f, const CharFormat& base);
  bool styleNumber(bool character, LONG number);
  bool picture(const Picture& p);
  bool privateResource(const PrivateResource& r);
  bool information(const Information& info);

  WriteProc out_;
  void* data_;
  std::string buf_;
  size_t line_ = 0;
  int last_ = 0;  // the last event written
  bool failed_ = false;
};

}  // namespace ql::text::rtf

extern "C" {
BOOL RTFWRITEEVENT(ql::text::rtf::Writer* writer, const ql::text::rtf::WriteEvent* event);
BOOL RTFPUTKEYWORD(ql::text::rtf::Writer* writer, const ql::text::rtf::Keyword* keyword, BOOL withParam, LONG param);
BOOL RTFPUTTEXT(ql::text::rtf::Writer* writer, const char* text, WORD length);
}
