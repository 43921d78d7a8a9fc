// The 3-D dialog look: registration of programs, the CBT hook that hands
// their dialogs to the look's window procedures, colour properties, the
// settings of CONTROL.INI, and the drawing routines (bevels, tiles,
// rectangles and frames) that programs may also call themselves.
//
// See docs/dialog-look.md.
#pragma once

#include "platform/gdi.h"
#include "platform/user.h"

extern "C" {

#pragma pack(push, 1)
// The colour block of a registration (70 bytes). Colours are Windows colour
// values (red in the low byte); the source bytes choose where each group's
// colours come from (1 to 4, see docs/dialog-look.md).
typedef struct tagCTLCOLORS {
  BYTE reserved[6];
  BYTE dialogSource;
  BYTE buttonSource;
  BYTE outlineSource;
  BYTE visualSource;
  COLORREF dialogLower;   // the background
  COLORREF dialogUpper;
  COLORREF dialogShadow;
  COLORREF dialogHighlight;
  COLORREF dialogText;
  COLORREF dialogGrayText;
  COLORREF buttonFace;
  COLORREF buttonShadow;
  COLORREF buttonHighlight;
  COLORREF buttonText;
  COLORREF buttonGrayText;
  COLORREF outlineShadow;
  COLORREF outlineHighlight;
  COLORREF visualShadow;
  COLORREF visualHighlight;
} CTLCOLORS;

// The registration block (18 bytes). `colours` is a far pointer: a pointer
// token (PlatformLParamFromPtr) to a CTLCOLORS block, or 0.
typedef struct tagCTLREGINFO {
  DWORD size;      // must be sizeof(CTLREGINFO), 18
  WORD version;
  DWORD options;   // CTLOPT_ bits: which controls get the look
  DWORD flags;     // CTLREG_ bits
  DWORD colours;
} CTLREGINFO;
#pragma pack(pop)
static_assert(sizeof(CTLCOLORS) == 70, "CTLCOLORS layout");
static_assert(sizeof(CTLREGINFO) == 18, "CTLREGINFO layout");

#define CTLOPT_BUTTONS 0x01
#define CTLOPT_EDITS 0x02
#define CTLOPT_LISTBOXES 0x04
#define CTLOPT_COMBOBOXES 0x08
#define CTLOPT_STATICS 0x10
#define CTLOPT_ALL 0x1F

#define CTLREG_TESTCOMBO 0x01     // take a combo box only when it keeps the extended interface
#define CTLREG_NOHOOK 0x02        // register without the CBT hook
#define CTLREG_SOLIDMODAL 0x04    // modal frames keep the style-1 bevel around the client area
#define CTLREG_SYSCOLORS 0x08     // dialogs take the system button colours
#define CTLREG_CENTER 0x10        // dialogs are centred over their parent

// The drawing record of a dialog (kept under the property "RuzaRuvDialogData"
// of a dialog with the look; filled by RUZARUVGETPROPERTY kind 2 for programs
// that paint frames themselves). Flags: colour source in bits 0-2, the
// drawing flags in bits 4-6 (registration flags bits 2-4), bit 7 the pressed
// state of the minimize box.
typedef struct tagCTLDIALOGDATA {
  int16_t marginLeft, marginTop, marginRight, marginBottom;
  int16_t width, height;
  COLORREF lower, upper, shadow, highlight, text, buttonText, grayText;
  HBITMAP tile;
  int16_t tileWidth, tileHeight;
  HBITMAP sysMenu;
  int16_t sysMenuHalfWidth;
  HBITMAP minimize;
  int16_t minimizeWidth, minimizeHeight;
  BYTE flags;
  // Frame metrics: frame kind (0 none, 1 border, 2 dialog or modal frame,
  // 3 sizing frame), the frame's width and height, the caption's height
  // (0 without a caption).
  BYTE frameKind;
  BYTE tracking;   // the minimize box holds the mouse
  int16_t frameX, frameY, captionHeight;
  // The lower colour's brush and the colour it was made for.
  HBRUSH lowerBrush;
  COLORREF lowerBrushColour;
} CTLDIALOGDATA;

#define CTLDLG_SOLIDMODAL 0x10
#define CTLDLG_SYSCOLORS 0x20
#define CTLDLG_CENTER 0x40
#define CTLDLG_PRESSED 0x80

// Bevel flags of RUZARUVDRAW3DEFFECT: a style in the low six bits, the edges
// to draw, and the ellipse form.
#define CTL3D_ETCHED 63
#define CTL3D_LEFT 0x8000
#define CTL3D_TOP 0x4000
#define CTL3D_RIGHT 0x2000
#define CTL3D_BOTTOM 0x1000
#define CTL3D_ALL 0xF000
#define CTL3D_ELLIPSE 0x0800

// Registration. 1 on success; 0 when the table is full (50 programs), the
// instance is 0 or already registered, memory ran out or the hook could not
// be installed.
BOOL RUZARUVREGISTERNUIAPP(HINSTANCE instance, const CTLREGINFO* info);
BOOL RUZARUVUNREGISTERNUIAPP(HINSTANCE instance);
BOOL RUZARUVISAPPREGISTERED(HINSTANCE instance);
BOOL RUZARUVPAUSE(HINSTANCE instance);
BOOL RUZARUVRESUME(HINSTANCE instance);
// Kind 1: the calling task's colour block (null frees it); others do nothing.
BOOL RUZARUVSETPROPERTY(int kind, const CTLCOLORS* colours);
// Kind 1 fills a CTLCOLORS, kind 2 a CTLDIALOGDATA.
BOOL RUZARUVGETPROPERTY(int kind, void* buffer);
// Paints the 3-D frame and caption of a window; active 2: as the window is.
void RUZARUVNCPAINTDIALOG(HWND hwnd, CTLDIALOGDATA* data, int active);
LRESULT RUZARUV3DHOOK(int code, WPARAM wParam, LPARAM lParam);

// Drawing. `dcFlags` holds the DC in the high word and the bevel flags in the
// low word.
int RUZARUVDRAW3DEFFECT(DWORD dcFlags, const RECT* rect, COLORREF first, COLORREF second);
BOOL RUZARUVTILERECT(HDC dc, const RECT* rect, HBITMAP bitmap, int tileWidth, int tileHeight);
// Registered rectangles of a dialog: index -1 adds one (0, or -2 when memory
// runs out); an existing index hides (16), shows (32) or recolours it (0, or
// -4 for an index outside the list).
int RUZARUVSETRECTANGLESTYLE(HWND dialog, int16_t* index, const RECT* rect, UINT flags, COLORREF colour);

// Window procedures of the look.
LRESULT RUZARUVDIALOGWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT RUZARUVTXTBTNWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT RUZARUVOUTLINEWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT RUZARUVVISUALWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // extern "C"

namespace ql::utl::look3d {

// The settings of the section "Orvanta ZIV Dialog Look" of CONTROL.INI.
struct Settings {
  COLORREF dialogLower, dialogUpper, dialogHighlight, dialogShadow, dialogText, dialogGray;
  int dialogSource, drawLook;
  COLORREF buttonFace, buttonHighlight, buttonShadow, buttonText, buttonGray;
  int buttonBitmapSource, buttonSource, buttonEmphasize;
  COLORREF visualHighlight, visualShadow;
  int visualSource;
  COLORREF outlineHighlight, outlineShadow;
  int outlineSource;
  bool read;   // every group's key names loaded
};

// Library start and exit (called by UTILLIBMAIN and REUSEEXIT).
BOOL libraryStart();
void libraryExit();
// Reads the settings again (the library reads them once when it starts).
void loadSettings();
const Settings& settings();
// Reads a colour key's text: up to three runs of decimal digits, each the
// low 8 bits of its number; missing components are 0.
COLORREF parseColour(const char* text);
// The three registered messages.
UINT initMessage();
UINT colourChangeMessage();
UINT enumNotifyMessage();
// Whether the look is drawn at all ("DialogDrawZIV" is 1).
bool lookOn();

}  // namespace ql::utl::look3d
