// Notifications to instances: the current client saved and restored around
// every call-out, the codes the store handles itself, and who is told.
#include "client_fixture.h"
#include "memory/alloc_retry.h"
#include "values/heap.h"

using namespace clienttest;

namespace {

// Filled by the two client services that SetUp installs and emptied there for each test, so a test
// reads only its own calls.
std::vector<WORD> g_selected;
int g_syncs = 0;
void selectLayerContext(WORD l) { g_selected.push_back(l); }
void syncScreens() { ++g_syncs; }

// Holds two instances whose numbers differ throughout: a has book file 9 and layers 31 and 32, b
// has book file 10 and layers 41 and 42. A context left on the wrong client therefore shows up in
// any of its fields.
class Notify : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    // The current services are read, two members replaced and the whole set stored again, so the
    // members a test does not care about keep their values.
    ql::store::ClientServices s = ql::store::clientServices();
    s.selectLayerContext = selectLayerContext;
    s.syncScreens = syncScreens;
    ql::store::setClientServices(s);
    g_selected.clear();
    g_syncs = 0;
    start();
    a = newInstance();
    b = newInstance();
    giveBook(a, 5, 9);
    viewPage(ownState(a), 31, 32);
    giveBook(b, 6, 10);
    viewPage(ownState(b), 41, 42);
    wa = makeWindow();
    wb = makeWindow();
    CDBSTATUS st = 0;
    ASSERT_TRUE(CDBREGISTERINSTWINDOW(&st, a, wa, 0x04000000));
    ASSERT_TRUE(CDBREGISTERINSTWINDOW(&st, b, wb, 0x04000000));
  }
  void TearDown() override {
    // Some tests destroy wa or wb themselves, so each handle is tested before it is destroyed
    // here.
    for (HWND w : {wa, wb})
      if (IsWindow(w)) DestroyWindow(w);
    ClientTest::TearDown();
  }
  void selectA() {
    CDBSTATUS st = 0;
    ASSERT_TRUE(CDBSELECTCLIENT(&st, a, 1));
  }
  CDBHANDLE a = 0, b = 0;
  HWND wa = 0, wb = 0;
};

TEST_F(Notify, EverySenderGivesTheCurrentClientBackAfterAProcedureReentersForAnother) {
  const WORD own = ownState(a);
  const CDBHANDLE inst = a;
  const struct {
    const char* what;
    std::function<void()> send;
  } senders[] = {
      {"CDBNOTIFYINSTANCE", [&] { CDBNOTIFYINSTANCE(inst, 40, 0, 0, 0); }},
      {"CDBNOTIFYBOOK", [&] { CDBNOTIFYBOOK(own, 40, 0, 0, 0); }},
      {"CDBNOTIFYBOOK of the current book", [] { CDBNOTIFYBOOK(0, 40, 0, 0, 0); }},
      {"CDBNOTIFYCURBOOK", [] { CDBNOTIFYCURBOOK(40, 0, 0, 0); }},
      {"CDBCALLNOTIFYPROC", [&] { CDBCALLNOTIFYPROC(own, 40, 0, 0, 0); }},
  };
  for (const auto& s : senders) {
    SCOPED_TRACE(s.what);
    selectA();
    // A copy is needed: context() gives access to the live context, which the procedure changes
    // when it asks for b's status.
    const CDBCONTEXT before = ql::store::context();
    int calls = 0;
    g_act = [&](const Note&) {
      ++calls;
      EXPECT_EQ(g_layers[31].uses, 1) << "the current layer is held during the call";
      CDBSTATUS st = 0;
      EXPECT_EQ(CDBCLIENTSTATUS(&st, b), CDBBOOK_OPEN | CDBVIEW_PAGE);
      EXPECT_EQ(ql::store::context().hBookFile, 10);
      EXPECT_EQ(ql::store::context().hLayer, 41);
      return DWORD{0};
    };
    s.send();
    // Only a has book file 9, so the senders that address a whole book also make a single call.
    EXPECT_EQ(calls, 1);
    const CDBCONTEXT& x = ql::store::context();
    EXPECT_EQ(x.hInstance, before.hInstance);
    EXPECT_EQ(x.hClientState, before.hClientState);
    EXPECT_EQ(x.fIsInstance, 1);
    EXPECT_EQ(x.hBookFile, 9);
    EXPECT_EQ(x.hLayer, 31);
    EXPECT_EQ(x.lpPage, before.lpPage);
    EXPECT_EQ(x.lpBkgnd, before.lpBkgnd);
    EXPECT_EQ(x.lpBook, before.lpBook);
    EXPECT_EQ(g_layers[31].uses, 0);
  }
}

