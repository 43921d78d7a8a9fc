// Export of the current field's text as rich text (see rtf.h).
//
// The document: header, the font table (font 0 the field's default face,
// then each other face and family the runs use), the colour table (the
// field's text colour first, then each run colour), the style sheet (style
// 0 the field's default style, then a character style for each other style
// the runs use, numbered from 1), the information group
// titled "field text", the document's tab spacing, the field's paragraph
// format naming style 0, then per run a character format (naming its
// character style) when it changes and its text, cut
// at each CR LF into paragraphs. Hotword text carries \hwtextN, N numbering
// the range's hotwords from 1. A picture run is written as the private group
// naming its resource and a metafile picture that draws its bitmap; a
// picture whose resource cannot be read is left out.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "render/gobject.h"
#include "text/charformat.h"
#include "text/hotwords.h"
#include "text/paraformat.h"
#include "text/rtf.h"
#include "text/runstream.h"

namespace ql::text {
namespace {

using namespace rtf;

constexpr const char* kInfoTitle = "field text";
constexpr WORD kHalfPointTwips = 10;
constexpr LONG kOneAndHalfFactor = 30, kDoubleFactor = 40, kPointTwips = 20;
constexpr BYTE kFamilyMask = 0xF0;
constexpr BYTE kSpacingOneAndHalf = 1, kSpacingDouble = 2;

struct Face {
  std::string name;
  BYTE family;
  bool operator==(const Face&) const = default;
};

Face faceOf(const BYTE* desc) {
  return Face{std::string(reinterpret_cast<const char*>(desc), strnlen(reinterpret_cast<const char*>(desc), kDescFaceSize)),
              static_cast<BYTE>(desc[34] & kFamilyMask)};
}

template <typename T>
LONG indexIn(std::vector<T>& v, const T& x) {
  auto it = std::find(v.begin(), v.end(), x);
  if (it == v.end()) it = v.insert(v.end(), x);
  return static_cast<LONG>(it - v.begin());
}

ParaFormat paraOf(WORD defaultPoints) {
  BYTE block[kParaFormatSize];
  FLDGETPARAFORMAT(block);
  ParaFormat p;
  const BYTE flags = block[para::kFlags];
  p.align = flags & para::kAlignMask;
  const BYTE spacing = static_cast<BYTE>((flags & para::kSpacingMask) >> para::kSpacingShift);
  p.spacing = spacing == kSpacingDouble       ? kDoubleFactor * defaultPoints
              : spacing == kSpacingOneAndHalf ? kOneAndHalfFactor * defaultPoints
                                              : 0;
  p.decimalTabs = flags & para::kDecimalTabs;
  p.first = static_cast<SHORT>(load16(block + para::kFirst));
  p.left = static_cast<SHORT>(load16(block + para::kLeft));
  p.right = static_cast<SHORT>(load16(block + para::kRight));
  p.tabStop = static_cast<SHORT>(load16(block + para::kTabSpacing));
  return p;
}

// A style's name: its face, its size in points and its looks.
std::string styleName(const Face& face, const CharFormat& f) {
  std::string name = face.name.empty() ? std::string("Default") : face.name;
  if (f.halfPoints > 0) {
    name += ' ';
    name += std::to_string(f.halfPoints / 2);
    if (f.halfPoints % 2) name += ".5";
  }
  static constexpr std::pair<bool CharFormat::*, const char*> kLooks[] = {
      {&CharFormat::bold, " Bold"}, {&CharFormat::italic, " Italic"}, {&CharFormat::underline, " Underline"},
      {&CharFormat::strike, " Strike"}};
  for (const auto& [look, word] : kLooks)
    if (f.*look) name += word;
  if (f.script) name += f.script == 1 ? " Superscript" : " Subscript";
  return name;
}

// The style part of a run's format: what a book style holds, without the
// colour run and the hotword.
CharFormat styleOf(CharFormat f) {
  f.colour = -1;
  f.hotword = 0;
  f.hotwordLook = 0;
  return f;
}

bool appendTo(void* data, const char* bytes, size_t n) {
  static_cast<std::string*>(data)->append(bytes, n);
  return true;
}

}  // namespace

bool exportRtf(WORD from, WORD to, WriteProc out, void* data, bool hotwords) {
  FieldDefaults fd;
  if (!fieldDefaults(from, to, &fd)) return false;
  from = fd.from;
  to = fd.to;
  const BYTE* def = fd.desc;
  const CharFormat& base = fd.format;

  // The tables first: faces, colours and hotwords of the runs.
  const std::vector<RunValue> runs = runsOf(from, to);
  std::vector<Face> faces{faceOf(def)};
  std::vector<COLORREF> colours{fd.colour};
  const bool withHotwords = hotwords;
  std::vector<WORD> hotwordHandles;
  std::vector<CharFormat> formats;
  auto formatOf = [&](const BYTE* d) {
    CharFormat f = styleBitsOf(d);
    f.font = indexIn(faces, faceOf(d));
    f.halfPoints = static_cast<SHORT>((load16(d + kDescSizeAt) + kHalfPointTwips / 2) / kHalfPointTwips);
    return f;
  };
  // styles[0] is the default style; the others are the runs' own.
  std::vector<CharFormat> styles{formatOf(def)};
  std::vector<LONG> styleNumbers;  // per run
  for (const RunValue& r : runs) {
    const BYTE* d = r.defaultStyle ? def : r.desc;
    CharFormat f = formatOf(d);
    styleNumbers.push_back(indexIn(styles, styleOf(f)));
    if (r.flags & run::kColor) f.colour = indexIn(colours, static_cast<COLORREF>(r.extra & 0x00FFFFFFu));
    if (r.hotword && withHotwords) {
      f.hotword = indexIn(hotwordHandles, r.hotword) + 1;
      f.hotwordLook = static_cast<BYTE>(hotwordFlags(r.hotword) & (kHotwordHighlights | kHotwordInverts));
    }
    formats.push_back(f);
  }

  Writer w(out, data);
  WriteEvent e;
  e.kind = EV_RTF;
  w.event(e);
  for (size_t i = 0; i < faces.size(); ++i) {
    e = WriteEvent{};
    e.kind = EV_FONT;
    e.font.number = static_cast<LONG>(i);
    e.font.family = faces[i].family;
    e.font.face = faces[i].name;
    w.event(e);
  }
  for (COLORREF col : colours) {
    e = WriteEvent{};
    e.kind = EV_COLOUR;
    e.red = GetRValue(col);
    e.green = GetGValue(col);
    e.blue = GetBValue(col);
    w.event(e);
  }
  for (size_t i = 0; i < styles.size(); ++i) {
    e = WriteEvent{};
    e.kind = EV_STYLE;
    e.characterStyle = i > 0;
    e.style.number = static_cast<LONG>(i);
    e.style.format = styles[i];
    e.style.name = styleName(faces[static_cast<size_t>(styles[i].font)], styles[i]);
    if (i > 0) e.base = base;  // a character style gives what differs from the default
    w.event(e);
  }
  e = WriteEvent{};
  e.kind = EV_INFO;
  e.text = kInfoTitle;
  w.event(e);
  const WORD points = static_cast<WORD>(load16(def + kDescSizeAt) / kPointTwips);
  e = WriteEvent{};
  e.kind = EV_PARAGRAPH;
  e.para = paraOf(points);
  e.styleNumber = 0;
  WriteEvent doc;
  doc.kind = EV_DOCUMENT;
  doc.defaultTab = e.para.tabStop;
  w.event(doc);
  w.event(e);

  const char* text = textBytes();
  for (size_t k = 0; k < runs.size() && !w.failed(); ++k) {
    e = WriteEvent{};
    e.kind = EV_CHARACTER;
    e.format = formats[k];
    e.base = base;
    if (styleNumbers[k] > 0) e.styleNumber = styleNumbers[k];
    if (k == 0 || !(formats[k] == formats[k - 1])) w.event(e);
    const WORD s = static_cast<WORD>(from + runs[k].start);
    const WORD end = k + 1 < runs.size() ? static_cast<WORD>(from + runs[k + 1].start) : to;
    if (const WORD run = FLDRUNOFPOS(s); FLDRUNHASPICTURE(run)) {
      Picture picture;
      PrivateResource resource;
      if (!writtenPictureOf(run, &picture, &resource)) continue;
      e = WriteEvent{};
      e.kind = EV_PRIVATE;
      e.resource = &resource;
      w.event(e);
      e = WriteEvent{};
      e.kind = EV_PICTURE;
      e.picture = &picture;
      w.event(e);
      continue;
    }
    // Pieces cut after each CR LF: each a paragraph.
    for (WORD p = s; p < end && !w.failed();) {
      WORD q = p;
      while (q < end && !(text[q] == '\r' && q + 1 < end && text[q + 1] == '\n')) ++q;
      e = WriteEvent{};
      e.kind = EV_TEXT;
      e.text = std::string_view(text + p, q - p);
      e.paraEnd = q < end;
      w.event(e);
      p = static_cast<WORD>(q < end ? q + 2 : q);
    }
  }
  e = WriteEvent{};
  e.kind = EV_END;
  if (!w.event(e)) {
    current().bStatus = CDBSTATUS_NO_MEMORY;
    return false;
  }
  return true;
}

bool exportRtf(std::string* out, bool hotwords) {
  out->clear();
  return exportRtf(0, current().wTextLength, appendTo, out, hotwords);
}

}  // namespace ql::text

using namespace ql::text;

extern "C" {

BOOL FLDEXPORTRTF(WORD from, WORD to, rtf::WriteProc out, void* data) { return exportRtf(from, to, out, data); }

BOOL FLDGETRICHTEXT(CDBSTATUS* st, std::string* out) {
  const bool ok = out && exportRtf(out);
  if (!ok && st) *st = current().bStatus ? current().bStatus : CDBSTATUS_NO_MEMORY;
  return ok;
}

}
