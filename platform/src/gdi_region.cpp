// Regions: banded span lists with boolean combination, and the region routines.
#include <algorithm>
#include <cmath>

#include "gdi_internal.h"

namespace ql::platform::gdi::detail {

// Holds pixel areas as bands of rows, ordered from top to bottom, each with a sorted list of x
// edges that pair up into half-open intervals. Rectangles, spans from the shape scan converters
// and boolean results end up in one canonical form, which lookups, type and equality depend on.
// The exported routines turn handles into region objects, run these operations on the stored value
// and report the resulting type, or a failure value when a handle does not resolve.
Rgn Rgn::rect(int l, int t, int r, int b) {
  Rgn g;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  // A rectangle without width or height gets no band, so the empty region is simply an empty band
  // list.
  if (l < r && t < b) g.bands_.push_back(Band{t, b, {l, r}});
  return g;
}

// Accepts spans in any order, overlapping or not. Sorting by row and then by left edge lets one
// pass build a one-row band per y, and normalise then joins equal rows into taller bands.
Rgn Rgn::fromSpans(std::vector<Span> spans) {
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
    return a.y != b.y ? a.y < b.y : a.x0 < b.x0;
  });
  Rgn g;
  size_t i = 0;
  while (i < spans.size()) {
    int y = spans[i].y;
    Band band{y, y + 1, {}};
    for (; i < spans.size() && spans[i].y == y; ++i) {
      const Span& s = spans[i];
      if (s.x0 >= s.x1) continue;
      // Touching spans are joined as well as overlapping ones: [2,5) and [5,9) become the edges 2,
      // 9. Keeping the edge at 5 would make equal areas compare as different.
      if (!band.xs.empty() && s.x0 <= band.xs.back()) {
        band.xs.back() = std::max(band.xs.back(), s.x1);
      } else {
        band.xs.push_back(s.x0);
        band.xs.push_back(s.x1);
      }
    }
    if (!band.xs.empty()) g.bands_.push_back(std::move(band));
  }
  g.normalise();
  return g;
}

// The bands must already be in order from top to bottom without overlap, because normalise only
// looks at neighbours and does not sort.
Rgn Rgn::fromBands(std::vector<Band> bands) {
  Rgn g;
  g.bands_ = std::move(bands);
  g.normalise();
  return g;
}

// Brings the bands into canonical form: empty bands are dropped, and a band that starts where the
// previous one ends with the same edges extends it. Rows [0,1) and [1,2), both with edges 3, 7,
// become [0,2). Bands with a gap between them stay apart.
void Rgn::normalise() {
  std::vector<Band> out;
  for (auto& b : bands_) {
    if (b.xs.empty() || b.y0 >= b.y1) continue;
    if (!out.empty() && out.back().y1 == b.y0 && out.back().xs == b.xs) {
      out.back().y1 = b.y1;
    } else {
      out.push_back(std::move(b));
    }
  }
  bands_ = std::move(out);
}

int Rgn::type() const {
  if (bands_.empty()) return NULLREGION;
  // This works only on canonical bands; a rectangle split into two stacked bands would count as
  // complex.
  return bands_.size() == 1 && bands_[0].xs.size() == 2 ? SIMPLEREGION : COMPLEXREGION;
}

bool Rgn::box(int& l, int& t, int& r, int& b) const {
  if (bands_.empty()) {
    l = t = r = b = 0;
    return false;
  }
  t = bands_.front().y0;
  b = bands_.back().y1;
  l = bands_[0].xs.front();
  r = bands_[0].xs.back();
  // Top and bottom follow from the band order, but any band may reach furthest left or right, so
  // each has to be checked.
  for (const auto& band : bands_) {
    l = std::min(l, band.xs.front());
    r = std::max(r, band.xs.back());
  }
  return true;
}

// Binary search for the first band that ends below y, which needs ordered bands. With bands [0,4)
// and [6,9), y = 5 finds the second one, and the y0 test then rejects it as a gap. The pointer
// refers into this region, so it must not be kept across a change to the bands.
const std::vector<int>* Rgn::row(int y) const {
  auto it = std::upper_bound(bands_.begin(), bands_.end(), y, [](int v, const Band& b) { return v < b.y1; });
  if (it == bands_.end() || y < it->y0) return nullptr;
  return &it->xs;
}

bool Rgn::contains(int x, int y) const {
  const auto* xs = row(y);
  if (!xs) return false;
  for (size_t i = 0; i < xs->size(); i += 2)
    if (x >= (*xs)[i] && x < (*xs)[i + 1]) return true;
  return false;
}

