// Picture files the reader's tests write: a 2 x 2 BMP file whose four
// pixels are told apart (red, green over blue, black).
#pragma once

#include <cstring>
#include <string>

#include "platform/types.h"

namespace readertest {

inline std::string bmpFile() {
  std::string f(14 + 40 + 16, '\0');
  auto* p = reinterpret_cast<BYTE*>(f.data());
  p[0] = 'B';
  p[1] = 'M';
  ql::store32(p + 2, static_cast<DWORD>(f.size()));
  ql::store32(p + 10, 54);
  ql::store32(p + 14, 40);
  ql::store32(p + 18, 2);
  ql::store32(p + 22, 2);
  ql::store16(p + 26, 1);
  ql::store16(p + 28, 24);
  const BYTE bottom[6] = {0xFF, 0, 0, 0, 0, 0}, top[6] = {0, 0, 0xFF, 0, 0xFF, 0};
  std::memcpy(p + 54, bottom, 6);
  std::memcpy(p + 62, top, 6);
  return f;
}

}  // namespace readertest
