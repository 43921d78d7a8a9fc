// Command dispatch: a command identifier (a menu choice, a shortcut key, a
// command posted by the reader) becomes script message 199 MenuItemSelected
// to the viewer's page; its default sends the command's own message, whose
// default the reader carries out when no script handles it.
#pragma once

#include <string>

#include "platform/user.h"
#include "values/value.h"

struct VIEWERREC;

namespace ql::reader {
constexpr WORD kMsgMenuItemSelected = 199;
constexpr WORD kCommandExit = 70;
constexpr WORD kCommandAbout = 68;
constexpr WORD kCommandDoHelp = 136;
constexpr WORD kCommandOpenBook = 72;
constexpr WORD kCommandSave = 75;
constexpr WORD kCommandSaveAs = 76;
constexpr WORD kCommandBack = 77;
constexpr WORD kCommandHistory = 83;
constexpr WORD kCommandToggleStatus = 135;
constexpr WORD kCommandStatusBar = 158;
constexpr WORD kCommandRun = 128;
constexpr WORD kCommandImport = 126;
constexpr WORD kCommandExport = 127;
constexpr WORD kCommandUndo = 67;
constexpr WORD kCommandRedo = 61;
constexpr WORD kCommandKeyMnemonic = 220;
constexpr WORD kCommandCommand = 79;
constexpr WORD kCommandNew = 71;
constexpr WORD kCommandSendMail = 218;
constexpr WORD kCommandInsertOleObject = 154, kCommandOleLinks = 155;
// Script errors of commands this reader does not carry out.
constexpr WORD kErrAuthorOnly = 8021;
constexpr WORD kErrNotInThisVersion = 8274;
// A book's save mode (its saveonclose).
constexpr WORD kSaveAlways = 1, kSaveNever = 2, kSaveAsk = 3;
// Flag of the save question: a book of the older format.
constexpr WORD kFlagOldFormat = 0x80;
// Answers of BOOKQUERYCLOSE.
constexpr WORD kCloseGoOn = 1, kCloseCancelled = 2;
constexpr WORD kFirstSystemCommand = 0xF000;
}  // namespace ql::reader

