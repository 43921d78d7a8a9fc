// Shared fixture of the tracking and cursor tests: a book of three pages
// with the script runtime started over it, the headless display with a
// clock the tests drive, a frame window with a client window whose mouse
// messages go through TRACKDISPATCH, and stand-in services: objects are
// rectangles of client pixels over real graphic references of the page, and
// what the tracking asks of the store and the scripts is logged by name.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/cp1252.h"
#include "platform/windows.h"
#include "ql30cmp/compile.h"
#include "ql30utl/sym.h"
#include "ql30utl/units.h"
#include "reader/cursor.h"
#include "reader/tracking.h"
#include "script/executor.h"
#include "script/operators.h"
#include "script/send.h"
#include "script/shell_hooks.h"
#include "store/tests/script_fixture.h"
#include "values/heap.h"
#include "script/tests/object_script_fixture.h"
#include "script/tests/runtime_fixture.h"

namespace tracktest {

struct FakeObject {
  std::string name;
  RECT rc;  // client pixels
  WORD type = 11;
  BYTE flags = 0, flags2 = HITF2_MOUSE, dragMode = 0;
  BOOL text = FALSE;
  DWORD ref = 0;  // the graphic reference, made by the fixture
};

// Returned by reference so that a test can set the time as well as read it. The static is shared
// by all tests of the process and nothing here resets it, so tests should reckon in differences,
// not from 500000.
inline DWORD& clock() {
  static DWORD t = 500000;
  return t;
}
inline DWORD fakeClock() { return clock(); }
// A wait moves the clock on by its length instead of sleeping. The endless wait is left out: added
// as a DWORD, 0xFFFFFFFF would wrap and set 500000 back to 499999.
inline void waitHook(DWORD ms) {
  if (ms != 0xFFFFFFFFu) clock() += ms;
}

class TrackingTest : public scripttest::ScriptTest {
 public:
  // The hooks and services are captureless functions with no room for a context, so they reach the
  // running test through this pointer. It has to be set before the first of them can be called.
  static TrackingTest* self;

 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // A fatal assertion in a called function leaves only that function, so its failure has to be
    // asked for here before going on.
    if (HasFatalFailure()) return;
    self = this;
    scripttest::startRuntime(heap, ctx);
    if (HasFatalFailure()) return;
    ql::script::installOperators();
    ql::script::installSends();
    ql::script::installPageCommands();
    ql::script::ShellHooks hooks;
    hooks.reportError = [](PLCONTEXT* c, const ql::script::ErrorPlace&) {
      self->log.push_back("error " + std::to_string(c->err.wClass) + "/" + std::to_string(c->err.wCode));
    };
    ql::script::setShellHooks(hooks);

    ASSERT_TRUE(PlatformInitDisplay("headless", 640, 480));
    PlatformSetTickSource(fakeClock);
    PlatformSetWaitHook(waitHook);
    WNDCLASS wc{};
    wc.lpfnWndProc = clientProc;
    // Without this style a second quick press arrives as another button-down, never as a double
    // click.
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = "QlTrackClient";
    RegisterClass(&wc);
    wc.lpfnWndProc = DefWindowProc;
    wc.style = 0;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = "QlTrackFrame";
    RegisterClass(&wc);
    frame = CreateWindow("QlTrackFrame", "book", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, 0, 0, 0, nullptr);
    client = CreateWindow("QlTrackClient", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, frame, 0, 0, nullptr);
    ASSERT_TRUE(frame && client);
    win.hwnd = client;
    win.hwndFrame = frame;
    drain();

