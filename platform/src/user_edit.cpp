// The EDIT class: single-line and multi-line edit controls with selection,
// limits, password style, undo, the clipboard and the EM_ line messages.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/cp1252.h"
#include "platform/crypto.h"
#include "user_ctl.h"
#include "user_list.h"

namespace ql::platform::user {
namespace {

// The room a password box keeps for its text from the start.
constexpr size_t kPasswordRoom = 256;

// A stretch of Edit::text as byte offsets, from start up to but not including start + len. A
// wrapped line is one of these too, not just a line ended by a break.
struct Line {
  int start = 0;
  int len = 0;   // without the line break
};

// The state of one control. The anchor is the fixed end of the selection and the caret the moving
// one, so either may be the smaller; both lie between 0 and the text's size. The lines, widths and
// line metrics are derived from text, font and size, and are current only while layoutDirty is
// false.
struct Edit {
  std::string text;
  int anchor = 0, caret = 0;
  // Checked in replaceSel, so it bounds typing and pasting but not WM_SETTEXT.
  int limit = 30000;
  bool modified = false;
  char password = '*';
  // Index into lines of the topmost one shown; only multi-line controls move it.
  int firstLine = 0;
  int scrollX = 0;   // pixels
  // One level of undo: the text and selection as they stood before the last change.
  std::string undoText;
  int undoAnchor = 0, undoCaret = 0;
  bool canUndo = false;
  bool tracking = false;
  bool focused = false;
  std::vector<Line> lines;
  bool layoutDirty = true;
  int widths[256] = {};
  int lineHeight = 16;
  int avgWidth = 8;
};

// A std::map keeps references to its elements valid while others come and go, so an Edit& survives
// the creation or destruction of other edit controls. It ends with its own window's WM_NCDESTROY.
std::map<HWND, Edit>& edits() {
  static std::map<HWND, Edit> m;
  return m;
}
// Looking up a window without an entry creates one with default values.
Edit& ed(HWND h) { return edits()[h]; }

LONG styleOf(HWND h) { return GetWindowLong(h, GWL_STYLE); }
bool multi(HWND h) { return (styleOf(h) & ES_MULTILINE) != 0; }
// A control that can scroll sideways does not wrap.
bool wraps(HWND h) { return multi(h) && !(styleOf(h) & (ES_AUTOHSCROLL | WS_HSCROLL)); }

RECT textRect(HWND h) {
  RECT r;
  GetClientRect(h, &r);
  if (multi(h)) InflateRect(&r, -1, 0);
  else InflateRect(&r, -1, 0);
  return r;
}

// A single line keeps no line breaks; the text stays in its own buffer.
void dropLineBreaks(std::string& t) {
  std::erase_if(t, [](char c) { return c == '\r' || c == '\n'; });
}

char shown(HWND h, const Edit& e, char c) {
  // A password character of zero shows the real text, and multi-line controls are never masked.
  if ((styleOf(h) & ES_PASSWORD) && !multi(h) && e.password) return e.password;
  return c;
}

// Measures the character that is drawn, so the caret and the mouse line up with the masks in a
// password box.
int charWidth(HWND h, const Edit& e, char c) { return e.widths[static_cast<unsigned char>(shown(h, e, c))]; }

// Caches the metrics of the control's font. Height and average width are kept at 1 or more because
// other methods divide by them.
void measure(HWND h, Edit& e) {
  HDC dc = GetDC(h);
  HGDIOBJ of = selectControlFont(h, dc);
  int16_t w[256] = {};
  GetCharWidth(dc, 0, 255, w);
  for (int i = 0; i < 256; ++i) e.widths[i] = w[i];
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  e.lineHeight = std::max(1, static_cast<int>(tm.tmHeight));
  e.avgWidth = std::max(1, static_cast<int>(tm.tmAveCharWidth));
  SelectObject(dc, of);
  ReleaseDC(h, dc);
}

// Rebuilds the metrics and lines if something marked them stale. Anything that reads lines or
// lineHeight has to call this first; afterwards lines holds at least one entry, even for empty
// text.
void layout(HWND h, Edit& e) {
  if (!e.layoutDirty) return;
  e.layoutDirty = false;
  measure(h, e);
  e.lines.clear();
  const std::string& t = e.text;
  int n = static_cast<int>(t.size());
  if (!multi(h)) {
    e.lines.push_back(Line{0, n});
    return;
  }
  RECT tr = textRect(h);
  int width = std::max(1, tr.right - tr.left);
  bool wrap = wraps(h);
  int i = 0;
  for (;;) {
    int end = i;
    while (end < n && t[end] != '\r' && t[end] != '\n') ++end;
    // The hard line [i, end), wrapped at blanks when it is wider than the control.
    int s = i;
    // Each turn cuts one display line off the hard line. With characters 8 wide and a width of 32,
    // "ab cd" overflows at 'd' and is cut behind the blank, giving {0,3} and {3,2}.
    while (wrap && s < end) {
      int x = 0, k = s, lastBreak = -1;
      while (k < end) {
        // Tab stops lie every eight average widths: with a width of 8, a tab at x = 70 is 58 wide
        // and ends at 128. xOf, posAtX and paint repeat this sum and must stay in step with it.
        int cw = t[k] == '\t' ? (e.avgWidth * 8 - x % (e.avgWidth * 8)) : charWidth(h, e, t[k]);
        // The k > s test lets every line take at least one character, without which a control
        // narrower than a letter would loop forever.
        if (x + cw > width && k > s) break;
        x += cw;
        // The break lies behind the blank, so the blank stays on the upper line.
        if (t[k] == ' ') lastBreak = k + 1;
        ++k;
      }
      if (k >= end) break;
      // A word longer than the whole line has no blank to break at and is cut where it overflows.
      int cut = lastBreak > s ? lastBreak : k;
      e.lines.push_back(Line{s, cut - s});
      s = cut;
    }
    // Also adds the empty line after a final break: "a\r\n" gives {0,1} and {3,0}, so the caret
    // has somewhere to stand.
    e.lines.push_back(Line{s, end - s});
    if (end >= n) break;
    // "\r\n" counts as one break, and a lone '\r' or '\n' as one too.
    i = end + ((t[end] == '\r' && end + 1 < n && t[end + 1] == '\n') ? 2 : 1);
  }
}

// Searching from the end puts a position on a wrap border on the lower line, and one inside a line
// break on the line before it.
int lineOf(HWND h, Edit& e, int pos) {
  layout(h, e);
  for (size_t i = e.lines.size(); i-- > 0;)
    if (pos >= e.lines[i].start) return static_cast<int>(i);
  return 0;
}

// Pixels from the start of the line, before scrollX is taken off. A position beyond the line gives
// the line's full width.
int xOf(HWND h, Edit& e, const Line& l, int pos) {
  int x = 0;
  for (int k = l.start; k < pos && k < l.start + l.len; ++k)
    x += e.text[k] == '\t' && multi(h) ? (e.avgWidth * 8 - x % (e.avgWidth * 8)) : charWidth(h, e, e.text[k]);
  return x;
}

int posAtX(HWND h, Edit& e, const Line& l, int x) {
  int cx = 0;
  for (int k = l.start; k < l.start + l.len; ++k) {
    int cw = e.text[k] == '\t' && multi(h) ? (e.avgWidth * 8 - cx % (e.avgWidth * 8)) : charWidth(h, e, e.text[k]);
    // The nearer edge wins: on a character 8 wide, x = 3 lands before it and x = 4 behind it.
    if (x < cx + cw / 2) return k;
    cx += cw;
  }
  return l.start + l.len;
}

// Whole lines only, and at least one. It uses the measured lineHeight, so layout must have run.
int visibleLines(HWND h, Edit& e) {
  RECT tr = textRect(h);
  return std::max(1, (tr.bottom - tr.top) / e.lineHeight);
}

// Scrolls just enough lines, or a quarter of the width sideways, to bring the caret into view.
// Every change of text or selection passes through here.
void placeCaret(HWND h, Edit& e) {
  layout(h, e);
  RECT tr = textRect(h);
  int li = lineOf(h, e, e.caret);
  if (multi(h)) {
    int vis = visibleLines(h, e);
    if (li < e.firstLine) e.firstLine = li;
    if (li >= e.firstLine + vis) e.firstLine = li - vis + 1;
  }
  int x = xOf(h, e, e.lines[static_cast<size_t>(li)], e.caret);
  int width = tr.right - tr.left;
  // Jumping a quarter of the width ahead avoids scrolling on every key: with a width of 100 and x
  // = 130, scrollX goes from 0 to 56 and the caret shows at 74.
  if (x - e.scrollX > width - 1) e.scrollX = x - width + 1 + width / 4;
  if (x < e.scrollX) e.scrollX = std::max(0, x - width / 4);
  // The system has one caret for all windows, so it is moved only while this control has the
  // focus.
  if (e.focused) {
    int y = multi(h) ? (li - e.firstLine) * e.lineHeight : (tr.bottom - tr.top - e.lineHeight) / 2;
    SetCaretPos(tr.left + x - e.scrollX, tr.top + y);
  }
}

// The layout is marked stale before the caret is placed, or its position would come from the old
// lines. The parent is told last, when text, caret and scrolling already agree, since it may query
// the control from its handler.
void changed(HWND h, Edit& e) {
  e.layoutDirty = true;
  e.modified = true;
  placeCaret(h, e);
  InvalidateRect(h, nullptr, TRUE);
  notifyParent(h, EN_UPDATE);
  notifyParent(h, EN_CHANGE);
}

void saveUndo(Edit& e) {
  e.undoText = e.text;
  e.undoAnchor = e.anchor;
  e.undoCaret = e.caret;
  e.canUndo = true;
}

// The selection in ascending order, whichever way it was made; the second value is exclusive.
std::pair<int, int> sel(const Edit& e) { return {std::min(e.anchor, e.caret), std::max(e.anchor, e.caret)}; }

// Replaces the selection with `in`, within the limit. False when nothing could go in.
bool replaceSel(HWND h, Edit& e, std::string in, bool undoable) {
  LONG st = styleOf(h);
  // Case conversion and the removal of line breaks come before the limit is applied, so only
  // characters that would be stored count against it.
  if (st & ES_UPPERCASE) in = cp1252::upper(in);
  if (st & ES_LOWERCASE)
    for (char& c : in) c = static_cast<char>(cp1252::toLower(static_cast<uint8_t>(c)));
  if (!multi(h)) dropLineBreaks(in);
  auto [a, b] = sel(e);
  // The selected characters make room as they go: with a limit of 10, a text of 10 and 3 selected,
  // 3 can go in. The result is negative when WM_SETTEXT stored more than the limit.
  int room = e.limit - (static_cast<int>(e.text.size()) - (b - a));
  bool cut = false;
  if (static_cast<int>(in.size()) > room) {
    in.resize(static_cast<size_t>(std::max(0, room)));
    cut = true;
  }
  // With nothing to insert and nothing to remove, the undo state and the modified flag stay as
  // they are.
  if (in.empty() && a == b) {
    if (cut) notifyParent(h, EN_MAXTEXT);
    return false;
  }
  if (undoable) saveUndo(e);
  e.text.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), in);
  // The selection collapses behind the inserted text.
  e.anchor = e.caret = a + static_cast<int>(in.size());
  changed(h, e);
  if (cut) notifyParent(h, EN_MAXTEXT);
  return true;
}

