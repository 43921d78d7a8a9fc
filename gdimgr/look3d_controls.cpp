// The 3-D look of the standard controls inside a dialog with the look:
// buttons painted entirely by the look, a sunken outline around edit
// fields, list boxes and combo boxes, and statics painted by their style.
#include <algorithm>
#include <cstring>
#include <string>

#include "look3d_internal.h"
#include "platform/kernel.h"

namespace ql::utl::look3d {
namespace {

// ---- Records ---------------------------------------------------------------

enum ButtonKind : BYTE { kPush, kDefPush, kCheck, kRadio, kThreeState, kGroup };

enum : BYTE {
  kStateCheckMask = 0x03,
  kStateFocus = 0x04,
  kStateEnabled = 0x08,
  kStatePressed = 0x10,
};
enum : BYTE { kFlagEmphasize = 0x01, kFlagRedraw = 0x80 };

struct ButtonData {
  COLORREF face, shadow, highlight, text, text2, gray;
  BYTE kind, state, flags, source;
  int16_t markSize, gap, avgChar, textHeight;
  HBITMAP faceBitmap;   // the button's own face bitmap, none unless set up
  int16_t faceWidth, faceHeight;
};

struct OutlineData {
  COLORREF highlight, shadow;
  BYTE source, kind;
  bool drawn;
  RECT last;   // the outline's rectangle in the parent's client coordinates
};

struct VisualData {
  COLORREF highlight, shadow, text, gray, lower;
  BYTE source;
  bool enabled;
};

ButtonData* buttonRecord(HWND h) { return recordOf<ButtonData>(h, kPropButton); }
OutlineData* outlineRecord(HWND h) { return recordOf<OutlineData>(h, kPropOutline); }
VisualData* visualRecord(HWND h) { return recordOf<VisualData>(h, kPropVisual); }

CTLDIALOGDATA* parentRecord(HWND h) { return dialogRecord(GetParent(h)); }

const CTLCOLORS* registeredBlock() {
  const Registration* r = currentRegistration();
  return r && r->hasColours ? &r->colours : nullptr;
}

// A control's colour source: the registered block's when there is one,
// else the settings'. After a colour change the block's counts only when it
// is 4 (the block's own colours).
BYTE sourceOf(BYTE blockSource, int settingsSource, bool change) {
  const CTLCOLORS* block = registeredBlock();
  if (block && (!change || blockSource == 4)) return blockSource;
  return static_cast<BYTE>(settingsSource);
}

RECT rectOf(int l, int t, int r, int b) {
  return RECT{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
}

void fillColour(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b ? b : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  if (b) DeleteObject(b);
}

// Passes a state message on with drawing off, so that only the look's
// painting shows, then repaints the control.
LRESULT passQuietly(HWND h, bool quiet, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC prev = previousProc(h);
  if (quiet) CallWindowProc(prev, h, WM_SETREDRAW, 0, 0);
  LRESULT r = callPrevious(h, msg, wParam, lParam);
  if (quiet && IsWindow(h)) {
    CallWindowProc(prev, h, WM_SETREDRAW, 1, 0);
    InvalidateRect(h, nullptr, FALSE);
  }
  return r;
}

// ---- Buttons ---------------------------------------------------------------

BYTE kindOfStyle(LONG style) {
  switch (style & 0x0F) {
    case BS_DEFPUSHBUTTON: return kDefPush;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX: return kCheck;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return kRadio;
    case BS_3STATE:
    case BS_AUTO3STATE: return kThreeState;
    case BS_GROUPBOX: return kGroup;
    default: return kPush;
  }
}

void loadButtonColours(HWND h, ButtonData* b) {
  const CTLCOLORS* block = registeredBlock();
  CTLDIALOGDATA* p = parentRecord(h);
  auto system = [&] {
    b->face = GetSysColor(COLOR_BTNFACE);
    b->shadow = GetSysColor(COLOR_BTNSHADOW);
    b->highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    b->text = b->text2 = GetSysColor(COLOR_BTNTEXT);
    b->gray = GetSysColor(COLOR_GRAYTEXT);
  };
  switch (b->source) {
    case 1:
      if (!p) {
        system();
      } else if ((p->flags & 7) == 2) {
        b->face = GetSysColor(COLOR_WINDOW);
        b->text = b->text2 = GetSysColor(COLOR_WINDOWTEXT);
        b->highlight = p->highlight;
        b->shadow = p->shadow;
        b->gray = GetSysColor(COLOR_GRAYTEXT);
      } else {
        b->face = p->lower;
        b->highlight = p->highlight;
        b->shadow = p->shadow;
        b->text = b->text2 = p->text;
        b->gray = p->grayText;
      }
      break;
    case 2:
      system();
      b->text = GetSysColor(COLOR_WINDOWTEXT);
      break;
    case 4:
      if (block) {
        b->face = block->buttonFace;
        b->shadow = block->buttonShadow;
        b->highlight = block->buttonHighlight;
        b->text = b->text2 = block->buttonText;
        b->gray = block->buttonGrayText;
      } else {
        system();
      }
      break;
    default:
      system();
      break;
  }
  b->gray = visibleGrey(b->gray, b->face);
}

void measureFont(HWND h, ButtonData* b) {
  HDC dc = GetDC(h);
  if (!dc) return;
  HFONT f = static_cast<HFONT>(SendMessage(h, WM_GETFONT, 0, 0));
  HGDIOBJ old = f ? SelectObject(dc, f) : 0;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(h, dc);
  b->markSize = tm.tmAscent;
  b->gap = std::max<int16_t>(tm.tmAveCharWidth, 1);
  b->avgChar = b->gap;
  b->textHeight = tm.tmHeight;
}

// The button's state as the control itself keeps it.
void syncState(HWND h, ButtonData* b) {
  LRESULT s = CallWindowProc(previousProc(h), h, BM_GETSTATE, 0, 0);
  BYTE st = static_cast<BYTE>(s & kStateCheckMask);
  if (s & BST_PUSHED) st |= kStatePressed;
  if (GetFocus() == h) st |= kStateFocus;
  if (IsWindowEnabled(h)) st |= kStateEnabled;
  b->state = st;
}

ButtonData* buildButton(HWND h) {
  auto* b = makeRecord<ButtonData>(h, kPropButton);
  if (!b) return nullptr;
  b->kind = kindOfStyle(GetWindowLong(h, GWL_STYLE));
  b->flags = kFlagRedraw;
  if (settings().buttonEmphasize) b->flags |= kFlagEmphasize;
  const CTLCOLORS* block = registeredBlock();
  b->source = sourceOf(block ? block->buttonSource : 0, settings().buttonSource, false);
  loadButtonColours(h, b);
  measureFont(h, b);
  syncState(h, b);
  return b;
}

std::string windowText(HWND h) {
  int n = GetWindowTextLength(h);
  std::string s(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
  int got = GetWindowText(h, s.data(), static_cast<int>(s.size()));
  s.resize(static_cast<size_t>(std::max(got, 0)));
  return s;
}

// The dialog's tile as the push button's face: when the settings ask for it
// and the parent has the look and a tile.
HBITMAP faceTile(HWND h, ButtonData* b, int* w, int* hgt, bool* dialogTile) {
  *dialogTile = false;
  CTLDIALOGDATA* p = parentRecord(h);
  if (settings().buttonBitmapSource == 1 && p && p->tile) {
    *w = p->tileWidth;
    *hgt = p->tileHeight;
    *dialogTile = true;
    return p->tile;
  }
  *w = b->faceWidth;
  *hgt = b->faceHeight;
  return b->faceBitmap;
}

void paintGroupBox(HWND h, HDC dc, ButtonData* b, const RECT& rc, const std::string& text) {
  CTLDIALOGDATA* p = parentRecord(h);
  RECT frame = rectOf(rc.left, rc.top + b->textHeight / 2, rc.right, rc.bottom);
  RUZARUVDRAW3DEFFECT(MAKELONG(0xF03F, dc), &frame, b->highlight, b->shadow);
  if (text.empty()) return;
  SIZE sz{};
  GetTextExtentPoint(dc, text.c_str(), static_cast<int>(text.size()), &sz);
  RECT tr = rectOf(rc.left + b->avgChar, rc.top, rc.left + b->avgChar + sz.cx + b->avgChar, rc.top + b->textHeight);
  COLORREF back = p ? p->lower : GetSysColor(COLOR_WINDOW);
  fillColour(dc, tr, back);
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, back);
  SetTextColor(dc, (b->state & kStateEnabled) ? b->text : b->gray);
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_CENTER | DT_SINGLELINE | DT_NOCLIP);
}

void paintButton(HWND h, HDC dc) {
  ButtonData* b = buttonRecord(h);
  if (!b) return;
  loadButtonColours(h, b);
  syncState(h, b);
  RECT rc;
  GetClientRect(h, &rc);
  HFONT f = static_cast<HFONT>(SendMessage(h, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = f ? SelectObject(dc, f) : 0;
  std::string text = windowText(h);
  bool pressed = (b->state & kStatePressed) != 0;
  bool enabled = (b->state & kStateEnabled) != 0;
  int check = b->state & kStateCheckMask;
  CTLDIALOGDATA* p = parentRecord(h);

  if (b->kind == kGroup) {
    paintGroupBox(h, dc, b, rc, text);
    if (oldFont) SelectObject(dc, oldFont);
    return;
  }

  bool push = b->kind == kPush || b->kind == kDefPush;
  bool emphasize = false;
  // Background.
  if (push) {
    int tw = 0, th = 0;
    bool dialogTile = false;
    HBITMAP tile = faceTile(h, b, &tw, &th, &dialogTile);
    if (tile && tw > 0 && th > 0) {
      // The tiles continue across the dialog.
      RECT wr;
      GetWindowRect(h, &wr);
      POINT o{wr.left, wr.top};
      if (dialogTile) ScreenToClient(GetParent(h), &o);
      else o = POINT{0, 0};
      if (pressed) {
        o.x = static_cast<int16_t>(o.x + 2);
        o.y = static_cast<int16_t>(o.y + 2);
      }
      DWORD oldOrg = SetWindowOrg(dc, o.x, o.y);
      RECT t = rc;
      OffsetRect(&t, o.x, o.y);
      RUZARUVTILERECT(dc, &t, tile, tw, th);
      SetWindowOrg(dc, static_cast<int16_t>(LOWORD(oldOrg)), static_cast<int16_t>(HIWORD(oldOrg)));
      emphasize = (b->flags & kFlagEmphasize) != 0;
    } else {
      fillColour(dc, rc, b->face);
    }
  } else {
    RECT bg = rc;
    InflateRect(&bg, 2, 1);
    fillColour(dc, bg, p ? p->lower : GetSysColor(COLOR_WINDOW));
  }

  // Frame and mark.
  RECT textArea = rc;
  if (push) {
    COLORREF line = GetSysColor(COLOR_WINDOWFRAME);
    int w = rc.right, hh = rc.bottom;
    fillColour(dc, rectOf(1, 0, w - 1, 1), line);
    fillColour(dc, rectOf(1, hh - 1, w - 1, hh), line);
    fillColour(dc, rectOf(0, 1, 1, hh - 1), line);
    fillColour(dc, rectOf(w - 1, 1, w, hh - 1), line);
    int border = 1;
    if (b->kind == kDefPush && enabled) {
      RECT in = rectOf(1, 1, w - 1, hh - 1);
      HBRUSH lb = CreateSolidBrush(line);
      FrameRect(dc, &in, lb ? lb : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      if (lb) DeleteObject(lb);
      border = 2;
    }
    RECT bevel = rectOf(border, border, w - border, hh - border);
    if (pressed) RUZARUVDRAW3DEFFECT(MAKELONG(0xC004, dc), &bevel, b->highlight, b->shadow);
    else RUZARUVDRAW3DEFFECT(MAKELONG(CTL3D_ALL | 0, dc), &bevel, b->highlight, b->shadow);
  } else {
    int m = b->markSize;
    int top = (rc.bottom - m) / 2;
    RECT mark = rectOf(0, top, m, top + m);
    int shift = pressed ? 1 : 0;
    if (b->kind == kRadio) {
      RUZARUVDRAW3DEFFECT(MAKELONG(static_cast<WORD>(CTL3D_ELLIPSE | (pressed ? 3 : 2)), dc), &mark, b->highlight,
                          b->shadow);
      if (check) {
        HBRUSH br = CreateSolidBrush(b->text);
        HPEN pen = CreatePen(PS_SOLID, 1, b->text);
        HGDIOBJ ob = SelectObject(dc, br ? br : GetStockObject(BLACK_BRUSH));
        HGDIOBJ op = SelectObject(dc, pen ? pen : GetStockObject(BLACK_PEN));
        Ellipse(dc, mark.left + 2 + shift, mark.top + 2 + shift, mark.right - 2 + shift, mark.bottom - 2 + shift);
        SelectObject(dc, ob);
        SelectObject(dc, op);
        if (br) DeleteObject(br);
        if (pen) DeleteObject(pen);
      }
    } else {
      RUZARUVDRAW3DEFFECT(MAKELONG(static_cast<WORD>(CTL3D_ALL | (pressed ? 3 : 2)), dc), &mark, b->highlight,
                          b->shadow);
      if (b->kind == kThreeState && check == 2) {
        fillColour(dc, rectOf(mark.left + 2, mark.top + 2, mark.right - 2, mark.bottom - 2), b->gray);
      } else if (check) {
        // A check mark: down from the left to the bottom third, then up to
        // the top right, inside the box.
        int w = mark.right - mark.left, hh = mark.bottom - mark.top;
        POINT pts[3] = {
            {static_cast<int16_t>(mark.left + w / 4 + shift), static_cast<int16_t>(mark.top + hh / 2 + shift)},
            {static_cast<int16_t>(mark.left + w / 2 - 1 + shift), static_cast<int16_t>(mark.top + 3 * hh / 4 + shift)},
            {static_cast<int16_t>(mark.right - w / 4 + shift), static_cast<int16_t>(mark.top + hh / 4 + shift)}};
        HPEN pen = CreatePen(PS_SOLID, 2, b->text);
        HGDIOBJ op = SelectObject(dc, pen ? pen : GetStockObject(BLACK_PEN));
        Polyline(dc, pts, 3);
        SelectObject(dc, op);
        if (pen) DeleteObject(pen);
      }
    }
    textArea.left = static_cast<int16_t>(b->markSize + b->gap);
  }

  // Caption.
  if (!text.empty()) {
    RECT calc = rectOf(0, 0, 0, 0);
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &calc, DT_SINGLELINE | DT_CALCRECT);
    int tw = calc.right - calc.left, th = calc.bottom - calc.top;
    int x = push ? (rc.right - tw) / 2 : textArea.left;
    int y = (rc.bottom - th) / 2;
    if (push && pressed) {
      x += 2;
      y += 2;
    }
    RECT tr = rectOf(x, y, std::min<int>(x + tw, rc.right), y + th);
    if (emphasize) {
      RECT e = tr;
      InflateRect(&e, 2, 1);
      fillColour(dc, e, b->face);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, enabled ? (push ? b->text2 : b->text) : b->gray);
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_SINGLELINE | DT_LEFT | DT_VCENTER);
    if (b->state & kStateFocus) {
      RECT fr = tr;
      InflateRect(&fr, 2, 1);
      DrawFocusRect(dc, &fr);
    }
  }
  if (oldFont) SelectObject(dc, oldFont);
}

bool quietFor(HWND h, const ButtonData* b) { return parentRecord(h) && (b->flags & kFlagRedraw); }

// A disabled default push button gives the default look back to the
// dialog's default button.
void handOnDefault(HWND h, ButtonData* b) {
  b->kind = kPush;
  CallWindowProc(previousProc(h), h, BM_SETSTYLE, BS_PUSHBUTTON, 0);
  HWND d = GetParent(h);
  DWORD r = static_cast<DWORD>(SendMessage(d, DM_GETDEFID, 0, 0));
  if (HIWORD(r) != DC_HASDEFID) return;
  HWND def = GetDlgItem(d, LOWORD(r));
  SendMessage(d, DM_SETDEFID, LOWORD(r), 0);
  if (def && def != h) {
    CallWindowProc(previousProc(h), h, BM_SETSTYLE, BS_PUSHBUTTON, 0);
    b->kind = kPush;
    SendMessage(def, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    InvalidateRect(def, nullptr, FALSE);
  }
}

// ---- Outlines ----------------------------------------------------------------

HWND comboEdit(HWND h) {
  for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[16] = {};
    GetClassName(c, cls, sizeof cls);
    if (lstrcmpi(cls, "EDIT") == 0) return c;
  }
  return 0;
}

void loadOutlineColours(HWND h, OutlineData* o) {
  const CTLCOLORS* block = registeredBlock();
  CTLDIALOGDATA* p = parentRecord(h);
  if (o->source == 1 && p) {
    o->highlight = p->highlight;
    o->shadow = p->shadow;
  } else if (o->source == 4 && block) {
    o->highlight = block->outlineHighlight;
    o->shadow = block->outlineShadow;
  } else {
    o->highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    o->shadow = GetSysColor(COLOR_BTNSHADOW);
  }
}

// The outline's rectangle in the control's window coordinates: one pixel
// around the window (around the edit part of a drop-down combo box).
RECT outlineRect(HWND h, const OutlineData* o) {
  RECT wr;
  GetWindowRect(h, &wr);
  RECT r = rectOf(0, 0, wr.right - wr.left, wr.bottom - wr.top);
  if (o->kind == 3) {
    if (HWND e = comboEdit(h)) {
      RECT er;
      GetWindowRect(e, &er);
      r = rectOf(er.left - wr.left, er.top - wr.top, er.right - wr.left, er.bottom - wr.top);
    }
  }
  InflateRect(&r, 1, 1);
  return r;
}

void drawOutline(HWND h, HDC dc, POINT origin) {
  OutlineData* o = outlineRecord(h);
  if (!o || !IsWindowVisible(h)) return;
  loadOutlineColours(h, o);
  RECT r = outlineRect(h, o);
  OffsetRect(&r, origin.x, origin.y);
  RUZARUVDRAW3DEFFECT(MAKELONG(CTL3D_ALL | 3, dc), &r, o->highlight, o->shadow);
}

}  // namespace

// Draws the outline of every child of a dialog that has one (the dialog's
// own painting covers them otherwise).
void drawChildOutlines(HWND dialog, HDC dc) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!outlineRecord(c)) continue;
    RECT wr;
    GetWindowRect(c, &wr);
    POINT o{wr.left, wr.top};
    ScreenToClient(dialog, &o);
    drawOutline(c, dc, o);
  }
}

