// Instances and client states: limits, handles, destruction rules, the
// exclusive lock, shared displays, clones, threads on a book, failures that
// leave the tables as they were.
#include <set>

#include "client_fixture.h"
#include "memory/alloc_retry.h"

using namespace clienttest;

namespace {

// Runs start() after the base setup, so each test body begins with both already done.
class Clients : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    start();
  }
};

// Bit 0 of a handle tells the kinds apart: an instance handle is even, and a thread handle is its
// client state's handle with bit 0 set. Clearing that bit, as t & ~1 does, gives the handle that
// clientStateOf looks up.
TEST_F(Clients, InstancesAreEvenThreadsOddAndANewClientHasNoBook) {
  CDBHANDLE a = newInstance();
  CDBSTATUS st = 0;
  CDBHANDLE t = CDBCREATETHREAD(&st, a);
  ASSERT_NE(t, 0) << int(st);
  EXPECT_EQ(a & 1, 0);
  EXPECT_EQ(t & 1, 1);
  EXPECT_EQ(CDBCLIENTSTATUS(&st, a), 0x0100);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(CDBCLIENTSTATUS(&st, t), 0x0100);
  EXPECT_EQ(ql::store::instanceOf(a)->nThreads, 1);
  EXPECT_EQ(ql::store::clientStateOf(static_cast<WORD>(t & ~1))->hInstance, a);
  EXPECT_EQ(instances(), 1);
  // An instance brings a client state of its own, so one instance with one thread makes two.
  EXPECT_EQ(clientStates(), 2);
}

TEST_F(Clients, TheThirtyThirdInstanceIsRefusedWithTwentyThree) {
  // A set drops duplicates, so its size reaches CDB_MAX_INSTANCES only if no two live instances
  // were given the same handle.
  std::set<CDBHANDLE> seen;
  for (int i = 0; i < CDB_MAX_INSTANCES; ++i) seen.insert(newInstance());
  EXPECT_EQ(seen.size(), size_t{CDB_MAX_INSTANCES});
  CDBSTATUS st = 0;
  EXPECT_EQ(CDBCREATEINSTANCE(&st, readerProc, 1, 0), 0);
  EXPECT_EQ(st, 23);
  EXPECT_EQ(instances(), CDB_MAX_INSTANCES);
  EXPECT_EQ(clientStates(), CDB_MAX_INSTANCES);
}

TEST_F(Clients, TheTwoHundredAndFiftySeventhClientStateIsRefusedWithTwentyFour) {
  std::vector<CDBHANDLE> inst;
  for (int i = 0; i < 20; ++i) inst.push_back(newInstance());
  CDBSTATUS st = 0;
  // The 20 instances already hold 20 of the 256 client states, so 236 threads fill the table.
  // Dealt out by i % 20, they give instances 0 to 15 twelve threads and 16 to 19 eleven; inst[3]
  // therefore holds 236 / 20 + 1 = 12, and the refused thread must not raise that.
  for (int i = 0; i < CDB_MAX_CLIENTS - 20; ++i) ASSERT_NE(CDBCREATETHREAD(&st, inst[i % 20]), 0) << i;
  EXPECT_EQ(CDBCREATETHREAD(&st, inst[3]), 0);
  EXPECT_EQ(st, 24);
  EXPECT_EQ(ql::store::instanceOf(inst[3])->nThreads, (CDB_MAX_CLIENTS - 20) / 20 + 1);
  // Every instance's own client state counts among the 256.
  EXPECT_EQ(CDBCREATEINSTANCE(&st, readerProc, 1, 0), 0);
  // With only 20 instances the instance limit is not reached, so the refusal comes from the full
  // client state table and carries 24, not 23.
  EXPECT_EQ(st, 24);
  EXPECT_EQ(instances(), 20);
  EXPECT_EQ(clientStates(), CDB_MAX_CLIENTS);
}