// Takes the two ends as they are, not sorted, so a selection can run backwards. Values outside the
// text are clamped.
void setSel(HWND h, Edit& e, int anchor, int caret) {
  int n = static_cast<int>(e.text.size());
  e.anchor = std::clamp(anchor, 0, n);
  e.caret = std::clamp(caret, 0, n);
  placeCaret(h, e);
  InvalidateRect(h, nullptr, FALSE);
}

void copySel(HWND h, Edit& e) {
  auto [a, b] = sel(e);
  // Password text is not put on the clipboard, and an empty selection leaves the clipboard's
  // contents alone.
  if (a == b || (styleOf(h) & ES_PASSWORD)) return;
  if (!OpenClipboard(h)) return;
  EmptyClipboard();
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(b - a + 1));
  if (g) {
    char* p = static_cast<char*>(GlobalLock(g));
    std::memcpy(p, e.text.data() + a, static_cast<size_t>(b - a));
    p[b - a] = 0;
    GlobalUnlock(g);
    // From here the clipboard owns the block, so it is not freed here.
    SetClipboardData(CF_TEXT, g);
  }
  CloseClipboard();
}

void paste(HWND h, Edit& e) {
  if (styleOf(h) & ES_READONLY) return;
  if (!OpenClipboard(h)) return;
  HANDLE g = GetClipboardData(CF_TEXT);
  std::string s;
  if (g) {
    const char* p = static_cast<const char*>(GlobalLock(g));
    DWORD size = GlobalSize(g);
    // The block's size bounds the search for the terminator, which may be missing.
    if (p) s.assign(p, strnlen(p, size));
    GlobalUnlock(g);
  }
  // The text is already copied, and the clipboard is closed before replaceSel notifies the parent,
  // whose handler may want to open it.
  CloseClipboard();
  if (!s.empty()) replaceSel(h, e, s, true);
}

