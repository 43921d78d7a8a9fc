// The keyboard focus: the per-instance focus records, the tab-order search
// over the background and page, direct and mnemonic requests, focus
// commands forwarded to the focused object and notification 49 to the
// shell. See focus.h for the message and the record it sends.
//
// Eligibility: an object is visible (and so are the groups that hold it)
// and answers `enabled` TRUE. A button takes the focus only in a Tab search
// (kinds 3, 4) or by direct request, not when `excludetab` is set, and only
// with a caption or a graphic (a label never). A field, record field or
// combo box takes it in every search unless its `excludetab` is set in a Tab
// search; kind 8 takes every enabled text object.
#include "render/focus.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/user.h"
#include "render/button.h"
#include "render/combo.h"
#include "render/gobject.h"
#include "render/group.h"
#include "render/propids.h"
#include "store/client.h"
#include "store/dispatch.h"
#include "store/members.h"
#include "store/msgids.h"
#include "store/objfile.h"
#include "store/propids.h"
#include "store/rebuild.h"

namespace ql::render {
namespace {

constexpr WORD kButtonType = 9, kFieldType = 10, kRecordFieldType = 22, kComboType = 36;
constexpr WORD kPageKind = 5, kBackgroundKind = 4;
constexpr int kBackground = 0, kPage = 1;
constexpr int kMaxDepth = GROUP_MAXDEPTH_HERE;

// A focus names its object by place in the instance's two layers, and by the
// book file those layers were of: a place of another book is no focus (the
// instance showing another book may have an object at the same place).
struct FocusRecord {
  FocusPlace place;
  WORD kind = 0;
  WORD state = 0;
  HOBJFILE file = 0;
};

HOBJFILE fileOf(const void* object) {
  CDBSTATUS st = 0;
  return object ? OBJGETFILE(&st, object) : HOBJFILE{0};
}
std::map<WORD, FocusRecord>& records() {
  static std::map<WORD, FocusRecord> m;
  return m;
}
FocusServices g_services;

// Focus commands and the messages they become. The last two are one message
// that each kind of object reads its own way: a button or combo box as its
// mnemonic, a field as a picture to insert; each command is written with the
// name of the reading it is sent for.
struct Command {
  WORD command, message;
};
constexpr Command kCommands[] = {
    {FOCUSCMD_MOUSEDOWN, GOMSG_MOUSEDOWN},
    {FOCUSCMD_MOUSEMOVE, GOMSG_MOUSEMOVE},
    {FOCUSCMD_MOUSEUP, GOMSG_MOUSEUP},
    {FOCUSCMD_CHAR, GOMSG_CHAR},
    {FOCUSCMD_KEY, GOMSG_KEY},
    {FOCUSCMD_CUT, GOMSG_CUT},
    {FOCUSCMD_COPY, GOMSG_COPY},
    {FOCUSCMD_CLEAR, GOMSG_CLEAR},
    {FOCUSCMD_PASTE, GOMSG_PASTE},
    {FOCUSCMD_STILLDOWN, GOMSG_STILLDOWN},
    {FOCUSCMD_DOUBLECLICK, GOMSG_DOUBLECLICK},
    {FOCUSCMD_SEARCHTEXT, GOMSG_SEARCHTEXT},
    {FOCUSCMD_REPLACETEXT, GOMSG_REPLACETEXT},
    {FOCUSCMD_TEXTMARK1, GOMSG_TEXTMARK1},
    {FOCUSCMD_TEXTMARK2, GOMSG_TEXTMARK2},
    {FOCUSCMD_TEXTMARK3, GOMSG_TEXTMARK3},
    {FOCUSCMD_TEXTMARK4, GOMSG_TEXTMARK4},
    {FOCUSCMD_CLICK, GOMSG_NOTIFY220},
    {FOCUSCMD_INSERTPICTURE, GOMSG_INSERTPICTURE},
};

bool focusKind(WORD type) {
  return type == kButtonType || type == kFieldType || type == kRecordFieldType || type == kComboType;
}

void* layerOf(WORD instance, int layer) {
  if (g_services.layerObject) return g_services.layerObject(instance, layer);
  IMCLIENTREC* c = clientRec(instance);
  return c && c->view ? viewLayerObject(*c->view, layer) : nullptr;
}

uint8_t* recordAt(void* layer, WORD offset) {
  GraphicObjectView lv = GraphicObjectView::of(layer);
  return lv.valid() && offset ? lv.nearObject(offset, nullptr) : nullptr;
}

DWORD ask(void* object, WORD id, OBJARG a = 0) {
  CDBSTATUS st = 0;
  const DWORD r = OBJEXPORTMSGNEAR(&st, object, id, a, 0, OBJMODE_GET);
  ql::store::setSendMode(OBJMODE_MESSAGE);
  return st ? 0 : r;
}

DWORD tell(void* object, WORD number, OBJARG a, OBJARG b) {
  CDBSTATUS st = 0;
  return OBJMSGNEAR(&st, object, number, a, b);
}

// The layer's drawing order with groups opened in place; only visible
// groups are opened (their members are hidden with them).
void appendOrder(const std::vector<IMDRAWOBJECT>& objects, int layer, int depth, std::vector<FocusPlace>* out) {
  for (const IMDRAWOBJECT& o : objects) {
    if (o.type == GROUP_TYPE) {
      if (depth < kMaxDepth && (o.flags & GOF_VISIBLE)) appendOrder(o.members, layer, depth + 1, out);
      continue;
    }
    if (focusKind(o.type) && (o.flags & GOF_VISIBLE)) out->push_back(FocusPlace{layer, o.offset});
  }
}

// Whether a search of the kind may take the object.
bool eligible(void* object, WORD kind) {
  GraphicObjectView v = GraphicObjectView::of(object);
  if (!v.valid() || !focusKind(v.type()) || !v.flag(GOF_VISIBLE) || !ask(object, GOPROP_ENABLED)) return false;
  const bool tab = kind == FOCUS_NEXT || kind == FOCUS_PREVIOUS;
  if (v.type() == kButtonType)
    return (tab || kind == FOCUS_PAGEOBJECT || kind == FOCUS_BKGNDOBJECT) && btn::buttonTakesFocus(v) &&
           (!tab || !ask(object, GOPROP_EXCLUDETAB));
  if (kind == FOCUS_ANYTEXT) return true;
  return !tab || !ask(object, GOPROP_EXCLUDETAB);
}

void notifyInfo(WORD instance) {
  FOCUSINFO info;
  auto it = records().find(instance);
  if (it != records().end()) {
    void* object = focusedObject(instance);
    GraphicObjectView v = GraphicObjectView::of(object);
    info.wLayerKind = it->second.place.layer == kPage ? kPageKind : kBackgroundKind;
    info.wKind = it->second.kind;
    info.idObject = v.id();
    info.wState = it->second.state;
    if (auto f = btn::buttonFields(v)) {
      info.fButtonA = (f->flags & btn::kInvert) ? 1 : 0;
      info.fButtonB = (f->flags & btn::kHighlight) ? 1 : 0;
    }
    if (auto f = combo::comboFields(v)) {
      info.wComboItem = f->selected;
      info.fEditable = f->on(combo::kEditable) ? 1 : 0;
    }
  }
  CDBNOTIFYINSTANCE(instance, FOCUS_NOTIFY_INFO, 0, 0, static_cast<DWORD>(PlatformLParamFromPtr(&info)));
}

// Notification 43: the caret of the focused object (first word 1 and its
// rectangle in client pixels, as a pointer token in the argument) or none
// (0 and an empty rectangle). The caret comes from the text engine's hook;
// only a caret that differs from the last one sent goes out.
struct CaretSent {
  WORD shown = 0;
  RECT rect{0, 0, 0, 0};
};
std::map<WORD, CaretSent>& carets() {
  static std::map<WORD, CaretSent> m;
  return m;
}

void notifyCaret(WORD instance) {
  CaretSent now;
  if (void* object = focusedObject(instance); object && g_services.caretRect)
    now.shown = g_services.caretRect(instance, object, &now.rect) ? 1 : 0;
  if (!now.shown) now.rect = RECT{0, 0, 0, 0};
  auto it = carets().find(instance);
  if (it != carets().end() && it->second.shown == now.shown && EqualRect(&it->second.rect, &now.rect)) return;
  carets()[instance] = now;
  const LPARAM token = PlatformLParamFromPtr(&now.rect);
  CDBNOTIFYINSTANCE(instance, FOCUS_NOTIFY_CARET, now.shown, 0, static_cast<DWORD>(token));
  PlatformReleaseLParam(token);
}

// The ring of a focused button is drawn by the button: its area repaints,
// and the shell hears where the ring is (notification 54, an empty
// rectangle when it goes).
void showRing(WORD instance, void* object, bool on) {
  GraphicObjectView v = GraphicObjectView::of(object);
  if (!v.valid() || v.type() != kButtonType) return;
  if (on) btn::setFocusedButton(object);
  else if (btn::focusedButton() == object) btn::setFocusedButton(nullptr);
  IMINVALIDATEOBJECT(object);
  RECT ring{0, 0, 0, 0};
  if (on && !btn::buttonFocusRect(v, &ring)) ring = RECT{0, 0, 0, 0};
  CDBNOTIFYINSTANCE(instance, FOCUS_NOTIFY_RING, 0, 0, static_cast<DWORD>(PlatformLParamFromPtr(&ring)));
}

void clearFocus(WORD instance) {
  auto it = records().find(instance);
  if (it == records().end()) return;
  const FocusRecord old = it->second;
  records().erase(it);
  void* object = recordAt(layerOf(instance, old.place.layer), old.place.offset);
  if (object && fileOf(object) == old.file) {
    tell(object, GOMSG_FOCUS, FOCUSMODE_LOSE, MAKELONG(old.state, old.state));
    showRing(instance, object, false);
  }
  notifyCaret(instance);
  notifyInfo(instance);
}

// Moves the focus to `to` with the state, telling the old and new objects.
void moveFocus(WORD instance, const FocusPlace& to, WORD state) {
  void* object = recordAt(layerOf(instance, to.layer), to.offset);
  const WORD type = GraphicObjectView::of(object).type();
  auto it = records().find(instance);
  if (it != records().end() && it->second.file != fileOf(object)) {
    records().erase(it);  // a focus in the book shown before: nothing to tell
    it = records().end();
  }
  if (it != records().end() && it->second.place == to) {
    const WORD old = it->second.state;
    if (old == state) return;
    it->second.state = state;
    tell(object, GOMSG_FOCUS, FOCUSMODE_STATE, MAKELONG(old, state));
    return;
  }
  if (it != records().end()) {
    const FocusRecord was = it->second;
    records().erase(it);
    if (void* prev = recordAt(layerOf(instance, was.place.layer), was.place.offset)) {
      tell(prev, GOMSG_FOCUS, FOCUSMODE_LOSE, MAKELONG(was.state, was.state));
      showRing(instance, prev, false);
    }
  }
  records()[instance] = FocusRecord{to, type, state, fileOf(object)};
  tell(object, GOMSG_FOCUS, FOCUSMODE_GAIN, MAKELONG(state, state));
  showRing(instance, object, true);
}

std::optional<FocusPlace> search(WORD instance, WORD kind) {
  std::vector<FocusPlace> order = focusOrder(layerOf(instance, kBackground), layerOf(instance, kPage));
  const bool backward = kind == FOCUS_LAST || kind == FOCUS_PREVIOUS;
  if (backward) std::reverse(order.begin(), order.end());
  const auto current = focusOf(instance);
  const bool afterCurrent = kind == FOCUS_NEXT || kind == FOCUS_PREVIOUS;
  bool passed = !afterCurrent || !current;
  for (const FocusPlace& p : order) {
    if (current && p == *current) {
      passed = true;
      continue;
    }
    if (!passed) continue;
    if (void* object = recordAt(layerOf(instance, p.layer), p.offset); object && eligible(object, kind)) return p;
  }
  return std::nullopt;
}

std::optional<FocusPlace> byId(WORD instance, int layer, OBJID id) {
  for (const FocusPlace& p : focusOrder(layerOf(instance, kBackground), layerOf(instance, kPage))) {
    if (p.layer != layer) continue;
    void* object = recordAt(layerOf(instance, p.layer), p.offset);
    if (object && GraphicObjectView::of(object).id() == id) return p;
  }
  return std::nullopt;
}

// Whether the caption marks the key as its mnemonic ("&" before it).
bool hasMnemonic(const std::string& caption, char key) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return std::tolower(static_cast<unsigned char>(caption[i + 1])) == key;
  }
  return false;
}

