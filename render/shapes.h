// The shape classes' shared geometry, drawing, hit tests and editing: pen
// insets, vertices mapped from the reference rectangle to the bounds, the
// arc's angles, the point test every drawn class answers, and the drawing
// helpers (line ends, shadowed rectangles, bitmaps and pictures).
//
// Page units are twips, signed 16-bit; drawing is in client pixels of the
// conversion device (PXTTOCXT / PYTTOCYT). Every routine reads records
// through GraphicObjectView: a damaged record or vertex list gives no
// points, draws nothing and hits nothing.
#pragma once

#include <optional>
#include <vector>

#include "platform/gdi.h"
#include "platform/types.h"
#include "render/draw.h"
#include "render/gobject.h"
#include "store/dispatch.h"
#include "store/status.h"

// Arc and pie geometry (offsets from the record start, 16-bit each): the
// start and end points on the ellipse of the bounds, its centre, and the
// start and end angles they come from (1/128 degree, counterclockwise from
// the positive x axis). Bit 0 of the direction byte: the arc runs clockwise.
namespace ql::render::arcpart {
constexpr WORD kStart = 37, kEnd = 41, kCentre = 45, kStartAngle = 49, kEndAngle = 51;
// An arc's line ends (its record has room after the direction byte; a pie's
// fill lies there instead): the flag byte and the two end words.
constexpr WORD kLineEnds = 54, kEndAtStart = 55, kEndAtEnd = 57;
constexpr WORD kEndTangentStep = 512;  // how far along the arc a line end's direction is taken
constexpr BYTE kClockwise = 0x01;
constexpr WORD kFullTurn = 46080;
}  // namespace ql::render::arcpart

// Picture data of pictures and paint objects (from offset 69): the resource
// that holds the picture (its kind, and its number + 1, 0 for none: the
// PICTURESETRESOURCE sets them, and the record holds one use of the
// resource), the form of the data and how it is shown.
namespace ql::render::picpart {
constexpr WORD kResKind = 69;     // the resource kind that holds the data
constexpr WORD kResNumber = 71;   // the resource number + 1 (0: none)
constexpr WORD kForm = 73;        // byte: 0 a DIB, 1 a metafile
constexpr WORD kFlags = 74;       // byte: bit 0 hidden (a dotted frame instead)
constexpr WORD kMapMode = 75;     // metafile mapping mode (0: anisotropic)
constexpr BYTE kDib = 0, kMetafile = 1;
constexpr BYTE kHidden = 0x01;
}  // namespace ql::render::picpart

// Line-end words of lines, angled lines and curves: the style in the low
// byte (12-17: even at the start, odd at the end), the size in the high byte.
enum : BYTE {
  LINEEND_CLOSED = 12,   // 12, 13: a closed triangle with the pen and brush
  LINEEND_OPEN = 14,     // 14, 15: an open arrow of two lines
  LINEEND_FILLED = 16,   // 16, 17: a triangle filled with the stroke colour
  LINEEND_LAST = 17,
};
// Bits of the line-ends flag byte.
enum : BYTE { LINEENDS_AT_END = 0x01, LINEENDS_AT_START = 0x02 };
constexpr BYTE kDefaultLineEndSize = 10;  // in steps of kLineEndStep page units: the arrow's length
constexpr int kLineEndStep = 10;

// What the handle hit tests fill.
struct GOHITREC {
  WORD type = 0;
  OBJID id = 0;
  RECT bounds{};
};

namespace ql::render {

// Property procedures run while the store's send mode says "get" or "set";
// what they send on (to an owner, the damage and notification code, the
// resource manager) must go as messages. This holds the message mode for a
// scope and puts the caller's mode back after it.
class MessageMode {
 public:
  MessageMode() : saved_(ql::store::sendMode()) { ql::store::setSendMode(OBJMODE_MESSAGE); }
  ~MessageMode() { ql::store::setSendMode(saved_); }
  MessageMode(const MessageMode&) = delete;
  MessageMode& operator=(const MessageMode&) = delete;

