// The identifier table and the routing of identifiers to procedures. The
// identifiers are the GOPROP_ names of store/propids.h.
#include "render/propids.h"

#include <algorithm>
#include <iterator>

#include "platform/cp1252.h"

namespace ql::render {
namespace {

// Each identifier with its script word (or, for one without, what it is),
// in identifier order: the words are defined here.
constexpr PropertyId kIds[] = {
    {GOPROP_ACTIVATED, "activated", nullptr},
    {GOPROP_BACKGROUNDCOUNT, "backgroundcount", nullptr},
    {GOPROP_BASELINES, "baselines", nullptr},
    {GOPROP_BORDERSTYLE, "borderstyle", nullptr},
    {GOPROP_BOUNDS, "bounds", nullptr},
    {GOPROP_CAPTION, "caption", nullptr},
    {GOPROP_CAPTIONSHOWN, "captionshown", nullptr},
    {GOPROP_CHECKED, "checked", nullptr},
    {GOPROP_CUSTOMCOLORS, "customcolors", nullptr},
    {GOPROP_DRAWDIRECT, "drawdirect", nullptr},
    {GOPROP_DRAWTEXTDIRECT, "drawtextdirect", nullptr},
    {GOPROP_EXCLUDETAB, "excludetab", nullptr},
    {GOPROP_FIELDTYPE, "fieldtype", nullptr},
    {GOPROP_FILLCOLOR, "fillcolor", nullptr},
    {GOPROP_FONTFACE, "fontface", nullptr},
    {GOPROP_FONTSIZE, "fontsize", nullptr},
    {GOPROP_FONTSTYLE, "fontstyle", nullptr},
    {GOPROP_FOOTER, "footer", nullptr},
    {GOPROP_HEADER, "header", nullptr},
    {GOPROP_HIGHLIGHT, "highlight", nullptr},
    {GOPROP_ICON, "icon", nullptr},
    {GOPROP_IDNUMBER, "idnumber", nullptr},
    {GOPROP_IMAGEINVALID, "imageinvalid", nullptr},
    {GOPROP_INDENTS, "indents", nullptr},
    {GOPROP_INVERT, "invert", nullptr},
    {GOPROP_LINESTYLE, "linestyle", nullptr},
    {GOPROP_NAME, nullptr, "name"},
    {GOPROP_OBJECT, "object", nullptr},
    {GOPROP_OBJECTS, "objects", nullptr},
    {GOPROP_PAGECOUNT, "pagecount", nullptr},
    {GOPROP_PAGENUMBER, "pagenumber", nullptr},
    {GOPROP_PARENT, "parent", nullptr},
    {GOPROP_PATTERN, "pattern", nullptr},
    {GOPROP_POSITION, nullptr, "position"},
    {GOPROP_SCRIPT, nullptr, "script"},
    {GOPROP_SCROLL, "scroll", nullptr},
    {GOPROP_SELECTEDTEXTLINES, "selectedtextlines", nullptr},
    {GOPROP_SINGLELINE, "singleline", nullptr},
    {GOPROP_SIZE, "size", nullptr},
    {GOPROP_SPACING, "spacing", nullptr},
    {GOPROP_STOREDIMAGES, "storedimages", nullptr},
    {GOPROP_STOREIMAGE, "storeimage", nullptr},
    {GOPROP_STROKECOLOR, "strokecolor", nullptr},
    {GOPROP_TABSPACING, "tabspacing", nullptr},
    {GOPROP_TABTYPE, "tabtype", nullptr},
    {GOPROP_TEXTALIGNMENT, "textalignment", nullptr},
    {GOPROP_TEXTOVERFLOW, "textoverflow", nullptr},
    {GOPROP_TRANSPARENT, "transparent", nullptr},
    {GOPROP_UNIQUENAME, "uniquename", nullptr},
    {GOPROP_USERPROPERTIES, "userproperties", nullptr},
    {GOPROP_VERTICES, "vertices", nullptr},
    {GOPROP_VISIBLE, "visible", nullptr},
    {GOPROP_BOUNDSQUIET, nullptr, "bounds without owner notice"},
    {GOPROP_VERTEXBLOCK, nullptr, "vertex block"},
    {GOPROP_FOCUS, "focus", nullptr},
    {GOPROP_POINTCOUNT, nullptr, "point count"},
    {GOPROP_VERTEXCOUNT, nullptr, "vertex count"},
    {GOPROP_TYPE, nullptr, "type number"},
    {GOPROP_USERPROPVALUE, nullptr, "user property value"},
    {GOPROP_USERPROPSIZE, nullptr, "user property names"},
    {GOPROP_LAYER, "layer", nullptr},
    {GOPROP_USERPROPVALUE2, nullptr, "user property value"},
    {GOPROP_OBJECTCOUNT, "objectcount", nullptr},
    {GOPROP_RICHTEXT, "richtext", nullptr},
    {GOPROP_HOTWORDSTYLE, "hotwordstyle", nullptr},
    {GOPROP_EDITABLE, "editable", nullptr},
    {GOPROP_HOTWORDCOLOR, "hotwordcolor", nullptr},
    {GOPROP_ENABLED, "enabled", nullptr},
    {GOPROP_NORMALGRAPHIC, "normalgraphic", nullptr},
    {GOPROP_INVERTGRAPHIC, "invertgraphic", nullptr},
    {GOPROP_DISABLEDGRAPHIC, "disabledgraphic", nullptr},
    {GOPROP_STRETCHGRAPHIC, "stretchgraphic", nullptr},
    {GOPROP_CHECKEDGRAPHIC, "checkedgraphic", nullptr},
    {GOPROP_CAPTIONPOSITION, "captionPosition", nullptr},
    {GOPROP_BUTTONGRAPHICSRECORD, nullptr, "button graphics record"},
    {GOPROP_CURRENTPAGE, "currentpage", nullptr},
    {GOPROP_WINDOWHANDLE, "windowhandle", nullptr},
    {GOPROP_DEFAULTPAGE, "defaultpage", nullptr},
    {GOPROP_TILE, "tile", nullptr},
    {GOPROP_AUTOSHOW, "autoshow", nullptr},
    {GOPROP_HIDEONDEACTIVATE, "hideondeactivate", nullptr},
    {GOPROP_PARENTHANDLE, "parenthandle", nullptr},
    {GOPROP_MAXIMUMSIZE, "maximumsize", nullptr},
    {GOPROP_MINIMUMSIZE, "minimumsize", nullptr},
    {GOPROP_STYLE, "style", nullptr},
    {GOPROP_STATE, "state", nullptr},
    {GOPROP_VIEWERTYPE, "type", nullptr},
    {GOPROP_DEFAULTTYPE, "defaulttype", nullptr},
    {GOPROP_WINDOWS, "windows", nullptr},
    {GOPROP_MATCOLOR, "matcolor", nullptr},
    {GOPROP_TRACKSIZE, "tracksize", nullptr},
    {GOPROP_LINESTYLEBITS, nullptr, "line style bits / arc direction"},
    {GOPROP_ARCPOINTS, nullptr, "arc end points"},
    {GOPROP_CLIENTHANDLE, "clienthandle", nullptr},
    {GOPROP_ISOPEN, "isopen", nullptr},
    {GOPROP_UPDATETYPE, "updatetype", nullptr},
    {GOPROP_UPTODATE, "uptodate", nullptr},
    {GOPROP_REFERENCE, "reference", nullptr},
    {GOPROP_DEFAULTCLIENTSIZE, "defaultclientsize", nullptr},
    {GOPROP_REVERTFOCUS, "revertfocus", nullptr},
    {GOPROP_SAVEONCLOSE, "saveonclose", nullptr},
    {GOPROP_ALWAYSONTOP, "alwaysontop", nullptr},
    {GOPROP_ALWAYSREADER, "alwaysreader", nullptr},
    {GOPROP_LINEENDS, nullptr, "line ends"},
    {GOPROP_PERCENTFREESPACE, "percentFreeSpace", nullptr},
    {GOPROP_PALETTE, "palette", nullptr},
    {GOPROP_SELECTEDITEM, "selectedItem", nullptr},
    {GOPROP_SCROLLABLE, "scrollable", nullptr},
    {GOPROP_SORTITEMS, "sortitems", nullptr},
    {GOPROP_DROPDOWNITEMS, "dropdownitems", nullptr},
    {GOPROP_LINECOUNT, "linecount", nullptr},
    {GOPROP_ALLOWDRAG, "defaultAllowDrag", nullptr},
    {GOPROP_ALLOWDROP, "defaultAllowDrop", nullptr},
    {GOPROP_DRAGIMAGE, "dragImage", nullptr},
    {GOPROP_UNANSWERED1, nullptr, "unanswered"},
    {GOPROP_UNANSWERED2, nullptr, "unanswered"},
    {GOPROP_UNANSWERED3, nullptr, "unanswered"},
    {GOPROP_RGBFILL, "rgbFill", nullptr},
    {GOPROP_RGBSTROKE, "rgbStroke", nullptr},
    {GOPROP_NOTIFYBEFOREMESSAGES, "notifybeforemessages", nullptr},
    {GOPROP_NOTIFYOBJECTS, "notifyobjects", nullptr},
    {GOPROP_LINEENDSTYLE, "lineEndStyle", nullptr},
    {GOPROP_LINEENDSIZE, "lineEndSize", nullptr},
    {GOPROP_NOTIFYAFTERMESSAGES, "notifyaftermessages", nullptr},
    {GOPROP_CENTERCLIENT, "centerclient", nullptr},
    {GOPROP_DEFAULTPOSITION, "defaultposition", nullptr},
    {GOPROP_DEFAULTSTATE, "defaultstate", nullptr},
    {GOPROP_AUTOSIZE, "autosize", nullptr},
    {GOPROP_AUTORADIOBUTTONS, "autoradiobuttons", nullptr},
    {GOPROP_SELECTION, "selection", nullptr},
    {GOPROP_SOLIDCOLORSENABLED, "solidcolorsenabled", nullptr},
    {GOPROP_SKIPNAVIGATION, "skipnavigation", nullptr},
    {GOPROP_CLIENTSIZE, "clientsize", nullptr},
    {GOPROP_ONBACKGROUND, "onbackground", nullptr},
    {GOPROP_NODROPIMAGE, "noDropImage", nullptr},
    {GOPROP_ACTION, "action", nullptr},
    {GOPROP_USEWINDOWSCOLORS, "useWindowsColors", nullptr},
    {GOPROP_TEXTOFFSET, "textoffset", nullptr},
    {GOPROP_AUTOCLOSE, "autoClose", nullptr},
    {GOPROP_RESOURCEINFO, "resourceInfo", nullptr},
    {GOPROP_KEEPMENUBAR, "keepmenubar", nullptr},
    {GOPROP_TEXTUNDERFLOW, "textunderflow", nullptr},
    {GOPROP_IMAGEBUFFERS, "imagebuffers", nullptr},
    {GOPROP_GRAPHIC, "graphic", nullptr},
    {GOPROP_AUTHORSTATUSBAR, "authorstatusbar", nullptr},
    {GOPROP_READERSTATUSBAR, "readerstatusbar", nullptr},
    {GOPROP_CAPTIONBAR, "captionbar", nullptr},
    {GOPROP_SHOWNBY, "shownby", nullptr},
    {GOPROP_MAGNIFICATION, "magnification", nullptr},
    {GOPROP_MOUSEPOSITION, "mouseposition", nullptr},
    {GOPROP_RULERS, "rulers", nullptr},
    {GOPROP_SELECTEDTEXT, "selectedtext", nullptr},
    {GOPROP_SELECTEDTEXTSTATE, "selectedtextstate", nullptr},
    {GOPROP_LOCKSCREEN, "lockscreen", nullptr},
    {GOPROP_SELECTEDHOTWORDS, "selectedhotwords", nullptr},
    {GOPROP_TILEORDER, "tileorder", nullptr},
    {GOPROP_PAGESCROLL, "pagescroll", nullptr},
    {GOPROP_PARENTWINDOW, "parentwindow", nullptr},
    {GOPROP_WORDWRAPUNITS, "wordWrapUnits", nullptr},
    {GOPROP_TILEWRAP, "tilewrap", nullptr},};

// What a drawn class answers when neither its own list nor the line shapes' list claims the
// identifier. Being listed here is not enough: propertyRoute also asks drawn(), so a hotword or a
// viewer gets nothing from this list. The order is free, since the search is linear.
constexpr WORD kShared[] = {GOPROP_BOUNDS, GOPROP_DRAWDIRECT, GOPROP_FILLCOLOR, GOPROP_IDNUMBER, GOPROP_LINESTYLE,
                            GOPROP_NAME, GOPROP_OBJECTS, GOPROP_PATTERN, GOPROP_POSITION, GOPROP_SCRIPT, GOPROP_SIZE,
                            GOPROP_STROKECOLOR, GOPROP_TRANSPARENT, GOPROP_USERPROPERTIES, GOPROP_VERTICES,
                            GOPROP_VISIBLE, GOPROP_BOUNDSQUIET, GOPROP_VERTEXBLOCK, GOPROP_POINTCOUNT,
                            GOPROP_VERTEXCOUNT, GOPROP_TYPE, GOPROP_USERPROPVALUE, GOPROP_USERPROPSIZE, GOPROP_LAYER,
                            GOPROP_USERPROPVALUE2, GOPROP_ALLOWDRAG, GOPROP_ALLOWDROP, GOPROP_DRAGIMAGE, GOPROP_RGBFILL,
                            GOPROP_RGBSTROKE, GOPROP_NOTIFYBEFOREMESSAGES, GOPROP_NOTIFYAFTERMESSAGES,
                            GOPROP_NODROPIMAGE, GOPROP_USEWINDOWSCOLORS};
// Shared among types 14, 17, 19 and 20. GOPROP_VERTICES and GOPROP_VERTEXBLOCK stand in kShared
// too; for these four types this list is asked first, so they go to the line shapes' procedures,
// while other drawn types without an entry of their own fall through to the shared ones.
constexpr WORD kLineShape[] = {GOPROP_VERTICES, GOPROP_VERTEXBLOCK, GOPROP_LINEENDS, GOPROP_LINEENDSTYLE,
                               GOPROP_LINEENDSIZE};
// The line ends are left out on purpose of routing: for type 14 they are found in kLineShape and
// so take the LineShape route, not the Class one.
constexpr WORD kLine[] = {GOPROP_LINESTYLEBITS};
// The line ends are repeated here although type 17 is also a line shape. The class list is
// searched first, so for an arc GOPROP_LINEENDS takes the Class route, where type 19 gets
// LineShape for the same identifier.
constexpr WORD kArc[] = {GOPROP_LINESTYLEBITS, GOPROP_ARCPOINTS, GOPROP_LINEENDS, GOPROP_LINEENDSTYLE,
                         GOPROP_LINEENDSIZE};
constexpr WORD kPie[] = {GOPROP_LINESTYLEBITS, GOPROP_ARCPOINTS};
// Serves types 15 and 16. Their vertices are answered by the class, but GOPROP_VERTEXBLOCK is not
// listed and goes to the shared procedures.
constexpr WORD kPolygon[] = {GOPROP_VERTICES, GOPROP_VERTEXCOUNT};
// Serves both types 21 and 25. GOPROP_BOUNDSQUIET is repeated from kShared so that the class
// answers it; plain GOPROP_BOUNDS is not, and stays shared.
constexpr WORD kPicture[] = {GOPROP_BORDERSTYLE, GOPROP_BOUNDSQUIET, GOPROP_PICTUREOWN1, GOPROP_STYLELIST,
                             GOPROP_PICTUREOWN2, GOPROP_PICTUREOWN3};
// The identifiers that also stand in kShared, such as GOPROP_BOUNDS and GOPROP_VISIBLE, are
// overrides. Taking one out does not make the button refuse it but sends it to the shared
// procedure, as already happens with GOPROP_SIZE.
constexpr WORD kButton[] = {GOPROP_BORDERSTYLE, GOPROP_BOUNDS, GOPROP_CAPTION, GOPROP_CHECKED, GOPROP_EXCLUDETAB,
                            GOPROP_FONTFACE, GOPROP_FONTSIZE, GOPROP_FONTSTYLE, GOPROP_HIGHLIGHT, GOPROP_INVERT,
                            GOPROP_TEXT, GOPROP_POSITION, GOPROP_TEXTOVERFLOW, GOPROP_VISIBLE, GOPROP_BOUNDSQUIET,
                            GOPROP_FONTANDCOLOUR, GOPROP_PRESS, GOPROP_VIEWERCAPTION, GOPROP_ENABLED,
                            GOPROP_NORMALGRAPHIC, GOPROP_INVERTGRAPHIC, GOPROP_DISABLEDGRAPHIC, GOPROP_STRETCHGRAPHIC,
                            GOPROP_CHECKEDGRAPHIC, GOPROP_CAPTIONPOSITION, GOPROP_BUTTONGRAPHICSRECORD,
                            GOPROP_STYLELIST, GOPROP_TOGGLE, GOPROP_CHECKED2, GOPROP_USEWINDOWSCOLORS,
                            GOPROP_TEXTUNDERFLOW};
// Type 36 lies outside the main range of drawn types but is named in drawn(), so identifiers
// missing here, GOPROP_NAME and GOPROP_SCRIPT among them, still reach the shared procedures.
constexpr WORD kCombo[] = {GOPROP_ACTIVATED, GOPROP_BASELINES, GOPROP_BORDERSTYLE, GOPROP_BOUNDS, GOPROP_DRAWTEXTDIRECT,
                           GOPROP_EXCLUDETAB, GOPROP_FIELDTYPE, GOPROP_FONTFACE, GOPROP_FONTSIZE, GOPROP_FONTSTYLE,
                           GOPROP_INDENTS, GOPROP_OBJECTS, GOPROP_POSITION, GOPROP_SCROLL, GOPROP_SELECTEDTEXTLINES,
                           GOPROP_SINGLELINE, GOPROP_SIZE, GOPROP_SPACING, GOPROP_STROKECOLOR, GOPROP_TABSPACING,
                           GOPROP_TABTYPE, GOPROP_TEXT, GOPROP_TEXTALIGNMENT, GOPROP_VERTICES, GOPROP_TEXTCHUNK,
                           GOPROP_OTHERCHUNK, GOPROP_BOUNDSQUIET, GOPROP_FIRSTINDENT, GOPROP_FONTANDCOLOUR,
                           GOPROP_ONSCROLLBAR, GOPROP_LEFTINDENT, GOPROP_PARAFORMAT, GOPROP_RIGHTINDENT,
                           GOPROP_RANGETEXT, GOPROP_RICHTEXT, GOPROP_EDITABLE, GOPROP_ENABLED, GOPROP_SIDEWAYS,
                           GOPROP_MAKEHOTWORD, GOPROP_RANGECOLOR, GOPROP_SELECTEDITEM, GOPROP_SCROLLABLE,
                           GOPROP_SORTITEMS, GOPROP_DROPDOWNITEMS, GOPROP_LINECOUNT, GOPROP_GRAPHIC};
// Overrides much of the shared list, though not all of it: GOPROP_RGBSTROKE is answered by the
// group, GOPROP_RGBFILL by the shared procedure.
constexpr WORD kGroup[] = {GOPROP_BORDERSTYLE, GOPROP_BOUNDS, GOPROP_DRAWDIRECT, GOPROP_FONTFACE, GOPROP_FONTSTYLE,
                           GOPROP_NAME, GOPROP_OBJECTS, GOPROP_POSITION, GOPROP_SCRIPT, GOPROP_SIZE, GOPROP_TRANSPARENT,
                           GOPROP_VISIBLE, GOPROP_BOUNDSQUIET, GOPROP_FONTANDCOLOUR, GOPROP_USERPROPVALUE, GOPROP_LAYER,
                           GOPROP_ALLOWDRAG, GOPROP_ALLOWDROP, GOPROP_DRAGIMAGE, GOPROP_UNANSWERED3, GOPROP_RGBSTROKE,
                           GOPROP_AUTORADIOBUTTONS, GOPROP_NODROPIMAGE, GOPROP_GROUPOWN};
// Types 23 and 24 are not drawn, so this list is complete in itself: even GOPROP_NAME and
// GOPROP_SCRIPT have to be repeated, and an identifier missing here, such as GOPROP_LAYER, has no
// route at all.
constexpr WORD kHotword[] = {GOPROP_BOUNDS, GOPROP_HIGHLIGHT, GOPROP_IDNUMBER, GOPROP_INVERT, GOPROP_NAME,
                             GOPROP_SCRIPT, GOPROP_TEXT, GOPROP_USERPROPERTIES, GOPROP_CHUNKSFIRST, GOPROP_TEXTCHUNK,
                             GOPROP_OTHERCHUNK, GOPROP_CHUNKSLAST, GOPROP_PRESS, GOPROP_TEXTLENGTH, GOPROP_RANGETEXT,
                             GOPROP_TYPE, GOPROP_USERPROPVALUE, GOPROP_USERPROPSIZE, GOPROP_USERPROPVALUE2,
                             GOPROP_HOTWORDSTYLE, GOPROP_RANGECOLOR, GOPROP_LINECOUNT, GOPROP_ALLOWDRAG,
                             GOPROP_DRAGIMAGE, GOPROP_NOTIFYBEFOREMESSAGES, GOPROP_NOTIFYAFTERMESSAGES,
                             GOPROP_NODROPIMAGE, GOPROP_HOTWORDRECT, GOPROP_TEXTOFFSET, GOPROP_GRAPHIC};
// Type 38 has no fallback either. A shared identifier the viewer should answer must be listed
// here; GOPROP_BOUNDS is not, and so gives PropRoute::None.
constexpr WORD kViewer[] = {GOPROP_BORDERSTYLE, GOPROP_CAPTION, GOPROP_ICON, GOPROP_IDNUMBER, GOPROP_NAME,
                            GOPROP_SCRIPT, GOPROP_USERPROPERTIES, GOPROP_SEGMENTCHANGED, GOPROP_TYPE,
                            GOPROP_USERPROPVALUE, GOPROP_USERPROPSIZE, GOPROP_VIEWERCAPTION, GOPROP_USERPROPVALUE2,
                            GOPROP_DEFAULTPAGE, GOPROP_TILE, GOPROP_AUTOSHOW, GOPROP_HIDEONDEACTIVATE,
                            GOPROP_MAXIMUMSIZE, GOPROP_MINIMUMSIZE, GOPROP_STYLE, GOPROP_DEFAULTTYPE, GOPROP_MATCOLOR,
                            GOPROP_DEFAULTCLIENTSIZE, GOPROP_SIZEMODE, GOPROP_REVERTFOCUS, GOPROP_ALWAYSONTOP,
                            GOPROP_ALWAYSREADER, GOPROP_VIEWEROWN1, GOPROP_VIEWEROWN2, GOPROP_MENUBAR,
                            GOPROP_CENTERCLIENT, GOPROP_DEFAULTPOSITION, GOPROP_POSITIONMODE, GOPROP_DEFAULTSTATE,
                            GOPROP_AUTOSIZE, GOPROP_USEWINDOWSCOLORS, GOPROP_AUTOCLOSE, GOPROP_IMAGEBUFFERS,
                            GOPROP_AUTHORSTATUSBAR, GOPROP_READERSTATUSBAR, GOPROP_CAPTIONBAR};
// With no shared list behind it, type 37 answers these two identifiers and no others.
constexpr WORD kNumList[] = {GOPROP_SEGMENTCHANGED, GOPROP_TYPE};
// Adds to the shared list without overriding it: type 39 counts as drawn, so its bounds, name and
// the like take the Shared route.
constexpr WORD kOle[] = {GOPROP_UPDATETYPE, GOPROP_UPTODATE, GOPROP_REFERENCE, GOPROP_OLEINSERTED, GOPROP_OLELINKSTATE,
                         GOPROP_ACTION};

// The array's length is deduced, so a list can grow without a count to keep up. The search goes
// entry by entry and needs no order, unlike the one over kIds.
template <size_t N>
bool in(const WORD (&set)[N], WORD id) {
  return std::find(std::begin(set), std::end(set), id) != std::end(set);
}

// A list with its length, so that arrays of different sizes can be returned as one type. It
// borrows the static array and frees nothing; a type without a list has null ids and a length of
// zero.
struct Own {
  const WORD* ids;
  size_t n;
};
// Takes the length from the array's type, so it cannot drift from the entries: kPolygon gives 2.
template <size_t N>
constexpr Own own(const WORD (&set)[N]) {
  return {set, N};
}

// Type pairs that behave alike share a list: 15 with 16, 21 with 25, 23 with 24. A new list has no
// effect until its type has a case here.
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
    // No list is not a refusal. Types 8, 12, 13, 19 and 20 end here and still get the shared
    // procedures, the last two those of the line shapes as well.
    default: return {nullptr, 0};
  }
}

