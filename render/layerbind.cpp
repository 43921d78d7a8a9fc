// GDI binding of layers and their palettes. See render/layerbind.h.
#include "render/layerbind.h"
#include "render/imagestore.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "platform/surface.h"
#include "ql30utl/clrmgr.h"
#include "render/classes.h"
#include "render/display.h"
#include "render/gobject.h"
#include "render/group.h"
#include "render/patterns.h"
#include "store/layer.h"
#include "store/layerclass.h"
#include "store/layerlist.h"
#include "store/pagelist.h"

namespace ql::render {
namespace {

constexpr WORD kBackground = 4, kPage = 5, kField = 10, kGroup = 11, kNumberedList = 37, kViewer = 38;
constexpr UINT kCompactBelowPercent = 20;
// A book with at least this many palette colours gets a palette of its own on a palette display,
// and its line and pattern shapes count as drawing through that palette.
constexpr int kPaletteBookColours = 64;
constexpr UINT kMaxObjectColours = CLRMGR_CALLERCOLORS;

// Keyed by layer binding. An entry appears at the first bind or release and stays after a release,
// with no palette and `bound` false. A std::map keeps references and pointers to an entry valid
// while entries for other bindings are added.
std::map<WORD, LayerBindState> g_states;
LayerBindServices g_services{};

// The type word lies in the two bytes just before the record, so `object` must point at the start
// of a record in its heap, not at a copy of the record's fields.
WORD typeOf(const void* object) { return ql::load16(static_cast<const uint8_t*>(object) - 2); }

WORD bookOf(WORD binding) {
  CDBLAYER* l = ql::store::layerOf(binding);
  return l ? l->hBookEntry : 0;
}

// The background binding of a page binding, 0 for none.
WORD backgroundOf(WORD binding) {
  CDBLAYER* l = ql::store::layerOf(binding);
  return l ? l->hBkgndLayer : 0;
}

// The objects of a layer in the order of its object table (groups as one).
std::vector<uint8_t*> layerObjectsIn(void* layer) {
  std::vector<uint8_t*> out;
  CDBSTATUS st = 0;
  std::vector<IMDRAWOBJECT> objs;
  if (!layerObjectsOf(&st, layer, &objs)) return out;
  GraphicObjectView lv = GraphicObjectView::of(layer);
  for (const IMDRAWOBJECT& o : objs)
    if (uint8_t* rec = lv.nearObject(o.offset, nullptr)) out.push_back(rec);
  return out;
}

// The direct members only: a group inside the group comes back as one record, and callers that
// need its members must go down themselves. An unreadable member list gives an empty result.
std::vector<uint8_t*> groupObjects(void* group) {
  std::vector<uint8_t*> out;
  GraphicObjectView g = GraphicObjectView::of(group);
  for (WORD off : ownedMembers(g).value_or(std::vector<WORD>{}))
    if (uint8_t* rec = g.nearObject(off, nullptr)) out.push_back(rec);
  return out;
}

// Failure can come from the call itself or from the handler, through the status in the message
// record. The call's own status wins. The result is nonzero on failure, so callers test it as an
// error, not as success.
DWORD sendBindMessage(CDBSTATUS* st, void* object, WORD message, WORD flags, WORD binding) {
  BINDGDIREC rec{0, bookOf(binding), binding};
  OBJEXPORTMSGNEAR(st, object, message, flags, reinterpret_cast<OBJARG>(&rec), OBJMODE_MESSAGE);
  if (!*st) *st = rec.status;
  return *st;
}

// The pen and brush slots of one record.
void clearSlots(GraphicObjectView& v, const GRAPHICCLASSROW& row) {
  // The handles are zeroed without being unlocked, which is what BIND_FORGET means: the numbers in
  // the record are not locks held now. An offset of 0 in the class row says the class has no line
  // style or no pattern.
  if (row.lineStyle) v.setWord(row.penSlot, 0);
  if (row.pattern) v.setWord(row.brushSlot, 0);
}

// Zeroing each slot after giving its handle back makes a second release harmless: it finds 0 and
// unlocks nothing.
void unlockSlots(GraphicObjectView& v, const GRAPHICCLASSROW& row) {
  if (row.lineStyle)
    if (WORD pen = v.word(row.penSlot).value_or(0)) {
      UNLOCKPEN(v.byte(row.lineStyle).value_or(0), pen);
      v.setWord(row.penSlot, 0);
    }
  if (row.pattern)
    if (WORD brush = v.word(row.brushSlot).value_or(0)) {
      UNLOCKPATTERN(v.byte(row.pattern).value_or(0), brush);
      v.setWord(row.brushSlot, 0);
    }
}

bool validStyle(BYTE s) { return s >= 1 && s <= LINESTYLE_MAX; }
// The values between the last strip pattern and PATTERN_HOLLOW, and 0, name no pattern. Such an
// object binds successfully without a brush.
bool validPattern(BYTE p) { return (p >= 1 && p <= PATTERN_STRIPCOUNT) || p >= PATTERN_HOLLOW; }

// Locks the pen and brush of the record's style, pattern and colours into
// its slots (a slot that still holds a handle gives it back after).
bool lockSlots(CDBSTATUS* st, GraphicObjectView& v, const GRAPHICCLASSROW& row) {
  const BYTE style = row.lineStyle ? v.byte(row.lineStyle).value_or(0) : 0;
  const BYTE pattern = row.pattern ? v.byte(row.pattern).value_or(0) : 0;
  // Both handles are locked before either slot is written, so a failure leaves the record as it
  // was. A style or pattern outside its valid range is no error; its slot is simply not touched.
  HPEN pen = validStyle(style) ? LOCKPEN(style, v.stroke()) : 0;
  if (validStyle(style) && !pen) {
    *st = CDBSTATUS_CANNOT_MAKE_RESOURCE;
    return false;
  }
  HBRUSH brush = validPattern(pattern) ? LOCKPATTERN(pattern, v.stroke(), v.fill()) : 0;
  if (validPattern(pattern) && !brush) {
    // The pen was locked a moment ago and is not in the record yet, so nothing else would give it
    // back.
    if (pen) UNLOCKPEN(style, pen);
    *st = CDBSTATUS_CANNOT_MAKE_RESOURCE;
    return false;
  }
  if (pen) {
    if (WORD old = v.word(row.penSlot).value_or(0)) UNLOCKPEN(style, old);
    v.setWord(row.penSlot, pen);
  }
  if (brush) {
    if (WORD old = v.word(row.brushSlot).value_or(0)) UNLOCKPATTERN(pattern, old);
    v.setWord(row.brushSlot, brush);
  }
  return true;
}

// Binds one object that is not a layer or group: first the slots its class row describes, then the
// object's own handler through GOMSG_BINDGDI. On failure it undoes its own locks, because bindAll
// releases only the objects that were finished before the failing one.
bool bindAlone(CDBSTATUS* st, WORD binding, void* object, WORD flags) {
  GraphicObjectView v = GraphicObjectView::of(object);
  const GRAPHICCLASSROW* row = v.valid() ? graphicClassRow(v.type()) : nullptr;
  const bool places = row && (row->lineStyle || row->pattern);
  // Forgetting must come before taking. Otherwise lockSlots would find the old number in the slot
  // and unlock a handle that is not held.
  if (places && (flags & BIND_FORGET)) clearSlots(v, *row);
  if (places && (flags & BIND_TAKE) && !lockSlots(st, v, *row)) return false;
  if (sendBindMessage(st, object, GOMSG_BINDGDI, flags, binding)) {
    if (places && (flags & BIND_TAKE)) unlockSlots(v, *row);
    return false;
  }
  return true;
}

// Counterpart of bindAlone. The slots are given back before the handler hears of the release, and
// the handler's status is dropped, since a release has no way to fail.
void releaseAlone(void* object, WORD binding) {
  GraphicObjectView v = GraphicObjectView::of(object);
  const GRAPHICCLASSROW* row = v.valid() ? graphicClassRow(v.type()) : nullptr;
  if (row) unlockSlots(v, *row);
  CDBSTATUS st = 0;
  sendBindMessage(&st, object, GOMSG_RELEASEGDI, 0, binding);
}

// Binds the objects in order, or none: on a failure those done are released
// again, the last done first.
bool bindAll(CDBSTATUS* st, WORD binding, const std::vector<uint8_t*>& objects, WORD flags) {
  std::vector<uint8_t*> done;
  for (uint8_t* o : objects) {
    if (!OBJBINDGDI(st, binding, o, flags)) {
      // Without BIND_TAKE the objects done so far locked nothing, so there is nothing to give
      // back.
      if (flags & BIND_TAKE)
        for (auto it = done.rbegin(); it != done.rend(); ++it) OBJRELEASEGDI(*it, binding);
      return false;
    }
    done.push_back(o);
  }
  return true;
}

bool paletteDisplay() { return ql::platform::gdi::IsPaletteDisplay(); }

int bookColours(WORD book) { return g_services.bookPaletteColours ? g_services.bookPaletteColours(book) : 0; }

// The handle may also be the current one in the drawing state. A caller that deletes the palette
// of the current binding must set `bindingPalette` anew afterwards.
void deletePalette(LayerBindState& s) {
  if (s.palette) DeleteObject(s.palette);
  s.palette = 0;
  s.nPalette = 0;
}

// The colours of a layer's objects (their stroke and fill, then what they
// show, such as the pictures of a field's text) and what the layer holds for
// others to show, each once, at most the colour manager's caller colours.
std::vector<PALETTEENTRY> collectColours(WORD book, void* layer) {
  std::vector<PALETTEENTRY> out;
  auto add = [&](COLORREF c) {
    const PALETTEENTRY e{GetRValue(c), GetGValue(c), GetBValue(c), 0};
    // When the list is full, later colours are dropped, so objects early in the object table have
    // precedence over later ones.
    if (out.size() >= kMaxObjectColours) return;
    for (const PALETTEENTRY& x : out)
      if (x.peRed == e.peRed && x.peGreen == e.peGreen && x.peBlue == e.peBlue) return;
    out.push_back(e);
  };
  auto addContent = [&](void* o) {
    if (!g_services.contentColours || out.size() >= kMaxObjectColours) return;
    COLORREF shown[kMaxObjectColours];
    const WORD n = g_services.contentColours(book, o, shown, static_cast<WORD>(kMaxObjectColours));
    // The count answered by the service is capped again here, so that a larger answer cannot read
    // past `shown`.
    for (WORD i = 0; i < n && i < kMaxObjectColours; ++i) add(shown[i]);
  };
  for (uint8_t* o : layerObjectsIn(layer)) {
    GraphicObjectView v = GraphicObjectView::of(o);
    add(v.stroke());
    add(v.fill());
    addContent(o);
    // What the members of a group show (a field's pictures), groups within
    // groups to the deepest nesting a group may have.
    std::vector<std::pair<uint8_t*, int>> groups;
    // The outermost group has depth 1 and a nested group is queued only below the maximum depth,
    // so the walk ends even if damaged member lists make a group contain itself.
    if (typeOf(o) == kGroup) groups.emplace_back(o, 1);
    while (!groups.empty()) {
      const auto [g, depth] = groups.back();
      groups.pop_back();
      for (uint8_t* m : groupObjects(g)) {
        addContent(m);
        if (typeOf(m) == kGroup && depth < GROUP_MAXDEPTH_HERE) groups.emplace_back(m, depth + 1);
      }
    }
  }
  // What the layer itself holds for others to show (a page: the pictures of
  // its record fields' texts).
  addContent(layer);
  // The palette builder is given a bare pointer without a count, so the array must have its full
  // fixed length. Unused places are black: with 5 colours found, entries 5 and up are 0, 0, 0.
  out.resize(kMaxObjectColours, PALETTEENTRY{0, 0, 0, 0});
  return out;
}

// While the bindings that show one layer are rebuilt together, the layer's
// colours are collected once for them all (a field picture's colours are
// read from its resource).
struct ColourMemo {
  bool on = false;
  WORD book = 0;
  const void* layer = nullptr;
  std::optional<std::vector<PALETTEENTRY>> colours;
};
// Switched on only by rebuildPalettesOf for the length of its loop. Left on, it would hand out
// colours collected before later changes to the objects.
ColourMemo g_memo;

std::vector<PALETTEENTRY> objectColours(WORD book, void* layer) {
  if (!g_memo.on) return collectColours(book, layer);
  // The memo holds one book and layer pair; asking for another pair collects again and replaces
  // it.
  if (!g_memo.colours || g_memo.book != book || g_memo.layer != layer) {
    g_memo.colours = collectColours(book, layer);
    g_memo.book = book;
    g_memo.layer = layer;
  }
  return *g_memo.colours;
}

// A new palette for the layer: the book's palette resource, else the book
// palette merged with the colours of the objects.
HPALETTE buildPalette(WORD book, void* layer) {
  // A palette resource takes precedence, and then the objects' colours are not collected at all.
  // The resource palette is only the source and is deleted here; the caller owns the palette
  // returned, which is 0 when none could be made.
  if (g_services.paletteResource)
    if (HPALETTE res = g_services.paletteResource(book)) {
      HPALETTE p = CLRMGRBUILDPALETTE(res, nullptr, FALSE);
      DeleteObject(res);
      return p;
    }
  std::vector<PALETTEENTRY> colours = objectColours(book, layer);
  return CLRMGRBUILDPALETTE(0, colours.data(), TRUE);
}

// With no buffer, GetPaletteEntries answers the number of entries instead of copying them.
UINT paletteCount(HPALETTE p) { return p ? GetPaletteEntries(p, 0, 0, nullptr) : 0; }

// Compares by content, since a rebuilt palette has a new handle even when its colours are
// unchanged. No palette counts as one with 0 entries, so two missing palettes are the same.
bool samePalette(HPALETTE a, HPALETTE b) {
  const UINT n = paletteCount(a);
  if (n != paletteCount(b)) return false;
  std::vector<PALETTEENTRY> x(n), y(n);
  if (n) {
    GetPaletteEntries(a, 0, n, x.data());
    GetPaletteEntries(b, 0, n, y.data());
  }
  for (UINT i = 0; i < n; ++i)
    if (x[i].peRed != y[i].peRed || x[i].peGreen != y[i].peGreen || x[i].peBlue != y[i].peBlue ||
        x[i].peFlags != y[i].peFlags)
      return false;
  return true;
}

bool wantsPalette(WORD book) {
  return paletteDisplay() && (bookColours(book) >= kPaletteBookColours ||
                              (g_services.paletteResource && [&] {
                                // The palette is fetched just to learn whether the book has one,
                                // and must be deleted again because each call hands over a palette
                                // to the caller. This runs only when the colour count does not
                                // decide: 64 colours are enough alone, 63 need the resource.
                                HPALETTE p = g_services.paletteResource(book);
                                if (p) DeleteObject(p);
                                return p != 0;
                              }()));
}

// Sets the binding, its palette and the book's colour count together, so that whatever reads the
// drawing state during a bind sees values of one and the same layer.
void makeCurrent(WORD binding) {
  DrawingState& d = drawingState();
  d.layerBinding = binding;
  d.bindingPalette = bindingPalette(binding);
  d.bookPaletteColours = bookColours(bookOf(binding));
}

// The background's brush is kept twice, in its record and in the binding's state, and both must
// change together. Pattern 0 needs no brush and succeeds. The new brush is locked before the old
// one is unlocked, so a failure leaves the old one in place.
bool bindBackgroundBrush(CDBSTATUS* st, uint8_t* bkgnd, LayerBindState& s, WORD flags) {
  if (flags & BIND_FORGET) {
    ql::store16(bkgnd + BKGND_PATTERNHANDLE, 0);
    s.fill = 0;
  }
  if (!(flags & BIND_TAKE)) return true;
  const BYTE pattern = bkgnd[BKGND_PATTERN];
  if (!pattern) return true;
  HBRUSH b = LOCKPATTERN(pattern, ql::load32(bkgnd + BKGND_STROKE), ql::load32(bkgnd + BKGND_FILL));
  if (!b) {
    *st = CDBSTATUS_CANNOT_MAKE_RESOURCE;
    return false;
  }
  if (WORD old = ql::load16(bkgnd + BKGND_PATTERNHANDLE)) UNLOCKPATTERN(pattern, old);
  ql::store16(bkgnd + BKGND_PATTERNHANDLE, b);
  s.fill = b;
  return true;
}

bool bindLayer(CDBSTATUS* st, uint8_t* layer, WORD binding, WORD flags) {
  const bool background = typeOf(layer) == kBackground;
  LayerBindState& s = g_states[binding];
  const WORD book = bookOf(binding);
  if (background) {
    if (g_services.resetRecordFields) g_services.resetRecordFields(layer);
    // Only a background gets its palette here; its pages find it through bindingPalette. A palette
    // already present is kept, so binding again does not rebuild it.
    if ((flags & BIND_TAKE) && !s.palette && wantsPalette(book)) {
      s.palette = buildPalette(book, layer);
      s.nPalette = static_cast<WORD>(paletteCount(s.palette));
      if (!s.palette) {
        *st = CDBSTATUS_CANNOT_MAKE_RESOURCE;
        return false;
      }
      // The drawing state was last set before this palette existed. It is set again so that the
      // objects bound below find the new palette.
      makeCurrent(binding);
    }
  }
  // The object table from the last to the first.
  std::vector<uint8_t*> objects = layerObjectsIn(layer);
  std::vector<uint8_t*> reversed(objects.rbegin(), objects.rend());
  if (!bindAll(st, binding, reversed, flags)) return false;
  if (background && !bindBackgroundBrush(st, layer, s, flags)) {
    // bindAll succeeded, so every object is bound at this point and all of them must be released;
    // when bindAll itself fails it has already cleaned up.
    for (uint8_t* o : objects) OBJRELEASEGDI(o, binding);
    return false;
  }
  if (!background && g_services.lockTextFonts && !g_services.lockTextFonts(st, book, layer)) {
    for (uint8_t* o : objects) OBJRELEASEGDI(o, binding);
    return false;
  }
  if (flags & BIND_TAKE) s.bound = true;
  return true;
}

// The kinds released one by one: shapes, buttons, fields, pictures, combo
// boxes, viewers and OLE objects.
bool releasedAlone(WORD type) {
  // Types outside this list, other than layers, groups and numbered lists, are passed over by
  // OBJRELEASEGDI without a message.
  return (type >= 8 && type <= 10) || (type >= 12 && type <= 22) || type == 25 || type == 36 || type == kViewer ||
         type == 39;
}

// Every client that shows the page draws its page levels again.
void redrawPage(WORD book, OBJID page) {
  WORD n = 0;
  const auto& table = ql::store::instanceTable(&n);
  std::vector<WORD> shown;
  for (WORD i = 0; i < n; ++i) {
    IMCLIENTREC* c = clientRec(table[i]);
    // The same page number can occur in another book, so both are compared. A view that shows the
    // background alone has no page levels to redraw.
    if (!c || !c->view || c->view->book != book || c->view->idPage != page || c->view->backgroundAlone()) continue;
    IMDAMAGEALL(table[i], 1);
    IMDAMAGEALL(table[i], 3);
    shown.push_back(table[i]);
  }
  if (shown.empty()) return;
  CDBSTATUS st = 0;
  // One call after all the damage is recorded serves every view, so it is made once and not per
  // client.
  IMSYNCALLVIEWS(&st, shown.front());
}

}  // namespace

// Looks up without creating an entry, unlike indexing the map: null means the binding was never
// bound or released. The pointer stays good until resetLayerBindingForTesting clears the map.
const LayerBindState* layerBindState(WORD binding) {
  auto it = g_states.find(binding);
  return it == g_states.end() ? nullptr : &it->second;
}

// The binding's own palette comes first, then that of its background. A page normally has none and
// uses its background's, but IMREBUILDLAYERPALETTE can give it one of its own. The handle stays
// owned by the state, so callers must not delete it.
HPALETTE bindingPalette(WORD binding) {
  for (WORD b : {binding, backgroundOf(binding)}) {
    auto it = b ? g_states.find(b) : g_states.end();
    if (it != g_states.end() && it->second.palette) return it->second.palette;
  }
  return 0;
}

// One layer may be shown by several bindings, each with its own palette handle. The memo lets them
// all share one collection of the layer's colours.
void rebuildPalettesOf(void* layer) {
  if (!layer) return;
  g_memo = ColourMemo{true, 0, nullptr, std::nullopt};
  for (WORD h : ql::store::layersShowing(layer)) {
    CDBSTATUS st = 0;
    IMREBUILDLAYERPALETTE(&st, layer, h);  // a palette that cannot be made keeps the old one
  }
  g_memo = ColourMemo{};
}

// Returns the former services, so that a caller can put them back or change single entries and
// install the result.
LayerBindServices setLayerBindServices(const LayerBindServices& services) {
  LayerBindServices old = g_services;
  g_services = services;
  return old;
}

// Deletes the palettes but does not unlock pens and brushes held in records. The drawing state is
// cleared too, as it may still name a palette just deleted.
void resetLayerBindingForTesting() {
  for (auto& [b, s] : g_states) deletePalette(s);
  g_states.clear();
  drawingState().layerBinding = 0;
  drawingState().bindingPalette = 0;
}

}  // namespace ql::render

