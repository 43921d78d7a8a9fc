// The focus code's message 0x3025 as fields take it: a field that gains the
// focus through the focus code becomes the engine's focused field (caret at
// its first visible line), keeps it through a change of state, and gives it
// up, with its selection drawn again, when the focus moves on or is cleared.
#include <cstring>

#include "render/focus.h"
#include "render/tests/layer_fixture.h"
#include "text/caret.h"
#include "text/field.h"
#include "text/fieldclass.h"
#include "text/listlines.h"
#include "text/lines.h"

using namespace layertest;

namespace {

constexpr WORD kField = 10;

class FocusModeTest : public LayerTest {
 public:
  void SetUp() override {
    LayerTest::SetUp();
    FLDREGISTERCLASSES();
    ql::render::FocusServices s;
    s.layerObject = [](WORD, int layer) -> void* { return layer ? pageSeg() : bkgndSeg(); };
    old_ = ql::render::setFocusServices(s);
    ql::text::editState() = ql::text::EditState{};
  }
  void TearDown() override {
    ql::render::resetFocusForTesting();
    ql::render::setFocusServices(old_);
    ql::text::setFocusField(nullptr);
    LayerTest::TearDown();
  }
  // A listed field with a text, border style 1, black on white.
  WORD field(RECT r, const char* text) {
    const WORD off = shape(r, kField);
    CDBSTATUS st = 0;
    OBJEXPORTMSGNEAR(&st, at(off), GOMSG_INIT, 0, 0, OBJMODE_MESSAGE);
    EXPECT_TRUE(FLDSETTEXTOF(&st, at(off), text, static_cast<WORD>(std::strlen(text)))) << int(st);
    return off;
  }
  bool focus(WORD kind, OBJARG data = 0, WORD state = 1) {
    CDBSTATUS st = 0;
    CDBSETFOCUS(&st, client_, kind, data, state);
    return st == 0;
  }
  // The header's update flags of a field's line table.
  WORD updateFlags(WORD off) {
    CDBSTATUS st = 0;
    EXPECT_TRUE(FLDSELECT(&st, at(off), FALSE));
    const WORD u = ql::text::headerWord(ql::text::lth::kUpdate);
    FLDRELEASE();
    return u;
  }
  ql::render::FocusServices old_{};
};

TEST_F(FocusModeTest, FieldsFollowTheFocusCodesModes) {
  const WORD a = field({0, 0, 3000, 1500}, "alpha beta\r\ngamma");
  const WORD b = field({0, 2000, 3000, 3500}, "delta");
  ASSERT_TRUE(focus(FOCUS_PAGEOBJECT, view(a).id()));
  EXPECT_EQ(ql::text::focusField(), at(a)) << "gained (mode 1)";
  ql::text::EditState& e = ql::text::editState();
  EXPECT_EQ(e.caret, 0);
  EXPECT_EQ(e.caretLine, 0);
  // A selection in the focused field, then the same field in another state.
  e.anchor = 0;
  e.caret = 5;
  ASSERT_TRUE(focus(FOCUS_PAGEOBJECT, view(a).id(), 2));
  EXPECT_EQ(ql::text::focusField(), at(a)) << "a new state keeps the focus (mode 2)";
  EXPECT_EQ(e.caret, 5) << "and the selection";
  // The focus moves on: the first field loses it and its selection is drawn again.
  CDBSTATUS st = 0;
  ASSERT_TRUE(FLDSELECT(&st, at(a), FALSE));
  for (WORD i = 0; i < ql::text::lth::kResetBytes; ++i) ql::text::current().lpLines[ql::text::lth::kUpdate + i] = 0;
  FLDRELEASE();
  ASSERT_TRUE(focus(FOCUS_PAGEOBJECT, view(b).id()));
  EXPECT_EQ(ql::text::focusField(), at(b));
  EXPECT_NE(updateFlags(a) & ql::text::UPD_RANGE, 0) << "the lost selection is repainted (mode 0)";
  ASSERT_TRUE(FLDSELECT(&st, at(a), FALSE));
  EXPECT_FALSE(ql::text::current().fFocus);
  FLDRELEASE();
  // Cleared: no field is focused any more.
  ASSERT_TRUE(focus(FOCUS_NONE));
  EXPECT_EQ(ql::text::focusField(), nullptr) << "a cleared focus tells the field too";
}

}  // namespace
