// The 3-D dialog look: the registration table, the CBT hook of each
// registered task, pause and resume, the colour properties, the settings of
// CONTROL.INI and the registered messages.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "look3d_internal.h"
#include "platform/kernel.h"
#include "ql30utl/libmain.h"
#include "ql30utl/look3d.h"

namespace ql::utl::look3d {
namespace {

constexpr int kMaxRegistrations = 50;

struct Entry {
  HINSTANCE instance;
  HTASK task;
  HHOOK hook;
  HGLOBAL block;   // the library's copy: a Registration
};

struct State {
  std::array<Entry, kMaxRegistrations> table{};
  int count = 0;
  // One-entry cache of the last registration found.
  HTASK cacheTask = 0;
  HINSTANCE cacheInstance = 0;
  int cacheIndex = -1;
  Settings settings{};
  bool settingsLoaded = false;
  bool depthKnown = false;
  bool manyColours = true;
  UINT initMsg = 0, colourMsg = 0, enumMsg = 0;
  HWND pendingDialog = 0;   // a dialog being created, waiting for its first control
};

State& st() {
  static State s;
  return s;
}

Registration* blockOf(const Entry& e) { return static_cast<Registration*>(GlobalLock(e.block)); }

int findByInstance(HINSTANCE inst) {
  State& s = st();
  if (!inst) return -1;
  if (s.cacheInstance == inst && s.cacheIndex >= 0 && s.cacheIndex < s.count &&
      s.table[static_cast<size_t>(s.cacheIndex)].instance == inst)
    return s.cacheIndex;
  for (int i = 0; i < s.count; ++i)
    if (s.table[static_cast<size_t>(i)].instance == inst) return i;
  return -1;
}

int findByTask(HTASK task) {
  State& s = st();
  if (s.cacheTask == task && s.cacheIndex >= 0 && s.cacheIndex < s.count &&
      s.table[static_cast<size_t>(s.cacheIndex)].task == task)
    return s.cacheIndex;
  for (int i = 0; i < s.count; ++i) {
    const Entry& e = s.table[static_cast<size_t>(i)];
    if (e.task == task) {
      s.cacheTask = e.task;
      s.cacheInstance = e.instance;
      s.cacheIndex = i;
      return i;
    }
  }
  return -1;
}

void forgetCache() {
  State& s = st();
  s.cacheTask = 0;
  s.cacheInstance = 0;
  s.cacheIndex = -1;
}

void removeEntry(int i) {
  State& s = st();
  Entry& e = s.table[static_cast<size_t>(i)];
  if (e.hook) UnhookWindowsHookEx(e.hook);
  if (e.block) GlobalFree(e.block);
  s.table[static_cast<size_t>(i)] = s.table[static_cast<size_t>(s.count - 1)];
  s.table[static_cast<size_t>(s.count - 1)] = Entry{};
  --s.count;
  forgetCache();
}

HHOOK installHook(HTASK task) {
  return SetWindowsHookEx(WH_CBT, RUZARUV3DHOOK, libraryInstance(), task);
}

// ---- Settings ----------------------------------------------------------

constexpr UINT kIdSection = 63820;
enum : UINT {
  kDialogColorLower = 63821,
  kDialogColorUpper,
  kDialogColorHighlight,
  kDialogColorShadow,
  kDialogColorText,
  kDialogColorSource,
  kDialogDrawLook,
  kDialogBitmapUpper,
  kButtonColorFace,
  kButtonColorHighlight,
  kButtonColorShadow,
  kButtonColorText,
  kButtonColorGrayText,
  kButtonBitmapSource,
  kButtonBitmapFace,
  kButtonColorSource,
  kButtonEmphasizeText,
  kVisualColorHighlight,
  kVisualColorShadow,
  kVisualColorText,
  kVisualColorSource,
  kOutlineColorHighlight,
  kOutlineColorShadow,
  kOutlineColorText,
  kOutlineColorSource,
};
static_assert(kOutlineColorSource == 63845, "string ids of the look's keys");

constexpr const char* kProfile = "CONTROL.INI";

bool loadName(UINT id, char* out, int size) {
  out[0] = 0;
  return LoadString(libraryInstance(), id, out, size) > 0;
}

// Reads one colour key; false when its name does not load.
bool readColour(const char* section, UINT id, COLORREF& value) {
  char key[64];
  if (!loadName(id, key, sizeof key)) return false;
  char def[32];
  std::snprintf(def, sizeof def, "%d %d %d", GetRValue(value), GetGValue(value), GetBValue(value));
  char text[16];
  GetPrivateProfileString(section, key, def, text, sizeof text, kProfile);
  if (lstrcmpi(text, def) != 0) value = parseColour(text);
  return true;
}

bool readInt(const char* section, UINT id, int& value) {
  char key[64];
  if (!loadName(id, key, sizeof key)) return false;
  value = static_cast<int>(GetPrivateProfileInt(section, key, value, kProfile));
  return true;
}

}  // namespace

COLORREF parseColour(const char* text) {
  int parts[3] = {0, 0, 0};
  int n = 0;
  const char* p = text;
  while (*p && n < 3) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) {
      ++p;
      continue;
    }
    unsigned v = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) v = (v * 10 + static_cast<unsigned>(*p++ - '0')) & 0xFFFFu;
    parts[n++] = static_cast<int>(v & 0xFF);
  }
  return RGB(static_cast<BYTE>(parts[0]), static_cast<BYTE>(parts[1]), static_cast<BYTE>(parts[2]));
}

