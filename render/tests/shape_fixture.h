// A page segment, a 200 × 200 white canvas at 96 pixels per inch (15 page
// units a pixel) and the steps that make, set and draw shape records on it.
#pragma once

#include <cstring>
#include <vector>

#include "platform/gdi.h"
#include "platform/surface.h"
#include "ql30utl/units.h"
#include "render/dcstate.h"
#include "render/draw.h"
#include "render/drawlevels.h"
#include "render/patterns.h"
#include "render/propids.h"
#include "render/shapes.h"
#include "render_fixture.h"

// A COLORREF keeps red in its low byte, the reverse of the surface's pixels: red is 0x000000FF
// here and 0x00FF0000 on the surface.
constexpr COLORREF kWhite = 0x00FFFFFF, kBlack = 0, kRed = 0x000000FF, kBlue = 0x00FF0000, kGreen = 0x0000FF00;
constexpr int kTwipsPerPixel = 15;

// A metafile's bits, recorded in its own units: a red square in the right
// half of a 100 x 100 frame. Empty when it cannot be recorded.
inline std::vector<BYTE> redRightHalfMetafile() {
  HDC rec = CreateMetaFile(nullptr);
  if (!rec) return {};
  HBRUSH red = CreateSolidBrush(kRed);
  SelectObject(rec, red);
  // With a null pen GDI draws a rectangle one unit smaller each way, so the 101 below makes the
  // fill end at unit 99, the frame's last.
  SelectObject(rec, GetStockObject(NULL_PEN));
  Rectangle(rec, 50, 0, 101, 101);
  HMETAFILE mf = CloseMetaFile(rec);
  // Deleted after the close, as the brush stays selected in the recording DC until then.
  DeleteObject(red);
  HGLOBAL bits = mf ? GetMetaFileBits(mf) : 0;
  if (!bits) return {};
  const auto* p = static_cast<const BYTE*>(GlobalLock(bits));
  // The copy is as long as the global block, which GlobalSize may report larger than what was
  // asked for.
  std::vector<BYTE> data(p, p + GlobalSize(bits));
  GlobalUnlock(bits);
  GlobalFree(bits);
  return data;
}

