// GDI binding of layers: pens and brushes taken and given back for every
// object of a page or background, forgetting stale handles, rollback of a
// failed bind, groups, the background's fill brush and the binding palette.
#include "platform/surface.h"
#include "render/layerbind.h"
#include "render/patterns.h"
#include "render/tests/layer_fixture.h"
#include "store/layer.h"
#include "store/layerclass.h"
#include "store/pagelist.h"

using namespace layertest;
using namespace ql::render;

namespace {

// Page tests pass kPageBinding together with seg_[1], background tests pass kBkgndBinding together
// with seg_[0]. The number is also the key for layerBindState and bindingPalette, so a call that
// mixes the pairs would look up another layer's state.
constexpr WORD kPageBinding = 0x0123, kBkgndBinding = 0x0125;

// Ids of the records whose class refuses 0x3012, and what the class saw.
std::vector<OBJID> g_refuse;
// Kept in call order, because the tests check who was bound first as well as who was bound. A
// refused object is in here too, since its entry is written before the refusal.
std::vector<std::pair<OBJID, WORD>> g_bindCalls;  // id, flags
std::vector<OBJID> g_releaseCalls;
// SetUp does not reset this, so its value means something only after a bind in the same test.
WORD g_lastBinding = 0;

// Stands in for the message procedure of the classes under test. It answers the two GDI messages
// itself and hands every other number to GRAPHICMSGPROC, so the objects otherwise behave as usual.
// It writes no pen or brush slot, so a handle found in a slot after a bind was put there by the
// binding code and not by the class.
DWORD recordingMsg(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  auto v = GraphicObjectView::of(object);
  if (number == GOMSG_BINDGDI) {
    // The last argument is a BINDGDIREC only for this message, so the cast has to stay inside this
    // branch.
    auto* rec = reinterpret_cast<BINDGDIREC*>(b);
    g_bindCalls.push_back({v.id(), static_cast<WORD>(a)});
    g_lastBinding = rec->binding;
    // A class refuses through the record's status field; the return value is 0 either way. The 33
    // set here is what the failing tests later find in their own CDBSTATUS.
    if (std::find(g_refuse.begin(), g_refuse.end(), v.id()) != g_refuse.end()) rec->status = 33;
    return 0;
  }
  if (number == GOMSG_RELEASEGDI) {
    g_releaseCalls.push_back(v.id());
    return 0;
  }
  return GRAPHICMSGPROC(st, object, number, a, b);
}

class BindTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    // The class is copied, changed in one entry and set again, so its other procedures stay.
    // boundsClass comes first because classOf is dereferenced right after it. Two types are hooked
    // so that tests can mix classes on one layer.
    for (WORD t : {WORD{8}, WORD{12}}) {
      boundsClass(t);
      OBJCLASS c = *ql::store::classOf(t);
      c.procs[OBJMODE_MESSAGE] = recordingMsg;
      ql::store::setClass(t, c);
    }
    g_refuse.clear();
    g_bindCalls.clear();
    g_releaseCalls.clear();
    // Taken as a baseline before a test makes its objects. Tests compare with these counts instead
    // of zero, so pens and brushes already in the cache do not disturb them.
    pens_ = cachedPens();
    brushes_ = cachedBrushes();
  }
  // Binding state, gauge and palette display are global and would leak into the next test. They
  // are reset while the layers of the base fixture still exist.
  void TearDown() override {
    resetLayerBindingForTesting();
    setGdiGauge(nullptr);
    ql::platform::gdi::SetPaletteDisplay(false);
    LayerTest::TearDown();
  }
  // A listed shape with a pen and a brush to lock.
  WORD styled(RECT r, COLORREF stroke, COLORREF fill, WORD type = 8, int layer = 1) {
    WORD off = shape(r, type, layer);
    auto v = view(off, layer);
    // Line style and pattern lie at offsets that depend on the class, so they come from the class
    // row. The two colours have fixed places in the object's head and need no lookup.
    const GRAPHICCLASSROW* row = graphicClassRow(type);
    v.setByte(row->lineStyle, 4);
    v.setByte(row->pattern, 255);
    v.setDword(head::kStroke, stroke);
    v.setDword(head::kFill, fill);
    return off;
  }
  // Reads the handle the object holds now, from the slot its class row names. A slot that cannot
  // be read gives 0, the same answer as a slot that holds nothing.
  WORD pen(WORD off, int layer = 1) { return view(off, layer).word(graphicClassRow(view(off, layer).type())->penSlot).value_or(0); }
  WORD brush(WORD off, int layer = 1) {
    return view(off, layer).word(graphicClassRow(view(off, layer).type())->brushSlot).value_or(0);
  }
  size_t pens_ = 0, brushes_ = 0;
};

