// Start-up steps beside the main sequence: the splash window and its
// picture, a later instance of the reader taking the first one's settings
// (and its cascaded origin), the pen extensions, the default text font made
// from the system font, and the decimal separator handed to the display.
//
// Invariants: the first instance's settings are kept once it has started,
// for later instances in the same process; a later instance's origin stays
// within the first third of the screen.
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "reader/shell.h"
#include "script/bookpassword.h"
#include "script/sysbooks.h"
#include "store/objtext.h"

namespace {

constexpr int kSplashBitmap = 50;
constexpr WORD kCascadeStep = 24;
constexpr WORD kFirstOriginX = 48, kFirstOriginY = 0;
constexpr int kTwipsPerInch = 1440;
constexpr BYTE kSwissVariable = 34;  // FF_SWISS | VARIABLE_PITCH
constexpr int kNormalWeight = 400;
constexpr WORD kStateDecimal = 0x2010;
constexpr WORD kErrLimits = 56;  // class 2: more system books than the list holds

// What a later instance takes from the first one.
struct FirstInstance {
  bool kept = false;
  std::string iniSection, iniFile, captionPrefix, loadFail, defExt;
  int cxScrollBar = 0, cyLine = 0, cxLogPixels = 96, cyLogPixels = 96, cxScreen = 0, cyScreen = 0;
  WORD wMinPageWidth = 1;
  WORD xNextOrigin = kFirstOriginX, yNextOrigin = kFirstOriginY;
};
FirstInstance g_first;

// The splash picture, centred on the screen at its own size.
LRESULT splashCreate(HWND hwnd) {
  ql::reader::Shell& s = ql::reader::shell();
  HBITMAP bm = LoadBitmap(s.hInstApp, MAKEINTRESOURCE(kSplashBitmap));
  SetProp(hwnd, "QLNSplash", bm);
  if (!bm) return 0;  // no picture: the window stays blank
  BITMAP info{};
  GetObject(bm, sizeof info, &info);
  MoveWindow(hwnd, (s.cxScreen - info.bmWidth) / 2, (s.cyScreen - info.bmHeight) / 2, info.bmWidth, info.bmHeight,
             FALSE);
  return 0;
}

LRESULT splashPaint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  auto bm = static_cast<HBITMAP>(GetProp(hwnd, "QLNSplash"));
  BITMAP info{};
  if (bm && GetObject(bm, sizeof info, &info)) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bm);
    BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
  } else {
    FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  EndPaint(hwnd, &ps);
  return 0;
}

}  // namespace

namespace ql::reader {

void keepFirstInstance() {
  Shell& s = shell();
  g_first.kept = true;
  g_first.iniSection = s.iniSection;
  g_first.iniFile = s.iniFile;
  g_first.captionPrefix = s.captionPrefix;
  g_first.loadFail = s.loadFail;
  g_first.defExt = s.defExt;
  g_first.cxScrollBar = s.cxScrollBar;
  g_first.cyLine = s.cyLine;
  g_first.cxLogPixels = s.cxLogPixels;
  g_first.cyLogPixels = s.cyLogPixels;
  g_first.cxScreen = s.cxScreen;
  g_first.cyScreen = s.cyScreen;
  g_first.wMinPageWidth = s.settings.wMinPageWidth;
}

void forgetFirstInstanceForTesting() { g_first = FirstInstance{}; }

}  // namespace ql::reader

