// qltool ole: the lists the OLE dialogs are built from (server classes,
// verbs, file filters, the verb menu item) and the Insert Object, Paste
// Special and Links dialogs run on the chosen display, answered from an
// input script on the headless one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "platform/cp1252.h"
#include "platform/shell.h"
#include "platform/windows.h"
#include "ql30utl/help.h"
#include "ql30utl/ole.h"

namespace {

// Runs the OLE list routines and dialogs from the command line and prints what they return as text
// lines. cmdOle reads the options into one Options record, then tries runLists, which needs no
// display; only when that knows no such word does it start the display, fill the clipboard and run
// a dialog. While a dialog is up, msgFilter reports its first state and ownerProc the later ones,
// both through showState, which prints only what differs from the text kept in lastStates. Strings
// from the system are Windows-1252, so quoted escapes them first and converts the finished text to
// UTF-8.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\t') {
      out += "\\t";
      continue;
    }
    out += c;
  }
  return ql::platform::cp1252::toUtf8(out + "\"");
}

// Texts of the system are Windows-1252; the output is UTF-8.
void printLog(LPCSTR line) { std::printf("log %s\n", ql::platform::cp1252::toUtf8(line).c_str()); }

// ---- State of the OLE dialogs as they show -------------------------------------

std::map<HWND, std::string>& lastStates() {
  // Keyed by dialog window. An entry also marks the dialog as already reported, which msgFilter
  // relies on to step in only once for each dialog.
  static std::map<HWND, std::string> m;
  return m;
}

// Recognises the three dialogs by the id of their list control, so a message box or other dialog
// that comes up on the way is neither described nor saved as a picture.
bool isOleDialog(HWND d) {
  return GetDlgItem(d, OLEM_IO_LIST) || GetDlgItem(d, OLEM_PS_LIST) || GetDlgItem(d, OLEM_LK_LIST);
}

std::string textOf(HWND h) {
  char buf[512] = "";
  GetWindowText(h, buf, sizeof buf);
  return buf;
}

// Lists with their items, buttons that are disabled or checked, and texts
// of the statics that have an id.
std::string describe(HWND d) {
  // The result is compared as a whole with the previous one, so it must depend on nothing but what
  // the dialog shows; anything that varies by itself would print a new state at every idle.
  std::string out;
  for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    int id = GetDlgCtrlID(c);
    char cls[32] = "";
    GetClassName(c, cls, sizeof cls);
    std::string k = cls;
    if (lstrcmpi(cls, "LISTBOX") == 0) {
      int n = static_cast<int>(SendMessage(c, LB_GETCOUNT, 0, 0));
      out += "  list " + std::to_string(id) + " items " + std::to_string(n) + "\n";
      for (int i = 0; i < n; ++i) {
        int len = static_cast<int>(SendMessage(c, LB_GETTEXTLEN, i, 0));
        // One byte more than the text length for the closing zero; a negative length, the list
        // box's error value, counts as 0.
        std::vector<char> buf(static_cast<size_t>(len > 0 ? len : 0) + 1, 0);
        // The pointer travels as an LPARAM made for this one message and is released right after
        // it, while buf still exists.
        LPARAM t = PlatformLParamFromPtr(buf.data());
        SendMessage(c, LB_GETTEXT, i, t);
        PlatformReleaseLParam(t);
        // LB_GETSEL gives a negative value on error, so only a positive one counts as selected.
        bool sel = SendMessage(c, LB_GETSEL, i, 0) > 0;
        out += "    item " + std::to_string(i) + " " + quoted(buf.data()) + (sel ? " selected" : "") + "\n";
      }
    } else if (lstrcmpi(cls, "BUTTON") == 0) {
      bool enabled = IsWindowEnabled(c), visible = IsWindowVisible(c);
      bool checked = SendMessage(c, BM_GETCHECK, 0, 0) == 1;
      // A button that is enabled, visible and unchecked gets no line, which keeps the output down
      // to what is out of the ordinary.
      if (!enabled || !visible || checked)
        out += "  button " + std::to_string(id) + (visible ? "" : " hidden") + (enabled ? "" : " disabled") +
               (checked ? " checked" : "") + "\n";
    } else if (lstrcmpi(cls, "STATIC") == 0 && id != 0xFFFF && id != -1) {
      out += "  static " + std::to_string(id) + " " + quoted(textOf(c)) + "\n";
    }
  }
  // The answer carries the default button's id in its low word, valid only when the high word is
  // DC_HASDEFID.
  LRESULT def = SendMessage(d, DM_GETDEFID, 0, 0);
  if (HIWORD(def) == DC_HASDEFID) out += "  default " + std::to_string(LOWORD(def)) + "\n";
  return out;
}

