// The Font dialog: face, style and size, the effects and the colour, and
// the LOGFONT that comes back.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commdlg_internal.h"
#include "platform/cp1252.h"

namespace ql::platform::commdlg {
namespace {

// Runs the font picker and writes the choice back into the caller's CHOOSEFONT. ChooseFont checks
// the request, FontDialog::prepare gathers the faces and the starting choice, and run puts up the
// dialog. From there init copies the members into the controls, read copies the controls into the
// members, and finish turns the members into the caller's fields. The order matters: init needs
// the list and choice from prepare, and finish relies on a read that succeeded.
constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// The index is a bit code: bit 0 is italic and bit 1 is bold, so 3 is "Bold Italic". style_, the
// rows of cmb2 and the tests in fill and finish depend on this order.
const char* const kStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};

struct NamedColor {
  const char* name;
  COLORREF color;
};
// A row of cmb4 is an index into this table, as init adds the names in this order to an unsorted
// list and read looks the colour up by row.
constexpr NamedColor kColors[] = {
    {"Black", RGB(0, 0, 0)},       {"Maroon", RGB(128, 0, 0)},   {"Green", RGB(0, 128, 0)},
    {"Olive", RGB(128, 128, 0)},   {"Navy", RGB(0, 0, 128)},     {"Purple", RGB(128, 0, 128)},
    {"Teal", RGB(0, 128, 128)},    {"Gray", RGB(128, 128, 128)}, {"Silver", RGB(192, 192, 192)},
    {"Red", RGB(255, 0, 0)},       {"Lime", RGB(0, 255, 0)},     {"Yellow", RGB(255, 255, 0)},
    {"Blue", RGB(0, 0, 255)},      {"Fuchsia", RGB(255, 0, 255)}, {"Aqua", RGB(0, 255, 255)},
    {"White", RGB(255, 255, 255)},
};

struct Face {
  std::string name;
  int type = 0;   // RASTER_FONTTYPE, TRUETYPE_FONTTYPE
  BYTE pitchFamily = 0;
  bool printer = false;
};

// Gathers one Face per family through the enumeration callback. Returning 1 goes on to the next
// font and 0 stops. Names that differ only in case count as one, and the first one met supplies
// the type and pitch.
int collect(const LOGFONT* lf, const TEXTMETRIC*, int type, LPARAM data) {
  auto* out = static_cast<std::vector<Face>*>(PlatformPtrFromLParam(data));
  if (!out || !lf) return 0;
  // A name may fill all LF_FACESIZE bytes with no terminator, so its length is bounded here.
  std::string name(lf->lfFaceName, strnlen(lf->lfFaceName, LF_FACESIZE));
  for (const Face& f : *out)
    if (cp1252::equalNoCase(f.name, name)) return 1;
  out->push_back(Face{name, type, lf->lfPitchAndFamily, false});
  return 1;
}

std::vector<Face> facesOf(HDC dc, bool printer) {
  std::vector<Face> v;
  // collect turns this token back into the vector's address, so it is released only after the
  // enumeration has returned.
  LPARAM tok = PlatformLParamFromPtr(&v);
  EnumFontFamilies(dc, nullptr, collect, tok);
  PlatformReleaseLParam(tok);
  for (Face& f : v) f.printer = printer;
  return v;
}

// Computes a * b / c rounded to the nearest for non-negative values, with a 64-bit product so it
// can't overflow on the way. At 96 pixels per inch, 10 points give (960 + 36) / 72 = 13 pixels,
// and 13 pixels give (936 + 48) / 96 = 10 points again. A zero c gives 0.
int mulDiv(int a, int b, int c) { return c ? static_cast<int>((static_cast<long long>(a) * b + c / 2) / c) : 0; }

class FontDialog {
 public:
  explicit FontDialog(CHOOSEFONT* cf) : cf_(cf) {}

