// The reader's start-up and shut-down: registration with the 3-D look, the
// start of the script runtime and of the object store, the profile
// settings, the window classes, the main window, the start-up book, and the
// release of all of it in a fixed order.
//
// Invariant: a start-up that fails releases everything it made
// (APPINITFAILED) and leaves no window behind; nothing is written to the
// book, which is closed without saving.
#include <cstdio>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "platform/kernel.h"
#include "platform/user.h"
#include "ql30utl/fileinpath.h"
#include "ql30utl/help.h"
#include "ql30utl/look3d.h"
#include "ql30utl/strmgr.h"
#include "reader/menubar.h"
#include "reader/commands.h"
#include "reader/dde.h"
#include "reader/libtext.h"
#include "reader/pagehistory.h"
#include "reader/print_headobj.h"
#include "reader/printer.h"
#include "reader/errplace.h"
#include "reader/shell.h"
#include "reader/statusbar.h"
#include "reader/sysprops_shell.h"
#include "reader/wintrans.h"
#include "reader/tracking_shell.h"
#include "reader/viewer.h"
#include "reader/viewer_window.h"
#include "reader/viewerparts.h"
#include "render/display.h"
#include "render/ole.h"
#include "script/bookpassword.h"
#include "script/executor.h"
#include "script/language.h"
#include "script/send.h"
#include "session/session.h"
#include "script/sysbooks.h"
#include "script/sysprops.h"
#include "store/booklist.h"
#include "values/heap.h"
#include "store/objref.h"
#include "store/objtext.h"

namespace {

constexpr WORD kIdLoadFail = 4029;
constexpr char kWinIni[] = "WIN.INI", kIntl[] = "intl";
constexpr WORD kIdInitFailed = 4040;
constexpr WORD kIdFileNotFound = 4002;
constexpr WORD kIdExecute = 5032, kIdEvaluate = 5033;
constexpr WORD kIdCaptionPrefix = 5029, kIdDefExt = 5036, kIdIniFile = 5093;
constexpr WORD kStringGroupUi = 4;
constexpr int kLoadFailSize = 80;
constexpr int kNameSize = 129;
constexpr BYTE kImageModelTwo = 2;
constexpr WORD kSysTabSpacing = 56;          // the systabspacing setting
constexpr DWORD kDefaultTabSpacing = 720;    // twips

// Clipboard formats, registered in this order.
constexpr WORD kFormatIds[] = {5001, 5002, 5003, 5005, 5009, 5004, 5006, 5007, 5008};

void reportError(PLCONTEXT*, const ql::script::ErrorPlace& place) {
  if (ql::reader::swallowErrorReport()) return;
  // Runtime variable 3: the object whose script holds the running handler.
  ql::reader::noteErrorPlace(place, ql::reader::referenceOf(ql::script::runtimeVariable(3)));
  PLERRSHOW();
  // The executor clears the error once it has been reported.
  ql::reader::shell().fErrShown = 0;
}

bool loadInto(std::string* out, WORD id, int size) {
  std::string buf(static_cast<size_t>(size), '\0');
  if (!APPLOADSTRING(id, buf.data(), size)) return false;
  *out = buf.c_str();
  return true;
}

bool startRuntime() {
  ql::reader::Shell& s = ql::reader::shell();
  s.ctx = PLCONTEXT{};
  // The formats are made when first used, from the settings of that time.
  s.heap = ql::session::startRuntime(s.ctx, false);
  if (!s.heap) return false;
  ql::script::installLanguage();
  ql::script::installSends();
  ql::reader::installWindowTranslation();
  ql::reader::installRemoteCommands();
  ql::reader::installPrintCommands();
  ql::reader::installImageStoreCommand();
  ql::script::ShellHooks hooks;
  hooks.reportError = reportError;
  ql::script::setShellHooks(hooks);
  s.runtimeStarted = true;
  ql::reader::installTracking();
  ql::reader::installViewerWindows();
  ql::reader::installShellProperties();
  ql::reader::installReaderCommands();
  return true;
}

void stopRuntime() {
  ql::reader::Shell& s = ql::reader::shell();
  if (!s.runtimeStarted) return;
  ql::reader::uninstallShellProperties();
  ql::reader::uninstallViewerWindows();
  ql::reader::historyReset();  // the pages seen belong to this run
  XDLLRELEASEALL();
  ql::session::stopRuntime(s.ctx, s.heap);
  s.heap = nullptr;
  s.runtimeStarted = false;
}

bool registerFormats() {
  for (WORD id : kFormatIds) {
    char name[64];
    if (!APPLOADSTRING(id, name, sizeof name) || !RegisterClipboardFormat(name)) return false;
  }
  return true;
}

bool displayMetrics() {
  ql::reader::Shell& s = ql::reader::shell();
  HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  if (!dc) return false;
  s.cxLogPixels = GetDeviceCaps(dc, LOGPIXELSX);
  s.cyLogPixels = GetDeviceCaps(dc, LOGPIXELSY);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  GetTextFace(dc, sizeof s.szSystemFace, s.szSystemFace);
  DeleteDC(dc);
  s.tmSystem = tm;
  s.cyLine = tm.tmHeight + tm.tmExternalLeading + 1;
  s.cxScrollBar = s.cxLogPixels == s.cyLogPixels ? s.cyLine : GetSystemMetrics(SM_CXVSCROLL);
  s.cxScreen = GetSystemMetrics(SM_CXSCREEN);
  s.cyScreen = GetSystemMetrics(SM_CYSCREEN);
  return true;
}

// One value of a profile section ("" when absent).
std::string profileValue(const std::string& file, const std::string& section, const char* key, int size) {
  std::string buf(static_cast<size_t>(size), '\0');
  GetPrivateProfileString(section.c_str(), key, "", buf.data(), size, file.c_str());
  return buf.c_str();
}

// The keys a profile section holds, read once for a group of settings: a
// key that is not there reads as empty without going to the file again
// (each read of a profile is a look-up of its file).
class SectionKeys {
 public:
  SectionKeys(std::string file, std::string section) : file_(std::move(file)), section_(std::move(section)) {
    std::string list(kKeyListSize, '\0');
    int n = GetPrivateProfileString(section_.c_str(), nullptr, "", list.data(), kKeyListSize, file_.c_str());
    // A list that filled the buffer may have lost keys: every key is read.
    complete_ = n < kKeyListSize - 2;
    for (const char* p = list.c_str(); complete_ && *p; p += std::strlen(p) + 1) keys_.emplace_back(p);
  }
  std::string value(const char* key, int size) const {
    if (complete_ && !has(key)) return {};
    return profileValue(file_, section_, key, size);
  }
  bool sameAs(const std::string& file, const std::string& section) const {
    return file == file_ && section == section_;
  }