TEST_F(BindTest, BindingAPageLocksEveryObjectsPenAndBrushAndReleaseGivesThemBack) {
  const WORD a = styled({0, 0, 100, 100}, RGB(255, 0, 0), RGB(0, 0, 255));
  const WORD b = styled({0, 0, 100, 100}, RGB(255, 0, 0), RGB(0, 0, 255), 12);  // the same pen and brush
  const WORD c = styled({0, 0, 100, 100}, RGB(0, 128, 0), RGB(9, 9, 9));
  CDBSTATUS st = 0;
  ASSERT_TRUE(LAYERBINDGDI(&st, seg_[1], kPageBinding, BIND_TAKE | BIND_FORGET));
  EXPECT_EQ(st, 0);
  for (WORD o : {a, b, c}) {
    EXPECT_NE(pen(o), 0);
    EXPECT_NE(brush(o), 0);
  }
  EXPECT_EQ(pen(a), pen(b));
  // Objects a and b ask for the same pen and share one handle, yet each takes its own lock. A
  // release that gave back only one per handle would leave the count at 1.
  EXPECT_EQ(penLockCount(pen(a)), 2);
  EXPECT_NE(pen(a), pen(c));
  EXPECT_EQ(layerBindState(kPageBinding)->bound, true);
  EXPECT_EQ(drawingState().layerBinding, kPageBinding);
  // The last object of the table is bound first; each class heard of it.
  ASSERT_EQ(g_bindCalls.size(), 3u);
  EXPECT_EQ(g_bindCalls[0].first, view(c).id());
  EXPECT_EQ(g_bindCalls[2].first, view(a).id());
  EXPECT_EQ(g_bindCalls[0].second, BIND_TAKE | BIND_FORGET);
  EXPECT_EQ(g_lastBinding, kPageBinding);

  // The handle is kept aside because the release zeroes the slot, and the lock count can be asked
  // for only by handle.
  const HPEN held = pen(a);
  OBJRELEASEGDI(seg_[1], kPageBinding);
  for (WORD o : {a, b, c}) {
    EXPECT_EQ(pen(o), 0);
    EXPECT_EQ(brush(o), 0);
  }
  EXPECT_EQ(penLockCount(held), 0);
  EXPECT_EQ(cachedPens(), pens_);
  EXPECT_EQ(cachedBrushes(), brushes_);
  EXPECT_EQ(g_releaseCalls.size(), 3u);
  EXPECT_FALSE(layerBindState(kPageBinding)->bound);
}

TEST_F(BindTest, ForgettingClearsStaleHandlesWithoutUnlocking) {
  const WORD a = styled({0, 0, 100, 100}, RGB(1, 2, 3), RGB(4, 5, 6));
  // Handles another session left in the book.
  view(a).setWord(graphicClassRow(8)->penSlot, 0x4321);
  view(a).setWord(graphicClassRow(8)->brushSlot, 0x4322);
  CDBSTATUS st = 0;
  // Without BIND_TAKE the bind only empties the slots. The two planted values were not locked
  // here, so giving them back to the cache would be wrong; the unchanged pen count and the false
  // bound flag show that nothing was taken either.
  ASSERT_TRUE(LAYERBINDGDI(&st, seg_[1], kPageBinding, BIND_FORGET));
  EXPECT_EQ(pen(a), 0);
  EXPECT_EQ(brush(a), 0);
  EXPECT_EQ(cachedPens(), pens_) << "nothing locked";
  EXPECT_FALSE(layerBindState(kPageBinding)->bound);
  ASSERT_EQ(g_bindCalls.size(), 1u);
  // The class hears of a bind that only forgets as well, and can tell it from a taking one by the
  // flags.
  EXPECT_EQ(g_bindCalls[0].second, BIND_FORGET);
}

