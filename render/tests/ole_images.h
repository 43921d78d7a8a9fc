// What the OLE object tests share: a registration of a class with a
// server, and a small DIB whose four pixels are told apart.
#pragma once

#include <cstring>
#include <string>

#include "platform/types.h"

namespace oletest {

inline const char* const kPaintServer =
    "REGEDIT\n"
    "HKEY_CLASSES_ROOT\\PBrush = Paintbrush Picture\n"
    "HKEY_CLASSES_ROOT\\PBrush\\protocol\\StdFileEditing\\server = pbrush.exe\n"
    "HKEY_CLASSES_ROOT\\PBrush\\protocol\\StdFileEditing\\verb\\0 = &Edit\n"
    "HKEY_CLASSES_ROOT\\PBrush\\protocol\\StdFileEditing\\verb\\1 = &Play\n";

// A bottom-up 24-bit DIB, 2 x 2: red, green over blue, black.
inline std::string fourColourDib() {
  std::string d(40 + 2 * 8, '\0');
  auto* p = reinterpret_cast<BYTE*>(d.data());
  ql::store32(p, 40);
  ql::store32(p + 4, 2);
  ql::store32(p + 8, 2);
  ql::store16(p + 12, 1);
  ql::store16(p + 14, 24);
  const BYTE bottom[6] = {0xFF, 0, 0, 0, 0, 0};  // blue, black
  const BYTE top[6] = {0, 0, 0xFF, 0, 0xFF, 0};  // red, green
  std::memcpy(p + 40, bottom, 6);
  std::memcpy(p + 48, top, 6);
  return d;
}

}  // namespace oletest