std::string g_snapshot;   // PNG written at each state shown

void showState(HWND d) {
  // Dialogs that are not OLE dialogs leave here before lastStates is touched, so they never gain
  // an entry.
  if (!d || !IsWindow(d) || !isOleDialog(d)) return;
  std::string now = describe(d);
  // The index creates an empty entry for a new dialog, so its first description differs from it
  // and is printed. The reference lets the assignment below update the map directly.
  std::string& last = lastStates()[d];
  if (now == last) return;
  last = now;
  std::printf("state %s\n%s", quoted(textOf(d)).c_str(), now.c_str());
}

// Climbs from a control to the first window without WS_CHILD: a message for a button inside a
// dialog leads to the dialog itself. Gives 0 if the chain of parents runs out.
HWND dialogOf(HWND h) {
  while (h && (GetWindowLong(h, GWL_STYLE) & WS_CHILD)) h = GetParent(h);
  return h;
}

// The first message of a dialog's loop comes before any answer is applied.
LRESULT msgFilter(int code, WPARAM wParam, LPARAM lParam) {
  if (code == MSGF_DIALOGBOX)
    if (auto* m = static_cast<MSG*>(PlatformPtrFromLParam(lParam)); m && m->hwnd) {
      HWND d = dialogOf(m->hwnd);
      // Only a dialog without an entry is reported here; its later states come from WM_ENTERIDLE
      // in ownerProc.
      if (d && !lastStates().count(d)) showState(d);
    }
  // The message is always handed on, so this hook watches without swallowing anything.
  return CallNextHookEx(0, code, wParam, lParam);
}

