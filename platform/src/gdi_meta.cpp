// Metafile recording: metafile DCs, the records they write, the object table
// of a recording, and metafile handles (memory, files and global blocks).
//
// A record is rdSize (32 bits, in words, header included), rdFunction and the
// parameters, last argument of the call first. Objects a record needs are
// created in the recording's object table first (lowest free slot) and
// referred to by slot; a deleted object frees its slot with META_DELETEOBJECT.
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"
#include "platform/kernel.h"

namespace ql::platform::gdi::detail {

namespace {
// Metafile DCs open now (objects deleted while they record free their slots).
std::vector<HDC>& openMetaDCs() {
  static auto* v = new std::vector<HDC>;
  return *v;
}

uint16_t lo(DWORD v) { return static_cast<uint16_t>(v & 0xFFFF); }
uint16_t hi(DWORD v) { return static_cast<uint16_t>(v >> 16); }

// 8x8 pattern of a brush as a packed DIB: monochrome patterns as 1 bit with
// black and white colours, colour patterns as 24 bits.
std::vector<uint8_t> patternDib(const Brush* b) {
  int bpp = b->mono ? 1 : 24;
  size_t stride = b->mono ? 4 : 24;
  size_t colours = b->mono ? 2 : 0;
  std::vector<uint8_t> d(40 + colours * 4 + stride * 8, 0);
  uint8_t* p = d.data();
  ql::store32(p, 40);
  ql::store32(p + 4, 8);
  ql::store32(p + 8, 8);
  ql::store16(p + 12, 1);
  ql::store16(p + 14, static_cast<uint16_t>(bpp));
  ql::store32(p + 20, static_cast<uint32_t>(stride * 8));
  if (b->mono) {
    ql::store32(p + 40, 0x00000000);
    ql::store32(p + 44, 0x00FFFFFF);
  }
  uint8_t* bits = p + 40 + colours * 4;
  for (int y = 0; y < 8; ++y) {
    uint8_t* row = bits + size_t(7 - y) * stride;  // bottom up
    for (int x = 0; x < 8; ++x) {
      uint32_t v = b->pattern[size_t(y) * 8 + x];
      if (b->mono) {
        if (v) row[0] |= uint8_t(0x80 >> x);
      } else {
        row[3 * x] = uint8_t(v);
        row[3 * x + 1] = uint8_t(v >> 8);
        row[3 * x + 2] = uint8_t(v >> 16);
      }
    }
  }
  return d;
}

// A region as stored in META_CREATEREGION: an 11-word header (next in
// chain, object type 6, object count, size in bytes, scan count, most
// x values of a scan, bounding box) and one scan per band (count of x
// values, top, bottom, the x values, the count again).
std::vector<uint16_t> regionWords(const Rgn& r) {
  std::vector<uint16_t> w(11, 0);
  int l = 0, t = 0, rr = 0, b = 0;
  r.box(l, t, rr, b);
  size_t most = 0;
  for (const Band& band : r.bands()) {
    w.push_back(static_cast<uint16_t>(band.xs.size()));
    w.push_back(static_cast<uint16_t>(band.y0));
    w.push_back(static_cast<uint16_t>(band.y1));
    for (int x : band.xs) w.push_back(static_cast<uint16_t>(x));
    w.push_back(static_cast<uint16_t>(band.xs.size()));
    most = std::max(most, band.xs.size());
  }
  w[1] = 6;
  w[4] = static_cast<uint16_t>(std::min<size_t>(w.size() * 2, 0xFFFF));
  w[5] = static_cast<uint16_t>(r.bands().size());
  w[6] = static_cast<uint16_t>(most);
  w[7] = static_cast<uint16_t>(l);
  w[8] = static_cast<uint16_t>(t);
  w[9] = static_cast<uint16_t>(rr);
  w[10] = static_cast<uint16_t>(b);
  return w;
}

std::vector<uint16_t> logfontWords(const LOGFONT& lf) {
  uint8_t b[50] = {};
  ql::store16(b, static_cast<uint16_t>(lf.lfHeight));
  ql::store16(b + 2, static_cast<uint16_t>(lf.lfWidth));
  ql::store16(b + 4, static_cast<uint16_t>(lf.lfEscapement));
  ql::store16(b + 6, static_cast<uint16_t>(lf.lfOrientation));
  ql::store16(b + 8, static_cast<uint16_t>(lf.lfWeight));
  b[10] = lf.lfItalic;
  b[11] = lf.lfUnderline;
  b[12] = lf.lfStrikeOut;
  b[13] = lf.lfCharSet;
  b[14] = lf.lfOutPrecision;
  b[15] = lf.lfClipPrecision;
  b[16] = lf.lfQuality;
  b[17] = lf.lfPitchAndFamily;
  std::memcpy(b + 18, lf.lfFaceName, LF_FACESIZE);
  b[18 + LF_FACESIZE - 1] = 0;
  std::vector<uint16_t> w(25);
  for (size_t i = 0; i < 25; ++i) w[i] = ql::load16(b + 2 * i);
  return w;
}

// A free slot of the recording's object table (growing it when all are used).
int freeSlot(DC* dc) {
  auto& s = dc->metaSlots;
  for (size_t i = 0; i < s.size(); ++i)
    if (!s[i]) return static_cast<int>(i);
  s.push_back(0);
  dc->metaObjects = std::max(dc->metaObjects, static_cast<int>(s.size()));
  return static_cast<int>(s.size() - 1);
}

// Records the creation of an object (not a region) into a new slot; -1
// when the object cannot be recorded.
int createSlot(DC* dc, HGDIOBJ h) {
  Object* o = find(h);
  if (!o) return -1;
  switch (o->kind) {
    case Kind::Pen: {
      auto* p = static_cast<Pen*>(o);
      metaRecord(dc, META_CREATEPENINDIRECT, {p->style, p->width, 0, lo(p->color), hi(p->color)});
      break;
    }
    case Kind::Brush: {
      auto* b = static_cast<Brush*>(o);
      if (b->style == BS_PATTERN || b->style == BS_DIBPATTERN) {
        std::vector<uint8_t> dib = patternDib(b);
        metaRecordBytes(dc, META_DIBCREATEPATTERNBRUSH,
                        {static_cast<uint16_t>(b->mono ? BS_PATTERN : BS_DIBPATTERN), DIB_RGB_COLORS}, dib.data(),
                        dib.size());
      } else {
        metaRecord(dc, META_CREATEBRUSHINDIRECT, {b->style, lo(b->color), hi(b->color), b->hatch});
      }
      break;
    }
    case Kind::Font: metaRecordWords(dc, META_CREATEFONTINDIRECT, logfontWords(static_cast<Font*>(o)->lf)); break;
    case Kind::Palette: {
      auto* p = static_cast<Palette*>(o);
      std::vector<uint16_t> w{0x300, static_cast<uint16_t>(p->entries.size())};
      for (const auto& e : p->entries) {
        w.push_back(static_cast<uint16_t>(e.peRed | (e.peGreen << 8)));
        w.push_back(static_cast<uint16_t>(e.peBlue | (e.peFlags << 8)));
      }
      metaRecordWords(dc, META_CREATEPALETTE, w);
      break;
    }
    case Kind::Region: metaRecordWords(dc, META_CREATEREGION, regionWords(static_cast<RegionObj*>(o)->rgn)); break;
    default: return -1;
  }
  int slot = freeSlot(dc);
  dc->metaSlots[static_cast<size_t>(slot)] = h;
  return slot;
}

int slotOf(DC* dc, HGDIOBJ h) {
  auto& s = dc->metaSlots;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == h) return static_cast<int>(i);
  return createSlot(dc, h);
}

void freeSlotOf(DC* dc, int slot) {
  metaRecord(dc, META_DELETEOBJECT, {slot});
  dc->metaSlots[static_cast<size_t>(slot)] = 0;
}

// The metafile header for `records` (every record after the header, EOF included).
void writeHeader(uint8_t* p, WORD type, size_t totalBytes, int objects, int maxRecord) {
  ql::store16(p, type);
  ql::store16(p + 2, 9);
  ql::store16(p + 4, 0x0300);
  ql::store32(p + 6, static_cast<uint32_t>(totalBytes / 2));
  ql::store16(p + 10, static_cast<uint16_t>(objects));
  ql::store32(p + 12, static_cast<uint32_t>(maxRecord));
  ql::store16(p + 16, 0);
}

bool writeFile(const std::string& dosPath, const std::vector<uint8_t>& bytes) {
  HFILE f = _lcreat(dosPath.c_str(), 0);
  if (f == HFILE_ERROR) return false;
  LONG n = _hwrite(f, bytes.data(), static_cast<LONG>(bytes.size()));
  bool ok = n == static_cast<LONG>(bytes.size());
  _lclose(f);
  return ok;
}

HMETAFILE newMetaFile(std::vector<uint8_t> bytes) {
  auto mf = std::make_shared<MetaFileObj>();
  mf->bytes = std::move(bytes);
  return addObject(mf);
}

MetaFileObj* metaOf(HMETAFILE h) { return as<MetaFileObj>(h, Kind::MetaFile); }

// The largest metafile read from a file or a global block.
constexpr size_t kMaxMetaFileBytes = size_t(64) << 20;
}  // namespace