// Skips blanks to the left, then the word before them: in "one two", position 4 leads to 0.
int wordStart(const std::string& t, int pos) {
  while (pos > 0 && t[pos - 1] == ' ') --pos;
  while (pos > 0 && t[pos - 1] != ' ' && t[pos - 1] != '\n' && t[pos - 1] != '\r') --pos;
  return pos;
}
// Runs past the word and the blanks behind it: in "one two", position 0 leads to 4.
int wordEnd(const std::string& t, int pos) {
  int n = static_cast<int>(t.size());
  while (pos < n && t[pos] != ' ' && t[pos] != '\r' && t[pos] != '\n') ++pos;
  while (pos < n && t[pos] == ' ') ++pos;
  return pos;
}

int posFromPoint(HWND h, Edit& e, int x, int y) {
  layout(h, e);
  RECT tr = textRect(h);
  int li = multi(h) ? e.firstLine + (y - tr.top) / e.lineHeight : 0;
  // Division rounds toward zero, so a point slightly above the text would still give the first
  // visible line. Choosing the line before it lets a drag upward scroll, through placeCaret.
  if (y < tr.top && multi(h)) li = e.firstLine - 1;
  li = std::clamp(li, 0, static_cast<int>(e.lines.size()) - 1);
  return posAtX(h, e, e.lines[static_cast<size_t>(li)], x - tr.left + e.scrollX);
}

