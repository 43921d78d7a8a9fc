// Headers and footers on the sheet, dialog 716 and the editing window
// (class QLNHeadedit). The window shows the text object's scratch page
// from its origin (the page pixel at its left top, moved to keep the caret
// in view); keys and presses go to the object through its client's focus,
// which the object holds while the dialog is open. The page, time and date
// buttons put a mark in at the caret; Character and Paragraph work on the
// object's selection.
#include "reader/print_headfoot.h"

#include <algorithm>
#include <memory>

#include "ql30utl/help.h"
#include "ql30utl/units.h"
#include "reader/print_dialogs.h"
#include "reader/print_sheets.h"
#include "reader/printer.h"
#include "reader/shell.h"
#include "reader/textdlg.h"
#include "reader/viewer.h"
#include "render/display.h"
#include "render/drawlevels.h"
#include "render/focus.h"
#include "render/patterns.h"
#include "render/printconv.h"
#include "text/print.h"
#include "text/edit.h"

namespace ql::reader {
namespace {

constexpr WORD kDlgHeadFoot = 716;
constexpr int kIdPage = 2104, kIdTime = 2105, kIdDate = 2106, kIdEditor = 2108, kIdCharacter = 2102,
              kIdParagraph = 2103, kIdClear = 2109;
constexpr WORD kMsgNoMemory = 4014;
constexpr WORD kHelpHeader = 699;  // the dialog's context help
constexpr char kHeaderCaption[] = "Header", kFooterCaption[] = "Footer";
constexpr int kTwipsPerInch = 1440;
// The room the printed text may take: all of it is drawn, whatever the
// printer's fonts make of its height.
constexpr int kTallestText = 14400;

HeadFoot g_editing = HeadFoot::Header;
bool g_pressed = false;

WORD editingClient() { return static_cast<WORD>(headFootClient(g_editing)); }

WORD keyModifiers() {
  return static_cast<WORD>((GetKeyState(VK_SHIFT) < 0 ? FLDKEY_SHIFT : 0) |
                           (GetKeyState(VK_CONTROL) < 0 ? FLDKEY_CTRL : 0));
}

void sendFocus(WORD command, OBJARG a, OBJARG b) {
  CDBCONTEXT saved;
  CDBSAVECONTEXT(&saved);
  CDBSTATUS st = 0;
  CDBSENDFOCUS(&st, editingClient(), command, a, b);
  CDBRESTORECONTEXT(&saved);
}

// A window point as the page point (page units) the object takes.
OBJARG pagePoint(LPARAM lParam) {
  const POINT org = headFootEditorOrigin();
  const SHORT x = CXTTOPXT(static_cast<SHORT>(static_cast<SHORT>(LOWORD(lParam)) + org.x));
  const SHORT y = CYTTOPYT(static_cast<SHORT>(static_cast<SHORT>(HIWORD(lParam)) + org.y));
  return static_cast<OBJARG>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
}

void paintEditor(HWND editor) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(editor, &ps);
  const POINT org = headFootEditorOrigin();
  SetWindowOrg(dc, org.x, org.y);
  RECT area{CXTTOPXT(static_cast<SHORT>(ps.rcPaint.left + org.x)), CYTTOPYT(static_cast<SHORT>(ps.rcPaint.top + org.y)),
            CXTTOPXT(static_cast<SHORT>(ps.rcPaint.right + org.x)),
            CYTTOPYT(static_cast<SHORT>(ps.rcPaint.bottom + org.y))};
  CDBCONTEXT saved;
  CDBSAVECONTEXT(&saved);
  CDBSTATUS st = 0;
  CDBPAINTCLIENT(&st, editingClient(), &area, dc, 0, 0);
  CDBRESTORECONTEXT(&saved);
  EndPaint(editor, &ps);
}

// The object's dialogs run over a viewer record naming its client.
using FormatDialog = BOOL (*)(VIEWERREC*);
void formatDialog(HWND dialog, HWND editor, FormatDialog run) {
  VIEWERREC v;
  v.hwndFrame = dialog;
  v.hClient = headFootClient(g_editing);
  run(&v);
  InvalidateRect(editor, nullptr, TRUE);
  SetFocus(editor);
}

// The object being edited wraps at its editor's width (printing lays it
// out at the printable width meanwhile).
void placeAtEditorWidth() {
  HWND editor = headFootEditor();
  if (!editor || !IsWindow(editor)) return;
  RECT client{};
  GetClientRect(editor, &client);
  placeHeadFoot(g_editing, CXTTOPXT(static_cast<SHORT>(client.right)));
}

int printableTwipsWidth() {
  const PrinterMetrics& m = printerMetrics();
  return m.horzRes * kTwipsPerInch / std::max(1, m.dpiX);
}

}  // namespace

int headFootBand(HeadFoot which) {
  const int height = headFootTextHeight(which, printableTwipsWidth());
  placeAtEditorWidth();
  if (!height) return 0;
  // Half a line between the band and what the sheet shows.
  return twipsToPixels(height, printerMetrics().dpiY) + sheetLineHeight() / 2;
}

