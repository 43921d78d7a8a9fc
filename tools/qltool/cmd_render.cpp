// qltool render: pages of a book drawn as the reader draws them. The family
// is a table of subcommands; each row names its words, its usage and its
// routine.
//
//   render page BOOK N OUT.png [--ppi N] [--scale P]
//     opens the book in a client with the display bound (two images), shows
//     page N (from 1), draws it through the levels into a window the page's
//     pixel size (96 pixels per inch and scale 100 by default: one pixel for
//     15 twips), background level under page level, and saves it as PNG.
//
//   render hit BOOK N X,Y
//     names the topmost object under a point of page N (cmd_render_hit.cpp).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command.h"
#include "platform/surface.h"
#include "platform/user.h"
#include "ql30utl/units.h"
#include "render/display.h"
#include "render/drawlevels.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/pagelist.h"

namespace {

constexpr int kDefaultPpi = 96, kDefaultScale = 100, kMaxPpi = 1200, kMaxScale = 1000;
constexpr BYTE kTwoImages = 2;

// The window the page is drawn into: made at the first redraw request,
// the view's pixel size.
struct Window {
  ql::platform::gdi::Surface surface;
  HDC dc = 0;
  int requests = 0;
} g_window;

DWORD notify(WORD code, WORD, WORD, CDBNOTIFYPARAM* p) {
  if (code != 44) return 0;
  auto* req = static_cast<IMDRAWREQUEST*>(PlatformPtrFromLParam(p->dwArg));
  IMCLIENTREC* c = ql::render::clientRec(req->hClient);
  if (!c || !c->view) return 0;
  if (!g_window.dc) {
    g_window.surface = ql::platform::gdi::Surface(c->view->cxPixels, c->view->cyPixels, 0x00FFFFFF);
    g_window.dc = ql::platform::gdi::CreateSurfaceDC(&g_window.surface, POINT{0, 0},
                                           RECT{0, 0, c->view->cxPixels, c->view->cyPixels});
  }
  if (!req->hdc) req->hdc = g_window.dc;
  ++g_window.requests;
  CDBSTATUS st = 0;
  if (req->lpfnDraw) req->lpfnDraw(&st, req);
  return 0;
}

bool number(const char* s, long lo, long hi, long* out) {
  char* end = nullptr;
  *out = std::strtol(s, &end, 10);
  return *s && end && *end == 0 && *out >= lo && *out <= hi;
}

// Pixels per inch and scale of the conversion state, as the options ask.
void setMetrics(int ppi, int scale) {
  GDIMETRICS m{};
  GETGDIMETRICS(&m);
  m.nPpiX = m.nPpiY = static_cast<WORD>(ppi);
  m.nHalfPpiX = m.nHalfPpiY = static_cast<WORD>(ppi / 2);
  m.nScale = static_cast<WORD>(scale);
  m.fScaledMode = scale != kDefaultScale ? 1 : 0;
  RESTOREGDIMETRICS(&m);
}

int renderPage(const QlArgs& a) {
  if (a.size() < 3) return qlUsage("render");
  long page = 0, ppi = kDefaultPpi, scale = kDefaultScale;
  if (!number(a[1].c_str(), 1, 0xFFFF, &page)) return qlUsage("render");
  for (size_t i = 3; i < a.size(); ++i) {
    bool isPpi = a[i] == "--ppi", isScale = a[i] == "--scale";
    if ((!isPpi && !isScale) || i + 1 >= a.size()) return qlUsage("render");
    if (!number(a[++i].c_str(), 1, isPpi ? kMaxPpi : kMaxScale, isPpi ? &ppi : &scale)) return qlUsage("render");
  }
  CDBSTATUS st = 0;
  CDBINIT(&st);
  if (st) return std::fprintf(stderr, "start: status %u\n", st), 1;
  IMINSTALLDISPLAY();
  CDBHANDLE c = CDBCREATEINSTANCE(&st, notify, 1, kTwoImages);
  if (!c) return std::fprintf(stderr, "client: status %u\n", st), 1;
  setMetrics(static_cast<int>(ppi), static_cast<int>(scale));
  if (!CDBFILEOPEN(&st, c, a[0].c_str())) return std::fprintf(stderr, "%s: status %u\n", a[0].c_str(), st), 1;
  int rc = 0;
  if (!CDBVIEWPAGE(&st, c, FINDPAGE_POSITION, static_cast<OBJARG>(page - 1))) {
    std::fprintf(stderr, "page %ld: status %u\n", page, st);
    rc = 1;
  } else {
    if (!g_window.requests) IMDRAW();
    IMCLIENTREC* r = ql::render::clientRec(c);
    if (!g_window.dc || !r || !r->view) {
      std::fprintf(stderr, "page %ld: nothing drawn\n", page);
      rc = 1;
    } else if (!ql::platform::gdi::SavePng(g_window.surface, a[2])) {
      std::fprintf(stderr, "%s: cannot write\n", a[2].c_str());
      rc = 1;
    } else {
      std::printf("page %ld: %dx%d pixels, %zu objects in the draw list\n", page, g_window.surface.width,
                  g_window.surface.height, r->view->drawList.size());
    }
  }
  CDBCLIENTSTATE* cs = ql::store::clientStateOf(ql::store::instanceOf(c)->hClientState);
  if (cs && (cs->wState & CDBVIEW_MASK) != CDBVIEW_NONE) CDBVIEWNONE(&st, c);
  if (g_window.dc) ql::platform::gdi::ReleaseSurfaceDC(g_window.dc);
  g_window.dc = 0;
  CDBFILECLOSE(&st, c, TRUE);
  return rc;
}

}  // namespace

// The hit row (cmd_render_hit.cpp).
int qlRenderHit(const QlArgs& args);

namespace {

struct Subcommand {
  const char* name;
  int (*run)(const QlArgs& args);
};
// One row a subcommand.
const Subcommand kSubcommands[] = {
    {"page", renderPage},
    {"hit", qlRenderHit},
};

int cmdRender(const QlArgs& a) {
  if (a.empty()) return qlUsage("render");
  for (const Subcommand& s : kSubcommands)
    if (a[0] == s.name) return s.run(QlArgs(a.begin() + 1, a.end()));
  return qlUsage("render");
}

const QlCommand render{"render",
                       "render page BOOK N OUT.png [--ppi N] [--scale P] | render hit BOOK N X,Y  draw page N "
                       "(from 1) of a book, or name the topmost object under a point (page units) with its group",
                       cmdRender};

}  // namespace