TEST_F(BindTest, AFailedBindLeavesNothingLocked) {
  std::vector<WORD> objs;
  // Binding runs from the end of the table: objects 4 and 3 succeed, 2 refuses, and 1 and 0 are
  // not reached. Each i gives its own colours, so no two objects share a pen that could hide a
  // lock left behind.
  for (int i = 0; i < 5; ++i)
    objs.push_back(styled({0, 0, 100, 100}, RGB(10 * i, 0, 0), RGB(0, 10 * i, 0), i == 2 ? 12 : 8));
  // The third-last object's class refuses: the last two were bound before it.
  g_refuse.push_back(view(objs[2]).id());
  CDBSTATUS st = 0;
  EXPECT_FALSE(LAYERBINDGDI(&st, seg_[1], kPageBinding, BIND_TAKE | BIND_FORGET));
  EXPECT_EQ(st, 33);
  for (WORD o : objs) {
    EXPECT_EQ(pen(o), 0);
    EXPECT_EQ(brush(o), 0);
  }
  EXPECT_EQ(cachedPens(), pens_);
  EXPECT_EQ(cachedBrushes(), brushes_);
  // The rollback releases 3 before 4, the reverse of the order they were bound in. The refusing
  // object gets no release message, since it holds nothing.
  EXPECT_EQ(g_releaseCalls, (std::vector<OBJID>{view(objs[3]).id(), view(objs[4]).id()}));
  EXPECT_FALSE(layerBindState(kPageBinding)->bound);

  // A pen that cannot be made (GDI resources low) fails the same way.
  g_refuse.clear();
  g_releaseCalls.clear();
  // With g_refuse empty the classes agree to everything, so this failure can come only from the
  // low gauge reading. TearDown removes the gauge again.
  setGdiGauge([]() -> UINT { return 1; });
  // The status still holds 33 from the first failure and would satisfy the check below without a
  // new error.
  st = 0;
  EXPECT_FALSE(LAYERBINDGDI(&st, seg_[1], kPageBinding, BIND_TAKE | BIND_FORGET));
  EXPECT_EQ(st, 33);
  EXPECT_EQ(cachedPens(), pens_);
  for (WORD o : objs) EXPECT_EQ(pen(o), 0);
}

TEST_F(BindTest, GroupsBindTheirMembersInOrder) {
  const WORD a = styled({0, 0, 10, 10}, RGB(1, 1, 1), RGB(2, 2, 2));
  const WORD b = styled({0, 0, 10, 10}, RGB(3, 3, 3), RGB(4, 4, 4));
  const WORD g = group({a, b});
  CDBSTATUS st = 0;
  // A group is walked from its first member on, so a comes before b, while a layer's table is
  // walked from its end.
  ASSERT_TRUE(OBJBINDGDI(&st, kPageBinding, at(g), BIND_TAKE));
  ASSERT_EQ(g_bindCalls.size(), 2u);
  EXPECT_EQ(g_bindCalls[0].first, view(a).id());
  EXPECT_NE(pen(b), 0);
  // A refusing second member unbinds the first again.
  OBJRELEASEGDI(at(g), kPageBinding);
  EXPECT_EQ(pen(a), 0);
  g_refuse.push_back(view(b).id());
  // Member a is bound by the time b refuses. Its empty pen slot and the cache count back at the
  // baseline show that the group undid its own partial work.
  EXPECT_FALSE(OBJBINDGDI(&st, kPageBinding, at(g), BIND_TAKE));
  EXPECT_EQ(pen(a), 0);
  EXPECT_EQ(cachedPens(), pens_);
}

