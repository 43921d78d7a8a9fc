// Drawing pages in levels: what is drawn, in which order and into which
// DC, what a change redraws, how the memory models and a failed image
// behave, painting from the images and printing to the virtual printer.
//
// The objects are rectangles whose drawing message is answered by a
// logging class: it records each call and fills the object's bounds with
// the brush and pen that the level drawing selected, so that the pixels of
// the window and the printout can be checked as well.
#include <map>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "platform/hostfile.h"
#include "platform/surface.h"
#include "platform/tests/pdf_reader.h"
#include "platform/user.h"
#include "ql30utl/units.h"
#include "ql30utl/strmgr.h"
#include "render/classes.h"
#include "render/display.h"
#include "render/drawlevels.h"
#include "render/gobject.h"
#include "render/patterns.h"
#include "render/propids.h"
#include "render/texthooks.h"
#include "store/layerclass.h"
#include "store/pagelist.h"
#include "store/tests/client_fixture.h"

using namespace clienttest;
using namespace ql::render;

namespace {

constexpr WORD kBook = 7;
constexpr OBJID kBkgnd = 100, kPage = 200;
constexpr SHORT kPageCx = 2880, kPageCy = 2160;  // two inches by one and a half
constexpr COLORREF kFill = RGB(0, 0, 255);       // the background's
constexpr uint32_t kSentinel = 0x00123456;       // the window before anything is drawn
constexpr WORD kRectangle = 8;

struct Drawn {
  OBJID id;
  WORD level, listLevel;
  HDC hdc;
};
std::vector<Drawn> g_drawn;
std::vector<WORD> g_layerList[2];  // offsets of the background's and page's objects
uint8_t* g_seg[2] = {nullptr, nullptr};
int g_bitmapsLeft = -1;
std::vector<std::string> g_dialogs;

DWORD loggingRect(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  if (number != GOMSG_DRAW) return RECTMSGPROC(st, object, number, a, b);
  auto* rec = reinterpret_cast<IMDRAWREC*>(a);
  GraphicObjectView v = GraphicObjectView::of(object);
  g_drawn.push_back({v.id(), rec->level, rec->listLevel, rec->dcstate->hdc});
  RECT px;
  if (objectPixels(object, &px)) Rectangle(rec->dcstate->hdc, px.left, px.top, px.right, px.bottom);
  return 0;
}

BOOL pageSize(CDBSTATUS*, WORD, OBJID, SHORT* cx, SHORT* cy) {
  *cx = kPageCx;
  *cy = kPageCy;
  return TRUE;
}

BOOL layerObjects(CDBSTATUS*, WORD, OBJID layer, BOOL, std::vector<DrawListObject>* out) {
  out->clear();
  int l = layer == kBkgnd ? 0 : 1;  // every page shows the objects of the one page segment
  for (WORD off : g_layerList[l]) {
    CDBSTATUS st = 0;
    auto* rec = static_cast<uint8_t*>(OBJLOCKNEAR(&st, g_seg[l], off));
    GraphicObjectView v = GraphicObjectView::of(rec);
    DrawListObject o;
    o.offset = off;
    o.type = v.type();
    o.flags = v.flags();
    out->push_back(o);
    OBJUNLOCK(&st, rec);
  }
  return TRUE;
}

HBITMAP colourBitmap(int cx, int cy, bool) {
  if (g_bitmapsLeft == 0) return 0;
  if (g_bitmapsLeft > 0) --g_bitmapsLeft;
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP b = CreateCompatibleBitmap(screen, cx, cy);
  DeleteDC(screen);
  return b;
}

void* layerRecord(const IMVIEW&, int layer) { return g_seg[layer]; }

void logDialog(LPCSTR line) { g_dialogs.emplace_back(line); }

class DrawTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    start();
    g_drawn.clear();
    g_dialogs.clear();
    g_bitmapsLeft = -1;
    for (auto& l : g_layerList) l.clear();
    CDBSTATUS st = 0;
    file_ = OBJFILECREATE(&st, OBJKIND_BOOK);
    ASSERT_NE(file_, 0);
    OBJID bk = OBJNEWSEG(&st, file_, 4, 101), pg = OBJNEWSEG(&st, file_, 5, 79);
    ASSERT_TRUE(bk && pg);
    owner_[0] = LOWORD(bk);
    owner_[1] = LOWORD(pg);
    g_seg[0] = static_cast<uint8_t*>(OBJLOCK(&st, file_, bk));
    g_seg[1] = static_cast<uint8_t*>(OBJLOCK(&st, file_, pg));
    ASSERT_TRUE(g_seg[0] && g_seg[1]);
    g_seg[0][BKGND_PATTERN] = PATTERN_BACKGROUND;
    ql::store32(g_seg[0] + BKGND_FILL, kFill);

    GRAPHICREGISTERCLASSES();
    OBJCLASS cls = *ql::store::classOf(kRectangle);
    cls.procs[OBJMODE_MESSAGE] = loggingRect;
    ql::store::setClass(kRectangle, cls);

    DisplayServices s{};
    s.pageSize = pageSize;
    s.layerObjects = layerObjects;
    s.makeBitmap = colourBitmap;
    installDrawing(s);
    oldDisplay_ = setDisplayServices(s);
    DrawServices d{};
    d.layerObject = layerRecord;
    oldDraw_ = setDrawServices(d);
    resetDrawingForTesting();
    oldHooks_ = setTextHooks(TextHooks{});  // text rectangles are the bounds here
    PlatformSetDialogLog(logDialog);

