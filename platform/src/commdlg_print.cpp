// The Print and Print Setup dialogs for the virtual printer, with the
// DEVNAMES and DEVMODE blocks they hand back.
#include <algorithm>
#include <cstring>
#include <string>

#include "commdlg_internal.h"

namespace ql::platform::commdlg {
namespace {

// The printer named by WIN.INI [windows] device="name,driver,port", else the
// virtual printer.
struct Printer {
  // These three stand together as the fallback. The member order is that of the WIN.INI entry,
  // while a DEVNAMES block puts the driver first.
  std::string device = "PDF Printer", driver = "QLPDF", port = "FILE:";
};

// Splits the entry at its first two commas. For "Laser,LDRV,LPT1:" a is 5 and b is 10, which gives
// "Laser", "LDRV" and "LPT1:".
Printer defaultPrinter() {
  Printer p;
  char buf[256] = "";
  GetProfileString("windows", "device", "", buf, sizeof buf);
  std::string s = buf;
  // Without a first comma b is npos too; searching from a + 1 would wrap round to 0.
  size_t a = s.find(','), b = a == std::string::npos ? a : s.find(',', a + 1);
  // An entry that lacks a comma or a device name is ignored as a whole, so its parts never mix
  // with the defaults.
  if (a != std::string::npos && b != std::string::npos && a > 0) {
    p.device = s.substr(0, a);
    p.driver = s.substr(a + 1, b - a - 1);
    p.port = s.substr(b + 1);
  }
  return p;
}

HGLOBAL makeDevNames(const Printer& p) {
  // Eight bytes hold the header's four WORDs, and the 3 covers the terminators. Names of 5, 11 and
  // 5 characters need 8 + 21 + 3 = 32 bytes.
  DWORD size = 8 + static_cast<DWORD>(p.driver.size() + p.device.size() + p.port.size() + 3);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  auto* b = static_cast<BYTE*>(GlobalLock(h));
  if (!b) {
    if (h) GlobalFree(h);
    return 0;
  }
  WORD at = 8;
  // Writes the string's offset into its header slot, copies the text with its terminator and moves
  // on. With driver, device and port of 5, 11 and 5 characters the offsets are 8, 14 and 26, and
  // the last string ends at 32.
  auto put = [&](const std::string& s, int slot) {
    store16(b + slot * 2, at);
    std::memcpy(b + at, s.c_str(), s.size() + 1);
    at = static_cast<WORD>(at + s.size() + 1);
  };
  put(p.driver, 0);
  put(p.device, 1);
  put(p.port, 2);
  // Marks the block as naming the default printer. That holds because finishBlocks builds one only
  // when the caller gave none, and run has then taken defaultPrinter.
  store16(b + 6, DN_DEFAULTPRN);
  GlobalUnlock(h);
  return h;
}

// The printer a DEVNAMES block names; false when the block is not sound.
bool readDevNames(HGLOBAL h, Printer& out) {
  DWORD size = GlobalSize(h);
  auto* b = static_cast<const BYTE*>(GlobalLock(h));
  if (!b) return false;
  bool ok = size >= 8;
  std::string parts[3];
  for (int i = 0; ok && i < 3; ++i) {
    WORD at = load16(b + i * 2);
    // Offsets count from the start of the block, so one below 8 would point into the header and
    // one at size or beyond would leave the block.
    if (at < 8 || at >= size) {
      ok = false;
      break;
    }
    // Looks for the terminator within the remaining bytes, so a string that runs to the end of the
    // block without one is refused instead of read past.
    const void* end = std::memchr(b + at, 0, size - at);
    if (!end) {
      ok = false;
      break;
    }
    parts[i].assign(reinterpret_cast<const char*>(b + at), static_cast<size_t>(static_cast<const BYTE*>(end) - (b + at)));
  }
  GlobalUnlock(h);
  // The block holds driver, device, port, and Printer wants device, driver, port, hence 1, 0, 2.
  // On failure out keeps its old value.
  if (ok) out = Printer{parts[1], parts[0], parts[2]};
  return ok;
}

HGLOBAL makeDevMode(const Printer& p) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DEVMODE_SIZE);
  auto* b = static_cast<BYTE*>(GlobalLock(h));
  if (!b) {
    if (h) GlobalFree(h);
    return 0;
  }
  // The block starts zeroed, so copying at most CCHDEVICENAME - 1 bytes leaves the name
  // terminated.
  std::memcpy(b, p.device.c_str(), std::min<size_t>(p.device.size(), CCHDEVICENAME - 1));
  store16(b + 32, 0x030A);   // the layout's version
  store16(b + 36, DEVMODE_SIZE);
  // This mask tells a reader of the block which members to take into account.
  store32(b + 40, DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES);
  store16(b + DEVMODE_ORIENTATION, DMORIENT_PORTRAIT);
  store16(b + DEVMODE_PAPERSIZE, DMPAPER_LETTER);
  store16(b + 52, 100);   // scale
  store16(b + DEVMODE_COPIES, 1);
  GlobalUnlock(h);
  return h;
}

