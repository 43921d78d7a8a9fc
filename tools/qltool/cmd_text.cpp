// qltool text: the text engine of fields on a scratch field of a new book.
// `text lines W TEXT` lays a text out in a field W page units wide and prints
// its lines; `text png W H TEXT OUT.png` paints the field into a PNG. Options:
// --align N (0-3), --border N (1-5), --spacing N (0-2), --font FACE POINTS,
// --nowrap, --single. C escapes (\r \n \t) in TEXT give line ends and tabs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command.h"
#include "platform/gdi.h"
#include "platform/surface.h"
#include "ql30utl/units.h"
#include "render/classes.h"
#include "render/gobject.h"
#include "store/booklist.h"
#include "store/client.h"
#include "text/fieldclass.h"
#include "text/field.h"
#include "text/layout.h"
#include "text/lines.h"
#include "text/paint.h"

namespace {

using namespace ql::text;

// Lays text out in a throwaway field and either lists the resulting lines or paints the field into
// a PNG. cmdText chooses the mode; both modes parse the options, unescape the text and let
// scratchField build the field record in a new book. The line listing then selects the field, runs
// the layout to its end and reads the lines back through calls that take no field argument, so
// they depend on that selection and must come before FLDRELEASE. The PNG mode passes the record
// straight to FLDPAINT.
std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A backslash that ends the text has nothing to escape and is kept.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    // Any character other than r, n or t stands for itself, so a doubled backslash gives a single
    // one.
    out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
  }
  return out;
}

// Zero points and an empty face mean that the font property is not set at all; align, border and
// spacing are set on each run, with these defaults if no option names them.
struct Options {
  int align = 0, border = 1, spacing = 0;
  std::string face;
  int points = 0;
  BYTE flagsB = 0;
};

// A new book with a page and one field on it, its properties set.
uint8_t* scratchField(SHORT width, SHORT height, const Options& o, const std::string& text) {
  CDBSTATUS st = 0;
  CDBINIT(&st);
  CDBHANDLE client = CDBCREATEINSTANCE(&st, nullptr, 1, 0);
  if (!client || !CDBFILENEW(&st, client, 0, 0) || !CDBSELECTCLIENT(&st, client, 1)) return nullptr;
  GRAPHICREGISTERCLASSES();
  FLDREGISTERCLASSES();
  OBJID page = OBJNEWSEG(&st, ql::store::context().hBookFile, 5, 120);
  auto* seg = page ? static_cast<uint8_t*>(OBJLOCK(&st, ql::store::context().hBookFile, page)) : nullptr;
  if (!seg) return nullptr;
  WORD off = GRAPHICALLOC(&st, seg, OBJPRINCIPALOO(&st, seg), MAKELONG(fld::kRecordSize, kTypeField));
  auto* rec = off ? static_cast<uint8_t*>(OBJLOCKNEAR(&st, seg, off)) : nullptr;
  if (!rec) return nullptr;
  ql::render::GraphicObjectView v(rec, fld::kRecordSize, kTypeField);
  v.setRect(ql::render::head::kBounds, RECT{0, 0, width, height});
  v.setDword(ql::render::head::kFill, 0xFFFFFF);
  // GOMSG_INIT comes after the bounds and fill are in place and before the flags and properties,
  // so the options are applied on top of whatever the initialization leaves in the record.
  FLDMSGPROC(&st, rec, GOMSG_INIT, 0, 0);
  rec[fld::kFlagsB] = o.flagsB;
  struct Set {
    WORD id;
    long value;
  };
  for (const Set& s : {Set{GOPROP_BORDERSTYLE, o.border}, Set{GOPROP_SPACING, o.spacing},
                       Set{GOPROP_TEXTALIGNMENT, o.align}}) {
    FLDSETPROP(&st, rec, s.id, s.value, 0);
    // A refused property is only reported and the run goes on, whereas a refused text further down
    // ends it.
    if (st) std::fprintf(stderr, "qltool text: property %#x refused (status %d)\n", s.id, st);
  }
  if (!o.face.empty()) FLDSETPROP(&st, rec, GOPROP_FONTFACE, reinterpret_cast<OBJARG>(o.face.c_str()), static_cast<OBJARG>(o.face.size()));
  if (o.points) FLDSETPROP(&st, rec, GOPROP_FONTSIZE, o.points, 0);
  if (!FLDSETTEXTOF(&st, rec, text.data(), static_cast<WORD>(text.size()))) {
    std::fprintf(stderr, "qltool text: the text is refused (status %d)\n", st);
    return nullptr;
  }
  return rec;
}

