// The printer and the print job: the device line and its split, the cached
// printer context with its metrics, the Print Setup dialog (707), the
// "Printing" dialog (701) with the abort procedure, the job that sends a
// number of sheets (what is on them is print_sheets.h's), the page ranges
// and the pages a viewer shows while its pages print.
#include "reader/printer.h"

#include <cstring>
#include <memory>

#include "platform/kernel.h"
#include "reader/libtext.h"
#include "reader/print_headfoot.h"
#include "reader/print_preview.h"
#include "reader/print_sheets.h"
#include "reader/shell.h"
#include "reader/viewer.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/pagelist.h"
#include "store/booklist.h"
#include "store/objref.h"

namespace ql::reader {
namespace {

// Message texts of the string manager.
constexpr WORD kMsgNoPrinter = 4030, kMsgNoDriver = 4032, kMsgCannotPrint = 4035, kMsgNoBitmaps = 4036,
               kMsgNoMemory = 4014, kMsgScalingIgnored = 126, kMsgNoDocument = 4037;
constexpr WORD kStrDevicesSection = 5501, kStrJoin = 5500;
// Dialogs and their controls.
constexpr WORD kDlgPrintSetup = 707, kDlgPrinting = 701;
constexpr int kIdPrinterList = 1802, kIdSetupButton = 1801;
// Limits of the device line and of the list of installed printers.
constexpr int kLineChars = 127, kDeviceListBytes = 4096;
// A PostScript printer below this resolution is measured at it.
constexpr int kPostScriptDpi = 300;
constexpr int kTwipsPerInch = 1440;
// The platform's own printer, taken when WIN.INI names none.
constexpr char kDefaultDevice[] = "PDF Printer,QLPDF,FILE:";

HDC g_printer = 0;
// True when g_printer was opened for output, false when it can only be measured. An output context
// answers both kinds of request, so it is never replaced by an information one.
bool g_isOutput = false;
// Survives releasePrinterContext: it holds the figures of the last context opened until another
// one is read.
PrinterMetrics g_metrics;
PrintSettings g_settings;

// The job.
HWND g_printingDialog = 0;
// Cleared at the start of each job, then set by the Cancel button or by an EndPage that reports an
// abort; the sheet loop and the abort procedure both watch it.
bool g_abort = false;
JobStamp g_stamp;

std::string profileString(const char* section, const char* key, int size = kLineChars + 1) {
  std::string buf(static_cast<size_t>(size), '\0');
  int n = GetProfileString(section, key, "", buf.data(), size);
  buf.resize(static_cast<size_t>(n < 0 ? 0 : n));
  return buf;
}

// Starts from a fresh PrinterMetrics, so an escape the driver does not support leaves that field
// at its default instead of the previous printer's value.
void readMetrics(HDC dc) {
  PrinterMetrics m;
  BYTE size[4] = {}, offset[4] = {};
  if (Escape(dc, GETPHYSPAGESIZE, 0, nullptr, size) > 0) {
    // The escapes fill a 16-bit point, x in the first two bytes and y in the next two.
    m.physicalX = ql::load16(size);
    m.physicalY = ql::load16(size + 2);
  }
  if (Escape(dc, GETPRINTINGOFFSET, 0, nullptr, offset) > 0) {
    m.offsetX = ql::load16(offset);
    m.offsetY = ql::load16(offset + 2);
  }
  m.dpiX = GetDeviceCaps(dc, LOGPIXELSX);
  m.dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  m.horzRes = GetDeviceCaps(dc, HORZRES);
  m.vertRes = GetDeviceCaps(dc, VERTRES);
  char tech[80] = {};
  if (Escape(dc, GETTECHNOLOGY, 0, nullptr, tech) > 0) m.technology = tech;
  if (lstrcmpi(m.technology.c_str(), "PostScript") == 0 && (m.dpiX < kPostScriptDpi || m.dpiY < kPostScriptDpi)) {
    APPMESSAGEBOX(kMsgScalingIgnored, MB_ICONINFORMATION);
    m.dpiX = m.dpiY = kPostScriptDpi;
  }
  // Uses the resolution as possibly raised above, so the order matters. For example, 2550 pixels
  // at 300 dpi give 2550 * 1440 / 300 = 12240 twips. A resolution of 0 skips the division.
  if (m.dpiX > 0) m.pageTwipsX = static_cast<int>(static_cast<int32_t>(m.physicalX) * kTwipsPerInch / m.dpiX);
  if (m.dpiY > 0) m.pageTwipsY = static_cast<int>(static_cast<int32_t>(m.physicalY) * kTwipsPerInch / m.dpiY);
  g_metrics = m;
}

}  // namespace

// The number of pages of a book: the last page's place.
DWORD bookPageCount(DWORD book) {
  CDBSTATUS st = 0;
  DWORD last = CDBCREATEPAGEREF(&st, book, CDBNAV_LAST, 0);
  if (last == CDBREF_NULL) return 0;
  CDBLOADLAYER(&st, LOWORD(last), 1);
  // The layer is loaded first so that its record can be read. iPage counts from 0, hence the + 1:
  // a last page at place 11 means 12 pages. The reference is dropped only after the record has
  // been read.
  const CDBLAYER* rec = ql::store::layerOf(LOWORD(last));
  DWORD n = rec ? DWORD{rec->iPage} + 1 : 0;
  CDBDEREFVALUE(last);
  return n;
}


// Takes its own reference to the page on show, which the destructor views again and then gives
// back.
ViewedPages::ViewedPages(VIEWERREC* viewer)
    : viewer_(viewer), original_(viewer && viewer->vPage != kNullRef ? CDBREFVALUE(viewer->vPage) : CDBREF_NULL) {}

// The viewer must outlive this object, since its client is used here. With no original page there
// is nothing to restore.
ViewedPages::~ViewedPages() {
  if (original_ == CDBREF_NULL) return;
  CDBSTATUS st = 0;
  CDBVIEWPAGEVALUE(&st, viewer_->hClient, original_, 1);
  CDBDEREFVALUE(original_);
}

// False for a null viewer, a number below 1 or a page the store cannot show; callers decide
// whether that skips the page or ends the job.
bool ViewedPages::view(int n) {
  CDBSTATUS st = 0;
  // Positions count from 0.
  return viewer_ && n >= 1 && CDBVIEWPAGE(&st, viewer_->hClient, FINDPAGE_POSITION, static_cast<OBJARG>(n - 1));
}

namespace {

// Frames are disabled for the length of a job so that the user cannot change the book while its
// pages are being viewed and painted. VIEWERENUM moves i along and ends the loop with null.
void enableFrames(bool on) {
  WORD i = 0;
  while (VIEWERREC* v = VIEWERENUM(&i, 0))
    if (v->hwndFrame && IsWindow(v->hwndFrame)) EnableWindow(v->hwndFrame, on ? TRUE : FALSE);
}

// ---- Print Setup ------------------------------------------------------------------------

struct SetupState {
  std::string join;
  std::string current;  // the entry of the current printer, or empty
};
// Lives across the messages of the Print Setup dialog and is reset at WM_INITDIALOG. fillPrinters
// must set the join before splitEntry can take an entry apart.
SetupState g_setup;

// The driver of an installed printer: the text of its devices value before the first comma.
std::string driverOf(const std::string& name) {
  char section[64] = {};
  APPLOADSTRING(kStrDevicesSection, section, sizeof section);
  std::string value = profileString(section, name.c_str());
  return value.substr(0, value.find(','));
}

// Splits a list entry "NAME<join>PORT": the port after the last blank, the name before the join.
bool splitEntry(const std::string& entry, std::string* name, std::string* port) {
  size_t blank = entry.rfind(' ');
  // Searching from the end keeps a printer name that itself contains the join whole: with a join
  // of " on ", "A on B on LPT1:" gives "A on B" and "LPT1:".
  size_t join = entry.rfind(g_setup.join);
  if (blank == std::string::npos || join == std::string::npos) return false;
  *port = entry.substr(blank + 1);
  *name = entry.substr(0, join);
  return true;
}

std::string selectedEntry(HWND dialog) {
  HWND list = GetDlgItem(dialog, kIdPrinterList);
  LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
  if (sel < 0) return {};
  // Large enough for any entry fillPrinters adds: name and join together stay under 123 characters
  // and a port comes from a value of at most 127.
  char text[kLineChars * 2 + 8] = {};
  LPARAM t = PlatformLParamFromPtr(text);
  SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(sel), t);
  PlatformReleaseLParam(t);
  return text;
}

void fillPrinters(HWND dialog) {
  HWND list = GetDlgItem(dialog, kIdPrinterList);
  char section[64] = {}, join[32] = {};
  APPLOADSTRING(kStrDevicesSection, section, sizeof section);
  APPLOADSTRING(kStrJoin, join, sizeof join);
  g_setup.join = join;
  DeviceLine cur = currentDeviceLine();
  std::string names(kDeviceListBytes, '\0');
  // A null key asks for the names of all entries in the section, each ended by a zero byte; the
  // loop below steps over that byte with the + 1.
  int n = GetProfileString(section, nullptr, "", names.data(), kDeviceListBytes);
  names.resize(static_cast<size_t>(n < 0 ? 0 : n));
  int currentIndex = -1;
  for (size_t at = 0; at < names.size();) {
    std::string name = names.c_str() + at;
    at += name.size() + 1;
    if (name.empty()) break;
    if (name.size() + g_setup.join.size() + 4 >= static_cast<size_t>(kLineChars)) continue;
    std::string value = profileString(section, name.c_str());
    // The driver, then every port.
    const std::vector<std::string> parts = commaItems(value);
    // Part 0 is the driver, so ports start at 1: "DRV,LPT1:,LPT2:" adds two entries for the same
    // printer.
    for (size_t i = 1; i < parts.size(); ++i) {
      const std::string& port = parts[i];
      std::string entry = name + g_setup.join + port;
      LPARAM t = PlatformLParamFromPtr(entry.c_str());
      LRESULT index = SendMessage(list, LB_ADDSTRING, 0, t);
      PlatformReleaseLParam(t);
      if (lstrcmpi(name.c_str(), cur.device.c_str()) == 0 && lstrcmpi(port.c_str(), cur.port.c_str()) == 0) {
        currentIndex = static_cast<int>(index);
        // Kept as the exact list text so that OK can tell an unchanged choice and leave the
        // profile alone.
        g_setup.current = entry;
      }
    }
  }
  if (currentIndex >= 0) SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(currentIndex), 0);
}

