// The reader's wrappers of the image store and of objects made from points:
// the picture of a page or background is stored while a small system-modal
// box shows how far it is and keeps the messages flowing, so that the user
// can stop a long store with Cancel; a stopped store is no failure.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/user.h"
#include "ql30utl/strmgr.h"
#include "reader/errplace.h"
#include "reader/shell.h"
#include "reader/storecalls_internal.h"
#include "reader/viewer.h"
#include "reader/raise.h"
#include "render/imagestore.h"
#include "render/newobject.h"
#include "script/builtin_args.h"
#include "store/objtext.h"
#include "store/propids.h"

namespace {

constexpr WORD kDlgStoringImage = 745;
constexpr int kItemName = 5301, kItemPercent = 5302;
constexpr WORD kStartPercent = 100;
// The dialog's property that says Cancel was pressed.
const LPCSTR kPropCancelled = MAKEINTATOM(1);

// The name of the shown background or page, as scripts write it.
std::string shownLayerName(BOOL background) {
  const VIEWERREC* v = VIEWERFROMWINDOW(ql::reader::shell().hwndMain);
  if (!v) return {};
  const DWORD ref = background ? v->vBackground : v->vPage;
  return ref == ql::reader::kNullRef ? std::string() : ql::reader::objectName(ref);
}

}  // namespace

extern "C" {

BOOL IMAGESTOREDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return TRUE;
  // Only a control's Cancel counts (LOWORD of lParam is its window).
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL && LOWORD(lParam)) {
    SetProp(dialog, kPropCancelled, static_cast<HANDLE>(1));
    return TRUE;
  }
  return FALSE;
}

BOOL IMAGESTOREPROGRESSPROC(void* record, DWORD total, DWORD done) {
  auto* r = static_cast<IMAGESTOREDIALOG*>(record);
  if (!r || !r->dialog) return TRUE;
  // A 32-bit product, a 16-bit quotient; nothing to do counts as done.
  const WORD percent = total ? static_cast<WORD>(static_cast<DWORD>(done * 100u) / total) : kStartPercent;
  if (!r->shown) {
    ShowWindow(r->dialog, SW_SHOWNORMAL);
    SetSysModalWindow(r->dialog);
    r->shown = true;
  }
  if (percent != r->percent) {
    r->percent = percent;
    SetDlgItemInt(r->dialog, kItemPercent, percent, FALSE);
    MSG msg{};
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE | PM_NOYIELD)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  if (GetProp(r->dialog, kPropCancelled)) {
    RemoveProp(r->dialog, kPropCancelled);
    return FALSE;
  }
  return TRUE;
}

WORD VLCDBIMAGESTORE(CDBSTATUS* st, CDBHANDLE client, BOOL background, BOOL quiet) {
  using namespace ql::reader::calls;
  ql::reader::Shell& s = ql::reader::shell();
  for (;;) {
    IMAGESTOREDIALOG record;
    if (!quiet) {
      const std::string name = shownLayerName(background);
      for (;;) {
        record.dialog = CreateDialog(s.hInstApp, MAKEINTRESOURCE(kDlgStoringImage), s.hwndMain, IMAGESTOREDLGPROC);
        if (record.dialog) break;
        *st = CDBSTATUS_NO_MEMORY;
        if ((VLCDBCHECKSTATUS(st, KIND_CLIENT) & 0xFF) != CDBSTATUS_RETRY) return 0;
      }
      SetDlgItemText(record.dialog, kItemName, name.c_str());
    }
    *st = 0;
    const WORD r = CDBIMAGESTORE(st, client, background ? 1 : 0, quiet ? 0 : 1, IMAGESTOREPROGRESSPROC, &record);
    if (record.dialog) DestroyWindow(record.dialog);
    if (*st == CDBSTATUS_CANCELLED) {
      *st = 0;
      return r;
    }
    if ((VLCDBCHECKSTATUS(st, KIND_CLIENT) & 0xFF) != CDBSTATUS_RETRY) return r;
  }
}

}  // extern "C"

