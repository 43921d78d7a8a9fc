// OLE streams and the stored form of an OLE object: the memory and file
// streams behind OLEREAD/OLEWRITE, the stream image of an object, and the
// record with its reference text and data block in a segment.
//
// Invariants: every length read from a stream or a record is checked
// against what is there before a byte is copied; a file stream never hands
// the file more than 30,000 bytes in one write.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/kernel.h"
#include "render/gobject.h"
#include "render/ole.h"
#include "render/shapes.h"
#include "store/objfile.h"
#include "store/script.h"

namespace ql::render::ole {
namespace {

// First byte of an image. loadImage refuses any other value, so a change to the layout in
// saveImage needs a new number and a reader for it.
constexpr BYTE kImageVersion = 1;
constexpr DWORD kMaxPart = 0x00FFFFFF;  // no part of an object is larger than 16 MB
constexpr DWORD kMemoryFirst = 256;
constexpr char kProtocol[] = "StdFileEditing";

DWORD streamGet(LPOLESTREAM s, void* b, DWORD n) { return OLEREAD(s, b, n); }
DWORD streamPut(LPOLESTREAM s, const void* b, DWORD n) { return OLEWRITE(s, b, n); }
// Makes OLEREAD and OLEWRITE callable through the stream pointer, both by the helpers below and by
// the client library in loadImage.
constexpr OLESTREAMVTBL kStreamTable = {streamGet, streamPut};

// A length of 0 succeeds without calling the stream, so empty parts need no special case. Any
// count other than n is a failure; partial transfers are not resumed.
bool put(LPOLESTREAM s, const void* b, DWORD n) { return n == 0 || s->lpstbl->Put(s, b, n) == n; }
bool get(LPOLESTREAM s, void* b, DWORD n) { return n == 0 || s->lpstbl->Get(s, b, n) == n; }

bool put16(LPOLESTREAM s, WORD v) {
  BYTE b[2];
  ql::store16(b, v);
  return put(s, b, 2);
}
bool put32(LPOLESTREAM s, DWORD v) {
  BYTE b[4];
  ql::store32(b, v);
  return put(s, b, 4);
}
bool get16(LPOLESTREAM s, WORD* v) {
  BYTE b[2];
  if (!get(s, b, 2)) return false;
  *v = ql::load16(b);
  return true;
}
bool get32(LPOLESTREAM s, DWORD* v) {
  BYTE b[4];
  if (!get(s, b, 4)) return false;
  *v = ql::load32(b);
  return true;
}

// Reads a 32-bit length and then that many bytes. The length is checked against kMaxPart before
// the string is sized, so a damaged length cannot ask for gigabytes.
bool getPart(LPOLESTREAM s, std::string* out) {
  DWORD n = 0;
  if (!get32(s, &n) || n > kMaxPart) return false;
  out->assign(n, '\0');
  return get(s, out->data(), n);
}

// The client library's part of the image: the class, as it saves a loaded object.
bool putClass(LPOLESTREAM s, const std::string& cls) {
  // An empty class fails the save, and so does an image whose reference is empty or starts with a
  // comma.
  if (cls.empty() || cls.size() > 255) return false;
  return put16(s, static_cast<WORD>(cls.size())) && put(s, cls.data(), static_cast<DWORD>(cls.size()));
}

// Makes the block at least end bytes long by doubling. From 256 bytes, an end of 700 goes through
// 512 to 1024. On failure the old block and its contents stay in place.
bool memoryRoom(QlOleStream* m, DWORD end) {
  const DWORD have = GlobalSize(m->hBlock);
  if (end <= have) return true;
  DWORD want = have ? have : kMemoryFirst;
  while (want < end) {
    // Doubling a value above this would wrap a DWORD and the loop might not end.
    if (want > 0x7FFFFFFF) return false;
    want *= 2;
  }
  HGLOBAL g = GlobalReAlloc(m->hBlock, want, GMEM_MOVEABLE | GMEM_ZEROINIT);
  if (!g) return false;
  // Reallocation may return another handle, so the stream has to take the new one.
  m->hBlock = g;
  return true;
}

}  // namespace

// Overwrites *s without looking at it, so a stream that is still open must be closed first. The
// block belongs to the stream until closeStream.
bool openMemoryStream(QlOleStream* s) {
  *s = QlOleStream{};
  s->base.lpstbl = &kStreamTable;
  s->kind = kMemoryStream;
  s->hBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kMemoryFirst);
  return s->hBlock != 0;
}

// The file handle is borrowed: closeStream forgets it but does not close the file.
void openFileStream(QlOleStream* s, HFILE file) {
  *s = QlOleStream{};
  s->base.lpstbl = &kStreamTable;
  s->kind = kFileStream;
  s->hFile = file;
}

