// The selecting commands of scripts that name no single object, on the
// page of a started reader: select all, by type, inside a rectangle, and
// extend select with one object or a list.
#include "reader/tests/editing_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "script/evaluate.h"

namespace {

using editingtest::EditingTest;
using ql::render::GraphicObjectView;

constexpr WORD kEllipse = 12;

class SelectAllTest : public EditingTest {
 protected:
  bool run(const std::string& text) {
    const bool ok = PLEXECUTETEXT(text.c_str(), 0, main()->vPage) != FALSE;
    pump();
    return ok;
  }
  std::vector<WORD> selection() {
    std::vector<WORD> s = ql::render::selectionOf(instance_);
    std::sort(s.begin(), s.end());
    return s;
  }
  // The script's designator of the rectangle at this offset: `rectangle id N`.
  std::string byId(WORD off) {
    return "rectangle id " + std::to_string(GraphicObjectView::of(base() + off).id());
  }
  static std::vector<WORD> sorted(std::vector<WORD> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
};

TEST_F(SelectAllTest, TheAllFormsReplaceTheSelection) {
  const WORD a = rectangle(10, 10, 40, 40), b = rectangle(100, 10, 140, 40), e = object(kEllipse, 10, 100, 60, 140);
  // Corners in page units, given either way round; only what lies wholly inside.
  const auto corner = [](int x, int y) { return std::to_string(CXTTOPXT(SHORT(x))) + "," + std::to_string(CYTTOPYT(SHORT(y))); };
  struct Case {
    std::string text;
    std::vector<WORD> selected;
  };
  const Case cases[] = {
      {"select all", sorted({a, b, e})},
      {"select all ellipse", {e}},
      {"select all rectangle", sorted({a, b})},
      {"select all from " + corner(0, 0) + " to " + corner(70, 150), sorted({a, e})},
      {"select all from " + corner(150, 50) + " to " + corner(90, 0), {b}},
      {"select all from " + corner(0, 0) + " to " + corner(30, 30), {}},
  };
  for (const Case& c : cases) {
    select(SEL_ADD, b);  // something selected before: each form starts afresh
    ASSERT_TRUE(run(c.text)) << c.text;
    EXPECT_EQ(selection(), c.selected) << c.text;
  }
}

TEST_F(SelectAllTest, ExtendSelectAddsOneObjectOrAList) {
  const WORD a = rectangle(10, 10, 40, 40), b = rectangle(100, 10, 140, 40), c = rectangle(10, 100, 40, 140);
  select(SEL_ADD, a);
  ASSERT_TRUE(run("extend select " + byId(b)));
  EXPECT_EQ(selection(), sorted({a, b}));
  select(SEL_NONE);
  ASSERT_TRUE(run("extend select " + byId(a) + ", " + byId(c)));
  EXPECT_EQ(selection(), sorted({a, c}));
  // Selecting what is selected keeps it once.
  ASSERT_TRUE(run("extend select " + byId(a)));
  EXPECT_EQ(selection(), sorted({a, c}));
}

TEST_F(SelectAllTest, ExtendSelectRefusesWhatIsNoObjectOfTheView) {
  const WORD a = rectangle(10, 10, 40, 40), b = rectangle(100, 10, 140, 40);
  const WORD hidden = rectangle(200, 10, 240, 40);
  ASSERT_TRUE(run("set visible of " + byId(hidden) + " to false"));
  const std::string bad[] = {
      "extend select 12",                          // no object
      "extend select this page",                   // no graphic object
      "extend select " + byId(b) + ", 12",         // one good, one not: nothing changes
      "extend select " + byId(b) + ", " + byId(hidden),  // a hidden one: refused, b does not join
  };
  for (const std::string& text : bad) {
    select(SEL_NONE);
    select(SEL_ADD, a);
    EXPECT_FALSE(run(text)) << text;
    PLERRRESET();
    EXPECT_EQ(selection(), std::vector<WORD>{a}) << text;
  }
  EXPECT_GT(countLog("Un objet masqu"), 0) << wholeLog();
  // Once the window shows the other page, the first page's objects are in no window.
  const std::string onFirst = byId(b) + " of page 1";
  ASSERT_TRUE(run("go to page 2"));
  EXPECT_FALSE(run("extend select " + onFirst));
  EXPECT_GT(countLog("Cet objet ne se trouve pas dans la page"), 0);
  PLERRRESET();
  EXPECT_TRUE(ql::render::selectionOf(instance_).empty());
}

}  // namespace