bool isMeta(DC* dc) { return dc && dc->dcKind == DcKind::Meta; }

void metaRecordBytes(DC* dc, WORD function, const std::vector<uint16_t>& words, const uint8_t* bytes, size_t n) {
  size_t size = 3 + words.size() + (n + 1) / 2;
  size_t at = dc->meta.size();
  dc->meta.resize(at + size * 2, 0);
  uint8_t* p = dc->meta.data() + at;
  ql::store32(p, static_cast<uint32_t>(size));
  ql::store16(p + 4, function);
  for (size_t i = 0; i < words.size(); ++i) ql::store16(p + 6 + 2 * i, words[i]);
  if (n) std::memcpy(p + 6 + 2 * words.size(), bytes, n);
  dc->metaMaxRecord = std::max(dc->metaMaxRecord, static_cast<int>(std::min<size_t>(size, 0x7FFFFFFF)));
}

void metaRecordWords(DC* dc, WORD function, const std::vector<uint16_t>& words) {
  metaRecordBytes(dc, function, words, nullptr, 0);
}

void metaRecord(DC* dc, WORD function, std::initializer_list<int> params) {
  std::vector<uint16_t> w;
  for (int v : params) w.push_back(static_cast<uint16_t>(v));
  metaRecordWords(dc, function, w);
}