    window_ = ql::platform::gdi::Surface(PXTTOCXT(kPageCx), PYTTOCYT(kPageCy), kSentinel);
    windowDc_ = ql::platform::gdi::CreateSurfaceDC(&window_, POINT{0, 0},
                                         RECT{0, 0, SHORT(window_.width), SHORT(window_.height)});
    g_act = [this](const Note& n) -> DWORD {
      if (n.code == 44) {
        auto* req = static_cast<IMDRAWREQUEST*>(PlatformPtrFromLParam(n.arg));
        if (!req->hdc) req->hdc = windows_.count(req->hClient) ? windows_[req->hClient] : windowDc_;
        requests_.push_back(req->lpfnDraw);
        CDBSTATUS s2 = 0;
        req->lpfnDraw(&s2, req);
      } else if (n.code == 56) {
        failed_.push_back(*static_cast<RECT*>(PlatformPtrFromLParam(n.arg)));
      }
      return 0;
    };
  }
  void TearDown() override {
    g_act = nullptr;
    setTextHooks(oldHooks_);
    PlatformSetDialogLog(nullptr);
    resetDisplayForTesting();
    setDisplayServices(oldDisplay_);
    setDrawServices(oldDraw_);
    GRAPHICREGISTERCLASSES();
    ql::platform::gdi::ReleaseSurfaceDC(windowDc_);
    CDBSTATUS st = 0;
    OBJUNLOCK(&st, g_seg[0]);
    OBJUNLOCK(&st, g_seg[1]);
    OBJFILECLOSE(&st, file_, TRUE);
    ClientTest::TearDown();
  }

  // A rectangle of the background (layer 0) or page (1), drawn last so far.
  WORD rect(int layer, RECT bounds, COLORREF fill, BYTE extraFlags = 0, OBJID id = 0) {
    CDBSTATUS st = 0;
    WORD off = GRAPHICALLOC(&st, g_seg[layer], owner_[layer], MAKELONG(graphicClassRow(kRectangle)->size, kRectangle));
    EXPECT_NE(off, 0) << int(st);
    GraphicObjectView v = at(layer, off);
    v.setDword(head::kId, id ? id : static_cast<OBJID>(layer * 100 + g_layerList[layer].size() + 1));
    v.setRect(head::kBounds, bounds);
    v.setDword(head::kFill, fill);
    v.setDword(head::kStroke, fill);
    v.setByte(head::kFlags, static_cast<BYTE>(v.flags() | extraFlags));
    const GRAPHICCLASSROW* row = graphicClassRow(kRectangle);
    v.setByte(row->lineStyle, 4);          // a solid pen of one pixel
    v.setByte(row->pattern, PATTERN_BACKGROUND);  // solid in the fill colour
    g_layerList[layer].push_back(off);
    return off;
  }
  GraphicObjectView at(int layer, WORD off) {
    CDBSTATUS st = 0;
    auto* p = static_cast<uint8_t*>(OBJLOCKNEAR(&st, g_seg[layer], off));
    OBJUNLOCK(&st, p);
    return GraphicObjectView::of(p);
  }
  WORD client(BYTE model) {
    WORD c = newInstance(1, model);
    CDBSTATUS st = 0;
    EXPECT_NE(IMATTACHVIEW(&st, c, kBook, kPage, kBkgnd), 0);
    return c;
  }
  void sync(WORD c) {
    CDBSTATUS st = 0;
    CDBSYNCSCREENS(&st, c);
  }
  // The first redraw of a client: everything, then the log is emptied.
  void firstDraw(WORD c) {
    IMDRAW();
    sync(c);
    g_drawn.clear();
  }
  std::vector<OBJID> ids() const {
    std::vector<OBJID> out;
    for (const Drawn& d : g_drawn) out.push_back(d.id);
    return out;
  }
  // A pixel of the window at a point in page units.
  uint32_t pixel(SHORT x, SHORT y) const { return window_.at(PXTTOCXT(x), PYTTOCYT(y)); }
  void change(WORD c, int layer, WORD off, COLORREF fill) {
    GraphicObjectView v = at(layer, off);
    v.setDword(head::kFill, fill);
    v.setDword(head::kStroke, fill);
    IMDAMAGEOBJECT(c, layer, -1, v.data());
  }
  HDC slotDc(WORD c, int slot) {
    IMDISPLAYREC* d = displayRec(c);
    return d && d->slot[slot].dc ? d->slot[slot].dc->hdc : 0;
  }

  HOBJFILE file_ = 0;
  WORD owner_[2] = {0, 0};
  DisplayServices oldDisplay_{};
  DrawServices oldDraw_{};
  TextHooks oldHooks_{};
  ql::platform::gdi::Surface window_;
  HDC windowDc_ = 0;
  std::vector<IMDRAWPROC> requests_;
  std::map<WORD, HDC> windows_;  // clients with a window of their own
  std::vector<RECT> failed_;
};

uint32_t rgb(COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c); }

TEST_F(DrawTest, ObjectsAreDrawnInListOrderLevelByLevelIntoTheirDc) {
  rect(0, {0, 0, 1440, 1440}, RGB(255, 0, 0), 0, 1);            // background, level 0
  rect(1, {720, 0, 2160, 720}, RGB(0, 255, 0), 0, 2);           // page, level 1
  rect(1, {1440, 360, 2880, 1080}, RGB(255, 255, 0), 0, 3);     // page, over the one before
  rect(1, {0, 1440, 720, 2160}, RGB(255, 0, 255), GOF_DIRECT, 4);  // page, level 3
  rect(0, {1800, 1440, 2520, 2160}, RGB(0, 255, 255), GOF_DIRECT, 5);  // background, level 2
  rect(0, {2700, 0, 2880, 200}, RGB(9, 9, 9), 0, 6);
  at(0, g_layerList[0].back()).setFlag(GOF_VISIBLE, false);  // hidden: never drawn
  WORD c = client(IMMODEL_TWO);
  IMDRAW();
  sync(c);
  EXPECT_EQ(ids(), (std::vector<OBJID>{1, 2, 3, 5, 4}));
  ASSERT_EQ(g_drawn.size(), 5u);
  EXPECT_EQ(g_drawn[0].hdc, slotDc(c, 1)) << "the background level into its own image";
  EXPECT_EQ(g_drawn[1].hdc, slotDc(c, 0));
  EXPECT_EQ(g_drawn[3].hdc, windowDc_) << "direct objects straight into the window";
  EXPECT_EQ(g_drawn[4].hdc, windowDc_);
  EXPECT_EQ(g_drawn[3].level, 2);
  EXPECT_EQ(g_drawn[4].level, 3);
  // What the window shows: each object at its centre, the later one on top,
  // the background's fill where nothing lies.
  EXPECT_EQ(pixel(360, 1000), rgb(RGB(255, 0, 0)));
  EXPECT_EQ(pixel(1000, 300), rgb(RGB(0, 255, 0)));
  EXPECT_EQ(pixel(1800, 540), rgb(RGB(255, 255, 0)));
  EXPECT_EQ(pixel(360, 1800), rgb(RGB(255, 0, 255)));
  EXPECT_EQ(pixel(2160, 1800), rgb(RGB(0, 255, 255)));
  EXPECT_EQ(pixel(2790, 100), rgb(kFill)) << "hidden object";
  EXPECT_EQ(pixel(1200, 1800), rgb(kFill));
  EXPECT_EQ(clientRec(c)->shownPage, kPage);
  EXPECT_EQ(lastDrawnClient(), c);
  for (int level = 0; level < 4; ++level) EXPECT_FALSE(IMLEVELHASDAMAGE(c, level)) << level;
}