// Starts at from, behind the positional arguments. An option with too few values after it fails
// its size check and falls through to the last else, which makes the caller print the usage text.
bool parseOptions(const QlArgs& a, size_t from, Options* o) {
  for (size_t i = from; i < a.size(); ++i) {
    if (a[i] == "--align" && i + 1 < a.size()) o->align = std::atoi(a[++i].c_str());
    else if (a[i] == "--border" && i + 1 < a.size()) o->border = std::atoi(a[++i].c_str());
    else if (a[i] == "--spacing" && i + 1 < a.size()) o->spacing = std::atoi(a[++i].c_str());
    else if (a[i] == "--font" && i + 2 < a.size()) o->face = a[++i], o->points = std::atoi(a[++i].c_str());
    else if (a[i] == "--nowrap") o->flagsB |= FLB_NOWRAP;
    else if (a[i] == "--single") o->flagsB |= FLB_SINGLELINE;
    else return false;
  }
  return true;
}

// a[0] is still the word "lines", so the width is a[1], the text a[2] and the options start at 3.
// The fixed height of 30000 page units leaves room for many lines and still fits a SHORT, whose
// limit is 32767.
int lines(const QlArgs& a) {
  Options o;
  if (a.size() < 3 || !parseOptions(a, 3, &o)) return qlUsage("text");
  const std::string text = unescape(a[2]);
  uint8_t* rec = scratchField(static_cast<SHORT>(std::atoi(a[1].c_str())), 30000, o, text);
  CDBSTATUS st = 0;
  if (!rec || !FLDSELECT(&st, rec, TRUE) || !layoutToEnd()) return 1;
  for (WORD i = 0; i < FLDLINECOUNT(); ++i) {
    // These offsets index the same unescaped text that was given to the field. The printed range
    // ends at FLDLINEEND, but the printed text is cut at FLDLINETEXTEND.
    const WORD s = FLDLINESTART(i), e = FLDLINETEXTEND(i);
    std::printf("%u\t%u-%u\tx %d\twidth %d\theight %d\t%s\n", i, s, FLDLINEEND(i), lineStartX(i), FLDLINEWIDTH(i),
                FLDLINEHEIGHT(i), text.substr(s, e - s).c_str());
  }
  FLDRELEASE();
  return 0;
}

int png(const QlArgs& a) {
  Options o;
  if (a.size() < 5 || !parseOptions(a, 5, &o)) return qlUsage("text");
  const SHORT w = static_cast<SHORT>(std::atoi(a[1].c_str())), h = static_cast<SHORT>(std::atoi(a[2].c_str()));
  uint8_t* rec = scratchField(w, h, o, unescape(a[3]));
  if (!rec) return 1;
  // The extra pixel keeps the far edge on the surface: if the width converts to 100, columns 0 to
  // 100 exist.
  ql::platform::gdi::Surface surf(PXTTOCXT(w) + 1, PYTTOCYT(h) + 1);
  HDC dc = ql::platform::gdi::CreateSurfaceDC(&surf, POINT{0, 0}, RECT{0, 0, static_cast<SHORT>(surf.width), static_cast<SHORT>(surf.height)});
  CDBSTATUS st = 0;
  const BOOL ok = FLDPAINT(&st, rec, dc);
  // Released before the result is looked at, so the failing path gives the DC back too.
  ql::platform::gdi::ReleaseSurfaceDC(dc);
  if (!ok) {
    std::fprintf(stderr, "qltool text: the field is not drawn (status %d)\n", st);
    return 1;
  }
  if (!ql::platform::gdi::SavePng(surf, a[4])) {
    std::fprintf(stderr, "qltool text: cannot write %s\n", a[4].c_str());
    return 1;
  }
  return 0;
}

int cmdText(const QlArgs& a) {
  if (a.empty()) return qlUsage("text");
  if (a[0] == "lines") return lines(a);
  if (a[0] == "png") return png(a);
  return qlUsage("text");
}

}  // namespace

static QlCommand textCommand{"text",
                             "text lines WIDTH TEXT | png WIDTH HEIGHT TEXT OUT.png  [--align N] [--border N] "
                             "[--spacing N] [--font FACE POINTS] [--nowrap] [--single]  field text layout",
                             cmdText};