LRESULT ownerProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The test for a non-zero msg keeps message 0 from passing as a help request should the
  // registered id be 0.
  if (msg == HELPGETGLOBALHELPMSGID() && msg) {
    std::printf("help %u\n", static_cast<unsigned>(wParam));
    return 1;
  }
  if (msg == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) {
    // A dialog with no messages waiting sends this to its owner, with its own handle in the low
    // word of lParam. By then the last input has taken effect, so the state is settled.
    HWND d = static_cast<HWND>(LOWORD(lParam));
    showState(d);
    // The snapshot is the dialog as it last waited, painted.
    if (!g_snapshot.empty() && IsWindow(d) && isOleDialog(d)) PlatformSaveScreen(d, g_snapshot.c_str());
    return 0;
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

// The dialogs need this window as owner, since WM_ENTERIDLE and the help message are handled in
// its window procedure.
HWND makeOwner() {
  WNDCLASS wc{};
  wc.lpfnWndProc = ownerProc;
  // A class background may be a system colour index plus 1 in place of a brush.
  wc.hbrBackground = COLOR_APPWORKSPACE + 1;
  wc.lpszClassName = "QlOleOwner";
  RegisterClass(&wc);
  HWND h = CreateWindow("QlOleOwner", "OLE", WS_OVERLAPPEDWINDOW, 0, 0, 600, 440, 0, 0, 0, nullptr);
  if (h) ShowWindow(h, SW_SHOW);
  return h;
}

// ---- Arguments -----------------------------------------------------------------

struct Options {
  // The firstGiven and verbsGiven flags tell an option given with an empty text from one not given
  // at all, which the strings alone cannot show.
  std::string display, input, reg, first;
  bool separator = false, strip = false, substring = false, firstGiven = false;
  WORD help = 0, fileHelp = 0;
  UINT firstId = 491;
  std::string verbs;
  bool verbsGiven = false;
  std::vector<std::string> words;          // positional arguments
  std::vector<std::string> clips, formats, links;
};

// Base 0 accepts decimal, 0x and leading-zero octal: "0x10" gives 16. The whole text must be a
// number; "1abc" stops at the "a" and is registered as a format name instead.
UINT formatNumber(const std::string& name) {
  char* end = nullptr;
  unsigned long n = std::strtoul(name.c_str(), &end, 0);
  if (!name.empty() && end && !*end) return static_cast<UINT>(n);
  return RegisterClipboardFormat(name.c_str());
}

// "NAME=DATA", '|' standing for a zero byte in DATA.
bool putClipboard(const std::vector<std::string>& clips) {
  // Without any --clip the clipboard is left as it is, not emptied.
  if (clips.empty()) return true;
  if (!OpenClipboard(0)) return false;
  EmptyClipboard();
  for (const std::string& c : clips) {
    size_t eq = c.find('=');
    // Without a '=' the whole argument is the name and the data is empty.
    std::string name = c.substr(0, eq), data = eq == std::string::npos ? "" : c.substr(eq + 1);
    for (char& ch : data)
      if (ch == '|') ch = '\0';
    // The extra byte holds a closing zero after the data: "NAME=A|B" becomes four bytes, A, 0, B,
    // 0.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, data.size() + 1);
    if (!h) return CloseClipboard(), false;
    char* p = static_cast<char*>(GlobalLock(h));
    std::memcpy(p, data.data(), data.size());
    p[data.size()] = 0;
    GlobalUnlock(h);
    // From here the clipboard owns the block, so it is not freed in this routine.
    SetClipboardData(formatNumber(name), h);
  }
  CloseClipboard();
  return true;
}

bool startDisplay(const Options& o) {
  if (!PlatformInitDisplay(o.display.empty() ? nullptr : o.display.c_str(), 640, 480)) {
    std::fprintf(stderr, "qltool ole: cannot start the display\n");
    return false;
  }
  // An input script is optional; without one the display starts with no answers loaded.
  if (o.input.empty()) return true;
  std::ifstream in(o.input, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "qltool ole: cannot read %s\n", o.input.c_str());
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  char err[256] = "";
  if (!PlatformLoadInputScript(ss.str().c_str(), err, sizeof err)) {
    std::fprintf(stderr, "qltool ole: %s: %s\n", o.input.c_str(), err);
    return false;
  }
  return true;
}

// Reads a block in either of the two layouts the list routines fill: with a separator one single
// string, otherwise count strings back to back, each with its own closing zero. The block stays
// the caller's to free.
std::vector<std::string> blockTexts(HGLOBAL h, UINT count, bool separator) {
  std::vector<std::string> out;
  const char* p = static_cast<const char*>(GlobalLock(h));
  if (!p) return out;
  if (separator) {
    out.push_back(p);
  } else {
    for (UINT i = 0; i < count; ++i) {
      out.push_back(p);
      // Steps over the text and its zero: from "Edit" the pointer moves 5 bytes to the next
      // string.
      p += std::strlen(p) + 1;
    }
  }
  GlobalUnlock(h);
  return out;
}

void printMenu(HMENU menu, const std::string& indent) {
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    char text[256] = "";
    GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    // Submenus are told apart first because a popup has no command id to print. Each level is
    // indented two more spaces.
    if (HMENU sub = GetSubMenu(menu, i)) {
      std::printf("%spopup %s\n", indent.c_str(), quoted(text).c_str());
      printMenu(sub, indent + "  ");
    } else {
      std::printf("%sitem %u %s%s\n", indent.c_str(), GetMenuItemID(menu, i), quoted(text).c_str(),
                  (state & MF_GRAYED) ? " grayed" : "");
    }
  }
}

