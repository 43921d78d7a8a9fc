// fuzz-libs: ql30bas
// Shape records, their vertex arrays and picture data come from book files:
// drawing, point tests, handle lists and vertex edits of a damaged record
// must draw nothing or answer a status, never crash or reach outside what
// the record and its links own. The same bytes are also drawn as a DIB and
// played as a metafile.
//
// Input: a shape selector byte, the size byte of a second object (which the
// record's links may name), that object's bytes, then the record's bytes.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "book_file.h"
#include "graphic_fuzz.h"
#include "ql30utl/units.h"
#include "render/classes.h"
#include "render/propids.h"
#include "render/shapes.h"
#include "store/dispatch.h"

namespace {

constexpr WORD kShapes[] = {8, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 25};

void setUp() { qlfuzz::startGraphics(true); }

DWORD send(void* rec, WORD number, OBJARG a, OBJARG b, WORD mode = OBJMODE_MESSAGE) {
  return qlfuzz::sendTo(rec, number, a, b, mode);
}

void exercise(uint8_t* rec, DCSTATE* state) {
  IMDRAWREC draw;
  draw.dcstate = state;
  send(rec, GOMSG_DRAW, reinterpret_cast<OBJARG>(&draw), 0);
  for (DWORD p : {0u, 0x01000100u, 0x7FFF7FFFu, 0x80008000u}) send(rec, GOMSG_POINTTEST, p, 0);
  std::vector<RECT> rects(ql::render::kMaxVertices + 1);
  GOHITREC hit;
  send(rec, GOMSG_HANDLERECTS, reinterpret_cast<OBJARG>(rects.data()), 8);
  send(rec, GOMSG_VERTEXRECTS, reinterpret_cast<OBJARG>(rects.data()), static_cast<OBJARG>(rects.size()));
  send(rec, GOMSG_HITHANDLES, 0x00100010, reinterpret_cast<OBJARG>(&hit));
  send(rec, GOMSG_HITVERTICES, 0x00100010, reinterpret_cast<OBJARG>(&hit));
  const POINT* pts = nullptr;
  SHAPEGETPOINTS(rec, &pts);
  send(rec, GOMSG_INSERTVERTEX, 1, 0);
  send(rec, GOMSG_DELETEVERTEX, 0, 0);
  send(rec, GOMSG_APPENDVERTEX, 0, 0);
  send(rec, GOMSG_SETVERTEX, 0, 0x00200020);
  send(rec, GOMSG_MOVE, 30, -30);
  RECT r{-5, 10, 400, 300};
  send(rec, GOMSG_SETBOUNDS, reinterpret_cast<OBJARG>(&r), 0);
  send(rec, GOMSG_RESIZECORNER, 0x00500050, 7);
  send(rec, GOMSG_RESIZELAST, 0x00050005, reinterpret_cast<OBJARG>(&r));
  send(rec, GOMSG_BOUNDSCHANGED, 0, 0);
  BYTE buf[16] = {};
  send(rec, GOPROP_ARCPOINTS, reinterpret_cast<OBJARG>(buf), sizeof buf, OBJMODE_GET);
  send(rec, GOPROP_LINEENDSIZE, 20, 0, OBJMODE_SET);
  send(rec, GOPROP_SIZE, 0x00400040, 0, OBJMODE_SET);
  BYTE block[12];
  for (int i = 0; i < 12; ++i) block[i] = static_cast<BYTE>(i * 37);
  send(rec, GOPROP_VERTICES, reinterpret_cast<OBJARG>(block), sizeof block, OBJMODE_SET);
  send(rec, GOPROP_VERTICES, reinterpret_cast<OBJARG>(rects.data()), 64, OBJMODE_GET);
  send(rec, GOPROP_NAME, reinterpret_cast<OBJARG>("n"), 2, OBJMODE_SET);
  send(rec, GOPROP_VISIBLE, 0, 0, OBJMODE_SET);
  send(rec, GOPROP_DRAWDIRECT, 1, 0, OBJMODE_SET);
  send(rec, GOPROP_ALLOWDRAG, 1, 0, OBJMODE_SET);
  send(rec, GOPROP_LINESTYLEBITS, 0x00010005, 0, OBJMODE_SET);
  send(rec, GOPROP_ARCPOINTS, 0x2D000000, 0, OBJMODE_SET);
  send(rec, GOPROP_POINTCOUNT, 0, 0, OBJMODE_GET);
  send(rec, GOMSG_DRAW, reinterpret_cast<OBJARG>(&draw), 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  if (size < 2) return 0;
  constexpr size_t kMaxInput = 800;
  const WORD type = kShapes[data[0] % std::size(kShapes)];
  return qlfuzz::withLinkedRecord(
      data, size, type,
      [&](uint8_t* rec, WORD, BYTE, DCSTATE* state) {
        // The bytes as picture data, straight to the helpers.
        RECT px{2, 2, 60, 60}, frame{0, 0, 100, 100};
        IMDRAWBITMAPOBJECT(state, &px, data, static_cast<DWORD>(size), data[0] & 1);
        IMDRAWPICTUREOBJECT(state, &px, &frame, data, static_cast<DWORD>(size), data[0] & 1, 0);
        exercise(rec, state);
      },
      kMaxInput);
}