void loadSettings() {
  State& s = st();
  s.settingsLoaded = true;
  if (!s.depthKnown) {
    s.depthKnown = true;
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    if (ic) {
      s.manyColours = GetDeviceCaps(ic, BITSPIXEL) * GetDeviceCaps(ic, PLANES) > 1;
      DeleteDC(ic);
    }
  }
  Settings& g = s.settings;
  g.dialogLower = g.dialogUpper = GetSysColor(COLOR_BTNFACE);
  g.dialogHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  g.dialogShadow = GetSysColor(COLOR_BTNSHADOW);
  g.dialogText = GetSysColor(COLOR_BTNTEXT);
  g.dialogGray = GetSysColor(COLOR_GRAYTEXT);
  g.dialogSource = 3;
  g.drawLook = s.manyColours ? 1 : 0;
  g.buttonFace = GetSysColor(COLOR_BTNFACE);
  g.buttonHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  g.buttonShadow = GetSysColor(COLOR_BTNSHADOW);
  g.buttonText = GetSysColor(COLOR_BTNTEXT);
  g.buttonGray = GetSysColor(COLOR_GRAYTEXT);
  g.buttonBitmapSource = 0;
  g.buttonSource = 3;
  g.buttonEmphasize = 1;
  g.visualHighlight = g.outlineHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  g.visualShadow = g.outlineShadow = GetSysColor(COLOR_BTNSHADOW);
  g.visualSource = g.outlineSource = 3;
  g.read = false;

  char section[64];
  if (!loadName(kIdSection, section, sizeof section)) return;
  // A group's values stand only when every key name of the group loads.
  Settings t = g;
  bool dialog = readColour(section, kDialogColorLower, t.dialogLower) &&
                readColour(section, kDialogColorUpper, t.dialogUpper) &&
                readColour(section, kDialogColorHighlight, t.dialogHighlight) &&
                readColour(section, kDialogColorShadow, t.dialogShadow) &&
                readColour(section, kDialogColorText, t.dialogText) &&
                readColour(section, kButtonColorGrayText, t.dialogGray) &&
                readInt(section, kDialogColorSource, t.dialogSource) && readInt(section, kDialogDrawLook, t.drawLook);
  if (dialog) {
    g.dialogLower = t.dialogLower;
    g.dialogUpper = t.dialogUpper;
    g.dialogHighlight = t.dialogHighlight;
    g.dialogShadow = t.dialogShadow;
    g.dialogText = t.dialogText;
    g.dialogGray = t.dialogGray;
    g.dialogSource = t.dialogSource;
    g.drawLook = t.drawLook;
  }
  bool button = readColour(section, kButtonColorFace, t.buttonFace) &&
                readColour(section, kButtonColorHighlight, t.buttonHighlight) &&
                readColour(section, kButtonColorShadow, t.buttonShadow) &&
                readColour(section, kButtonColorText, t.buttonText) &&
                readColour(section, kButtonColorGrayText, t.buttonGray) &&
                readInt(section, kButtonBitmapSource, t.buttonBitmapSource) &&
                readInt(section, kButtonColorSource, t.buttonSource) &&
                readInt(section, kButtonEmphasizeText, t.buttonEmphasize);
  if (button) {
    g.buttonFace = t.buttonFace;
    g.buttonHighlight = t.buttonHighlight;
    g.buttonShadow = t.buttonShadow;
    g.buttonText = t.buttonText;
    g.buttonGray = t.buttonGray;
    g.buttonBitmapSource = t.buttonBitmapSource;
    g.buttonSource = t.buttonSource;
    g.buttonEmphasize = t.buttonEmphasize;
  }
  bool visual = readColour(section, kVisualColorHighlight, t.visualHighlight) &&
                readColour(section, kVisualColorShadow, t.visualShadow) &&
                readInt(section, kVisualColorSource, t.visualSource);
  if (visual) {
    g.visualHighlight = t.visualHighlight;
    g.visualShadow = t.visualShadow;
    g.visualSource = t.visualSource;
  }
  // The outline group reads the same keys as the visual group.
  bool outline = readColour(section, kVisualColorHighlight, t.outlineHighlight) &&
                 readColour(section, kVisualColorShadow, t.outlineShadow) &&
                 readInt(section, kVisualColorSource, t.outlineSource);
  if (outline) {
    g.outlineHighlight = t.outlineHighlight;
    g.outlineShadow = t.outlineShadow;
    g.outlineSource = t.outlineSource;
  }
  g.read = dialog && button && visual && outline;
}