// A change redraws its object and what lies over it in its area, and nothing
// else; a transparent object also redraws what lies under it.
TEST_F(DrawTest, AChangeRedrawsOnlyTheDamagedArea) {
  WORD under = rect(0, {0, 0, 1440, 1440}, RGB(255, 0, 0), 0, 1);
  WORD changed = rect(1, {720, 0, 2160, 720}, RGB(0, 255, 0), 0, 2);
  rect(1, {1440, 360, 2880, 1080}, RGB(255, 255, 0), 0, 3);  // over part of it
  rect(1, {0, 1500, 700, 2100}, RGB(128, 0, 0), 0, 4);        // elsewhere
  WORD c = client(IMMODEL_TWO);
  firstDraw(c);
  std::vector<uint32_t> before = window_.pixels;

  change(c, 1, changed, RGB(0, 0, 128));
  sync(c);
  EXPECT_EQ(ids(), (std::vector<OBJID>{2, 3}));
  EXPECT_EQ(pixel(1000, 300), rgb(RGB(0, 0, 128)));
  EXPECT_EQ(pixel(1800, 540), rgb(RGB(255, 255, 0))) << "the one over it was drawn again over it";
  // Every pixel that changed lies inside the changed object's bounds.
  RECT px;
  ASSERT_TRUE(objectPixels(at(1, changed).data(), &px));
  for (int y = 0; y < window_.height; ++y)
    for (int x = 0; x < window_.width; ++x)
      if (window_.at(x, y) != before[size_t(y) * window_.width + x]) {
        ASSERT_TRUE(x >= px.left && x < px.right && y >= px.top && y < px.bottom) << x << "," << y;
      }

  g_drawn.clear();
  at(1, changed).setFlag(GOF_TRANSPARENT, true);
  change(c, 1, changed, RGB(255, 255, 255));
  sync(c);
  EXPECT_EQ(ids(), (std::vector<OBJID>{2, 3})) << "the background level comes from its own image";
  EXPECT_EQ(pixel(1000, 300), rgb(RGB(255, 0, 0))) << "a white transparent object shows what lies under it";
  EXPECT_EQ(pixel(1800, 300), rgb(kFill));

  g_drawn.clear();
  change(c, 0, under, RGB(0, 128, 0));
  sync(c);
  EXPECT_EQ(ids(), (std::vector<OBJID>{1, 2})) << "a background change redraws the page over it, not beside it";
  EXPECT_EQ(pixel(300, 1000), rgb(RGB(0, 128, 0)));
}

// The memory models: what a change of one page object draws, and where.
TEST_F(DrawTest, TheMemoryModelDecidesWhatAPageChangeRedraws) {
  struct Case {
    BYTE model;
    BYTE state;
    std::vector<OBJID> drawn;  // after a change of object 2
    int dcOfPage;              // 0: slot 0, -1: the window
  };
  const Case cases[] = {
      {IMMODEL_NONE, IMSTATE_NONE, {1, 2}, -1},  // page damage folds into the background level
      {0, IMSTATE_ONE, {1, 2}, 0},               // one image: the background is drawn again beneath
      {IMMODEL_TWO, IMSTATE_TWO, {2}, 0},        // two images: slot 1 copied, the page level drawn
  };
  rect(0, {0, 0, 1440, 1440}, RGB(255, 0, 0), 0, 1);
  WORD obj = rect(1, {720, 0, 2160, 720}, RGB(0, 255, 0), 0, 2);
  rect(1, {0, 1500, 700, 2100}, RGB(128, 0, 0), 0, 3);
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.model));
    WORD c = client(k.model);
    firstDraw(c);
    EXPECT_EQ(displayRec(c)->bImageState, k.state);
    change(c, 1, obj, RGB(0, 0, 128));
    sync(c);
    EXPECT_EQ(ids(), k.drawn);
    ASSERT_FALSE(g_drawn.empty());
    EXPECT_EQ(g_drawn.back().hdc, k.dcOfPage < 0 ? windowDc_ : slotDc(c, 0));
    EXPECT_EQ(pixel(1000, 300), rgb(RGB(0, 0, 128)));
    EXPECT_EQ(pixel(300, 1000), rgb(RGB(255, 0, 0)));
    g_drawn.clear();
    IMDETACHVIEW(c);
    CDBSTATUS st = 0;
    CDBDESTROYINSTANCE(&st, c);
  }
}

TEST_F(DrawTest, ADirectObjectIsDrawnIntoTheWindowOnly) {
  WORD plain = rect(1, {0, 0, 1440, 1440}, RGB(255, 0, 0), 0, 1);
  WORD direct = rect(1, {720, 720, 2160, 1440}, RGB(0, 255, 0), GOF_DIRECT, 2);
  WORD c = client(IMMODEL_TWO);
  IMDRAW();
  sync(c);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    if (round == 1) change(c, 1, direct, RGB(0, 128, 0));  // its own change
    if (round == 2) change(c, 1, plain, RGB(128, 0, 0));   // a change of what lies under it
    if (round) sync(c);
    bool seen = false;
    for (const Drawn& d : g_drawn)
      if (d.id == 2) {
        seen = true;
        EXPECT_EQ(d.hdc, windowDc_);
        EXPECT_EQ(d.level, 3);
      }
    EXPECT_TRUE(seen);
    EXPECT_EQ(pixel(1800, 1000), rgb(round ? RGB(0, 128, 0) : RGB(0, 255, 0)));
    g_drawn.clear();
  }
  EXPECT_EQ(pixel(300, 300), rgb(RGB(128, 0, 0)));
}