    services.hitTest = hitTest;
    services.pageOf = [](TRACKWINDOW*) { return self->shownPage; };
    services.focusObject = [](TRACKWINDOW*) { return self->focus; };
    // Each call takes the front entry of focusAnswers as its status, and 0 once they run out: with
    // {1, 0} the first call gets 1 and all later ones 0. The calls go to focusLog, apart from the
    // main log.
    services.setFocus = [](TRACKWINDOW*, WORD kind, DWORD, WORD activity) -> BYTE {
      self->focusLog.push_back(std::to_string(kind) + ":" + std::to_string(activity));
      BYTE st = self->focusAnswers.empty() ? 0 : self->focusAnswers.front();
      if (!self->focusAnswers.empty()) self->focusAnswers.erase(self->focusAnswers.begin());
      return st;
    };
    services.focusRequest = [](TRACKWINDOW*, WORD req, DWORD obj, POINT, WORD) -> BYTE {
      self->log.push_back("request " + std::to_string(req) + " " + self->nameOf(obj));
      return self->refuseRequest == req ? 1 : 0;
    };
    services.sendObject = [](TRACKWINDOW*, DWORD obj, WORD msg, DWORD, DWORD) -> BYTE {
      self->log.push_back("object " + std::to_string(msg) + " " + self->nameOf(obj));
      return 0;
    };
    services.setProperty = [](TRACKWINDOW*, DWORD obj, WORD prop, DWORD v) {
      self->log.push_back("property " + std::to_string(prop) + "=" + std::to_string(v) + " " + self->nameOf(obj));
    };
    services.sendScript = logScript;
    services.windows = [](TRACKWINDOW** out, unsigned max) -> unsigned {
      unsigned n = 0;
      for (TRACKWINDOW* w : self->windows)
        if (n < max) out[n++] = w;
      return n;
    };
    services.current = [] { return self->currentWindow; };
    ql::reader::setTrackServices(services);
    // The services read these members at the time of the call, so a test can change the windows,
    // the current window or the focus later without installing the services again.
    windows = {&win};
    currentWindow = &win;
    CDBSTATUS st = 0;
    // The fixture owns this reference and TearDown releases it. A test that shows another page
    // must release the old reference and store one of its own.
    shownPage = CDBCREATEPAGEREF(&st, bookRef_, CDBNAV_FIRST, 0);
  }

  // A null heap means the runtime never started, and there is then nothing of it to undo. The
  // references are released and the windows destroyed before the runtime stops, and self is
  // cleared only afterwards, because destroying the windows still sends messages to clientProc.
  void TearDown() override {
    if (heap) {
      ql::reader::forgetTrackWindow(&win);
      ql::reader::setTrackServices({});
      ql::reader::resetTracking();
      ql::reader::resetCursors();
      ql::reader::setCursorServices({});
      for (auto& o : objects)
        if (o.ref) CDBDEREFVALUE(o.ref);
      if (shownPage != CDBREF_NULL) CDBDEREFVALUE(shownPage);
      // The client is a child of the frame and is destroyed with it.
      if (frame) DestroyWindow(frame);
      PlatformSetWaitHook(nullptr);
      PlatformSetTickSource(nullptr);
      ql::script::setShownLayer(0, 0, 0);
      ql::script::setShellCommandHooks({});
      scripttest::stopRuntime(heap, ctx);
    }
    self = nullptr;
    ScriptTest::TearDown();
  }

  // An object of the page: a graphic of the store, placed in client pixels.
  FakeObject& add(const std::string& name, RECT rc, WORD type = 11, BYTE flags = 0,
                  BYTE flags2 = HITF2_MOUSE, BYTE dragMode = 0) {
    // The returned reference points into the objects vector, so a further add may move the
    // elements and leave it dangling. Objects added later lie above earlier ones.
    FakeObject o;
    o.name = name;
    o.rc = rc;
    o.type = type;
    o.flags = flags;
    o.flags2 = flags2;
    o.dragMode = dragMode;
    DWORD id = static_cast<DWORD>(100 + objects.size());
    // The stored graphic is of type 11 whatever type the hit test is to report. Ids count up from
    // 100, which gives each object a reference of its own.
    graphics.push_back(addGraphic(11, id));
    o.ref = graphicRef(11, id);
    objects.push_back(o);
    return objects.back();
  }

  // Walks the objects from the last added to the first, so the topmost wins. Right and bottom
  // edges are outside: a rectangle from 20 to 80 is hit at 20 and 79, not at 80. A miss leaves the
  // result untouched.
  static BOOL hitTest(TRACKWINDOW*, POINT page, TRACKHIT* out) {
    POINT px{PXTTOCXT(page.x), PYTTOCYT(page.y)};
    for (auto it = self->objects.rbegin(); it != self->objects.rend(); ++it) {
      const FakeObject& o = *it;
      if (px.x < o.rc.left || px.x >= o.rc.right || px.y < o.rc.top || px.y >= o.rc.bottom) continue;
      // The caller gets a counted reference to release; the fixture keeps its own until TearDown.
      out->dwObject = CDBREFVALUE(o.ref);
      out->wType = o.type;
      out->bFlags = o.flags;
      out->bFlags2 = o.flags2;
      out->bDragMode = o.dragMode;
      out->fText = o.text;
      return TRUE;
    }
    return FALSE;
  }

