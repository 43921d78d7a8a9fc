// Viewer records: the registry, enumeration by filter, the current viewer,
// script calls with a viewer made current, and the screen lock with its
// deferred update (see viewer.h for the invariants).
#include "reader/menubar.h"
#include "reader/viewer.h"
#include "reader/viewerparts.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "render/display.h"
#include "script/executor.h"
#include "script/send.h"
#include "script/shell_hooks.h"
#include "store/objref.h"

namespace {

// Slot i (from 1) is g_slots[i - 1]; a freed slot holds null until reused.
std::vector<VIEWERREC*> g_slots;
// Counts the non-null slots. VIEWERLISTADD compares it with the size of g_slots to tell whether a
// hole is free for reuse, so it must change with every slot filled or emptied.
WORD g_filled = 0;
WORD g_waitingFree = 0;
// True while VIEWERFLUSH applies its pending changes. VIEWERUPDATE then returns at once, so a
// window message sent by one of those changes cannot start a second update through it.
bool g_inUpdate = false;
ql::reader::PendingApplier g_applier = nullptr;
std::vector<char> g_flushLog;

struct FilterBit {
  WORD bit;
  bool (*holds)(const VIEWERREC& r);
};
const FilterBit kFilters[] = {
    {VEF_VISIBLE, [](const VIEWERREC& r) { return r.hwndFrame && IsWindowVisible(r.hwndFrame) != FALSE; }},
    {VEF_HIDDEN, [](const VIEWERREC& r) { return !r.hwndFrame || !IsWindowVisible(r.hwndFrame); }},
    {VEF_NOTMAIN, [](const VIEWERREC& r) { return &r != ql::reader::shell().lpMainViewer; }},
    {VEF_NOTALWAYSREADER, [](const VIEWERREC& r) { return r.fAlwaysReader == 0; }},
    {VEF_HIDDENBYDEACTIVATE, [](const VIEWERREC& r) { return r.fHiddenByDeactivate != 0; }},
    {VEF_STATUSBAR, [](const VIEWERREC& r) { return r.hwndStatus != 0; }},
    {VEF_DOCKED, [](const VIEWERREC& r) { return !r.docks.empty(); }},
    {VEF_UNLOCKED, [](const VIEWERREC& r) { return (r.bLockFlags & VLF_LOCKED) == 0; }},
    {VEF_NEEDSFLUSH,
     [](const VIEWERREC& r) { return (r.bLockFlags & VLF_LOCKED) != 0 || (r.bFlags2 & VF2_UPDATED) == 0; }},
    {VEF_DESTROYED, [](const VIEWERREC& r) { return r.fDestroyed != 0; }},
    {VEF_AUTOCLOSE, [](const VIEWERREC& r) { return r.fAutoCloseArmed != 0; }},
};

// Every filter bit given must hold, so more bits narrow the choice: VEF_VISIBLE | VEF_NOTMAIN
// takes the visible viewers other than the main one, and 0 takes every record not destroyed. A
// destroyed record passes only when VEF_DESTROYED is asked for.
bool passes(const VIEWERREC& r, WORD filter) {
  if (r.fDestroyed && !(filter & VEF_DESTROYED)) return false;
  for (const FilterBit& f : kFilters)
    if ((filter & f.bit) && !f.holds(r)) return false;
  return true;
}

const char kFrameClass[] = "QLNMain";
const char kChildClass[] = "QLNChildWindow";
const char kClientClass[] = "QLNClient";

bool hasClass(HWND hwnd, const char* name) {
  char buf[32] = {};
  return hwnd && GetClassName(hwnd, buf, sizeof buf) > 0 && lstrcmpi(buf, name) == 0;
}

}  // namespace

namespace ql::reader {
// The null reference and the empty value both reach the script side as 0.
void showLayerToScripts(const VIEWERREC* v) {
  if (!v) return;
  auto ref = [](VALUE x) { return x == kNullRef || x == kEmpty ? DWORD{0} : DWORD{x}; };
  ql::script::setShownLayer(ref(v->vBook), ref(v->vBackground), ref(v->vPage));
}

void resetViewersForTesting() {
  for (VIEWERREC* r : g_slots) {
    if (!r) continue;
    for (VALUE* v : {&r->vBook, &r->vPage, &r->vBackground, &r->vViewer}) ql::reader::releaseValue(v);
    ql::reader::forgetViewerParts(r);
    delete r;
  }
  g_slots.clear();
  ql::reader::resetMenuBarsForTesting();
  g_filled = 0;
  g_waitingFree = 0;
  g_inUpdate = false;
  g_flushLog.clear();
}
const std::vector<char>& flushLog() { return g_flushLog; }
void noteDestroyed() { ++g_waitingFree; }
PendingApplier setPendingApplier(PendingApplier applier) {
  PendingApplier old = g_applier;
  g_applier = applier;
  return old;
}
}  // namespace ql::reader