// Kind 9: the first enabled, visible button whose caption marks the key,
// background first, then page (only the page when asked for what follows a
// focus on the page). The focus does not move.
void mnemonic(WORD instance, BYTE* req) {
  const char key = static_cast<char>(std::tolower(req[focusreq::kKey]));
  const auto current = focusOf(instance);
  const bool pageOnly = load16(req + focusreq::kAfterCurrent) && current && current->layer == kPage;
  store16(req + focusreq::kFound, 0);
  store16(req + focusreq::kButtonFound, 0);
  for (const FocusPlace& p : focusOrder(layerOf(instance, kBackground), layerOf(instance, kPage))) {
    if (pageOnly && p.layer != kPage) continue;
    void* object = recordAt(layerOf(instance, p.layer), p.offset);
    GraphicObjectView v = GraphicObjectView::of(object);
    if (!v.valid() || v.type() != kButtonType || !ask(object, GOPROP_ENABLED)) continue;
    auto caption = btn::captionOf(v);
    if (!caption || !hasMnemonic(*caption, key)) continue;
    const WORD flags = p.layer == kPage ? FOCUS_PAGEOBJECT : FOCUS_BKGNDOBJECT;
    store16(req + focusreq::kButtonFound, 1);
    store16(req + focusreq::kButtonKind, kButtonType);
    store16(req + focusreq::kButtonFlags, flags);
    store32(req + focusreq::kButtonId, v.id());
    if (btn::buttonTakesFocus(v)) {
      store16(req + focusreq::kFound, flags);
      store16(req + focusreq::kFoundKind, kButtonType);
      store32(req + focusreq::kFoundId, v.id());
    }
    return;
  }
}