extern "C" {
// Carries out command `id` for `viewer`: TRUE when it was sent on.
BOOL MENUCOMMAND(WORD id, VIEWERREC* viewer, BOOL fromAccelerator);
// The frame's WM_COMMAND: identifiers the reader's menus and keys produce.
LRESULT MENUONCOMMAND(HWND hwnd, WPARAM wParam, LPARAM lParam, VIEWERREC* viewer);
// Offers a key-down to the global table and then the current viewer's bar.
BOOL MENUTRANSLATEKEY(const MSG* msg);
// The reader's defaults of system messages the menus reach (199 and the
// commands below it). TRUE when `number` is one of them and it has run.
BOOL MENUCOMMANDDEFAULT(PLCONTEXT* ctx, WORD number, WORD count, const VALUE* args, VALUE target);
// Save and Save As of a viewer's book (a name of null asks for one); TRUE
// when the book was written. The defaults of the commands Save and SaveAs.
BOOL BOOKSAVE(VIEWERREC* viewer);
BOOL BOOKSAVEAS(VIEWERREC* viewer, LPCSTR name);
BOOL BOOKSAVEDEFAULT(PLCONTEXT* ctx, WORD count, const VALUE* args, VALUE target);
BOOL BOOKSAVEASDEFAULT(PLCONTEXT* ctx, WORD count, const VALUE* args, VALUE target);
// Sends `message` with two text arguments to the viewer's page (a pending
// script stop is cleared afterwards).
void MENUSENDNAMES(VIEWERREC* viewer, WORD message, LPCSTR first, LPCSTR second);
// The commands of the author level (8021) and those of other versions
// (8274): TRUE with the error raised for one of them, FALSE for any other.
BOOL MENUCOMMANDREFUSED(PLCONTEXT* ctx, WORD number);
// The defaults of the reader's history, status bar, Run, import and export
// commands, and of the commands that need an undo log or an editor.
BOOL BACKDEFAULT(PLCONTEXT* ctx, WORD count, const VALUE* args, VALUE target);
BOOL HISTORYDEFAULT(PLCONTEXT* ctx, WORD count, const VALUE* args, VALUE target);
BOOL STATUSBARDEFAULT(PLCONTEXT* ctx, WORD count, const VALUE* args, VALUE target);
BOOL RUNDEFAULT(PLCONTEXT* ctx, WORD count, const VALUE* args, VALUE target);
BOOL IMPORTDEFAULT(PLCONTEXT* ctx, WORD count, const VALUE* args, VALUE target);
BOOL EXPORTDEFAULT(PLCONTEXT* ctx, WORD count, const VALUE* args, VALUE target);
// The Edit commands (Undo, Redo, Cut, Copy, Paste, Clear, Select All) of
// the current viewer, `number` the command.
BOOL EDITDEFAULT(PLCONTEXT* ctx, WORD number, WORD count, const VALUE* args, VALUE target);
BOOL KEYMNEMONICDEFAULT(PLCONTEXT* ctx, WORD count, const VALUE* args, VALUE target);
// SendMail: the book handed to the mail library named by string 5107 ("MAPI.DLL");
// 189 when there is none (on this system there never is).
BOOL SENDMAILDEFAULT(PLCONTEXT* ctx, WORD count, const VALUE* args, VALUE target);
// The save question of a changed book: `flags` the store's file status
// (0x02 read-only, kFlagOldFormat); IDYES, IDNO or IDCANCEL.
int BOOKASKSAVE(WORD flags, LPCSTR name, BOOL mayCancel);
// Before books close while OLE objects of theirs may be open: asks whether
// to update them first (152), naming the book of `fileName` (the main
// window's book when it is empty); IDYES, IDNO or, when `mayCancel`, IDCANCEL.
int VLPROMPTFOROLEUPDATE(LPCSTR fileName, BOOL mayCancel);
// The answer for a book in save mode `mode` with file status `status`:
// unchanged books and mode "never" give IDNO, "always" IDYES, else the
// question.
int BOOKQUERYSAVE(WORD mode, WORD status, LPCSTR name, BOOL mayCancel);
// The store's question for one changed book of a multi-book query (its
// file, its reference, kind 0 read-only, 1 writable, 2 older format): the
// book's save mode decides, else the question. IDYES, IDNO or IDCANCEL.
WORD BOOKQUERYSAVEBOOK(LPCSTR path, DWORD bookRef, WORD kind);
// Before the viewer's book is closed: kCloseGoOn (saved or discarded as
// the user chose) or kCloseCancelled (the book stays open, unchanged).
// For the main window closing (forQuit), every changed book is asked once
// and those answered Yes are saved; a Cancel saves none of them.
WORD BOOKQUERYCLOSE(VIEWERREC* viewer, BOOL forQuit);
// New: after the save question, the main window's book is replaced by a
// new untitled one of the profile's page size.
BOOL BOOKNEW(VIEWERREC* viewer);
BOOL BOOKNEWDEFAULT(PLCONTEXT* ctx, WORD count, const VALUE* args, VALUE target);
// TRUE when the reader may quit.
BOOL BOOKQUERYQUIT(void);
// A modal dialog of the reader's resources: owned by `owner` when it is
// there, visible and enabled, else by the active window; a dialog that
// cannot be made asks Retry or Cancel (4014); afterwards the current viewer
// and the keyboard focus are as they were. The dialog's result, -1 when it
// could not be made.
int APPDIALOGBOX(HWND owner, DLGPROC proc, int id, LPARAM param);
// The About dialog (702), centred on the screen: the free memory and the mode.
int ABOUTDIALOG(void);
// Its free-memory line.
void ABOUTMEMORYTEXT(DWORD freeBytes, LPSTR buffer, int size);
// Loads the reader's key tables; FALSE when the global one is missing.
BOOL MENUINITKEYS(void);
// Sends a selection operation of the current viewer's client (flags from
// `lo` and `hi`, the argument from `argLo` and `argHi`); TRUE on success.
// A failure is reported: a clipboard that is busy for a cut or clear as
// 2/8182, an empty one for a paste as memory, any other status as a class 2
// error of that number shown at once; one already reported stays silent.
BOOL EDITSELECTIONOP(WORD operation, WORD lo, WORD hi, WORD argLo, WORD argHi);
}

namespace ql::reader {
// The selection and view commands (Group, Ungroup, Select Page, Duplicate,
// Align, Background, Foreground, Show Hotwords, Draw Direct, Transparent,
// Draw Centered) and their defaults; the handlers take the command number.
bool isSelectionCommand(WORD number);
BOOL selectionCommandDefault(PLCONTEXT* ctx, WORD number, const VALUE* args, VALUE target);
// Cut and Clear of the page's selection: nothing selected is 2/8048; a
// selection holding record fields asks 4008 first.
BOOL cutOrClearDefault(PLCONTEXT* ctx, WORD number);
// Whether new shapes are drawn from their centre (Draw Centered).
bool drawCentered();
// Tells the viewer's selected objects a message without arguments (Make
// to what a command made, Moved, Destroy).
void tellSelected(VIEWERREC* viewer, WORD message);
// A value's text ("" when it has none).
std::string valueText(PLCONTEXT* ctx, VALUE value);
}  // namespace ql::reader
