// qltool dde: a small DDE client for tests and scripting. It speaks to the
// programs of this user that listen (a reader on a screen, or one started
// with QUILLON_DDE=1), through the same conversations the reader's scripts use.
//
//   qltool dde execute APP TOPIC COMMANDS     runs commands in the other program
//   qltool dde request APP TOPIC ITEM         prints the item's text
//   qltool dde poke APP TOPIC ITEM DATA       sets the item to the data
//   qltool dde advise APP TOPIC ITEM          asks for an advise loop
//
// Exit status 0 when the other program accepted, 1 with the result word
// printed when it refused, answered nothing or the conversation was lost.
// A partner that says nothing for 20 seconds ends the tool (by its alarm).
#include <unistd.h>

#include <cstdio>
#include <string>

#include "command.h"
#include "platform/cp1252.h"
#include "platform/dde.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "reader/dde.h"

namespace {

constexpr char kUsage[] = "dde";
constexpr unsigned kGiveUpSeconds = 20;
namespace rd = ql::reader;

const char* meaning(WORD r) {
  switch (r) {
    case rd::kDdeNoServer: return "no program answered";
    case rd::kDdeLost: return "the conversation ended";
    case rd::kDdeNoMemory: return "out of memory";
    default: return "refused";
  }
}

// An advise loop asked for on its own conversation: the answer's status.
WORD advise(HWND window, const std::string& app, const std::string& topic, const std::string& item) {
  // The reader refuses advise loops; the request tells what the other side says.
  ATOM a = GlobalAddAtom(app.c_str()), t = GlobalAddAtom(topic.c_str());
  struct Answer {
    HWND server = 0;
    WORD status = 0;
    bool got = false;
  };
  static Answer answer;
  answer = Answer{};
  WNDCLASS wc{};
  wc.lpszClassName = "QLToolDdeAdvise";
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_DDE_ACK) {
      if (!answer.server) {
        answer.server = static_cast<HWND>(w);
        if (LOWORD(l)) GlobalDeleteAtom(LOWORD(l));
        if (HIWORD(l)) GlobalDeleteAtom(HIWORD(l));
      } else {
        answer.status = LOWORD(l);
        answer.got = true;
        if (HIWORD(l)) GlobalDeleteAtom(HIWORD(l));
      }
      return 0;
    }
    return DefWindowProc(h, m, w, l);
  };
  RegisterClass(&wc);
  HWND me = CreateWindow("QLToolDdeAdvise", "", WS_POPUP, 0, 0, 0, 0, window, 0, 0, nullptr);
  SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, me, MAKELONG(a, t));
  GlobalDeleteAtom(a);
  GlobalDeleteAtom(t);
  if (!answer.server) return rd::kDdeNoServer;
  HGLOBAL options = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, 4);
  if (auto* p = static_cast<BYTE*>(GlobalLock(options))) {
    ql::store16(p, 0);
    ql::store16(p + 2, CF_TEXT);
    GlobalUnlock(options);
  }
  PostMessage(answer.server, WM_DDE_ADVISE, me, MAKELONG(options, GlobalAddAtom(item.c_str())));
  MSG m;
  while (!answer.got && IsWindow(answer.server)) {
    if (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    else if (!WaitMessage()) break;
  }
  if (!answer.got || !(answer.status & rd::kDdeAckPositive)) GlobalFree(options);
  PostMessage(answer.server, WM_DDE_TERMINATE, me, 0);
  return answer.got ? static_cast<WORD>(answer.status ^ rd::kDdeAckPositive) : rd::kDdeLost;
}

int cmdDde(const QlArgs& a) {
  if (a.size() < 3) return qlUsage(kUsage);
  const std::string& what = a[0];
  std::string app = ql::platform::cp1252::fromUtf8(a[1]), topic = ql::platform::cp1252::fromUtf8(a[2]);
  const bool withItem = what == "request" || what == "advise";
  if ((what == "execute" && a.size() != 4) || (withItem && a.size() != 4) || (what == "poke" && a.size() != 5) ||
      (what != "execute" && what != "poke" && !withItem))
    return qlUsage(kUsage);
  // A partner that never answers would keep the wait going: the tool gives up.
  ::alarm(kGiveUpSeconds);
  if (!PlatformInitDisplay("headless", 640, 480)) {
    std::fprintf(stderr, "qltool: no display\n");
    return 1;
  }
  if (!PlatformDdeListen()) {
    std::fprintf(stderr, "qltool: cannot open the DDE socket in %s\n", PlatformDdeFolder());
    return 1;
  }
  HINSTANCE inst = PlatformRegisterModule("QLTOOLDDE", nullptr, 0);
  rd::registerDdeClass(inst);
  HWND window = CreateWindow("STATIC", "qltool dde", WS_POPUP, 0, 0, 0, 0, 0, 0, inst, nullptr);
  std::string third = a.size() > 3 ? ql::platform::cp1252::fromUtf8(a[3]) : std::string();
  WORD r = 0;
  if (what == "execute") {
    r = DDEEXECUTE(window, app.c_str(), topic.c_str(), third.c_str());
  } else if (what == "request") {
    HLOCAL h = 0;
    r = DDEREQUEST(window, app.c_str(), topic.c_str(), third.c_str(), &h);
    if (r == rd::kDdeOk && h) {
      if (const char* p = static_cast<const char*>(LocalLock(h))) {
        std::printf("%s\n", ql::platform::cp1252::toUtf8(p).c_str());
        LocalUnlock(h);
      }
      LocalFree(h);
    }
  } else if (what == "poke") {
    r = DDEPOKE(window, app.c_str(), topic.c_str(), third.c_str(), ql::platform::cp1252::fromUtf8(a[4]).c_str());
  } else {
    r = advise(window, app, topic, third);
  }
  DDETERMINATE(window, nullptr, nullptr, TRUE);
  // Let the other side's terminates come in before the window goes.
  MSG m;
  for (int i = 0; i < 50 && rd::ddeConversationCount(window); ++i) {
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    if (rd::ddeConversationCount(window)) PlatformSleep(10);
  }
  DestroyWindow(window);
  PlatformDdeStop();
  PlatformShutdownDisplay();
  if (r == rd::kDdeOk) return 0;
  std::fprintf(stderr, "qltool: dde %s: %s (0x%04X)\n", what.c_str(), meaning(r), r);
  return 1;
}

}  // namespace

const QlCommand dde{"dde", "dde execute|request|poke|advise APP TOPIC [ITEM] [DATA|COMMANDS]   a DDE conversation with another program",
                    cmdDde};
