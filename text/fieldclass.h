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
#include "text/hotwords.h"

// Messages of the text classes.
enum : WORD {
  FLDMSG_DESTROY = 10,
  FLDMSG_INIT = 0x3004,
  FLDMSG_MOVE = 0x3010,
  FLDMSG_COPYPROPS = 0x3012,
  FLDMSG_DUPLICATEFIXUP = 0x3014,
  FLDMSG_SETBOUNDS = 0x3020,
  FLDMSG_FOCUS = 0x3025,
  FLDMSG_MOUSEDOWN = 0x3026,
  FLDMSG_MOUSEMOVE = 0x3027,
  FLDMSG_MOUSEUP = 0x3028,
  FLDMSG_DOUBLECLICK = 0x3049,
  FLDMSG_PRINTPREPARE = 0x3040,
  FLDMSG_PRINTEND = 0x3041,
  FLDMSG_PRINTTEXT = 0x3042,
  FLDMSG_STILLDOWN = 0x3047,
  FLDMSG_ENUMHOTWORDS = 0x306A,
  FLDMSG_REMOVECHUNK = 0x306E,
  FLDMSG_DRAW = 0x30B4,
  FLDMSG_SCROLL = 0x312E,
};

// Property identifiers of the text classes.
enum : WORD {
  FLDPROP_ACTIVATED = 0x4000,
  FLDPROP_BASELINES = 0x4002,
  FLDPROP_BORDERSTYLE = 0x4003,
  FLDPROP_BOUNDS = 0x4004,
  FLDPROP_DRAWTEXTDIRECT = 0x400A,
  FLDPROP_FIELDTYPE = 0x400C,
  FLDPROP_FONTFACE = 0x400E,
  FLDPROP_FONTSIZE = 0x400F,
  FLDPROP_FONTSTYLE = 0x4010,
  FLDPROP_INDENTS = 0x4017,
  FLDPROP_OBJECTS = 0x401D,
  FLDPROP_POSITION = 0x4022,
  FLDPROP_SCROLL = 0x4024,
  FLDPROP_SELECTEDLINES = 0x4025,
  FLDPROP_SINGLELINE = 0x4026,
  FLDPROP_SIZE = 0x4027,
  FLDPROP_SPACING = 0x4028,
  FLDPROP_TABSPACING = 0x402C,
  FLDPROP_TABTYPE = 0x402D,
  FLDPROP_TEXT = 0x402E,
  FLDPROP_TEXTALIGNMENT = 0x402F,
  FLDPROP_TEXTOVERFLOW = 0x4030,
  FLDPROP_VISIBLE = 0x4035,
  FLDPROP_BOUNDSQUIET = 0x4041,
  FLDPROP_FIRSTINDENT = 0x4045,
  FLDPROP_LEFTINDENT = 0x404A,
  FLDPROP_STYLEDESC = 0x4047,
  FLDPROP_ONBAR = 0x4049,
  FLDPROP_TEXTLENGTH = 0x404D,
  FLDPROP_RIGHTINDENT = 0x4052,
  FLDPROP_RICHTEXT = 0x4069,   // the text as an RTF document (text/rtf.h)
  FLDPROP_BORDERSTYLE2 = 0x406A,
  FLDPROP_ENABLED = 0x4096,
  FLDPROP_BORDERNUMBER = 0x40CD,
  FLDPROP_SIDEWAYS = 0x40EC,
  FLDPROP_MAKEHOTWORD = 0x4121,
  FLDPROP_RANGETEXT = 0x4053,
  FLDPROP_RANGECOLOR = 0x413A,
  FLDPROP_WINCOLORS = 0x41E2,
  FLDPROP_HOTWORDRECT = 0x41E3,
  FLDPROP_GRAPHIC = 0x41FA,    // a picture in the text: an FLDPICTUREARG block (text/textpic.h)
  FLDPROP_SELHOTWORD = 0x5001,
  FLDPROP_SELECTION = 0x5002,  // anchor in the low word, caret in the high
  FLDPROP_SELSTART = 0x5006,   // line of the selection's start (low), offset in it (high)
  FLDPROP_PARAFORMAT = 0x404E, // the paragraph format block (text/paraformat.h)
  FLDPROP_TEXTUNDERFLOW = 0x41F8,  // characters above the first visible line
  FLDPROP_SELFORMAT = 0x5003,  // the selection's 37-byte description; set: its font
  FLDPROP_SELBOUNDS = 0x5004,  // the selection's rectangle (4 words) and kind (a word)
  FLDPROP_SELHOTWORDS = 0x5005,  // the ids of the hotwords the selection overlaps (32 bits each)
  FLDPROP_SELCOLOR = 0x5008,   // the colour at the selection's start; set: the selection's colour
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
