// Chunks of field text (characters, items, lines, words) by the store's one
// chunk grammar, text values of fields, and the text properties built on the
// line table (the text line under a point, the characters not shown).
#pragma once

#include <string>

#include "store/chunk.h"
#include "text/field.h"
#include "values/value.h"

// How a piece goes into a chunk: in its place, before it, after it.
enum : WORD { FLDPUT_INTO = 0, FLDPUT_BEFORE = 1, FLDPUT_AFTER = 2 };

namespace ql::text {

// Reading and writing a chunk of plain text (chunks first to last, 1-based),
// as a script does to a text value. Writing into a missing item or line
// first adds the separators it needs; a missing word goes at the end after a
// blank.
std::string chunkGet(const std::string& text, WORD kind, WORD first, WORD last);
std::string chunkPut(const std::string& text, WORD kind, WORD first, WORD last, const std::string& value,
                     WORD mode = FLDPUT_INTO);
// The word of field `field`'s text under point `pt` (page units; empty off
// the text or on a blank); false when `field` is no field (wordpoint.cpp).
bool wordAtPoint(void* field, POINT pt, std::string* word);
}  // namespace ql::text

extern "C" {
typedef struct tagFLDCHUNKREQ {
  WORD kind;
  WORD first;   // 1-based chunk numbers
  WORD last;
  WORD start;   // offset into the text where counting starts
  WORD length;  // length limit; 0xFFFF = to the end
} FLDCHUNKREQ;

// The chunk property's block: chunks first to last of a kind; the text put,
// or the buffer the chunk is copied to (with its zero).
typedef struct tagFLDCHUNKARG {
  WORD kind;
  WORD first;
  WORD last;
  char* text;
  WORD size;
  WORD mode;  // FLDPUT_INTO, _BEFORE or _AFTER
} FLDCHUNKARG;

BOOL FLDCHUNKFIND(const FLDCHUNKREQ* req, CHUNKPOS* pos);
WORD FLDCHUNKLAST(WORD kind, WORD start, WORD length);
BOOL FLDCHUNKREMOVE(WORD start, WORD count, WORD kind);
// Puts text into chunks first to last of the field's text (the new text takes
// the style of the text it replaces); 114 over the limit, nothing changed.
BOOL FLDCHUNKPUT(WORD kind, WORD first, WORD last, const char* text, WORD length, WORD mode);
// A string value of up to `maximum` characters from `start`; the empty string
// value when there is no text or the value cannot be made.
BOOL FLDTEXTVALUE(PLCONTEXT* ctx, VALUE* out, WORD maximum, WORD start, WORD count);
// The text line (1-based, by CR LF) under a point: -1 outside the text
// rectangle, 0 without text; the high word is 1 below the last line.
LONG FLDTEXTLINEATPOINT(POINT pt);
DWORD FLDTEXTLINESOFRANGE(WORD start, WORD end);
WORD FLDTEXTOVERFLOW(void);
WORD FLDFIRSTVISIBLEPOS(void);
// The font of a stretch: the description of its first run, and in the
// answer the bits of what differs along it (bit 0 face, 1 size, 2 style).
WORD FLDRANGEFONTINFO(WORD start, WORD count, BYTE* desc);
// Changes the font of a stretch: bit 0 face, bit 1 size, bit 2 style from `desc`.
BOOL FLDSETRANGEFONT(WORD change, const BYTE* desc, WORD start, WORD count);
}
