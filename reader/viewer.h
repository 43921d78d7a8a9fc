// Viewer records: one per frame window that shows a book (the main window
// and each viewer), the registry of all records, the current viewer that
// scripts act on, and the screen lock whose pending changes are applied in
// one fixed order when the lock ends.
//
// Invariants: a record lives from its frame's creation until
// VIEWERFREEDESTROYED; a registered record sits in one slot of the registry
// (slots count from 1; the main record, added first, is slot 1); window long
// 0 of a frame holds its slot number, never a pointer. The current record is
// always registered. The four values (viewer, page, background, book) each
// hold one use of their reference or are the null reference.
#pragma once

#include <utility>
#include <vector>

#include "platform/user.h"
#include "reader/shell.h"

// Bits of the flag bytes.
enum : BYTE {
  VRF_NOPAINT = 0x01,      // bFlags3: do not paint
  VRF_NEEDSUPDATE = 0x02,  // bFlags3: the viewer waits for its deferred update
  VRF_PENDINGPAINT = 0x04, // bFlags3: rcPendingPaint holds an area to repaint
  VRF_NODAMAGE = 0x80,     // bNoDamage: damage repaints are stopped
};
enum : BYTE { VLF_LOCKED = 0x01, VLF_STATUSPENDING = 0x02, VLF_LAYOUTPENDING = 0x08, VLF_VISIBLEPENDING = 0x10 };
enum : BYTE { VF2_CLOSING = 0x02, VF2_MODAL = 0x04, VF2_UPDATED = 0x08 };

struct VIEWERREC {
  HWND hwndFrame = 0;
  HWND hwndClient = 0;
  CDBHANDLE hClient = 0;
  VALUE vViewer = ql::reader::kNullRef;
  VALUE vPage = ql::reader::kNullRef;
  VALUE vBackground = ql::reader::kNullRef;
  VALUE vBook = ql::reader::kNullRef;
  DWORD dwPageNumber = 0;
  OBJID idPage = 0;
  // Display and working state.
  int zoom = 1;
  POINT ptScroll{0, 0};
  SIZE szPagePixels{0, 0};
  BYTE bFlags3 = 0;
  BYTE bNoDamage = 0;
  RECT rcPendingPaint{0, 0, 0, 0};
  BYTE bLockFlags = 0;
  BYTE bFlags2 = 0;
  WORD wKind = 0;
  WORD wState = 0;
  WORD fOnPage = 1;
  WORD fAlwaysReader = 0;
  WORD fHiddenByDeactivate = 0;
  WORD fAutoCloseArmed = 0;
  WORD fDestroyed = 0;
  HWND hwndStatus = 0;
  HWND hwndVScroll = 0, hwndHScroll = 0;
  HWND hwndFocus = 0;  // the window that had the focus when the frame was deactivated
  RECT rcPendInvalid{0, 0, 0, 0};
  bool fPendInvalid = false;
  WORD wTimer = 0;
  char szName[129] = {};
  // The window's settings (from the viewer's settings block) and the
  // changes waiting for the end of a lock.
  WORD wBorderStyle = 0, wCaptionBar = 0, wFrameStyle = 0, wStyleFlags = 0, wTile = 0;
  DWORD rgbMat = 0;
  WORD fScrollBars = 0;
  WORD wViewerWord = 0;
  WORD fStatusBarAuthor = 0, fStatusBarReader = 0;
  WORD wModalShow = 0;
  BYTE bFlags = 0;  // VBF_*
  BYTE bPendFlags = 0;  // VPF_*
  WORD wPendState = 0;
  POINT ptPendPos{0, 0};
  SIZE szPendSize{0, 0}, szPendClient{0, 0};
  DWORD dwPendStyle = 0, dwPendExStyle = 0;
  HWND hwndPendParent = 0;
  bool fWantVisible = false;
  SIZE szMin{0, 0}, szMax{0, 0};  // frame limits in pixels (0: none)
  // Docking: the child viewers docked in this window (frame, side) in
  // layout order, and the frame this viewer is docked in (0: none).
  std::vector<std::pair<HWND, WORD>> docks;
  HWND hwndDockParent = 0;
  HICON hIcon = 0;  // the frame's icon from the viewer (0: the program's)
};

// The viewer's magnification: page pixels to client pixels, at least 1.
inline int viewerZoom(const VIEWERREC* v) { return v->zoom > 0 ? v->zoom : 1; }

// Bits of bFlags and bPendFlags.
enum : BYTE { VBF_OTHERONBOOK = 0x01, VBF_AUTOCLOSE = 0x20, VBF_NOIMAGEREFRESH = 0x80 };
enum : BYTE {
  VPF_STATE = 0x01, VPF_POSITION = 0x02, VPF_SIZE = 0x04, VPF_CLIENTSIZE = 0x08, VPF_STYLES = 0x10,
  VPF_FITTED = 0x20, VPF_FRAME = 0x40, VPF_PARENT = 0x80,
};

extern "C" {
// Registry.
WORD VIEWERLISTADD(VIEWERREC* record);
void VIEWERLISTREMOVE(VIEWERREC* record);
WORD VIEWERLISTFIND(const VIEWERREC* record);
WORD VIEWERLISTSIZE(void);
VIEWERREC* VIEWERENUM(WORD* index, WORD filter);
// Records of windows and the current viewer.
VIEWERREC* VIEWERFROMWINDOW(HWND hwnd);
BOOL WINDOWISCLIENT(HWND hwnd);
BOOL WINDOWISFRAME(HWND hwnd);
void VIEWERSETCURRENT(VIEWERREC* record);
VALUE VIEWERCALLSCRIPT(DWORD message, WORD count, const VALUE* args, VALUE target, VIEWERREC* record);
// The main record.
VIEWERREC* VIEWERINITMAIN(CDBHANDLE client);
BOOL VIEWERATTACHMAIN(HWND frame);
void VIEWERRECINIT(VIEWERREC* record, VALUE viewer, CDBHANDLE client, LPCSTR name);
void VIEWERRECFREE(VIEWERREC* record);
void VIEWERFREEDESTROYED(void);
// Locking and deferred updates.
BOOL VIEWERLOCKSCREEN(VIEWERREC* record, BOOL flag);
void VIEWERFLUSH(VIEWERREC* record, BOOL repaint);
void VIEWERFLUSHALL(void);
void VIEWERFLUSHIDLE(void);
void VIEWERUPDATE(VIEWERREC* record);
}

namespace ql::reader {
// One more destroyed record waits for VIEWERFREEDESTROYED.
void noteDestroyed();
// The pending changes a flush applies beyond the invalid area and the
// visibility (parent, styles, state, geometry): the viewer windows' part.
using PendingApplier = void (*)(VIEWERREC* record);
PendingApplier setPendingApplier(PendingApplier applier);
}  // namespace ql::reader

// Viewer filter bits of VIEWERENUM.
enum : WORD {
  VEF_VISIBLE = 0x001, VEF_HIDDEN = 0x002, VEF_NOTMAIN = 0x004, VEF_NOTALWAYSREADER = 0x008,
  VEF_HIDDENBYDEACTIVATE = 0x020, VEF_STATUSBAR = 0x040, VEF_DOCKED = 0x080, VEF_UNLOCKED = 0x100,
  VEF_NEEDSFLUSH = 0x200, VEF_DESTROYED = 0x400, VEF_AUTOCLOSE = 0x800,
};

namespace ql::reader {
// Frees every record and empties the registry (tests and shut-down).
void resetViewersForTesting();
// What the last flushes did, for tests: one letter per applied step.
const std::vector<char>& flushLog();
}  // namespace ql::reader