 private:
  WORD saved_;
};

// The polygon's vertices in page units, mapped from the stored reference
// rectangle to the bounds less the pen inset (nullopt for damaged records;
// lines give their two points, arcs and pies their end points).
std::optional<std::vector<POINT>> shapePoints(const GraphicObjectView& v);
// Writes vertices given in page units back: array, count, reference
// rectangle and bounds (the rectangle around them, widened by the pen
// inset). Status 56 for more than 513 vertices or fewer than 2; 13 when the
// array cannot grow. The record keeps its old vertices on failure.
bool storeShapePoints(CDBSTATUS* st, GraphicObjectView& v, const std::vector<POINT>& pts);
// The pen width of a line style in page units (0 without a line).
SHORT penWidthPage(BYTE style);
// The line style of a record (0 when its class has none).
BYTE lineStyleOf(const GraphicObjectView& v);
// Whether the record's fill paints (a pattern that is not hollow).
bool isFilled(const GraphicObjectView& v);
// The outline of a line shape in page units: lines and angled lines their
// points, curves their segments flattened.
std::optional<std::vector<POINT>> shapeOutline(const GraphicObjectView& v);
// An arc's start, a point a little way along it from there, a point a little
// way before its end, and its end (page units): the segments its line ends
// point along. Empty for a damaged record.
std::vector<POINT> arcEndPath(const GraphicObjectView& v);
// Refreshes an arc's or pie's end points and centre from its angles and bounds.
void arcRefresh(GraphicObjectView& v);
// The three points of a line end (tip, two barbs) for a segment ending at
// `tip` coming from `from`, in the caller's units, with the length given.
void lineEndPoints(POINT tip, POINT from, double length, POINT out[3]);

// Page units to client pixels of the conversion device.
RECT rectToPixels(const RECT& page);
POINT pointToPixels(POINT page);

// Class drawing, creation defaults and point tests, by type (false when the
// type has no entry).
bool drawShape(GraphicObjectView& v, const IMDRAWREC& rec);
bool initShape(CDBSTATUS* st, GraphicObjectView& v, OBJARG a, OBJARG b);
// Pictures and paint objects: their DIB or metafile resource, or a dotted
// frame while hidden.
bool drawPictureRecord(GraphicObjectView& v, const IMDRAWREC& rec);
// Gives back the use a picture or paint object holds of its resource.
void releasePicture(GraphicObjectView& v);
bool hitShape(const GraphicObjectView& v, POINT pt, SHORT tolX, SHORT tolY);

// The shared messages of the base object that move, size and edit vertices.
DWORD baseMessage(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b, bool* handled);
// The shared setters that change the bounds, flags, name and drag bits.
DWORD baseSetProperty(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b, bool* handled);
// The damage code of a shared setter's change (line style, pattern,
// colours), and showing such a change of a visible object.
WORD damageCodeOf(WORD number, OBJARG value);
void showPropertyChange(void* object, WORD code);
// True when a record's link names plain data of its segment that may be
// freed or reused: never the record, the segment's principal object or an
// object of a class.
bool plainDataLink(const GraphicObjectView& v, WORD link);
// `vertices` as a block of points in page units, as drawn: get writes them to
// the buffer (status 18 when it is short) and answers the count; set takes
// 2-513 points, which replace the vertices (a line's two points: exactly 2).
DWORD verticesProperty(CDBSTATUS* st, void* object, OBJARG a, OBJARG b, bool get);
// The script (0x4023) and the user properties (0x4033, 0x4057, 0x4058,
// 0x4067) of any drawn object, and giving the user properties back.
DWORD objectExtrasProperty(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b, bool get, bool* handled);
void freeUserProperties(GraphicObjectView& v);
// Line shapes' own properties (line ends, vertices of lines, arc geometry).
DWORD lineShapeProperty(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b, bool get, bool* handled);

}  // namespace ql::render

