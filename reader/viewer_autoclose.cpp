// Auto-close viewers: a viewer whose `autoClose` is set is armed when it is
// shown; an armed viewer's client holds the mouse capture, so that a press
// anywhere outside its frame closes every armed viewer (a pop-up palette
// that goes as soon as the user clicks elsewhere).
//
// Invariants: at most the armed viewers' clients take the capture through
// here; disarming a viewer that held it passes it to the next armed one.
#include <vector>

#include "platform/user.h"
#include "reader/shell.h"
#include "reader/viewer_window.h"
#include "store/objref.h"

namespace {

constexpr UINT kMsgTakeCapture = ql::reader::QLM_VIEWERSTYLES;  // taken as "take the capture" while armed

}  // namespace

namespace ql::reader {

void autoCloseArm(VIEWERREC* r) {
  if (!r || !(r->bFlags & VBF_AUTOCLOSE) || r->fAutoCloseArmed || !r->hwndClient) return;
  r->fAutoCloseArmed = 1;
  if (!GetCapture()) PostMessage(r->hwndClient, kMsgTakeCapture, 0, 0);
}

void autoCloseDisarm(VIEWERREC* r) {
  if (!r || !r->fAutoCloseArmed) return;
  r->fAutoCloseArmed = 0;
  if (r->hwndClient && GetCapture() == r->hwndClient) {
    ReleaseCapture();
    WORD i = 0;
    if (VIEWERREC* next = VIEWERENUM(&i, VEF_AUTOCLOSE); next && next->hwndClient) SetCapture(next->hwndClient);
  }
}

bool autoCloseMessage(VIEWERREC* v, HWND client, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMsgTakeCapture) {
    if (v->fAutoCloseArmed && !GetCapture()) SetCapture(client);
    return true;
  }
  if ((message != WM_LBUTTONDOWN && message != WM_RBUTTONDOWN) || !v->fAutoCloseArmed || GetCapture() != client)
    return false;
  POINT p = mkPoint(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
  ClientToScreen(client, &p);
  RECT frame;
  GetWindowRect(v->hwndFrame, &frame);
  if (PtInRect(&frame, p)) {
    // A press inside is tracked as any other (the tracking lets the capture
    // go with the release); the capture comes back once it is over.
    if (GetFocus() != client) SetFocus(client);
    CLIENTMOUSE(v, lParam, wParam, message, client);
    if (VIEWERLISTFIND(v) && v->fAutoCloseArmed && v->hwndClient && !GetCapture()) SetCapture(v->hwndClient);
    return true;
  }
  // A press outside: the capture goes and every armed viewer closes.
  ReleaseCapture();
  std::vector<DWORD> armed;
  WORD i = 0;
  while (VIEWERREC* r = VIEWERENUM(&i, VEF_AUTOCLOSE))
    if (r->vViewer != kNullRef) armed.push_back(CDBREFVALUE(r->vViewer));
  for (DWORD ref : armed) {
    VIEWERCOMMAND(nullptr, ref, VCMD_CLOSE, 0, 0, 0, 0);
    CDBDEREFVALUE(ref);
  }
  return true;
}

}  // namespace ql::reader
