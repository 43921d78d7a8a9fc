// The header and footer of printed sheets: two texts kept for the reader's
// life, each holding placeholders for the page number, the time and the
// date; their editor (dialog 716, its editing window of class QLNHeadedit);
// and their drawing at the top and bottom of each sheet.
//
// Invariants: a placeholder is one character of its own (kPlacePage,
// kPlaceTime, kPlaceDate), so editing moves over and deletes it as one
// unit; it never appears in what prints. An empty text prints nothing and
// takes no room on the sheet.
#pragma once

#include <string>

#include "platform/gdi.h"
#include "platform/types.h"
#include "platform/user.h"

namespace ql::reader {

enum class HeadFoot { Header, Footer };

constexpr char kPlacePage = '\x01', kPlaceTime = '\x02', kPlaceDate = '\x03';

std::string& headFootText(HeadFoot which);
// The text as it prints on the sheet of that page number.
std::string expandHeadFoot(const std::string& text, int page, const std::string& date, const std::string& time);
// The height the text takes at the top (header) or bottom (footer) of a
// sheet, in printer pixels; 0 when it is empty.
int headFootBand(HeadFoot which);
// Draws the header and footer of the sheet of that page number, in sheet
// pixels (the context maps them: see print_sheets.h).
void drawHeadFoot(HDC dc, int page);

// Shows the Header/Footer dialog for one of them: 1 after Close, 0 after
// Cancel (the edits stay made) or when it cannot open.
int runHeadFootDialog(HWND owner, HeadFoot which);
// Puts the editor's window procedure on its class.
void installHeadFootEditor();

}  // namespace ql::reader

extern "C" {

BOOL HEADERDIALOGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT HEADFOOTWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // extern "C"
