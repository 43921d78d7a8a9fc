// Reading dialog templates: the Win16 byte layout, bounds-checked.
#include "user_dialog.h"

#include <algorithm>

#include "platform/types.h"

namespace ql::platform::user {
namespace {

// A cursor over the template bytes. Each read checks the remaining length first and returns false
// when it does not fit, so pos_ never passes n_. The bytes are not copied and must outlive the
// reader.
class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool byte(uint8_t& v) {
    if (pos_ + 1 > n_) return false;
    v = p_[pos_++];
    return true;
  }
  bool word(uint16_t& v) {
    if (pos_ + 2 > n_) return false;
    v = load16(p_ + pos_);
    pos_ += 2;
    return true;
  }
  bool dword(uint32_t& v) {
    if (pos_ + 4 > n_) return false;
    v = load32(p_ + pos_);
    pos_ += 4;
    return true;
  }
  // Text that reaches the end of the data without a zero byte is a failure, though s then holds
  // what was read.
  bool sz(std::string& s) {
    s.clear();
    while (pos_ < n_) {
      char c = static_cast<char>(p_[pos_++]);
      if (!c) return true;
      s.push_back(c);
    }
    return false;
  }
  // A name: 0xFF and an ordinal word, or a terminated text.
  bool nameOrId(DlgName& out) {
    // An empty name is a single zero byte and leaves an empty text with isId false. A text cannot
    // begin with the byte 0xFF, since that announces an ordinal.
    out = DlgName{};
    if (pos_ < n_ && p_[pos_] == 0xFF) {
      ++pos_;
      out.isId = true;
      return word(out.id);
    }
    return sz(out.text);
  }
  bool bytes(size_t count, std::vector<uint8_t>& out) {
    // Comparing with the remainder avoids adding count to pos_, a sum that could wrap; the
    // subtraction cannot, as pos_ is at most n_.
    if (count > n_ - pos_) return false;
    out.assign(p_ + pos_, p_ + pos_ + count);
    pos_ += count;
    return true;
  }
  size_t pos() const { return pos_; }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
};

// The order is part of the format: entry k has the class code 0x80 + k, from 0x80 for BUTTON to
// 0x85 for COMBOBOX. Both the parser and the builder index by it.
const char* const kPredefined[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};

}  // namespace

// On failure error says which part was short or refused, and t may be partly filled, so its
// contents count only after true. Bytes behind the last control are ignored.
bool parseDialogTemplate(const void* data, size_t size, DlgTemplate& t, std::string& error) {
  t = DlgTemplate{};
  if (!data) {
    error = "no template";
    return false;
  }
  Reader r(static_cast<const uint8_t*>(data), size);
  uint32_t style = 0;
  uint8_t count = 0;
  uint16_t x, y, cx, cy;
  // The reads run left to right and stop at the first failure, so their order here is the layout
  // of the header.
  if (!r.dword(style) || !r.byte(count) || !r.word(x) || !r.word(y) || !r.word(cx) || !r.word(cy)) {
    error = "template header cut short";
    return false;
  }
  t.style = style;
  // Coordinates are signed words: 0xFFF6 becomes -10.
  t.x = static_cast<int16_t>(x);
  t.y = static_cast<int16_t>(y);
  t.cx = static_cast<int16_t>(cx);
  t.cy = static_cast<int16_t>(cy);
  if (!r.nameOrId(t.menu) || !r.sz(t.className) || !r.sz(t.caption)) {
    error = "template names cut short";
    return false;
  }
  // The font fields exist only when this style bit is set. Reading them without it would shift
  // every control that follows.
  if (style & DS_SETFONT) {
    uint16_t pt = 0;
    if (!r.word(pt) || !r.sz(t.face)) {
      error = "template font cut short";
      return false;
    }
    // 0 asks for no font of its own; sizes past 144 points are refused
    // rather than making glyphs of a page's height.
    if (pt > kMaxDialogPoints) {
      error = "template font of " + std::to_string(pt) + " points";
      return false;
    }
    t.pointSize = pt;
  }
  for (int i = 0; i < count; ++i) {
    DlgItem it;
    uint16_t ix, iy, icx, icy, id;
    uint32_t istyle;
    if (!r.word(ix) || !r.word(iy) || !r.word(icx) || !r.word(icy) || !r.word(id) || !r.dword(istyle)) {
      error = "control " + std::to_string(i + 1) + " cut short";
      return false;
    }
    it.x = static_cast<int16_t>(ix);
    it.y = static_cast<int16_t>(iy);
    it.cx = static_cast<int16_t>(icx);
    it.cy = static_cast<int16_t>(icy);
    it.id = id;
    it.style = istyle;
    // The first byte decides the form of the class: with the high bit set it is a code, zero is
    // refused, and anything else is already the first letter of a name.
    uint8_t first = 0;
    if (!r.byte(first)) {
      error = "control " + std::to_string(i + 1) + " has no class";
      return false;
    }
    if (first & 0x80) {
      if (first > 0x85) {
        error = "control " + std::to_string(i + 1) + " has an unknown class code";
        return false;
      }
      it.className = kPredefined[first - 0x80];
    } else if (first == 0) {
      error = "control " + std::to_string(i + 1) + " has an empty class name";
      return false;
    } else {
      std::string rest;
      if (!r.sz(rest)) {
        error = "control " + std::to_string(i + 1) + " class cut short";
        return false;
      }
      // The first letter was consumed by the test above and is put back in front of the rest.
      it.className = std::string(1, static_cast<char>(first)) + rest;
    }
    uint8_t extra = 0;
    // The length byte is read into extra before bytes() uses it, which the left-to-right order of
    // || guarantees.
    if (!r.nameOrId(it.text) || !r.byte(extra) || !r.bytes(extra, it.extra)) {
      error = "control " + std::to_string(i + 1) + " text cut short";
      return false;
    }
    t.items.push_back(std::move(it));
  }
  // The number of bytes used, which can be less than the size passed in.
  t.size = r.pos();
  return true;
}

