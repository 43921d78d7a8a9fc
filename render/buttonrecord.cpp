// Reading button records: the fields of the class part, the caption text,
// the graphics record, the graphic on show, whether a button can take the
// focus, the caption font's description; and the button that shows the
// focus ring. Every read is checked against the record's room and the
// segment's objects (button.h says what counts as damaged).
#include <cstring>

#include "platform/gdi.h"
#include "render/button.h"
#include "store/bookfont.h"

namespace ql::render::btn {

namespace {
constexpr WORD kDescSize = 32, kDescPitch = 34, kDescCharset = 35;
constexpr SHORT kDefaultCaptionSize = -200;  // 10 points as a character height
}  // namespace

bool checkable(BYTE style) { return style == kCheckBox || style == kRadio || style == kCheckBox3D || style == kRadio3D; }
bool isRadio(BYTE style) { return style == kRadio || style == kRadio3D; }
bool hasMark(BYTE style) { return checkable(style) || style == kLabel; }

std::optional<ButtonFields> buttonFields(const GraphicObjectView& v) {
  if (!v.valid() || v.type() != kType || v.room() < kSize) return std::nullopt;
  ButtonFields f;
  f.flags = *v.byte(kFlags);
  f.style = *v.byte(kStyle);
  f.caption = *v.word(kCaption);
  f.font = *v.word(kFont);
  f.graphics = *v.word(kGraphics);
  if (f.style < kFirstStyle || f.style > kLastStyle) return std::nullopt;
  if (f.graphics && !graphicsOf(v)) return std::nullopt;
  return f;
}

std::optional<std::string> captionOf(const GraphicObjectView& v) {
  auto link = v.word(kCaption);
  if (!link) return std::nullopt;
  if (!*link) return std::string();
  WORD size = 0;
  const uint8_t* p = v.nearObject(*link, &size);
  if (!p) return std::nullopt;
  const void* end = std::memchr(p, 0, size);
  if (!end) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(end) - p);
}

uint8_t* graphicsOf(const GraphicObjectView& v) {
  const WORD link = v.word(kGraphics).value_or(0);
  if (!link) return nullptr;
  WORD size = 0;
  uint8_t* p = v.nearObject(link, &size);
  return p && size >= gfx::kSize && p != v.data() ? p : nullptr;
}

int slotOnShow(const GraphicObjectView& v) {
  auto f = buttonFields(v);
  const uint8_t* g = f ? graphicsOf(v) : nullptr;
  if (!g) return -1;
  auto used = [&](int slot) { return load16(g + gfx::kSlots + slot * gfx::kSlotSize + gfx::kResId) != 0; };
  if (!f->on(kEnabled) && used(gfx::kDisabled)) return gfx::kDisabled;
  if (f->on(kInvert) && used(gfx::kInvertSlot)) return gfx::kInvertSlot;
  if (f->on(kChecked) && checkable(f->style) && used(gfx::kCheckedSlot)) return gfx::kCheckedSlot;
  if (used(gfx::kNormal)) return gfx::kNormal;
  return -1;
}

bool buttonTakesFocus(const GraphicObjectView& v) {
  auto f = buttonFields(v);
  if (!f || f->style == kLabel || !f->on(kEnabled)) return false;
  auto caption = captionOf(v);
  return (caption && !caption->empty()) || slotOnShow(v) >= 0;
}

void captionFontDesc(const GraphicObjectView& v, BYTE out[FONTDESC_SIZE]) {
  fontDescOfEntry(v.word(kFont).value_or(0), out);
}

void fontDescOfEntry(WORD entry, BYTE out[FONTDESC_SIZE]) {
  std::memset(out, 0, FONTDESC_SIZE);
  if (entry) CDBCOPYBOOKFONT(entry, out);
  if (out[0]) return;
  std::memset(out, 0, FONTDESC_SIZE);
  std::memcpy(out, "Arial", 5);
  store16(out + kDescSize, static_cast<WORD>(kDefaultCaptionSize));
  out[kDescPitch] = VARIABLE_PITCH | FF_SWISS;
  out[kDescCharset] = ANSI_CHARSET;
}

namespace {
const void* g_focused = nullptr;
}
void setFocusedButton(const void* object) { g_focused = object; }
const void* focusedButton() { return g_focused; }

}  // namespace ql::render::btn
