// Notices around a message: the objects of the page and background whose
// scripts hold a notifybefore or notifyafter handler of the message run it
// before and after the message's own handler, through the forwarding loop.
#include "send_fixture.h"
#include "script/forwarding.h"
#include "store/members.h"
#include "store/pagelist.h"
#include "script/shell_hooks.h"
#include "store/propids.h"

namespace {

using sendtest::Sends;

constexpr const char* kLogScript =
    "to get trail\n  system trail\n  return trail\nend\n"
    "to handle clearLog\n  system trail\n  trail = empty\nend\n";

class Forwarding : public Sends {
 protected:
  // A button on the page with its script.
  DWORD button(const char* name, const std::string& text, RECT at) {
    BYTE* object = nullptr;
    const DWORD ref = sendtest::makeGraphic(page(), OBJTYPE_BUTTON, at, name, &object);
    script(object, text);
    return ref;
  }
  std::string log() { return text(send("trail", PLSEND_GET, {}, bookRef_)); }
  static std::string noting(const char* when, const char* who) {
    return std::string(when) + " ping a\n  system trail\n  trail = trail & \"" + who + "-" + when +
           " \" & a & \";\"\nend\n";
  }
};

TEST_F(Forwarding, NoticesRunBeforeAndAfterTheHandlerWithItsArguments) {
  script(book(), kLogScript);
  button("one", noting("notifybefore", "one") + noting("notifyafter", "one"), {100, 100, 600, 400});
  button("two", noting("notifyafter", "two"), {100, 500, 600, 800});
  script(page(), "to handle ping a\n  system trail\n  trail = trail & \"page \" & a & \";\"\nend\n"
                 "to handle start\n  ping 7\nend\n");
  // From native code, and from a handler's send instruction: the same order.
  send("ping", PLSEND_MESSAGE, {number(5)}, pageRef_);
  EXPECT_EQ(log(), "one-notifybefore 5;page 5;one-notifyafter 5;two-notifyafter 5;");
  send("clearLog", PLSEND_MESSAGE, {}, bookRef_);
  send("start", PLSEND_MESSAGE, {}, pageRef_);
  EXPECT_EQ(log(), "one-notifybefore 7;page 7;one-notifyafter 7;two-notifyafter 7;");
  EXPECT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode << " " << reports[0].message;
  EXPECT_EQ(ql::script::forwardingContexts(), 0u);
  EXPECT_EQ(ql::script::executorLevel(), 0);
}

TEST_F(Forwarding, TheHandlerAboveAndAFailingNoticeStillRun) {
  // The handler lies in the book; the first notice fails, the rest go on.
  script(book(), std::string(kLogScript) + "to handle ping a\n  system trail\n  trail = trail & \"book;\"\nend\n");
  button("one", "notifybefore ping a\n  nosuchthing\nend\n", {100, 100, 600, 400});
  button("two", noting("notifyafter", "two"), {100, 500, 600, 800});
  send("ping", PLSEND_MESSAGE, {number(1)}, pageRef_);
  EXPECT_EQ(log(), "book;two-notifyafter 1;");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, 8029);  // the failing notice, reported
  EXPECT_EQ(ql::script::forwardingContexts(), 0u);
}

TEST_F(Forwarding, WithoutNoticesOrHandlerNothingChanges) {
  script(book(), kLogScript);
  // A notice handler of another message, and a get handler of this one: no notices.
  button("one", "notifybefore other\n  beep 1\nend\nto get ping\n  system trail\n  trail = \"get\"\n  return 1\nend\n",
         {100, 100, 600, 400});
  script(page(), "to handle ping a\n  system trail\n  trail = trail & \"page;\"\nend\n");
  send("ping", PLSEND_MESSAGE, {number(1)}, pageRef_);
  EXPECT_EQ(log(), "page;");
  // A message nobody handles is the same error with notices as without.
  button("two", noting("notifybefore", "two"), {100, 500, 600, 800});
  reports.clear();
  send("pong", PLSEND_MESSAGE, {}, pageRef_);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, 8029);
  EXPECT_EQ(ql::script::forwardingContexts(), 0u);
}

}  // namespace

namespace {

// The page the shell says a viewer shows (its `currentpage`).
DWORD g_shownPage = 0;
BOOL viewerCurrentPage(PLCONTEXT*, CDBSTATUS*, DWORD ref, WORD id, OBJARG, OBJARG, DWORD* result) {
  CDBSTATUS st = 0;
  CDBVALUEDESC d{};
  if (id != GOPROP_CURRENTPAGE || !CDBQUERYVALUE(&st, ref, &d) || ql::load16(d.bytes) != 38) return FALSE;
  *result = CDBREFVALUE(g_shownPage);
  return TRUE;
}

TEST_F(Forwarding, AViewerTargetStandsForThePageItShows) {
  script(book(), kLogScript);
  const DWORD one = button("one", noting("notifybefore", "one"), {100, 100, 600, 400});
  CDBSTATUS st = 0;
  // The book's main viewer, as the shell names it.
  const OBJID viewerId = ql::load32(book() + BOOK_VIEWER);
  ASSERT_NE(viewerId, 0u);
  const DWORD viewer = CDBCREATEVIEWERREF(&st, LOWORD(bookRef_), CDBFIND_BYHANDLE, static_cast<OBJARG>(LOWORD(viewerId)));
  ASSERT_NE(viewer, CDBREF_NULL) << int(st);
  g_shownPage = pageRef_;
  ql::script::ObjectPropertyHooks hooks;
  hooks.get = viewerCurrentPage;
  ql::script::setObjectPropertyHooks(hooks);
  // What the store gathers for a search that climbs a page: here the button's notice.
  const DWORD id = static_cast<DWORD>(CDBGETVALUE(&st, one, GOPROP_IDNUMBER, 0, 0));
  HGLOBAL list = GlobalAlloc(GMEM_MOVEABLE, 2 + 8);
  BYTE* p = static_cast<BYTE*>(GlobalLock(list));
  ql::store16(p, 1);
  ql::store32(p + 2, id);
  ql::store16(p + 6, OBJTYPE_BUTTON);
  p[8] = PLSEND_NOTIFYBEFORE;
  p[9] = 5;  // on the page
  GlobalUnlock(list);
  const ql::script::SendResult r = ql::script::PLSETUPCHAIN(
      &ctx, ql::script::SendResult{}, static_cast<DWORD>(list), "ping", viewer);
  ASSERT_EQ(r.how, ql::script::Found::Script) << "the forwarding loop runs";
  VALUE arg = number(3);
  ql::script::runFound(&ctx, nullptr, r, "ping", PLSEND_MESSAGE, 1, &arg, viewer);
  EXPECT_EQ(log(), "one-notifybefore 3;") << "the notice of the page the viewer shows";
  EXPECT_EQ(ql::script::forwardingContexts(), 0u);
  ql::script::setObjectPropertyHooks({});
  CDBDEREFVALUE(viewer);
}

}  // namespace
