// The printer: its identity (the device line of WIN.INI's windows
// section), one cached printer context with the metrics read when it is
// made, the Print Setup dialog, and the print jobs that print pages of the
// open book, one sheet a page.
//
// Invariants: at most one printer context exists; it is released after each
// job and whenever the printer changes. At most one job runs; while it runs
// the reader's frames are disabled and only the "Printing" dialog takes input.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/types.h"
#include "platform/user.h"
#include "reader/viewer.h"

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

// The number of pages of a book (the book that prints is the current
// viewer's, else the main viewer's: currentOrMainViewer).
DWORD bookPageCount(DWORD book);

// Shows pages of the viewer's book in its store client, one after another,
// without their leave and enter messages; the page it showed comes back
// when the guard ends.
class ViewedPages {
 public:
  explicit ViewedPages(VIEWERREC* viewer);
  ~ViewedPages();
  ViewedPages(const ViewedPages&) = delete;
  ViewedPages& operator=(const ViewedPages&) = delete;
  // Shows page n (1-based); false when it cannot be shown.
  bool view(int n);

 private:
  VIEWERREC* viewer_;
  DWORD original_;
};

// Settings of a print job.
enum class PageRange { All, Background, ThisPage, FromTo, Where };
enum class Scaling { ActualSize, FitPrinterMargins, FitCustomMargins };
struct PrintSettings {
  PageRange range = PageRange::All;
  int from = 1, to = 1;  // 1-based, inclusive
  std::string where;     // the condition of PageRange::Where (at most kWhereChars)
  Scaling scaling = Scaling::ActualSize;
  int marginLeft = 720, marginRight = 720, marginTop = 720, marginBottom = 720;  // page units
  bool asBitmap = false;
  bool borders = false;
  int arrangement = 0;        // index of kArrangements: pages per sheet
  bool centimetres = false;   // the unit margins are shown and typed in
};
// The layouts of the arrangement list: how many pages share a sheet.
constexpr int kArrangements[] = {1, 2, 4};
int pagesPerSheet(const PrintSettings& settings);
PrintSettings& printSettings();

constexpr size_t kWhereChars = 256;

// The pages (1-based) of the viewer's book for which the condition, a
// script expression, holds. Shows 4033 and answers false when it does not
// compile; shows 4034 when no page meets it.
bool pagesWhere(VIEWERREC* viewer, const std::string& condition, std::vector<int>* pages);
// True when the condition compiles as an expression; else 4033 is shown.
bool conditionCompiles(const std::string& condition);

// The page numbers (1-based) a range takes of the current viewer's book.
std::vector<int> pagesOfRange(const PrintSettings& settings);
// One sheet of a job: draws sheet `sheet` (from 0) into the printer
// context between its StartPage and EndPage; false fails the job.
using SheetPainter = std::function<bool(HDC printer, size_t sheet)>;
// Runs a print job of that many sheets through the "Printing" dialog and
// the abort procedure. False when it could not start or failed (its
// message shown: 4037 when the document's file cannot be made, 4035 when a
// sheet fails) or was cancelled (no file is left then).
bool runPrintJob(size_t sheets, const SheetPainter& paint);

// The date and time of the job running (or of the last one), as the
// reader's international settings write them.
struct JobStamp {
  std::string date, time;
};
const JobStamp& jobStamp();
// Takes the date and time for the job about to run (or the preview).
void stampJob();

int twipsToPixels(int twips, int dpi);
// The part of the sheet that the page or report takes, in printer pixels:
// the printable area, less the margins given (page units) when asked, less
// the bands of the header and footer.
struct Margins {
  int left = 0, right = 0, top = 0, bottom = 0;  // page units
};
RECT sheetArea(const Margins* margins);

// Installs the print built-ins of scripts, and the printing system
// properties (print_props.cpp).
void installPrintCommands();
void installPrintProperties();
// The defaults of PrintSetup (the setup dialog) and PrintPages (every page
// of the book); false for any other message.
bool printRunDefault(WORD number);

}  // namespace ql::reader

extern "C" {

BOOL CHANGEPRINTERDIALOGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL ABORTDIALOGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PRINTABORTPROC(HDC printer, int code);

}  // extern "C"
