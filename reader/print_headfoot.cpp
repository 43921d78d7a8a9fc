// Headers and footers: their texts, drawing on the sheet, dialog 716 and
// the editing window (class QLNHeadedit). The editor shows each
// placeholder by its name in brackets and keeps a caret between
// characters; typed characters go in at the caret, Backspace and Delete
// take out one character or placeholder, the arrows, Home and End move.
#include "reader/print_headfoot.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "reader/print_dialogs.h"
#include "reader/print_sheets.h"
#include "reader/printer.h"
#include "reader/shell.h"

namespace ql::reader {
namespace {

constexpr WORD kDlgHeadFoot = 716;
constexpr int kIdPage = 2104, kIdTime = 2105, kIdDate = 2106, kIdEditor = 2108, kIdCharacter = 2102,
              kIdParagraph = 2103, kIdClear = 2109;
constexpr WORD kMsgNoMemory = 4014;
constexpr char kHeaderCaption[] = "Header", kFooterCaption[] = "Footer";

std::array<std::string, 2> g_texts;
// The editor's text and caret (an index into it).
HeadFoot g_editing = HeadFoot::Header;
size_t g_caret = 0;

struct Placeholder {
  char code;
  const char* shown;
};
constexpr Placeholder kPlaceholders[] = {{kPlacePage, "[Page]"}, {kPlaceTime, "[Time]"}, {kPlaceDate, "[Date]"}};

const char* shownAs(char c) {
  for (const Placeholder& p : kPlaceholders)
    if (p.code == c) return p.shown;
  return nullptr;
}

// The lines a text prints: its lines without the empty ones at its end.
std::vector<std::string> printedLines(const std::string& text) {
  std::vector<std::string> lines = textLines(text);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The text the editor shows: placeholders by their names.
std::string shownText(const std::string& text, size_t upTo) {
  std::string out;
  for (size_t i = 0; i < text.size() && i < upTo; ++i) {
    if (const char* s = shownAs(text[i])) out += s;
    else out += text[i];
  }
  return out;
}

void insertAtCaret(HWND editor, const std::string& what) {
  std::string& text = g_texts[static_cast<size_t>(g_editing)];
  g_caret = std::min(g_caret, text.size());
  text.insert(g_caret, what);
  g_caret += what.size();
  InvalidateRect(editor, nullptr, TRUE);
}

void editKey(HWND editor, WPARAM key) {
  std::string& text = g_texts[static_cast<size_t>(g_editing)];
  g_caret = std::min(g_caret, text.size());
  switch (key) {
    case VK_LEFT: if (g_caret) --g_caret; break;
    case VK_RIGHT: if (g_caret < text.size()) ++g_caret; break;
    case VK_HOME: g_caret = 0; break;
    case VK_END: g_caret = text.size(); break;
    case VK_DELETE: if (g_caret < text.size()) text.erase(g_caret, 1); break;
    default: return;
  }
  InvalidateRect(editor, nullptr, TRUE);
}

void paintEditor(HWND editor) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(editor, &ps);
  const std::string& text = g_texts[static_cast<size_t>(g_editing)];
  SetBkMode(dc, TRANSPARENT);
  int y = 2;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  const int step = std::max(1, static_cast<int>(tm.tmHeight));
  size_t at = 0;
  int caretX = 2, caretY = 2;
  for (const std::string& raw : textLines(text)) {
    const std::string shown = shownText(raw, raw.size());
    TextOut(dc, 2, y, shown.c_str(), static_cast<int>(shown.size()));
    if (g_caret >= at && g_caret <= at + raw.size()) {
      const std::string before = shownText(raw, g_caret - at);
      caretX = 2 + LOWORD(GetTextExtent(dc, before.c_str(), static_cast<int>(before.size())));
      caretY = y;
    }
    at += raw.size() + 1;
    y += step;
  }
  EndPaint(editor, &ps);
  if (GetFocus() == editor) SetCaretPos(caretX, caretY);
}

}  // namespace

std::string& headFootText(HeadFoot which) { return g_texts[static_cast<size_t>(which)]; }

std::string expandHeadFoot(const std::string& text, int page, const std::string& date, const std::string& time) {
  std::string out;
  for (char c : text) {
    if (c == kPlacePage) out += std::to_string(page);
    else if (c == kPlaceTime) out += time;
    else if (c == kPlaceDate) out += date;
    else out += c;
  }
  return out;
}

int headFootBand(HeadFoot which) {
  const size_t n = printedLines(headFootText(which)).size();
  if (n == 0) return 0;
  const int line = sheetLineHeight();
  // Half a line between the band and what the sheet shows.
  return static_cast<int>(n) * line + line / 2;
}

void drawHeadFoot(HDC dc, int page) {
  const PrinterMetrics& m = printerMetrics();
  const JobStamp& stamp = jobStamp();
  const int line = sheetLineHeight();
  const int saved = beginSheetDrawing(dc);
  HFONT font = createSheetFont();
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  for (HeadFoot which : {HeadFoot::Header, HeadFoot::Footer}) {
    const std::vector<std::string> lines = printedLines(headFootText(which));
    if (lines.empty()) continue;
    int y = which == HeadFoot::Header ? 0 : m.vertRes - static_cast<int>(lines.size()) * line;
    for (const std::string& l : lines) {
      const std::string shown = expandHeadFoot(l, page, stamp.date, stamp.time);
      TextOut(dc, 0, y, shown.c_str(), static_cast<int>(shown.size()));
      y += line;
    }
  }
  SelectObject(dc, old);
  DeleteObject(font);
  RestoreDC(dc, saved);
}

void installHeadFootEditor() { setClassProcedure(ClassKind::HeadEdit, HEADFOOTWNDPROC); }

int runHeadFootDialog(HWND owner, HeadFoot which) {
  installHeadFootEditor();
  g_editing = which;
  g_caret = headFootText(which).size();
  const int r = runReaderDialog(kDlgHeadFoot, owner, HEADERDIALOGPROC);
  if (r < 0) {
    APPMESSAGEBOX(kMsgNoMemory, MB_ICONEXCLAMATION);
    return 0;
  }
  return r;
}

}  // namespace ql::reader