bool checkInstance(CDBSTATUS* st, WORD instance) {
  *st = 0;
  if (!CDBISINSTANCE(instance) || !ql::store::instanceOf(instance)) {
    *st = FOCUS_ST_NOINSTANCE;
    return false;
  }
  return layerOf(instance, kPage) || layerOf(instance, kBackground);
}

void repaint(WORD instance) {
  CDBSTATUS st = 0;
  CDBSYNCSCREENS(&st, instance);
}

// A save rebuilt a segment: focus places in it take the objects' new
// offsets (an object left behind ends the focus) and every draw list, which
// holds objects by address, is made again.
void followRebuild(const BYTE* base, const ql::store::RebuiltOffset& to) {
  for (auto& [instance, rec] : records())
    if (void* layer = layerOf(instance, rec.place.layer); layer && ql::store::segmentBase(layer) == base)
      rec.place.offset = to(rec.place.offset);
  if (const void* b = btn::focusedButton(); b && ql::store::segmentBase(b) == base) {
    const WORD moved = to(static_cast<WORD>(static_cast<const BYTE*>(b) - base));
    btn::setFocusedButton(moved ? base + moved : nullptr);
  }
  IMINVALIDATEDRAWLISTS();
}
const bool g_followsRebuild = (ql::store::addSegmentRebuiltHook(followRebuild), true);

}  // namespace

