// The parts of the reader that follow a viewer's record and its page
// changes: the status bar and the page history.
#include "reader/grimport.h"
#include "reader/viewerparts.h"

#include "ql30cmp/builtins.h"
#include "reader/barcmds.h"
#include "reader/cmdwindow.h"
#include "reader/magnify.h"
#include "reader/menuscript.h"
#include "reader/objfuncs.h"
#include "reader/pagehistory.h"
#include "reader/searchcmd.h"
#include "reader/selectall.h"
#include "reader/selfuncs.h"
#include "reader/statusbar.h"
#include "reader/textpoint.h"
#include "reader/transition.h"
#include "reader/viewer.h"
#include "script/executor.h"

namespace ql::reader {

void forgetViewerParts(const VIEWERREC* viewer) { STATUSBARFORGET(viewer); }

void beforePageChange(VIEWERREC* viewer) { TRANSITIONKEEPOLDPAGE(viewer); }

void afterPageShown(VIEWERREC* viewer) {
  if (!viewer) return;
  TRANSITIONSHOWPAGE(viewer);
  STATUSBARUPDATEPAGE(viewer);
  HISTORYRECORDPAGE(viewer);
}

namespace {

using ql::script::Builtin;
using ql::script::BuiltinCall;

constexpr unsigned kBiShow = 56, kBiHide = 33;
constexpr WORD kWordStatusBar = 346;  // the keyword `statusbar`
constexpr WORD kErrNotInThisVersion = 8274;
Builtin g_oldShow = nullptr, g_oldHide = nullptr;

// show / hide: `statusbar` is the current viewer's status bar, the
// command window's keyword the command window; anything else goes to the
// routine installed before.
DWORD showOrHide(BuiltinCall& c, bool show) {
  VALUE what = c.arg32(0);
  if (c.ctx->err.wClass) return 0;
  if (VALUEKIND(what) == VK_KEYWORD && LOWORD(what) == kWordStatusBar) {
    c.pop32();
    VIEWERREC* v = ql::reader::currentOrMainViewer();
    if (v) STATUSBARSHOW(v, show, FALSE);
    return 0;
  }
  if (VALUEKIND(what) == VK_KEYWORD && LOWORD(what) == ql::cmp::kKeywordCommandWindow) {
    c.pop32();
    if (show) CMDWINDOWOPEN();
    else CMDWINDOWCLOSE();
    return 0;
  }
  Builtin old = show ? g_oldShow : g_oldHide;
  if (old) return old(c);
  c.pop32();
  CDBSETPLERR(c.ctx, 2, kErrNotInThisVersion, 0);
  return 0;
}

DWORD biShow(BuiltinCall& c) { return showOrHide(c, true); }
DWORD biHide(BuiltinCall& c) { return showOrHide(c, false); }

}  // namespace

void installReaderCommands() {
  installTransitionCommands();
  installSearchCommands();
  installGraphicImport();
  installMenuCommands();
  installBarCommands();
  installSelectAllCommands();
  installTextFromPoint();
  installObjectFunctions();
  installSelectionCommands();
  installMagnify();
  CMDWINDOWINSTALL();
  Builtin s = ql::script::setBuiltin(kBiShow, biShow);
  Builtin h = ql::script::setBuiltin(kBiHide, biHide);
  if (s != biShow) g_oldShow = s;
  if (h != biHide) g_oldHide = h;
}

}  // namespace ql::reader
