// Helpers of the metafile tests: recording a drawing, taking a metafile's
// bytes, finding records in them and drawing on plain surfaces.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/surface.h"
#include "platform/windows.h"

namespace metatest {

using Draw = std::function<void(HDC)>;

// Records `draw` on a memory metafile.
inline HMETAFILE record(const Draw& draw) {
  HDC m = CreateMetaFile(nullptr);
  if (!m) return 0;
  draw(m);
  return CloseMetaFile(m);
}

// The bytes of a metafile (the handle is used up).
inline std::vector<uint8_t> bytesOf(HMETAFILE mf) {
  HGLOBAL g = GetMetaFileBits(mf);
  std::vector<uint8_t> out;
  if (!g) return out;
  auto* p = static_cast<const uint8_t*>(GlobalLock(g));
  out.assign(p, p + GlobalSize(g));
  GlobalUnlock(g);
  GlobalFree(g);
  return out;
}

// A metafile made from bytes (0 when refused).
inline HMETAFILE fromBytes(const std::vector<uint8_t>& b) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(b.size()));
  if (!g) return 0;
  std::memcpy(GlobalLock(g), b.data(), b.size());
  GlobalUnlock(g);
  HMETAFILE mf = SetMetaFileBits(g);
  if (!mf) GlobalFree(g);
  return mf;
}

struct RecordAt {
  size_t offset;   // of rdSize
  uint32_t words;
  uint16_t function;
};

// The records after the header, EOF included.
inline std::vector<RecordAt> records(const std::vector<uint8_t>& b) {
  std::vector<RecordAt> out;
  size_t at = 18;
  while (at + 6 <= b.size()) {
    uint32_t words = ql::load32(b.data() + at);
    uint16_t fn = ql::load16(b.data() + at + 4);
    out.push_back({at, words, fn});
    if (fn == 0 || words < 3) break;
    at += size_t(words) * 2;
  }
  return out;
}

inline const RecordAt* findRecord(const std::vector<RecordAt>& rs, uint16_t fn, int nth = 0) {
  for (const auto& r : rs)
    if (r.function == fn && nth-- == 0) return &r;
  return nullptr;
}

// A white surface with a DC covering it.
struct Canvas {
  ql::platform::gdi::Surface surf;
  HDC dc = 0;
  Canvas(int w, int h) : surf(w, h, 0x00FFFFFF) { dc = ql::platform::gdi::CreateSurfaceDC(&surf, POINT{0, 0}, RECT{0, 0, int16_t(w), int16_t(h)}); }
  ~Canvas() { ql::platform::gdi::ReleaseSurfaceDC(dc); }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  size_t changed() const {
    size_t n = 0;
    for (auto p : surf.pixels) n += p != 0x00FFFFFF;
    return n;
  }
};

// Pixels where two surfaces differ.
inline size_t differences(const ql::platform::gdi::Surface& a, const ql::platform::gdi::Surface& b) {
  size_t n = 0;
  for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
  return n;
}

}  // namespace metatest