// Classes that stand on the shared procedures (the drawn kinds); the viewer
// and the numbered list are not drawn and answer only their own lists.
bool drawn(WORD type) {
  // From 8 to 25 the gaps are 10, 22, 23 and 24. A new type outside this test gets no shared
  // property, whatever kShared holds.
  return (type >= 8 && type <= 25 && type != 10 && type != 22 && type != 23 && type != 24) || type == 36 ||
         type == 39;
}
// The pie, type 18, is left out although the arc, type 17, is in; so are the polygons, 15 and 16,
// which keep their vertices in a list of their own.
bool lineShape(WORD type) { return type == 14 || type == 17 || type == 19 || type == 20; }

}  // namespace

// Hands out the static table itself, so the caller must not free it. The count is written without
// a test, so the pointer must not be null.
const PropertyId* propertyIds(size_t* count) {
  *count = std::size(kIds);
  return kIds;
}

// Finds the entry by halving the table, or returns null. Null does not mean that no class answers
// the identifier: the class lists also hold some, such as GOPROP_PRESS, that kIds has no entry
// for.
const PropertyId* propertyById(WORD id) {
  // Works only while kIds ascends by identifier; an entry added out of place could be missed, or
  // hide others from the search.
  auto it = std::lower_bound(std::begin(kIds), std::end(kIds), id,
                             [](const PropertyId& p, WORD v) { return p.id < v; });
  // lower_bound stops at the first entry not below id, which may be the next higher one or the
  // end, so both are ruled out before the entry is returned.
  return it != std::end(kIds) && it->id == id ? it : nullptr;
}

