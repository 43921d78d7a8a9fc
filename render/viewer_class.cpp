// The viewer object class and the book's data object that lists the
// viewers (see render/viewer_class.h for both layouts), and their joins to
// the book class, the script search and the object references.
#include "render/viewer_class.h"

#include <cstring>
#include <set>
#include <vector>
#include <string>

#include "platform/kernel.h"
#include "platform/user.h"
#include "render/shapes.h"
#include "store/arena.h"
#include "store/client.h"
#include "store/layerlist.h"
#include "store/msgids.h"
#include "store/objfile.h"
#include "store/pagelist.h"
#include "store/named.h"
#include "store/propids.h"
#include "store/resmgr.h"
#include "store/script.h"
#include "store/objref.h"

namespace ql::render {
namespace {

constexpr WORD kNearType = 0;  // the type word of plain near data (texts, arrays)
constexpr WORD kNameLength = 32;

// Data object fields.
enum : WORD { DO_COUNT = 4, DO_ARRAY = 6, DO_NEXTID = 8 };
// Viewer record fields.
enum : WORD {
  VW_OWNER = 0, VW_NAME = 2, VW_CAPTION = 4, VW_ID = 6, VW_SCRIPTKIND = 10, VW_SCRIPT = 11, VW_DEFAULTPAGE = 13,
  VW_FLAGS = 15, VW_BORDER = 17, VW_CAPTIONBAR = 19, VW_STYLE = 21, VW_TILE = 23, VW_KIND = 25, VW_STATE = 27,
  VW_IMAGES = 29, VW_AUTHORBAR = 31, VW_READERBAR = 33, VW_MATCOLOR = 35, VW_SIZEMODE = 39, VW_WIDTH = 41,
  VW_HEIGHT = 43, VW_POSMODE = 45, VW_LEFT = 47, VW_TOP = 49, VW_MAXW = 51, VW_MAXH = 53, VW_MINW = 55,
  VW_MINH = 57, VW_USERPROPS = 59, VW_MENUBAR = 61, VW_FRAMESTYLE = 65,
  VW_ICON = kViewerSize,  // in records of kViewerRoom bytes only
};

// Settings block offsets (message 0x3127).
enum : WORD {
  VS_KIND = 0, VS_STATE = 2, VS_BORDER = 4, VS_CAPTIONBAR = 6, VS_STYLE = 8, VS_TILE = 10, VS_IMAGES = 12,
  VS_ALWAYSREADER = 14, VS_SIZETOPAGE = 16, VS_ONTOP = 18, VS_WORD = 20, VS_AUTOCLOSE = 22, VS_READERBAR = 24,
  VS_AUTHORBAR = 26, VS_FRAMESTYLE = 28, VS_MATCOLOR = 30, VS_SIZEMODE = 34, VS_WIDTH = 36, VS_HEIGHT = 38,
  VS_POSMODE = 40, VS_LEFT = 42, VS_TOP = 44, VS_CAPTION = 46, VS_CAPTIONSIZE = 50,
};

// Creation defaults of a viewer: a top-level window with a sizing border,
// a caption, the three boxes and scroll bars, sized to its page, cascaded.
constexpr WORD kDefBorder = 20, kDefCaptionBar = 2, kDefStyle = 30, kDefImages = 2, kDefState = 0;
constexpr WORD kMainState = 4;  // the main window keeps the state it has
constexpr WORD kSizeDefault = 1, kSizePage = 3, kPosCascade = 1;

WORD offsetOf(const void* p) {
  CDBSTATUS s = 0;
  return LOWORD(OBJOPTOOH(&s, p));
}
BYTE* segBase(const void* p) { return const_cast<BYTE*>(static_cast<const BYTE*>(p)) - offsetOf(p); }
WORD typeOf(const void* p) { return ql::load16(static_cast<const BYTE*>(p) - 2); }

bool sound(CDBSTATUS* st, const void* record, WORD size) {
  if (ql::store::objectRoom(record) >= size) return true;
  *st = CDBSTATUS_DAMAGED;
  return false;
}

// A zero-terminated near text of the segment, or null.
const char* nearText(const void* inSeg, WORD off) {
  const BYTE* p = ql::store::nearObject(inSeg, off, 1);
  if (!p) return nullptr;
  return std::memchr(p, 0, ql::store::objectRoom(p)) ? reinterpret_cast<const char*>(p) : nullptr;
}

// ---- the data object ------------------------------------------------------------------

BYTE* dataObjectOf(const BYTE* book) {
  OBJID id = ql::load32(book + BOOK_DATAOBJECT);
  if (!id) return nullptr;
  BYTE* d = ql::store::nearObject(book, LOWORD(id), kDataObjectSize);
  return d && typeOf(d) == OBJTYPE_NUMLIST ? d : nullptr;
}

BYTE* memberArray(const BYTE* data) {
  return ql::store::nearObject(data, ql::load16(data + DO_ARRAY), 2 * kMaxViewers);
}

// The viewer at a member offset, checked.
BYTE* viewerRecord(const void* inSeg, WORD off) {
  BYTE* v = ql::store::nearObject(inSeg, off, kViewerSize);
  return v && typeOf(v) == OBJTYPE_VIEWER ? v : nullptr;
}

// ---- the icon: an icon resource of the book, one use of it held --------------------

WORD iconOf(const BYTE* v) { return ql::store::objectRoom(v) >= kViewerRoom ? ql::load16(v + VW_ICON) : 0; }

// The resource routines send messages of their own: they go as messages
// whatever mode the property call came in.
void releaseIcon(BYTE* v) {
  const WORD id = iconOf(v);
  if (!id) return;
  MessageMode asMessages;
  ql::store16(v + VW_ICON, 0);
  CDBSTATUS st = 0;
  if (HOBJFILE file = OBJGETFILE(&st, v)) RESMGRRELEASE(&st, file, RES_ICON, MAKELONG(0, id));
}

// The icon from a resource reference (the kind in the high word, the stored
// number in the low word; 0 takes the program's own icon back).
DWORD setIcon(CDBSTATUS* st, BYTE* v, DWORD ref) {
  const WORD kind = HIWORD(ref), id = LOWORD(ref);
  if (id && kind != RES_ICON) {
    *st = CDBSTATUS_BAD_VALUE;
    return 0;
  }
  if (ql::store::objectRoom(v) < kViewerRoom) {
    if (!id) return 1;
    *st = CDBSTATUS_OUT_OF_RANGE;  // a record of an older book has no room for an icon
    return 0;
  }
  MessageMode asMessages;
  if (id) {
    CDBSTATUS fs = 0;
    const HOBJFILE file = OBJGETFILE(&fs, v);
    // The book must have that icon (numbers count from 1, the list from 0).
    if (!file || !RESMGRGETRESOURCEID(&fs, file, RES_ICON, static_cast<WORD>(id - 1))) {
      *st = CDBSTATUS_BAD_VALUE;
      return 0;
    }
    RESMGRADDREF(st, file, RES_ICON, id);
    if (*st) return 0;
  }
  releaseIcon(v);
  ql::store16(v + VW_ICON, id);
  OBJTOUCH(v);
  CDBNOTIFYVIEWERS(ql::load32(v + VW_ID), kNoteViewerChanged, VNC_ICON, 0, 0);
  return 1;
}

// A new icon handle for the frame (the caller's), 0 for the program's own.
DWORD iconHandle(const BYTE* v) {
  const WORD id = iconOf(v);
  if (!id) return 0;
  MessageMode asMessages;
  CDBSTATUS st = 0;
  const HOBJFILE file = OBJGETFILE(&st, v);
  if (!file) return 0;
  const RESREF ref = RESMGRMAKEREF(file, RES_ICON, id);
  return ref.hBook ? RESMGREXTRACTGDI(&st, RES_ICON, ref.wNumber, ref.hBook) : 0;
}

void initViewer(BYTE* v, DWORD id, WORD owner) {
  std::memset(v, 0, ql::store::objectRoom(v) >= kViewerRoom ? kViewerRoom : kViewerSize);
  ql::store16(v + VW_OWNER, owner);
  ql::store32(v + VW_ID, id);
  ql::store16(v + VW_BORDER, kDefBorder);
  ql::store16(v + VW_CAPTIONBAR, kDefCaptionBar);
  ql::store16(v + VW_STYLE, kDefStyle);
  ql::store16(v + VW_IMAGES, kDefImages);
  ql::store16(v + VW_STATE, kDefState);
  ql::store16(v + VW_READERBAR, 0);
  ql::store16(v + VW_AUTHORBAR, 1);
  ql::store16(v + VW_SIZEMODE, kSizePage);
  ql::store16(v + VW_POSMODE, kPosCascade);
}

WORD findMember(const BYTE* data, DWORD id);

// Enters a viewer record in the data object (giving it an idnumber when it
// has none); its idnumber.
DWORD addMember(CDBSTATUS* st, BYTE* data, WORD off) {
  BYTE* arr = memberArray(data);
  BYTE* v = viewerRecord(data, off);
  if (!arr || !v) {
    *st = CDBSTATUS_DAMAGED;
    return 0;
  }
  WORD n = ql::load16(data + DO_COUNT);
  // A viewer already in the list keeps its one entry (two would free it twice).
  for (WORD i = 0; i < std::min(n, kMaxViewers); ++i)
    if (ql::load16(arr + 2 * i) == off) return ql::load32(v + VW_ID);
  if (n >= kMaxViewers) {
    *st = CDBSTATUS_OUT_OF_RANGE;
    return 0;
  }
  DWORD id = ql::load32(v + VW_ID);
  DWORD next = ql::load32(data + DO_NEXTID);
  // An idnumber is never held twice: a record without one, or whose one
  // another viewer holds, takes the next free one (past the largest the
  // counter comes round to 1).
  if (!id || findMember(data, id)) {
    id = next ? next : 1;
    while (findMember(data, id)) id = id == 0xFFFFFFFFu ? 1 : id + 1;
    ql::store32(v + VW_ID, id);
  }
  if (id >= next) ql::store32(data + DO_NEXTID, id + 1);
  ql::store16(v + VW_OWNER, offsetOf(data));
  ql::store16(arr + 2 * n, off);
  ql::store16(data + DO_COUNT, static_cast<WORD>(n + 1));
  OBJTOUCH(arr);
  OBJTOUCH(data);
  OBJTOUCH(v);
  return id;
}

WORD makeViewerIn(CDBSTATUS* st, BYTE* data) {
  auto* v = static_cast<BYTE*>(OBJNEWNEAR(st, data, MAKELONG(static_cast<WORD>(kViewerRoom + 2), OBJTYPE_VIEWER)));
  if (!v) return 0;
  initViewer(v, 0, offsetOf(data));
  WORD off = offsetOf(v);
  if (!addMember(st, data, off)) {
    CDBSTATUS fs = 0;
    OBJFREENEAR(&fs, data, off);
    return 0;
  }
  return off;
}

WORD findMember(const BYTE* data, DWORD id) {
  const BYTE* arr = memberArray(data);
  if (!arr) return 0;
  WORD n = std::min<WORD>(ql::load16(data + DO_COUNT), kMaxViewers);
  for (WORD i = 0; i < n; ++i) {
    const BYTE* v = viewerRecord(data, ql::load16(arr + 2 * i));
    if (v && ql::load32(v + VW_ID) == id) return ql::load16(arr + 2 * i);
  }
  return 0;
}

void removeMember(BYTE* data, WORD off) {
  BYTE* arr = memberArray(data);
  if (!arr) return;
  WORD n = std::min<WORD>(ql::load16(data + DO_COUNT), kMaxViewers);
  for (WORD i = 0; i < n; ++i)
    if (ql::load16(arr + 2 * i) == off) {
      std::memmove(arr + 2 * i, arr + 2 * (i + 1), size_t{2} * (n - i - 1));
      ql::store16(arr + 2 * (n - 1), 0);
      ql::store16(data + DO_COUNT, static_cast<WORD>(n - 1));
      OBJTOUCH(arr);
      OBJTOUCH(data);
      return;
    }
}

// Makes the data object and the main viewer of a new book.
OBJID newDataObject(CDBSTATUS* st, BYTE* book, OBJID* viewer) {
  *viewer = 0;
  auto* d = static_cast<BYTE*>(OBJNEWNEAR(st, book, MAKELONG(static_cast<WORD>(kDataObjectSize + 2), OBJTYPE_NUMLIST)));
  if (!d) return 0;
  std::memset(d, 0, kDataObjectSize);
  ql::store32(d + DO_NEXTID, 1);
  auto* arr = static_cast<BYTE*>(OBJNEWNEAR(st, book, MAKELONG(static_cast<WORD>(2 * kMaxViewers + 2), kNearType)));
  CDBSTATUS fs = 0;
  if (!arr) {
    OBJFREENEAR(&fs, book, offsetOf(d));
    return 0;
  }
  std::memset(arr, 0, 2 * kMaxViewers);
  ql::store16(d + DO_ARRAY, offsetOf(arr));
  WORD v = makeViewerIn(st, d);
  if (!v) {
    OBJFREENEAR(&fs, book, offsetOf(arr));
    OBJFREENEAR(&fs, book, offsetOf(d));
    return 0;
  }
  BYTE* main = viewerRecord(book, v);
  ql::store16(main + VW_STATE, kMainState);
  ql::store16(main + VW_SIZEMODE, kSizeDefault);
  const OBJID seg = OBJOPTOOH(st, book) & 0xFFFF0000u;
  *viewer = seg | v;
  return seg | offsetOf(d);
}

// ---- viewer properties ------------------------------------------------------------------

enum class Kind : BYTE { Word, Flag, Dword, Text, Pair, Id, Zero, Icon };
struct Prop {
  WORD id;
  Kind kind;
  WORD at;    // field offset, or the flag bit for Kind::Flag
  WORD code;  // the change notification, 0 none
};
constexpr Prop kProps[] = {
    {GOPROP_BORDERSTYLE, Kind::Word, VW_BORDER, VNC_STYLE},
    {GOPROP_CAPTION, Kind::Text, VW_CAPTION, VNC_CAPTION},
    {GOPROP_VIEWERCAPTION, Kind::Text, VW_CAPTION, VNC_CAPTION},  // the caption again, as buttons and the book name it
    {GOPROP_ICON, Kind::Icon, VW_ICON, 0},
    {GOPROP_IDNUMBER, Kind::Id, VW_ID, 0},
    {GOPROP_NAME, Kind::Text, VW_NAME, 0},
    {GOPROP_TYPE, Kind::Zero, OBJTYPE_VIEWER, 0},
    {GOPROP_DEFAULTPAGE, Kind::Text, VW_DEFAULTPAGE, 0},
    {GOPROP_TILE, Kind::Word, VW_TILE, VNC_TILE},
    {GOPROP_AUTOSHOW, Kind::Flag, VWF_AUTOSHOW, 0},
    {GOPROP_HIDEONDEACTIVATE, Kind::Flag, VWF_HIDEONDEACTIVATE, 0},
    {GOPROP_MAXIMUMSIZE, Kind::Pair, VW_MAXW, VNC_MAXSIZE},
    {GOPROP_MINIMUMSIZE, Kind::Pair, VW_MINW, VNC_MINSIZE},
    {GOPROP_STYLE, Kind::Word, VW_STYLE, VNC_STYLE},
    {GOPROP_DEFAULTTYPE, Kind::Word, VW_KIND, 0},
    {GOPROP_MATCOLOR, Kind::Dword, VW_MATCOLOR, VNC_MATCOLOR},
    {GOPROP_DEFAULTCLIENTSIZE, Kind::Pair, VW_WIDTH, 0},
    {GOPROP_SIZEMODE, Kind::Word, VW_SIZEMODE, 0},
    {GOPROP_REVERTFOCUS, Kind::Flag, VWF_REVERTFOCUS, 0},
    {GOPROP_ALWAYSONTOP, Kind::Flag, VWF_ALWAYSONTOP, VNC_ALWAYSONTOP},
    {GOPROP_ALWAYSREADER, Kind::Flag, VWF_ALWAYSREADER, VNC_ALWAYSREADER},
    {GOPROP_MENUBAR, Kind::Dword, VW_MENUBAR, 0},
    {GOPROP_CENTERCLIENT, Kind::Flag, VWF_CENTERCLIENT, VNC_LAYOUT},
    {GOPROP_DEFAULTPOSITION, Kind::Pair, VW_LEFT, 0},
    {GOPROP_POSITIONMODE, Kind::Word, VW_POSMODE, 0},
    {GOPROP_DEFAULTSTATE, Kind::Word, VW_STATE, 0},
    {GOPROP_AUTOSIZE, Kind::Flag, VWF_AUTOSIZE, 0},
    {GOPROP_USEWINDOWSCOLORS, Kind::Flag, VWF_WINDOWSCOLORS, 0},
    {GOPROP_AUTOCLOSE, Kind::Flag, VWF_AUTOCLOSE, VNC_AUTOCLOSE},
    {GOPROP_IMAGEBUFFERS, Kind::Word, VW_IMAGES, VNC_IMAGEMEMORY},
    {GOPROP_AUTHORSTATUSBAR, Kind::Word, VW_AUTHORBAR, VNC_AUTHORSTATUS},
    {GOPROP_READERSTATUSBAR, Kind::Word, VW_READERBAR, VNC_READERSTATUS},
    {GOPROP_CAPTIONBAR, Kind::Word, VW_CAPTIONBAR, VNC_STYLE},
};

const Prop* propOf(WORD id) {
  for (const Prop& p : kProps)
    if (p.id == id) return &p;
  return nullptr;
}

// Tells the windows that show the viewer what changed.
void notifyChange(const BYTE* v, const Prop& p, DWORD value) {
  if (!p.code) return;
  WORD a = LOWORD(value), b = HIWORD(value);
  if (p.code == VNC_STYLE) {  // which setting, and its new value
    a = p.id;
    b = LOWORD(value);
  }
  CDBNOTIFYVIEWERS(ql::load32(v + VW_ID), kNoteViewerChanged, p.code, 0, MAKELONG(a, b));
}

// User properties, as every object has them: 0x4033 the names as a list,
// 0x4057 and 0x4067 a value by name, 0x4058 a value's size. The table link
// is taken only when it names plain near data of the record's segment.

bool isUserProperty(WORD number) {
  return number == GOPROP_USERPROPERTIES || number == GOPROP_USERPROPVALUE || number == GOPROP_USERPROPVALUE2 ||
         number == GOPROP_USERPROPSIZE;
}

WORD userTable(BYTE* v) {
  const WORD t = ql::load16(v + VW_USERPROPS);
  CDBSTATUS st = 0;
  if (!t || t == LOWORD(OBJOPTOOH(&st, v))) return 0;
  const BYTE* target = ql::store::nearObject(v, t, 1);
  if (!target) return 0;
  const OBJCLASS* cls = ql::store::classOf(ql::load16(target - 2));
  return cls && (cls->procs[OBJMODE_MESSAGE] || cls->procs[OBJMODE_GET]) ? 0 : t;
}

// The blocks and huge items a user-property table names, the table itself
// among the blocks; false when it is no sound table.
struct TableParts {
  std::set<WORD> blocks, items;
};
bool partsOf(BYTE* v, WORD table, TableParts* out) {
  CDBSTATUS st = 0;
  std::vector<ql::store::NamedEntryInfo> entries;
  if (!ql::store::readNamedTable(&st, v, table, &entries)) return false;
  out->blocks.insert(table);
  for (const auto& e : entries) {
    out->blocks.insert({e.hName, e.hData});
    if (e.kind == NAMEDVALUE_HUGE) out->items.insert(e.item);
  }
  return true;
}

template <typename T>
bool meet(const std::set<T>& a, const std::set<T>& b) {
  for (const T& x : a)
    if (b.count(x)) return true;
  return false;
}

// The viewer's user-property table when it is its own to free: a sound
// table none of whose blocks is one of the viewer's other blocks, and none
// of whose blocks or huge items another viewer of the segment names (as a
// block of its own, its table, or a block or item of its table): a book file
// may name any plain object of the segment there, and freeing that would
// free another's data.
WORD ownUserTable(BYTE* v) {
  const WORD t = userTable(v);
  TableParts mine;
  if (!t || !partsOf(v, t, &mine)) return 0;
  constexpr WORD kOwnBlocks[] = {VW_NAME, VW_CAPTION, VW_DEFAULTPAGE, VW_SCRIPT};
  auto holds = [&](const BYTE* other) {
    for (WORD at : kOwnBlocks)
      if (mine.blocks.count(ql::load16(other + at))) return true;
    return false;
  };
  if (holds(v)) return 0;
  BYTE* m = ql::store::segmentBase(v);
  bool shared = false;
  ql::store::arena::forEachInUse(m, [&](WORD object, WORD type, WORD room) {
    BYTE* other = m + object;
    if (other == v || type != OBJTYPE_VIEWER || room < kViewerSize) return true;
    TableParts theirs;
    if (const WORD table = ql::load16(other + VW_USERPROPS); table && !partsOf(other, table, &theirs))
      theirs.blocks.insert(table);  // not sound: the word alone is known
    shared = holds(other) || meet(mine.blocks, theirs.blocks) || meet(mine.items, theirs.items);
    return !shared;
  });
  return shared ? 0 : t;
}

DWORD userProperty(CDBSTATUS* st, BYTE* v, WORD number, OBJARG a, bool get) {
  const WORD table = userTable(v);
  if (number == GOPROP_USERPROPERTIES || number == GOPROP_USERPROPSIZE) {
    if (!get) return *st = CDBSTATUS_NOT_APPLICABLE, 0;
    return number == GOPROP_USERPROPERTIES ? CDBLISTNAMEDVALUES(st, v, table, reinterpret_cast<PLCONTEXT*>(a))
                                    : CDBGETNAMEDVALUE(st, v, table, reinterpret_cast<LPCSTR>(a));
  }
  auto* req = reinterpret_cast<NAMEDVALUEREQ*>(a);
  if (!req) return *st = CDBSTATUS_BAD_VALUE, 0;
  if (get) return CDBGETNAMEDVALUEDATA(st, v, table, req);
  const WORD h = CDBSETNAMEDVALUE(st, v, table, req);
  if (*st) return 0;
  ql::store16(v + VW_USERPROPS, h);
  OBJTOUCH(v);
  return 1;
}

// GOPROP_SEGMENTCHANGED (read only): whether the segment that holds the viewer (its book's)
// changed since it was last written, widened with its sign, as pages and
// backgrounds answer it for theirs.
DWORD getProp(CDBSTATUS* st, BYTE* v, WORD number, OBJARG a, OBJARG b) {
  if (isUserProperty(number)) return userProperty(st, v, number, a, true);
  if (number == GOPROP_SEGMENTCHANGED) return ql::store::segmentChangedAnswer(v);
  if (number == GOPROP_SCRIPT) {
    auto* copy = reinterpret_cast<CDBSCRIPTCOPY*>(a);
    if (!copy) {
      *st = CDBSTATUS_BAD_VALUE;
      return 0;
    }
    return CDBGETOBJECTSCRIPT(st, OBJGETFILE(st, v), v, ql::load16(v + VW_SCRIPT), v[VW_SCRIPTKIND] & 3, copy,
                              b != 0)
               ? 1
               : 0;
  }
  const Prop* p = propOf(number);
  if (!p) {
    *st = CDBSTATUS_NOT_APPLICABLE;
    return 0;
  }
  switch (p->kind) {
    case Kind::Word: return ql::load16(v + p->at);
    case Kind::Flag: return (ql::load16(v + VW_FLAGS) & p->at) ? 1 : 0;
    case Kind::Dword:
    case Kind::Id: return ql::load32(v + p->at);
    case Kind::Pair: return MAKELONG(ql::load16(v + p->at), ql::load16(v + p->at + 2));
    case Kind::Zero: return p->at;
    case Kind::Icon: {
      const WORD id = iconOf(v);
      return id ? MAKELONG(id, RES_ICON) : 0;
    }
    case Kind::Text: {
      const char* t = nearText(v, ql::load16(v + p->at));
      return CDBTEXTTOBUFFER(st, t ? t : "", reinterpret_cast<LPSTR>(a), LOWORD(static_cast<DWORD>(b)));
    }
  }
  return 0;
}

DWORD setProp(CDBSTATUS* st, BYTE* v, WORD number, OBJARG a, OBJARG) {
  if (isUserProperty(number)) return userProperty(st, v, number, a, false);
  if (number == GOPROP_SCRIPT) {
    DWORD r = CDBSTOREOBJECTSCRIPT(st, v, ql::load16(v + VW_SCRIPT), v[VW_SCRIPTKIND] & 3,
                                   reinterpret_cast<const CDBSCRIPTCOPY*>(a));
    if (*st) return 0;
    ql::store16(v + VW_SCRIPT, LOWORD(r));
    v[VW_SCRIPTKIND] = static_cast<BYTE>((v[VW_SCRIPTKIND] & ~3) | (HIWORD(r) & 3));
    OBJTOUCH(v);
    return 1;
  }
  const Prop* p = propOf(number);
  if (!p) {
    *st = CDBSTATUS_NOT_APPLICABLE;
    return 0;
  }
  const auto value = static_cast<DWORD>(a);
  switch (p->kind) {
    case Kind::Word: ql::store16(v + p->at, LOWORD(value)); break;
    case Kind::Flag: {
      WORD f = ql::load16(v + VW_FLAGS);
      ql::store16(v + VW_FLAGS, static_cast<WORD>(value ? (f | p->at) : (f & ~p->at)));
      break;
    }
    case Kind::Dword: ql::store32(v + p->at, value); break;
    case Kind::Pair:
      ql::store16(v + p->at, LOWORD(value));
      ql::store16(v + p->at + 2, HIWORD(value));
      // A size or a position given makes the window take it; 0,0 gives the
      // size back to the page and the place to the cascade.
      if (p->at == VW_WIDTH) ql::store16(v + VW_SIZEMODE, value ? 0 : kSizePage);
      if (p->at == VW_LEFT) ql::store16(v + VW_POSMODE, value ? 0 : kPosCascade);
      break;
    case Kind::Text: {
      const char* text = reinterpret_cast<const char*>(a);
      if (p->at == VW_NAME && text && std::strlen(text) > kNameLength) {
        *st = CDBSTATUS_BAD_VALUE;
        return 0;
      }
      WORD off = OBJNEWTEXT(st, v, ql::load16(v + p->at), text ? text : "");
      if (*st) return 0;
      v = viewerRecord(segBase(v), offsetOf(v));  // the record stays where it was
      ql::store16(v + p->at, off);
      OBJTOUCH(v);
      // The windows read the new caption from the viewer: no address travels.
      if (p->code == VNC_CAPTION) CDBNOTIFYVIEWERS(ql::load32(v + VW_ID), kNoteViewerChanged, VNC_CAPTION, 0, 0);
      return 1;
    }
    case Kind::Icon: return setIcon(st, v, value);
    case Kind::Id:
    case Kind::Zero: *st = CDBSTATUS_NOT_APPLICABLE; return 0;
  }
  OBJTOUCH(v);
  notifyChange(v, *p, value);
  return 1;
}

// Fills the settings block the shell opens a window by.
void fillSettings(BYTE* v, BYTE* s) {
  const WORD flags = ql::load16(v + VW_FLAGS);
  std::memset(s, 0, VS_CAPTION);
  ql::store16(s + VS_KIND, ql::load16(v + VW_KIND) == 1 ? 1 : 0);
  ql::store16(s + VS_STATE, ql::load16(v + VW_STATE));
  ql::store16(s + VS_BORDER, ql::load16(v + VW_BORDER));
  ql::store16(s + VS_CAPTIONBAR, ql::load16(v + VW_CAPTIONBAR));
  ql::store16(s + VS_STYLE, ql::load16(v + VW_STYLE));
  ql::store16(s + VS_TILE, ql::load16(v + VW_TILE));
  ql::store16(s + VS_IMAGES, ql::load16(v + VW_IMAGES));
  ql::store16(s + VS_ALWAYSREADER, (flags & VWF_ALWAYSREADER) ? 1 : 0);
  ql::store16(s + VS_SIZETOPAGE, (flags & VWF_AUTOSIZE) ? 1 : 0);
  ql::store16(s + VS_ONTOP, (flags & VWF_ALWAYSONTOP) ? 1 : 0);
  s[VS_AUTOCLOSE] = (flags & VWF_AUTOCLOSE) ? 1 : 0;
  ql::store16(s + VS_READERBAR, ql::load16(v + VW_READERBAR));
  ql::store16(s + VS_AUTHORBAR, ql::load16(v + VW_AUTHORBAR));
  ql::store16(s + VS_FRAMESTYLE, ql::load16(v + VW_FRAMESTYLE));
  ql::store32(s + VS_MATCOLOR, ql::load32(v + VW_MATCOLOR));
  ql::store16(s + VS_SIZEMODE, ql::load16(v + VW_SIZEMODE));
  ql::store16(s + VS_WIDTH, ql::load16(v + VW_WIDTH));
  ql::store16(s + VS_HEIGHT, ql::load16(v + VW_HEIGHT));
  ql::store16(s + VS_POSMODE, ql::load16(v + VW_POSMODE));
  ql::store16(s + VS_LEFT, ql::load16(v + VW_LEFT));
  ql::store16(s + VS_TOP, ql::load16(v + VW_TOP));
  // The caption goes into the caller's buffer (its address at 46, room at 50).
  auto* buf = static_cast<char*>(PlatformPtrFromLParam(static_cast<LPARAM>(ql::load32(s + VS_CAPTION))));
  WORD room = ql::load16(s + VS_CAPTIONSIZE);
  if (buf && room) {
    const char* t = nearText(v, ql::load16(v + VW_CAPTION));
    lstrcpyn(buf, t ? t : "", room);
  }
}

// ---- joins ---------------------------------------------------------------------------

bool viewerScript(const void* viewer, WORD* script, BYTE* kind) {
  if (ql::store::objectRoom(viewer) < kViewerSize) return false;
  const auto* v = static_cast<const BYTE*>(viewer);
  *script = ql::load16(v + VW_SCRIPT);
  *kind = v[VW_SCRIPTKIND] & 3;
  return true;
}

bool findInBook(CDBSTATUS* st, const BYTE* book, WORD lookup, OBJARG key, DWORD* id, WORD* handle) {
  return findViewer(st, book, lookup, key, id, handle);
}

struct Joins {
  Joins() {
    ql::store::BookObjectServices b = ql::store::setBookObjectServices({});
    b.newDataObject = newDataObject;
    ql::store::setBookObjectServices(b);
    ql::store::ScriptServices s = ql::store::setScriptServices({});
    s.viewerScript = viewerScript;
    ql::store::setScriptServices(s);
    ql::store::GraphicServices g = ql::store::setGraphicServices({});
    g.findViewer = findInBook;
    ql::store::setGraphicServices(g);
  }
} g_joins;

}  // namespace

bool findViewer(CDBSTATUS* st, const BYTE* book, WORD lookup, OBJARG key, DWORD* id, WORD* handle) {
  *st = 0;
  const BYTE* data = book ? dataObjectOf(book) : nullptr;
  const BYTE* arr = data ? memberArray(data) : nullptr;
  if (arr) {
    WORD n = std::min<WORD>(ql::load16(data + DO_COUNT), kMaxViewers);
    for (WORD i = 0; i < n; ++i) {
      const WORD off = ql::load16(arr + 2 * i);
      const BYTE* v = viewerRecord(data, off);
      if (!v) continue;
      bool hit = false;
      if (lookup == CDBFIND_BYID) hit = ql::load32(v + VW_ID) == static_cast<DWORD>(key);
      else if (lookup == CDBFIND_BYHANDLE) hit = off == LOWORD(static_cast<DWORD>(key));
      else if (lookup == CDBFIND_BYNAME && key) {
        const char* name = nearText(v, ql::load16(v + VW_NAME));
        hit = name && name[0] && lstrcmpi(name, reinterpret_cast<const char*>(key)) == 0;
      }
      if (hit) {
        *id = ql::load32(v + VW_ID);
        *handle = off;
        return true;
      }
    }
  }
  *st = CDBSTATUS_GONE;
  return false;
}

WORD newViewer(CDBSTATUS* st, BYTE* book) {
  *st = 0;
  BYTE* data = dataObjectOf(book);
  if (!data) {
    *st = CDBSTATUS_GONE;
    return 0;
  }
  return makeViewerIn(st, data);
}

WORD viewerCount(const BYTE* book) {
  const BYTE* data = dataObjectOf(book);
  return data && memberArray(data) ? std::min<WORD>(ql::load16(data + DO_COUNT), kMaxViewers) : 0;
}

WORD viewerAt(const BYTE* book, WORD index) {
  const BYTE* data = dataObjectOf(book);
  const BYTE* arr = data ? memberArray(data) : nullptr;
  return arr && index < viewerCount(book) ? ql::load16(arr + 2 * index) : 0;
}

ViewerValue viewerPropertyKind(WORD id) {
  const Prop* p = propOf(id);
  if (!p) return ViewerValue::None;
  switch (p->kind) {
    case Kind::Text: return ViewerValue::Text;
    case Kind::Id:
    case Kind::Zero: return ViewerValue::None;
    default: return ViewerValue::Number;
  }
}

}  // namespace ql::render

