// PNG output of surfaces.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/surface.h"

namespace ql::gdi {

bool SavePng(const Surface& surface, const std::string& path) {
  RECT all{0, 0, static_cast<int16_t>(std::min(surface.width, 0x7FFF)),
           static_cast<int16_t>(std::min(surface.height, 0x7FFF))};
  return SavePng(surface, all, path);
}

bool SavePng(const Surface& surface, const RECT& part, const std::string& path) {
  int l = std::max<int>(0, part.left), t = std::max<int>(0, part.top);
  int r = std::min<int>(surface.width, part.right), b = std::min<int>(surface.height, part.bottom);
  if (r <= l || b <= t) return false;
  if (surface.pixels.size() < static_cast<size_t>(surface.width) * surface.height) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(f);
    return false;
  }
  std::vector<png_byte> row(static_cast<size_t>(r - l) * 3);
  bool ok = false;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(r - l), static_cast<png_uint_32>(b - t), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = t; y < b; ++y) {
      for (int x = l; x < r; ++x) {
        uint32_t px = surface.at(x, y);
        png_byte* o = &row[static_cast<size_t>(x - l) * 3];
        o[0] = static_cast<png_byte>(px >> 16);
        o[1] = static_cast<png_byte>(px >> 8);
        o[2] = static_cast<png_byte>(px);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  if (std::fclose(f) != 0) ok = false;
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace ql::gdi
