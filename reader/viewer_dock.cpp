// Child viewers docked to a side of their parent window: the parent's dock
// list, docking and undocking, the order of the list, and the strips the
// docked frames take of the parent's client area before its client window
// gets the rest.
//
// Invariants: a frame stands at most once in one dock list, and a docked
// viewer's hwndDockParent names the frame whose list holds it; a docked
// frame is a child of that frame (not of its client window).
#include <algorithm>

#include "platform/user.h"
#include "reader/shell.h"
#include "reader/statusbar.h"
#include "reader/viewer_window.h"

namespace {

constexpr WORD kSideTop = 1, kSideLeft = 2, kSideBottom = 3, kSideRight = 4;

VIEWERREC* parentOf(const VIEWERREC* r) { return r->hwndDockParent ? VIEWERFROMWINDOW(r->hwndDockParent) : nullptr; }

// The parent lays itself out again (its size handler: the strips, then its client).
void relayout(VIEWERREC* parent) {
  if (!parent || !parent->hwndFrame) return;
  RECT c;
  GetClientRect(parent->hwndFrame, &c);
  SendMessage(parent->hwndFrame, WM_SIZE, SIZE_RESTORED, MAKELONG(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom)));
}

}  // namespace

namespace ql::reader {

void layDockStrips(VIEWERREC* parent, RECT* area) {
  if (!parent) return;
  for (const auto& [frame, side] : parent->docks) {
    if (!IsWindow(frame) || IsIconic(frame)) continue;
    RECT w;
    GetWindowRect(frame, &w);
    const LONG aw = area->right - area->left, ah = area->bottom - area->top;
    const LONG width = std::min<LONG>(w.right - w.left, aw), height = std::min<LONG>(w.bottom - w.top, ah);
    RECT strip = *area;
    switch (side) {
      case kSideTop: strip.bottom = static_cast<SHORT>(area->top + height); area->top = strip.bottom; break;
      case kSideBottom: strip.top = static_cast<SHORT>(area->bottom - height); area->bottom = strip.top; break;
      case kSideLeft: strip.right = static_cast<SHORT>(area->left + width); area->left = strip.right; break;
      case kSideRight: strip.left = static_cast<SHORT>(area->right - width); area->right = strip.left; break;
      default: continue;
    }
    SetWindowPos(frame, 0, strip.left, strip.top, strip.right - strip.left, strip.bottom - strip.top,
                 SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
  }
}

void layFrameBars(VIEWERREC* frame, RECT* area) {
  STATUSBARLAYOUT(frame, area);
  layDockStrips(frame, area);
}

void viewerUndock(VIEWERREC* r, bool reparent) {
  VIEWERREC* parent = parentOf(r);
  r->hwndDockParent = 0;
  r->wTile = 0;
  if (!parent) return;
  auto& d = parent->docks;
  d.erase(std::remove_if(d.begin(), d.end(), [&](const auto& e) { return e.first == r->hwndFrame; }), d.end());
  // Back into the parent's client window, as an undocked child viewer lives.
  if (reparent && r->hwndFrame && parent->hwndClient && IsWindow(r->hwndFrame))
    SetParent(r->hwndFrame, parent->hwndClient);
  relayout(parent);
}

bool viewerDock(VIEWERREC* r, WORD side, WORD position) {
  if (!r || !r->hwndFrame || side > kSideRight) return false;
  VIEWERREC* parent = parentOf(r);
  if (!parent) {
    HWND up = GetParent(r->hwndFrame);
    parent = up ? VIEWERFROMWINDOW(up) : nullptr;
  }
  if (r->hwndDockParent) viewerUndock(r);
  if (side == 0) return true;
  if (!parent || parent == r || !parent->hwndFrame || r->wKind != 1) return false;
  if (GetParent(r->hwndFrame) == parent->hwndClient) SetParent(r->hwndFrame, parent->hwndFrame);
  auto& d = parent->docks;
  const size_t at = position == 0 || position > d.size() ? d.size() : size_t{position} - 1;
  d.insert(d.begin() + static_cast<long>(at), {r->hwndFrame, side});
  r->hwndDockParent = parent->hwndFrame;
  r->wTile = side;
  relayout(parent);
  return true;
}

WORD viewerTileOrder(const VIEWERREC* r) {
  const VIEWERREC* parent = parentOf(r);
  if (!parent) return 0;
  for (size_t i = 0; i < parent->docks.size(); ++i)
    if (parent->docks[i].first == r->hwndFrame) return static_cast<WORD>(i + 1);
  return 0;
}

bool viewerSetTileOrder(VIEWERREC* r, WORD position) {
  VIEWERREC* parent = parentOf(r);
  if (!parent) return false;
  auto& d = parent->docks;
  auto it = std::find_if(d.begin(), d.end(), [&](const auto& e) { return e.first == r->hwndFrame; });
  if (it == d.end()) return false;
  const auto entry = *it;
  d.erase(it);
  const size_t at = position == 0 || position > d.size() ? d.size() : size_t{position} - 1;
  d.insert(d.begin() + static_cast<long>(at), entry);
  relayout(parent);
  return true;
}

}  // namespace ql::reader
