// Alt mnemonics of buttons: the focus's mnemonic search (CDBSETFOCUS kind 9)
// finds the button; one that can take the focus takes it, then the focus's
// click (0x107E) checks or toggles it and posts its keyMnemonic event.
#include "reader/mnemonics.h"

#include "reader/viewer.h"
#include "render/focus.h"
#include "store/client.h"

namespace ql::reader {

bool buttonMnemonic(VIEWERREC* viewer, BYTE key) {
  if (!viewer || !key) return false;
  const WORD instance = static_cast<WORD>(viewer->hClient);
  BYTE request[ql::render::focusreq::kSize] = {};
  request[ql::render::focusreq::kKey] = key;
  CDBSTATUS st = 0;
  CDBSETFOCUS(&st, instance, FOCUS_MNEMONIC, reinterpret_cast<OBJARG>(request), 0);
  if (st || !ql::load16(request + ql::render::focusreq::kFound)) return false;
  const WORD kind = ql::load16(request + ql::render::focusreq::kFound);  // 6 on the page, 7 on the background
  CDBSETFOCUS(&st, instance, kind, static_cast<OBJARG>(ql::load32(request + ql::render::focusreq::kFoundId)), 1);
  if (st) return false;
  CDBSENDFOCUS(&st, instance, FOCUSCMD_CLICK, 0, 0);
  return st == 0;
}

}  // namespace ql::reader