// Reloading needs two things together: the context changed during the call, and layer 31 still has
// another holder afterwards. The three rounds have the change alone, then both, then the holder
// alone, and only the second one adds a load.
TEST_F(Notify, TheLayerIsLoadedAgainOnlyWhenOthersStillUseIt) {
  g_act = [&](const Note&) {
    CDBSTATUS st = 0;
    CDBCLIENTSTATUS(&st, b);
    return DWORD{0};
  };
  selectA();
  int loads = g_layers[31].loads;
  CDBNOTIFYINSTANCE(a, 40, 0, 0, 0);
  EXPECT_EQ(g_layers[31].loads, loads);
  EXPECT_TRUE(g_selected.empty());
  g_layers[31].uses = 1;  // another holder
  CDBNOTIFYINSTANCE(a, 40, 0, 0, 0);
  EXPECT_EQ(g_layers[31].loads, loads + 1);
  EXPECT_EQ(g_selected, std::vector<WORD>{31});
  EXPECT_EQ(g_layers[31].uses, 1);
  // Without a change of context nothing is loaded.
  g_act = nullptr;
  CDBNOTIFYINSTANCE(a, 40, 0, 0, 0);
  EXPECT_EQ(g_layers[31].loads, loads + 1);
}

TEST_F(Notify, AnInstanceDestroyedDuringTheCallLeavesAClearContext) {
  selectA();
  // The procedure destroys the very instance whose context the sender has set aside. There is
  // nothing to go back to, so the sender must end with zero fields instead of a's old handles, and
  // still return its use of layer 31.
  g_act = [&](const Note&) {
    CDBSTATUS st = 0;
    ql::store::setClientBook(ownState(a), 0, CDBBOOK_NONE);
    EXPECT_TRUE(CDBDESTROYINSTANCE(&st, a)) << int(st);
    return DWORD{0};
  };
  CDBNOTIFYINSTANCE(a, 40, 0, 0, 0);
  const CDBCONTEXT& x = ql::store::context();
  EXPECT_EQ(x.hInstance, 0);
  EXPECT_EQ(x.hLayer, 0);
  EXPECT_EQ(x.hBookFile, 0);
  EXPECT_EQ(x.lpPage, nullptr);
  EXPECT_EQ(g_layers[31].uses, 0) << "the held layer use is given back";
}

