// Pictures and paint objects: a DIB or a metafile kept as a book resource,
// drawn stretched to the object's bounds, transparent objects ANDed onto
// what lies under them; and the metafile enumeration filter.
//
// Picture data comes from books: every DIB header, colour table and pixel
// block is checked against the resource's size before a pixel is drawn; a
// metafile is handed to the platform's player, which checks its records. A
// damaged or missing resource draws nothing.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/kernel.h"
#include "platform/user.h"
#include "render/classes.h"
#include "render/clipdata.h"
#include "render/shapes.h"
#include "render/resdata.h"
#include "store/resmgr.h"

namespace ql::render {
namespace {

// Draws, assigns and copies pictures whose bytes stay in a book resource. The object's record
// keeps the resource's kind, its number plus one and the form of the data, so a stored number of
// zero means no picture. Bitmap bytes pass through readDib before they are drawn, measured or put
// on the clipboard; metafile bytes become a metafile handle that is played record by record
// through DRAWPICTURECALLBACK. PICTURESETRESOURCE and releasePicture keep the uses of the resource
// in step with the record, so a change of the stored number belongs with a use taken or given
// back.
constexpr WORD kPaintObjectType = 21, kPictureObjectType = 25;
constexpr WORD kPictureDamage = 128;  // what a change of the picture redraws

constexpr DWORD kDibHeader = 40;
constexpr LONG kMaxDibSide = 32767;
constexpr WORD kMetaBitBlt = 0x0940, kMetaStretchBlt = 0x0B23, kMetaDibStretchBlt = 0x0B41,
               kMetaStretchDib = 0x0F43, kMetaRealizePalette = 0x0035, kMetaSelectPalette = 0x0234;
constexpr DWORD kRecordHeaderWords = 3;
constexpr DWORD kMetaHeaderBytes = 18;

// A checked DIB: its BITMAPINFO (header and colours, aligned for the GDI) and pixels.
struct Dib {
  std::vector<uint32_t> info;  // BITMAPINFOHEADER then the colour table
  // Points into the caller's data, so that data must stay in place for as long as the Dib is used.
  const BYTE* bits = nullptr;
  // The height counts rows and is positive even for a top-down bitmap; the header in info keeps
  // the sign.
  LONG width = 0, height = 0;
};

// Writes to out only after the last test has passed, so a refused bitmap leaves it untouched.
bool readDib(const BYTE* data, DWORD size, Dib* out) {
  if (!data || size < kDibHeader) return false;
  const DWORD hsize = ql::load32(data);
  // A longer header is accepted: the colour table is then looked for at hsize, while the copied
  // header is cut to the 40 bytes known here.
  if (hsize < kDibHeader || hsize > size) return false;
  BITMAPINFOHEADER h{};
  h.biSize = kDibHeader;
  h.biWidth = static_cast<LONG>(ql::load32(data + 4));
  h.biHeight = static_cast<LONG>(ql::load32(data + 8));
  h.biPlanes = ql::load16(data + 12);
  h.biBitCount = ql::load16(data + 14);
  h.biCompression = ql::load32(data + 16);
  h.biClrUsed = ql::load32(data + 32);
  if (h.biWidth <= 0 || h.biWidth > kMaxDibSide || h.biHeight == 0 || h.biHeight < -kMaxDibSide ||
      h.biHeight > kMaxDibSide || h.biPlanes != 1 || h.biCompression != BI_RGB)
    return false;
  const WORD bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  const DWORD maxColours = bpp <= 8 ? 1u << bpp : 0;
  // Zero colours used means the full table of the depth: 16 entries at 4 bits, none at 24.
  const DWORD colours = h.biClrUsed ? h.biClrUsed : maxColours;
  if (colours > 256 || (bpp <= 8 && colours > maxColours)) return false;
  const unsigned long long tableEnd = hsize + 4ull * colours;
  // Rows are padded to four bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 is 4, so a
  // row takes 16 bytes.
  const unsigned long long rowBytes = ((static_cast<unsigned long long>(h.biWidth) * bpp + 31) / 32) * 4;
  const unsigned long long rows = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
  // The sum is made in 64 bits so it cannot wrap; past this test the pixel size is no larger than
  // size and fits biSizeImage.
  if (tableEnd + rowBytes * rows > size) return false;
  h.biSizeImage = static_cast<DWORD>(rowBytes * rows);
  h.biClrUsed = colours;
  // Bytes are rounded up to words, with one to spare: 256 colours need 40 + 1024 bytes, which
  // gives 266 words and one more.
  out->info.assign((sizeof(BITMAPINFOHEADER) + 4 * colours + 3) / 4 + 1, 0);
  auto* bytes = reinterpret_cast<BYTE*>(out->info.data());
  std::memcpy(bytes, &h, sizeof h);
  if (colours) std::memcpy(bytes + sizeof h, data + hsize, 4 * colours);
  out->bits = data + tableEnd;
  out->width = h.biWidth;
  out->height = static_cast<LONG>(rows);
  return true;
}


}  // namespace

void releasePicture(GraphicObjectView& v) {
  if (v.type() != kPaintObjectType && v.type() != kPictureObjectType) return;
  const WORD kind = v.word(picpart::kResKind).value_or(0), stored = v.word(picpart::kResNumber).value_or(0);
  // Cleared before the release, so a second call finds zero and gives nothing back.
  v.setWord(picpart::kResNumber, 0);
  CDBSTATUS st = 0;
  const HOBJFILE file = stored ? OBJGETFILE(&st, v.data()) : 0;
  if (file && kind < RES_KINDS) RESMGRRELEASE(&st, file, kind, MAKELONG(0, stored));
}

bool drawPictureRecord(GraphicObjectView& v, const IMDRAWREC& rec) {
  auto b = v.bounds();
  auto form = v.byte(picpart::kForm);
  auto flags = v.byte(picpart::kFlags);
  auto resKind = v.word(picpart::kResKind);
  auto stored = v.word(picpart::kResNumber);
  auto mapMode = v.word(picpart::kMapMode);
  const GRAPHICCLASSROW* row = graphicClassRow(v.type());
  if (!b || !form || !flags || !resKind || !stored || !mapMode || !row) return false;
  const RECT px = rectToPixels(*b);
  // A hidden picture shows a focus rectangle alone and counts as drawn, without its resource being
  // locked.
  if (*flags & picpart::kHidden) {
    DrawFocusRect(rec.dcstate->hdc, &px);
    return true;
  }
  if (!*stored || *resKind >= RES_KINDS) return false;
  LockedResource res(v, *resKind, *stored);
  if (!res.data()) return false;
  const BOOL transparent = v.flag(GOF_TRANSPARENT);
  bool drawn = false;
  if (*form == picpart::kDib) {
    drawn = IMDRAWBITMAPOBJECT(rec.dcstate, &px, res.data(), res.size(), transparent);
  } else if (*form == picpart::kMetafile) {
    auto frame = v.rect(row->refRect);
    drawn = frame && IMDRAWPICTUREOBJECT(rec.dcstate, &px, &*frame, res.data(), res.size(), transparent, *mapMode);
  }
  if (!drawn) return false;
  // The frame with the object's pen, inside the bounds, over the picture.
  if (!v.flag(GOF_WINCOLORS) && lineStyleOf(v) > 1) {
    // The hollow brush keeps Rectangle from painting over the picture; the former brush then goes
    // back into the DC.
    HGDIOBJ old = SelectObject(rec.dcstate->hdc, GetStockObject(NULL_BRUSH));
    Rectangle(rec.dcstate->hdc, px.left, px.top, px.right, px.bottom);
    SelectObject(rec.dcstate->hdc, old);
  }
  return true;
}

}  // namespace ql::render

