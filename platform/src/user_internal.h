// Internal state of the window layer shared by the user_*.cpp files.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "platform/user.h"
#include "user_picture.h"

namespace ql::platform::user {

class Backend;

// ---- Rectangle lists: update regions ------------------------------------------
struct RectList {
  std::vector<RECT> rects;   // non-overlapping
  bool empty() const { return rects.empty(); }
  void clear() { rects.clear(); }
  void add(const RECT& r);
  void subtract(const RECT& r);
  void clipTo(const RECT& r);
  void offset(int dx, int dy);
  RECT bounds() const;
};

bool rectEmpty(const RECT& r);
RECT rectIntersect(const RECT& a, const RECT& b);
RECT makeRect(int l, int t, int r, int b);

// ---- Classes and windows ------------------------------------------------------------
struct WndClass {
  ATOM atom = 0;
  std::string name;
  WNDCLASS wc{};
  std::string menuName;
  std::vector<BYTE> extra;
  bool system = false;
};

struct Prop {
  std::string name;   // empty for an atom
  ATOM atom = 0;
  HANDLE data = 0;
};

struct Window {
  HWND hwnd = 0;
  WndClass* cls = nullptr;
  WNDPROC proc = nullptr;
  HINSTANCE inst = 0;
  HTASK task = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::string text;
  HWND parent = 0;   // the desktop for top-level windows
  HWND owner = 0;
  WORD id = 0;       // child id, or the menu handle of a top-level window
  std::vector<HWND> children;   // z-order, topmost first
  RECT rc{};          // window rectangle in the parent's client coordinates
  RECT client{};      // client rectangle relative to the window's top-left corner
  RECT restore{};     // normal rectangle while minimised or maximised
  std::vector<BYTE> extra;
  std::vector<Prop> props;
  RectList update;    // client coordinates
  bool erase = false;
  bool ncPaint = false;
  bool redraw = true;
  bool destroying = false;
  bool created = false;
  bool ncActive = false;
};

struct Timer {
  HWND hwnd = 0;
  UINT id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  DWORD due = 0;
  uint64_t seq = 0;
  LPARAM token = 0;
};

struct Hook {
  HHOOK id = 0;
  int type = 0;
  HOOKPROC proc = nullptr;
  HTASK task = 0;
  bool removed = false;
};

struct State {
  std::map<HWND, std::unique_ptr<Window>> windows;
  std::vector<std::unique_ptr<Window>> graveyard;
  std::vector<std::unique_ptr<WndClass>> classes;
  HWND desktop = 0;
  HWND nextHandle = 0x0200;
  ATOM nextClassAtom = 0xC100;
  std::deque<MSG> posted;
  bool quit = false;
  int quitCode = 0;
  int depth = 0;              // window procedures running
  std::vector<bool> sendStack;   // per running procedure: sent from another task
  std::vector<Timer> timers;
  uint64_t timerSeq = 0;
  UINT nextTimerId = 1;
  std::vector<Hook> hooks;
  DWORD nextHook = 1;
  int hookDepth = 0;
  std::unique_ptr<Backend> backend;
  std::unique_ptr<gdi::Surface> screen;
  bool dirty = false;
  RectList damage;            // screen rectangles changed since the last present
  std::string hostTitle;      // what the host window was last given
  HANDLE hostIcon = 0;
  DWORD lastPos = 0;
  LONG lastTime = 0;
  std::vector<std::string> registered;   // names of 0xC000 + i
};


State& state();

// Adds a class of the system (global, never unregistered) under its name and,
// when atom is nonzero, that atom (the dialog class is 32770).
void addSystemClass(const WNDCLASS& wc, ATOM atom);

Window* win(HWND hwnd);   // null for 0, bad or destroyed handles
HWND topLevelOf(HWND hwnd);   // the window itself, or its top-level ancestor
Window* desktop();
HWND desktopHwnd();

// Geometry in screen coordinates.
POINT clientOrigin(const Window* w);
RECT windowRectScreen(const Window* w);
RECT clientRectScreen(const Window* w);
bool shownOnScreen(const Window* w);   // it and its ancestors visible
// The part of the screen where a window may draw (its client or whole
// window), cut by its ancestors' client areas.
RECT visibleRect(const Window* w, bool client);

// Windows in paint order: desktop, then top-level windows bottom to top, each
// followed by its children bottom to top.
std::vector<HWND> paintOrder();

// Default non-client geometry from the styles.
RECT defaultClientInWindow(const Window* w, int width, int height);
int defaultHitTest(const Window* w, POINT screenPt);
void defaultNcPaint(Window* w);
void recalcClient(Window* w);

// Painting helpers (user_paint.cpp).
void invalidateScreen(const RECT& screenRect, HWND except = 0);
void invalidateWindow(Window* w, const RECT* clientRect, bool erase, bool frame);
void noteDrawn(HWND hwnd, const RECT& screenRect);   // repair windows drawn over
void fillScreenRect(const RECT& screenRect, COLORREF color, const RECT& clip);
void windowGone(HWND hwnd);   // drop DCs, timers, caret of a destroyed window
bool findPaintWindow(HWND filter, HWND* out);
void releaseAllDCs();

// Messages (user_message.cpp).
LRESULT sendMsg(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT sendPtr(HWND hwnd, UINT msg, WPARAM wParam, const void* p);
void removeWindowMessages(HWND hwnd);
LRESULT callHooks(int type, int code, WPARAM wParam, LPARAM lParam, HTASK task, bool* any);
LRESULT callHooksPtr(int type, int code, WPARAM wParam, const void* p, HTASK task, bool* any);
bool hookInstalled(int type);
void collectGarbage();
bool isDescendantOrSelf(HWND ancestor, HWND hwnd);
DWORD nextTimerDue(bool* any);
void timersOfWindowGone(HWND hwnd);

// Input (user_input.cpp).
enum class EvKind { MouseMove, ButtonDown, ButtonUp, KeyDown, KeyUp, Char, Quit, Wheel };
struct RawEvent {
  EvKind kind = EvKind::MouseMove;
  int x = 0, y = 0;      // screen position (mouse)
  int button = 0;        // 0 left, 1 right, 2 middle
  UINT vk = 0;
  UINT scan = 0;
  BYTE ch = 0;           // Char: one Windows-1252 character
  int delta = 0;         // Wheel: the turn, WHEEL_DELTA a notch, positive away from the user
  DWORD time = 0;
};
void queueInput(const RawEvent& e);
bool inputWaiting();
// Takes the next input message that passes the filter. remove false peeks.
bool nextInputMessage(MSG* out, HWND filter, UINT first, UINT last, bool remove);
void inputWindowGone(HWND hwnd);
void caretTick(DWORD now);
DWORD caretNextDue(bool* any);
void caretHideForPaint(HWND hwnd, bool hide);
bool cursorForWindow(HWND hwnd, WPARAM wParam, LPARAM lParam);
void activateAfterHide(HWND hwnd);
bool journalPlaying();
bool buttonsSwapped();
HWND mouseTarget(POINT pt, int* hit);

// ---- Display backends -----------------------------------------------------------------
class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* name() const = 0;
  // Moves input that is due into the layer's queue (queueInput); never blocks.
  virtual void poll() = 0;
  // Blocks until input may be ready or `ms` passed (0xFFFFFFFF: no limit).
  // False when nothing can ever arrive (the wait would never end).
  virtual bool wait(DWORD ms) = 0;
  virtual bool inputPending() const { return false; }
  // True when the display sends every typed character itself (composed by
  // the host's keyboard layout), so keys must not make printable ones.
  virtual bool typesText() const { return false; }
  // Shows the screen; `damage` lists what changed since the last present
  // (screen coordinates).
  virtual void present(const gdi::Surface&, const std::vector<RECT>& damage) { (void)damage; }
  // The host window's title (Windows-1252) and icon, where the host shows them.
  virtual void setTitle(const std::string&) {}
  virtual void setIcon(const Picture&) {}
  virtual void setCursor(UINT) {}
  // A program's cursor (a picture with its hot spot), under its handle.
  virtual void setPictureCursor(HCURSOR, const Picture&) {}
  virtual void forgetPictureCursor(HCURSOR) {}
  virtual void warpPointer(int, int) {}
  virtual void beep() {}
  virtual bool loadScript(const std::string& text, std::string& error) {
    error = "this display takes no input script";
    return false;
  }
  virtual bool setClipboardText(const std::string&) { return false; }
  virtual bool getClipboardText(std::string&) { return false; }
  virtual bool hasClipboardText() { return false; }
};

std::unique_ptr<Backend> makeHeadless(int width, int height);
std::unique_ptr<Backend> makeSdl(int width, int height, std::string& error);

Backend& backend();        // starts the default display on first use
gdi::Surface& screen();
void markScreenDirty();                  // the whole screen changed
void markScreenDirty(const RECT& screenRect);
void presentIfDirty();
// The host gave the screen a new size (the display's window was resized):
// the desktop takes it, maximised top-level windows follow, everything is
// painted again. Sizes are kept within 1..8192.
void resizeScreen(int width, int height);
// Files (host paths) dropped at a screen point: WM_DROPFILES for the window
// there that accepts files, or its nearest ancestor that does.
void dropFiles(POINT screenPt, const std::vector<std::string>& hostPaths);
void sleepOrHook(DWORD ms);   // real sleep, or the test's wait hook
std::vector<HWND> topLevelWindows();
bool waitHookSet();
void callWaitHook(DWORD ms);

// System metrics and colours used by the frame drawing.
int metric(int index);
COLORREF sysColor(int index);

}  // namespace ql::platform::user

namespace ql::platform::dde {
// The bridge to other programs (dde_bridge.cpp): whether this process
// listens, the delivery of frames that came, an initiate's broadcast to the
// other programs, and a wait that a frame ends.
bool listening();
void poll();
void broadcastInitiate(HWND client, LPARAM atoms);
bool waitReadable(DWORD ms);
}  // namespace ql::platform::dde