void metaSelect(DC* dc, HGDIOBJ h) {
  Object* o = find(h);
  if (!o) return;
  int slot = slotOf(dc, h);
  if (slot < 0) return;
  metaRecord(dc, o->kind == Kind::Palette ? META_SELECTPALETTE : META_SELECTOBJECT, {slot});
}

void metaDelete(HGDIOBJ h) {
  for (HDC m : openMetaDCs()) {
    DC* dc = dcOf(m);
    if (!dc) continue;
    auto& s = dc->metaSlots;
    for (size_t i = 0; i < s.size(); ++i)
      if (s[i] == h) freeSlotOf(dc, static_cast<int>(i));
  }
}

BOOL metaRegionCall(DC* dc, WORD function, HRGN rgn, HBRUSH brush, int w, int h) {
  auto* r = as<RegionObj>(rgn, Kind::Region);
  if (!r && function != META_SELECTCLIPREGION) return FALSE;
  if (function == META_SELECTCLIPREGION && !r) {
    metaRecord(dc, META_SELECTCLIPREGION, {0xFFFF});  // no region: the clip goes
    return TRUE;
  }
  int bs = -1;
  if (brush) {
    if (!as<Brush>(brush, Kind::Brush)) return FALSE;
    bs = slotOf(dc, brush);
    if (bs < 0) return FALSE;
  }
  // A slot of its own for the region, as it stands now.
  metaRecordWords(dc, META_CREATEREGION, regionWords(r->rgn));
  int rs = freeSlot(dc);
  dc->metaSlots[static_cast<size_t>(rs)] = 0xFFFF;  // taken until deleted below
  switch (function) {
    case META_FILLREGION: metaRecord(dc, function, {rs, bs}); break;
    case META_FRAMEREGION: metaRecord(dc, function, {rs, bs, h, w}); break;
    default: metaRecord(dc, function, {rs}); break;
  }
  freeSlotOf(dc, rs);
  return TRUE;
}

