// Client states, the current client and its context, the exclusive lock and
// the notifications to instances.
#include <algorithm>
#include <vector>

#include "memory/alloc_retry.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "store/booklist.h"
#include "store/client_internal.h"
#include "store/dispatch.h"
#include "store/msgids.h"
#include "store/status.h"

namespace ql::store {

namespace {

// Bytes of the local blocks behind the records.
constexpr UINT kClientStateBytes = 32;
constexpr UINT kCompanionBytes = 6;

// Only the first n slots are in use, and handle 0 never matches, so the zeros in the free slots
// cannot be taken for a client.
template <size_t N>
bool inTable(const std::array<WORD, N>& table, WORD n, WORD h) {
  return h && std::find(table.begin(), table.begin() + n, h) != table.begin() + n;
}

// Closes the gap by shifting the later handles down, which keeps the table order that the
// notification loops follow.
template <size_t N>
void removeFrom(std::array<WORD, N>& table, WORD& n, WORD h) {
  auto end = table.begin() + n;
  auto it = std::find(table.begin(), end, h);
  if (it == end) return;
  std::copy(it + 1, end, it);
  table[--n] = 0;
}

void* layerObject(WORD layer) {
  const ClientServices& s = clients().services;
  return layer && s.layerObject ? s.layerObject(layer) : nullptr;
}

// Calls an instance's procedure with the standard parameter record.
DWORD callProc(const CDBINSTANCE& inst, WORD code, WORD w1, WORD w2, DWORD arg) {
  // An instance without a procedure answers 0. The parameter record below lives on this stack
  // frame, so a procedure may use the pointer only until it returns.
  if (!inst.lpfnNotify) return 0;
  CDBNOTIFYPARAM param{arg, inst.hwnd};
  return inst.lpfnNotify(code, w1, w2, &param);
}

HOBJFILE bookFileOfEntry(WORD entry) { return entryFile(entry); }

// Follows instance, client state and book entry to the object file; a missing link gives 0. The
// senders refuse a book of 0 beforehand, so instances without a book are never matched.
HOBJFILE bookFileOfInstance(WORD instance) {
  CDBINSTANCE* inst = instanceOf(instance);
  CDBCLIENTSTATE* cs = inst ? clientStateOf(inst->hClientState) : nullptr;
  return cs ? bookFileOfEntry(cs->hBookEntry) : 0;
}

// The instances in table order as they stand now; procedures may change the
// table while the senders walk it.
std::vector<WORD> instancesNow() {
  Clients& C = clients();
  return std::vector<WORD>(C.instances.begin(), C.instances.begin() + C.nInstances);
}

// The heaps' collector callbacks run with the current client kept.
void keepClientAround(void (*callOut)()) {
  CDBCONTEXT saved;
  CDBSAVECONTEXT(&saved);
  callOut();
  CDBRESTORECONTEXT(&saved);
}
// The constant exists only for its initialiser, which installs the wrapper during static
// initialisation; the comma operator then supplies the value true.
const bool g_wrapped = (ql::mem::setCallOutWrapper(keepClientAround), true);

}  // namespace

// The local static is built on the first call, so the tables are ready even when another static
// initialiser asks for them.
Clients& clients() {
  static Clients c;
  return c;
}

CDBCONTEXT& context() { return clients().ctx; }

CDBINSTANCE* instanceOf(WORD h) {
  Clients& C = clients();
  if (!inTable(C.instances, C.nInstances, h)) return nullptr;
  auto it = C.instanceRecs.find(h);
  return it == C.instanceRecs.end() ? nullptr : &it->second;
}

CDBCLIENTSTATE* clientStateOf(WORD h) {
  Clients& C = clients();
  if (!inTable(C.clients, C.nClients, h)) return nullptr;
  auto it = C.clientRecs.find(h);
  return it == C.clientRecs.end() ? nullptr : &it->second;
}

IMDISPLAY* displayOf(WORD h) {
  auto& d = clients().displays;
  auto it = d.find(h);
  return it == d.end() ? nullptr : &it->second;
}

const std::array<WORD, CDB_MAX_INSTANCES>& instanceTable(WORD* count) {
  if (count) *count = clients().nInstances;
  return clients().instances;
}

const std::array<WORD, CDB_MAX_CLIENTS>& clientTable(WORD* count) {
  if (count) *count = clients().nClients;
  return clients().clients;
}

ClientServices setClientServices(const ClientServices& services) {
  ClientServices old = clients().services;
  clients().services = services;
  return old;
}

const ClientServices& clientServices() { return clients().services; }

// Replaces the book bits alone and keeps view and edit bits: 0x0112 with book state 0x0300 becomes
// 0x0312. The use count of the entry is not touched here; addBookUse and dropBookUse handle that
// separately.
void setClientBook(WORD clientState, WORD bookEntry, WORD bookState) {
  CDBCLIENTSTATE* cs = clientStateOf(clientState);
  if (!cs) CDBFATALHERE();
  cs->hBookEntry = bookEntry;
  cs->wState = static_cast<WORD>((cs->wState & ~CDBBOOK_MASK) | (bookState & CDBBOOK_MASK));
}

// With no service installed, entry 0 or one the book list does not know counts as success, so TRUE
// does not promise that a file exists.
BOOL openEntry(CDBSTATUS* st, WORD entry) {
  const ClientServices& s = clients().services;
  if (s.openBookEntry) return s.openBookEntry(st, entry);
  return !entry || bookEntryOf(entry) == nullptr ? TRUE : CDBOPENBOOKENTRY(st, entry);
}

HOBJFILE entryFile(WORD entry) {
  const ClientServices& s = clients().services;
  if (!entry) return 0;
  if (s.bookEntryFile) return s.bookEntryFile(entry);
  CDBBOOKENTRY* e = bookEntryOf(entry);
  return e ? e->hObjFile : 0;
}

void* entryObject(WORD entry) {
  const ClientServices& s = clients().services;
  if (!entry) return nullptr;
  if (s.bookEntryObject) return s.bookEntryObject(entry);
  CDBBOOKENTRY* e = bookEntryOf(entry);
  return e ? e->lpBook : nullptr;
}

bool addBookUse(WORD entry) {
  const ClientServices& s = clients().services;
  if (s.addBookUse) return s.addBookUse(entry);
  CDBBOOKENTRY* e = bookEntryOf(entry);
  // At 0xFFFF another use would wrap the count to 0 and make an entry in use look unused, so the
  // use is refused.
  if (!e || e->nOpen == 0xFFFF) return false;
  ++e->nOpen;
  return true;
}

void dropBookUse(WORD entry) {
  const ClientServices& s = clients().services;
  if (s.dropBookUse) return s.dropBookUse(entry);
  CDBBOOKENTRY* e = bookEntryOf(entry);
  if (!e || e->nOpen == 0) CDBFATALHERE();
  --e->nOpen;
}

WORD newLocalBlock(UINT bytes) {
  // The store's records live in the library's own (default) local heap.
  UINT old = PlatformSetDataSegment(0);
  // The segment set above is a global setting for local allocation, so the old one is put back
  // whether or not the allocation succeeds.
  HLOCAL h = LOCALALLOCRETRY(LPTR, bytes);
  PlatformSetDataSegment(old);
  return h;
}

void freeLocalBlock(WORD h) {
  if (!h) return;
  UINT old = PlatformSetDataSegment(0);
  LocalFree(h);
  PlatformSetDataSegment(old);
}

// Expects the handles in d to be 0 on entry: they are overwritten without being deleted, and a
// failure halfway relies on deleteDamage skipping the slots not yet filled.
bool makeDamage(IMLEVELDAMAGE& d) {
  for (HRGN& r : d.hrgn) {
    r = CreateRectRgn(0, 0, 0, 0);
    if (!r) {
      deleteDamage(d);
      return false;
    }
  }
  return true;
}

void deleteDamage(IMLEVELDAMAGE& d) {
  for (HRGN& r : d.hrgn) {
    if (r) DeleteObject(r);
    r = 0;
  }
}

// Returns the even handle, or 0 with a status set. It neither raises the instance's nThreads nor
// adds a book use; the thread routines do so after it succeeds.
WORD newClientState(CDBSTATUS* st, WORD instance, WORD wState) {
  Clients& C = clients();
  if (C.nClients >= CDB_MAX_CLIENTS) {
    *st = CDBSTATUS_TOO_MANY_CLIENTS;
    return 0;
  }
  WORD h = newLocalBlock(kClientStateBytes);
  WORD companion = h ? newLocalBlock(kCompanionBytes) : 0;
  // Thread handles set bit 0 of the client state's handle, so it must be even.
  if (!h || !companion || (h & 1)) {
    freeLocalBlock(companion);
    freeLocalBlock(h);
    *st = CDBSTATUS_NO_LOCAL_MEMORY;
    return 0;
  }
  CDBCLIENTSTATE cs;
  cs.wState = wState;
  cs.hInstance = instance;
  cs.hCompanion = companion;
  C.clientRecs[h] = cs;
  C.clients[C.nClients++] = h;
  return h;
}

void freeClientState(WORD h) {
  Clients& C = clients();
  CDBCLIENTSTATE* cs = clientStateOf(h);
  if (!cs) CDBFATALHERE();
  // Read before the erase below, after which cs no longer points to a record.
  WORD companion = cs->hCompanion;
  removeFrom(C.clients, C.nClients, h);
  C.clientRecs.erase(h);
  freeLocalBlock(companion);
  freeLocalBlock(h);
}

}  // namespace ql::store

