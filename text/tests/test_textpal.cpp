// The layer palette and pictures in field text: the store's palette check
// sees a field whose text holds pictures, and on a palette display the
// palette of the page's binding takes the colour table of a picture that
// comes into a field (inserted, imported from rich text, brought back by
// undo) and lets it go with the picture.
#include <functional>

#include "edit_fixture.h"
#include "platform/surface.h"
#include "render/create.h"
#include "render/layerbind.h"
#include "store/layer.h"
#include "store/layerclass.h"
#include "store/layerlist.h"
#include "store/resmgr.h"
#include "text/fieldclip.h"
#include "text/rtf.h"
#include "text/textpic.h"

using namespace ql::text;

namespace {

constexpr COLORREF kMarker = RGB(12, 34, 56), kOther = RGB(201, 7, 99);

// A packed 8-bit DIB of 4 x 2 pixels whose colour table holds the colours.
std::vector<uint8_t> tableDib(std::initializer_list<COLORREF> colours) {
  constexpr int kW = 4, kH = 2;
  std::vector<uint8_t> b(40, 0);
  ql::store32(b.data(), 40);
  ql::store32(b.data() + 4, kW);
  ql::store32(b.data() + 8, kH);
  ql::store16(b.data() + 12, 1);
  ql::store16(b.data() + 14, 8);
  ql::store32(b.data() + 32, static_cast<DWORD>(colours.size()));
  for (COLORREF c : colours) b.insert(b.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 0});
  for (int i = 0; i < kW * kH; ++i) b.push_back(static_cast<uint8_t>(i % colours.size()));
  return b;
}

bool holds(HPALETTE p, COLORREF c) {
  PALETTEENTRY e[256];
  const UINT n = p ? GetPaletteEntries(p, 0, 256, e) : 0;
  for (UINT i = 0; i < n; ++i)
    if (RGB(e[i].peRed, e[i].peGreen, e[i].peBlue) == c) return true;
  return false;
}

std::vector<void*> g_rebuilt;

// While it lives, the palette rebuilds asked of the store's layer list are
// recorded in g_rebuilt instead of done.
class RecordRebuilds {
 public:
  RecordRebuilds() : old_(ql::store::layerListServices()) {
    ql::store::LayerListServices mine = old_;
    mine.rebuildPalette = [](WORD, void* layer) { g_rebuilt.push_back(layer); };
    ql::store::setLayerListServices(mine);
  }
  ~RecordRebuilds() { ql::store::setLayerListServices(old_); }
  RecordRebuilds(const RecordRebuilds&) = delete;
  RecordRebuilds& operator=(const RecordRebuilds&) = delete;

 private:
  ql::store::LayerListServices old_;
};

class PaletteTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    layers_ = newBackgroundAndPages(1);
    ASSERT_EQ(layers_.pages.size(), 1u);
    page_ = layers_.pages[0];
    g_rebuilt.clear();
  }
  void TearDown() override {
    ql::platform::gdi::SetPaletteDisplay(false);
    EditTest::TearDown();
  }
  // A focused field in the page's object order with a text.
  uint8_t* pageField(const std::string& text) {
    uint8_t* f = makeField(RECT{0, 0, 4000, 3000}, 1, kTypeField, page_);
    CDBSTATUS st = 0;
    constexpr WORD kAppend = 0xFFFF;
    OBJCALLMSGNEAR(&st, page_, GOMSG_ADDENTRY, kAppend, static_cast<WORD>(f - ql::store::segmentBase(f)));
    EXPECT_EQ(st, 0);
    fill(f, text);
    FLDRELEASE();
    focus(f);
    return f;
  }
  DWORD bitmap(std::initializer_list<COLORREF> colours) {
    const std::vector<uint8_t> dib = tableDib(colours);
    CDBSTATUS st = 0;
    const WORD n = RESMGRMAKERESOURCE(&st, file_, RES_BITMAP, nullptr, static_cast<DWORD>(dib.size()), dib.data());
    EXPECT_NE(n, 0) << int(st);
    reloadBlocks();
    return pictureRef(RES_BITMAP, static_cast<WORD>(n + 1));
  }
  void insert(DWORD ref, LONG at) { send(GOMSG_INSERTPICTURE, ref, static_cast<OBJARG>(at)); }
  Layers layers_;
  uint8_t* page_ = nullptr;
};