void closeStream(QlOleStream* s) {
  if (s->kind == kMemoryStream && s->hBlock) GlobalFree(s->hBlock);
  *s = QlOleStream{};
}

// Sets back the memory stream's position and keeps lSize, so what was written can be read again. A
// file stream's position lives in the file and is not moved.
void rewindStream(QlOleStream* s) { s->lPos = 0; }

// Writes 14 bytes of header, map mode and frame, then the class, the reference, the native data
// and the presentation, each with its length in front. With reference "Pic,a" and both data parts
// empty that is 14 + 5 + 7 + 4 + 4 = 34 bytes. A false result can leave part of the image in the
// stream.
bool saveImage(LPOLESTREAM s, const OleImage& im) {
  if (!s || !s->lpstbl) return false;
  const BYTE head[4] = {kImageVersion, im.kind, im.form, im.linkFlags};
  if (!put(s, head, 4) || !put16(s, im.mapMode)) return false;
  for (SHORT v : {im.frame.left, im.frame.top, im.frame.right, im.frame.bottom})
    if (!put16(s, static_cast<WORD>(v))) return false;
  if (!putClass(s, classOfReference(im.reference))) return false;
  if (im.reference.size() > 0xFFFF || im.native.size() > kMaxPart || im.presentation.size() > kMaxPart) return false;
  return put16(s, static_cast<WORD>(im.reference.size())) &&
         put(s, im.reference.data(), static_cast<DWORD>(im.reference.size())) &&
         put32(s, static_cast<DWORD>(im.native.size())) &&
         put(s, im.native.data(), static_cast<DWORD>(im.native.size())) &&
         put32(s, static_cast<DWORD>(im.presentation.size())) &&
         put(s, im.presentation.data(), static_cast<DWORD>(im.presentation.size()));
}

// Reads the parts in the order saveImage wrote them. *im is assigned at the very end, so on any
// error it keeps its old contents. A failure of the client library is returned as its own status,
// the other failures as OLE_ERROR_STREAM.
OLESTATUS loadImage(LPOLESTREAM s, OleImage* im) {
  if (!s || !s->lpstbl || !im) return OLE_ERROR_STREAM;
  BYTE head[4];
  OleImage out;
  // kStatic and kDib serve as the highest accepted kind and form, and a link flag outside the two
  // known bits is refused.
  if (!get(s, head, 4) || head[0] != kImageVersion || head[1] > kStatic || head[2] > kDib ||
      (head[3] & ~(kManualUpdate | kOutOfDate)) || !get16(s, &out.mapMode))
    return OLE_ERROR_STREAM;
  out.kind = head[1];
  out.form = head[2];
  out.linkFlags = head[3];
  WORD r[4];
  for (WORD& v : r)
    if (!get16(s, &v)) return OLE_ERROR_STREAM;
  out.frame = RECT{static_cast<SHORT>(r[0]), static_cast<SHORT>(r[1]), static_cast<SHORT>(r[2]), static_cast<SHORT>(r[3])};
  // The client library reads its own part: the object's class.
  OLECLIENT client{};
  LPOLEOBJECT loaded = nullptr;
  // Uses up the length and text that putClass wrote, leaving the stream at the reference. The
  // object is needed just for its class name and is released right after.
  const OLESTATUS ls = OleLoadFromStream(s, kProtocol, &client, 0, "load", &loaded);
  if (ls != OLE_OK) return ls;
  const std::string cls = OleQueryClassName(loaded);
  OleRelease(loaded);
  WORD n = 0;
  if (!get16(s, &n)) return OLE_ERROR_STREAM;
  out.reference.assign(n, '\0');
  // The class is stored twice, once alone and once at the head of the reference, and the two must
  // agree. A NUL inside the text is refused because writeRecord passes the reference on as a C
  // string.
  if (!get(s, out.reference.data(), n) || out.reference.find('\0') != std::string::npos ||
      classOfReference(out.reference) != cls)
    return OLE_ERROR_STREAM;
  if (!getPart(s, &out.native) || !getPart(s, &out.presentation)) return OLE_ERROR_STREAM;
  *im = std::move(out);
  return OLE_OK;
}