// The settings are read on first use: the library's resources (the key
// names) and the display may not be there yet while the library loads.
const Settings& settings() {
  if (!st().settingsLoaded) loadSettings();
  return st().settings;
}
UINT initMessage() { return st().initMsg; }
UINT colourChangeMessage() { return st().colourMsg; }
UINT enumNotifyMessage() { return st().enumMsg; }
bool lookOn() { return settings().drawLook == 1; }

const Registration* currentRegistration() {
  int i = findByTask(GetCurrentTask());
  return i < 0 ? nullptr : blockOf(st().table[static_cast<size_t>(i)]);
}

BOOL libraryStart() {
  State& s = st();
  s.settingsLoaded = false;
  s.enumMsg = RegisterWindowMessage("DLGENUM_NOTIFY_MESSAGE");
  s.initMsg = RegisterWindowMessage("RUZARUV_INIT_MESSAGE");
  s.colourMsg = RegisterWindowMessage("RUZARUV_COLOR_CHANGE_MESSAGE");
  return s.enumMsg && s.initMsg && s.colourMsg;
}

void libraryExit() {
  State& s = st();
  while (s.count > 0) removeEntry(s.count - 1);
  s.pendingDialog = 0;
  freeBitmaps();
}

// Resolves the colours of the settings by their sources, with the current
// system colours (the colour query of a task without its own block).
static void resolveSettings(CTLCOLORS* c) {
  const Settings& g = settings();
  std::memset(c, 0, sizeof *c);
  c->dialogSource = static_cast<BYTE>(g.dialogSource);
  c->buttonSource = static_cast<BYTE>(g.buttonSource);
  c->outlineSource = static_cast<BYTE>(g.outlineSource);
  c->visualSource = static_cast<BYTE>(g.visualSource);
  COLORREF win = GetSysColor(COLOR_WINDOW);
  switch (g.dialogSource) {
    case 2:
      c->dialogUpper = GetSysColor(COLOR_APPWORKSPACE);
      c->dialogLower = c->dialogShadow = c->dialogHighlight = win;
      c->dialogText = GetSysColor(COLOR_WINDOWTEXT);
      c->dialogGrayText = GetSysColor(COLOR_GRAYTEXT);
      break;
    case 3:
      c->dialogLower = c->dialogUpper = GetSysColor(COLOR_BTNFACE);
      c->dialogHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
      c->dialogShadow = GetSysColor(COLOR_BTNSHADOW);
      c->dialogText = GetSysColor(COLOR_BTNTEXT);
      c->dialogGrayText = GetSysColor(COLOR_GRAYTEXT);
      break;
    default:
      c->dialogLower = g.dialogLower;
      c->dialogUpper = g.dialogUpper;
      c->dialogHighlight = g.dialogHighlight;
      c->dialogShadow = g.dialogShadow;
      c->dialogText = g.dialogText;
      c->dialogGrayText = g.dialogGray;
      break;
  }
  switch (g.buttonSource) {
    case 1:
      if (g.dialogSource == 2) {
        c->buttonFace = c->buttonShadow = c->buttonHighlight = win;
        c->buttonText = GetSysColor(COLOR_WINDOWTEXT);
        c->buttonGrayText = GetSysColor(COLOR_GRAYTEXT);
      } else {
        c->buttonFace = c->dialogLower;
        c->buttonShadow = c->dialogShadow;
        c->buttonHighlight = c->dialogHighlight;
        c->buttonText = c->dialogText;
        c->buttonGrayText = c->dialogGrayText;
      }
      break;
    case 3:
      c->buttonFace = GetSysColor(COLOR_BTNFACE);
      c->buttonShadow = GetSysColor(COLOR_BTNSHADOW);
      c->buttonHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
      c->buttonText = GetSysColor(COLOR_BTNTEXT);
      c->buttonGrayText = GetSysColor(COLOR_GRAYTEXT);
      break;
    default:
      c->buttonFace = g.buttonFace;
      c->buttonShadow = g.buttonShadow;
      c->buttonHighlight = g.buttonHighlight;
      c->buttonText = g.buttonText;
      c->buttonGrayText = g.buttonGray;
      break;
  }
  // The block is packed: its colours are set by value, never through references.
  auto pair = [&](int source, COLORREF iniHigh, COLORREF iniShadow, COLORREF out[2]) {
    switch (source) {
      case 1:
        out[0] = c->dialogHighlight;
        out[1] = c->dialogShadow;
        break;
      case 2:
        out[0] = out[1] = win;
        break;
      case 3:
        out[0] = GetSysColor(COLOR_BTNHIGHLIGHT);
        out[1] = GetSysColor(COLOR_BTNSHADOW);
        break;
      default:
        out[0] = iniHigh;
        out[1] = iniShadow;
        break;
    }
  };
  COLORREF v[2];
  pair(g.outlineSource, g.outlineHighlight, g.outlineShadow, v);
  c->outlineHighlight = v[0];
  c->outlineShadow = v[1];
  pair(g.visualSource, g.visualHighlight, g.visualShadow, v);
  c->visualHighlight = v[0];
  c->visualShadow = v[1];
}

}  // namespace ql::utl::look3d

