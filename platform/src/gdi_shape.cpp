// Lines and shapes: pens (styles, widths, inside-frame), rectangles, round
// rectangles, ellipses, arcs, pies, chords and polygons.
//
// Rules kept from the original system: a rectangle covers [left, right) x
// [top, bottom); a shape drawn with the null pen fills one pixel less on the
// right and bottom; a line leaves out its last point; wide pens are centred
// on the outline unless they are inside-frame pens, which stay within the
// bounding box; styled pens are one pixel wide (a wider styled pen draws solid).
#include <algorithm>
#include <cmath>

#include "gdi_internal.h"

namespace ql::platform::gdi::detail {
namespace {

struct PenInfo {
  bool none = true;
  int style = PS_SOLID;
  int width = 1;
  uint32_t color = 0;
  bool inside = false;
};

PenInfo penInfo(const Target& t) {
  PenInfo pi;
  auto* p = static_cast<Pen*>(t.dc->st.pen.get());
  if (!p || p->style == PS_NULL) return pi;
  pi.none = false;
  pi.style = p->style;
  pi.width = std::max(1, scaleX(t.dc->st, p->width));
  pi.color = deviceColor(t.dc, t.mono, p->color);
  pi.inside = p->style == PS_INSIDEFRAME;
  if (pi.width > 1 && pi.style >= PS_DASH && pi.style <= PS_DASHDOTDOT) pi.style = PS_SOLID;
  return pi;
}

// Dash runs (on, off, on, off ...) of the styled pens, in pixels.
const std::vector<int>& dashes(int style) {
  static const std::vector<int> dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3}, solid{};
  switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashDot;
    case PS_DASHDOTDOT: return dashDotDot;
    default: return solid;
  }
}

// Draws one-pixel lines with the pen's style; the dash position runs on
// from one segment to the next.
struct LineDrawer {
  Target& t;
  const PenInfo& pen;
  int rop2;
  uint32_t bk;
  bool opaque;
  const std::vector<int>& runs;
  size_t run = 0;
  int left = 0;
  LineDrawer(Target& tt, const PenInfo& p, int op)
      : t(tt), pen(p), rop2(op), bk(deviceColor(tt.dc, tt.mono, tt.dc->st.bkColor)),
        opaque(tt.dc->st.bkMode == OPAQUE), runs(dashes(p.style)) {
    if (!runs.empty()) left = runs[0];
  }
  void pixel(int x, int y) {
    if (runs.empty()) {
      paintPixel(t, x, y, pen.color, rop2);
      return;
    }
    bool on = (run % 2) == 0;
    if (on) paintPixel(t, x, y, pen.color, rop2);
    else if (opaque) paintPixel(t, x, y, bk, rop2);
    if (--left == 0) {
      run = (run + 1) % runs.size();
      left = runs[run];
    }
  }
  // Bresenham from (x0, y0) to (x1, y1), the end point left out.
  void line(int x0, int y0, int x1, int y1) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (x0 != x1 || y0 != y1) {
      pixel(x0, y0);
      int e2 = 2 * err;
      if (e2 >= dy) { err += dy; x0 += sx; }
      if (e2 <= dx) { err += dx; y0 += sy; }
    }
  }
};

// The pixels a wide pen covers along a segment: a band of the pen's width
// with round ends.
Rgn wideSegment(int x0, int y0, int x1, int y1, int w, Rows rows) {
  double dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy);
  double hw = w / 2.0;
  Rgn caps = Rgn::combine(ellipseRgn(int(std::floor(x0 + 0.5 - hw)), int(std::floor(y0 + 0.5 - hw)),
                                     int(std::floor(x0 + 0.5 - hw)) + w, int(std::floor(y0 + 0.5 - hw)) + w, rows),
                          ellipseRgn(int(std::floor(x1 + 0.5 - hw)), int(std::floor(y1 + 0.5 - hw)),
                                     int(std::floor(x1 + 0.5 - hw)) + w, int(std::floor(y1 + 0.5 - hw)) + w, rows),
                          RGN_OR);
  if (len == 0) return caps;
  double nx = -dy / len * hw, ny = dx / len * hw;
  // Polygon with doubled precision: scale by 16 and scan at that scale is
  // overkill; the band's corners are rounded to whole pixels centred on the line.
  auto P = [](double x, double y) { return std::pair<int, int>{int(std::lround(x + 0.5)), int(std::lround(y + 0.5))}; };
  Poly band{P(x0 + nx, y0 + ny), P(x1 + nx, y1 + ny), P(x1 - nx, y1 - ny), P(x0 - nx, y0 - ny)};
  return Rgn::combine(caps, polygonRgn({band}, WINDING, rows), RGN_OR);
}

