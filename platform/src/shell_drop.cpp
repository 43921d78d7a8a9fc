// Dropped files: the HDROP block (layout in platform/dropfiles.h), the
// routines that read it, and its delivery to the window under the drop.
// Every read of a block keeps within its size, whatever a program wrote in.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/dospath.h"
#include "platform/dropfiles.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "user_internal.h"

namespace {

// Turns host files dropped at a screen point into one global memory block, posts it to a window
// that accepts files, and lets the program read it back. The block holds four 16-bit words, then
// NUL-ended names, then an empty name that ends the list. The readers parse the block again on
// each call, so nothing is remembered here between calls. The order is DragAcceptFiles,
// WM_DROPFILES, the queries, then DragFinish, which frees the block.
constexpr size_t kNamesOffset = 8;
constexpr size_t kOffX = 2, kOffY = 4, kOffNonClient = 6;
constexpr UINT kCountQuery = 0xFFFF;

// The names of a drop block, or false when the handle is none or the block
// is too short to be one.
bool readDrop(HDROP drop, std::vector<std::string>& names, POINT* pt, bool* nonClient) {
  DWORD size = GlobalSize(drop);
  // The least block is the 8-byte header and the NUL that ends an empty list, 9 bytes.
  if (size < kNamesOffset + 1) return false;
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(drop));
  if (!p) return false;
  size_t at = ql::load16(p);
  if (pt) {
    pt->x = static_cast<int16_t>(ql::load16(p + kOffX));
    pt->y = static_cast<int16_t>(ql::load16(p + kOffY));
  }
  if (nonClient) *nonClient = ql::load16(p + kOffNonClient) != 0;
  // A name that lacks its NUL ends at the block's end, and a start offset past the size gives no
  // names.
  while (at < size && p[at]) {
    size_t end = at;
    while (end < size && p[end]) ++end;
    names.emplace_back(reinterpret_cast<const char*>(p + at), end - at);
    at = end + 1;
  }
  GlobalUnlock(drop);
  return true;
}

}  // namespace

namespace ql::platform::user {

void dropFiles(POINT screenPt, const std::vector<std::string>& hostPaths) {
  HWND h = WindowFromPoint(screenPt);
  while (h && !(GetWindowLong(h, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) h = GetParent(h);
  if (!h) return;
  std::vector<std::string> names;
  // Header and final NUL; names of 8 and 5 characters then make 9 + 9 + 6 = 24 bytes.
  size_t bytes = kNamesOffset + 1;
  for (const std::string& host : hostPaths) {
    std::string dos = ql::platform::dos::toDos(host);
    // An empty name would end the list early, and an inner NUL would split one name into two.
    if (dos.empty() || dos.find('\0') != std::string::npos) continue;
    bytes += dos.size() + 1;
    names.push_back(std::move(dos));
  }
  if (names.empty()) return;
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, static_cast<DWORD>(bytes));
  BYTE* p = g ? static_cast<BYTE*>(GlobalLock(g)) : nullptr;
  if (!p) {
    if (g) GlobalFree(g);
    return;
  }
  POINT client = screenPt;
  ScreenToClient(h, &client);
  RECT rc;
  GetClientRect(h, &rc);
  bool inside = PtInRect(&rc, client) != 0;
  ql::store16(p, static_cast<uint16_t>(kNamesOffset));
  ql::store16(p + kOffX, static_cast<uint16_t>(client.x));
  ql::store16(p + kOffY, static_cast<uint16_t>(client.y));
  ql::store16(p + kOffNonClient, inside ? 0 : 1);
  size_t at = kNamesOffset;
  for (const std::string& n : names) {
    std::copy(n.begin(), n.end(), p + at);
    at += n.size() + 1;   // the NUL is already there
  }
  GlobalUnlock(g);
  // A posted block belongs to the receiver, which frees it with DragFinish; if posting fails it is
  // still ours to free.
  if (!PostMessage(h, WM_DROPFILES, static_cast<WPARAM>(g), 0)) GlobalFree(g);
}

}  // namespace ql::platform::user

extern "C" {

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  if (!IsWindow(hwnd)) return;
  LONG ex = GetWindowLong(hwnd, GWL_EXSTYLE);
  SetWindowLong(hwnd, GWL_EXSTYLE, accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~WS_EX_ACCEPTFILES));
}

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size) {
  std::vector<std::string> names;
  if (!readDrop(drop, names, nullptr, nullptr)) return 0;
  if (index == kCountQuery) return static_cast<UINT>(names.size());
  if (index >= names.size()) return 0;
  const std::string& n = names[index];
  if (!buffer) return static_cast<UINT>(n.size());
  if (size == 0) return 0;
  // With size 5 the name C:\A.TXT is cut to C:\A plus the NUL, and 4 is returned.
  size_t k = std::min<size_t>(n.size(), size - 1);
  std::copy(n.begin(), n.begin() + static_cast<std::ptrdiff_t>(k), buffer);
  buffer[k] = '\0';
  return static_cast<UINT>(k);
}

BOOL DragQueryPoint(HDROP drop, POINT* pt) {
  std::vector<std::string> names;
  bool nonClient = true;
  POINT p{};
  if (!readDrop(drop, names, &p, &nonClient)) return FALSE;
  if (pt) *pt = p;
  return nonClient ? FALSE : TRUE;
}

void DragFinish(HDROP drop) { GlobalFree(drop); }

}  // extern "C"
