// The object classes of fields (type 10) and record fields (type 22): their
// message procedures, property getters and setters. The field class selects
// the object as the current field, does the work through the engine, lays out
// what is pending, damages what changed and releases the field. What it does
// not handle goes to the common graphic class.
//
// Values travel as the store's dispatch passes them: a value that fits in 32
// bits in the first argument (second argument 0); a text or a block as the
// address of a buffer in the first and its size in bytes in the second.
#pragma once

#include "store/dispatch.h"
#include "store/msgids.h"
#include "store/propids.h"
#include "text/hotwords.h"

// The messages and property identifiers of the text classes are the
// store's (store/msgids.h, store/propids.h); the field's own identifiers,
// the selection's, lie past that range and are named here.
enum : WORD {
  FLDPROP_SELHOTWORD = 0x5001,
  FLDPROP_SELECTION = 0x5002,    // anchor in the low word, caret in the high
  FLDPROP_SELFORMAT = 0x5003,    // the selection's 37-byte description; set: its font
  FLDPROP_SELBOUNDS = 0x5004,    // the selection's rectangle (4 words) and kind (a word)
  FLDPROP_SELHOTWORDS = 0x5005,  // the ids of the hotwords the selection overlaps (32 bits each)
  FLDPROP_SELSTART = 0x5006,     // line of the selection's start (low), offset in it (high)
  FLDPROP_SELCOLOR = 0x5008,     // the colour at the selection's start; set: the selection's colour
};

// Field types (the words of the fieldtype property).
enum : WORD {
  FLDTYPE_WORDWRAP = 1902,
  FLDTYPE_NOWRAP = 1903,
  FLDTYPE_SINGLELINE = 1904,
  FLDTYPE_SINGLESELECT = 1905,
  FLDTYPE_MULTISELECT = 1906,
};

extern "C" {
// The block of the range properties (0x4053 text of a range, 0x413A its
// colour): the range, the text put (or the buffer the text is copied to, with
// its zero), and the colour with its switch.
typedef struct tagFLDRANGEARG {
  WORD start;
  WORD count;
  char* text;
  WORD size;
  COLORREF colour;
  WORD on;
} FLDRANGEARG;

DWORD FLDMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD FLDGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD FLDSETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD RECFLDMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD RECFLDGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD RECFLDSETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
// Puts the procedures of types 10 and 22 into the store's class table.
void FLDREGISTERCLASSES(void);
// The hotword of a field under a page point (hit testing); TRUE with the target filled.
BOOL FLDHITHOTWORD(void* object, POINT pt, HOTWORDHIT* target);
// Sets the whole text of a field object (for descriptions and tools: no undo
// step is recorded); the status on failure.
BOOL FLDSETTEXTOF(CDBSTATUS* st, void* object, const char* text, WORD length);
// A property of a field that no one sees (a stand-in made for a moment):
// the class's own answer, with no undo step recorded, nothing damaged and
// nothing sent to the common class (127 for what the class does not have).
DWORD FLDUNSEENPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b, BOOL get);
// The border style a value names (a number, or a word as text), -1 for none.
LONG FLDBORDERSTYLEOF(OBJARG a, OBJARG b);
}