 private:
  static constexpr int kKeyListSize = 4096;
  bool has(const char* key) const {
    for (const std::string& k : keys_)
      if (lstrcmpi(k.c_str(), key) == 0) return true;
    return false;
  }
  std::string file_, section_;
  std::vector<std::string> keys_;
  bool complete_ = false;
};

// During one start the reader's section is listed once for all its reads.
std::unique_ptr<SectionKeys> g_startKeys;
bool g_starting = false;

SectionKeys readerKeys() {
  ql::reader::Shell& s = ql::reader::shell();
  if (g_starting && g_startKeys && g_startKeys->sameAs(s.iniFile, s.iniSection)) return *g_startKeys;
  SectionKeys keys(s.iniFile, s.iniSection);
  if (g_starting) g_startKeys = std::make_unique<SectionKeys>(keys);
  return keys;
}

struct StartScope {
  StartScope() { g_starting = true; }
  ~StartScope() {
    g_starting = false;
    g_startKeys.reset();
  }
};

// A page side from the profile: decimal, accepted from `low` to the largest
// side, else the default.
WORD pageSide(const SectionKeys& keys, const char* key, WORD low, WORD def) {
  std::string v = keys.value(key, 6);
  if (v.empty()) return def;
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 10);
  if (end == v.c_str() || n < low || n > ql::reader::kMaxPageSide) return def;
  return static_cast<WORD>(n);
}

bool fileExists(const char* path) {
  OFSTRUCT of{};
  return OpenFile(path, &of, OF_EXIST) != HFILE_ERROR;
}

