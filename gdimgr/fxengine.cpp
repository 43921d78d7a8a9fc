// The transition effects engine: binding an effect object to its drawing
// contexts, frame timing, the synchronous loop, the list of running
// asynchronous effects with the per-task timers, and notifications.
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/kernel.h"
#include "ql30utl/fx.h"
#include "ql30utl/fxeffect.h"

namespace ql::utl::fx {
namespace {

// Both the period of the task timer and the pace of the synchronous loop.
constexpr DWORD kTickMs = 30;

struct FXRUNENTRY {
  FXRUNENTRY* next = nullptr;
  // False once a step has reported the end; the next tick of the task then removes the entry and
  // sends pending.
  bool running = true;
  HGLOBAL handle = 0;
  HTASK task = 0;
  WORD pending = 0;
  bool removed = false;
};

struct FXTASKTIMER {
  HTASK task = 0;
  UINT timer = 0;
};

// Library-wide state of the running effects.
FXRUNENTRY* g_head = nullptr;
bool g_walking = false;
int g_tickState = 0;  // 0 idle, 1 walking, 2 the list changed during the walk
std::vector<FXRUNENTRY*> g_leftBehind;  // removed during a walk, freed by it
std::vector<FXTASKTIMER> g_timers;

void listChanged() {
  // Only a walk in progress takes note. Outside one the state stays 0, or every later tick would
  // return at once.
  if (g_tickState == 1) g_tickState = 2;
}

bool FxAddRunning(HGLOBAL h, HTASK task) {
  auto* e = new (std::nothrow) FXRUNENTRY;
  if (!e) return false;
  e->handle = h;
  e->task = task;
  if (!g_head) {
    g_head = e;
  } else {
    // A new entry goes in behind the head, so g_head changes only when the list was empty or its
    // first entry leaves.
    e->next = g_head->next;
    g_head->next = e;
  }
  listChanged();
  return true;
}

void unlinkEntry(FXRUNENTRY* e) {
  for (FXRUNENTRY** p = &g_head; *p; p = &(*p)->next)
    if (*p == e) {
      *p = e->next;
      break;
    }
  e->next = nullptr;
  // FxTimerTick may still hold this entry while it calls an effect or a notification, so during a
  // walk the entry is only set aside.
  if (g_walking) {
    e->removed = true;
    g_leftBehind.push_back(e);
  } else {
    delete e;
  }
  listChanged();
}

void FxRemoveRunning(HGLOBAL h, HTASK task) {
  for (FXRUNENTRY* e = g_head; e; e = e->next)
    if (e->task == task && e->handle == h) {
      unlinkEntry(e);
      return;
    }
}

bool taskHasEntry(HTASK task) {
  for (FXRUNENTRY* e = g_head; e; e = e->next)
    if (e->task == task) return true;
  return false;
}

// The pointer goes into a vector and is good only until a timer is added or removed.
FXTASKTIMER* findTimer(HTASK task) {
  for (auto& t : g_timers)
    if (t.task == task) return &t;
  return nullptr;
}

void timerThunk(HWND hwnd, UINT msg, UINT id, DWORD time) { LPFXTIMERPROC(hwnd, msg, id, time); }

bool FxEnsureTaskTimer(HTASK task) {
  if (findTimer(task)) return true;
  // Without a window, SetTimer chooses the id itself. The returned id, not the 1 passed here, is
  // what KillTimer and LPFXTIMERPROC need.
  UINT id = SetTimer(0, 1, kTickMs, timerThunk);
  if (!id) return false;
  g_timers.push_back(FXTASKTIMER{task, id});
  return true;
}

void destroyEffect(FXEFFECT* e) {
  if (!e) return;
  if (e->busy) {
    e->doomed = true;  // the step in progress frees it
    return;
  }
  delete e;
}

// Sends a notification by a description's handle.
void FxNotify(WORD flags, HGLOBAL h) {
  BYTE* p = static_cast<BYTE*>(GlobalLock(h));
  if (!p) return;
  // Everything is read before the block is unlocked and before a receiver runs, so a receiver that
  // changes the block has no effect on this call.
  const bool on = load16(p + FXI_NOTIFY) == 1;
  const HWND wnd = load16(p + FXI_NOTIFYWND);
  const UINT msg = load16(p + FXI_NOTIFYMSG);
  const WORD msgFlags = load16(p + FXI_MSGFLAGS), fnFlags = load16(p + FXI_FNFLAGS);
  const DWORD data = load32(p + FXI_CBDATA);
  const FXNOTIFYPROC proc = readNative(p).notify;
  GlobalUnlock(h);
  if (!on) return;
  if (wnd && msg && (flags & msgFlags)) SendMessage(wnd, msg, flags, static_cast<LPARAM>(h));
  if (proc && (flags & fnFlags)) proc(data, flags, h);
}

void dropTaskEntries(HTASK task) {
  for (FXRUNENTRY* e = g_head; e;) {
    // Must be read first: unlinkEntry clears next and may delete the entry.
    FXRUNENTRY* next = e->next;
    if (e->task == task) {
      if (BYTE* p = static_cast<BYTE*>(GlobalLock(e->handle))) {
        store16(p + FXI_RUNNING, 0);
        GlobalUnlock(e->handle);
      }
      unlinkEntry(e);
    }
    e = next;
  }
}

BOOL FxEndTask(HTASK task, WORD force) {
  // Without force, a task that still has entries keeps its timer.
  if (!force && taskHasEntry(task)) return FALSE;
  for (size_t i = 0; i < g_timers.size(); ++i)
    if (g_timers[i].task == task) {
      KillTimer(0, g_timers[i].timer);
      // The last timer fills the gap, since the order of the list has no meaning.
      g_timers[i] = g_timers.back();
      g_timers.pop_back();
      break;
    }
  dropTaskEntries(task);
  return TRUE;
}

// Runs one step of an entry's effect; answers the step's result.
int stepEntry(FXRUNENTRY* e, WORD* flags) {
  BYTE* p = static_cast<BYTE*>(GlobalLock(e->handle));
  if (!p) return 0;
  FXEFFECT* fx = readNative(p).effect;
  GlobalUnlock(e->handle);
  // An entry whose block can't be locked or has no effect answers 0, and the tick then retires it
  // like a finished one.
  if (!fx) return 0;
  return FxStep(flags, fx);
}

void FxTimerTick(HTASK task) {
  // A notification or a DC callback may let messages through and bring another tick inside this
  // one; it returns here.
  if (g_tickState != 0) return;
  g_tickState = 1;
  g_walking = true;
  for (FXRUNENTRY* e = g_head; e && g_tickState == 1;) {
    FXRUNENTRY* next = e->next;
    if (e->task == task) {
      if (e->running) {
        WORD flags = 0;
        int r = stepEntry(e, &flags);
        // If the step changed the list, the entry keeps running. The next tick steps the finished
        // effect again, gets 0 without flags, and so leaves the pending ones in place.
        if (r == 0 && g_tickState == 1) e->running = false;
        // This write holds even if the step unlinked e, because deletion waits for the end of the
        // walk.
        if (flags) e->pending = flags;
        if (g_tickState != 1) break;
      } else {
        const WORD pending = e->pending;
        const HGLOBAL h = e->handle;
        e->pending = 0;
        // The effect has ended: its entry goes; the effect stays attached.
        if (BYTE* p = static_cast<BYTE*>(GlobalLock(h))) {
          store16(p + FXI_RUNNING, 0);
          GlobalUnlock(h);
        }
        unlinkEntry(e);
        g_tickState = 1;  // this walk made the change itself
        // Sent only after the entry is gone and the running mark is cleared, so the receiver finds
        // the effect already ended. If it changes the list, the saved next can't be relied on and
        // the walk stops.
        if (pending) FxNotify(pending, h);
        if (g_tickState != 1) break;
      }
    }
    e = next;
  }
  g_walking = false;
  for (FXRUNENTRY* e : g_leftBehind) delete e;
  g_leftBehind.clear();
  g_tickState = 0;
}

void FxPrepare(FXEFFECT* e, const BYTE* info) {
  e->framesDrawn = 0;
  e->done = false;
  std::memcpy(e->info, info, FXINFO_SIZE);
  // The destructor deletes whatever brush this field holds, so the description's own value must
  // not stay in the copy.
  store16(e->info + FXI_BRUSH, 0);  // the effect makes its own brush
  e->more = true;
  const WORD rate = load16(info + FXI_FRAMERATE);
  e->rate = rate ? rate : e->defaultRate;
  // Needs the copied info and the rate, so it follows both. The 0 asks for a count worked out from
  // rate and duration.
  e->FxSetFrames(0);
  e->rect = RECT{static_cast<int16_t>(e->x), static_cast<int16_t>(e->y), static_cast<int16_t>(e->x + e->width),
                 static_cast<int16_t>(e->y + e->height)};
}

// Answers FALSE even when the copy succeeds, as no effect was run; the notification tells success
// from failure. locked says whether the caller still holds the block's lock.
BOOL plainCopy(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop, HGLOBAL handle,
               bool locked) {
  BOOL ok = BitBlt(dst, x, y, w, h, src, sx, sy, rop);
  if (locked) GlobalUnlock(handle);
  FxNotify(ok ? FXN_PLAINCOPY : FXN_ERROR, handle);
  return FALSE;
}

}  // namespace

FXEFFECT::FXEFFECT() = default;

FXEFFECT::~FXEFFECT() {
  if (heldDC && dcRelease) dcRelease(cbData, heldDC, handle);
  heldDC = 0;
  HBRUSH brush = load16(info + FXI_BRUSH);
  if (brush) DeleteObject(brush);
}

void FXEFFECT::FxSetFrames(DWORD frames) {
  DWORD duration = FxDuration(info);
  // 1000 ms become 900; at a rate of 20 that makes 18 frames, 50 ms apart.
  if (duration > 200) duration -= 100;
  if (frames == 0) frames = static_cast<DWORD>(static_cast<uint64_t>(rate) * duration / 1000);
  // The counters are 16 bits wide, so larger plans are capped before the conversion.
  if (frames > 0xFFFF) frames = 0xFFFF;
  totalFrames = framesLeft = static_cast<WORD>(frames);
  startTick = currentTick = GetTickCount();
  endTick = startTick + duration;
  interval = frames ? static_cast<double>(duration) / frames : static_cast<double>(duration);
  nextDue = startTick + interval;
}

void FXEFFECT::FxEffectNotify(WORD flags) {
  // Works from the values bound at creation, whereas FxNotify reads the block again.
  if (load16(info + FXI_NOTIFY) != 1) return;
  if (notifyWnd && notifyMsg && (flags & msgFlags)) SendMessage(notifyWnd, notifyMsg, flags, static_cast<LPARAM>(handle));
  if (notifyProc && (flags & fnFlags)) notifyProc(cbData, flags, handle);
}

// Answers 1 while the effect has more to do and 0 when it has ended. If it was doomed during the
// step it is deleted here, so the caller must not use e after a 0 unless nothing else could have
// destroyed it.
int FxStep(WORD* flags, FXEFFECT* e) {
  *flags = 0;
  // A synchronous effect has no one to resume it: it runs on when paused.
  if (e->paused && e->async) return 1;
  if (e->done) return 0;
  // While busy is above 0, destroyEffect only marks the object, so callbacks in this step can't
  // delete it underneath.
  ++e->busy;
  int result = 1;
  HDC dst = e->dstDC;
  if (e->async) {
    // An asynchronous effect borrows its DC for one step only and gives it back below. Getting
    // none ends the effect with an error.
    e->heldDC = e->dcRequest ? e->dcRequest(e->cbData, e->handle) : 0;
    dst = e->heldDC;
  }
  if (!dst) {
    *flags = FXN_ERROR;
    e->done = true;
    result = 0;
  } else {
    e->currentTick = GetTickCount();
    const double now = e->currentTick;
    // An asynchronous effect stops when its next frame would fall at or after the end time, even
    // with frames left.
    if (e->async && static_cast<double>(e->endTick) <= e->nextDue) e->done = true;
    // A late step catches up: 120 ms behind with a 50 ms interval draws three frames. nextDue
    // advances from the schedule and not from the clock, so delays don't add up.
    while (now >= e->nextDue && e->framesLeft > 0 && !e->done && !e->doomed) {
      e->nextDue += e->interval;
      // Counted before drawing, so DrawFrame can recognise its last frame and can set framesLeft
      // to 0 itself.
      --e->framesLeft;
      ++e->framesDrawn;
      e->DrawFrame(e->srcDC, dst);
      if (!e->more) e->done = true;
    }
    if (!e->doomed && (e->done || e->framesLeft == 0)) {
      // The frames leave their clip region in the DC. It has to go before the closing copy, which
      // fills in whatever the effect left uncovered.
      SelectClipRgn(dst, 0);
      e->copyWhole(e->srcDC, dst);
      *flags = FXN_DONE;
      e->done = true;
      result = 0;
    }
  }
  if (e->async && e->heldDC) {
    if (e->dcRelease) e->dcRelease(e->cbData, e->heldDC, e->handle);
    e->heldDC = 0;
  }
  if (--e->busy == 0 && e->doomed) {
    delete e;
    return 0;
  }
  return result;
}

// p must be the locked block of h.
void FxStopEffect(HGLOBAL h, BYTE* p) {
  if (load16(p + FXI_RUNNING)) {
    for (FXRUNENTRY* e = g_head; e; e = e->next)
      if (e->handle == h) {
        unlinkEntry(e);
        break;
      }
    store16(p + FXI_RUNNING, 0);
  }
  FxNative n = readNative(p);
  if (n.effect) {
    destroyEffect(n.effect);
    // The pointer is cleared even if deletion was put off, so no later call can reach the object
    // through the block.
    n.effect = nullptr;
    writeNative(p, n);
  }
}

}  // namespace ql::utl::fx