std::vector<FocusPlace> focusOrder(void* background, void* page) {
  std::vector<FocusPlace> out;
  void* layers[2] = {background, page};
  for (int layer = 0; layer < 2; ++layer) {
    if (!layers[layer]) continue;
    std::vector<IMDRAWOBJECT> objects;
    CDBSTATUS st = 0;
    if (layerObjectsOf(&st, layers[layer], &objects)) appendOrder(objects, layer, 0, &out);
  }
  return out;
}

std::optional<FocusPlace> focusOf(WORD instance) {
  auto it = records().find(instance);
  if (it == records().end()) return std::nullopt;
  return it->second.place;
}

void* focusedObject(WORD instance) {
  auto it = records().find(instance);
  if (it == records().end()) return nullptr;
  void* object = recordAt(layerOf(instance, it->second.place.layer), it->second.place.offset);
  GraphicObjectView v = GraphicObjectView::of(object);
  if (!v.valid() || v.type() != it->second.kind || fileOf(object) != it->second.file) {
    records().erase(it);
    return nullptr;
  }
  return object;
}

void focusObjectGone(const void* object) {
  std::vector<WORD> ending;
  for (const auto& [instance, rec] : records())
    if (focusedObject(instance) == object) ending.push_back(instance);
  for (WORD i : ending) records().erase(i);
  if (btn::focusedButton() == object) btn::setFocusedButton(nullptr);
}

