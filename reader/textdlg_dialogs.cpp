// The Character and Paragraph dialogs of the focused field, and the lengths
// the user types in them (inches or centimetres as the reader's measure
// setting says; 1440 page units to the inch).
//
// Character: the system's font dialog, started from the selection's common
// format, listing the current printer's fonts beside the screen's; OK sets the chosen face, size, style and colour on the selection
// (or on what is typed next when nothing is selected), keeping its script.
// Paragraph: dialog 719; OK and Apply set the field's paragraph format; a
// length that cannot be read says so and keeps the dialog open.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/commdlg.h"
#include "platform/profile.h"
#include "platform/user.h"
#include "reader/printer.h"
#include "reader/shell.h"
#include "reader/textdlg.h"
#include "reader/viewer.h"
#include "render/display.h"
#include "render/focus.h"
#include "store/members.h"
#include "store/propids.h"
#include "text/charformat.h"
#include "text/fieldclass.h"
#include "text/paraformat.h"

namespace ql::reader {
namespace {

using namespace ql::text;

// Runs the two modal format dialogs of the focused field and converts the lengths typed in them.
// characterDialog and paragraphDialog put their state where the callbacks look for it (g_char,
// g_para), run the dialog, then clear it. The Paragraph callback applies on both OK and Apply; the
// Character hook applies on Apply only, and OK is applied by characterDialog once ChooseFont has
// returned. Both ways write to the field that has the focus at that moment and then sync the
// screens. Lengths go out through writeLength and come back through readLength, while
// paragraphLimits and mergeParagraph decide how much of the paragraph block may change.
constexpr char kCharacterCaption[] = "Caract\xE8res";
constexpr char kOutOfRange[] = "Ce nombre est en dehors des limites accept\xE9" "es pour cette commande.";
constexpr char kInches[] = "pouces.", kCentimetres[] = "cm.";
constexpr char kClose[] = "Fermer";
constexpr int kMinPoints = 4, kMaxPoints = 1024;
constexpr int kMaxDecimals = 3;
// Typed thousandths are rounded to a multiple of 5: remainders 1 and 2 go down, 3 and 4 go up.
constexpr long kThousandthsPerUnit = 1000, kRoundStep = 5, kRoundUpFrom = 3;
constexpr long kUnitsPerInchNum = 144, kUnitsPerInchDen = 100;   // thousandths of an inch to page units
// An inch is 2540 thousandths of a centimetre, and 2540 * 144 / 254 gives its 1440 page units.
constexpr long kUnitsPerCmNum = 144, kUnitsPerCmDen = 254;       // thousandths of a centimetre
// The most a signed 16-bit word of the paragraph block holds, so the casts in applyParagraph lose
// nothing.
constexpr long kMaxLength = 32767;
constexpr WORD kParaFormatProp = GOPROP_PARAFORMAT;

// Controls of the Paragraph dialog.
enum : int {
  // The ids of each radio group are consecutive and in the order of the values in the flags byte.
  // fillParagraph and applyParagraph compute id = first + value, so renumbering a control changes
  // what is stored.
  kAlignLeft = 2402, kAlignRight = 2403, kAlignCentre = 2404, kAlignJustify = 2405,
  kSpaceSingle = 2407, kSpaceOneHalf = 2408, kSpaceDouble = 2409,
  kTabsLeft = 2411, kTabsDecimal = 2412, kTabSpacing = 2414, kUnitTabs = 2415, kUnitFirst = 2417,
  kLeftIndent = 2419, kRightIndent = 2421, kFirstIndent = 2423, kUnitLeft = 2428, kUnitRight = 2429,
  kApply = 4,
};

WORD clientOf(VIEWERREC* v) { return static_cast<WORD>(v->hClient); }

// The type of the focused object is the word just before its record, hence the read at rec - 2. A
// null viewer, or one without a client window, has no text focus.
bool hasTextFocus(VIEWERREC* v) {
  if (!v || !v->hClient) return false;
  const auto* rec = static_cast<const uint8_t*>(ql::render::focusedObject(clientOf(v)));
  if (!rec) return false;
  const WORD type = ql::load16(rec - 2);
  return type == OBJTYPE_FIELD || type == OBJTYPE_RECORDFIELD;
}

// Only the first character of the setting counts; an empty setting falls back to a point.
char decimalSeparator() {
  char buf[4] = {};
  GetProfileString("intl", "sDecimal", ".", buf, sizeof buf);
  return buf[0] ? buf[0] : '.';
}

// Unit and separator are taken once, when the dialog opens, so that the lengths shown and the
// lengths read back follow the same convention.
struct ParaDialog {
  VIEWERREC* viewer;
  bool metric;
  char decimal;
  bool applied = false;
};

void setLength(HWND d, int id, long units, const ParaDialog& p) {
  SetDlgItemText(d, id, writeLength(units, p.metric, p.decimal).c_str());
}

// Zero is a valid length; only the -1 of readLength is refused. The focus then returns to the
// control at fault, so the user can correct it in place.
bool readLengthOf(HWND d, int id, const ParaDialog& p, long* out) {
  char buf[64] = {};
  GetDlgItemText(d, id, buf, sizeof buf);
  *out = readLength(buf, p.metric, p.decimal);
  if (*out >= 0) return true;
  MessageBox(d, kOutOfRange, "Quillon", MB_OK | MB_ICONEXCLAMATION);
  SetFocus(GetDlgItem(d, id));
  return false;
}

// The limits of the focused field's kind.
ParagraphLimits limitsOf(const ParaDialog& p) {
  CDBSTATUS st = 0;
  const DWORD kind = CDBGETFOCUSPROP(&st, clientOf(p.viewer), GOPROP_FIELDTYPE, 0, 0);
  // When the kind cannot be read, nothing is restricted.
  return st ? ParagraphLimits{} : paragraphLimits(kind);
}

// Loads the controls from the field's paragraph block, then disables those the field's kind does
// not allow. The block starts zeroed, which stands for left-aligned, single spacing and left tabs.
void fillParagraph(HWND d, const ParaDialog& p) {
  BYTE b[kParaFormatSize] = {};
  CDBSTATUS st = 0;
  CDBGETFOCUSPROP(&st, clientOf(p.viewer), kParaFormatProp, reinterpret_cast<OBJARG>(b), sizeof b);
  // Bits 0-1 hold the alignment, bits 2-3 the spacing and 0x10 the decimal tabs. For example 0x16
  // checks 2404 (centre), 2408 (one and a half) and 2412 (decimal tabs).
  const BYTE flags = b[para::kFlags];
  CheckRadioButton(d, kAlignLeft, kAlignJustify, kAlignLeft + (flags & 3));
  CheckRadioButton(d, kSpaceSingle, kSpaceDouble, kSpaceSingle + ((flags >> 2) & 3));
  CheckRadioButton(d, kTabsLeft, kTabsDecimal, (flags & 0x10) ? kTabsDecimal : kTabsLeft);
  setLength(d, kLeftIndent, static_cast<SHORT>(ql::load16(b + para::kLeft)), p);
  setLength(d, kRightIndent, static_cast<SHORT>(ql::load16(b + para::kRight)), p);
  setLength(d, kFirstIndent, static_cast<SHORT>(ql::load16(b + para::kFirst)), p);
  setLength(d, kTabSpacing, ql::load16(b + para::kTabSpacing), p);
  for (int id : {kUnitFirst, kUnitLeft, kUnitRight, kUnitTabs}) SetDlgItemText(d, id, p.metric ? kCentimetres : kInches);
  const ParagraphLimits limits = limitsOf(p);
  EnableWindow(GetDlgItem(d, kAlignRight), limits.right);
  EnableWindow(GetDlgItem(d, kAlignCentre), limits.centre);
  EnableWindow(GetDlgItem(d, kAlignJustify), limits.justify);
  if (limits.alignmentOnly)
    for (int id : {kSpaceSingle, kSpaceOneHalf, kSpaceDouble, kTabsLeft, kTabsDecimal, kTabSpacing, kLeftIndent,
                   kRightIndent, kFirstIndent})
      EnableWindow(GetDlgItem(d, id), FALSE);
}

// False means that a length was refused and the field was not touched: all four are read before
// anything is set. The chain stops at the first bad one, so the user sees one message at a time.
bool applyParagraph(HWND d, ParaDialog& p) {
  long left = 0, right = 0, first = 0, tabs = 0;
  if (!readLengthOf(d, kFirstIndent, p, &first) || !readLengthOf(d, kLeftIndent, p, &left) ||
      !readLengthOf(d, kRightIndent, p, &right) || !readLengthOf(d, kTabSpacing, p, &tabs))
    return false;
  WORD flags = 0;
  // The button's position in its group is the value stored, the reverse of the decoding in
  // fillParagraph.
  for (int k = 0; k < 4; ++k)
    if (IsDlgButtonChecked(d, kAlignLeft + k)) flags = static_cast<WORD>(k);
  for (int k = 0; k < 3; ++k)
    if (IsDlgButtonChecked(d, kSpaceSingle + k)) flags = static_cast<WORD>(flags | (k << 2));
  if (IsDlgButtonChecked(d, kTabsDecimal)) flags |= 0x10;
  BYTE b[kParaFormatSize] = {};
  CDBSTATUS st = 0;
  CDBGETFOCUSPROP(&st, clientOf(p.viewer), kParaFormatProp, reinterpret_cast<OBJARG>(b), sizeof b);  // its last word stays
  // Holds only what the controls say; mergeParagraph then lays it over the current block in b.
  BYTE chosen[kParaFormatSize] = {};
  ql::store16(chosen + para::kLeft, static_cast<WORD>(left));
  ql::store16(chosen + para::kRight, static_cast<WORD>(right));
  ql::store16(chosen + para::kFirst, static_cast<WORD>(first));
  chosen[para::kFlags] = static_cast<BYTE>(flags);
  ql::store16(chosen + para::kTabSpacing, static_cast<WORD>(tabs));
  mergeParagraph(b, chosen, limitsOf(p));
  st = 0;
  CDBSETFOCUSPROP(&st, clientOf(p.viewer), kParaFormatProp, reinterpret_cast<OBJARG>(b), sizeof b);
  CDBSYNCSCREENS(&st, clientOf(p.viewer));
  p.applied = true;
  return true;
}

// Must be set before DialogBox is called, since WM_INITDIALOG arrives before that call returns.
ParaDialog* g_para = nullptr;  // the Paragraph dialog that runs (it is modal)

BOOL paragraphProc(HWND d, UINT msg, WPARAM wParam, LPARAM) {
  ParaDialog* p = g_para;
  switch (msg) {
    case WM_INITDIALOG:
      if (p) fillParagraph(d, *p);
      return TRUE;
    case WM_COMMAND:
      if (!p) return FALSE;
      switch (LOWORD(wParam)) {
        case IDOK:
          // A refused length leaves the dialog open with the user's entries intact.
          if (applyParagraph(d, *p)) EndDialog(d, IDOK);
          return TRUE;
        case kApply:
          if (applyParagraph(d, *p)) {
            // The change is already in the field, so Cancel could no longer take it back. The
            // relabelled button is still IDOK and applies the controls once more before closing.
            SetDlgItemText(d, IDOK, kClose);
            EnableWindow(GetDlgItem(d, IDCANCEL), FALSE);
          }
          return TRUE;
        case IDCANCEL: EndDialog(d, IDCANCEL); return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

constexpr int kTwentiethsPerPoint = 20, kPointsPerInch = 72, kTenthsPerPoint = 10;
constexpr WORD kMsgChooseListedFace = 4022;

// An information context of the current printer, so that the font dialog
// lists its fonts too; 0 (screen fonts only) when none can be made.
HDC printerInformationContext() {
  // The caller owns the context returned and must delete it; characterDialog does so after
  // ChooseFont.
  const DeviceLine d = currentDeviceLine();
  if (d.device.empty() && d.driver.empty()) return 0;
  return CreateIC(d.driver.c_str(), d.device.c_str(), d.port.c_str(), nullptr);
}
constexpr int kApplyButton = 1026;  // psh3 of the font dialog
constexpr WORD kCharacterTemplate = 762;

int pixelsPerInch() {
  HDC screen = GetDC(0);
  const int perInch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(0, screen);
  // 96 stands in when the device reports no resolution, which also keeps the divisions by this
  // value in characterHook from dividing by zero.
  return perInch > 0 ? perInch : 96;
}

// The font chosen, as the selection's format (its script position kept).
bool applyFont(VIEWERREC* v, const LOGFONT& lf, int tenthsOfPoints, COLORREF colour, const std::string& face,
               BYTE bits) {
  // The format descriptor followed by four bytes of colour, the same layout characterDialog reads
  // from FLDPROP_SELFORMAT.
  BYTE out[kDescSize + 4] = {};
  // An empty face keeps the one there was; a face with a quote is none of the list's.
  const std::string chosen = lf.lfFaceName[0] ? std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)) : face;
  if (STRHASQUOTECHAR(chosen.c_str())) {
    APPMESSAGEBOX(kMsgChooseListedFace, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // std::string::copy adds no terminator; the zeroed buffer and the limit of one less than the
  // face's size provide it.
  chosen.copy(reinterpret_cast<char*>(out), kDescFaceSize - 1);
  // Sizes arrive in tenths of a point and are stored in twentieths: 12 points come as 120 and
  // become 240.
  ql::store16(out + kDescSizeAt, static_cast<WORD>(tenthsOfPoints * kTwentiethsPerPoint / kTenthsPerPoint));
  out[34] = lf.lfPitchAndFamily;
  out[35] = lf.lfCharSet;
  // FW_BOLD (700) and heavier count as bold; a semi-bold face of 600 does not.
  constexpr int kBoldWeight = 699;
  // Only the script position comes from `bits`; bold, italic, underline and strikeout are rebuilt
  // from the LOGFONT, so clearing one in the dialog removes it.
  out[kDescStyleAt] = static_cast<BYTE>((bits & kStyleScriptMask) | (lf.lfWeight > kBoldWeight ? kStyleBold : 0) |
                                        (lf.lfItalic ? kStyleItalic : 0) | (lf.lfUnderline ? kStyleUnderline : 0) |
                                        (lf.lfStrikeOut ? kStyleStrikeout : 0));
  ql::store32(out + kDescSize, colour);
  CDBSTATUS st = 0;
  void* field = ql::render::focusedObject(clientOf(v));
  const BOOL ok = field && FLDSETFONTOF(&st, field, out, sizeof out);
  // A status of its own keeps the sync apart from the result, which tells only whether the font
  // was set.
  CDBSTATUS s = 0;
  CDBSYNCSCREENS(&s, clientOf(v));
  return ok;
}

// The Character dialog that runs (it is modal).
struct CharDialog {
  VIEWERREC* viewer = nullptr;
  std::string face;
  BYTE bits = 0;
  COLORREF colour = 0;
  bool applied = false;
};
// Shared by characterDialog and its hook. A viewer in it means that a dialog is running, and
// characterDialog then refuses to open a second one.
CharDialog g_char;

// The script positions of combo 101, in its order, as the style byte's
// values (1 raised, 2 lowered).
constexpr int kScriptCombo = 101;
struct ScriptChoice {
  const char* text;
  BYTE value;
};
// readScript uses the combo's index as an index into this table, so the combo must keep the order
// in which the strings are added and must not sort them.
constexpr ScriptChoice kScripts[] = {{"Normal", 0}, {"Indice", 2}, {"Exposant", 1}};

void fillScripts(HWND d) {
  // A script value that is not in the table leaves the first entry, Normal, selected.
  int current = 0;
  for (int i = 0; i < 3; ++i) {
    const LPARAM token = PlatformLParamFromPtr(kScripts[i].text);
    SendDlgItemMessage(d, kScriptCombo, CB_ADDSTRING, 0, token);
    PlatformReleaseLParam(token);
    if (kScripts[i].value == ((g_char.bits & kStyleScriptMask) >> kStyleScriptShift)) current = i;
  }
  SendDlgItemMessage(d, kScriptCombo, CB_SETCURSEL, static_cast<WPARAM>(current), 0);
}

// The chosen position into the style bits ("Normal" when none is chosen).
void readScript(HWND d) {
  const LRESULT i = SendDlgItemMessage(d, kScriptCombo, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL gives a negative index when nothing is selected.
  const BYTE value = i >= 0 && i < 3 ? kScripts[i].value : 0;
  g_char.bits = static_cast<BYTE>((g_char.bits & ~kStyleScriptMask) | (value << kStyleScriptShift));
}

// Returning 0 lets the font dialog go on with the message; 1 keeps the Apply button's command from
// it.
UINT characterHook(HWND d, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) {
    SetWindowText(d, kCharacterCaption);
    fillScripts(d);
  }
  // The combo has to be read here, because its window is gone by the time ChooseFont returns.
  // characterDialog picks the result up from g_char.bits.
  if (msg == WM_COMMAND && wParam == IDOK) readScript(d);  // the dialog then ends as usual
  if (msg == WM_COMMAND && wParam == kApplyButton && g_char.viewer) {
    readScript(d);
    // Apply: the choice at once; Cancel becomes Close.
    LOGFONT lf{};
    const LPARAM token = PlatformLParamFromPtr(&lf);
    SendMessage(d, WM_CHOOSEFONT_GETLOGFONT, 0, token);
    PlatformReleaseLParam(token);
    // Inverts the conversion in characterDialog, rounding to whole points: at 96 pixels per inch a
    // height of -16 gives (16 * 72 + 48) / 96 = 12. A height that is not negative gives 0, and
    // nothing is applied.
    const int points = lf.lfHeight < 0 ? (-lf.lfHeight * kPointsPerInch + pixelsPerInch() / 2) / pixelsPerInch() : 0;
    if (points && applyFont(g_char.viewer, lf, points * kTenthsPerPoint, g_char.colour, g_char.face, g_char.bits)) {
      g_char.applied = true;
      SetDlgItemText(d, IDCANCEL, kClose);
    }
    return 1;
  }
  return 0;
}

}  // namespace

// Kinds not named here keep the defaults, with every choice allowed.
ParagraphLimits paragraphLimits(DWORD fieldType) {
  constexpr DWORD kNoWrap = 1903, kSingleLineWrap = 1904, kSingleSelect = 1905, kMultiSelect = 1906;
  ParagraphLimits l;
  const bool list = fieldType == kSingleSelect || fieldType == kMultiSelect;
  if (fieldType == kNoWrap || list) l.right = l.centre = l.justify = false;
  if (fieldType == kSingleLineWrap) l.justify = false;
  l.alignmentOnly = list;
  return l;
}

void mergeParagraph(BYTE* old, const BYTE* chosen, const ParagraphLimits& limits) {
  constexpr BYTE kAlignBits = 0x03;
  BYTE align = chosen[para::kFlags] & kAlignBits;
  const bool allowed = align == 0 || (align == 1 && limits.right) || (align == 2 && limits.centre) ||
                       (align == 3 && limits.justify);
  // A forbidden alignment becomes left. For a one-line field, chosen flags of 0x17 (justified) are
  // stored as 0x14, with spacing and tabs kept.
  if (!allowed) align = 0;
  if (limits.alignmentOnly) {
    // Only the two alignment bits change; the rest of the block stays as the field had it.
    old[para::kFlags] = static_cast<BYTE>((old[para::kFlags] & ~kAlignBits) | align);
    return;
  }
  std::memcpy(old, chosen, para::kExtra);  // all but the last word
  old[para::kFlags] = static_cast<BYTE>((chosen[para::kFlags] & ~kAlignBits) | align);
}

// Empty text counts as 0. Apart from a leading plus sign, only digits and one decimal separator
// are accepted, so blanks, a minus sign or a unit name give -1.
long readLength(const std::string& text, bool centimetres, char decimal) {
  size_t i = 0;
  if (text.empty()) return 0;
  if (text[0] == '+') ++i;
  long whole = 0, fraction = 0;
  // -1 means that no separator has been seen yet; from then on it counts the decimals, and a
  // fourth one is refused.
  int decimals = -1;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == decimal && decimals < 0) {
      decimals = 0;
    } else if (c >= '0' && c <= '9') {
      if (decimals < 0) {
        whole = whole * 10 + (c - '0');
        // Stops a long run of digits before `whole` itself can overflow; the exact limit is
        // checked at the end, in page units.
        if (whole > kMaxLength * 10) return -1;
      } else if (++decimals > kMaxDecimals) {
        return -1;
      } else {
        fraction = fraction * 10 + (c - '0');
      }
    } else {
      return -1;
    }
  }
  // Pads the decimals to thousandths: "0,5" has fraction 5 and becomes 500.
  for (int k = decimals < 0 ? 0 : decimals; k < kMaxDecimals; ++k) fraction *= 10;
  long thousandths = whole * kThousandthsPerUnit + fraction;
  const long rest = thousandths % kRoundStep;
  // 1.234 inches is taken as 1235 thousandths, which makes 1778 page units; 1.232 is taken as
  // 1230.
  thousandths += rest < kRoundUpFrom ? -rest : kRoundStep - rest;
  const long units = centimetres ? thousandths * kUnitsPerCmNum / kUnitsPerCmDen
                                 : thousandths * kUnitsPerInchNum / kUnitsPerInchDen;
  return units > kMaxLength ? -1 : units;
}

std::string writeLength(long pageUnits, bool centimetres, char decimal) {
  // Adding half the divisor rounds to the nearest thousandth: 720 units give 500 in inches ("0,5")
  // and 1270 in centimetres ("1,27").
  const long thousandths = centimetres ? (pageUnits * kUnitsPerCmDen + kUnitsPerCmNum / 2) / kUnitsPerCmNum
                                       : (pageUnits * kUnitsPerInchDen + kUnitsPerInchNum / 2) / kUnitsPerInchNum;
  std::string s = std::to_string(thousandths / kThousandthsPerUnit);
  long f = thousandths % kThousandthsPerUnit;
  if (f) {
    char buf[8];
    // The leading zeros matter: 50 thousandths must read "050" before the trailing zero goes,
    // giving "0,05" and not "0,5".
    std::snprintf(buf, sizeof buf, "%03ld", f);
    std::string frac = buf;
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    s += decimal + frac;
  }
  return s;
}

BOOL characterDialog(VIEWERREC* v) {
  if (!hasTextFocus(v) || g_char.viewer) return FALSE;
  BYTE desc[kDescSize + 4] = {};
  CDBSTATUS st = 0;
  CDBGETFOCUSPROP(&st, clientOf(v), FLDPROP_SELFORMAT, reinterpret_cast<OBJARG>(desc), sizeof desc);
  LOGFONT lf{};
  const std::string face(reinterpret_cast<const char*>(desc), strnlen(reinterpret_cast<const char*>(desc), kDescFaceSize - 1));
  face.copy(lf.lfFaceName, LF_FACESIZE - 1);
  const WORD twentieths = ql::load16(desc + kDescSizeAt);
  const int perInch = pixelsPerInch();
  // A negative height asks for a character height in pixels: 240 twentieths at 96 pixels per inch
  // give -16. A size of 0 leaves the height unset.
  if (twentieths) lf.lfHeight = static_cast<int16_t>(-(twentieths * perInch / (kTwentiethsPerPoint * kPointsPerInch)));
  const BYTE bits = desc[kDescStyleAt];
  lf.lfWeight = static_cast<int16_t>((bits & kStyleBold) ? FW_BOLD : FW_NORMAL);
  lf.lfItalic = (bits & kStyleItalic) ? 1 : 0;
  lf.lfUnderline = (bits & kStyleUnderline) ? 1 : 0;
  lf.lfStrikeOut = (bits & kStyleStrikeout) ? 1 : 0;
  CHOOSEFONT cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = v->hwndFrame;
  cf.lpLogFont = &lf;
  // CF_LIMITSIZE puts the size range below into force, and CF_ENABLETEMPLATE does so for the
  // instance and template name.
  cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE | CF_ENABLEHOOK | CF_APPLY |
             CF_ENABLETEMPLATE;
  cf.hInstance = shell().hInstApp;
  cf.lpTemplateName = MAKEINTRESOURCE(kCharacterTemplate);
  cf.nSizeMin = kMinPoints;
  cf.nSizeMax = kMaxPoints;
  cf.rgbColors = ql::load32(desc + kDescSize);
  cf.lpfnHook = characterHook;
  cf.hDC = printerInformationContext();
  if (cf.hDC) cf.Flags |= CF_PRINTERFONTS;
  // Filled before ChooseFont, since the hook reads the script position from it while the dialog is
  // being set up.
  g_char = CharDialog{v, face, bits, cf.rgbColors, false};
  const BOOL chosen = ChooseFont(&cf);
  if (cf.hDC) DeleteDC(cf.hDC);
  // What the hook left is copied out before the reset, which in turn lets the dialog be opened
  // again.
  const bool applied = g_char.applied;
  const BYTE chosenBits = g_char.bits;
  g_char = CharDialog{};
  if (!chosen) return applied;  // Apply then Cancel keeps what was applied
  // iPointSize is already in tenths of a point, the unit applyFont expects.
  return applyFont(v, lf, cf.iPointSize, cf.rgbColors, face, chosenBits);
}

BOOL paragraphDialog(VIEWERREC* v) {
  if (!hasTextFocus(v)) return FALSE;
  if (g_para) return FALSE;  // no second one while it runs
  ParaDialog p{v, shell().settings.fMetric, decimalSeparator()};
  g_para = &p;
  const int r = DialogBox(shell().hInstApp, MAKEINTRESOURCE(719), v->hwndFrame, paragraphProc);
  g_para = nullptr;
  // An earlier Apply counts as a change however the dialog was closed.
  return r == IDOK || p.applied;
}

}  // namespace ql::reader