BOOL metaBlit(DC* dc, int x, int y, int w, int h, DC* src, int xs, int ys, int sw, int sh, DWORD rop, bool stretch) {
  Target st;
  if (!src || !target(src, st)) return FALSE;
  if (!stretch) sw = w, sh = h;
  DevRect sd = deviceRect(src->st, xs, ys, sw, sh);
  int sl = sd.l, stp = sd.t;
  bool flipX = sd.flipX, flipY = sd.flipY;
  int dw = sd.r - sd.l, dh = sd.b - sd.t;
  if (dw <= 0 || dh <= 0) return TRUE;
  if (size_t(dw) * size_t(dh) > (size_t(1) << 26)) return FALSE;
  sl += st.ox;
  stp += st.oy;
  // The source pixels (edges repeated beyond the source) as a bottom-up DIB.
  const Surface& S = *st.surf;
  int bpp = st.mono ? 1 : 24;
  size_t stride = ((size_t(dw) * bpp + 31) / 32) * 4;
  size_t colours = st.mono ? 2 : 0;
  std::vector<uint8_t> dib(40 + colours * 4 + stride * size_t(dh), 0);
  uint8_t* p = dib.data();
  ql::store32(p, 40);
  ql::store32(p + 4, static_cast<uint32_t>(dw));
  ql::store32(p + 8, static_cast<uint32_t>(dh));
  ql::store16(p + 12, 1);
  ql::store16(p + 14, static_cast<uint16_t>(bpp));
  ql::store32(p + 20, static_cast<uint32_t>(stride * size_t(dh)));
  if (st.mono) ql::store32(p + 44, 0x00FFFFFF);
  uint8_t* bits = p + 40 + colours * 4;
  for (int j = 0; j < dh; ++j) {
    uint8_t* row = bits + size_t(dh - 1 - j) * stride;
    int sy = std::clamp(stp + j, 0, S.height - 1);
    for (int i = 0; i < dw; ++i) {
      uint32_t v = S.at(std::clamp(sl + i, 0, S.width - 1), sy);
      if (st.mono) {
        if (v & 0x00FFFFFF) row[i / 8] |= uint8_t(0x80 >> (i % 8));
      } else {
        row[3 * i] = uint8_t(v);
        row[3 * i + 1] = uint8_t(v >> 8);
        row[3 * i + 2] = uint8_t(v >> 16);
      }
    }
  }
  // Source coordinates within the DIB (top-left origin); a mirrored source
  // keeps its direction through a negative extent.
  int rx = flipX ? dw : 0, ry = flipY ? dh : 0;
  int rw = flipX ? -dw : dw, rh = flipY ? -dh : dh;
  auto u = [](int v) { return static_cast<uint16_t>(v); };
  if (!stretch && !flipX && !flipY && dw == w && dh == h) {
    metaRecordBytes(dc, META_DIBBITBLT, {lo(rop), hi(rop), u(ry), u(rx), u(h), u(w), u(y), u(x)}, dib.data(),
                    dib.size());
  } else {
    metaRecordBytes(dc, META_DIBSTRETCHBLT, {lo(rop), hi(rop), u(rh), u(rw), u(ry), u(rx), u(h), u(w), u(y), u(x)},
                    dib.data(), dib.size());
  }
  return TRUE;
}

}  // namespace ql::platform::gdi::detail

using namespace ql::platform::gdi;
using namespace ql::platform::gdi::detail;

