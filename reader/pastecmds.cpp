// Paste of objects, Paste Special, Convert Picture and Graphic (see
// pastecmds.h).
//
// Clipboard data from other programs is outside data: pictures reach the
// book only as DIBs that pass the picture drawing's check (text/textpic.h
// turns a bitmap or a metafile picture into one; render/newpicture.h makes
// the picture object). Pictures pasted onto the page are kept as bitmaps,
// so the device-independent bitmap is taken first when the clipboard offers
// several forms of one picture.
#include "reader/pastecmds.h"

#include <algorithm>
#include <vector>

#include "platform/kernel.h"
#include "platform/shell.h"
#include "ql30utl/ole.h"
#include "ql30utl/units.h"
#include "reader/commands.h"
#include "reader/editing.h"
#include "reader/raise.h"
#include "reader/reschooser.h"
#include "reader/shell.h"
#include "render/ole.h"
#include "reader/textdlg.h"
#include "reader/viewer.h"
#include "render/classes.h"
#include "render/dcstate.h"
#include "render/display.h"
#include "render/focus.h"
#include "render/gobject.h"
#include "render/newpicture.h"
#include "render/select.h"
#include "render/shapes.h"
#include "render/undo.h"
#include "store/members.h"
#include "store/propids.h"
#include "store/resmgr.h"
#include "text/textpic.h"