TEST_F(BindTest, ABackgroundLocksItsFillBrush) {
  // A background keeps its pattern, colours and brush handle in the layer's own bytes, at the
  // BKGND offsets, and not in an object of its table.
  uint8_t* bk = seg_[0];
  bk[BKGND_PATTERN] = 255;
  ql::store32(bk + BKGND_STROKE, RGB(200, 10, 10));
  ql::store32(bk + BKGND_FILL, RGB(255, 255, 255));
  const WORD a = styled({0, 0, 10, 10}, RGB(1, 1, 1), RGB(2, 2, 2), 8, 0);
  CDBSTATUS st = 0;
  ASSERT_TRUE(LAYERBINDGDI(&st, bk, kBkgndBinding, BIND_TAKE | BIND_FORGET));
  const WORD fill = ql::load16(bk + BKGND_PATTERNHANDLE);
  EXPECT_NE(fill, 0);
  // One lock, held by the background alone: the object on it has other fill colours and so another
  // brush.
  EXPECT_EQ(brushLockCount(fill), 1);
  EXPECT_EQ(layerBindState(kBkgndBinding)->fill, fill);
  EXPECT_NE(pen(a, 0), 0);
  OBJRELEASEGDI(bk, kBkgndBinding);
  EXPECT_EQ(ql::load16(bk + BKGND_PATTERNHANDLE), 0);
  EXPECT_EQ(brushLockCount(fill), 0);
  EXPECT_EQ(pen(a, 0), 0);
  EXPECT_EQ(cachedBrushes(), brushes_);
  // Forgetting only clears the brush field.
  ql::store16(bk + BKGND_PATTERNHANDLE, 0x5555);
  // The planted 0x5555 was not locked by this bind, so the field is zeroed and no unlock is due.
  ASSERT_TRUE(LAYERBINDGDI(&st, bk, kBkgndBinding, BIND_FORGET));
  EXPECT_EQ(ql::load16(bk + BKGND_PATTERNHANDLE), 0);
}

TEST_F(BindTest, PaletteDisplaysGiveLargeBookPalettesALayerPalette) {
  // Static, so that the lambda below can read it without a capture and still convert to a plain
  // function pointer.
  static int colours = 0;
  LayerBindServices old = setLayerBindServices({nullptr, nullptr, nullptr, nullptr, [](WORD) { return colours; }, nullptr});
  const WORD a = styled({0, 0, 10, 10}, RGB(17, 99, 201), RGB(250, 3, 77), 8, 0);
  CDBSTATUS st = 0;
  struct Case {
    bool paletteDisplay;
    int bookColours;
    // A palette needs both a palette display and enough book colours: 128 colours without the
    // display give none, 20 with it give none, 64 with it give one.
    bool palette;
  } cases[] = {{false, 128, false}, {true, 20, false}, {true, 64, true}};
  for (const Case& c : cases) {
    ql::platform::gdi::SetPaletteDisplay(c.paletteDisplay);
    colours = c.bookColours;
    ASSERT_TRUE(LAYERBINDGDI(&st, seg_[0], kBkgndBinding, BIND_TAKE | BIND_FORGET));
    EXPECT_EQ(bindingPalette(kBkgndBinding) != 0, c.palette) << c.bookColours;
    OBJRELEASEGDI(seg_[0], kBkgndBinding);
    // Each round must end without a palette, or the next case could pass on one left over.
    EXPECT_EQ(bindingPalette(kBkgndBinding), 0);
  }
  // The palette holds the objects' colours; a colour change rebuilds it.
  ASSERT_TRUE(LAYERBINDGDI(&st, seg_[0], kBkgndBinding, BIND_TAKE | BIND_FORGET));
  HPALETTE p = bindingPalette(kBkgndBinding);
  EXPECT_EQ(drawingState().bindingPalette, p);
  // Looks for an exact colour among the palette's entries. Only the first n elements of the array
  // are filled, so the loop stops there.
  auto holds = [](HPALETTE pal, COLORREF c) {
    PALETTEENTRY e[256];
    UINT n = GetPaletteEntries(pal, 0, 256, e);
    for (UINT i = 0; i < n; ++i)
      if (RGB(e[i].peRed, e[i].peGreen, e[i].peBlue) == c) return true;
    return false;
  };
  EXPECT_TRUE(holds(p, RGB(17, 99, 201)));
  // Changing the colour in the object does not touch the palette already built; the rebuild below
  // picks it up. The old colour must then be gone, which shows that the palette is made anew and
  // not added to.
  view(a, 0).setDword(head::kStroke, RGB(33, 44, 55));
  g_bindCalls.clear();
  ASSERT_TRUE(IMREBUILDLAYERPALETTE(&st, seg_[0], kBkgndBinding));
  // The handle is asked for again because the rebuild may replace it, so p is not used after this
  // point.
  HPALETTE q = bindingPalette(kBkgndBinding);
  EXPECT_TRUE(holds(q, RGB(33, 44, 55)));
  EXPECT_FALSE(holds(q, RGB(17, 99, 201)));
  EXPECT_EQ(drawingState().bindingPalette, q);
  EXPECT_EQ(g_bindCalls.size(), 1u) << "the palette-relative object takes the new palette";
  OBJRELEASEGDI(seg_[0], kBkgndBinding);
  setLayerBindServices(old);
}

