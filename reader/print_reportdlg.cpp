// Print Report (726), Print Report Options (783) and Define Where (709).
// The report dialog moves the background's record fields between the
// available list and the print list; after every move a list left empty is
// disabled with its button, the other is enabled, and the focus goes to a
// button that still has something to move. Define Where puts a record
// field, an operator and a value together into a condition for the where
// edit of the dialog that opened it.
#include <algorithm>

#include "reader/print_dialogs.h"
#include "reader/print_preview.h"
#include "reader/print_report.h"
#include "reader/printer.h"
#include "reader/shell.h"

namespace ql::reader {
namespace {

constexpr WORD kDlgReport = 726, kDlgReportOptions = 783, kDlgDefineWhere = 709;
constexpr WORD kStrOperators = 5503, kStrReplaceCondition = 5504, kStrConditionStart = 5524;
constexpr WORD kMsgNoMemory = 4014;
// The across buttons must keep consecutive ids, 2607 to 2610: the code loops over them and turns
// an id into a count by subtracting the first, so 2609 means three groups across.
constexpr int kIdAvailable = 2604, kIdPrintList = 2614, kIdAdd = 2616, kIdRemove = 2615, kIdClear = 2617,
              kIdColumns = 2605, kIdGroups = 2606, kIdGroupsBox = 2619, kIdAcross1 = 2607, kIdAcross4 = 2610,
              kIdDefineWhere = 2612, kIdWhere = 2613, kIdDevice = 2715, kIdOptions = 2620;
constexpr int kIdThisPage = 2700, kIdWhereRange = 2701, kIdBackground = 2702;
constexpr int kIdFitPrinter = 2751, kIdFitCustom = 2752, kIdLabels = 2759, kIdClip = 2760;
constexpr int kIdCondition = 3106, kIdFieldNames = 3108, kIdOperators = 3107, kIdValue = 3105, kIdAsText = 3101,
              kIdAsNumber = 3102, kIdAsDate = 3103, kIdAsName = 3104;
constexpr size_t kTextChars = 256;

// The dialog's record fields, and which of them (by index) each list holds.
struct ReportDialog {
  // The lists below hold indexes into this vector, so it must not be reordered or refilled while
  // they are in use.
  std::vector<ReportField> fields;
  // A move takes an index out of one list and puts it in the other. The available list stays in
  // ascending index order, while the order of the printed list is the print order.
  std::vector<size_t> available, printed;
};
ReportDialog g_dlg;

// Entries are added in the order of the indexes, and move() uses a list box position directly as a
// place in the vector. This holds only while the list box shows its entries in the order they were
// added.
void fillList(HWND d, int id, const std::vector<size_t>& which) {
  SendDlgItemMessage(d, id, LB_RESETCONTENT, 0, 0);
  for (size_t i : which) addItemText(d, id, LB_ADDSTRING, g_dlg.fields[i].name);
}

// The lists shown again after a move, with their buttons kept right.
void showLists(HWND d) {
  fillList(d, kIdAvailable, g_dlg.available);
  fillList(d, kIdPrintList, g_dlg.printed);
  const bool any = !g_dlg.available.empty(), chosen = !g_dlg.printed.empty();
  EnableWindow(GetDlgItem(d, kIdAvailable), any);
  EnableWindow(GetDlgItem(d, kIdAdd), any);
  EnableWindow(GetDlgItem(d, kIdPrintList), chosen);
  EnableWindow(GetDlgItem(d, kIdRemove), chosen);
  EnableWindow(GetDlgItem(d, kIdClear), chosen);
  for (int id : {kIdAvailable, kIdPrintList}) {
    // Refilling a list box drops its selection, so the last entry is selected again: with three
    // entries, position 2. A further click on the same button then has something to move.
    const LRESULT n = SendDlgItemMessage(d, id, LB_GETCOUNT, 0, 0);
    if (n > 0 && SendDlgItemMessage(d, id, LB_GETCURSEL, 0, 0) < 0)
      SendDlgItemMessage(d, id, LB_SETCURSEL, static_cast<WPARAM>(n - 1), 0);
  }
  // This comes after the enabling above, so the focus lands on a button that can take it.
  // initReport() turns away a background with no fields, so at least one of the two lists has an
  // entry here.
  SetFocus(GetDlgItem(d, any ? kIdAdd : kIdRemove));
}

// Moves the selected entry of one list to the end of the other.
void move(HWND d, int fromList, std::vector<size_t>* from, std::vector<size_t>* to) {
  // The list box answers a negative number when nothing is selected, and then nothing moves.
  const LRESULT sel = SendDlgItemMessage(d, fromList, LB_GETCURSEL, 0, 0);
  if (sel < 0 || static_cast<size_t>(sel) >= from->size()) return;
  // The index is copied before the erase, which shifts the later entries down.
  to->push_back((*from)[static_cast<size_t>(sel)]);
  from->erase(from->begin() + sel);
  // Removing index 2 from a print list of 2, 1 while 0 and 3 are available gives 0, 3, 2, sorted
  // to 0, 2, 3. A field added to the print list stays at its end instead, since the place there is
  // the user's choice.
  if (fromList == kIdPrintList) std::sort(to->begin(), to->end());  // back in the store's order
  showLists(d);
}

void showStyle(HWND d, PrintKind kind) {
  CheckRadioButton(d, kIdColumns, kIdGroups, kind == PrintKind::Groups ? kIdGroups : kIdColumns);
  const bool groups = kind == PrintKind::Groups;
  EnableWindow(GetDlgItem(d, kIdGroupsBox), groups);
  for (int id = kIdAcross1; id <= kIdAcross4; ++id) EnableWindow(GetDlgItem(d, id), groups);
}

bool initReport(HWND d) {
  const ReportSettings& r = reportSettings();
  g_dlg = ReportDialog{};
  g_dlg.fields = reportFields(ql::reader::currentOrMainViewer());
  // With no record field there is nothing to choose from, and the dialog procedure ends the dialog
  // as cancelled.
  if (g_dlg.fields.empty()) return false;
  // The saved print list, in its order; the other fields are available.
  for (const ChosenField& c : chosenFields(g_dlg.fields, r)) g_dlg.printed.push_back(c.index);
  for (size_t i = 0; i < g_dlg.fields.size(); ++i)
    if (std::find(g_dlg.printed.begin(), g_dlg.printed.end(), i) == g_dlg.printed.end()) g_dlg.available.push_back(i);
  const std::string& where = printSettings().where;
  SendDlgItemMessage(d, kIdWhere, EM_LIMITTEXT, kWhereChars, 0);
  SetDlgItemText(d, kIdWhere, where.c_str());
  showStyle(d, printKind() == PrintKind::Groups ? PrintKind::Groups : PrintKind::Columns);
  // The kept count is clamped to 1 to 4 first, so the id always falls on one of the four buttons;
  // 2 across checks 2608.
  CheckRadioButton(d, kIdAcross1, kIdAcross4, kIdAcross1 + std::clamp(r.groupsAcross, 1, kMostGroupsAcross) - 1);
  SetDlgItemText(d, kIdDevice, deviceText().c_str());
  // A report knows three ranges, so any other kept value shows as the whole background. A
  // condition that is not empty then selects the Where button, whatever range was kept.
  PageRange range = r.range == PageRange::ThisPage || r.range == PageRange::Where ? r.range : PageRange::Background;
  if (!where.empty()) range = PageRange::Where;
  CheckRadioButton(d, kIdThisPage, kIdBackground,
                   range == PageRange::ThisPage ? kIdThisPage : range == PageRange::Where ? kIdWhereRange : kIdBackground);
  showLists(d);
  return true;
}

bool acceptReport(HWND d) {
  const bool where = IsDlgButtonChecked(d, kIdWhereRange) != 0;
  const std::string condition = dialogItemText(d, kIdWhere);
  // The condition is tested before any setting is written, so a refusal leaves the settings as
  // they were and the dialog open. It is tested only when the Where range is checked.
  if (where && !conditionCompiles(condition)) {
    SetFocus(GetDlgItem(d, kIdWhere));
    return false;
  }
  ReportSettings& r = reportSettings();
  r.kind = IsDlgButtonChecked(d, kIdGroups) ? PrintKind::Groups : PrintKind::Columns;
  // The kind is kept in two places: the report's own settings, which the sheets are laid out by,
  // and the kind read when this dialog opens. Both must be set together.
  printKind() = r.kind;
  for (int id = kIdAcross1; id <= kIdAcross4; ++id)
    if (IsDlgButtonChecked(d, id)) r.groupsAcross = id - kIdAcross1 + 1;
  r.range = where ? PageRange::Where : IsDlgButtonChecked(d, kIdThisPage) ? PageRange::ThisPage : PageRange::Background;
  // The condition goes to the general print settings, because reportRows() starts from a copy of
  // those and replaces only the range.
  printSettings().where = condition;
  r.fields.clear();
  // Ids are stored rather than indexes, since the indexes mean something only for the field list
  // read at this opening.
  for (size_t i : g_dlg.printed) r.fields.push_back(g_dlg.fields[i].id);
  return true;
}

void initReportOptions(HWND d) {
  const ReportSettings& r = reportSettings();
  CheckRadioButton(d, kIdFitPrinter, kIdFitCustom, r.customMargins ? kIdFitCustom : kIdFitPrinter);
  showMarginEdits(d, Margins{r.marginLeft, r.marginRight, r.marginTop, r.marginBottom}, printSettings().centimetres);
  enableMarginEdits(d, r.customMargins);
  CheckDlgButton(d, kIdLabels, r.fieldNames ? 1 : 0);
  CheckDlgButton(d, kIdClip, r.clipText ? 1 : 0);
  fillUnits(d, printSettings().centimetres);
}

bool acceptReportOptions(HWND d) {
  const bool cm = unitsAreCentimetres(d);
  // Margins are read in the unit chosen in the dialog. If they cannot be read, the function leaves
  // before any setting, the unit included, is changed.
  Margins m;
  if (!readMarginEdits(d, cm, &m)) return false;
  ReportSettings& r = reportSettings();
  r.marginLeft = m.left, r.marginRight = m.right, r.marginTop = m.top, r.marginBottom = m.bottom;
  r.customMargins = IsDlgButtonChecked(d, kIdFitCustom) != 0;
  r.fieldNames = IsDlgButtonChecked(d, kIdLabels) != 0;
  r.clipText = IsDlgButtonChecked(d, kIdClip) != 0;
  printSettings().centimetres = cm;
  return true;
}

// ---- Define Where -------------------------------------------------------------------

std::vector<std::string> g_operators;

// The buffer starts zeroed, so a load that writes nothing gives an empty string; initDefineWhere()
// takes that as failure.
std::string loadString(WORD id) {
  char buf[kTextChars + 1] = {};
  APPLOADSTRING(id, buf, sizeof buf);
  return buf;
}

std::string selectedText(HWND d, int id) {
  const LRESULT sel = SendDlgItemMessage(d, id, LB_GETCURSEL, 0, 0);
  if (sel < 0) return {};
  char buf[kTextChars + 1] = {};
  // The token stands for the buffer in the message parameter. It is released only after the send,
  // while the buffer is still alive.
  const LPARAM token = PlatformLParamFromPtr(buf);
  SendDlgItemMessage(d, id, LB_GETTEXT, static_cast<WPARAM>(sel), token);
  PlatformReleaseLParam(token);
  return buf;
}

}  // namespace

// The value is quoted unless it is a number or already starts with a quote: 42 stays 42 as a
// number and becomes "42" otherwise. A blank value becomes an empty pair of quotes even as a
// number, and testing for blank first also keeps front() off an empty string.
std::string conditionText(const std::string& field, const std::string& op, const std::string& value, bool asNumber) {
  std::string v = value;
  const bool blank = v.find_first_not_of(" \t") == std::string::npos;
  if (blank) v = "\"\"";
  else if (!asNumber && v.front() != '"') v = "\"" + v + "\"";
  return loadString(kStrConditionStart) + "\"" + field + "\" " + op + " " + v;
}

namespace {

// The whole condition is built anew from the selections and replaces whatever the condition item
// held.
void rebuildCondition(HWND d) {
  const std::string field = selectedText(d, kIdFieldNames), op = selectedText(d, kIdOperators);
  const std::string text = conditionText(field, op, dialogItemText(d, kIdValue), IsDlgButtonChecked(d, kIdAsNumber) != 0);
  SetDlgItemText(d, kIdCondition, text.c_str());
}

bool initDefineWhere(HWND d) {
  g_operators.clear();
  const std::string ops = loadString(kStrOperators);
  g_operators = commaItems(ops);
  if (ops.empty()) {
    APPMESSAGEBOX(kMsgNoMemory, MB_ICONEXCLAMATION);
    return false;
  }
  for (const ReportField& f : reportFields(ql::reader::currentOrMainViewer())) addItemText(d, kIdFieldNames, LB_ADDSTRING, f.name);
  for (const std::string& op : g_operators) addItemText(d, kIdOperators, LB_ADDSTRING, op);
  // The first field and operator are selected before the condition is built, because
  // selectedText() gives an empty string without a selection.
  SendDlgItemMessage(d, kIdFieldNames, LB_SETCURSEL, 0, 0);
  SendDlgItemMessage(d, kIdOperators, LB_SETCURSEL, 0, 0);
  CheckRadioButton(d, kIdAsText, kIdAsName, kIdAsText);
  SendDlgItemMessage(d, kIdValue, EM_LIMITTEXT, kTextChars, 0);
  rebuildCondition(d);
  return true;
}

bool acceptDefineWhere(HWND d) {
  const std::string condition = dialogItemText(d, kIdCondition);
  if (!conditionCompiles(condition)) return false;
  // The result is handed back through the owner's where item, so the owner must be a dialog that
  // has one, as the report dialog does.
  HWND parent = GetParent(d);
  const std::string old = dialogItemText(parent, kIdWhere);
  // The question is asked only when a different condition would be lost. Any answer but Yes leaves
  // both dialogs as they are.
  if (!old.empty() && old != condition) {
    const std::string ask = loadString(kStrReplaceCondition);
    char text[kTextChars * 2 + 64] = {};
    // The loaded text serves as the format, with the old condition as its one argument; a question
    // too long for the buffer is cut.
    std::snprintf(text, sizeof text, ask.c_str(), old.c_str());
    if (APPMESSAGEBOXTEXT(text, MB_YESNO | MB_ICONQUESTION, FALSE) != IDYES) return false;
  }
  SetDlgItemText(parent, kIdWhere, condition.c_str());
  return true;
}

}  // namespace

int runPrintReportDialog(HWND owner) { return runReaderDialog(kDlgReport, owner, PRINTREPORTDIALOGPROC); }
int runReportOptionsDialog(HWND owner) { return runReaderDialog(kDlgReportOptions, owner, REPORTOPTIONSDIALOGPROC); }
int runDefineWhereDialog(HWND owner) { return runReaderDialog(kDlgDefineWhere, owner, CONDITIONDIALOGPROC); }

void printReportCommand() { printOrPreview(runPrintReportDialog(0)); }

}  // namespace ql::reader