namespace ql::reader {
namespace {

using ql::render::GraphicObjectView;

// Selection operations and focus commands.
constexpr WORD kOpPaste = 4099, kOpPasteLink = 4198;
// Messages and texts.
constexpr WORD kMsgMake = 29;
constexpr WORD kErrClipboard = 8182, kErrNotOnePicture = 8362;
constexpr WORD kIdPicture = 5010, kIdBitmap = 5011, kIdDib = 5012, kIdText = 5013;
constexpr WORD kIdObjectFormat = 5001, kIdPageBkgndFormat = 5002, kIdPageFormat = 5003, kIdTextFormat = 5005,
               kIdRtfFormat = 5009, kIdNative = 5006, kIdObject = 5604, kIdObjectSuffix = 5602,
               kIdChooseGraphic = 5657;
constexpr WORD kPictureType = 25;
constexpr CDBSTATUS kStNotADib = CDBSTATUS_BAD_VALUE, kStNoFocus = FOCUS_ST_NOFOCUS;
constexpr int kMaxFormatName = 128;
constexpr int kMostConvertedSide = 4096;  // pixels a side of a picture made a bitmap

PLCONTEXT* ctx() { return &shell().ctx; }
WORD instanceOf(VIEWERREC* v) { return v ? static_cast<WORD>(v->hClient) : 0; }

std::string loaded(WORD id) {
  char buf[kMaxFormatName] = {};
  return APPLOADSTRING(id, buf, sizeof buf) ? std::string(buf) : std::string();
}

bool sameText(const std::string& a, const std::string& b) { return !a.empty() && lstrcmpi(a.c_str(), b.c_str()) == 0; }

UINT registered(WORD nameId) { return RegisterClipboardFormat(loaded(nameId).c_str()); }

bool isPictureFormat(UINT f) { return f == CF_DIB || f == CF_BITMAP || f == CF_METAFILEPICT; }

bool isReaderFormat(UINT f) {
  return f == SELOBJECTFORMAT() || f == SELPAGEFORMAT() || f == SELPAGEBKGNDFORMAT();
}

// The picture's top left: the top left of what the viewer shows.
POINT pastePlace(VIEWERREC* v) {
  const int zoom = viewerZoom(v);
  return POINT{CXTTOPXT(static_cast<SHORT>(v->ptScroll.x / zoom)), CYTTOPYT(static_cast<SHORT>(v->ptScroll.y / zoom))};
}

bool pastePicture(VIEWERREC* v, UINT format) {
  std::vector<uint8_t> dib;
  if (OpenClipboard(v->hwndFrame)) {
    if (IsClipboardFormatAvailable(format)) dib = ql::text::clipboardPicture(format);
    CloseClipboard();
  }
  if (dib.empty()) {
    raiseError(ctx(), 2, kErrClipboard);
    return false;
  }
  const POINT at = pastePlace(v);
  CDBSTATUS st = 0;
  if (!SELNEWPICTURE(&st, instanceOf(v), dib.data(), static_cast<DWORD>(dib.size()), static_cast<SHORT>(at.x),
                     static_cast<SHORT>(at.y))) {
    raiseError(ctx(), 2, st == kStNotADib ? kErrClipboard : st);
    PLERRSHOWBOX();
    return false;
  }
  return true;
}

// A format the focused field takes, pasted into it.
bool pasteIntoField(VIEWERREC* v, UINT format) {
  CDBSTATUS st = 0;
  CDBSENDFOCUS(&st, instanceOf(v), FOCUSCMD_PASTE, static_cast<DWORD>(static_cast<WORD>(v->hwndFrame)), format);
  if (st && st != kStNoFocus) {
    raiseError(ctx(), 2, st);
    return false;
  }
  CDBSYNCSCREENS(&st, instanceOf(v));
  return true;
}

// The formats the paste-special dialog offers: the object (an OLE
// object's data, entry 0), the reader's own, then the standard ones.
struct Offer {
  std::vector<std::string> names;
  std::vector<OLEMPASTEFORMAT> formats;
  void add(UINT format, std::string name) {
    names.push_back(std::move(name));
    formats.push_back({format, nullptr});
  }
  void seal() {
    for (size_t i = 0; i < formats.size(); ++i) formats[i].lpszName = names[i].c_str();
  }
};

Offer offerFor(bool field) {
  Offer o;
  const std::string object = objectEntryName();
  o.add(registered(kIdNative), object.empty() ? loaded(kIdObject) : object);
  if (field) {
    for (WORD id : {kIdTextFormat, kIdRtfFormat}) o.add(registered(id), loaded(id));
    o.add(CF_TEXT, loaded(kIdText));
  } else {
    for (WORD id : {kIdObjectFormat, kIdPageBkgndFormat, kIdPageFormat}) o.add(registered(id), loaded(id));
  }
  o.add(CF_DIB, loaded(kIdDib));
  o.add(CF_BITMAP, loaded(kIdBitmap));
  o.add(CF_METAFILEPICT, loaded(kIdPicture));
  o.seal();
  return o;
}

bool pasteFormat(VIEWERREC* v, UINT format, bool link) {
  if (fieldHasFocus()) return pasteIntoField(v, format);
  return pasteOnPage(v, format, link);
}

// The one picture selected in the viewer, or null.
BYTE* selectedPicture(VIEWERREC* v, WORD* offset) {
  const WORD instance = instanceOf(v);
  const std::vector<WORD> objects = instance ? ql::render::selectionOf(instance) : std::vector<WORD>{};
  void* layer = instance ? THREADCURRENTLAYER(instance) : nullptr;
  if (objects.size() != 1 || !layer) return nullptr;
  BYTE* object = ql::store::segmentBase(layer) + objects[0];
  GraphicObjectView view = GraphicObjectView::of(object);
  if (!view.valid() || view.type() != kPictureType) return nullptr;
  *offset = objects[0];
  return object;
}

// A metafile picture drawn as it shows, into a bitmap of its size on the
// screen, as a 24-bit DIB (empty when it cannot be drawn).
std::vector<uint8_t> bitmapOfMetafile(GraphicObjectView& view, const BYTE* bits, DWORD size) {
  const auto bounds = view.bounds();
  const GRAPHICCLASSROW* row = ql::render::graphicClassRow(view.type());
  const auto frame = row ? view.rect(row->refRect) : std::nullopt;
  const WORD mapMode = view.word(ql::render::picpart::kMapMode).value_or(0);
  if (!bounds || !frame) return {};
  const int w = std::clamp<int>(PXTTOCXT(static_cast<SHORT>(bounds->right - bounds->left)), 1, kMostConvertedSide);
  const int h = std::clamp<int>(PYTTOCYT(static_cast<SHORT>(bounds->bottom - bounds->top)), 1, kMostConvertedSide);
  const RECT all{0, 0, static_cast<SHORT>(w), static_cast<SHORT>(h)}, f = *frame;
  return ql::text::drawnDib(w, h, [&](HDC dc) {
    DCSTATE state;
    state.hdc = dc;
    return IMDRAWPICTUREOBJECT(&state, &all, &f, bits, size, FALSE, mapMode) != FALSE;
  });
}

// The reference of the picture the focused field has selected, 0 for none.
DWORD selectedGraphic(VIEWERREC* v) {
  if (!v || !v->hClient || !fieldHasFocus()) return 0;
  FLDPICTUREARG q{-1, 0};
  CDBSTATUS st = 0;
  CDBGETFOCUSPROP(&st, instanceOf(v), GOPROP_GRAPHIC, reinterpret_cast<OBJARG>(&q), sizeof q);
  return st ? 0 : q.reference;
}

}  // namespace

std::string objectEntryName() {
  const std::string cls = ql::render::ole::clipboardObjectClass();
  if (cls.empty()) return {};
  char desc[kMaxFormatName] = {};
  LONG n = sizeof desc;
  if (RegQueryValue(HKEY_CLASSES_ROOT, cls.c_str(), desc, &n) != ERROR_SUCCESS || !desc[0]) return {};
  return desc + loaded(kIdObjectSuffix);
}

bool graphicSelected(VIEWERREC* v) { return LOWORD(selectedGraphic(v)) != 0; }

UINT pasteFormatOfName(const char* name) {
  const std::string n = name ? name : "";
  if (n.empty()) return 0;
  const struct {
    WORD id;
    UINT format;
  } standard[] = {{kIdText, CF_TEXT}, {kIdBitmap, CF_BITMAP}, {kIdPicture, CF_METAFILEPICT}, {kIdDib, CF_DIB}};
  for (const auto& s : standard)
    if (sameText(n, loaded(s.id))) return s.format;
  UINT found = 0;
  if (OpenClipboard(0)) {
    for (UINT f = EnumClipboardFormats(0); f && !found; f = EnumClipboardFormats(f)) {
      char buf[kMaxFormatName] = {};
      if (GetClipboardFormatName(f, buf, sizeof buf) > 0 && sameText(n, buf)) found = f;
    }
    CloseClipboard();
  }
  // The embedded object, by its class's description.
  if (!found && sameText(n, objectEntryName())) found = registered(kIdNative);
  return found;
}

bool pasteOnPage(VIEWERREC* v, UINT format, bool link) {
  if (!v || !v->hClient) return false;
  bool pasted = false;
  if (isPictureFormat(format)) {
    pasted = pastePicture(v, format);
  } else {
    // The reader's formats, and an OLE object's data, as the store reads them.
    const WORD op = link && !isReaderFormat(format) ? kOpPasteLink : kOpPaste;
    pasted = EDITSELECTIONOP(op, static_cast<WORD>(v->hwndFrame), static_cast<WORD>(format), 0, 0) != FALSE;
  }
  if (pasted) tellSelected(v, kMsgMake);
  return pasted;
}

}  // namespace ql::reader