extern "C" {

HDC CreateMetaFile(LPCSTR file) {
  if (file) {
    // The file is made now, so that a bad name fails here.
    HFILE f = _lcreat(file, 0);
    if (f == HFILE_ERROR) return 0;
    _lclose(f);
  }
  auto dc = std::make_shared<DC>();
  dc->dcKind = DcKind::Meta;
  initState(dc->st);
  if (file) dc->metaFile = file;
  HDC h = addObject(dc);
  if (h) openMetaDCs().push_back(h);
  return h;
}

HMETAFILE CloseMetaFile(HDC h) {
  auto obj = findShared(h);
  if (!obj || obj->kind != Kind::DC) return 0;
  DC* dc = static_cast<DC*>(obj.get());
  if (dc->dcKind != DcKind::Meta) return 0;
  auto& open = openMetaDCs();
  open.erase(std::remove(open.begin(), open.end(), h), open.end());
  metaRecord(dc, META_EOF, {});
  std::vector<uint8_t> bytes(18 + dc->meta.size());
  writeHeader(bytes.data(), dc->metaFile.empty() ? MEMORYMETAFILE : DISKMETAFILE, bytes.size(), dc->metaObjects,
              dc->metaMaxRecord);
  std::memcpy(bytes.data() + 18, dc->meta.data(), dc->meta.size());
  std::string file = dc->metaFile;
  removeObject(h);
  for (auto& s : dc->saved) releaseState(s);
  dc->saved.clear();
  releaseState(dc->st);
  if (!file.empty() && !writeFile(file, bytes)) return 0;
  return newMetaFile(std::move(bytes));
}

HMETAFILE GetMetaFile(LPCSTR file) {
  if (!file) return 0;
  HFILE f = _lopen(file, OF_READ);
  if (f == HFILE_ERROR) return 0;
  LONG size = _llseek(f, 0, 2);
  std::vector<uint8_t> bytes;
  bool ok = size > 0 && size_t(size) <= kMaxMetaFileBytes && _llseek(f, 0, 0) == 0;
  if (ok) {
    bytes.resize(static_cast<size_t>(size));
    ok = _hread(f, bytes.data(), size) == size;
  }
  _lclose(f);
  if (!ok || !metaValid(bytes.data(), bytes.size())) return 0;
  return newMetaFile(std::move(bytes));
}

HMETAFILE CopyMetaFile(HMETAFILE h, LPCSTR file) {
  auto* mf = metaOf(h);
  if (!mf) return 0;
  std::vector<uint8_t> bytes = mf->bytes;
  if (bytes.size() >= 2) ql::store16(bytes.data(), file ? DISKMETAFILE : MEMORYMETAFILE);
  if (file && !writeFile(file, bytes)) return 0;
  return newMetaFile(std::move(bytes));
}

BOOL DeleteMetaFile(HMETAFILE h) {
  if (!metaOf(h)) return FALSE;
  removeObject(h);
  return TRUE;
}

HGLOBAL GetMetaFileBits(HMETAFILE h) {
  auto* mf = metaOf(h);
  if (!mf || mf->bytes.empty()) return 0;
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(mf->bytes.size()));
  if (!g) return 0;
  void* p = GlobalLock(g);
  if (!p) {
    GlobalFree(g);
    return 0;
  }
  std::memcpy(p, mf->bytes.data(), mf->bytes.size());
  GlobalUnlock(g);
  removeObject(h);
  return g;
}

BOOL PlatformMetaFileValid(const void* bits, DWORD size) {
  return bits && size >= 18 && size <= kMaxMetaFileBytes && metaValid(static_cast<const uint8_t*>(bits), size);
}

HMETAFILE SetMetaFileBits(HGLOBAL g) {
  DWORD size = GlobalSize(g);
  const void* p = GlobalLock(g);
  if (!p) return 0;
  std::vector<uint8_t> bytes;
  if (PlatformMetaFileValid(p, size))
    bytes.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + size);
  GlobalUnlock(g);
  if (bytes.empty()) return 0;
  // The block may be larger than the metafile: keep what the header counts.
  bytes.resize(size_t(ql::load32(bytes.data() + 6)) * 2);
  HMETAFILE h = newMetaFile(std::move(bytes));
  if (h) GlobalFree(g);
  return h;
}

}  // extern "C"
