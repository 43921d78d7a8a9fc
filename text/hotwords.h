// Hotwords in field text: stretches of text that act as objects of their
// own. A hotword object is a 16-byte near object (type 23 in a field, 24 in a
// record field) in the segment of the text's owner: its 32-bit object id,
// then the near offset of the field it belongs to, and at byte 15 the flag
// bits that the mouse target takes. Every run that the hotword covers names
// it; a field also keeps a list of its hotwords (6-byte entries: id, handle).
#pragma once

#include "text/field.h"

namespace ql::text {
constexpr WORD kHotwordSize = 16;
constexpr WORD kHotwordFlags = 15;
constexpr WORD kHotwordEntry = 6;
constexpr WORD kMaxHotwords = 255;
constexpr WORD kMaxRunsWithHotwords = 254;

// Flag byte of a hotword object (0 for a handle that names none).
BYTE hotwordFlags(WORD hotword);
// The hotword's id (0 for a handle that names none).
DWORD hotwordId(WORD hotword);
// Takes a hotword object out of its owner's member table and frees it.
void freeHotword(WORD hotword);
}  // namespace ql::text

extern "C" {
// What a hit on a hotword tells the mouse target.
typedef struct tagHOTWORDHIT {
  WORD kind;   // 23 field, 24 record field
  DWORD id;
  BYTE flags;  // bit 4 transparent field, bit 5 and 6 from the hotword's flag bits 0 and 1
} HOTWORDHIT;

DWORD FLDMAKEHOTWORD(WORD start, WORD count);
DWORD FLDREMOVEHOTWORDOF(WORD hotword);
// TRUE when no other run names the run's hotword; the second also frees it
// then (its text is being deleted).
BOOL FLDHOTWORDONLYINRUN(WORD run);
BOOL FLDDROPRUNHOTWORD(WORD run);
BOOL FLDISHOTWORDSTART(WORD position);
BOOL FLDISHOTWORDEND(WORD position);
BOOL FLDHOTWORDRUNS(WORD hotword, WORD* first, WORD* last);
WORD FLDHOTWORDCOUNT(void);
WORD FLDLISTHOTWORDS(BYTE* buffer, WORD count);
BOOL FLDLISTHOTWORD(WORD hotword, BOOL add);
WORD FLDHOTWORDOFID(DWORD id);
WORD FLDGETHOTWORDTEXT(WORD hotword, WORD size, char* buffer);
WORD FLDCOPYTEXT(char* buffer, WORD size, WORD from, WORD to);
BOOL FLDSETHOTWORDTEXT(WORD hotword, WORD length, const char* text);
BOOL FLDHOTWORDRECT(WORD hotword, RECT* rect);
BOOL FLDHOTWORDATPOINT(POINT pt, HOTWORDHIT* target);
// Kinds of a range: 1 no hotword, 2 mixed, 3 all in one hotword.
WORD FLDRANGEHOTWORDKIND(WORD start, WORD end);
// Of the focused field's selection: its kind (a collapsed selection: 3 when
// the caret's text joins a hotword), its hotword's id (66 unless kind 3),
// the distinct hotword ids it overlaps (into ids, up to capacity; the count),
// and removing the selection's hotword (66 when there is none).
WORD FLDSELHOTWORDKIND(void);
DWORD FLDSELECTIONHOTWORD(void);
WORD FLDSELHOTWORDIDS(DWORD* ids, WORD capacity);
DWORD FLDREMOVEHOTWORD(void);
}