// No bitmap for the images: the area turns dark grey and the warning shows
// once; the next redraw, into the window, reports the failed areas.
TEST_F(DrawTest, AFailedImageFallsBackWarnsOnceAndReportsTheArea) {
  rect(0, {0, 0, 1440, 1440}, RGB(255, 0, 0), 0, 1);
  WORD c = client(IMMODEL_TWO);
  g_bitmapsLeft = 0;
  IMDRAW();  // damages everything and asks the client to redraw
  EXPECT_TRUE(g_drawn.empty());
  EXPECT_EQ(pixel(300, 300), 0x00404040u) << "dark grey";
  auto boxes = [] {
    int n = 0;
    for (const std::string& l : g_dialogs)
      if (l.rfind("messagebox", 0) == 0 && l.find("result") == std::string::npos) ++n;
    return n;
  };
  ASSERT_EQ(boxes(), 1);
  char text[256] = "";
  ASSERT_TRUE(GETSTRMGRSTRING(6, 124, text, sizeof text));
  EXPECT_EQ(std::string(text).rfind("M\xE9moire insuffisante pour cr\xE9" "er une page", 0), 0u);
  EXPECT_NE(g_dialogs[0].find(text), std::string::npos) << "the warning's text";
  EXPECT_NE(g_dialogs[0].find("\"Quillon\""), std::string::npos) << "its caption";
  EXPECT_TRUE(failed_.empty());

  // A second failure before a good redraw (the client shows the page
  // again, with images still to make) shows no second box.
  IMDETACHVIEW(c);
  CDBSTATUS st = 0;
  ASSERT_NE(IMATTACHVIEW(&st, c, kBook, kPage, kBkgnd), 0);
  IMDRAW();
  EXPECT_TRUE(g_drawn.empty());
  EXPECT_EQ(boxes(), 1);
  EXPECT_EQ(displayRec(c)->bImageState, IMSTATE_NONE);

  // Now without images: drawn into the window, and the areas reported.
  IMDRAW();
  ASSERT_EQ(g_drawn.size(), 1u);
  EXPECT_EQ(g_drawn[0].hdc, windowDc_);
  EXPECT_EQ(pixel(300, 300), rgb(RGB(255, 0, 0)));
  EXPECT_EQ(pixel(2000, 300), rgb(kFill));
  ASSERT_EQ(failed_.size(), 1u);
  EXPECT_EQ(failed_[0].right, window_.width);
  EXPECT_EQ(failed_[0].bottom, window_.height);
  sync(c);
  EXPECT_EQ(failed_.size(), 1u) << "reported once";
}

TEST_F(DrawTest, PaintingCopiesCurrentImagesAndRedrawsOtherwise) {
  WORD c = client(IMMODEL_TWO);
  firstDraw(c);  // nothing on the page: only the fill
  requests_.clear();
  std::fill(window_.pixels.begin(), window_.pixels.end(), kSentinel);
  CDBSTATUS st = 0;
  RECT area{0, 0, kPageCx, kPageCy};
  WORD reason = 9;
  EXPECT_TRUE(IMIMAGESCURRENT(c, displayRec(c)->bImageState, FALSE, &reason));
  EXPECT_EQ(CDBPAINTCLIENT(&st, c, &area, windowDc_, 0, 0), 0);
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0], &IMBITBLTPROC);
  EXPECT_EQ(pixel(1000, 1000), rgb(kFill)) << "copied from the image";

  rect(1, {0, 0, 1440, 1440}, RGB(255, 0, 0), 0, 1);
  IMINVALIDATEDRAWLISTS();
  EXPECT_FALSE(IMIMAGESCURRENT(c, displayRec(c)->bImageState, FALSE, &reason));
  EXPECT_EQ(reason, 0) << "a stale list: drawn from scratch";
  CDBSTATUS bs = 0;
  IMBUILDDRAWLIST(&bs, clientRec(c)->view);
  EXPECT_FALSE(IMIMAGESCURRENT(c, displayRec(c)->bImageState, FALSE, &reason));
  EXPECT_EQ(reason, 2) << "objects: the direct levels are drawn again";
  EXPECT_FALSE(IMIMAGESCURRENT(c, displayRec(c)->bImageState, TRUE, &reason));
  EXPECT_EQ(reason, 0) << "printing";
  requests_.clear();
  EXPECT_EQ(CDBPAINTCLIENT(&st, c, &area, windowDc_, 0, 0), 0);
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0], &IMDRAWLEVELSPROC);

  EXPECT_EQ(CDBPAINTCLIENT(&st, newInstance(1, 2), &area, windowDc_, 0, 0), 19) << "no view, no display";
}

TEST_F(DrawTest, ImageEffectsWorkOnTheCurrentClientsSlot) {
  WORD c = client(IMMODEL_TWO);
  firstDraw(c);
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBSELECTCLIENT(&st, c, 3));
  HDC s0 = slotDc(c, 0);
  IMBLACKOUTBMP(0);
  EXPECT_EQ(GetPixel(s0, 5, 5), RGB(0, 0, 0));
  IMINVERTBMP(0);
  EXPECT_EQ(GetPixel(s0, 5, 5), RGB(255, 255, 255));
  requests_.clear();
  IMSHOWBMP(0);
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(pixel(100, 100), 0x00FFFFFFu) << "the whole image reached the window";
}

// The clip selection by the printer's clip mode: regions, their bounding
// rectangles, or none.
TEST_F(DrawTest, ClipModesFollowThePrintersCapabilities) {
  struct Case {
    WORD flags;
    bool between;  // the gap between the two rectangles is drawn
    bool outside;  // a point outside both is drawn
  };
  const Case cases[] = {
      {0, false, false},
      {IMOUT_PRINTING | IMOUT_CLIPREGIONS, false, false},
      {IMOUT_PRINTING | IMOUT_CLIPRECTS, true, false},
      {IMOUT_PRINTING, true, true},
  };
  HRGN two = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(30, 0, 40, 10);
  CombineRgn(two, two, b, RGN_OR);
  DeleteObject(b);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.flags);
    std::fill(window_.pixels.begin(), window_.pixels.end(), kSentinel);
    drawingState().outputFlags = k.flags;
    int saved = SaveDC(windowDc_);
    IMSELECTCLIP(windowDc_, two);
    RECT all{0, 0, 60, 20};
    FillRect(windowDc_, &all, red);
    RestoreDC(windowDc_, saved);
    EXPECT_EQ(window_.at(5, 5), 0x00FF0000u);
    EXPECT_EQ(window_.at(20, 5) == 0x00FF0000u, k.between);
    EXPECT_EQ(window_.at(50, 5) == 0x00FF0000u, k.outside);
  }
  drawingState().outputFlags = 0;
  DeleteObject(red);
  DeleteObject(two);

  WORD flags = IMOUT_PRINTING;
  HDC printer = CreateDC(nullptr, "Virtual Printer", nullptr, nullptr);
  IMPRINTERCAPS(&flags, printer);
  EXPECT_EQ(flags, IMOUT_PRINTING | IMOUT_CLIPRECTS) << "rectangles, no PostScript, no outline escape";
  DeleteDC(printer);
}

