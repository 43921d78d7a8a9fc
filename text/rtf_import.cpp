// Import of rich text into the current field (see rtf.h).
//
// The stream is read whole first: its text, the runs of its character
// formats (styles as 37-byte descriptions, colours), its hotword stretches
// and its first paragraph format. Only then is the field changed, under a
// snapshot that gives the field back on failure.
//
// Formats: a stream's font gives the face and family of the field's default
// description (the display's face information filled in); \fsN gives the
// size in whole points (the half point is dropped); bold, italic,
// underline, strike-through and the script set the style bits; a colour
// other than the field's text colour becomes a colour run. \plain gives back
// the field's default style, and text starts with it. A description equal to
// the default is the default style. Hotword text (\hwtext) becomes hotwords
// when the import does not start inside one.
//
// Pictures: each picture that gives a bitmap (see rtf_picture.cpp) stands in
// the text as a picture run over one placeholder character: the bitmap of
// the field's book its private group names, else a new bitmap resource of
// the book (64 MB of them at most an import); a failed import takes the
// resources it made out again. A field outside a book takes no pictures.
// \caps text comes in as capitals; the tab spacing is the one that every
// tab stop of the first paragraph is a multiple of.
#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>
#include <optional>

#include "platform/cp1252.h"
#include "render/gobject.h"
#include "store/bookfont.h"
#include "store/resmgr.h"
#include "text/charformat.h"
#include "text/faceinfo.h"
#include "text/hotwords.h"
#include "text/lines.h"
#include "text/paraformat.h"
#include "text/rtf.h"
#include "text/runstream.h"
#include "text/textpic.h"
#include "text/textundo.h"

namespace ql::text {
namespace {

using namespace rtf;

constexpr WORD kPointTwips = 20;
constexpr LONG kOneAndHalfFactor = 30, kDoubleFactor = 40;  // \sl against the default size in points
constexpr BYTE kFamilyMask = 0xF0, kMaxFamily = 80;
constexpr BYTE kSpacingSingle = 0, kSpacingOneAndHalf = 1, kSpacingDouble = 2;
constexpr int kSparseStops = 4;       // a common spacing under a quarter of the first stop is not taken
constexpr size_t kMaxColours = 4096;  // entries of a stream's colour table that are kept

struct Desc {
  BYTE b[kDescSize] = {};
};

struct Stretch {
  WORD start = 0, length = 0;
  BYTE look = 0;  // the hotword's flag bits
};

// What a stream gives, gathered before the field changes.
struct Imported {
  std::string text;
  std::vector<RunValue> runs;
  std::vector<Stretch> hotwords;
  // The bitmaps to make for picture runs: the stored number of a run
  // without a book entry is its place here plus 1 until they are made.
  std::vector<std::vector<uint8_t>> pictures;
  bool hasPictures = false;
  ParaFormat para;
  SHORT defaultTab = 0;
  bool tooLong = false;
};

class Gatherer {
 public:
  Gatherer(const BYTE* defaultDesc, COLORREF defaultColour, size_t room, bool pictures)
      : defaultColour_(defaultColour), room_(room), pictures_(pictures) {
    std::memcpy(default_.b, defaultDesc, kDescSize);
  }

  void read(Reader& r, Imported* out) {
    bool haveFirst = false;
    for (int kind = r.next(); kind != EV_END && kind != EV_STOP; kind = r.next()) {
      const Event& e = r.event();
      switch (kind) {
        case EV_FONT: font(e.font); break;
        case EV_COLOUR:
          if (colours_.size() >= kMaxColours) break;  // further entries name nothing
          if (e.colourAuto) colours_.push_back(std::nullopt);
          else colours_.push_back(RGB(e.red, e.green, e.blue));
          break;
        case EV_PICTURE:
          if (!picture(e.picture, out)) return;
          break;
        case EV_TEXT:
          if (!text(e, out)) return;
          if (e.paraEnd && !haveFirst) {
            out->para = r.paragraph();
            haveFirst = true;
          }
          break;
        default: break;
      }
    }
    if (!haveFirst) out->para = r.paragraph();
    out->defaultTab = r.defaultTab();
    closeHotword(out);
  }