namespace {

void paintOwnOutline(HWND h) {
  OutlineData* o = outlineRecord(h);
  if (!o || !IsWindowVisible(h)) return;
  RECT r = outlineRect(h, o);
  HDC dc = PlatformGetParentDC(h, &r);
  if (!dc) return;
  drawOutline(h, dc, POINT{0, 0});
  ReleaseDC(h, dc);
  // The parent's painting leaves it.
  RECT wr;
  GetWindowRect(h, &wr);
  POINT a{static_cast<int16_t>(wr.left + r.left), static_cast<int16_t>(wr.top + r.top)};
  HWND parent = GetParent(h);
  ScreenToClient(parent, &a);
  RECT pr = rectOf(a.x, a.y, a.x + (r.right - r.left), a.y + (r.bottom - r.top));
  o->last = pr;
  o->drawn = true;
  // Only the strips around the control: the control's own area is its own.
  RECT strips[4] = {rectOf(pr.left, pr.top, pr.right, pr.top + 1), rectOf(pr.left, pr.bottom - 1, pr.right, pr.bottom),
                    rectOf(pr.left, pr.top, pr.left + 1, pr.bottom), rectOf(pr.right - 1, pr.top, pr.right, pr.bottom)};
  for (RECT& s : strips) ValidateRect(parent, &s);
}

void wipeOutline(HWND h) {
  OutlineData* o = outlineRecord(h);
  if (!o || !o->drawn) return;
  o->drawn = false;
  HWND parent = GetParent(h);
  RECT& pr = o->last;
  RECT strips[4] = {rectOf(pr.left, pr.top, pr.right, pr.top + 1), rectOf(pr.left, pr.bottom - 1, pr.right, pr.bottom),
                    rectOf(pr.left, pr.top, pr.left + 1, pr.bottom), rectOf(pr.right - 1, pr.top, pr.right, pr.bottom)};
  for (RECT& s : strips) InvalidateRect(parent, &s, TRUE);
}

// ---- Statics -------------------------------------------------------------------

void loadVisualColours(HWND h, VisualData* v) {
  const CTLCOLORS* block = registeredBlock();
  CTLDIALOGDATA* p = parentRecord(h);
  v->lower = p ? p->lower : GetSysColor(COLOR_WINDOW);
  auto system = [&] {
    v->highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    v->shadow = GetSysColor(COLOR_BTNSHADOW);
    v->text = GetSysColor(COLOR_BTNTEXT);
    v->gray = GetSysColor(COLOR_GRAYTEXT);
  };
  switch (v->source) {
    case 1:
      if (p) {
        v->highlight = p->highlight;
        v->shadow = p->shadow;
        v->text = p->text;
        v->gray = p->grayText;
      } else {
        system();
      }
      break;
    case 2:
      v->text = GetSysColor(COLOR_WINDOWTEXT);
      v->gray = GetSysColor(COLOR_GRAYTEXT);
      v->highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
      v->shadow = GetSysColor(COLOR_BTNSHADOW);
      break;
    case 4:
      if (block) {
        v->highlight = block->visualHighlight;
        v->shadow = block->visualShadow;
        v->text = block->dialogText;
        v->gray = block->dialogGrayText;
        v->lower = block->dialogLower;
      } else {
        system();
      }
      break;
    default:
      system();
      break;
  }
  v->gray = visibleGrey(v->gray, v->lower);
}

void paintVisual(HWND h, HDC dc, VisualData* v, LONG style) {
  RECT rc;
  GetClientRect(h, &rc);
  int kind = static_cast<int>(style & 0x0F);
  auto bevel = [&](WORD flags) { RUZARUVDRAW3DEFFECT(MAKELONG(flags, dc), &rc, v->highlight, v->shadow); };
  switch (kind) {
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT:
      // Only the bevel: the inside shows the dialog's background.
      fillColour(dc, rc, v->lower);
      bevel(static_cast<WORD>(CTL3D_ALL | (kind == SS_BLACKRECT ? 4 : kind == SS_GRAYRECT ? CTL3D_ETCHED : 1)));
      return;
    case SS_BLACKFRAME:
      bevel(CTL3D_ALL | 3);
      return;
    case SS_GRAYFRAME:
      bevel(CTL3D_ALL | CTL3D_ETCHED);
      return;
    case SS_WHITEFRAME:
      bevel(CTL3D_ALL | 2);
      return;
    default:
      break;
  }
  fillColour(dc, rc, v->lower);
  std::string text = windowText(h);
  if (text.empty()) return;
  HFONT f = static_cast<HFONT>(SendMessage(h, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = f ? SelectObject(dc, f) : 0;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, v->enabled ? v->text : v->gray);
  UINT fmt = DT_EXPANDTABS;
  if (kind == SS_CENTER) fmt |= DT_CENTER | DT_WORDBREAK;
  else if (kind == SS_RIGHT) fmt |= DT_RIGHT | DT_WORDBREAK;
  else if (kind == SS_LEFTNOWORDWRAP) fmt |= DT_SINGLELINE;
  else fmt |= DT_WORDBREAK;
  if (style & SS_NOPREFIX) fmt |= DT_NOPREFIX;
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &rc, fmt);
  if (oldFont) SelectObject(dc, oldFont);
}

bool ownPainting(LONG style) {
  int kind = static_cast<int>(style & 0x0F);
  return kind == SS_ICON || kind == SS_SIMPLE || kind == SS_BLACKFRAME || kind == SS_GRAYFRAME ||
         kind == SS_WHITEFRAME;
}

}  // namespace

