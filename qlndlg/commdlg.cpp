// The common dialogs for scripts: open, multiple open and save, colour with
// the library's 16 custom colours, and font, each answered as text. The
// platform's own dialog templates are used, with the flags each dialog has
// always had, but by OPENDLG: its template is the library's QLNFILEOPEN,
// whose hook DIALOGHOOK shows the pattern of the files listed; and by
// GETFILELISTDLG, on the library's MULTIFILEOPEN (see multiopen.cpp).
//
// Invariants: the custom colours live for the library's life; the filter
// index kept per (owner, dialog) is the one the dialog gave back last.
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "internal.h"
#include "platform/commdlg.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "qlndlg/qlndlg.h"

namespace ql::dlglib {
namespace {

// Room for the file name with its ending zero, so fileDialog passes on at most 127 characters and
// cuts the rest.
constexpr size_t kFileBytes = 128;
constexpr size_t kTitleBytes = 132;
constexpr size_t kCustomColours = 16;
constexpr size_t kMaxFontText = 80;
// The font text is name, points, red, green, blue and one to three style words, as in
// "Helv,12,0,0,0,Bold,Italic" with seven fields.
constexpr size_t kMinFontFields = 6;
constexpr size_t kMaxFontFields = 8;
constexpr int kBoldWeight = 700;
constexpr int kNormalWeight = 400;
constexpr COLORREF kWhite = 0x00FFFFFF;
constexpr int kPatternText = 1545;  // the open dialog's text of the pattern listed
constexpr int kTypeList = 1136;     // the open dialog's list of file types

enum class FileDialog { kOpen, kList, kSave };

// All 16 start white, on first use. ChooseColor gets a pointer to this array and writes the user's
// changes back into it, so they carry over to the next colour dialog.
std::array<COLORREF, kCustomColours>& customColours() {
  static std::array<COLORREF, kCustomColours> c = [] {
    std::array<COLORREF, kCustomColours> a{};
    a.fill(kWhite);
    return a;
  }();
  return c;
}

// The patterns of each library open dialog's file types, in the list's
// order, while the dialog is up.
std::map<HWND, std::vector<std::string>>& shownPatterns() {
  // DIALOGHOOK adds an entry at WM_INITDIALOG and erases it at WM_DESTROY, so a window handle used
  // again later does not find old patterns.
  static std::map<HWND, std::vector<std::string>> m;
  return m;
}

// The patterns of a dialog's filter list (zero-ended description and
// pattern pairs, an empty text last).
std::vector<std::string> patternsOf(LPCSTR filter) {
  std::vector<std::string> out;
  for (const char* p = filter; p && *p;) {
    p += std::strlen(p) + 1;  // the description
    out.emplace_back(p);
    // An empty pattern ends the walk: it may be the list's own last zero, and a step past that
    // would read beyond the list.
    if (!*p) break;
    p += std::strlen(p) + 1;
  }
  return out;
}

std::map<std::pair<HWND, FileDialog>, DWORD>& filterIndexes() {
  static std::map<std::pair<HWND, FileDialog>, DWORD> m;
  return m;
}

// CommDlgExtendedError gives 0 when the user merely cancelled. Call this before any other common
// dialog function, which could replace that code.
DWORD failure() { return errorResult(CommDlgExtendedError() ? kCommonDialogError : kCancelled); }

std::string colourText(COLORREF c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d,%d,%d", GetRValue(c), GetGValue(c), GetBValue(c));
  return buf;
}

// Clamps instead of wrapping: 300 becomes 255, where a plain cast would give 44, and -5 becomes 0.
BYTE component(int v) { return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v); }

// "description,pattern,description,pattern..." as the dialog's list of
// zero-ended pairs.
std::string filterList(std::string_view text) {
  // "Text,*.txt" becomes Text, zero, *.txt, zero, zero. The result has zeros inside, so its length
  // cannot be found with strlen.
  std::string out;
  for (const std::string& f : splitFields(text)) {
    out += f;
    out += '\0';
  }
  if (splitFields(text).size() % 2) out += '\0';  // a description without a pattern
  out += '\0';
  return out;
}

constexpr char kOpenTemplate[] = "QLNFILEOPEN";

DWORD fileDialog(FileDialog kind, LPCSTR title, LPCSTR file, LPCSTR filter, LPCSTR dir, DWORD index,
                 LPCSTR defExt = nullptr, bool ownTemplate = false) {
  std::array<char, kFileBytes> path{};
  std::array<char, kTitleBytes> caption{};
  std::snprintf(path.data(), path.size(), "%s", std::string(arg(file)).c_str());
  std::snprintf(caption.data(), caption.size(), "%s", std::string(arg(title)).c_str());
  // ofn holds bare pointers into these strings and the two buffers above, so they must stay alive
  // and unchanged until the dialog has closed.
  std::string filters = filterList(arg(filter));
  std::string folder(arg(dir));
  std::string ext(arg(defExt));
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetActiveWindow();
  ofn.lpstrFilter = arg(filter).empty() ? nullptr : filters.c_str();
  // Filter indexes count from 1; 0 would mean the custom filter, so it is replaced by the first
  // entry.
  ofn.nFilterIndex = index ? index : 1;
  ofn.lpstrFile = path.data();
  ofn.nMaxFile = static_cast<DWORD>(path.size());
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrTitle = caption[0] ? caption.data() : nullptr;
  ofn.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
  switch (kind) {
    case FileDialog::kOpen:
      ofn.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
      break;
    case FileDialog::kList:
      ofn.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_SHAREAWARE;
      break;
    case FileDialog::kSave:
      // Saving may name a new file, so only the folder must exist; an existing file is overwritten
      // only after a question.
      ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
      break;
  }
  // The library's template shows the pattern (the filter's second field) through its hook.
  std::string pattern;
  LPARAM patternToken = 0;
  // Without a module handle the dialog falls back to the standard template, with no hook and no
  // pattern text.
  const HINSTANCE own = ownTemplate ? GetModuleHandle(kOwnModule) : 0;
  if (own) {
    const std::vector<std::string> fields = splitFields(arg(filter));
    if (fields.size() > 1) pattern = fields[1];
    // The token stands for the address of pattern's text, so pattern must not change until the
    // token is released after the dialog. A filter of fewer than two fields leaves it empty.
    patternToken = PlatformLParamFromPtr(pattern.c_str());
    ofn.hInstance = own;
    ofn.lpTemplateName = kOpenTemplate;
    ofn.lpfnHook = DIALOGHOOK;
    ofn.lCustData = patternToken;
    ofn.Flags |= OFN_ENABLETEMPLATE | OFN_ENABLEHOOK;
  }
  // No token can be left behind by this return: only OPENDLG asks for the library's template, and
  // it uses kOpen.
  if (kind == FileDialog::kList && !useMultipleOpen(ofn)) return errorResult(kCommonDialogError);
  BOOL ok = kind == FileDialog::kSave ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
  if (patternToken) PlatformReleaseLParam(patternToken);
  if (!ok) return failure();
  // Reached only after OK, so a cancelled dialog keeps the earlier index. OPENDLG and OPENFILEDLG
  // share the kOpen entry of an owner.
  filterIndexes()[{ofn.hwndOwner, kind}] = ofn.nFilterIndex;
  return textResult(kind == FileDialog::kList ? listAnswer(ofn) : std::string(path.data()));
}

// Gives 0 when the owner has no answered dialog of this kind; it adds no entry by asking.
DWORD filterIndexOf(HWND owner, FileDialog kind) {
  auto it = filterIndexes().find({owner, kind});
  return it == filterIndexes().end() ? 0 : it->second;
}

DWORD colourDialog(int r, int g, int b, DWORD mode) {
  CHOOSECOLOR cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = GetActiveWindow();
  cc.rgbResult = RGB(component(r), component(g), component(b));
  cc.lpCustColors = customColours().data();
  cc.Flags = CC_RGBINIT | mode;
  if (!ChooseColor(&cc)) return failure();
  return textResult(colourText(cc.rgbResult));
}

bool sameWord(const std::string& a, const char* b) { return lstrcmpi(a.c_str(), b) == 0; }

struct FontOption {
  const char* word;
  DWORD flags;
};
// Words combine by OR, so "screen,truetypeonly" sets both flags, and one word may carry several.
constexpr FontOption kFontOptions[] = {
    {"screen", CF_SCREENFONTS},        {"printer", CF_PRINTERFONTS},
    {"wysiwyg", CF_WYSIWYG | CF_BOTH}, {"ansionly", CF_ANSIONLY},
    {"novector", CF_NOVECTORFONTS},    {"nogdi", CF_NOSIMULATIONS},
    {"forceexists", CF_FORCEFONTEXIST}, {"scalableonly", CF_SCALABLEONLY},
    {"truetypeonly", CF_TTONLY},
};

DWORD fontFlags(std::string_view options) {
  std::string text(options);
  char* end = nullptr;
  unsigned long n = std::strtoul(text.c_str(), &end, 0);
  // The text counts as a number only if strtoul used all of it. Base 0 also takes hex, so "0x10"
  // is 16, while "16,screen" is read as words.
  if (!text.empty() && *end == 0) return static_cast<DWORD>(n);
  DWORD flags = 0;
  for (const std::string& w : splitFields(options))
    for (const FontOption& o : kFontOptions)
      if (sameWord(w, o.word)) flags |= o.flags;
  // Unknown words are skipped; if no word matched, screen fonts are listed, as the dialog needs
  // some source of fonts.
  return flags ? flags : CF_SCREENFONTS;
}

// The printer of [windows] device= ("name,driver,port"), or 0.
HDC printerContext() {
  char device[256] = {};
  GetProfileString("windows", "device", "", device, sizeof device);
  std::vector<std::string> f = splitFields(device);
  if (f.size() < 3 || f[0].empty() || f[1].empty()) return 0;
  // CreateIC wants the driver before the device, the reverse of the profile's order. The caller
  // must delete the context.
  return CreateIC(f[1].c_str(), f[0].c_str(), f[2].c_str(), nullptr);
}

}  // namespace
}  // namespace ql::dlglib