// Returns the exit code, or -1 when the word names no list, which tells cmdOle to go on to the
// dialogs. Nothing here needs the display.
int runLists(const std::string& kind, const Options& o) {
  if (kind == "classes") {
    HGLOBAL h = 0;
    UINT count = 0;
    if (!OLEMGETCLASSLIST(&h, &count, o.separator)) return std::printf("result 0\n"), 1;
    std::printf("count %u\n", count);
    for (const std::string& t : blockTexts(h, count, o.separator)) std::printf("class %s\n", quoted(t).c_str());
    GlobalFree(h);
    return 0;
  }
  if (kind == "verbs") {
    if (o.words.size() != 1) return qlUsage("ole");
    HGLOBAL h = 0;
    UINT count = 0;
    if (!OLEMGETVERBLIST(o.words[0].c_str(), &h, &count, o.separator, o.strip)) return std::printf("result 0\n"), 1;
    std::printf("count %u\n", count);
    for (const std::string& t : blockTexts(h, count, o.separator)) std::printf("verb %s\n", quoted(t).c_str());
    GlobalFree(h);
    return 0;
  }
  if (kind == "findverb") {
    if (o.words.size() < 2) return qlUsage("ole");
    std::string names;
    // Builds the names as zero-terminated strings in a row: the words CLASS Edit Open give "Edit",
    // 0, "Open", 0, with a count of 2, the class not being counted.
    for (size_t i = 1; i < o.words.size(); ++i) names += o.words[i] + '\0';
    std::printf("verb %d\n", OLEMFINDVERBNUMBER(o.words[0].c_str(), names.c_str(),
                                                static_cast<UINT>(o.words.size() - 1), o.substring));
    return 0;
  }
  if (kind == "filters") {
    OLEMLINKSDATA data{};
    // A null caption means --first was not given; an empty one was asked for.
    data.lpszCaptions[OLEML_CAP_ALLFILES] = o.firstGiven ? o.first.c_str() : nullptr;
    std::vector<char> buf(OLEM_FILTER_SIZE, 0);
    UINT index = OLEMGETFILEFILTERS(&data, o.words.empty() ? "" : o.words[0].c_str(), buf.data());
    std::printf("index %u\n", index);
    // The buffer holds pairs of text and pattern, each closed by a zero, and an empty text ends
    // the list. Both halves must be stepped over in every round or the pairs fall out of step.
    for (const char* p = buf.data(); *p;) {
      std::string text = p;
      p += text.size() + 1;
      std::string pattern = p;
      p += pattern.size() + 1;
      std::printf("filter %s %s\n", quoted(text).c_str(), quoted(pattern).c_str());
    }
    return 0;
  }
  if (kind == "menu") {
    if (o.words.size() != 1) return qlUsage("ole");
    // The verbs of the class from the database, unless given.
    std::string verbs = o.verbs;
    if (!o.verbsGiven) {
      HGLOBAL h = 0;
      UINT count = 0;
      // Asks for the verbs as one separated string, the form the menu record takes. If the class
      // has none to give, verbs stays empty.
      if (OLEMGETVERBLIST(o.words[0].c_str(), &h, &count, TRUE, FALSE)) {
        verbs = blockTexts(h, count, true).front();
        GlobalFree(h);
      }
    }
    HMENU menu = CreatePopupMenu();
    // The neighbours on both sides make it visible in the printed menu that only the item between
    // them is affected.
    AppendMenu(menu, MF_STRING, 100, "before");
    AppendMenu(menu, MF_STRING, 156, "&Objet");
    AppendMenu(menu, MF_STRING, 101, "after");
    // The item shows the class's readable name when it has one.
    char name[256] = "";
    LONG size = sizeof name;
    // An unreadable or empty registry value falls back to the class name itself.
    if (RegQueryValue(HKEY_CLASSES_ROOT, o.words[0].c_str(), name, &size) != ERROR_SUCCESS || !*name)
      lstrcpyn(name, o.words[0].c_str(), sizeof name);
    // The record only points at name and verbs, so both must outlive the call below.
    OLEMVERBMENU rec{"&Objet", "&Objet", name, verbs.c_str()};
    BOOL ok = OLEMADDVERBMENUITEM(MAKELONG(1, menu), o.firstId, &rec);
    std::printf("result %d\n", ok);
    printMenu(menu, "");
    DestroyMenu(menu);
    return 0;
  }
  return -1;
}