TEST_F(PaletteTest, ThePaletteCheckSeesAFieldWhoseTextHoldsPictures) {
  const RecordRebuilds recording;
  uint8_t* f = pageField("ab");
  CDBOBJECTPALETTECHECK(page_, f);
  EXPECT_TRUE(g_rebuilt.empty()) << "a field without pictures changes nothing";
  // A picture coming in rebuilds the palette of the field's layer, once.
  insert(bitmap({kMarker}), 1);
  ASSERT_EQ(status_, 0);
  ASSERT_EQ(g_rebuilt.size(), 1u);
  EXPECT_EQ(g_rebuilt[0], page_);
  g_rebuilt.clear();
  CDBOBJECTPALETTECHECK(page_, f);
  EXPECT_EQ(g_rebuilt.size(), 1u) << "the check now sees the picture";
  // Typing changes no picture: nothing is rebuilt; deleting the picture does.
  g_rebuilt.clear();
  select(0, 0);
  type("x");
  EXPECT_TRUE(g_rebuilt.empty());
  select(2, 3);
  key(FLDVK_DELETE);
  ASSERT_EQ(text(), "xab");
  EXPECT_EQ(g_rebuilt.size(), 1u) << "the palette lets the picture's colours go";
  g_rebuilt.clear();
  CDBOBJECTPALETTECHECK(page_, f);
  EXPECT_TRUE(g_rebuilt.empty());
}

// Whichever operation makes or frees a picture (a script putting the whole
// text or a chunk, a paste over a picture, a rich-text paste whose import
// nests inside the paste), the field's layer palette is built again, once.
TEST_F(PaletteTest, EveryRouteThatChangesAPictureRebuildsThePaletteOnce) {
  const RecordRebuilds recording;
  uint8_t* f = pageField("ab");
  const DWORD ref = bitmap({kMarker});
  struct Route {
    const char* name;
    std::function<void()> run;
  };
  const std::vector<Route> routes = {
      {"the whole text put by a script",
       [&] {
         CDBSTATUS st = 0;
         FLDSETPROP(&st, f, GOPROP_TEXT, reinterpret_cast<OBJARG>("new"), 3);
         EXPECT_EQ(st, 0);
       }},
      {"a chunk removed",
       [&] {
         CDBSTATUS st = 0;
         FLDMSGPROC(&st, f, GOMSG_REMOVECHUNK, MAKELONG(0, 3), 0);
         EXPECT_EQ(st, 0);
       }},
      {"the picture copied and pasted over itself",
       [&] {
         select(1, 2);
         send(GOMSG_COPY, 0);
         ASSERT_EQ(status_, 0);
         g_rebuilt.clear();
         select(1, 2);
         send(GOMSG_PASTE, 0);
         ASSERT_EQ(status_, 0);
       }},
  };
  for (const Route& r : routes) {
    within([&] { FLDREPLACETEXT(0, current().wTextLength, "ab", 2); });
    insert(ref, 1);
    ASSERT_EQ(status_, 0) << r.name;
    g_rebuilt.clear();
    r.run();
    ASSERT_EQ(g_rebuilt.size(), 1u) << r.name;
    EXPECT_EQ(g_rebuilt[0], page_) << r.name;
  }

  // A rich-text paste: the paste and the import inside it rebuild once.
  within([&] { FLDREPLACETEXT(0, current().wTextLength, "", 0); });
  const std::vector<uint8_t> dib = tableDib({kOther});
  std::string rtf = "{\\rtf1\\ansi{\\pict\\dibitmap0\\picw4\\pich2 ";
  static const char kHex[] = "0123456789abcdef";
  for (uint8_t b : dib) rtf += {kHex[b >> 4], kHex[b & 15]};
  rtf += "}}";
  putOnClipboard(RegisterClipboardFormat(kRtfFormatName), rtf.data(), rtf.size());
  g_rebuilt.clear();
  send(GOMSG_PASTE, 0);
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(text(), "\x01");
  EXPECT_EQ(g_rebuilt.size(), 1u);
}