  // False with the error set when there is nothing to choose from.
  bool prepare() {
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    logPixels_ = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    // A resolution of 0 would turn every point size into height 0, so the usual 96 stands in.
    if (logPixels_ <= 0) logPixels_ = 96;
    if (cf_->Flags & CF_SCREENFONTS) faces_ = facesOf(screen, false);
    if (screen) DeleteDC(screen);
    // Printer faces join after the screen faces, and a name already present keeps its screen
    // entry. finish therefore reports such a face as a screen font.
    if ((cf_->Flags & CF_PRINTERFONTS) && cf_->hDC) {
      for (Face& f : facesOf(cf_->hDC, true)) {
        auto same = std::find_if(faces_.begin(), faces_.end(), [&](const Face& g) { return cp1252::equalNoCase(g.name, f.name); });
        if (same == faces_.end()) faces_.push_back(f);
      }
    }
    faces_.erase(std::remove_if(faces_.begin(), faces_.end(),
                                [&](const Face& f) {
                                  if ((cf_->Flags & (CF_TTONLY | CF_SCALABLEONLY)) && f.type != TRUETYPE_FONTTYPE) return true;
                                  // The low two bits of the pitch byte hold the pitch and the rest
                                  // the family: 0x31 & 3 is 1, which is FIXED_PITCH.
                                  if ((cf_->Flags & CF_FIXEDPITCHONLY) && (f.pitchFamily & 3) != FIXED_PITCH) return true;
                                  return false;
                                }),
                 faces_.end());
    // This test must come after the filters, which can empty the list, and before front(), which
    // needs an entry.
    if (faces_.empty()) {
      setError(CFERR_NOFONTS);
      return false;
    }
    face_ = faces_.front().name;
    if ((cf_->Flags & CF_INITTOLOGFONTSTRUCT) && cf_->lpLogFont) {
      const LOGFONT& lf = *cf_->lpLogFont;
      std::string want(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
      // Takes the list's spelling instead of the caller's, because fill and finish later look
      // face_ up with an exact comparison. An unknown name leaves the first face chosen.
      for (const Face& f : faces_)
        if (cp1252::equalNoCase(f.name, want)) face_ = f.name;
      // The sign of the height is ignored: -16 at 96 pixels per inch gives 16 * 72 / 96 = 12
      // points. A zero height asks for the default, so size_ stays at 10.
      if (lf.lfHeight) size_ = mulDiv(std::abs(lf.lfHeight), 72, logPixels_);
      // Weights below FW_BOLD count as regular. Weight 700 with italic gives 2 | 1 = 3, "Bold
      // Italic".
      style_ = (lf.lfWeight >= FW_BOLD ? 2 : 0) | (lf.lfItalic ? 1 : 0);
      underline_ = lf.lfUnderline != 0;
      strikeout_ = lf.lfStrikeOut != 0;
    }
    // A recognised style name overrides the style taken from the LOGFONT; any other text leaves it
    // alone.
    if ((cf_->Flags & CF_USESTYLE) && cf_->lpszStyle)
      for (int i = 0; i < 4; ++i)
        if (cp1252::equalNoCase(cf_->lpszStyle, kStyles[i])) style_ = i;
    // Drops the top byte so that the colour can equal an RGB value in kColors.
    color_ = cf_->rgbColors & 0xFFFFFF;
    return true;
  }

  BOOL run() {
    Host host = makeHost(this, cf_->hwndOwner, cf_, (cf_->Flags & CF_ENABLEHOOK) ? cf_->lpfnHook : nullptr);
    // hInstance plays two parts: the template block itself with CF_ENABLETEMPLATEHANDLE, or the
    // module that holds the named template with CF_ENABLETEMPLATE. The handle wins if both are
    // set.
    TemplateChoice custom = chooseTemplate(cf_->Flags & CF_ENABLETEMPLATEHANDLE, cf_->hInstance,
                                           cf_->Flags & CF_ENABLETEMPLATE, cf_->hInstance, cf_->lpTemplateName);
    int r = commdlg::run(host, custom, builtIn());
    return r == IDOK ? TRUE : FALSE;
  }

  // What the host calls, and the dialog's own parts.
  user::DlgTemplate builtIn() const {
    user::DlgTemplate t = frame("Font", 264, 140);
    // Each label comes right before its control, since the dialog manager passes a label's
    // mnemonic on to the next control that can take the focus.
    add(t, "STATIC", "&Font:", stc1, SS_LEFT, 6, 4, 90, 9);
    // Sorted, so a row here does not match an index in faces_; faces are selected and read back by
    // text.
    add(t, "COMBOBOX", "", cmb1, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 6, 14, 94, 76);
    add(t, "STATIC", "Font St&yle:", stc2, SS_LEFT, 106, 4, 60, 9);
    add(t, "COMBOBOX", "", cmb2, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 106, 14, 64, 76);
    add(t, "STATIC", "&Size:", stc3, SS_LEFT, 176, 4, 30, 9);
    // CBS_DROPDOWN lets the user type a size the list does not offer, which is why read has to
    // check the number.
    add(t, "COMBOBOX", "", cmb3, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 176, 14, 32, 76);
    add(t, "BUTTON", "Effects", grp1, BS_GROUPBOX | WS_GROUP, 6, 34, 94, 62);
    add(t, "BUTTON", "Stri&keout", chx1, BS_AUTOCHECKBOX | WS_TABSTOP, 12, 46, 80, 10);
    add(t, "BUTTON", "&Underline", chx2, BS_AUTOCHECKBOX | WS_TABSTOP, 12, 58, 80, 10);
    add(t, "STATIC", "&Color:", stc4, SS_LEFT, 12, 72, 80, 9);
    add(t, "COMBOBOX", "", cmb4, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 12, 82, 80, 76);
    add(t, "BUTTON", "Sample", grp2, BS_GROUPBOX | WS_GROUP, 106, 34, 102, 62);
    add(t, "STATIC", "AaBbYyZz", stc5, SS_CENTER | SS_NOPREFIX, 110, 46, 94, 44);
    add(t, "BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 214, 6, 44, 14);
    add(t, "BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 214, 24, 44, 14);
    add(t, "BUTTON", "&Apply", psh3, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 214, 42, 44, 14);
    add(t, "BUTTON", "&Help", pshHelp, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 214, 60, 44, 14);
    return t;
  }

  static constexpr WORD grp1 = 0x0430, grp2 = 0x0431;

  void addString(HWND d, int id, const std::string& s) {
    LPARAM tok = PlatformLParamFromPtr(s.c_str());
    SendDlgItemMessage(d, id, CB_ADDSTRING, 0, tok);
    PlatformReleaseLParam(tok);
  }
  void selectString(HWND d, int id, const std::string& s) {
    LPARAM tok = PlatformLParamFromPtr(s.c_str());
    // The -1 starts the search at the top. The message matches by prefix, and in the sorted list a
    // short name such as "Arial" comes before longer names that begin with it.
    SendDlgItemMessage(d, id, CB_SELECTSTRING, static_cast<WPARAM>(-1), tok);
    PlatformReleaseLParam(tok);
  }
  std::string selected(HWND d, int id) {
    LRESULT i = SendDlgItemMessage(d, id, CB_GETCURSEL, 0, 0);
    // With no row selected the index is negative; read takes the empty result as "keep the current
    // face".
    if (i < 0) return {};
    // Face names hold at most LF_FACESIZE characters, as collect cuts them there, so the name and
    // its terminator fit.
    char buf[LF_FACESIZE + 8] = "";
    LPARAM tok = PlatformLParamFromPtr(buf);
    SendDlgItemMessage(d, id, CB_GETLBTEXT, static_cast<WPARAM>(i), tok);
    PlatformReleaseLParam(tok);
    return buf;
  }

  void init(HWND d) {
    for (const Face& f : faces_) addString(d, cmb1, f.name);
    selectString(d, cmb1, face_);
    for (const char* s : kStyles) addString(d, cmb2, s);
    SendDlgItemMessage(d, cmb2, CB_SETCURSEL, static_cast<WPARAM>(style_), 0);
    // With limits of 10 to 20 the list offers 10, 11, 12, 14, 16, 18 and 20.
    for (int s : kSizes)
      if (!(cf_->Flags & CF_LIMITSIZE) || (s >= cf_->nSizeMin && s <= cf_->nSizeMax)) addString(d, cmb3, std::to_string(s));
    // Sets the edit part directly, so a size such as 13 shows although no row has it.
    SetDlgItemInt(d, cmb3, static_cast<UINT>(size_), FALSE);
    bool effects = (cf_->Flags & CF_EFFECTS) != 0;
    // The effect controls are hidden, not left out, so read can still query them; fill and finish
    // use the answers only with CF_EFFECTS.
    for (int id : {int{grp1}, chx1, chx2, stc4, cmb4}) ShowWindow(GetDlgItem(d, id), effects ? SW_SHOW : SW_HIDE);
    CheckDlgButton(d, chx1, strikeout_ ? 1 : 0);
    CheckDlgButton(d, chx2, underline_ ? 1 : 0);
    // A colour that is not in the table selects row 0, Black.
    int colorIndex = 0;
    for (size_t i = 0; i < sizeof kColors / sizeof kColors[0]; ++i) {
      addString(d, cmb4, kColors[i].name);
      if (kColors[i].color == color_) colorIndex = static_cast<int>(i);
    }
    SendDlgItemMessage(d, cmb4, CB_SETCURSEL, static_cast<WPARAM>(colorIndex), 0);
    if (!(cf_->Flags & CF_APPLY)) ShowWindow(GetDlgItem(d, psh3), SW_HIDE);
    if (!(cf_->Flags & CF_SHOWHELP)) ShowWindow(GetDlgItem(d, pshHelp), SW_HIDE);
    for (auto [flag, id] : {std::pair{CF_NOFACESEL, cmb1}, std::pair{CF_NOSTYLESEL, cmb2}, std::pair{CF_NOSIZESEL, cmb3}})
      if (cf_->Flags & flag) EnableWindow(GetDlgItem(d, id), FALSE);
  }

  // Reads the controls; false (with a message) when the size is not usable.
  bool read(HWND d, bool quiet) {
    std::string f = selected(d, cmb1);
    if (!f.empty()) face_ = f;
    LRESULT s = SendDlgItemMessage(d, cmb2, CB_GETCURSEL, 0, 0);
    if (s >= 0 && s < 4) style_ = static_cast<int>(s);
    BOOL ok = FALSE;
    // GetDlgItemInt returns 0 for text that is not a number, so ok is what tells a bad entry from
    // a typed 0.
    int size = static_cast<int>(GetDlgItemInt(d, cmb3, &ok, FALSE));
    int lo = (cf_->Flags & CF_LIMITSIZE) ? cf_->nSizeMin : 1, hi = (cf_->Flags & CF_LIMITSIZE) ? cf_->nSizeMax : 999;
    if (!ok || size < lo || size > hi) {
      if (!quiet) {
        std::string text = "Size must be between " + std::to_string(lo) + " and " + std::to_string(hi) + " points.";
        MessageBox(d, text.c_str(), "Font", MB_OK | MB_ICONEXCLAMATION);
      }
      return false;
    }
    size_ = size;
    strikeout_ = IsDlgButtonChecked(d, chx1) != 0;
    underline_ = IsDlgButtonChecked(d, chx2) != 0;
    LRESULT c = SendDlgItemMessage(d, cmb4, CB_GETCURSEL, 0, 0);
    if (c >= 0 && static_cast<size_t>(c) < sizeof kColors / sizeof kColors[0]) color_ = kColors[c].color;
    return true;
  }

  void fill(LOGFONT& lf) const {
    // Starts from zero, so width, escapement and the other fields not set below carry nothing over
    // from the caller's input.
    lf = LOGFONT{};
    // A negative height asks for character height instead of cell height: 12 points at 96 pixels
    // per inch give -16.
    lf.lfHeight = static_cast<int16_t>(-mulDiv(size_, logPixels_, 72));
    lf.lfWeight = static_cast<int16_t>((style_ & 2) ? FW_BOLD : FW_NORMAL);
    lf.lfItalic = (style_ & 1) ? 1 : 0;
    bool effects = (cf_->Flags & CF_EFFECTS) != 0;
    lf.lfUnderline = effects && underline_ ? 1 : 0;
    lf.lfStrikeOut = effects && strikeout_ ? 1 : 0;
    lf.lfCharSet = ANSI_CHARSET;
    for (const Face& f : faces_)
      if (f.name == face_) {
        lf.lfPitchAndFamily = f.pitchFamily;
        lf.lfOutPrecision = f.type == TRUETYPE_FONTTYPE ? OUT_TT_PRECIS : OUT_DEFAULT_PRECIS;
      }
    // The structure was cleared above, so leaving out the last byte keeps the name terminated.
    std::strncpy(lf.lfFaceName, face_.c_str(), LF_FACESIZE - 1);
  }

  void finish() {
    if (cf_->lpLogFont) fill(*cf_->lpLogFont);
    // iPointSize is in tenths of a point, so 12 points become 120.
    cf_->iPointSize = size_ * 10;
    if (cf_->Flags & CF_EFFECTS) cf_->rgbColors = color_;
    UINT type = (style_ & 2) ? BOLD_FONTTYPE : REGULAR_FONTTYPE;
    if (style_ & 1) type |= ITALIC_FONTTYPE;
    bool printer = false;
    for (const Face& f : faces_)
      if (f.name == face_) printer = f.printer;
    type |= printer ? PRINTER_FONTTYPE : SCREEN_FONTTYPE;
    cf_->nFontType = type;
    if ((cf_->Flags & CF_USESTYLE) && cf_->lpszStyle) std::strcpy(cf_->lpszStyle, kStyles[style_]);
  }

  bool handle(HWND d, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* result) {
    *result = TRUE;
    // Lets a hook ask for the current choice while the dialog is open. The read is quiet, and with
    // an unusable size the asker's LOGFONT stays untouched.
    if (msg == WM_CHOOSEFONT_GETLOGFONT) {
      auto* lf = static_cast<LOGFONT*>(PlatformPtrFromLParam(lParam));
      if (lf && read(d, true)) fill(*lf);
      return true;
    }
    if (msg != WM_COMMAND) return false;
    switch (wParam) {
      case IDOK:
        // A refused size has already been reported by read; the dialog stays open for another try.
        if (!read(d, false)) return true;
        finish();
        EndDialog(d, IDOK);
        return true;
      case IDCANCEL:
        EndDialog(d, IDCANCEL);
        return true;
      default:
        *result = FALSE;
        return false;
    }
  }

  CHOOSEFONT* cf_;
  std::vector<Face> faces_;
  // Spelled exactly as in faces_.
  std::string face_;
  int size_ = 10;
  int style_ = 0;
  bool underline_ = false, strikeout_ = false;
  COLORREF color_ = 0;
  int logPixels_ = 96;
};

}  // namespace
}  // namespace ql::platform::commdlg

extern "C" BOOL ChooseFont(CHOOSEFONT* cf) {
  using namespace ql::platform::commdlg;
  // All four values are computed before requestOk is entered, so each one tests cf for itself.
  if (!requestOk({cf && cf->lStructSize == sizeof(CHOOSEFONT), cf && cf->lpLogFont,
                  cf && (cf->Flags & CF_ENABLEHOOK) && !cf->lpfnHook,
                  cf && (cf->Flags & CF_ENABLETEMPLATE) && !cf->lpTemplateName}))
    return FALSE;
  if ((cf->Flags & CF_LIMITSIZE) && cf->nSizeMax < cf->nSizeMin) {
    setError(CFERR_MAXLESSTHANMIN);
    return FALSE;
  }
  // Neither screen nor printer fonts were asked for, so there is no source of faces.
  if (!(cf->Flags & CF_BOTH)) {
    setError(CFERR_NOFONTS);
    return FALSE;
  }
  FontDialog dlg(cf);
  if (!dlg.prepare()) return FALSE;
  return dlg.run();
}