// Strokes a path of points (surface coordinates) with the pen.
void stroke(Target& t, const PenInfo& pen, const std::vector<std::pair<int, int>>& pts, bool closed) {
  if (pen.none || pts.size() < 2) return;
  int op = t.dc->st.rop2;
  size_t n = pts.size();
  size_t segs = closed ? n : n - 1;
  if (pen.width <= 1) {
    LineDrawer d(t, pen, op);
    for (size_t i = 0; i < segs; ++i) {
      auto a = pts[i], b = pts[(i + 1) % n];
      d.line(a.first, a.second, b.first, b.second);
    }
    return;
  }
  // Only what falls inside the clip is kept, so that far-off or huge segments
  // neither cost time nor grow the union.
  int cl, ct, cr, cb;
  if (!t.clip.box(cl, ct, cr, cb)) return;
  const Rgn window = Rgn::rect(cl, ct, cr, cb);
  const long long reach = pen.width;
  Rgn all;
  for (size_t i = 0; i < segs; ++i) {
    auto a = pts[i], b = pts[(i + 1) % n];
    if (std::max(a.first, b.first) + reach < cl || std::min(a.first, b.first) - reach > cr ||
        std::max(a.second, b.second) + reach < ct || std::min(a.second, b.second) - reach > cb)
      continue;
    Rgn seg = Rgn::combine(wideSegment(a.first, a.second, b.first, b.second, pen.width, {ct, cb}), window, RGN_AND);
    all = Rgn::combine(all, seg, RGN_OR);
  }
  paintRgn(t, all, colorPaint(pen.color), op);
}

// The rows of the target's clip, the only ones a drawing needs worked out.
Rows clipRows(const Target& t) {
  int l, tp, r, b;
  if (!t.clip.box(l, tp, r, b)) return {0, 0};
  return {tp, b};
}

void toSurface(const Target& t, int& x, int& y) {
  lpToDp(t.dc->st, x, y);
  x += t.ox;
  y += t.oy;
}

struct Box { int l, t, r, b; };

Box surfBox(const Target& t, int l, int tp, int r, int b) {
  toSurface(t, l, tp);
  toSurface(t, r, b);
  if (l > r) std::swap(l, r);
  if (tp > b) std::swap(tp, b);
  return {l, tp, r, b};
}

// The box the outline occupies: centred wide pens straddle the geometric
// outline, inside-frame pens stay within it.
Box outlineBox(const Box& g, const PenInfo& pen) {
  if (pen.inside || pen.width <= 1) return g;
  int a = pen.width / 2;
  return {g.l - a, g.t - a, g.r - 1 - a + pen.width, g.b - 1 - a + pen.width};
}

Brush* brushOf(DC* dc) { return static_cast<Brush*>(dc->st.brush.get()); }

// Keeps the pixels of a region whose centres satisfy a test. Only the part
// inside the clip is walked: a figure may be far larger than the surface.
template <class F>
Rgn filter(const Target& t, const Rgn& whole, F keep) {
  Rgn r = Rgn::combine(whole, t.clip, RGN_AND);
  std::vector<Rgn::Span> spans;
  for (const auto& band : r.bands())
    for (int y = band.y0; y < band.y1; ++y)
      for (size_t i = 0; i < band.xs.size(); i += 2) {
        int start = -1;
        for (int x = band.xs[i]; x < band.xs[i + 1]; ++x) {
          bool k = keep(x + 0.5, y + 0.5);
          if (k && start < 0) start = x;
          if (!k && start >= 0) { spans.push_back({y, start, x}); start = -1; }
        }
        if (start >= 0) spans.push_back({y, start, band.xs[i + 1]});
      }
  return Rgn::fromSpans(std::move(spans));
}

enum class Curve { Ellipse, RoundRect, Arc, Pie, Chord };