void subclassControl(HWND c, DWORD options, DWORD flags) {
  char cls[32] = {};
  GetClassName(c, cls, sizeof cls);
  LONG style = GetWindowLong(c, GWL_STYLE);
  WNDPROC proc = nullptr;
  DWORD kind = 0;
  if (lstrcmpi(cls, "button") == 0) {
    if (!(options & CTLOPT_BUTTONS) || (style & 0x0F) == BS_OWNERDRAW) return;
    proc = RUZARUVTXTBTNWNDPROC;
  } else if (lstrcmpi(cls, "edit") == 0) {
    if (!(options & CTLOPT_EDITS)) return;
    proc = RUZARUVOUTLINEWNDPROC;
  } else if (lstrcmpi(cls, "listbox") == 0) {
    if (!(options & CTLOPT_LISTBOXES)) return;
    proc = RUZARUVOUTLINEWNDPROC;
    kind = 1;
  } else if (lstrcmpi(cls, "static") == 0) {
    if (!(options & CTLOPT_STATICS)) return;
    proc = RUZARUVVISUALWNDPROC;
    kind = static_cast<DWORD>(style);
  } else if (lstrcmpi(cls, "combobox") == 0) {
    if (!(options & CTLOPT_COMBOBOXES) || (style & 3) == CBS_SIMPLE) return;
    if (flags & CTLREG_TESTCOMBO) {
      if (SendMessage(c, CB_SETEXTENDEDUI, 1, 0) != 0) return;
      SendMessage(c, CB_SETEXTENDEDUI, 0, 0);
    }
    proc = RUZARUVOUTLINEWNDPROC;
    kind = (style & 3) == CBS_DROPDOWN ? 3 : 2;
  } else {
    return;
  }
  if (!subclassWindow(c, proc)) return;
  SendMessage(c, initMessage(), 0, static_cast<LPARAM>(kind));
}

}  // namespace ql::utl::look3d

