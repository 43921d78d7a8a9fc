// The resource filter library: import and export of cursors, bitmaps, icons,
// menu bars and palettes as book resources, the GDI objects made from them,
// and the library's own menu bars.
#include <cstring>

#include "filters/fltformats.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "store/resfilter.h"

namespace ql::flt {
namespace {

// Answers filter requests: QLREGISTERFILTER hands out one record per kind, each pointing at
// FILTERPROC, which checks the kind and passes the request to a handler chosen by message. The
// handlers move bytes between files, global memory blocks and GDI objects, and leave parsing and
// checking to the functions of fltformats.h. A handler answers a nonzero handle or 1 on success;
// on failure it goes through failWith, which sets wError and answers 0. Apart from the
// registration records, no state is kept between calls.
constexpr WORD kVersion = 0x0200;
constexpr WORD kBuiltinType = 700;
// Largest file readFile takes into memory, 64 MiB; a file of exactly that size still passes.
constexpr DWORD kMaxFile = 64u << 20;

struct Kind {
  WORD kind;
  const char* type;
  const char* description;
  const char* pattern;
  const char* filter;
};
// This order is the order of the published records, and the tests expect it. Another kind also
// needs every count of 5 in this file raised.
constexpr Kind kKinds[5] = {
    {2, "Icon", "Quillon Icon Resource Filter", "*.ico",
     "Icon Files (*.ico)|*.ico|Quillon Files (*.qln)|*.qln|All Files (*.*)|*.*|"},
    {0, "Cursor", "Quillon Cursor Resource Filter", "*.cur",
     "Cursor Files (*.cur)|*.cur|Quillon Files (*.qln)|*.qln|All Files (*.*)|*.*|"},
    {1, "Bitmap", "Quillon Bitmap Resource Filter", "*.bmp;*.dib",
     "Bitmap Files (*.bmp;*.dib)|*.bmp;*.dib|Quillon Files (*.qln)|*.qln|All Files (*.*)|*.*|"},
    {3, "Menu", "Quillon Menu Resource Filter", "*.mnu",
     "Menu Bar Files (*.mnu)|*.mnu|Quillon Files (*.qln)|*.qln|All Files (*.*)|*.*|"},
    {14, "Palette", "Quillon Palette Resource Filter", "*.pal",
     "Palette Files (*.pal)|*.pal|Quillon Files (*.qln)|*.qln|All Files (*.*)|*.*|"},
};

FILTERRECORD g_records[5];
FILTERREGISTRATION g_registration{5, g_records};

bool served(WORD kind) {
  for (const Kind& k : kKinds)
    if (k.kind == kind) return true;
  return false;
}

DWORD failWith(FILTERREQUEST* r, WORD code) {
  r->wError = code;
  return 0;
}

// Empty input still asks for one byte, so a result of 0 means only that the allocation failed. The
// block is left unlocked and belongs to whoever receives the handle.
HGLOBAL toGlobal(const Bytes& b) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, b.empty() ? 1 : static_cast<DWORD>(b.size()));
  if (!h) return 0;
  if (!b.empty()) std::memcpy(GlobalLock(h), b.data(), b.size());
  if (!b.empty()) GlobalUnlock(h);
  return h;
}

// Reads a whole file named by a DOS path; the error code on failure.
WORD readFile(LPCSTR path, Bytes& out) {
  if (!path || !*path) return FLTERR_FILE;
  OFSTRUCT of{};
  HFILE f = OpenFile(path, &of, OF_READ | OF_SHARE_DENY_WRITE);
  if (f == HFILE_ERROR) return FLTERR_FILE;
  // Seeking to the end yields the length; without the seek back to 0 below, the read would start
  // at the end and come up short.
  LONG size = _llseek(f, 0, 2);
  WORD code = 0;
  if (size < 0 || static_cast<DWORD>(size) > kMaxFile || _llseek(f, 0, 0) != 0) {
    code = FLTERR_READ;
  } else {
    out.resize(static_cast<size_t>(size));
    // An empty file is not a read error: it goes on as zero bytes, and the format reader has to
    // refuse it.
    if (size && _hread(f, out.data(), size) != size) code = FLTERR_READ;
  }
  _lclose(f);
  return code;
}

// Creating the file truncates an existing one, so its old contents are gone even if the write then
// fails.
WORD writeFile(LPCSTR path, const Bytes& bytes) {
  if (!path || !*path) return FLTERR_FILE;
  OFSTRUCT of{};
  HFILE f = OpenFile(path, &of, OF_CREATE | OF_WRITE);
  if (f == HFILE_ERROR) return FLTERR_FILE;
  LONG n = static_cast<LONG>(bytes.size());
  bool ok = n == 0 || _hwrite(f, bytes.data(), n) == n;
  _lclose(f);
  // A partly written file is deleted, after the handle is closed, so that a failed export leaves
  // no damaged file behind.
  if (!ok) {
    OpenFile(path, &of, OF_DELETE);
    return FLTERR_WRITE;
  }
  return 0;
}

