// The reader's wrappers of the object store. Each passes the status byte,
// lets the status check decide (a call is repeated only when the user chose
// Retry in the check's box), and, where the call serves a script, turns a
// failure into a script error of the reader's context.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "reader/shell.h"
#include "reader/storecalls_internal.h"
#include "reader/viewer.h"
#include "render/display.h"
#include "render/focus.h"
#include "render/select.h"
#include "render/undo.h"
#include "script/bookpassword.h"
#include "script/executor.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/objref.h"
#include "store/objtext.h"

namespace {

using namespace ql::reader::calls;

constexpr WORD kIdNoProperty = 8033;
constexpr WORD kIdCannotSet = 8034;
constexpr WORD kIdNotABook = 8150;
constexpr CDBSTATUS kStatusNotABook = CDBSTATUS_NO_SUCH_PAGE;
constexpr WORD kFocusFromScript = 2;
constexpr int kCallWords = 7;  // the words VLCDBCALLRETRY hands on
constexpr int kFatalLineRetry = 419, kFatalLineKind = 446;

// The statuses that are ordinary outcomes of each call kind: they come back
// to the caller as they are.
struct KindRow {
  WORD kind;
  std::initializer_list<CDBSTATUS> ordinary;
};
const KindRow kKinds[] = {
    {KIND_CLIENT, {}},
    {KIND_OPEN, {2, 3, 9, 14, 73, 78, 101, 102, 182, 237}},
    {KIND_SAVE, {102}},
    {KIND_SAVEAS, {2, 34, 43, 77, 101, 121}},
    {KIND_PATH, {18}},
    {KIND_EDIT, {30, 62, 66, 127}},
    {KIND_VIEW, {31, 66}},
    {KIND_SET, {30, 54, 56, 59, 66, 73, 95, 125, 127, 153, 157, 181, 183, 184}},
    {KIND_SEND, {54, 66, 127, 201}},
    {KIND_GET, {18, 30, 55, 59, 62, 66, 113, 127}},
    {KIND_NEW, {17, 34, 66}},
    {KIND_SELECT, {62, 66, 67, 112, 113}},
    {KIND_OBJECT, {56, 108, 127}},
};

// Conditions that may pass: the user may try again.
constexpr CDBSTATUS kRetryable[] = {10, 11, 13, 15, 72, 119, 124, 135};
// Statuses that are always the caller's to handle.
constexpr CDBSTATUS kAlwaysOrdinary[] = {19, 108};

template <typename List>
bool inList(const List& list, CDBSTATUS st) {
  for (CDBSTATUS s : list)
    if (s == st) return true;
  return false;
}

// The failure of a value wrapper as a script error.
void raiseValueError(CDBSTATUS st, WORD check, VALUE value, bool setter, bool quietGet) {
  if (st == CDBSTATUS_NOT_APPLICABLE) {
    CDBSETPLERR(ctx(), 3, kIdNoProperty, value);
  } else if (setter && st == CDBSTATUS_BAD_VALUE) {
    CDBSETPLERR(ctx(), 3, kIdCannotSet, value);
  } else if (st == CDBSTATUS_SHOWN) {
    if ((check & 0xFF) != CDBSTATUS_SHOWN && !quietGet) CDBSETPLERR(ctx(), 1, 0, 0);
  } else if (!quietGet) {
    CDBSETPLERR(ctx(), 2, st, 0);
  }
}

template <typename Call>
BOOL valueCall(DWORD* out, VALUE value, WORD kind, bool setter, bool getter, Call call) {
  DWORD ref = ql::reader::referenceOf(value);
  CDBSTATUS st = 0;
  WORD check = 0;
  DWORD r = 0;
  for (;;) {
    st = 0;
    r = call(&st, ref);
    check = VLCDBCHECKSTATUS(&st, kind);
    if ((check & 0xFF) != CDBSTATUS_RETRY) break;
  }
  if (out) *out = r;
  if (!st) return TRUE;
  raiseValueError(st, check, value, setter, getter && ql::reader::shell().fErrQuiet);
  return FALSE;
}

}  // namespace

