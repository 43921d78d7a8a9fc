// The Color dialog: basic and custom colour swatches, red, green and blue
// values, and adding the current colour to the custom ones.
#include <algorithm>
#include <array>

#include "commdlg_internal.h"

namespace ql::platform::commdlg {
namespace {

// Lets the user pick a colour from swatches or three number boxes, all feeding the single value
// current_. ChooseColor checks the record, then ColorDialog works on a copy of the caller's custom
// colours and writes them back only when the dialog ends with IDOK. A picked swatch goes through
// setCurrent into the boxes, while an edited box goes straight to current_; updating_ keeps the
// first path from setting off the second. Drawing and clicks both find a colour by control id, so
// the id ranges must stay apart.
constexpr WORD kRed = 706, kGreen = 707, kBlue = 708, kCurrent = 709, kAdd = 712, kDefine = 719;
constexpr WORD kBasicFirst = 720;    // 48 basic swatches
constexpr WORD kCustomFirst = 784;   // 16 custom swatches
constexpr WORD kRedLabel = 800, kGreenLabel = 801, kBlueLabel = 802;
constexpr int kBasic = 48, kCustom = 16;

// Six rows of eight: light tints, full colours, darker shades, deep shades,
// then greys and the remaining mixed colours.
std::array<COLORREF, kBasic> basicColors() {
  static const BYTE hues[8][3] = {{255, 0, 0}, {255, 255, 0}, {0, 255, 0},   {0, 255, 255},
                                  {0, 0, 255}, {255, 0, 255}, {255, 128, 0}, {128, 0, 255}};
  std::array<COLORREF, kBasic> out{};
  // Keeps num/den of the distance between toward and c, in whole numbers. mix(0, 1, 2, 255) is 255
  // - 127 = 128, so the light tint of pure red is (255, 128, 128); mix(255, 3, 4, 0) is 191.
  auto mix = [](BYTE c, int num, int den, BYTE toward) {
    return static_cast<BYTE>(toward + (static_cast<int>(c) - toward) * num / den);
  };
  for (int i = 0; i < 8; ++i) {
    const BYTE* h = hues[i];
    out[static_cast<size_t>(i)] = RGB(mix(h[0], 1, 2, 255), mix(h[1], 1, 2, 255), mix(h[2], 1, 2, 255));
    out[static_cast<size_t>(8 + i)] = RGB(h[0], h[1], h[2]);
    out[static_cast<size_t>(16 + i)] = RGB(mix(h[0], 3, 4, 0), mix(h[1], 3, 4, 0), mix(h[2], 3, 4, 0));
    out[static_cast<size_t>(24 + i)] = RGB(mix(h[0], 1, 2, 0), mix(h[1], 1, 2, 0), mix(h[2], 1, 2, 0));
    // Greys from white to black: i = 0 gives 255, i = 1 gives 255 - 36 = 219 and i = 7 gives 0.
    BYTE g = static_cast<BYTE>(255 - i * 255 / 7);
    out[static_cast<size_t>(32 + i)] = RGB(g, g, g);
  }
  static const COLORREF rest[8] = {RGB(128, 64, 0),   RGB(64, 128, 128), RGB(0, 64, 128),  RGB(128, 128, 0),
                                   RGB(255, 128, 128), RGB(128, 255, 128), RGB(128, 128, 255), RGB(64, 0, 64)};
  for (int i = 0; i < 8; ++i) out[static_cast<size_t>(40 + i)] = rest[i];
  return out;
}

class ColorDialog {
 public:
  explicit ColorDialog(CHOOSECOLOR* cc) : cc_(cc), basic_(basicColors()) {
    // The caller's array must hold 16 colours.
    for (int i = 0; i < kCustom; ++i) custom_[static_cast<size_t>(i)] = cc->lpCustColors[i];
    current_ = (cc->Flags & CC_RGBINIT) ? (cc->rgbResult & 0xFFFFFF) : RGB(0, 0, 0);
  }

  BOOL run() {
    Host host = makeHost(this, cc_->hwndOwner, cc_, (cc_->Flags & CC_ENABLEHOOK) ? cc_->lpfnHook : nullptr);
    host_ = &host;
    TemplateChoice custom = chooseTemplate(cc_->Flags & CC_ENABLETEMPLATEHANDLE, cc_->hInstance,
                                           cc_->Flags & CC_ENABLETEMPLATE, cc_->hInstance, cc_->lpTemplateName);
    int r = commdlg::run(host, custom, builtIn());
    // Cancel and a dialog that could not start (-1) both leave here, before the custom colours are
    // copied back.
    if (r != IDOK) return FALSE;
    cc_->rgbResult = current_;
    for (int i = 0; i < kCustom; ++i) cc_->lpCustColors[i] = custom_[static_cast<size_t>(i)];
    return TRUE;
  }

