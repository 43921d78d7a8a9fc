// qltool display: a client views the pages of a book with the display bound
// to the store's view routines, and shows after each step its view, its
// images, the damage of the four levels and the redraw requests it got.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command.h"
#include "platform/user.h"
#include "render/display.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/pagelist.h"

namespace {

// A command-line session with one client: the store is started, the display installed, the client
// created and the book opened, and then the steps run in the order given. Each step acts on the
// view the earlier ones left, and show prints the resulting state after it. Requests reach the
// client through notify, which prints them itself, apart from the state that show reads from the
// render tables.
DWORD notify(WORD code, WORD, WORD, CDBNOTIFYPARAM* p) {
  // dwArg is taken as a pointer to a draw request for this code alone; for the others it is left
  // unread.
  if (code == 44) {
    auto* r = static_cast<IMDRAWREQUEST*>(PlatformPtrFromLParam(p->dwArg));
    std::printf("  redraw client %u area %ld,%ld,%ld,%ld direct %u\n", r->hClient, long(r->rcArea.left),
                long(r->rcArea.top), long(r->rcArea.right), long(r->rcArea.bottom), r->fDirectLevels);
  } else if (code == 46) {
    std::printf("  page size changed\n");
  }
  return 0;
}

bool number(const std::string& s, long* out) {
  // Base 0 lets the prefix choose: 16, 0x10 and 020 all give sixteen. Empty text or trailing
  // characters are refused, but *out has been written by then.
  char* end = nullptr;
  *out = std::strtol(s.c_str(), &end, 0);
  return !s.empty() && end && *end == 0;
}

void show(WORD c) {
  // Either record may be null, so each is tested before use. The image line needs only the display
  // record, while the level lines need a client record with a view.
  IMCLIENTREC* r = ql::render::clientRec(c);
  IMDISPLAYREC* d = ql::render::displayRec(c);
  std::printf("  views %zu", ql::render::viewTable().size());
  if (r && r->view) {
    const IMVIEW& v = *r->view;
    std::printf(": page 0x%08X background 0x%08X%s size %dx%d pixels %dx%d uses %u\n", v.idPage, v.idBackground,
                v.backgroundAlone() ? " (alone)" : "", v.cxPage, v.cyPage, v.cxPixels, v.cyPixels, v.cRef);
  } else {
    std::printf(": none\n");
  }
  if (d)
    std::printf("  images: model %u state %u slot0 %dx%d slot1 %dx%d background slot %u\n", d->bMemoryModel,
                d->bImageState, d->slot[0].cx, d->slot[0].cy, d->slot[1].cx, d->slot[1].cy, d->iBackgroundSlot);
  if (!r || !r->view) return;
  for (int level = 0; level < IM_LEVELS; ++level) {
    // The box stays all zero when the level has no region. Otherwise it is the bounding box, so
    // two damaged corners show as one rectangle around both.
    RECT b{};
    IMLEVELDAMAGE* g = ql::render::levelRegions(c, level);
    IMLEVELFLAGS* f = ql::render::levelFlags(c, level);
    if (g && g->hrgn[1]) GetRgnBox(g->hrgn[1], &b);
    std::printf("  level %d: %s damage %ld,%ld,%ld,%ld%s\n", level, IMLEVELHASDAMAGE(c, level) ? "damaged" : "clean",
                long(b.left), long(b.top), long(b.right), long(b.bottom), f && f->fAll ? " whole" : "");
  }
}

int cmdDisplay(const QlArgs& a) {
  if (a.size() < 2) return qlUsage("display");
  CDBSTATUS st = 0;
  CDBINIT(&st);
  // The comma expression prints the message and then yields 1 as the exit status.
  if (st) return std::fprintf(stderr, "start: status %u\n", st), 1;
  IMINSTALLDISPLAY();
  CDBHANDLE c = CDBCREATEINSTANCE(&st, notify, 1, 2);
  if (!c) return std::fprintf(stderr, "client: status %u\n", st), 1;
  if (!CDBFILEOPEN(&st, c, a[0].c_str())) return std::fprintf(stderr, "%s: status %u\n", a[0].c_str(), st), 1;
  int rc = 0;
  for (size_t i = 1; i < a.size(); ++i) {
    const std::string& s = a[i];
    size_t colon = s.find(':');
    // "pos:3" splits into the name pos and the argument 3; a step without a colon is all name with
    // an empty argument.
    std::string name = s.substr(0, colon), arg = colon == std::string::npos ? "" : s.substr(colon + 1);
    // The state is fetched again for each step because the one before may have changed the page.
    // Its hPageLayer is the page that "next" starts from.
    CDBCLIENTSTATE* cs = ql::store::clientStateOf(ql::store::instanceOf(c)->hClientState);
    OBJARG here = cs->hPageLayer;
    long n = 0;
    BOOL ok = TRUE;
    // Cleared so that a status printed below belongs to this step and not to an earlier one.
    st = 0;
    std::printf("%s:\n", s.c_str());
    if (name == "first") ok = CDBVIEWPAGE(&st, c, CDBNAV_FIRST, 0);
    else if (name == "next") ok = CDBVIEWPAGE(&st, c, CDBNAV_NEXT, here);
    else if (name == "pos" && number(arg, &n)) ok = CDBVIEWPAGE(&st, c, FINDPAGE_POSITION, static_cast<OBJARG>(n));
    else if (name == "bkgnd") ok = CDBVIEWBKGND(&st, c);
    else if (name == "none") ok = CDBVIEWNONE(&st, c);
    else if (name == "model" && number(arg, &n) && n >= 0 && n <= 255) {
      // Only 0 to 255 gets here, which fits the BYTE; model:300 falls through the chain to the
      // usage text.
      std::printf("  model %u\n", CDBSETIMAGEMEMORYMODEL(c, static_cast<BYTE>(n)));
    } else if (name == "clear") {
      // The whole-repaint mark is kept in the client record, apart from the levels' damage, so it
      // is reset separately.
      for (int level = 0; level < IM_LEVELS; ++level) IMCLEARDAMAGE(c, level);
      if (IMCLIENTREC* r = ql::render::clientRec(c)) r->fWholeRepaint = 0;
    } else if (name == "damage") {
      long level, l, t, r, b;
      // All five numbers are required and the level must be 0 to 3, as it selects one of the
      // display's levels.
      if (std::sscanf(arg.c_str(), "%ld,%ld,%ld,%ld,%ld", &level, &l, &t, &r, &b) != 5 || level < 0 || level > 3)
        return qlUsage("display");
      RECT rc2{static_cast<SHORT>(l), static_cast<SHORT>(t), static_cast<SHORT>(r), static_cast<SHORT>(b)};
      IMDAMAGERECT(c, static_cast<int>(level), &rc2);
    } else if (name == "sync") {
      CDBSYNCSCREENS(&st, c);
    } else {
      return qlUsage("display");
    }
    // A failed step sets the exit status to 1 and skips show, but the steps after it still run.
    if (!ok) {
      std::printf("  status %u\n", st);
      rc = 1;
      continue;
    }
    show(c);
  }
  // Fetched anew after the last step: a view that is still there is ended before the book is
  // closed, and "none" as the last step leaves nothing to end.
  CDBCLIENTSTATE* cs = ql::store::clientStateOf(ql::store::instanceOf(c)->hClientState);
  if ((cs->wState & CDBVIEW_MASK) != CDBVIEW_NONE) CDBVIEWNONE(&st, c);
  CDBFILECLOSE(&st, c, TRUE);
  return rc;
}

const QlCommand display{"display",
                        "display PATH STEP...  view pages with the display bound; steps: first next pos:N bkgnd none "
                        "model:N clear damage:LEVEL,L,T,R,B sync",
                        cmdDisplay};

}  // namespace
