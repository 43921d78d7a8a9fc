// The purges that the handler cache, the script heap and the layer tables
// register with the retrying allocators: each is in place when the library
// has loaded, and a failing allocation runs them in the allocators' order.
#include <gtest/gtest.h>

#include <vector>

#include "memory/alloc_retry.h"
#include "store/hcache.h"
#include "store/layer.h"
#include "values/heap.h"

namespace {

using ql::mem::Purge;

std::vector<DWORD> g_purgesAtCollect;  // the cache's purge count at each collection

uintptr_t collector(UINT code, uintptr_t, uintptr_t) {
  if (code == 0) g_purgesAtCollect.push_back(HCACHEMETRICS(5));
  return 0;
}
HGLOBAL neverGlobal(UINT, DWORD) { return 0; }
HLOCAL neverLocal(UINT, UINT) { return 0; }

TEST(Purges, EachLayerHasRegisteredItsPurge) {
  const struct {
    Purge which;
    ql::mem::PurgeStep step;
  } rows[] = {
      {Purge::handlerCache, HCACHEPURGE},
      {Purge::scriptHeaps, HEAPCOLLECTALL},
      {Purge::unshownLayers, CDBPURGELAYERS},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.which));
    ql::mem::PurgeStep mine = ql::mem::setPurgeStep(r.which, nullptr);
    EXPECT_EQ(mine, r.step);
    ql::mem::setPurgeStep(r.which, mine);
  }
}

TEST(Purges, AFailingAllocationPurgesTheCacheAndCollectsEveryHeapInOrder) {
  HEAP* heap = HEAPREGISTER(collector);
  ASSERT_NE(heap, nullptr);
  const struct {
    const char* name;
    bool global;
    DWORD cachePurges;  // purges of the handler cache by the whole chain
  } rows[] = {{"local", false, 1}, {"global", true, 2}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    g_purgesAtCollect.clear();
    const DWORD before = HCACHEMETRICS(5);
    ql::mem::Allocators old = ql::mem::setAllocators({neverLocal, nullptr, neverGlobal, nullptr});
    if (r.global)
      EXPECT_EQ(GLOBALALLOCRETRY(GHND, 16), 0);
    else
      EXPECT_EQ(LOCALALLOCRETRY(LPTR, 16), 0);
    ql::mem::setAllocators(old);
    EXPECT_EQ(HCACHEMETRICS(5) - before, r.cachePurges);
    // The heap is collected once, after the cache's first purge.
    EXPECT_EQ(g_purgesAtCollect, std::vector<DWORD>{before + 1});
  }
  HEAPDEREGISTER(heap);
}

}  // namespace