// A test makes a record with shape, changes it with set, paints it with draw through state_ and
// dc_ onto surf_, and reads the result with px or changedPixels.
class ShapeTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // The drawing state lives outside the fixture, so it is reset here or a test would start from
    // what the one before it left.
    ql::render::drawingState() = ql::render::DrawingState{};
    screen_ = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    INITMETRICS(screen_, 0, 0, MAKELONG(0, 100));
    dc_ = ql::platform::gdi::CreateSurfaceDC(&surf_, POINT{0, 0}, RECT{0, 0, 200, 200});
    state_ = DCSTATENEW();
    DCSTATESETDC(state_, dc_);
  }
  void TearDown() override {
    // Detaches the DC before the state is freed, since the fixture gives it back itself on the
    // line after.
    state_->hdc = 0;
    DCSTATEFREE(state_);
    ql::platform::gdi::ReleaseSurfaceDC(dc_);
    DeleteDC(screen_);
    RenderTest::TearDown();
  }
  // The surface's pixel (0x00RRGGBB) as a COLORREF (0x00BBGGRR).
  COLORREF px(int x, int y) const {
    const uint32_t p = surf_.at(x, y);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // Coordinates are cut to 16 bits as records hold them. Pixel 200 becomes 3000; beyond pixel 2184
  // the product passes 32767 and would wrap.
  static RECT pixelsToPage(int l, int t, int r, int b) {
    return RECT{static_cast<int16_t>(l * kTwipsPerPixel), static_cast<int16_t>(t * kTwipsPerPixel),
                static_cast<int16_t>(r * kTwipsPerPixel), static_cast<int16_t>(b * kTwipsPerPixel)};
  }
  DWORD get(uint8_t* rec, WORD id, OBJARG a = 0, OBJARG b = 0, CDBSTATUS* st = nullptr) {
    CDBSTATUS s = 0;
    DWORD r = send(rec, OBJMODE_GET, id, a, b, st ? st : &s);
    return r;
  }
  // Without st the status is expected to be 0. A test that provokes a refusal passes its own st
  // and checks it.
  DWORD set(uint8_t* rec, WORD id, OBJARG a, OBJARG b = 0, CDBSTATUS* st = nullptr) {
    CDBSTATUS s = 0;
    DWORD r = send(rec, OBJMODE_SET, id, a, b, st ? st : &s);
    if (!st) {
      EXPECT_EQ(int(s), 0) << "set " << std::hex << id;
    }
    return r;
  }
  DWORD msg(uint8_t* rec, WORD number, OBJARG a = 0, OBJARG b = 0, CDBSTATUS* st = nullptr) {
    CDBSTATUS s = 0;
    return send(rec, OBJMODE_MESSAGE, number, a, b, st ? st : &s);
  }
  // Packs left, top, right and bottom as four 16-bit words, the form in which bounds reads them
  // back with their sign: -15 travels as 0xFFF1.
  void setBounds(uint8_t* rec, const RECT& r) {
    BYTE b[8];
    ql::store16(b, static_cast<WORD>(r.left));
    ql::store16(b + 2, static_cast<WORD>(r.top));
    ql::store16(b + 4, static_cast<WORD>(r.right));
    ql::store16(b + 6, static_cast<WORD>(r.bottom));
    set(rec, GOPROP_BOUNDS, reinterpret_cast<OBJARG>(b), sizeof b);
  }
  RECT bounds(uint8_t* rec) {
    BYTE b[8] = {};
    get(rec, GOPROP_BOUNDS, reinterpret_cast<OBJARG>(b), sizeof b);
    return RECT{static_cast<int16_t>(ql::load16(b)), static_cast<int16_t>(ql::load16(b + 2)),
                static_cast<int16_t>(ql::load16(b + 4)), static_cast<int16_t>(ql::load16(b + 6))};
  }
  // A record of the type with its creation defaults in bounds given in pixels.
  uint8_t* shape(WORD type, int l, int t, int r, int b, COLORREF fill = kRed, COLORREF stroke = kBlack) {
    uint8_t* rec = make(type);
    if (!rec) return nullptr;
    // The bounds are written straight into the record so that they are in place when the init
    // message runs.
    ql::render::GraphicObjectView::of(rec).setRect(ql::render::head::kBounds, pixelsToPage(l, t, r, b));
    CDBSTATUS st = 0;
    msg(rec, GOMSG_INIT, 0, 0, &st);
    EXPECT_EQ(int(st), 0) << "init of type " << type;
    // Types whose class row has no pattern field are not sent a fill colour, so the fill argument
    // has no effect on them.
    if (ql::render::graphicClassRow(type)->pattern) set(rec, GOPROP_FILLCOLOR, fill);
    set(rec, GOPROP_STROKECOLOR, stroke);
    return rec;
  }
  // Four bytes a vertex, x before y, in page units: pixel (10, 20) is sent as 150, 300.
  void setVertices(uint8_t* rec, const std::vector<POINT>& pixels) {
    std::vector<BYTE> b(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
      ql::store16(&b[4 * i], static_cast<WORD>(pixels[i].x * kTwipsPerPixel));
      ql::store16(&b[4 * i + 2], static_cast<WORD>(pixels[i].y * kTwipsPerPixel));
    }
    set(rec, GOPROP_VERTEXBLOCK, reinterpret_cast<OBJARG>(b.data()), static_cast<OBJARG>(b.size()));
  }
  std::vector<POINT> vertices(uint8_t* rec) {
    const POINT* p = nullptr;
    WORD n = SHAPEGETPOINTS(rec, &p);
    return std::vector<POINT>(p, p + n);
  }
  // What the level drawing does for one object: its DC set up, then the draw message.
  DWORD draw(uint8_t* rec) {
    // IMSETOBJECTDC prepares the DC for this record before the message paints with it. The result
    // is the message's own answer, which the button tests expect to be 0 when nothing may be
    // drawn.
    IMDRAWREC r;
    r.dcstate = state_;
    r.level = 1;
    IMSETOBJECTDC(&r, rec, ql::render::GraphicObjectView::of(rec).type());
    return msg(rec, GOMSG_DRAW, reinterpret_cast<OBJARG>(&r), 0);
  }
  // Counts what differs from the white canvas, so it is 0 for a drawing that left no trace.
  size_t changedPixels() const {
    size_t n = 0;
    for (uint32_t p : surf_.pixels) n += p != 0x00FFFFFF;
    return n;
  }

  ql::platform::gdi::Surface surf_{200, 200, 0x00FFFFFF};
  HDC screen_ = 0;
  HDC dc_ = 0;
  DCSTATE* state_ = nullptr;
};