extern "C" {

// A record already registered keeps its slot, and the lowest hole is filled before the list grows.
// With slots A, null, C, g_filled is 2 and the size 3, so a new record gets slot 2. Null answers
// 0.
WORD VIEWERLISTADD(VIEWERREC* record) {
  if (!record) return 0;
  if (WORD slot = VIEWERLISTFIND(record)) return slot;
  WORD slot = 0;
  if (g_filled < g_slots.size()) {
    for (size_t i = 0; i < g_slots.size(); ++i)
      if (!g_slots[i]) {
        g_slots[i] = record;
        slot = static_cast<WORD>(i + 1);
        break;
      }
  } else {
    g_slots.push_back(record);
    slot = static_cast<WORD>(g_slots.size());
  }
  ++g_filled;
  return slot;
}

void VIEWERLISTREMOVE(VIEWERREC* record) {
  WORD slot = VIEWERLISTFIND(record);
  if (!slot) return;
  // The slot is emptied, not erased: erasing would shift the later records, and the slot numbers
  // stored in their frames would name the wrong ones.
  g_slots[slot - 1] = nullptr;
  --g_filled;
}

WORD VIEWERLISTFIND(const VIEWERREC* record) {
  if (!record) return 0;
  for (size_t i = 0; i < g_slots.size(); ++i)
    if (g_slots[i] == record) return static_cast<WORD>(i + 1);
  return 0;
}

WORD VIEWERLISTSIZE(void) { return static_cast<WORD>(g_slots.size()); }

// index is the caller's cursor, 0 to start, and moves past a slot before the test. The caller may
// therefore free the record it was given and go on. A record added meanwhile is met only if its
// slot lies at or beyond the cursor.
VIEWERREC* VIEWERENUM(WORD* index, WORD filter) {
  while (*index < g_slots.size()) {
    VIEWERREC* r = g_slots[(*index)++];
    if (r && passes(*r, filter)) return r;
  }
  return nullptr;
}

BOOL WINDOWISCLIENT(HWND hwnd) { return hasClass(hwnd, kClientClass) ? TRUE : FALSE; }
BOOL WINDOWISFRAME(HWND hwnd) { return hasClass(hwnd, kFrameClass) || hasClass(hwnd, kChildClass) ? TRUE : FALSE; }

// A client window is traced to its frame through its parent. A window of another class gives null,
// and so does a frame whose slot has been emptied.
VIEWERREC* VIEWERFROMWINDOW(HWND hwnd) {
  if (!hwnd || !IsWindow(hwnd)) return nullptr;
  if (WINDOWISCLIENT(hwnd)) hwnd = GetParent(hwnd);
  if (!WINDOWISFRAME(hwnd)) return nullptr;
  LONG slot = GetWindowLong(hwnd, 0);
  if (slot <= 0 || static_cast<size_t>(slot) > g_slots.size()) {
    // The main frame before its record was stored in it.
    VIEWERREC* m = ql::reader::shell().lpMainViewer;
    return m && m->hwndFrame == hwnd ? m : nullptr;
  }
  return g_slots[static_cast<size_t>(slot) - 1];
}

void VIEWERSETCURRENT(VIEWERREC* record) {
  ql::reader::Shell& s = ql::reader::shell();
  // VIEWERLISTFIND compares addresses and does not read the record. One that is not registered
  // gives way to the main viewer, which may itself be null.
  if (!record || !VIEWERLISTFIND(record)) record = s.lpMainViewer;
  s.lpCurViewer = record;
  if (!record) return;
  s.ctx.vCurPage = record->vPage;
  s.ctx.vCurBkgnd = record->vBackground;
  s.ctx.fBkgndCurrent = record->fOnPage ? 0 : 1;
  ql::reader::showLayerToScripts(record);
}

VALUE VIEWERCALLSCRIPT(DWORD message, WORD count, const VALUE* args, VALUE target, VIEWERREC* record) {
  ql::reader::Shell& s = ql::reader::shell();
  if (!record || !VIEWERLISTFIND(record) || record->fDestroyed) return ql::reader::kEmpty;
  VIEWERREC* saved = s.lpCurViewer;
  if (saved != record) VIEWERSETCURRENT(record);
  PLEXECRECORD rec{};
  VALUE v = PLSENDMESSAGE(&rec, message, count, args, target);
  // The script may have closed the viewer that was current before, so it is looked up again, with
  // the main one as fallback. The call also reloads page and background into the context when the
  // current viewer did not change.
  VIEWERSETCURRENT(VIEWERLISTFIND(saved) ? saved : s.lpMainViewer);
  // Once no script runs, an armed auto-close viewer is the one scripts act on.
  WORD i = 0;
  if (ql::script::executorLevel() == 0)
    if (VIEWERREC* armed = VIEWERENUM(&i, VEF_AUTOCLOSE)) VIEWERSETCURRENT(armed);
  return v;
}

void VIEWERRECINIT(VIEWERREC* record, VALUE viewer, CDBHANDLE client, LPCSTR name) {
  *record = VIEWERREC{};
  record->hClient = client;
  // The record takes its own use of the viewer reference, which VIEWERRECFREE gives back.
  record->vViewer = viewer != ql::reader::kNullRef ? CDBREFVALUE(viewer) : ql::reader::kNullRef;
  if (name) lstrcpyn(record->szName, name, sizeof record->szName);

}

VIEWERREC* VIEWERINITMAIN(CDBHANDLE client) {
  ql::reader::Shell& s = ql::reader::shell();
  // An existing main record is reset in place, so pointers to it, such as lpCurViewer, stay valid.
  // VIEWERATTACHMAIN registers it once there is a frame.
  if (!s.lpMainViewer) s.lpMainViewer = new VIEWERREC;
  VIEWERRECINIT(s.lpMainViewer, ql::reader::kNullRef, client, "");
  if (!s.lpCurViewer) s.lpCurViewer = s.lpMainViewer;
  return s.lpMainViewer;
}

BOOL VIEWERATTACHMAIN(HWND frame) {
  ql::reader::Shell& s = ql::reader::shell();
  VIEWERREC* m = s.lpMainViewer;
  if (!m) return FALSE;
  m->hwndFrame = frame;
  WORD slot = VIEWERLISTADD(m);
  SetWindowLong(frame, 0, slot);
  return slot != 0;
}

void VIEWERRECFREE(VIEWERREC* record) {
  ql::reader::Shell& s = ql::reader::shell();
  for (VALUE* v : {&record->vBook, &record->vPage, &record->vBackground, &record->vViewer}) ql::reader::releaseValue(v);
  VIEWERLISTREMOVE(record);
  // Clearing the slot number keeps a frame that still exists from naming a slot that VIEWERLISTADD
  // may give to another record.
  if (record->hwndFrame && IsWindow(record->hwndFrame)) SetWindowLong(record->hwndFrame, 0, 0);
  if (s.lpCurViewer == record) s.lpCurViewer = s.lpMainViewer == record ? nullptr : s.lpMainViewer;
  if (s.lpMainViewer == record) s.lpMainViewer = nullptr;
  MENUBARFORGET(record);
  ql::reader::forgetViewerParts(record);
  delete record;
}

void VIEWERFREEDESTROYED(void) {
  WORD i = 0;
  // The cursor can go on after each free because VIEWERRECFREE empties a slot without moving the
  // others. The count is zeroed below even if fewer records were found.
  while (g_waitingFree) {
    VIEWERREC* r = VIEWERENUM(&i, VEF_DESTROYED);
    if (!r) break;
    VIEWERRECFREE(r);
    --g_waitingFree;
  }
  g_waitingFree = 0;
}

BOOL VIEWERLOCKSCREEN(VIEWERREC* record, BOOL flag) {
  if (!record) return FALSE;
  // Bit 0x04 of the state tells whether the display is already frozen. The freeze is requested
  // only if it is not, and TRUE tells the caller that it was there before.
  WORD state = VLCDBDISPLAYSTATE(record->hClient, 0x8000, 0);
  bool wasLocked = (state & 0x04) != 0;
  if (!wasLocked) VLCDBDISPLAYSTATE(record->hClient, 0x2004, 0);
  // Either branch makes the record pass VEF_NEEDSFLUSH. Only the second makes it fail
  // VEF_UNLOCKED, which VIEWERUPDATEALL asks of viewers other than the main one.
  if (flag) record->bFlags2 = static_cast<BYTE>(record->bFlags2 & ~VF2_UPDATED);
  else record->bLockFlags |= VLF_LOCKED;
  return wasLocked ? TRUE : FALSE;
}

// The steps of a flush, in their fixed order. Each applies a pending change
// when there is one and logs its letter.
void VIEWERFLUSH(VIEWERREC* record, BOOL repaint) {
  if (!record) return;
  bool wasLocked = (record->bLockFlags & VLF_LOCKED) != 0;
  // Both flags change before the window test below, so a record without a frame also stops passing
  // VEF_NEEDSFLUSH and is not picked up again at each idle call.
  record->bLockFlags = static_cast<BYTE>(record->bLockFlags & ~VLF_LOCKED);
  record->bFlags2 |= VF2_UPDATED;
  // Ending a lock unfreezes the display; a display that was never frozen
  // is left alone.
  if (record->hClient && (wasLocked || (VLCDBDISPLAYSTATE(record->hClient, 0x8000, 0) & 0x04)))
    VLCDBDISPLAYSTATE(record->hClient, 0x1004, 0);
  if (!record->hwndFrame || !IsWindow(record->hwndFrame)) return;
  g_inUpdate = true;
  if (record->fPendInvalid && record->hwndClient) {
    InvalidateRect(record->hwndClient, &record->rcPendInvalid, FALSE);
    record->fPendInvalid = false;
    g_flushLog.push_back('i');
  }
  // bPendFlags is not cleared here; without an applier the bits stay set for a later flush.
  if (record->bPendFlags && g_applier) {
    g_applier(record);
    g_flushLog.push_back('g');
  }
  // Visibility follows the applier, so a window being shown appears with its new state and
  // geometry. The main window is shown whatever fWantVisible says.
  if (record->bLockFlags & VLF_VISIBLEPENDING) {
    record->bLockFlags = static_cast<BYTE>(record->bLockFlags & ~VLF_VISIBLEPENDING);
    ShowWindow(record->hwndFrame, record->fWantVisible || record == ql::reader::shell().lpMainViewer ? SW_SHOW : SW_HIDE);
    g_flushLog.push_back('v');
  }
  g_inUpdate = false;
  // The repaint form redraws the whole client and leaves out the screen sync below.
  if (repaint) {
    if (record->hwndClient) {
      InvalidateRect(record->hwndClient, nullptr, FALSE);
      UpdateWindow(record->hwndClient);
    }
    g_flushLog.push_back('r');
    return;
  }
  if (record->hClient) {
    CDBSTATUS st = 0;
    CDBSYNCSCREENS(&st, record->hClient);
    g_flushLog.push_back('s');
    // A failed sync is recorded in the shell's context, and the client window is still updated.
    if (st) CDBSETPLERR(&ql::reader::shell().ctx, 2, st, 0);
  }
  if (record->hwndClient) UpdateWindow(record->hwndClient);
}

// Filter 0 takes locked viewers too, so their locks end here.
void VIEWERFLUSHALL(void) {
  WORD i = 0;
  while (VIEWERREC* r = VIEWERENUM(&i, 0)) VIEWERFLUSH(r, FALSE);
}

void VIEWERFLUSHIDLE(void) {
  WORD i = 0;
  while (VIEWERREC* r = VIEWERENUM(&i, VEF_NEEDSFLUSH)) VIEWERFLUSH(r, FALSE);
}

void VIEWERUPDATE(VIEWERREC* record) {
  // During a flush the request is not served and VRF_NEEDSUPDATE stays as it was; the bit is
  // cleared only when a flush follows.
  if (!record || g_inUpdate) return;
  record->bFlags3 = static_cast<BYTE>(record->bFlags3 & ~VRF_NEEDSUPDATE);
  VIEWERFLUSH(record, FALSE);
}

}  // extern "C"