using namespace ql::render;

extern "C" {

DWORD NUMLISTMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  auto* d = static_cast<BYTE*>(object);
  if (number == GOMSG_DESTROY) {
    // The members go with the list (a record too small to be one names none).
    if (BYTE* arr = ql::store::objectRoom(d) >= kDataObjectSize ? memberArray(d) : nullptr) {
      CDBSTATUS fs = 0;
      WORD n = std::min<WORD>(ql::load16(d + DO_COUNT), kMaxViewers);
      for (WORD i = 0; i < n; ++i)
        if (viewerRecord(d, ql::load16(arr + 2 * i))) OBJFREENEAR(&fs, d, ql::load16(arr + 2 * i));
      OBJFREENEAR(&fs, d, offsetOf(arr));
    }
    return 0;
  }
  if (!sound(st, d, kDataObjectSize)) return 0;
  switch (number) {
    case GOMSG_ADDENTRY: {  // (type, near handle): enter a viewer, or make one when the handle is 0
      if (LOWORD(static_cast<DWORD>(a)) != OBJTYPE_VIEWER) {
        *st = CDBSTATUS_BAD_VALUE;
        return 0;
      }
      WORD off = LOWORD(static_cast<DWORD>(b));
      if (!off) {
        off = makeViewerIn(st, d);
        return off ? ql::load32(viewerRecord(d, off) + VW_ID) : 0;
      }
      return addMember(st, d, off);
    }
    case GOMSG_FINDOBJECT: {  // (idnumber): the viewer's offset
      WORD off = findMember(d, static_cast<DWORD>(a));
      if (!off) *st = CDBSTATUS_GONE;
      return off;
    }
    case GOMSG_REMOVEENTRY: {  // (idnumber): the viewer leaves the list and is freed
      WORD off = findMember(d, static_cast<DWORD>(a));
      if (!off) {
        *st = CDBSTATUS_GONE;
        return 0;
      }
      removeMember(d, off);
      CDBSTATUS fs = 0;
      OBJFREENEAR(&fs, d, off);
      return 1;
    }
    case GOMSG_VISIT: {  // (visit procedure, words): each viewer in turn until the procedure says stop
      auto visit = reinterpret_cast<CDBMEMBERVISITPROC>(a);
      const BYTE* arr = memberArray(d);
      if (!visit || !arr) return 0;
      WORD n = std::min<WORD>(ql::load16(d + DO_COUNT), kMaxViewers);
      for (WORD i = 0; i < n; ++i) {
        BYTE* v = viewerRecord(d, ql::load16(arr + 2 * i));
        // The book's visit hands on the member's address plus 6: the idnumber.
        if (v && !visit(reinterpret_cast<OBJARG>(v), b)) break;
      }
      return 0;
    }
    default: return 0;
  }
}

