// The line table of a field: where each displayed line starts and ends, its
// room, width, ascent and descent and a few marks, behind a header through
// which text changes ask for repainting.
//
// The table is one movable global block per field (the record's hLines): a
// 45-byte header, then 13-byte line records. The engine keeps a register of
// the tables it made, so that a handle word found in a record (a stale one
// from a book, or a damaged one) is never locked: such a word reads as no
// table. A field whose text is empty has no table and behaves as one empty
// line. All routines act on the current field.
#pragma once

#include "store/rebuild.h"
#include "text/field.h"

namespace ql::text {

constexpr DWORD kLineHeader = 45;
constexpr DWORD kLineRecord = 13;
constexpr WORD kLineGrowth = 30;

// Header fields.
namespace lth {
constexpr WORD kCapacity = 0, kLines = 2, kDamage = 4, kUpdate = 12, kLinesFrom = 14, kLinesTo = 16,
               kRangeFrom = 18, kRangeTo = 20, kSelChange = 22, kSelFrom = 30, kSelTo = 32, kMarkFrom = 34,
               kMarkTo = 36, kScrolled = 38, kRangeKinds = 40, kPage = 41;
constexpr WORD kResetBytes = 29;  // from kUpdate on, cleared after a paint
}  // namespace lth
// Line record fields.
namespace ln {
constexpr WORD kStart = 0, kRoom = 2, kWidth = 4, kAscent = 6, kDescent = 8, kEnd = 10, kFlags = 12;
}
// Line flags.
enum : BYTE {
  LNF_TAB = 0x01,
  LNF_NOWRAP = 0x02,
  LNF_PARAEND = 0x04,
  LNF_SELECTED = 0x08,
  LNF_MARK126 = 0x10,
  LNF_EXTENDED = 0x20,
};
// Update flags of the header.
enum : WORD {
  UPD_SELECTION = 1,
  UPD_TEXT = 2,
  UPD_LINES = 4,
  UPD_RANGE = 8,
  UPD_SELCHANGE = 16,
  UPD_SCROLLED = 32,
  UPD_SCROLLTRACK = 64,
  UPD_THUMB = 256,
  UPD_LOWERARROW = 512,
  UPD_UPPERARROW = 1024,
  UPD_STRIP = 1568,
  UPD_SELCLEARED = 0x800,
  UPD_MARK = 4096,
};

// The register of line tables: a table belongs to one field record.
void registerLineTable(HGLOBAL h, const void* record);
void unregisterLineTable(HGLOBAL h);
bool lineTableOf(HGLOBAL h, const void* record);
// A save rebuilt the segment at `base`: the tables of its fields follow them.
void moveLineTableOwners(const uint8_t* base, const ql::store::RebuiltOffset& to);
// A locked table's consistency against the text length.
// A one-line field that scrolls sideways (`scrolled`) may start its line past 0.
bool lineTableSound(const uint8_t* table, DWORD blockSize, WORD textLength, bool scrolled = false);
// Follows an edit in the line table: `removed` characters at `start` were
// replaced by `inserted` ones; positions after the stretch move with it.
void shiftLinePositions(WORD start, WORD removed, WORD inserted);
// Drops the table of the current field (the field then has one empty line).
void freeLineTable();
// Header word access; 0 without a table.
WORD headerWord(WORD at);
void setHeaderWord(WORD at, WORD v);

}  // namespace ql::text

extern "C" {
HGLOBAL FLDNEWLINETABLE(WORD capacity);
BOOL FLDCREATELINETABLE(void);
BOOL FLDAPPENDLINE(WORD line);
void FLDDROPLINES(WORD count);
WORD FLDLINECOUNT(void);
void FLDINITLINE(WORD line);
void FLDDEFAULTMETRICS(SHORT* ascent, SHORT* descent);

WORD FLDLINESTART(WORD line);
SHORT FLDLINEROOM(WORD line);
SHORT FLDLINEWIDTH(WORD line);
SHORT FLDLINEASCENT(WORD line);
SHORT FLDLINEDESCENT(WORD line);
WORD FLDLINEEND(WORD line);
SHORT FLDLINEHEIGHT(WORD line);
BYTE FLDLINEFLAGS(WORD line);
BOOL FLDSETLINESTART(WORD line, WORD v);
BOOL FLDSETLINEROOM(WORD line, SHORT v);
BOOL FLDSETLINEWIDTH(WORD line, SHORT v);
BOOL FLDSETLINEASCENT(WORD line, SHORT v);
BOOL FLDSETLINEDESCENT(WORD line, SHORT v);
BOOL FLDSETLINEEND(WORD line, WORD v);
BOOL FLDSETLINEFLAG(WORD line, BYTE bit, BOOL on);
BOOL FLDLINEHASTAB(WORD line);
BOOL FLDLINENOWRAP(WORD line);
BOOL FLDLINEENDSPARA(WORD line);
BOOL FLDISLINESELECTED(WORD line);
BOOL FLDLINEHASMARK126(WORD line);
BOOL FLDLINEEXTENDED(WORD line);

WORD FLDLINETEXTEND(WORD line);
BOOL FLDLINEENDSWITHLF(WORD line);
SHORT FLDLINETRAILWIDTH(WORD line);
SHORT FLDLINEINDENT(WORD line);
SHORT FLDLINESLACK(WORD line);
BYTE FLDLINEALIGN(WORD line);
SHORT FLDLINEOFFSET(WORD line);
SHORT FLDLINEWIDTHWITHBREAK(WORD line);
WORD FLDNEXTLINESTART(WORD line);
// The line that holds a position (the last line for the text's end).
WORD FLDLINEOFPOS(WORD position);

// Vertical geometry (page units; first visible line from the record).
SHORT FLDLINETOP(WORD line);
WORD FLDLASTVISIBLELINE(void);
WORD FLDTOPLINEFOR(WORD line, WORD fill);
WORD FLDLASTTOPLINE(void);
WORD FLDLINEAFTERHEIGHT(WORD line, SHORT height);
WORD FLDLINEBEFOREHEIGHT(WORD line, SHORT height);
BOOL FLDTEXTOVERFLOWS(void);
void FLDLINESRECT(RECT* rect, WORD first, WORD last);
void FLDRANGERECT(RECT* rect, WORD from, WORD to);
}