  // What the host calls, and the dialog's own parts.
  user::DlgTemplate builtIn() const {
    user::DlgTemplate t = frame("Color", 300, 156);
    add(t, "STATIC", "&Basic Colors:", 0xFFFF, SS_LEFT, 4, 4, 140, 9);
    // Eight swatches to a row: i = 10 is column 2 of row 1, at x = 4 + 36 = 40 and y = 14 + 12 =
    // 26. Only the first one carries WS_GROUP and WS_TABSTOP, so Tab stops once for the whole
    // block and the arrow keys move inside it.
    for (int i = 0; i < kBasic; ++i)
      add(t, "BUTTON", "", static_cast<WORD>(kBasicFirst + i), BS_OWNERDRAW | (i == 0 ? WS_GROUP | WS_TABSTOP : 0),
          4 + (i % 8) * 18, 14 + (i / 8) * 12, 16, 10);
    add(t, "STATIC", "&Custom Colors:", 0xFFFF, SS_LEFT, 4, 88, 140, 9);
    for (int i = 0; i < kCustom; ++i)
      add(t, "BUTTON", "", static_cast<WORD>(kCustomFirst + i), BS_OWNERDRAW | (i == 0 ? WS_GROUP | WS_TABSTOP : 0),
          4 + (i % 8) * 18, 98 + (i / 8) * 12, 16, 10);
    add(t, "BUTTON", "&Define Custom Colors >>", kDefine, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 4, 126, 140, 14);
    add(t, "BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 4, 142, 44, 14);
    add(t, "BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 52, 142, 44, 14);
    add(t, "BUTTON", "&Help", pshHelp, BS_PUSHBUTTON | WS_TABSTOP, 100, 142, 44, 14);
    // Disabled because it only displays the colour and takes no clicks.
    add(t, "BUTTON", "", kCurrent, BS_OWNERDRAW | WS_DISABLED, 156, 14, 60, 40);
    add(t, "STATIC", "&Red:", kRedLabel, SS_RIGHT, 226, 14, 30, 9);
    add(t, "EDIT", "", kRed, WS_BORDER | WS_TABSTOP | WS_GROUP, 260, 12, 30, 12);
    add(t, "STATIC", "&Green:", kGreenLabel, SS_RIGHT, 226, 30, 30, 9);
    add(t, "EDIT", "", kGreen, WS_BORDER | WS_TABSTOP | WS_GROUP, 260, 28, 30, 12);
    add(t, "STATIC", "Bl&ue:", kBlueLabel, SS_RIGHT, 226, 46, 30, 9);
    add(t, "EDIT", "", kBlue, WS_BORDER | WS_TABSTOP | WS_GROUP, 260, 44, 30, 12);
    add(t, "BUTTON", "&Add to Custom Colors", kAdd, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 156, 126, 134, 14);
    return t;
  }

  void showMixer(HWND d, bool show) {
    for (WORD id : {kCurrent, kRed, kGreen, kBlue, kAdd, kRedLabel, kGreenLabel, kBlueLabel})
      ShowWindow(GetDlgItem(d, id), show ? SW_SHOW : SW_HIDE);
    // The button can open the mixer but not close it, so it is enabled only while the mixer is
    // hidden and the caller allows opening it.
    EnableWindow(GetDlgItem(d, kDefine), !show && !(cc_->Flags & CC_PREVENTFULLOPEN));
  }

  void init(HWND d) {
    d_ = d;
    if (!(cc_->Flags & CC_SHOWHELP)) ShowWindow(GetDlgItem(d, pshHelp), SW_HIDE);
    showMixer(d, (cc_->Flags & CC_FULLOPEN) && !(cc_->Flags & CC_PREVENTFULLOPEN));
    showValues();
  }

  void showValues() {
    // SetDlgItemInt makes the edit control send EN_CHANGE at once. Without the flag, going from
    // red to green would first write 0 into the red box, the handler would read 0, 0, 0 back into
    // current_, and the new green value would be lost.
    updating_ = true;
    SetDlgItemInt(d_, kRed, GetRValue(current_), FALSE);
    SetDlgItemInt(d_, kGreen, GetGValue(current_), FALSE);
    SetDlgItemInt(d_, kBlue, GetBValue(current_), FALSE);
    updating_ = false;
    InvalidateRect(GetDlgItem(d_, kCurrent), nullptr, FALSE);
  }

  // Ids 720 to 767 are basic and 784 to 799 custom. Other ids give the current colour, which is
  // how the kCurrent sample gets its fill.
  COLORREF swatch(WORD id) const {
    if (id >= kBasicFirst && id < kBasicFirst + kBasic) return basic_[id - kBasicFirst];
    if (id >= kCustomFirst && id < kCustomFirst + kCustom) return custom_[id - kCustomFirst] & 0xFFFFFF;
    return current_;
  }

  void draw(const DRAWITEMSTRUCT& di) {
    HBRUSH b = CreateSolidBrush(swatch(static_cast<WORD>(di.CtlID)));
    RECT r = di.rcItem;
    HBRUSH frameBrush = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(di.hDC, &r, frameBrush);
    // A chosen swatch shows a black border of two pixels instead of one. kCurrent is left out
    // because it would match itself every time.
    bool chosen = di.CtlID != kCurrent && swatch(static_cast<WORD>(di.CtlID)) == current_;
    InflateRect(&r, chosen ? -2 : -1, chosen ? -2 : -1);
    FillRect(di.hDC, &r, b);
    DeleteObject(b);
    DeleteObject(frameBrush);
    if (di.itemState & ODS_FOCUS) DrawFocusRect(di.hDC, &di.rcItem);
  }

  void repaintSwatches() {
    for (int i = 0; i < kBasic; ++i) InvalidateRect(GetDlgItem(d_, kBasicFirst + i), nullptr, FALSE);
    for (int i = 0; i < kCustom; ++i) InvalidateRect(GetDlgItem(d_, kCustomFirst + i), nullptr, FALSE);
  }

  void setCurrent(COLORREF c) {
    current_ = c & 0xFFFFFF;
    showValues();
    repaintSwatches();
  }

  bool handle(HWND d, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* result) {
    *result = TRUE;
    if (msg == WM_DRAWITEM) {
      if (auto* di = static_cast<const DRAWITEMSTRUCT*>(PlatformPtrFromLParam(lParam))) draw(*di);
      return true;
    }
    if (msg == RegisterWindowMessage(SETRGBSTRING)) {
      setCurrent(static_cast<COLORREF>(lParam));
      return true;
    }
    if (msg != WM_COMMAND) return false;
    WORD code = HIWORD(static_cast<DWORD>(lParam));
    // This covers 720 to 799. Ids 768 to 783 between the two blocks get current_ back from swatch
    // and so change nothing, and the labels from 800 on stay outside.
    if (wParam >= kBasicFirst && wParam < kCustomFirst + kCustom) {
      // Picking a custom swatch also makes it the slot that the Add button fills next: id 787 sets
      // next_ to 3.
      if (wParam >= kCustomFirst) next_ = wParam - kCustomFirst;
      setCurrent(swatch(wParam));
      return true;
    }
    switch (wParam) {
      case kRed:
      case kGreen:
      case kBlue:
        if (code == EN_CHANGE && !updating_) {
          BOOL okR = FALSE, okG = FALSE, okB = FALSE;
          UINT r = GetDlgItemInt(d, kRed, &okR, FALSE), g = GetDlgItemInt(d, kGreen, &okG, FALSE),
               b = GetDlgItemInt(d, kBlue, &okB, FALSE);
          // While a box is empty or holds a value such as 300, current_ keeps the last good
          // colour. The boxes are not rewritten here, as that would disturb the typing.
          if (okR && okG && okB && r <= 255 && g <= 255 && b <= 255) {
            current_ = RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b));
            InvalidateRect(GetDlgItem(d, kCurrent), nullptr, FALSE);
            repaintSwatches();
          }
        }
        return true;
      case kAdd:
        custom_[static_cast<size_t>(next_)] = current_;
        InvalidateRect(GetDlgItem(d, kCustomFirst + next_), nullptr, FALSE);
        // Repeated adding walks through the slots and wraps from 15 to 0, overwriting the oldest
        // choices in turn.
        next_ = (next_ + 1) % kCustom;
        return true;
      case kDefine:
        showMixer(d, true);
        return true;
      case IDOK:
        // Needed because current_ may still hold an earlier colour than the boxes show.
        if (!valuesValid()) {
          MessageBox(d, "Enter a value from 0 to 255 for red, green and blue.", "Color", MB_OK | MB_ICONEXCLAMATION);
          return true;
        }
        // Stored before the hook is asked, so that the hook can read the colour from the record. A
        // nonzero answer keeps the dialog open.
        cc_->rgbResult = current_;
        if (host_->hook && host_->hook(d, RegisterWindowMessage(COLOROKSTRING), 0, host_->recordToken)) return true;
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

  bool valuesValid() {
    for (WORD id : {kRed, kGreen, kBlue}) {
      BOOL ok = FALSE;
      UINT v = GetDlgItemInt(d_, id, &ok, FALSE);
      if (!ok || v > 255) return false;
    }
    return true;
  }

  CHOOSECOLOR* cc_;
  std::array<COLORREF, kBasic> basic_;
  std::array<COLORREF, kCustom> custom_{};
  COLORREF current_ = 0;
  // Slot for the next added colour, kept within 0 to 15.
  int next_ = 0;
  bool updating_ = false;
  // Points to the local Host in run, so it may be used only while the dialog is running.
  Host* host_ = nullptr;
  HWND d_ = 0;
};

}  // namespace
}  // namespace ql::platform::commdlg

extern "C" BOOL ChooseColor(CHOOSECOLOR* cc) {
  using namespace ql::platform::commdlg;
  // Every field of the braced list is evaluated even when cc is null, hence the test of cc in each
  // one.
  if (!requestOk({cc && cc->lStructSize == sizeof(CHOOSECOLOR), cc && cc->lpCustColors,
                  cc && (cc->Flags & CC_ENABLEHOOK) && !cc->lpfnHook,
                  cc && (cc->Flags & CC_ENABLETEMPLATE) && !cc->lpTemplateName}))
    return FALSE;
  ColorDialog dlg(cc);
  return dlg.run();
}