// The first page of the book the command line (or the profile) names, for
// the main window. A file that is not there shows its name; a file the store
// refuses shows the store's text; either fails the start.
// A protected book asks for its password before it replaces the book shown:
// false, with 2/4003 raised for a wrong password or class 1 for a prompt
// cancelled. A path that names no book passes (the opening says so).
bool unlockBookAt(const std::string& path) {
  ql::reader::Shell& s = ql::reader::shell();
  DWORD book = 0;
  if (!CDBVALUENEWBOOKREF(&s.ctx, &book, path.c_str())) {
    CDBRESETPLERR(&s.ctx);
    return true;
  }
  const ql::script::PasswordAnswer a = ql::script::unlockBook(book);
  CDBDEREFVALUE(book);
  if (a == ql::script::PasswordAnswer::Wrong) CDBSETPLERR(&s.ctx, 2, ql::script::kIdWrongPassword, 0);
  else if (a == ql::script::PasswordAnswer::Cancelled) CDBSETPLERR(&s.ctx, 1, 0, 0);
  return a == ql::script::PasswordAnswer::Accepted;
}

bool startupValue(const std::string& name, VALUE* out) {
  ql::reader::Shell& s = ql::reader::shell();
  *out = ql::reader::kNullRef;
  if (name.empty()) return true;
  if (!fileExists(name.c_str())) {
    APPMESSAGEBOX(kIdFileNotFound, MB_ICONEXCLAMATION, name.c_str());
    return false;
  }
  if (!unlockBookAt(name)) {
    PLERRSHOWBOX();
    PLERRRESET();
    return false;
  }
  DWORD page = ql::reader::kNullRef;
  if (!BOOKOPENBYNAME(name.c_str(), s.lpMainViewer, &page)) {
    PLERRSHOWBOX();
    PLERRRESET();
    return false;
  }
  *out = page;
  return true;
}

}  // namespace

namespace ql::reader {

namespace {
Shell* g_shell = nullptr;
}

Shell& shell() {
  if (!g_shell) g_shell = new Shell;
  return *g_shell;
}

VIEWERREC* currentOrMainViewer() {
  const Shell& s = shell();
  return s.lpCurViewer ? s.lpCurViewer : s.lpMainViewer;
}

void resetShellForTesting() {
  delete g_shell;
  g_shell = new Shell;
}

}  // namespace ql::reader

