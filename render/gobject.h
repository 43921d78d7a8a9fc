// Graphic object records: the common head of every drawn object, the drag
// record, the class parts of the shape families and the vertex arrays. These
// are stored in object segments as they are: every offset here is part of the
// book file format. Records are read and written through GraphicObjectView,
// which checks every access against the record's room in its segment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"
#include "store/objfile.h"

namespace ql::render {

// GRAPHICOBJECT: the 34-byte head (offsets from the record start).
namespace head {
constexpr WORD kId = 0;          // OBJID (u32)
constexpr WORD kParent = 4;      // near offset of the owning page, background or group
constexpr WORD kName = 6;        // near offset of the zero-terminated name, 0 = unnamed
constexpr WORD kUserProps = 8;   // near offset of the user-property list
constexpr WORD kScriptKind = 10; // bits 0-1: kind of the script handle
constexpr WORD kScript = 11;     // script handle (u16)
constexpr WORD kDragInfo = 13;   // near offset of the drag record
constexpr WORD kBounds = 15;     // left, top, right, bottom (s16 each)
constexpr WORD kStroke = 23;     // stroke colour (u32, RGB in the low 24 bits)
constexpr WORD kFill = 27;       // fill colour (u32)
constexpr WORD kFlags = 31;      // flag byte
constexpr WORD kReserved = 32;   // u16, 0
constexpr WORD kSize = 34;       // the class part starts here
}  // namespace head

// Bits of the flag byte at head::kFlags.
enum : BYTE {
  GOF_VISIBLE = 0x01,
  GOF_TRANSPARENT = 0x02,
  GOF_REDRAW = 0x04,
  GOF_DIRECT = 0x20,   // drawdirect: levels 2 and 3
  GOF_WINCOLORS = 0x40 // useWindowsColors
};

// The drag record: a 10-byte near object of the record's segment.
namespace drag {
constexpr WORD kSize = 10;
constexpr WORD kMark = 0;       // byte, 1
constexpr WORD kBits = 1;       // byte: bit 0 defaultAllowDrag, bit 1 defaultAllowDrop
constexpr WORD kDragImage = 2;  // resource reference: high word at 2, low word at 4
constexpr WORD kNoDropImage = 6;// high word at 6, low word at 8
constexpr BYTE kAllowDrag = 0x01, kAllowDrop = 0x02;
}  // namespace drag

// Class parts (offsets from the record start).
namespace part {
// rounded rectangle (13)
constexpr WORD kCornerWidth = 40, kCornerHeight = 42;
// line (14)
constexpr WORD kLineStyleBits = 37;  // bits 1-6: the 6-bit value of property 0x4122
constexpr WORD kLineFirst = 38, kLineSecond = 42;  // points (x, y)
constexpr WORD kLineEnds = 46, kLineEndAtSecond = 47, kLineEndAtFirst = 49;
// polygons (15, 16)
constexpr WORD kPolyRefRect = 40, kPolyCount = 48, kPolyArray = 50;
// arc (17) and pie (18)
constexpr WORD kArcGeometry = 37, kArcDirection = 53, kPieFill = 54;
// angled line (19) and curve (20)
constexpr WORD kPathRefRect = 37, kPathCount = 45, kPathArray = 47;
constexpr WORD kPathLineEnds = 49, kPathEndAtFirst = 50, kPathEndAtLast = 52;
// paint object (21) and picture (25)
constexpr WORD kPictureRefRect = 61, kPictureData = 69;
// group (11)
constexpr WORD kGroupCount = 36, kGroupMembers = 46, kGroupEntry = 10;
}  // namespace part

// Vertex arrays: 4 bytes a vertex (x, y, s16 each), at most 513 vertices.
constexpr WORD kMaxVertices = 513;
constexpr WORD kVertexBytes = 4;

// A checked view of one record in its segment. The record's room is the
// data size of its near object, so a short or damaged record never reads or
// writes beyond what it owns. A view is valid only until the next call that
// may allocate in the segment: hold the (segment, offset) and view again.
class GraphicObjectView {
 public:
  // A record in a loaded segment; empty (valid() false) when `object` is not
  // the start of an object in use.
  static GraphicObjectView of(void* object);
  // A record in a caller's buffer (tests, stream images): no segment links.
  GraphicObjectView(uint8_t* data, size_t size, WORD type) : p_(data), size_(size), type_(type) {}
  GraphicObjectView() = default;