// Both sides are half-open, so a rectangle that merely touches the region does not intersect it.
bool Rgn::intersectsRect(int l, int t, int r, int b) const {
  if (l >= r || t >= b) return false;
  for (const auto& band : bands_) {
    if (band.y1 <= t || band.y0 >= b) continue;
    for (size_t i = 0; i < band.xs.size(); i += 2)
      if (band.xs[i] < r && band.xs[i + 1] > l) return true;
  }
  return false;
}

// Equal shifts keep the order and the gaps of bands and edges, so the form stays canonical without
// another normalise.
void Rgn::offset(int dx, int dy) {
  for (auto& band : bands_) {
    band.y0 += dy;
    band.y1 += dy;
    for (auto& x : band.xs) x += dx;
  }
}

// Comparing band by band is enough because equal areas have equal canonical bands.
bool Rgn::operator==(const Rgn& o) const {
  if (bands_.size() != o.bands_.size()) return false;
  for (size_t i = 0; i < bands_.size(); ++i)
    if (bands_[i].y0 != o.bands_[i].y0 || bands_[i].y1 != o.bands_[i].y1 || bands_[i].xs != o.bands_[i].xs)
      return false;
  return true;
}

namespace {
bool apply(int mode, bool a, bool b) {
  switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;
  }
}

// Sweeps the edges of two rows from left to right, flipping an inside flag at each edge and
// emitting an edge where the combined result changes. A null row counts as empty. For RGN_DIFF,
// edges 0, 10 and 4, 6 give 0, 4, 6, 10.
std::vector<int> combineRow(const std::vector<int>* a, const std::vector<int>* b, int mode) {
  static const std::vector<int> none;
  const auto& xa = a ? *a : none;
  const auto& xb = b ? *b : none;
  std::vector<int> out;
  size_t i = 0, j = 0;
  bool inA = false, inB = false, in = false;
  while (i < xa.size() || j < xb.size()) {
    int x;
    if (j >= xb.size() || (i < xa.size() && xa[i] <= xb[j])) x = xa[i]; else x = xb[j];
    // Edges at the same x are consumed from both rows before the result is tested. For RGN_OR of
    // [0,5) and [5,9), the state at 5 goes straight from one row to the other, and no edge is
    // emitted there.
    while (i < xa.size() && xa[i] == x) { inA = !inA; ++i; }
    while (j < xb.size() && xb[j] == x) { inB = !inB; ++j; }
    bool now = apply(mode, inA, inB);
    if (now != in) {
      if (!now && !out.empty() && out.back() == x) out.pop_back();  // empty interval
      else out.push_back(x);
      in = now;
    }
  }
  return out;
}
}  // namespace

// Cuts the plane at each band boundary of both regions. Within a strip neither operand changes, so
// one combineRow call serves all its rows: rows [0,10) and [4,6) give strips [0,4), [4,6) and
// [6,10). The result is built separately from the operands.
Rgn Rgn::combine(const Rgn& a, const Rgn& b, int mode) {
  if (mode == RGN_COPY) return a;
  std::vector<int> ys;
  for (const auto& band : a.bands_) { ys.push_back(band.y0); ys.push_back(band.y1); }
  for (const auto& band : b.bands_) { ys.push_back(band.y0); ys.push_back(band.y1); }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  Rgn out;
  size_t ia = 0, ib = 0;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    int y0 = ys[k], y1 = ys[k + 1];
    while (ia < a.bands_.size() && a.bands_[ia].y1 <= y0) ++ia;
    while (ib < b.bands_.size() && b.bands_[ib].y1 <= y0) ++ib;
    // The current band may start below this strip; the operand then has a gap here and passes
    // null.
    const std::vector<int>* ra = ia < a.bands_.size() && a.bands_[ia].y0 <= y0 ? &a.bands_[ia].xs : nullptr;
    const std::vector<int>* rb = ib < b.bands_.size() && b.bands_[ib].y0 <= y0 ? &b.bands_[ib].xs : nullptr;
    auto xs = combineRow(ra, rb, mode);
    if (!xs.empty()) out.bands_.push_back(Band{y0, y1, std::move(xs)});
  }
  // Neighbouring strips often get the same edges, for example in a union where one operand lies
  // within the other, and have to be joined again.
  out.normalise();
  return out;
}