extern "C" {

// The status check: success and the ordinary outcomes of the call's kind
// come back as they are; a condition that may pass asks Retry or Cancel with
// the store's text (Retry answers 254, Cancel 255); any other failure shows
// the store's text with OK and answers 255 (the user has been told). 254
// never comes from the store, and a kind without a row is the reader's own
// inconsistency: both are fatal. A status the tables do not know is a
// failure like the others, never fatal: it may come from a damaged book.
WORD VLCDBCHECKSTATUS(CDBSTATUS* st, WORD kind) {
  if (!*st) return 0;
  if (*st == CDBSTATUS_SHOWN) return CDBSTATUS_SHOWN;
  if (*st == CDBSTATUS_RETRY) APPFATALERROR("Unknown.???", kFatalLineRetry);
  const KindRow* row = nullptr;
  for (const KindRow& r : kKinds)
    if (r.kind == kind) row = &r;
  if (!row) APPFATALERROR("Unknown.???", kFatalLineKind);
  if (kind == KIND_VIEW && *st == CDBSTATUS_GONE) *st = CDBSTATUS_NO_LAYER;
  if (inList(row->ordinary, *st) || inList(kAlwaysOrdinary, *st)) return *st;
  std::string text = ql::reader::statusText(*st);
  if (text.empty()) {
    // A status without a text of its own is told by its number.
    char number[8];
    std::snprintf(number, sizeof number, "#%u", static_cast<unsigned>(*st));
    text = number;
  }
  if (inList(kRetryable, *st)) {
    int b = APPMESSAGEBOXTEXT(text.c_str(), MB_ICONQUESTION | MB_RETRYCANCEL, TRUE);
    if (b == IDRETRY) {
      if (ql::reader::shell().ctx.err.wClass) PLERRRESET();
      return CDBSTATUS_RETRY;
    }
  } else {
    APPMESSAGEBOXTEXT(text.c_str(), MB_ICONEXCLAMATION | MB_OK, TRUE);
  }
  *st = CDBSTATUS_SHOWN;
  return CDBSTATUS_SHOWN;
}

BOOL VLCDBINIT(CDBSTATUS* st) {
  return withRetry(st, KIND_CLIENT, [&] {
    CDBINIT(st);
    return *st == 0 ? TRUE : FALSE;
  });
}

CDBHANDLE VLCDBCREATEINSTANCE(CDBSTATUS* st, CDBNOTIFYPROC notify, WORD fOwnDisplay, BYTE imageModel) {
  return withRetry(st, KIND_CLIENT, [&] { return CDBCREATEINSTANCE(st, notify, fOwnDisplay, imageModel); });
}

BOOL VLCDBDESTROYINSTANCE(CDBSTATUS* st, CDBHANDLE instance) {
  return withRetry(st, KIND_CLIENT, [&] { return CDBDESTROYINSTANCE(st, instance); });
}

WORD VLCDBCLIENTSTATUS(CDBSTATUS* st, CDBHANDLE client) {
  return withRetry(st, KIND_CLIENT, [&] { return CDBCLIENTSTATUS(st, client); });
}

WORD VLCDBFILESTATUS(CDBSTATUS* st, CDBHANDLE client) {
  return withRetry(st, KIND_CLIENT, [&] { return CDBFILESTATUS(st, client); });
}

BOOL VLCDBENDVIEW(CDBSTATUS* st, CDBHANDLE client) {
  WORD state = VLCDBCLIENTSTATUS(st, client);
  if (*st || !(state & CDBVIEW_MASK)) return *st == 0;
  return withRetry(st, KIND_CLIENT, [&] { return CDBVIEWNONE(st, client); });
}

// Opening or making a book ends with the books that only references kept
// open being closed (asking before a changed one goes).
BOOL VLCDBFILEOPEN(CDBSTATUS* st, CDBHANDLE client, LPCSTR path) {
  if (!withRetry(st, KIND_OPEN, [&] { return CDBFILEOPEN(st, client, path); }) || *st) return FALSE;
  return VLCDBCLEARBOOKREFS();
}

BOOL VLCDBFILENEW(CDBSTATUS* st, CDBHANDLE client, WORD width, WORD height) {
  if (!withRetry(st, KIND_NEW, [&] { return CDBFILENEW(st, client, width, height); }) || *st) return FALSE;
  return VLCDBCLEARBOOKREFS();
}

BOOL VLCDBFILECLOSE(CDBSTATUS* st, CDBHANDLE client, BOOL force) {
  return withRetry(st, KIND_SAVE, [&] { return CDBFILECLOSE(st, client, force); });
}

BOOL VLCDBVIEWPAGE(CDBSTATUS* st, CDBHANDLE client, WORD kind, OBJARG value) {
  return withRetry(st, KIND_VIEW, [&] { return CDBVIEWPAGE(st, client, kind, value); });
}

BOOL VLCDBGETVALUE(DWORD* out, VALUE value, WORD property, OBJARG a, OBJARG b) {
  return valueCall(out, value, KIND_GET, false, true,
                   [&](CDBSTATUS* st, DWORD ref) { return CDBGETVALUE(st, ref, property, a, b); });
}

BOOL VLCDBSETVALUE(VALUE value, WORD property, OBJARG a, OBJARG b) {
  return valueCall(nullptr, value, KIND_SET, true, false,
                   [&](CDBSTATUS* st, DWORD ref) { return CDBSETVALUE(st, ref, property, a, b); });
}

BOOL VLCDBSENDVALUE(DWORD* out, VALUE value, WORD message, OBJARG a, OBJARG b) {
  return valueCall(out, value, KIND_SEND, false, false,
                   [&](CDBSTATUS* st, DWORD ref) { return CDBSENDVALUE(st, ref, message, a, b); });
}

BOOL VLCDBCREATEBOOKREF(DWORD* out, CDBHANDLE client, LPCSTR path) {
  ql::reader::Shell& s = ql::reader::shell();
  CDBHANDLE saved = s.hInstStore;
  s.hInstStore = client;
  if (path && !*path) path = nullptr;
  CDBSTATUS st = 0;
  DWORD ref = withRetry(&st, KIND_OPEN, [&] { return CDBCREATEBOOKREF(&st, client, path); });
  s.hInstStore = saved;
  *out = ref;
  if (!st) {
    // A book other than the main window's may be protected: refused, its
    // reference is gone and the books only references kept are closed.
    if (PLBOOKREFCHECK(ctx(), ref)) return TRUE;
    *out = ql::reader::kNullRef;
    VLCDBCLEARBOOKREFS();
    return FALSE;
  }
  if (st == kStatusNotABook) CDBSETPLERR(ctx(), 4, kIdNotABook, reinterpret_cast<uintptr_t>(path ? path : ""));
  else if (st == CDBSTATUS_CANCELLED || st == CDBSTATUS_SHOWN) CDBSETPLERR(ctx(), 1, 0, 0);
  else CDBSETPLERR(ctx(), 4, st, reinterpret_cast<uintptr_t>(path ? path : ""));
  return FALSE;
}

}  // extern "C"