// A printer that clips to rectangles takes a level's clip in logical units:
// with the page placed further right on the sheet (a viewport origin), the
// clip moves with the drawing instead of being moved twice.
TEST_F(DrawTest, ARectangleClipFollowsTheMappingWhilePrinting) {
  HRGN box = CreateRectRgn(0, 0, 10, 10);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  std::fill(window_.pixels.begin(), window_.pixels.end(), kSentinel);
  drawingState().outputFlags = IMOUT_PRINTING | IMOUT_CLIPRECTS;
  int saved = SaveDC(windowDc_);
  SetViewportOrg(windowDc_, 30, 0);
  ql::render::selectOffsetClip(windowDc_, box);
  RECT all{0, 0, 20, 20};
  FillRect(windowDc_, &all, red);
  RestoreDC(windowDc_, saved);
  drawingState().outputFlags = 0;
  EXPECT_EQ(window_.at(35, 5), 0x00FF0000u) << "inside the clip, moved with the page";
  EXPECT_NE(window_.at(45, 5), 0x00FF0000u) << "outside it";
  EXPECT_NE(window_.at(5, 5), 0x00FF0000u) << "left of the page";
  DeleteObject(red);
  DeleteObject(box);
}

// A text object is covered when a later object of its level (or of the
// level above) overlaps its text rectangle; the text hooks give that
// rectangle, the bounds without them.
TEST_F(DrawTest, TheCoverTestUsesTheTextRectangleLessItsLastPixel) {
  CDBSTATUS st = 0;
  WORD field = GRAPHICALLOC(&st, g_seg[0], owner_[0], MAKELONG(60, 10));
  ASSERT_NE(field, 0);
  at(0, field).setRect(head::kBounds, RECT{0, 0, 1440, 1440});
  g_layerList[0].push_back(field);
  rect(0, {1440, 1440, 2000, 2000}, RGB(1, 1, 1), 0, 2);  // meets only the last pixel's corner
  WORD c = client(IMMODEL_TWO);
  ASSERT_TRUE(IMBUILDDRAWLIST(&st, clientRec(c)->view));
  EXPECT_FALSE(IMFIELDISCOVERED(c, at(0, field).data(), 0));
  rect(1, {1400, 1400, 2000, 2000}, RGB(1, 1, 1), 0, 3);  // the page level above
  IMINVALIDATEDRAWLISTS();
  ASSERT_TRUE(IMBUILDDRAWLIST(&st, clientRec(c)->view));
  EXPECT_TRUE(IMFIELDISCOVERED(c, at(0, field).data(), 0));
  EXPECT_TRUE(at(0, field).byte(TEXTBITS_OFFSET).value_or(0) & TEXTBIT_COVERED);
  TextHooks h{};
  h.calcTextRight = [](void*) -> SHORT { return 1000; };
  h.calcTextBottom = [](void*) -> SHORT { return 1000; };
  TextHooks old = setTextHooks(h);
  EXPECT_FALSE(IMFIELDISCOVERED(c, at(0, field).data(), 0)) << "the narrower text rectangle is clear";
  EXPECT_FALSE(at(0, field).byte(TEXTBITS_OFFSET).value_or(0) & TEXTBIT_COVERED);
  setTextHooks(old);
}

std::string readAll(const std::string& path) {
  return ql::platform::host::readText(path).value_or(std::string());
}

// A page printed to the virtual printer draws the same objects, at the
// printer's 300 pixels per inch.
TEST_F(DrawTest, APrintedPageDrawsTheSameObjectsAtThePrintersResolution) {
  rect(0, {0, 0, 1440, 1440}, RGB(255, 0, 0), 0, 1);
  rect(1, {720, 0, 2160, 720}, RGB(0, 255, 0), 0, 2);
  rect(1, {0, 1440, 720, 2160}, RGB(255, 0, 255), GOF_DIRECT, 3);
  WORD screen = client(IMMODEL_TWO);
  IMDRAW();
  sync(screen);
  std::vector<OBJID> onScreen = ids();
  g_drawn.clear();
  const SHORT screenCx = clientRec(screen)->view->cxPixels;

  WORD printClient = client(IMMODEL_NONE);
  HDC printer = CreateDC(nullptr, "Virtual Printer", nullptr, nullptr);
  ASSERT_NE(printer, 0);
  std::string path = dir_ + "/page.pdf";
  DOCINFO di{sizeof(DOCINFO), "Page", path.c_str()};
  ASSERT_GT(StartDoc(printer, &di), 0);
  ASSERT_GT(StartPage(printer), 0);
  CDBSTATUS st = 0;
  requests_.clear();
  EXPECT_EQ(CDBPAINTCLIENT(&st, printClient, nullptr, printer, IMOUT_PRINTING | IMOUT_COLORPRINTER, 0), 0);
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0], &IMPRINTDRAWLEVELSPROC);
  ASSERT_GT(EndPage(printer), 0);
  ASSERT_GT(EndDoc(printer), 0);
  DeleteDC(printer);
  EXPECT_EQ(ids(), onScreen);
  for (const Drawn& d : g_drawn) EXPECT_EQ(d.hdc, printer);
  EXPECT_EQ(drawingState().outputFlags, 0) << "the output flags are cleared after the page";
  EXPECT_EQ(GETPPIXY(), MAKELONG(96, 96)) << "the screen converts again";
  EXPECT_EQ(clientRec(printClient)->view->cxPixels, screenCx);
  for (int level = 0; level < 4; ++level) EXPECT_FALSE(IMLEVELHASDAMAGE(screen, level)) << "the printout damages no screen";

  pdftest::Pdf pdf(readAll(path));
  ASSERT_TRUE(pdf.ok);
  auto pages = pdf.pages();
  ASSERT_EQ(pages.size(), 1u);
  int w = 0, h = 0;
  std::vector<uint8_t> img = pdf.image(pages[0], w, h);
  ASSERT_EQ(w, 2550);
  ASSERT_FALSE(img.empty());
  auto at300 = [&](int twipsX, int twipsY) { return pdftest::pixel(img, w, twipsX * 300 / 1440, twipsY * 300 / 1440); };
  EXPECT_EQ(at300(300, 1000), rgb(RGB(255, 0, 0)));
  EXPECT_EQ(at300(1000, 300), rgb(RGB(0, 255, 0)));
  EXPECT_EQ(at300(300, 1800), rgb(RGB(255, 0, 255)));
  EXPECT_EQ(at300(2800, 2100), rgb(kFill)) << "the fill reaches the page's far corner at 300 dpi";
  EXPECT_EQ(at300(3000, 300), 0x00FFFFFFu) << "the sheet beyond the page";
}