extern "C" {

BOOL APPREGISTER3DLOOK(HINSTANCE hInstance) {
  ql::reader::Shell& s = ql::reader::shell();
  CTLCOLORS colours{};
  colours.buttonSource = 2;
  colours.visualSource = 2;
  CTLREGINFO info{};
  info.size = sizeof(CTLREGINFO);
  info.version = 1;
  info.options = 31;
  info.flags = s.settings.f3DInterface ? 13 : 15;
  LPARAM token = PlatformLParamFromPtr(&colours);
  info.colours = static_cast<DWORD>(token);
  BOOL ok = RUZARUVREGISTERNUIAPP(hInstance, &info);
  PlatformReleaseLParam(token);
  return ok;
}

BOOL APPREADSTARTUPBOOK(void) {
  ql::reader::Shell& s = ql::reader::shell();
  s.fStartupBookRead = true;
  s.startupBook.clear();
  std::string name = readerKeys().value("startupBook", 128);
  if (name.empty()) return TRUE;
  char buf[kNameSize];
  lstrcpyn(buf, name.c_str(), sizeof buf);
  PATHDEFAULTEXTENSION(buf, sizeof buf, s.defExt.c_str());
  char found[kNameSize] = {};
  if (FILEINWINPATH(buf, nullptr, found)) s.startupBook = found;
  return TRUE;
}

BOOL APPREADPROFILESETTINGS(BOOL fReread) {
  ql::reader::Shell& s = ql::reader::shell();
  ql::reader::Settings& st = s.settings;
  const SectionKeys keys = readerKeys();
  if (!fReread) {
    std::string v = keys.value("startupDrawDirect", 8);
    if (!v.empty()) st.fDrawDirect = v[0] == 't' || v[0] == 'T';
    v = keys.value("startup3DInterface", 8);
    if (!v.empty()) {
      st.f3DInterface = v[0] == 't' || v[0] == 'T';
      if ((v[0] == 'f' || v[0] == 'F') && s.hInstApp) RUZARUVPAUSE(s.hInstApp);
    }
    st.sysBooks = keys.value("startupSysBooks", 256);
  }
  char swap[2] = {};
  GetProfileString("Windows", "SwapMouseButtons", "", swap, sizeof swap);
  st.fSwapMouseButtons = swap[0] == 'Y' || swap[0] == 'y';
  // The international settings: the measure and the decimal separator.
  const SectionKeys intl(kWinIni, kIntl);
  std::string measure = intl.value("iMeasure", 8);
  // As the profile reads numbers: leading digits kept in 16 bits, none 0.
  st.fMetric = !measure.empty() && (static_cast<unsigned long>(std::strtol(measure.c_str(), nullptr, 10)) & 0xFFFF) == 0;
  std::string decimal = intl.value("sDecimal", 10);
  s.chDecimal = decimal.empty() ? '.' : decimal[0];
  st.wDefPageWidth = pageSide(keys, "startupWidth", st.wMinPageWidth, ql::reader::kDefPageWidth);
  st.wDefPageHeight = pageSide(keys, "startupHeight", ql::reader::kMinPageHeight, ql::reader::kDefPageHeight);
  return TRUE;
}

// The book named by the command line: its first word (or the words between
// double quotes), with the default extension when it has none; else the
// profile's start-up book.
BOOL APPPARSECOMMANDLINE(LPCSTR lpszCmdLine, VALUE* out) {
  ql::reader::Shell& s = ql::reader::shell();
  std::string name;
  if (!lpszCmdLine || !*lpszCmdLine) {
    name = s.startupBook;
  } else {
    const char* p = lpszCmdLine;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '"') {
      // A quoted name keeps its blanks (host paths often have them).
      for (++p; *p && *p != '"'; ++p) name += *p;
    } else {
      while (*p && *p != ' ' && *p != '\t') name += *p++;
    }
    if (!name.empty()) {
      char buf[kNameSize];
      lstrcpyn(buf, name.c_str(), sizeof buf);
      PATHDEFAULTEXTENSION(buf, sizeof buf, s.defExt.c_str());
      name = buf;
    }
  }
  return startupValue(name, out) ? TRUE : FALSE;
}

BOOL APPINITFIRSTINSTANCE(LPCSTR lpszCmdLine) {
  ql::reader::Shell& s = ql::reader::shell();
  if (!loadInto(&s.defExt, kIdDefExt, 5 + 1) || !loadInto(&s.iniFile, kIdIniFile, 64)) return FALSE;
  if (!s.fStartupBookRead) APPREADSTARTUPBOOK();
  bool named = (lpszCmdLine && *lpszCmdLine) || !s.startupBook.empty();
  if (!named) {
    WNDCLASS wc{};
    wc.lpfnWndProc = COPYRIGHTWNDPROC;
    wc.hInstance = s.hInstApp;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "QLNCopyright";
    RegisterClass(&wc);
  }
  if (!displayMetrics()) return FALSE;
  if (!named) {
    s.hwndSplash = CreateWindow("QLNCopyright", "", WS_POPUP | WS_VISIBLE | WS_BORDER, 100, 100, 200, 150, 0, 0,
                                s.hInstApp, nullptr);
    if (s.hwndSplash) {
      ShowWindow(s.hwndSplash, SW_SHOWNOACTIVATE);
      UpdateWindow(s.hwndSplash);
    }
  }
  if (!ql::reader::registerClasses(s.hInstApp)) return FALSE;
  STATUSBARREGISTER(s.hInstApp);
  if (!loadInto(&s.captionPrefix, kIdCaptionPrefix, 64)) return FALSE;
  if (!registerFormats()) return FALSE;
  CDBSTATUS st = 0;
  ql::render::ole::installStoreHooks();  // the store's start registers the OLE formats
  ql::render::ole::setUpdatePrompt(VLPROMPTFOROLEUPDATE);
  VLCDBINIT(&st);
  if (st == CDBSTATUS_SHOWN) return FALSE;
  IMINSTALLDISPLAY();
  s.settings.wMinPageWidth = 1;
  return TRUE;
}