  // Logs the message as "Message target", fills in the prepared answer if there is one under that
  // same text, and then lets onScript decide the return value. Without onScript the message counts
  // as sent.
  static BOOL logScript(TRACKWINDOW* w, DWORD target, WORD message, WORD count, const VALUE* args, VALUE* result) {
    char name[40] = {};
    SYMLOOKUPNAME(0, message, name);
    self->log.push_back(std::string(name) + " " + self->nameOf(target));
    // Noted while the message is being sent, since the capture may have changed by the time the
    // test can look.
    if (message == MSG_BUTTONSTILLDOWN) self->captureDuringStillDown = GetCapture();
    auto it = self->answers.find(std::string(name) + " " + self->nameOf(target));
    if (it != self->answers.end()) *result = it->second;
    if (self->onScript) return self->onScript(w, message, target, count, args);
    return TRUE;
  }

  std::string nameOf(DWORD ref) const {
    if (ref == CDBREF_NULL) return "none";
    if (ref == shownPage) return "page";
    // Two different references can name the same object, so unequal ones are also compared by
    // value.
    for (const auto& o : objects)
      if (o.ref == ref || CDBSAMEVALUEP(o.ref, ref, 8)) return o.name;
    return "?";
  }

  static LRESULT clientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // While the windows are being created win.hwnd is not yet set, so their creation messages take
    // the default path.
    if (self && hwnd == self->win.hwnd) {
      if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_NCMOUSEMOVE || msg == WM_TIMER ||
          msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR) {
        BYTE st = 0;
        return static_cast<LRESULT>(TRACKDISPATCH(&st, msg, wParam, lParam, &self->win));
      }
      // The low word of lParam is the hit code; over the client area TRUE ends the cursor
      // handling, so the class cursor is not put back.
      if (msg == WM_SETCURSOR && LOWORD(static_cast<DWORD>(lParam)) == HTCLIENT) {
        CURSORSHOWFOR(&self->win);
        return TRUE;
      }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }

  // Returns as soon as the queue is empty, whereas play goes on until GetMessage answers 0, which
  // it does for WM_QUIT.
  void drain() {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  // Runs an input script to its end through the message loop.
  void play(const std::string& script) {
    char err[128] = "";
    ASSERT_TRUE(PlatformLoadInputScript(script.c_str(), err, sizeof err)) << err;
    MSG m;
    while (GetMessage(&m, 0, 0, 0)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  // The log without the entries that start with one of the prefixes.
  std::vector<std::string> only(const std::vector<std::string>& prefixes) const {
    // Keeps the entries that begin with a prefix, in log order: {"error"} keeps "error 1/2" and
    // drops "request 1 page". The break stops an entry that matches two prefixes from being listed
    // twice.
    std::vector<std::string> out;
    for (const auto& e : log)
      for (const auto& p : prefixes)
        if (e.compare(0, p.size(), p) == 0) {
          out.push_back(e);
          break;
        }
    return out;
  }
  // The client point of a pixel as lParam.
  static LPARAM at(int x, int y) { return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y))); }
  // Calls the tracking directly, past the message queue and clientProc. The status is left in
  // lastStatus for the test to check.
  DWORD send(UINT msg, WPARAM wParam, LPARAM lParam) {
    BYTE st = 0;
    DWORD r = TRACKMOUSEEVENT(&st, msg, wParam, lParam, &win);
    lastStatus = st;
    return r;
  }
  // Compiles the text and stores it as the object's script.
  void script(void* object, const std::string& text) { scripttest::storeCompiledScript(object, text); }

  HEAP* heap = nullptr;
  PLCONTEXT ctx{};
  HWND frame = 0, client = 0;
  TRACKWINDOW win;
  TRACKSERVICES services;
  std::vector<TRACKWINDOW*> windows;
  TRACKWINDOW* currentWindow = nullptr;
  std::vector<FakeObject> objects;
  std::vector<BYTE*> graphics;
  DWORD shownPage = CDBREF_NULL;
  DWORD focus = CDBREF_NULL;
  std::vector<std::string> log, focusLog;
  std::vector<BYTE> focusAnswers;
  std::map<std::string, VALUE> answers;  // results of script messages, by "Message target"
  WORD refuseRequest = 0;
  BYTE lastStatus = 0;
  HWND captureDuringStillDown = 0;
  // Takes the message before the target, the reverse of the order in which logScript receives
  // them.
  std::function<BOOL(TRACKWINDOW*, WORD, DWORD, WORD, const VALUE*)> onScript;
};

// Being inline, the definition can stand in a header that several test sources include.
inline TrackingTest* TrackingTest::self = nullptr;

}  // namespace tracktest
