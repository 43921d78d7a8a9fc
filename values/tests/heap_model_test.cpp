// Randomised check of the script heap against a simple model: two clients
// allocate, free, open and close frames and collect; a collection keeps
// exactly what a client marked and frees all the rest, and no object's data
// is ever disturbed by the heap.
#include <cstring>
#include <random>

#include "heap_fixture.h"

using namespace heaptest;

namespace {

struct Obj {
  BYTE* data;
  UINT size;
  UINT frame;
  BYTE seed;
  bool held;  // the client still holds it: a collection must keep it
  bool interior;  // marked through an interior pointer
};

struct Model {
  HEAP* heap = nullptr;
  std::vector<Obj> objs;
  int collections = 0;
};

Model g_models[2];

void fill(const Obj& o) {
  for (UINT i = 0; i < o.size; ++i) o.data[i] = static_cast<BYTE>(o.seed + i * 7);
}
bool intact(const Obj& o) {
  for (UINT i = 0; i < o.size; ++i)
    if (o.data[i] != static_cast<BYTE>(o.seed + i * 7)) return false;
  return true;
}

// The client's collector: marks what it holds and sweeps every frame.
uintptr_t collect(int n) {
  Model& m = g_models[n];
  ++m.collections;
  for (const Obj& o : m.objs) {
    if (!o.held) continue;
    if (o.interior && o.size > 0) {
      EXPECT_TRUE(HEAPMARKPOINTER(m.heap, o.frame, o.data + o.size / 2));
    } else {
      HEAPMARKFRAME(m.heap, o.data);
    }
  }
  for (UINT f = 0; f < m.heap->nFrames; ++f) HEAPSWEEPFRAME(m.heap, f);
  std::erase_if(m.objs, [](const Obj& o) { return !o.held; });
  return 0;
}

class HeapModelTest : public HeapTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(HeapModelTest, CollectionKeepsExactlyWhatIsMarked) {
  std::mt19937 rng(GetParam());
  auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  for (int n = 0; n < 2; ++n) {
    g_models[n] = Model{};
    g_models[n].heap = client(n);
    ASSERT_NE(g_models[n].heap, nullptr);
    g_clients[n].onCall = [n](UINT code, uintptr_t, uintptr_t) -> uintptr_t {
      return code == 0 ? collect(n) : 0;
    };
  }
  for (int step = 0; step < 4000; ++step) {
    Model& m = g_models[pick(2)];
    HEAP* h = m.heap;
    unsigned op = pick(100);
    if (op < 55) {
      UINT size = pick(10) < 8 ? pick(80) : (pick(10) < 9 ? 100 + pick(4000) : 20000 + pick(45477));
      UINT frame = pick(h->nFrames);
      UINT kind = 9 + pick(17);
      auto* p = static_cast<BYTE*>(HEAPALLOC(h, frame, kind, size));
      ASSERT_NE(p, nullptr) << "step " << step;
      Obj o{p, size, frame, static_cast<BYTE>(pick(256)), pick(2) == 0, pick(3) == 0};
      fill(o);
      m.objs.push_back(o);
      EXPECT_EQ(HEAPPOINTERTOVALUE(h, p) >> 26, kind);
    } else if (op < 70) {
      if (m.objs.empty()) continue;
      size_t i = pick(static_cast<unsigned>(m.objs.size()));
      HEAPFREE(h, m.objs[i].data);
      m.objs.erase(m.objs.begin() + static_cast<long>(i));
    } else if (op < 80) {
      if (h->nFrames < 40) {
        ASSERT_TRUE(HEAPCREATEFRAME(h, static_cast<uintptr_t>(step)));
      }
    } else if (op < 88) {
      if (h->nFrames > 1) {
        UINT top = h->nFrames - 1u;
        HEAPRELEASEFRAME(h);
        std::erase_if(m.objs, [top](const Obj& o) { return o.frame == top; });
      }
    } else if (op < 92) {
      HEAPCOLLECTALL();
    } else {
      if (!m.objs.empty()) {
        Obj& o = m.objs[pick(static_cast<unsigned>(m.objs.size()))];
        o.held = !o.held;
      }
    }
    // Both heaps agree with their models after every step.
    for (Model& mm : g_models) {
      std::vector<WORD> perFrame(mm.heap->nFrames, 0);
      for (const Obj& o : mm.objs) {
        ASSERT_LT(o.frame, mm.heap->nFrames);
        ++perFrame[o.frame];
        if (step % 25 == 0 || o.size < 200) {
          ASSERT_TRUE(intact(o)) << "step " << step << " seed " << GetParam();
        }
        DWORD v = HEAPPOINTERTOVALUE(mm.heap, o.data);
        ASSERT_TRUE(HEAPISVALIDVALUE(mm.heap, v)) << "step " << step;
        ASSERT_EQ(HEAPVALUETOPOINTER(mm.heap, v), o.data);
        ASSERT_EQ(HEAPVALUETOFRAME(mm.heap, v), o.frame);
      }
      for (UINT f = 0; f < mm.heap->nFrames; ++f) {
        ASSERT_EQ(ql::value::frameObjectCount(mm.heap, f), perFrame[f]) << "frame " << f << " step " << step;
      }
    }
  }
  EXPECT_GT(g_models[0].collections + g_models[1].collections, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, HeapModelTest, ::testing::Values(1u, 2u, 3u, 20240u));

}  // namespace
