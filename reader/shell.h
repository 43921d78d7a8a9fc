// The reader's program-wide state and the routines its parts call of one
// another: start-up, the message loop, message boxes and string helpers,
// the object-store wrappers, notifications and painting, the main and
// client window procedures, and books in windows.
//
// Invariants: one reader runs per process; `shell()` is its state. Once the
// main window exists, `lpMainViewer` is its record and `lpCurViewer` is a
// registered record (the main one when no other is current). The script
// context `ctx` is the reader's own: every script error the shell raises
// goes into its error block.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/types.h"
#include "platform/user.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/dispatch.h"
#include "store/status.h"
#include "store/objref.h"
#include "values/value.h"

struct VIEWERREC;
struct IMDRAWREQUEST;

namespace ql::reader {
// The stored images of a page or background (a value or reference) as the
// text VLCDBGETLISTTEXT gives (empty for none); false with an error raised.
bool storedImagesText(DWORD value, WORD format, std::string* out);
// Installs the built-in of `store`/`remove` `pageimage`/`backgroundimage`.
void installImageStoreCommand();


// Values of the script layer that the shell names.
constexpr VALUE kNullRef = 0x04000000;
constexpr VALUE kEmpty = 0x04000001;

// Page-size limits of the profile, in twips.
constexpr WORD kMaxPageSide = 20160;
constexpr WORD kDefPageWidth = 8640;
constexpr WORD kDefPageHeight = 5760;
constexpr WORD kMinPageHeight = 144;

// The layer kind of a background in the store's answers (5 a page).
constexpr WORD kLayerKindBackground = 4;

// Child ids of a frame's windows.
constexpr int kIdVScroll = 52;
constexpr int kIdHScroll = 54;
constexpr int kIdClient = 56;

// Private messages of the frame windows.
enum : UINT {
  QLM_PAGEVALUE = 0x465,
  QLM_HISTORYDROP = 0x466,
  QLM_KEYMNEMONIC = 0x468,
  QLM_FOCUSRECT = 0x46E,
  QLM_CALLGATE = 0x4AB,
  QLM_UPDATEVIEWER = 0x4AF,
  QLM_OBJECTEVENT = 0x4B4,
  QLM_FOCUSMOVE = 0x4C0,  // to a client: lParam the registry slot of the viewer to focus
  // To a client: an armed auto-close viewer takes the mouse capture;
  // otherwise the viewer's window styles are applied again.
  QLM_VIEWERSTYLES = 0x4CD,
  QLM_CONTEXTHELP = 0x4D0,
  QLM_SELECTIONCHANGED = 0x4D1,
};

// The command the start-up posts when the untitled book is left shown.
constexpr WORD kCommandOpen = 72;

struct Settings {
  bool fDrawDirect = true;
  bool f3DInterface = true;
  bool fSwapMouseButtons = false;
  bool fMetric = false;
  WORD wMinPageWidth = 1;
  WORD wDefPageWidth = kDefPageWidth;
  WORD wDefPageHeight = kDefPageHeight;
  std::string sysBooks;  // the startupSysBooks text, as read
};

struct Shell {
  HINSTANCE hInstApp = 0;
  int nCmdShowApp = 0;
  std::string cmdLine;
  VIEWERREC* lpMainViewer = nullptr;
  VIEWERREC* lpCurViewer = nullptr;
  HWND hwndMain = 0;
  CDBHANDLE hInstStore = 0;
  BYTE fQuitRequest = 0;
  BYTE bExitMode = 2;
  WORD fClosing = 0;
  WORD fUntitled = 1;
  WORD nStartState = 0;
  WORD fDeferredUpdate = 0;
  WORD fPreviewMode = 0;
  WORD fPreviewTarget = 0;  // the preview was entered for the target book
  // 1 while a page-turn command runs, 2 once a navigation has ended.
  BYTE bNavState = 0;
  WORD fRepaintAll = 0;
  bool fStartupBookRead = false;
  std::string startupBook;  // the start-up book path, empty when none
  std::string iniSection = "Quillon";
  std::string iniFile = "QUILLON.INI";
  std::string defExt = ".qln";
  std::string captionPrefix = "Quillon - ";
  std::string loadFail;  // string 4029
  UINT msgExecute = 0, msgEvaluate = 0;
  Settings settings;
  // Display metrics.
  int cyLine = 0, cxScrollBar = 0, cxScreen = 0, cyScreen = 0, cxLogPixels = 96, cyLogPixels = 96;
  WORD xNextOrigin = 48, yNextOrigin = 0;
  // The pen extensions, when the system has them (this platform has none).
  HINSTANCE hPenModule = 0;
  FARPROC lpfnProcessWriting = nullptr, lpfnIsPenEvent = nullptr;
  // The system font as the display metrics measured it (tmHeight 0 until then).
  TEXTMETRIC tmSystem{};
  char szSystemFace[LF_FACESIZE] = {};
  // The default text font, in page units, made from the system font.
  LOGFONT lfDefault{};
  char chDecimal = '.';  // the decimal separator of the international settings
  HHOOK hhkKeyboard = 0;
  HWND hwndSplash = 0;
  // Message boxes and error reports.
  WORD nMsgBoxDepth = 0;
  WORD fErrShown = 0;
  WORD lastErrorCode = 0;
  std::string errorWhere;  // the "Where" text of the last error reported from a script
  // While set, failures of VLCDBGETVALUE other than a missing property
  // raise no script error.
  BYTE fErrQuiet = 0;
  // 1: a changed book that only references keep open is saved only when the
  // user says so; 0: such books close without saving.
  WORD fAskSaveBooks = 1;
  // 2 while the focus change under way was asked for by a running script.
  WORD fFocusFromScript = 0;
  // The loop.
  UINT lastFrameMessage = 0;  // the last message a frame procedure saw
  WORD fKeepActive = 0;       // the main frame stays drawn active for a window that asks
  HWND hwndMouseFrame = 0;
  WORD fSynthMouseMove = 0;
  HWND hdlgModeless = 0;
  // The reader's script context and heap.
  PLCONTEXT ctx{};
  HEAP* heap = nullptr;
  bool runtimeStarted = false;
  // Called on every idle pass of the loop after the idle work (the program's
  // snapshot-and-quit step of a scripted run); null when none.
  void (*idleHook)() = nullptr;
  // Called once when the loop has ended, before the windows go.
  void (*beforeShutdown)() = nullptr;
};

// Files dropped on a client: the names and the drop point (client
// coordinates). Without a handler a drop places nothing.
using DropHandler = void (*)(VIEWERREC* viewer, const std::vector<std::string>& files, POINT at);
DropHandler setDropHandler(DropHandler handler);
// The client window's share of its input (reader/clientinput.cpp).
void clientDropFiles(VIEWERREC* v, HANDLE drop);
// The names of the files of a drop, in its order.
std::vector<std::string> droppedFiles(HANDLE drop);
bool clientClipboard(VIEWERREC* v, UINT message);
void clientMoveFocus(HWND client, LPARAM slot);

// Window classes whose procedures are built in their own files: each is
// registered at start-up with DefWindowProc behind it until its procedure is
// installed; the one before is answered.
enum class ClassKind { Status, HeadEdit, Reserved, ChildFrame, Count };
WNDPROC setClassProcedure(ClassKind kind, WNDPROC proc);
// Registers the reader's window classes in their order; false at the first
// failure.
bool registerClasses(HINSTANCE inst);

// Keeps the first instance's settings for later instances in the process;
// the test form forgets them.
void keepFirstInstance();
void forgetFirstInstanceForTesting();
// The sets of windows APPDISABLETASKWINDOWS holds disabled.
size_t disabledSetCount();
void resetDisabledSetsForTesting();

Shell& shell();
// The viewer that commands and script built-ins act on: the current viewer,
// else the main viewer (null before the first book opens).
VIEWERREC* currentOrMainViewer();
// Puts the program-wide state back to its load values (tests).
void resetShellForTesting();

// The reference of a value: script object values (book, layer, graphic)
// become their reference; references and other values pass as they are.
DWORD referenceOf(VALUE v);
// Drops the use a held value has and leaves the null reference.
void releaseValue(VALUE* v);
// True when a book reference names the book of the main window's client
// (the book the main window shows or is opening).
bool isMainWindowBook(DWORD bookRef);

// The store's status text of a status byte ("" when it has none).
std::string statusText(CDBSTATUS status);

// How the client's page is painted into a device context (page rectangle in
// page units). The default asks the display to redraw every level of the
// area through its drawing procedure; the page painter of the drawing side
// replaces it.
using PagePainter = BOOL (*)(CDBSTATUS* st, CDBHANDLE client, const RECT* pageRect, HDC hdc);
PagePainter setPagePainter(PagePainter painter);
BOOL paintPage(CDBSTATUS* st, CDBHANDLE client, const RECT* pageRect, HDC hdc);

// What the tracking of objects hands to the client windows at start-up:
// the mouse messages (press, release, click, pointer) and the key and
// timer messages of a viewer's client. Null members leave that input
// unused.
struct InputHooks {
  DWORD (*trackMouse)(CDBSTATUS* st, UINT message, WPARAM wParam, LPARAM lParam, VIEWERREC* viewer) = nullptr;
  BOOL (*routeKey)(VIEWERREC* viewer, UINT message, WPARAM wParam) = nullptr;
};
InputHooks setInputHooks(const InputHooks& hooks);
const InputHooks& inputHooks();

// What the current window shows, told to the scripts (this book,
// background, page).
void showLayerToScripts(const VIEWERREC* viewer);

// A script event of an object, as notification 80 hands it to the frame.
constexpr WORD kEventKeyMnemonic = 220;
constexpr WORD kEventSelectChange = 179;
constexpr WORD kEventButtonClick = 212;
struct ObjectEvent {
  WORD number = 0;
  DWORD object = 0;  // the object's reference
  WORD count = 0;    // extra arguments
  VALUE args[3] = {};
};

// Every area the shell repaints for a draw request goes through here, in
// client pixels; tests and tools count them.
void noteRepaint(const RECT& area);
using RepaintObserver = void (*)(const RECT& area);
RepaintObserver setRepaintObserver(RepaintObserver observer);

}  // namespace ql::reader

