// The clipboard, system metrics and colours, and the beep.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gmem.h"
#include "platform/kernel.h"
#include "user_internal.h"

#include "platform/gdi.h"

namespace ql::platform::user {
namespace {

// ---- Metrics and colours ---------------------------------------------------------------
COLORREF g_colors[COLOR_ENDCOLORS + 1] = {
    RGB(192, 192, 192),  // scroll bar
    RGB(192, 192, 192),  // desktop
    RGB(0, 0, 128),      // active caption
    RGB(255, 255, 255),  // inactive caption
    RGB(255, 255, 255),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(255, 255, 232),  // application workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(0, 0, 0),        // inactive caption text
    RGB(255, 255, 255),  // button highlight
};

// ---- Clipboard -------------------------------------------------------------------------------
struct ClipEntry {
  // Data of 0 is a promise: the owner renders the format when somebody asks for it. Entries keep
  // the order in which they were set, and enumeration follows it.
  UINT format = 0;
  HANDLE data = 0;
};
// The window that opens the clipboard becomes its owner only through EmptyClipboard. The changed
// flag decides whether closing passes the text on to the host.
struct Clipboard {
  bool open = false;
  HWND openWnd = 0;
  HWND owner = 0;
  std::vector<ClipEntry> entries;
  bool changed = false;
  std::string lastHost;   // the text this layer last gave the host clipboard
  // Tells "nothing exchanged yet" apart from an empty lastHost.
  bool hostKnown = false;
} g_clip;

// These formats hold handles of graphics objects, which are released with DeleteObject and not as
// memory blocks.
bool isGdiFormat(UINT f) {
  return f == CF_BITMAP || f == CF_PALETTE || f == CF_DSPBITMAP || (f >= CF_GDIOBJFIRST && f <= CF_GDIOBJLAST);
}

void freeEntry(const ClipEntry& e) {
  if (!e.data) return;
  if (isGdiFormat(e.format)) {
    DeleteObject(e.data);
  } else if (e.format == CF_METAFILEPICT || e.format == CF_DSPMETAFILEPICT) {
    // The metafile picture's block owns its metafile.
    METAFILEPICT mp{};
    // A block too small to hold the structure is not read; mp stays zeroed and just the block is
    // freed.
    if (GlobalSize(e.data) >= sizeof mp) {
      if (const void* p = GlobalLock(e.data)) {
        std::memcpy(&mp, p, sizeof mp);
        GlobalUnlock(e.data);
      }
    }
    if (mp.hMF) DeleteMetaFile(mp.hMF);
    GlobalFree(e.data);
  } else if (e.format >= CF_PRIVATEFIRST && e.format <= CF_PRIVATELAST) {
    // Private data belongs to the owner.
  } else {
    GlobalFree(e.data);
  }
}

void clearEntries() {
  for (const ClipEntry& e : g_clip.entries) freeEntry(e);
  g_clip.entries.clear();
}

std::string textOf(HANDLE h) {
  std::string out;
  if (!h) return out;
  DWORD size = GlobalSize(h);
  auto* p = static_cast<const char*>(GlobalLock(h));
  if (!p) return out;
  // The block's size bounds the search, so text without a terminating zero is not read past its
  // end.
  out.assign(p, strnlen(p, size));
  GlobalUnlock(h);
  return out;
}

HANDLE handleOf(const std::string& text) { return ql::platform::gmem::textBlock(text, GMEM_DDESHARE); }

// Text another program put on the host clipboard replaces ours.
void importHostText() {
  std::string host;
  if (!backend().hasClipboardText() || !backend().getClipboardText(host)) return;
  // Text that matches the last exchange is no news. If a program sets "abc" and a bitmap, closing
  // gives "abc" to the host; the next open reads "abc" back and stops here, or the bitmap would be
  // thrown away.
  if (g_clip.hostKnown && host == g_clip.lastHost) return;
  // The new block is made before the old entries are cleared, so a failure leaves the clipboard as
  // it was.
  HANDLE h = handleOf(host);
  if (!h) return;
  clearEntries();
  // The text came from outside, so no window here may be asked to render it or be told of its
  // loss.
  g_clip.owner = 0;
  g_clip.entries.push_back(ClipEntry{CF_TEXT, h});
  g_clip.lastHost = host;
  g_clip.hostKnown = true;
}

DWORD g_beeps = 0;

}  // namespace

int metric(int index) { return GetSystemMetrics(index); }
COLORREF sysColor(int index) {
  // COLOR_ENDCOLORS is itself a valid index, which is why the table has one entry more.
  if (index < 0 || index > COLOR_ENDCOLORS) return 0;
  return g_colors[index];
}

}  // namespace ql::platform::user

using namespace ql::platform::user;

