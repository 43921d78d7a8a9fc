#include "store/dispatch.h"

#include <array>

#include "store/msgids.h"
#include "store/objstore_internal.h"

namespace ql::store {
namespace {
std::array<OBJCLASS, OBJ_MAXTYPE + 1>& table() {
  static std::array<OBJCLASS, OBJ_MAXTYPE + 1> t{};
  return t;
}
WORD g_mode = OBJMODE_MESSAGE;
}  // namespace

void setClass(WORD type, const OBJCLASS& cls) {
  if (type >= 1 && type <= OBJ_MAXTYPE) table()[type] = cls;
}
const OBJCLASS* classOf(WORD type) { return type >= 1 && type <= OBJ_MAXTYPE ? &table()[type] : nullptr; }
void setSendMode(WORD mode) { g_mode = mode <= OBJMODE_SET ? mode : g_mode; }
WORD sendMode() { return g_mode; }

namespace {
// While a class procedure runs, what it sends is a message unless it says
// otherwise; when it returns, the sender's mode is back.
class ModeAroundCall {
 public:
  ModeAroundCall() : saved_(g_mode) { g_mode = OBJMODE_MESSAGE; }
  ~ModeAroundCall() { g_mode = saved_; }
  ModeAroundCall(const ModeAroundCall&) = delete;
  ModeAroundCall& operator=(const ModeAroundCall&) = delete;

 private:
  WORD saved_;
};

// Sends to an object of the loaded segment s (found by the caller, so a send
// from a routine that has the segment looks it up once).
DWORD dispatchIn(CDBSTATUS* st, LoadedSeg* s, void* object, WORD number, OBJARG a, OBJARG b, bool lock) {
  if (!s || s->freedDuringCall) {
    *st = CDBSTATUS_BAD_HANDLE;
    return 0;
  }
  const auto* p = static_cast<const uint8_t*>(object);
  if (p - s->base < 2) {
    *st = CDBSTATUS_DAMAGED;
    return 0;
  }
  WORD type = ql::load16(p - 2);
  if (g_mode == OBJMODE_MESSAGE && number == GOMSG_TYPE) return type;
  const OBJCLASS* cls = classOf(type);
  OBJCLASSPROC proc = cls ? cls->procs[g_mode] : nullptr;
  if (!proc) return 0;
  ModeAroundCall mode;
  if (!lock) return proc(st, object, number, a, b);
  lockLoadedSeg(*s);  // as OBJLOCKNEAR of offset 0 would, without finding s again
  void* held = s->base;
  DWORD r = proc(st, object, number, a, b);
  // The procedure may have freed its own segment: then the memory goes now.
  CDBSTATUS us = 0;
  OBJUNLOCK(&us, held);
  return r;
}

DWORD dispatch(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b, bool lock) {
  return dispatchIn(st, segAt(object), object, number, a, b, lock);
}
}  // namespace

BOOL sendFree(CDBSTATUS* st, LoadedSeg* s, WORD offset) {
  if (!s) {
    *st = CDBSTATUS_BAD_HANDLE;
    return FALSE;
  }
  WORD saved = sendMode();
  setSendMode(OBJMODE_MESSAGE);
  *st = 0;
  void* object = s->base + offset;
  // An offset past the segment's bytes is looked up as any pointer is.
  DWORD r = dispatchIn(st, offset < s->memSize() ? s : segAt(object), object, GOMSG_DESTROY, 0, 0, true);
  setSendMode(saved);
  return r != 0;
}
}  // namespace ql::store

using namespace ql::store;

extern "C" {

DWORD OBJMSGID(CDBSTATUS* st, HOBJFILE file, OBJID id, WORD number, OBJARG a, OBJARG b) {
  void* p = OBJLOCK(st, file, id);
  if (!p) return 0;
  DWORD r = dispatch(st, p, number, a, b, false);
  CDBSTATUS us = 0;
  OBJUNLOCK(&us, p);
  return r;
}

DWORD OBJMSGNEAR(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  *st = 0;
  return dispatch(st, object, number, a, b, true);
}

DWORD OBJEXPORTMSGNEAR(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b, WORD mode) {
  setSendMode(mode);
  return OBJMSGNEAR(st, object, number, a, b);
}

DWORD OBJCALLMSGNEAR(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  *st = 0;
  return dispatch(st, object, number, a, b, false);
}

BOOL OBJSENDFREE(CDBSTATUS* st, const void* inSegment, WORD offset) {
  return sendFree(st, segAt(inSegment), offset);
}

OBJCLASSPROC OBJCLASSPROCOF(WORD mode, const void* typeWord) {
  if (!typeWord || mode > OBJMODE_SET) return nullptr;
  const OBJCLASS* cls = classOf(ql::load16(typeWord));
  return cls ? cls->procs[mode] : nullptr;
}

}  // extern "C"
