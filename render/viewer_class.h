// The viewer object class (type 38) and the book's data object (type 37)
// that holds the viewers of a book.
//
// A book keeps its viewers as near objects of its own segment. The data
// object (book offset BOOK_DATAOBJECT) lists them; the first one made is the
// book's main viewer (BOOK_VIEWER), the settings of the main window.
//
// Data object record (type 37, kDataObjectSize bytes):
//   0 u32 0 (no idnumber)         4 u16 count of viewers
//   6 u16 near offset of the member array (kMaxViewers u16 offsets)
//   8 u32 the next idnumber to give out (1 first)
// Viewer record (type 38, kViewerSize bytes), words little-endian:
//   0 u16 owner (the data object's offset)     2 u16 name (near text, 0 none)
//   4 u16 caption (near text)                  6 u32 idnumber
//  10 u8  script kind (low 2 bits)            11 u16 script (near offset)
//  13 u16 defaultpage (near text)             15 u16 flag bits (VWF_*)
//  17 borderstyle, 19 captionbar, 21 style, 23 tile, 25 defaulttype,
//  27 defaultstate, 29 imagebuffers, 31 authorstatusbar, 33 readerstatusbar
//  (u16 each)                                 35 u32 matcolor
//  39 u16 size mode (0 given, 1 default, 3 page)   41, 43 width, height (twips)
//  45 u16 position mode (0 given, 1 cascade, 2 fit) 47, 49 left, top (twips)
//  51, 53 maximumsize  55, 57 minimumsize (twips; 0 no limit)
//  59 u16 user properties   61 u32 menubar resource   65 u16 frame style word
//  67 u16 icon: the stored number of an icon resource of the book (0: the
//     program's own); records made before it have no room for it and keep
//     the program's icon (kViewerSize bytes, where new ones have kViewerRoom)
//
// Invariants: every offset a record holds names a near object of the book's
// segment or is 0; readers check each with nearObject before reading it; a
// property change of a viewer reaches every window showing it as the
// store's notification 74 (code in the first word, the value in the
// argument).
#pragma once

#include "platform/types.h"
#include "store/dispatch.h"
#include "store/msgids.h"

constexpr WORD OBJTYPE_NUMLIST = 37;
constexpr WORD kDataObjectSize = 12;
constexpr WORD kMaxViewers = 64;
constexpr WORD kViewerSize = 67;   // the least a viewer record holds
constexpr WORD kViewerRoom = 69;   // a record made now, with its icon word
// The length of the settings block of message 0x3127.
constexpr WORD kViewerSettingsSize = 52;

// Its messages: GOMSG_VIEWERICON (the icon handle is the caller's to destroy;
// 0: the program's), GOMSG_VIEWERSETTINGS, GOMSG_VIEWERDEFAULTS.

// Flag bits of a viewer record (offset 15).
enum : WORD {
  VWF_AUTOSHOW = 0x001, VWF_HIDEONDEACTIVATE = 0x002, VWF_ALWAYSONTOP = 0x004, VWF_ALWAYSREADER = 0x008,
  VWF_AUTOCLOSE = 0x010, VWF_CENTERCLIENT = 0x020, VWF_AUTOSIZE = 0x040, VWF_WINDOWSCOLORS = 0x080,
  VWF_REVERTFOCUS = 0x100,
};

// Codes of the change notification (74) a viewer sends the windows showing it.
enum : WORD {
  VNC_STYLE = 1, VNC_CAPTION = 2, VNC_ALWAYSREADER = 3, VNC_ALWAYSONTOP = 4, VNC_TILE = 5, VNC_MATCOLOR = 6,
  VNC_WORD = 7, VNC_LAYOUT = 8, VNC_AUTHORSTATUS = 9, VNC_READERSTATUS = 10, VNC_IMAGEMEMORY = 11,
  VNC_FRAMESTYLE = 12, VNC_AUTOCLOSE = 13, VNC_MINSIZE = 14, VNC_MAXSIZE = 15,
  VNC_ICON = 16,  // the icon changed: the windows ask for it again (0x3072)
};
constexpr WORD kNoteViewerChanged = 74;

extern "C" {
DWORD NUMLISTMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD NUMLISTGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD NUMLISTSETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD VIEWERMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD VIEWERCLASSGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD VIEWERCLASSSETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
}

namespace ql::render {
// A viewer of a book record by idnumber (lookup 0) or by name (lookup 1,
// compared without regard to case); its idnumber and offset in the book's
// segment. False with status 66 when the book has none such.
bool findViewer(CDBSTATUS* st, const BYTE* book, WORD lookup, OBJARG key, DWORD* id, WORD* handle);
// Makes a new viewer in the book (not its main viewer when one exists):
// its offset, 0 with a status on failure.
WORD newViewer(CDBSTATUS* st, BYTE* book);
// The viewers of a book in the order they were made (offsets).
WORD viewerCount(const BYTE* book);
WORD viewerAt(const BYTE* book, WORD index);
// What a viewer property holds: a number, a text, or neither (not the
// viewer's, or one it only reads).
enum class ViewerValue { None, Number, Text };
ViewerValue viewerPropertyKind(WORD id);
}  // namespace ql::render