extern "C" {
// The pen inset of a class: the width in page units of its line style that
// rectangles, ellipses, rounded rectangles, arcs, pies, paint objects and
// pictures keep inside their bounds (other types 0).
SHORT SHAPEPENINSET(WORD type, BYTE style);
// The shape's vertices mapped to page units into the module's point buffer
// (valid until the next call); the count, 0 for a damaged record.
WORD SHAPEGETPOINTS(void* object, const POINT** points);
// Bounds and reference rectangle recomputed from the vertices, keeping the
// shape where it is drawn now.
BOOL SHAPERECALCBOUNDS(CDBSTATUS* st, void* object);
// The number of points of the shape: its vertices, 2 for lines, arcs and pies.
WORD SHAPEPOINTCOUNT(void* object);
// Sets vertex `index` to `value` (page units, x low, y high), or moves it by
// (dx, dy) when `relative`; status 56 for an index out of range.
BOOL SHAPESETVERTEX(CDBSTATUS* st, void* object, WORD index, DWORD value, BOOL relative);
// TRUE when the object lies wholly inside the page-unit rectangle.
BOOL SHAPEINRECT(void* object, const RECT* rect);
// TRUE when the page-unit point lies on the shape (GOMSG_POINTTEST).
BOOL SHAPEPTINSHAPE(void* object, SHORT x, SHORT y, SHORT tolX, SHORT tolY);
// Points a picture or paint object at its data: `form` picpart::kDib or
// picpart::kMetafile, kept in resource `resKind` number `number` of the
// object's book; a metafile is played from its frame (page units, the
// reference rectangle; null keeps it). Takes a use of the resource and gives
// the old one's back; damages the object. Status 54 for a form or resource
// kind out of range, 127 for other classes, the resource manager's when the
// resource is not there (the picture is then unchanged).
BOOL PICTURESETRESOURCE(CDBSTATUS* st, void* object, BYTE form, WORD resKind, WORD number, const RECT* frame);
// The one picture or paint object copied adds its picture to the open
// clipboard: a DIB as CF_DIB, a metafile as CF_METAFILEPICT (its mapping
// mode, its frame's extents). FALSE when it shows no picture.
BOOL PICTUREPUTONCLIPBOARD(CDBSTATUS* st, void* object);
// What PICTURESETRESOURCE set: FALSE when the object shows no resource.
BOOL PICTUREGETRESOURCE(void* object, WORD* resKind, WORD* number, BYTE* form);
// Gives back what the record holds: pen, brush, name, vertex array, script,
// user properties, drag record and a picture's use of its resource.
void GRAPHICDESTROY(void* object, WORD type);

// Drawing helpers of the classes (pixels).
// The rectangle less its shadow with the current pen and brush, then the
// shadow along the right and bottom edges (0 under 4 pixels, a quarter under
// 16, else 4): COLOR_BTNSHADOW with the flag, else black.
void IMDRAWSHADOWRECT(DCSTATE* state, const RECT* rect, int width, int height, BOOL shadow);
// A line end of style 12-17 at `tip`, the segment coming from `from` (pixels),
// of `size` × 10 page units, in `colour` for the filled kinds.
void IMDRAWLINEEND(DCSTATE* state, BYTE style, BYTE size, POINT tip, POINT from, COLORREF colour);
// A bitmap object: its DIB stretched to the pixel rectangle, SRCAND when
// transparent; FALSE for damaged data (nothing drawn).
BOOL IMDRAWBITMAPOBJECT(DCSTATE* state, const RECT* pixels, const BYTE* dib, DWORD size, BOOL transparent);
// Whether a packed DIB (header, colours, pixels) is one the picture drawing
// draws, all of it inside `size` bytes; its width and height in pixels.
BOOL IMCHECKDIB(const BYTE* dib, DWORD size, LONG* width, LONG* height);
// A metafile played into the pixel rectangle from its frame (page units);
// FALSE for damaged data.
BOOL IMDRAWPICTUREOBJECT(DCSTATE* state, const RECT* pixels, const RECT* frame, const BYTE* bits, DWORD size,
                         BOOL transparent, WORD mapMode);
// The metafile enumeration filter: palette records skipped, the four blit
// records played with SRCAND when the data word is nonzero.
int DRAWPICTURECALLBACK(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM data);
}