void APPINITFAILED(BOOL fShowMessage) {
  ql::reader::Shell& s = ql::reader::shell();
  if (fShowMessage) APPMESSAGEBOX(kIdInitFailed, MB_ICONEXCLAMATION);
  if (s.hwndSplash) {
    ShowWindow(s.hwndSplash, SW_HIDE);
    DestroyWindow(s.hwndSplash);
    s.hwndSplash = 0;
  }
  APPSHUTDOWN();
}

// Releases the store client, the windows and the runtime. The book is
// closed without saving.
void APPSHUTDOWN(void) {
  ql::reader::Shell& s = ql::reader::shell();
  s.fClosing = 1;
  // A start that failed before the main window took its record: the record
  // joins the registry so that it is released with the others. The
  // tracking lets the windows go first.
  if (s.lpMainViewer) VIEWERLISTADD(s.lpMainViewer);
  // The viewer windows go first, each with its store client.
  VIEWERCLOSEALL();
  ql::reader::closeHeadFoot();
  if (s.runtimeStarted) ql::reader::uninstallTracking();
  if (s.hInstStore) {
    CDBSTATUS st = 0;
    WORD state = VLCDBCLIENTSTATUS(&st, s.hInstStore);
    if (state & CDBVIEW_MASK) VLCDBENDVIEW(&st, s.hInstStore);
    ql::reader::resetViewersForTesting();
    s.lpMainViewer = s.lpCurViewer = nullptr;
    if ((state & CDBBOOK_MASK) != CDBBOOK_NONE) VLCDBFILECLOSE(&st, s.hInstStore, TRUE);
    VLCDBDESTROYINSTANCE(&st, s.hInstStore);
    s.hInstStore = 0;
  } else {
    ql::reader::resetViewersForTesting();
    s.lpMainViewer = s.lpCurViewer = nullptr;
  }
  if (s.hwndMain && IsWindow(s.hwndMain)) DestroyWindow(s.hwndMain);
  s.hwndMain = 0;
  if (s.hhkKeyboard) UnhookWindowsHookEx(s.hhkKeyboard);
  s.hhkKeyboard = 0;
  stopRuntime();
}

