// The printer: its identity (the device line of WIN.INI's windows
// section), one cached printer context with the metrics read when it is
// made, the Print Setup dialog, and the print jobs that print pages of the
// open book, one sheet a page.
//
// Invariants: at most one printer context exists; it is released after each
// job and whenever the printer changes. At most one job runs; while it runs
// the reader's frames are disabled and only the "Printing" dialog takes input.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/types.h"
#include "platform/user.h"

namespace ql::reader {

// The device line split into its three fields (missing ones empty).
struct DeviceLine {
  std::string device, driver, port;
};
DeviceLine splitDeviceLine(const std::string& line);
// The line of WIN.INI, or the platform's PDF printer when none is set.
DeviceLine currentDeviceLine();

struct PrinterMetrics {
  int physicalX = 0, physicalY = 0;  // device pixels
  int offsetX = 0, offsetY = 0;
  int dpiX = 0, dpiY = 0;
  int horzRes = 0, vertRes = 0;      // printable area, device pixels
  int pageTwipsX = 0, pageTwipsY = 0;
  std::string technology;
};

// The cached printer context (a device context when `output`, else an
// information context), made on first need; 0 with message 4030 shown when
// it cannot be made.
HDC printerContext(bool output);
void releasePrinterContext();
const PrinterMetrics& printerMetrics();
// The printer changed: the context is let go and measured again on next use.
void printerChanged();

// Shows Print Setup; true when the user chose OK.
bool runPrintSetup();

// Settings of a print job.
enum class PageRange { All, Background, ThisPage, FromTo };
enum class Scaling { ActualSize, FitPrinterMargins, FitCustomMargins };
struct PrintSettings {
  PageRange range = PageRange::All;
  int from = 1, to = 1;  // 1-based, inclusive
  Scaling scaling = Scaling::ActualSize;
  int marginLeft = 720, marginRight = 720, marginTop = 720, marginBottom = 720;  // page units
  bool asBitmap = false;
  bool borders = false;
};
PrintSettings& printSettings();

// The page numbers (1-based) a range takes of the current viewer's book.
std::vector<int> pagesOfRange(const PrintSettings& settings);
// Prints the pages; false when the job could not start or failed (its
// message shown) or was cancelled.
bool printPages(const std::vector<int>& pages);

// Installs the print built-ins of scripts.
void installPrintCommands();
// The defaults of PrintSetup (the setup dialog) and PrintPages (every page
// of the book); false for any other message.
bool printRunDefault(WORD number);

}  // namespace ql::reader

extern "C" {

BOOL CHANGEPRINTERDIALOGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL ABORTDIALOGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PRINTABORTPROC(HDC printer, int code);

}  // extern "C"