// lParam1 is the path. The reason text stays here and only the code reaches the caller, who must
// free the returned block.
DWORD importMsg(FILTERREQUEST* r) {
  Bytes file, stored;
  if (WORD code = readFile(reinterpret_cast<LPCSTR>(r->lParam1), file)) return failWith(r, code);
  std::string why;
  if (!importFile(r->wKind, file.data(), file.size(), stored, why)) return failWith(r, FLTERR_BADDATA);
  HGLOBAL h = toGlobal(stored);
  return h ? h : failWith(r, FLTERR_MEMORY);
}

// lParam1 is a global handle that stays the caller's, lParam2 the target path. An empty or invalid
// block has size 0, is never locked and counts as bad data.
DWORD exportMsg(FILTERREQUEST* r) {
  auto h = static_cast<HGLOBAL>(r->lParam1);
  DWORD size = GlobalSize(h);
  const auto* data = size ? static_cast<const uint8_t*>(GlobalLock(h)) : nullptr;
  if (!data) return failWith(r, FLTERR_BADDATA);
  Bytes file;
  std::string why;
  bool ok = exportData(r->wKind, data, size, file, why);
  GlobalUnlock(h);
  if (!ok) return failWith(r, FLTERR_BADDATA);
  if (WORD code = writeFile(reinterpret_cast<LPCSTR>(r->lParam2), file)) return failWith(r, code);
  return 1;
}

// Here lParam1 is the address of the stored form and lParam2 its length, not a handle. The check
// comes before the switch because the cases read at offsets taken from the data. A menu bar has no
// GDI object: a sound one ends in the default case as unserved, a damaged one as bad data.
DWORD makeGdi(FILTERREQUEST* r) {
  const auto* data = reinterpret_cast<const uint8_t*>(r->lParam1);
  const size_t size = static_cast<size_t>(r->lParam2);
  std::string why;
  if (!data || !size || !checkStored(r->wKind, data, size, why)) return failWith(r, FLTERR_BADDATA);
  switch (r->wKind) {
    case 1: {
      DibInfo info;
      dibInfo(data, size, info, why);
      HDC dc = GetDC(0);
      const auto* head = reinterpret_cast<const BITMAPINFOHEADER*>(data);
      // The bits follow the header and colour table: with 24-bit pixels and no table, headerBytes
      // is 40 and the bits start at data + 40.
      HBITMAP bmp = CreateDIBitmap(dc, head, CBM_INIT, data + info.headerBytes,
                                   reinterpret_cast<const BITMAPINFO*>(data), DIB_RGB_COLORS);
      ReleaseDC(0, dc);
      return bmp ? bmp : failWith(r, FLTERR_GDI);
    }
    case 14: {
      WORD n = ql::load16(data + 2);
      // LOGPALETTE already holds one entry, so the buffer has room for one more than n, and a
      // count of 0 still leaves a whole structure.
      std::vector<uint8_t> buf(sizeof(LOGPALETTE) + size_t(n) * sizeof(PALETTEENTRY));
      auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
      lp->palVersion = 0x300;
      lp->palNumEntries = n;
      std::memcpy(lp->palPalEntry, data + 4, size_t(n) * 4);
      HPALETTE pal = CreatePalette(lp);
      return pal ? pal : failWith(r, FLTERR_GDI);
    }
    case 0:
    case 2: {
      Image im;
      if (!decodeIconFile(data, size, im, why)) return failWith(r, FLTERR_BADDATA);
      // Cursors and icons share this path; the flag makes a cursor for kind 0, and only then does
      // the hot spot matter.
      HICON h = PlatformCreateIconFromPixels(im.width, im.height, im.colours.data(), im.mask.data(),
                                             r->wKind == 0, im.xHot, im.yHot);
      return h ? h : failWith(r, FLTERR_GDI);
    }
    default:
      return failWith(r, FLTERR_UNSERVED);
  }
}

// A resource of the library as its bytes.
bool resourceBytes(HINSTANCE self, WORD name, LPCSTR type, Bytes& out) {
  HRSRC res = FindResource(self, MAKEINTRESOURCE(name), type);
  HGLOBAL h = res ? LoadResource(self, res) : 0;
  if (!h) return false;
  const auto* p = static_cast<const uint8_t*>(LockResource(h));
  out.assign(p, p + SizeofResource(self, res));
  UnlockResource(h);
  FreeResource(h);
  return true;
}

