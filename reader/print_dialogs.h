// The print dialogs: Print Pages (725) with its Print Page Options (782),
// Print Report (726) with its Print Report Options (783), and Define Where
// (709), which builds the page condition both print dialogs share. Each
// runs modally over the reader's main window and keeps what it was given
// in the print settings only when it ends with OK, Print or Preview.
#pragma once

#include <string>

#include "platform/types.h"
#include "platform/user.h"
#include "reader/printer.h"

namespace ql::reader {

// What the two print dialogs end with.
constexpr int kDlgResultCancel = 0, kDlgResultPrint = 1, kDlgResultPreview = 2611;

int runPrintPagesDialog(HWND owner);
int runPrintOptionsDialog(HWND owner);
int runPrintReportDialog(HWND owner);
int runReportOptionsDialog(HWND owner);
// Define Where over the dialog that holds the where edit (2613); 1 when it
// wrote a condition there.
int runDefineWhereDialog(HWND owner);

// A margin as the dialogs show it: thousandths of the unit with three
// decimals ("1.000", "-0.250").
std::string marginText(int pageUnits, bool centimetres);

// The margin edits (2753 left, 2754 right, 2755 top, 2756 bottom) and the
// units combo (2761) that both option dialogs hold.
void showMarginEdits(HWND dialog, const Margins& m, bool centimetres);
// False after 4010 with the focus in the first edit that holds no length.
bool readMarginEdits(HWND dialog, bool centimetres, Margins* out);
void enableMarginEdits(HWND dialog, bool on);
void fillUnits(HWND dialog, bool centimetres);
bool unitsAreCentimetres(HWND dialog);
// The units combo changed: the shown margins are written again in its unit.
void marginUnitsChanged(HWND dialog);

// The condition Define Where builds: the record field's text, the operator
// and the value, quoted unless it is compared as a number or begins with a
// quote (an empty or blank value is a pair of quotes).
std::string conditionText(const std::string& field, const std::string& op, const std::string& value, bool asNumber);

// Runs one of the reader's dialogs modally over `owner` (the main window
// when 0); what it ended with, -1 when it could not be made.
int runReaderDialog(WORD id, HWND owner, DLGPROC proc);

// The commands both print dialogs share: Header, Footer, Setup (the device
// line, control `deviceId`, is shown again after), Pages Where (the focus
// goes into the where edit, its text selected) and the where edit (typing a
// condition chooses Pages Where). True when `id` was one of them.
bool sharedPrintCommand(HWND dialog, int id, WORD code, int deviceId);

// The procedure both option dialogs share: the scaling buttons enable the
// margin edits for custom margins, the units combo converts them, OK keeps
// what `accept` reads (it answers false, with its message shown, to keep
// the dialog open), Cancel drops it.
BOOL optionsDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, void (*init)(HWND),
                   bool (*accept)(HWND));

// The text of one of the dialog's controls.
std::string dialogItemText(HWND dialog, int id);
// Adds a text to a list or combo box (msg LB_ADDSTRING or CB_ADDSTRING);
// the index it took.
LRESULT addItemText(HWND dialog, int id, UINT msg, const std::string& text);
// "Device: " and the current printer, for the dialogs' device line.
std::string deviceText();

// The defaults of the PrintPages and PrintReport messages: the dialog,
// then the job or the preview it asks for.
void printPagesCommand();
void printReportCommand();
// What a print dialog ended with, done: Print closes an open preview and
// prints the print kind with the settings; Preview opens (or rebuilds) the
// preview; anything else does nothing.
void printOrPreview(int result);

}  // namespace ql::reader

extern "C" {

BOOL PRINTPAGEDIALOGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PRINTOPTIONSDIALOGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PRINTREPORTDIALOGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL REPORTOPTIONSDIALOGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CONDITIONDIALOGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // extern "C"
