// Object message numbers and property identifiers of the graphic classes:
// the script words of the identifiers, and which procedure answers each
// identifier for each class.
#pragma once

#include <cstddef>

#include "platform/types.h"

// Object messages (0x3000-0x31FF, and 10 for destroy) that the graphic classes answer.
enum : WORD {
  GOMSG_DESTROY = 10,
  GOMSG_INIT = 0x3004,          // creation defaults of a new record
  GOMSG_ADDENTRY = 0x3008,
  GOMSG_REMOVEENTRY = 0x300A,
  GOMSG_HITHANDLES = 0x300F,
  GOMSG_MOVE = 0x3010,
  GOMSG_HANDLERECTS = 0x3015,
  GOMSG_RESIZEFIRST = 0x3018,
  GOMSG_RESIZELAST = 0x3019,
  GOMSG_RESIZECORNER = 0x301A,
  GOMSG_RESIZECORNERBY = 0x301B,
  GOMSG_SETBOUNDS = 0x3020,
  GOMSG_APPENDVERTEX = 0x3022,
  GOMSG_BOUNDSCHANGED = 0x3024,
  GOMSG_CANSELECT = 0x3026,
  GOMSG_NOTIFY212 = 0x3028,
  GOMSG_GETLAYER = 0x302B,
  GOMSG_SETLAYER = 0x302C,
  GOMSG_NEWID = 0x302D,
  GOMSG_SETVERTEX = 0x3033,
  GOMSG_MOVEVERTEX = 0x3034,
  GOMSG_VERTEXRECTS = 0x3035,
  GOMSG_HITVERTICES = 0x3036,
  GOMSG_MEMBERBOUNDS = 0x306F,
  GOMSG_DELETEVERTEX = 0x309C,
  GOMSG_INSERTVERTEX = 0x309D,
  GOMSG_DRAW = 0x30B4,
  GOMSG_OWNFORMATS = 0x30CF,    // the one object copied adds its own formats to the open clipboard
  GOMSG_POINTTEST = 0x30BA,     // TRUE when a page-unit point (first argument) lies on the object
  GOMSG_USERPROPS = 0x30B7,
  GOMSG_INRECT = 0x30BB,
  GOMSG_PASSUP = 0x30D7,
  GOMSG_PASSEDUP = 0x30D8,
  GOMSG_NOTIFY220 = 0x311B,
};

// Property identifiers the shared code works with.
enum : WORD {
  GOPROP_BOUNDS = 0x4004,
  GOPROP_DRAWDIRECT = 0x4009,
  GOPROP_FILLCOLOR = 0x400D,
  GOPROP_IDNUMBER = 0x4015,
  GOPROP_LINESTYLE = 0x401A,
  GOPROP_NAME = 0x401B,
  GOPROP_OBJECTS = 0x401D,
  GOPROP_PATTERN = 0x4021,
  GOPROP_POSITION = 0x4022,
  GOPROP_SCRIPT = 0x4023,
  GOPROP_SIZE = 0x4027,
  GOPROP_STROKECOLOR = 0x402B,
  GOPROP_TRANSPARENT = 0x4031,
  GOPROP_USERPROPERTIES = 0x4033,
  GOPROP_VERTICES = 0x4034,
  GOPROP_VISIBLE = 0x4035,
  GOPROP_BOUNDSQUIET = 0x4041,
  GOPROP_VERTEXBLOCK = 0x4042,
  GOPROP_POINTCOUNT = 0x404B,
  GOPROP_VERTEXCOUNT = 0x4050,
  GOPROP_TYPE = 0x4055,
  GOPROP_LAYER = 0x4059,
  GOPROP_LINESTYLEBITS = 0x4122,
  GOPROP_ARCPOINTS = 0x4123,
  GOPROP_LINEENDS = 0x413D,
  GOPROP_ALLOWDRAG = 0x416F,
  GOPROP_ALLOWDROP = 0x4170,
  GOPROP_DRAGIMAGE = 0x4171,
  GOPROP_RGBFILL = 0x4175,
  GOPROP_RGBSTROKE = 0x4176,
  GOPROP_LINEENDSTYLE = 0x418C,
  GOPROP_LINEENDSIZE = 0x418D,
  GOPROP_NODROPIMAGE = 0x41CF,
  GOPROP_USEWINDOWSCOLORS = 0x41E2,
};
constexpr WORD GOPROP_FIRST = 0x4000, GOPROP_LAST = 0x42FF;

namespace ql::render {

// One identifier: its script word (null when scripts cannot name it) and,
// for the unnamed ones the graphic code uses, what it stands for.
struct PropertyId {
  WORD id;
  const char* word;
  const char* label;
};
// Every identifier with a script word, and the unnamed ones of the graphic
// classes, in identifier order.
const PropertyId* propertyIds(size_t* count);
const PropertyId* propertyById(WORD id);
// The identifier of a script word, without regard to case; 0 when none.
WORD propertyByWord(const char* word);

// Who answers an identifier for a class.
enum class PropRoute {
  None,       // the class does not have it: status 127
  Class,      // the class's own getter or setter
  LineShape,  // the line-shape procedures
  Shared,     // GRAPHICGETPROP / GRAPHICSETPROP
};
PropRoute propertyRoute(WORD type, WORD id);
// True when the shared procedures (for any drawn class) know the identifier.
bool isSharedProperty(WORD id);
// The identifiers a class answers itself (not the line-shape or shared ones);
// null for a class without a list of its own.
const WORD* classOwnProperties(WORD type, size_t* count);

}  // namespace ql::render