using namespace ql::utl::fx;
using ql::load16;
using ql::load32;
using ql::store16;
using ql::store32;

extern "C" {

BOOL ORVAQLNFXINIT(HINSTANCE) { return TRUE; }
BOOL ORVAQLNFXEXIT(void) { return TRUE; }

BOOL ORVAQLNFXCREATE(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop,
                     HGLOBAL h) {
  BYTE* p = h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr;
  if (!p) return plainCopy(dst, x, y, width, height, src, xSrc, ySrc, rop, h, false);
  FxNative native = readNative(p);
  // An asynchronous effect can't draw without both DC callbacks; otherwise the description itself
  // is changed to synchronous.
  if (!native.dcRequest || !native.dcRelease) store16(p + FXI_ASYNC, 0);
  const bool async = load16(p + FXI_ASYNC) == 1;

  FXEFFECT* e = FxMakeEffect(p[FXI_TYPE]);
  if (!e) return plainCopy(dst, x, y, width, height, src, xSrc, ySrc, rop, h, true);

  // Bind.
  e->srcDC = src;
  e->dstDC = dst;
  e->notifyProc = native.notify;
  e->dcRequest = native.dcRequest;
  e->dcRelease = native.dcRelease;
  e->cbData = load32(p + FXI_CBDATA);
  e->x = x;
  e->y = y;
  e->width = width;
  e->height = height;
  e->srcX = xSrc;
  e->srcY = ySrc;
  e->rop = rop;
  e->notifyWnd = load16(p + FXI_NOTIFYWND);
  e->notifyMsg = load16(p + FXI_NOTIFYMSG);
  e->msgFlags = load16(p + FXI_MSGFLAGS);
  e->fnFlags = load16(p + FXI_FNFLAGS);
  e->handle = h;
  e->paused = load16(p + FXI_PAUSEFIRST) != 0;
  e->async = async;
  // Comes after the binding, which supplies the position and size, and before Initialise, which
  // uses the rectangle and the frame count.
  FxPrepare(e, p);
  if (e->Initialise(src, dst) != 1) {
    delete e;
    return plainCopy(dst, x, y, width, height, src, xSrc, ySrc, rop, h, true);
  }
  e->FxEffectNotify(FXN_STARTED);

  if (async) {
    const HTASK task = GetCurrentTask();
    if (!FxAddRunning(h, task)) {
      delete e;
      return plainCopy(dst, x, y, width, height, src, xSrc, ySrc, rop, h, true);
    }
    // Read again because the started notification has run other code since the first reading.
    FxNative now = readNative(p);
    if (now.effect) {
      FxRemoveRunning(h, task);
      store16(p + FXI_RUNNING, 0);
      destroyEffect(now.effect);
    }
    now.effect = e;
    writeNative(p, now);
    store16(p + FXI_RUNNING, 1);
    // Without a timer nothing would step the effect, so the list entry, the running mark and the
    // pointer are all undone before the object is deleted.
    if (!FxEnsureTaskTimer(task)) {
      FxRemoveRunning(h, task);
      store16(p + FXI_RUNNING, 0);
      now.effect = nullptr;
      writeNative(p, now);
      delete e;
      return plainCopy(dst, x, y, width, height, src, xSrc, ySrc, rop, h, true);
    }
    // From here on the block holds the effect, and it stays attached after it has ended.
    GlobalUnlock(h);
    return TRUE;
  }

  // Synchronous: one step, then a wait of one tick on the clock.
  WORD flags = 0;
  for (;;) {
    const DWORD start = GetTickCount();
    if (!FxStep(&flags, e)) break;
    const DWORD spent = GetTickCount() - start;
    // Only the rest of the tick is slept: a step of 12 ms is followed by 18 ms.
    if (spent < kTickMs) PlatformSleep(kTickMs - spent);
  }
  GlobalUnlock(h);
  if (flags) FxNotify(flags, h);
  // A synchronous effect is never written into the block, so this is where it is freed.
  delete e;
  return TRUE;
}

UINT LPFXTIMERPROC(HWND, UINT, UINT id, DWORD) {
  // The timer tells whose it is: the task that set it.
  HTASK task = GetCurrentTask();
  for (const auto& t : g_timers)
    if (t.timer == id) task = t.task;
  FxTimerTick(task);
  // Once the last entry has gone, the timer removes itself here.
  return FxEndTask(task, 0);
}

BOOL ORVAQLNFXPAUSE(HGLOBAL h) {
  BYTE* p = h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr;
  if (!p) return FALSE;
  FXEFFECT* e = readNative(p).effect;
  GlobalUnlock(h);
  if (!e) return FALSE;
  // FxStep then answers 1 without drawing, so the entry stays in the list.
  e->paused = true;
  return TRUE;
}

BOOL ORVAQLNFXRESUME(HGLOBAL h) {
  BYTE* p = h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr;
  if (!p) return FALSE;
  FXEFFECT* e = readNative(p).effect;
  GlobalUnlock(h);
  if (!e) return FALSE;
  // The schedule isn't moved by a pause, so the next step draws all frames that fell due
  // meanwhile.
  e->paused = false;
  return TRUE;
}

BOOL ORVAQLNFXSTEP(HGLOBAL h) {
  BYTE* p = h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr;
  if (!p) return FALSE;
  const bool attached = readNative(p).effect != nullptr;
  GlobalUnlock(h);
  return attached;
}

BOOL ORVAQLNFXSEEK(HGLOBAL h, DWORD, WORD) { return ORVAQLNFXSTEP(h); }

// Selector 1 gives the time up to the latest step, not up to now. Unknown selectors leave the
// result untouched but still answer TRUE.
BOOL ORVAQLNFXSTATUS(HGLOBAL h, WORD what, DWORD* result) {
  BYTE* p = h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr;
  if (!p) return FALSE;
  FXEFFECT* e = readNative(p).effect;
  GlobalUnlock(h);
  if (!e) return FALSE;
  if (result) {
    if (what == 1) *result = e->currentTick - e->startTick;
    else if (what == 2) *result = e->framesDrawn;
    else if (what == 4) *result = e->framesLeft;
  }
  return TRUE;
}

// With force 0 this answers FALSE and changes nothing while the task has entries.
BOOL ORVAQLNFXCLEARTASK(WORD force) { return FxEndTask(GetCurrentTask(), force); }

}  // extern "C"