extern "C" {

LRESULT COPYRIGHTWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return splashCreate(hwnd);
    case WM_PAINT:
      return splashPaint(hwnd);
    case WM_DESTROY:
      if (auto bm = static_cast<HBITMAP>(RemoveProp(hwnd, "QLNSplash"))) DeleteObject(bm);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// A later instance takes the first one's settings instead of reading them,
// and starts cascaded from where the one before started.
BOOL APPCOPYPREVINSTANCE(HINSTANCE hPrevInstance) {
  ql::reader::Shell& s = ql::reader::shell();
  if (!hPrevInstance || !g_first.kept) return FALSE;
  s.iniSection = g_first.iniSection;
  s.iniFile = g_first.iniFile;
  s.captionPrefix = g_first.captionPrefix;
  s.loadFail = g_first.loadFail;
  s.defExt = g_first.defExt;
  s.cxScrollBar = g_first.cxScrollBar;
  s.cyLine = g_first.cyLine;
  s.cxLogPixels = g_first.cxLogPixels;
  s.cyLogPixels = g_first.cyLogPixels;
  s.cxScreen = g_first.cxScreen;
  s.cyScreen = g_first.cyScreen;
  s.settings.wMinPageWidth = g_first.wMinPageWidth;
  g_first.xNextOrigin = static_cast<WORD>(g_first.xNextOrigin + kCascadeStep);
  g_first.yNextOrigin = static_cast<WORD>(g_first.yNextOrigin + kCascadeStep);
  if (s.cxScreen / 3 < g_first.xNextOrigin || s.cyScreen / 3 < g_first.yNextOrigin) {
    g_first.xNextOrigin = kFirstOriginX;
    g_first.yNextOrigin = kFirstOriginY;
  }
  s.xNextOrigin = g_first.xNextOrigin;
  s.yNextOrigin = g_first.yNextOrigin;
  return TRUE;
}

// The pen extensions: present only where the system reports a pen module
// that exports them. This platform reports none, so pen input stays absent
// and the client's pen tools take the mouse path.
void APPINITPEN(void) {
  ql::reader::Shell& s = ql::reader::shell();
  s.hPenModule = static_cast<HINSTANCE>(GetSystemMetrics(SM_PENWINDOWS));
  s.lpfnProcessWriting = s.lpfnIsPenEvent = nullptr;
  if (!s.hPenModule) return;
  using RegisterPenApp = void (*)(WORD, BOOL);
  auto reg = reinterpret_cast<RegisterPenApp>(GetProcAddress(s.hPenModule, "RegisterPenApp"));
  if (!reg) return;
  reg(1, TRUE);
  s.lpfnProcessWriting = GetProcAddress(s.hPenModule, "ProcessWriting");
  s.lpfnIsPenEvent = GetProcAddress(s.hPenModule, "IsPenEvent");
}

// The default text font: the system font's face at its character height in
// page units (twips), variable-pitch swiss, normal weight.
BOOL APPMAKEDEFAULTFONT(void) {
  ql::reader::Shell& s = ql::reader::shell();
  // Measured in pixels (by the display metrics when they ran) and turned
  // into twips by the display's resolution.
  TEXTMETRIC tm = s.tmSystem;
  int dpi = s.cyLogPixels;
  LOGFONT lf{};
  if (tm.tmHeight) {
    lstrcpyn(lf.lfFaceName, s.szSystemFace, sizeof lf.lfFaceName);
  } else {
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    if (!dc) return FALSE;
    GetTextMetrics(dc, &tm);
    dpi = GetDeviceCaps(dc, LOGPIXELSY);
    GetTextFace(dc, LF_FACESIZE, lf.lfFaceName);
    DeleteDC(dc);
  }
  if (dpi <= 0) return FALSE;
  const int pixels = tm.tmHeight - tm.tmInternalLeading;
  lf.lfHeight = static_cast<SHORT>(-((pixels * kTwipsPerInch + dpi / 2) / dpi));
  lf.lfWeight = kNormalWeight;
  lf.lfPitchAndFamily = kSwissVariable;
  s.lfDefault = lf;
  return TRUE;
}

// The decimal separator of the international settings (read with the
// profile settings), for the display.
void APPSETDECIMAL(void) {
  ql::reader::Shell& s = ql::reader::shell();
  if (!s.chDecimal) s.chDecimal = '.';
  VLCDBDISPLAYSTATEALL(kStateDecimal, static_cast<WORD>(static_cast<SHORT>(static_cast<signed char>(s.chDecimal))));
}

// The system books the profile names (a list of book paths separated by
// commas): each is opened and the list handed to the message sender; a book
// that does not open leaves its error pending and no system books.
BOOL PLLOADSYSTEMBOOKS(LPCSTR list) {
  ql::reader::Shell& s = ql::reader::shell();
  std::string t = list ? list : "";
  std::vector<DWORD> books;
  bool ok = true;
  for (size_t at = 0; ok && at < t.size();) {
    size_t comma = t.find(',', at);
    std::string one = t.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    // Blanks around a name, and quotes, are not part of it.
    size_t a = one.find_first_not_of(" \t\""), b = one.find_last_not_of(" \t\"");
    one = a == std::string::npos ? std::string() : one.substr(a, b - a + 1);
    DWORD ref = 0;
    if (!one.empty()) {
      if (CDBVALUENEWBOOKREF(&s.ctx, &ref, one.c_str()) && PLBOOKREFCHECK(&s.ctx, ref)) books.push_back(ref);
      else ok = false;
    }
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  if (ok && !ql::script::setSystemBooks(books)) {
    CDBSETPLERR(&s.ctx, 2, kErrLimits, 0);
    ok = false;
  }
  for (DWORD b : books) CDBDEREFVALUE(b);
  return ok ? TRUE : FALSE;
}

}  // extern "C"