extern "C" {

// ---- Start-up and shut-down ----------------------------------------------------------
int ReaderMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPCSTR lpszCmdLine, int nCmdShow);
BOOL APPINITINSTANCE(HINSTANCE hPrevInstance, HINSTANCE hInstance, LPCSTR lpszCmdLine, int nCmdShow);
BOOL APPINITFIRSTINSTANCE(LPCSTR lpszCmdLine);
BOOL APPREADPROFILESETTINGS(BOOL fReread);
BOOL APPREADSTARTUPBOOK(void);
BOOL APPPARSECOMMANDLINE(LPCSTR lpszCmdLine, VALUE* out);
BOOL APPREGISTER3DLOOK(HINSTANCE hInstance);
void APPINITFAILED(BOOL fShowMessage);
void APPSHUTDOWN(void);
LRESULT COPYRIGHTWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL APPCOPYPREVINSTANCE(HINSTANCE hPrevInstance);
// A numeric library's error: its kind (1 domain, 2 singularity, 3 overflow,
// 4 underflow, 5 and 6 loss of significance; the status kinds -3 to -1 and
// 6), the function's name (null when none), its operands and result.
struct MATHERRREC {
  SHORT kind;
  const char* name;
  double arg1, arg2, retval;
};
void MATHREPORTERROR(const MATHERRREC* record);
BOOL MATHCHECKSTATUS(void);
int MATHERRORHOOK(const MATHERRREC* record);
HGLOBAL APPLOADRESOURCE(LPCSTR id, LPCSTR type);
WORD APPLOCKRESOURCEWORD(HGLOBAL resource);
BOOL APPDISABLETASKWINDOWS(HWND keep, BOOL fRestore);
void APPINITPEN(void);
BOOL APPMAKEDEFAULTFONT(void);
void APPSETDECIMAL(void);
BOOL PLLOADSYSTEMBOOKS(LPCSTR list);