namespace ql::reader {

bool isMainWindowBook(DWORD bookRef) {
  const VIEWERREC* m = shell().lpMainViewer;
  if (!m || HIWORD(bookRef) != CDBBOOKREF_TAG) return false;
  const CDBINSTANCE* i = ql::store::instanceOf(m->hClient);
  const CDBCLIENTSTATE* c = i ? ql::store::clientStateOf(i->hClientState) : nullptr;
  return c && c->hBookEntry == LOWORD(bookRef);
}

}  // namespace ql::reader

extern "C" {

// A null layer is the main window's current page; the background flag is
// passed inverted with 4 added, as the reference maker expects.
BOOL VLCDBVALUENEWLAYERREF(DWORD* out, DWORD book, BOOL background, WORD kind, OBJARG value) {
  ql::reader::Shell& s = ql::reader::shell();
  if (book == ql::reader::kNullRef && s.lpMainViewer) book = s.lpMainViewer->vBook;
  WORD layerKind = static_cast<WORD>((background ? 0 : 1) | 4);
  return CDBVALUENEWLAYERREF(&s.ctx, out, book, layerKind, kind, value);
}

CDBHANDLE VLCDBCLONEINSTANCE(CDBSTATUS* st, CDBHANDLE instance, CDBNOTIFYPROC notify) {
  return withRetry(st, KIND_CLIENT, [&] { return CDBCLONEINSTANCE(st, instance, notify); });
}

CDBHANDLE VLCDBTHREADFROMINSTANCE(CDBSTATUS* st, CDBHANDLE instance) {
  return withRetry(st, KIND_CLIENT, [&] { return CDBTHREADFROMINSTANCE(st, instance); });
}

BOOL VLCDBDESTROYTHREAD(CDBSTATUS* st, CDBHANDLE client) {
  return withRetry(st, KIND_CLIENT, [&] { return CDBDESTROYTHREAD(st, client); });
}

BOOL VLCDBVIEWBKGND(CDBSTATUS* st, CDBHANDLE client) {
  return withRetry(st, KIND_EDIT, [&] { return CDBVIEWBKGND(st, client); });
}

// A focus change with data records whether a running script asked for it.
WORD VLCDBSETFOCUS(CDBSTATUS* st, CDBHANDLE client, WORD kind, OBJARG data, WORD state) {
  ql::reader::Shell& s = ql::reader::shell();
  if (data) s.fFocusFromScript = ql::script::executorLevel() != 0 ? kFocusFromScript : 0;
  return withRetry(st, KIND_SEND, [&] { return CDBSETFOCUS(st, client, kind, data, state); });
}

// The selection and the undo log of a client.
DWORD VLCDBSENDSELECT(CDBSTATUS* st, CDBHANDLE client, WORD command, DWORD flags, DWORD arg) {
  return withRetry(st, KIND_SELECT, [&] { return CDBSENDSELECT(st, client, command, flags, arg); });
}

DWORD VLCDBSETSELECTPROP(CDBSTATUS* st, CDBHANDLE client, WORD property, OBJARG a, OBJARG b) {
  return withRetry(st, KIND_EDIT, [&] { return CDBSETSELECTPROP(st, client, property, a, b); });
}

DWORD VLCDBGETSELECTPROP(CDBSTATUS* st, CDBHANDLE client, WORD property, OBJARG a, OBJARG b) {
  return withRetry(st, KIND_GET, [&] { return CDBGETSELECTPROP(st, client, property, a, b); });
}

BOOL VLCDBSENDUNDO(CDBSTATUS* st, CDBHANDLE client, WORD operation) {
  return withRetry(st, KIND_CLIENT, [&] { return CDBSENDUNDO(st, client, operation); });
}

BOOL VLCDBQUERYVALUE(CDBSTATUS* st, DWORD value, CDBVALUEDESC* out) {
  DWORD ref = ql::reader::referenceOf(value);
  return withRetry(st, KIND_SEND, [&] { return CDBQUERYVALUE(st, ref, out); });
}

DWORD VLCDBLAYEROFVALUE(CDBSTATUS* st, DWORD value) {
  DWORD ref = ql::reader::referenceOf(value);
  return withRetry(st, KIND_SEND, [&] { return CDBLAYEROFVALUE(st, ref); });
}

DWORD VLCDBPARENTVALUE(CDBSTATUS* st, DWORD value) {
  DWORD ref = ql::reader::referenceOf(value);
  return withRetry(st, KIND_SEND, [&] { return CDBPARENTVALUE(st, ref); });
}

// The background of a page; a failure is the script's error.
BOOL VLCDBCREATEBKGNDREF(DWORD* out, DWORD pageRef) {
  CDBSTATUS st = 0;
  DWORD r = withRetry(&st, KIND_SEND, [&] { return CDBCREATEBKGNDREF(&st, pageRef); });
  *out = r;
  if (!st && r != CDBREF_NULL) return TRUE;
  raiseStatus(st ? st : CDBSTATUS_GONE);
  return FALSE;
}

// A null layer is what the current window shows: its background while it
// shows the background, else its page.
BOOL VLCDBVALUENEWGRAPHICREF(DWORD* out, DWORD layer, WORD type, WORD flag, OBJARG id) {
  ql::reader::Shell& s = ql::reader::shell();
  if (layer == ql::reader::kNullRef && s.lpCurViewer)
    layer = s.lpCurViewer->fOnPage ? s.lpCurViewer->vPage : s.lpCurViewer->vBackground;
  return CDBVALUENEWGRAPHICREF(&s.ctx, out, layer, type, flag, id);
}

// The retry rule over any store routine of up to seven words.
DWORD VLCDBCALLRETRY(CDBSTATUS* st, VLCDBROUTINE routine, WORD kind, const WORD* words) {
  if (!routine) return 0;
  WORD w[kCallWords] = {};
  if (words) std::memcpy(w, words, sizeof w);
  return withRetry(st, kind, [&] { return routine(st, w); });
}

WORD VLCDBDISPLAYSTATE(CDBHANDLE client, WORD flags, WORD value) {
  if (!client) return 0;
  CDBSTATUS st = 0;
  WORD r = CDBDISPLAYSTATE(&st, client, flags, value);
  if (st) APPFATALERROR("Unknown.???", __LINE__);
  return r;
}

// Applies a display state to every window, the main one first, and brings
// each up to date unless the state freezes it.
WORD VLCDBDISPLAYSTATEALL(WORD flags, WORD value) {
  ql::reader::Shell& s = ql::reader::shell();
  CDBSTATUS st = 0;
  WORD state = 0;
  auto apply = [&](CDBHANDLE client) {
    if (!client) return true;
    state = CDBDISPLAYSTATE(&st, client, flags, value);
    if (st) return false;
    if (!(flags & 0x04) && !(state & 0x04)) CDBSYNCSCREENS(&st, client);
    return st == 0;
  };
  if (s.lpMainViewer && apply(s.lpMainViewer->hClient)) {
    WORD i = 0;
    while (VIEWERREC* r = VIEWERENUM(&i, VEF_NOTMAIN))
      if (!apply(r->hClient)) break;
  }
  if (st) CDBSETPLERR(&s.ctx, 2, st, 0);
  return state;
}

}  // extern "C"