 private:
  void font(const FontEntry& f) {
    if (fonts_.size() >= kMaxFonts && !fonts_.count(f.number)) return;  // further fonts are the default
    Desc d = default_;
    std::memset(d.b, 0, kDescFaceSize);
    std::memcpy(d.b, f.face.data(), std::min<size_t>(f.face.size(), kDescFaceSize - 1));
    const std::string face(reinterpret_cast<const char*>(d.b));
    // Another face takes what the display knows of it, asked once a face
    // (and for at most kMaxFonts faces); the default's (or none) keeps the
    // default's.
    if (!f.face.empty() && !ql::platform::cp1252::equalNoCase(face, reinterpret_cast<const char*>(default_.b))) {
      auto known = faces_.find(face);
      if (known == faces_.end() && faces_.size() < kMaxFonts) {
        FLDFILLFACEINFO(d.b);
        known = faces_.emplace(face, d).first;
      }
      if (known != faces_.end()) d = known->second;
    } else {
      std::memcpy(d.b, default_.b, kDescFaceSize);
    }
    if (f.family && f.family <= kMaxFamily && f.family % 16 == 0)
      d.b[34] = static_cast<BYTE>((d.b[34] & ~kFamilyMask) | f.family);
    fonts_[f.number] = d;
  }

  Desc descOf(const CharFormat& f) const {
    auto it = fonts_.find(f.font);
    Desc d = it != fonts_.end() ? it->second : default_;
    if (f.halfPoints > 0) store16(d.b + kDescSizeAt, static_cast<WORD>(std::max(1, f.halfPoints / 2) * kPointTwips));
    else store16(d.b + kDescSizeAt, load16(default_.b + kDescSizeAt));
    BYTE s = static_cast<BYTE>(d.b[kDescStyleAt] & ~(kStyleBold | kStyleItalic | kStyleUnderline | kStyleStrikeout |
                                                     kStyleScriptMask));
    if (f.bold) s |= kStyleBold;
    if (f.italic) s |= kStyleItalic;
    if (f.underline) s |= kStyleUnderline;
    if (f.strike) s |= kStyleStrikeout;
    s |= static_cast<BYTE>((f.script << kStyleScriptShift) & kStyleScriptMask);
    d.b[kDescStyleAt] = s;
    return d;
  }

  RunValue runOf(const CharFormat& f) const {
    RunValue r;
    const Desc d = descOf(f);
    r.defaultStyle = std::memcmp(d.b, default_.b, kDescSize) == 0;
    if (!r.defaultStyle) std::memcpy(r.desc, d.b, kDescSize);
    if (f.colour >= 0 && static_cast<size_t>(f.colour) < colours_.size() && colours_[f.colour] &&
        *colours_[f.colour] != defaultColour_) {
      r.flags = run::kColor;
      r.extra = *colours_[f.colour];
    }
    return r;
  }

  static bool sameRun(const RunValue& a, const RunValue& b) {
    if ((a.flags | b.flags) & run::kPicture) return false;
    return a.defaultStyle == b.defaultStyle && a.flags == b.flags && a.extra == b.extra &&
           (a.defaultStyle || std::memcmp(a.desc, b.desc, kDescSize) == 0);
  }

  bool text(const Event& e, Imported* out) {
    const size_t add = e.text.size() + (e.paraEnd ? 2 : 0);
    if (out->text.size() + add > room_) {
      out->tooLong = true;
      return false;
    }
    if (!add) return true;
    const WORD at = static_cast<WORD>(out->text.size());
    RunValue r = runOf(e.format);
    r.start = at;
    if (out->runs.empty() || !sameRun(out->runs.back(), r)) out->runs.push_back(r);
    if (e.format.hotword != hotword_) {
      closeHotword(out);
      hotword_ = e.format.hotword;
      hotwordStart_ = at;
      hotwordLook_ = e.format.hotwordLook;
    }
    // Capitals (\caps) are shown as capitals: the field has no such format.
    out->text += e.format.caps ? ql::platform::cp1252::upper(e.text) : e.text;
    if (e.paraEnd) out->text += "\r\n";
    return true;
  }