// Movement keys compute a target in to and meet at the setSel call at the end; editing keys return
// before it.
void keyDown(HWND h, Edit& e, UINT vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  layout(h, e);
  int n = static_cast<int>(e.text.size());
  int li = lineOf(h, e, e.caret);
  // This reference points into e.lines, so it must not be used after a change of the text or
  // another layout.
  const Line& l = e.lines[static_cast<size_t>(li)];
  int to = e.caret;
  switch (vk) {
    case VK_LEFT:
      // Without Shift an existing selection collapses to its left end instead of moving one
      // further.
      if (!shift && e.anchor != e.caret) to = sel(e).first;
      else if (ctrl) to = wordStart(e.text, e.caret);
      else if (to > 0) to -= (to >= 2 && e.text[to - 1] == '\n' && e.text[to - 2] == '\r') ? 2 : 1;
      break;
    case VK_RIGHT:
      if (!shift && e.anchor != e.caret) to = sel(e).second;
      else if (ctrl) to = wordEnd(e.text, e.caret);
      else if (to < n) to += (e.text[to] == '\r' && to + 1 < n && e.text[to + 1] == '\n') ? 2 : 1;
      break;
    case VK_HOME: to = ctrl ? 0 : l.start; break;
    case VK_END: to = ctrl ? n : l.start + l.len; break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
      // In a single line Up and Down act as one step left or right; the page keys leave the caret
      // in place and just drop the selection.
      if (!multi(h)) {
        if (vk == VK_UP) to = e.caret > 0 ? e.caret - 1 : 0;
        else if (vk == VK_DOWN) to = e.caret < n ? e.caret + 1 : n;
        break;
      }
      int step = (vk == VK_UP || vk == VK_DOWN) ? 1 : visibleLines(h, e);
      int target = (vk == VK_UP || vk == VK_PRIOR) ? li - step : li + step;
      target = std::clamp(target, 0, static_cast<int>(e.lines.size()) - 1);
      // The new position is matched by pixels, not by character count, so the caret stays in the
      // same visual column with proportional fonts.
      int x = xOf(h, e, l, e.caret);
      to = posAtX(h, e, e.lines[static_cast<size_t>(target)], x);
      break;
    }
    case VK_DELETE:
      if (styleOf(h) & ES_READONLY) return;
      // Shift+Delete is the older key for cutting.
      if (shift) {
        copySel(h, e);
        replaceSel(h, e, "", true);
        return;
      }
      // With no selection the caret is moved over the next character, or over a whole "\r\n",
      // which turns it into a selection for replaceSel to remove.
      if (e.anchor == e.caret) {
        if (e.caret >= n) return;
        e.caret += (e.text[e.caret] == '\r' && e.caret + 1 < n && e.text[e.caret + 1] == '\n') ? 2 : 1;
      }
      replaceSel(h, e, "", true);
      return;
    case VK_INSERT:
      if (ctrl) copySel(h, e);
      else if (shift) paste(h, e);
      return;
    default:
      return;
  }
  // Shift keeps the anchor and extends the selection; otherwise both ends move to the target.
  setSel(h, e, shift ? e.anchor : to, to);
}