// A DEVMODE field, within the block's bytes; `def` when it is not there.
WORD devModeWord(HGLOBAL h, int offset, WORD def) {
  // The field is two bytes wide, so one at offset 52 needs a block of at least 54 bytes. A null
  // handle takes the default as well, which lets the dialogs open without a DEVMODE.
  if (!h || GlobalSize(h) < static_cast<DWORD>(offset + 2)) return def;
  auto* b = static_cast<const BYTE*>(GlobalLock(h));
  WORD v = b ? load16(b + offset) : def;
  GlobalUnlock(h);
  return v;
}
// Does nothing when the block is missing or too short for the field.
void setDevModeWord(HGLOBAL h, int offset, WORD v) {
  if (!h || GlobalSize(h) < static_cast<DWORD>(offset + 2)) return;
  if (auto* b = static_cast<BYTE*>(GlobalLock(h))) store16(b + offset, v);
  GlobalUnlock(h);
}

// Print uses the same two ids for its range buttons. They don't clash, as each lookup goes through
// its own dialog window. CheckRadioButton takes them as a range, so they must stay in this order.
constexpr WORD kPortrait = rad1, kLandscape = rad2;

// Serves both dialogs with one object, because Print can open Print Setup on top of itself. The
// two share printer_ and the DEVMODE behind mode_, so a choice made in Setup is there when Print
// ends.
class PrintDialogs {
 public:
  explicit PrintDialogs(PRINTDLG* pd) : pd_(pd) {}

  BOOL run() {
    // A DEVNAMES block from the caller decides the printer; the default is looked up only when
    // there is none.
    if (pd_->hDevNames && !readDevNames(pd_->hDevNames, printer_)) {
      setError(PDERR_DNDMMISMATCH);
      return FALSE;
    }
    if (!pd_->hDevNames) printer_ = defaultPrinter();
    if (pd_->Flags & PD_RETURNDEFAULT) {
      // Asking for the defaults means receiving new blocks, so both handles must come in as null.
      // No dialog is shown on this path.
      if (pd_->hDevNames || pd_->hDevMode) {
        setError(PDERR_RETDEFFAILURE);
        return FALSE;
      }
      return finishBlocks() ? TRUE : FALSE;
    }
    if (!pd_->hDevMode) ownMode_ = makeDevMode(printer_);
    // mode_ is what the dialogs edit. When the caller passed a block they write straight into it;
    // otherwise they work on ownMode_.
    mode_ = pd_->hDevMode ? pd_->hDevMode : ownMode_;
    int r = (pd_->Flags & PD_PRINTSETUP) ? setup(pd_->hwndOwner) : print();
    if (r != IDOK) {
      // Cancel and failure both end here. Only the block made above is freed; the caller's own
      // stays with the caller.
      if (ownMode_) GlobalFree(ownMode_);
      return FALSE;
    }
    // From here the caller owns the block. If it could not be allocated the handle is still null,
    // and finishBlocks tries once more.
    if (!pd_->hDevMode) pd_->hDevMode = ownMode_;
    return finishBlocks() ? TRUE : FALSE;
  }

