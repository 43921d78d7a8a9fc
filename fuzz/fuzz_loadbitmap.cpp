// Bitmap resources from outside: LoadBitmap must refuse any header, colour
// table or pixel data that does not fit the resource. The input is the
// resource's bytes, registered as bitmap "B" of a module.
// fuzz-libs: qlplatform
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/windows.h"

namespace {

void put32(std::vector<BYTE>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<BYTE>((x >> (8 * i)) & 0xFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = PlatformInitDisplay("headless", 320, 200) != 0;
  if (!ready || size > 1 << 20) return 0;
  // Decoding takes time in proportion to the picture: pictures of millions of
  // pixels (run-length data makes them from a few bytes) only slow the search.
  if (size >= 12) {
    const uint32_t header = data[0] | (data[1] << 8) | (data[2] << 16) | (uint32_t(data[3]) << 24);
    int64_t w = 0, h = 0;
    if (header == 12) {
      w = data[4] | (data[5] << 8);
      h = data[6] | (data[7] << 8);
    } else {
      w = static_cast<int32_t>(data[4] | (data[5] << 8) | (data[6] << 16) | (uint32_t(data[7]) << 24));
      h = static_cast<int32_t>(data[8] | (data[9] << 8) | (data[10] << 16) | (uint32_t(data[11]) << 24));
    }
    if ((w < 0 ? -w : w) * (h < 0 ? -h : h) > (int64_t{1} << 22)) return 0;
  }
  // One type (2), one resource named "B": directory, pool, then the bytes.
  std::vector<BYTE> img(24 + 16 + 16, 0);
  std::memcpy(img.data(), "QLRS", 4);
  img[4] = 1;
  put32(img, 8, 1);
  put32(img, 12, 1);
  put32(img, 16, 56);
  put32(img, 20, 2);
  put32(img, 24, 2);
  put32(img, 32, 1);
  put32(img, 40, 0x80000000u);
  img.push_back(1);
  img.push_back('B');
  while (img.size() % 4) img.push_back(0);
  put32(img, 44, static_cast<uint32_t>(img.size()));
  put32(img, 48, static_cast<uint32_t>(size));
  img.insert(img.end(), data, data + size);
  HINSTANCE h = PlatformRegisterModule("FUZZBITMAP", img.data(), static_cast<DWORD>(img.size()));
  if (!h) return 0;
  HBITMAP b = LoadBitmap(h, "B");
  if (b) {
    BITMAP bm{};
    GetObject(b, sizeof bm, &bm);
    if (bm.bmWidth <= 0 || bm.bmHeight <= 0) __builtin_trap();
    DeleteObject(b);
  }
  return 0;
}
