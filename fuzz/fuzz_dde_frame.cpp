// DDE frames from another program as arbitrary bytes, sent to this
// process's own socket: the bridge delivers what reads and drops the rest;
// a window here that takes what comes frees blocks and atoms as the DDE
// rules say, so nothing is left behind.
// fuzz-libs: qlplatform
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dde.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace {

HWND g_window = 0;
int g_fd = -1;
sockaddr_un g_to{};

LRESULT taker(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg < WM_DDE_FIRST || msg > WM_DDE_LAST) return DefWindowProc(hwnd, msg, wParam, lParam);
  const WORD lo = LOWORD(lParam), hi = HIWORD(lParam);
  if ((msg == WM_DDE_POKE || msg == WM_DDE_DATA || msg == WM_DDE_ADVISE) && lo) GlobalFree(static_cast<HGLOBAL>(lo));
  if (msg == WM_DDE_EXECUTE && hi) GlobalFree(static_cast<HGLOBAL>(hi));
  if (msg != WM_DDE_EXECUTE && msg != WM_DDE_INITIATE && hi >= 0xC000) GlobalDeleteAtom(hi);
  if (msg == WM_DDE_ACK && lo >= 0xC000) GlobalDeleteAtom(lo);
  return 0;
}

char g_dir[] = "/tmp/quillon-fuzz-ddeXXXXXX";

// The socket and its folders go when the run ends.
void tidy() {
  PlatformDdeStop();
  ::rmdir((std::string(g_dir) + "/quillon-dde").c_str());
  ::rmdir(g_dir);
}

bool setUp() {
  if (!::mkdtemp(g_dir)) return false;
  ::setenv("XDG_RUNTIME_DIR", g_dir, 1);
  std::atexit(tidy);
  if (!PlatformInitDisplay("headless", 64, 64) || !PlatformDdeListen()) return false;
  WNDCLASS wc{};
  wc.lpfnWndProc = taker;
  wc.lpszClassName = "FuzzDdeTaker";
  RegisterClass(&wc);
  g_window = CreateWindow("FuzzDdeTaker", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
  g_fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  g_to.sun_family = AF_UNIX;
  std::string path = std::string(PlatformDdeFolder()) + "/" + std::to_string(::getpid());
  std::memcpy(g_to.sun_path, path.c_str(), path.size() + 1);
  return g_window && g_fd >= 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = setUp();
  if (!ready) std::abort();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // Frames aimed at the taker reach it when they read; the window word at
  // offset 18 is set to it half of the time.
  if (bytes.size() >= 20 && (bytes[19] & 1)) {
    bytes[18] = static_cast<char>(g_window & 0xFF);
    bytes[19] = static_cast<char>(g_window >> 8);
  }
  ::sendto(g_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&g_to), sizeof g_to);
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  return 0;
}