using namespace ql::dlglib;

extern "C" {

DWORD OPENFILEDLG(LPCSTR title, LPCSTR file, LPCSTR filter, LPCSTR dir, DWORD index) {
  return fileDialog(FileDialog::kOpen, title, file, filter, dir, index);
}
DWORD GETFILELISTDLG(LPCSTR title, LPCSTR file, LPCSTR filter, LPCSTR dir, DWORD index) {
  return fileDialog(FileDialog::kList, title, file, filter, dir, index);
}
DWORD SAVEASDLG(LPCSTR title, LPCSTR file, LPCSTR filter, LPCSTR dir, DWORD index) {
  return fileDialog(FileDialog::kSave, title, file, filter, dir, index);
}
// The last parameter is ignored. Title and file name are left out, and the first filter is always
// the one selected.
DWORD OPENDLG(LPCSTR dir, LPCSTR filter, LPCSTR defExt, LPCSTR) {
  return fileDialog(FileDialog::kOpen, nullptr, nullptr, filter, dir, 1, defExt, true);
}

UINT DIALOGHOOK(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      const auto* ofn = static_cast<const OPENFILENAME*>(PlatformPtrFromLParam(lParam));
      // Two tokens are followed here: lParam leads to the OPENFILENAME, and its lCustData to the
      // pattern text set by fileDialog.
      const auto* pattern = ofn ? static_cast<const char*>(PlatformPtrFromLParam(ofn->lCustData)) : nullptr;
      if (pattern) SetDlgItemText(dialog, kPatternText, pattern);
      if (ofn && ofn->lpstrFilter) shownPatterns()[dialog] = patternsOf(ofn->lpstrFilter);
      return TRUE;
    }
    case WM_COMMAND: {
      // Another file type picked: its pattern is shown; the dialog goes on to list its files.
      auto it = shownPatterns().find(dialog);
      // The control's id is in wParam and the notification code in the high word of lParam. A
      // dialog without stored patterns is left alone.
      if (wParam != kTypeList || HIWORD(static_cast<DWORD>(lParam)) != CBN_SELCHANGE || it == shownPatterns().end())
        return FALSE;
      const LRESULT i = SendDlgItemMessage(dialog, kTypeList, CB_GETCURSEL, 0, 0);
      // CB_GETCURSEL is negative when nothing is selected. Otherwise entry i of the list belongs
      // to pattern i.
      if (i >= 0 && static_cast<size_t>(i) < it->second.size())
        SetDlgItemText(dialog, kPatternText, it->second[static_cast<size_t>(i)].c_str());
      return FALSE;
    }
    case WM_DESTROY:
      shownPatterns().erase(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

DWORD GETOPENFILEDLGFILTERINDEX(HWND owner) { return filterIndexOf(owner, FileDialog::kOpen); }
DWORD GETFILELISTDLGFILTERINDEX(HWND owner) { return filterIndexOf(owner, FileDialog::kList); }
DWORD GETSAVEASDLGFILTERINDEX(HWND owner) { return filterIndexOf(owner, FileDialog::kSave); }

DWORD CHOOSECOLORDLG(SHORT r, SHORT g, SHORT b) { return colourDialog(r, g, b, CC_FULLOPEN); }
DWORD COLORPALETTEDLG(SHORT r, SHORT g, SHORT b) { return colourDialog(r, g, b, CC_PREVENTFULLOPEN); }

// Gives one "r,g,b" line per colour with no line break after the last; the first line is index 1
// of SETCUSTOMCOLORS.
DWORD GETCUSTOMCOLORS(void) {
  std::string s;
  for (size_t i = 0; i < kCustomColours; ++i) {
    if (i) s += "\r\n";
    s += colourText(customColours()[i]);
  }
  return textResult(s);
}

// Returns 1 when stored, -1 for an index outside 1 to 16, and kBadArguments for a bad colour.
// Nothing is stored until all three numbers have been read.
SHORT SETCUSTOMCOLORS(SHORT index, LPCSTR rgb) {
  if (index < 1 || index > static_cast<SHORT>(kCustomColours)) return -1;
  std::vector<std::string> f = splitFields(arg(rgb));
  if (f.size() != 3) return static_cast<SHORT>(kBadArguments);
  int c[3];
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    long v = std::strtol(f[static_cast<size_t>(i)].c_str(), &end, 10);
    if (end == f[static_cast<size_t>(i)].c_str()) return static_cast<SHORT>(kBadArguments);
    // The clamp works on the long, before narrowing, so a huge number becomes 255 and does not
    // wrap.
    c[i] = static_cast<int>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
  customColours()[static_cast<size_t>(index - 1)] = RGB(c[0], c[1], c[2]);
  return 1;
}

DWORD CHOOSEFONTDLG(LPCSTR font, LPCSTR options) {
  std::string_view text = arg(font);
  std::vector<std::string> f = splitFields(text);
  if (text.size() > kMaxFontText || f.size() < kMinFontFields || f.size() > kMaxFontFields)
    return errorResult(kBadArguments);
  LOGFONT lf{};
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", f[0].c_str());
  int points = std::atoi(f[1].c_str());
  HDC screen = GetDC(0);
  int ppi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(0, screen);
  // A negative height asks for character height, without internal leading. Adding 36 rounds to the
  // nearest pixel: 11 points at 96 per inch give (1056 + 36) / 72 = 15, so the height is -15.
  lf.lfHeight = static_cast<int16_t>(-(points * ppi + 36) / 72);
  lf.lfWeight = kNormalWeight;
  COLORREF colour = RGB(component(std::atoi(f[2].c_str())), component(std::atoi(f[3].c_str())),
                        component(std::atoi(f[4].c_str())));
  std::string style;
  // Underline and Strikeout become LOGFONT flags; other words but REGULAR are joined into the
  // style name. "Bold,Italic,Underline" gives the style "Bold Italic" and lfUnderline 1.
  for (size_t i = 5; i < f.size(); ++i) {
    const std::string& w = f[i];
    if (sameWord(w, "Underline")) lf.lfUnderline = 1;
    else if (sameWord(w, "Strikeout")) lf.lfStrikeOut = 1;
    else if (!sameWord(w, "REGULAR")) {
      if (sameWord(w, "Bold")) lf.lfWeight = kBoldWeight;
      if (sameWord(w, "Italic")) lf.lfItalic = 1;
      if (!style.empty()) style += ' ';
      style += w;
    }
  }
  // The buffer serves both ways: it carries the wanted style in, and the dialog may write the
  // chosen one back.
  std::array<char, LF_FACESIZE * 2> styleBuf{};
  std::snprintf(styleBuf.data(), styleBuf.size(), "%s", style.c_str());

  CHOOSEFONT cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = GetActiveWindow();
  cf.lpLogFont = &lf;
  cf.rgbColors = colour;
  cf.lpszStyle = styleBuf.data();
  cf.Flags = fontFlags(arg(options)) | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS | (style.empty() ? 0 : CF_USESTYLE);
  // "wysiwyg" comes here too, since CF_BOTH includes CF_PRINTERFONTS. The context is deleted
  // before the result is tested, so a cancel frees it as well.
  if (cf.Flags & CF_PRINTERFONTS) cf.hDC = printerContext();
  BOOL ok = ChooseFont(&cf);
  if (cf.hDC) DeleteDC(cf.hDC);
  if (!ok) return failure();

  std::string out = lf.lfFaceName;
  out += ',';
  // iPointSize is in tenths of a point: 120 gives 12, and 105 is cut to 10.
  out += std::to_string(cf.iPointSize / 10);
  out += ',';
  out += colourText(cf.rgbColors);
  std::string chosen = styleBuf.data();
  // With no style name to go by, the words are made from weight and italic; REGULAR stands for
  // neither.
  if (chosen.empty()) {
    if (lf.lfWeight >= kBoldWeight) chosen = "Bold";
    if (lf.lfItalic) chosen += chosen.empty() ? "Italic" : " Italic";
  }
  if (chosen.empty()) chosen = "REGULAR";
  // Commas turn "Bold Italic" into separate fields, the form in which this function takes its
  // style words.
  for (char& c : chosen)
    if (c == ' ') c = ',';
  out += ',';
  out += chosen;
  if (lf.lfUnderline) out += ",Underline";
  if (lf.lfStrikeOut) out += ",Strikeout";
  return textResult(out);
}

}  // extern "C"
