// Object message numbers: one name for each number the store's and the
// graphic classes answer or send (0x3000 to 0x31FF, and the small numbers
// every class shares). Most numbers ask the same of every class that answers
// them (0x3005 finds an entry in a page list chunk and a page in a book); the
// comment gives the arguments where a class reads them. The text classes
// (text/fieldclass.h) use these names too. Two numbers ask one thing of
// one receiver and another of another: each has a name per meaning, and the
// comment says who reads it so (0x3065 book and field, 0x311B field and the
// others).
#pragma once

#include "platform/types.h"

enum : WORD {
  GOMSG_DESTROY = 10,  // the object is being freed
  GOMSG_TYPE = 13,     // the class's type number

  GOMSG_INSERTPAGE = 0x3003,   // a new page (book: position, background id) or one more page using a background
  GOMSG_INIT = 0x3004,         // creation defaults of a new record
  GOMSG_FINDPAGE = 0x3005,     // book: kind and value; page list chunk: mode and key
  GOMSG_INSERTENTRY = 0x3006,  // page list chunk: position, far layer record
  GOMSG_ADDENTRY = 0x3008,     // a position, b object offset (layer list); a type and word (member maker)
  GOMSG_ADDMEMBER = 0x3009,    // book: type and word, passed to its data object as GOMSG_ADDENTRY
  GOMSG_REMOVEENTRY = 0x300A,  // a object offset
  GOMSG_COUNTBYTYPE = 0x300B,  // a: -1 all, 0 all but controls, else a type
  GOMSG_OBJECTCOUNT = 0x300C,
  GOMSG_FINDOBJECT = 0x300D,  // a mode (0 position, 1 id number, 2 name), b key; member table: a member id
  GOMSG_ORDERTEST = 0x300E,   // a offset A, b offset B
  GOMSG_HITHANDLES = 0x300F,
  GOMSG_MOVE = 0x3010,
  GOMSG_REORDER = 0x3011,     // a reference offset (low) and object offset (high), b kind
  GOMSG_BINDGDI = 0x3012,     // the object takes its GDI resources (a flags: 2 take, 4 forget a copy's stale ones)
  GOMSG_RELEASEGDI = 0x3014,  // the object lets its GDI resources go
  GOMSG_HANDLERECTS = 0x3015,
  GOMSG_LAYERNUMBER = 0x3016,  // the layer's number in its book
  GOMSG_POSITIONOF = 0x3017,   // book: kind and object id; chunk: object id
  GOMSG_RESIZEFIRST = 0x3018,
  GOMSG_RESIZELAST = 0x3019,
  GOMSG_RESIZECORNER = 0x301A,
  GOMSG_RESIZECORNERBY = 0x301B,
  GOMSG_SETBOUNDS = 0x3020,
  GOMSG_APPENDVERTEX = 0x3022,
  GOMSG_BOUNDSCHANGED = 0x3024,
  GOMSG_FOCUS = 0x3025,  // the object gains or loses the focus
  GOMSG_MOUSEDOWN = 0x3026,  // a press at the point a (keys b); answers whether it is taken (can be selected)
  GOMSG_MOUSEMOVE = 0x3027,  // the pointer moves to a while pressed
  GOMSG_MOUSEUP = 0x3028,    // the release at the point a (a click; the tracking sends it to a clicked page too)
  GOMSG_CHAR = 0x3029,       // a typed character
  GOMSG_KEY = 0x302A,        // a key
  GOMSG_GETLAYER = 0x302B,  // the object's place in its layer's order (layer list: a object offset)
  GOMSG_SETLAYER = 0x302C,  // a object offset, b position
  GOMSG_NEWID = 0x302D,     // the next object id of a layer
  GOMSG_GROUP = 0x302E,     // a selection (count word, offsets), b client state or 0
  GOMSG_UNGROUP = 0x302F,   // a selection, b client state
  GOMSG_REMOVEAT = 0x3030,  // page list chunk: removes the entry at a position
  GOMSG_SETVERTEX = 0x3033,
  GOMSG_MOVEVERTEX = 0x3034,
  GOMSG_VERTEXRECTS = 0x3035,
  GOMSG_HITVERTICES = 0x3036,
  GOMSG_CUT = 0x303A,  // the clipboard commands of text: cut, copy, clear, paste
  GOMSG_COPY = 0x303B,
  GOMSG_CLEAR = 0x303C,
  GOMSG_PASTE = 0x303D,
  GOMSG_TEXTQUERY = 0x303F,     // fields: a text query that changes nothing shown
  GOMSG_PRINTLAYOUT = 0x3040,   // fields: prepare printing
  GOMSG_PRINTRESTORE = 0x3041,  // fields: end printing
  GOMSG_PRINTTEXT = 0x3042,     // fields: draw text for printing
  GOMSG_IDOF = 0x3043,          // a mode (0 position, 2 name), b key
  GOMSG_SNAPSHOT = 0x3045,
  GOMSG_RESTOREORDER = 0x3046,   // a snapshot handle, b client state
  GOMSG_STILLDOWN = 0x3047,      // a tick while the press lasts
  GOMSG_MOVEPAGE = 0x3048,       // old position, new position
  GOMSG_DOUBLECLICK = 0x3049,    // a double click at the point a
  GOMSG_OBJECTATPOINT = 0x304A,  // a word, a far record
  GOMSG_SEARCHTEXT = 0x304D,     // fields: a text search step
  GOMSG_DELETEPAGE = 0x304F,     // two words, far deletion record
  GOMSG_REPLACETEXT = 0x3052,    // fields: a replacing search step
  GOMSG_TEXTMARK1 = 0x3055,      // fields: special marks in text
  GOMSG_TEXTMARK2 = 0x3056,
  GOMSG_TEXTMARK3 = 0x3057,
  GOMSG_TEXTMARK4 = 0x3058,
  GOMSG_TEXTUNDODISCARD = 0x3059,  // fields: a text undo entry is discarded
  GOMSG_TEXTUNDOSTEP = 0x305A,     // a field undoes (0) or redoes (1) the text engine's newest step
  GOMSG_RECORDFIELDCOUNT = 0x305E,
  GOMSG_RECORDFIELDAT = 0x305F,   // a index from 0
  GOMSG_ENTRYRECORD = 0x3060,     // page list chunk: set flag and position, far 13-byte record
  GOMSG_PERMUTEPAGES = 0x3061,    // count, permutation handle, positions handle
  GOMSG_INSERTREADPAGE = 0x3065,  // book: far insertion record, reader
  GOMSG_INSERTMARK = 0x3065,      // fields: a special mark (a: 1-3) at the caret
  GOMSG_VISIT = 0x306A,           // a: the visit procedure; see each class
  GOMSG_MERGEBOOK = 0x306C,       // the other book object, the merge record
  GOMSG_LISTTYPED = 0x306D,       // a wanted type (low) and capacity (high), b LAYERTYPEDENTRY array
  GOMSG_REMOVECHUNK = 0x306E,     // fields: a start (low) and count (high) of chunks, b their kind
  GOMSG_MEMBERBOUNDS = 0x306F,
  GOMSG_VIEWERICON = 0x3072,    // a new icon handle for a viewer's frame (a book forwards it to its main viewer)
  GOMSG_TOGROUP = 0x3073,       // to a target of new objects: a offset, b id number
  GOMSG_LEAVEGROUP = 0x3074,    // to a group: a member offset
  GOMSG_VISITMEMBERS = 0x3086,  // book: a far procedure called for each member of its data object
  GOMSG_NEXTCOUNTER = 0x3094,   // book: adds 1 to its counter and answers it
  GOMSG_SETNEXTID = 0x3097,     // a the counter (book: flag and value)
  GOMSG_GROUPLISTED = 0x3098,   // count, far array of 32-bit ids
  GOMSG_DELETEVERTEX = 0x309C,
  GOMSG_INSERTVERTEX = 0x309D,
  GOMSG_RESADDENTRY = 0x309E,  // resource objects from here to GOMSG_RESCHANGES
  GOMSG_RESDELETEENTRY = 0x309F,
  GOMSG_RESFIND = 0x30A0,
  GOMSG_RESADDUSE = 0x30A1,
  GOMSG_RESDROPUSE = 0x30A2,
  GOMSG_RESCOPYDATA = 0x30A3,
  GOMSG_RESFINDDATA = 0x30A5,
  GOMSG_RESDATAOF = 0x30A6,
  GOMSG_RESSETNAME = 0x30A7,
  GOMSG_RESGETNAME = 0x30A8,
  GOMSG_DRAW = 0x30B4,
  GOMSG_RESREPLACE = 0x30B6,
  GOMSG_USERPROPS = 0x30B7,
  GOMSG_BEGINDRAG = 0x30B8,  // the object starts a drag of its own (drag mode 4, combo boxes)
  GOMSG_POINTTEST = 0x30BA,  // TRUE when a page-unit point (first argument) lies on the object
  GOMSG_INRECT = 0x30BB,
  GOMSG_REORDERBYID = 0x30BC,  // a kind, b id number
  GOMSG_OWNFORMATS = 0x30CF,   // the one object copied adds its own formats to the open clipboard
  GOMSG_RESADDSEG = 0x30D4,
  GOMSG_RESSEGUP = 0x30D5,
  GOMSG_RESSEGDOWN = 0x30D6,
  GOMSG_PASSUP = 0x30D7,
  GOMSG_PASSEDUP = 0x30D8,
  GOMSG_NOTIFY220 = 0x311B,       // all but fields: the object's mnemonic (notification 80, code 220)
  GOMSG_INSERTPICTURE = 0x311B,   // fields: a picture (a reference) at a text position (b; negative: the selection)
  GOMSG_RESUSECOUNT = 0x311C,
  GOMSG_NAVIGABLEPAGE = 0x3123,   // position, fallback position, kind
  GOMSG_SETSKIPNAV = 0x3124,      // idnumber, flag
  GOMSG_VIEWERSETTINGS = 0x3127,  // a: the settings block to fill
  GOMSG_VIEWERDEFAULTS = 0x3128,  // the record goes back to its creation defaults
  GOMSG_BROADCAST = 0x312E,       // every object: a resource change (a: kind, number) passed on
  GOMSG_RESCHANGES = 0x3136,
};
