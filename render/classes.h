// The class rows of every object type: flag words, record size and the
// places of the class-specific fields that shared code works on, and the
// procedures through which messages and properties reach each graphic class.
// The rows go into the object store's class table when the library loads.
#pragma once

#include "platform/types.h"
#include "store/dispatch.h"

// Places of the flag words in OBJCLASS::flags (flag i is the word at byte
// 18 + 2i of the 60-byte class record).
enum : int {
  CLS_FPAGE = 0,          // 18: the page (5)
  CLS_FBACKGROUND = 1,    // 20: the background (4)
  CLS_FGROUP = 2,         // 22: members are drawn, damaged and listed instead of the group
  CLS_FCONTROL = 3,       // 24: buttons, fields, record fields, combo boxes
  CLS_FTEXT = 4,          // 26: fields, record fields, combo boxes
  CLS_FRECORDFIELD = 5,   // 28
  CLS_FLINESHAPE = 6,     // 30: line, arc, angled line, curve
  CLS_FGRAPHIC = 9,       // 36: changes damage the screen
  CLS_FLAG38 = 10,        // 38, 40, 42: kept per type for readers outside the drawing code
  CLS_FLAG40 = 11,
  CLS_FLAG42 = 12,
  CLS_FOLE = 15,          // 48
};
// Places of the field offsets in OBJCLASS::fieldOffsets (byte 52 + i).
enum : int {
  CLS_LINESTYLE = 0, CLS_PENSLOT = 1, CLS_PATTERN = 2, CLS_BRUSHSLOT = 3,
  CLS_VERTEXCOUNT = 4, CLS_VERTEXARRAY = 5, CLS_REFRECT = 6,
};
constexpr WORD GRAPHIC_MAXTYPE = 42;
constexpr int OBJCLASS_RECORD = 60;    // bytes of one class record
constexpr int OBJCLASS_TABLEBASE = 152; // row t lies at 152 + 60 × t of the table area

// One row as this library fills it.
struct GRAPHICCLASSROW {
  WORD type;
  const char* kind;       // "Rectangle", "store list", ...; null for an empty row
  const char* msgProc;    // names of the row's procedures, for listings
  const char* getProc;
  const char* setProc;
  WORD flags;             // bit i = flag word i (CLS_ values)
  WORD size;              // record size in bytes, 0 where the class allocates its own
  BYTE lineStyle, penSlot, pattern, brushSlot, vertexCount, vertexArray, refRect;
  bool graphicProcs;      // the procedures are this library's (false: another part fills them)
};

namespace ql::render {
// The row of a type (1-42); null for 0 and above 42. Empty rows have kind null.
const GRAPHICCLASSROW* graphicClassRow(WORD type);
// The row as the store's dispatch record: flags, size, offsets and, for the
// classes of this library, the procedures.
OBJCLASS toObjClass(const GRAPHICCLASSROW& row);
// The 60 bytes of the class record of a type, as laid out in the table
// (procedure slots are written 0: addresses belong to no stored image).
void classRecordImage(const GRAPHICCLASSROW& row, BYTE out[OBJCLASS_RECORD]);

class GraphicObjectView;
// A class's own getter (`get`) or setter for the identifiers of its own list.
using ClassPropertyProc = DWORD (*)(CDBSTATUS* st, GraphicObjectView& v, WORD number, OBJARG a, OBJARG b, bool get);
// The getter or setter of a drawn class: identifiers of the class's own list
// go to `own` (none: status 127), the rest along the routing table to the
// line-shape or shared procedures; status 6 when `object` is no drawn
// object, 127 for an identifier the class does not have.
DWORD routeClassProperty(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b, bool get,
                         ClassPropertyProc own);
}  // namespace ql::render

extern "C" {
// Fills the store's class table with the rows of this library: every row's
// flags, size and offsets; the procedures of the graphic classes; for types
// whose procedures belong to other parts of the library, the procedures
// already set are kept. Runs when the library loads; safe to call again.
void GRAPHICREGISTERCLASSES(void);

// Class procedures (OBJCLASSPROC form). A class answers what it knows and
// passes the rest on: line-like classes to LINESHAPE*, then every shape class
// to the shared GRAPHIC* procedures.
DWORD GRAPHICMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD GRAPHICGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD GRAPHICSETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD LINESHAPEMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD LINESHAPEGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD LINESHAPESETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD RECTMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD ELLIPSEMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD ROUNDRECTMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD LINEMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD LINEGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD LINESETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD POLYMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD POLYSETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD ARCMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD ARCGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD ARCSETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD ANGLEDLINEMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD ANGLEDLINEGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD ANGLEDLINESETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD CURVEMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD CURVEGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD CURVESETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD PICTUREMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD PICTURESETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD NULLCLASSPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
}
