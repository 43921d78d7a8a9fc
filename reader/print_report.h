// Reports: the texts of chosen record fields of the pages of the current
// background, printed in columns (a row a page, a column a field) or in
// groups (each page's fields together, one to four groups across the
// sheet), with the field names as labels on request, through the print
// job of the printer. The settings are kept for the reader's life.
//
// Invariants: the print list holds record fields of the background shown
// when the report was chosen, by id number, in print order; a report
// prints nothing when the list is empty or its range takes no page.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"
#include "reader/print_sheets.h"
#include "reader/printer.h"

namespace ql::reader {

// What a job prints: pages, or a report in columns or in groups.
enum class PrintKind : WORD { Pages = 1, Columns = 2, Groups = 3 };

struct ReportSettings {
  PrintKind kind = PrintKind::Columns;
  int groupsAcross = 1;                   // 1 to 4
  PageRange range = PageRange::Background;  // ThisPage, Background or Where
  std::vector<DWORD> fields;              // record fields' id numbers, in print order
  bool customMargins = false;             // else the printer's
  int marginLeft = 720, marginRight = 720, marginTop = 720, marginBottom = 720;  // page units
  bool fieldNames = false;                // the names as labels
  bool clipText = false;                  // each row one line high
  int gutterWidth = 144, gutterHeight = 72;  // between columns and rows, page units
  std::vector<int> fieldWidths;           // page units, by print list place; none: the fields' own
  int labelWidth = 0;                     // page units; 0: the widest name
  int groupHeight = 0;                    // page units, gutter included; 0: a line a field
};
ReportSettings& reportSettings();
PrintKind& printKind();

constexpr int kMostGroupsAcross = 4;

// A record field of the background shown.
struct ReportField {
  DWORD id = 0;
  RECT bounds{};
  std::string name;
};
std::vector<ReportField> reportFields(VIEWERREC* viewer);
// The print list's fields among those of the background: each one's place
// in `all` and the width it prints at (page units), in print order. A field
// of the list that the background no longer has is left out.
struct ChosenField {
  size_t index = 0;
  int widthTwips = 0;
};
std::vector<ChosenField> chosenFields(const std::vector<ReportField>& all, const ReportSettings& settings);
// The texts of those record fields of the background shown on the page
// shown, in their order (empty for one the background does not have).
std::vector<std::string> recordFieldTexts(const std::vector<DWORD>& ids);

// The report's table: for each page of the range, the texts of the print
// list's fields, read page by page. Empty when nothing is to print (4034
// shown for a condition that no page meets).
std::vector<std::vector<std::string>> reportRows(VIEWERREC* viewer, const ReportSettings& settings);
// The report's sheets (null when nothing is to print), and its printing;
// false when nothing printed or the job failed.
std::unique_ptr<SheetSource> reportSheets(VIEWERREC* viewer);
bool printReport();

}  // namespace ql::reader