void focusViewChanging(WORD client, const IMVIEW& next) {
  auto it = records().find(client);
  if (it == records().end()) return;
  const int layer = it->second.place.layer;
  if (layer < 0 || layerOf(client, layer) == viewLayerObject(next, layer)) return;
  clearFocus(client);
}

void resetFocusForTesting() {
  records().clear();
  carets().clear();
  btn::setFocusedButton(nullptr);
}

FocusServices setFocusServices(const FocusServices& services) {
  FocusServices old = g_services;
  g_services = services;
  return old;
}

}  // namespace ql::render

using namespace ql::render;

extern "C" {

WORD CDBSETFOCUS(CDBSTATUS* st, WORD instance, WORD kind, OBJARG data, WORD state) {
  if (!checkInstance(st, instance)) return 0;
  std::optional<FocusPlace> to;
  switch (kind) {
    case FOCUS_NONE:
      clearFocus(instance);
      return 0;
    case FOCUS_FIRST:
    case FOCUS_LAST:
    case FOCUS_NEXT:
    case FOCUS_PREVIOUS:
    case FOCUS_ANYTEXT:
      to = search(instance, kind);
      if (!to) {
        *st = FOCUS_ST_NOTFOUND;
        return 0;
      }
      break;
    case FOCUS_PAGEOBJECT:
    case FOCUS_BKGNDOBJECT: {
      to = byId(instance, kind == FOCUS_PAGEOBJECT ? 1 : 0, static_cast<OBJID>(data));
      void* object = to ? recordAt(layerOf(instance, to->layer), to->offset) : nullptr;
      if (!object || !eligible(object, kind)) {
        *st = FOCUS_ST_REFUSED;
        return 0;
      }
      break;
    }
    case FOCUS_MNEMONIC:
      if (data) mnemonic(instance, reinterpret_cast<BYTE*>(data));
      return 0;
    default:
      *st = FOCUS_ST_REFUSED;
      return 0;
  }
  moveFocus(instance, *to, state);
  repaint(instance);
  notifyCaret(instance);
  notifyInfo(instance);
  return 0;
}

void FOCUSREFRESH(WORD instance) {
  if (!CDBISINSTANCE(instance) || !ql::store::instanceOf(instance)) return;
  // A focused object that is gone, hidden or disabled gives the focus up.
  if (void* object = focusedObject(instance); object && !eligible(object, FOCUS_PAGEOBJECT)) clearFocus(instance);
  notifyCaret(instance);
  notifyInfo(instance);
}

DWORD CDBSENDFOCUS(CDBSTATUS* st, WORD instance, WORD command, OBJARG a, OBJARG b) {
  if (!checkInstance(st, instance)) return 0;
  void* object = focusedObject(instance);
  if (!object) {
    *st = FOCUS_ST_NOFOCUS;
    return 0;
  }
  const Command* c = nullptr;
  for (const Command& k : kCommands)
    if (k.command == command) c = &k;
  if (!c) {
    *st = FOCUS_ST_REFUSED;  // a command the focus does not forward
    return 0;
  }
  const DWORD r = OBJMSGNEAR(st, object, c->message, a, b);
  if (*st || !ql::store::instanceOf(instance)) return r;
  repaint(instance);
  notifyCaret(instance);
  notifyInfo(instance);
  return r;
}

DWORD CDBGETFOCUSPROP(CDBSTATUS* st, WORD instance, WORD property, OBJARG a, OBJARG b) {
  if (!checkInstance(st, instance)) return 0;
  void* object = focusedObject(instance);
  if (!object) {
    *st = FOCUS_ST_NOFOCUS;
    return 0;
  }
  const DWORD r = OBJEXPORTMSGNEAR(st, object, property, a, b, OBJMODE_GET);
  ql::store::setSendMode(OBJMODE_MESSAGE);
  return r;
}

DWORD CDBSETFOCUSPROP(CDBSTATUS* st, WORD instance, WORD property, OBJARG a, OBJARG b) {
  if (!checkInstance(st, instance)) return 0;
  void* object = focusedObject(instance);
  if (!object) {
    *st = FOCUS_ST_NOFOCUS;
    return 0;
  }
  const DWORD r = OBJEXPORTMSGNEAR(st, object, property, a, b, OBJMODE_SET);
  ql::store::setSendMode(OBJMODE_MESSAGE);
  if (*st) return r;
  repaint(instance);
  notifyInfo(instance);
  return r;
}

}  // extern "C"