  // A picture's placeholder in the default style; a picture that gives no
  // bitmap is left out.
  bool picture(const Picture& p, Imported* out) {
    if (!pictures_) return true;
    // A bitmap of this book that the private group names with its data as it is, else a new one.
    const WORD existing = p.hasResource ? resourceNamed(p.resource, &magics_) : 0;
    std::vector<uint8_t> dib =
        existing ? std::vector<uint8_t>{} : dibOfPicture(p, kMaxImportedPictureBytes - pictureBytes_);
    if (!existing && dib.empty()) return true;
    pictureBytes_ += dib.size();
    if (out->text.size() + 1 > room_) {
      out->tooLong = true;
      return false;
    }
    RunValue r;
    r.start = static_cast<WORD>(out->text.size());
    r.flags = run::kPicture;
    r.picKind = RES_BITMAP;
    if (existing) {
      r.picStored = existing;
      setPictureBook(&r, currentBookEntry());
    } else {
      out->pictures.push_back(std::move(dib));
      r.picStored = static_cast<WORD>(out->pictures.size());
    }
    out->hasPictures = true;
    out->runs.push_back(r);
    out->text += pic::kPlaceholder;
    return true;
  }

  void closeHotword(Imported* out) {
    const WORD end = static_cast<WORD>(out->text.size());
    if (hotword_ && end > hotwordStart_)
      out->hotwords.push_back({hotwordStart_, static_cast<WORD>(end - hotwordStart_), hotwordLook_});
    hotword_ = 0;
  }

  Desc default_;
  COLORREF defaultColour_;
  size_t room_;
  bool pictures_;
  size_t pictureBytes_ = 0;  // of the bitmaps made so far: at most kMaxImportedPictureBytes
  BitmapMagics magics_;      // the bitmaps of the book that private groups named
  std::map<LONG, Desc> fonts_;      // at most kMaxFonts
  std::map<std::string, Desc> faces_;  // the display's information of each face asked (at most kMaxFonts)
  std::vector<std::optional<COLORREF>> colours_;
  LONG hotword_ = 0;
  WORD hotwordStart_ = 0;
  BYTE hotwordLook_ = 0;
};

// The field's tab spacing for a paragraph's tab stops: the field's stops
// are the multiples of one spacing, so the largest spacing that every stop
// is a multiple of, unless that is under a quarter of the first stop (stops
// that share no useful spacing): then the first stop.
SHORT spacingOfStops(const std::vector<SHORT>& stops) {
  if (stops.empty()) return 0;
  const SHORT first = *std::min_element(stops.begin(), stops.end());
  int g = 0;
  for (SHORT s : stops) g = std::gcd(g, static_cast<int>(s));
  return g * kSparseStops >= first ? static_cast<SHORT>(g) : first;
}

// The field's paragraph format from the stream's first paragraph.
bool applyParagraph(const ParaFormat& p, SHORT defaultTab, WORD defaultPoints) {
  BYTE block[kParaFormatSize];
  FLDGETPARAFORMAT(block);
  BYTE flags = block[para::kFlags];
  if (p.given & ParaFormat::ALIGN) flags = static_cast<BYTE>((flags & ~para::kAlignMask) | (p.align & para::kAlignMask));
  if (p.given & ParaFormat::SPACING) {
    const LONG pts = std::max<LONG>(defaultPoints, 1);
    const BYTE spacing = p.spacing >= kDoubleFactor * pts       ? kSpacingDouble
                         : p.spacing >= kOneAndHalfFactor * pts ? kSpacingOneAndHalf
                                                                : kSpacingSingle;
    flags = static_cast<BYTE>((flags & ~para::kSpacingMask) | (spacing << para::kSpacingShift));
  }
  if (p.given & ParaFormat::TABKIND)
    flags = static_cast<BYTE>(p.decimalTabs ? flags | para::kDecimalTabs : flags & ~para::kDecimalTabs);
  block[para::kFlags] = flags;
  if (p.given & ParaFormat::FIRST) store16(block + para::kFirst, static_cast<WORD>(p.first));
  if (p.given & ParaFormat::LEFT) store16(block + para::kLeft, static_cast<WORD>(p.left));
  if (p.given & ParaFormat::RIGHT) store16(block + para::kRight, static_cast<WORD>(p.right));
  const SHORT tab = (p.given & ParaFormat::TABSTOP) ? spacingOfStops(p.stops) : defaultTab;
  if (tab > 0) store16(block + para::kTabSpacing, static_cast<WORD>(tab));
  return FLDSETPARAFORMAT(block) != 0;
}

WORD noHotword(WORD, void*) { return 0; }

// The styles of an import, each found or added once; the uses held here are
// given back when it ends.
class StyleCache {
 public:
  ~StyleCache() {
    for (const auto& [desc, style] : styles_)
      if (style > kDefaultStyleHandle) CDBRELEASEBOOKFONT(style);
  }
  WORD of(const RunValue& r) {
    if (r.defaultStyle) return kDefaultStyleHandle;
    const std::string key(reinterpret_cast<const char*>(r.desc), kDescSize);
    auto it = styles_.find(key);
    if (it != styles_.end()) return it->second;
    const WORD s = styleForDesc(r.desc);
    if (s) styles_.emplace(key, s);
    return s;
  }

