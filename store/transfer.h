// Object transfer streams: graphic objects leave a segment as a memory stream
// that holds their records with the near objects they point to (name, own
// script, named values, drag record, vertices, group members), and are rebuilt
// from one into another segment, of this book or another.
//
// Stream of an object list: word n, then n object items. Object item: word
// type, block record (run-time handle fields 0), string name, script item,
// named-values item, then the drag record and the vertices when the record
// says it has them, and for a group each member's 8 entry bytes and object
// item; a button goes on with its caption, caption font and graphics record,
// a field with its default style and its text (runs, run styles, hotwords).
// docs/formats.md gives the layout item by item.
//
// Invariants: a writer never changes the objects it writes; a reader that
// fails (status 60 for a short or damaged stream, 13 or 16 for memory) frees
// everything it made for the object it was reading and the objects before it,
// and leaves the destination segment as it was.
#pragma once

#include "platform/types.h"
#include "store/msgids.h"
#include "store/stream.h"

// Offsets in every graphic record.
constexpr WORD XFER_ID = 0;          // u32 object identifier
constexpr WORD XFER_OWNER = 4;       // near handle of the owner
constexpr WORD XFER_NAME = 6;        // near handle of the name
constexpr WORD XFER_NAMED = 8;       // near handle of the named-value table
constexpr WORD XFER_SCRIPTKIND = 10; // bits 0-1: script kind
constexpr WORD XFER_SCRIPT = 11;     // script handle
constexpr WORD XFER_DRAG = 13;       // near handle of the 10-byte drag record
// Group records.
constexpr WORD XFER_GROUPCOUNT = 36;   // member count
constexpr WORD XFER_GROUPMEMBERS = 46; // near handle of the member array (10-byte entries)
constexpr WORD XFER_MEMBERENTRY = 10;
constexpr WORD XFER_DRAGBYTES = 10;
// In a drag record: the drag and no-drop images (resource number + 1, then its kind).
constexpr WORD XFER_DRAGIMAGE = 2, XFER_NODROPIMAGE = 6;
// The message an owner answers with a new object identifier.
constexpr WORD XFER_TYPE_GROUP = 11;
// Combo box records (type 36): the text font entry at 34 and the near
// handles of the zero-terminated text at 36 and item list at 68; an object
// item carries, after the record's other parts, the 37-byte description of
// the font (all 0 for the default one), then the text and the list as two
// string items.
constexpr WORD XFER_TYPE_COMBO = 36;
constexpr WORD XFER_COMBOFONT = 34, XFER_COMBOTEXT = 36, XFER_COMBOLIST = 68;
constexpr BYTE XFER_SCRIPT_FAILED = 61;