void driverSetup(HWND dialog) {
  std::string name, port, entry = selectedEntry(dialog);
  // With nothing selected the entry is empty, cannot be split, and the button does nothing.
  if (!splitEntry(entry, &name, &port)) return;
  std::string library = driverOf(name) + ".DRV";
  HINSTANCE lib = LoadLibrary(library.c_str());
  if (lib < 32) {  // below 32 is an error code
    APPMESSAGEBOX(kMsgNoDriver, MB_ICONEXCLAMATION, library.c_str());
    return;
  }
  using DeviceMode = void (*)(HWND, HINSTANCE, LPCSTR, LPCSTR);
  // The driver's own setup dialog runs inside this call, so the library is freed only after it
  // returns. A driver without this export is passed over silently.
  if (auto fn = reinterpret_cast<DeviceMode>(GetProcAddress(lib, "DEVICEMODE"))) fn(dialog, lib, name.c_str(), port.c_str());
  FreeLibrary(lib);
}

}  // namespace

DeviceLine splitDeviceLine(const std::string& line) {
  DeviceLine d;
  std::vector<std::string> parts = commaItems(line);
  // Pads a short line with empty parts and drops extra ones, so the three reads below are always
  // in range.
  parts.resize(3);
  d.device = parts[0];
  d.driver = parts[1];
  d.port = parts[2];
  return d;
}

