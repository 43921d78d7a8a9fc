// Handler calls through sends, fused and plain: where a call lands (ENTER
// and NEWFRAME written at once), where a handler returns (LEAVEVAL of a
// value held in its word, or one copied into the caller's frame), and the
// handler frames that get heap storage only when a value is made in them.
// Both ways must give the same results, errors, error places and use counts,
// also when the running code's block goes away under directly opened frames
// or under a step that makes a value.
#include <cstring>
#include <string>

#include "ql30cmp/opcodes.h"
#include "script/debugger.h"
#include "send_fixture.h"
#include "store/hcache.h"

namespace {

using sendtest::Sends;

constexpr unsigned kBeep = 19;  // the built-in the handlers below call as their probe

// What the probe does in the deepest frame of a recursion.
enum class Probe { Off, ReadFrames, ReplaceBlock, ReplaceAndRunAgain };
Probe g_probe = Probe::Off;
std::string g_seen;  // what ReadFrames saw
std::vector<BYTE> g_original;  // the block's bytes before ReplaceBlock spoilt them
BYTE* g_spoilt = nullptr;
VALUE g_target = 0;  // the object whose handlers run

// The running handler and the bytes of the segment it runs in; false when
// none runs.
bool runningCode(ql::script::RunningHandler* h, const BYTE** base, DWORD* size) {
  return ql::script::runningHandler(h) && PLCODESEGMENTBYTES(static_cast<WORD>(h->code >> 16), base, size);
}

// The running handler and the owner of every handler frame below it, the
// owners as offsets in the running segment's bytes.
std::string framesSeen(HEAP* heap) {
  ql::script::RunningHandler h;
  const BYTE* base = nullptr;
  DWORD size = 0;
  if (!runningCode(&h, &base, &size)) return "none";
  std::string seen = "level " + std::to_string(h.level) + " frame " + std::to_string(h.frameOffset) + " code " +
                     std::to_string(h.code & 0xFFFF) + " group " + std::to_string(h.group) + " pc " +
                     std::to_string(h.pc) + " owners";
  for (UINT level = 1; level <= h.level; ++level) {
    const uintptr_t owner = HEAPGETHANDLER(heap, level);
    const auto at = reinterpret_cast<uintptr_t>(base);
    seen += " " + (owner >= at && owner - at < size ? std::to_string(owner - at) : std::string("elsewhere"));
  }
  return seen;
}

DWORD probe(ql::script::BuiltinCall& call) {
  if (g_probe == Probe::ReadFrames) g_seen = framesSeen(call.ctx->lpHeap);
  if (g_probe != Probe::ReplaceBlock && g_probe != Probe::ReplaceAndRunAgain) return 0;
  // The owner of the running code takes its block away, as a cache does
  // when it drops a script: the frames are told, then the bytes go.
  ql::script::RunningHandler h;
  const BYTE* base = nullptr;
  DWORD size = 0;
  if (!runningCode(&h, &base, &size)) return 0;
  HEAPSAVECODE(base, size);
  g_seen = "replaced";
  if (g_probe == Probe::ReplaceAndRunAgain) {
    // Another handler of the block runs (from the copy the frames now run
    // from): its code is decoded afresh, in memory that may be where the
    // dropped decoded form was.
    PLEXECRECORD rec{};
    const VALUE v = PLSENDBYNAMEARGS(&rec, "other", PLSEND_GET, 0, nullptr, g_target);
    g_seen += v == VALUEFROMINT(2) ? " and ran again" : " and failed to run again";
  }
  // The old bytes go: code still read from them returns at once.
  g_spoilt = const_cast<BYTE*>(base);
  g_original.assign(base, base + size);
  std::memset(g_spoilt, ql::cmp::LEAVE, size);
  return 0;
}

class Calls : public Sends {
 protected:
  // The send's result as text, then every error reported with its place.
  std::string outcome(const char* name, std::vector<LONG> args, bool fused) {
    reports.clear();
    std::vector<VALUE> values;
    for (LONG a : args) values.push_back(number(a));
    ql::script::setFusedSteps(fused);
    std::string seen = text(send(name, PLSEND_GET, values, pageRef_));
    ql::script::setFusedSteps(true);
    for (const auto& r : reports)
      seen += " | " + std::to_string(r.wClass) + "/" + std::to_string(r.wCode) + " at " +
              std::to_string(r.place.offset) + " op " + std::to_string(r.place.opcode);
    EXPECT_EQ(ql::script::executorLevel(), 0);
    EXPECT_EQ(heap->nFrames, 1) << name;
    return seen;
  }
};

TEST_F(Calls, RecursiveHandlersGiveTheSameFusedAndPlain) {
  script(book(),
         // Results held in the word, and a local returned.
         "to get fib n\n  if n < 2 then\n    return n\n  end\n  return fib(n - 1) + fib(n - 2)\nend\n"
         // Left operands of a sum that are no integer words: texts, doubles.
         "to get tfib n\n  if n < 2 then\n    return \"\" & n\n  end\n  return tfib(n - 1) + tfib(n - 2)\nend\n"
         "to get hfib n\n  if n < 2 then\n    return n / 2\n  end\n  return hfib(n - 1) + hfib(n - 2)\nend\n"
         // Texts made in every frame and copied to the caller's.
         "to get stars n\n  if n < 1 then\n    return \"\"\n  end\n  return stars(n - 1) & \"*\"\nend\n"
         // A value made only in the deepest frame, the frames above it
         // without storage until then; longs made on the way back.
         "to get deep n\n  if n < 1 then\n    return \"x\" & 2147483647\n  end\n"
         "  return deep(n - 1)\nend\n"
         "to get big n\n  if n < 1 then\n    return 2147483000\n  end\n  return big(n - 1) + 100\nend\n"
         // Fewer arguments passed than declared: ENTER fills them.
         "to get pair a, b\n  if a < 1 then\n    return \"[\" & b & \"]\"\n  end\n  return pair(a - 1)\nend\n"
         // Arguments of a sum of two calls that leave the integer word (a
         // long on either side of its range) or are no integer words.
         "to get past n\n  if n > 33554431 then\n    return n\n  end\n  return past(n + 1) + past(n + 2)\nend\n"
         "to get below n\n  if n < -33554432 then\n    return n\n  end\n  return below(n - 1) + below(n - 2)\nend\n"
         "to get halves n\n  if n < 1 then\n    return n\n  end\n  return halves(n - 1) + halves(n - 2)\nend\n"
         "to get half n\n  return halves(n + 0.5)\nend\n"
         // Deeper than the heap's frames allow.
         "to get down n\n  return down(n + 1)\nend\n");
  struct Case {
    const char* name;
    LONG arg;
    const char* result;  // before any error
  } const cases[] = {
      {"fib", 15, "610"},
      {"tfib", 12, "144"},
      {"hfib", 12, "72"},
      {"stars", 12, "************"},
      {"deep", 40, "x2147483647"},
      {"big", 30, "2147486000"},
      {"pair", 5, "[]"},
      {"past", 33554430, "100663297"},
      {"below", -33554431, "-100663300"},
      {"half", 5, "1.5"},
      {"down", 0, ""},
  };
  for (const Case& c : cases) {
    for (int round = 0; round < 2; ++round) {  // the second from the sends' caches
      std::string plain = outcome(c.name, {c.arg}, false);
      std::string fused = outcome(c.name, {c.arg}, true);
      EXPECT_EQ(fused, plain) << c.name;
      EXPECT_EQ(fused.substr(0, fused.find(" | ")), c.result) << c.name;
    }
  }
  EXPECT_NE(outcome("down", {0}, true).find(" | 2/"), std::string::npos) << "too deep is an error";
}

// A call to self that the send cache answers opens the callee's frame in
// one step; a step budget that runs out inside that step, or a stack limit
// that the new frame would pass, must stop both ways at the same place.
TEST_F(Calls, LimitsStopADirectCallWhereThePlainInstructionsStop) {
  script(book(), "to get fib n\n  if n < 2 then\n    return n\n  end\n  return fib(n - 1) + fib(n - 2)\nend\n");
  outcome("fib", {6}, true);  // the sends' caches are warm from here on
  // Every budget over the first calls of fib(6) (each call is about 30
  // instructions), so that each instruction of the call step is where one
  // of them runs out.
  for (uint64_t budget = 1; budget < 200; ++budget) {
    ql::script::setStepBudget(budget);
    std::string plain = outcome("fib", {6}, false);
    std::string fused = outcome("fib", {6}, true);
    ql::script::setStepBudget(0);
    EXPECT_EQ(fused, plain) << "budget " << budget;
    EXPECT_NE(fused.find(" | 1/"), std::string::npos) << "budget " << budget << " stops the run";
  }
  ql::script::setStepBudget(0);
  EXPECT_EQ(outcome("fib", {6}, true), "8");
  // Stack limits that a recursion of 40 calls reaches at different depths.
  script(book(), "to get down n\n  if n < 1 then\n    return 0\n  end\n  return down(n - 1) + 1\nend\n");
  outcome("down", {3}, true);
  for (DWORD room : {100u, 200u, 333u, 500u, 777u}) {
    ql::script::setStackLimit(ql::script::kStackSize - ql::script::kStackReserve - room);
    std::string plain = outcome("down", {40}, false);
    std::string fused = outcome("down", {40}, true);
    ql::script::setStackLimit(0);
    EXPECT_EQ(fused, plain) << "room " << room;
    EXPECT_NE(fused.find(" | 2/"), std::string::npos) << "room " << room << " is too little";
  }
  EXPECT_EQ(outcome("down", {40}, true), "40");
}

// A warm recursion takes the one-step call: the count of direct calls
// moves with fusing on and stays with it off.
TEST_F(Calls, AWarmRecursionCallsDirectly) {
  script(book(), "to get fib n\n  if n < 2 then\n    return n\n  end\n  return fib(n - 1) + fib(n - 2)\nend\n");
  outcome("fib", {10}, true);  // the sends' caches are warm from here on
  const DWORD before = ql::script::directCalls();
  EXPECT_EQ(outcome("fib", {10}, false), "55");
  EXPECT_EQ(ql::script::directCalls(), before) << "plain instructions make no direct call";
  EXPECT_EQ(outcome("fib", {10}, true), "55");
  // fib(10) makes 176 calls below the first; all but the first of each
  // site's run may go the short way.
  EXPECT_GT(ql::script::directCalls() - before, 100u);
}

// From a built-in in the deepest of frames opened by direct calls: the
// running handler and every frame's owner read the same as with plain
// instructions, and the block taken away under the frames (each frame's
// code copied, the old bytes spoilt) unwinds the same through every frame.
TEST_F(Calls, DeepDirectFramesReadAndLoseTheirBlockAsPlainOnes) {
  script(book(),
         "to get deep n\n  if n < 1 then\n    beep 1\n    return 7\n  end\n  return deep(n - 1) + 1\nend\n"
         "to get texts n\n  if n < 1 then\n    beep 1\n    return \"x\" & n\n  end\n"
         "  return texts(n - 1) & \"y\"\nend\n"
         "to get other\n  return 1 + 1\nend\n");
  const ql::script::Builtin old = ql::script::setBuiltin(kBeep, probe);
  g_target = pageRef_;
  struct Case {
    const char* name;
    Probe probe;
    const char* result;
  } const cases[] = {
      {"deep", Probe::ReadFrames, "27"},
      {"texts", Probe::ReadFrames, "x0yyyyyyyyyyyyyyyyyy"},
      {"deep", Probe::ReplaceBlock, "27"},
      {"texts", Probe::ReplaceBlock, "x0yyyyyyyyyyyyyyyyyy"},
      {"deep", Probe::ReplaceAndRunAgain, "27"},
      {"texts", Probe::ReplaceAndRunAgain, "x0yyyyyyyyyyyyyyyyyy"},
  };
  for (const Case& c : cases) {
    const LONG depth = std::strcmp(c.name, "deep") == 0 ? 20 : 18;
    std::string seen[2];
    std::string results[2];
    for (int round = 0; round < 2; ++round) {
      for (int fused = 0; fused < 2; ++fused) {
        // A block of its own for the run, its bytes the sender's (never
        // the executor's copy from a block taken away before).
        ql::script::resetSendBlocks();
        g_probe = Probe::Off;
        outcome(c.name, {depth}, fused != 0);  // warm, the block untouched
        g_probe = c.probe;
        g_seen.clear();
        const DWORD before = ql::script::directCalls();
        results[fused] = outcome(c.name, {depth}, fused != 0);
        if (fused) {
          EXPECT_GT(ql::script::directCalls() - before, 0u) << c.name;
        }
        seen[fused] = g_seen;
        g_probe = Probe::Off;
        if (g_spoilt) {
          std::memcpy(g_spoilt, g_original.data(), g_original.size());
          g_spoilt = nullptr;
        }
        ql::script::resetSendBlocks();
      }
      EXPECT_EQ(results[1], results[0]) << c.name;
      EXPECT_EQ(results[1], c.result) << c.name;
      EXPECT_EQ(seen[1], seen[0]) << c.name;
      if (c.probe == Probe::ReadFrames) {
        EXPECT_EQ(seen[1].rfind("level " + std::to_string(depth + 1) + " ", 0), 0u) << seen[1];
      } else if (c.probe == Probe::ReplaceBlock) {
        EXPECT_EQ(seen[1], "replaced") << c.name;
      } else {
        EXPECT_EQ(seen[1], "replaced and ran again") << c.name;
      }
    }
  }
  ql::script::setBuiltin(kBeep, old);
}

// Another client that lets the running code's block go at the first
// collection of a run: a step that makes a value may then see the code's
// decoded form dropped under it (the frames move to copies of their code).
unsigned g_collections = 0;
uintptr_t codeDroppingCollector(UINT code, uintptr_t, uintptr_t) {
  ql::script::RunningHandler h;
  const BYTE* base = nullptr;
  DWORD size = 0;
  if (code != 0 || g_collections || !runningCode(&h, &base, &size)) return 0;
  ++g_collections;
  HEAPSAVECODE(base, size);
  return 0;
}

// The heaps are due for a collection at the next value made.
DWORD collectionDue(ql::script::BuiltinCall& call) {
  HEAP* heap = call.ctx->lpHeap;
  heap->dwLastGC = heap->dwgcThreshold - HEAP_GC_GROWTH;
  return 0;
}

TEST_F(Calls, CodeDroppedByACollectionInsideAStepLeavesTheRunWhole) {
  // Each turn makes a collection due, then makes a number by one step: the
  // first long it makes starts the collection.
  script(book(),
         "to get grow n\n  local i, x\n  i = 0\n  while i < n\n    beep 1\n    x = i * 10000000\n"
         "    i = i + 1\n  end\n  return x\nend\n");
  const ql::script::Builtin old = ql::script::setBuiltin(kBeep, collectionDue);
  HEAP* other = HEAPREGISTER(codeDroppingCollector);
  ASSERT_NE(other, nullptr);
  for (int round = 0; round < 2; ++round) {
    std::string results[2];
    for (int fused = 0; fused < 2; ++fused) {
      ql::script::resetSendBlocks();  // a block of its own, the sender's
      g_collections = 0;
      results[fused] = outcome("grow", {200}, fused != 0);
      EXPECT_EQ(g_collections, 1u) << "the run must have dropped its code";
    }
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(results[1], "1990000000");
  }
  HEAPDEREGISTER(other);
  ql::script::setBuiltin(kBeep, old);
}

TEST_F(Calls, EveryUseIsGivenBackAfterDeepCallsAndTheirErrors) {
  script(book(),
         "to get stars n\n  if n < 1 then\n    return \"\"\n  end\n  return stars(n - 1) & \"*\"\nend\n"
         "to get down n\n  return down(n + 1)\nend\n");
  ASSERT_NE(ql::store::layerOf(LOWORD(pageRef_)), nullptr);
  const Uses before = uses();
  for (int fused = 0; fused < 2; ++fused) {
    EXPECT_EQ(outcome("stars", {30}, fused != 0), std::string(30, '*'));
    outcome("down", {0}, fused != 0);
  }
  HCACHEPURGE();
  const Uses after = uses();
  EXPECT_EQ(after.page, before.page);
  EXPECT_EQ(after.book, before.book);
}

}  // namespace
