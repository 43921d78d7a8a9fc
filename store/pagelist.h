// The page order and the backgrounds of a book: the book object's two tables
// of list chunks (objects of type 2, each in a segment of its own), the
// chunk class, the makers of pages and backgrounds, and the book object's
// messages that insert, find and walk pages through those lists.
//
// This is the part of the book, page and background classes that viewing
// and object references stand on. The classes fill the rows of types 1, 2,
// 4 and 5 of the class table only where no fuller class has been installed
// (installPageListClasses).
#pragma once

#include "store/dispatch.h"
#include "store/objfile.h"

// Book record offsets (type 1, 82 bytes).
enum : WORD {
  BOOK_SPAREPAGE = 6, BOOK_NEXTPAGENO = 10, BOOK_PAGECOUNT = 14, BOOK_PAGETABLE = 16, BOOK_PAGENAMES = 18,
  BOOK_NEXTBKGNDNO = 20, BOOK_BKGNDCOUNT = 24, BOOK_BKGNDTABLE = 26, BOOK_BKGNDNAMES = 28,
  BOOK_WIDTH = 30, BOOK_HEIGHT = 32, BOOK_COLOURS = 42, BOOK_DATAOBJECT = 46,
  BOOK_RECORD_SIZE = 82,
};
// Layer record offsets shared by pages (type 5, 79 bytes) and backgrounds
// (type 4, 101 bytes).
enum : WORD {
  LAYER_FLAGS = 0, LAYER_IDNUMBER = 2, LAYER_NAME = 6, LAYER_NAME_SIZE = 32, LAYER_BOOK = 38,
  LAYER_FLAGBYTE = 48, LAYER_SKIPNAV = 0x40,
  PAGE_BKGND = 71, PAGE_VALUES = 75, PAGE_RECORD_SIZE = 79,
  BKGND_PAGECOUNT = 71, BKGND_PATTERN = 75, BKGND_ATTACHED = 83, BKGND_STROKE = 87, BKGND_FILL = 91,
  BKGND_RECORD_SIZE = 101,
};
enum : WORD { OT_BOOKOBJ = 1, OT_LISTCHUNK = 2, OT_BKGNDOBJ = 4, OT_PAGEOBJ = 5 };

// List chunk (type 2): flags byte, capacity, count, then 13-byte entries.
enum : WORD { CHUNK_FLAGS = 0, CHUNK_CAPACITY = 1, CHUNK_COUNT = 3, CHUNK_ENTRIES = 5, CHUNK_ENTRY = 13 };
constexpr WORD CHUNK_PAGE_CAPACITY = 256, CHUNK_BKGND_CAPACITY = 64;

// What the makers are given, and what the stored lists enter.
struct LAYERCREATEREC {
  HOBJFILE hFile;
  OBJID idBook;
  OBJID idBkgnd;  // out for a background, in for a page
  OBJID idPage;   // out
  DWORD bkgndNumber;
  DWORD pageNumber;
  BYTE bSkipNav;  // bit 0
};

// Filled by every find of a chunk (message 0x3005).
struct LAYERFINDREC {
  DWORD idnumber;
  DWORD bkgndNumber;
  WORD index;       // each chunk adds the position it found
  OBJID found;
  BYTE flag;        // bit 0: the entry's skip-navigation bit
};

// The book's message 0x3005 kinds.
enum : WORD {
  FINDPAGE_POSITION = 0, FINDPAGE_IDNUMBER = 1, FINDPAGE_NAME = 2, FINDPAGE_BKGNDNUMBER = 7,
  FINDPAGE_BKGNDNAME = 8, FINDPAGE_SPARE = 11, FINDPAGE_NEXTSAME = 12, FINDPAGE_PREVSAME = 13,
  FINDPAGE_NTHOFBKGND = 14,
};

extern "C" {
OBJID CDBNEWLAYERLISTCHUNK(CDBSTATUS* st, const HOBJFILE* file, WORD bkgndFlag);
OBJID CDBNEWBACKGROUNDOBJECT(CDBSTATUS* st, LAYERCREATEREC* rec);
OBJID CDBNEWPAGEOBJECT(CDBSTATUS* st, LAYERCREATEREC* rec);
// A new book object of the given page size with its first page and background.
OBJID CDBNEWBOOKOBJECT(CDBSTATUS* st, HOBJFILE file, WORD width, WORD height);
}

namespace ql::store {
// Fills the class rows of books, list chunks, backgrounds and pages where
// they are still empty. Runs when the store starts.
void installPageListClasses();
// The data bytes of the object at `object` (after its type word); 0 when
// the address is no object of a loaded segment. Readers of stored records
// check their size with it before they read a field.
WORD objectRoom(const void* object);
// The near object at `offset` of the segment of `inSeg`, when it is an
// object of at least `bytes` data bytes; else null.
BYTE* nearObject(const void* inSeg, WORD offset, WORD bytes);
// The lookup record of the last find.
const LAYERFINDREC& lastFind();
// The entry of a page or background by its book-wide position (13 bytes
// into `entry`); false with status 66 when there is none.
bool layerEntry(CDBSTATUS* st, BYTE* book, bool pages, WORD position, BYTE* entry);
}  // namespace ql::store