void paint(HWND h, HDC dc) {
  Edit& e = ed(h);
  layout(h, e);
  RECT rc;
  GetClientRect(h, &rc);
  HBRUSH bg = controlBrush(h, dc, CTLCOLOR_EDIT);
  // Read after controlBrush has run, so a text colour it sets in the device context is the one
  // used.
  COLORREF textColor = IsWindowEnabled(h) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
  FillRect(dc, &rc, bg);
  HGDIOBJ of = selectControlFont(h, dc);
  RECT tr = textRect(h);
  auto [sa, sb] = sel(e);
  // The selection is hidden without the focus unless ES_NOHIDESEL asks for it to stay.
  bool showSel = sa != sb && (e.focused || (styleOf(h) & ES_NOHIDESEL));
  // One line more than fits whole, so a partly visible line at the bottom is drawn too.
  int vis = multi(h) ? visibleLines(h, e) + 1 : 1;
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < vis; ++i) {
    int li = (multi(h) ? e.firstLine : 0) + i;
    if (li >= static_cast<int>(e.lines.size())) break;
    const Line& l = e.lines[static_cast<size_t>(li)];
    int y = multi(h) ? tr.top + i * e.lineHeight : tr.top + (tr.bottom - tr.top - e.lineHeight) / 2;
    int x = tr.left - e.scrollX;
    for (int k = l.start; k < l.start + l.len; ++k) {
      char c = e.text[static_cast<size_t>(k)];
      // Adding scrollX back measures the tab from the start of the line, so scrolling does not
      // shift the tab stops.
      int cw = c == '\t' && multi(h) ? (e.avgWidth * 8 - (x - tr.left + e.scrollX) % (e.avgWidth * 8)) : charWidth(h, e, c);
      bool in = showSel && k >= sa && k < sb;
      // Characters outside the view are not drawn, but x still advances over them.
      if (x + cw > tr.left && x < tr.right) {
        if (in) fillRect(dc, x, y, x + cw, y + e.lineHeight, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, in ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColor);
        if (c != '\t') {
          char s = shown(h, e, c);
          RECT clip = tr;
          ExtTextOut(dc, x, y, ETO_CLIPPED, &clip, &s, 1, nullptr);
        }
      }
      x += cw;
    }
  }
  SelectObject(dc, of);
}

std::string lineText(Edit& e, const Line& l) { return e.text.substr(static_cast<size_t>(l.start), static_cast<size_t>(l.len)); }

}  // namespace