// Turns a script word into its identifier, with 0 for a null or unknown word, so callers must test
// for 0 before they route the result. The table is sorted by identifier and not by word, hence the
// walk through all of it.
WORD propertyByWord(const char* word) {
  if (!word) return 0;
  for (const PropertyId& p : kIds) {
    // Entries without a script word carry a description instead, and that is never matched:
    // "position" finds nothing here, though GOPROP_POSITION is described by that very word.
    if (!p.word) continue;
    // Case does not count, so "nodropimage" finds the entry spelled "noDropImage". Should two
    // entries share a word, the lower identifier would win.
    if (ql::platform::cp1252::equalNoCase(p.word, word)) return p.id;
  }
  return 0;
}

// Tells whether the identifier is on the shared list, not whether a given type answers it;
// propertyRoute decides that.
bool isSharedProperty(WORD id) { return in(kShared, id); }

// Gives the class's own list alone, without what it gets through the shared or line shape lists. A
// type with no list yields null and a count of 0, so the count must be looked at before the
// pointer is used.
const WORD* classOwnProperties(WORD type, size_t* count) {
  Own o = ownOf(type);
  *count = o.n;
  return o.ids;
}

// The first match wins, from the particular to the general: class, line shape, shared.
// GOPROP_LINEENDS shows the steps: type 17 finds it in kArc and gives Class, type 19 has no list
// and gives LineShape, type 15 finds it nowhere and gives None.
PropRoute propertyRoute(WORD type, WORD id) {
  Own o = ownOf(type);
  // Asked before anything else, which is what lets a class override a shared identifier by listing
  // it.
  if (o.ids && std::find(o.ids, o.ids + o.n, id) != o.ids + o.n) return PropRoute::Class;
  // A pie shares the arc's procedures but not its line ends.
  if (type == 18 && (id == GOPROP_LINEENDS || id == GOPROP_LINEENDSTYLE || id == GOPROP_LINEENDSIZE))
    return PropRoute::None;
  // Must come before the shared test: GOPROP_VERTICES is on both lists, and in the other order a
  // line's vertices would go to the shared procedure.
  if (lineShape(type) && in(kLineShape, id)) return PropRoute::LineShape;
  // Both halves are needed: type 38 with GOPROP_BOUNDS fails the first, type 8 with GOPROP_CAPTION
  // the second, and both end in None.
  if (drawn(type) && in(kShared, id)) return PropRoute::Shared;
  return PropRoute::None;
}

}  // namespace ql::render
