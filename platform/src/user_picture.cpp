// Program icons and cursors. A module holds a group directory (type 14 for
// icons, 12 for cursors) naming its images by id; the one closest to 32 x 32
// with the most colours is read. Images are DIBs with the colour rows and
// then the mask rows, bottom-up; cursor images start with their hot spot.
#include "user_picture.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>

#include "platform/windows.h"

namespace ql::platform::user {
namespace {

// Reads icon and cursor resources into Picture values kept by handle, and draws them pixel by
// pixel. loadPicture picks one image from a group directory, decodePicture unpacks it into colour
// and mask arrays, makePicture gives it a handle, and pictureOf and drawPicture work from there. A
// second map leads from module, name and kind to the handle, so a repeated load returns the same
// one. Both maps must stay in step, so destroyPicture erases from both.
struct Loaded {
  Picture picture;
  // Where byName() lists this picture. A null module marks one made at run time, which has no
  // entry there.
  std::tuple<HINSTANCE, std::string, bool> key;
};

std::map<HANDLE, Loaded>& pictures() {
  static std::map<HANDLE, Loaded> m;
  return m;
}
std::map<std::tuple<HINSTANCE, std::string, bool>, HANDLE>& byName() {
  static std::map<std::tuple<HINSTANCE, std::string, bool>, HANDLE> m;
  return m;
}

// Gives one spelling per resource: id 7 becomes "#7", and "App" and "APP" both become "APP", since
// resource names ignore case.
std::string nameKey(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
  std::string s(name);
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return s;
}

// The bytes of a resource, or empty.
std::vector<BYTE> resourceBytes(HINSTANCE inst, LPCSTR name, LPCSTR type) {
  HRSRC r = FindResource(inst, name, type);
  if (!r) return {};
  DWORD size = SizeofResource(inst, r);
  HGLOBAL g = LoadResource(inst, r);
  if (!g) return {};
  const BYTE* p = static_cast<const BYTE*>(LockResource(g));
  std::vector<BYTE> out;
  if (p) out.assign(p, p + size);
  UnlockResource(g);
  FreeResource(g);
  return out;
}

}  // namespace

// The header is checked in full before out is touched, but a bad palette index found later returns
// false with out partly filled, so use out only after true.
bool decodePicture(const BYTE* data, size_t size, Picture& out) {
  if (size < 40) return false;
  const uint32_t hdr = load32(data);
  const int32_t w = static_cast<int32_t>(load32(data + 4));
  const int32_t h2 = static_cast<int32_t>(load32(data + 8));
  const int planes = load16(data + 12), bpp = load16(data + 14);
  const uint32_t compression = load32(data + 16), used = load32(data + 32);
  if (hdr < 40 || hdr > size || planes != 1 || compression != 0) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  if (w <= 0 || w > 256 || h2 <= 0 || h2 > 512 || h2 % 2) return false;
  const int h = h2 / 2;
  // A zero count in the header means a full palette, so 16 colours at 4 bits a pixel.
  const size_t colours = bpp <= 8 ? (used ? used : (1u << bpp)) : 0;
  if (bpp <= 8 && colours > (1u << bpp)) return false;
  // Rows are padded to 4 bytes: 32 pixels at 4 bits take 16 bytes, and their mask row takes 4.
  const size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
  const size_t maskStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
  // For a 32 x 32 image with a 40-byte header and 16 colours, the palette starts at 40, the colour
  // rows at 104 and the mask at 616, and 744 bytes are needed.
  const size_t pal = hdr, bits = pal + 4 * colours, mask = bits + stride * h;
  if (mask + maskStride * h > size) return false;
  out.width = w;
  out.height = h;
  out.color.assign(static_cast<size_t>(w) * h, 0);
  out.transparent.assign(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    const BYTE* row = data + bits + stride * (h - 1 - y);
    const BYTE* mrow = data + mask + maskStride * (h - 1 - y);
    for (int x = 0; x < w; ++x) {
      uint32_t c = 0;
      if (bpp <= 8) {
        size_t bit = static_cast<size_t>(x) * bpp;
        // The leftmost pixel sits in the highest bits: at 4 bits a pixel, x = 0 shifts by 4 and x
        // = 1 by 0.
        unsigned index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        // The palette may be shorter than the index range, so this keeps the read below inside it.
        if (index >= colours) return false;
        const BYTE* q = data + pal + 4 * index;
        c = (uint32_t(q[2]) << 16) | (uint32_t(q[1]) << 8) | q[0];
      } else {
        const BYTE* q = row + static_cast<size_t>(x) * (bpp / 8);
        c = (uint32_t(q[2]) << 16) | (uint32_t(q[1]) << 8) | q[0];
      }
      out.color[static_cast<size_t>(y) * w + x] = c;
      out.transparent[static_cast<size_t>(y) * w + x] = (mrow[x / 8] >> (7 - x % 8)) & 1;
    }
  }
  return true;
}

HANDLE loadPicture(HINSTANCE inst, LPCSTR name, bool cursor) {
  if (!inst || !name) return 0;
  auto key = std::make_tuple(inst, nameKey(name), cursor);
  if (auto it = byName().find(key); it != byName().end()) return it->second;
  std::vector<BYTE> group = resourceBytes(inst, name, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON);
  if (group.size() < 6 || load16(&group[0]) != 0 || load16(&group[2]) != (cursor ? 2 : 1)) return 0;
  const size_t count = load16(&group[4]);
  if (count == 0 || group.size() < 6 + 14 * count) return 0;
  // The image nearest 32 x 32, then the one with the most bits a pixel.
  int best = -1;
  long bestScore = 0;
  for (size_t i = 0; i < count; ++i) {
    const BYTE* e = &group[6 + 14 * i];
    // Cursor entries hold words, with a height that counts colour and mask rows; icon entries hold
    // single bytes, where 0 stands for 256.
    int w = cursor ? load16(e) : e[0], h = cursor ? load16(e + 2) / 2 : e[1];
    if (!cursor && w == 0) w = 256;
    if (!cursor && h == 0) h = 256;
    int bpp = load16(e + 6);
    // Size outweighs depth: 32 x 32 at 4 bits scores 4, while 16 x 16 at 8 bits scores -3192. The
    // first entry wins a tie.
    long score = -(static_cast<long>(std::abs(w - 32) + std::abs(h - 32)) * 100) + bpp;
    if (best < 0 || score > bestScore) {
      best = static_cast<int>(i);
      bestScore = score;
    }
  }
  const WORD id = load16(&group[6 + 14 * best + 12]);
  std::vector<BYTE> image = resourceBytes(inst, MAKEINTRESOURCE(id), cursor ? RT_CURSOR : RT_ICON);
  Picture p;
  p.cursor = cursor;
  size_t skip = cursor ? 4 : 0;
  if (image.size() < skip || !decodePicture(image.data() + skip, image.size() - skip, p)) return 0;
  if (cursor) {
    // Keeps the hot spot inside the image.
    p.hotX = std::min<int>(load16(&image[0]), p.width - 1);
    p.hotY = std::min<int>(load16(&image[2]), p.height - 1);
  }
  HANDLE g = makePicture(std::move(p));
  if (!g) return 0;
  // makePicture stored an empty key; without the real one destroyPicture would leave a dead handle
  // in byName().
  pictures()[g].key = key;
  byName()[key] = g;
  return g;
}

// The handle is a global block, as icons and cursors are on Windows 3.1, so
// it never meets another icon's or a window's.
HANDLE makePicture(Picture p) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 16);
  if (!g) return 0;
  pictures()[g] = Loaded{std::move(p), {0, std::string(), false}};
  return g;
}