// An entry in edits() is made at WM_NCCREATE and erased at WM_NCDESTROY; the messages between work
// on it through ed(). Unlisted messages go to DefWindowProc.
LRESULT editProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: {
      LRESULT r = DefWindowProc(h, msg, wParam, lParam);
      Edit e;
      auto* cs = static_cast<CREATESTRUCT*>(PlatformPtrFromLParam(lParam));
      // The name may be a resource number in place of a pointer, and must then not be read as
      // text.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) e.text = cs->lpszName;
      if (!(cs && (cs->style & ES_MULTILINE))) dropLineBreaks(e.text);
      if (cs && (cs->style & ES_PASSWORD)) {
        // Room for a password, so typing one does not move the text and leave
        // a copy behind (a text longer than the room still may); the buffers
        // are wiped, to their whole capacity, when the box goes.
        e.text.reserve(kPasswordRoom);
        e.undoText.reserve(kPasswordRoom);
      }
      edits()[h] = std::move(e);
      return r;
    }
    case WM_NCDESTROY:
      if (auto it = edits().find(h); it != edits().end() && (styleOf(h) & ES_PASSWORD)) {
        // What was typed into a password box leaves no copy in freed memory.
        ql::platform::host::wipe(it->second.text);
        ql::platform::host::wipe(it->second.undoText);
      }
      // The wipe above has to come first, because erasing gives the buffers back to the heap.
      edits().erase(h);
      return DefWindowProc(h, msg, wParam, lParam);
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      auto* m = static_cast<MSG*>(PlatformPtrFromLParam(lParam));
      // Enter is claimed from the dialog only by a multi-line control with ES_WANTRETURN;
      // otherwise it goes on to the default button.
      if (multi(h) && m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN && (styleOf(h) & ES_WANTRETURN))
        code |= DLGC_WANTMESSAGE;
      if (comboDropped(h)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SIZE:
      // Wrapping depends on the width, so the lines are rebuilt at the next use.
      ed(h).layoutDirty = true;
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased, since paint fills it itself; erasing here as well would
      // flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      paint(h, dc);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_SETFONT: {
      setControlFont(h, static_cast<HFONT>(wParam));
      Edit& e = ed(h);
      e.layoutDirty = true;
      if (lParam) InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case WM_GETFONT:
      return controlFont(h);
    case WM_ENABLE:
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    // Replaces everything without regard to the limit. It does not go through changed(), which
    // would set the modified flag that has to be cleared here.
    case WM_SETTEXT: {
      Edit& e = ed(h);
      auto* t = static_cast<const char*>(PlatformPtrFromLParam(lParam));
      e.text = t ? t : "";
      if (!multi(h)) dropLineBreaks(e.text);
      e.anchor = e.caret = 0;
      e.firstLine = 0;
      e.scrollX = 0;
      e.canUndo = false;
      e.layoutDirty = true;
      e.modified = false;
      placeCaret(h, e);
      InvalidateRect(h, nullptr, TRUE);
      notifyParent(h, EN_UPDATE);
      notifyParent(h, EN_CHANGE);
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* out = static_cast<char*>(PlatformPtrFromLParam(lParam));
      if (!out || !wParam) return 0;
      const std::string& t = ed(h).text;
      // wParam counts the terminator: a size of 5 copies "hell" out of "hello" and returns 4.
      size_t n = std::min<size_t>(t.size(), wParam - 1);
      std::memcpy(out, t.data(), n);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(ed(h).text.size());
    case WM_SETFOCUS: {
      Edit& e = ed(h);
      e.focused = true;
      // The caret's height comes from lineHeight, which may not have been measured yet.
      layout(h, e);
      CreateCaret(h, 0, 1, e.lineHeight);
      placeCaret(h, e);
      ShowCaret(h);
      InvalidateRect(h, nullptr, FALSE);
      notifyParent(h, EN_SETFOCUS);
      noteDialogFocus(h);
      return 0;
    }
    case WM_KILLFOCUS: {
      Edit& e = ed(h);
      e.focused = false;
      DestroyCaret();
      InvalidateRect(h, nullptr, FALSE);
      notifyParent(h, EN_KILLFOCUS);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      Edit& e = ed(h);
      // Taking the focus first creates the caret that setSel then moves.
      if (GetFocus() != h) SetFocus(h);
      // The casts keep the sign: with the mouse captured, a point left of or above the window
      // arrives as, say, 0xFFFB, meaning -5.
      int p = posFromPoint(h, e, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
      setSel(h, e, (wParam & MK_SHIFT) ? e.anchor : p, p);
      e.tracking = true;
      // The capture keeps mouse moves coming while the drag is outside the window.
      SetCapture(h);
      return 0;
    }
    case WM_MOUSEMOVE: {
      Edit& e = ed(h);
      if (!e.tracking) return 0;
      int p = posFromPoint(h, e, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
      if (p != e.caret) setSel(h, e, e.anchor, p);
      return 0;
    }
    case WM_LBUTTONUP: {
      Edit& e = ed(h);
      if (e.tracking) {
        e.tracking = false;
        if (GetCapture() == h) ReleaseCapture();
      }
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      Edit& e = ed(h);
      int p = posFromPoint(h, e, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
      setSel(h, e, wordStart(e.text, p), wordEnd(e.text, p));
      return 0;
    }
    case WM_KEYDOWN:
      // The combo box helper sees the key first; if it returns true the edit does nothing with it.
      if (comboEditKey(h, static_cast<UINT>(wParam), false)) return 0;
      keyDown(h, ed(h), static_cast<UINT>(wParam));
      return 0;
    case WM_SYSKEYDOWN:
      if (comboEditKey(h, static_cast<UINT>(wParam), true)) return 0;
      return DefWindowProc(h, msg, wParam, lParam);
    case WM_CHAR: {
      Edit& e = ed(h);
      BYTE c = static_cast<BYTE>(wParam);
      bool ro = (styleOf(h) & ES_READONLY) != 0;
      switch (c) {
        // Codes 3, 22, 24 and 26 are Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z. They are handled before
        // the read-only test, so copying works there too.
        case 3: SendMessage(h, WM_COPY, 0, 0); return 0;
        case 22: SendMessage(h, WM_PASTE, 0, 0); return 0;
        case 24: SendMessage(h, WM_CUT, 0, 0); return 0;
        case 26: SendMessage(h, WM_UNDO, 0, 0); return 0;
        default: break;
      }
      if (ro) return 0;
      if (c == 8) {
        // As with Delete, an empty selection is first stretched, here backwards, over one
        // character or a whole "\r\n".
        if (e.anchor == e.caret) {
          if (e.caret == 0) return 0;
          e.caret -= (e.caret >= 2 && e.text[e.caret - 1] == '\n' && e.text[e.caret - 2] == '\r') ? 2 : 1;
        }
        replaceSel(h, e, "", true);
        return 0;
      }
      if (c == '\r' || c == '\n') {
        // Enter is stored as "\r\n" whichever code arrived; a single line ignores it.
        if (multi(h)) replaceSel(h, e, "\r\n", true);
        return 0;
      }
      if (c == '\t' && !multi(h)) return 0;
      if (c < 32 && c != '\t') return 0;
      replaceSel(h, e, std::string(1, static_cast<char>(c)), true);
      return 0;
    }
    case WM_CUT:
      // The copy has to come before the removal. In a read-only control only the copy happens.
      copySel(h, ed(h));
      if (!(styleOf(h) & ES_READONLY)) replaceSel(h, ed(h), "", true);
      return 0;
    case WM_COPY:
      copySel(h, ed(h));
      return 0;
    case WM_PASTE:
      paste(h, ed(h));
      return 0;
    case WM_CLEAR:
      if (!(styleOf(h) & ES_READONLY)) replaceSel(h, ed(h), "", true);
      return 0;
    case WM_UNDO:
    case EM_UNDO: {
      Edit& e = ed(h);
      if (!e.canUndo) return FALSE;
      int a = e.anchor, c = e.caret;
      // The current and saved states trade places and canUndo stays set, so a second undo brings
      // the change back.
      e.text.swap(e.undoText);
      e.anchor = e.undoAnchor;
      e.caret = e.undoCaret;
      e.undoAnchor = a;
      e.undoCaret = c;
      changed(h, e);
      return TRUE;
    }
    case EM_CANUNDO:
      return ed(h).canUndo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
      ed(h).canUndo = false;
      return 0;
    case EM_GETSEL: {
      auto [a, b] = sel(ed(h));
      // The start is in the low word and the end in the high word, so each is cut to 16 bits.
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(a), static_cast<WORD>(b)));
    }
    case EM_SETSEL: {
      Edit& e = ed(h);
      int a = LOWORD(lParam), b = HIWORD(lParam);
      // lParam holds the start low and the end high, and 0xFFFF stands for -1. A start of 0 with
      // an end of 0xFFFF selects the whole text.
      if (a == 0xFFFF) {
        setSel(h, e, e.caret, e.caret);   // no selection; the caret stays
        return 0;
      }
      if (b == 0xFFFF) b = static_cast<int>(e.text.size());
      setSel(h, e, a, b);
      return 0;
    }
    case EM_REPLACESEL: {
      auto* t = static_cast<const char*>(PlatformPtrFromLParam(lParam));
      replaceSel(h, ed(h), t ? t : "", true);
      return 0;
    }
    case EM_LIMITTEXT:
      // Zero asks for the largest limit. Text already longer than a new limit is not shortened.
      ed(h).limit = wParam ? static_cast<int>(wParam) : 0xFFFF;
      return 0;
    case EM_GETMODIFY:
      return ed(h).modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      ed(h).modified = wParam != 0;
      return 0;
    case EM_GETLINECOUNT: {
      Edit& e = ed(h);
      layout(h, e);
      return static_cast<LRESULT>(e.lines.size());
    }
    case EM_LINEINDEX: {
      Edit& e = ed(h);
      layout(h, e);
      int line = static_cast<int16_t>(wParam);
      if (line == -1) line = lineOf(h, e, e.caret);
      if (line < 0 || line >= static_cast<int>(e.lines.size())) return -1;
      return e.lines[static_cast<size_t>(line)].start;
    }
    case EM_LINEFROMCHAR: {
      Edit& e = ed(h);
      int pos = static_cast<int16_t>(wParam);
      if (pos == -1) pos = sel(e).first;
      // The signed form serves just to recognise -1. The cast back to WORD restores larger
      // positions: 40000 arrives as -25536 and becomes 40000 again.
      return lineOf(h, e, std::min(static_cast<int>(static_cast<WORD>(pos)), static_cast<int>(e.text.size())));
    }
    case EM_LINELENGTH: {
      Edit& e = ed(h);
      layout(h, e);
      int pos = static_cast<int16_t>(wParam);
      if (pos == -1) {
        // Characters of the selected lines that are not selected.
        auto [a, b] = sel(e);
        const Line& la = e.lines[static_cast<size_t>(lineOf(h, e, a))];
        const Line& lb = e.lines[static_cast<size_t>(lineOf(h, e, b))];
        // For "hello world" with 2 to 5 selected this gives 2 before and 6 after, 8 in all.
        return (a - la.start) + std::max(0, lb.start + lb.len - b);
      }
      pos = std::min(static_cast<int>(static_cast<WORD>(pos)), static_cast<int>(e.text.size()));
      return e.lines[static_cast<size_t>(lineOf(h, e, pos))].len;
    }
    case EM_GETLINE: {
      Edit& e = ed(h);
      layout(h, e);
      auto* buf = static_cast<char*>(PlatformPtrFromLParam(lParam));
      if (!buf) return 0;
      // The caller puts the buffer's size in its first word, which must be read before the text
      // overwrites it. No terminator is added, so the returned length is the only mark of the end.
      size_t room = load16(buf);
      int line = multi(h) ? static_cast<int>(wParam) : 0;
      if (line < 0 || line >= static_cast<int>(e.lines.size())) return 0;
      std::string s = lineText(e, e.lines[static_cast<size_t>(line)]);
      size_t n = std::min(room, s.size());
      std::memcpy(buf, s.data(), n);
      return static_cast<LRESULT>(n);
    }
    case EM_GETFIRSTVISIBLELINE:
      return multi(h) ? ed(h).firstLine : 0;
    case EM_LINESCROLL: {
      Edit& e = ed(h);
      if (!multi(h)) return FALSE;
      layout(h, e);
      // The low word scrolls by lines, the high word by average character widths.
      int dy = static_cast<int16_t>(LOWORD(lParam));
      int dx = static_cast<int16_t>(HIWORD(lParam));
      // Unlike EM_SCROLL, this can bring the last line up to the top of the control.
      e.firstLine = std::clamp(e.firstLine + dy, 0, std::max(0, static_cast<int>(e.lines.size()) - 1));
      e.scrollX = std::max(0, e.scrollX + dx * e.avgWidth);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case EM_SCROLL:
    case WM_VSCROLL: {
      Edit& e = ed(h);
      if (!multi(h)) return 0;
      layout(h, e);
      int vis = visibleLines(h, e);
      int d = 0;
      switch (LOWORD(wParam)) {
        case SB_LINEUP: d = -1; break;
        case SB_LINEDOWN: d = 1; break;
        case SB_PAGEUP: d = -vis; break;
        case SB_PAGEDOWN: d = vis; break;
        case SB_TOP: d = -e.firstLine; break;
        // Overshoots on purpose and leaves the clamp below to stop it: with 20 lines and 5
        // visible, firstLine becomes 15.
        case SB_BOTTOM: d = static_cast<int>(e.lines.size()); break;
        default: return 0;
      }
      int before = e.firstLine;
      e.firstLine = std::clamp(e.firstLine + d, 0, std::max(0, static_cast<int>(e.lines.size()) - vis));
      if (e.firstLine != before) {
        InvalidateRect(h, nullptr, TRUE);
        notifyParent(h, EN_VSCROLL);
      }
      // Reports the lines really moved, which is less than asked for at either end and zero when
      // already there.
      return msg == EM_SCROLL ? MAKELONG(static_cast<WORD>(e.firstLine - before), 1) : 0;
    }
    case EM_SETPASSWORDCHAR:
      ed(h).password = static_cast<char>(wParam);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case EM_GETPASSWORDCHAR:
      return static_cast<BYTE>(ed(h).password);
    case EM_SETREADONLY: {
      LONG st = styleOf(h);
      // The window style is the one record of this state, and every handler reads it afresh
      // through styleOf.
      SetWindowLong(h, GWL_STYLE, wParam ? (st | ES_READONLY) : (st & ~ES_READONLY));
      return TRUE;
    }
    case EM_GETRECT: {
      auto* r = static_cast<RECT*>(PlatformPtrFromLParam(lParam));
      if (r) *r = textRect(h);
      return 0;
    }
    case EM_FMTLINES:
      return wParam ? TRUE : FALSE;
    case EM_SETTABSTOPS:
      return TRUE;
    case EM_GETHANDLE:
    case EM_SETHANDLE:
    case EM_SETRECT:
    case EM_SETRECTNP:
    case EM_SETWORDBREAK:
    case EM_GETTHUMB:
      return 0;
    default:
      return DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace ql::platform::user