using namespace ql::utl::look3d;

extern "C" {

LRESULT RUZARUVTXTBTNWNDPROC(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  ButtonData* b = buttonRecord(h);
  if (msg == initMessage()) {
    if (!b && buildButton(h)) InvalidateRect(h, nullptr, TRUE);
    return 0;
  }
  if (!b) return callPrevious(h, msg, wParam, lParam);
  if (msg == colourChangeMessage()) {
    const CTLCOLORS* block = registeredBlock();
    b->source = sourceOf(block ? block->buttonSource : 0, settings().buttonSource, true);
    loadButtonColours(h, b);
    InvalidateRect(h, nullptr, FALSE);
    return 0;
  }
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if ((b->flags & kFlagRedraw) && IsWindowVisible(h)) paintButton(h, dc);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_SETREDRAW:
      b->flags = static_cast<BYTE>(wParam ? (b->flags | kFlagRedraw) : (b->flags & ~kFlagRedraw));
      return callPrevious(h, msg, wParam, lParam);
    case BM_SETCHECK: {
      LRESULT r = passQuietly(h, quietFor(h, b), msg, wParam, lParam);
      if ((b = buttonRecord(h))) syncState(h, b);
      return r;
    }
    case BM_SETSTATE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      LRESULT r = passQuietly(h, quietFor(h, b), msg, wParam, lParam);
      if ((b = buttonRecord(h))) syncState(h, b);
      return r;
    }
    case WM_ENABLE: {
      bool wasDefault = b->kind == kDefPush;
      LRESULT r = passQuietly(h, quietFor(h, b), msg, wParam, lParam);
      if (!(b = buttonRecord(h))) return r;
      syncState(h, b);
      if (!wParam && wasDefault && parentRecord(h)) handOnDefault(h, b);
      return r;
    }
    case BM_SETSTYLE: {
      LRESULT r = passQuietly(h, quietFor(h, b), msg, wParam, lParam);
      if ((b = buttonRecord(h))) b->kind = kindOfStyle(GetWindowLong(h, GWL_STYLE));
      return r;
    }
    case WM_SETTEXT:
    case WM_SHOWWINDOW:
      return passQuietly(h, quietFor(h, b), msg, wParam, lParam);
    case WM_SETFONT: {
      LRESULT r = passQuietly(h, quietFor(h, b), msg, wParam, lParam);
      if ((b = buttonRecord(h))) measureFont(h, b);
      return r;
    }
    case WM_SYSCOLORCHANGE:
      if (b->source == 1 || b->source == 3) InvalidateRect(h, nullptr, FALSE);
      return callPrevious(h, msg, wParam, lParam);
    case WM_DESTROY:
      freeRecord(h, kPropButton);
      return callPrevious(h, msg, wParam, lParam);
    default:
      return callPrevious(h, msg, wParam, lParam);
  }
}

