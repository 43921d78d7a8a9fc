// Sheets: what a print job sends and the preview shows, one sheet at a
// time. Everything on a sheet is laid out in the printer's pixels (its
// printable area, measured on the printer's context); the sheet map puts
// those pixels onto the context drawn into: the printer itself one to one,
// or the preview window scaled down.
//
// Invariants: a source is laid out once for the printer it was laid for;
// painting sheet n of a source never changes what sheet m shows.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/types.h"
#include "reader/printer.h"

namespace ql::reader {

// Sheet pixel (x, y) lands at (originX + x * num / den, originY + y * num / den).
struct SheetMap {
  int originX = 0, originY = 0;
  int num = 1, den = 1;
  int scale(int v) const { return static_cast<int>(static_cast<int64_t>(v) * num / den); }
};
// The map in force: one to one while printing.
SheetMap& sheetMap();
// Saves the context and maps sheet pixels onto it; the SaveDC level.
int beginSheetDrawing(HDC dc);
// Saves the context and maps its own dw x dh pixels (what the store paints
// at the context's resolution) onto a box of sheet pixels; the SaveDC level.
int mapContextOnto(HDC dc, int dw, int dh, const RECT& box);

// The type headers, footers and reports are written in, sized for the
// printer (sheet pixels), and the height of its lines.
HFONT createSheetFont();
int sheetLineHeight();
int sheetTextWidth(const std::string& text);
// The lines of a text, split at CR LF, LF or CR (an empty text is one empty line).
std::vector<std::string> textLines(const std::string& text);
// The items of a comma list, blanks before each item taken off (an empty
// text is one empty item). Printer lines, report lists and the dialogs'
// string resources are all written so.
std::vector<std::string> commaItems(const std::string& text);

// A measure of a layout that the preview lets the user drag: a line across
// the sheet (vertical: at x; else at y, in sheet pixels) that stands `from`
// + the measure's value; the drop gives it a new value (page units, from
// the distance of the mouse to `from`). `index` names it for the status
// bar (4 column gutter, 5 row gutter, 6 field name, 7 group height, 8 field
// width).
struct SheetMeasure {
  unsigned index = 0;
  bool vertical = true;
  int at = 0, from = 0;
  std::function<void(int pageUnits)> set;
};

class SheetSource {
 public:
  virtual ~SheetSource() = default;
  // Lays the content out on sheets of the current printer; the number of
  // sheets (0: nothing to print).
  virtual size_t lay() = 0;
  // Draws sheet n (from 0) into the context under the sheet map.
  virtual bool paint(HDC dc, size_t sheet) = 0;
  // The measures of the laid-out sheets that can be dragged (none for pages).
  virtual std::vector<SheetMeasure> measures() const { return {}; }
};

// The pages (1-based) of the viewer's book, as many a sheet as the
// arrangement says, each at its size or scaled as the settings say; the
// viewer shows its own page again when the source ends.
std::unique_ptr<SheetSource> pageSheets(VIEWERREC* viewer, std::vector<int> pages);

// Lays the source out and prints it as one job (runPrintJob).
bool printSheets(SheetSource& source);
// Prints the pages; false when the job could not start or failed (its
// message shown) or was cancelled.
bool printPages(const std::vector<int>& pages);
// `print all [pages]`: every page of the current viewer's book, as one job.
bool printAllPages();

}  // namespace ql::reader
