// The executor: the dispatch, the error path and the unwinding to the
// innermost protected execution record, the runtime's start and end and
// the collector's callback. The instructions themselves are in the family
// files (exec_steps.h), one step routine per opcode, found through one
// table.
#include "script/executor.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/kernel.h"
#include "script/builtin_families.h"
#include "script/exec_hot.h"
#include "script/exec_steps.h"
#include "script/fused.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/send.h"
#include "script/shell_hooks.h"
#include "values/heap.h"

namespace ql::script {

namespace machine {

Machine g_machine;

// ---------------------------------------------------------------------------
// Errors.

void PLRESUME() {
  Machine& m = M();
  PLCONTEXT* ctx = m.ctx;
  if (!ctx->err.wClass) ctx->err.wClass = 1;
  ErrorPlace place{m.seg, m.ipStart, m.op, m.level};
  if (m.hooks.reportError) m.hooks.reportError(ctx, place);
  if (ctx->err.wClass) CDBRESETPLERR(ctx);
  throw Unwind{};
}

void raise(WORD cls, WORD code, uintptr_t arg) {
  Machine& m = M();
  CDBSETPLERR(m.ctx, cls, code, arg);
  if (!m.ctx->err.wClass) {  // errors switched off: the run still stops
    m.ctx->err.wClass = cls;
    m.ctx->err.wCode = code;
  }
  PLRESUME();
}

void damaged() { raise(2, ERR_DAMAGED); }

void notAvailable(const char* what) {
  std::string text = what;
  raise(4, ERR_NOTAVAILABLE, reinterpret_cast<uintptr_t>(text.c_str()));
}


}  // namespace machine

namespace {

using namespace machine;

// ---------------------------------------------------------------------------
// The dispatch table: the step routine of every opcode. The two exits and
// the reserved numbers have none (the dispatch answers them itself).

struct StepTable {
  Step step[256] = {};
  constexpr StepTable() {
    struct Entry {
      BYTE op;
      Step step;
    };
    constexpr Entry entries[] = {
        {PUSHLB, stepPushLocal}, {PUSHLW, stepPushLocal}, {PUSHLD, stepPushLocal},
        {PUSHLQ, stepPushLocal}, {PUSHLT, stepPushLocal},
        {PUSHIB, stepPushImmediate}, {PUSHIW, stepPushImmediate}, {PUSHID, stepPushImmediate},
        {PUSHIQ, stepPushImmediate},
        {PUSHNB, stepPushNumber}, {PUSHNW, stepPushNumber}, {PUSHND, stepPushNumber},
        {PUSHCODEN, stepPushCode}, {PUSHCODEF, stepPushCode}, {PUSHCODEF2, stepPushCode},
        {PUSHLADDRN, stepPushLocalAddress}, {PUSHLADDRF, stepPushLocalAddress},
        {PUSHSPADDR, stepPushStackAddress},
        {POPLB, stepPopLocal}, {POPLW, stepPopLocal}, {POPLD, stepPopLocal},
        {POPLQ, stepPopLocal}, {POPLT, stepPopLocal},
        {DROP, stepDrop}, {DUPN, stepDup}, {NIP4, stepNip},
        {PTRGETB, stepPointerGet}, {PTRGETW, stepPointerGet}, {PTRGETD, stepPointerGet},
        {PTRGETQ, stepPointerGet}, {PTRGETT, stepPointerGet},
        {PTRSETB, stepPointerSet}, {PTRSETW, stepPointerSet}, {PTRSETD, stepPointerSet},
        {PTRSETQ, stepPointerSet}, {PTRSETT, stepPointerSet},
        {JMP, stepJump}, {JTW, stepJump}, {JFW, stepJump}, {JFD, stepJump}, {JTD, stepJump},
        {JNZKEEP, stepJump},
        {JMPIND, stepJumpIndirect}, {JMPFAR, stepJumpFar}, {JMPLABEL, stepJumpLabel},
        {PUSHLABEL, stepPushLabel},
        {CALL, stepCall}, {FORWARDCALL, stepForwardCall},
        {ENTER, stepEnter}, {NEWFRAME, stepNewFrame}, {LEAVE, stepLeave}, {LEAVEVAL, stepLeaveValue},
        {RETD, stepReturn}, {RET, stepReturn}, {STUBRET, stepStubReturn},
        {CALLBIC, stepCallBuiltin}, {CALLBICW, stepCallBuiltin}, {CALLBICD, stepCallBuiltin},
        {CALLBIP, stepCallOperator}, {CALLBIPW, stepCallOperator}, {CALLBIPD, stepCallOperator},
        {INCD, stepIncrement}, {INCLD, stepIncrementLocal}, {GED, stepGreaterEqual},
        {TYPECHK, stepTypeCheck}, {TOC, stepToC},
        {FROMCB, stepFromC}, {FROMCW, stepFromC}, {FROMCD, stepFromC},
        {LOADC, stepLoadC}, {NUMTOVAL, stepNumberToValue},
        {DBLTOVAL, stepFloatToValue}, {FLTTOVAL, stepFloatToValue},
        {NUMCONV, stepNumberConvert}, {NOARRAY, stepNoArray},
        {COPYLIST, stepCopy}, {COPYVAL, stepCopy}, {OWNSTR, stepCopy},
        {PUSHRTVAR, stepPushRuntime}, {POPRTVAR, stepPopRuntime},
        {CODESTR, stepCodeConstant}, {CODENUM, stepCodeConstant},
        {CSTRDESC, stepTextDescriptor}, {DESCTOVAL, stepDescriptorToValue},
        {BREAK, stepBreak}, {END, stepEnd},
        {TEXTDESC, stepObjectText}, {CALLEXTW, stepCallExternal}, {CALLEXTD, stepCallExternal},
        {HSTRTOVAL, stepExternalText},
        {SENDNAME, stepSendName}, {SENDNUM, stepSendNumber}, {SEND6D, stepSendNumber},
        {SEND70, stepSendSystem}, {SEND76, stepSendSystem}, {SEND6C, stepForward},
        {SYSMSG, stepSystemDefault}, {SYSMSGVAL, stepSystemDefault},
        {PUSHGLOBAL, stepPushGlobal}, {POPGLOBAL, stepPopGlobal},
        {OP68, stepStoreCopy}, {OP69, stepStoreCopyFar}, {OP6A, stepPushGlobalCopy},
        {OP6B, stepClearGlobal},
        {CHUNKFIND, stepChunkGet}, {CHUNKGET, stepChunkGet},
        {CHUNKOP34, stepChunkPut}, {CHUNKOP6E, stepChunkPut},
        {CHUNKOP35, stepChunkDelete}, {CHUNKOP36, stepChunkCount},
        {CHUNKOP37, stepChunkPosition}, {CHUNKOP38, stepChunkPosition},
    };
    for (const Entry& e : entries) step[e.op] = e.step;
  }
};
constexpr StepTable kStepTable;

}  // namespace

const Step* const machine::kSteps = kStepTable.step;

namespace {

// ---------------------------------------------------------------------------
// The dispatch loop: runs until an exit stub is reached.

[[gnu::hot]] VALUE run(DWORD baseSp) {
  Machine& m = M();
  WORD cachedSeg = 0;
  unsigned cachedEpoch = m.segmentEpoch - 1;
  const CodeSegment* c = nullptr;
  // The segment's decoded form (fused.h), or with fusing off a table that
  // has no step; it stays while the segment epoch does (every change of a
  // segment changes it).
  const WORD* fused = noFusedSteps();
  const BYTE* const lengths = detail::kDispatchLength;
  const Step* const steps = kSteps;
  for (;;) {
    if (m.budget && ++m.steps > m.budget) {
      m.ipStart = m.ip;
      raise(1, 0);
    }
    if (m.seg != cachedSeg || m.segmentEpoch != cachedEpoch) {
      c = segmentOf(m.seg);
      cachedSeg = m.seg;
      cachedEpoch = m.segmentEpoch;
      fused = c && m.fuse ? fusedTableOf(*c) : noFusedSteps();
    }
    m.ipStart = m.ip;
    if (!c || m.ip >= c->size) damaged();
    // A fused step where one starts; it counts its own instructions against
    // a budget, this one among them.
    if (__builtin_expect(fused[m.ip] != kFusedNone, 0)) {
      if (m.budget) --m.steps;
      if (runFused(*c)) continue;
      if (m.budget) ++m.steps;
    }
    const BYTE* code = c->base + m.ip;
    BYTE op = code[0];
    m.owned = false;  // the owned slot holds through fused steps only
    m.op = op;
    DWORD len = lengths[op];  // 0: reserved or unknown
    if (!len) damaged();
    if (len > c->size - m.ip) damaged();
    m.ip += len;
    if (Step step = steps[op]) {
      if (!runHotStep(code + 1, op)) step(code + 1, op);
      continue;
    }
    if (op == EXITREG) return m.reg;
    if (op == EXITPOP) return m.sp + 4 <= baseSp ? pop32() : VALUE_EMPTY;
    damaged();  // every opcode with a length has a step or is an exit
  }
}

}  // namespace

ShellHooks setShellHooks(ShellHooks hooks) {
  ShellHooks old = M().hooks;
  M().hooks = hooks;
  return old;
}

PLCONTEXT* runtimeContext() { return M().ctx; }

void setStackLimit(DWORD limit) { M().stackLimit = std::min(limit, kStackSize); }
void setStepBudget(uint64_t steps) { M().budget = steps; }
void setFusedSteps(bool on) { M().fuse = on; }
WORD executorLevel() { return M().level; }
DWORD framesClosed() { return M().framesClosed; }
DWORD directCalls() { return M().directCalls; }
DWORD stackPointer() { return M().sp; }
VALUE runtimeVariable(unsigned n) { return n < kRuntimeVarCount ? M().rtvars[n] : 0; }
void setRuntimeVariable(unsigned n, VALUE v) {
  if (n >= kRuntimeVarCount) return;
  holdRuntime(n);
  M().rtvars[n] = v;
}


}  // namespace ql::script