// Closed and curved figures: fill with the brush, outline with the pen.
BOOL figure(HDC h, Curve kind, int l, int tp, int r, int b, int p1, int p2, int p3, int p4) {
  DC* dc = dcOf(h);
  if (!dc) return FALSE;
  if (isMeta(dc)) {
    switch (kind) {
      case Curve::Ellipse: metaRecord(dc, META_ELLIPSE, {b, r, tp, l}); break;
      case Curve::RoundRect: metaRecord(dc, META_ROUNDRECT, {p2, p1, b, r, tp, l}); break;
      case Curve::Arc: metaRecord(dc, META_ARC, {p4, p3, p2, p1, b, r, tp, l}); break;
      case Curve::Pie: metaRecord(dc, META_PIE, {p4, p3, p2, p1, b, r, tp, l}); break;
      case Curve::Chord: metaRecord(dc, META_CHORD, {p4, p3, p2, p1, b, r, tp, l}); break;
    }
    return TRUE;
  }
  Target t;
  if (!target(dc, t)) return dc->dcKind == DcKind::Info ? FALSE : TRUE;
  PenInfo pen = penInfo(t);
  Box g = surfBox(t, l, tp, r, b);
  if (g.r - g.l < 1 || g.b - g.t < 1) return TRUE;
  int op = dc->st.rop2;
  Paint fill = brushPaint(t, brushOf(dc));
  if (kind == Curve::Arc) fill.none = true;
  Box o = pen.none ? Box{g.l, g.t, g.r - 1, g.b - 1} : outlineBox(g, pen);
  int w = pen.none ? 0 : pen.width;
  // Corner size of round rectangles, in device pixels.
  int cw = 0, chh = 0;
  if (kind == Curve::RoundRect) {
    cw = scaleX(dc->st, std::abs(p1));
    chh = scaleY(dc->st, std::abs(p2));
  }
  const Rows rows = clipRows(t);
  auto shape = [&](const Box& bx, int shrink) {
    if (kind == Curve::RoundRect) return roundRectRgn(bx.l, bx.t, bx.r, bx.b, cw - 2 * shrink, chh - 2 * shrink, rows);
    return ellipseRgn(bx.l, bx.t, bx.r, bx.b, rows);
  };
  Rgn outer = shape(o, 0);
  Box ib{o.l + w, o.t + w, o.r - w, o.b - w};
  Rgn inner = (ib.r > ib.l && ib.b > ib.t) ? shape(ib, w) : Rgn();
  Rgn ring = Rgn::combine(outer, inner, RGN_DIFF);
  Rgn interior = w ? inner : outer;

  if (kind == Curve::Arc || kind == Curve::Pie || kind == Curve::Chord) {
    int sx = p1, sy = p2, ex = p3, ey = p4;
    toSurface(t, sx, sy);
    toSurface(t, ex, ey);
    double cx = (g.l + g.r) / 2.0, cy = (g.t + g.b) / 2.0;
    double a = std::max(0.5, (g.r - g.l) / 2.0), c = std::max(0.5, (g.b - g.t) / 2.0);
    auto angle = [&](double x, double y) {
      double v = std::atan2(-(y - cy) / c, (x - cx) / a);
      return v < 0 ? v + 2 * M_PI : v;
    };
    double a0 = angle(sx, sy), a1 = angle(ex, ey);
    auto inSector = [&](double x, double y) {
      double v = angle(x, y);
      double span = a1 - a0;
      if (span <= 0) span += 2 * M_PI;
      double d = v - a0;
      if (d < 0) d += 2 * M_PI;
      return d <= span;
    };
    // Points where the radials meet the ellipse.
    auto onEllipse = [&](double ang) {
      return std::pair<int, int>{int(std::floor(cx + (a - 0.5) * std::cos(ang))),
                                 int(std::floor(cy - (c - 0.5) * std::sin(ang)))};
    };
    auto ps = onEllipse(a0), pe = onEllipse(a1);
    if (kind == Curve::Chord) {
      // The side of the chord the arc lies on.
      double mid = a0 + ((a1 > a0 ? a1 : a1 + 2 * M_PI) - a0) / 2;
      double mx = cx + a * std::cos(mid), my = cy - c * std::sin(mid);
      double ux = pe.first - ps.first, uy = pe.second - ps.second;
      auto side = [&](double x, double y) { return ux * (y - ps.second - 0.5) - uy * (x - ps.first - 0.5); };
      double want = side(mx, my);
      auto keep = [&](double x, double y) { double s = side(x, y); return want >= 0 ? s >= 0 : s <= 0; };
      paintRgn(t, filter(t, interior, keep), fill, op);
      if (!pen.none) {
        paintRgn(t, filter(t, ring, [&](double x, double y) { return inSector(x, y); }), colorPaint(pen.color), op);
        stroke(t, pen, {ps, pe, pe}, false);
      }
    } else {
      if (kind == Curve::Pie) paintRgn(t, filter(t, interior, inSector), fill, op);
      if (!pen.none) {
        paintRgn(t, filter(t, ring, inSector), colorPaint(pen.color), op);
        if (kind == Curve::Pie) {
          std::pair<int, int> ctr{int(std::floor(cx)), int(std::floor(cy))};
          stroke(t, pen, {ps, ctr, pe, pe}, false);
        }
      }
    }
    return TRUE;
  }
  paintRgn(t, interior, fill, op);
  if (!pen.none) paintRgn(t, ring, colorPaint(pen.color), op);
  return TRUE;
}