 private:
  // Creates the blocks that are still missing, then the device or information context if one was
  // asked for. It runs after a confirmed dialog and also for PD_RETURNDEFAULT, where neither block
  // exists yet.
  bool finishBlocks() {
    if (!pd_->hDevNames) pd_->hDevNames = makeDevNames(printer_);
    if (!pd_->hDevMode) pd_->hDevMode = makeDevMode(printer_);
    if (!pd_->hDevNames || !pd_->hDevMode) {
      setError(CDERR_MEMALLOCFAILURE);
      return false;
    }
    if (pd_->Flags & (PD_RETURNDC | PD_RETURNIC)) {
      // CreateDC and CreateIC take a pointer to the DEVMODE, so the block stays locked until the
      // call is over.
      auto* mode = GlobalLock(pd_->hDevMode);
      // With both flags set the full device context wins.
      pd_->hDC = (pd_->Flags & PD_RETURNDC)
                     ? CreateDC(printer_.driver.c_str(), printer_.device.c_str(), printer_.port.c_str(), mode)
                     : CreateIC(printer_.driver.c_str(), printer_.device.c_str(), printer_.port.c_str(), mode);
      GlobalUnlock(pd_->hDevMode);
      if (!pd_->hDC) {
        setError(PDERR_CREATEICFAILURE);
        return false;
      }
    }
    return true;
  }

