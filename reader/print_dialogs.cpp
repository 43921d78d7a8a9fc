// Print Pages (725) and Print Page Options (782), and what the option
// dialogs share: the margins shown with three decimals in the chosen unit,
// the units combo, and the device line.
#include "reader/print_dialogs.h"

#include <cstdlib>

#include "reader/print_headfoot.h"
#include "reader/print_preview.h"
#include "reader/print_report.h"
#include "reader/printer.h"
#include "reader/shell.h"
#include "reader/textdlg.h"

namespace ql::reader {
namespace {

constexpr WORD kDlgPrintPages = 725, kDlgPrintOptions = 782;
constexpr WORD kMsgBadNumber = 4010;
constexpr WORD kStrJoin = 5500;
constexpr int kIdDevice = 2720, kIdArrangement = 2721, kIdFrom = 2705, kIdTo = 2706, kIdWhere = 2613,
              kIdOptions = 2620, kIdHeader = 2621, kIdFooter = 2622, kIdSetup = 2718;
// The five range buttons need consecutive numbers with kIdThisPage lowest and kIdAll highest:
// showRange gives those two to CheckRadioButton as the ends of the group it clears.
constexpr int kIdThisPage = 2700, kIdWhereRange = 2701, kIdBackground = 2702, kIdFromTo = 2703, kIdAll = 2704;
// kIdActual to kIdFitCustom is likewise one unbroken radio group, cleared as a whole by
// initPrintOptions.
constexpr int kIdActual = 2750, kIdFitPrinter = 2751, kIdFitCustom = 2752, kIdBitmap = 2757, kIdBorders = 2758;
// Left, right, top, bottom: the value arrays in showMarginEdits and readMarginEdits and
// g_shownMargins use the same order, so a change here must be made in all of them.
constexpr int kIdMargins[] = {2753, 2754, 2755, 2756};
constexpr int kIdUnits = 2761;
constexpr char kDevicePrefix[] = "Device: ";
// Thousandths of a unit in a page unit: inches 100/144, centimetres 254/144
// (1440 page units are an inch, 1000 thousandths).
constexpr long kPerInch = 100, kPerCentimetre = 254, kPageUnitsPer = 144;

struct RangeButton {
  int id;
  PageRange range;
};
constexpr RangeButton kRangeButtons[] = {{kIdAll, PageRange::All},
                                         {kIdBackground, PageRange::Background},
                                         {kIdThisPage, PageRange::ThisPage},
                                         {kIdFromTo, PageRange::FromTo},
                                         {kIdWhereRange, PageRange::Where}};

const char* const kArrangementNames[] = {"1 page per sheet", "2 pages per sheet", "4 pages per sheet"};
static_assert(std::size(kArrangementNames) == std::size(kArrangements));
// The position is the meaning: fillUnits and unitsAreCentimetres take entry 1 for centimetres.
const char* const kUnitNames[] = {"inches", "centimeters"};

struct ScalingButton {
  int id;
  Scaling scaling;
};
constexpr ScalingButton kScalingButtons[] = {
    {kIdActual, Scaling::ActualSize}, {kIdFitPrinter, Scaling::FitPrinterMargins}, {kIdFitCustom, Scaling::FitCustomMargins}};

void showRange(HWND d, PageRange range) {
  for (const RangeButton& b : kRangeButtons)
    if (b.range == range) CheckRadioButton(d, kIdThisPage, kIdAll, b.id);
}

// With no button checked the answer is All.
PageRange checkedRange(HWND d) {
  for (const RangeButton& b : kRangeButtons)
    if (IsDlgButtonChecked(d, b.id)) return b.range;
  return PageRange::All;
}

void initPrintPages(HWND d) {
  const PrintSettings& p = printSettings();
  SetDlgItemText(d, kIdDevice, deviceText().c_str());
  for (const char* name : kArrangementNames) addItemText(d, kIdArrangement, LB_ADDSTRING, name);
  SendDlgItemMessage(d, kIdArrangement, LB_SETCURSEL, static_cast<WPARAM>(p.arrangement), 0);
  SetDlgItemInt(d, kIdFrom, static_cast<UINT>(p.from), FALSE);
  SetDlgItemInt(d, kIdTo, static_cast<UINT>(p.to), FALSE);
  // The limit matches the buffer of dialogItemText, so a typed condition is never cut when it is
  // read back.
  SendDlgItemMessage(d, kIdWhere, EM_LIMITTEXT, kWhereChars, 0);
  SetDlgItemText(d, kIdWhere, p.where.c_str());
  // A condition kept from before chooses the pages it takes.
  showRange(d, p.where.empty() ? p.range : PageRange::Where);
}

// A number of a from/to edit; false after 4010 with the focus there.
bool readPageNumber(HWND d, int id, int* out) {
  BOOL ok = FALSE;
  const UINT n = GetDlgItemInt(d, id, &ok, FALSE);
  // GetDlgItemInt reports failure for an empty or non-numeric edit, and 0 is refused because the
  // user counts pages from 1.
  if (!ok || n < 1) {
    APPMESSAGEBOX(kMsgBadNumber, MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(d, id));
    return false;
  }
  *out = static_cast<int>(n);
  return true;
}

// Print or Preview: the choices are checked, then kept.
bool acceptPrintPages(HWND d) {
  // The copy is taken now, not when the dialog opens, so that choices the options dialog stored
  // meanwhile are not overwritten. A failed check below returns before the copy is stored and
  // leaves the settings as they were.
  PrintSettings next = printSettings();
  next.range = checkedRange(d);
  // The edits are read only for a from/to range; otherwise the earlier numbers stay. The second
  // edit is not read once the first has failed, so the user gets one message at a time.
  if (next.range == PageRange::FromTo && (!readPageNumber(d, kIdFrom, &next.from) || !readPageNumber(d, kIdTo, &next.to)))
    return false;
  // Equal numbers pass: 5 to 5 is one page, while 7 to 3 is refused.
  if (next.range == PageRange::FromTo && next.from > next.to) {
    // A range that holds no page: said, not printed as nothing.
    APPMESSAGEBOX(kMsgBadNumber, MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(d, kIdTo));
    return false;
  }
  // The text is kept whichever range is checked, but it has to compile only when it chooses the
  // pages.
  next.where = dialogItemText(d, kIdWhere);
  if (next.range == PageRange::Where && !conditionCompiles(next.where)) {
    SetFocus(GetDlgItem(d, kIdWhere));
    return false;
  }
  const LRESULT a = SendDlgItemMessage(d, kIdArrangement, LB_GETCURSEL, 0, 0);
  // A list box without a selection answers -1, which keeps the earlier arrangement.
  if (a >= 0 && a < static_cast<LRESULT>(std::size(kArrangements))) next.arrangement = static_cast<int>(a);
  printSettings() = next;
  return true;
}

void initPrintOptions(HWND d) {
  const PrintSettings& p = printSettings();
  for (const ScalingButton& b : kScalingButtons)
    if (b.scaling == p.scaling) CheckRadioButton(d, kIdActual, kIdFitCustom, b.id);
  // This also records the shown margins and their unit, which reading the edits and changing the
  // unit rely on.
  showMarginEdits(d, Margins{p.marginLeft, p.marginRight, p.marginTop, p.marginBottom}, p.centimetres);
  enableMarginEdits(d, p.scaling == Scaling::FitCustomMargins);
  CheckDlgButton(d, kIdBitmap, p.asBitmap ? 1 : 0);
  CheckDlgButton(d, kIdBorders, p.borders ? 1 : 0);
  fillUnits(d, p.centimetres);
}


bool acceptPrintOptions(HWND d) {
  PrintSettings next = printSettings();
  next.centimetres = unitsAreCentimetres(d);
  Margins m;
  // The edits hold text in the unit the combo shows, because marginUnitsChanged rewrites them at
  // each change of unit. The margins go into a local first, so a bad edit leaves nothing half
  // stored.
  if (!readMarginEdits(d, next.centimetres, &m)) return false;
  next.marginLeft = m.left, next.marginRight = m.right, next.marginTop = m.top, next.marginBottom = m.bottom;
  for (const ScalingButton& b : kScalingButtons)
    if (IsDlgButtonChecked(d, b.id)) next.scaling = b.scaling;
  next.asBitmap = IsDlgButtonChecked(d, kIdBitmap) != 0;
  next.borders = IsDlgButtonChecked(d, kIdBorders) != 0;
  printSettings() = next;
  return true;
}

}  // namespace

int pagesPerSheet(const PrintSettings& settings) {
  const int i = settings.arrangement;
  // An arrangement outside the table counts as one page per sheet.
  return i >= 0 && i < static_cast<int>(std::size(kArrangements)) ? kArrangements[i] : 1;
}

std::string marginText(int pageUnits, bool centimetres) {
  const long per = centimetres ? kPerCentimetre : kPerInch;
  // Multiplying before dividing keeps the precision, and the rest is cut off, not rounded. 1440
  // units give 1440 * 100 / 144 = 1000, shown as "1.000", or 2540 in centimetres, shown as
  // "2.540"; 100 units give 69, shown as "0.069". The sign is taken off here and put back by the
  // format, since -72 units (50 thousandths) would otherwise lose it in the whole part or repeat
  // it in the decimals.
  const long thousandths = std::labs(static_cast<long>(pageUnits)) * per / kPageUnitsPer;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%ld.%03ld", pageUnits < 0 ? "-" : "", thousandths / 1000, thousandths % 1000);
  return buf;
}

// The unit the margins are shown in while the dialog runs, and the margins
// shown (page units): an edit still holding its shown text gives its margin
// back exactly, as the text rounds it.
bool g_shownInCentimetres = false;
int g_shownMargins[4] = {};

// The margin an edit stands for: the shown one while its text is unchanged.
long marginOfEdit(HWND d, size_t i, bool centimetres) {
  const std::string text = dialogItemText(d, kIdMargins[i]);
  // `centimetres` must be the unit the text was written in, or an untouched edit would not match.
  // 100 units show as "0.069" inches, which is only 99.36 units when read as a number, so the
  // comparison is what keeps repeated openings from shrinking a margin.
  if (text == marginText(g_shownMargins[i], centimetres)) return g_shownMargins[i];
  return readLength(text, centimetres, '.');
}

void showMarginEdits(HWND d, const Margins& m, bool centimetres) {
  const int values[] = {m.left, m.right, m.top, m.bottom};
  for (size_t i = 0; i < std::size(kIdMargins); ++i) {
    SetDlgItemText(d, kIdMargins[i], marginText(values[i], centimetres).c_str());
    g_shownMargins[i] = values[i];
  }
  g_shownInCentimetres = centimetres;
}

// Stops at the first edit that gives a negative value, with the focus there; fields before it are
// already written, so `out` is usable only after true.
bool readMarginEdits(HWND d, bool centimetres, Margins* out) {
  int* fields[] = {&out->left, &out->right, &out->top, &out->bottom};
  for (size_t i = 0; i < std::size(kIdMargins); ++i) {
    const long v = marginOfEdit(d, i, centimetres);
    if (v < 0) {
      APPMESSAGEBOX(kMsgBadNumber, MB_ICONEXCLAMATION);
      SetFocus(GetDlgItem(d, kIdMargins[i]));
      return false;
    }
    *fields[i] = static_cast<int>(v);
  }
  return true;
}

void enableMarginEdits(HWND d, bool on) {
  for (int id : kIdMargins) EnableWindow(GetDlgItem(d, id), on ? TRUE : FALSE);
}

void fillUnits(HWND d, bool centimetres) {
  for (const char* u : kUnitNames) addItemText(d, kIdUnits, CB_ADDSTRING, u);
  SendDlgItemMessage(d, kIdUnits, CB_SETCURSEL, centimetres ? 1 : 0, 0);
}

// No selection (-1) counts as inches.
bool unitsAreCentimetres(HWND d) { return SendDlgItemMessage(d, kIdUnits, CB_GETCURSEL, 0, 0) == 1; }

// The combo already holds the new unit while the edits still hold text in the old one. Each margin
// is read in the old unit and rewritten in the new: an untouched 1440 goes from "1.000" to
// "2.540".
void marginUnitsChanged(HWND d) {
  const bool to = unitsAreCentimetres(d);
  for (size_t i = 0; i < std::size(kIdMargins); ++i) {
    const long v = marginOfEdit(d, i, g_shownInCentimetres);
    // No message here: the text stays as typed and is judged when the dialog is accepted.
    if (v < 0) continue;
    g_shownMargins[i] = static_cast<int>(v);
    SetDlgItemText(d, kIdMargins[i], marginText(g_shownMargins[i], to).c_str());
  }
  // Set only after the loop, which needs the old unit for all four edits.
  g_shownInCentimetres = to;
}

std::string dialogItemText(HWND d, int id) {
  char buf[kWhereChars + 1] = {};
  GetDlgItemText(d, id, buf, sizeof buf);
  return buf;
}

LRESULT addItemText(HWND d, int id, UINT msg, const std::string& text) {
  const LPARAM token = PlatformLParamFromPtr(text.c_str());
  const LRESULT r = SendDlgItemMessage(d, id, msg, 0, token);
  // The token is released after the send, which returns only when the control has handled the
  // message.
  PlatformReleaseLParam(token);
  return r;
}

std::string deviceText() {
  char join[32] = {};
  APPLOADSTRING(kStrJoin, join, sizeof join);
  const DeviceLine line = currentDeviceLine();
  return kDevicePrefix + line.device + join + line.port;
}

int runReaderDialog(WORD id, HWND owner, DLGPROC proc) {
  Shell& s = shell();
  // The result is the value given to EndDialog; without an owner the main window is used.
  return DialogBox(s.hInstApp, MAKEINTRESOURCE(id), owner ? owner : s.hwndMain, proc);
}

int runPrintPagesDialog(HWND owner) { return runReaderDialog(kDlgPrintPages, owner, PRINTPAGEDIALOGPROC); }
int runPrintOptionsDialog(HWND owner) { return runReaderDialog(kDlgPrintOptions, owner, PRINTOPTIONSDIALOGPROC); }

// Handles the controls the print dialogs have in common and answers whether `id` was one of them.
// `deviceId` names the calling dialog's own device line, rewritten after the setup because the
// printer may have changed.
bool sharedPrintCommand(HWND d, int id, WORD code, int deviceId) {
  switch (id) {
    case kIdHeader: runHeadFootDialog(d, HeadFoot::Header); return true;
    case kIdFooter: runHeadFootDialog(d, HeadFoot::Footer); return true;
    case kIdSetup:
      runPrintSetup();
      SetDlgItemText(d, deviceId, deviceText().c_str());
      return true;
    case kIdWhere:
      // Typing a condition chooses its button, but emptying the edit leaves the range alone.
      // CheckRadioButton sends no click, so the case below does not run and select the text under
      // the user's typing.
      if (code == EN_CHANGE && !dialogItemText(d, kIdWhere).empty()) showRange(d, PageRange::Where);
      return true;
    case kIdWhereRange:
      SetFocus(GetDlgItem(d, kIdWhere));
      // Start 0 and end 0xFFFF, packed in one LPARAM, select the whole text.
      SendDlgItemMessage(d, kIdWhere, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
      return true;
    default: return false;
  }
}

// Runs an options dialog whose contents come from `init` and `accept`. When `accept` returns false
// the dialog stays open; it ends with 1 for OK and 0 for Cancel.
BOOL optionsDialog(HWND d, UINT message, WPARAM wParam, LPARAM lParam, void (*init)(HWND), bool (*accept)(HWND)) {
  switch (message) {
    case WM_INITDIALOG: init(d); return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kIdActual:
        case kIdFitPrinter:
        case kIdFitCustom: enableMarginEdits(d, IsDlgButtonChecked(d, kIdFitCustom) != 0); return TRUE;
        case kIdUnits:
          // The notification code is in the high word of lParam, the control's id in wParam.
          if (HIWORD(lParam) == CBN_SELCHANGE) marginUnitsChanged(d);
          return TRUE;
        case IDOK:
          if (accept(d)) EndDialog(d, 1);
          return TRUE;
        case IDCANCEL: EndDialog(d, 0); return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

// Any result but Preview and Print, such as Cancel, does nothing.
void printOrPreview(int result) {
  if (result == kDlgResultPreview) {
    openPreview();
  } else if (result == kDlgResultPrint) {
    closePreview();
    if (printKind() == PrintKind::Pages) printPages(pagesOfRange(printSettings()));
    else printReport();
  }
}

void printPagesCommand() {
  // Set before the dialog runs, since printOrPreview reads the kind to choose between pages and
  // report.
  printKind() = PrintKind::Pages;
  printOrPreview(runPrintPagesDialog(0));
}

}  // namespace ql::reader

using namespace ql::reader;

extern "C" {

BOOL PRINTPAGEDIALOGPROC(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: initPrintPages(d); return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
        case kDlgResultPreview:
          // The button's id becomes the dialog's result, so printOrPreview recognises Print only
          // while kDlgResultPrint equals IDOK.
          if (acceptPrintPages(d)) EndDialog(d, LOWORD(wParam));
          return TRUE;
        case IDCANCEL: EndDialog(d, kDlgResultCancel); return TRUE;
        // The options dialog stores its own choices on OK, so cancelling Print Pages afterwards
        // does not take them back.
        case kIdOptions: runPrintOptionsDialog(d); return TRUE;
        default: return sharedPrintCommand(d, LOWORD(wParam), HIWORD(lParam), kIdDevice) ? TRUE : FALSE;
      }
    default: return FALSE;
  }
}

BOOL PRINTOPTIONSDIALOGPROC(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
  return optionsDialog(d, message, wParam, lParam, initPrintOptions, acceptPrintOptions);
}

}  // extern "C"