TEST_F(PaletteTest, APageBindingsPaletteFollowsThePicturesOfItsFields) {
  const ql::store::LayerServices layerBefore = ql::store::layerServices();
  const ql::store::LayerListServices listBefore = ql::store::layerListServices();
  const ql::store::LayerClassServices classBefore = ql::store::setLayerClassServices({});
  ql::store::setLayerClassServices(classBefore);
  CDBSTATUS st = 0;
  const OBJID pageId = OBJOPTOOH(&st, page_);
  IMINSTALLLAYERBINDING();
  ql::platform::gdi::SetPaletteDisplay(true);
  // The background's record first (the book lists no backgrounds here).
  const WORD entry = CDBFINDBOOKBYFILE(file_);
  const WORD bkgnd = CDBFINDBKGNDLAYER(&st, entry, 1, layers_.background, 1);
  ASSERT_NE(bkgnd, 0) << int(st);
  const WORD binding = CDBNEWLAYER(&st, TRUE, entry, pageId, 1);
  ASSERT_NE(binding, 0) << int(st);
  ASSERT_EQ(ql::store::layerOf(binding)->lpObject, page_);
  ASSERT_TRUE(ql::render::layerBindState(binding)->bound);

  uint8_t* f = pageField("ab");
  insert(bitmap({kMarker, kOther}), 1);
  ASSERT_EQ(status_, 0);
  HPALETTE p = ql::render::bindingPalette(binding);
  EXPECT_TRUE(holds(p, kMarker)) << "the picture's colour table joins the layer's palette";
  EXPECT_TRUE(holds(p, kOther));

  // Deleting the picture takes its colours out; undo brings them back.
  select(1, 2);
  key(FLDVK_DELETE);
  ASSERT_EQ(text(), "ab");
  EXPECT_FALSE(holds(ql::render::bindingPalette(binding), kMarker));
  send(GOMSG_TEXTUNDOSTEP, 0);
  ASSERT_EQ(text(), "a\x01" "b");
  EXPECT_TRUE(holds(ql::render::bindingPalette(binding), kMarker));

  // A picture read from rich text comes in the same way.
  uint8_t* g = pageField("");
  const std::vector<uint8_t> dib = tableDib({RGB(3, 141, 59)});
  std::string rtf = "{\\rtf1\\ansi{\\pict\\dibitmap0\\picw4\\pich2 ";
  static const char kHex[] = "0123456789abcdef";
  for (uint8_t b : dib) rtf += {kHex[b >> 4], kHex[b & 15]};
  rtf += "}}";
  within([&] { ASSERT_TRUE(importRtf(rtf, 0, 0, nullptr)) << int(current().bStatus); });
  EXPECT_TRUE(holds(ql::render::bindingPalette(binding), RGB(3, 141, 59)));
  EXPECT_TRUE(holds(ql::render::bindingPalette(binding), kMarker)) << "the other field's picture stays";
  (void)f;
  (void)g;

  // A picture in a record field's text on this page joins the page's
  // palette: the text is the page's, though the field is the background's.
  uint8_t* rf = makeField(RECT{0, 0, 3000, 1500}, 1, kTypeRecordField, layers_.backgroundSeg);
  setRecordFieldPage(page_);
  ASSERT_TRUE(FLDSETTEXTOF(&st, rf, "page text", 9)) << int(st);
  const COLORREF kPageText = RGB(77, 150, 222);
  const DWORD pageRef = bitmap({kPageText});
  ASSERT_TRUE(FLDSELECT(&st, rf, TRUE)) << int(st);
  ASSERT_TRUE(TEXTPICINSERTCORE(&st, pageRef, 4)) << int(st);
  FLDRELEASE();
  EXPECT_TRUE(holds(ql::render::bindingPalette(binding), kPageText));
  setRecordFieldPage(nullptr);

  // A field inside a group (inside a group) shows its pictures through the
  // page's palette too.
  RECT r{0, 0, 2000, 1000};
  const WORD outer = GRAPHICCREATE(&st, page_, OBJTYPE_GROUP, &r);
  ASSERT_NE(outer, 0) << int(st);
  const WORD inner = GRAPHICCREATE(&st, ql::store::segmentBase(page_) + outer, OBJTYPE_GROUP, &r);
  ASSERT_NE(inner, 0) << int(st);
  const WORD grouped = GRAPHICCREATE(&st, ql::store::segmentBase(page_) + inner, kTypeField, &r);
  ASSERT_NE(grouped, 0) << int(st);
  const COLORREF kGrouped = RGB(5, 99, 180);
  const DWORD groupedRef = bitmap({kGrouped});
  ASSERT_TRUE(FLDSELECT(&st, ql::store::segmentBase(page_) + grouped, TRUE)) << int(st);
  ASSERT_TRUE(TEXTPICINSERTCORE(&st, groupedRef, 0)) << int(st);
  FLDRELEASE();
  EXPECT_TRUE(holds(ql::render::bindingPalette(binding), kGrouped));

  CDBRELEASELAYER(binding);
  CDBRELEASELAYER(bkgnd);
  ql::store::setLayerServices(layerBefore);
  ql::store::setLayerListServices(listBefore);
  ql::store::setLayerClassServices(classBefore);
  ql::render::resetLayerBindingForTesting();
}

}  // namespace