void drawHeadFoot(HDC dc, int page) {
  const PrinterMetrics& m = printerMetrics();
  const JobStamp& stamp = jobStamp();
  const int width = printableTwipsWidth();
  showMarkValues(page, stamp.date, stamp.time);
  for (HeadFoot which : {HeadFoot::Header, HeadFoot::Footer}) {
    const int height = headFootTextHeight(which, width);
    void* record = height ? headFootRecord(which) : nullptr;
    if (!record) continue;
    const int band = twipsToPixels(height, m.dpiY);
    const int top = which == HeadFoot::Header ? 0 : m.vertRes - band;
    // The text engine draws the object's text in page units converted at
    // the context's resolution; the mapping puts those pixels on the band.
    const int dw = twipsToPixels(width, GetDeviceCaps(dc, LOGPIXELSX));
    const int dh = twipsToPixels(height, GetDeviceCaps(dc, LOGPIXELSY));
    const RECT box{0, static_cast<int16_t>(top), static_cast<int16_t>(m.horzRes), static_cast<int16_t>(top + band)};
    const int saved = mapContextOnto(dc, dw, dh, box);
    CDBCONTEXT context;
    CDBSAVECONTEXT(&context);
    {
      const ql::render::PrinterConversion conversion(dc);
      FLDDRAWREQUEST request{dc, RECT{0, 0, static_cast<int16_t>(width), static_cast<int16_t>(kTallestText)}, 0,
                             FLDDRAW_PREPARED | FLDDRAW_TRANSPARENT};
      CDBSTATUS st = 0;
      FLDDRAWTEXT(&st, record, &request);
    }
    CDBRESTORECONTEXT(&context);
    RestoreDC(dc, saved);
  }
  showMarkNames();
  placeAtEditorWidth();
}

void installHeadFootEditor() { setClassProcedure(ClassKind::HeadEdit, HEADFOOTWNDPROC); }

int runHeadFootDialog(HWND owner, HeadFoot which) {
  installHeadFootEditor();
  if (headFootObject(which) == CDBREF_NULL) {
    APPMESSAGEBOX(kMsgNoMemory, MB_ICONEXCLAMATION);
    return 0;
  }
  g_editing = which;
  showMarkNames();
  int r = 0;
  {
    const HeadFootFocus focus(which);
    headFootCaretToEnd(which);
    r = runReaderDialog(kDlgHeadFoot, owner, HEADERDIALOGPROC);
    setHeadFootEditor(0, which);
  }
  refreshHeadFootFlags();
  if (r < 0) {
    APPMESSAGEBOX(kMsgNoMemory, MB_ICONEXCLAMATION);
    return 0;
  }
  return r;
}

}  // namespace ql::reader

using namespace ql::reader;

extern "C" {

BOOL HEADERDIALOGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND editor = GetDlgItem(dialog, kIdEditor);
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowText(dialog, g_editing == HeadFoot::Header ? kHeaderCaption : kFooterCaption);
      if (!editor) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      // The text wraps at the editor's width while it is edited.
      setHeadFootEditor(editor, g_editing);
      placeAtEditorWidth();
      if (g_editing == HeadFoot::Header) CXTHELPDIALOGDLL(kHelpHeader);
      SetFocus(editor);
      return FALSE;
    }
    case WM_ACTIVATE:
      if (editor && LOWORD(wParam) != WA_INACTIVE) {
        SetFocus(editor);
        SendMessage(editor, WM_ACTIVATE, wParam, lParam);
      }
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kIdPage: case kIdTime: case kIdDate: {
          // The bitmap buttons also tell of presses, releases and the
          // pointer passing: only a click inserts.
          if (HIWORD(lParam) != BN_CLICKED) return FALSE;
          constexpr char kMarks[] = {kPlacePage, kPlaceTime, kPlaceDate};
          SetFocus(editor);
          insertHeadFootMark(g_editing, kMarks[LOWORD(wParam) - kIdPage]);
          return TRUE;
        }
        case kIdCharacter: formatDialog(dialog, editor, characterDialog); return TRUE;
        case kIdParagraph: formatDialog(dialog, editor, paragraphDialog); return TRUE;
        case kIdClear:
          setHeadFootText(g_editing, "");
          InvalidateRect(editor, nullptr, TRUE);
          SetFocus(editor);
          return TRUE;
        case IDOK: EndDialog(dialog, 1); return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

LRESULT HEADFOOTWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool bound = headFootEditor() == hwnd;
  switch (message) {
    case WM_PAINT:
      if (!bound) break;
      paintEditor(hwnd);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_SETCURSOR: SetCursor(LoadCursor(0, IDC_IBEAM)); return TRUE;
    case WM_SETFOCUS: headFootEditorFocus(true); return 0;
    case WM_KILLFOCUS: headFootEditorFocus(false); return 0;
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      if (!bound) return 0;
      SetCapture(hwnd);
      g_pressed = true;
      sendFocus(FOCUSCMD_MOUSEDOWN, pagePoint(lParam), static_cast<OBJARG>(wParam));
      return 0;
    case WM_MOUSEMOVE:
      if (bound && g_pressed) sendFocus(FOCUSCMD_MOUSEMOVE, pagePoint(lParam), static_cast<OBJARG>(wParam));
      return 0;
    case WM_LBUTTONUP:
      if (!g_pressed) return 0;
      g_pressed = false;
      ReleaseCapture();
      if (bound) sendFocus(FOCUSCMD_MOUSEUP, pagePoint(lParam), static_cast<OBJARG>(wParam));
      return 0;
    case WM_LBUTTONDBLCLK:
      if (bound) sendFocus(FOCUSCMD_DOUBLECLICK, pagePoint(lParam), static_cast<OBJARG>(wParam));
      return 0;
    case WM_KEYDOWN:
      if (bound) sendFocus(FOCUSCMD_KEY, static_cast<OBJARG>(wParam), keyModifiers());
      return 0;
    case WM_CHAR:
      // Control characters other than Tab and Enter are keys (Backspace
      // went as its key).
      if (bound && (wParam >= ' ' || wParam == '\t' || wParam == '\r'))
        sendFocus(FOCUSCMD_CHAR, static_cast<OBJARG>(wParam), keyModifiers());
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // extern "C"