// Code 66 gives the focus to the window in the second word. Only the low word of the argument asks
// for the update, so 0x10000 counts as 0, and the instance's CDBDISP_NOUPDATE bit overrides a
// request.
TEST_F(Notify, FocusChangeUpdatesTheWindowFirstOnlyWhenAskedAndAllowed) {
  const struct {
    const char* what;
    DWORD arg;
    bool noUpdate;
    int paints;
  } rows[] = {
      {"argument 1", 1, false, 1},
      {"argument 0", 0, false, 0},
      {"high word only", 0x10000, false, 0},
      {"updates turned off", 1, true, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // Any paint still owed is done first, then exactly one is made pending and the counter
    // cleared. The count afterwards can then only come from the notification.
    SetFocus(0);
    UpdateWindow(wa);
    InvalidateRect(wa, nullptr, TRUE);
    g_paints = 0;
    g_notes.clear();
    BYTE& fb = ql::store::instanceOf(a)->fbDisplay;
    fb = static_cast<BYTE>(r.noUpdate ? fb | CDBDISP_NOUPDATE : fb & ~CDBDISP_NOUPDATE);
    EXPECT_EQ(CDBNOTIFYINSTANCE(a, 66, 0, wb, r.arg), 0u);
    EXPECT_EQ(g_paints, r.paints);
    EXPECT_EQ(GetFocus(), wb);
    EXPECT_TRUE(g_notes.empty()) << "the store handles it alone";
  }
}

TEST_F(Notify, DestroyingAWindowIsNotPassedOn) {
  EXPECT_EQ(CDBNOTIFYINSTANCE(a, 67, 0, wb, 0), 0u);
  EXPECT_FALSE(IsWindow(wb));
  EXPECT_TRUE(g_notes.empty());
  // The direct call does not handle the code itself.
  CDBCALLNOTIFYPROC(ownState(a), 67, 0, wa, 0);
  EXPECT_TRUE(IsWindow(wa));
  ASSERT_EQ(g_notes.size(), 1u);
  EXPECT_EQ(g_notes[0].code, 67);
}

TEST_F(Notify, AnObjectEventGoesWithAReferenceThatIsReleasedAfterwards) {
  BYTE object[8] = {};
  BYTE event[6] = {};
  // The event is a word, here 212, followed by four bytes for a reference. The sender fills those
  // at event + 2 before the call and hands the leading word to the procedure as w2.
  ql::store16(event, 212);
  LPARAM obj = PlatformLParamFromPtr(object);
  LPARAM ev = PlatformLParamFromPtr(event);
  DWORD seenRef = 0;
  g_act = [&](const Note&) {
    seenRef = ql::load32(event + 2);
    return DWORD{7};
  };
  EXPECT_EQ(CDBNOTIFYINSTANCE(a, 80, HIWORD(obj), LOWORD(obj), static_cast<DWORD>(ev)), 7u);
  ASSERT_EQ(g_notes.size(), 1u);
  EXPECT_EQ(g_notes[0].code, 80);
  EXPECT_EQ(g_notes[0].w1, 0);
  EXPECT_EQ(g_notes[0].w2, 212);
  EXPECT_EQ(g_notes[0].arg, static_cast<DWORD>(ev));
  EXPECT_EQ(g_notes[0].hwnd, wa);
  ASSERT_NE(seenRef, 0u);
  // Exactly one release is expected, and of the same reference the procedure saw.
  EXPECT_EQ(g_derefs, std::vector<DWORD>{seenRef});

  // Each way of dropping the event must also leave nothing to release. The rows that set a flag
  // clear it again before returning, or the later rows would be dropped for the wrong reason.
  const struct {
    const char* what;
    std::function<DWORD()> send;
  } dropped[] = {
      {"objects muted", [&] {
         ql::store::instanceOf(a)->fNoObjectNotify = 1;
         DWORD r = CDBNOTIFYINSTANCE(a, 80, HIWORD(obj), LOWORD(obj), static_cast<DWORD>(ev));
         ql::store::instanceOf(a)->fNoObjectNotify = 0;
         return r;
       }},
      {"no reference", [&] {
         g_refFails = true;
         DWORD r = CDBNOTIFYINSTANCE(a, 80, HIWORD(obj), LOWORD(obj), static_cast<DWORD>(ev));
         g_refFails = false;
         return r;
       }},
      {"instance 0", [&] { return CDBDONOTIFY(0, 80, HIWORD(obj), LOWORD(obj), static_cast<DWORD>(ev)); }},
      {"no object", [&] { return CDBNOTIFYINSTANCE(a, 80, 0, 0, static_cast<DWORD>(ev)); }},
  };
  for (const auto& d : dropped) {
    g_notes.clear();
    g_derefs.clear();
    EXPECT_EQ(d.send(), 0u) << d.what;
    EXPECT_TRUE(g_notes.empty()) << d.what;
    EXPECT_TRUE(g_derefs.empty()) << d.what;
  }
  PlatformReleaseLParam(obj);
  PlatformReleaseLParam(ev);
}

TEST_F(Notify, OtherCodesReachTheProcedureWithTheirWordsArgumentAndWindow) {
  // The answer is wider than 16 bits, so a result cut to a word would come back as 0x2345.
  g_act = [](const Note&) { return DWORD{0x12345}; };
  EXPECT_EQ(CDBNOTIFYINSTANCE(b, 47, 3, 4, 0xABCD0002), 0x12345u);
  ASSERT_EQ(g_notes.size(), 1u);
  EXPECT_EQ(g_notes[0].code, 47);
  EXPECT_EQ(g_notes[0].w1, 3);
  EXPECT_EQ(g_notes[0].w2, 4);
  EXPECT_EQ(g_notes[0].arg, 0xABCD0002u);
  EXPECT_EQ(g_notes[0].hwnd, wb);
  // The reader answers 1 for an instance whose window is gone.
  DestroyWindow(wb);
  g_notes.clear();
  EXPECT_EQ(CDBNOTIFYINSTANCE(b, 47, 3, 4, 0), 1u);
  EXPECT_TRUE(g_notes.empty());
}

// The kind travels in the second word. 2 and 3 lie on either side of the limit, and every kind,
// repainted or not, must still arrive once with its argument.
TEST_F(Notify, AResourceChangeOfKindsZeroToTwoRepaintsBeforeItIsPassedOn) {
  for (WORD kind : {0, 1, 2, 3, 14}) {
    SCOPED_TRACE(kind);
    g_syncs = 0;
    g_notes.clear();
    CDBNOTIFYINSTANCE(a, 55, 0, kind, 77);
    EXPECT_EQ(g_syncs, kind <= 2 ? 1 : 0);
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0].w2, kind);
    EXPECT_EQ(g_notes[0].arg, 77u);
  }
}