// ---- Shapes as regions ----------------------------------------------------------------
// Pixels whose centres lie inside the ellipse inscribed in [l, r) x [t, b).
Rgn ellipseRgn(int l, int t, int r, int b, Rows rows) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  std::vector<Rgn::Span> spans;
  double cx = (l + r) / 2.0, cy = (t + b) / 2.0, a = (r - l) / 2.0, c = (b - t) / 2.0;
  if (a <= 0 || c <= 0) return Rgn();
  // Only rows in both the box and the requested range are computed, so a huge figure costs no more
  // than the visible rows.
  for (int y = std::max(t, rows.from), end = std::min(b, rows.to); y < end; ++y) {
    double dy = (y + 0.5 - cy) / c;
    double q = 1.0 - dy * dy;
    if (q < 0) continue;
    double half = a * std::sqrt(q);
    // A pixel belongs if its centre x + 0.5 lies from cx - half up to, but not including, cx +
    // half; the ceil of the bound minus 0.5 gives the first such x. In a 4 x 4 box at 0, row 0 has
    // half = 1.32, so x0 = 1 and x1 = 3.
    int x0 = static_cast<int>(std::ceil(cx - half - 0.5));
    int x1 = static_cast<int>(std::ceil(cx + half - 0.5));
    x0 = std::max(x0, l);
    x1 = std::min(x1, r);
    if (x0 < x1) spans.push_back({y, x0, x1});
  }
  return Rgn::fromSpans(std::move(spans));
}

// A rectangle with elliptic corners of size w x h.
Rgn roundRectRgn(int l, int t, int r, int b, int w, int h, Rows rows) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  // Corners are limited to the box size; at the full width and height the shape becomes an
  // ellipse.
  w = std::min(std::abs(w), r - l);
  h = std::min(std::abs(h), b - t);
  if (w < 2 || h < 2) return Rgn::rect(l, t, r, b);
  std::vector<Rgn::Span> spans;
  double a = w / 2.0, c = h / 2.0;
  for (int y = std::max(t, rows.from), end = std::min(b, rows.to); y < end; ++y) {
    // Between the corner zones dy stays 0, so the inset is 0 and the row spans the full width.
    // With 4 x 4 corners on a 10-wide box at 0, the top row has dy = 0.75 and an inset of 0.68,
    // giving [1,9).
    double py = y + 0.5, dy = 0;
    if (py < t + c) dy = (t + c - py) / c;
    else if (py > b - c) dy = (py - (b - c)) / c;
    double q = 1.0 - dy * dy;
    if (q < 0) continue;
    double inset = a - a * std::sqrt(q);
    int x0 = static_cast<int>(std::ceil(l + inset - 0.5));
    int x1 = static_cast<int>(std::ceil(r - inset - 0.5));
    if (x0 < x1) spans.push_back({y, std::max(x0, l), std::min(x1, r)});
  }
  return Rgn::fromSpans(std::move(spans));
}

// Scan conversion at pixel centres, ALTERNATE or WINDING.
Rgn polygonRgn(const std::vector<std::vector<std::pair<int, int>>>& polys, int mode, Rows rows) {
  struct Edge { double x0, y0, x1, y1; int dir; };
  std::vector<Edge> edges;
  int ymin = INT32_MAX, ymax = INT32_MIN;
  for (const auto& p : polys) {
    size_t n = p.size();
    if (n < 2) continue;
    for (size_t i = 0; i < n; ++i) {
      auto [ax, ay] = p[i];
      // The modulo links the last point back to the first, so each outline is closed without
      // repeating its start.
      auto [bx, by] = p[(i + 1) % n];
      if (ay == by) continue;
      // Edges are stored from top to bottom with the drawing direction kept in dir for the winding
      // count. Horizontal edges are left out because they cross no row centre.
      if (ay < by) edges.push_back({double(ax), double(ay), double(bx), double(by), 1});
      else edges.push_back({double(bx), double(by), double(ax), double(ay), -1});
      ymin = std::min({ymin, ay, by});
      ymax = std::max({ymax, ay, by});
    }
  }
  std::vector<Rgn::Span> spans;
  if (edges.empty()) return Rgn();
  std::vector<std::pair<double, int>> xs;
  for (int y = std::max(ymin, rows.from), end = std::min(ymax, rows.to); y < end; ++y) {
    // Vertices are whole numbers and the sampled line lies at a half, so a crossing never falls on
    // a vertex and cannot be counted twice.
    double py = y + 0.5;
    xs.clear();
    for (const auto& e : edges) {
      if (py < e.y0 || py >= e.y1) continue;
      double x = e.x0 + (py - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
      xs.push_back({x, e.dir});
    }
    std::sort(xs.begin(), xs.end());
    int wind = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      bool inside;
      // WINDING sums edge directions and fills while the sum is not zero; otherwise the gaps after
      // crossings 0, 2, 4 and so on are filled. For two nested squares drawn the same way round,
      // the sums are 1, 2, 1, so the inner one is filled, while the alternate rule leaves a hole.
      if (mode == WINDING) {
        wind += xs[i].second;
        inside = wind != 0;
      } else {
        inside = (i % 2) == 0;
      }
      if (!inside) continue;
      // Both ends round the same way, so figures sharing an edge neither overlap nor leave a gap
      // along it.
      int x0 = static_cast<int>(std::ceil(xs[i].first - 0.5));
      int x1 = static_cast<int>(std::ceil(xs[i + 1].first - 0.5));
      if (x0 < x1) spans.push_back({y, x0, x1});
    }
  }
  return Rgn::fromSpans(std::move(spans));
}

}  // namespace ql::platform::gdi::detail