BOOL polygons(HDC h, const POINT* pts, const int16_t* counts, int n) {
  DC* dc = dcOf(h);
  if (!dc || !pts || !counts || n < 0) return FALSE;
  for (int i = 0; i < n; ++i)
    if (counts[i] < 0) return FALSE;
  if (isMeta(dc)) {
    std::vector<uint16_t> w;
    if (n == 1) {
      w.push_back(static_cast<uint16_t>(counts[0]));
    } else {
      w.push_back(static_cast<uint16_t>(n));
      for (int i = 0; i < n; ++i) w.push_back(static_cast<uint16_t>(counts[i]));
    }
    size_t k = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < counts[i]; ++j, ++k) {
        w.push_back(static_cast<uint16_t>(pts[k].x));
        w.push_back(static_cast<uint16_t>(pts[k].y));
      }
    metaRecordWords(dc, n == 1 ? META_POLYGON : META_POLYPOLYGON, w);
    return TRUE;
  }
  Target t;
  if (!target(dc, t)) return dc->dcKind == DcKind::Info ? FALSE : TRUE;
  std::vector<Poly> polys;
  size_t k = 0;
  for (int i = 0; i < n; ++i) {
    Poly p;
    for (int j = 0; j < counts[i]; ++j, ++k) {
      int x = pts[k].x, y = pts[k].y;
      toSurface(t, x, y);
      p.push_back({x, y});
    }
    polys.push_back(std::move(p));
  }
  paintRgn(t, polygonRgn(polys, dc->st.polyFill, clipRows(t)), brushPaint(t, brushOf(dc)), dc->st.rop2);
  PenInfo pen = penInfo(t);
  for (const auto& p : polys) stroke(t, pen, p, true);
  return TRUE;
}

}  // namespace
}  // namespace ql::platform::gdi::detail

using namespace ql::platform::gdi;
using namespace ql::platform::gdi::detail;

