// The font properties shared by the classes that keep one book font entry
// for their text. See fontprops.h.
#include "render/fontprops.h"

#include <cstring>
#include <string>

#include "render/fontcache.h"
#include "render/gobject.h"

namespace ql::render::fontprops {
namespace {

// Works on stored font descriptions as raw bytes: a getter answers from the description, while a
// setter changes the caller's buffer and then turns it into an entry of the book's font table.
// Editing touches no record; the new font reaches one only when storeFontEntry writes the entry
// number into the record's word. Refused values set the status and return 0 or false.
constexpr WORD kDescSize = 32, kDescStyle = 36, kFaceRoom = 32;
constexpr BYTE kStyleBits = 0x0F, kPositionBits = 0x60;
constexpr int kTwipsPerPoint = 20, kMaxPoints = 1000;
constexpr WORD kColourBytes = 4;

}  // namespace

bool isFontProperty(WORD id) {
  return id == GOPROP_FONTFACE || id == GOPROP_FONTSIZE || id == GOPROP_FONTSTYLE || id == GOPROP_FONTANDCOLOUR;
}

DWORD getFontProperty(CDBSTATUS* st, const BYTE d[FONTDESC_SIZE], COLORREF stroke, WORD id, OBJARG a, OBJARG b) {
  switch (id) {
    case GOPROP_FONTFACE: {
      // The face may fill all 32 bytes without a terminator, so the length is bounded here and the
      // copy below takes its terminator from the string.
      const std::string face(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), kFaceRoom));
      // `b` is the room at `a`, terminator included: "Arial" needs at least 6.
      if (!a || b <= 0 || static_cast<size_t>(b) < face.size() + 1) return *st = CDBSTATUS_BUFFER_TOO_SMALL, 0;
      std::memcpy(reinterpret_cast<char*>(a), face.c_str(), face.size() + 1);
      return 1;
    }
    case GOPROP_FONTSIZE: {
      const SHORT size = static_cast<SHORT>(ql::load16(d + kDescSize));
      // The sign only selects character or cell height, so it is dropped: -240 twips answers 12
      // points.
      return static_cast<DWORD>((size < 0 ? -size : size) / kTwipsPerPoint);
    }
    case GOPROP_FONTSTYLE:
      // A missing or short buffer is no error here: the call then answers the four low style bits
      // instead of copying the description.
      if (a && b >= static_cast<OBJARG>(FONTDESC_SIZE)) {
        std::memcpy(reinterpret_cast<void*>(a), d, FONTDESC_SIZE);
        return 1;
      }
      return d[kDescStyle] & kStyleBits;
    case GOPROP_FONTANDCOLOUR:
      // The description, then the stroke colour (4 bytes) after it.
      if (!a || b < static_cast<OBJARG>(FONTDESC_SIZE + kColourBytes)) return *st = CDBSTATUS_BUFFER_TOO_SMALL, 0;
      std::memcpy(reinterpret_cast<BYTE*>(a), d, FONTDESC_SIZE);
      ql::store32(reinterpret_cast<BYTE*>(a) + FONTDESC_SIZE, stroke & 0x00FFFFFF);
      return 1;
    default: return *st = CDBSTATUS_BAD_VALUE, 0;
  }
}

bool editFontDesc(CDBSTATUS* st, BYTE d[FONTDESC_SIZE], WORD id, OBJARG a, OBJARG b) {
  switch (id) {
    case GOPROP_FONTFACE: {
      const char* p = reinterpret_cast<const char*>(a);
      const std::string face = p && b > 0 ? std::string(p, strnlen(p, static_cast<size_t>(b))) : std::string();
      if (face.empty() || face.size() >= kFaceRoom) return *st = CDBSTATUS_BAD_VALUE, false;
      // Clearing the whole field removes the tail of a longer old name and supplies the
      // terminator, as at most 31 characters follow.
      std::memset(d, 0, kFaceRoom);
      std::memcpy(d, face.data(), face.size());
      return true;
    }
    case GOPROP_FONTSIZE:
      if (a <= 0 || a > kMaxPoints) return *st = CDBSTATUS_BAD_VALUE, false;
      // 12 points are stored as -240; the limit of 1000 points gives -20000, which still fits 16
      // bits.
      ql::store16(d + kDescSize, static_cast<WORD>(-static_cast<SHORT>(a * kTwipsPerPoint)));
      return true;
    case GOPROP_FONTSTYLE:
      if (a & kPositionBits) return *st = CDBSTATUS_BAD_VALUE, false;
      // Only the low four bits are replaced, so old style 0x11 with `a` 2 becomes 0x12.
      d[kDescStyle] = static_cast<BYTE>((d[kDescStyle] & ~kStyleBits) | (a & kStyleBits));
      return true;
    case GOPROP_FONTANDCOLOUR:
      if (a) {
        // A whole description from the buffer, without the raised and lowered bits.
        if (b < static_cast<OBJARG>(FONTDESC_SIZE)) return *st = CDBSTATUS_BUFFER_TOO_SMALL, false;
        // Checked in a local copy, so a refused description leaves the caller's bytes unchanged.
        BYTE n[FONTDESC_SIZE];
        std::memcpy(n, reinterpret_cast<const BYTE*>(a), FONTDESC_SIZE);
        n[kDescStyle] = static_cast<BYTE>(n[kDescStyle] & ~kPositionBits);
        if (!n[0] || !std::memchr(n, 0, kFaceRoom)) return *st = CDBSTATUS_BAD_VALUE, false;
        std::memcpy(d, n, FONTDESC_SIZE);
        return true;
      }
      // One attribute by its kind: 1 bold, 2 italic, 3 strikeout, 4 underline, 6-9 plain position.
      switch (b) {
        // These kinds only switch an attribute on; clearing one takes the style property or a
        // whole description.
        case 1: d[kDescStyle] |= FONTSTYLE_BOLD; return true;
        case 2: d[kDescStyle] |= FONTSTYLE_ITALIC; return true;
        case 3: d[kDescStyle] |= FONTSTYLE_STRIKEOUT; return true;
        case 4: d[kDescStyle] |= FONTSTYLE_UNDERLINE; return true;
        case 6: case 7: case 8: case 9: d[kDescStyle] = static_cast<BYTE>(d[kDescStyle] & ~kPositionBits); return true;
        default: return *st = CDBSTATUS_BAD_VALUE, false;
      }
    default: return *st = CDBSTATUS_BAD_VALUE, false;
  }
}

bool storeFontEntry(CDBSTATUS* st, void* object, WORD at, const BYTE desc[FONTDESC_SIZE]) {
  CDBSTATUS s = 0;
  const WORD entry = CDBADDBOOKFONT(&s, desc);
  // A zero entry without a status is reported as lack of memory, so that false never comes with
  // status 0.
  if (!entry) return *st = s ? s : CDBSTATUS_NO_MEMORY, false;
  GraphicObjectView v = GraphicObjectView::of(object);
  const WORD old = v.word(at).value_or(0);
  v.setWord(at, entry);
  if (old) CDBRELEASEBOOKFONT(old);
  return true;
}

}  // namespace ql::render::fontprops
