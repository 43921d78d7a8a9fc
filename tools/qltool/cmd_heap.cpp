// qltool heap: runs a sequence of script-heap steps on a fresh heap and
// prints the value words it makes.
//
//   qltool heap                 the built-in sequence
//   qltool heap STEP...         steps of its own:
//     frame                     open a frame
//     alloc FRAME KIND SIZE     allocate; prints the value word
//     mark WORD                 mark the object of a value word
//     sweep FRAME               sweep a frame; prints what is left in it
//     free WORD                 free one object
//     release                   close the top frame
//     collect                   ask every client to collect
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command.h"
#include "values/heap.h"

namespace {

HEAP* g_heap = nullptr;

// The tool's own client: a collection marks nothing and sweeps the top frame.
uintptr_t toolCallback(UINT code, uintptr_t, uintptr_t) {
  if (code == 0 && g_heap) {
    std::printf("  callback: collect (code 0), sweeping frame %u\n", g_heap->nFrames - 1u);
    HEAPSWEEPFRAME(g_heap, g_heap->nFrames - 1u);
  }
  return 0;
}

bool number(const std::string& s, unsigned long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtoul(s.c_str(), &end, 0);
  return *end == 0;
}

const QlArgs kBuiltIn = {"alloc", "0", "9", "6",  "alloc", "0", "9", "6",  "frame",
                         "alloc", "1", "9", "6",  "alloc", "1", "10", "8", "alloc", "1", "9", "20",
                         "mark", "0x24010026", "sweep", "1", "alloc", "1", "9", "6",
                         "release", "alloc", "0", "9", "6"};

int run(const QlArgs& steps) {
  size_t i = 0;
  auto arg = [&](unsigned long& v, unsigned long max) {
    return i < steps.size() && number(steps[i++], v) && v <= max;
  };
  while (i < steps.size()) {
    const std::string op = steps[i++];
    unsigned long a = 0, b = 0, c = 0;
    if (op == "frame") {
      if (!HEAPCREATEFRAME(g_heap, 0)) {
        std::printf("frame: refused at %u frames\n", g_heap->nFrames);
        return 1;
      }
      std::printf("frame %u opened\n", g_heap->nFrames - 1u);
    } else if (op == "alloc") {
      if (!arg(a, 0xFFFF) || !arg(b, 0x7FFF) || !arg(c, 0xFFFF)) return qlUsage("heap");
      if (a >= g_heap->nFrames) {
        std::printf("alloc: no frame %lu\n", a);
        return 1;
      }
      void* p = HEAPALLOC(g_heap, static_cast<UINT>(a), static_cast<UINT>(b), static_cast<UINT>(c));
      if (!p) {
        std::printf("alloc frame %lu kind %lu size %lu: error %u\n", a, b, c, g_heap->wError);
        continue;
      }
      std::printf("alloc frame %lu kind %lu size %lu: 0x%08X\n", a, b, c, HEAPPOINTERTOVALUE(g_heap, p));
    } else if (op == "mark" || op == "free") {
      if (!arg(a, 0xFFFFFFFFul)) return qlUsage("heap");
      auto v = static_cast<DWORD>(a);
      if (!HEAPISVALIDVALUE(g_heap, v)) {
        std::printf("%s 0x%08X: not a live object\n", op.c_str(), v);
        return 1;
      }
      if (op == "mark") HEAPMARKFRAME(g_heap, HEAPVALUETOPOINTER(g_heap, v));
      else HEAPFREE(g_heap, HEAPVALUETOPOINTER(g_heap, v));
      std::printf("%s 0x%08X\n", op == "mark" ? "marked" : "freed", v);
    } else if (op == "sweep") {
      if (!arg(a, 0xFFFF)) return qlUsage("heap");
      if (a >= g_heap->nFrames) {
        std::printf("sweep: no frame %lu\n", a);
        return 1;
      }
      HEAPSWEEPFRAME(g_heap, static_cast<UINT>(a));
      std::printf("swept frame %lu: %u objects left\n", a,
                  ql::value::frameObjectCount(g_heap, static_cast<UINT>(a)));
    } else if (op == "release") {
      if (g_heap->nFrames < 2) {
        std::printf("release: only frame 0 is open\n");
        return 1;
      }
      HEAPRELEASEFRAME(g_heap);
      std::printf("frame %u released\n", g_heap->nFrames + 0u);
    } else if (op == "collect") {
      HEAPCOLLECTALL();
      std::printf("collected\n");
    } else {
      return qlUsage("heap");
    }
  }
  return 0;
}

int cmdHeap(const QlArgs& args) {
  g_heap = HEAPREGISTER(toolCallback);
  if (!g_heap) {
    std::printf("heap: no storage\n");
    return 1;
  }
  std::printf("heap registered with frame 0\n");
  int rc = run(args.empty() ? kBuiltIn : args);
  while (g_heap->nFrames > 1) HEAPRELEASEFRAME(g_heap);
  HEAPDEREGISTER(g_heap);
  g_heap = nullptr;
  if (rc == 0) std::printf("heap deregistered\n");
  return rc;
}

QlCommand heap{"heap", "heap [frame|alloc F K S|mark W|sweep F|free W|release|collect]...  script heap steps",
               cmdHeap};
}  // namespace
