// CDBNEWOBJECT: an object made from points, as a drawing tool hands them
// over, on the layer the client works on.
//
// A line takes its two points, and a type whose class keeps vertices
// (polygons, curves ...) its points, at least two (three for a polygon),
// with its bounds from them; every other type takes two points as opposite
// corners of its bounds. Status 56 for a count the type does not take, 111 for an
// object too small to be drawn (no width or no height; a line of two equal
// points), else the creation's status. Nothing is left behind on a failure.
#include <algorithm>
#include <vector>

#include "render/classes.h"
#include "render/create.h"
#include "render/gobject.h"
#include "render/newobject.h"
#include "render/propids.h"
#include "render/select.h"
#include "store/members.h"
#include "store/objref.h"

namespace {

constexpr WORD kLine = 14, kPolygon = 15;
constexpr WORD kVertexBytes = 4;

}  // namespace

extern "C" {

DWORD CDBNEWOBJECT(CDBSTATUS* st, WORD client, WORD type, WORD count, const POINT* points, const void*) {
  *st = 0;
  void* layer = THREADCURRENTLAYER(client);
  if (!layer) return *st = CDBSTATUS_BAD_HANDLE_TYPE, CDBREF_NULL;
  GRAPHICREGISTERCLASSES();
  const GRAPHICCLASSROW* row = ql::render::graphicClassRow(type);
  // A line keeps its two points as they are given; a shape with a vertex
  // array keeps all of them.
  const bool vertices = (row && row->vertexCount) || type == kLine;
  const WORD least = vertices && type == kPolygon ? 3 : 2;
  const bool tooMany = (!vertices || type == kLine) && count != 2;
  if (!points || count < least || tooMany) return *st = CDBSTATUS_OUT_OF_RANGE, CDBREF_NULL;
  RECT bounds{points[0].x, points[0].y, points[0].x, points[0].y};
  for (WORD i = 1; i < count; ++i) {
    bounds.left = std::min(bounds.left, points[i].x);
    bounds.top = std::min(bounds.top, points[i].y);
    bounds.right = std::max(bounds.right, points[i].x);
    bounds.bottom = std::max(bounds.bottom, points[i].y);
  }
  const bool flat = bounds.right == bounds.left || bounds.bottom == bounds.top;
  const bool empty = bounds.right == bounds.left && bounds.bottom == bounds.top;
  if (vertices ? empty : flat) return *st = CDBSTATUS_TOO_SMALL, CDBREF_NULL;
  const WORD offset = GRAPHICCREATE(st, layer, type, &bounds);
  if (!offset) return CDBREF_NULL;
  void* object = ql::store::segmentBase(layer) + offset;
  if (vertices) {
    std::vector<BYTE> bytes(static_cast<size_t>(count) * kVertexBytes);
    for (WORD i = 0; i < count; ++i) {
      ql::store16(&bytes[i * kVertexBytes], static_cast<WORD>(points[i].x));
      ql::store16(&bytes[i * kVertexBytes + 2], static_cast<WORD>(points[i].y));
    }
    OBJEXPORTMSGNEAR(st, object, GOPROP_VERTICES, reinterpret_cast<OBJARG>(bytes.data()),
                     static_cast<OBJARG>(bytes.size()), OBJMODE_SET);
    ql::store::setSendMode(OBJMODE_MESSAGE);
    if (*st) {
      const CDBSTATUS why = *st;
      CDBSTATUS ds = 0;
      GRAPHICDELETE(&ds, object);
      *st = why;
      return CDBREF_NULL;
    }
  }
  const DWORD ref = CDBOBJECTTOREFVALUE(st, object);
  if (ref == CDBREF_NULL) {
    const CDBSTATUS why = *st ? *st : CDBSTATUS{CDBSTATUS_BAD_HANDLE_TYPE};
    CDBSTATUS ds = 0;
    GRAPHICDELETE(&ds, object);
    *st = why;
  }
  return ref;
}

}  // extern "C"