// ---- The message loop -------------------------------------------------------------------
BOOL APPPUMPMESSAGE(void);
BOOL APPGETMESSAGE(MSG* msg);
BOOL APPSYNTHMOUSEMOVE(MSG* msg, HWND filter);

// ---- Strings, message boxes, error reports ---------------------------------------------
BOOL APPLOADSTRING(WORD id, LPSTR buffer, int size);
void APPLOADFAILBOX(WORD id);
// The last named parameter of a variadic routine has a type that is not
// promoted (va_start needs it): the ids and styles are 16-bit values.
int APPFORMATSTRING(LPSTR buffer, unsigned id, ...);
int APPMESSAGEBOX(WORD id, unsigned style, ...);
int APPERRORBOX(WORD id, UINT style, int fShowInScript, ...);
int APPMESSAGEBOXTEXT(const char* text, UINT style, BOOL fError);
HGLOBAL APPGLOBALALLOC(UINT flags, DWORD size);
int APPOUTOFMEMORY(void);
[[noreturn]] void APPFATALERROR(LPCSTR source, int line);
void PLERRSHOW(void);
void PLERRSHOWBOX(void);
void PLERRRESET(void);
void PLERRREPORT(BOOL fBox);
void PLERRDIALOG(LPCSTR why, BOOL fQuiet, BOOL fSerious);
void PATHSPLIT(std::string* directory, std::string* file, const char* path);
void PATHDEFAULTEXTENSION(LPSTR path, int size, LPCSTR extension);
BOOL STRHASQUOTECHAR(LPCSTR text);
void STRCOPYN(LPSTR destination, LPCSTR source, int count);
int STRFINDCHAR(LPCSTR text, char c);