using namespace ql::store;

extern "C" {

BOOL CDBSELECTCLIENT(CDBSTATUS* st, CDBHANDLE handle, WORD mode) {
  Clients& C = clients();
  CDBCONTEXT& x = C.ctx;
  if (!C.start.initialised) {
    *st = CDBSTATUS_NOT_STARTED;
    return FALSE;
  }
  if (handle == 0) {
    *st = CDBSTATUS_NULL_CLIENT;
    return FALSE;
  }
  // The holder is compared as an exact handle, so while an instance holds the lock even its own
  // threads are refused as busy. Up to here the context has not been changed.
  if (C.lockHolder && C.lockHolder != handle) {
    *st = CDBSTATUS_BUSY;
    return FALSE;
  }
  bool thread;
  switch (mode) {
    // Mode 1 takes the kind from bit 0 of the handle itself, so the comparison after the switch
    // can fail only for modes 2 and 3.
    case 1: thread = (handle & 1) != 0; break;
    case 2: thread = true; break;
    case 3: thread = false; break;
    default: CDBFATALHERE();
  }
  if (thread != ((handle & 1) != 0)) {
    *st = CDBSTATUS_BAD_HANDLE_TYPE;
    return FALSE;
  }
  WORD hcs;
  if (!thread) {
    // A handle that names no instance answers a status rather than reading
    // whatever lies at that address.
    CDBINSTANCE* inst = instanceOf(handle);
    if (!inst) {
      *st = CDBSTATUS_BAD_HANDLE_TYPE;
      return FALSE;
    }
    hcs = inst->hClientState;
    if (hcs < 2 || !clientStateOf(hcs)) CDBFATALHERE();
    x.fIsInstance = 1;
    x.hInstance = handle;
  } else {
    // Clearing bit 0 gives the client state's handle: 0x0125 names 0x0124. Handle 1 gives 0 and is
    // refused below as a bad handle.
    hcs = static_cast<WORD>(handle & ~1u);
    CDBCLIENTSTATE* cs = hcs ? clientStateOf(hcs) : nullptr;
    if (!cs) {
      *st = CDBSTATUS_BAD_HANDLE_TYPE;
      return FALSE;
    }
    if (!cs->hInstance || !instanceOf(cs->hInstance)) CDBFATALHERE();
    x.fIsInstance = 0;
    x.hInstance = cs->hInstance;
  }
  x.hClientState = hcs;
  CDBCLIENTSTATE& cs = *clientStateOf(hcs);
  const ClientServices& s = C.services;
  // A client without a book must clear these fields, or the context would still hold the book and
  // layer pointers of the client selected before.
  if ((cs.wState & CDBBOOK_MASK) == CDBBOOK_NONE) {
    x.hBookFile = 0;
    x.lpBook = x.lpPage = x.lpBkgnd = nullptr;
    x.hLayer = 0;
    x.fViewBkgnd = 0;
    return TRUE;
  }
  // The file is opened only when the entry has none yet; the lines after this ask for file and
  // object again, because opening may have supplied them.
  if (!bookFileOfEntry(cs.hBookEntry) && !openEntry(st, cs.hBookEntry)) return FALSE;
  x.hBookFile = bookFileOfEntry(cs.hBookEntry);
  x.lpBook = entryObject(cs.hBookEntry);
  WORD view = cs.wState & CDBVIEW_MASK;
  if (view != CDBVIEW_BKGND && view != CDBVIEW_PAGE) {
    x.lpPage = x.lpBkgnd = nullptr;
    x.hLayer = 0;
    x.fViewBkgnd = 0;
    return TRUE;
  }
  // The page layer is loaded before either object pointer is fetched, and it is the one loaded
  // even when the client views the background.
  if (s.loadLayer && !s.loadLayer(st, cs.hPageLayer)) return FALSE;
  x.lpPage = layerObject(cs.hPageLayer);
  x.lpBkgnd = layerObject(cs.hBkgndLayer);
  x.fViewBkgnd = view == CDBVIEW_BKGND;
  x.hLayer = x.fViewBkgnd ? cs.hBkgndLayer : cs.hPageLayer;
  return TRUE;
}

// Takes a reference on the current layer, which CDBRESTORECONTEXT gives back. Each save therefore
// needs exactly one restore, or the layer's count stays wrong.
void CDBSAVECONTEXT(CDBCONTEXT* saved) {
  const CDBCONTEXT& x = clients().ctx;
  *saved = x;
  const ClientServices& s = clients().services;
  if (x.hLayer && s.addRefLayer) s.addRefLayer(x.hLayer);
}

void CDBRESTORECONTEXT(const CDBCONTEXT* saved) {
  Clients& C = clients();
  CDBCONTEXT& x = C.ctx;
  const ClientServices& s = C.services;
  // The instance may have been destroyed while its context was saved. Its context is then cleared
  // instead of restored, but the reference taken by the save is still released.
  if (saved->fIsInstance && !CDBISINSTANCE(saved->hInstance)) {
    CDBCLEARCONTEXT();
    if (saved->hLayer && s.releaseLayer) s.releaseLayer(saved->hLayer);
    return;
  }
  // Compared before the assignment overwrites x, since afterwards nothing would show whether the
  // context had moved.
  bool changed = x.fViewBkgnd != saved->fViewBkgnd || x.hBookFile != saved->hBookFile ||
                 x.hLayer != saved->hLayer || x.lpBook != saved->lpBook || x.lpBkgnd != saved->lpBkgnd ||
                 x.lpPage != saved->lpPage;
  x = *saved;
  if (!saved->hLayer) return;
  // Asked before the release, while the reference of the save is still counted: more than 1 means
  // that somebody else holds the layer too.
  bool usedByOthers = s.layerUses && s.layerUses(saved->hLayer) > 1;
  if (s.releaseLayer) s.releaseLayer(saved->hLayer);
  if (changed && usedByOthers) {
    // The status is local: if loading fails, the layer context is simply not reselected and the
    // caller learns nothing of it.
    CDBSTATUS ls = 0;
    if ((!s.loadLayer || s.loadLayer(&ls, saved->hLayer)) && s.selectLayerContext)
      s.selectLayerContext(saved->hLayer);
  }
}

void CDBCLEARCONTEXT(void) { clients().ctx = CDBCONTEXT{}; }

BOOL CDBISINSTANCE(WORD handle) {
  Clients& C = clients();
  return inTable(C.instances, C.nInstances, handle) ? TRUE : FALSE;
}

// Looks only at the instances' own client states, so a layer held by a thread alone is not counted
// as shown.
BOOL CDBISLAYERSHOWN(WORD layer) {
  if (!layer) return FALSE;
  Clients& C = clients();
  for (WORD i = 0; i < C.nInstances; ++i) {
    CDBINSTANCE* inst = instanceOf(C.instances[i]);
    CDBCLIENTSTATE* cs = inst ? clientStateOf(inst->hClientState) : nullptr;
    if (cs && (cs->hPageLayer == layer || cs->hBkgndLayer == layer)) return TRUE;
  }
  return FALSE;
}

// The new thread starts without a book, view or layers. The answer is the state's handle with bit
// 0 set, 0x0124 giving 0x0125, which is how CDBSELECTCLIENT tells it from an instance.
CDBHANDLE CDBCREATETHREAD(CDBSTATUS* st, CDBHANDLE instance) {
  *st = 0;
  if (!CDBSELECTCLIENT(st, instance, 3)) return 0;
  WORD h = newClientState(st, instance, CDBBOOK_NONE);
  if (!h) return 0;
  ++instanceOf(instance)->nThreads;
  return static_cast<CDBHANDLE>(h | 1);
}

CDBHANDLE CDBTHREADFROMINSTANCE(CDBSTATUS* st, CDBHANDLE instance) {
  *st = 0;
  if (!CDBSELECTCLIENT(st, instance, 3)) return 0;
  CDBINSTANCE* inst = instanceOf(instance);
  // A copy, so that reading the instance's state does not depend on the record table, to which
  // newClientState adds an entry.
  CDBCLIENTSTATE own = *clientStateOf(inst->hClientState);
  if ((own.wState & CDBBOOK_MASK) == CDBBOOK_NONE) {
    *st = CDBSTATUS_WRONG_STATE;
    return 0;
  }
  // The thread shares the book but not the view, edit state or layers: an instance state of 0x0312
  // gives the thread 0x0300. Its share of the book is counted by addBookUse below.
  WORD h = newClientState(st, instance, static_cast<WORD>(own.wState & CDBBOOK_MASK));
  if (!h) return 0;
  if (!addBookUse(own.hBookEntry)) CDBFATALHERE();
  clientStateOf(h)->hBookEntry = own.hBookEntry;
  ++inst->nThreads;
  return static_cast<CDBHANDLE>(h | 1);
}

BOOL CDBDESTROYTHREAD(CDBSTATUS* st, CDBHANDLE thread) {
  *st = 0;
  if (!CDBSELECTCLIENT(st, thread, 2)) return FALSE;
  WORD hcs = static_cast<WORD>(thread & ~1u);
  CDBCLIENTSTATE* cs = clientStateOf(hcs);
  // A thread that still has a book is refused, because freeing its state here would leave its use
  // of the book entry counted.
  if ((cs->wState & CDBBOOK_MASK) != CDBBOOK_NONE) {
    *st = CDBSTATUS_WRONG_STATE;
    return FALSE;
  }
  CDBINSTANCE* inst = instanceOf(cs->hInstance);
  if (inst->nThreads) --inst->nThreads;
  // A lock held by the dying thread has to go with it, or every other client would be answered
  // busy from then on.
  if (clients().lockHolder == thread) clients().lockHolder = 0;
  freeClientState(hcs);
  CDBCONTEXT& x = clients().ctx;
  if (x.hClientState == hcs) x.hClientState = 0;
  return TRUE;
}

WORD CDBCLIENTSTATUS(CDBSTATUS* st, CDBHANDLE client) {
  *st = 0;
  if (!CDBSELECTCLIENT(st, client, 1)) return 0;
  return static_cast<WORD>(clientStateOf(clients().ctx.hClientState)->wState & 0x0FFF);
}

// A flag of 0 releases the lock. Selecting the client first means that only the holder can release
// or renew it. Calls are not counted, so one release ends any number of locks by that client.
BOOL CDBEXCLUSIVELOCK(CDBSTATUS* st, CDBHANDLE client, WORD flag) {
  *st = 0;
  if (!CDBSELECTCLIENT(st, client, 1)) return FALSE;
  clients().lockHolder = flag ? client : 0;
  return TRUE;
}

// Code 55 selects the notified client and so changes the current context without restoring it.
// Callers that need their own context go through CDBNOTIFYINSTANCE or save it themselves.
DWORD CDBDONOTIFY(WORD instance, WORD code, WORD w1, WORD w2, DWORD arg) {
  Clients& C = clients();
  CDBINSTANCE* inst = instanceOf(instance);
  const ClientServices& s = C.services;
  switch (code) {
    case 55: {
      if (!inst || w2 > 2) break;
      CDBSTATUS st = 0;
      if (!CDBSELECTCLIENT(&st, instance, 3)) break;
      auto a = static_cast<OBJARG>(MAKELONG(w2, w1));
      auto b = static_cast<OBJARG>(static_cast<DWORD>(arg + 1));
      DWORD answer = 0;
      if (C.ctx.lpBkgnd) answer = OBJCALLMSGNEAR(&st, C.ctx.lpBkgnd, GOMSG_BROADCAST, a, b);
      // The page is asked only when the background answered 0. Whatever the outcome, the
      // instance's procedure is still called after the switch.
      if (!answer && C.ctx.lpPage) answer = OBJCALLMSGNEAR(&st, C.ctx.lpPage, GOMSG_BROADCAST, a, b);
      CDBCLIENTSTATE* cs = clientStateOf(inst->hClientState);
      if (answer && s.rebindBookLayers && cs) s.rebindBookLayers(cs->hBookEntry);
      if (s.syncScreens) s.syncScreens();
      // Looked up again because the calls above may have removed the instance; a null here makes
      // the final call answer 0.
      inst = instanceOf(instance);
      break;
    }
    // Codes 66 and 67 act on the window w2 directly and never reach the procedure. Pending
    // painting is done before the focus moves, unless the instance opted out or the low word of
    // arg is 0.
    case 66:
      if (inst && LOWORD(arg) && !(inst->fbDisplay & CDBDISP_NOUPDATE)) UpdateWindow(inst->hwnd);
      SetFocus(w2);
      return 0;
    case 67:
      DestroyWindow(w2);
      return 0;
    case 80: {
      if (!inst || inst->fNoObjectNotify || !s.objectToRefValue) return 0;
      // The object's address arrives as a token split over two words, w1 the high half and w2 the
      // low half, hence w2 first in MAKELONG.
      void* object = PlatformPtrFromLParam(static_cast<LPARAM>(MAKELONG(w2, w1)));
      auto* event = static_cast<BYTE*>(PlatformPtrFromLParam(static_cast<LPARAM>(arg)));
      if (!object || !event) return 0;
      DWORD ref = s.objectToRefValue(object, event);
      if (!ref) return 0;
      // The procedure gets 0 and the event number in place of the address words and finds the
      // reference in the event record. That reference is dropped right after the call.
      DWORD r = callProc(*inst, 80, 0, ql::load16(event), arg);
      if (s.derefValue) s.derefValue(ref);
      return r;
    }
    default:
      break;
  }
  return inst ? callProc(*inst, code, w1, w2, arg) : 0;
}

DWORD CDBNOTIFYINSTANCE(WORD instance, WORD code, WORD w1, WORD w2, DWORD arg) {
  CDBCONTEXT saved;
  CDBSAVECONTEXT(&saved);
  DWORD r = CDBDONOTIFY(instance, code, w1, w2, arg);
  CDBRESTORECONTEXT(&saved);
  return r;
}

// The book is settled before the first delivery, since a delivery may change the context. One save
// covers the whole loop, so a procedure may run with the context an earlier one left.
void CDBNOTIFYBOOK(WORD clientState, WORD code, WORD w1, WORD w2, DWORD arg) {
  HOBJFILE book;
  if (clientState) {
    CDBCLIENTSTATE* cs = clientStateOf(clientState);
    if (!cs || !cs->hBookEntry) return;
    book = bookFileOfEntry(cs->hBookEntry);
  } else {
    book = clients().ctx.hBookFile;
  }
  if (!book) return;
  CDBCONTEXT saved;
  CDBSAVECONTEXT(&saved);
  // The list is a snapshot, so each handle is checked again: an earlier procedure may have
  // destroyed that instance or changed its book.
  for (WORD h : instancesNow())
    if (CDBISINSTANCE(h) && bookFileOfInstance(h) == book) CDBDONOTIFY(h, code, w1, w2, arg);
  CDBRESTORECONTEXT(&saved);
}

// Unlike CDBNOTIFYBOOK, it saves and restores the context around each delivery, so every instance
// is notified from the caller's context.
void CDBNOTIFYCURBOOK(WORD code, WORD w1, WORD w2, DWORD arg) {
  HOBJFILE book = clients().ctx.hBookFile;
  if (!book) return;
  for (WORD h : instancesNow())
    if (CDBISINSTANCE(h) && bookFileOfInstance(h) == book) CDBNOTIFYINSTANCE(h, code, w1, w2, arg);
}

void CDBNOTIFYVIEWERS(OBJID id, WORD code, WORD w1, WORD w2, DWORD arg) {
  const ClientServices& s = clients().services;
  for (WORD h : instancesNow()) {
    CDBINSTANCE* inst = instanceOf(h);
    if (!inst) continue;
    DWORD v = inst->vViewer;
    // 0x04000000 is the initial value of vViewer, so such an instance has no viewer to match.
    // Values whose low word is 0 or odd are skipped before refObjectId is asked about them.
    if (v == 0x04000000 || LOWORD(v) == 0 || (LOWORD(v) & 1)) continue;
    if (s.refObjectId && s.refObjectId(v) == id) CDBNOTIFYINSTANCE(h, code, w1, w2, arg);
  }
}

// Goes straight to the procedure of the client state's instance, so codes such as 55, 66 and 67
// get none of the special handling of CDBDONOTIFY.
DWORD CDBCALLNOTIFYPROC(WORD clientState, WORD code, WORD w1, WORD w2, DWORD arg) {
  CDBCLIENTSTATE* cs = clientStateOf(clientState);
  CDBINSTANCE* inst = cs ? instanceOf(cs->hInstance) : nullptr;
  if (!inst) return 0;
  // The call works from a copy, so it does not depend on the instance's record surviving what the
  // procedure does.
  CDBINSTANCE copy = *inst;
  CDBCONTEXT saved;
  CDBSAVECONTEXT(&saved);
  DWORD r = callProc(copy, code, w1, w2, arg);
  CDBRESTORECONTEXT(&saved);
  return r;
}

}  // extern "C"