DeviceLine currentDeviceLine() {
  std::string line = profileString("windows", "device");
  return splitDeviceLine(line.empty() ? kDefaultDevice : line);
}

// The context belongs to this cache: callers must not delete it, and it is dead after
// releasePrinterContext. Asking for output while only an information context is cached replaces it
// and reads the metrics again. On failure the cache stays empty, so the next call tries again.
HDC printerContext(bool output) {
  if (g_printer && (g_isOutput || !output)) return g_printer;
  releasePrinterContext();
  DeviceLine d = currentDeviceLine();
  HDC dc = 0;
  if (!d.device.empty() || !d.driver.empty())
    dc = output ? CreateDC(d.driver.c_str(), d.device.c_str(), d.port.c_str(), nullptr)
                : CreateIC(d.driver.c_str(), d.device.c_str(), d.port.c_str(), nullptr);
  if (!dc) {
    APPERRORBOX(kMsgNoPrinter, MB_ICONEXCLAMATION, FALSE);
    return 0;
  }
  g_printer = dc;
  g_isOutput = output;
  readMetrics(dc);
  return dc;
}

void releasePrinterContext() {
  if (g_printer) DeleteDC(g_printer);
  g_printer = 0;
  g_isOutput = false;
}

const PrinterMetrics& printerMetrics() { return g_metrics; }

// The new device line must be in the profile before this is called, because the next
// printerContext reads it from there.
void printerChanged() {
  releasePrinterContext();
  HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
  // The open preview measures its sheets again on the new printer.
  if (previewOpen()) openPreview();
  SetCursor(old);
}