// ---- Object-store wrappers ---------------------------------------------------------------
WORD VLCDBCHECKSTATUS(CDBSTATUS* st, WORD kind);
BOOL VLCDBINIT(CDBSTATUS* st);
CDBHANDLE VLCDBCREATEINSTANCE(CDBSTATUS* st, CDBNOTIFYPROC notify, WORD fOwnDisplay, BYTE imageModel);
BOOL VLCDBDESTROYINSTANCE(CDBSTATUS* st, CDBHANDLE instance);
WORD VLCDBCLIENTSTATUS(CDBSTATUS* st, CDBHANDLE client);
WORD VLCDBFILESTATUS(CDBSTATUS* st, CDBHANDLE client);
BOOL VLCDBENDVIEW(CDBSTATUS* st, CDBHANDLE client);
BOOL VLCDBFILEOPEN(CDBSTATUS* st, CDBHANDLE client, LPCSTR path);
BOOL VLCDBFILENEW(CDBSTATUS* st, CDBHANDLE client, WORD width, WORD height);
BOOL VLCDBFILECLOSE(CDBSTATUS* st, CDBHANDLE client, BOOL force);
// Stores (quiet 0) or discards (quiet 1) the picture of the client's page or
// background in its image store; a store the user stopped ends with status 0.
WORD VLCDBIMAGESTORE(CDBSTATUS* st, CDBHANDLE client, BOOL background, BOOL quiet);
// The progress box of VLCDBIMAGESTORE (dialog 745): its window, whether it
// has been shown, the percentage it shows.
struct IMAGESTOREDIALOG {
  HWND dialog = 0;
  bool shown = false;
  WORD percent = 100;
};
BOOL IMAGESTOREDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IMAGESTOREPROGRESSPROC(void* record, DWORD total, DWORD done);
// The stored images of a page or background as text, one line (CR LF) a
// picture: bits per pixel, planes, pixels per inch across and down and the
// compressed size in K, as string 5724 gives them (format 0) or 5725; the
// empty value when it has none.
BOOL VLCDBGETLISTTEXT(VALUE value, VALUE* out, WORD format);
// A new object of `type` from `count` points (page units) on the current
// store client's layer, its value in *out; FALSE with a script error (2/8043
// a wrong count, 2/8175 too small, else 2/status).
BOOL VLCDBNEWOBJECT(VALUE* out, WORD type, WORD count, const POINT* points, const void* args);
BOOL VLCDBVIEWPAGE(CDBSTATUS* st, CDBHANDLE client, WORD kind, OBJARG value);
BOOL VLCDBGETVALUE(DWORD* out, VALUE value, WORD property, OBJARG a, OBJARG b);
BOOL VLCDBSETVALUE(VALUE value, WORD property, OBJARG a, OBJARG b);
BOOL VLCDBSENDVALUE(DWORD* out, VALUE value, WORD message, OBJARG a, OBJARG b);
BOOL VLCDBCREATEBOOKREF(DWORD* out, CDBHANDLE client, LPCSTR path);
BOOL VLCDBVALUENEWLAYERREF(DWORD* out, DWORD book, BOOL background, WORD kind, OBJARG value);
WORD VLCDBDISPLAYSTATE(CDBHANDLE client, WORD flags, WORD value);
CDBHANDLE VLCDBCLONEINSTANCE(CDBSTATUS* st, CDBHANDLE instance, CDBNOTIFYPROC notify);
CDBHANDLE VLCDBTHREADFROMINSTANCE(CDBSTATUS* st, CDBHANDLE instance);
BOOL VLCDBDESTROYTHREAD(CDBSTATUS* st, CDBHANDLE client);
BOOL VLCDBVIEWBKGND(CDBSTATUS* st, CDBHANDLE client);
WORD VLCDBSETFOCUS(CDBSTATUS* st, CDBHANDLE client, WORD kind, OBJARG data, WORD state);
DWORD VLCDBSENDSELECT(CDBSTATUS* st, CDBHANDLE client, WORD command, DWORD flags, DWORD arg);
DWORD VLCDBSETSELECTPROP(CDBSTATUS* st, CDBHANDLE client, WORD property, OBJARG a, OBJARG b);
DWORD VLCDBGETSELECTPROP(CDBSTATUS* st, CDBHANDLE client, WORD property, OBJARG a, OBJARG b);
BOOL VLCDBSENDUNDO(CDBSTATUS* st, CDBHANDLE client, WORD operation);
BOOL VLCDBQUERYVALUE(CDBSTATUS* st, DWORD value, CDBVALUEDESC* out);
DWORD VLCDBLAYEROFVALUE(CDBSTATUS* st, DWORD value);
DWORD VLCDBPARENTVALUE(CDBSTATUS* st, DWORD value);
BOOL VLCDBCREATEBKGNDREF(DWORD* out, DWORD pageRef);
BOOL VLCDBVALUENEWGRAPHICREF(DWORD* out, DWORD layer, WORD type, WORD flag, OBJARG id);
// A store routine called through VLCDBCALLRETRY: its status and seven words.
typedef DWORD (*VLCDBROUTINE)(CDBSTATUS* st, const WORD* words);
DWORD VLCDBCALLRETRY(CDBSTATUS* st, VLCDBROUTINE routine, WORD kind, const WORD* words);
// Book files.
WORD VLCDBCLEARBOOKREFS(void);
BOOL VLCDBFILECLONE(CDBSTATUS* st, CDBHANDLE client, CDBHANDLE source);
BOOL VLCDBFILESAVE(CDBSTATUS* st, WORD targetKind, DWORD target);
BOOL VLCDBFILESAVEAS(CDBSTATUS* st, CDBHANDLE client, LPCSTR path, BOOL fReplace, WORD word, BOOL fExecutable);
HLOCAL VLCDBFILEPATH(CDBSTATUS* st, CDBHANDLE client);
BOOL VLCDBQUERYMULTISAVE(CDBSAVEQUERYPROC ask, WORD* out, WORD mode);
BOOL VLCDBMULTISAVE(WORD query, WORD mode);
BOOL VLCDBEDITBOOK(CDBSTATUS* st, CDBHANDLE client);
BOOL VLCDBVIEWBOOK(CDBSTATUS* st, CDBHANDLE client);
WORD VLCDBSAVEBOOK(LPCSTR path, WORD mode, LPCSTR password);
WORD VLCDBDISPLAYSTATEALL(WORD flags, WORD value);