using namespace ql::platform::gdi;
using namespace ql::platform::gdi::detail;

namespace {
HRGN newRegion(Rgn r) {
  auto obj = std::make_shared<RegionObj>();
  obj->rgn = std::move(r);
  return addObject(obj);
}
RegionObj* rgnOf(HRGN h) { return as<RegionObj>(h, Kind::Region); }

// The points of all polygons lie one after another in pts, so k runs on across polygons, and pts
// must hold as many points as the counts add up to.
std::vector<std::vector<std::pair<int, int>>> polysFrom(const POINT* pts, const int16_t* counts, int n) {
  std::vector<std::vector<std::pair<int, int>>> polys;
  size_t k = 0;
  for (int i = 0; i < n; ++i) {
    std::vector<std::pair<int, int>> p;
    for (int j = 0; j < counts[i]; ++j, ++k) p.push_back({pts[k].x, pts[k].y});
    polys.push_back(std::move(p));
  }
  return polys;
}
}  // namespace

extern "C" {

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return newRegion(Rgn::rect(left, top, right, bottom));
}
HRGN CreateRectRgnIndirect(const RECT* r) {
  return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : 0;
}
HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  return newRegion(ellipseRgn(left, top, right, bottom));
}
HRGN CreateEllipticRgnIndirect(const RECT* r) {
  return r ? CreateEllipticRgn(r->left, r->top, r->right, r->bottom) : 0;
}
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int w, int h) {
  return newRegion(roundRectRgn(left, top, right, bottom, w, h));
}
HRGN CreatePolygonRgn(const POINT* pts, int count, int mode) {
  if (!pts || count < 0) return 0;
  int16_t c = static_cast<int16_t>(count);
  return newRegion(polygonRgn(polysFrom(pts, &c, 1), mode));
}
HRGN CreatePolyPolygonRgn(const POINT* pts, const int16_t* counts, int n, int mode) {
  if (!pts || !counts || n < 0) return 0;
  for (int i = 0; i < n; ++i)
    if (counts[i] < 0) return 0;
  return newRegion(polygonRgn(polysFrom(pts, counts, n), mode));
}
// Replaces the contents in place, so the handle stays the same; a handle that does not resolve is
// ignored.
void SetRectRgn(HRGN h, int left, int top, int right, int bottom) {
  if (auto* r = rgnOf(h)) r->rgn = Rgn::rect(left, top, right, bottom);
}
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  auto* d = rgnOf(dest);
  auto* ra = rgnOf(a);
  if (!d || !ra || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  auto* rb = rgnOf(b);
  // The second source is needed only when the mode is not RGN_COPY, so a copy succeeds even if b
  // does not resolve.
  if (mode != RGN_COPY && !rb) return ERROR;
  // The combined region is complete before it is assigned, so dest may be the same handle as a or
  // b.
  d->rgn = Rgn::combine(ra->rgn, mode == RGN_COPY ? Rgn() : rb->rgn, mode);
  return d->rgn.type();
}
BOOL EqualRgn(HRGN a, HRGN b) {
  auto* ra = rgnOf(a);
  auto* rb = rgnOf(b);
  return ra && rb && ra->rgn == rb->rgn;
}
int OffsetRgn(HRGN h, int dx, int dy) {
  auto* r = rgnOf(h);
  if (!r) return ERROR;
  r->rgn.offset(dx, dy);
  return r->rgn.type();
}
int GetRgnBox(HRGN h, RECT* box) {
  auto* r = rgnOf(h);
  if (!r || !box) return ERROR;
  int l, t, rr, b;
  // An empty region sets the box to zeros, and the call then returns NULLREGION rather than ERROR.
  r->rgn.box(l, t, rr, b);
  *box = RECT{int16_t(l), int16_t(t), int16_t(rr), int16_t(b)};
  return r->rgn.type();
}
BOOL PtInRegion(HRGN h, int x, int y) {
  auto* r = rgnOf(h);
  return r && r->rgn.contains(x, y);
}
BOOL RectInRegion(HRGN h, const RECT* rc) {
  auto* r = rgnOf(h);
  // The corners are put in order first, since intersectsRect treats a reversed rectangle as empty.
  return r && rc && r->rgn.intersectsRect(std::min(rc->left, rc->right), std::min(rc->top, rc->bottom),
                                          std::max(rc->left, rc->right), std::max(rc->top, rc->bottom));
}

}  // extern "C"