extern "C" {

int GetSystemMetrics(int index) {
  // The screen sizes come from the live surface; most other values are fixed sizes in pixels. An
  // index not listed gives 0.
  ql::platform::gdi::Surface& s = screen();
  switch (index) {
    case SM_CXSCREEN: return s.width;
    case SM_CYSCREEN: return s.height;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVTHUMB: case SM_CXHTHUMB:
    case SM_CYVSCROLL: case SM_CXHSCROLL: return 17;
    case SM_CYCAPTION: return 20;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 4;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 18;
    case SM_CXFULLSCREEN: return s.width;
    case SM_CYFULLSCREEN: return s.height - 19;
    case SM_CYKANJIWINDOW: return 0;
    case SM_MOUSEPRESENT: return 1;
    case SM_DEBUG: return 0;
    case SM_SWAPBUTTON: return buttonsSwapped() ? 1 : 0;
    case SM_CXMIN: return 100;
    case SM_CYMIN: return 24;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXMINTRACK: return 100;
    case SM_CYMINTRACK: return 24;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXICONSPACING: case SM_CYICONSPACING: return 64;
    case SM_MENUDROPALIGNMENT: return 0;
    case SM_PENWINDOWS: return 0;
    case SM_DBCSENABLED: return 0;
    default: return 0;
  }
}

COLORREF GetSysColor(int index) { return sysColor(index); }

void SetSysColors(int count, const int* indexes, const COLORREF* colors) {
  if (count <= 0 || !indexes || !colors) return;
  // Indexes out of range are skipped and the rest of the call still counts. The top byte of each
  // colour is cleared.
  for (int i = 0; i < count; ++i)
    if (indexes[i] >= 0 && indexes[i] <= COLOR_ENDCOLORS) g_colors[indexes[i]] = colors[i] & 0x00FFFFFF;
  // Sent after the whole table is updated, so a window that reads colours in response gets the new
  // ones.
  SendMessage(HWND_BROADCAST, WM_SYSCOLORCHANGE, 0, 0);
  InvalidateRect(0, nullptr, TRUE);
}

void MessageBeep(UINT type) {
  (void)type;
  ++g_beeps;
  backend().beep();
}

DWORD PlatformBeepCount(void) { return g_beeps; }

// ---- Clipboard ---------------------------------------------------------------------------------------
BOOL OpenClipboard(HWND hwnd) {
  // There is one opener at a time; a second open fails even for the same window.
  if (g_clip.open) return FALSE;
  if (hwnd && !IsWindow(hwnd)) return FALSE;
  g_clip.open = true;
  g_clip.openWnd = hwnd;
  // Cleared before the import, which does not set it, so text taken from the host is not sent
  // straight back on closing.
  g_clip.changed = false;
  importHostText();
  return TRUE;
}

BOOL CloseClipboard(void) {
  if (!g_clip.open) return FALSE;
  g_clip.open = false;
  g_clip.openWnd = 0;
  if (g_clip.changed) {
    std::string text;
    for (const ClipEntry& e : g_clip.entries)
      if (e.format == CF_TEXT) text = textOf(e.data);
    // Remembered only when the host accepted it, so importHostText can recognise the text as ours.
    if (backend().setClipboardText(text)) {
      g_clip.lastHost = text;
      g_clip.hostKnown = true;
    }
  }
  return TRUE;
}

BOOL EmptyClipboard(void) {
  if (!g_clip.open) return FALSE;
  // The old owner is told while its data still exists; the entries are freed after it returns.
  if (g_clip.owner && IsWindow(g_clip.owner)) SendMessage(g_clip.owner, WM_DESTROYCLIPBOARD, 0, 0);
  clearEntries();
  // Opening with window 0 leaves no owner, and then promised formats cannot be rendered.
  g_clip.owner = g_clip.openWnd;
  g_clip.changed = true;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  if (!g_clip.open || !format) return 0;
  for (ClipEntry& e : g_clip.entries) {
    if (e.format == format) {
      // Setting the same handle again must not free it. From here on the clipboard holds the
      // handle, and clearEntries disposes of it by format.
      if (e.data != data) freeEntry(e);
      e.data = data;
      g_clip.changed = true;
      // A promise has no handle to return, so 1 stands for success, as 0 means failure.
      return data ? data : 1;
    }
  }
  g_clip.entries.push_back(ClipEntry{format, data});
  g_clip.changed = true;
  return data ? data : 1;
}

HANDLE GetClipboardData(UINT format) {
  if (!g_clip.open) return 0;
  for (ClipEntry& e : g_clip.entries) {
    if (e.format != format) continue;
    // The owner is expected to answer with SetClipboardData, which fills this same entry and adds
    // none, so e then holds the rendered handle. The handle stays with the clipboard; the caller
    // must not free it.
    if (!e.data && g_clip.owner && IsWindow(g_clip.owner)) SendMessage(g_clip.owner, WM_RENDERFORMAT, format, 0);
    return e.data;
  }
  return 0;
}

UINT EnumClipboardFormats(UINT format) {
  if (!g_clip.open) return 0;
  auto& v = g_clip.entries;
  if (!format) return v.empty() ? 0 : v.front().format;
  // The last format has no successor, so it falls through to 0, which ends the enumeration.
  for (size_t i = 0; i + 1 < v.size(); ++i)
    if (v[i].format == format) return v[i + 1].format;
  return 0;
}

int CountClipboardFormats(void) { return static_cast<int>(g_clip.entries.size()); }

BOOL IsClipboardFormatAvailable(UINT format) {
  // While the clipboard is open its contents are not replaced from the host; OpenClipboard has
  // already looked.
  if (!g_clip.open) importHostText();
  for (const ClipEntry& e : g_clip.entries)
    if (e.format == format) return TRUE;
  return FALSE;
}

// Formats and window messages share one table, so a name registered as both has the same number.
UINT RegisterClipboardFormat(LPCSTR name) { return RegisterWindowMessage(name); }

int GetClipboardFormatName(UINT format, LPSTR out, int size) {
  if (!out || size <= 0 || format < 0xC000) return 0;
  auto& v = state().registered;
  // Undoes the numbering of RegisterWindowMessage: 0xC002 is entry 2. The length returned is that
  // of the copy, which may be cut to fit size.
  size_t i = format - 0xC000u;
  if (i >= v.size()) return 0;
  lstrcpyn(out, v[i].c_str(), size);
  return lstrlen(out);
}

HWND GetClipboardOwner(void) { return IsWindow(g_clip.owner) ? g_clip.owner : 0; }
HWND GetOpenClipboardWindow(void) { return g_clip.open ? g_clip.openWnd : 0; }

}  // extern "C"
