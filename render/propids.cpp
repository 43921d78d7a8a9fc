// The identifier table and the routing of identifiers to procedures.
#include "render/propids.h"

#include <algorithm>
#include <iterator>

#include "platform/cp1252.h"

namespace ql::render {
namespace {

constexpr PropertyId kIds[] = {
    {0x4000, "activated", nullptr},
    {0x4001, "backgroundcount", nullptr},
    {0x4002, "baselines", nullptr},
    {0x4003, "borderstyle", nullptr},
    {0x4004, "bounds", nullptr},
    {0x4005, "caption", nullptr},
    {0x4006, "captionshown", nullptr},
    {0x4007, "checked", nullptr},
    {0x4008, "customcolors", nullptr},
    {0x4009, "drawdirect", nullptr},
    {0x400A, "drawtextdirect", nullptr},
    {0x400B, "excludetab", nullptr},
    {0x400C, "fieldtype", nullptr},
    {0x400D, "fillcolor", nullptr},
    {0x400E, "fontface", nullptr},
    {0x400F, "fontsize", nullptr},
    {0x4010, "fontstyle", nullptr},
    {0x4011, "footer", nullptr},
    {0x4012, "header", nullptr},
    {0x4013, "highlight", nullptr},
    {0x4014, "icon", nullptr},
    {0x4015, "idnumber", nullptr},
    {0x4016, "imageinvalid", nullptr},
    {0x4017, "indents", nullptr},
    {0x4018, "invert", nullptr},
    {0x401A, "linestyle", nullptr},
    {0x401B, nullptr, "name"},
    {0x401C, "object", nullptr},
    {0x401D, "objects", nullptr},
    {0x401E, "pagecount", nullptr},
    {0x401F, "pagenumber", nullptr},
    {0x4020, "parent", nullptr},
    {0x4021, "pattern", nullptr},
    {0x4022, nullptr, "position"},
    {0x4023, nullptr, "script"},
    {0x4024, "scroll", nullptr},
    {0x4025, "selectedtextlines", nullptr},
    {0x4026, "singleline", nullptr},
    {0x4027, "size", nullptr},
    {0x4028, "spacing", nullptr},
    {0x4029, "storedimages", nullptr},
    {0x402A, "storeimage", nullptr},
    {0x402B, "strokecolor", nullptr},
    {0x402C, "tabspacing", nullptr},
    {0x402D, "tabtype", nullptr},
    {0x402F, "textalignment", nullptr},
    {0x4030, "textoverflow", nullptr},
    {0x4031, "transparent", nullptr},
    {0x4032, "uniquename", nullptr},
    {0x4033, "userproperties", nullptr},
    {0x4034, "vertices", nullptr},
    {0x4035, "visible", nullptr},
    {0x4041, nullptr, "bounds without owner notice"},
    {0x4042, nullptr, "vertex block"},
    {0x4046, "focus", nullptr},
    {0x404B, nullptr, "point count"},
    {0x4050, nullptr, "vertex count"},
    {0x4055, nullptr, "type number"},
    {0x4057, nullptr, "user property value"},
    {0x4058, nullptr, "user property names"},
    {0x4059, "layer", nullptr},
    {0x4067, nullptr, "user property value"},
    {0x4068, "objectcount", nullptr},
    {0x4069, "richtext", nullptr},
    {0x4077, "hotwordstyle", nullptr},
    {0x407F, "editable", nullptr},
    {0x4095, "hotwordcolor", nullptr},
    {0x4096, "enabled", nullptr},
    {0x4097, "normalgraphic", nullptr},
    {0x4098, "invertgraphic", nullptr},
    {0x4099, "disabledgraphic", nullptr},
    {0x409A, "stretchgraphic", nullptr},
    {0x409B, "checkedgraphic", nullptr},
    {0x409C, "captionPosition", nullptr},
    {0x409D, nullptr, "button graphics record"},
    {0x40D7, "currentpage", nullptr},
    {0x40D8, "windowhandle", nullptr},
    {0x40D9, "defaultpage", nullptr},
    {0x40DB, "tile", nullptr},
    {0x40DC, "autoshow", nullptr},
    {0x40DD, "hideondeactivate", nullptr},
    {0x40DE, "parenthandle", nullptr},
    {0x40DF, "maximumsize", nullptr},
    {0x40E0, "minimumsize", nullptr},
    {0x40E1, "style", nullptr},
    {0x40E2, "state", nullptr},
    {0x40E3, "type", nullptr},
    {0x40E4, "defaulttype", nullptr},
    {0x40E5, "windows", nullptr},
    {0x40E6, "matcolor", nullptr},
    {0x411D, "tracksize", nullptr},
    {0x4122, nullptr, "line style bits / arc direction"},
    {0x4123, nullptr, "arc end points"},
    {0x4124, "clienthandle", nullptr},
    {0x4127, "isopen", nullptr},
    {0x4128, "updatetype", nullptr},
    {0x4129, "uptodate", nullptr},
    {0x412A, "reference", nullptr},
    {0x4130, "defaultclientsize", nullptr},
    {0x4132, "revertfocus", nullptr},
    {0x4133, "saveonclose", nullptr},
    {0x4135, "alwaysontop", nullptr},
    {0x413B, "alwaysreader", nullptr},
    {0x413D, nullptr, "line ends"},
    {0x413E, "percentFreeSpace", nullptr},
    {0x4167, "palette", nullptr},
    {0x416A, "selectedItem", nullptr},
    {0x416B, "scrollable", nullptr},
    {0x416C, "sortitems", nullptr},
    {0x416D, "dropdownitems", nullptr},
    {0x416E, "linecount", nullptr},
    {0x416F, "defaultAllowDrag", nullptr},
    {0x4170, "defaultAllowDrop", nullptr},
    {0x4171, "dragImage", nullptr},
    {0x4172, nullptr, "unanswered"},
    {0x4173, nullptr, "unanswered"},
    {0x4174, nullptr, "unanswered"},
    {0x4175, "rgbFill", nullptr},
    {0x4176, "rgbStroke", nullptr},
    {0x4177, "notifybeforemessages", nullptr},
    {0x4178, "notifyobjects", nullptr},
    {0x418C, "lineEndStyle", nullptr},
    {0x418D, "lineEndSize", nullptr},
    {0x418E, "notifyaftermessages", nullptr},
    {0x419F, "centerclient", nullptr},
    {0x41A0, "defaultposition", nullptr},
    {0x41A2, "defaultstate", nullptr},
    {0x41A3, "autosize", nullptr},
    {0x41A4, "autoradiobuttons", nullptr},
    {0x41AE, "selection", nullptr},
    {0x41B2, "solidcolorsenabled", nullptr},
    {0x41C7, "skipnavigation", nullptr},
    {0x41C8, "clientsize", nullptr},
    {0x41C9, "onbackground", nullptr},
    {0x41CF, "noDropImage", nullptr},
    {0x41E1, "action", nullptr},
    {0x41E2, "useWindowsColors", nullptr},
    {0x41E4, "textoffset", nullptr},
    {0x41E5, "autoClose", nullptr},
    {0x41EB, "resourceInfo", nullptr},
    {0x41EC, "keepmenubar", nullptr},
    {0x41F8, "textunderflow", nullptr},
    {0x41F9, "imagebuffers", nullptr},
    {0x41FA, "graphic", nullptr},
    {0x41FB, "authorstatusbar", nullptr},
    {0x41FC, "readerstatusbar", nullptr},
    {0x41FD, "captionbar", nullptr},
    {0x41FE, "shownby", nullptr},
    {0x41FF, "magnification", nullptr},
    {0x4200, "mouseposition", nullptr},
    {0x4201, "rulers", nullptr},
    {0x4202, "selectedtext", nullptr},
    {0x4203, "selectedtextstate", nullptr},
    {0x4204, "lockscreen", nullptr},
    {0x4206, "selectedhotwords", nullptr},
    {0x4208, "tileorder", nullptr},
    {0x4209, "pagescroll", nullptr},
    {0x4211, "parentwindow", nullptr},
    {0x4214, "wordWrapUnits", nullptr},
    {0x4215, "tilewrap", nullptr},};

constexpr WORD kShared[] = {0x4004, 0x4009, 0x400D, 0x4015, 0x401A, 0x401B, 0x401D, 0x4021, 0x4022,
                            0x4023, 0x4027, 0x402B, 0x4031, 0x4033, 0x4034, 0x4035, 0x4041, 0x4042,
                            0x404B, 0x4050, 0x4055, 0x4057, 0x4058, 0x4059, 0x4067, 0x416F, 0x4170,
                            0x4171, 0x4175, 0x4176, 0x4177, 0x418E, 0x41CF, 0x41E2};
constexpr WORD kLineShape[] = {0x4034, 0x4042, 0x413D, 0x418C, 0x418D};
constexpr WORD kLine[] = {0x4122};
constexpr WORD kArc[] = {0x4122, 0x4123, 0x413D, 0x418C, 0x418D};
constexpr WORD kPie[] = {0x4122, 0x4123};
constexpr WORD kPolygon[] = {0x4034, 0x4050};
constexpr WORD kPicture[] = {0x4003, 0x4041, 0x40CA, 0x40CD, 0x4138, 0x420B};
constexpr WORD kButton[] = {0x4003, 0x4004, 0x4005, 0x4007, 0x400B, 0x400E, 0x400F, 0x4010, 0x4013, 0x4018, 0x402E,
                            0x4022, 0x4030, 0x4035, 0x4041, 0x4047, 0x404C, 0x405A, 0x4096, 0x4097, 0x4098,
                            0x4099, 0x409A, 0x409B, 0x409C, 0x409D, 0x40CD, 0x41B3, 0x41B4, 0x41E2, 0x41F8};
constexpr WORD kCombo[] = {0x4000, 0x4002, 0x4003, 0x4004, 0x400A, 0x400B, 0x400C, 0x400E, 0x400F, 0x4010, 0x4017,
                           0x401D, 0x4022, 0x4024, 0x4025, 0x4026, 0x4027, 0x4028, 0x402B, 0x402C, 0x402D,
                           0x402E, 0x402F, 0x4034, 0x403D, 0x403F, 0x4041, 0x4045, 0x4047, 0x4049, 0x404A,
                           0x404E, 0x4052, 0x4053, 0x4069, 0x407F, 0x4096, 0x40EC, 0x4121, 0x413A, 0x416A,
                           0x416B, 0x416C, 0x416D, 0x416E, 0x41FA};
constexpr WORD kGroup[] = {0x4003, 0x4004, 0x4009, 0x400E, 0x4010, 0x401B, 0x401D, 0x4022, 0x4023, 0x4027,
                           0x4031, 0x4035, 0x4041, 0x4047, 0x4057, 0x4059, 0x416F, 0x4170, 0x4171, 0x4174,
                           0x4176, 0x41A4, 0x41CF, 0x420C};
constexpr WORD kHotword[] = {0x4004, 0x4013, 0x4015, 0x4018, 0x401B, 0x4023, 0x402E, 0x4033, 0x403C, 0x403D,
                             0x403F, 0x4040, 0x404C, 0x404D, 0x4053, 0x4055, 0x4057, 0x4058, 0x4067, 0x4077,
                             0x413A, 0x416E, 0x416F, 0x4171, 0x4177, 0x418E, 0x41CF, 0x41E3, 0x41E4, 0x41FA};
constexpr WORD kViewer[] = {0x4003, 0x4005, 0x4014, 0x4015, 0x401B, 0x4023, 0x4033, 0x403A, 0x4055, 0x4057,
                            0x4058, 0x405A, 0x4067, 0x40D9, 0x40DB, 0x40DC, 0x40DD, 0x40DF, 0x40E0, 0x40E1,
                            0x40E4, 0x40E6, 0x4130, 0x4131, 0x4132, 0x4135, 0x413B, 0x4165, 0x4166, 0x4168,
                            0x419F, 0x41A0, 0x41A1, 0x41A2, 0x41A3, 0x41E2, 0x41E5, 0x41F9, 0x41FB, 0x41FC,
                            0x41FD};
constexpr WORD kNumList[] = {0x403A, 0x4055};
constexpr WORD kOle[] = {0x4128, 0x4129, 0x412A, 0x41CB, 0x41D0, 0x41E1};

template <size_t N>
bool in(const WORD (&set)[N], WORD id) {
  return std::find(std::begin(set), std::end(set), id) != std::end(set);
}

struct Own {
  const WORD* ids;
  size_t n;
};
template <size_t N>
constexpr Own own(const WORD (&set)[N]) {
  return {set, N};
}

Own ownOf(WORD type) {
  switch (type) {
    case 9: return own(kButton);
    case 11: return own(kGroup);
    case 14: return own(kLine);
    case 15:
    case 16: return own(kPolygon);
    case 17: return own(kArc);
    case 18: return own(kPie);
    case 21:
    case 25: return own(kPicture);
    case 23:
    case 24: return own(kHotword);
    case 36: return own(kCombo);
    case 37: return own(kNumList);
    case 38: return own(kViewer);
    case 39: return own(kOle);
    default: return {nullptr, 0};
  }
}

// Classes that stand on the shared procedures (the drawn kinds); the viewer
// and the numbered list are not drawn and answer only their own lists.
bool drawn(WORD type) {
  return (type >= 8 && type <= 25 && type != 10 && type != 22 && type != 23 && type != 24) || type == 36 ||
         type == 39;
}
bool lineShape(WORD type) { return type == 14 || type == 17 || type == 19 || type == 20; }

}  // namespace

const PropertyId* propertyIds(size_t* count) {
  *count = std::size(kIds);
  return kIds;
}

const PropertyId* propertyById(WORD id) {
  auto it = std::lower_bound(std::begin(kIds), std::end(kIds), id,
                             [](const PropertyId& p, WORD v) { return p.id < v; });
  return it != std::end(kIds) && it->id == id ? it : nullptr;
}

WORD propertyByWord(const char* word) {
  if (!word) return 0;
  for (const PropertyId& p : kIds) {
    if (!p.word) continue;
    if (ql::platform::cp1252::equalNoCase(p.word, word)) return p.id;
  }
  return 0;
}

bool isSharedProperty(WORD id) { return in(kShared, id); }

const WORD* classOwnProperties(WORD type, size_t* count) {
  Own o = ownOf(type);
  *count = o.n;
  return o.ids;
}

PropRoute propertyRoute(WORD type, WORD id) {
  Own o = ownOf(type);
  if (o.ids && std::find(o.ids, o.ids + o.n, id) != o.ids + o.n) return PropRoute::Class;
  // A pie shares the arc's procedures but not its line ends.
  if (type == 18 && (id == 0x413D || id == 0x418C || id == 0x418D)) return PropRoute::None;
  if (lineShape(type) && in(kLineShape, id)) return PropRoute::LineShape;
  if (drawn(type) && in(kShared, id)) return PropRoute::Shared;
  return PropRoute::None;
}

}  // namespace ql::render
