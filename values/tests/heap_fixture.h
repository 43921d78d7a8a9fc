// Shared fixture of the script heap tests: fake clients with collector
// callbacks, a counting fake of reference uses, and a throwing assertion hook.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

#include "memory/arena.h"
#include "memory/block.h"
#include "values/heap.h"

namespace heaptest {

// Gives each test a row of fake heap clients whose callbacks are recorded in global tables. SetUp
// installs the throwing assertion hook and the use counter and resets the tables, a test then
// registers clients through client(), and TearDown closes what is left before it puts the old
// hooks back.
struct AssertionFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Call {
  UINT code;
  uintptr_t v1, v2;
};

// A client of the heap: its callback records every call and may act.
struct FakeClient {
  HEAP* heap = nullptr;
  std::vector<Call> calls;
  std::function<uintptr_t(UINT, uintptr_t, uintptr_t)> onCall;
  int count(UINT code) const {
    int n = 0;
    for (const Call& c : calls) n += c.code == code;
    return n;
  }
};

constexpr int kClients = 4;
inline FakeClient g_clients[kClients];
inline std::map<DWORD, int> g_uses;

// The callback receives no client pointer, so the index is built into the function, one instance
// per slot. The call is recorded before onCall runs, so a handler already sees its own call
// counted.
template <int N>
uintptr_t trampoline(UINT code, uintptr_t v1, uintptr_t v2) {
  FakeClient& c = g_clients[N];
  c.calls.push_back({code, v1, v2});
  return c.onCall ? c.onCall(code, v1, v2) : 0;
}
inline HEAPUSERCALLBACK callbackOf(int n) {
  static const HEAPUSERCALLBACK all[kClients] = {trampoline<0>, trampoline<1>, trampoline<2>,
                                                 trampoline<3>};
  return all[n];
}

inline void throwingHook(const char* expr, const char*, int) { throw AssertionFailure(expr); }

class HeapTest : public ::testing::Test {
 protected:
  ql::mem::AssertHook oldHook = nullptr;
  ql::value::ReferenceCounter oldRefs{};

  void SetUp() override {
    oldHook = ql::mem::setAssertHook(throwingHook);
    oldRefs = ql::value::setReferenceCounter({[](DWORD r) { ++g_uses[r]; }, [](DWORD r) { --g_uses[r]; }});
    g_uses.clear();
    for (FakeClient& c : g_clients) c = FakeClient{};
  }
  void TearDown() override {
    for (FakeClient& c : g_clients) {
      if (!c.heap) continue;
      // Handlers often capture locals of the test body, which have ended by now, so they are
      // dropped before any heap call could reach them. Frames above 0 go first because
      // HEAPDEREGISTER asserts while one is open.
      c.onCall = nullptr;
      while (c.heap->nFrames > 1) HEAPRELEASEFRAME(c.heap);
      HEAPDEREGISTER(c.heap);
      c.heap = nullptr;
    }
    ql::value::setReferenceCounter(oldRefs);
    ql::mem::setAssertHook(oldHook);
  }

  HEAP* client(int n, bool withCallback = true) {
    g_clients[n].heap = HEAPREGISTER(withCallback ? callbackOf(n) : nullptr);
    return g_clients[n].heap;
  }

  // The frame must have its storage: a frame opened without any has lpHead 0, which names no head.
  static BYTE* headOf(HEAP* h, UINT frame) {
    DWORD a = h->frames[frame].lpHead;
    return h->blockBase[ql::mem::addressBlock(a)] + ql::mem::addressOffset(a);
  }
  static WORD headLength(HEAP* h, UINT frame) { return ql::load16(headOf(h, frame) + ql::mem::FH_LENGTH); }
  static WORD arenaField(HEAP* h, UINT frame, WORD at) {
    return ql::load16(headOf(h, frame) + ql::mem::FH_ARENA + at);
  }
};

}  // namespace heaptest