LRESULT RUZARUVOUTLINEWNDPROC(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  OutlineData* o = outlineRecord(h);
  if (msg == initMessage()) {
    if (!o && (o = makeRecord<OutlineData>(h, kPropOutline))) {
      o->kind = static_cast<BYTE>(lParam);
      const CTLCOLORS* block = registeredBlock();
      o->source = sourceOf(block ? block->outlineSource : 0, settings().outlineSource, false);
      loadOutlineColours(h, o);
      InvalidateRect(h, nullptr, FALSE);
    }
    return 0;
  }
  if (!o) return callPrevious(h, msg, wParam, lParam);
  if (msg == colourChangeMessage()) {
    const CTLCOLORS* block = registeredBlock();
    o->source = sourceOf(block ? block->outlineSource : 0, settings().outlineSource, true);
    loadOutlineColours(h, o);
    InvalidateRect(h, nullptr, FALSE);
    return 0;
  }
  switch (msg) {
    case WM_PAINT: {
      LRESULT r = callPrevious(h, msg, wParam, lParam);
      paintOwnOutline(h);
      return r;
    }
    case WM_MOVE:
    case WM_SIZE: {
      wipeOutline(h);
      LRESULT r = callPrevious(h, msg, wParam, lParam);
      InvalidateRect(h, nullptr, FALSE);
      return r;
    }
    case WM_SHOWWINDOW:
      if (!wParam) wipeOutline(h);
      return callPrevious(h, msg, wParam, lParam);
    case WM_SETFONT: {
      LRESULT r = callPrevious(h, msg, wParam, lParam);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case WM_SYSCOLORCHANGE:
      if (o->source >= 1 && o->source <= 3) InvalidateRect(h, nullptr, FALSE);
      return callPrevious(h, msg, wParam, lParam);
    case WM_DESTROY:
      wipeOutline(h);
      freeRecord(h, kPropOutline);
      return callPrevious(h, msg, wParam, lParam);
    default:
      return callPrevious(h, msg, wParam, lParam);
  }
}

LRESULT RUZARUVVISUALWNDPROC(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  VisualData* v = visualRecord(h);
  if (msg == initMessage()) {
    if (!v && (v = makeRecord<VisualData>(h, kPropVisual))) {
      v->enabled = IsWindowEnabled(h) != 0;
      const CTLCOLORS* block = registeredBlock();
      v->source = sourceOf(block ? block->visualSource : 0, settings().visualSource, false);
      loadVisualColours(h, v);
      InvalidateRect(h, nullptr, TRUE);
    }
    return 0;
  }
  if (!v) return callPrevious(h, msg, wParam, lParam);
  if (msg == colourChangeMessage()) {
    const CTLCOLORS* block = registeredBlock();
    v->source = sourceOf(block ? block->visualSource : 0, settings().visualSource, true);
    loadVisualColours(h, v);
    InvalidateRect(h, nullptr, FALSE);
    return 0;
  }
  switch (msg) {
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_PAINT: {
      LONG style = GetWindowLong(h, GWL_STYLE);
      loadVisualColours(h, v);
      if (ownPainting(style)) {
        LRESULT r = callPrevious(h, msg, wParam, lParam);
        int kind = static_cast<int>(style & 0x0F);
        if (kind == SS_BLACKFRAME || kind == SS_GRAYFRAME || kind == SS_WHITEFRAME) {
          HDC dc = GetDC(h);
          if (dc) {
            if ((v = visualRecord(h))) paintVisual(h, dc, v, style);
            ReleaseDC(h, dc);
          }
        }
        return r;
      }
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      paintVisual(h, dc, v, style);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return ownPainting(GetWindowLong(h, GWL_STYLE)) ? callPrevious(h, msg, wParam, lParam) : 1;
    case WM_ENABLE: {
      bool on = wParam != 0;
      if (on == v->enabled) return callPrevious(h, msg, wParam, lParam);
      v->enabled = on;
      return passQuietly(h, parentRecord(h) != nullptr, msg, wParam, lParam);
    }
    case WM_SYSCOLORCHANGE:
      if (v->source >= 1 && v->source <= 3) InvalidateRect(h, nullptr, FALSE);
      return callPrevious(h, msg, wParam, lParam);
    case WM_DESTROY:
      freeRecord(h, kPropVisual);
      return callPrevious(h, msg, wParam, lParam);
    default:
      return callPrevious(h, msg, wParam, lParam);
  }
}

}  // extern "C"
