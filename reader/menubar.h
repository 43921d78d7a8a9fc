// The menu bars of the reader's frame windows: the record of a bar, the
// builder that turns a stored list-format bar into a menu, the item records
// that carry each item's script name, command number and help text, the map
// from pop-up handles to their records, and the lookups the command
// dispatcher and the accelerator translation rely on.
//
// Invariants: the command identifier of a command item is the identifier of
// its item record, always within kFirstItemId..kLastItemId (8 apart, as the
// records lie in the bar's own heap); identifiers below kFirstItemId are
// built-in command numbers. The pop-up map is sorted by handle. A record
// without a menu has no item records and no accelerators.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/user.h"
#include "reader/accel.h"

struct VIEWERREC;

// Bits of MENUBARREC::bFlags.
enum : BYTE {
  MBF_INIT = 0x01,         // record initialised
  MBF_CHANGED = 0x02,      // changed by a script since it was loaded
  MBF_NOHELPMENU = 0x04,   // no menu named "help" yet
  MBF_ATTACHPENDING = 0x08,
  MBF_HIDDEN = 0x10,
};

// Record selectors of MENUBARGET.
enum : WORD { MBS_MAIN = 1, MBS_AUTHORBAR = 2, MBS_AUTHOR = 3, MBS_VIEWER = 4 };

namespace ql::reader {
constexpr WORD kFirstItemId = 0x200;
constexpr WORD kLastItemId = 0xEFFF;
constexpr WORD kItemRecSize = 8;
constexpr WORD kDefaultMenuBar = 800;  // the reader's own bar
constexpr WORD kMenuNameTable = 8;     // vocabulary of menu names
constexpr WORD kCommandTable = 0;      // vocabulary of commands and events
constexpr SHORT kMenuHelp = 8;         // the menu name "help"
constexpr size_t kMaxItemName = 127;
constexpr size_t kMaxSentName = 60;
// Resource type of the reader's own list-format bars in its resources.
constexpr WORD kRtMenuBar = 251;
}  // namespace ql::reader

struct MENUITEMREC {
  WORD wCmd = 0;     // number in the command (or menu-name) vocabulary, 0 when not in it
  WORD wOrigId = 0;  // identifier a stored template gave the item, 0 otherwise
  std::string name;  // script name
  std::string help;  // status-bar help text
  bool isMenu = false;
  bool used = false;  // a freed record's slot is kept (identifiers never move)
};

struct MENUBARREC {
  BYTE bFlags = 0;
  WORD wResId = 0;
  WORD wBook = 0;
  HMENU hMenu = 0;
  ACCELTABLE accel;  // the bar's shortcut keys, sorted
  std::vector<MENUITEMREC> items;               // identifier kFirstItemId + 8 * index
  std::vector<std::pair<HMENU, WORD>> popupMap;  // pop-up handle -> its record's identifier
};

extern "C" {
// Initialises an empty bar (a fresh empty menu, no items).
void MENUBARINIT(MENUBARREC* bar, BOOL hidden);
// Destroys the menu (unless a window owns it), drops items and accelerators.
void MENUBARFREE(MENUBARREC* bar);
// The script name of a caption: from the first letter or underscore, the
// letters, digits, underscores and apostrophes up to a tab or the end, at
// most size - 1 of them. Answers the name's length.
WORD MENUITEMNAMEFROMTEXT(LPCSTR caption, LPSTR name, WORD size);
// Builds the bar from a stored list-format block of `size` bytes. FALSE with
// the bar left without a menu and `error` set when the block is damaged or
// the menu cannot be made.
BOOL MENUBARBUILDLIST(MENUBARREC* bar, const BYTE* data, DWORD size, std::string* error);
// The same from a stored template-format block (a menu template and tables
// of shortcuts, names and help texts by template identifier).
BOOL MENUBARBUILDTEMPLATE(MENUBARREC* bar, const BYTE* data, DWORD size, std::string* error);
// Builds the bar from a stored block of either format (the format word at
// offset 8: 0 template, 1 list).
BOOL MENUBARBUILD(MENUBARREC* bar, const BYTE* data, DWORD size, std::string* error);
// Loads the bar's resource (wResId, from book wBook; 0 the current book).
BOOL MENUBARLOAD(MENUBARREC* bar, std::string* error);
// Gives the viewer bar `resId` of `book` in place of the one it has; FALSE
// with the old bar kept (and shown) when the resource is missing or damaged.
BOOL MENUBARLOADFROMBOOK(VIEWERREC* viewer, WORD resId, WORD book, std::string* error);
// Gives the viewer the reader's own bar again in place of the one it has
// (a book's, or one scripts changed); FALSE with the old bar kept when the
// reader's bar cannot be built.
BOOL MENUBARRESTOREDEFAULT(VIEWERREC* viewer, std::string* error);
// Loads the reader's own bar `id` from the program's resources.
BOOL MENUBARLOADDEFAULT(MENUBARREC* bar, WORD id, std::string* error);
// The record of identifier `id`, or null when `id` is no live item record.
MENUITEMREC* MENUITEMFROMID(MENUBARREC* bar, WORD id);
// Adds an item record: the name derived from `text`, the help text, the
// command number from the vocabulary. Answers its identifier, 0 when full.
WORD MENUITEMNEWNAME(MENUBARREC* bar, LPCSTR text, LPCSTR help, BOOL isMenu);
void MENUITEMFREENAME(MENUBARREC* bar, WORD id);
// The pop-up map.
BOOL MENUIDMAPINSERT(MENUBARREC* bar, HMENU popup, WORD id);
WORD MENUIDMAPFIND(const MENUBARREC* bar, HMENU popup);
WORD MENUIDMAPREMOVE(MENUBARREC* bar, HMENU popup);
// The name derived from the current caption of command `id` in `menu`.
WORD MENUGETITEMNAME(HMENU menu, WORD id, LPSTR name, WORD size);
// The identifier of the first command item depth first, -1 when none.
int MENUFIRSTITEMID(HMENU menu);
// The command item whose record's name is `name` (case-insensitive): its
// identifier, 0 when none.
WORD MENUFINDITEMBYNAME(MENUBARREC* bar, LPCSTR name);

// The bar of a viewer by selector (MBS_*): null for the author level's own
// bar (the reader holds none). The record is created empty on first use
// and loaded with the reader's own bar.
MENUBARREC* MENUBARGET(WORD selector, VIEWERREC* viewer);
HMENU MENUBARGETMENU(WORD selector, VIEWERREC* viewer);
// Sets the bar on the viewer's frame unless the bar is hidden; 13 when the
// window refuses it, else 0.
WORD MENUBARATTACH(WORD selector, VIEWERREC* viewer);
BOOL MENUBARSETVISIBLE(BOOL visible, VIEWERREC* viewer);
// Frees the record of a viewer whose frame is gone (its menu went with it).
void MENUBARFORGET(VIEWERREC* viewer);
// The bar whose item records identifiers name now (the current viewer's).
MENUBARREC* MENUBARCURRENT(void);
void MENUBARSETCURRENT(MENUBARREC* bar);
}

namespace ql::reader {
// Frees every bar record (tests, shut-down).
void resetMenuBarsForTesting();
}  // namespace ql::reader