  // ---- Print -------------------------------------------------------------------
  user::DlgTemplate printTemplate() const {
    user::DlgTemplate t = frame("Print", 228, 124);
    // This label is never looked up, so it gets 0xFFFF instead of an id of its own.
    add(t, "STATIC", "Printer:", 0xFFFF, SS_LEFT, 6, 6, 36, 9);
    add(t, "STATIC", "", stc1, SS_LEFT | SS_NOPREFIX, 44, 6, 120, 9);
    add(t, "BUTTON", "Print Range", grp1, BS_GROUPBOX | WS_GROUP, 6, 20, 160, 64);
    // WS_GROUP here opens the radio group, and the next control with that style, edt1, closes it.
    // Automatic radio buttons clear the others in their group, so the style must not be added to
    // rad2 or rad3.
    add(t, "BUTTON", "&All", rad1, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 12, 32, 76, 10);
    add(t, "BUTTON", "S&election", rad2, BS_AUTORADIOBUTTON, 12, 44, 76, 10);
    add(t, "BUTTON", "&Pages", rad3, BS_AUTORADIOBUTTON, 12, 56, 76, 10);
    add(t, "STATIC", "&From:", stc2, SS_RIGHT, 20, 70, 24, 9);
    add(t, "EDIT", "", edt1, WS_BORDER | WS_TABSTOP | WS_GROUP, 46, 68, 26, 12);
    add(t, "STATIC", "&To:", stc3, SS_RIGHT, 76, 70, 16, 9);
    add(t, "EDIT", "", edt2, WS_BORDER | WS_TABSTOP | WS_GROUP, 94, 68, 26, 12);
    add(t, "STATIC", "&Copies:", stc4, SS_LEFT, 6, 92, 30, 9);
    add(t, "EDIT", "", edt3, WS_BORDER | WS_TABSTOP | WS_GROUP, 38, 90, 26, 12);
    add(t, "BUTTON", "Print to Fi&le", chx1, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 6, 108, 70, 10);
    add(t, "BUTTON", "Collate Cop&ies", chx2, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 80, 108, 80, 10);
    add(t, "BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 172, 6, 50, 14);
    add(t, "BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 172, 24, 50, 14);
    add(t, "BUTTON", "&Setup...", psh1, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 172, 42, 50, 14);
    add(t, "BUTTON", "&Help", pshHelp, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 172, 60, 50, 14);
    return t;
  }

  static constexpr WORD grp1 = 0x0430;

  int print() {
    // Filled in by hand because makeHost binds members named init and handle, and this class has a
    // pair for each of two dialogs.
    Host host;
    host.owner = pd_->hwndOwner;
    host.record = pd_;
    if (pd_->Flags & PD_ENABLEPRINTHOOK) host.hook = pd_->lpfnPrintHook;
    host.init = [this](HWND d) { initPrint(d); };
    host.handle = [this](HWND d, UINT m, WPARAM w, LPARAM l, BOOL* r) { return handlePrint(d, m, w, l, r); };
    TemplateChoice custom = chooseTemplate(pd_->Flags & PD_ENABLEPRINTTEMPLATEHANDLE, pd_->hPrintTemplate,
                                           pd_->Flags & PD_ENABLEPRINTTEMPLATE, pd_->hInstance, pd_->lpPrintTemplateName);
    return commdlg::run(host, custom, printTemplate());
  }

  void initPrint(HWND d) {
    SetDlgItemText(d, stc1, (printer_.device + " on " + printer_.port).c_str());
    DWORD f = pd_->Flags;
    // If the caller set both flags, the page range wins over the selection.
    int range = (f & PD_PAGENUMS) ? rad3 : (f & PD_SELECTION) ? rad2 : rad1;
    CheckRadioButton(d, rad1, rad3, range);
    if (f & PD_NOSELECTION) EnableWindow(GetDlgItem(d, rad2), FALSE);
    if (f & PD_NOPAGENUMS)
      for (int id : {int{rad3}, edt1, edt2, stc2, stc3}) EnableWindow(GetDlgItem(d, id), FALSE);
    SetDlgItemInt(d, edt1, pd_->nFromPage, FALSE);
    SetDlgItemInt(d, edt2, pd_->nToPage, FALSE);
    // The count comes from wherever okPrint will store it: the DEVMODE with PD_USEDEVMODECOPIES,
    // else nCopies. A count of 0 is shown as 1.
    WORD copies = (f & PD_USEDEVMODECOPIES) ? devModeWord(mode_, DEVMODE_COPIES, 1) : static_cast<WORD>(pd_->nCopies);
    SetDlgItemInt(d, edt3, std::max<UINT>(1, copies), FALSE);
    CheckDlgButton(d, chx1, (f & PD_PRINTTOFILE) ? 1 : 0);
    CheckDlgButton(d, chx2, (f & PD_COLLATE) ? 1 : 0);
    if (f & PD_DISABLEPRINTTOFILE) EnableWindow(GetDlgItem(d, chx1), FALSE);
    if (f & PD_HIDEPRINTTOFILE) ShowWindow(GetDlgItem(d, chx1), SW_HIDE);
    if (!(f & PD_SHOWHELP)) ShowWindow(GetDlgItem(d, pshHelp), SW_HIDE);
  }

  int box(HWND d, const std::string& text) { return MessageBox(d, text.c_str(), "Print", MB_OK | MB_ICONEXCLAMATION); }

  bool handlePrint(HWND d, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* result) {
    *result = TRUE;
    if (msg != WM_COMMAND) return false;
    // In this message layout wParam is the whole control id, and the notification code is the high
    // word of lParam.
    WORD code = HIWORD(static_cast<DWORD>(lParam));
    switch (wParam) {
      // The edit control also reports a change when initPrint fills it. The focus test tells the
      // user's typing from that; without it the dialog would open with Pages chosen whatever the
      // flags say.
      case edt1:
      case edt2:
        // Typing a page number chooses the page range.
        if (code == EN_CHANGE && GetFocus() == GetDlgItem(d, static_cast<int>(wParam)))
          CheckRadioButton(d, rad1, rad3, rad3);
        return true;
      case psh1:
        // The Print dialog becomes the owner of Setup. The result needs no check, since Setup
        // changes mode_ only on its own OK.
        setup(d);
        SetDlgItemText(d, stc1, (printer_.device + " on " + printer_.port).c_str());
        return true;
      case IDOK:
        okPrint(d);
        return true;
      case IDCANCEL:
        EndDialog(d, IDCANCEL);
        return true;
      default:
        *result = FALSE;
        return false;
    }
  }

  // Checks every entry before it writes anything to the caller's structure. A refused value shows
  // a message and returns with the dialog still open and the structure unchanged.
  void okPrint(HWND d) {
    BOOL ok = FALSE;
    UINT copies = GetDlgItemInt(d, edt3, &ok, FALSE);
    if (!ok || copies < 1 || copies > 9999) {
      box(d, "Enter a number of copies from 1 to 9999.");
      return;
    }
    // Clears the bits the controls decide and keeps the rest. Choosing All sets none of them, as
    // it has no bit of its own.
    DWORD f = pd_->Flags & ~(PD_PAGENUMS | PD_SELECTION | PD_PRINTTOFILE | PD_COLLATE);
    UINT from = pd_->nFromPage, to = pd_->nToPage;
    if (IsDlgButtonChecked(d, rad3)) {
      BOOL okFrom = FALSE, okTo = FALSE;
      from = GetDlgItemInt(d, edt1, &okFrom, FALSE);
      to = GetDlgItemInt(d, edt2, &okTo, FALSE);
      // A To field without a number means one page: From 5 with To blank prints 5 to 5.
      if (!okTo) to = from;
      // Because from may not exceed to, testing from against the minimum and to against the
      // maximum covers both ends. With pages 1 to 10, the range 3 to 12 is refused since 12 > 10.
      if (!okFrom || from < pd_->nMinPage || to > pd_->nMaxPage || from > to) {
        box(d, "This value is not within the page range.\nEnter a number between " + std::to_string(pd_->nMinPage) +
                   " and " + std::to_string(pd_->nMaxPage) + ".");
        return;
      }
      f |= PD_PAGENUMS;
    } else if (IsDlgButtonChecked(d, rad2)) {
      f |= PD_SELECTION;
    }
    if (IsDlgButtonChecked(d, chx1)) f |= PD_PRINTTOFILE;
    if (IsDlgButtonChecked(d, chx2)) f |= PD_COLLATE;
    pd_->Flags = f;
    pd_->nFromPage = from;
    pd_->nToPage = to;
    // The count goes to one place only. When the DEVMODE carries it, nCopies becomes 1 so that a
    // caller who loops over nCopies does not multiply the copies.
    if (f & PD_USEDEVMODECOPIES) {
      setDevModeWord(mode_, DEVMODE_COPIES, static_cast<WORD>(copies));
      pd_->nCopies = 1;
    } else {
      pd_->nCopies = copies;
    }
    EndDialog(d, IDOK);
  }

  // ---- Print Setup ---------------------------------------------------------------
  user::DlgTemplate setupTemplate() const {
    user::DlgTemplate t = frame("Print Setup", 228, 96);
    add(t, "STATIC", "Printer:", 0xFFFF, SS_LEFT, 6, 6, 36, 9);
    add(t, "STATIC", "", stc1, SS_LEFT | SS_NOPREFIX, 44, 6, 120, 9);
    add(t, "BUTTON", "Orientation", grp1, BS_GROUPBOX | WS_GROUP, 6, 20, 80, 40);
    add(t, "BUTTON", "Po&rtrait", kPortrait, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 12, 32, 66, 10);
    add(t, "BUTTON", "&Landscape", kLandscape, BS_AUTORADIOBUTTON, 12, 44, 66, 10);
    add(t, "STATIC", "Si&ze:", stc2, SS_LEFT, 92, 22, 70, 9);
    // Not sorted, because the code below relies on row 0 being Letter and row 1 being A4.
    add(t, "COMBOBOX", "", cmb2, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 92, 32, 74, 40);
    add(t, "BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 172, 6, 50, 14);
    add(t, "BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 172, 24, 50, 14);
    add(t, "BUTTON", "&Help", pshHelp, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 172, 42, 50, 14);
    return t;
  }

  // Runs either alone, with the caller's window as owner, or from Print's Setup button with that
  // dialog as owner. It works on mode_ in both cases and writes to it only on OK.
  int setup(HWND owner) {
    Host host;
    host.owner = owner;
    host.record = pd_;
    if (pd_->Flags & PD_ENABLESETUPHOOK) host.hook = pd_->lpfnSetupHook;
    host.init = [this](HWND d) {
      SetDlgItemText(d, stc1, (printer_.device + " on " + printer_.port).c_str());
      // Without a readable orientation field the dialog starts on portrait.
      bool landscape = devModeWord(mode_, DEVMODE_ORIENTATION, DMORIENT_PORTRAIT) == DMORIENT_LANDSCAPE;
      CheckRadioButton(d, kPortrait, kLandscape, landscape ? kLandscape : kPortrait);
      for (const char* s : {"Letter 8 1/2 x 11 in", "A4 210 x 297 mm"}) {
        LPARAM tok = PlatformLParamFromPtr(s);
        SendDlgItemMessage(d, cmb2, CB_ADDSTRING, 0, tok);
        PlatformReleaseLParam(tok);
      }
      // Any paper other than A4 selects the Letter row.
      bool a4 = devModeWord(mode_, DEVMODE_PAPERSIZE, DMPAPER_LETTER) == DMPAPER_A4;
      SendDlgItemMessage(d, cmb2, CB_SETCURSEL, a4 ? 1 : 0, 0);
      if (!(pd_->Flags & PD_SHOWHELP)) ShowWindow(GetDlgItem(d, pshHelp), SW_HIDE);
    };
    host.handle = [this](HWND d, UINT m, WPARAM w, LPARAM, BOOL* r) {
      *r = TRUE;
      if (m != WM_COMMAND) return false;
      if (w == IDOK) {
        setDevModeWord(mode_, DEVMODE_ORIENTATION, IsDlgButtonChecked(d, kLandscape) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
        LRESULT paper = SendDlgItemMessage(d, cmb2, CB_GETCURSEL, 0, 0);
        // Row 1 is A4; any other answer, no selection included, stores Letter.
        setDevModeWord(mode_, DEVMODE_PAPERSIZE, paper == 1 ? DMPAPER_A4 : DMPAPER_LETTER);
        EndDialog(d, IDOK);
        return true;
      }
      if (w == IDCANCEL) {
        EndDialog(d, IDCANCEL);
        return true;
      }
      *r = FALSE;
      return false;
    };
    TemplateChoice custom = chooseTemplate(pd_->Flags & PD_ENABLESETUPTEMPLATEHANDLE, pd_->hSetupTemplate,
                                           pd_->Flags & PD_ENABLESETUPTEMPLATE, pd_->hInstance, pd_->lpSetupTemplateName);
    return commdlg::run(host, custom, setupTemplate());
  }

  PRINTDLG* pd_;
  Printer printer_;
  // The DEVMODE made by run when the caller passed none, else null. It is either freed on cancel
  // or handed over through hDevMode.
  HGLOBAL ownMode_ = 0;
  // Refers to the caller's block or to ownMode_ and is never freed through this member.
  HGLOBAL mode_ = 0;
};

}  // namespace
}  // namespace ql::platform::commdlg

extern "C" BOOL PrintDlg(PRINTDLG* pd) {
  using namespace ql::platform::commdlg;
  // Each value tests pd for itself, as all of them are computed before the call. The second is
  // plainly true because this dialog has no other field it cannot do without.
  if (!requestOk({pd && pd->lStructSize == sizeof(PRINTDLG), true,
                  pd && (((pd->Flags & PD_ENABLEPRINTHOOK) && !pd->lpfnPrintHook) ||
                         ((pd->Flags & PD_ENABLESETUPHOOK) && !pd->lpfnSetupHook)),
                  pd && (((pd->Flags & PD_ENABLEPRINTTEMPLATE) && !pd->lpPrintTemplateName) ||
                         ((pd->Flags & PD_ENABLESETUPTEMPLATE) && !pd->lpSetupTemplateName))}))
    return FALSE;
  // Reversed page limits are accepted with PD_NOPAGENUMS, since the page controls are then
  // disabled.
  if (pd->nMinPage > pd->nMaxPage && !(pd->Flags & PD_NOPAGENUMS)) {
    setError(CDERR_INITIALIZATION);
    return FALSE;
  }
  PrintDialogs dlg(pd);
  return dlg.run();
}