using namespace ql::reader;

extern "C" {

BOOL HEADERDIALOGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  HWND editor = GetDlgItem(dialog, kIdEditor);
  switch (message) {
    case WM_INITDIALOG:
      SetWindowText(dialog, g_editing == HeadFoot::Header ? kHeaderCaption : kFooterCaption);
      if (!editor) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      // Character and paragraph formats are not kept for these texts.
      EnableWindow(GetDlgItem(dialog, kIdCharacter), FALSE);
      EnableWindow(GetDlgItem(dialog, kIdParagraph), FALSE);
      SetFocus(editor);
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kIdPage: SetFocus(editor); insertAtCaret(editor, std::string(1, kPlacePage)); return TRUE;
        case kIdTime: SetFocus(editor); insertAtCaret(editor, std::string(1, kPlaceTime)); return TRUE;
        case kIdDate: SetFocus(editor); insertAtCaret(editor, std::string(1, kPlaceDate)); return TRUE;
        case kIdClear:
          headFootText(g_editing).clear();
          g_caret = 0;
          InvalidateRect(editor, nullptr, TRUE);
          return TRUE;
        case IDOK: EndDialog(dialog, 1); return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

LRESULT HEADFOOTWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: paintEditor(hwnd); return 0;
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_SETFOCUS:
      CreateCaret(hwnd, 0, 1, 14);
      ShowCaret(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_KILLFOCUS: DestroyCaret(); return 0;
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    case WM_KEYDOWN: editKey(hwnd, wParam); return 0;
    case WM_CHAR: {
      std::string& text = headFootText(g_editing);
      if (wParam == VK_BACK) {
        g_caret = std::min(g_caret, text.size());
        if (g_caret) text.erase(--g_caret, 1);
        InvalidateRect(hwnd, nullptr, TRUE);
      } else if (wParam == '\r') {
        insertAtCaret(hwnd, "\n");
      } else if (wParam >= ' ') {
        insertAtCaret(hwnd, std::string(1, static_cast<char>(wParam)));
      }
      return 0;
    }
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // extern "C"