// Writes the layout that parseDialogTemplate reads. Counts are single bytes, so at most 255
// controls, and 255 extra bytes for each, are written.
std::vector<uint8_t> buildDialogTemplate(const DlgTemplate& t) {
  std::vector<uint8_t> out;
  auto b = [&](uint8_t v) { out.push_back(v); };
  // Taking an int lets signed coordinates through: -10 goes out as 0xF6, 0xFF, low byte first.
  auto w = [&](int v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  };
  auto d = [&](uint32_t v) {
    w(static_cast<int>(v & 0xFFFF));
    w(static_cast<int>(v >> 16));
  };
  auto sz = [&](const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
  };
  auto name = [&](const DlgName& n) {
    if (n.isId) {
      b(0xFF);
      w(n.id);
    } else {
      sz(n.text);
    }
  };
  // A face name switches DS_SETFONT on, so the flag and the presence of the font fields agree for
  // the reader.
  uint32_t style = t.style | (t.face.empty() ? 0 : DS_SETFONT);
  d(style);
  b(static_cast<uint8_t>(std::min<size_t>(t.items.size(), 255)));
  w(t.x), w(t.y), w(t.cx), w(t.cy);
  name(t.menu);
  sz(t.className);
  sz(t.caption);
  if (style & DS_SETFONT) {
    w(t.pointSize);
    sz(t.face);
  }
  size_t count = 0;
  for (const DlgItem& it : t.items) {
    // Stops at the same limit as the count byte written in the header.
    if (++count > 255) break;
    w(it.x), w(it.y), w(it.cx), w(it.cy), w(it.id);
    d(it.style);
    bool coded = false;
    // The comparison is exact, so "BUTTON" becomes the code 0x80 while "Button" is written out as
    // text.
    for (int k = 0; k < 6; ++k)
      if (it.className == kPredefined[k]) {
        b(static_cast<uint8_t>(0x80 + k));
        coded = true;
      }
    if (!coded) sz(it.className);
    name(it.text);
    b(static_cast<uint8_t>(std::min<size_t>(it.extra.size(), 255)));
    out.insert(out.end(), it.extra.begin(), it.extra.begin() + static_cast<long>(std::min<size_t>(it.extra.size(), 255)));
  }
  return out;
}

}  // namespace ql::platform::user