using namespace ql::reader;

extern "C" {

BOOL PRINTREPORTDIALOGPROC(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // FALSE tells the dialog manager to leave the focus where showLists() put it.
      if (!initReport(d)) EndDialog(d, kDlgResultCancel);
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kIdAdd: move(d, kIdAvailable, &g_dlg.available, &g_dlg.printed); return TRUE;
        case kIdRemove: move(d, kIdPrintList, &g_dlg.printed, &g_dlg.available); return TRUE;
        case kIdClear:
          g_dlg.available.insert(g_dlg.available.end(), g_dlg.printed.begin(), g_dlg.printed.end());
          std::sort(g_dlg.available.begin(), g_dlg.available.end());
          g_dlg.printed.clear();
          showLists(d);
          return TRUE;
        case kIdAvailable:
          // The notification code is taken from the high word of lParam, the 16-bit Windows layout
          // of WM_COMMAND, not from wParam as in Win32.
          if (HIWORD(lParam) == LBN_DBLCLK) move(d, kIdAvailable, &g_dlg.available, &g_dlg.printed);
          return TRUE;
        case kIdPrintList:
          if (HIWORD(lParam) == LBN_DBLCLK) move(d, kIdPrintList, &g_dlg.printed, &g_dlg.available);
          return TRUE;
        case kIdColumns: showStyle(d, PrintKind::Columns); return TRUE;
        case kIdGroups: showStyle(d, PrintKind::Groups); return TRUE;
        case kIdDefineWhere:
          // By now the condition is already in the where item, so only the range button remains to
          // be set.
          if (runDefineWhereDialog(d) == 1) CheckRadioButton(d, kIdThisPage, kIdBackground, kIdWhereRange);
          return TRUE;
        // The options are stored as soon as their own dialog accepts them, so cancelling the
        // report dialog later does not take them back.
        case kIdOptions: runReportOptionsDialog(d); return TRUE;
        case IDOK:
        case kDlgResultPreview:
          // The id of the button becomes the dialog's result, which is how printReportCommand()
          // passes on whether to print or preview.
          if (acceptReport(d)) EndDialog(d, LOWORD(wParam));
          return TRUE;
        case IDCANCEL:
          g_dlg = ReportDialog{};
          EndDialog(d, kDlgResultCancel);
          return TRUE;
        default: return sharedPrintCommand(d, LOWORD(wParam), HIWORD(lParam), kIdDevice) ? TRUE : FALSE;
      }
    default: return FALSE;
  }
}

BOOL REPORTOPTIONSDIALOGPROC(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
  return optionsDialog(d, message, wParam, lParam, initReportOptions, acceptReportOptions);
}

BOOL CONDITIONDIALOGPROC(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      if (!initDefineWhere(d)) EndDialog(d, 0);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kIdFieldNames:
        case kIdOperators:
          if (HIWORD(lParam) == LBN_SELCHANGE) rebuildCondition(d);
          return TRUE;
        case kIdValue:
          if (HIWORD(lParam) == EN_CHANGE) rebuildCondition(d);
          return TRUE;
        case kIdAsText:
        case kIdAsNumber:
        case kIdAsDate:
        // Only the number button changes the condition's form; text, date and name all give a
        // quoted value.
        case kIdAsName: rebuildCondition(d); return TRUE;
        case IDOK:
          if (acceptDefineWhere(d)) EndDialog(d, 1);
          return TRUE;
        case IDCANCEL: EndDialog(d, 0); return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

}  // extern "C"