namespace ql::reader {
namespace {

constexpr WORD kTextListNumbers = 5724, kTextListWords = 5725;
constexpr size_t kDescription = 36;
// Offsets in one description.
constexpr size_t kPpiX = 0, kPpiY = 2, kPlanes = 4, kBits = 6, kCompressed = 16;

}  // namespace

bool storedImagesText(DWORD value, WORD format, std::string* out) {
  out->clear();
  HGLOBAL block = 0;
  DWORD count = 0;
  if (!VLCDBGETVALUE(&count, value, GOPROP_STOREDIMAGES, reinterpret_cast<OBJARG>(&block), 0)) return false;
  if (!count) {
    if (block) GlobalFree(block);
    return true;
  }
  char pattern[64] = {};
  const auto* p = block ? static_cast<const BYTE*>(GlobalLock(block)) : nullptr;
  const bool loaded = LOADRESSTR(static_cast<SHORT>(format ? kTextListWords : kTextListNumbers), pattern, sizeof pattern);
  if (!p || !loaded) {
    if (p) GlobalUnlock(block);
    if (block) GlobalFree(block);
    return false;
  }
  const size_t n = std::min<size_t>(count, GlobalSize(block) / kDescription);
  for (size_t i = 0; i < n; ++i) {
    const BYTE* d = p + i * kDescription;
    char line[128];
    std::snprintf(line, sizeof line, pattern, ql::load16(d + kBits), ql::load16(d + kPlanes), ql::load16(d + kPpiX),
                  ql::load16(d + kPpiY), static_cast<unsigned>((ql::load32(d + kCompressed) + 1023) / 1024));
    *out += line;
    *out += "\r\n";
  }
  GlobalUnlock(block);
  GlobalFree(block);
  return true;
}

namespace {

// `store pageimage`, `store backgroundimage`, `remove pageimage`, `remove
// backgroundimage`: the picture of the layer the current viewer shows is
// stored (with the progress box) or its stored pictures discarded; a status
// the store gives (after its box, when it has one) is a class 2 error.
DWORD storedImageCommand(script::BuiltinCall& call) {
  script::BuiltinArgs args;
  if (!args.take(call)) return 0;
  const BOOL background = args.word(0) ? TRUE : FALSE, store = args.word(1) ? TRUE : FALSE;
  Shell& s = shell();
  const VIEWERREC* v = currentOrMainViewer();
  CDBSTATUS st = 0;
  constexpr CDBSTATUS kNoPage = CDBSTATUS_WRONG_STATE;
  if (!v || !v->hClient) st = kNoPage;
  else VLCDBIMAGESTORE(&st, v->hClient, background, store ? FALSE : TRUE);
  if (st) raiseError(&s.ctx, 2, st);
  return 0;
}

}  // namespace

void installImageStoreCommand() {
  constexpr unsigned kBiStoredImage = 2;
  script::setBuiltin(kBiStoredImage, storedImageCommand);
}

}  // namespace ql::reader

extern "C" BOOL VLCDBGETLISTTEXT(VALUE value, VALUE* out, WORD format) {
  ql::reader::Shell& s = ql::reader::shell();
  *out = VALUE_EMPTY;
  std::string text;
  if (!ql::reader::storedImagesText(value, format, &text)) return FALSE;
  if (text.empty()) return TRUE;
  VALUE v = VALUE_EMPTY;
  if (!VALUENEWSTRING(&s.ctx, &v, text.data(), static_cast<UINT>(text.size()))) return FALSE;
  *out = v;
  return TRUE;
}

// A new object from points for the reader's current store client; its value
// in *out. Called once (a busy store is not retried): a wrong count of
// points is 2/8043, an object too small 2/8175, another status a class 2
// error of that number.
extern "C" BOOL VLCDBNEWOBJECT(VALUE* out, WORD type, WORD count, const POINT* points, const void* args) {
  ql::reader::Shell& s = ql::reader::shell();
  *out = VALUE_EMPTY;
  CDBSTATUS st = 0;
  const DWORD ref = CDBNEWOBJECT(&st, static_cast<WORD>(s.hInstStore), type, count, points, args);
  if (!st && ref != CDBREF_NULL) {
    VALUE v = VALUE_EMPTY;
    const bool made = VALUEFROMCDBVALUE(&s.ctx, &v, ref) != 0;
    CDBDEREFVALUE(ref);
    if (made) *out = v;
    return made ? TRUE : FALSE;
  }
  if (ref != CDBREF_NULL) CDBDEREFVALUE(ref);
  constexpr WORD kErrVertices = 8043, kErrTooSmall = 8175;
  const WORD code = st == CDBSTATUS_OUT_OF_RANGE ? kErrVertices : st == CDBSTATUS_TOO_SMALL ? kErrTooSmall : WORD{st ? st : CDBSTATUS_GONE};
  ql::reader::raiseError(&s.ctx, 2, code);
  return FALSE;
}