TEST_F(Clients, HandlesThatNameNothingOrTheWrongKindAnswerAStatus) {
  CDBHANDLE a = newInstance();
  CDBSTATUS st = 0;
  CDBHANDLE t = CDBCREATETHREAD(&st, a);
  CDBHANDLE gone = newInstance();
  // Destroyed before the rows run and followed by no new creation, so this handle stays a stale
  // number in both its even and its odd form.
  ASSERT_TRUE(CDBDESTROYINSTANCE(&st, gone));
  const struct {
    const char* what;
    std::function<DWORD(CDBSTATUS*)> call;
    BYTE status;
  } rows[] = {
      {"handle 0", [](CDBSTATUS* s) { return DWORD{CDBCLIENTSTATUS(s, 0)}; }, 203},
      {"a thread where an instance is needed", [&](CDBSTATUS* s) { return DWORD(CDBDESTROYINSTANCE(s, t)); }, 29},
      {"an instance where a thread is needed", [&](CDBSTATUS* s) { return DWORD(CDBDESTROYTHREAD(s, a)); }, 29},
      {"a destroyed instance", [&](CDBSTATUS* s) { return DWORD{CDBCLIENTSTATUS(s, gone)}; }, 29},
      {"a destroyed instance as a thread", [&](CDBSTATUS* s) { return DWORD{CDBCLIENTSTATUS(s, gone | 1)}; }, 29},
      {"an even handle of nothing", [](CDBSTATUS* s) { return DWORD{CDBCLIENTSTATUS(s, 0x7FF0)}; }, 29},
      {"an odd handle of nothing", [](CDBSTATUS* s) { return DWORD{CDBCLIENTSTATUS(s, 0x7FF1)}; }, 29},
      {"thread handle 1", [](CDBSTATUS* s) { return DWORD{CDBCLIENTSTATUS(s, 1)}; }, 29},
      {"a thread made on a thread", [&](CDBSTATUS* s) { return DWORD{CDBCREATETHREAD(s, t)}; }, 29},
  };
  for (const auto& r : rows) {
    // Cleared for each row, so that a status left by the row before cannot pass for this one's
    // answer.
    st = 0;
    EXPECT_EQ(r.call(&st), 0u) << r.what;
    EXPECT_EQ(st, r.status) << r.what;
  }
  EXPECT_EQ(instances(), 1);
  EXPECT_EQ(clientStates(), 2);
}

TEST_F(Clients, AnInstanceGoesOnlyWithoutBookAndThreads) {
  CDBHANDLE a = newInstance();
  CDBSTATUS st = 0;
  CDBHANDLE t = CDBCREATETHREAD(&st, a);
  EXPECT_FALSE(CDBDESTROYINSTANCE(&st, a));
  EXPECT_EQ(st, 20);
  giveBook(a, 7, 3);
  // The thread is still there, yet the answer changes from 20 to 19: an open book is reported
  // ahead of remaining threads.
  EXPECT_FALSE(CDBDESTROYINSTANCE(&st, a));
  EXPECT_EQ(st, 19);
  // A thread with a book stays too.
  ql::store::setClientBook(static_cast<WORD>(t & ~1), 7, CDBBOOK_OPEN);
  EXPECT_FALSE(CDBDESTROYTHREAD(&st, t));
  EXPECT_EQ(st, 19);
  ql::store::setClientBook(static_cast<WORD>(t & ~1), 0, CDBBOOK_NONE);
  EXPECT_TRUE(CDBDESTROYTHREAD(&st, t));
  EXPECT_EQ(st, 0);
  EXPECT_EQ(ql::store::instanceOf(a)->nThreads, 0);
  // The thread count is back to 0 by now, so the instance's own book is the last thing that keeps
  // it from going.
  ql::store::setClientBook(ownState(a), 0, CDBBOOK_NONE);
  EXPECT_TRUE(CDBDESTROYINSTANCE(&st, a));
  EXPECT_EQ(instances(), 0);
  EXPECT_EQ(clientStates(), 0);
}