// Grey printing: every colour reaches a black-and-white printer as its grey.
TEST_F(DrawTest, ABlackAndWhitePrinterGetsGreys) {
  rect(1, {0, 0, 1440, 1440}, RGB(255, 0, 0), 0, 1);
  WORD printClient = client(IMMODEL_NONE);
  HDC printer = CreateDC(nullptr, "Virtual Printer", nullptr, nullptr);
  std::string path = dir_ + "/grey.pdf";
  DOCINFO di{sizeof(DOCINFO), "Grey", path.c_str()};
  ASSERT_GT(StartDoc(printer, &di), 0);
  ASSERT_GT(StartPage(printer), 0);
  CDBSTATUS st = 0;
  CDBPAINTCLIENT(&st, printClient, nullptr, printer, IMOUT_PRINTING, 0);
  ASSERT_GT(EndDoc(printer), 0);
  DeleteDC(printer);
  pdftest::Pdf pdf(readAll(path));
  ASSERT_TRUE(pdf.ok);
  int w = 0, h = 0;
  std::vector<uint8_t> img = pdf.image(pdf.pages().at(0), w, h);
  ASSERT_FALSE(img.empty());
  EXPECT_EQ(pdftest::pixel(img, w, 150, 150), rgb(COLORTOGREY(RGB(255, 0, 0))));
  EXPECT_EQ(pdftest::pixel(img, w, 450, 150), rgb(COLORTOGREY(kFill)));
}

}  // namespace

namespace {

// Text objects whose area the damage touches are marked for a full redraw
// when their layer says text must check its damage; the mark is used once.
TEST_F(DrawTest, TextObjectsInTheDamageAreMarkedWhenTheLayerAsks) {
  CDBSTATUS st = 0;
  WORD inside = GRAPHICALLOC(&st, g_seg[0], owner_[0], MAKELONG(60, 10));
  WORD outside = GRAPHICALLOC(&st, g_seg[0], owner_[0], MAKELONG(60, 10));
  ASSERT_TRUE(inside && outside);
  at(0, inside).setRect(head::kBounds, RECT{0, 0, 720, 720});
  at(0, outside).setRect(head::kBounds, RECT{2000, 1500, 2800, 2100});
  g_layerList[0] = {inside, outside};
  // The field class clears the mark when it draws: record what each field
  // carries when its draw message arrives.
  static std::map<const void*, bool> seenMark;
  seenMark.clear();
  const OBJCLASS saved = *ql::store::classOf(10);
  OBJCLASS recorder = saved;
  recorder.procs[OBJMODE_MESSAGE] = [](CDBSTATUS* s, void* o, WORD n, OBJARG, OBJARG) -> DWORD {
    *s = 0;
    if (n == GOMSG_DRAW) seenMark[o] = (static_cast<BYTE*>(o)[TEXTBITS_OFFSET] & TEXTBIT_REDRAW) != 0;
    return 0;
  };
  ql::store::setClass(10, recorder);
  WORD c = client(IMMODEL_TWO);
  firstDraw(c);
  auto marked = [&](WORD off) { return (at(0, off).byte(TEXTBITS_OFFSET).value_or(0) & TEXTBIT_REDRAW) != 0; };
  EXPECT_FALSE(marked(inside)) << "no mark without the layer's bit";
  g_seg[0][LAYER_FLAGBYTE] |= 0x10;
  RECT r{0, 0, 1000, 1000};
  IMDAMAGERECT(c, 0, &r);
  seenMark.clear();
  sync(c);
  EXPECT_TRUE(marked(inside) || seenMark[at(0, inside).data()]) << "marked for its class to draw it whole";
  EXPECT_FALSE(marked(outside));
  EXPECT_FALSE(seenMark[at(0, outside).data()]);
  EXPECT_EQ(g_seg[0][LAYER_FLAGBYTE] & 0x10, 0) << "the layer's bit is used once";
  ql::store::setClass(10, saved);
}

// The text engine readies the background's record fields before each
// redraw; its failure ends the redraw, and a record field covered by a later
// background object changes the view's cover state.
TEST_F(DrawTest, RecordFieldsAreReadiedAndTheirCoverStateKept) {
  CDBSTATUS st = 0;
  WORD field = GRAPHICALLOC(&st, g_seg[0], owner_[0], MAKELONG(60, 22));
  ASSERT_NE(field, 0);
  at(0, field).setRect(head::kBounds, RECT{0, 0, 1440, 1440});
  g_layerList[0].push_back(field);
  ql::store16(g_seg[0] + BKGND_RECORDFIELDS, 1);
  static int calls;
  static CDBSTATUS answer;
  static void* seen[2];
  calls = 0;
  answer = 0;
  TextHooks h{};
  h.prepareRecordFields = [](CDBSTATUS* s, void* bk, void* pg, WORD, BOOL) {
    ++calls;
    seen[0] = bk;
    seen[1] = pg;
    *s = answer;
  };
  TextHooks old = setTextHooks(h);
  WORD c = client(IMMODEL_TWO);
  IMDRAW();
  EXPECT_GE(calls, 1);
  EXPECT_EQ(seen[0], g_seg[0]);
  EXPECT_EQ(seen[1], g_seg[1]);
  EXPECT_EQ(clientRec(c)->view->bRecordFields, 0x80) << "nothing covers the field";

  rect(0, {720, 720, 2000, 2000}, RGB(255, 0, 0), 0, 2);  // a later background object over it
  IMINVALIDATEDRAWLISTS();
  IMDRAW();
  EXPECT_EQ(clientRec(c)->view->bRecordFields, 0x81);
  EXPECT_EQ(pixel(1500, 1500), rgb(RGB(255, 0, 0)));

  answer = CDBSTATUS_CANNOT_MAKE_RESOURCE;
  g_drawn.clear();
  std::fill(window_.pixels.begin(), window_.pixels.end(), kSentinel);
  IMDRAW();
  EXPECT_TRUE(g_drawn.empty()) << "the failed preparation ends the redraw";
  EXPECT_EQ(pixel(1500, 1500), kSentinel);
  setTextHooks(old);
}

}  // namespace

