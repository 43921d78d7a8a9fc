// The print preview window: a child of the main frame in the place of its
// client window (hidden meanwhile), painting one sheet centred and scaled to
// fit, through the same sheet source a job prints (the sheet map takes the
// printer's pixels to the window's). The store's notifications for the
// main client come here while the preview is open (PREVIEWNOTIFYPROC); the
// repaints they ask for while a sheet paints (its pages are viewed in the
// client) are let go. The status bar's window runs FONTSTATUSWNDPROC over
// its own procedure.
#include "reader/print_preview.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <optional>

#include "reader/commands.h"
#include "reader/print_dialogs.h"
#include "reader/print_report.h"
#include "reader/print_sheets.h"
#include "reader/printer.h"
#include "reader/shell.h"
#include "reader/statusbar.h"
#include "reader/textdlg.h"
#include "render/display.h"

namespace ql::reader {
namespace {

constexpr char kClassName[] = "QLNPrintPreview";
constexpr char kSheetText[] = "Page imprim\xE9" "e %d";
constexpr WORD kStrFirstMeasure = 5506;
constexpr unsigned kLastMeasure = 8;
constexpr WORD kNoteRepaint = 44, kNoteRenumber = 47;
constexpr int kGap = 8;  // window pixels around the sheet
constexpr int kTwipsPerInch = 1440;
constexpr COLORREF kShade = RGB(128, 128, 128);
// Commands that reach the reader during the preview (the help commands,
// Run, Commands, Search for Help on); Exit closes the preview.
constexpr WORD kPassedCommands[] = {90, 91, 92, 93, 128, 136, 141, 142};
// The zoom steps: the sheet fitted to the window, then its size on paper
// (at the screen's resolution) in percent. Plus and minus step them; while
// the sheet is larger than the window the arrows scroll it.
constexpr int kZoomSteps[] = {0, 50, 75, 100, 150, 200};
constexpr int kScrollParts = 8;  // an arrow scrolls an eighth of the window

struct Preview {
  HWND window = 0;
  std::unique_ptr<SheetSource> source;
  size_t sheet = 0, count = 0;
  bool painting = false;
  bool blocked = false;
  int pageStep = 0;         // the store's page-step notices while painting
  RECT sheetPixels{};       // where the sheet lies in the window
  HWND status = 0;
  LONG statusProc = 0;      // the status bar's own procedure
  bool shownStatus = false; // the bar was hidden and shows for the preview
  int drag = -1;            // the margin being dragged (kMarginTop ...), -1 none
  std::optional<SheetMeasure> measure;  // else the layout's measure being dragged
  int dragValue = 0;        // its distance from its sheet edge (or start line), page units
  size_t zoom = 0;          // a place in kZoomSteps
  POINT scroll{0, 0};       // window pixels of the zoomed sheet left of and above the window
};
Preview g_p;
bool g_registered = false;

void showStatus() {
  VIEWERREC* m = shell().lpMainViewer;
  if (!m) return;
  char text[64];
  std::snprintf(text, sizeof text, kSheetText, static_cast<int>(g_p.sheet + 1));
  STATUSBARSETTEXT(m, text, 0);
}

// The sheet's place in the window: the physical page fitted inside the
// client less a gap, centred.
struct Extent {
  int cx = 0, cy = 0;
};

// The size of the sheet in window pixels at the zoom chosen.
Extent sheetSize(const RECT& c) {
  const PrinterMetrics& m = printerMetrics();
  const int aw = std::max(1, c.right - c.left - 2 * kGap), ah = std::max(1, c.bottom - c.top - 2 * kGap);
  const int pw = std::max(1, m.physicalX ? m.physicalX : m.horzRes), ph = std::max(1, m.physicalY ? m.physicalY : m.vertRes);
  if (const int percent = kZoomSteps[g_p.zoom]) {
    const Shell& s = shell();
    return Extent{static_cast<int>(static_cast<int64_t>(pw) * percent * s.cxLogPixels / (100 * std::max(1, m.dpiX))),
                static_cast<int>(static_cast<int64_t>(ph) * percent * s.cyLogPixels / (100 * std::max(1, m.dpiY)))};
  }
  int sw = aw, sh = static_cast<int>(static_cast<int64_t>(ph) * aw / pw);
  if (sh > ah) sh = ah, sw = static_cast<int>(static_cast<int64_t>(pw) * ah / ph);
  return Extent{sw, sh};
}

// How far the sheet can scroll along one axis: what passes the window.
int scrollRoom(int sheet, int window) { return std::max(0, sheet + 2 * kGap - window); }

// The sheet's place in the window: the physical page at the zoom chosen,
// centred when it fits, else scrolled.
RECT sheetPlace(HWND w) {
  RECT c;
  GetClientRect(w, &c);
  const Extent size = sheetSize(c);
  const int cw = c.right - c.left, ch = c.bottom - c.top;
  g_p.scroll.x = std::clamp<int>(g_p.scroll.x, 0, scrollRoom(size.cx, cw));
  g_p.scroll.y = std::clamp<int>(g_p.scroll.y, 0, scrollRoom(size.cy, ch));
  const int left = size.cx + 2 * kGap <= cw ? (cw - size.cx) / 2 : kGap - g_p.scroll.x;
  const int top = size.cy + 2 * kGap <= ch ? (ch - size.cy) / 2 : kGap - g_p.scroll.y;
  return RECT{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(left + size.cx),
              static_cast<int16_t>(top + size.cy)};
}

// An arrow: scrolls the zoomed sheet when it passes the window that way,
// else steps the sheets.
void arrow(HWND w, int dx, int dy) {
  RECT c;
  GetClientRect(w, &c);
  const Extent size = sheetSize(c);
  const int cw = c.right - c.left, ch = c.bottom - c.top;
  const bool across = dx != 0;
  if (across ? scrollRoom(size.cx, cw) > 0 : scrollRoom(size.cy, ch) > 0) {
    if (across) g_p.scroll.x += dx * std::max(1, cw / kScrollParts);
    else g_p.scroll.y += dy * std::max(1, ch / kScrollParts);
    InvalidateRect(w, nullptr, TRUE);
    return;
  }
  const int step = across ? dx : dy;
  previewShowSheet(step > 0 ? g_p.sheet + 1 : (g_p.sheet ? g_p.sheet - 1 : 0));
}

// The margins a drag changes, in the order of their measure names: top,
// bottom, left, right. Custom margins only: the page options' when pages
// print scaled to them, the report's when it takes its own.
enum : int { kMarginTop = 0, kMarginBottom = 1, kMarginLeft = 2, kMarginRight = 3, kMargins = 4 };
constexpr int kGrip = 3;  // window pixels either side of a margin line that take a drag

bool customMargins(std::array<int*, kMargins>* out) {
  if (printKind() == PrintKind::Pages) {
    PrintSettings& p = printSettings();
    if (p.scaling != Scaling::FitCustomMargins) return false;
    *out = {&p.marginTop, &p.marginBottom, &p.marginLeft, &p.marginRight};
    return true;
  }
  ReportSettings& r = reportSettings();
  if (!r.customMargins) return false;
  *out = {&r.marginTop, &r.marginBottom, &r.marginLeft, &r.marginRight};
  return true;
}

// What lies between the sheet's edge and the printable area on each side, page units.
int unprintable(int margin) {
  const PrinterMetrics& m = printerMetrics();
  const int dx = std::max(1, m.dpiX), dy = std::max(1, m.dpiY);
  switch (margin) {
    case kMarginTop: return m.offsetY * kTwipsPerInch / dy;
    case kMarginBottom: return std::max(0, m.physicalY - m.offsetY - m.vertRes) * kTwipsPerInch / dy;
    case kMarginLeft: return m.offsetX * kTwipsPerInch / dx;
    default: return std::max(0, m.physicalX - m.offsetX - m.horzRes) * kTwipsPerInch / dx;
  }
}

// Where a margin's line stands in the window (x for left and right, y for top and bottom).
int marginLine(int margin, int value) {
  const PrinterMetrics& m = printerMetrics();
  const SheetMap& map = sheetMap();
  switch (margin) {
    case kMarginTop: return map.originY + map.scale(twipsToPixels(value, m.dpiY));
    case kMarginBottom: return map.originY + map.scale(m.vertRes - twipsToPixels(value, m.dpiY));
    case kMarginLeft: return map.originX + map.scale(twipsToPixels(value, m.dpiX));
    default: return map.originX + map.scale(m.horzRes - twipsToPixels(value, m.dpiX));
  }
}

// Maps the printer's pixels onto the sheet shown in the window.
void mapSheetToWindow(const RECT& r) {
  const PrinterMetrics& m = printerMetrics();
  SheetMap& map = sheetMap();
  map.num = r.right - r.left;
  map.den = std::max(1, m.physicalX ? m.physicalX : m.horzRes);
  map.originX = r.left + map.scale(m.offsetX);
  map.originY = r.top + map.scale(m.offsetY);
}

void drawMarginLines(HDC dc, const RECT& r) {
  std::array<int*, kMargins> margins{};
  if (!customMargins(&margins)) return;
  HPEN pen = CreatePen(PS_DOT, 1, kShade);
  HGDIOBJ old = SelectObject(dc, pen);
  for (int i = 0; i < kMargins; ++i) {
    const int at = marginLine(i, *margins[static_cast<size_t>(i)]);
    const bool across = i == kMarginTop || i == kMarginBottom;
    MoveTo(dc, across ? r.left : at, across ? at : r.top);
    LineTo(dc, across ? r.right : at, across ? at : r.bottom);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

// The distance of a window position from the edge of the sheet that the
// margin belongs to, page units (0 outside the sheet).
int dragDistance(int margin, POINT at) {
  const PrinterMetrics& m = printerMetrics();
  const RECT& r = g_p.sheetPixels;
  const bool across = margin == kMarginTop || margin == kMarginBottom;
  const bool fromEnd = margin == kMarginBottom || margin == kMarginRight;
  return across ? previewDistance(at.y, r.top, r.bottom, m.pageTwipsY, fromEnd)
                : previewDistance(at.x, r.left, r.right, m.pageTwipsX, fromEnd);
}

// A line of sheet pixels in the window, along x or y.
int windowLine(bool vertical, int sheetPixel) {
  const SheetMap& map = sheetMap();
  return (vertical ? map.originX : map.originY) + map.scale(sheetPixel);
}

void startDrag(HWND w, POINT at) {
  mapSheetToWindow(g_p.sheetPixels);
  std::array<int*, kMargins> margins{};
  if (customMargins(&margins))
    for (int i = 0; i < kMargins && g_p.drag < 0; ++i) {
      const int line = marginLine(i, *margins[static_cast<size_t>(i)]);
      const int pos = i == kMarginTop || i == kMarginBottom ? at.y : at.x;
      if (std::abs(pos - line) <= kGrip) g_p.drag = i;
    }
  // The layout's measures: the nearest line within the grip.
  if (g_p.drag < 0 && g_p.source) {
    int best = kGrip + 1;
    for (SheetMeasure& m : g_p.source->measures()) {
      const int d = std::abs((m.vertical ? at.x : at.y) - windowLine(m.vertical, m.at));
      if (d < best) best = d, g_p.measure = std::move(m);
    }
  }
  sheetMap() = SheetMap{};
  if (g_p.drag >= 0 || g_p.measure) SetCapture(w);
}

// A measure's value: the distance of the mouse past its start line, page units.
int measureValue(const SheetMeasure& m, POINT at) {
  const PrinterMetrics& pm = printerMetrics();
  mapSheetToWindow(g_p.sheetPixels);
  const SheetMap map = sheetMap();
  const int pixels = std::max(0, (m.vertical ? at.x : at.y) - windowLine(m.vertical, m.from));
  sheetMap() = SheetMap{};
  const int sheetPixels = static_cast<int>(static_cast<int64_t>(pixels) * map.den / std::max(1, map.num));
  return sheetPixels * kTwipsPerInch / std::max(1, m.vertical ? pm.dpiX : pm.dpiY);
}

void showDrag(POINT at) {
  const unsigned index = g_p.measure ? g_p.measure->index : static_cast<unsigned>(g_p.drag);
  g_p.dragValue = g_p.measure ? measureValue(*g_p.measure, at) : dragDistance(g_p.drag, at);
  if (VIEWERREC* m = shell().lpMainViewer)
    STATUSBARSETTEMPTEXT(m, previewMeasureText(index, g_p.dragValue, printSettings().centimetres).c_str());
}

// The margin or measure takes the place it was dropped at; the preview
// shows the same sheet laid out again.
void endDrag() {
  const int margin = g_p.drag;
  std::optional<SheetMeasure> measure = std::move(g_p.measure);
  g_p.drag = -1;
  g_p.measure.reset();
  ReleaseCapture();
  if (VIEWERREC* m = shell().lpMainViewer) STATUSBARSETTEMPTEXT(m, nullptr);
  std::array<int*, kMargins> margins{};
  if (measure) measure->set(g_p.dragValue);
  else if (margin >= 0 && customMargins(&margins))
    *margins[static_cast<size_t>(margin)] = std::max(0, g_p.dragValue - unprintable(margin));
  else return;
  const size_t sheet = g_p.sheet;
  if (openPreview()) previewShowSheet(sheet);
}

bool dragging() { return g_p.drag >= 0 || g_p.measure.has_value(); }

void paint(HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  RECT c;
  GetClientRect(w, &c);
  HBRUSH shade = CreateSolidBrush(kShade);
  FillRect(dc, &c, shade);
  DeleteObject(shade);
  const RECT r = sheetPlace(w);
  g_p.sheetPixels = r;
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  MoveTo(dc, r.left, r.top);
  LineTo(dc, r.right - 1, r.top);
  LineTo(dc, r.right - 1, r.bottom - 1);
  LineTo(dc, r.left, r.bottom - 1);
  LineTo(dc, r.left, r.top);
  if (g_p.source && g_p.sheet < g_p.count) {
    mapSheetToWindow(r);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    g_p.painting = true;
    g_p.source->paint(dc, g_p.sheet);
    g_p.painting = false;
    RestoreDC(dc, saved);
    drawMarginLines(dc, r);
    sheetMap() = SheetMap{};
  }
  EndPaint(w, &ps);
}

LRESULT previewProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: paint(w); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_LBUTTONDOWN:
      SetFocus(w);
      startDrag(w, POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))});
      return 0;
    case WM_MOUSEMOVE:
      if (dragging()) showDrag(POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))});
      return 0;
    case WM_LBUTTONUP:
      if (dragging()) {
        showDrag(POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))});
        endDrag();
      }
      return 0;
    case WM_CHAR:
      if (wParam == '+' || wParam == '-') previewZoomStep(wParam == '+' ? 1 : -1);
      return 0;
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_NEXT: previewShowSheet(g_p.sheet + 1); return 0;
        case VK_PRIOR: previewShowSheet(g_p.sheet ? g_p.sheet - 1 : 0); return 0;
        case VK_RIGHT: arrow(w, 1, 0); return 0;
        case VK_LEFT: arrow(w, -1, 0); return 0;
        case VK_DOWN: arrow(w, 0, 1); return 0;
        case VK_UP: arrow(w, 0, -1); return 0;
        case VK_ADD: previewZoomStep(1); return 0;
        case VK_SUBTRACT: previewZoomStep(-1); return 0;
        case VK_HOME: previewShowSheet(0); return 0;
        case VK_END: previewShowSheet(g_p.count ? g_p.count - 1 : 0); return 0;
        case VK_ESCAPE: closePreview(); return 0;
        default: return 0;
      }
    default: return DefWindowProc(w, message, wParam, lParam);
  }
}

