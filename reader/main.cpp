// The reader program: `quillon [--display headless|sdl] [--input SCRIPT]
// [--snapshot OUT.png] [--fx-snapshot FRAME:OUT.png]... [BOOK]`. With an input script (headless display) the
// reader runs until the script has been played and the queue is idle, then
// quits, writing the snapshot of the whole screen as it then shows. On a
// screen without a script it runs until its window is closed. Message boxes and
// dialogs are written to standard error as the platform logs them.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp1252.h"
#include "platform/dde.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "reader/shell.h"
#include "reader/transition.h"
#include "reader/viewer.h"
#include "store/propids.h"

namespace {

constexpr int kScreenWidth = 1024, kScreenHeight = 768;


std::string g_snapshot;
bool g_scripted = false;
bool g_reported = false;
int g_snapshotFailed = 0;

struct Options {
  std::string display, input, snapshot, book;
};

// Snapshots of the screen after chosen frames of the transitions (frames
// count from 1 over the whole run).
std::vector<std::pair<unsigned, std::string>> g_frameShots;

void frameShot(unsigned frame) {
  for (const auto& [n, path] : g_frameShots)
    if (n == frame && !PlatformSaveScreen(0, path.c_str())) {
      std::fprintf(stderr, "quillon: cannot write %s\n", path.c_str());
      g_snapshotFailed = 1;
    }
}

bool frameShotOption(const std::string& arg) {
  size_t colon = arg.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= arg.size()) return false;
  const std::string number = arg.substr(0, colon);
  char* end = nullptr;
  unsigned long n = std::strtoul(number.c_str(), &end, 10);
  if (!end || *end || n == 0 || n > 100000) return false;
  g_frameShots.emplace_back(static_cast<unsigned>(n), arg.substr(colon + 1));
  return true;
}


void logLine(LPCSTR line) { std::fprintf(stderr, "%s\n", ql::platform::cp1252::toUtf8(line).c_str()); }

// Every idle pass: the client's screen origin once, and at the end of a
// scripted run the snapshot and the quit.
void idle() {
  ql::reader::Shell& s = ql::reader::shell();
  if (!g_reported && s.lpMainViewer && s.lpMainViewer->hwndClient) {
    POINT o{0, 0};
    ClientToScreen(s.lpMainViewer->hwndClient, &o);
    std::printf("client %ld %ld\n", static_cast<long>(o.x), static_cast<long>(o.y));
    // And the client of every viewer shown beside it, by the viewer's name.
    WORD i = 0;
    while (VIEWERREC* v = VIEWERENUM(&i, VEF_NOTMAIN | VEF_VISIBLE)) {
      char name[130] = {};
      BYTE quiet = s.fErrQuiet;
      s.fErrQuiet = 1;
      VLCDBGETVALUE(nullptr, v->vViewer, GOPROP_NAME, reinterpret_cast<OBJARG>(name), sizeof name);
      s.fErrQuiet = quiet;
      POINT vo{0, 0};
      ClientToScreen(v->hwndClient, &vo);
      std::printf("viewer %s %ld %ld\n", ql::platform::cp1252::toUtf8(name[0] ? name : "-").c_str(), static_cast<long>(vo.x),
                  static_cast<long>(vo.y));
    }
    std::fflush(stdout);
    g_reported = true;
  }
  if (!g_scripted || PlatformInputPending()) return;
  s.fQuitRequest = 2;
}

// The snapshot, once the loop has ended and before the windows go.
void snapshot() {
  if (g_snapshot.empty()) return;
  if (!PlatformSaveScreen(0, g_snapshot.c_str())) {
    std::fprintf(stderr, "quillon: cannot write %s\n", g_snapshot.c_str());
    g_snapshotFailed = 1;
  }
}

std::string fromStartFolder(const std::string& book) {
  if (book.empty() || book[0] == '/' || (book.size() > 1 && book[1] == ':')) return book;
  std::error_code ec;
  for (const std::string& name : {book, book + ".qln"}) {
    if (std::filesystem::is_regular_file(name, ec)) return std::filesystem::absolute(book, ec).string();
  }
  return book;
}

int usage() {
  std::fprintf(stderr,
               "usage: quillon [--display headless|sdl] [--input SCRIPT] [--snapshot OUT.png] "
               "[--fx-snapshot FRAME:OUT.png]... [BOOK]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool more = i + 1 < argc;
    if (a == "--display" && more) o.display = argv[++i];
    else if (a == "--input" && more) o.input = argv[++i];
    else if (a == "--snapshot" && more) o.snapshot = argv[++i];
    else if (a == "--fx-snapshot" && more) {
      if (!frameShotOption(argv[++i])) return usage();
    }
    else if (!a.empty() && a[0] == '-') return usage();
    else if (o.book.empty()) o.book = a;
    else return usage();
  }
  if (!PlatformInitDisplay(o.display.empty() ? nullptr : o.display.c_str(), kScreenWidth, kScreenHeight)) {
    std::fprintf(stderr, "quillon: cannot open the display '%s'\n", o.display.c_str());
    return 1;
  }
  PlatformSetDialogLog(logLine);
  if (!o.input.empty()) {
    std::ifstream in(o.input, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "quillon: cannot read %s\n", o.input.c_str());
      return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    char err[160];
    if (!PlatformLoadInputScript(text.str().c_str(), err, sizeof err)) {
      std::fprintf(stderr, "quillon: %s: %s\n", o.input.c_str(), err);
      return 1;
    }
    g_scripted = true;
  }
  g_snapshot = o.snapshot;
  // Headless without input: a snapshot of the first page, then quit. On a
  // screen the reader runs until its window closes and snapshots then.
  bool headless = std::string(PlatformDisplayName()) == "headless";
  if (!g_scripted && !g_snapshot.empty() && headless) g_scripted = true;
  // Other programs reach a reader on a screen by DDE; a headless reader
  // (tests, scripted runs) only when QUILLON_DDE=1 asks for it.
  const char* dde = std::getenv("QUILLON_DDE");
  if (dde ? std::string(dde) == "1" : !headless) PlatformDdeListen();
  ql::reader::shell().idleHook = idle;
  if (!g_frameShots.empty()) ql::reader::setTransitionFrameObserver(frameShot);
  ql::reader::shell().beforeShutdown = snapshot;
  // The program's resources are registered under its module name when it loads.
  HINSTANCE inst = GetModuleHandle("QL30RUN");
  if (!inst) inst = PlatformRegisterModule("QL30RUN", nullptr, 0);
  // A book named relative to the folder the reader was started in is taken
  // from there (a DOS name such as C:\BOOKS\X.QLN, or one that is not there,
  // goes to the drive map as it stands).
  o.book = fromStartFolder(o.book);
  // The book is the first word of the command line; a name with blanks is
  // quoted so that it stays one.
  std::string cmdLine = o.book.find_first_of(" \t") == std::string::npos ? o.book : "\"" + o.book + "\"";
  // On a screen of the host the main frame fills the host window and follows
  // its size; headless it keeps the size of its page.
  int rc = ReaderMain(inst, 0, cmdLine.c_str(), headless ? SW_SHOWNORMAL : SW_SHOWMAXIMIZED);
  PlatformShutdownDisplay();
  return rc ? rc : g_snapshotFailed;
}