 private:
  std::map<std::string, WORD> styles_;
};

// Gives the stretch [at, at + n), one run after its split, the runs in one
// pass over them (the general put splits the table once per run).
bool placeRuns(WORD at, WORD n, const std::vector<RunValue>& runs, bool pictures) {
  if (!n || runs.empty()) return true;
  if (pictures) return putRuns(at, n, runs, noHotword);
  if (!FLDSPLITRUNSAT(at, static_cast<WORD>(at + n))) return false;
  const WORD first = FLDRUNOFPOS(at);
  if (FLDRUNSTART(first) != at || FLDRUNEND(first) != at + n) return putRuns(at, n, runs, noHotword);
  if (!FLDINSERTRUNS(static_cast<WORD>(runs.size() - 1), static_cast<WORD>(first + 1))) return false;
  StyleCache styles;
  for (size_t k = 0; k < runs.size(); ++k) {
    const RunValue& v = runs[k];
    const auto i = static_cast<WORD>(first + k);
    const WORD style = styles.of(v);
    if (!style || !FLDSETRUNSTART(i, static_cast<WORD>(at + v.start)) || !setRunStyleCounted(i, style) ||
        !FLDSETRUNHOTWORD(i, 0) || !FLDSETRUNATTR(i, 0) ||
        !FLDSETRUNCOLOR(i, v.extra & 0x00FFFFFFu, (v.flags & run::kColor) != 0)) {
      if (!current().bStatus) current().bStatus = CDBSTATUS_NO_MEMORY;
      return false;
    }
  }
  FLDRUNSMERGE();
  return true;
}

// Puts what was gathered over [start, end).
bool put(const Imported& in, WORD start, WORD end, bool hotwordsAllowed, WORD defaultPoints) {
  const WORD n = static_cast<WORD>(in.text.size());
  if (!FLDREPLACETEXT(start, static_cast<WORD>(end - start), in.text.data(), n)) return false;
  if (!placeRuns(start, n, in.runs, in.hasPictures)) return false;
  for (const Stretch& h : hotwordsAllowed ? in.hotwords : std::vector<Stretch>{}) {
    if (FLDMAKEHOTWORD(static_cast<WORD>(start + h.start), h.length)) {
      if (const WORD hw = FLDRUNHOTWORD(FLDRUNOFPOS(static_cast<WORD>(start + h.start))))
        current().lpOwnerBase[hw + kHotwordFlags] = h.look;
      continue;
    }
    if (current().bStatus != CDBSTATUS_HOTWORDS_FULL) return false;
    current().bStatus = 0;  // over the limit the text stays plain
  }
  if (start == 0 && !applyParagraph(in.para, in.defaultTab, defaultPoints)) return false;
  return true;
}

HOBJFILE ownerFile() {
  CDBSTATUS st = 0;
  return current().lpOwner ? OBJGETFILE(&st, current().lpOwner) : 0;
}

// The bitmap resources of an import's pictures, taken out again unless kept.
class MadePictures {
 public:
  ~MadePictures() {
    if (kept_) return;
    for (const RESREF& r : made_) {
      CDBSTATUS st = 0;
      RESMGRDELETE(&st, &r);
    }
    if (!made_.empty()) reloadBlocks();
  }
  // Makes each picture's resource and points its run at it.
  bool make(HOBJFILE file, Imported* in) {
    for (RunValue& r : in->runs) {
      if (!(r.flags & run::kPicture) || r.picBook) continue;  // a bitmap the book has
      const std::vector<uint8_t>& dib = in->pictures[r.picStored - 1];
      CDBSTATUS st = 0;
      const WORD number =
          RESMGRMAKERESOURCE(&st, file, RES_BITMAP, nullptr, static_cast<DWORD>(dib.size()), dib.data());
      reloadBlocks();
      if (!number) {
        current().bStatus = st ? st : CDBSTATUS_NO_MEMORY;
        return false;
      }
      made_.push_back(RESREF{RES_BITMAP, number, currentBookEntry()});
      r.picStored = static_cast<WORD>(number + 1);
      setPictureBook(&r, currentBookEntry());
    }
    return true;
  }
  void keep() { kept_ = true; }

