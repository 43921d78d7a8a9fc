// A writer of dialog templates in the stored byte layout, for every test
// that makes a dialog from bytes (written here from the layout, not with the
// platform's own builder, so that the tests check the builder and reader
// against the layout itself).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/windows.h"

namespace dlgt {

struct Ctl {
  int x, y, cx, cy;
  int id;
  DWORD style;
  std::string cls;   // "BUTTON", ... written as their class codes; others by name
  std::string text;
  std::vector<uint8_t> extra = {};
};

inline std::vector<uint8_t> makeTemplate(DWORD style, int x, int y, int cx, int cy, const std::string& caption,
                                         const std::vector<Ctl>& ctls, int pointSize = 0,
                                         const std::string& face = "", const std::string& cls = "") {
  std::vector<uint8_t> b;
  auto w = [&](int v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  };
  auto d = [&](DWORD v) {
    w(static_cast<int>(v & 0xFFFF));
    w(static_cast<int>(v >> 16));
  };
  auto sz = [&](const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
  };
  if (!face.empty()) style |= DS_SETFONT;
  d(style);
  b.push_back(static_cast<uint8_t>(ctls.size()));
  w(x), w(y), w(cx), w(cy);
  sz("");   // no menu
  sz(cls);
  sz(caption);
  if (!face.empty()) {
    w(pointSize);
    sz(face);
  }
  const char* codes[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
  for (const Ctl& c : ctls) {
    w(c.x), w(c.y), w(c.cx), w(c.cy), w(c.id);
    d(c.style);
    int code = -1;
    for (int i = 0; i < 6; ++i)
      if (c.cls == codes[i]) code = 0x80 + i;
    if (code >= 0) b.push_back(static_cast<uint8_t>(code));
    else sz(c.cls);
    sz(c.text);
    b.push_back(static_cast<uint8_t>(c.extra.size()));
    b.insert(b.end(), c.extra.begin(), c.extra.end());
  }
  return b;
}

}  // namespace dlgt