PrintSettings& printSettings() { return g_settings; }

bool runPrintSetup() {
  Shell& s = shell();
  int r = DialogBox(s.hInstApp, MAKEINTRESOURCE(kDlgPrintSetup), s.hwndMain, CHANGEPRINTERDIALOGPROC);
  // Only OK ends the dialog with 1; Cancel gives 0 and a dialog that could not be made gives an
  // error value, both of which count as false.
  return r == 1;
}

// Page numbers count from 1 and come in book order. An empty result means no viewer, no book or no
// page in the range.
std::vector<int> pagesOfRange(const PrintSettings& settings) {
  std::vector<int> pages;
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  if (!v || v->vBook == kNullRef) return pages;
  CDBSTATUS st = 0;
  DWORD count = bookPageCount(v->vBook);
  int current = static_cast<int>(v->dwPageNumber);
  switch (settings.range) {
    case PageRange::All:
      for (DWORD i = 1; i <= count; ++i) pages.push_back(static_cast<int>(i));
      break;
    case PageRange::ThisPage:
      if (current >= 1) pages.push_back(current);
      break;
    case PageRange::FromTo:
      // Clamped to the book: in one of 10 pages, 8 to 12 gives 8, 9, 10, and a start of 0 becomes
      // 1. A start beyond the end gives nothing.
      for (int i = std::max(1, settings.from); i <= settings.to && i <= static_cast<int>(count); ++i) pages.push_back(i);
      break;
    case PageRange::Background: {
      for (DWORD i = 1; i <= count; ++i) {
        DWORD page = CDBCREATEPAGEREF(&st, v->vBook, FINDPAGE_POSITION, static_cast<OBJARG>(i - 1));
        if (page == CDBREF_NULL) continue;
        DWORD bk = CDBCREATEBKGNDREF(&st, page);
        // Matches pages that share the background the viewer shows now. Both references made in
        // this turn are dropped before the next one.
        if (bk != CDBREF_NULL && v->vBackground != kNullRef && CDBSAMEVALUEP(bk, v->vBackground, 1))
          pages.push_back(static_cast<int>(i));
        if (bk != CDBREF_NULL) CDBDEREFVALUE(bk);
        CDBDEREFVALUE(page);
      }
      break;
    }
    // pagesWhere shows its own messages, and a condition that fails leaves the list empty.
    case PageRange::Where: pagesWhere(v, settings.where, &pages); break;
  }
  return pages;
}

// Returns true only when every sheet and the end of the document succeeded. Past the early checks,
// success, failure and cancel all go through the same cleanup, which enables the frames, closes
// the dialog and releases the printer.
bool runPrintJob(size_t sheets, const SheetPainter& paint) {
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  if (!v || sheets == 0) return false;
  // After printSheets this is the very context the sheets were laid out on, since an output
  // context is already cached.
  HDC printer = printerContext(true);
  if (!printer) return false;
  if (g_settings.asBitmap && !(GetDeviceCaps(printer, RASTERCAPS) & RC_BITBLT)) {
    APPMESSAGEBOX(kMsgNoBitmaps, MB_ICONEXCLAMATION);
    releasePrinterContext();
    return false;
  }
  Shell& s = shell();
  stampJob();
  enableFrames(false);
  g_abort = false;
  // Modeless, so the job can go on behind it; its messages are handled by PRINTABORTPROC.
  g_printingDialog = CreateDialog(s.hInstApp, MAKEINTRESOURCE(kDlgPrinting), s.hwndMain, ABORTDIALOGPROC);
  if (!g_printingDialog) {
    enableFrames(true);
    releasePrinterContext();
    APPMESSAGEBOX(kMsgNoMemory, MB_ICONEXCLAMATION);
    return false;
  }
  ShowWindow(g_printingDialog, SW_SHOWNORMAL);
  char title[128];
  lstrcpyn(title, v->szName[0] ? v->szName : "Quillon", sizeof title);
  DOCINFO info{sizeof(DOCINFO), title, nullptr};
  bool ok = SetAbortProc(printer, PRINTABORTPROC) > 0;
  // The document's file could not be made: a missing or unwritable folder.
  bool noDocument = false;
  // noDocument picks the message shown at the end and also keeps AbortDoc from being called for a
  // document that never started.
  if (ok && StartDoc(printer, &info) <= 0) ok = false, noDocument = true;
  for (size_t i = 0; ok && i < sheets && !g_abort; ++i) {
    if (StartPage(printer) <= 0) {
      ok = false;
      break;
    }
    if (!paint(printer, i)) {
      ok = false;
      break;
    }
    int r = EndPage(printer);
    // Tested before the general failure because SP_APPABORT is itself negative; a cancel would
    // otherwise be reported as a printer error.
    if (r == SP_APPABORT) g_abort = true;
    else if (r <= 0) ok = false;
  }
  // After a cancel ok can still be true, so g_abort is tested too; otherwise a cancelled job would
  // be finished and printed.
  if (ok && !g_abort) ok = EndDoc(printer) > 0;
  else if (!noDocument) AbortDoc(printer);
  // The frames come back before the dialog goes, so that Windows has an enabled window of this
  // program to activate instead of another program's.
  enableFrames(true);
  if (g_printingDialog && IsWindow(g_printingDialog)) DestroyWindow(g_printingDialog);
  g_printingDialog = 0;
  SetAbortProc(printer, nullptr);
  releasePrinterContext();
  if (s.hwndMain) SetFocus(s.hwndMain);
  if (!ok && !g_abort) APPMESSAGEBOX(noDocument ? kMsgNoDocument : kMsgCannotPrint, MB_ICONEXCLAMATION);
  return ok && !g_abort;
}