// What the dialog returned goes into the output, not the exit code; the class is printed only for
// result 1.
int runInsert(const Options& o, HWND owner) {
  char cls[OLEM_CLASS_SIZE] = "";
  int r = OLEMINSERTOBJECTEX(owner, cls, o.help);
  std::printf("result %d\n", r);
  if (r == 1) std::printf("class %s\n", quoted(cls).c_str());
  return 0;
}

int runPaste(const Options& o, HWND owner) {
  std::vector<OLEMPASTEFORMAT> formats;
  std::vector<std::string> names;
  names.reserve(o.formats.size());
  for (const std::string& f : o.formats) {
    // "NAME:TEXT" splits at the first colon. Without one the whole argument serves as both the
    // format and its text.
    size_t colon = f.find(':');
    names.push_back(colon == std::string::npos ? f : f.substr(colon + 1));
    formats.push_back({formatNumber(f.substr(0, colon)), nullptr});
  }
  // The pointers are taken only once names is complete, because a string that moves while the
  // vector grows could leave a dangling pointer.
  for (size_t i = 0; i < formats.size(); ++i) formats[i].lpszName = names[i].c_str();
  OLEMPASTEDATA data{static_cast<UINT>(formats.size()), formats.data(), 0, 0};
  int r = OLEMPASTESPECIALEX(owner, &data, o.help);
  std::printf("result %d\nformat %ld\nlink %u\n", r, static_cast<long>(data.lFormat), data.fLink);
  return 0;
}

int runLinks(const Options& o, HWND owner) {
  size_t n = o.links.size();
  // Each link gets its own writable buffer of the full size, since the texts are passed as LPSTR
  // and printed again after the dialog closes.
  std::vector<std::vector<char>> texts(n, std::vector<char>(OLEM_LINKTEXT_SIZE, 0));
  std::vector<LPSTR> ptrs(n);
  std::vector<WORD> flags(n, 0), automatic(n, 0);
  for (size_t i = 0; i < n; ++i) {
    std::string t = o.links[i];
    // A prefix sets the update mode and is cut off before the text is passed on: "auto:" drops 5
    // characters, "manual:" 7. A link with neither is manual.
    if (t.rfind("auto:", 0) == 0) automatic[i] = 1, t = t.substr(5);
    else if (t.rfind("manual:", 0) == 0) t = t.substr(7);
    // Copies at most OLEM_LINKTEXT_SIZE - 1 characters and always closes the text with a zero.
    lstrcpyn(texts[i].data(), t.c_str(), OLEM_LINKTEXT_SIZE);
    ptrs[i] = texts[i].data();
  }
  OLEMLINKSDATA data{};
  data.cLinks = static_cast<UINT>(n);
  data.lpwFlags = flags.data();
  data.lpwAutomatic = automatic.data();
  data.lplpszLinks = ptrs.data();
  int r = OLEMLINKSEX(owner, &data, o.help, o.fileHelp);
  std::printf("result %d\n", r);
  for (size_t i = 0; i < n; ++i)
    std::printf("link %zu flags 0x%04X %s %s\n", i, flags[i], automatic[i] ? "auto" : "manual",
                quoted(texts[i].data()).c_str());
  return 0;
}

