// Internals of the dialog library: result codes, the definition text that
// becomes a dialog template, the value list that fills the controls and
// carries their values back, and the table of running dialogs.
//
// Invariants: a parsed value list holds at most kMaxEntries entries, each
// with a name, a kind letter (upper case) and an identifier; the record
// table has kMaxDialogs slots, a slot is free while its owner and dialog
// are both 0 and its `busy` flag is clear.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/commdlg.h"
#include "platform/types.h"

namespace ql::dlglib {

// Codes of the library's results (in the high word of a text result).
constexpr int kCancelled = -1;
constexpr int kNoMemory = -2;
constexpr int kBadArguments = -3;
constexpr int kBadDefinition = -10;
constexpr int kNoRecord = -20;
constexpr int kNotFound = -30;
constexpr int kCommonDialogError = -40;

constexpr size_t kMaxEntries = 100;
constexpr size_t kMaxControls = 100;
constexpr size_t kMaxFields = 1050;
constexpr size_t kMaxDialogs = 10;
constexpr size_t kMaxObjectName = 255;
constexpr size_t kReportBytes = 1025;
constexpr size_t kMaxEditValue = 1000;
constexpr char kEntrySeparator = '\x01';
constexpr char kOwnModule[] = "QL30DLG";  // the library, whose resources hold its dialogs

DWORD textResult(std::string_view text);
DWORD errorResult(int code);
// The text of a NUL-terminated argument, empty for a null pointer.
std::string_view arg(LPCSTR p);

// ---- Definition text ----------------------------------------------------
// Splits at commas outside double quotes; surrounding quotes of a field are
// dropped ("" inside a quoted field stands for one quote).
std::vector<std::string> splitFields(std::string_view text);
// Compiles a definition text into template bytes. 0, or kBadDefinition
// (also for too many fields or an unusable number or class) or
// kBadArguments (empty text).
int buildTemplate(std::string_view definition, std::vector<uint8_t>& out);

// ---- Value list -----------------------------------------------------------
struct Entry {
  std::string name;
  char kind = 0;        // upper-case kind letter, 0 when missing
  int id = 0;
  std::string value;
};
std::vector<Entry> parseValues(std::string_view list);
std::string joinValues(const std::vector<Entry>& entries);
// Index of the entry with that name (case ignored) or identifier, or -1.
int findByName(const std::vector<Entry>& entries, std::string_view name);
int findById(const std::vector<Entry>& entries, int id);

// Items of a CR LF list, and their "&" marks: an item starting with a single
// "&" is marked, "&&" stands for a literal "&".
struct Item {
  std::string text;
  bool marked = false;
};
std::vector<Item> parseItems(std::string_view text);
std::vector<std::string> splitLines(std::string_view text);

// ---- Running dialogs ------------------------------------------------------
struct Record {
  HWND owner = 0;
  HWND host = 0;
  HWND dialog = 0;
  bool busy = false;
  std::vector<Entry> entries;
  std::string object;
  std::string result;   // the result list, built when the dialog ends as OK
  int closer = 0;       // the control that ended the dialog
};
Record* recordOf(HWND dialog);

// Sends an expression to the host window as QLM_EVALUATE with an unsigned
// word result; the word, or 1 when nothing was evaluated.
UINT report(HWND host, const std::string& text);
UINT evaluateMessage();

// The value of one control for the result list.
std::string controlValue(HWND dialog, const Entry& e, int closer);
void fillControl(HWND dialog, Record& rec, const Entry& e);
std::string controlText(HWND control);
// Puts an edit of kind I or E under the key filter of EDITPROC.
void filterEdit(HWND edit, char kind);
// Registers the class QLNDLGBitmap (once).
void registerBitmapClass(HINSTANCE instance);

// ---- Multiple open dialog ---------------------------------------------------
// Puts the request on the library's template MULTIFILEOPEN with the hook
// FOHOOKPROC; false when the library's resources cannot be found.
bool useMultipleOpen(OPENFILENAME& ofn);
// The comma list of the answer: the folder and the names when several came
// back (the folder kept whole), else the one path as it is.
std::string listAnswer(const OPENFILENAME& ofn);

}  // namespace ql::dlglib
