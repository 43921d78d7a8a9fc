// Message boxes and script-error reports of the reader. Boxes never nest:
// a box asked for while one is up answers IDNO with nothing shown. Boxes
// are task-modal unless system-modal; an error box asked for while a script
// runs stops that script once it closes.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/kernel.h"
#include "reader/errplace.h"
#include "reader/shell.h"
#include "reader/tracking.h"
#include "reader/viewer.h"
#include "script/executor.h"
#include "values/heap.h"

namespace {

constexpr WORD kIdCaptionError = 5026;
constexpr WORD kIdOutOfMemory = 13;
constexpr WORD kCodeNesting = 8118;
constexpr int kTextSize = 512;

bool scriptRunning() { return ql::script::executorLevel() != 0; }

HWND ownerWindow() {
  ql::reader::Shell& s = ql::reader::shell();
  HWND active = GetActiveWindow();
  if (active) return active;
  return s.lpCurViewer && s.lpCurViewer->hwndFrame && IsWindow(s.lpCurViewer->hwndFrame) ? s.lpCurViewer->hwndFrame
                                                                                           : 0;
}

// Shows one box under the no-nesting rule; fError gives the error caption
// and stops a running script afterwards.
int showBox(const char* text, UINT style, bool fError) {
  ql::reader::Shell& s = ql::reader::shell();
  if (s.nMsgBoxDepth) return IDNO;
  ++s.nMsgBoxDepth;
  if (!(style & MB_SYSTEMMODAL)) style |= MB_TASKMODAL;
  char caption[128] = {};
  if (fError && !APPLOADSTRING(kIdCaptionError, caption, sizeof caption)) {
    --s.nMsgBoxDepth;
    return 0;
  }
  // A press in progress gives up its capture and its ticks: the box waits
  // for the user alone.
  HWND active = GetActiveWindow();
  if (GetCapture() && (GetCapture() == active || WINDOWISCLIENT(GetCapture()))) ReleaseCapture();
  ql::reader::stopTrackTicks();
  HWND owner = (style & MB_TASKMODAL) ? 0 : ownerWindow();
  HWND focus = GetFocus();
  int button = MessageBox(owner, text, caption, style);
  // The window that had the keyboard before the box gets it back.
  if (focus && IsWindow(focus) && IsWindowEnabled(focus)) {
    HWND top = focus;
    while (GetParent(top)) top = GetParent(top);
    SetActiveWindow(top);
    SetFocus(focus);
  }
  if (fError && scriptRunning()) CDBSETPLERR(&s.ctx, 1, 0, 0);
  --s.nMsgBoxDepth;
  return button;
}

int boxFromList(WORD id, UINT style, bool fError, va_list ap) {
  PLERRRESET();
  if (ql::reader::shell().nMsgBoxDepth) return IDNO;
  char format[kTextSize];
  if (!APPLOADSTRING(id, format, sizeof format)) return 0;
  char text[kTextSize];
  std::vsnprintf(text, sizeof text, format, ap);
  return showBox(text, style, fError);
}

std::string errorText(PLCONTEXT* ctx) {
  const char* p = nullptr;
  DWORD n = 0;
  if (ctx->err.vMessage != ql::reader::kEmpty && ql::value::stringView(ctx, ctx->err.vMessage, &p, &n))
    return std::string(p, n);
  return {};
}

}  // namespace