int cmdOle(const QlArgs& args) {
  if (args.empty()) return qlUsage("ole");
  std::string kind = args[0];
  Options o;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option that takes a value matches only if another argument follows. As the last word it
    // falls through to the "--" test below and ends in the usage text.
    bool more = i + 1 < args.size();
    if (a == "--display" && more) o.display = args[++i];
    else if (a == "--input" && more) o.input = args[++i];
    else if (a == "--reg" && more) o.reg = args[++i];
    else if (a == "--snapshot" && more) g_snapshot = args[++i];
    else if (a == "--help" && more) o.help = static_cast<WORD>(std::strtoul(args[++i].c_str(), nullptr, 0));
    else if (a == "--file-help" && more) o.fileHelp = static_cast<WORD>(std::strtoul(args[++i].c_str(), nullptr, 0));
    else if (a == "--first" && more) o.first = args[++i], o.firstGiven = true;
    else if (a == "--first-id" && more) o.firstId = static_cast<UINT>(std::strtoul(args[++i].c_str(), nullptr, 0));
    else if (a == "--verbs" && more) o.verbs = args[++i], o.verbsGiven = true;
    else if (a == "--clip" && more) o.clips.push_back(args[++i]);
    else if (a == "--format" && more) o.formats.push_back(args[++i]);
    else if (a == "--link" && more) o.links.push_back(args[++i]);
    else if (a == "--separator") o.separator = true;
    else if (a == "--strip") o.strip = true;
    else if (a == "--substring") o.substring = true;
    else if (a.rfind("--", 0) == 0) return qlUsage("ole");
    else o.words.push_back(a);
  }
  // The registration file has to be set before INITOLEM and the list routines, which look classes
  // up in the database.
  if (!o.reg.empty()) PlatformSetRegistrationFile(o.reg.c_str());
  // Lines that could not be read are reported, but the run goes on.
  for (const auto& p : ql::platform::reg::lastProblems())
    std::printf("reg line %d: %s\n", p.line, p.reason.c_str());
  INITOLEM();
  int r = runLists(kind, o);
  if (r != -1) return r;
  // Checked before the display starts, so a mistyped word costs no more than the usage text.
  if (kind != "insert" && kind != "paste" && kind != "links") return qlUsage("ole");
  if (!startDisplay(o)) return 1;
  if (!putClipboard(o.clips)) {
    std::fprintf(stderr, "qltool ole: cannot fill the clipboard\n");
    return 1;
  }
  HWND owner = makeOwner();
  // The hook covers this task only and must be in place before the dialog opens, or its first
  // state would be missed.
  HHOOK hook = SetWindowsHookEx(WH_MSGFILTER, msgFilter, 0, GetCurrentTask());
  PlatformSetDialogLog(printLog);
  if (kind == "insert") runInsert(o, owner);
  else if (kind == "paste") runPaste(o, owner);
  else runLinks(o, owner);
  // The log and the hook are taken down before the owner window is destroyed.
  PlatformSetDialogLog(nullptr);
  if (hook) UnhookWindowsHookEx(hook);
  if (owner) DestroyWindow(owner);
  std::fflush(stdout);
  return 0;
}

QlCommand ole{"ole",
              "ole classes|verbs CLASS|findverb CLASS NAME...|filters [EXT]|menu CLASS|insert|paste|links"
              " [--reg FILE] [--separator] [--strip] [--substring] [--first TEXT] [--verbs LIST] [--first-id N]"
              " [--display headless|sdl] [--input SCRIPT] [--snapshot OUT.png] [--help N] [--file-help N] [--clip NAME=A|B|C]..."
              " [--format NAME:TEXT]... [--link auto|manual:KIND,CLASS,DOC,ITEM]...   OLE lists and dialogs",
              cmdOle};

}  // namespace