  bool valid() const { return p_ != nullptr; }
  WORD type() const { return type_; }
  size_t room() const { return size_; }
  uint8_t* data() const { return p_; }
  bool inSegment() const { return inSegment_; }

  // Raw checked access: nullopt (reads) or false (writes) outside the record.
  // Inline: an optional answered across a call costs a stalled reload of
  // its parts on every field read, which teardown does a dozen times.
  std::optional<BYTE> byte(WORD at) const {
    if (!p_ || at + size_t{1} > size_) return std::nullopt;
    return p_[at];
  }
  std::optional<WORD> word(WORD at) const {
    if (!p_ || at + size_t{2} > size_) return std::nullopt;
    return ql::load16(p_ + at);
  }
  std::optional<DWORD> dword(WORD at) const {
    if (!p_ || at + size_t{4} > size_) return std::nullopt;
    return ql::load32(p_ + at);
  }
  bool setByte(WORD at, BYTE v) {
    if (!p_ || at + size_t{1} > size_) return false;
    p_[at] = v;
    return true;
  }
  bool setWord(WORD at, WORD v) {
    if (!p_ || at + size_t{2} > size_) return false;
    ql::store16(p_ + at, v);
    return true;
  }
  bool setDword(WORD at, DWORD v) {
    if (!p_ || at + size_t{4} > size_) return false;
    ql::store32(p_ + at, v);
    return true;
  }
  std::optional<RECT> rect(WORD at) const;
  bool setRect(WORD at, const RECT& r);

  // Head fields; reads outside a short record answer 0.
  OBJID id() const { return dword(head::kId).value_or(0); }
  WORD parent() const { return word(head::kParent).value_or(0); }
  WORD nameOffset() const { return word(head::kName).value_or(0); }
  WORD userProps() const { return word(head::kUserProps).value_or(0); }
  BYTE scriptKind() const { return byte(head::kScriptKind).value_or(0) & 3; }
  WORD script() const { return word(head::kScript).value_or(0); }
  WORD dragInfo() const { return word(head::kDragInfo).value_or(0); }
  std::optional<RECT> bounds() const { return rect(head::kBounds); }
  COLORREF stroke() const { return dword(head::kStroke).value_or(0); }
  COLORREF fill() const { return dword(head::kFill).value_or(0); }
  BYTE flags() const { return byte(head::kFlags).value_or(0); }
  bool flag(BYTE bit) const { return (flags() & bit) != 0; }
  bool setFlag(BYTE bit, bool on);

  // The near object at `offset` of the record's segment, with its data size;
  // null when the record has no segment or no object starts there.
  uint8_t* nearObject(WORD offset, WORD* size) const;
  // The name text (empty when unnamed, or when the link or text is damaged:
  // a text that runs to the end of its object without a zero is refused).
  std::optional<std::string> name() const;
  // The drag record, or null (none, or a link that is not a 10-byte object).
  uint8_t* dragRecord() const;

 private:
  uint8_t* p_ = nullptr;
  size_t size_ = 0;
  WORD type_ = 0;
  bool inSegment_ = false;
};

// The vertices of a record whose class row names a vertex count and array:
// nullopt when the class has none, or the count or link is damaged (count
// above 513, or an array smaller than count × 4 bytes). An empty vector is a
// record without an array (a new polygon).
std::optional<std::vector<POINT>> readVertices(const GraphicObjectView& v);
// The vertex array of the record in its segment (count checked as above).
POINT* vertexArray(const GraphicObjectView& v, WORD* count);

// Clears the pen and brush slots of every graphic record in a segment's
// memory: they are run-time caches, and a saved book may still hold the
// handles of another session. The store calls it for segments read from the
// book file.
void clearRunTimeSlots(uint8_t* base, DWORD memSize);

}  // namespace ql::render

extern "C" {
// Makes a zeroed record of `size` (low word) and `type` (high word) in the
// segment of `inSegment`, owned by `owner`; visible. A class whose row names
// a vertex array (other than the polygon, type 15, whose creation makes it)
// starts with an array of 2 vertices. The record's near offset, or 0 with the
// store's status; nothing is left behind on failure.
WORD GRAPHICALLOC(CDBSTATUS* st, const void* inSegment, WORD owner, DWORD sizeAndType);
}