TEST_F(Clients, TablesStayPackedInOrder) {
  CDBHANDLE a = newInstance(), b = newInstance(), c = newInstance();
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBDESTROYINSTANCE(&st, b));
  WORD n = 0;
  const auto& table = ql::store::instanceTable(&n);
  ASSERT_EQ(n, 2);
  // Destroying the middle instance moves c down from index 2 to index 1 and leaves 0 in the slot
  // after it. The client state table closes up the same way.
  EXPECT_EQ(table[0], a);
  EXPECT_EQ(table[1], c);
  EXPECT_EQ(table[2], 0);
  const auto& cs = ql::store::clientTable(&n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(cs[0], ownState(a));
  EXPECT_EQ(cs[1], ownState(c));
  EXPECT_EQ(cs[2], 0);
}

TEST_F(Clients, OnlyTheLockHolderGetsInAndOnlyItCanLetGo) {
  CDBHANDLE a = newInstance(), b = newInstance();
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBEXCLUSIVELOCK(&st, a, 1));
  EXPECT_EQ(CDBCLIENTSTATUS(&st, b), 0);
  EXPECT_EQ(st, 255);
  // Letting go needs the holder's handle too: b is turned away with 255 and a still holds the
  // lock.
  EXPECT_FALSE(CDBEXCLUSIVELOCK(&st, b, 0));
  EXPECT_EQ(st, 255);
  EXPECT_EQ(CDBCLIENTSTATUS(&st, 0), 0);
  EXPECT_EQ(st, 203) << "handle 0 is refused before the lock";
  EXPECT_EQ(CDBCLIENTSTATUS(&st, a), 0x0100);
  EXPECT_EQ(st, 0);
  ASSERT_TRUE(CDBEXCLUSIVELOCK(&st, a, 0));
  EXPECT_EQ(CDBCLIENTSTATUS(&st, b), 0x0100);
  EXPECT_EQ(st, 0);
}

TEST_F(Clients, ALockDiesWithItsHolder) {
  CDBHANDLE a = newInstance(), b = newInstance();
  CDBSTATUS st = 0;
  CDBHANDLE t = CDBCREATETHREAD(&st, a);
  // The thread holds the lock, not its instance, and goes without releasing it. Were the lock left
  // naming t, the call for b below would answer 255.
  ASSERT_TRUE(CDBEXCLUSIVELOCK(&st, t, 1));
  ASSERT_TRUE(CDBDESTROYTHREAD(&st, t));
  EXPECT_EQ(CDBCLIENTSTATUS(&st, b), 0x0100);
  EXPECT_EQ(st, 0);
}

TEST_F(Clients, InstancesWithoutTheirOwnDisplayShareTheFirstOnesRecord) {
  CDBHANDLE a = newInstance(0, 5);
  WORD d = ql::store::instanceOf(a)->hDisplay;
  ASSERT_NE(ql::store::displayOf(d), nullptr) << "the first instance makes a display record";
  EXPECT_TRUE(ql::store::instanceOf(a)->fbDisplay & CDBDISP_OWNDISPLAY);
  EXPECT_EQ(ql::store::displayOf(d)->bImageModel, 5);
  // b asks for image model 9 but gets no record of its own; it shares the one made for a, and its
  // own-display bit stays clear.
  CDBHANDLE b = newInstance(0, 9);
  EXPECT_EQ(ql::store::instanceOf(b)->hDisplay, d);
  EXPECT_FALSE(ql::store::instanceOf(b)->fbDisplay & CDBDISP_OWNDISPLAY);
  CDBHANDLE c = newInstance(1, 2);
  EXPECT_NE(ql::store::instanceOf(c)->hDisplay, d);
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBDESTROYINSTANCE(&st, a));
  ASSERT_NE(ql::store::displayOf(d), nullptr) << "freeing one leaves the record to the other";
  // A nonzero region handle here shows that the record's contents were kept along with the record
  // while b uses it.
  EXPECT_NE(ql::store::displayOf(d)->levels[1].hrgn[2], 0);
  ASSERT_TRUE(CDBDESTROYINSTANCE(&st, b));
  EXPECT_EQ(ql::store::displayOf(d), nullptr);
}