using namespace ql::render;

extern "C" {

BOOL IMDRAWBITMAPOBJECT(DCSTATE* state, const RECT* pixels, const BYTE* dib, DWORD size, BOOL transparent) {
  Dib d;
  if (!state || !state->hdc || !pixels || !readDib(dib, size, &d)) return FALSE;
  const int w = pixels->right - pixels->left, h = pixels->bottom - pixels->top;
  // An empty or inverted rectangle is a success with nothing to draw.
  if (w <= 0 || h <= 0) return TRUE;
  const DWORD rop = transparent ? SRCAND : SRCCOPY;
  return StretchDIBits(state->hdc, pixels->left, pixels->top, w, h, 0, 0, d.width, d.height, d.bits,
                       reinterpret_cast<const BITMAPINFO*>(d.info.data()), DIB_RGB_COLORS, rop) != 0;
}

BOOL IMCHECKDIB(const BYTE* dib, DWORD size, LONG* width, LONG* height) {
  Dib d;
  if (!readDib(dib, size, &d)) return FALSE;
  if (width) *width = d.width;
  if (height) *height = d.height;
  return TRUE;
}

BOOL IMDRAWPICTUREOBJECT(DCSTATE* state, const RECT* pixels, const RECT* frame, const BYTE* bits, DWORD size,
                         BOOL transparent, WORD mapMode) {
  if (!state || !state->hdc || !pixels || !frame || !bits || size < kMetaHeaderBytes) return FALSE;
  HGLOBAL g = ql::render::clipBlockOf(bits, size);
  if (!g) return FALSE;
  HMETAFILE mf = SetMetaFileBits(g);  // takes the block when it succeeds
  if (!mf) {
    GlobalFree(g);
    return FALSE;
  }
  const HDC dc = state->hdc;
  const int saved = SaveDC(dc);
  // The mode is set before the extents because the GDI ignores extents in the fixed modes. A
  // stored mode of zero stands for MM_ANISOTROPIC.
  SetMapMode(dc, mapMode ? mapMode : MM_ANISOTROPIC);
  SetWindowOrg(dc, frame->left, frame->top);
  // An extent of zero would leave nothing to scale by, so 1 takes its place.
  SetWindowExt(dc, frame->right - frame->left ? frame->right - frame->left : 1,
               frame->bottom - frame->top ? frame->bottom - frame->top : 1);
  const DWORD org = GetViewportOrg(dc);
  // The rectangle is added to the present origin, which keeps a DC that is already shifted in
  // place: origin (10, 20) and a corner at (30, 40) give (40, 60). The SHORT casts keep negative
  // origins negative.
  SetViewportOrg(dc, static_cast<SHORT>(LOWORD(org)) + pixels->left, static_cast<SHORT>(HIWORD(org)) + pixels->top);
  SetViewportExt(dc, pixels->right - pixels->left, pixels->bottom - pixels->top);
  EnumMetaFile(dc, mf, DRAWPICTURECALLBACK, transparent ? 1 : 0);
  // Undoes the mapping set above together with whatever state the played records left in the DC.
  RestoreDC(dc, saved);
  DeleteMetaFile(mf);
  return TRUE;
}

int DRAWPICTURECALLBACK(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM data) {
  if (!record) return 1;
  auto* bytes = reinterpret_cast<BYTE*>(record);
  const DWORD words = ql::load32(bytes);
  const WORD fn = ql::load16(bytes + 4);
  // Palette records are passed over, so a picture cannot change the palette of the DC it is drawn
  // into; returning 1 lets the enumeration go on.
  if (fn == kMetaRealizePalette || fn == kMetaSelectPalette) return 1;
  const bool blit = fn == kMetaBitBlt || fn == kMetaStretchBlt || fn == kMetaDibStretchBlt || fn == kMetaStretchDib;
  // Three header words and two for the raster operation: with fewer than five, bytes 6 to 9 would
  // not belong to this record.
  if (data && blit && words >= kRecordHeaderWords + 2) {
    // The raster operation is the record's first parameter: AND it onto what lies under.
    const DWORD own = ql::load32(bytes + 6);
    ql::store32(bytes + 6, SRCAND);
    PlayMetaFileRecord(dc, table, record, static_cast<UINT>(objects));
    // The record gets its own operation back, so the change lasts for one playing only.
    ql::store32(bytes + 6, own);
    return 1;
  }
  PlayMetaFileRecord(dc, table, record, static_cast<UINT>(objects));
  return 1;
}

BOOL PICTURESETRESOURCE(CDBSTATUS* st, void* object, BYTE form, WORD resKind, WORD number, const RECT* frame) {
  *st = 0;
  MessageMode asMessages;
  GraphicObjectView v = GraphicObjectView::of(object);
  const GRAPHICCLASSROW* row = v.valid() ? graphicClassRow(v.type()) : nullptr;
  if (!row || (v.type() != kPaintObjectType && v.type() != kPictureObjectType) ||
      v.room() < picpart::kMapMode + 2u) {
    *st = CDBSTATUS_NOT_APPLICABLE;
    return FALSE;
  }
  // Numbers are stored plus one, 7 as 8; 0xFFFF would wrap to zero, the mark for no picture.
  if (form > picpart::kMetafile || resKind >= RES_KINDS || number == 0xFFFF) {
    *st = CDBSTATUS_BAD_VALUE;
    return FALSE;
  }
  // The record holds one use of the resource it shows: the new one is taken
  // before the old one is given back, so a failure leaves the picture as it was.
  const WORD stored = static_cast<WORD>(number + 1);
  const WORD oldKind = v.word(picpart::kResKind).value_or(0), oldStored = v.word(picpart::kResNumber).value_or(0);
  // Setting the same resource again takes and gives back no use, but the form and frame are still
  // written.
  const bool same = oldStored == stored && oldKind == resKind;
  CDBSTATUS fs = 0;
  const HOBJFILE file = OBJGETFILE(&fs, object);
  if (!same) {
    if (!file) {
      *st = CDBSTATUS_NOT_APPLICABLE;
      return FALSE;
    }
    RESMGRADDREF(st, file, resKind, stored);
    if (*st) return FALSE;
  }
  showPropertyChange(object, kPictureDamage);
  GraphicObjectView w = GraphicObjectView::of(object);
  w.setWord(picpart::kResKind, resKind);
  w.setWord(picpart::kResNumber, stored);
  w.setByte(picpart::kForm, form);
  if (frame) w.setRect(row->refRect, *frame);
  if (!same && oldStored) {
    // The release has its own status: the new picture is already in the record, so trouble with
    // the old one does not turn the call into a failure.
    CDBSTATUS rs = 0;
    RESMGRRELEASE(&rs, file, oldKind, MAKELONG(0, oldStored));
  }
  showPropertyChange(object, kPictureDamage);
  return TRUE;
}

BOOL PICTUREPUTONCLIPBOARD(CDBSTATUS*, void* object) {
  GraphicObjectView v = GraphicObjectView::of(object);
  WORD kind = 0, number = 0;
  BYTE form = 0;
  const GRAPHICCLASSROW* row = v.valid() ? graphicClassRow(v.type()) : nullptr;
  if (!row || !PICTUREGETRESOURCE(object, &kind, &number, &form) || kind >= RES_KINDS) return FALSE;
  // PICTUREGETRESOURCE took one off the stored number; the lock wants it back on, as in
  // drawPictureRecord.
  LockedResource res(v, kind, static_cast<WORD>(number + 1));
  if (!res.data()) return FALSE;
  if (form == picpart::kDib) {
    if (!IMCHECKDIB(res.data(), res.size(), nullptr, nullptr)) return FALSE;
    return putClipBlock(CF_DIB, clipBlockOf(res.data(), res.size())) ? TRUE : FALSE;
  }
  auto frame = v.rect(row->refRect);
  auto bounds = v.bounds();
  const WORD mode = v.word(picpart::kMapMode).value_or(0) ? v.word(picpart::kMapMode).value_or(0) : MM_ANISOTROPIC;
  if (form != picpart::kMetafile || !frame || !bounds) return FALSE;
  // A scalable picture's extents are its size on the page in HIMETRIC; a
  // fixed mode's are the metafile's own window.
  const bool scalable = mode == MM_ANISOTROPIC || mode == MM_ISOTROPIC;
  // The bounds may run either way, hence the absolute value: left 300 and right 100 give a width
  // of 200.
  const int16_t x = scalable ? himetricOfTwips(std::labs(long{bounds->right} - bounds->left))
                             : static_cast<int16_t>(frame->right - frame->left);
  const int16_t y = scalable ? himetricOfTwips(std::labs(long{bounds->bottom} - bounds->top))
                             : static_cast<int16_t>(frame->bottom - frame->top);
  return putMetafilePict(res.data(), res.size(), static_cast<int16_t>(mode), x, y) ? TRUE : FALSE;
}

// Each result pointer may be null. With no picture the results are zero, so only the return value
// tells that case from resource number 0.
BOOL PICTUREGETRESOURCE(void* object, WORD* resKind, WORD* number, BYTE* form) {
  GraphicObjectView v = GraphicObjectView::of(object);
  const WORD stored = v.valid() ? v.word(picpart::kResNumber).value_or(0) : 0;
  if (resKind) *resKind = stored ? v.word(picpart::kResKind).value_or(0) : 0;
  if (number) *number = stored ? static_cast<WORD>(stored - 1) : 0;
  if (form) *form = stored ? v.byte(picpart::kForm).value_or(0) : 0;
  return stored ? TRUE : FALSE;
}

}  // extern "C"