BOOL APPINITINSTANCE(HINSTANCE hPrevInstance, HINSTANCE hInstance, LPCSTR lpszCmdLine, int nCmdShow) {
  ql::reader::Shell& s = ql::reader::shell();
  const StartScope scope;
  char loadFail[kLoadFailSize] = {};
  if (!GETSTRMGRSTRING(kStringGroupUi, kIdLoadFail, loadFail, sizeof loadFail)) return FALSE;
  s.loadFail = loadFail;
  APPINITPEN();
  s.nCmdShowApp = nCmdShow;
  s.hInstApp = hInstance;
  s.cmdLine = lpszCmdLine ? lpszCmdLine : "";
  char name[128];
  if (!APPLOADSTRING(kIdExecute, name, sizeof name)) return FALSE;
  s.msgExecute = RegisterWindowMessage(name);
  if (!APPLOADSTRING(kIdEvaluate, name, sizeof name)) return FALSE;
  s.msgEvaluate = RegisterWindowMessage(name);
  if (!startRuntime()) return FALSE;
  auto fail = [](BOOL show) {
    APPINITFAILED(show);
    return FALSE;
  };
  if (!CXTHELPINIT()) return fail(TRUE);
  s.hhkKeyboard = SetWindowsHookEx(WH_KEYBOARD, KEYHOOKPROC, hInstance, GetCurrentTask());
  if (hPrevInstance == 0) {
    if (!APPINITFIRSTINSTANCE(lpszCmdLine)) return fail(TRUE);
    ql::reader::keepFirstInstance();
  } else if (!APPCOPYPREVINSTANCE(hPrevInstance)) {
    return fail(TRUE);
  }
  APPREADPROFILESETTINGS(FALSE);
  if (!s.fStartupBookRead) APPREADSTARTUPBOOK();
  CDBSTATUS st = 0;
  s.hInstStore = VLCDBCREATEINSTANCE(&st, VORLANNOTIFYPROC, 1, kImageModelTwo);
  if (!s.hInstStore || st == CDBSTATUS_SHOWN) return fail(TRUE);
  VIEWERINITMAIN(s.hInstStore);
  VALUE start = ql::reader::kNullRef;
  if (!APPPARSECOMMANDLINE(lpszCmdLine, &start)) return fail(FALSE);
  s.hwndMain = CreateWindow("QLNMain", "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, hInstance, nullptr);
  auto dropStart = [&] {
    if (start != ql::reader::kNullRef) CDBDEREFVALUE(start);
    start = ql::reader::kNullRef;
  };
  if (!s.hwndMain) {
    dropStart();
    return fail(TRUE);
  }
  if (!APPMAKEDEFAULTFONT()) {
    dropStart();
    return fail(TRUE);
  }
  APPSETDECIMAL();
  MENUINITKEYS();
  MENUBARATTACH(MBS_MAIN, s.lpMainViewer);
  WORD state = VLCDBDISPLAYSTATE(s.hInstStore, 0x8000, 0);
  state = static_cast<WORD>((state & 0xFF) | (s.settings.fDrawDirect ? 0x02 : 0) | 0x2100);
  VLCDBDISPLAYSTATEALL(state, 0);
  // The system books: one that does not open is said, and none is kept.
  if (!PLLOADSYSTEMBOOKS(s.settings.sysBooks.c_str())) {
    PLERRSHOWBOX();
    PLERRRESET();
    ql::script::setSystemBooks({});
  }
  // The paragraph defaults start afresh: no indents (as the runtime starts
  // them), alignment and tab type kept, a tab every half inch.
  ql::script::setSettingWord(kSysTabSpacing, kDefaultTabSpacing);
  VLCDBDISPLAYSTATEALL(0x1008, 0);
  s.nStartState = 2;
  BOOL shown;
  if (start == ql::reader::kNullRef) {
    shown = VLCDBFILENEW(&st, s.hInstStore, s.settings.wDefPageWidth, s.settings.wDefPageHeight);
    DWORD book = ql::reader::kNullRef;
    if (shown) shown = VLCDBCREATEBOOKREF(&book, s.hInstStore, nullptr);
    if (shown) {
      s.lpMainViewer->vBook = book;
      shown = BOOKOPENDEFAULT(0, 0, 0, s.lpMainViewer);
      s.fUntitled = 1;
    }
  } else {
    shown = VIEWERGOTO(start, s.lpMainViewer);
    dropStart();
  }
  if (!shown || !BOOKSETREADY(FALSE)) {
    PLERRSHOWBOX();
    return fail(FALSE);
  }
  if (s.hwndSplash) {
    DestroyWindow(s.hwndSplash);
    s.hwndSplash = 0;
  }
  s.nStartState = 0;
  ShowWindow(s.hwndMain, nCmdShow ? nCmdShow : SW_SHOWNORMAL);
  UpdateWindow(s.hwndMain);
  // The main window takes its viewer's settings, and the viewers of the
  // book that show themselves open over it.
  VIEWERREINITMAIN(FALSE);
  VIEWERAUTOSHOWALL();
  if (s.fUntitled) PostMessage(s.hwndMain, WM_COMMAND, ql::reader::kCommandOpen, 0);
  return TRUE;
}

// The program's entry: start, run the loop until a quit is asked for and
// agreed to, then shut down. Answers 0, or 1 when the start failed.
int ReaderMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPCSTR lpszCmdLine, int nCmdShow) {
  ql::reader::Shell& s = ql::reader::shell();
  BOOL registered = APPREGISTER3DLOOK(hInstance);
  if (!APPINITINSTANCE(hPrevInstance, hInstance, lpszCmdLine, nCmdShow)) {
    if (registered) RUZARUVUNREGISTERNUIAPP(hInstance);
    return 1;
  }
  s.bExitMode = 2;
  for (;;) {
    while (!s.fQuitRequest) APPPUMPMESSAGE();
    if (APPQUERYEXIT(0, WM_CLOSE)) break;
    s.fQuitRequest = 0;
  }
  if (s.beforeShutdown) s.beforeShutdown();
  if (registered) RUZARUVUNREGISTERNUIAPP(hInstance);
  APPSHUTDOWN();
  return 0;
}

}  // extern "C"