bool registerClass() {
  if (g_registered) return true;
  WNDCLASS wc{};
  wc.lpfnWndProc = previewProc;
  wc.hInstance = shell().hInstApp;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.lpszClassName = kClassName;
  g_registered = RegisterClass(&wc) != 0;
  return g_registered;
}

// The sheets of the print kind with the current settings.
std::unique_ptr<SheetSource> buildSource() {
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  if (!v || !printerContext(false)) return nullptr;
  if (printKind() == PrintKind::Pages) {
    std::vector<int> pages = pagesOfRange(printSettings());
    if (pages.empty()) return nullptr;
    return pageSheets(v, std::move(pages));
  }
  return reportSheets(v);
}

// The place of the main viewer's client window, in its frame.
RECT clientPlace(const VIEWERREC* m) {
  RECT c;
  GetClientRect(m->hwndClient, &c);
  POINT at{0, 0};
  MapWindowPoints(m->hwndClient, m->hwndFrame, &at, 1);
  OffsetRect(&c, at.x, at.y);
  return c;
}

}  // namespace

bool openPreview() {
  g_p.source.reset();  // the pages it showed come back first
  std::unique_ptr<SheetSource> source = buildSource();
  const size_t count = source ? source->lay() : 0;
  if (!count) {
    closePreview();
    return false;
  }
  stampJob();
  g_p.source = std::move(source);
  g_p.count = count;
  g_p.sheet = 0;
  VIEWERREC* m = shell().lpMainViewer;
  if (!g_p.window) {
    if (!m || !m->hwndClient || !registerClass()) {
      g_p.source.reset();
      return false;
    }
    const RECT c = clientPlace(m);
    g_p.window = CreateWindow(kClassName, "", WS_CHILD | WS_VISIBLE, c.left, c.top, c.right - c.left, c.bottom - c.top,
                              m->hwndFrame, 0, shell().hInstApp, nullptr);
    if (!g_p.window) {
      g_p.source.reset();
      return false;
    }
    BOOKSETPREVIEW(TRUE);
    ShowWindow(m->hwndClient, SW_HIDE);
    if (!STATUSBARISSHOWN(m)) g_p.shownStatus = STATUSBARSHOW(m, TRUE, TRUE) != FALSE;
    if (m->hwndStatus && IsWindow(m->hwndStatus)) {
      g_p.status = m->hwndStatus;
      g_p.statusProc = SetWindowLong(g_p.status, GWL_WNDPROC, PlatformProcToLong(FONTSTATUSWNDPROC));
    }
  }
  SetFocus(g_p.window);
  InvalidateRect(g_p.window, nullptr, TRUE);
  showStatus();
  return true;
}