const JobStamp& jobStamp() { return g_stamp; }

// The date and time that headers and footers show, taken while scripts may
// still run (the frames are disabled during the job).
void stampJob() {
  g_stamp.date = evaluateText("sysdate", kLineChars).value_or("");
  g_stamp.time = evaluateText("systime", kLineChars).value_or("");
}

// The result is in sheet pixels with 0, 0 at the corner of the printable area, so margins are
// counted from there and not from the paper's edge. The header and footer bands are then taken off
// inside the margins.
RECT sheetArea(const Margins* margins) {
  const PrinterMetrics& m = printerMetrics();
  RECT r{0, 0, static_cast<int16_t>(m.horzRes), static_cast<int16_t>(m.vertRes)};
  if (margins) {
    r.left = static_cast<int16_t>(r.left + twipsToPixels(margins->left, m.dpiX));
    r.right = static_cast<int16_t>(r.right - twipsToPixels(margins->right, m.dpiX));
    r.top = static_cast<int16_t>(r.top + twipsToPixels(margins->top, m.dpiY));
    r.bottom = static_cast<int16_t>(r.bottom - twipsToPixels(margins->bottom, m.dpiY));
  }
  r.top = static_cast<int16_t>(r.top + headFootBand(HeadFoot::Header));
  r.bottom = static_cast<int16_t>(r.bottom - headFootBand(HeadFoot::Footer));
  // Margins and bands larger than the sheet collapse the area to zero size instead of turning it
  // inside out.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// The product comes before the division to keep precision, and the result is cut toward zero: 720
// twips at 600 dpi give 300 pixels, 100 twips at 72 dpi give 5.
int twipsToPixels(int twips, int dpi) { return static_cast<int>(static_cast<int32_t>(twips) * dpi / kTwipsPerInch); }

}  // namespace ql::reader

using namespace ql::reader;

extern "C" {

BOOL CHANGEPRINTERDIALOGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      g_setup = SetupState{};
      fillPrinters(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          std::string entry = selectedEntry(dialog), name, port;
          // The profile is written only for a real change, which spares an open preview from being
          // laid out again. The dialog ends with 1 either way.
          if (!entry.empty() && entry != g_setup.current && splitEntry(entry, &name, &port)) {
            std::string line = name + "," + driverOf(name) + "," + port;
            WriteProfileString("windows", "device", line.c_str());
            printerChanged();
          }
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case kIdSetupButton: driverSetup(dialog); return TRUE;
        case kIdPrinterList:
          // In 16-bit WM_COMMAND messages the notification code is in the high word of lParam.
          if (HIWORD(lParam) == LBN_DBLCLK) driverSetup(dialog);
          return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

BOOL ABORTDIALOGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    // Only raises the flag; the dialog stays until runPrintJob notices and destroys it.
    g_abort = true;
    enableFrames(true);
    (void)dialog;
    return TRUE;
  }
  return FALSE;
}

// Called by the system during printing. It empties the message queue so that the Cancel button
// works while the job holds the program, and its FALSE tells the system to stop the job. Testing
// g_abort on each turn ends the loop as soon as Cancel is handled.
BOOL PRINTABORTPROC(HDC, int) {
  MSG m;
  while (!g_abort && PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    if (g_printingDialog && IsDialogMessage(g_printingDialog, &m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return g_abort ? FALSE : TRUE;
}

}  // extern "C"
