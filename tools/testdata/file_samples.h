// Small files of each kind the resource filters read, built byte by byte,
// for the tests of the filters, the store and the reader.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/types.h"

namespace fltsample {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(Bytes& b, uint32_t v) {
  put16(b, static_cast<uint16_t>(v));
  put16(b, static_cast<uint16_t>(v >> 16));
}
inline void header(Bytes& b, int32_t w, int32_t h, uint16_t bpp, uint32_t used = 0) {
  put32(b, 40);
  put32(b, static_cast<uint32_t>(w));
  put32(b, static_cast<uint32_t>(h));
  put16(b, 1);
  put16(b, bpp);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
  put32(b, used);
  put32(b, 0);
}

// A 3 by 2 bitmap of 24 bits a pixel: bottom row blue, green, red; top row white.
inline Bytes packedDib24() {
  Bytes b;
  header(b, 3, 2, 24);
  const uint8_t bottom[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};  // BGR x3, padded to 12
  const uint8_t top[] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0};
  b.insert(b.end(), bottom, bottom + 12);
  b.insert(b.end(), top, top + 12);
  return b;
}

// A bottom-up 24-bit packed DIB of w x h pixels, each given as 0x00RRGGBB by
// `colour(x, y)` with y counted from the top row.
template <typename ColourOf>
inline Bytes packedDib24Of(int w, int h, ColourOf colour) {
  Bytes b;
  header(b, w, h, 24);
  const size_t row = ((static_cast<size_t>(w) * 24 + 31) / 32) * 4;
  b.resize(40 + row * static_cast<size_t>(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = colour(x, y);
      uint8_t* p = &b[40 + static_cast<size_t>(h - 1 - y) * row + 3 * static_cast<size_t>(x)];
      p[0] = c & 0xFF;
      p[1] = (c >> 8) & 0xFF;
      p[2] = (c >> 16) & 0xFF;
    }
  return b;
}

// The same as a .bmp file, with `gap` bytes between the colour table and the pixels.
inline Bytes bmpFile(const Bytes& dib, size_t gap = 0) {
  uint16_t bpp = static_cast<uint16_t>(dib[14] | (dib[15] << 8));
  uint32_t used = ql::load32(dib.data() + 32);
  size_t head = 40 + 4 * (bpp <= 8 ? (used ? used : 1u << bpp) : used);
  Bytes f = {'B', 'M'};
  put32(f, static_cast<uint32_t>(14 + dib.size() + gap));
  put32(f, 0);
  put32(f, static_cast<uint32_t>(14 + head + gap));
  f.insert(f.end(), dib.begin(), dib.begin() + static_cast<long>(head));
  f.insert(f.end(), gap, 0xCC);
  f.insert(f.end(), dib.begin() + static_cast<long>(head), dib.end());
  return f;
}

// A 4-bit bitmap of 2 by 2 with a 16-entry table, packed.
inline Bytes packedDib4() {
  Bytes b;
  header(b, 2, 2, 4);
  for (int i = 0; i < 16; ++i) put32(b, static_cast<uint32_t>(i * 0x111111));
  const uint8_t rows[] = {0x12, 0, 0, 0, 0x3F, 0, 0, 0};
  b.insert(b.end(), rows, rows + 8);
  return b;
}

// An icon (type 1) or cursor (type 2) file with one 16 by 16 image of 4 bits
// a pixel: colour index 1 everywhere, the left half transparent.
inline Bytes iconFile(uint16_t type = 1, uint16_t xHot = 3, uint16_t yHot = 5) {
  Bytes img;
  header(img, 16, 32, 4);
  for (int i = 0; i < 16; ++i) put32(img, i == 1 ? 0x00FF0000u : 0u);  // index 1 is red (RGBQUAD: blue, green, red, 0)
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 8; ++c) img.push_back(0x11);  // 16 pixels of 4 bits: 8 bytes a row
  for (int r = 0; r < 16; ++r) {                      // mask rows: 2 bytes, padded to 4
    img.push_back(0xFF);
    img.push_back(0x00);
    img.push_back(0);
    img.push_back(0);
  }
  Bytes f;
  put16(f, 0);
  put16(f, type);
  put16(f, 1);
  f.push_back(16);
  f.push_back(16);
  f.push_back(16);
  f.push_back(0);
  put16(f, type == 2 ? xHot : 1);
  put16(f, type == 2 ? yHot : 4);
  put32(f, static_cast<uint32_t>(img.size()));
  put32(f, 22);
  f.insert(f.end(), img.begin(), img.end());
  return f;
}

// A RIFF palette file with `n` colours and an extra chunk before the data.
inline Bytes palFile(uint16_t n = 3) {
  Bytes data;
  put16(data, 0x300);
  put16(data, n);
  for (uint16_t i = 0; i < n; ++i) put32(data, 0x00010203u * (i + 1));
  Bytes f = {'R', 'I', 'F', 'F'};
  put32(f, static_cast<uint32_t>(4 + 8 + 2 + 8 + data.size()));
  const char* form = "PAL ";
  f.insert(f.end(), form, form + 4);
  const char* junk = "JUNK";
  f.insert(f.end(), junk, junk + 4);
  put32(f, 1);
  f.push_back(7);
  f.push_back(0);  // pad byte of the odd chunk
  const char* d = "data";
  f.insert(f.end(), d, d + 4);
  put32(f, static_cast<uint32_t>(data.size()));
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

// A menu bar of the list format with one menu of one item.
inline Bytes menuBar() {
  Bytes b(16, 0);
  b[8] = 1;
  b[10] = 3;
  b[12] = 1;
  b[14] = 2;
  const size_t pool = 16 + 20;
  Bytes items;
  put16(items, static_cast<uint16_t>(pool));
  put16(items, 0);
  put16(items, 0);
  put16(items, 0x90);
  items.push_back(0);
  items.push_back(0);
  put16(items, static_cast<uint16_t>(pool + 6));
  put16(items, 0);
  put16(items, static_cast<uint16_t>(pool + 12));
  put16(items, 0x80);
  items.push_back(0);
  items.push_back(0);
  b.insert(b.end(), items.begin(), items.end());
  const char strings[] = "&Help\0&About\0About";
  b.insert(b.end(), strings, strings + sizeof strings);
  return b;
}

}  // namespace fltsample
