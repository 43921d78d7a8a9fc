// The retrying allocators: the free-up steps, their order, the shared step
// counter, nested failures, and purges that no layer registered.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "memory/alloc_retry.h"

using namespace ql::mem;

namespace {

// Every event is logged: each try, and each purge step the allocators run.
std::vector<std::string> g_log;
int g_failuresLeft = 0;  // < 0: fail for ever
// Runs inside the collect step, so a test can allocate while an outer retry is still under way.
std::function<void()> g_onCollect;

// Logs the try before deciding its outcome, so successful tries appear in the log too. A negative
// count is not decremented and therefore does not run out.
bool failNow() {
  g_log.push_back("try");
  if (g_failuresLeft == 0) return false;
  if (g_failuresLeft > 0) --g_failuresLeft;
  return true;
}
HLOCAL fakeLocalAlloc(UINT, UINT) { return failNow() ? 0 : HLOCAL(0x44); }
HLOCAL fakeLocalReAlloc(HLOCAL, UINT, UINT) { return failNow() ? 0 : HLOCAL(0x48); }
HGLOBAL fakeGlobalAlloc(UINT, DWORD) { return failNow() ? 0 : HGLOBAL(0x1234); }
HGLOBAL fakeGlobalReAlloc(HGLOBAL, DWORD, UINT) { return failNow() ? 0 : HGLOBAL(0x1238); }

void cachePurge() { g_log.push_back("purge"); }
void collect() {
  g_log.push_back("collect");
  if (g_onCollect) g_onCollect();
}
void layerPurge() { g_log.push_back("layers"); }
int g_wrapped = 0;
// Has to call callOut itself, or the collection would not run and "collect" would be absent from
// the log.
void wrapper(void (*callOut)()) {
  ++g_wrapped;
  callOut();
}

// The order must match the array `mine` in SetUp, since steps are paired with purges by index.
constexpr Purge kPurges[] = {Purge::handlerCache, Purge::scriptHeaps, Purge::unshownLayers};

// Replaces the allocators, purge steps and call-out wrapper with logging fakes, and keeps the
// former ones so that other tests find them unchanged.
class RetryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = setAllocators({fakeLocalAlloc, fakeLocalReAlloc, fakeGlobalAlloc, fakeGlobalReAlloc});
    const PurgeStep mine[] = {cachePurge, collect, layerPurge};
    for (size_t i = 0; i < std::size(kPurges); ++i) oldSteps_[i] = setPurgeStep(kPurges[i], mine[i]);
    oldWrap_ = setCallOutWrapper(nullptr);
    g_log.clear();
    // Tests start with every try failing; those that want success set their own count or install
    // other allocators.
    g_failuresLeft = -1;
    g_onCollect = nullptr;
  }
  void TearDown() override {
    setAllocators(old_);
    for (size_t i = 0; i < std::size(kPurges); ++i) setPurgeStep(kPurges[i], oldSteps_[i]);
    setCallOutWrapper(oldWrap_);
    // A test's hook may capture its local variables by reference, so it must not outlive the test
    // body.
    g_onCollect = nullptr;
  }
  std::vector<std::string> finish() { return g_log; }
  Allocators old_{};
  PurgeStep oldSteps_[std::size(kPurges)] = {};
  CallOutWrapper oldWrap_ = nullptr;
};

using Strings = std::vector<std::string>;
// The local chain has two free-up steps and so three tries. The global chain adds a third step,
// which logs "layers" and "purge" together before a fourth try.
const Strings kLocalChain = {"try", "purge", "try", "collect", "try"};
const Strings kGlobalChain = {"try", "purge", "try", "collect", "try", "layers", "purge", "try"};

struct Case {
  const char* name;
  std::function<bool()> call;  // true when a handle came back
  const Strings* chain;
};