// Builds an image from a record in a segment, copying the text and data out, so the result does
// not depend on the segment afterwards. A link of 0 means that part is absent and leaves it empty;
// a bad link or length gives CDBSTATUS_OLE_DAMAGED and no image.
std::optional<OleImage> readRecord(CDBSTATUS* st, void* object) {
  GraphicObjectView v = GraphicObjectView::of(object);
  auto fail = [st]() -> std::optional<OleImage> {
    *st = CDBSTATUS_OLE_DAMAGED;
    return std::nullopt;
  };
  if (!v.valid() || v.type() != kType || v.room() < kRecordSize) return fail();
  OleImage im;
  // A kind or form that cannot be read becomes 0xFF, which the range check below is there to
  // catch.
  im.kind = v.byte(kKind).value_or(0xFF);
  im.form = v.byte(kForm).value_or(0xFF);
  im.linkFlags = v.byte(kLinkFlags).value_or(0);
  im.mapMode = v.word(kMapMode).value_or(0);
  im.frame = v.rect(kFrame).value_or(RECT{0, 0, 0, 0});
  if (im.kind > kStatic || im.form > kDib) return fail();
  WORD n = 0;
  if (WORD ref = v.word(kReference).value_or(0)) {
    const BYTE* t = v.nearObject(ref, &n);
    // The terminator must lie within the near object's own length, or the text would run on into
    // whatever follows it.
    const void* end = t ? std::memchr(t, 0, n) : nullptr;
    if (!end) return fail();
    im.reference.assign(reinterpret_cast<const char*>(t), static_cast<const BYTE*>(end) - t);
  }
  if (WORD data = v.word(kData).value_or(0)) {
    const BYTE* d = v.nearObject(data, &n);
    // The block is a length, the native data, a second length and the presentation; both length
    // fields must fit before either is read.
    if (!d || n < 2 * kBlockHead) return fail();
    const DWORD native = ql::load32(d);
    if (native > n - 2 * kBlockHead) return fail();
    const DWORD pres = ql::load32(d + kBlockHead + native);
    // Subtracting from the known size avoids a sum that could wrap. If 10 bytes remain after the
    // two length fields and native is 6, pres may be at most 4.
    if (pres > n - 2 * kBlockHead - native) return fail();
    im.native.assign(reinterpret_cast<const char*>(d + kBlockHead), native);
    im.presentation.assign(reinterpret_cast<const char*>(d + 2 * kBlockHead + native), pres);
  }
  return im;
}

// Stores the reference first, then builds the new data block, and frees the old block once the new
// one is filled. If the new block cannot be had, the old data stays linked, though the reference
// may already be the new one.
bool writeRecord(CDBSTATUS* st, void* object, const OleImage& im) {
  GraphicObjectView v = GraphicObjectView::of(object);
  if (!v.valid() || v.type() != kType || v.room() < kRecordSize) {
    *st = CDBSTATUS_OLE_DAMAGED;
    return false;
  }
  const size_t block = 2 * kBlockHead + im.native.size() + im.presentation.size();
  if (block > kMaxDataBlock || im.reference.size() > kMaxDataBlock) {
    *st = CDBSTATUS_LAYER_FULL;  // the segment cannot hold it
    return false;
  }
  // The reference text: reuse a sound link, drop a damaged one.
  WORD oldRef = v.word(kReference).value_or(0);
  if (oldRef && !plainDataLink(v, oldRef)) oldRef = 0;
  const WORD ref = OBJNEWTEXT(st, object, oldRef, im.reference.c_str());
  if (*st) return false;
  // The view is taken again after calls that allocate or free in the segment, so no field is
  // reached through a view made before them.
  v = GraphicObjectView::of(object);
  v.setWord(kReference, ref);
  // The size asked for counts the near object's type word.
  auto* d = static_cast<BYTE*>(OBJNEWNEAR(st, object, MAKELONG(static_cast<WORD>(block + 2), 0)));
  if (!d) return false;
  // The layout must match readRecord: native length, native bytes, presentation length,
  // presentation bytes.
  ql::store32(d, static_cast<DWORD>(im.native.size()));
  std::memcpy(d + kBlockHead, im.native.data(), im.native.size());
  ql::store32(d + kBlockHead + im.native.size(), static_cast<DWORD>(im.presentation.size()));
  std::memcpy(d + 2 * kBlockHead + im.native.size(), im.presentation.data(), im.presentation.size());
  CDBSTATUS ls = 0;
  const WORD fresh = LOWORD(OBJOPTOOH(&ls, d));
  v = GraphicObjectView::of(object);
  const WORD old = v.word(kData).value_or(0);
  // An old link that does not pass plainDataLink is left unfreed and simply replaced. The status
  // of the free goes to a local, so it does not fail a write whose new data is already in place.
  if (old && plainDataLink(v, old)) OBJFREENEAR(&ls, object, old);
  v = GraphicObjectView::of(object);
  v.setWord(kData, fresh);
  v.setByte(kKind, im.kind);
  v.setByte(kForm, im.form);
  v.setByte(kLinkFlags, im.linkFlags);
  v.setWord(kMapMode, im.mapMode);
  v.setRect(kFrame, im.frame);
  OBJTOUCH(object);
  return true;
}