// Map entries do not move, so the pointer holds until this handle is destroyed, whatever happens
// to other pictures.
const Picture* pictureOf(HANDLE h) {
  auto it = pictures().find(h);
  return it == pictures().end() ? nullptr : &it->second.picture;
}

bool destroyPicture(HANDLE h) {
  auto it = pictures().find(h);
  if (it == pictures().end()) return false;
  // Must come before the erase below, which frees the key read here.
  if (std::get<0>(it->second.key)) byName().erase(it->second.key);
  pictures().erase(it);
  GlobalFree(h);
  return true;
}

void drawPicture(HDC dc, int x, int y, const Picture& p) {
  for (int j = 0; j < p.height; ++j)
    for (int i = 0; i < p.width; ++i) {
      const size_t k = static_cast<size_t>(j) * p.width + i;
      const uint32_t c = p.color[k];
      if (!p.transparent[k]) {
        SetPixel(dc, x + i, y + j, RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
      } else if (c) {
        // A transparent pixel with colour changes what is beneath: white turns 0x30 into 0xCF in
        // each channel. Black would change nothing, so it is skipped without reading the screen.
        COLORREF under = GetPixel(dc, x + i, y + j);
        if (under == CLR_INVALID) continue;
        SetPixel(dc, x + i, y + j,
                 RGB(GetRValue(under) ^ ((c >> 16) & 0xFF), GetGValue(under) ^ ((c >> 8) & 0xFF),
                     GetBValue(under) ^ (c & 0xFF)));
      }
    }
}

}  // namespace ql::platform::user
