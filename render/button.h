// The button class (type 9): a control with a caption in a font of its own,
// a border style that decides its frame and whether it can be checked, up
// to four graphics, and the states enabled, highlight, invert and checked.
//
// The record is the 34-byte graphic head, then (offsets from its start):
// the near offset of the caption text at 34 (0: none), the book font entry
// of the caption at 36 (0: the default caption font), the flag byte at 38,
// the border style at 39 and the near offset of the graphics record at 40.
// Every field is read through GraphicObjectView: a record shorter than 42
// bytes, a style outside 1-10, a caption link that is no zero-terminated
// text of the segment or a graphics link that is no 77-byte object of it is
// damaged and draws nothing (a damaged link is never followed or freed).
#pragma once

#include <optional>
#include <string>

#include "platform/types.h"
#include "render/draw.h"
#include "render/gobject.h"
#include "store/dispatch.h"

namespace ql::render::btn {
constexpr WORD kType = 9;
constexpr WORD kCaption = 34, kFont = 36, kFlags = 38, kStyle = 39, kGraphics = 40, kSize = 42;

// Bits of the flag byte; bits 5-7 hold the caption position.
constexpr BYTE kEnabled = 0x01, kHighlight = 0x02, kInvert = 0x04, kExcludeTab = 0x08, kChecked = 0x10;
constexpr int kPositionShift = 5;
constexpr BYTE kPositionMask = 0xE0;

// Border styles.
enum : BYTE {
  kRectangle = 1, kNoBorder = 2, kShadowed = 3, kRounded = 4, kCheckBox = 5, kRadio = 6,
  kPush3D = 7, kCheckBox3D = 8, kRadio3D = 9, kLabel = 10,
};
constexpr BYTE kFirstStyle = 1, kLastStyle = 10;

// Caption positions (bits 5-7).
enum : BYTE {
  kCentre = 0, kLeft = 1, kRight = 2, kTop = 3, kBottom = 4, kOverGraphic = 5, kTopLeft = 6, kBottomRight = 7,
};

// The graphics record: format word, stretch bit, reserved word, four
// 18-byte slots (normal, invert, disabled, checked), one byte beyond.
namespace gfx {
constexpr WORD kSize = 77, kFormat = 0, kStretch = 2, kSlots = 5, kSlotSize = 18;
constexpr WORD kCurrentFormat = 514, kOldFormat = 512;
constexpr WORD kKind = 6, kWidth = 8, kHeight = 10, kHandle = 12, kExtra = 14, kResId = 16;
enum Slot : int { kNormal = 0, kInvertSlot = 1, kDisabled = 2, kCheckedSlot = 3, kSlotCount = 4 };
constexpr WORD kCursorKind = 0, kIconKind = 2;
}  // namespace gfx

// Styles that can be checked, that are radio buttons, that draw a mark
// beside the caption.
bool checkable(BYTE style);
bool isRadio(BYTE style);
bool hasMark(BYTE style);

// The button fields as read from a record; nullopt for a damaged record.
struct ButtonFields {
  BYTE flags = 0;
  BYTE style = 0;
  WORD caption = 0;
  WORD font = 0;
  WORD graphics = 0;
  BYTE position() const { return static_cast<BYTE>((flags & kPositionMask) >> kPositionShift); }
  bool on(BYTE bit) const { return (flags & bit) != 0; }
};
std::optional<ButtonFields> buttonFields(const GraphicObjectView& v);
// The caption text (empty without one); nullopt when the link is damaged.
std::optional<std::string> captionOf(const GraphicObjectView& v);
// The graphics record of the button (null without one or when damaged).
uint8_t* graphicsOf(const GraphicObjectView& v);
// The slot on show (-1: none) for the button's state.
int slotOnShow(const GraphicObjectView& v);

// The caption layout in client pixels: the whole frame, the mark (check box
// or radio circle, empty for other styles), the text rectangle the caption
// is drawn in, whether the caption overflows it, and the graphic's place.
struct ButtonLayout {
  RECT frame{};
  RECT mark{};
  RECT text{};
  RECT graphic{};
  bool overflow = false;
  bool hasGraphic = false;
};
// Lays the button out; false for a damaged record. Measures the caption in
// its font on the screen when `dc` is 0.
bool layoutButton(const GraphicObjectView& v, HDC dc, ButtonLayout* out);
// Draws the button into the draw record's DC; false for a damaged record.
bool drawButton(const GraphicObjectView& v, const IMDRAWREC& rec);
// The focus rectangle of a button (pixels): the caption's frame, widened
// by one pixel each way; false when the button cannot take the focus.
bool buttonFocusRect(const GraphicObjectView& v, RECT* out);
// Whether the button can take the keyboard focus: enabled, not a label, with
// a caption or a graphic.
bool buttonTakesFocus(const GraphicObjectView& v);

// The face and style of the caption font (the book font entry's
// description, or the default caption font).
void captionFontDesc(const GraphicObjectView& v, BYTE out[37]);
// The description of a book font entry, or the default caption font for
// entry 0 or an entry without a face (controls share it).
void fontDescOfEntry(WORD entry, BYTE out[37]);

// The object that shows the focus ring, per process (null: none). The
// focus code sets it; drawing consults it.
void setFocusedButton(const void* object);
const void* focusedButton();

}  // namespace ql::render::btn

extern "C" {
DWORD BUTTONMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD BUTTONGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD BUTTONSETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
}
