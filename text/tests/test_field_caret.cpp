// The caret the focus code tells the shell (notification 43) for a focused
// field comes from the text engine: inside the field's text, in client
// pixels, and gone when the focus goes.
#include <cstring>
#include <vector>

#include "platform/user.h"
#include "ql30utl/units.h"
#include "render/create.h"
#include "render/focus.h"
#include "render/tests/shown_book_fixture.h"
#include "store/members.h"
#include "store/propids.h"
#include "text/field.h"

using namespace ql::render;

namespace {

constexpr WORD kField = 10;

std::vector<std::pair<WORD, RECT>>& carets() {
  static std::vector<std::pair<WORD, RECT>> c;
  return c;
}
DWORD listen(WORD code, WORD w1, WORD, CDBNOTIFYPARAM* p) {
  if (code == FOCUS_NOTIFY_CARET && p)
    carets().push_back({w1, *static_cast<const RECT*>(PlatformPtrFromLParam(static_cast<LPARAM>(p->dwArg)))});
  return 0;
}

class FieldCaretTest : public shownbook::ShownBookTest {
 protected:
  void SetUp() override {
    ShownBookTest::SetUp();
    // The text engine's hook, whatever another test left in its place.
    FocusServices s = setFocusServices({});
    s.caretRect = nullptr;
    setFocusServices(s);
    ql::text::installHooks();
    carets().clear();
    shownbook::notified() = listen;
  }
};

TEST_F(FieldCaretTest, AFocusedFieldShowsItsCaretInsideItsText) {
  CDBSTATUS st = 0;
  const RECT bounds{600, 600, 4800, 1800};
  const WORD off = GRAPHICCREATE(&st, page_, kField, &bounds);
  ASSERT_NE(off, 0) << int(st);
  uint8_t* field = ql::store::segmentBase(page_) + off;
  const char* t = "Hello";
  OBJEXPORTMSGNEAR(&st, field, GOPROP_TEXT, reinterpret_cast<OBJARG>(t), 6, OBJMODE_SET);
  ql::store::setSendMode(OBJMODE_MESSAGE);
  ASSERT_EQ(st, 0);
  CDBSETFOCUS(&st, client_, FOCUS_PAGEOBJECT, static_cast<OBJARG>(GraphicObjectView::of(field).id()), 0);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(focusedObject(client_), field);
  ASSERT_FALSE(carets().empty());
  const auto [shown, r] = carets().back();
  EXPECT_EQ(shown, 1);
  EXPECT_GE(r.left, PXTTOCXT(600));
  EXPECT_LE(r.right, PXTTOCXT(4800));
  EXPECT_GE(r.top, PYTTOCYT(600));
  EXPECT_LE(r.bottom, PYTTOCYT(1800));
  EXPECT_GT(r.bottom, r.top);
  EXPECT_GT(r.right, r.left);
  CDBSETFOCUS(&st, client_, FOCUS_NONE, 0, 0);
  ASSERT_FALSE(carets().empty());
  EXPECT_EQ(carets().back().first, 0) << "no caret once the focus went";
}

}  // namespace