// ---- Notifications and painting ---------------------------------------------------------
DWORD VORLANNOTIFYPROC(WORD code, WORD w1, WORD w2, CDBNOTIFYPARAM* param);
BOOL CLIENTPAINT(VIEWERREC* viewer);
void CLIENTREPAINTDAMAGE(VIEWERREC* viewer, IMDRAWREQUEST* request, BOOL fDamageOnly);
void FILLRECTCOLOR(HDC hdc, const RECT* rect, COLORREF colour);

// ---- Windows -----------------------------------------------------------------------------
LRESULT MAINWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT FRAMEWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, VIEWERREC* viewer);
BOOL CLIENTCREATEWINDOWS(HWND frame, int width, int height);
BOOL APPQUERYEXIT(WPARAM wParam, UINT message);
LRESULT VORLANCLIENTWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT KEYHOOKPROC(int code, WPARAM wParam, LPARAM lParam);
void CLIENTMOUSE(VIEWERREC* viewer, LPARAM lParam, WPARAM wParam, UINT message, HWND hwnd);

// ---- Books and pages in a window -------------------------------------------------------
BOOL BOOKOPENBYNAME(LPCSTR path, VIEWERREC* viewer, DWORD* outPage);
BOOL BOOKOPENDEFAULT(WORD kind, WORD w1, WORD w2, VIEWERREC* viewer);
BOOL BOOKSHOWPAGE(DWORD pageRef, VIEWERREC* viewer, WORD a, WORD b);
BOOL VIEWERGOTO(VALUE value, VIEWERREC* viewer);
BOOL BOOKTURNPAGE(BOOL fPrevious, BOOL fSkipHandler, WORD count, VIEWERREC* viewer);
BOOL BOOKSETREADY(BOOL fReopen);
DWORD BOOKGOTOVALUE(VALUE value);
DWORD BOOKRUNPAGECOMMAND(WORD command, VIEWERREC* viewer);
BOOL BOOKSETPREVIEW(BOOL fOn);

}  // extern "C"
