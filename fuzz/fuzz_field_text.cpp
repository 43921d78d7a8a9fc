// fuzz-libs: ql30bas
// The text blocks of a field come from book files: a damaged field record,
// text record, text block or run table must be refused with a status (or
// read within what its objects hold), never crash, and never draw outside.
//
// Input: the class part of the field record (26 bytes), a byte that chooses
// where the text record's handles point, the sizes of the text block and run
// table objects, then their bytes, then up to 18 bytes of a picture record
// (a run whose extra word is 0xFFFF names it).
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "book_file.h"
#include "platform/gdi.h"
#include "render/classes.h"
#include "render/gobject.h"
#include "store/bookfont.h"
#include "store/dispatch.h"
#include "store/objfile.h"
#include "text/caret.h"
#include "text/chunks.h"
#include "text/fieldclass.h"
#include "text/field.h"
#include "text/layout.h"
#include "text/paint.h"

namespace {
void setUp() {
  static bool done = [] {
    qlfuzz::privateFolder();
    CDBSTATUS st = 0;
    WORD none = 0;
    OBJINIT(&st, 0, &none);
    GRAPHICREGISTERCLASSES();
    FLDREGISTERCLASSES();
    return true;
  }();
  (void)done;
}
constexpr size_t kClassPart = 26;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  if (size < kClassPart + 3 || size > 4000) return 0;
  CDBSTATUS st = 0;
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  if (!f) return 0;
  OBJID page = OBJNEWSEG(&st, f, 5, 64);
  auto* seg = page ? static_cast<uint8_t*>(OBJLOCK(&st, f, page)) : nullptr;
  if (seg) {
    const BYTE links = data[kClassPart];
    const size_t textBytes = data[kClassPart + 1] * 4u, runBytes = data[kClassPart + 2] * 2u;
    const uint8_t* rest = data + kClassPart + 3;
    size_t left = size - kClassPart - 3;
    WORD off = GRAPHICALLOC(&st, seg, OBJPRINCIPALOO(&st, seg), MAKELONG(60, 10));
    auto* rec = off ? static_cast<uint8_t*>(OBJLOCKNEAR(&st, seg, off)) : nullptr;
    auto* trec = static_cast<uint8_t*>(OBJNEWNEAR(&st, seg, MAKELONG(4 + 2, 0)));
    auto* text = static_cast<uint8_t*>(OBJNEWNEAR(&st, seg, MAKELONG(static_cast<WORD>(textBytes + 2), 0)));
    auto* runs = static_cast<uint8_t*>(OBJNEWNEAR(&st, seg, MAKELONG(static_cast<WORD>(runBytes + 2), 0)));
    if (rec && trec && text && runs) {
      const uint8_t* base = rec - off;
      std::memcpy(rec + ql::text::fld::kDefaultStyle, data, kClassPart);
      ql::store16(rec + ql::text::fld::kLines, 0);
      ql::store16(rec + ql::text::fld::kDefaultStyle, 0);
      ql::render::GraphicObjectView(rec, 60, 10).setRect(ql::render::head::kBounds, RECT{0, 0, 3000, 1500});
      const size_t nt = left < textBytes ? left : textBytes;
      std::memcpy(text, rest, nt);
      rest += nt;
      left -= nt;
      const size_t nr = left < runBytes ? left : runBytes;
      std::memcpy(runs, rest, nr);
      rest += nr;
      left -= nr;
      constexpr WORD kPictureRecord = 18, kNamesPicture = 0xFFFF;
      if (auto* picture = static_cast<uint8_t*>(OBJNEWNEAR(&st, seg, MAKELONG(kPictureRecord + 2, 0)))) {
        std::memset(picture, 0, kPictureRecord);
        std::memcpy(picture, rest, left < kPictureRecord ? left : kPictureRecord);
        for (size_t at = 4 + ql::text::run::kExtra; at + 2 <= runBytes; at += ql::text::kRunSize)
          if (ql::load16(runs + at) == kNamesPicture) ql::store16(runs + at, static_cast<WORD>(picture - base));
      }
      // The handles: the right objects, or (by the link byte) wrong ones.
      const WORD hText = static_cast<WORD>(text - base), hRuns = static_cast<WORD>(runs - base);
      ql::store16(trec, (links & 1) ? static_cast<WORD>(hRuns + (links >> 4)) : hRuns);
      ql::store16(trec + 2, (links & 2) ? static_cast<WORD>(hText + (links >> 4)) : hText);
      ql::store16(rec + ql::text::fld::kTextRec,
                  (links & 4) ? static_cast<WORD>(links * 7) : static_cast<WORD>(trec - base));
      // Runs name only the default style here: font entries need a book.
      if (runBytes >= 4)
        for (size_t at = 4 + 2; at + 2 <= runBytes; at += ql::text::kRunSize) ql::store16(runs + at, 1);
      HDC dc = CreateCompatibleDC(0);
      HBITMAP bmp = CreateCompatibleBitmap(dc, 220, 120);
      HGDIOBJ old = SelectObject(dc, bmp);
      CDBSTATUS ps = 0;
      FLDPAINT(&ps, rec, dc);
      char buf[256];
      ps = 0;
      FLDGETPROP(&ps, rec, GOPROP_TEXT, reinterpret_cast<OBJARG>(buf), sizeof buf);
      ps = 0;
      FLDGETPROP(&ps, rec, GOPROP_TEXTOVERFLOW, 0, 0);
      // Every property read, with a buffer and without.
      BYTE pbuf[64] = {};
      for (WORD id = 0x4000; id <= 0x4220; ++id) {
        // The chunk and range blocks carry the caller's own text pointers: not outside data.
        if (id == GOPROP_TEXTCHUNK || id == GOPROP_RANGETEXT || id == GOPROP_RANGECOLOR) continue;
        std::memset(pbuf, 0, sizeof pbuf);
        ps = 0;
        FLDGETPROP(&ps, rec, id, reinterpret_cast<OBJARG>(pbuf), sizeof pbuf);
      }
      for (WORD id : {WORD{0x5001}, WORD{0x5002}, WORD{0x5006}, WORD{0x5003}, WORD{0x5004}, WORD{0x5005}, WORD{0x5008}}) {
        ps = 0;
        FLDGETPROP(&ps, rec, id, 0, 0);
        ps = 0;
        FLDGETPROP(&ps, rec, id, reinterpret_cast<OBJARG>(pbuf), sizeof pbuf);
      }
      // A few sets from the input's own bytes.
      const WORD v = ql::load16(data + 2);
      for (WORD id : std::initializer_list<WORD>{GOPROP_TEXTALIGNMENT, GOPROP_SPACING, GOPROP_BORDERSTYLE,
                                                 GOPROP_SCROLL, GOPROP_FIELDTYPE, GOPROP_FIRSTINDENT,
                                                 GOPROP_TABSPACING, FLDPROP_SELECTION, GOPROP_TEXTUNDERFLOW,
                                                 FLDPROP_SELCOLOR}) {
        ps = 0;
        FLDSETPROP(&ps, rec, id, static_cast<OBJARG>(v), 0);
      }
      // The paragraph format and the selection's font from the input's bytes.
      if (size >= 4 + FONTDESC_SIZE) {
        BYTE block[FONTDESC_SIZE];
        std::memcpy(block, data + 4, sizeof block);
        block[31] = 0;  // the face is a zero-ended text of the caller's
        for (WORD id : std::initializer_list<WORD>{GOPROP_PARAFORMAT, FLDPROP_SELFORMAT}) {
          ps = 0;
          FLDSETPROP(&ps, rec, id, reinterpret_cast<OBJARG>(block), sizeof block);
        }
      }
      ps = 0;
      if (FLDSELECT(&ps, rec, TRUE)) {
        ql::text::layoutToEnd();
        FLDPOSATPOINT(POINT{100, 100});
        HOTWORDHIT hit{};
        FLDHOTWORDATPOINT(POINT{200, 50}, &hit);
        FLDCHUNKPUT(CHUNK_WORD, 2, 2, "fuzz", 4, FLDPUT_INTO);
        // A text over the limit is refused and changes nothing.
        const WORD before = ql::text::current().wTextLength;
        const std::string big(static_cast<size_t>(ql::text::kMaxTextLength - before + 1), 'x');
        if (FLDREPLACETEXT(0, 0, big.data(), static_cast<WORD>(big.size())) ||
            ql::text::current().bStatus != CDBSTATUS_FIELD_TOO_LONG || ql::text::current().wTextLength != before)
          __builtin_trap();
        FLDRELEASE();
      }
      ps = 0;
      FLDMSGPROC(&ps, rec, GOMSG_DESTROY, 0, 0);
      SelectObject(dc, old);
      DeleteObject(bmp);
      DeleteDC(dc);
    }
    OBJUNLOCK(&st, seg);
  }
  OBJFILECLOSE(&st, f, TRUE);
  return 0;
}