extern "C" {

DWORD MoveTo(HDC h, int x, int y) {
  DC* dc = dcOf(h);
  if (!dc) return 0;
  if (isMeta(dc)) metaRecord(dc, META_MOVETO, {y, x});
  DWORD old = MAKELONG(static_cast<WORD>(dc->st.curX), static_cast<WORD>(dc->st.curY));
  dc->st.curX = x;
  dc->st.curY = y;
  return old;
}

BOOL MoveToEx(HDC h, int x, int y, POINT* prev) {
  if (!dcOf(h)) return FALSE;
  DWORD old = MoveTo(h, x, y);
  if (prev) *prev = POINT{static_cast<int16_t>(LOWORD(old)), static_cast<int16_t>(HIWORD(old))};
  return TRUE;
}

DWORD GetCurrentPosition(HDC h) {
  DC* dc = dcOf(h);
  return dc ? MAKELONG(static_cast<WORD>(dc->st.curX), static_cast<WORD>(dc->st.curY)) : 0;
}

BOOL LineTo(HDC h, int x, int y) {
  DC* dc = dcOf(h);
  if (!dc) return FALSE;
  if (isMeta(dc)) {
    metaRecord(dc, META_LINETO, {y, x});
    dc->st.curX = x;
    dc->st.curY = y;
    return TRUE;
  }
  Target t;
  int x0 = dc->st.curX, y0 = dc->st.curY;
  dc->st.curX = x;
  dc->st.curY = y;
  if (!target(dc, t)) return dc->dcKind == DcKind::Info ? FALSE : TRUE;
  toSurface(t, x0, y0);
  toSurface(t, x, y);
  stroke(t, penInfo(t), {{x0, y0}, {x, y}}, false);
  return TRUE;
}

BOOL Polyline(HDC h, const POINT* pts, int n) {
  DC* dc = dcOf(h);
  if (!dc || !pts || n < 0) return FALSE;
  if (isMeta(dc)) {
    std::vector<uint16_t> w{static_cast<uint16_t>(n)};
    for (int i = 0; i < n; ++i) {
      w.push_back(static_cast<uint16_t>(pts[i].x));
      w.push_back(static_cast<uint16_t>(pts[i].y));
    }
    metaRecordWords(dc, META_POLYLINE, w);
    return TRUE;
  }
  Target t;
  if (!target(dc, t)) return dc->dcKind == DcKind::Info ? FALSE : TRUE;
  std::vector<std::pair<int, int>> p;
  for (int i = 0; i < n; ++i) {
    int x = pts[i].x, y = pts[i].y;
    toSurface(t, x, y);
    p.push_back({x, y});
  }
  stroke(t, penInfo(t), p, false);
  return TRUE;
}

BOOL Polygon(HDC h, const POINT* pts, int n) {
  int16_t c = static_cast<int16_t>(n);
  if (n < 0 || n > 0x7FFF) return FALSE;
  return polygons(h, pts, &c, 1);
}

BOOL PolyPolygon(HDC h, const POINT* pts, const int16_t* counts, int n) { return polygons(h, pts, counts, n); }

BOOL Rectangle(HDC h, int l, int tp, int r, int b) {
  DC* dc = dcOf(h);
  if (!dc) return FALSE;
  if (isMeta(dc)) {
    metaRecord(dc, META_RECTANGLE, {b, r, tp, l});
    return TRUE;
  }
  Target t;
  if (!target(dc, t)) return dc->dcKind == DcKind::Info ? FALSE : TRUE;
  PenInfo pen = penInfo(t);
  Box g = surfBox(t, l, tp, r, b);
  int op = dc->st.rop2;
  Paint fill = brushPaint(t, brushOf(dc));
  if (pen.none) {
    paintRgn(t, Rgn::rect(g.l, g.t, g.r - 1, g.b - 1), fill, op);
    return TRUE;
  }
  Box o = outlineBox(g, pen);
  int w = pen.width;
  Rgn inner = Rgn::rect(o.l + w, o.t + w, std::max(o.l + w, o.r - w), std::max(o.t + w, o.b - w));
  paintRgn(t, inner, fill, op);
  if (pen.style >= PS_DASH && pen.style <= PS_DASHDOTDOT) {
    stroke(t, pen, {{o.l, o.t}, {o.r - 1, o.t}, {o.r - 1, o.b - 1}, {o.l, o.b - 1}}, true);
  } else {
    paintRgn(t, Rgn::combine(Rgn::rect(o.l, o.t, o.r, o.b), inner, RGN_DIFF), colorPaint(pen.color), op);
  }
  return TRUE;
}

BOOL RoundRect(HDC h, int l, int t, int r, int b, int w, int hh) {
  return figure(h, Curve::RoundRect, l, t, r, b, w, hh, 0, 0);
}
BOOL Ellipse(HDC h, int l, int t, int r, int b) { return figure(h, Curve::Ellipse, l, t, r, b, 0, 0, 0, 0); }
BOOL Arc(HDC h, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return figure(h, Curve::Arc, l, t, r, b, x1, y1, x2, y2);
}
BOOL Pie(HDC h, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return figure(h, Curve::Pie, l, t, r, b, x1, y1, x2, y2);
}
BOOL Chord(HDC h, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return figure(h, Curve::Chord, l, t, r, b, x1, y1, x2, y2);
}

}  // extern "C"