using namespace ql::script;
using ql::load16;
using ql::load32;

namespace ql::script {

void markExecutorRoots() {
  Machine& m = M();
  if (!m.ctx || !m.ctx->lpHeap) return;
  HEAP* heap = m.ctx->lpHeap;
  // The stack is untyped: every aligned word that names a live heap value
  // is kept. Nothing in the heap moves, so keeping too much is harmless.
  for (DWORD off = m.sp & ~1u; off + 4 <= kStackSize; off += 2) {
    VALUE v = load32(m.stack.data() + off);
    if (VALUEISHEAPWORD(v) && HEAPISVALIDVALUE(heap, v)) VALUEMARK(m.ctx, v);
  }
  for (VALUE v : m.rtvars) {
    if (VALUEISHEAPWORD(v) && HEAPISVALIDVALUE(heap, v)) VALUEMARK(m.ctx, v);
  }
  for (const auto& g : m.globals) {
    if (VALUEISHEAPWORD(g.value) && HEAPISVALIDVALUE(heap, g.value)) VALUEMARK(m.ctx, g.value);
  }
}

}  // namespace ql::script

extern "C" {

BOOL PLRUNTIMEINIT(PLCONTEXT* ctx) {
  Machine& m = M();
  if (!ctx) return FALSE;
  m.ctx = ctx;
  m.stack.assign(kStackSize, 0);
  m.sp = m.bp = kStackSize;
  m.level = m.savedSend = m.lowWater = 0;
  m.chain = nullptr;
  m.running = false;
  m.steps = 0;
  for (VALUE& v : m.rtvars) v = VALUE_EMPTY;
  m.pending[0] = m.pending[1] = 0;
  m.pendingBorrowed = 0;
  for (BYTE& f : m.framesSelf) f = 0;
  m.globals.clear();
  resetExternalState();
  ++m.generation;
  if (!m.generation) m.generation = 1;
  ctx->lpStack = m.stack.data();
  ctx->cbStack = kStackSize;
  ctx->nFrame = 0;
  return TRUE;
}

void PLRUNTIMEEXIT(void) {
  Machine& m = M();
  if (m.ctx) {
    m.ctx->lpStack = nullptr;
    m.ctx->cbStack = 0;
  }
  resetSendBlocks();
  ql::script::releaseResourceHandles();
  m.ctx = nullptr;
  m.stack.clear();
  m.stack.shrink_to_fit();
  for (CodeSegment& c : m.segs) c = CodeSegment{};
  ++m.segmentEpoch;
}

uintptr_t PLCALLBACK(UINT code, uintptr_t v1, uintptr_t v2) {
  Machine& m = M();
  if (!m.ctx || !m.ctx->lpHeap) return 0;
  HEAP* heap = m.ctx->lpHeap;
  if (code == 0) {
    ql::script::markExecutorRoots();
    for (UINT f = 1; f < heap->nFrames; ++f) HEAPSWEEPFRAME(heap, f);
    return 0;
  }
  if (code == 1) {
    // A handler record of a running frame moves (v2 its new place) or goes
    // away (v2 0). Segments are named by number everywhere (code pointer,
    // return pointers, far pointers), so the segment is rebased onto the new
    // place or onto a copy of the block, and every name stays valid.
    uintptr_t owner = HEAPGETHANDLER(heap, v1 & 0xFFFF);
    for (CodeSegment& c : m.segs) {
      auto base = reinterpret_cast<uintptr_t>(c.base);
      auto old = reinterpret_cast<uintptr_t>(c.oldBase);
      uintptr_t at;
      if (c.base && owner >= base && owner - base < c.size) {
        at = owner - base;
      } else if (c.oldBase && owner >= old && owner - old < c.size) {
        at = owner - old;  // a later frame of a block already copied
        return base + at;
      } else {
        continue;
      }
      if (v2) {
        // Only this record is known to be at the new place: the copy holds
        // it at its old position and zeros elsewhere (code reaching them is
        // damaged code, never a read outside).
        DWORD recLen = static_cast<DWORD>(v1 >> 16);
        DWORD recAt = static_cast<DWORD>(at - HEAP_OWNER_BIAS);
        auto copy = std::make_shared<std::vector<BYTE>>(c.size, 0);
        if (at >= HEAP_OWNER_BIAS && recAt + recLen <= c.size)
          std::memcpy(copy->data() + recAt, reinterpret_cast<const void*>(v2), recLen);
        c.own = copy;
        c.oldBase = c.base;
        c.base = c.own->data();
        c.fused.reset();
        ++m.segmentEpoch;
        return reinterpret_cast<uintptr_t>(c.base) + at;
      }
      c.own = std::make_shared<std::vector<BYTE>>(c.base, c.base + c.size);
      c.oldBase = c.base;
      c.base = c.own->data();
      c.fused.reset();
      ++m.segmentEpoch;
      return reinterpret_cast<uintptr_t>(c.base) + at;
    }
    return v2 ? v2 + HEAP_OWNER_BIAS : owner;
  }
  return 0;
}


VALUE PLEXECUTE(PLEXECRECORD* rec, DWORD code) { return PLEXECUTEARGS(rec, code, 0, nullptr, TRUE); }

VALUE PLEXECUTEARGS(PLEXECRECORD* rec, DWORD code, WORD count, const VALUE* args, BOOL popResult) {
  Machine& m = M();
  PLCONTEXT* ctx = m.ctx;
  if (!ctx || !rec) return VALUE_EMPTY;
  HEAP* heap = ctx->lpHeap;
  if (m.nativeDepth >= kMaxNativeDepth) {
    CDBSETPLERR(ctx, 2, ERR_TOODEEP, 0);
    return VALUE_EMPTY;
  }
  // The run starts unprotected; the caller's protection comes back at the end.
  WORD savedProtection = heap ? heap->fInCritSect : 0;
  if (heap) heap->fInCritSect = 0;
  rec->wLevel = m.level;
  rec->lpPrev = m.chain;
  rec->dwSavedCode = farPointer(m.seg, static_cast<WORD>(m.ip));
  rec->wSavedCount = heap ? heap->nCritSect : 0;
  rec->wSavedSendLevel = m.savedSend;
  rec->lpSendList = nullptr;
  rec->dwSavedSp = m.sp;
  rec->dwSavedBp = m.bp;
  rec->wHeapFrames = heap ? heap->nFrames : 0;
  WORD savedSeg = m.seg;
  DWORD savedIp = m.ip, savedStart = m.ipStart;
  BYTE savedOp = m.op;
  bool outermost = m.level == 0 && !m.running;
  if (outermost) m.steps = 0;
  m.chain = rec;
  ++m.nativeDepth;
  m.owned = false;

  auto restore = [&] {
    --m.nativeDepth;
    m.owned = false;
    dropPendingSelf();
    for (WORD l = m.level; l > rec->wLevel; --l) restoreSelf(l);
    m.chain = rec->lpPrev;
    m.sp = rec->dwSavedSp;
    m.bp = rec->dwSavedBp;
    m.seg = savedSeg;
    m.ip = savedIp;
    m.ipStart = savedStart;
    m.op = savedOp;
    m.savedSend = rec->wSavedSendLevel;
    if (heap) {
      while (heap->nFrames > rec->wHeapFrames && heap->nFrames > 1) HEAPRELEASEFRAME(heap);
      if (heap->nCritSect > rec->wSavedCount) heap->nCritSect = static_cast<WORD>(rec->wSavedCount);
      heap->fInCritSect = savedProtection;
    }
    m.level = rec->wLevel;
    ctx->nFrame = m.level;
  };
  auto finish = [&] {
    if (outermost && m.running) {
      m.running = false;
      if (heap) heap->fInCritSect = 0;
      if (m.hooks.endOfScript) m.hooks.endOfScript();
    }
  };

  try {
    if (count > 255 / 4) count = 255 / 4;
    for (WORD k = 0; k < count; ++k) push32(args ? args[k] : VALUE_EMPTY);
    push16(static_cast<WORD>((4 * count) | ((4 * count) << 8)));
    push32(popResult ? kExitPopStub : kExitRegStub);
    if (outermost) m.running = true;
    jumpFar(code);
    VALUE result = run(rec->dwSavedSp);
    restore();
    finish();
    return result;
  } catch (const Unwind&) {
    if (ctx->err.wClass) {
      ErrorPlace place{m.seg, m.ipStart, m.op, m.level};
      if (m.hooks.reportError) m.hooks.reportError(ctx, place);
      if (ctx->err.wClass) CDBRESETPLERR(ctx);
    }
    restore();
    finish();
    if (m.level == 0) ctx->err.wClass = 1;
    return VALUE_EMPTY;
  }
}

void PLTHROW(void) {
  if (M().chain) throw Unwind{};
}

void PLSTOPSCRIPTS(void) {
  Machine& m = M();
  if (!m.chain) return;
  if (!m.ctx->err.wClass) m.ctx->err.wClass = 1;
  throw Unwind{};
}

}  // extern "C"
