// The client side of OLE objects at run time: the table of OLE records,
// the client callback, the status map, the wait for a server (counter,
// wait dialog, task hooks) and the book's client documents.
//
// Invariants: a record is used only while the table holds it; the wait
// counter is above 0 exactly while a wait runs, and the hooks are installed
// exactly then; a notification posted to the main window carries the
// owner's reference value, never a record's address.
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/kernel.h"
#include "platform/user.h"
#include "ql30utl/strmgr.h"
#include "render/ole.h"

namespace ql::render::ole {
namespace {

struct StatusRow {
  OLESTATUS ole;
  CDBSTATUS store;
};
// Pairs of a client library status and the store's status. OLESTATUSTOERR walks the rows: status 2
// gives 136 and 20 gives 181, while a status with no row, such as 8, ends as
// CDBSTATUS_OLE_DAMAGED.
constexpr StatusRow kStatusMap[] = {
    {2, 136},  {6, 137},  {7, 155},  {20, 181}, {28, 146}, {31, 139}, {32, 140}, {33, 144}, {35, 141},
    {36, 145}, {37, 142}, {39, 147}, {40, 148}, {42, 150}, {43, 149}, {46, 151}, {53, 143},
};

constexpr WORD kStrErrorCaption = 5026;  // group 5
constexpr WORD kStrAppName = 200;        // group 10: the program's name
// In this group the text id is the store status itself, so showLoadError looks up a mapped status
// directly. A new row in kStatusMap needs a text with the same number here.
constexpr WORD kStatusTextGroup = 6;
constexpr WORD kCancelButton = 1;
constexpr UINT kTextRoom = 256;
constexpr char kOwnModule[] = "QL30BAS";  // the server library, whose resources hold the wait dialog

// What the callback, the hooks and the wait functions share. The callbacks get no pointer to it
// from the system, so they reach it through state().
struct State {
  // Owns its records: newRecord puts them in and freeRecord erases and deletes them. Pointers held
  // elsewhere are borrowed and go through isRecord before use.
  std::set<OLEOBJRECORD*> records;
  // Counts nested waits. The hooks go in on the step from 0 to 1 and come out on the step from 1
  // to 0.
  int waits = 0;
  HHOOK mouseHook = 0, keyboardHook = 0;
  OLEOBJRECORD* shown = nullptr;  // the record of the wait dialog
  // Receives the posted notifications, and owns the wait dialog when no other resources were set.
  HWND notifyWindow = 0;
  HINSTANCE dialogResources = 0;
  HWND dialogOwner = 0;
  // Book name to the handle the client library gave for it. OLEDOCHANDLE fills it on first use.
  std::map<std::string, LHCLIENTDOC> documents;
};
State& state() {
  static State s;
  return s;
}

int onNotify(LPOLECLIENT client, UINT notification, LPOLEOBJECT object) {
  return OLENOTIFY(client, notification, object);
}
constexpr OLECLIENTVTBL kClientTable = {onNotify};

// A text that cannot be loaded comes back empty, so callers go on with an empty string instead of
// failing.
std::string groupText(WORD group, WORD id) {
  char b[kTextRoom] = {};
  if (!GETSTRMGRSTRING(group, id, b, sizeof b)) return {};
  return b;
}

// The record that a client pointer names, or null.
OLEOBJRECORD* recordOf(LPOLECLIENT client) {
  // Compares addresses with the client structure embedded in each record. A client pointer that no
  // record in the table holds gives null, and OLENOTIFY then does nothing with it.
  for (OLEOBJRECORD* r : state().records)
    if (&r->client == reinterpret_cast<OLECLIENT*>(client)) return r;
  return nullptr;
}

// The load-error box: caption 5026 of group 5, the text of the mapped status.
void showLoadError(OLEOBJRECORD* rec, OLESTATUS error) {
  CDBSTATUS st = 0;
  // The null record matters: with a status of OLE_WAIT_FOR_RELEASE a real record would start a
  // wait here, in the middle of a notification.
  OLESTATUSTOERR(&st, nullptr, error);
  const std::string text = groupText(kStatusTextGroup, st);
  const std::string caption = groupText(5, kStrErrorCaption);
  MessageBox(0, text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
  if (rec->wFlags & kOpen) {
    OleClose(rec->lpObject);
    // Once closed, the record must lose kOpen, or openRecordsOf would still list it for its
    // document.
    rec->wFlags &= static_cast<WORD>(~kOpen);
  }
}

bool ownWindow(HWND hwnd) { return hwnd && GetWindowTask(hwnd) == GetCurrentTask(); }

// True for the record's wait window and its child windows. Both hooks use it to let input for the
// dialog through while the rest of the task is blocked.
bool inWaitDialog(HWND hwnd) {
  const OLEOBJRECORD* rec = state().shown;
  return rec && rec->hwndWait && hwnd && (hwnd == rec->hwndWait || IsChild(rec->hwndWait, hwnd));
}

}  // namespace

// The class is the text before the first comma: "Chart,a.xls,R1" gives "Chart". Without a comma,
// find returns npos and the whole text is the class.
std::string classOfReference(const std::string& reference) { return reference.substr(0, reference.find(',')); }

// Returns a record owned by the table, to be given back through freeRecord. If the name pattern
// cannot be loaded it returns null and the table is unchanged, since the unique_ptr still owns the
// record at that point.
OLEOBJRECORD* newRecord(DWORD id, DWORD ownerRef) {
  auto rec = std::make_unique<OLEOBJRECORD>();
  rec->client.lpvtbl = &kClientTable;
  rec->ownerRef = ownerRef;
  char pattern[kTextRoom] = {};
  if (!GETSTRMGRSTRING(kStrGroup, kStrObjectName, pattern, sizeof pattern)) return nullptr;
  char name[kTextRoom] = {};
  // The loaded text is the printf format and the id goes in as a long, so the resource must hold
  // one matching conversion such as %ld. A longer result is cut to fit name.
  std::snprintf(name, sizeof name, pattern, static_cast<long>(id));
  rec->name = name;
  OLEOBJRECORD* r = rec.release();
  state().records.insert(r);
  return r;
}

void freeRecord(OLEOBJRECORD* rec) {
  // Null, an unknown pointer or a second call for the same record ends here, before anything is
  // dereferenced.
  if (!isRecord(rec)) return;
  if (rec->lpObject) OleRelease(rec->lpObject);
  if (rec->hExtra) GlobalFree(rec->hExtra);
  // The hooks and pumpOne read hwndWait through shown, so it must not outlive the record.
  if (state().shown == rec) state().shown = nullptr;
  state().records.erase(rec);
  delete rec;
}

bool isRecord(const OLEOBJRECORD* rec) {
  // Looks the address up without reading through it, so a pointer to a deleted record may be
  // passed. The const_cast is there because the set's key type is a non-const pointer; nothing is
  // changed.
  return rec && state().records.count(const_cast<OLEOBJRECORD*>(rec)) != 0;
}

std::vector<OLEOBJRECORD*> openRecordsOf(DWORD doc) {
  std::vector<OLEOBJRECORD*> out;
  // OLEDOCHANDLE returns 0 for failure, so 0 names no document and must not match records whose
  // doc is unset.
  if (!doc) return out;
  for (OLEOBJRECORD* r : state().records)
    if (r->doc == doc && (r->wFlags & kOpen)) out.push_back(r);
  return out;
}

void setNotifyWindow(HWND main) { state().notifyWindow = main; }

// The counterpart of the count OLENOTIFY raises for each posted message. Until the main window
// reports the message as taken, OLEOBJISBUSY keeps answering TRUE for the record. The test of
// cPending keeps an extra call from wrapping below 0.
void notificationTaken(DWORD ownerRef) {
  for (OLEOBJRECORD* r : state().records)
    if (r->ownerRef == ownerRef && r->cPending) --r->cPending;
}

// With null resources beginWait goes back to the library's own template and uses the notification
// window as owner; the owner given here is then ignored.
void setWaitDialogResources(HINSTANCE resources, HWND owner) {
  state().dialogResources = resources;
  state().dialogOwner = owner;
}

// Each call needs one endWait, even when rec is null or unknown, because the count is raised
// before the record is checked. Two nested waits take the count through 1, 2, 1, 0, and the hooks
// stay in from the first call to the last endWait.
void beginWait(OLEOBJRECORD* rec) {
  State& s = state();
  if (s.waits++ == 0) {
    s.mouseHook = SetWindowsHookEx(WH_MOUSE, ZOLEMOUSEHOOKPROC, 0, GetCurrentTask());
    s.keyboardHook = SetWindowsHookEx(WH_KEYBOARD, ZOLEKEYBOARDHOOKPROC, 0, GetCurrentTask());
  }
  if (!isRecord(rec)) return;
  // Must be set before the dialog is created: WM_INITDIALOG is handled inside CreateDialogParam
  // and reads this flag.
  rec->wFlags |= kWaiting;
  s.shown = rec;
  // The library's own template unless another was given.
  const HINSTANCE resources = s.dialogResources ? s.dialogResources : GetModuleHandle(kOwnModule);
  if (resources) {
    const LPARAM token = PlatformLParamFromPtr(rec);
    const HWND owner = s.dialogResources ? s.dialogOwner : s.notifyWindow;
    CreateDialogParam(resources, MAKEINTRESOURCE(kWaitDialog), owner, OLEWAITDLGPROC, token);
    // The token can go now because the dialog has already turned it back into a pointer during
    // WM_INITDIALOG and kept the pointer.
    PlatformReleaseLParam(token);
  }
}

void endWait(OLEOBJRECORD* rec) {
  State& s = state();
  if (isRecord(rec)) {
    // Sent, not posted, so the dialog procedure has run its cleanup before the flags are cleared
    // below.
    if (rec->hwndWait) SendMessage(rec->hwndWait, kMsgEndWait, 0, 0);
    rec->wFlags &= static_cast<WORD>(~(kWaiting | kRetry));
    if (s.shown == rec) s.shown = nullptr;
  }
  // Stands outside the record check on purpose of the count: a record freed during its wait must
  // still lower it, or the hooks would go on blocking the task's input. The test above 0 makes a
  // surplus call harmless to the count.
  if (s.waits > 0 && --s.waits == 0) {
    if (s.mouseHook) UnhookWindowsHookEx(s.mouseHook);
    if (s.keyboardHook) UnhookWindowsHookEx(s.keyboardHook);
    s.mouseHook = s.keyboardHook = 0;
  }
}

// Handles at most one message and returns false when the queue is empty, so a caller can test its
// own condition between messages.
bool pumpOne() {
  MSG msg{};
  if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) return false;
  // Read after PeekMessage, which can itself deliver sent messages and so close the dialog or
  // change the shown record.
  const OLEOBJRECORD* rec = state().shown;
  // A message that IsDialogMessage has handled must not be translated and dispatched again.
  if (!(rec && rec->hwndWait && IsDialogMessage(rec->hwndWait, &msg))) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return true;
}

UINT nativeFormat() {
  // Registered on the first call and kept for the run, whatever that call returned, so the string
  // resources must be loadable by then. The two functions below work the same way.
  static const UINT f = RegisterClipboardFormat(groupText(kStrGroup, kStrNative).c_str());
  return f;
}
UINT ownerLinkFormat() {
  static const UINT f = RegisterClipboardFormat(groupText(kStrGroup, kStrOwnerLink).c_str());
  return f;
}
UINT objectLinkFormat() {
  static const UINT f = RegisterClipboardFormat(groupText(kStrGroup, kStrObjectLink).c_str());
  return f;
}

}  // namespace ql::render::ole