void closePreview() {
  if (g_p.status && IsWindow(g_p.status) && g_p.statusProc) SetWindowLong(g_p.status, GWL_WNDPROC, g_p.statusProc);
  HWND w = g_p.window;
  const bool hideStatus = g_p.shownStatus;
  // The preview ends first: the client's notices are its own again when the
  // source gives the page it showed back.
  std::unique_ptr<SheetSource> source = std::move(g_p.source);
  g_p = Preview{};
  source.reset();
  if (w && IsWindow(w)) DestroyWindow(w);
  if (w) {
    BOOKSETPREVIEW(FALSE);
    if (VIEWERREC* m = shell().lpMainViewer) {
      if (m->hwndClient) ShowWindow(m->hwndClient, SW_SHOW);
      STATUSBARSETTEXT(m, nullptr, 0);
      if (hideStatus) STATUSBARSHOW(m, FALSE, TRUE);
    }
  }
  releasePrinterContext();
}

void previewFollowClient(const VIEWERREC* viewer) {
  if (!g_p.window || !viewer || viewer != shell().lpMainViewer || !viewer->hwndClient) return;
  const RECT r = clientPlace(viewer);
  MoveWindow(g_p.window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  InvalidateRect(g_p.window, nullptr, TRUE);
}

int previewZoom() { return kZoomSteps[g_p.zoom]; }

void previewZoomStep(int delta) {
  const size_t last = std::size(kZoomSteps) - 1;
  const size_t next = delta > 0 ? std::min(last, g_p.zoom + 1) : (g_p.zoom ? g_p.zoom - 1 : 0);
  if (next == g_p.zoom || !g_p.window) return;
  g_p.zoom = next;
  g_p.scroll = POINT{0, 0};
  InvalidateRect(g_p.window, nullptr, TRUE);
}

RECT previewSheetPlace() { return g_p.window ? sheetPlace(g_p.window) : RECT{0, 0, 0, 0}; }

bool previewOpen() { return g_p.window != 0; }
size_t previewSheet() { return g_p.sheet; }
size_t previewSheets() { return g_p.count; }
HWND previewWindow() { return g_p.window; }
bool previewTakes(HWND hwnd) { return g_p.window && hwnd == g_p.window; }

void previewShowSheet(size_t sheet) {
  if (!g_p.count) return;
  const size_t next = std::min(sheet, g_p.count - 1);
  if (next == g_p.sheet) return;
  g_p.sheet = next;
  InvalidateRect(g_p.window, nullptr, TRUE);
  showStatus();
}

bool previewTakesCommand(WORD command) {
  if (!g_p.window) return false;
  if (command == kCommandExit) {
    closePreview();
    return true;
  }
  return std::find(std::begin(kPassedCommands), std::end(kPassedCommands), command) == std::end(kPassedCommands);
}

std::string previewMeasureText(unsigned index, int pageUnits, bool centimetres) {
  char name[64] = {};
  APPLOADSTRING(static_cast<WORD>(kStrFirstMeasure + std::min(index, kLastMeasure)), name, sizeof name);
  return name + marginText(pageUnits, centimetres);
}

int previewDistance(int position, int start, int end, int pageUnits, bool fromEnd) {
  if (position < start || position > end || end <= start) return 0;
  const int pixels = fromEnd ? end - position : position - start;
  return static_cast<int>(static_cast<int64_t>(pixels) * pageUnits / (end - start));
}

}  // namespace ql::reader

