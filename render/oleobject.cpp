// The OLE object class (type 39): its procedures and properties, drawing of
// its stored presentation, and the object calls that go through an OLE
// record to the client library.
//
// Invariants: the record is read through readRecord before any use, so a
// damaged record answers status 130 and is never drawn or written through;
// a call that needs the object's server makes an OLE record, loads the
// object's class into the client library, and gives both back before it
// returns (nothing stays open: no server runs here).
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "ql30utl/ole.h"
#include "ql30utl/units.h"
#include "render/classes.h"
#include "render/gobject.h"
#include "render/group.h"
#include "render/ole.h"
#include "render/propids.h"
#include "render/shapes.h"
#include "store/layerlist.h"
#include "store/members.h"
#include "store/msgids.h"
#include "store/objfile.h"
#include "store/propids.h"
#include <vector>

namespace ql::render::ole {
namespace {

constexpr DWORD kAutomatic = 115, kManual = 116;
constexpr WORD kLinkStateUnusable = 3;
constexpr BYTE kInserted = 0x08;  // option bit: the object came from Insert Object
constexpr char kProtocol[] = "StdFileEditing";
constexpr char kFromFile = '@';   // a reference "@FILE[,CLASS]" makes the object from a file
constexpr WORD kPathRoom = 260;
constexpr int kMaxVerbs = 21;
constexpr int kMaxGroupDepth = 16;

CDBSTATUS fail(CDBSTATUS* st, CDBSTATUS code) {
  *st = code;
  return 0;
}

// The path of the book that holds the object (its client document's name).
std::string bookOf(void* object) {
  CDBSTATUS st = 0;
  char path[kPathRoom] = {};
  const HOBJFILE file = OBJGETFILE(&st, object);
  if (!file || !OBJGETFILEPATH(&st, file, path, sizeof path)) return "Quillon";
  return path[0] ? path : "Quillon";
}

// Loads the class into the client library as the record's object.
bool loadClass(CDBSTATUS* st, OLEOBJRECORD* rec, const std::string& cls, DWORD doc) {
  QlOleStream s;
  if (!openMemoryStream(&s)) return fail(st, CDBSTATUS_NO_MEMORY);
  BYTE len[2];
  ql::store16(len, static_cast<WORD>(cls.size()));
  bool ok = cls.size() <= 255 && OLEWRITE(&s.base, len, 2) == 2 &&
            OLEWRITE(&s.base, cls.data(), static_cast<DWORD>(cls.size())) == cls.size();
  rewindStream(&s);
  ok = ok && OLESTATUSTOERR(st, rec, OleLoadFromStream(&s.base, kProtocol, &rec->client, doc, rec->name.c_str(),
                                                       &rec->lpObject));
  closeStream(&s);
  if (!ok && !*st) *st = CDBSTATUS_OLE_DAMAGED;
  return ok;
}

}  // namespace

// The client library's update option for the image's link.
UINT updateOptionOf(const OleImage& image) {
  return (image.linkFlags & kManualUpdate) ? oleupdate_oncall : oleupdate_always;
}

bool withRecord(CDBSTATUS* st, void* object, bool fresh, const std::function<OLESTATUS(OLEOBJRECORD*, DWORD)>& call) {
  GraphicObjectView v = GraphicObjectView::of(object);
  auto image = readRecord(st, object);
  if (!image) return false;
  OLEOBJRECORD* rec = newRecord(v.id(), v.id());
  if (!rec) return fail(st, CDBSTATUS_NO_MEMORY);
  const DWORD doc = OLEDOCHANDLE(st, bookOf(object).c_str());
  if (doc) noteBookDocument(object, doc);
  rec->doc = doc;
  bool ok = doc != 0;
  if (ok && !fresh) ok = loadClass(st, rec, classOfReference(image->reference), doc);
  // A loaded link carries its update type into every call made on it.
  if (ok && !fresh && image->kind == kLinked)
    ok = OLESTATUSTOERR(st, rec, OleSetLinkUpdateOptions(rec->lpObject, updateOptionOf(*image)));
  if (ok) ok = OLESTATUSTOERR(st, rec, call(rec, doc));
  freeRecord(rec);
  return ok;
}

namespace {

DWORD putText(CDBSTATUS* st, OBJARG a, OBJARG b, const std::string& text) {
  if (!a || b < static_cast<OBJARG>(text.size() + 1)) return fail(st, CDBSTATUS_BUFFER_TOO_SMALL);
  std::memcpy(reinterpret_cast<void*>(a), text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size() + 1);
}

bool textArg(OBJARG a, OBJARG b, std::string* out) {
  const char* t = reinterpret_cast<const char*>(a);
  if (!t || b <= 0) return false;
  const void* end = std::memchr(t, 0, static_cast<size_t>(b));
  if (!end) return false;
  out->assign(t, static_cast<const char*>(end));
  return true;
}

// Setting the reference: an object that holds nothing yet is made from
// what the text names (a class; "@FILE[,NAME]"; "CLASS,DOCUMENT[,ITEM]" a
// link); a link takes a new source and is then out of date; any other
// object would need its server to change.
DWORD setReference(CDBSTATUS* st, void* object, const std::string& text) {
  auto image = readRecord(st, object);
  if (!image) return 0;
  if (text.empty()) return fail(st, CDBSTATUS_BAD_VALUE);
  const bool empty = image->native.empty() && image->presentation.empty() && image->reference.empty();
  if (!empty && image->kind == kLinked) {
    image->reference = text;
    image->linkFlags |= kOutOfDate;
    return writeRecord(st, object, *image) ? 1 : 0;
  }
  if (!empty) return withRecord(st, object, false, [](OLEOBJRECORD* rec, DWORD) { return OleUpdate(rec->lpObject); });
  if (text[0] == kFromFile) {
    const std::string rest = text.substr(1);
    const size_t comma = rest.find(',');
    // What follows the comma is the class's readable name: the class itself
    // comes from the file's extension.
    const std::string file = rest.substr(0, comma);
    return OLEOBJCREATEFROMFILE(st, object, nullptr, file.c_str(), FALSE);
  }
  const size_t comma = text.find(',');
  if (comma != std::string::npos) {
    const std::string cls = text.substr(0, comma), doc = text.substr(comma + 1);
    return OLEOBJCREATEFROMFILE(st, object, cls.c_str(), doc.substr(0, doc.find(',')).c_str(), TRUE);
  }
  return withRecord(st, object, true, [&text](OLEOBJRECORD* rec, DWORD doc) {
    return OleCreate(kProtocol, &rec->client, text.c_str(), doc, rec->name.c_str(), &rec->lpObject, olerender_draw, 0);
  });
}

// The verb's index in its class's list (0 when the name is not there).
UINT verbIndex(const std::string& cls, const std::string& verb) {
  const int n = OLEMFINDVERBNUMBER(cls.c_str(), verb.c_str(), 1, FALSE);
  return n > 0 && n <= kMaxVerbs ? static_cast<UINT>(n - 1) : 0;
}

DWORD oleOwn(CDBSTATUS* st, GraphicObjectView& v, WORD number, OBJARG a, OBJARG b, bool get) {
  void* object = v.data();
  if (number == GOPROP_OLELINKSTATE && get) return linkStateOf(object);
  auto image = readRecord(st, object);
  if (!image) return 0;
  switch (number) {
    case GOPROP_REFERENCE: {
      if (get) return putText(st, a, b, image->reference);
      std::string text;
      if (!textArg(a, b, &text)) return fail(st, CDBSTATUS_BUFFER_TOO_SMALL);
      return setReference(st, object, text);
    }
    case GOPROP_UPDATETYPE:
      if (get) return (image->linkFlags & kManualUpdate) ? kManual : kAutomatic;
      if (a != static_cast<OBJARG>(kAutomatic) && a != static_cast<OBJARG>(kManual)) return fail(st, CDBSTATUS_BAD_VALUE);
      image->linkFlags = static_cast<BYTE>(a == static_cast<OBJARG>(kManual) ? image->linkFlags | kManualUpdate
                                                                              : image->linkFlags & ~kManualUpdate);
      v.setByte(kLinkFlags, image->linkFlags);
      OBJTOUCH(object);
      return 1;
    case GOPROP_UPTODATE:
      if (get) return (image->linkFlags & kOutOfDate) ? 0 : 1;
      if (!a || !(image->linkFlags & kOutOfDate)) return 1;
      return OLEOBJUPDATE(st, object);
    case GOPROP_ACTION: {
      if (get) return putText(st, a, b, std::string());
      std::string verb;
      if (!textArg(a, b, &verb)) return fail(st, CDBSTATUS_BUFFER_TOO_SMALL);
      return OLEOBJACTIVATE(st, object, static_cast<WORD>(verbIndex(classOfReference(image->reference), verb)));
    }
    case GOPROP_OLEINSERTED: {
      const BYTE opts = v.byte(kOptions).value_or(0);
      if (get) return (opts & kInserted) ? 1 : 0;
      v.setByte(kOptions, static_cast<BYTE>(a ? opts | kInserted : opts & ~kInserted));
      return 1;
    }
    default:
      return fail(st, CDBSTATUS_NOT_APPLICABLE);
  }
}

// The link's update type goes to the client library: every call on a loaded
// link sets it (withRecord), so this loads the link and reads it back; an
// embedded object has none to give.
bool updateLinkOptions(CDBSTATUS* st, void* object) {
  auto image = readRecord(st, object);
  if (!image) return false;
  if (image->kind != kLinked) return true;
  const UINT want = updateOptionOf(*image);
  return withRecord(st, object, false, [want](OLEOBJRECORD* rec, DWORD) {
    UINT held = 0;
    const OLESTATUS s = OleGetLinkUpdateOptions(rec->lpObject, &held);
    return s != OLE_OK ? s : held == want ? OLE_OK : OLE_ERROR_OPTION;
  });
}

}  // namespace

DWORD linkStateOf(void* object) {
  CDBSTATUS st = 0;
  auto image = readRecord(&st, object);
  return image ? MAKELONG(image->kind, image->linkFlags) : MAKELONG(kLinkStateUnusable, 0);
}

bool drawOleRecord(GraphicObjectView& v, const IMDRAWREC& rec) {
  CDBSTATUS st = 0;
  auto image = readRecord(&st, v.data());
  auto b = v.bounds();
  if (!image || !b || !rec.dcstate) return false;
  const RECT px = rectToPixels(*b);
  const HDC dc = rec.dcstate->hdc;
  const BOOL transparent = v.flag(GOF_TRANSPARENT);
  const auto* bits = reinterpret_cast<const BYTE*>(image->presentation.data());
  const auto size = static_cast<DWORD>(image->presentation.size());
  bool drawn = false;
  if (image->form == kDib) drawn = IMDRAWBITMAPOBJECT(rec.dcstate, &px, bits, size, transparent);
  else if (image->form == kMetafile)
    drawn = IMDRAWPICTUREOBJECT(rec.dcstate, &px, &image->frame, bits, size, transparent, image->mapMode);
  // Without a picture the object shows as its frame.
  if (!drawn || (!v.flag(GOF_WINCOLORS) && lineStyleOf(v) > 1)) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, px.left, px.top, px.right, px.bottom);
    SelectObject(dc, old);
  }
  return true;
}

}  // namespace ql::render::ole

