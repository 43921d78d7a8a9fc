// Messages of the main window and the frames beside the common ones: memory
// running short, the profile changed, the activation look a window may ask
// to keep, the size limits of a frame, and the palette messages.
//
// Invariant: each handler answers as DefWindowProc would where it has
// nothing of its own to do.
#include "reader/framemsgs.h"

#include <cstring>

#include "platform/user.h"
#include "reader/shell.h"
#include "reader/viewer.h"
#include "ql30utl/units.h"
#include "store/hcache.h"
#include "store/propids.h"

namespace {

constexpr char kColourSection[] = "color";

bool bookShown(const VIEWERREC* v) { return v && v->vBook != ql::reader::kNullRef; }

// A viewer's property through the store, quietly: a viewer without the
// property leaves `out` as it was.
bool viewerProperty(const VIEWERREC* v, WORD property, DWORD* out) {
  if (!v || v->vViewer == ql::reader::kNullRef) return false;
  ql::reader::Shell& s = ql::reader::shell();
  BYTE quiet = s.fErrQuiet;
  s.fErrQuiet = 1;
  DWORD r = 0;
  BOOL ok = VLCDBGETVALUE(&r, v->vViewer, property, 0, 0);
  s.fErrQuiet = quiet;
  if (!ok) {
    PLERRRESET();
    return false;
  }
  *out = r;
  return true;
}

POINT pointXY(int x, int y) { return POINT{static_cast<SHORT>(x), static_cast<SHORT>(y)}; }


}  // namespace

namespace ql::reader {

LRESULT onCompacting() {
  // The compiled-handler cache is made again on demand.
  HCACHEPURGE();
  return 0;
}

LRESULT onProfileChanged(LPARAM lParam) {
  Shell& s = shell();
  const char* section = static_cast<const char*>(PlatformPtrFromLParam(lParam));
  if (section && lstrcmpi(section, kColourSection) == 0 && s.lpMainViewer && s.lpMainViewer->hwndStatus)
    InvalidateRect(s.lpMainViewer->hwndStatus, nullptr, TRUE);
  APPREADPROFILESETTINGS(TRUE);
  return 0;
}

bool keepActiveLook(HWND hwnd, WPARAM wParam, LRESULT* result) {
  Shell& s = shell();
  if (wParam) {
    s.fKeepActive = 0;
    return false;
  }
  HWND next = GetActiveWindow();
  if (next && GetProp(next, ql::reader::kKeepActiveProp)) {
    s.fKeepActive = 1;
    *result = DefWindowProc(hwnd, WM_NCACTIVATE, TRUE, 0);  // the frame stays drawn active
    return true;
  }
  return false;
}

SIZE frameLimit(DWORD twips) {
  return SIZE{FMPXTTOCXT(static_cast<SHORT>(LOWORD(twips))), FMPYTTOCYT(static_cast<SHORT>(HIWORD(twips)))};
}

void readFrameLimits(VIEWERREC* v) {
  if (!v) return;
  DWORD size = 0;
  v->szMax = viewerProperty(v, GOPROP_MAXIMUMSIZE, &size) ? frameLimit(size) : SIZE{0, 0};
  size = 0;
  v->szMin = viewerProperty(v, GOPROP_MINIMUMSIZE, &size) ? frameLimit(size) : SIZE{0, 0};
}

LRESULT onMinMaxInfo(HWND hwnd, WPARAM wParam, LPARAM lParam, VIEWERREC* v) {
  auto* mm = static_cast<MINMAXINFO*>(PlatformPtrFromLParam(lParam));
  if (!bookShown(v) || !mm) return DefWindowProc(hwnd, WM_GETMINMAXINFO, wParam, lParam);
  DefWindowProc(hwnd, WM_GETMINMAXINFO, wParam, lParam);
  const LONG style = GetWindowLong(hwnd, GWL_STYLE);
  if (style & WS_CHILD) {
    // A child frame stays within its parent's client area.
    RECT r;
    GetClientRect(GetParent(hwnd), &r);
    mm->ptMaxSize = pointXY(r.right - r.left + 1, r.bottom - r.top + 1);
    mm->ptMaxPosition = POINT{r.left, r.top};
  }
  // A top-level frame keeps the system's maximised size: maximised, the
  // main frame fills the screen (or the host window) whatever its page.
  // The viewer's `maximumsize` and `minimumsize` (a width and a height, 0
  // for no limit) bound the sizes the user can drag the frame to.
  if (v->szMax.cx > 0) mm->ptMaxTrackSize.x = static_cast<SHORT>(v->szMax.cx);
  if (v->szMax.cy > 0) mm->ptMaxTrackSize.y = static_cast<SHORT>(v->szMax.cy);
  if (v->szMin.cx > 0) mm->ptMinTrackSize.x = static_cast<SHORT>(v->szMin.cx);
  if (v->szMin.cy > 0) mm->ptMinTrackSize.y = static_cast<SHORT>(v->szMin.cy);
  return 0;
}

// The page's palette: the display is true-colour and the page gives none,
// so no colour changes and nothing needs repainting.
LRESULT onPalette(HWND hwnd, UINT message, WPARAM wParam, VIEWERREC*) {
  Shell& s = shell();
  if (s.fClosing) return 0;
  if (message == WM_PALETTECHANGED && static_cast<HWND>(wParam) == hwnd) return 0;
  return 0;
}

}  // namespace ql::reader