namespace {

constexpr OBJID kPage2 = 201;

// Two clients sharing one display and its images: a change is drawn into
// the images once and reaches both windows.
TEST_F(DrawTest, ClientsOfOneDisplayBothSeeAChange) {
  WORD obj = rect(1, {720, 0, 2160, 720}, RGB(0, 255, 0), 0, 1);
  WORD a = client(IMMODEL_TWO);
  WORD b = newInstance(0, IMMODEL_TWO);
  CDBSTATUS st = 0;
  ASSERT_NE(IMATTACHVIEW(&st, b, kBook, kPage, kBkgnd), 0);
  ASSERT_EQ(displayRec(a), displayRec(b)) << "one display";
  ql::platform::gdi::Surface other(window_.width, window_.height, kSentinel);
  HDC otherDc = ql::platform::gdi::CreateSurfaceDC(&other, POINT{0, 0}, RECT{0, 0, SHORT(other.width), SHORT(other.height)});
  windows_[b] = otherDc;
  IMDRAW();
  change(a, 1, obj, RGB(0, 0, 128));
  g_drawn.clear();
  sync(a);
  EXPECT_EQ(pixel(1000, 300), rgb(RGB(0, 0, 128)));
  EXPECT_EQ(other.at(PXTTOCXT(1000), PYTTOCYT(300)), rgb(RGB(0, 0, 128))) << "the follower's window too";
  EXPECT_EQ(other.at(PXTTOCXT(2500), PYTTOCYT(1500)), rgb(kFill));
  for (WORD c : {a, b})
    for (int level = 0; level < 4; ++level) EXPECT_FALSE(IMLEVELHASDAMAGE(c, level)) << (c == a ? "a " : "b ") << level;
  windows_.clear();
  ql::platform::gdi::ReleaseSurfaceDC(otherDc);
}

// A record field drawn for one page is drawn again for the other pages of
// its background: its area waits in their clients' pending rectangles.
TEST_F(DrawTest, ARecordFieldDrawnMarksItsAreaPendingForOtherPages) {
  CDBSTATUS st = 0;
  WORD field = GRAPHICALLOC(&st, g_seg[0], owner_[0], MAKELONG(60, 22));
  ASSERT_NE(field, 0);
  const RECT bounds{100, 200, 900, 700};
  at(0, field).setRect(head::kBounds, bounds);
  g_layerList[0].push_back(field);
  WORD a = client(IMMODEL_TWO);
  WORD b = newInstance(1, IMMODEL_TWO);
  ASSERT_NE(IMATTACHVIEW(&st, b, kBook, kPage2, kBkgnd), 0);
  clientRec(b)->pending = RECT{};
  IMDRAWREQUEST req{};
  req.hClient = a;
  req.hdc = windowDc_;
  IMDAMAGEALL(a, 0);
  ASSERT_TRUE(IMDRAWLEVELS(&req, nullptr, 0, 0));
  const RECT& p = clientRec(b)->pending;
  EXPECT_EQ(p.left, bounds.left);
  EXPECT_EQ(p.top, bounds.top);
  EXPECT_EQ(p.right, bounds.right);
  EXPECT_EQ(p.bottom, bounds.bottom);
  EXPECT_TRUE(IMLEVELHASDAMAGE(b, 0)) << "the pending area counts as background damage";
  EXPECT_EQ(clientRec(a)->pending.right, 0) << "not for the client that drew it";
}

}  // namespace

namespace {

// Which objects a slice draws, as a table of object states and draw records.
TEST_F(DrawTest, WhetherAnObjectIsDrawn) {
  WORD c = client(IMMODEL_TWO);
  for (int level = 0; level < 4; ++level) IMCLEARDAMAGE(c, level);
  const RECT damaged{0, 0, 1440, 1440};
  for (int level : {1, 3}) IMDAMAGERECT(c, level, &damaged);
  struct Case {
    const char* what;
    WORD type;
    RECT bounds;
    BYTE flags;     // added to the visible flag; 0xFF: hidden
    BYTE textBits;  // byte 50 of a text object
    WORD level, mode, whole;
    WORD want;
  };
  const Case cases[] = {
      {"inside the damage", kRectangle, {100, 100, 500, 500}, 0, 0, 1, IMDRAW_ORDINARY, 0, IMNEED_DRAW},
      {"outside it", kRectangle, {2000, 1500, 2500, 2000}, 0, 0, 1, IMDRAW_ORDINARY, 0, IMNEED_SKIP},
      {"hidden", kRectangle, {100, 100, 500, 500}, 0xFF, 0, 1, IMDRAW_ORDINARY, 0, IMNEED_SKIP},
      {"flagged, outside", kRectangle, {2000, 1500, 2500, 2000}, GOF_REDRAW, 0, 1, IMDRAW_ORDINARY, 0,
       IMNEED_DRAWCLIPPED},
      {"whole repaint, outside", kRectangle, {2000, 1500, 2500, 2000}, 0, 0, 1, IMDRAW_ORDINARY, 1,
       IMNEED_DRAWCLIPPED},
      {"a zero-width line inside", 14, {700, 100, 700, 900}, 0, 0, 1, IMDRAW_ORDINARY, 0, IMNEED_DRAW},
      {"record-field pass, a shape", kRectangle, {100, 100, 500, 500}, GOF_REDRAW, 0, 1, IMDRAW_RECFIELDPASS, 0,
       IMNEED_SKIP},
      {"record-field pass, a record field", 22, {100, 100, 500, 500}, 0, 0, 1, IMDRAW_RECFIELDPASS, 0, IMNEED_DRAW},
      {"a field marked for redraw on a direct level", 10, {2000, 1500, 2500, 2000}, 0, TEXTBIT_REDRAW, 3,
       IMDRAW_ORDINARY, 0, IMNEED_DRAW},
      {"the same on the page level", 10, {2000, 1500, 2500, 2000}, 0, TEXTBIT_REDRAW, 1, IMDRAW_ORDINARY, 0,
       IMNEED_SKIP},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CDBSTATUS st = 0;
    const GRAPHICCLASSROW* row = graphicClassRow(k.type);
    WORD size = row->size ? row->size : 60;
    WORD off = GRAPHICALLOC(&st, g_seg[1], owner_[1], MAKELONG(size, k.type));
    ASSERT_NE(off, 0);
    GraphicObjectView v = at(1, off);
    v.setRect(head::kBounds, k.bounds);
    if (k.flags == 0xFF) v.setFlag(GOF_VISIBLE, false);
    else v.setByte(head::kFlags, static_cast<BYTE>(v.flags() | k.flags));
    if (k.textBits) v.setByte(TEXTBITS_OFFSET, k.textBits);
    IMDRAWREC rec;
    rec.client = c;
    rec.view = clientRec(c)->view;
    rec.level = k.level;
    rec.listLevel = k.level;
    rec.mode = k.mode;
    rec.fWhole = k.whole;
    EXPECT_EQ(IMOBJECTNEEDSDRAW(&rec, v.data(), k.type), k.want);
  }
}

}  // namespace

