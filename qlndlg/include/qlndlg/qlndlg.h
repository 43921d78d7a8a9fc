// The dialog library: modal dialog boxes built from a script's definition
// text and value list, whose events come back to the script as expressions
// sent to a host window (QLM_EVALUATE), and helpers for their controls and
// for comma lists and CR LF lines. Scripts declare these routines and call
// them by name. See docs/dialog-library.md.
//
// Results: a text result carries a global memory handle of NUL-terminated
// text (owned by the caller) in its low word, or 0 there and a negative
// code in its high word: -1 cancelled, -2 out of memory, -3 bad or empty
// arguments, -10 bad definition text, -20 no free dialog record, -30 a
// control name or identifier that is not in the value list.
#pragma once

#include "platform/types.h"

extern "C" {

BOOL DLGLIBMAIN(HINSTANCE instance);

DWORD DIALOG(LPCSTR definition, LPCSTR values);
DWORD DIALOGCALLBACK(HWND host, LPCSTR definition, LPCSTR values, LPCSTR object);
BOOL DIALOGBOXWINDOWPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT EDITPROC(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL ENDQLNDIALOG(HWND dialog, BOOL ok);

DWORD GETVALUE(LPCSTR resultList, LPCSTR name);
DWORD SETVALUE(LPCSTR valueList, LPCSTR name, LPCSTR value);

WORD CONTROLNAMETOID(HWND dialog, LPCSTR name);
HWND CONTROLNAMETOHWND(HWND dialog, LPCSTR name);
DWORD CONTROLIDTONAME(HWND dialog, WORD id);
SHORT ENABLECONTROL(HWND dialog, LPCSTR name, BOOL enable);
SHORT ISCONTROLENABLED(HWND dialog, LPCSTR name);
SHORT SETCONTROLTEXT(HWND dialog, LPCSTR name, LPCSTR text);
DWORD GETCONTROLTEXT(HWND dialog, LPCSTR name);

DWORD GETLISTBOXSELECTION(HWND dialog, LPCSTR name);
DWORD GETNLISTBOXSELECTION(HWND dialog, LPCSTR name);
DWORD GETLISTBOXITEMS(HWND dialog, LPCSTR name);
SHORT SETLISTBOXITEMS(HWND dialog, LPCSTR name, LPCSTR items);
SHORT ADDLISTBOXITEM(HWND dialog, LPCSTR name, LPCSTR item);
SHORT DELETELISTBOXITEM(HWND dialog, LPCSTR name, LPCSTR item);
SHORT DELETENLISTBOXITEM(HWND dialog, LPCSTR name, SHORT position);
SHORT SETLISTBOXSELECTION(HWND dialog, LPCSTR name, LPCSTR items);
SHORT SETNLISTBOXSELECTION(HWND dialog, LPCSTR name, LPCSTR positions);
SHORT SETCOMBOBOXITEMS(HWND dialog, LPCSTR name, LPCSTR items);
SHORT ADDCOMBOBOXITEM(HWND dialog, LPCSTR name, LPCSTR item);
SHORT DELETECOMBOBOXITEM(HWND dialog, LPCSTR name, LPCSTR item);
SHORT DELETENCOMBOBOXITEM(HWND dialog, LPCSTR name, SHORT position);

SHORT SETBUTTONCHECK(HWND dialog, LPCSTR name, BOOL check);
SHORT ISBUTTONCHECKED(HWND dialog, LPCSTR name);
SHORT SETGROUPEDBUTTONCHECK(HWND dialog, LPCSTR first, LPCSTR last, LPCSTR check);

SHORT ENTERWAITSTATE(HWND window);
SHORT LEAVEWAITSTATE(HWND window);

DWORD GETDIALOGFOCUS(HWND dialog);
SHORT SETDIALOGFOCUS(HWND dialog, LPCSTR name);

DWORD LISTTOTEXTLINE(LPCSTR list);
DWORD TEXTLINETOLIST(LPCSTR lines);
DWORD SORTLIST(LPCSTR list);
DWORD SORTTEXTLINES(LPCSTR lines);

// The window procedure of the class QLNDLGBitmap: draws the bitmap whose
// handle is the window text.
LRESULT QLNDLGBITMAPWNDPROC(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// Common dialogs. Filters are "description,pattern" pairs, comma separated;
// a pattern may hold several, separated by ";". Results: the chosen path
// (GETFILELISTDLG: the folder and the names, comma separated), -1 when
// cancelled, -40 when the dialog failed.
DWORD OPENFILEDLG(LPCSTR title, LPCSTR file, LPCSTR filter, LPCSTR dir, DWORD index);
DWORD GETFILELISTDLG(LPCSTR title, LPCSTR file, LPCSTR filter, LPCSTR dir, DWORD index);
DWORD SAVEASDLG(LPCSTR title, LPCSTR file, LPCSTR filter, LPCSTR dir, DWORD index);
DWORD OPENDLG(LPCSTR dir, LPCSTR filter, LPCSTR defExt, LPCSTR templateData);
// The hook of OPENDLG's dialog: on WM_INITDIALOG (lParam the dialog's
// OPENFILENAME, whose lCustData is a pointer token to the pattern) it puts
// the pattern into control 1545.
UINT DIALOGHOOK(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// The hook of GETFILELISTDLG's dialog (template MULTIFILEOPEN): shows how
// many files are chosen (control 1092), puts the names chosen into the name
// box, and answers OK with several names itself (the folder and the names,
// blank separated), refusing names that would not keep the answer whole.
UINT FOHOOKPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
DWORD GETOPENFILEDLGFILTERINDEX(HWND owner);
DWORD GETFILELISTDLGFILTERINDEX(HWND owner);
DWORD GETSAVEASDLGFILTERINDEX(HWND owner);
// Colours as "red,green,blue".
DWORD CHOOSECOLORDLG(SHORT red, SHORT green, SHORT blue);
DWORD COLORPALETTEDLG(SHORT red, SHORT green, SHORT blue);
DWORD GETCUSTOMCOLORS(void);
SHORT SETCUSTOMCOLORS(SHORT index, LPCSTR rgb);
// "face,points,red,green,blue[,style words][,Underline][,Strikeout]".
DWORD CHOOSEFONTDLG(LPCSTR font, LPCSTR options);
// The folder chosen (DOS form), -1 when cancelled; CDHOOKPROC is its
// dialog procedure.
DWORD CHOOSEDIRECTORYDLG(LPCSTR title, LPCSTR dir);
BOOL CDHOOKPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

}  // extern "C"