TEST_F(Clients, AClonedInstanceSharesTheBookButNotTheView) {
  CDBHANDLE a = newInstance(1, 6);
  CDBSTATUS st = 0;
  EXPECT_EQ(CDBCLONEINSTANCE(&st, a, readerProc), 0);
  EXPECT_EQ(st, 19);
  giveBook(a, 7, 3);
  viewPage(ownState(a), 11, 12);
  ASSERT_TRUE(CDBREGISTERINSTWINDOW(&st, a, 0x123, 0x70000444));
  // Of these two bits the clone takes over CDBDISP_OPTION and not CDBDISP_NOUPDATE. The edit bit
  // set next must not show in the clone's status, which is CDBBOOK_OPEN alone.
  ql::store::instanceOf(a)->fbDisplay |= CDBDISP_OPTION | CDBDISP_NOUPDATE;
  ql::store::clientStateOf(ownState(a))->wState |= CDBEDIT_BOOK;
  CDBHANDLE b = CDBCLONEINSTANCE(&st, a, readerProc);
  ASSERT_NE(b, 0) << int(st);
  EXPECT_EQ(g_books[7].uses, 2);
  EXPECT_EQ(CDBCLIENTSTATUS(&st, b), CDBBOOK_OPEN);
  const CDBINSTANCE* ib = ql::store::instanceOf(b);
  EXPECT_EQ(ib->hwnd, 0x123);
  EXPECT_EQ(ib->vViewer, 0x70000444u);
  EXPECT_EQ(ib->fbDisplay & (CDBDISP_OPTION | CDBDISP_NOUPDATE), CDBDISP_OPTION);
  EXPECT_NE(ib->hDisplay, ql::store::instanceOf(a)->hDisplay);
  EXPECT_EQ(ql::store::displayOf(ib->hDisplay)->bImageModel, 6);
  EXPECT_EQ(ql::store::clientStateOf(ib->hClientState)->hBookEntry, 7);
  EXPECT_EQ(ql::store::clientStateOf(ib->hClientState)->hPageLayer, 0);
}

TEST_F(Clients, AThreadFromAnInstanceTakesTheBookButNotThePage) {
  CDBHANDLE a = newInstance();
  CDBSTATUS st = 0;
  EXPECT_EQ(CDBTHREADFROMINSTANCE(&st, a), 0);
  EXPECT_EQ(st, 19);
  // The refused call leaves only the instance's own client state behind.
  EXPECT_EQ(clientStates(), 1);
  giveBook(a, 4, 2);
  viewPage(ownState(a), 20, 21, true);
  CDBHANDLE t = CDBTHREADFROMINSTANCE(&st, a);
  ASSERT_NE(t, 0) << int(st);
  EXPECT_EQ(t & 1, 1);
  EXPECT_EQ(g_books[4].uses, 2);
  EXPECT_EQ(CDBCLIENTSTATUS(&st, t), CDBBOOK_OPEN);
  EXPECT_EQ(ql::store::instanceOf(a)->nThreads, 1);
  // Selecting the thread gives its book and no layer.
  ASSERT_TRUE(CDBSELECTCLIENT(&st, t, 2));
  const CDBCONTEXT& x = ql::store::context();
  EXPECT_EQ(x.fIsInstance, 0);
  EXPECT_EQ(x.hInstance, a);
  EXPECT_EQ(x.hBookFile, 2);
  EXPECT_EQ(x.hLayer, 0);
  EXPECT_EQ(x.lpPage, nullptr);
}