using namespace ql::utl::look3d;

extern "C" {

BOOL RUZARUVREGISTERNUIAPP(HINSTANCE instance, const CTLREGINFO* info) {
  State& s = st();
  if (!instance || s.count >= kMaxRegistrations || findByInstance(instance) >= 0) return 0;
  HGLOBAL h = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(Registration));
  if (!h) return 0;
  auto* r = static_cast<Registration*>(GlobalLock(h));
  r->options = CTLOPT_ALL;
  r->flags = 0;
  r->hasColours = false;
  if (info && info->size == sizeof(CTLREGINFO)) {
    r->options = info->options;
    r->flags = info->flags;
    if (info->colours) {
      const void* p = PlatformPtrFromLParam(static_cast<LPARAM>(info->colours));
      if (p) {
        std::memcpy(&r->colours, p, sizeof(CTLCOLORS));
        r->hasColours = true;
      }
    }
  }
  HTASK task = GetCurrentTask();
  HHOOK hook = 0;
  if (!(r->flags & CTLREG_NOHOOK)) {
    hook = installHook(task);
    if (!hook) {
      GlobalFree(h);
      return 0;
    }
  }
  s.table[static_cast<size_t>(s.count)] = Entry{instance, task, hook, h};
  s.cacheTask = task;
  s.cacheInstance = instance;
  s.cacheIndex = s.count;
  ++s.count;
  return 1;
}

BOOL RUZARUVUNREGISTERNUIAPP(HINSTANCE instance) {
  int i = findByInstance(instance);
  if (i < 0) return 0;
  removeEntry(i);
  return 1;
}

BOOL RUZARUVISAPPREGISTERED(HINSTANCE instance) { return findByInstance(instance) >= 0 ? 1 : 0; }

