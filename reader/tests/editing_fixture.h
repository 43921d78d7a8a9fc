// A reader showing a two-page book on the headless display, with helpers
// to draw green rectangles on its page, send selection commands to its
// instance and read objects' bytes and the screen's pixels.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "reader/tests/reader_fixture.h"

#include "ql30utl/units.h"
#include "reader/editing.h"
#include "render/create.h"
#include "render/gobject.h"
#include "render/propids.h"
#include "render/select.h"
#include "render/select_internal.h"
#include "store/members.h"
#include "store/propids.h"

namespace editingtest {

using ql::render::GraphicObjectView;

constexpr DWORD kWhite = 0xFFFFFF, kGreen = 0x00FF00;
constexpr WORD kRect = 8, kPatternFill = 254;

class EditingTest : public readertest::ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    const std::string script = pageScript();
    ASSERT_TRUE(start(script.empty() ? makeBook("edit.qln", 2) : makeBook("edit.qln", 2, {{1, script}})));
    pump();
    instance_ = static_cast<WORD>(main()->hClient);
    ASSERT_NE(THREADCURRENTLAYER(instance_), nullptr);
  }
  // The first page's script (none by default).
  virtual std::string pageScript() const { return {}; }
  void* layer() { return THREADCURRENTLAYER(instance_); }
  BYTE* base() { return ql::store::segmentBase(layer()); }
  // A new object of a type at pixel bounds (not drawn yet).
  WORD object(WORD type, int l, int t, int r, int b) {
    CDBSTATUS st = 0;
    RECT bounds{CXTTOPXT(static_cast<SHORT>(l)), CYTTOPYT(static_cast<SHORT>(t)), CXTTOPXT(static_cast<SHORT>(r)),
                CYTTOPYT(static_cast<SHORT>(b))};
    const WORD off = GRAPHICCREATE(&st, layer(), type, &bounds);
    EXPECT_NE(off, 0) << int(st);
    return off;
  }
  // A green rectangle at pixel bounds, drawn.
  WORD rectangle(int l, int t, int r, int b) {
    CDBSTATUS st = 0;
    const WORD off = object(kRect, l, t, r, b);
    set(off, GOPROP_FILLCOLOR, kGreen);
    set(off, GOPROP_PATTERN, kPatternFill);
    CDBSYNCSCREENS(&st, instance_);
    pump();
    return off;
  }
  void set(WORD off, WORD property, OBJARG value) {
    CDBSTATUS st = 0;
    OBJEXPORTMSGNEAR(&st, base() + off, property, value, 0, OBJMODE_SET);
    ql::store::setSendMode(OBJMODE_MESSAGE);
    EXPECT_EQ(st, 0);
  }
  DWORD select(WORD command, DWORD flags = 0, DWORD arg = 0) {
    CDBSTATUS st = 0;
    const DWORD r = CDBSENDSELECT(&st, instance_, command, flags, arg);
    EXPECT_EQ(st, 0) << std::hex << command;
    pump();
    return r;
  }
  bool edit(WORD command) {
    const BOOL ok = READEREDITCOMMAND(main(), command);
    pump();
    return ok != FALSE;
  }
  std::vector<BYTE> bytes(WORD off) {
    GraphicObjectView v = GraphicObjectView::of(base() + off);
    return std::vector<BYTE>(v.data(), v.data() + v.room());
  }
  bool listed(WORD off) {
    const std::vector<WORD> o = ql::render::sel::drawingOrder(layer());
    return std::find(o.begin(), o.end(), off) != o.end();
  }
  static DWORD screenAt(int x, int y) {
    POINT o{0, 0};
    ClientToScreen(main()->hwndClient, &o);
    return PlatformScreenPixel(o.x + x, o.y + y) & 0xFFFFFF;
  }
  WORD instance_ = 0;
};

}  // namespace editingtest
