// The keyboard focus over a page and its background: Tab order (background
// first, groups in place, excludetab, disabled, hidden and captionless
// buttons skipped), backward order, direct requests, mnemonics, focus
// commands and the messages and notifications the focus sends.
#include <string>

#include "render/button.h"
#include "render/focus.h"
#include "render/tests/layer_fixture.h"
#include "store/propids.h"

using namespace layertest;
using namespace ql::render;

namespace {

// The tests place buttons on a page and its background, send focus requests through CDBSETFOCUS
// and check who holds the focus, what status comes back and what is notified. The helpers build on
// each other: button() makes an object and captions it with set(), and focusAfter() sends one
// request and turns the new holder into its caption, so expectations read as names. The holder and
// the service table outlive a single call, so SetUp installs a layer lookup and TearDown resets
// both.
constexpr WORD kButton = 9;
constexpr WORD kwLabel = 23, kwCheck = 10;

// The helpers are public because the case table of the last test calls set() through a FocusTest
// reference, which a derived test class may not do with a protected member.
class FocusTest : public LayerTest {
 public:
  void SetUp() override {
    LayerTest::SetUp();
    FocusServices s;
    // Layer 0 is the background and any other number the page; the first argument is ignored.
    s.layerObject = [](WORD, int layer) -> void* { return layer ? pageSeg() : bkgndSeg(); };
    old_ = setFocusServices(s);
  }
  void TearDown() override {
    // The focus is reset while the fixture's layers and services are still in place; the saved
    // services return after that.
    resetFocusForTesting();
    setFocusServices(old_);
    LayerTest::TearDown();
  }
  // A listed button with a caption on the layer.
  WORD button(const std::string& caption, int layer = 1, bool listed = true) {
    // Unlisted buttons are meant for group members, which Tab reaches through their group.
    const WORD off = listed ? shape({0, 0, 1500, 400}, kButton, layer) : record({0, 0, 1500, 400}, kButton, layer);
    CDBSTATUS st = 0;
    OBJEXPORTMSGNEAR(&st, at(off, layer), GOMSG_INIT, 0, 0, OBJMODE_MESSAGE);
    // An empty caption sends nothing, which gives the captionless button of the Tab test.
    // Otherwise the size counts the closing zero: "B1" goes out as 3 bytes.
    if (!caption.empty())
      set(off, GOPROP_CAPTION, reinterpret_cast<OBJARG>(caption.c_str()), caption.size() + 1, layer);
    return off;
  }
  void set(WORD off, WORD id, OBJARG a, OBJARG b = 0, int layer = 1) {
    CDBSTATUS st = 0;
    OBJEXPORTMSGNEAR(&st, at(off, layer), id, a, b, OBJMODE_SET);
    ql::store::setSendMode(OBJMODE_MESSAGE);
    EXPECT_EQ(int(st), 0);
  }
  // The caption of the focused object after a focus request ("" when none).
  std::string focusAfter(WORD kind, CDBSTATUS* st = nullptr, OBJARG data = 0) {
    CDBSTATUS s = 0;
    CDBSETFOCUS(st ? st : &s, client_, kind, data, 1);
    // An object without a caption also answers "", so tests that need to know that nothing has the
    // focus look at focusedObject or at the status as well.
    GraphicObjectView v = GraphicObjectView::of(focusedObject(client_));
    auto c = v.valid() ? btn::captionOf(v) : std::nullopt;
    return c ? *c : std::string();
  }
  FocusServices old_{};
};

TEST_F(FocusTest, TabGoesThroughTheBackgroundThenThePageSkippingWhatCannotTakeIt) {
  button("B1", 0);
  button("P1");
  // The five buttons from here to "Label" each fail for a different reason. They all stand between
  // P1 and the group, so the single step from P1 to G1 has to pass over them.
  const WORD excluded = button("Excluded");
  set(excluded, GOPROP_EXCLUDETAB, 1);
  const WORD disabled = button("Disabled");
  set(disabled, GOPROP_ENABLED, 0);
  const WORD hidden = button("Hidden");
  set(hidden, GOPROP_VISIBLE, 0);
  button("");  // no caption: no focus
  const WORD label = button("Label");
  set(label, GOPROP_BORDERSTYLE, kwLabel);
  const WORD m1 = button("G1", 1, false), m2 = button("G2", 1, false);
  group({m1, m2});
  button("P2");
  const std::vector<std::string> forward = {"B1", "P1", "G1", "G2", "P2"};
  // Each request starts from the holder the one before left, beginning with no focus at all, so
  // the order of these calls is part of the test.
  for (const std::string& want : forward) EXPECT_EQ(focusAfter(FOCUS_NEXT), want);
  CDBSTATUS st = 0;
  EXPECT_EQ(focusAfter(FOCUS_NEXT, &st), "P2") << "nothing after the last: the focus stays";
  EXPECT_EQ(int(st), FOCUS_ST_NOTFOUND);
  // P2 is missing here because the failed request left it focused: the first step back from it
  // lands on G2.
  const std::vector<std::string> backward = {"G2", "G1", "P1", "B1"};
  for (const std::string& want : backward) EXPECT_EQ(focusAfter(FOCUS_PREVIOUS), want);
  // The ring is drawn by the focused button only.
  EXPECT_EQ(btn::focusedButton(), focusedObject(client_));
  EXPECT_EQ(focusAfter(FOCUS_NONE), "");
  EXPECT_EQ(btn::focusedButton(), nullptr);
  EXPECT_EQ(focusAfter(FOCUS_PREVIOUS), "P2") << "from no focus backward starts at the end";
}

TEST_F(FocusTest, SearchesFromTheStartPassButtonsAndDirectRequestsTakeThem) {
  const WORD a = button("Alpha");
  button("Beta", 0);
  CDBSTATUS st = 0;
  EXPECT_EQ(focusAfter(FOCUS_FIRST, &st), "") << "kinds 1, 2 and 8 only take text objects";
  EXPECT_EQ(int(st), FOCUS_ST_NOTFOUND);
  const OBJID id = view(a).id();
  EXPECT_EQ(focusAfter(FOCUS_PAGEOBJECT, nullptr, id), "Alpha");
  st = 0;
  EXPECT_EQ(focusAfter(FOCUS_BKGNDOBJECT, &st, id), "Alpha") << "not on the background: refused, focus kept";
  EXPECT_EQ(int(st), FOCUS_ST_REFUSED);
  // A shape cannot take it.
  const WORD box = shape({0, 0, 100, 100}, 8);
  // The status still holds FOCUS_ST_REFUSED from the request above; without clearing it the next
  // check could pass on the old value.
  st = 0;
  focusAfter(FOCUS_PAGEOBJECT, &st, view(box).id());
  EXPECT_EQ(int(st), FOCUS_ST_REFUSED);
}

TEST_F(FocusTest, AMnemonicFindsItsButtonWithoutMovingTheFocus) {
  button("&Open", 0);
  const WORD next = button("&Next page");
  button("Ne&xt");
  // The focus is put on a button that none of the keys below belongs to, so a search that moved it
  // would show at the end.
  EXPECT_EQ(focusAfter(FOCUS_NEXT), "&Open");
  struct Case {
    char key;
    WORD found;
    OBJID id;
  } cases[] = {{'n', FOCUS_PAGEOBJECT, view(next).id()}, {'N', FOCUS_PAGEOBJECT, view(next).id()}, {'q', 0, 0}};
  for (const Case& c : cases) {
    // The request block carries the key in and the answer out. It is cleared for each key, so a
    // hit from the case before cannot be read as the answer for 'q'.
    BYTE req[focusreq::kSize] = {};
    req[focusreq::kKey] = static_cast<BYTE>(c.key);
    CDBSTATUS st = 0;
    CDBSETFOCUS(&st, client_, FOCUS_MNEMONIC, reinterpret_cast<OBJARG>(req), 0);
    // A hit is answered as a direct request: the kind, here FOCUS_PAGEOBJECT, and the object's id.
    // A caller can pass the two back to CDBSETFOCUS to move the focus there.
    EXPECT_EQ(ql::load16(req + focusreq::kFound), c.found) << c.key;
    EXPECT_EQ(ql::load16(req + focusreq::kButtonFound), c.found ? 1 : 0) << c.key;
    if (c.found) {
      EXPECT_EQ(ql::load32(req + focusreq::kFoundId), c.id) << c.key;
    }
  }
  GraphicObjectView v = GraphicObjectView::of(focusedObject(client_));
  EXPECT_EQ(*btn::captionOf(v), "&Open") << "the focus stays where it was";
}

TEST_F(FocusTest, FocusCommandsReachTheFocusedButton) {
  const WORD box = button("Tick");
  set(box, GOPROP_BORDERSTYLE, kwCheck);
  CDBSTATUS st = 0;
  // Nothing has the focus yet, so the command has no receiver and the status says so.
  CDBSENDFOCUS(&st, client_, 0x107E, 0, 0);
  EXPECT_EQ(int(st), FOCUS_ST_NOFOCUS);
  focusAfter(FOCUS_NEXT);
  for (WORD command : {0x107E, 0x107F}) {
    st = 0;
    // The value is read again before each command, so the test depends neither on the starting
    // state nor on what the first click left.
    const DWORD before = CDBGETFOCUSPROP(&st, client_, GOPROP_CHECKED, 0, 0);
    CDBSENDFOCUS(&st, client_, command, 0, 0);
    EXPECT_EQ(int(st), 0);
    EXPECT_NE(CDBGETFOCUSPROP(&st, client_, GOPROP_CHECKED, 0, 0), before) << "the click toggles the check";
  }
  st = 0;
  // Setting the property is absolute, unlike the clicks: the result is 1 whatever they left
  // behind.
  CDBSETFOCUSPROP(&st, client_, GOPROP_CHECKED, 1, 0);
  EXPECT_EQ(CDBGETFOCUSPROP(&st, client_, GOPROP_CHECKED, 0, 0), 1u);
  st = 0;
  CDBSENDFOCUS(&st, client_, 0x9999, 0, 0);
  EXPECT_NE(int(st), 0) << "a command the focus does not know";
  st = 0;
  CDBSETFOCUS(&st, 0x7777, FOCUS_NEXT, 0, 0);
  EXPECT_EQ(int(st), FOCUS_ST_NOINSTANCE);
}

TEST_F(FocusTest, TheShellHearsWhatHasTheFocusAndWhereTheRingIs) {
  button("One");
  const WORD two = button("Two");
  // The first button takes the focus before the hook is installed, so the counts below cover just
  // the step from One to Two.
  focusAfter(FOCUS_NEXT);
  struct Heard {
    FOCUSINFO info;
    RECT ring{};
    int infos = 0, rings = 0, emptyRings = 0;
  } heard;
  clienttest::g_act = [&](const clienttest::Note& n) -> DWORD {
    if (n.code == FOCUS_NOTIFY_INFO) {
      // The argument is a packed pointer to the sender's structure; it is copied so that it can be
      // checked after the request has returned.
      heard.info = *static_cast<const FOCUSINFO*>(PlatformPtrFromLParam(static_cast<LPARAM>(n.arg)));
      ++heard.infos;
    }
    if (n.code == FOCUS_NOTIFY_RING) {
      const RECT r = *static_cast<const RECT*>(PlatformPtrFromLParam(static_cast<LPARAM>(n.arg)));
      // A rectangle without width means that a ring is taken away; one with width is a ring to
      // draw.
      if (r.right > r.left) {
        heard.ring = r;
        ++heard.rings;
      } else {
        ++heard.emptyRings;
      }
    }
    return 0;
  };
  focusAfter(FOCUS_NEXT);
  // The hook refers to local variables of this test and must be gone before they are.
  clienttest::g_act = nullptr;
  EXPECT_EQ(heard.infos, 1);
  EXPECT_EQ(heard.info.wKind, kButton);
  EXPECT_EQ(heard.info.wLayerKind, 5) << "on the page";
  EXPECT_EQ(heard.info.idObject, view(two).id());
  EXPECT_EQ(heard.info.wState, 1);
  EXPECT_EQ(heard.rings, 1) << "the new button's ring";
  EXPECT_EQ(heard.emptyRings, 1) << "the old one's goes";
  RECT want{};
  ASSERT_TRUE(btn::buttonFocusRect(view(two), &want));
  EXPECT_EQ(heard.ring.left, want.left);
  EXPECT_EQ(heard.ring.bottom, want.bottom);
}

TEST_F(FocusTest, TheCaretGoesOutWhenItChangesAndARefreshDropsAFocusThatCannotStay) {
  const WORD one = button("One");
  // Static, because the service below captures nothing and can reach no local variable; the test
  // moves the caret by changing it.
  static RECT caret{10, 20, 11, 36};
  // Installing an empty table is the way to get the current one back. The caret service is added
  // to it and it is installed again, which keeps the fixture's layer lookup.
  FocusServices s = setFocusServices({});
  s.caretRect = [](WORD, void*, RECT* out) {
    *out = caret;
    return true;
  };
  setFocusServices(s);
  struct Heard {
    std::vector<std::pair<WORD, RECT>> carets;
    int infos = 0;
  } heard;
  clienttest::g_act = [&](const clienttest::Note& n) -> DWORD {
    // The first word is 1 while there is a caret and 0 when it goes. The rectangle is read in both
    // cases, so the notice that ends the caret must carry a pointer too.
    if (n.code == FOCUS_NOTIFY_CARET)
      heard.carets.push_back({n.w1, *static_cast<const RECT*>(PlatformPtrFromLParam(static_cast<LPARAM>(n.arg)))});
    if (n.code == FOCUS_NOTIFY_INFO) ++heard.infos;
    return 0;
  };
  focusAfter(FOCUS_NEXT);
  ASSERT_EQ(heard.carets.size(), 1u);
  EXPECT_EQ(heard.carets[0].first, 1);
  EXPECT_EQ(heard.carets[0].second.top, 20);
  FOCUSREFRESH(client_);
  EXPECT_EQ(heard.carets.size(), 1u) << "the same caret again is not sent";
  EXPECT_EQ(heard.infos, 2) << "the focus is told again";
  caret.top = 40;
  FOCUSREFRESH(client_);
  ASSERT_EQ(heard.carets.size(), 2u);
  EXPECT_EQ(heard.carets[1].second.top, 40);
  // Disabled behind the focus's back: a refresh ends the focus, the caret goes.
  at(one)[btn::kFlags] &= static_cast<BYTE>(~btn::kEnabled);
  FOCUSREFRESH(client_);
  EXPECT_EQ(focusedObject(client_), nullptr);
  ASSERT_EQ(heard.carets.size(), 3u);
  EXPECT_EQ(heard.carets[2].first, 0);
  clienttest::g_act = nullptr;
}

TEST_F(FocusTest, AButtonThatIsDisabledHiddenOrDestroyedLosesTheFocus) {
  struct Case {
    const char* name;
    void (*lose)(FocusTest& t, WORD off);
  } cases[] = {
      {"disabled", [](FocusTest& t, WORD off) { t.set(off, GOPROP_ENABLED, 0); }},
      {"hidden", [](FocusTest& t, WORD off) { t.set(off, GOPROP_VISIBLE, 0); }},
      {"destroyed",
       [](FocusTest& t, WORD off) {
         CDBSTATUS st = 0;
         OBJEXPORTMSGNEAR(&st, t.at(off), GOMSG_DESTROY, 0, 0, OBJMODE_MESSAGE);
       }},
  };
  // Each case adds a new button beside those that already lost the focus, so it is requested by id
  // instead of reached by Tab.
  for (const Case& c : cases) {
    const WORD off = button(c.name);
    focusAfter(FOCUS_PAGEOBJECT, nullptr, view(off).id());
    // Without this check the null tests below would also pass for a button that never had the
    // focus.
    ASSERT_EQ(focusedObject(client_), at(off)) << c.name;
    c.lose(*this, off);
    EXPECT_EQ(focusedObject(client_), nullptr) << c.name;
    EXPECT_EQ(btn::focusedButton(), nullptr) << c.name;
  }
}

}  // namespace