BOOL RUZARUVPAUSE(HINSTANCE instance) {
  int i = findByInstance(instance);
  if (i < 0) return 0;
  Entry& e = st().table[static_cast<size_t>(i)];
  if (e.hook) UnhookWindowsHookEx(e.hook);
  e.hook = 0;
  return 1;
}

BOOL RUZARUVRESUME(HINSTANCE instance) {
  int i = findByInstance(instance);
  if (i < 0) return 0;
  Entry& e = st().table[static_cast<size_t>(i)];
  if (e.hook) UnhookWindowsHookEx(e.hook);   // never two hooks for one entry
  e.task = GetCurrentTask();
  e.hook = installHook(e.task);
  forgetCache();
  return e.hook ? 1 : 0;
}

LRESULT RUZARUV3DHOOK(int code, WPARAM wParam, LPARAM lParam) {
  State& s = st();
  if (code == HCBT_CREATEWND) {
    HWND created = static_cast<HWND>(wParam);
    if (s.pendingDialog && s.pendingDialog != created) {
      HWND d = s.pendingDialog;
      s.pendingDialog = 0;
      // The dialog may have gone meanwhile (a dialog without controls).
      if (IsWindow(d) && GetClassWord(d, GCW_ATOM) == 32770 && lookOn())
        subclassWindow(d, RUZARUVDIALOGWNDPROC);
    }
    if (GetClassWord(created, GCW_ATOM) == 32770) s.pendingDialog = created;
  }
  int i = findByTask(GetCurrentTask());
  if (i < 0) return 0;
  return CallNextHookEx(s.table[static_cast<size_t>(i)].hook, code, wParam, lParam);
}

BOOL RUZARUVSETPROPERTY(int kind, const CTLCOLORS* colours) {
  if (kind != 1) return 1;
  int i = findByTask(GetCurrentTask());
  if (i < 0) return 0;
  Registration* r = blockOf(st().table[static_cast<size_t>(i)]);
  if (colours) {
    if (!r->hasColours) std::memset(&r->colours, 0, sizeof r->colours);
    std::memcpy(reinterpret_cast<BYTE*>(&r->colours) + 6, reinterpret_cast<const BYTE*>(colours) + 6,
                sizeof(CTLCOLORS) - 6);
    r->hasColours = true;
  } else {
    if (!r->hasColours) return 1;
    r->hasColours = false;
    std::memset(&r->colours, 0, sizeof r->colours);
  }
  SendMessage(HWND_BROADCAST, colourChangeMessage(), 0, 0);
  return 1;
}

BOOL RUZARUVGETPROPERTY(int kind, void* buffer) {
  if (!buffer) return 0;
  if (kind == 1) {
    auto* c = static_cast<CTLCOLORS*>(buffer);
    const Registration* r = currentRegistration();
    if (r && r->hasColours) *c = r->colours;
    else resolveSettings(c);
    return 1;
  }
  if (kind == 2) {
    auto* d = static_cast<CTLDIALOGDATA*>(buffer);
    std::memset(d, 0, sizeof *d);
    d->flags = static_cast<BYTE>(settings().dialogSource & 7);
    loadDialogColours(d, nullptr);
    d->marginLeft = d->marginTop = 4;
    d->marginRight = d->marginBottom = 5;
    d->sysMenu = sysMenuBitmap();
    BITMAP bm{};
    if (d->sysMenu && GetObject(d->sysMenu, sizeof bm, &bm)) d->sysMenuHalfWidth = static_cast<int16_t>(bm.bmWidth / 2);
    d->minimize = minimizeBitmap();
    if (d->minimize && GetObject(d->minimize, sizeof bm, &bm)) {
      d->minimizeWidth = bm.bmWidth;
      d->minimizeHeight = bm.bmHeight;
    }
    d->frameKind = 2;
    d->frameX = static_cast<int16_t>(GetSystemMetrics(SM_CXDLGFRAME));
    d->frameY = static_cast<int16_t>(GetSystemMetrics(SM_CYDLGFRAME));
    d->captionHeight = static_cast<int16_t>(GetSystemMetrics(SM_CYCAPTION));
    return 1;
  }
  return 1;
}

}  // extern "C"