 private:
  std::vector<RESREF> made_;
  bool kept_ = false;
};

}  // namespace

bool importRtf(Reader& reader, WORD start, WORD end, WORD* inserted) {
  if (inserted) *inserted = 0;
  FieldDefaults fd;
  if (!fieldDefaults(start, end, &fd)) return false;
  FLDCURRENT& c = current();
  start = fd.from;
  end = fd.to;
  const BYTE* desc = fd.desc;
  const HOBJFILE file = ownerFile();
  Gatherer g(desc, fd.colour, kMaxTextLength - (c.wTextLength - (end - start)), file != 0);
  reader.setDefaultFormat(fd.format);
  Imported in;
  g.read(reader, &in);
  if (in.tooLong) {
    c.bStatus = CDBSTATUS_FIELD_TOO_LONG;
    return false;
  }
  const bool hotwordsAllowed = !FLDRUNHOTWORD(FLDRUNOFPOS(start));
  const WORD points = static_cast<WORD>(load16(desc + kDescSizeAt) / kPointTwips);
  const std::vector<uint8_t> before = snapshotText(false);
  BYTE paraBefore[kParaFormatSize];
  FLDGETPARAFORMAT(paraBefore);
  MadePictures made;
  if (!made.make(file, &in) || !put(in, start, end, hotwordsAllowed, points)) {
    const BYTE why = c.bStatus ? c.bStatus : CDBSTATUS_NO_MEMORY;
    restoreText(before, false);
    FLDSETPARAFORMAT(paraBefore);
    c.bStatus = why;
    return false;
  }
  if (start == 0) {  // the paragraph format may have changed: every line is laid out again
    freeLineTable();
    markLayoutPending();
  }
  made.keep();
  if (in.hasPictures) {
    CDBSTATUS bs = 0;
    TEXTPICBINDALL(&bs, 0);  // a picture that cannot be bound now draws nothing
    c.bStatus = 0;
  }
  touchText();
  if (inserted) *inserted = static_cast<WORD>(in.text.size());
  return true;
}

bool importRtf(std::string_view rtf, WORD start, WORD end, WORD* inserted) {
  Reader r(rtf);
  return importRtf(r, start, end, inserted);
}

}  // namespace ql::text

using namespace ql::text;

extern "C" {

WORD FLDIMPORTRTF(rtf::ReadProc read, void* data, WORD start, WORD end) {
  rtf::Reader r(read, data);
  WORD n = 0;
  return importRtf(r, start, end, &n) ? n : 0;
}

BOOL FLDSETRICHTEXT(CDBSTATUS* st, const char* rtf, DWORD size) {
  const bool ok = importRtf(std::string_view(rtf ? rtf : "", rtf ? size : 0), 0, current().wTextLength);
  if (!ok && st) *st = current().bStatus;
  return ok;
}

}