TEST_F(RetryTest, EachAllocatorRunsItsStepsInOrderThenFailsAndStartsAfreshNextTime) {
  const Case cases[] = {
      {"LOCALALLOCRETRY", [] { return LOCALALLOCRETRY(LPTR, 16) != 0; }, &kLocalChain},
      {"LOCALREALLOCRETRY", [] { return LOCALREALLOCRETRY(HLOCAL(0x44), 32, LMEM_MOVEABLE) != 0; }, &kLocalChain},
      {"GLOBALALLOCRETRY", [] { return GLOBALALLOCRETRY(GHND, 4096) != 0; }, &kGlobalChain},
      {"GLOBALREALLOCRETRY", [] { return GLOBALREALLOCRETRY(HGLOBAL(0x1234), 8192, GMEM_MOVEABLE) != 0; },
       &kGlobalChain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_log.clear();
    EXPECT_FALSE(c.call());
    EXPECT_EQ(retryStep(), 0);
    // The log is not cleared between the two calls, so it must hold the full chain twice. A
    // counter left advanced by the first failure would shorten the second half.
    Strings twice = *c.chain;
    twice.insert(twice.end(), c.chain->begin(), c.chain->end());
    EXPECT_FALSE(c.call());
    EXPECT_EQ(finish(), twice);
  }
}

TEST_F(RetryTest, SuccessAfterAStepStopsTheChainAndResetsTheCounter) {
  // Each row gives the number of failing tries and the log up to the first success: with 2
  // failures, the third try, after the collection, returns the handle.
  const struct {
    int failures;
    Strings log;
  } rows[] = {
      {0, {"try"}},
      {1, {"try", "purge", "try"}},
      {2, {"try", "purge", "try", "collect", "try"}},
      {3, {"try", "purge", "try", "collect", "try", "layers", "purge", "try"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.failures);
    g_log.clear();
    g_failuresLeft = r.failures;
    EXPECT_EQ(GLOBALALLOCRETRY(GHND, 64), HGLOBAL(0x1234));
    EXPECT_EQ(finish(), r.log);
    EXPECT_EQ(retryStep(), 0);
  }
}

TEST_F(RetryTest, ANestedFailureGoesOnFromTheNextStepAndNeverRunsAStepInsideItself) {
  // The collection itself needs global memory, which keeps failing.
  int depth = 0;
  WORD stepSeen = 0;
  g_onCollect = [&] {
    ++depth;
    // Bounds the recursion: if a nested call started the collection again, this would leave the
    // hook before it allocates once more, so the test fails without recursing endlessly.
    ASSERT_LT(depth, 3) << "the collection ran inside itself";
    stepSeen = retryStep();
    EXPECT_EQ(GLOBALALLOCRETRY(GHND, 64), 0);
    --depth;
  };
  EXPECT_EQ(GLOBALALLOCRETRY(GHND, 64), 0);
  // The counter moves on before a step runs: during the collection, the second step, it already
  // reads 2. That is what keeps the nested call from collecting again.
  EXPECT_EQ(stepSeen, 2);
  EXPECT_EQ(retryStep(), 0);
  // The nested call tries once, then only the layer step is left to it; the
  // outer call then goes on with its own layer step.
  EXPECT_EQ(finish(), (Strings{"try", "purge", "try", "collect", "try", "layers", "purge", "try", "try",
                               "layers", "purge", "try"}));
}

TEST_F(RetryTest, ANestedLocalFailurePastItsStepsFailsAtOnce) {
  g_onCollect = [] { EXPECT_EQ(LOCALALLOCRETRY(LPTR, 8), 0); };
  EXPECT_EQ(LOCALALLOCRETRY(LPTR, 8), 0);
  // The fifth entry is the nested call's single try: both local steps are already used up, so it
  // returns 0 and the outer call makes its last try.
  EXPECT_EQ(finish(), (Strings{"try", "purge", "try", "collect", "try", "try"}));
  EXPECT_EQ(retryStep(), 0);
}

TEST_F(RetryTest, ThePurgeRoutinesRunTheirStepsInOrder) {
  HCACHEOUTOFGLOBAL();
  // The out-of-global routine purges the layers first, whereas the retry chain leaves them until
  // after the collection.
  EXPECT_EQ(finish(), (Strings{"layers", "purge", "collect"}));
  g_log.clear();
  MEMPURGECACHES();
  EXPECT_EQ(finish(), (Strings{"purge", "collect"}));
}

TEST_F(RetryTest, ThePlatformCallsAreUsedWhenNothingIsInstalled) {
  // Empty entries select the platform's own calls. SetUp has already saved the earlier allocators,
  // so TearDown still restores them.
  setAllocators({});
  HGLOBAL g = GLOBALALLOCRETRY(GHND, 100);
  ASSERT_NE(g, 0);
  // The platform may round a size up, so only a lower bound is checked.
  EXPECT_GE(GlobalSize(g), 100u);
  HGLOBAL g2 = GLOBALREALLOCRETRY(g, 300, GMEM_MOVEABLE);
  ASSERT_NE(g2, 0);
  EXPECT_GE(GlobalSize(g2), 300u);
  GlobalFree(g2);
  HLOCAL l = LOCALALLOCRETRY(LPTR, 10);
  ASSERT_NE(l, 0);
  EXPECT_GE(LocalSize(l), 10u);
  LocalFree(l);
  // An empty log shows that neither a fake allocator nor a purge step ran.
  EXPECT_EQ(finish(), Strings{});
}

TEST_F(RetryTest, APurgeNoLayerRegisteredIsPassedOver) {
  setPurgeStep(Purge::handlerCache, nullptr);
  setPurgeStep(Purge::unshownLayers, nullptr);
  EXPECT_EQ(GLOBALALLOCRETRY(GHND, 64), 0);
  // A missing step logs nothing, but the try after it still takes place, so all four tries remain.
  EXPECT_EQ(finish(), (Strings{"try", "try", "collect", "try", "try"}));
  EXPECT_EQ(retryStep(), 0);
}

TEST_F(RetryTest, OnlyTheCollectionRunsThroughTheCallOutWrapper) {
  // SetUp does not reset this count, so the test does it before installing the wrapper.
  g_wrapped = 0;
  setCallOutWrapper(wrapper);
  EXPECT_EQ(GLOBALALLOCRETRY(GHND, 64), 0);
  // The failed allocation ran three kinds of step but adds one call, for the collection;
  // MEMPURGECACHES below adds the second.
  EXPECT_EQ(g_wrapped, 1);
  MEMPURGECACHES();
  EXPECT_EQ(g_wrapped, 2);
  EXPECT_EQ(finish(), (Strings{"try", "purge", "try", "collect", "try", "layers", "purge", "try", "purge", "collect"}));
}

}  // namespace
