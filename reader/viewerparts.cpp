// The parts of the reader that follow a viewer's record and its page
// changes: the status bar and the page history.
#include "reader/viewerparts.h"

#include "reader/pagehistory.h"
#include "reader/statusbar.h"
#include "reader/viewer.h"

namespace ql::reader {

void forgetViewerParts(const VIEWERREC* viewer) { STATUSBARFORGET(viewer); }

void afterPageShown(VIEWERREC* viewer) {
  if (!viewer) return;
  STATUSBARUPDATEPAGE(viewer);
  HISTORYRECORDPAGE(viewer);
}

}  // namespace ql::reader