// Instances are matched by book file, not by book entry: a uses entry 5 and c entry 15, but both
// have file 9, so both are told. A client word of 0 stands for the current book.
TEST_F(Notify, BookNotificationsReachTheInstancesOfThatBookInTableOrder) {
  CDBHANDLE c = newInstance();
  HWND wc = makeWindow();
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBREGISTERINSTWINDOW(&st, c, wc, 0x04000000));
  // c opens a's book file through another entry of the same file.
  giveBook(c, 15, 9);
  auto windows = [] {
    std::vector<HWND> w;
    for (const Note& n : g_notes) w.push_back(n.hwnd);
    return w;
  };
  CDBNOTIFYBOOK(ownState(a), 52, 0, 1, 1);
  EXPECT_EQ(windows(), (std::vector<HWND>{wa, wc}));
  g_notes.clear();
  ASSERT_TRUE(CDBSELECTCLIENT(&st, b, 1));
  CDBNOTIFYBOOK(0, 52, 0, 1, 1);
  EXPECT_EQ(windows(), (std::vector<HWND>{wb}));
  g_notes.clear();
  CDBNOTIFYCURBOOK(65, 0, 0, 0);
  EXPECT_EQ(windows(), (std::vector<HWND>{wb}));
  // A thread without a book tells nobody.
  g_notes.clear();
  CDBHANDLE t = CDBCREATETHREAD(&st, a);
  // The senders take the client state word, which is the thread's handle with bit 0 cleared.
  CDBNOTIFYBOOK(static_cast<WORD>(t & ~1), 52, 0, 1, 1);
  EXPECT_TRUE(g_notes.empty());
  // TearDown knows only wa and wb, so this window is destroyed here.
  DestroyWindow(wc);
}

TEST_F(Notify, ViewerNotificationsReachTheInstancesShowingThatObject) {
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBREGISTERINSTWINDOW(&st, a, wa, 0x70000010));
  ASSERT_TRUE(CDBREGISTERINSTWINDOW(&st, b, wb, 0x70000011));  // an odd offset word: skipped
  // Both windows map to the same object, so b is left out only because of its odd offset word
  // 0x0011.
  g_viewerIds[0x70000010] = 0x00030008;
  g_viewerIds[0x70000011] = 0x00030008;
  CDBNOTIFYVIEWERS(0x00030008, 74, 0, 3, 5);
  ASSERT_EQ(g_notes.size(), 1u);
  EXPECT_EQ(g_notes[0].hwnd, wa);
  EXPECT_EQ(g_notes[0].w2, 3);
  g_notes.clear();
  CDBNOTIFYVIEWERS(0x00030009, 74, 0, 3, 5);
  EXPECT_TRUE(g_notes.empty());
}

TEST_F(Notify, LayersShownByAnInstanceAreKnown) {
  EXPECT_TRUE(CDBISLAYERSHOWN(31));
  EXPECT_TRUE(CDBISLAYERSHOWN(42));
  EXPECT_FALSE(CDBISLAYERSHOWN(33));
  EXPECT_FALSE(CDBISLAYERSHOWN(0));
  EXPECT_TRUE(CDBISINSTANCE(a));
  EXPECT_FALSE(CDBISINSTANCE(ownState(a)));
}

}  // namespace

namespace {

std::function<void()> g_onCollect;
uintptr_t collector(UINT code, uintptr_t, uintptr_t) {
  if (code == 0 && g_onCollect) g_onCollect();
  return 0;
}
// Makes every allocation fail, which drives GLOBALALLOCRETRY to ask the registered heaps to
// collect.
HGLOBAL neverAlloc(UINT, DWORD) { return 0; }

TEST_F(Notify, AHeapCollectionThatReentersForAnotherClientGivesTheCurrentOneBack) {
  HEAP* heap = HEAPREGISTER(collector);
  ASSERT_NE(heap, nullptr);
  int calls = 0;
  // The callback holds a reference to the local count, so g_onCollect is cleared before the test
  // ends.
  g_onCollect = [&] {
    ++calls;
    CDBSTATUS st = 0;
    EXPECT_EQ(CDBCLIENTSTATUS(&st, b), CDBBOOK_OPEN | CDBVIEW_PAGE);
    EXPECT_EQ(ql::store::context().hLayer, 41);
  };
  ql::mem::Allocators old = ql::mem::setAllocators({nullptr, nullptr, neverAlloc, nullptr});
  selectA();
  EXPECT_EQ(GLOBALALLOCRETRY(GHND, 16), 0);
  // The real allocators return before the purge, which is the second way to reach the collector.
  // The expected count of 2 covers the failed allocation and the purge together.
  ql::mem::setAllocators(old);
  MEMPURGECACHES();
  g_onCollect = nullptr;
  HEAPDEREGISTER(heap);
  EXPECT_EQ(calls, 2);
  const CDBCONTEXT& x = ql::store::context();
  EXPECT_EQ(x.hInstance, a);
  EXPECT_EQ(x.hBookFile, 9);
  EXPECT_EQ(x.hLayer, 31);
  EXPECT_EQ(g_layers[31].uses, 0);
}

}  // namespace