TEST_F(Clients, SelectingAClientFillsTheContextFromItsView) {
  CDBHANDLE a = newInstance();
  giveBook(a, 5, 9);
  CDBSTATUS st = 0;
  const struct {
    const char* what;
    bool background;
    WORD layer;
  } rows[] = {{"page", false, 31}, {"background", true, 32}};
  for (const auto& r : rows) {
    viewPage(ownState(a), 31, 32, r.background);
    // Both layer pointers are filled in either row; the background flag decides only fViewBkgnd
    // and whether hLayer is 31 or 32.
    ASSERT_TRUE(CDBSELECTCLIENT(&st, a, 1)) << r.what;
    const CDBCONTEXT& x = ql::store::context();
    EXPECT_EQ(x.fIsInstance, 1);
    EXPECT_EQ(x.hClientState, ownState(a));
    EXPECT_EQ(x.hBookFile, 9);
    EXPECT_EQ(x.lpBook, &g_books[5]);
    EXPECT_EQ(x.fViewBkgnd, r.background ? 1 : 0) << r.what;
    EXPECT_EQ(x.hLayer, r.layer) << r.what;
    EXPECT_EQ(x.lpPage, g_layers[31].object);
    EXPECT_EQ(x.lpBkgnd, g_layers[32].object);
  }
  EXPECT_EQ(g_layers[31].loads, 2) << "the page layer is loaded at each selection";
}

// Local allocations succeed this many more times, then fail, retries included.
int g_succeedLeft = 0;
HLOCAL allocThenFail(UINT flags, UINT bytes) {
  // Tested before the decrement, so the counter rests at 0 and a retry is refused as well.
  if (g_succeedLeft == 0) return 0;
  --g_succeedLeft;
  return LocalAlloc(flags, bytes);
}

TEST_F(Clients, AFailedCreationLeavesTheTablesAndTheBookAsTheyWere) {
  CDBHANDLE a = newInstance();
  giveBook(a, 8, 4);
  ql::mem::Allocators old = ql::mem::setAllocators({allocThenFail, nullptr, nullptr, nullptr});
  // Each creation makes several local blocks (record, client state,
  // companion, display); every one of them fails in its turn.
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    const struct {
      const char* what;
      std::function<CDBHANDLE(CDBSTATUS*)> call;
      int blocks;
    } rows[] = {
        {"instance", [](CDBSTATUS* s) { return CDBCREATEINSTANCE(s, readerProc, 1, 0); }, 4},
        {"clone", [a](CDBSTATUS* s) { return CDBCLONEINSTANCE(s, a, readerProc); }, 4},
        {"thread", [a](CDBSTATUS* s) { return CDBCREATETHREAD(s, a); }, 2},
        {"thread on the book", [a](CDBSTATUS* s) { return CDBTHREADFROMINSTANCE(s, a); }, 2},
    };
    for (const auto& r : rows) {
      // The thread calls make two blocks; for n = 3 or 4 they would meet no failing allocation and
      // succeed.
      if (n > r.blocks) continue;
      // n - 1 allocations succeed and the nth fails: n = 3 lets two blocks through and refuses the
      // third, so two finished blocks have to be undone.
      g_succeedLeft = n - 1;
      CDBSTATUS st = 0;
      WORD before = clientStates();
      EXPECT_EQ(r.call(&st), 0) << r.what;
      EXPECT_EQ(st, 15) << r.what;
      EXPECT_EQ(instances(), 1) << r.what;
      EXPECT_EQ(clientStates(), before) << r.what;
      EXPECT_EQ(g_books[8].uses, 1) << r.what;
      EXPECT_EQ(ql::store::instanceOf(a)->nThreads, 0) << r.what;
    }
  }
  // The former allocators must be back before the last creation, which shows that the tables still
  // work after the failures.
  ql::mem::setAllocators(old);
  EXPECT_NE(newInstance(), 0);
}

}  // namespace
