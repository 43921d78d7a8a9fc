// The parts of the reader that follow a viewer's record and its page
// changes: the status bar and the page history.
#include "reader/viewerparts.h"

#include "reader/menuscript.h"
#include "reader/pagehistory.h"
#include "reader/statusbar.h"
#include "reader/transition.h"
#include "reader/viewer.h"

namespace ql::reader {

void forgetViewerParts(const VIEWERREC* viewer) { STATUSBARFORGET(viewer); }

void beforePageChange(VIEWERREC* viewer) { TRANSITIONKEEPOLDPAGE(viewer); }

void afterPageShown(VIEWERREC* viewer) {
  if (!viewer) return;
  TRANSITIONSHOWPAGE(viewer);
  STATUSBARUPDATEPAGE(viewer);
  HISTORYRECORDPAGE(viewer);
}

void installReaderCommands() {
  installTransitionCommands();
  installMenuCommands();
}

}  // namespace ql::reader