// A field that shows pictures draws through the palette: its pictures'
// colours (the text engine's answer) join the palette, and a rebuild tells
// it of the new one; a field without pictures hears nothing.
TEST_F(BindTest, FieldsWithPicturesGiveThePaletteTheirColoursAndTakeItsRebuild) {
  constexpr WORD kField = 10;
  constexpr COLORREF kShown = RGB(7, 77, 177);
  // SetUp hooks only types 8 and 12, so the field class gets the recording procedure here.
  boundsClass(kField);
  OBJCLASS c = *ql::store::classOf(kField);
  c.procs[OBJMODE_MESSAGE] = recordingMsg;
  ql::store::setClass(kField, c);
  static OBJID withPictures = 0;
  LayerBindServices binds{};
  binds.bookPaletteColours = [](WORD) { return 64; };
  // Writes at most max colours and returns how many it wrote. The test for a max of zero keeps it
  // from writing into a buffer without room.
  binds.contentColours = [](WORD, void* o, COLORREF* out, WORD max) -> WORD {
    if (GraphicObjectView::of(o).id() != withPictures || !max) return 0;
    out[0] = kShown;
    return 1;
  };
  LayerBindServices old = setLayerBindServices(binds);
  ql::store::LayerListServices listBefore = ql::store::layerListServices();
  // Works on a copy of the current services so that the other entries stay in force; only the
  // question about pictures is replaced.
  ql::store::LayerListServices list = listBefore;
  list.fieldHasPictures = [](void* f) { return GraphicObjectView::of(f).id() == withPictures; };
  ql::store::setLayerListServices(list);
  ql::platform::gdi::SetPaletteDisplay(true);
  const WORD pictured = shape({0, 0, 10, 10}, kField, 0), plain = shape({0, 0, 10, 10}, kField, 0);
  // The id exists only once the shape is made, and both callbacks compare with it, so it has to be
  // set before the bind asks them.
  withPictures = view(pictured, 0).id();
  CDBSTATUS st = 0;
  ASSERT_TRUE(LAYERBINDGDI(&st, seg_[0], kBkgndBinding, BIND_TAKE | BIND_FORGET));
  PALETTEENTRY e[256];
  const UINT n = GetPaletteEntries(bindingPalette(kBkgndBinding), 0, 256, e);
  bool held = false;
  for (UINT i = 0; i < n; ++i) held = held || RGB(e[i].peRed, e[i].peGreen, e[i].peBlue) == kShown;
  EXPECT_TRUE(held) << "the picture's colour is in the palette";
  g_bindCalls.clear();
  ASSERT_TRUE(IMREBUILDLAYERPALETTE(&st, seg_[0], kBkgndBinding));
  std::vector<OBJID> told;
  for (const auto& call : g_bindCalls) told.push_back(call.first);
  // Comparing whole vectors checks number and identity at once: a second message to the same field
  // would fail as well.
  EXPECT_EQ(told, std::vector<OBJID>{withPictures}) << "only the field with pictures, plain " << view(plain, 0).id();
  OBJRELEASEGDI(seg_[0], kBkgndBinding);
  ql::store::setLayerListServices(listBefore);
  setLayerBindServices(old);
}

TEST_F(BindTest, TheStoreBindsThroughItsLayerServices) {
  // Installing the binding changes the store's global services, so the earlier set is kept and put
  // back at the end.
  ql::store::LayerServices before = ql::store::layerServices();
  IMINSTALLLAYERBINDING();
  const ql::store::LayerServices& s = ql::store::layerServices();
  ASSERT_NE(s.bindGdi, nullptr);
  const WORD a = styled({0, 0, 10, 10}, RGB(1, 1, 1), RGB(2, 2, 2));
  CDBSTATUS st = 0;
  EXPECT_TRUE(s.bindGdi(&st, seg_[1], kPageBinding, 6));
  EXPECT_NE(pen(a), 0);
  // The service takes the binding first and the layer second, the other way round from
  // OBJRELEASEGDI.
  s.releaseGdi(kPageBinding, seg_[1]);
  EXPECT_EQ(pen(a), 0);
  ql::store::setLayerServices(before);
}

}  // namespace