// One of the library's icons as an icon file image: the group's directory
// with each image's bytes appended.
DWORD builtinIcon(FILTERREQUEST* r, HINSTANCE self, WORD number) {
  Bytes group;
  if (!resourceBytes(self, number, RT_GROUP_ICON, group) || group.size() < 6) return failWith(r, FLTERR_BADDATA);
  WORD count = ql::load16(group.data() + 4);
  if (group.size() < 6 + size_t(count) * 14) return failWith(r, FLTERR_BADDATA);
  std::vector<Bytes> images(count);
  // A group entry has 14 bytes and ends in a resource number; a file entry has 16 and ends in an
  // offset. The whole directory is reserved first, so with one image the first offset is 6 + 16 =
  // 22.
  Bytes file(6 + size_t(count) * 16, 0);
  ql::store16(file.data() + 2, 1);
  ql::store16(file.data() + 4, count);
  for (WORD i = 0; i < count; ++i) {
    const uint8_t* g = group.data() + 6 + i * 14;
    if (!resourceBytes(self, ql::load16(g + 12), RT_ICON, images[i])) return failWith(r, FLTERR_BADDATA);
    // Taken afresh in each round, because the insert below may move the buffer.
    uint8_t* e = file.data() + 6 + i * 16;
    std::memcpy(e, g, 8);  // width, height, colours, 0, planes, bits per pixel
    ql::store32(e + 8, static_cast<DWORD>(images[i].size()));
    // The current end of the file is where this image will land, so the offset must be stored
    // before the insert.
    ql::store32(e + 12, static_cast<DWORD>(file.size()));
    file.insert(file.end(), images[i].begin(), images[i].end());
  }
  std::string why;
  if (!checkStored(2, file.data(), file.size(), why)) return failWith(r, FLTERR_BADDATA);
  HGLOBAL h = toGlobal(file);
  return h ? h : failWith(r, FLTERR_MEMORY);
}

DWORD builtinMsg(FILTERREQUEST* r) {
  if (r->wKind != 3 && r->wKind != 2) return failWith(r, FLTERR_UNSERVED);
  // A resource number has 16 bits. Without this check the cast would wrap, and 0x10064 would fetch
  // resource 100.
  if (r->lParam1 <= 0 || r->lParam1 > 0xFFFF) return failWith(r, FLTERR_BADDATA);
  HINSTANCE self = GetModuleHandle("QL30FLT");
  if (r->wKind == 2) return builtinIcon(r, self, static_cast<WORD>(r->lParam1));
  HRSRC res = FindResource(self, MAKEINTRESOURCE(static_cast<WORD>(r->lParam1)), MAKEINTRESOURCE(kBuiltinType));
  if (!res) return failWith(r, FLTERR_BADDATA);
  HGLOBAL h = LoadResource(self, res);
  return h ? h : failWith(r, FLTERR_MEMORY);
}

}  // namespace
}  // namespace ql::flt

using namespace ql::flt;

extern "C" {

DWORD FILTERPROC(FILTERREQUEST* r);

// The kind is tested before the message, so even a start request for an unserved kind fails. A
// null request answers 0 with nowhere to put a code.
DWORD FILTERPROC(FILTERREQUEST* r) {
  if (!r) return 0;
  if (!served(r->wKind)) return failWith(r, FLTERR_UNSERVED);
  switch (r->wMessage) {
    case FLTMSG_START:
    case FLTMSG_STOP:
      return 1;
    case FLTMSG_IMPORT:
      return importMsg(r);
    case FLTMSG_EXPORT:
      return exportMsg(r);
    case FLTMSG_MAKEGDI:
      return makeGdi(r);
    case FLTMSG_BUILTIN:
      return builtinMsg(r);
    default:
      return failWith(r, FLTERR_UNSERVED);
  }
}

// Every call refills the same static records, so repeated calls are harmless and the pointer stays
// valid. Clearing first and copying one byte less than each field keeps the texts terminated; a
// longer text would be cut.
const FILTERREGISTRATION* QLREGISTERFILTER(void) {
  for (int i = 0; i < 5; ++i) {
    FILTERRECORD& rec = g_records[i];
    std::memset(&rec, 0, sizeof rec);
    rec.wVersion = kVersion;
    rec.wKind = kKinds[i].kind;
    rec.lpfnProc = FILTERPROC;
    std::strncpy(rec.szTypeName, kKinds[i].type, sizeof rec.szTypeName - 1);
    std::strncpy(rec.szDescription, kKinds[i].description, sizeof rec.szDescription - 1);
    std::strncpy(rec.szDefault, kKinds[i].pattern, sizeof rec.szDefault - 1);
    std::strncpy(rec.szFilter, kKinds[i].filter, sizeof rec.szFilter - 1);
  }
  return &g_registration;
}

}  // extern "C"