extern "C" {

int APPMESSAGEBOXTEXT(const char* text, UINT style, BOOL fError) {
  PLERRRESET();
  return showBox(text, style, fError != FALSE);
}

int APPMESSAGEBOX(WORD id, unsigned style, ...) {
  va_list ap;
  va_start(ap, style);
  int r = boxFromList(id, static_cast<UINT>(style), false, ap);
  va_end(ap);
  return r;
}

int APPERRORBOX(WORD id, UINT style, int fShowInScript, ...) {
  ql::reader::Shell& s = ql::reader::shell();
  bool running = scriptRunning();
  if ((!running && s.ctx.err.wClass) || (running && !fShowInScript)) return IDNO;
  va_list ap;
  va_start(ap, fShowInScript);
  int r = boxFromList(id, style, true, ap);
  va_end(ap);
  return r;
}

HGLOBAL APPGLOBALALLOC(UINT flags, DWORD size) {
  for (;;) {
    if (HGLOBAL h = GlobalAlloc(flags, size)) return h;
    if (APPOUTOFMEMORY() != IDRETRY) return 0;
  }
}

int APPOUTOFMEMORY(void) {
  if (APPMESSAGEBOX(kIdOutOfMemory, MB_ICONEXCLAMATION | MB_RETRYCANCEL) == IDRETRY) return IDRETRY;
  CDBSETPLERR(&ql::reader::shell().ctx, 1, 0, 0);
  return IDCANCEL;
}

void APPFATALERROR(LPCSTR source, int line) {
  char text[kTextSize];
  std::snprintf(text, sizeof text,
                "A fatal error has occurred in File '%s' line %d.\nPlease restart Windows and try again.\n"
                "Do not save other books before quitting.\nA fatal error is usually an isolated incident and "
                "will not recur.",
                source, line);
  MessageBox(0, text, nullptr, MB_SYSTEMMODAL | MB_ICONHAND);
  std::_Exit(2);
}

void PLERRRESET(void) {
  ql::reader::Shell& s = ql::reader::shell();
  CDBRESETPLERR(&s.ctx);
  s.fErrShown = 0;
}

void PLERRSHOW(void) { PLERRREPORT(FALSE); }

void PLERRSHOWBOX(void) {
  PLERRREPORT(TRUE);
  ql::reader::shell().fErrShown = 0;
}

// The report of the pending script error. Classes 2 to 4 carry a text;
// class 1 has nothing to say and only stops the running handlers. Asked for
// a box (or for a serious error outside scripts) the text is shown in an
// information box and the error cleared; from inside a running script the
// report goes through PLERRDIALOG, which can say where the script stopped.
void PLERRREPORT(BOOL fBox) {
  ql::reader::Shell& s = ql::reader::shell();
  PLCONTEXT* ctx = &s.ctx;
  WORD cls = ctx->err.wClass;
  bool serious = ctx->err.wCode == kCodeNesting;
  if (s.fErrShown) return;
  if (cls == 1) {
    if (serious && !scriptRunning()) CDBRESETPLERR(ctx);
    s.fErrShown = 1;
    return;
  }
  if (cls < 2 || cls > 4) return;
  s.lastErrorCode = ctx->err.wCode;
  std::string text = errorText(ctx);
  if (fBox || (serious && !scriptRunning())) {
    // The box must not reset the error before its text has been read.
    showBox(text.c_str(), MB_ICONINFORMATION, true);
    s.fErrShown = 1;
    CDBRESETPLERR(ctx);
    return;
  }
  PLERRDIALOG(text.c_str(), FALSE, serious ? TRUE : FALSE);
  s.fErrShown = 1;
}

// The report of an error from a running script: the "Why" text in an
// information box; with Control held as the box closes, the expanded error
// information (dialog 900) with the "Where" text too. The running script
// stops afterwards.
void PLERRDIALOG(LPCSTR why, BOOL fQuiet, BOOL fSerious) {
  ql::reader::Shell& s = ql::reader::shell();
  (void)fSerious;
  if (!fQuiet && !scriptRunning()) {
    showBox(why, MB_ICONINFORMATION, true);
    ql::reader::forgetErrorPlace();
    return;
  }
  if (GetCapture()) ReleaseCapture();
  s.errorWhere = ql::reader::whereText(ql::reader::lastErrorWhere());
  if (!fQuiet) {
    showBox(why, MB_ICONINFORMATION, true);
    if (GetKeyState(VK_CONTROL) < 0) ql::reader::showExpandedError(why, s.errorWhere.c_str());
  }
  ql::reader::forgetErrorPlace();
  // The running script stops.
  if (scriptRunning()) CDBSETPLERR(&s.ctx, 1, 0, 0);
}

}  // extern "C"
