// The OLE dialogs of the utilities library and the lists they are built
// from: server classes, verbs and file filters out of the registration
// database, the Insert Object, Paste Special and Links dialogs, and the verb
// item of an object's menu.
#include "ql30utl/ole.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/commdlg.h"
#include "platform/cp1252.h"
#include "platform/kernel.h"
#include "platform/olecli.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "ql30utl/help.h"
#include "ql30utl/libmain.h"

namespace ql::utl::ole {
namespace {

// Serves both as a key name under a class in the registration database and as the protocol name
// passed to the OLE library's clipboard queries.
constexpr const char* kProtocol = "StdFileEditing";
constexpr size_t kTextSize = 256;   // list texts: at most 255 characters
// Upper bound for verbList: numbers 0 to 255 are tried, so the loop ends even if every number has
// a verb.
constexpr int kMaxVerbs = 256;

// Set once by the first OLEMINIT. Until then the defaults hold: resources come from the library
// itself, and noInstance makes runDialog pass the dialog procedure directly.
struct Library {
  bool initialised = false;
  HINSTANCE resources = 0;
  HINSTANCE procInstance = 0;
  BOOL noInstance = TRUE;
};
Library g_lib;

HINSTANCE resourceInstance() { return g_lib.resources ? g_lib.resources : ql::utl::libraryInstance(); }

// The record every dialog receives.
struct DialogParam {
  WORD help;       // help context; 0 hides the Help button
  WORD fileHelp;   // the Links dialog's file dialog help context
  // Its type depends on the dialog: a plain text buffer for Insert Object, OLEMPASTEDATA for Paste
  // Special, OLEMLINKSDATA for Links. Nothing in the record tells them apart, so each dialog
  // procedure must cast to its own type.
  void* data;      // the caller's record
};

// The buffer starts empty, so an id with no string gives an empty text.
std::string libraryString(UINT id) {
  char buf[kTextSize] = "";
  LoadString(resourceInstance(), id, buf, sizeof buf);
  return buf;
}

// ---- The registration database ------------------------------------------------

bool queryValue(const std::string& key, std::string& out) {
  // A false return leaves `out` as it was. Success can still bring an empty text, so callers that
  // need something to show test for that too.
  char buf[kTextSize] = "";
  LONG size = sizeof buf;
  if (RegQueryValue(HKEY_CLASSES_ROOT, key.c_str(), buf, &size) != ERROR_SUCCESS) return false;
  out = buf;
  return true;
}

bool keyOpens(const std::string& key) {
  HKEY k = 0;
  if (RegOpenKey(HKEY_CLASSES_ROOT, key.c_str(), &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// For a class key "X" this opens "X\protocol\StdFileEditing\server"; only the key's presence
// counts, its value is not read.
bool hasServer(const std::string& cls) {
  return keyOpens(cls + "\\protocol\\" + kProtocol + "\\server");
}

// The names of the keys at the root, in order.
std::vector<std::string> rootKeys() {
  // The names are copied out first, so callers can query other keys while walking the result
  // without disturbing the enumeration.
  std::vector<std::string> out;
  char name[kTextSize];
  for (DWORD i = 0; RegEnumKey(HKEY_CLASSES_ROOT, i, name, sizeof name) == ERROR_SUCCESS; ++i) out.push_back(name);
  return out;
}

// Collects the readable names, not the key names, of the root keys that have a server. Keys
// starting with '.' are file extensions and are passed over. verbList accepts such a readable name
// and finds its key again.
std::vector<std::string> classList() {
  std::vector<std::string> out;
  for (const std::string& k : rootKeys()) {
    if (k.empty() || k[0] == '.') continue;
    std::string name;
    if (hasServer(k) && queryValue(k, name)) out.push_back(name);
  }
  return out;
}

// `given` may be a class key or a readable class name. It is tried as a key first; if that fails,
// the root keys are searched for one whose value equals it, ignoring case. When neither matches,
// the first verb query fails and the list comes back empty.
std::vector<std::string> verbList(const std::string& given, bool strip) {
  std::string cls = given, value;
  if (!queryValue(given, value)) {
    for (const std::string& k : rootKeys()) {
      if (k.empty() || k[0] == '.') continue;
      if (queryValue(k, value) && platform::cp1252::equalNoCase(value, given)) {
        cls = k;
        break;
      }
    }
  }
  std::vector<std::string> out;
  // Verbs are read from 0 up to the first missing number, so an entry's place in the list is its
  // verb number. With verbs 0, 1 and 3 registered, the result holds only 0 and 1.
  // OLEMFINDVERBNUMBER relies on this.
  for (int n = 0; n < kMaxVerbs; ++n) {
    std::string verb;
    if (!queryValue(cls + "\\protocol\\" + kProtocol + "\\verb\\" + std::to_string(n), verb)) break;
    // Removes the menu mnemonic marks, so "&Edit" becomes "Edit" and can be compared with plain
    // text.
    if (strip) verb.erase(std::remove(verb.begin(), verb.end(), '&'), verb.end());
    out.push_back(verb);
  }
  return out;
}

// The texts as a moveable block: zero-ended texts, or with the separator
// one text with ',' between them.
bool makeBlock(const std::vector<std::string>& texts, bool separator, HGLOBAL* out, UINT* count) {
  // For "A" and "B" the block holds A, zero, B, zero, zero; with the separator it holds "A,B" and
  // one zero. An empty list still succeeds, with a single zero and a count of 0. The caller owns
  // the block, and both outputs are written only on success.
  std::string bytes;
  for (size_t i = 0; i < texts.size(); ++i) {
    bytes += texts[i];
    if (separator && i + 1 < texts.size()) bytes += ',';
    else if (!separator) bytes += '\0';
  }
  bytes += '\0';
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!h) return false;
  void* p = GlobalLock(h);
  if (!p) {
    GlobalFree(h);
    return false;
  }
  // Copied by length, since the bytes may contain zeros between the texts and a string copy would
  // stop at the first.
  std::memcpy(p, bytes.data(), bytes.size());
  GlobalUnlock(h);
  *out = h;
  *count = static_cast<UINT>(texts.size());
  return true;
}

// Empty pieces are kept: "a,,b" gives "a", "" and "b". An empty input gives no pieces at all,
// which OLEMADDVERBMENUITEMEX takes to mean that there are no verbs.
std::vector<std::string> splitCommas(std::string_view s) {
  std::vector<std::string> out;
  if (s.empty()) return out;
  while (true) {
    size_t cut = s.find(',');
    out.emplace_back(s.substr(0, cut));
    if (cut == std::string_view::npos) return out;
    s.remove_prefix(cut + 1);
  }
}

std::string lower(std::string s) {
  // The cast to an unsigned byte keeps characters above 127 from reaching the conversion as
  // negative numbers.
  for (char& c : s) c = static_cast<char>(platform::cp1252::toLower(static_cast<uint8_t>(c)));
  return s;
}

// The name of a DOS path after its folder.
std::string fileName(const std::string& path) {
  // The colon counts as an end of folder too, so "C:A.DOC" gives "A.DOC".
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The root keeps its backslash, because "C:" alone means the current folder of the drive:
// "C:\A.DOC" gives "C:\", while "C:\D\A.DOC" gives "C:\D". "C:A.DOC" gives "C:" and a bare name
// gives an empty text.
std::string folderOf(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string();
  return path.substr(0, cut == 2 && path[1] == ':' ? 3 : cut);
}

// Works on the file name alone, so a dot in a folder name is not mistaken for an extension:
// "C:\A.B\FILE" gives an empty text. The dot is part of the result.
std::string extensionOf(const std::string& path) {
  std::string name = fileName(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

// ---- Dialog plumbing ----------------------------------------------------------

void keepParam(HWND d, LPARAM token) {
  // The token is 32 bits wide and is split into two 16-bit halves, one per property. paramOf joins
  // them again and endDialog removes them.
  SetProp(d, "HI", HIWORD(token));
  SetProp(d, "LO", LOWORD(token));
}

// The record lives on runDialog's stack and is valid only while the dialog runs. Callers test the
// result for null before using it.
DialogParam* paramOf(HWND d) {
  LPARAM token = MAKELONG(GetProp(d, "LO"), GetProp(d, "HI"));
  return static_cast<DialogParam*>(PlatformPtrFromLParam(token));
}

// Takes the token's properties off before the dialog ends, so paramOf cannot find the record
// afterwards. Whatever is needed from the record must be read or written before this call.
void endDialog(HWND d, int result) {
  RemoveProp(d, "HI");
  RemoveProp(d, "LO");
  EndDialog(d, result);
}

// Runs one dialog to its end. `param` can sit on the stack because DialogBoxParam returns only
// after the dialog has closed; the token is released after that, never earlier. The result is the
// value the dialog ended with: 1 when the user accepted, 0 when it closed without a choice.
int runDialog(HWND owner, WORD templateId, DLGPROC proc, WORD help, WORD fileHelp, void* data) {
  DialogParam param{help, fileHelp, data};
  LPARAM token = PlatformLParamFromPtr(&param);
  FARPROC instance = nullptr;
  DLGPROC use = proc;
  if (!g_lib.noInstance) {
    instance = MakeProcInstance(reinterpret_cast<FARPROC>(proc), g_lib.procInstance);
    // If no instance could be made, the plain procedure is used and there is nothing to free
    // later.
    if (instance) use = reinterpret_cast<DLGPROC>(instance);
  }
  int r = DialogBoxParam(resourceInstance(), MAKEINTRESOURCE(templateId), owner, use, token);
  if (instance) FreeProcInstance(instance);
  PlatformReleaseLParam(token);
  return r;
}

void hideHelp(HWND d, int id, WORD help) {
  if (help) return;
  HWND b = GetDlgItem(d, id);
  // Hiding alone is not enough: a hidden button that is still enabled can be reached through its
  // mnemonic key.
  EnableWindow(b, FALSE);
  ShowWindow(b, SW_HIDE);
}

// Asks the owner for help. A dialog without an owner is its own top-level
// window: it would only send the request back to itself.
void sendForHelp(HWND d, WORD context) {
  if (HELPGETTOPLEVELWINDOW(d) == d) return;
  HELPSENDFORHELP(d, context);
}

// An id of 0 means there is no help message. Without that test, message number 0 (WM_NULL) would
// be taken for a request for help.
bool isHelpMessage(UINT msg) {
  UINT help = HELPGETGLOBALHELPMSGID();
  return help && msg == help;
}

// The notification code travels in the high word of lParam, which leaves wParam as the bare
// control id. The dialog procedures can therefore switch on wParam directly.
WORD notifyCode(LPARAM lParam) { return HIWORD(lParam); }

// The caller must release the token with PlatformReleaseLParam and keep the text alive until then.
LPARAM textToken(const std::string& s) { return PlatformLParamFromPtr(s.c_str()); }

void addString(HWND list, const std::string& s, LPARAM data) {
  LPARAM t = textToken(s);
  LRESULT i = SendMessage(list, LB_ADDSTRING, 0, t);
  PlatformReleaseLParam(t);
  // The data goes to the row the list box reports, because a sorting list may place the text
  // elsewhere than at the end. A negative row means the text was not added.
  if (i >= 0) SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(i), data);
}

std::string itemText(HWND list, int index) {
  LRESULT n = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n < 0) return {};
  // LB_GETTEXTLEN does not count the closing zero, hence the extra byte.
  std::vector<char> buf(static_cast<size_t>(n) + 1, 0);
  LPARAM t = PlatformLParamFromPtr(buf.data());
  SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), t);
  PlatformReleaseLParam(t);
  return buf.data();
}

// Makes `id` the default push button and the other one a plain one.
void setDefault(HWND d, int id, int other) {
  // DM_SETDEFID decides what Enter does; the two style messages change only how the buttons look.
  // They go together, so that the heavy border sits on the button Enter will press.
  SendMessage(d, DM_SETDEFID, static_cast<WPARAM>(id), 0);
  SendDlgItemMessage(d, other, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  SendDlgItemMessage(d, id, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// ---- Insert Object ------------------------------------------------------------

BOOL insertObject(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    keepParam(d, lParam);
    DialogParam* p = paramOf(d);
    if (!p) {
      EndDialog(d, 0);
      return TRUE;
    }
    hideHelp(d, OLEM_IO_HELP, p->help);
    HGLOBAL block = 0;
    UINT count = 0;
    // Asked for without the separator, so the block is a run of zero-ended texts that the loop
    // below can step through. The block now belongs to this dialog, which frees it after filling
    // the list.
    if (!OLEMGETCLASSLIST(&block, &count, FALSE)) {
      endDialog(d, 0);
      return TRUE;
    }
    HWND list = GetDlgItem(d, OLEM_IO_LIST);
    const char* text = static_cast<const char*>(GlobalLock(block));
    // The test of `text` covers a failed lock: the list then stays empty and the dialog still
    // opens.
    for (UINT i = 0; text && i < count; ++i) {
      addString(list, text, 0);
      text += std::strlen(text) + 1;
    }
    GlobalUnlock(block);
    GlobalFree(block);
    SendMessage(list, LB_SETCURSEL, 0, 0);
    return TRUE;
  }
  if (isHelpMessage(msg)) {
    if (DialogParam* p = paramOf(d)) sendForHelp(d, p->help);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  DialogParam* p = paramOf(d);
  switch (wParam) {
    case OLEM_IO_LIST:
      // A double click on a class counts as OK and falls through; other notifications of the list
      // are left alone.
      if (notifyCode(lParam) != LBN_DBLCLK) return FALSE;
      [[fallthrough]];
    case IDOK: {
      HWND list = GetDlgItem(d, OLEM_IO_LIST);
      LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
      // With nothing selected, for example in an empty list, OK beeps and the dialog stays open.
      if (sel < 0 || !p) {
        MessageBeep(0);
        return TRUE;
      }
      // `data` is the caller's class buffer and must have room for OLEM_CLASS_SIZE bytes. A longer
      // name is cut to fit. The text written is the readable class name, not the key.
      lstrcpyn(static_cast<LPSTR>(p->data), itemText(list, static_cast<int>(sel)).c_str(), OLEM_CLASS_SIZE);
      endDialog(d, 1);
      return TRUE;
    }
    case IDCANCEL: endDialog(d, 0); return TRUE;
    case OLEM_IO_HELP:
      if (p) sendForHelp(d, p->help);
      return TRUE;
  }
  return FALSE;
}

// ---- Paste Special -------------------------------------------------------------

struct PasteState {
  // Whether the clipboard offers an object to embed or to link. Both are asked once at
  // WM_INITDIALOG and not refreshed while the dialog is open.
  bool canEmbed = false;
  bool canLink = false;
};
// One state per open dialog, keyed by its window. Entries are made at WM_INITDIALOG and erased at
// WM_DESTROY.
std::map<HWND, PasteState>& pasteStates() {
  static std::map<HWND, PasteState> m;
  return m;
}

// The caller's format index of the selected entry, or -1.
int selectedFormat(HWND d) {
  // The index comes from the row's data, not from the row number, because formats missing from the
  // clipboard get no row. If formats 0 and 2 are available and 1 is not, row 1 can stand for
  // format 2.
  HWND list = GetDlgItem(d, OLEM_PS_LIST);
  LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
  if (sel < 0) return -1;
  return static_cast<int>(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
}

// Entry 0 of the caller's formats is treated as the object itself: it can be pasted only if the
// clipboard can embed, and it alone can be linked. Any other entry can be pasted but never linked.
// With no selection both buttons are disabled.
void updatePasteButtons(HWND d) {
  const PasteState& s = pasteStates()[d];
  int f = selectedFormat(d);
  bool object = f == 0;
  EnableWindow(GetDlgItem(d, OLEM_PS_PASTE), f >= 0 && (!object || s.canEmbed));
  EnableWindow(GetDlgItem(d, OLEM_PS_PASTELINK), object && s.canLink);
}

// Source and document from the "OwnerLink" data (class, document, item).
void showSource(HWND d) {
  // Works only while the clipboard is open, which pasteSpecial sees to. Without the data the two
  // fields keep the text they had.
  HANDLE h = GetClipboardData(RegisterClipboardFormat(OLE_OWNERLINK));
  if (!h) return;
  DWORD size = GlobalSize(h);
  const char* p = static_cast<const char*>(GlobalLock(h));
  if (!p) return;
  std::string fields[3];
  DWORD at = 0;
  for (std::string& f : fields) {
    // The search is bounded by the block's size, so data without a closing zero cannot lead past
    // its end; the remaining fields then stay empty. For class "Cls", document "C:\A.DOC" and item
    // "R1", `at` moves from 0 to 4 to 13.
    const void* end = at < size ? std::memchr(p + at, 0, size - at) : nullptr;
    if (!end) break;
    f.assign(p + at, static_cast<const char*>(end));
    at = static_cast<DWORD>(static_cast<const char*>(end) - p) + 1;
  }
  GlobalUnlock(h);
  std::string name;
  // Prefers the readable name of the class and falls back to the class key when there is none.
  if (fields[0].empty() || !queryValue(fields[0], name) || name.empty()) name = fields[0];
  SetDlgItemText(d, OLEM_PS_SOURCE, name.c_str());
  // Only the file name is shown, followed by the item if there is one: "A.DOC R1".
  std::string doc = fileName(fields[1]);
  if (!fields[2].empty()) doc += " " + fields[2];
  SetDlgItemText(d, OLEM_PS_DOCUMENT, doc.c_str());
}

BOOL pasteSpecial(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    keepParam(d, lParam);
    DialogParam* p = paramOf(d);
    auto* data = p ? static_cast<OLEMPASTEDATA*>(p->data) : nullptr;
    if (!data) {
      EndDialog(d, 0);
      return TRUE;
    }
    hideHelp(d, OLEM_PS_HELP, p->help);
    PasteState& s = pasteStates()[d];
    s.canEmbed = OleQueryCreateFromClip(kProtocol, olerender_draw, 0) == OLE_OK;
    s.canLink = OleQueryLinkFromClip(kProtocol, olerender_draw, 0) == OLE_OK;
    // Opened only to read the owner link. IsClipboardFormatAvailable below does not need an open
    // clipboard, so it is closed before the list is filled.
    BOOL opened = OpenClipboard(d);
    showSource(d);
    if (opened) CloseClipboard();
    HWND list = GetDlgItem(d, OLEM_PS_LIST);
    for (UINT i = 0; data->lpFormats && i < data->cFormats; ++i) {
      const OLEMPASTEFORMAT& f = data->lpFormats[i];
      // The row remembers `i`, the place in the caller's array, for selectedFormat to give back.
      if (f.lpszName && IsClipboardFormatAvailable(f.wFormat)) addString(list, f.lpszName, static_cast<LPARAM>(i));
    }
    if (SendMessage(list, LB_GETCOUNT, 0, 0) > 0) {
      SendMessage(list, LB_SETCURSEL, 0, 0);
    } else {
      // Nothing can be pasted, so Cancel becomes the default button and takes the focus.
      setDefault(d, IDCANCEL, OLEM_PS_PASTE);
      SetFocus(GetDlgItem(d, IDCANCEL));
    }
    updatePasteButtons(d);
    // FALSE tells the dialog manager that the focus has been set already; returning TRUE with an
    // empty list would let it move the focus away from Cancel.
    return SendMessage(list, LB_GETCOUNT, 0, 0) > 0;
  }
  if (msg == WM_DESTROY) {
    pasteStates().erase(d);
    return FALSE;
  }
  if (isHelpMessage(msg)) {
    if (DialogParam* p = paramOf(d)) sendForHelp(d, p->help);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  DialogParam* p = paramOf(d);
  auto* data = p ? static_cast<OLEMPASTEDATA*>(p->data) : nullptr;
  switch (wParam) {
    case OLEM_PS_LIST:
      if (notifyCode(lParam) == LBN_SELCHANGE) updatePasteButtons(d);
      return TRUE;
    case OLEM_PS_PASTE:
    case OLEM_PS_PASTELINK: {
      int f = selectedFormat(d);
      // The state left by updatePasteButtons is checked again, so a command carrying a disabled
      // button's id is refused with a beep. This keeps the rules about embedding and linking in
      // one place.
      if (!data || f < 0 || !IsWindowEnabled(GetDlgItem(d, static_cast<int>(wParam)))) {
        MessageBeep(0);
        return TRUE;
      }
      // The caller receives the clipboard format itself, not its index in the array.
      data->lFormat = static_cast<LONG>(data->lpFormats[f].wFormat);
      data->fLink = wParam == OLEM_PS_PASTELINK ? 1 : 0;
      endDialog(d, 1);
      return TRUE;
    }
    case IDCANCEL:
      if (data) data->lFormat = -1;
      endDialog(d, 0);
      return TRUE;
    case OLEM_PS_HELP:
      if (p) sendForHelp(d, p->help);
      return TRUE;
  }
  return FALSE;
}

// ---- Links ----------------------------------------------------------------------

struct Link {
  // A null text still gets an entry, so that links[i] always belongs to the caller's entry i. Such
  // an entry is never shown or written back.
  bool valid = false;    // the caller gave a text
  std::string kind, cls, doc, item;
  bool automatic = false;
  // The mode when the dialog opened; setMode compares with it to tell a real change from one that
  // was undone.
  bool wasAutomatic = false;
  // OLEML_ bits gathered while the dialog is open and handed to the caller by writeBack.
  WORD flags = 0;
};

// The working copy of one Links dialog. The user's changes stay in `links` until writeBack, which
// is why Cancel can simply close the dialog. `data` points to the caller's record and is not
// owned.
struct LinksState {
  OLEMLINKSDATA* data = nullptr;
  std::vector<Link> links;
  std::vector<size_t> rows;   // list row -> link
  std::string captions[OLEML_CAPTIONS];
  // The kind text of a link that is no longer one. shown() hides entries with this kind, and
  // cancelLinks assigns it.
  std::string staticKind;
};
std::map<HWND, std::unique_ptr<LinksState>>& linksStates() {
  static std::map<HWND, std::unique_ptr<LinksState>> m;
  return m;
}

// Uses find rather than the map's [] so that a message for a window without state does not create
// an empty entry.
LinksState* linksOf(HWND d) {
  auto it = linksStates().find(d);
  return it == linksStates().end() ? nullptr : it->second.get();
}

// A caller's text wins over the library's. The library strings must follow one another from
// OLEM_STR_FIRSTCAPTION in the order of the caption indexes. `data` may be null, as it can be when
// only file filters are wanted.
std::string caption(const OLEMLINKSDATA* data, int index) {
  if (data && data->lpszCaptions[index]) return data->lpszCaptions[index];
  return libraryString(OLEM_STR_FIRSTCAPTION + index);
}

bool shown(const LinksState& s, const Link& l) {
  return l.valid && !(l.flags & OLEML_CANCELLED) && !platform::cp1252::equalNoCase(l.kind, s.staticKind);
}

// The reverse of parseLink; the order of the four fields must stay the same in both.
std::string linkText(const Link& l) { return l.kind + "," + l.cls + "," + l.doc + "," + l.item; }

// The text cut until it is at most `width` pixels wide in the list's font.
std::string fitted(HDC dc, std::string s, int width) {
  while (!s.empty() && static_cast<int>(LOWORD(GetTextExtent(dc, s.c_str(), static_cast<int>(s.size())))) > width)
    s.pop_back();
  return s;
}

// The list box's width in dialog units, and in pixels.
void listWidth(HWND d, int& units, int& pixels) {
  RECT r{};
  GetClientRect(GetDlgItem(d, OLEM_LK_LIST), &r);
  pixels = r.right - r.left;
  // Four horizontal dialog units are mapped to pixels to get the scale. If they come to 8 pixels,
  // a list 400 pixels wide is 400 * 4 / 8 = 200 units wide.
  RECT base{0, 0, 4, 8};
  MapDialogRect(d, &base);
  units = base.right > 0 ? pixels * 4 / base.right : pixels;
}

// Returns indexes into `links`, not row numbers, in ascending order. They stay valid when
// fillLinks rebuilds the list, so callers can pass them back to restore the selection.
std::vector<size_t> selectedLinks(HWND d, const LinksState& s) {
  HWND list = GetDlgItem(d, OLEM_LK_LIST);
  std::vector<size_t> out;
  for (size_t row = 0; row < s.rows.size(); ++row)
    if (SendMessage(list, LB_GETSEL, static_cast<WPARAM>(row), 0) > 0) out.push_back(s.rows[row]);
  return out;
}

void fillLinks(HWND d, LinksState& s, const std::vector<size_t>& keepSelected) {
  HWND list = GetDlgItem(d, OLEM_LK_LIST);
  // Drawing is off while the rows are rebuilt, to avoid flicker; it must be turned on again at the
  // end, followed by a repaint.
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  // `rows` is cleared and refilled together with the list box, since selectedLinks uses it to
  // translate rows to links.
  s.rows.clear();
  int units = 0, pixels = 0;
  listWidth(d, units, pixels);
  HDC dc = GetDC(list);
  HGDIOBJ old = 0;
  // A fresh DC has the system font. The list's own font must be selected, or the widths measured
  // would not match what is drawn.
  if (HFONT font = static_cast<HFONT>(SendMessage(list, WM_GETFONT, 0, 0))) old = SelectObject(dc, font);
  for (size_t i = 0; i < s.links.size(); ++i) {
    const Link& l = s.links[i];
    if (!shown(s, l)) continue;
    // Each text is cut a little short of its column. The columns start at 0, 32, 60 and 85 percent
    // of the width, and the texts may take 31, 26 and 24 percent, which leaves a gap before the
    // next tab stop.
    std::string row = fitted(dc, l.cls, pixels * 31 / 100) + "\t" + fitted(dc, fileName(l.doc), pixels * 26 / 100) +
                      "\t" + fitted(dc, l.item, pixels * 24 / 100) + "\t" +
                      s.captions[l.automatic ? OLEML_CAP_AUTOMATIC : OLEML_CAP_MANUAL];
    addString(list, row, static_cast<LPARAM>(i));
    // Row number and position in `rows` agree only as long as the list box keeps the order of
    // insertion; a sorting list would break this.
    s.rows.push_back(i);
    if (std::find(keepSelected.begin(), keepSelected.end(), i) != keepSelected.end())
      SendMessage(list, LB_SETSEL, TRUE, static_cast<LPARAM>(s.rows.size() - 1));
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(list, dc);
  // Tab stops are given in dialog units, unlike the pixel widths used for cutting. A list 200
  // units wide gets stops at 64, 120 and 170.
  int16_t stops[3] = {static_cast<int16_t>(units * 32 / 100), static_cast<int16_t>(units * 60 / 100),
                      static_cast<int16_t>(units * 85 / 100)};
  LPARAM t = PlatformLParamFromPtr(stops);
  SendMessage(list, LB_SETTABSTOPS, 3, t);
  PlatformReleaseLParam(t);
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

void updateLinkButtons(HWND d, LinksState& s) {
  std::vector<size_t> sel = selectedLinks(d, s);
  bool any = !sel.empty();
  // Both start false when nothing is selected, and the && below then never reaches sel[0], which
  // would not exist.
  bool sameMode = any, sameDoc = any;
  for (size_t i : sel) {
    sameMode = sameMode && s.links[i].automatic == s.links[sel[0]].automatic;
    sameDoc = sameDoc && platform::cp1252::equalNoCase(s.links[i].doc, s.links[sel[0]].doc);
  }
  for (int id : {OLEM_LK_AUTOMATIC, OLEM_LK_MANUAL, OLEM_LK_UPDATENOW, OLEM_LK_CANCELLINK})
    EnableWindow(GetDlgItem(d, id), any);
  // Changing the document needs one common document, because changeLink takes the old name from
  // the first selected link only.
  EnableWindow(GetDlgItem(d, OLEM_LK_CHANGELINK), sameDoc);
  // With mixed modes in the selection neither of the two buttons is checked.
  CheckDlgButton(d, OLEM_LK_AUTOMATIC, sameMode && s.links[sel[0]].automatic);
  CheckDlgButton(d, OLEM_LK_MANUAL, sameMode && !s.links[sel[0]].automatic);
}

// The shown links that are not selected and name one of the documents.
std::vector<size_t> otherLinksTo(const LinksState& s, const std::vector<size_t>& sel,
                                 const std::vector<std::string>& docs) {
  std::vector<size_t> out;
  for (size_t i = 0; i < s.links.size(); ++i) {
    if (!shown(s, s.links[i]) || std::find(sel.begin(), sel.end(), i) != sel.end()) continue;
    for (const std::string& doc : docs)
      if (platform::cp1252::equalNoCase(s.links[i].doc, doc)) {
        out.push_back(i);
        // One match is enough; going on would add the link twice when `docs` holds the same
        // document more than once, as it can in updateNow.
        break;
      }
  }
  return out;
}

bool ask(HWND d, const LinksState& s, const std::string& question) {
  return MessageBox(d, question.c_str(), s.captions[OLEML_CAP_MESSAGE].c_str(), MB_YESNO | MB_ICONQUESTION) ==
         IDYES;
}

// The only place where the caller's arrays are changed; OK and Update Now come through here. Entry
// i goes back to the caller's entry i, and each text buffer must have room for OLEM_LINKTEXT_SIZE
// bytes. The flags and automatic arrays are optional.
void writeBack(const LinksState& s) {
  OLEMLINKSDATA* data = s.data;
  for (size_t i = 0; i < s.links.size(); ++i) {
    const Link& l = s.links[i];
    if (!l.valid) continue;
    // Only a changed text is written, so a text is never rewritten for nothing.
    if (l.flags & (OLEML_DOCCHANGED | OLEML_CANCELLED))
      lstrcpyn(data->lplpszLinks[i], linkText(l).c_str(), OLEM_LINKTEXT_SIZE);
    if (data->lpwFlags) data->lpwFlags[i] = l.flags;
    if (data->lpwAutomatic) data->lpwAutomatic[i] = l.automatic ? 1 : 0;
  }
}

void setMode(HWND d, LinksState& s, bool automatic) {
  std::vector<size_t> sel = selectedLinks(d, s);
  for (size_t i : sel) {
    Link& l = s.links[i];
    l.automatic = automatic;
    // Switching a link to the other mode and back clears the flag again, so the caller sees no
    // change.
    if (l.automatic != l.wasAutomatic) l.flags |= OLEML_TYPECHANGED;
    else l.flags &= static_cast<WORD>(~OLEML_TYPECHANGED);
  }
  // The mode is part of the row's text, so the list is rebuilt with the same links selected.
  fillLinks(d, s, sel);
  updateLinkButtons(d, s);
}

void cancelLinks(HWND d, LinksState& s) {
  for (size_t i : selectedLinks(d, s)) {
    // The link leaves the list at the refill, but its entry stays in `links` so that writeBack can
    // report it.
    s.links[i].kind = s.staticKind;
    s.links[i].flags |= OLEML_CANCELLED;
  }
  fillLinks(d, s, {});
  updateLinkButtons(d, s);
}

// Marks the selected links, offers to mark others that name the same documents, and then closes
// the dialog as OK does. Earlier changes are therefore written back as well.
void updateNow(HWND d, LinksState& s) {
  std::vector<size_t> sel = selectedLinks(d, s);
  if (sel.empty()) return;
  std::vector<std::string> docs;
  for (size_t i : sel) {
    s.links[i].flags |= OLEML_UPDATENOW;
    docs.push_back(s.links[i].doc);
  }
  std::vector<size_t> others = otherLinksTo(s, sel, docs);
  if (!others.empty() && ask(d, s, s.captions[OLEML_CAP_UPDATEOTHERS]))
    for (size_t i : others) s.links[i].flags |= OLEML_UPDATENOW;
  writeBack(s);
  endDialog(d, 1);
}

// Sets the document of the links, unless a text would no longer fit.
bool changeDocument(HWND d, LinksState& s, const std::vector<size_t>& which, const std::string& doc) {
  // Every link is checked before the first is changed, so a refusal leaves them all as they were.
  // The length must stay below OLEM_LINKTEXT_SIZE to leave room for the closing zero.
  for (size_t i : which) {
    Link l = s.links[i];
    l.doc = doc;
    if (linkText(l).size() >= OLEM_LINKTEXT_SIZE) {
      // This message is the library string directly after the captions, which is why its id is
      // formed from their count.
      std::string text = libraryString(OLEM_STR_FIRSTCAPTION + OLEML_CAPTIONS);
      MessageBox(d, text.c_str(), s.captions[OLEML_CAP_MESSAGE].c_str(), MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
  }
  for (size_t i : which) {
    s.links[i].doc = doc;
    s.links[i].flags |= OLEML_DOCCHANGED;
  }
  return true;
}

void changeLink(HWND d, LinksState& s, const DialogParam& p) {
  std::vector<size_t> sel = selectedLinks(d, s);
  if (sel.empty()) return;
  // Kept as a copy, because changeDocument overwrites the name while the search for other links
  // still needs it.
  std::string oldDoc = s.links[sel[0]].doc;
  std::vector<char> filters(OLEM_FILTER_SIZE, 0);
  UINT index = OLEMGETFILEFILTERS(s.data, extensionOf(oldDoc).c_str(), filters.data());
  char file[260] = "";
  // The dialog starts with the bare file name; the folder is passed separately as the initial
  // directory.
  lstrcpyn(file, fileName(oldDoc).c_str(), sizeof file);
  std::string folder = folderOf(oldDoc);
  std::string title = s.captions[OLEML_CAP_FILETITLE];
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = d;
  ofn.lpstrFilter = filters.data();
  ofn.nFilterIndex = index ? index : 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrTitle = title.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  if (p.fileHelp) {
    // The file dialog's Help button needs the hook, which turns the library's help message into
    // the one that `links` answers with the fileHelp context.
    ofn.Flags |= OFN_SHOWHELP | OFN_ENABLEHOOK;
    ofn.lpfnHook = OLEMOPENFILEHOOK;
  }
  // Cancelled or failed: no link has been touched yet.
  if (!GetOpenFileName(&ofn)) return;
  std::string newDoc = file;
  if (!changeDocument(d, s, sel, newDoc)) return;
  std::vector<size_t> others = otherLinksTo(s, sel, {oldDoc});
  if (!others.empty()) {
    std::string question = s.captions[OLEML_CAP_CHANGEOTHERS];
    // Replaced as plain text rather than through a format call, so other percent signs in the
    // caption have no effect.
    if (size_t at = question.find("%s"); at != std::string::npos) question.replace(at, 2, fileName(oldDoc));
    if (ask(d, s, question)) changeDocument(d, s, others, newDoc);
  }
  fillLinks(d, s, sel);
  updateLinkButtons(d, s);
}

// Splits "kind,class,document,item" at the first three commas. The item takes the rest, so
// "K,C,D,I,J" gives the item "I,J". Missing commas leave the later fields empty.
Link parseLink(LPCSTR text, WORD automatic) {
  Link l;
  if (!text) return l;
  l.valid = true;
  // Reads at most OLEM_LINKTEXT_SIZE characters, even if the text has no closing zero within them.
  std::string_view t(text, strnlen(text, OLEM_LINKTEXT_SIZE));
  std::string* fields[3] = {&l.kind, &l.cls, &l.doc};
  for (std::string* f : fields) {
    size_t cut = t.find(',');
    *f = std::string(t.substr(0, cut));
    t = cut == std::string_view::npos ? std::string_view() : t.substr(cut + 1);
  }
  l.item = std::string(t);
  l.automatic = l.wasAutomatic = automatic != 0;
  return l;
}

BOOL links(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The message by which a file dialog asks its owner for help; registered once and shared by
  // later calls.
  static UINT commdlgHelp = RegisterWindowMessage(HELPMSGSTRING);
  if (msg == WM_INITDIALOG) {
    keepParam(d, lParam);
    DialogParam* p = paramOf(d);
    auto* data = p ? static_cast<OLEMLINKSDATA*>(p->data) : nullptr;
    if (!data || (data->cLinks && !data->lplpszLinks)) {
      endDialog(d, 0);
      return TRUE;
    }
    hideHelp(d, OLEM_LK_HELP, p->help);
    auto state = std::make_unique<LinksState>();
    state->data = data;
    state->staticKind = libraryString(OLEM_STR_STATIC);
    for (int i = 0; i < OLEML_CAPTIONS; ++i) state->captions[i] = caption(data, i);
    for (UINT i = 0; i < data->cLinks; ++i)
      state->links.push_back(parseLink(data->lplpszLinks[i], data->lpwAutomatic ? data->lpwAutomatic[i] : 0));
    // The reference stays good after the move below, since only the pointer moves into the map and
    // not the state itself.
    LinksState& s = *state;
    linksStates()[d] = std::move(state);
    fillLinks(d, s, {});
    updateLinkButtons(d, s);
    return TRUE;
  }
  if (msg == WM_DESTROY) {
    linksStates().erase(d);
    return FALSE;
  }
  DialogParam* p = paramOf(d);
  if (isHelpMessage(msg)) {
    if (p) sendForHelp(d, p->help);
    return TRUE;
  }
  // A registration that failed gives 0, which must not match message number 0.
  if (msg == commdlgHelp && commdlgHelp) {
    if (p) sendForHelp(d, p->fileHelp);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  LinksState* s = linksOf(d);
  if (!s || !p) {
    // Without its state the dialog can do nothing useful, but Cancel must still be able to close
    // it.
    if (wParam == IDCANCEL) endDialog(d, 0);
    return FALSE;
  }
  switch (wParam) {
    case OLEM_LK_LIST:
      if (notifyCode(lParam) == LBN_SELCHANGE) updateLinkButtons(d, *s);
      return TRUE;
    case OLEM_LK_AUTOMATIC: setMode(d, *s, true); return TRUE;
    case OLEM_LK_MANUAL: setMode(d, *s, false); return TRUE;
    case OLEM_LK_CANCELLINK: cancelLinks(d, *s); return TRUE;
    case OLEM_LK_UPDATENOW: updateNow(d, *s); return TRUE;
    case OLEM_LK_CHANGELINK: changeLink(d, *s, *p); return TRUE;
    case IDOK:
      writeBack(*s);
      endDialog(d, 1);
      return TRUE;
    case IDCANCEL: endDialog(d, 0); return TRUE;
    case OLEM_LK_HELP: sendForHelp(d, p->help); return TRUE;
  }
  return FALSE;
}

}  // namespace
}  // namespace ql::utl::ole

using namespace ql::utl::ole;

extern "C" {

// Only the first call counts; later ones change nothing and still return 1.
int OLEMINIT(HINSTANCE resources, HINSTANCE procInstance, BOOL noInstance) {
  if (!g_lib.initialised) {
    g_lib.initialised = true;
    g_lib.resources = resources;
    g_lib.procInstance = procInstance;
    g_lib.noInstance = noInstance;
  }
  return 1;
}

// lpszClass must have room for OLEM_CLASS_SIZE bytes. It is written only when the user picks a
// class and the result is 1.
int OLEMINSERTOBJECTEX(HWND owner, LPSTR lpszClass, WORD helpContext) {
  if (!lpszClass) return 0;
  return runDialog(owner, OLEM_DLG_INSERTOBJECT, OLEMINSERTOBJDLGPROC, helpContext, 0, lpszClass);
}
int OLEMINSERTOBJECT(HWND owner, LPSTR lpszClass) { return OLEMINSERTOBJECTEX(owner, lpszClass, 0); }

int OLEMPASTESPECIALEX(HWND owner, OLEMPASTEDATA* data, WORD helpContext) {
  if (!data) return 0;
  // Set before the check below, so that a refused call also leaves the record saying that nothing
  // was chosen.
  data->lFormat = -1;
  data->fLink = 0;
  if (data->cFormats && !data->lpFormats) return 0;
  return runDialog(owner, OLEM_DLG_PASTESPECIAL, OLEMPASTESPECIALDLGPROC, helpContext, 0, data);
}
int OLEMPASTESPECIAL(HWND owner, OLEMPASTEDATA* data) { return OLEMPASTESPECIALEX(owner, data, 0); }

int OLEMLINKSEX(HWND owner, OLEMLINKSDATA* data, WORD helpContext, WORD fileHelpContext) {
  // A null array is accepted only with a count of 0; the dialog then opens with an empty list.
  if (!data || (data->cLinks && !data->lplpszLinks)) return 0;
  return runDialog(owner, OLEM_DLG_LINKS, OLEMLINKSDLGPROC, helpContext, fileHelpContext, data);
}
int OLEMLINKS(HWND owner, OLEMLINKSDATA* data) { return OLEMLINKSEX(owner, data, 0, 0); }

// On success the caller must free the block. Finding no classes is a success too, with a count of
// 0.
BOOL OLEMGETCLASSLIST(HGLOBAL* lphList, UINT* lpCount, BOOL separator) {
  if (!lphList || !lpCount) return FALSE;
  return makeBlock(classList(), separator != 0, lphList, lpCount) ? TRUE : FALSE;
}

// An unknown class is not an error: the result is TRUE with a count of 0.
BOOL OLEMGETVERBLIST(LPCSTR lpszClass, HGLOBAL* lphList, UINT* lpCount, BOOL separator, BOOL stripAmpersand) {
  if (!lpszClass || !lphList || !lpCount) return FALSE;
  return makeBlock(verbList(lpszClass, stripAmpersand != 0), separator != 0, lphList, lpCount) ? TRUE : FALSE;
}

// lpszNames holds `count` zero-ended texts one after another, in order of preference: the first
// name that matches a verb decides. With verbs "&Play" and "&Edit" and the names "Edit" and
// "Play", the result is 1, the number of Edit. No match gives -1.
int OLEMFINDVERBNUMBER(LPCSTR lpszClass, LPCSTR lpszNames, UINT count, BOOL substring) {
  if (!lpszClass || !*lpszClass || !lpszNames || !*lpszNames || !count) return -1;
  std::vector<std::string> verbs = verbList(lpszClass, true);
  std::vector<std::string> lowered;
  for (const std::string& v : verbs) lowered.push_back(lower(v));
  LPCSTR name = lpszNames;
  for (UINT n = 0; n < count; ++n) {
    for (size_t j = 0; j < verbs.size(); ++j) {
      bool hit = substring ? lowered[j].find(name) != std::string::npos : ql::platform::cp1252::equalNoCase(verbs[j], name);
      if (hit) return static_cast<int>(j);
    }
    name += std::strlen(name) + 1;
  }
  return -1;
}

BOOL OLEMADDVERBMENUITEMEX(DWORD menuAndPosition, UINT firstId, const OLEMVERBMENU* verbs, OLEMVERBIDPROC proc) {
  // The menu handle is in the high word and the position of the item to replace in the low word.
  HMENU menu = HIWORD(menuAndPosition);
  UINT position = LOWORD(menuAndPosition);
  if (!menu || !verbs) return FALSE;
  std::vector<std::string> list = splitCommas(verbs->lpszVerbs ? verbs->lpszVerbs : "");
  std::string name = verbs->lpszName ? verbs->lpszName : "";
  HMENU popup = 0;
  // The submenu is built before the old item is deleted, so the menu is still unchanged if it
  // cannot be created.
  if (list.size() > 1) {
    popup = CreatePopupMenu();
    if (!popup) return FALSE;
    for (size_t i = 0; i < list.size(); ++i) {
      // The first verb always gets firstId. The others get what `proc` returns or, without it, the
      // numbers that follow: 100, 101 and 102 for three verbs and a firstId of 100.
      UINT id = i == 0 ? firstId : proc ? proc(0, static_cast<WORD>(i)) : firstId + static_cast<UINT>(i);
      if (!id) break;   // the caller has no id to give
      AppendMenu(popup, MF_STRING, id, list[i].c_str());
    }
  }
  if (!DeleteMenu(menu, position, MF_BYPOSITION)) {
    // The submenu is not attached to a menu yet, so nobody else would free it.
    if (popup) DestroyMenu(popup);
    return FALSE;
  }
  BOOL ok;
  // No verbs give a grey item, one verb gives a direct command such as "Edit Chart", and several
  // give a submenu under the object's name.
  if (list.empty()) {
    ok = InsertMenu(menu, position, MF_BYPOSITION | MF_STRING | MF_GRAYED, firstId,
                    verbs->lpszItem ? verbs->lpszItem : "");
  } else if (list.size() == 1) {
    std::string text = list[0] + " " + name;
    ok = InsertMenu(menu, position, MF_BYPOSITION | MF_STRING, firstId, text.c_str());
  } else {
    std::string text = name + " " + (verbs->lpszObject ? verbs->lpszObject : "");
    ok = InsertMenu(menu, position, MF_BYPOSITION | MF_POPUP, popup, text.c_str());
    // Once inserted, the submenu belongs to the menu and goes away with it; only after a failure
    // must it be destroyed here.
    if (!ok) DestroyMenu(popup);
  }
  return ok ? TRUE : FALSE;
}

BOOL OLEMADDVERBMENUITEM(DWORD menuAndPosition, UINT firstId, const OLEMVERBMENU* verbs) {
  return OLEMADDVERBMENUITEMEX(menuAndPosition, firstId, verbs, nullptr);
}

// Fills a buffer of OLEM_FILTER_SIZE bytes with pairs of description and pattern, in the form the
// file dialog expects, and returns the 1-based number of the pair for the given extension. Without
// a match it returns 1; 0 means that there was no buffer.
UINT OLEMGETFILEFILTERS(const OLEMLINKSDATA* data, LPCSTR lpszExtension, LPSTR lpszFilters) {
  if (!lpszFilters) return 0;
  std::string want = lpszExtension ? lpszExtension : "";
  // The keys begin with a dot, so "DOC" is turned into ".DOC" before comparing.
  if (!want.empty() && want[0] != '.') want.insert(want.begin(), '.');
  size_t used = 0;
  UINT count = 0, preselect = 0;
  // Adds a pair when it fits with the closing zero after it.
  auto add = [&](const std::string& text, const std::string& pattern) {
    size_t need = text.size() + 1 + pattern.size() + 1;
    // The extra byte is reserved for the zero that ends the list. A pair goes in whole or not at
    // all.
    if (used + need + 1 > OLEM_FILTER_SIZE) return false;
    std::memcpy(lpszFilters + used, text.c_str(), text.size() + 1);
    used += text.size() + 1;
    std::memcpy(lpszFilters + used, pattern.c_str(), pattern.size() + 1);
    used += pattern.size() + 1;
    ++count;
    return true;
  };
  if (data) {
    std::string first = caption(data, OLEML_CAP_ALLFILES);
    if (!first.empty()) add(first, "*.*");
  }
  for (const std::string& key : rootKeys()) {
    if (key.size() < 2 || key[0] != '.') continue;
    std::string cls, name;
    // An extension's value names its class; only classes with a server can be linked to, so the
    // others are left out.
    if (!queryValue(key, cls) || cls.empty() || !hasServer(cls)) continue;
    if (!queryValue(cls, name) || name.empty()) name = cls;
    if (!add(name + " (*" + key + ")", "*" + key)) break;
    // `count` already includes the pair just added, so it is that pair's 1-based number. If "*.*"
    // comes first and the wanted extension directly after it, the result is 2.
    if (!preselect && !want.empty() && ql::platform::cp1252::equalNoCase(key, want)) preselect = count;
  }
  lpszFilters[used] = 0;
  // An empty list needs two zeros, because there is no last pair whose own zero could serve as the
  // first.
  if (used == 0) lpszFilters[1] = 0;
  return preselect ? preselect : 1;
}

BOOL OLEMINSERTOBJDLGPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  return insertObject(dialog, msg, wParam, lParam);
}
BOOL OLEMPASTESPECIALDLGPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  return pasteSpecial(dialog, msg, wParam, lParam);
}
BOOL OLEMLINKSDLGPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  return links(dialog, msg, wParam, lParam);
}

UINT OLEMOPENFILEHOOK(HWND dialog, UINT msg, WPARAM, LPARAM) {
  if (!isHelpMessage(msg)) return 0;
  // The parent is the Links dialog, which opened the file dialog as its owner. It receives the
  // request as HELPMSGSTRING and so can tell it from a request for its own help.
  SendMessage(GetParent(dialog), RegisterWindowMessage(HELPMSGSTRING), dialog, 0);
  return 1;
}

}  // extern "C"