using namespace ql::render;
using namespace ql::render::ole;

extern "C" {

BOOL OLEOBJCREATEFROMCLIP(CDBSTATUS* st, void* object, BOOL link) {
  std::optional<OleImage> image;
  const bool made = withRecord(st, object, true, [&](OLEOBJRECORD* rec, DWORD doc) {
    auto create = link ? OleCreateLinkFromClip : OleCreateFromClip;
    // The metafile rendering first, then whatever drawing the clipboard gives.
    OLESTATUS s = create(kProtocol, &rec->client, doc, rec->name.c_str(), &rec->lpObject, olerender_format,
                         CF_METAFILEPICT);
    if (s == OLE_ERROR_FORMAT)
      s = create(kProtocol, &rec->client, doc, rec->name.c_str(), &rec->lpObject, olerender_draw, 0);
    return s;
  });
  if (!made) return FALSE;
  image = imageFromClipboard(st, link != FALSE);
  return image && writeRecord(st, object, *image) ? TRUE : FALSE;
}

BOOL OLEOBJCREATEFROMFILE(CDBSTATUS* st, void* object, LPCSTR className, LPCSTR file, BOOL link) {
  return withRecord(st, object, true, [=](OLEOBJRECORD* rec, DWORD doc) {
    if (link)
      return OleCreateLinkFromFile(kProtocol, &rec->client, className, file, nullptr, doc, rec->name.c_str(),
                                   &rec->lpObject, olerender_draw, 0);
    return OleCreateFromFile(kProtocol, &rec->client, className, file, doc, rec->name.c_str(), &rec->lpObject,
                             olerender_draw, 0);
  }) ? TRUE : FALSE;
}

BOOL OLEOBJSAVETOSTREAM(CDBSTATUS* st, void* object, LPOLESTREAM stream) {
  auto image = readRecord(st, object);
  if (!image) return FALSE;
  if (!saveImage(stream, *image)) return fail(st, CDBSTATUS_OLE_DAMAGED);
  return TRUE;
}

BOOL OLEOBJLOADFROMSTREAM(CDBSTATUS* st, void* object, LPOLESTREAM stream) {
  OleImage image;
  if (!OLESTATUSTOERR(st, nullptr, loadImage(stream, &image))) return FALSE;
  return writeRecord(st, object, image) ? TRUE : FALSE;
}

BOOL OLEOBJACTIVATE(CDBSTATUS* st, void* object, WORD verb) {
  GraphicObjectView v = GraphicObjectView::of(object);
  auto b = v.bounds();
  const RECT px = b ? rectToPixels(*b) : RECT{0, 0, 0, 0};
  return withRecord(st, object, false, [&](OLEOBJRECORD* rec, DWORD) {
    return OleActivate(rec->lpObject, verb, TRUE, TRUE, 0, &px);
  }) ? TRUE : FALSE;
}

BOOL OLEOBJUPDATE(CDBSTATUS* st, void* object) {
  return withRecord(st, object, false, [](OLEOBJRECORD* rec, DWORD) { return OleUpdate(rec->lpObject); }) ? TRUE
                                                                                                          : FALSE;
}

BOOL OLEOBJCLOSE(CDBSTATUS* st, void* object) {
  return withRecord(st, object, false, [](OLEOBJRECORD* rec, DWORD) { return OleClose(rec->lpObject); }) ? TRUE
                                                                                                         : FALSE;
}

BOOL OLEOBJSIZETONATURAL(CDBSTATUS* st, void* object) {
  auto image = readRecord(st, object);
  GraphicObjectView v = GraphicObjectView::of(object);
  auto b = v.bounds();
  if (!image || !b) return image ? fail(st, CDBSTATUS_OLE_DAMAGED) : FALSE;
  const DWORD ppi = GETPPIXY();
  auto natural = naturalPixels(*image, LOWORD(ppi), HIWORD(ppi));
  if (!natural) return fail(st, CDBSTATUS_BAD_VALUE);
  const long w = static_cast<long>(natural->cx) + 2 * GetSystemMetrics(SM_CXBORDER);
  const long h = static_cast<long>(natural->cy) + 2 * GetSystemMetrics(SM_CYBORDER);
  // The far corner stays inside the page's 16-bit coordinates.
  auto corner = [](long from, SHORT length) {
    return static_cast<SHORT>(std::min<long>(from + length, std::numeric_limits<SHORT>::max()));
  };
  RECT r{b->left, b->top, corner(b->left, ql::utl::pictureTwipsX(w)), corner(b->top, ql::utl::pictureTwipsY(h))};
  return GRAPHICSETPROP(st, object, GOPROP_BOUNDS, reinterpret_cast<OBJARG>(&r), sizeof r) ? TRUE : FALSE;
}

void OLEENUMOBJECTS(void* layer, OLEENUMPROC proc, BOOL layerFlag, void* arg) {
  if (!layer || !proc) return;
  BYTE* base = ql::store::segmentBase(layer);
  std::vector<void*> found;
  // Groups are walked to a bounded depth; a member link outside the segment is passed over.
  std::function<void(void*, int)> walk = [&](void* object, int depth) {
    GraphicObjectView v = GraphicObjectView::of(object);
    if (!v.valid() || depth > kMaxGroupDepth) return;
    if (v.type() == kType) found.push_back(object);
    if (v.type() != GROUP_TYPE) return;
    WORD size = 0;
    const BYTE* arr = v.nearObject(v.word(GROUP_MEMBERS).value_or(0), &size);
    const WORD count = v.word(GROUP_COUNT).value_or(0);
    for (WORD i = 0; arr && i < count && (i + 1) * GROUPENTRY_SIZE <= size; ++i) {
      if (uint8_t* member = v.nearObject(ql::load16(arr + i * GROUPENTRY_SIZE), nullptr)) walk(member, depth + 1);
    }
  };
  CDBSTATUS st = 0;
  const WORD n = static_cast<WORD>(OBJMSGNEAR(&st, layer, GOMSG_OBJECTCOUNT, 0, 0));
  for (WORD i = 0; !st && i < n; ++i) {
    const WORD off = static_cast<WORD>(OBJMSGNEAR(&st, layer, GOMSG_FINDOBJECT, 0, i));
    CDBSTATUS ls = 0;
    if (!st && off && OBJNEARSIZE(&ls, layer, off) && !ls) walk(base + off, 0);
  }
  for (void* object : found)
    if (!proc(object, layerFlag, arg)) break;
}

DWORD OLEMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  if (number == GOMSG_OWNFORMATS) return putOnClipboard(st, object) ? 1 : 0;
  if (number == kMsgUpdateLinkOptions) return updateLinkOptions(st, object) ? 1 : 0;
  if (number == GOMSG_DESTROY) {
    GraphicObjectView v = GraphicObjectView::of(object);
    for (WORD at : {kReference, kData}) {
      const WORD link = v.word(at).value_or(0);
      v.setWord(at, 0);
      CDBSTATUS ls = 0;
      if (link && plainDataLink(v, link)) OBJFREENEAR(&ls, object, link);
    }
  }
  return GRAPHICMSGPROC(st, object, number, a, b);
}

DWORD OLEGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  return routeClassProperty(st, object, number, a, b, true, oleOwn);
}

DWORD OLESETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  return routeClassProperty(st, object, number, a, b, false, oleOwn);
}

}  // extern "C"