using namespace ql::render;

extern "C" {

// Binds any object by its type. The caller's flags reach ordinary objects and group members;
// layers, numbered lists and viewers are handled with BIND_FORGET whatever was asked. To take
// resources for a whole layer, call LAYERBINDGDI.
BOOL OBJBINDGDI(CDBSTATUS* st, WORD binding, void* object, WORD flags) {
  *st = 0;
  if (!object) return FALSE;
  switch (typeOf(object)) {
    case kBackground:
    case kPage:
      return bindLayer(st, static_cast<uint8_t*>(object), binding, BIND_FORGET);
    case kGroup:
      return bindAll(st, binding, groupObjects(object), flags);
    case kNumberedList:
    case kViewer:
      return bindAlone(st, binding, object, BIND_FORGET);
    default:
      return bindAlone(st, binding, object, flags);
  }
}

// The entry point that passes the caller's flags on to a whole layer. A null layer or a record of
// any other type is a fatal error, not a status.
BOOL LAYERBINDGDI(CDBSTATUS* st, void* layer, WORD binding, WORD flags) {
  *st = 0;
  const WORD type = layer ? typeOf(layer) : 0;
  if (type != kBackground && type != kPage) CDBFATALHERE();
  if (flags & BIND_TAKE) {
    // Must precede the bind, because the objects' handlers run inside it and may read the current
    // binding and palette.
    makeCurrent(binding);
    if (type == kPage && gdiFreePercent() < kCompactBelowPercent) GlobalCompact(0xFFFFFFFFu);
  }
  return bindLayer(st, static_cast<uint8_t*>(layer), binding, flags);
}

// Releases a layer, group or single object and accepts null. For a layer the order is the
// background's brush, the objects, a page's text fonts and last the palette, so the palette still
// exists while the objects let go of what they hold.
void OBJRELEASEGDI(void* object, WORD binding) {
  if (!object) return;
  const WORD type = typeOf(object);
  auto* rec = static_cast<uint8_t*>(object);
  if (type == kBackground || type == kPage) {
    LayerBindState& s = g_states[binding];
    if (type == kBackground) {
      if (WORD brush = ql::load16(rec + BKGND_PATTERNHANDLE)) UNLOCKPATTERN(rec[BKGND_PATTERN], brush);
      ql::store16(rec + BKGND_PATTERNHANDLE, 0);
      s.fill = 0;
      if (g_services.resetRecordFields) g_services.resetRecordFields(object);
    }
    for (uint8_t* o : layerObjectsIn(object)) OBJRELEASEGDI(o, binding);
    if (type == kPage && g_services.unlockTextFonts) g_services.unlockTextFonts(object);
    // Each binding gives back its own palette; the next bind builds it from
    // the colours of then.
    deletePalette(s);
    s.bound = false;
    // The handle in the drawing state was just deleted. Asking again gives the background's
    // palette for a page, or 0.
    if (drawingState().layerBinding == binding) drawingState().bindingPalette = bindingPalette(binding);
    return;
  }
  if (type == kGroup) {
    for (uint8_t* m : groupObjects(object)) OBJRELEASEGDI(m, binding);
    return;
  }
  if (releasedAlone(type) || type == kNumberedList) releaseAlone(object, binding);
}

// Without a font service there is nothing to prepare and the call succeeds. Fonts locked here are
// given back by LAYERRELEASEFONTS.
BOOL LAYERPREPARE(CDBSTATUS* st, WORD bookEntry, void* layer) {
  *st = 0;
  // Books are read in their current form only: the order tables need no conversion.
  if (g_services.lockTextFonts && !g_services.lockTextFonts(st, bookEntry, layer)) return FALSE;
  return TRUE;
}

void LAYERRELEASEFONTS(void* layer) {
  if (g_services.unlockTextFonts) g_services.unlockTextFonts(layer);
}

// Rebinds all loaded layers of a book after its colours changed, in three passes: release
// everything, reload the colours, bind again. No layer may still hold a palette made from the old
// colours when the new ones are read.
void IMREBINDBOOKLAYERS(WORD bookEntry) {
  DrawingState saved = drawingState();
  struct Bound {
    WORD binding;
    uint8_t* layer;
    bool wasBound;
  };
  std::vector<Bound> all;
  for (const auto* list : {&ql::store::pageLayers(), &ql::store::bkgndLayers()})
    for (WORD h : *list) {
      CDBLAYER* l = ql::store::layerOf(h);
      if (!l || l->hBookEntry != bookEntry || !l->lpObject) continue;
      const LayerBindState* s = layerBindState(h);
      // Noted before the release pass, which clears `bound`. Layers that held resources take them
      // again below; the others only have their slots cleared.
      all.push_back({h, l->lpObject, s && s->bound});
    }
  for (const Bound& b : all) {
    makeCurrent(b.binding);
    OBJRELEASEGDI(b.layer, b.binding);
  }
  if (g_services.reloadBookColours) g_services.reloadBookColours(bookEntry);
  // Backgrounds first, so that their pages find their palettes.
  std::stable_partition(all.begin(), all.end(), [](const Bound& b) { return typeOf(b.layer) == kBackground; });
  for (const Bound& b : all) {
    CDBSTATUS st = 0;
    LAYERBINDGDI(&st, b.layer, b.binding, b.wasBound ? BIND_TAKE | BIND_FORGET : BIND_FORGET);
    const OBJID id = ql::store::layerOf(b.binding)->idObject;
    if (typeOf(b.layer) == kPage) {
      redrawPage(bookEntry, id);
    } else if (WORD client = IMCLIENTOFBACKGROUND(bookEntry, id)) {
      IMDAMAGEALL(client, 0);
    }
  }
  drawingState() = saved;
}

// Gives a bound binding a fresh palette and lets the objects that draw through it bind to it. On a
// display without palettes, or for a binding that holds no resources, it succeeds and does
// nothing.
BOOL IMREBUILDLAYERPALETTE(CDBSTATUS* st, void* layer, WORD binding) {
  *st = 0;
  auto it = g_states.find(binding);
  if (!paletteDisplay() || it == g_states.end() || !it->second.bound || !layer) return TRUE;
  LayerBindState& s = it->second;
  // Built before the old palette is touched, so that a failure leaves the layer with a working
  // one.
  HPALETTE fresh = buildPalette(bookOf(binding), layer);
  if (!fresh) {
    *st = CDBSTATUS_CANNOT_MAKE_RESOURCE;
    return FALSE;
  }
  // Must be asked before deletePalette, which destroys the palette being compared.
  const bool changed = !samePalette(fresh, s.palette);
  deletePalette(s);
  s.palette = fresh;
  s.nPalette = static_cast<WORD>(paletteCount(fresh));
  if (drawingState().layerBinding == binding) drawingState().bindingPalette = fresh;
  const bool relative = bookColours(bookOf(binding)) >= kPaletteBookColours;
  for (uint8_t* o : layerObjectsIn(layer)) {
    const WORD type = typeOf(o);
    const GRAPHICCLASSROW* row = graphicClassRow(type);
    // Pictures, paint objects, buttons, OLE objects and fields that show
    // pictures draw through the palette; with a large book palette every
    // coloured shape does.
    const auto& list = ql::store::layerListServices();
    const bool uses = type == 9 || type == 21 || type == 25 || type == 39 ||
                      (type == kField && list.fieldHasPictures && list.fieldHasPictures(o)) ||
                      (relative && row && (row->lineStyle || row->pattern)) || type == kGroup;
    if (!uses) continue;
    CDBSTATUS ms = 0;
    sendBindMessage(&ms, o, GOMSG_BINDGDI, BIND_TAKE, binding);
    // The objects are bound again in any case, because the handle is new; redrawing is needed only
    // when the colours really differ.
    if (changed)
      if (WORD client = IMCLIENTOFOBJECT(o)) IMDAMAGEOBJECTEX(client, -2, -1, 0, o);
  }
  return TRUE;
}

void IMINSTALLLAYERBINDING(void) {
  // The service tables are read, changed and written back, so that entries set by other modules
  // survive.
  ql::store::LayerListServices ll = ql::store::layerListServices();
  // The book argument is not needed: rebuildPalettesOf finds the bindings from the layer itself.
  ll.rebuildPalette = [](WORD, void* layer) { rebuildPalettesOf(layer); };
  ql::store::setLayerListServices(ll);
  ql::store::LayerServices s = ql::store::layerServices();
  s.bindGdi = [](CDBSTATUS* st, BYTE* object, WORD layer, WORD flags) { return LAYERBINDGDI(st, object, layer, flags); };
  s.releaseGdi = [](WORD layer, BYTE* object) { OBJRELEASEGDI(object, layer); };
  ql::store::setLayerServices(s);
  ql::store::LayerClassServices c = ql::store::setLayerClassServices({});
  c.unlockPattern = [](WORD handle) { UNLOCKPATTERN(0, handle); };
  // The 0 is `keepData`, so the pictures' data items are dropped along with the list.
  c.discardImages = [](void* layer) { IMSTOREDISCARD(layer, 0); };
  c.imageInfo = [](CDBSTATUS* st, const void* layer, HGLOBAL* out) { return IMSTOREGETINFO(st, layer, out); };
  c.imageFits = storedImageFits;
  ql::store::setLayerClassServices(c);
}

}  // extern "C"