namespace {

// The DC an object is drawn with: raster operation, colours, pen and brush.
TEST_F(DrawTest, TheDcIsPreparedFromTheObject) {
  WORD c = client(IMMODEL_TWO);
  DCSTATE* s = DCSTATECREATE();
  ASSERT_NE(s, nullptr);
  HPEN black = static_cast<HPEN>(GetStockObject(BLACK_PEN));
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  struct Case {
    const char* what;
    WORD type;
    BYTE flags;
    BYTE style, pattern;
    bool colourDrawing;
    int rop;
    COLORREF text, back;
    bool ownPen, ownBrush;
  };
  const COLORREF stroke = RGB(10, 20, 30), fill = RGB(200, 100, 50);
  const Case cases[] = {
      {"opaque", kRectangle, 0, 4, PATTERN_BACKGROUND, true, 13, stroke, fill, true, true},
      {"transparent", kRectangle, GOF_TRANSPARENT, 4, PATTERN_BACKGROUND, true, 9, stroke, fill, true, true},
      {"window colours", kRectangle, GOF_WINCOLORS, 4, PATTERN_BACKGROUND, true, 13, GetSysColor(COLOR_WINDOWTEXT),
       GetSysColor(COLOR_WINDOW), true, true},
      {"black on white", kRectangle, 0, 4, PATTERN_FOREGROUND, false, 13, RGB(0, 0, 0), RGB(255, 255, 255), true,
       true},
      {"no valid style or pattern", kRectangle, 0, 0, 0, true, 13, stroke, fill, false, false},
      {"a class without the fields", 9, 0, 0, 0, true, 13, stroke, fill, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CDBSTATUS st = 0;
    const GRAPHICCLASSROW* row = graphicClassRow(k.type);
    WORD off = GRAPHICALLOC(&st, g_seg[1], owner_[1], MAKELONG(row->size, k.type));
    ASSERT_NE(off, 0);
    GraphicObjectView v = at(1, off);
    v.setDword(head::kStroke, stroke);
    v.setDword(head::kFill, fill);
    v.setByte(head::kFlags, static_cast<BYTE>(v.flags() | k.flags));
    if (row->lineStyle) v.setByte(row->lineStyle, k.style);
    if (row->pattern) v.setByte(row->pattern, k.pattern);
    drawingState().colorDrawing = k.colourDrawing;
    IMDRAWREC rec;
    rec.client = c;
    rec.dcstate = s;
    IMSETOBJECTDC(&rec, v.data(), k.type);
    drawingState().colorDrawing = true;
    EXPECT_EQ(s->nRop2, k.rop);
    EXPECT_EQ(s->rgbText, k.text);
    EXPECT_EQ(s->rgbBk, k.back);
    EXPECT_EQ(s->hpenSelected != black, k.ownPen);
    EXPECT_EQ(s->hbrSelected != white, k.ownBrush);
  }
  DCSTATEFREE(s);
}

}  // namespace

namespace {

// A view of the background alone: its own objects and fill, none of a page;
// with two images and no objects its window is painted with the fill.
TEST_F(DrawTest, ABackgroundAloneDrawsItsLevelsOnly) {
  rect(1, {0, 0, 1440, 1440}, RGB(255, 0, 0), 0, 1);  // a page object: not shown
  WORD c = newInstance(1, IMMODEL_TWO);
  CDBSTATUS st = 0;
  ASSERT_NE(IMATTACHVIEW(&st, c, kBook, 0, kBkgnd), 0);
  ASSERT_TRUE(clientRec(c)->view->backgroundAlone());
  IMDRAW();
  EXPECT_TRUE(g_drawn.empty());
  EXPECT_EQ(pixel(300, 300), rgb(kFill));
  EXPECT_EQ(displayRec(c)->fFillOnLevel0, 1);

  std::fill(window_.pixels.begin(), window_.pixels.end(), kSentinel);
  requests_.clear();
  EXPECT_EQ(CDBPAINTCLIENT(&st, c, nullptr, windowDc_, 0, 0), 0);
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0], &IMBITBLTPROC) << "nothing to draw: the image, or here its fill";
  EXPECT_EQ(pixel(2000, 1500), rgb(kFill));

  rect(0, {720, 720, 2160, 1440}, RGB(0, 255, 0), 0, 2);
  IMINVALIDATEDRAWLISTS();
  IMDRAW();
  EXPECT_EQ(ids(), (std::vector<OBJID>{2}));
  EXPECT_EQ(g_drawn[0].hdc, slotDc(c, 1)) << "the background's own image";
  EXPECT_EQ(pixel(1500, 1000), rgb(RGB(0, 255, 0)));
  EXPECT_EQ(pixel(300, 300), rgb(kFill));
}

}  // namespace

namespace {

std::vector<WORD> g_fieldModes;  // the draw mode of each record-field drawing
DWORD loggingRecordField(CDBSTATUS*, void*, WORD number, OBJARG a, OBJARG) {
  if (number == GOMSG_DRAW) g_fieldModes.push_back(reinterpret_cast<IMDRAWREC*>(a)->mode);
  return 0;
}

// Record fields that nothing covers: the background level is drawn in the
// record-field mode, and a page change draws them again over the page
// level's copy of the background (the record-field pass, mode 2).
TEST_F(DrawTest, UncoveredRecordFieldsAreDrawnAgainOverThePageLevel) {
  OBJCLASS saved = *ql::store::classOf(22);
  OBJCLASS cls = saved;
  cls.procs[OBJMODE_MESSAGE] = loggingRecordField;
  ql::store::setClass(22, cls);
  CDBSTATUS st = 0;
  WORD field = GRAPHICALLOC(&st, g_seg[0], owner_[0], MAKELONG(60, 22));
  ASSERT_NE(field, 0);
  at(0, field).setRect(head::kBounds, RECT{0, 0, 1440, 1440});
  g_layerList[0].push_back(field);
  ql::store16(g_seg[0] + BKGND_RECORDFIELDS, 1);
  TextHooks h{};
  h.prepareRecordFields = [](CDBSTATUS*, void*, void*, WORD, BOOL) {};
  setTextHooks(h);
  WORD obj = rect(1, {720, 720, 2160, 1800}, RGB(0, 255, 0), GOF_TRANSPARENT, 1);
  WORD c = client(IMMODEL_TWO);
  g_fieldModes.clear();
  IMDRAW();
  EXPECT_EQ(clientRec(c)->view->bRecordFields, 0x80);
  ASSERT_FALSE(g_fieldModes.empty());
  EXPECT_EQ(g_fieldModes.front(), IMDRAW_RECFIELDLEVEL) << "the background level of uncovered record fields";
  g_fieldModes.clear();
  change(c, 1, obj, RGB(0, 0, 128));  // transparent: full damage over the field
  sync(c);
  EXPECT_EQ(g_fieldModes, (std::vector<WORD>{IMDRAW_RECFIELDPASS})) << "only the pass over the page level";
  ql::store::setClass(22, saved);
}

}  // namespace