extern "C" {
// Writes the objects of `list` (word count, then near handles of objects of
// the segment that holds `inSegment`): the stream's block, or 0 and a status.
HGLOBAL CDBWRITEOBJECTLIST(CDBSTATUS* st, const void* inSegment, const WORD* list);
// One object item (type word, then the object) of the object at `object`.
BOOL CDBWRITEANYOBJECT(CDBSTATUS* st, STREAMWRITER* w, const BYTE* object);
// The script item of a script word and kind (own scripts are near objects of
// the segment of `object`; kinds 1 and 3 are the two words alone; shared
// scripts, kind 2, are not carried: status 127).
BOOL CDBWRITESCRIPT(CDBSTATUS* st, STREAMWRITER* w, const void* object, WORD script, WORD kind);
// The script item into the segment of `object`: the new script word (low
// word) and kind (high word); 0 with status 0 for no script.
DWORD CDBREADSCRIPT(CDBSTATUS* st, STREAMREADER* r, void* object);
// The named-values item of the table `table` of the segment (0: none).
BOOL CDBWRITENAMEDVALUES(CDBSTATUS* st, STREAMWRITER* w, const void* inSegment, WORD table);

// Rebuilds the objects of a stream in the segment of `owner`, each owned by
// it; in new-identifier mode every object asks its owner for a new id. The
// answer is a global block of words: count, count, then the new objects' near
// handles in stream order (the caller frees it), or 0 and a status.
HGLOBAL CDBREADOBJECTLIST(CDBSTATUS* st, void* owner, HGLOBAL block);
// One object of the given type (its type word already read): its near handle.
WORD CDBREADANYOBJECT(CDBSTATUS* st, STREAMREADER* r, WORD type, BYTE* owner, BOOL newIds);
// The named-values item into the segment of `inSegment`: the table's handle
// (0 for none, with status 0).
WORD CDBREADNAMEDVALUES(CDBSTATUS* st, STREAMREADER* r, void* inSegment);

// Viewers (store/transfer_viewer.cpp). The viewer item of a viewer record;
// the viewer list stream of the viewers `list` names (word count, then near
// handles in the segment of `owner`): its block, or 0 and a status. Reading
// one into the book `owner` enters each viewer in the book's list (a viewer
// whose idnumber the book has takes a new one): the last one's idnumber, 0
// for none or a failure (the status tells; the book is as it was).
BOOL CDBWRITEVIEWER(CDBSTATUS* st, STREAMWRITER* w, const void* viewer);
HGLOBAL CDBWRITELAYEROBJECTS(CDBSTATUS* st, const void* owner, const WORD* list);
DWORD CDBREADOBJECTS(CDBSTATUS* st, void* owner, HGLOBAL block);

// Book identifications and resource items. The session stamp: the date and
// time the store started and a byte of the process.
constexpr WORD CDBSESSIONSTAMP_SIZE = 10;
void CDBSESSIONSTAMP(BYTE* out);
// The identification of the book of `file`: its path, or for a book without
// a file 0xFFFF, the session stamp and the key of its book entry.
BOOL CDBWRITEBOOKID(CDBSTATUS* st, STREAMWRITER* w, HOBJFILE file);
// Reads one; *same tells whether it names the book of `file` (a book
// without a file only within the same run). A stamp of another length: 60.
BOOL CDBREADBOOKID(CDBSTATUS* st, STREAMREADER* r, HOBJFILE file, BOOL* same);
// The resource item of resource `number` of `kind` of the book of `file`
// (nothing for number 0); `withBook` 0 for the resources of shared scripts.
BOOL CDBWRITERESREF(CDBSTATUS* st, STREAMWRITER* w, HOBJFILE file, WORD kind, WORD number, BOOL withBook);
// Reads a resource item into the book of `file`: the resource's number
// there (the same for one of that book still present, one use more; else an
// import, once per read for resources of one book), 0 and a status on failure
// (127 for an object file that is no book's).
WORD CDBREADRESREF(CDBSTATUS* st, STREAMREADER* r, HOBJFILE file, WORD kind, WORD oldNumber);

// Text items: the text of a text record of the segment of `inSegment` (flag
// 1 with the record field's id), and the runs item of the runs [from, from +
// count) of a run table (count 0xFFFF: to its end), each start after the
// first moved back by `shift`. CDBREADTEXT reads a text item into a new text
// record of a field that has none: its handle, 0 for no text or a failure
// (the status tells).
BOOL CDBWRITETEXT(CDBSTATUS* st, STREAMWRITER* w, const void* inSegment, WORD textRec, WORD flag, OBJID field);
BOOL CDBWRITERUNS(CDBSTATUS* st, STREAMWRITER* w, const void* inSegment, WORD runTable, WORD from, WORD count,
                  WORD shift);
WORD CDBREADTEXT(CDBSTATUS* st, STREAMREADER* r, void* field);
// Reads a runs item into the run table of a field whose text already holds
// the text they style: the runs go in at run index `index`, each start moved
// on by `shift` (where the text went in); hotwords made join the field's
// list. Status 116 (the field as it was) when a start falls outside the text
// or out of order.
BOOL CDBREADRUNSINTO(CDBSTATUS* st, STREAMREADER* r, void* field, WORD index, WORD shift);

// The record field of `background` that the text of entry `index` of a page
// item's name table (`count` rows of 37 bytes: u32 id, 33-byte name) goes
// to: by name when every row's name names one of its record fields, else by
// id when every row's id is one of them, else the one at that place among
// them (drawing order); 0 for none.
OBJID CDBMATCHRECFIELD(const void* background, const BYTE* rows, WORD count, WORD index);

// Pages and backgrounds. The layer part of a page or background; the object
// list of a layer; a page item (flag 0 with its background, 1 alone).
BOOL CDBWRITELAYER(CDBSTATUS* st, STREAMWRITER* w, const void* layer);
BOOL CDBWRITELAYERLIST(CDBSTATUS* st, STREAMWRITER* w, const void* layer);
BOOL CDBWRITEOBJECT(CDBSTATUS* st, const void* page, STREAMWRITER* w, WORD flag);
// Where a page read from a stream goes, and what the read made.
struct CDBPASTEPAGE {
  HOBJFILE hFile;         // the book's object file
  BYTE* lpBook;           // its book object
  WORD wPosition;         // the place in the page order
  OBJID idBackground;     // the background to use (0: the one the stream carries)
  OBJID idPage;           // out: the new page
  OBJID idNewBackground;  // out: the background made for it (0: none)
  WORD fSkipNav;          // out: the page's skip-navigation bit
};
// Reads the object list of a layer part into `layer`, each object attached
// in drawing order.
BOOL CDBREADLAYERLIST(CDBSTATUS* st, STREAMREADER* r, void* layer);
// Reads a page item: the new page's id, or 0 and a status with the book as
// it was.
OBJID CDBREADPAGE(CDBSTATUS* st, STREAMREADER* r, CDBPASTEPAGE* paste);
// The steps of CDBREADPAGE by themselves. A layer part laid over a page or
// background record that the book made (it keeps its idnumber, book id and
// the handles the book gave it); a background's drawing word becomes
// 0xF000. On failure the caller deletes the layer, whose parts go with it.
BOOL CDBREADLAYER(CDBSTATUS* st, STREAMREADER* r, void* layer);
BOOL CDBREADBKGND(CDBSTATUS* st, STREAMREADER* r, void* background);
// The record-field texts of a page item (flag 1: with the name table, each
// text matched by CDBMATCHRECFIELD) into a page that holds none yet, for the
// record fields of `background`. On failure the page keeps no texts and the
// font uses the read took are given back.
BOOL CDBREADRFTEXTS(CDBSTATUS* st, STREAMREADER* r, void* page, void* background, WORD flag);
}

namespace ql::store {
// True for the types an object item can carry.
bool transferCarries(WORD type);
// CDBREADOBJECTS over a reader the caller opened (and closes).
DWORD readViewers(CDBSTATUS* st, BYTE* book, STREAMREADER* r);
// Reads the stored pictures of a layer part (the list record, `bytes` long,
// already read; the reader at the first picture's data) into the layer: TRUE
// when read (or passed over), FALSE with a status. The image store installs
// one (IMSTORELOADLIST); answers the one it replaces.
using ImageListReader = BOOL (*)(CDBSTATUS* st, const BYTE* list, DWORD bytes, STREAMREADER* r, void* layer);
ImageListReader setImageListReader(ImageListReader reader);
}  // namespace ql::store