// A length in pixels as a SIZE holds it: at most 0x7FFF.
static int16_t pixelLength(long pixels) { return static_cast<int16_t>(std::clamp<long>(pixels, 0, 0x7FFF)); }

std::optional<SIZE> naturalPixels(const OleImage& im, int ppiX, int ppiY) {
  constexpr int kHimetricPerInch = 2540;
  if (im.form == kDib) {
    LONG w = 0, h = 0;
    if (!IMCHECKDIB(reinterpret_cast<const BYTE*>(im.presentation.data()),
                    static_cast<DWORD>(im.presentation.size()), &w, &h))
      return std::nullopt;
    return SIZE{pixelLength(w), pixelLength(h)};
  }
  if (im.form == kMetafile) {
    // The absolute value accepts frames whose axes run either way, such as a bottom below 0 with
    // top at 0.
    const long w = std::labs(static_cast<long>(im.frame.right) - im.frame.left);
    const long h = std::labs(static_cast<long>(im.frame.bottom) - im.frame.top);
    if (!w || !h) return std::nullopt;
    // Adding half the divisor rounds to the nearest pixel: a width of 1270 at 96 per inch is
    // (121920 + 1270) / 2540 = 48.
    return SIZE{pixelLength((w * ppiX + kHimetricPerInch / 2) / kHimetricPerInch),
                pixelLength((h * ppiY + kHimetricPerInch / 2) / kHimetricPerInch)};
  }
  return std::nullopt;
}

}  // namespace ql::render::ole

using namespace ql::render::ole;

extern "C" {

// Returns count or 0, with nothing in between. The cast needs base to sit at the start of
// QlOleStream, since the library knows the stream by that part alone.
DWORD OLEREAD(LPOLESTREAM stream, void* buffer, DWORD count) {
  auto* s = reinterpret_cast<QlOleStream*>(stream);
  if (!s || !buffer) return 0;
  if (s->kind == kMemoryStream) {
    // Checked against the bytes written, not the size of the block, which is larger and zero
    // filled. With lSize 10 and lPos 8, a count of 4 fails because 8 > 6, and the position stays
    // put.
    if (count > s->lSize || s->lPos > s->lSize - count) return 0;
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(s->hBlock));
    if (!p) return 0;
    std::memcpy(buffer, p + s->lPos, count);
    GlobalUnlock(s->hBlock);
    s->lPos += count;
    return count;
  }
  if (s->kind == kFileStream) {
    DWORD done = 0;
    while (done < count) {
      const UINT piece = static_cast<UINT>(std::min<DWORD>(count - done, kFileWritePiece));
      const UINT got = _lread(s->hFile, static_cast<BYTE*>(buffer) + done, piece);
      // A short read counts as failure. The file position has moved by then, so the caller cannot
      // simply repeat the call.
      if (got == static_cast<UINT>(-1) || got != piece) return 0;
      done += got;
    }
    return count;
  }
  return 0;
}

DWORD OLEWRITE(LPOLESTREAM stream, const void* buffer, DWORD count) {
  auto* s = reinterpret_cast<QlOleStream*>(stream);
  if (!s || !buffer) return 0;
  if (s->kind == kMemoryStream) {
    // The first test keeps lPos + count from passing 0x7FFFFFFF, so the sum given to memoryRoom
    // cannot wrap.
    if (count > 0x7FFFFFFF - s->lPos || !memoryRoom(s, s->lPos + count)) return 0;
    BYTE* p = static_cast<BYTE*>(GlobalLock(s->hBlock));
    if (!p) return 0;
    std::memcpy(p + s->lPos, buffer, count);
    GlobalUnlock(s->hBlock);
    s->lPos += count;
    // The size grows but does not shrink: after a rewind, writing 10 bytes over 100 leaves lSize
    // at 100 and the old tail readable.
    if (s->lPos > s->lSize) s->lSize = s->lPos;
    return count;
  }
  if (s->kind == kFileStream) {
    DWORD done = 0;
    while (done < count) {
      // With a piece limit of 30,000, a count of 70,000 goes out as 30,000, 30,000 and 10,000.
      const UINT piece = static_cast<UINT>(std::min<DWORD>(count - done, kFileWritePiece));
      // Counted before the write, so a piece that fails is included.
      ++s->cPieces;
      if (_lwrite(s->hFile, static_cast<const BYTE*>(buffer) + done, piece) != piece) return 0;
      done += piece;
    }
    return count;
  }
  return 0;
}

}  // extern "C"