using namespace ql::render::ole;

extern "C" {

// TRUE means go on, and leaves *st untouched; FALSE puts a store status in *st if st is given.
// OLE_ERROR_NOT_OPEN counts as success. For OLE_WAIT_FOR_RELEASE it waits on the record's object,
// and with a null or unknown record it returns at once. TRUE after a wait says nothing about the
// operation's own result, which OLENOTIFY leaves in wReleaseError.
BOOL OLESTATUSTOERR(CDBSTATUS* st, OLEOBJRECORD* rec, OLESTATUS status) {
  if (status == OLE_OK || status == OLE_ERROR_NOT_OPEN) return TRUE;
  if (status == OLE_WAIT_FOR_RELEASE) {
    if (isRecord(rec) && rec->lpObject)
      waitWhile(rec, [rec] { return OleQueryReleaseStatus(rec->lpObject) == OLE_BUSY; });
    return TRUE;
  }
  CDBSTATUS code = CDBSTATUS_OLE_DAMAGED;
  for (const StatusRow& r : kStatusMap)
    if (r.ole == status) code = r.store;
  if (st) *st = code;
  return FALSE;
}

int OLENOTIFY(LPOLECLIENT client, UINT notification, LPOLEOBJECT object) {
  OLEOBJRECORD* rec = recordOf(client);
  if (!rec) return FALSE;
  switch (notification) {
    case OLE_QUERY_PAINT:
      return TRUE;
    case OLE_RELEASE: {
      rec->wReleaseError = static_cast<WORD>(OleQueryReleaseError(object));
      // The cancel belonged to the operation that has just ended; left set, it would refuse the
      // first retry of the next one.
      rec->wFlags &= static_cast<WORD>(~kCancelled);
      const UINT method = OleQueryReleaseMethod(object);
      if (method == OLE_DELETE) {
        if (rec->hExtra) GlobalFree(rec->hExtra);
        rec->hExtra = 0;
        // The object is gone after OLE_DELETE. Clearing the pointer keeps freeRecord from
        // releasing it a second time.
        rec->lpObject = nullptr;
      } else if (method == OLE_LOADFROMSTREAM && rec->wReleaseError != OLE_OK) {
        showLoadError(rec, rec->wReleaseError);
      }
      return TRUE;
    }
    case OLE_QUERY_RETRY:
      // FALSE tells the client library to stop retrying. This is where a press on the dialog's
      // cancel button takes effect.
      if (rec->wFlags & kCancelled) return FALSE;
      if (rec->hwndWait) SendMessage(rec->hwndWait, kMsgAllowCancel, 0, 0);
      return TRUE;
    case OLE_CHANGED:
    case OLE_SAVED:
    case OLE_CLOSED:
    case OLE_RENAMED: {
      // The main window learns of it by the owner's reference; a reference
      // that cannot be posted is not kept.
      const HWND main = state().notifyWindow;
      // Posted, so the callback returns without running the main window's handling inside the
      // library's call. The count rises just for a message that really entered the queue, as
      // nothing would lower it otherwise.
      if (main && PostMessage(main, QLM_OLENOTIFY, notification, static_cast<LPARAM>(rec->ownerRef)))
        ++rec->cPending;
      return TRUE;
    }
    default:
      return TRUE;
  }
}

// Keeps its state per window handle: the record each dialog serves and whether its cancel button
// works yet. A record may be freed while its dialog is still up, so each use of a kept pointer
// goes through isRecord first. Ending the dialog does not lower the wait counter; that is left to
// endWait.
BOOL OLEWAITDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  static std::map<HWND, OLEOBJRECORD*> kept;
  static std::set<HWND> cancelEnabled;
  switch (message) {
    case WM_INITDIALOG: {
      auto* rec = static_cast<OLEOBJRECORD*>(PlatformPtrFromLParam(lParam));
      if (!isRecord(rec)) return TRUE;
      kept[dialog] = rec;
      rec->hwndWait = dialog;
      // A record already marked for retry when its dialog appears gets the cancel button at once,
      // without waiting for the next OLE_QUERY_RETRY.
      if ((rec->wFlags & kWaiting) && (rec->wFlags & kRetry)) SendMessage(dialog, kMsgAllowCancel, 0, 0);
      SetTimer(dialog, kWaitTimer, kWaitTimerMs, nullptr);
      return TRUE;
    }
    case WM_TIMER: {
      auto it = kept.find(dialog);
      if (it == kept.end() || !isRecord(it->second) || wParam != kWaitTimer) return FALSE;
      // The window of this task that is active becomes the record's window.
      const HWND active = GetActiveWindow();
      if (active && GetWindowTask(active) == GetWindowTask(dialog)) it->second->hwndWait = active;
      return TRUE;
    }
    case kMsgAllowCancel:
      // The library may ask to retry many times in one wait; the set makes the button text change
      // once per dialog.
      if (!cancelEnabled.count(dialog)) {
        SetDlgItemText(dialog, kCancelButton, groupText(kStrGroup, kStrCancel).c_str());
        cancelEnabled.insert(dialog);
      }
      return TRUE;
    case WM_COMMAND:
      // Before kMsgAllowCancel has come, a press on the button has no effect.
      if (LOWORD(wParam) == kCancelButton && cancelEnabled.count(dialog)) {
        auto it = kept.find(dialog);
        if (it != kept.end() && isRecord(it->second)) it->second->wFlags |= kCancelled;
        // Posted, so the dialog is destroyed after this button message has been dealt with and not
        // in the middle of it.
        PostMessage(dialog, kMsgEndWait, 0, 0);
      }
      return TRUE;
    case kMsgEndWait: {
      KillTimer(dialog, kWaitTimer);
      auto it = kept.find(dialog);
      if (it != kept.end()) {
        if (isRecord(it->second)) {
          it->second->hwndWait = 0;
          it->second->wFlags &= static_cast<WORD>(~(kWaiting | kRetry));
        }
        // Both entries are dropped before the window goes, since Windows may give the same handle
        // to a later dialog.
        kept.erase(it);
      }
      cancelEnabled.erase(dialog);
      DestroyWindow(dialog);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

LRESULT ZOLEMOUSEHOOKPROC(int code, WPARAM wParam, LPARAM lParam) {
  const auto* m = static_cast<const MOUSEHOOKSTRUCT*>(PlatformPtrFromLParam(lParam));
  // A negative code has to be passed on by the hook rules. Windows of other tasks and the wait
  // dialog itself keep their mouse input.
  if (code < 0 || !m || !ownWindow(m->hwnd) || inWaitDialog(m->hwnd))
    return CallNextHookEx(state().mouseHook, code, wParam, lParam);
  switch (wParam) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      MessageBeep(0);
      break;
    case WM_LBUTTONUP:
      // The release is swallowed like other mouse input, but the dialog is told of it by a message
      // of its own.
      if (const OLEOBJRECORD* rec = state().shown; rec && rec->hwndWait)
        PostMessage(rec->hwndWait, kMsgMouseRelease, 0, 0);
      break;
    default:
      break;
  }
  return 1;  // swallowed
}

LRESULT ZOLEKEYBOARDHOOKPROC(int code, WPARAM wParam, LPARAM lParam) {
  // Bits 29 and 31 of a keyboard message's lParam: Alt is held, and the key is going up.
  constexpr DWORD kAltDown = 1u << 29, kKeyUp = 1u << 31;
  const auto keyData = static_cast<DWORD>(lParam);
  const HWND focus = GetFocus();
  const bool alt = (keyData & kAltDown) != 0;
  // Let through are keys for the dialog or for no window of this task, the bare Shift, Ctrl and
  // Alt keys, and Alt+Esc and Alt+Tab, so the user can still switch to the server. With focus in a
  // blocked window, Tab with key data 0x20000001 passes, while a letter with 0x00000001 beeps and
  // is swallowed.
  const bool passes = code < 0 || inWaitDialog(focus) || !ownWindow(focus) || wParam == VK_SHIFT ||
                      wParam == VK_CONTROL || wParam == VK_MENU ||
                      (alt && (wParam == VK_ESCAPE || wParam == VK_TAB));
  if (passes) return CallNextHookEx(state().keyboardHook, code, wParam, lParam);
  // Beeps on the press alone, so one keystroke does not sound twice.
  if (!(keyData & kKeyUp)) MessageBeep(0);
  return 1;
}

BOOL CDBOLEWAITINGFORSERVER(void) { return state().waits > 0 ? TRUE : FALSE; }

// Busy means that the library is still working on the object or that a posted notification has not
// been taken yet. A null or unknown record is not busy.
BOOL OLEOBJISBUSY(const OLEOBJRECORD* rec) {
  if (!isRecord(rec)) return FALSE;
  if (rec->lpObject && OleQueryReleaseStatus(rec->lpObject) == OLE_BUSY) return TRUE;
  return rec->cPending ? TRUE : FALSE;
}

}  // extern "C"

namespace ql::render::ole {

std::string documentName(DWORD doc) {
  // The map is keyed by name, so finding a name by its handle takes a walk through the entries. An
  // unknown handle gives an empty name.
  for (const auto& [name, handle] : state().documents)
    if (handle == doc) return name;
  return {};
}

}  // namespace ql::render::ole

extern "C" {

// Returns the book's handle, registering the book with the client library the first time. Later
// calls find the map entry and leave *st alone. 0 means failure, and a failed registration is not
// stored, so the next call tries again.
DWORD OLEDOCHANDLE(CDBSTATUS* st, LPCSTR book) {
  if (!book || !*book) {
    *st = CDBSTATUS_OLE_DAMAGED;
    return 0;
  }
  auto& docs = state().documents;
  auto it = docs.find(book);
  if (it != docs.end()) return it->second;
  LHCLIENTDOC doc = 0;
  const std::string app = groupText(kStrGroup, kStrAppName);
  if (!OLESTATUSTOERR(st, nullptr, OleRegisterClientDoc(app.c_str(), book, 0, &doc))) return 0;
  docs[book] = doc;
  return doc;
}

BOOL OLEDOCSAVED(CDBSTATUS* st, LPCSTR book) {
  // A book not yet registered is registered here first, so the saved notice has a document to
  // refer to.
  const DWORD doc = OLEDOCHANDLE(st, book);
  return doc && OLESTATUSTOERR(st, nullptr, OleSavedClientDoc(doc));
}

BOOL OLEDOCRENAME(CDBSTATUS* st, LPCSTR book, LPCSTR newName) {
  const DWORD doc = OLEDOCHANDLE(st, book);
  // The library is asked first; if it refuses, the map keeps the old name and still matches the
  // library.
  if (!doc || !newName || !OLESTATUSTOERR(st, nullptr, OleRenameClientDoc(doc, newName))) return FALSE;
  auto& docs = state().documents;
  // Erased before the new entry is made, so a rename to the same name still leaves the document in
  // the map.
  docs.erase(book);
  docs[newName] = doc;
  return TRUE;
}

BOOL OLEDOCREVOKE(CDBSTATUS* st, LPCSTR book) {
  auto& docs = state().documents;
  auto it = book ? docs.find(book) : docs.end();
  if (it == docs.end()) return TRUE;  // never registered: nothing to revoke
  const LHCLIENTDOC doc = it->second;
  // Dropped before the library answers: even if the revoke fails, the old handle is not handed out
  // again and the next OLEDOCHANDLE registers the book anew.
  docs.erase(it);
  return OLESTATUSTOERR(st, nullptr, OleRevokeClientDoc(doc));
}

}  // extern "C"
