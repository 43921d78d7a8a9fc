// The script commands that show and hide a viewer's bars:
//
//   show menubar / hide menubar       the current viewer's menu bar
//   show scrollbar / hide scrollbar   the current viewer's scroll bars
//
// They act on the current viewer (the main window's without one). The menu
// bar keeps its menus while hidden (scripts still change them) and comes
// back as it was. The scroll bars are the viewer's style: a viewer object
// takes the new style as its property (so it is saved and read back with
// the viewer), the main window's record directly. A viewer whose border
// allows no scroll bars (dialog, plain) keeps none. No viewer at all is
// 2/8274 for the menu bar and 3/8324 for the scroll bars.
#include "reader/barcmds.h"

#include "ql30cmp/builtins.h"
#include "reader/menubar.h"
#include "reader/shell.h"
#include "reader/viewer.h"
#include "reader/viewer_window.h"
#include "script/executor.h"
#include "store/propids.h"

namespace {

using ql::script::BuiltinCall;

constexpr WORD kErrNoMenu = 8274, kErrNoViewer = 8324;
constexpr WORD kStyleScrollBars = 0x10;  // the viewer style bit of its scroll bars

void setScrollBars(VIEWERREC* v, bool shown) {
  const WORD style = shown ? static_cast<WORD>(v->wStyleFlags | kStyleScrollBars)
                           : static_cast<WORD>(v->wStyleFlags & ~kStyleScrollBars);
  if (v->vViewer == ql::reader::kNullRef || !VLCDBSETVALUE(v->vViewer, GOPROP_STYLE, style, 0))
    VIEWERAPPLYSTYLE(v->hwndFrame, v, GOPROP_STYLE, style);
}

DWORD showBar(BuiltinCall& c, bool shown) {
  const WORD which = c.pop16();
  if (c.ctx->err.wClass) return 0;
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  if (which == ql::cmp::kBarMenu) {
    if (!v || !MENUBARSETVISIBLE(shown, v)) CDBSETPLERR(c.ctx, 2, kErrNoMenu, 0);
    return 0;
  }
  if (!v || !v->hwndFrame) {
    CDBSETPLERR(c.ctx, 3, kErrNoViewer, 0);
    return 0;
  }
  setScrollBars(v, shown);
  return 0;
}

DWORD biShowBar(BuiltinCall& c) { return showBar(c, true); }
DWORD biHideBar(BuiltinCall& c) { return showBar(c, false); }

}  // namespace

namespace ql::reader {

void installBarCommands() {
  ql::script::setBuiltin(ql::cmp::kBiShowBar, biShowBar);
  ql::script::setBuiltin(ql::cmp::kBiHideBar, biHideBar);
}

}  // namespace ql::reader
