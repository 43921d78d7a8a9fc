// The reader's window classes: their table (name, class style, extra bytes,
// cursor, background) and the procedure each class's windows run. The status
// bar, the header and footer editor and the child frames are built in their
// own files: each class's windows go through a forwarding procedure to the
// procedure installed for it (`setClassProcedure`), DefWindowProc until one
// is, so that the class is registered at start-up whatever is built.
//
// Invariant: the classes are registered in this order, the bitmap button
// class last, the first failure ending the registration.
#include <array>

#include "platform/user.h"
#include "ql30utl/bmpbtn.h"
#include "reader/dde.h"
#include "reader/shell.h"

namespace {

using ql::reader::ClassKind;

std::array<WNDPROC, static_cast<size_t>(ClassKind::Count)> g_procs{};

template <ClassKind K>
LRESULT forward(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC p = g_procs[static_cast<size_t>(K)];
  return p ? p(hwnd, message, wParam, lParam) : DefWindowProc(hwnd, message, wParam, lParam);
}

constexpr UINT kStyleFrame = CS_BYTEALIGNCLIENT | CS_DBLCLKS;        // 0x1008
constexpr UINT kStyleRedraw = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;  // 11
constexpr char kBitmapButtonClass[] = "ORVA_BMPBTN";

struct ClassRow {
  const char* name;
  WNDPROC proc;
  UINT style;
  int extra;
  bool arrow;
  int background;  // a system colour + 1, 0 for none
};

const ClassRow kClasses[] = {
    {"QLNMain", MAINWNDPROC, kStyleFrame, 4, true, 0},
    {"QLNClient", VORLANCLIENTWNDPROC, kStyleFrame, 4, false, 0},
    {"QLNStatus", forward<ClassKind::Status>, kStyleRedraw, 28, true, COLOR_BTNFACE + 1},
    {"QLNHeadedit", forward<ClassKind::HeadEdit>, kStyleFrame, 4, false, COLOR_WINDOW + 1},
    {"QLNReserved_1", forward<ClassKind::Reserved>, 0, 4, false, 0},
    {"QLNChildWindow", forward<ClassKind::ChildFrame>, kStyleRedraw, 4, true, 0},
    {"VorlanDDEClass", DDEWNDPROC, 0, 0, false, 0},
};

}  // namespace

namespace ql::reader {

WNDPROC setClassProcedure(ClassKind kind, WNDPROC proc) {
  WNDPROC& slot = g_procs[static_cast<size_t>(kind)];
  WNDPROC old = slot;
  slot = proc;
  return old;
}

bool registerClasses(HINSTANCE inst) {
  for (const ClassRow& r : kClasses) {
    WNDCLASS wc{};
    wc.style = r.style;
    wc.lpfnWndProc = r.proc;
    wc.cbWndExtra = r.extra;
    wc.hInstance = inst;
    wc.hCursor = r.arrow ? LoadCursor(0, IDC_ARROW) : 0;
    wc.hbrBackground = static_cast<HBRUSH>(r.background);
    wc.lpszClassName = r.name;
    WNDCLASS known{};
    if (!RegisterClass(&wc) && !GetClassInfo(inst, r.name, &known)) return false;
  }
  // The bitmap buttons of the reader's dialogs (the Header/Footer dialog's
  // insert buttons), the utilities library's class under the reader's name.
  WNDCLASS known{};
  return BTNREGREGBMPBUTTONCLASS(inst, kBitmapButtonClass, CS_DBLCLKS) != 0 ||
         GetClassInfo(inst, kBitmapButtonClass, &known);
}

}  // namespace ql::reader
