// PNG output of surfaces, and PNG images read into DIBs.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/surface.h"

namespace ql::platform::gdi {

// Writes surfaces as 24-bit RGB PNG files and turns PNG data in memory into packed 24-bit
// bottom-up DIBs. Saving a whole surface goes through the rectangle version, which clips, then
// feeds libpng one converted row at a time and deletes the file if a step fails. Reading uses
// libpng's simplified API and reports failure as an empty vector.
bool SavePng(const Surface& surface, const std::string& path) {
  // RECT holds 16-bit coordinates. Unclamped, a width of 40000 would wrap to -25536 and look
  // empty; clamped, the first 32767 columns are saved.
  RECT all{0, 0, static_cast<int16_t>(std::min(surface.width, 0x7FFF)),
           static_cast<int16_t>(std::min(surface.height, 0x7FFF))};
  return SavePng(surface, all, path);
}

bool SavePng(const Surface& surface, const RECT& part, const std::string& path) {
  int l = std::max<int>(0, part.left), t = std::max<int>(0, part.top);
  int r = std::min<int>(surface.width, part.right), b = std::min<int>(surface.height, part.bottom);
  // An empty part is refused before fopen, so an existing file at that path is not truncated.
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
  // With no error handler given, libpng reports errors by jumping back here with a nonzero value.
  // The row buffer is declared outside the block so that the jump does not skip its destructor.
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
  // fclose flushes the last buffered bytes, so a full disk may show up as late as this.
  if (std::fclose(f) != 0) ok = false;
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace ql::platform::gdi

namespace ql::platform::gdi {

std::vector<uint8_t> DibOfPng(const uint8_t* data, size_t size, int maxSide, size_t maxBytes) {
  constexpr size_t kDibHeader = 40;
  constexpr WORD kPlanes = 1, kBits = 24;
  if (!data || !size) return {};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return {};
  // Once the header read has succeeded, failures leave through this helper, which frees libpng's
  // state.
  const auto done = [&image]() -> std::vector<uint8_t> {
    png_image_free(&image);
    return {};
  };
  const png_uint_32 w = image.width, h = image.height;
  if (!w || !h || w > static_cast<png_uint_32>(maxSide) || h > static_cast<png_uint_32>(maxSide)) return done();
  // DIB rows are padded to four bytes: a width of 5 needs 15 bytes and gets 16.
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
  if (kDibHeader + stride * h > maxBytes) return done();
  // The format has no alpha, so libpng blends transparent pixels onto the white background passed
  // below.
  image.format = PNG_FORMAT_BGR;
  std::vector<uint8_t> dib(kDibHeader + stride * h, 0);
  const png_color white{255, 255, 255};
  // A negative stride puts the first row last: the DIB's bottom-up order.
  if (!png_image_finish_read(&image, &white, dib.data() + kDibHeader, -static_cast<png_int_32>(stride), nullptr))
    return done();
  // Header fields not stored here keep the vector's zeros, among them the compression field, where
  // 0 means BI_RGB.
  uint8_t* b = dib.data();
  store32(b, kDibHeader);
  store32(b + 4, w);
  store32(b + 8, h);
  store16(b + 12, kPlanes);
  store16(b + 14, kBits);
  store32(b + 20, static_cast<uint32_t>(stride * h));
  png_image_free(&image);
  return dib;
}

}  // namespace ql::platform::gdi
