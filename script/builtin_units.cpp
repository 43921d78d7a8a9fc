// Conversions of coordinates between page units (twips, 1440 to the inch),
// the client area of a window, the window's frame (its outer rectangle) and
// the screen, in pixels. Each takes a list of numbers read as x,y pairs (a
// point, the corners of a rectangle, the vertices of a polygon) and answers
// the list converted; page units go through the system's one conversion
// state (ql30utl/units.h).
//
//   clientToPageUnits(L), pageUnitsToClient(L)
//   clientToScreen(L, W), screenToClient(L, W)
//   screenToPageUnits(L, W), pageUnitsToScreen(L, W)
//   frameToScreen(L, W), screenToFrame(L, W)
//   frameToPageUnits(L, W), pageUnitsToFrame(L, W)
//
// W is a window's handle, or empty for the active window. An odd count of
// numbers is 3/8244 ("Liste de points non valide"); a handle that names no
// window 3/8227.
#include <vector>

#include "platform/user.h"
#include "ql30utl/units.h"
#include "script/builtin_args.h"
#include "script/builtin_families.h"
#include "values/list.h"

namespace ql::script {

namespace {

constexpr WORD ERR_BADPOINTS = 8244, ERR_BADWINDOW = 8227;

enum class Space { Page, Client, Frame, Screen };

POINT toScreen(Space from, POINT p, HWND w) {
  switch (from) {
    case Space::Page:
      p = {PXTTOCXT(static_cast<SHORT>(p.x)), PYTTOCYT(static_cast<SHORT>(p.y))};
      [[fallthrough]];
    case Space::Client: ClientToScreen(w, &p); return p;
    case Space::Frame: {
      RECT r{};
      GetWindowRect(w, &r);
      return {static_cast<SHORT>(p.x + r.left), static_cast<SHORT>(p.y + r.top)};
    }
    default: return p;
  }
}

POINT fromScreen(Space to, POINT p, HWND w) {
  switch (to) {
    case Space::Client: ScreenToClient(w, &p); return p;
    case Space::Page:
      ScreenToClient(w, &p);
      return {CXTTOPXT(static_cast<SHORT>(p.x)), CYTTOPYT(static_cast<SHORT>(p.y))};
    case Space::Frame: {
      RECT r{};
      GetWindowRect(w, &r);
      return {static_cast<SHORT>(p.x - r.left), static_cast<SHORT>(p.y - r.top)};
    }
    default: return p;
  }
}

POINT convert(Space from, Space to, POINT p, HWND w) {
  // Page and client alone need no window.
  if (from == Space::Client && to == Space::Page)
    return {CXTTOPXT(static_cast<SHORT>(p.x)), CYTTOPYT(static_cast<SHORT>(p.y))};
  if (from == Space::Page && to == Space::Client)
    return {PXTTOCXT(static_cast<SHORT>(p.x)), PYTTOCYT(static_cast<SHORT>(p.y))};
  return fromScreen(to, toScreen(from, p, w), w);
}

struct UnitEntry {
  unsigned number;
  Space from, to;
  bool window;  // takes a window argument
};
constexpr UnitEntry kUnits[] = {
    {428, Space::Client, Space::Page, false},  {429, Space::Page, Space::Client, false},
    {430, Space::Client, Space::Screen, true}, {431, Space::Screen, Space::Client, true},
    {334, Space::Screen, Space::Page, true},   {335, Space::Page, Space::Screen, true},
    {445, Space::Frame, Space::Screen, true},  {446, Space::Screen, Space::Frame, true},
    {432, Space::Frame, Space::Page, true},    {433, Space::Page, Space::Frame, true},
};

DWORD convertList(BuiltinCall& call) {
  const UnitEntry* e = rowOf(kUnits, call.index);
  BuiltinArgs a;
  if (!e || !a.take(call)) return VALUE_EMPTY;
  std::vector<double> n;
  if (!argNumbers(call, a.value(0), &n)) return VALUE_EMPTY;
  if (n.size() % 2) {
    CDBSETPLERR(call.ctx, 3, ERR_BADPOINTS, a.value(0));
    return VALUE_EMPTY;
  }
  HWND w = 0;
  if (e->window) {
    double h = 0;
    VALUE wv = a.value(1);
    if (wv == VALUE_EMPTY) {
      w = GetActiveWindow();
    } else if (argNumber(call, wv, &h)) {
      w = static_cast<HWND>(static_cast<WORD>(h));
    } else {
      return VALUE_EMPTY;
    }
    if (!w || !IsWindow(w)) {
      CDBRESETPLERR(call.ctx);
      CDBSETPLERR(call.ctx, 3, ERR_BADWINDOW, wv);
      return VALUE_EMPTY;
    }
  }
  VALUE list = VALUE_EMPTY;
  if (!VALUENEWSTACK(call.ctx, &list, 0)) return VALUE_EMPTY;
  // A list's first item is its top: the last pair goes on first.
  for (size_t i = n.size(); i >= 2; i -= 2) {
    POINT p = convert(e->from, e->to, {static_cast<SHORT>(n[i - 2]), static_cast<SHORT>(n[i - 1])}, w);
    VALUE x = newNumber(call.ctx, p.x), y = newNumber(call.ctx, p.y);
    if (x == VALUE_EMPTY || y == VALUE_EMPTY || !STACKPUSH(call.ctx, list, y) || !STACKPUSH(call.ctx, list, x))
      return VALUE_EMPTY;
  }
  return list;
}

}  // namespace

void installUnits() {
  for (const UnitEntry& e : kUnits) setBuiltin(e.number, convertList);
}

}  // namespace ql::script