using namespace ql::reader;

extern "C" {

DWORD PREVIEWNOTIFYPROC(WORD code, WORD wParam, DWORD lParam) {
  if (g_p.blocked) return 0;
  if (code == kNoteRepaint) {
    // The client's window is hidden behind the preview: its damage is done
    // with here (left standing, every idle sync would ask again at once).
    if (const auto* request = static_cast<const IMDRAWREQUEST*>(PlatformPtrFromLParam(static_cast<LPARAM>(lParam))))
      for (int level = 0; level < IM_LEVELS; ++level) IMCLEARDAMAGE(request->hClient, level);
    // A sheet being painted views its pages: that is no cause to paint again.
    if (!g_p.painting && g_p.window && IsWindowVisible(g_p.window) && !IsIconic(GetParent(g_p.window)))
      InvalidateRect(g_p.window, nullptr, TRUE);
    return static_cast<DWORD>(-1);
  }
  if (code == kNoteRenumber && g_p.painting) {
    g_p.pageStep += wParam == 1 ? 1 : -1;
    return 1;
  }
  return 1;
}

LRESULT FONTSTATUSWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDBLCLK && previewOpen()) {
    const bool pages = printKind() == PrintKind::Pages;
    g_p.blocked = true;
    const int r = pages ? runPrintPagesDialog(0) : runPrintReportDialog(0);
    g_p.blocked = false;
    printOrPreview(r);
    return 0;
  }
  const LONG own = g_p.statusProc;
  return own ? CallWindowProc(PlatformLongToProc(own), hwnd, message, wParam, lParam)
             : DefWindowProc(hwnd, message, wParam, lParam);
}

}  // extern "C"