using namespace ql::reader;

extern "C" {

BOOL PASTEOBJECTSDEFAULT(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  VIEWERREC* v = currentOrMainViewer();
  if (!v) return TRUE;
  // The first the clipboard offers, an OLE object last (the store's plain
  // paste embeds it, or links it when it can only be linked); an empty
  // clipboard pastes nothing, silently.
  if (const UINT f = firstPageFormat()) {
    pasteOnPage(v, f, false);
    return TRUE;
  }
  if (clipboardOffersOle() && EDITSELECTIONOP(kOpPaste, static_cast<WORD>(v->hwndFrame), 0, 0, 0))
    tellSelected(v, kMsgMake);
  return TRUE;
}

BOOL PASTESPECIALDEFAULT(PLCONTEXT* c, WORD count, const VALUE* args, VALUE) {
  VIEWERREC* v = currentOrMainViewer();
  if (!v) return TRUE;
  if (count >= 1 && args) {
    const UINT format = pasteFormatOfName(valueText(c, args[0]).c_str());
    if (!format || !IsClipboardFormatAvailable(format)) {
      raiseError(ctx(), 2, kErrClipboard);
      return TRUE;
    }
    pasteFormat(v, format, false);
    return TRUE;
  }
  Offer offer = offerFor(fieldHasFocus());
  OLEMPASTEDATA data{static_cast<UINT>(offer.formats.size()), offer.formats.data(), 0, 0};
  if (OLEMPASTESPECIAL(v->hwndFrame, &data) != 1 || data.lFormat < 0) return TRUE;  // cancelled
  pasteFormat(v, static_cast<UINT>(data.lFormat), data.fLink != 0);
  return TRUE;
}

BOOL CONVERTPICTUREDEFAULT(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  VIEWERREC* v = currentOrMainViewer();
  WORD offset = 0;
  BYTE* object = v ? selectedPicture(v, &offset) : nullptr;
  if (!object) {
    raiseError(ctx(), 2, kErrNotOnePicture);
    return TRUE;
  }
  WORD kind = 0, number = 0;
  BYTE form = 0;
  // A picture that shows a bitmap already, or none, has nothing to convert.
  if (!PICTUREGETRESOURCE(object, &kind, &number, &form) || form != ql::render::picpart::kMetafile) return TRUE;
  CDBSTATUS st = 0;
  const HOBJFILE file = OBJGETFILE(&st, object);
  DWORD size = 0;
  const void* bits = file ? RESMGRLOCKRESOURCE(&st, file, kind, static_cast<WORD>(number + 1), &size) : nullptr;
  std::vector<uint8_t> dib;
  if (bits) {
    GraphicObjectView view = GraphicObjectView::of(object);
    dib = bitmapOfMetafile(view, static_cast<const BYTE*>(bits), size);
    CDBSTATUS us = 0;
    RESMGRUNLOCKRESOURCE(&us, bits);
  }
  if (dib.empty()) {
    raiseError(ctx(), 2, st ? st : CDBSTATUS{kStNotADib});
    return TRUE;
  }
  const WORD made = RESMGRMAKERESOURCE(&st, file, RES_BITMAP, nullptr, static_cast<DWORD>(dib.size()), dib.data());
  // Making the resource may have moved the layer.
  void* layer = THREADCURRENTLAYER(instanceOf(v));
  object = layer && made ? ql::store::segmentBase(layer) + offset : nullptr;
  if (!object || !PICTURESETRESOURCE(&st, object, ql::render::picpart::kDib, RES_BITMAP, made, nullptr)) {
    const CDBSTATUS why = st;
    if (made) {
      const RESREF ref = RESMGRMAKEREF(file, RES_BITMAP, static_cast<WORD>(made + 1));
      CDBSTATUS ds = 0;
      RESMGRDELETE(&ds, &ref);
    }
    raiseError(ctx(), 2, why ? why : CDBSTATUS{kStNotADib});
    return TRUE;
  }
  // The conversion cannot be undone: the log's older steps go, so that Undo
  // does not take back an earlier action while the picture stays converted.
  CDBSENDUNDO(&st, instanceOf(v), UNDO_DISCARD);
  st = 0;
  CDBSYNCSCREENS(&st, instanceOf(v));
  return TRUE;
}

BOOL GRAPHICDEFAULT(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  VIEWERREC* v = currentOrMainViewer();
  const DWORD reference = v && v->vBook != kNullRef ? selectedGraphic(v) : 0;
  if (!LOWORD(reference)) return TRUE;  // no graphic selected
  const WORD instance = instanceOf(v);
  const WORD kind = HIWORD(reference);
  FLDPICTUREARG q{-1, 0};
  CDBSTATUS st = 0;
  WORD number = 0;
  if (!chooseResource(v->hwndFrame, kind, LOWORD(v->vBook), kIdChooseGraphic, &number)) return TRUE;
  q.position = -1;
  q.reference = ql::text::pictureRef(kind, static_cast<WORD>(number + 1));
  CDBSETFOCUSPROP(&st, instance, GOPROP_GRAPHIC, reinterpret_cast<OBJARG>(&q), sizeof q);
  if (st) raiseError(ctx(), 2, st);
  CDBSYNCSCREENS(&st, instance);
  return TRUE;
}

}  // extern "C"