DWORD NUMLISTGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG, OBJARG) {
  if (number == GOPROP_TYPE) return OBJTYPE_NUMLIST;
  if (number == GOPROP_SEGMENTCHANGED)
    return sound(st, object, kDataObjectSize) ? ql::load16(static_cast<BYTE*>(object) + DO_COUNT) : 0;
  *st = CDBSTATUS_NOT_APPLICABLE;
  return 0;
}

DWORD NUMLISTSETPROP(CDBSTATUS* st, void*, WORD, OBJARG, OBJARG) {
  *st = CDBSTATUS_NOT_APPLICABLE;
  return 0;
}

DWORD VIEWERMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG) {
  auto* v = static_cast<BYTE*>(object);
  if (number == GOMSG_DESTROY) {
    if (ql::store::objectRoom(v) < kViewerSize) return 0;  // too small to hold any part
    for (WORD at : {WORD{VW_NAME}, WORD{VW_CAPTION}, WORD{VW_DEFAULTPAGE}})
      if (nearText(v, ql::load16(v + at))) {
        CDBSTATUS fs = 0;
        OBJFREENEAR(&fs, v, ql::load16(v + at));
      }
    CDBFREEOBJECTSCRIPT(v, ql::load16(v + VW_SCRIPT), v[VW_SCRIPTKIND] & 3);
    if (const WORD table = ownUserTable(v)) {
      CDBSTATUS fs = 0;
      CDBFREENAMEDVALUES(&fs, v, table);
    }
    ql::store16(v + VW_USERPROPS, 0);
    releaseIcon(v);
    return 0;
  }
  if (!sound(st, v, kViewerSize)) return 0;
  switch (number) {
    case GOMSG_INIT:
      initViewer(v, static_cast<DWORD>(a), ql::load16(v + VW_OWNER));
      return 0;
    case GOMSG_VIEWERDEFAULTS: {
      const DWORD id = ql::load32(v + VW_ID);
      const WORD owner = ql::load16(v + VW_OWNER);
      for (WORD at : {WORD{VW_NAME}, WORD{VW_CAPTION}, WORD{VW_DEFAULTPAGE}})
        if (nearText(v, ql::load16(v + at))) {
          CDBSTATUS fs = 0;
          OBJFREENEAR(&fs, v, ql::load16(v + at));
        }
      CDBFREEOBJECTSCRIPT(v, ql::load16(v + VW_SCRIPT), v[VW_SCRIPTKIND] & 3);
      releaseIcon(v);
      initViewer(v, id, owner);
      OBJTOUCH(v);
      return 1;
    }
    case GOMSG_VIEWERICON:
      return iconHandle(v);
    case GOMSG_VIEWERSETTINGS:
      if (!a) {
        *st = CDBSTATUS_BAD_VALUE;
        return 0;
      }
      fillSettings(v, reinterpret_cast<BYTE*>(a));
      return 1;
    default: return 0;
  }
}

DWORD VIEWERCLASSGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  auto* v = static_cast<BYTE*>(object);
  if (!sound(st, v, kViewerSize)) return 0;
  return getProp(st, v, number, a, b);
}

DWORD VIEWERCLASSSETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  auto* v = static_cast<BYTE*>(object);
  if (!sound(st, v, kViewerSize)) return 0;
  return setProp(st, v, number, a, b);
}

}  // extern "C"
