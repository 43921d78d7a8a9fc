// The combo box class procedures: its messages (teardown, creation defaults,
// drawing, the focus, a click by key) and its own properties; what it does
// not answer goes to the shared graphic procedures. Also the reader's entry
// points: a click, a key, a choice, closing the dropped list.
//
// Invariants: a sorted combo box keeps its list in sorted order; the
// selected item is 0 or names an item of the list; the text of a combo box
// that is not editable is the selected item's (empty without one). Every
// link the record holds is checked before it is read and freed only when it
// names plain data of the segment.
#include <algorithm>
#include <cstring>

#include "platform/cp1252.h"
#include "platform/user.h"
#include "render/classes.h"
#include "render/combo.h"
#include "render/combo_internal.h"
#include "render/display.h"
#include "render/focus.h"
#include "render/propids.h"
#include "render/shapes.h"
#include "store/bookfont.h"
#include "store/msgids.h"
#include "store/propids.h"
#include "store/script.h"

namespace ql::render::combo {
namespace {

constexpr WORD kMaxLines = 100;
constexpr WORD kDamageLayerWhole = 0x20;  // IMDAMAGEOBJECTRECT: the layer under the rectangle

std::string textArg(OBJARG a, OBJARG b) {
  if (!a || b <= 0) return std::string();
  const char* p = reinterpret_cast<const char*>(a);
  return std::string(p, strnlen(p, static_cast<size_t>(b)));
}

DWORD putText(CDBSTATUS* st, OBJARG a, OBJARG b, const std::string& text) {
  if (!a || b <= 0 || static_cast<size_t>(b) < text.size() + 1) return *st = CDBSTATUS_BUFFER_TOO_SMALL, 0;
  std::memcpy(reinterpret_cast<char*>(a), text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size() + 1);
}

// Replaces the text linked at `at` (empty: no link). False with a status
// when the new text cannot be kept; the record is then as it was.
bool storeText(CDBSTATUS* st, void* object, WORD at, const std::string& text) {
  GraphicObjectView v = GraphicObjectView::of(object);
  const WORD old = v.word(at).value_or(0);
  const WORD reuse = plainDataLink(v, old) ? old : 0;
  CDBSTATUS s = 0;
  if (text.empty()) {
    if (reuse) OBJFREENEAR(&s, object, reuse);
    GraphicObjectView::of(object).setWord(at, 0);
    return true;
  }
  const WORD now = OBJNEWTEXT(&s, object, reuse, text.c_str());
  if (!now) return *st = s ? s : CDBSTATUS_NO_MEMORY, false;
  GraphicObjectView::of(object).setWord(at, now);
  return true;
}

// The item (from 1) whose text is `text`, without regard to case; 0 none.
WORD itemOf(const std::vector<std::string>& items, const std::string& text) {
  for (size_t i = 0; i < items.size(); ++i)
    if (ql::platform::cp1252::equalNoCase(items[i], text)) return static_cast<WORD>(i + 1);
  return 0;
}

// Stores a list and a selection together (the text follows the selection
// unless the box is editable and `keepText` holds).
bool storeState(CDBSTATUS* st, void* object, const std::vector<std::string>& items, WORD selected,
                const std::string* text) {
  const std::string list = joinItems(items);
  if (list.size() > kMaxListText) return *st = CDBSTATUS_BAD_VALUE, false;
  if (!storeText(st, object, kList, list)) return false;
  GraphicObjectView v = GraphicObjectView::of(object);
  v.setWord(kSelected, selected);
  const std::string shown = text ? *text : (selected ? items[selected - 1] : std::string());
  return storeText(st, object, kText, shown);
}

void setFlag(void* object, BYTE bit, bool on) {
  GraphicObjectView v = GraphicObjectView::of(object);
  const BYTE flags = v.byte(kFlags).value_or(0);
  v.setByte(kFlags, static_cast<BYTE>(on ? flags | bit : flags & ~bit));
}

void closeDrop(void* object) {
  if (dropState().object != object) return;
  redraw(object);  // the list's area, while it is still known
  dropStateForChange() = DropState{};
  redraw(object);
}

void destroy(GraphicObjectView& v) {
  if (WORD font = v.room() >= kSize ? v.word(kFont).value_or(0) : 0) CDBRELEASEBOOKFONT(font);
  v.setWord(kFont, 0);
  for (WORD at : {kText, kList}) {
    const WORD link = v.word(at).value_or(0);
    v.setWord(at, 0);
    CDBSTATUS st = 0;
    if (link && plainDataLink(v, link)) OBJFREENEAR(&st, v.data(), link);
  }
}

// Creation defaults: an enabled, editable, scrollable combo box in the
// window colours, with no text and no items.
bool init(GraphicObjectView& v) {
  if (v.room() < kSize) return false;
  v.setByte(kFlags, static_cast<BYTE>(kEnabled | kEditable | kScrollable));
  v.setWord(kFont, 0);
  v.setWord(kText, 0);
  v.setWord(kList, 0);
  v.setWord(kSelected, 0);
  v.setWord(kLineCount, 0);
  if (!v.fill()) v.setDword(head::kFill, GetSysColor(COLOR_WINDOW));
  if (!v.stroke()) v.setDword(head::kStroke, GetSysColor(COLOR_WINDOWTEXT));
  return true;
}

DWORD getProperty(CDBSTATUS* st, GraphicObjectView& v, WORD id, OBJARG a, OBJARG b) {
  bool handled = false;
  const DWORD r = comboTextProperty(st, v, id, a, b, true, &handled);
  if (handled) return r;
  switch (id) {
    case GOPROP_VISIBLE:
    case GOPROP_BOUNDS:
    case GOPROP_POSITION:
    case GOPROP_SIZE:
    case GOPROP_VERTICES:
    case GOPROP_BOUNDSQUIET: return GRAPHICGETPROP(st, v.data(), id, a, b);
    default: break;
  }
  auto f = comboFields(v);
  auto items = comboItems(v);
  auto text = comboText(v);
  if (!f || !items || !text) return *st = CDBSTATUS_BAD_HANDLE, 0;
  switch (id) {
    case GOPROP_TEXT: return putText(st, a, b, *text);
    case GOPROP_DROPDOWNITEMS: return putText(st, a, b, joinItems(*items));
    case GOPROP_SELECTEDITEM: return f->selected;
    case GOPROP_EDITABLE: return f->on(kEditable);
    case GOPROP_SCROLLABLE: return f->on(kScrollable);
    case GOPROP_SORTITEMS: return f->on(kSorted);
    case GOPROP_ENABLED: return f->on(kEnabled);
    case GOPROP_EXCLUDETAB: return f->on(kExcludeTab);
    case GOPROP_LINECOUNT: return f->linesShown();
    case GOPROP_STROKECOLOR: return GRAPHICGETPROP(st, v.data(), id, a, b);
    default: return *st = CDBSTATUS_NOT_APPLICABLE, 0;
  }
}

DWORD setProperty(CDBSTATUS* st, GraphicObjectView& v, WORD id, OBJARG a, OBJARG b) {
  bool handled = false;
  const DWORD r = comboTextProperty(st, v, id, a, b, false, &handled);
  if (handled) return r;
  void* object = v.data();
  switch (id) {
    case GOPROP_VISIBLE:
      if (!a) {
        closeDrop(object);
        focusObjectGone(object);
      }
      return GRAPHICSETPROP(st, object, id, a, b);
    case GOPROP_BOUNDS:
    case GOPROP_POSITION:
    case GOPROP_SIZE:
    case GOPROP_BOUNDSQUIET:
      closeDrop(object);
      return GRAPHICSETPROP(st, object, id, a, b);
    case GOPROP_STROKECOLOR: return GRAPHICSETPROP(st, object, id, a, b);
    default: break;
  }
  auto f = comboFields(v);
  auto items = comboItems(v);
  if (!f || !items) return *st = CDBSTATUS_BAD_HANDLE, 0;
  const bool editable = f->on(kEditable);
  switch (id) {
    case GOPROP_TEXT: {
      const std::string text = textArg(a, b);
      if (text.size() > kMaxText) return *st = CDBSTATUS_BAD_VALUE, 0;
      const WORD item = itemOf(*items, text);
      // A box that is not editable shows only its items.
      if (!editable && !text.empty() && !item) return *st = CDBSTATUS_BAD_VALUE, 0;
      const std::string shown = item ? (*items)[item - 1] : text;
      if (!storeState(st, object, *items, item, editable ? &text : &shown)) return 0;
      break;
    }
    case GOPROP_DROPDOWNITEMS: {
      std::vector<std::string> now = splitItems(textArg(a, b));
      if (f->on(kSorted)) sortItems(&now);
      auto text = comboText(v);
      const WORD item = f->selected ? itemOf(now, (*items)[f->selected - 1]) : (editable ? itemOf(now, *text) : 0);
      closeDrop(object);
      if (!storeState(st, object, now, item, editable ? &*text : nullptr)) return 0;
      break;
    }
    case GOPROP_SELECTEDITEM: {
      if (a < 0 || static_cast<size_t>(a) > items->size()) return *st = CDBSTATUS_BAD_VALUE, 0;
      if (a == f->selected) return 1;  // the same selection again keeps the text as it is
      if (!storeState(st, object, *items, static_cast<WORD>(a), nullptr)) return 0;
      break;
    }
    case GOPROP_SORTITEMS: {
      if ((a != 0) == f->on(kSorted)) return 1;
      std::vector<std::string> now = *items;
      if (a) sortItems(&now);
      const WORD item = f->selected ? itemOf(now, (*items)[f->selected - 1]) : 0;
      auto text = comboText(v);
      if (!storeState(st, object, now, item, &*text)) return 0;
      setFlag(object, kSorted, a != 0);
      break;
    }
    case GOPROP_EDITABLE: {
      setFlag(object, kEditable, a != 0);
      // Without editing the text is the selected item's.
      if (!a && !storeState(st, object, *items, f->selected, nullptr)) return 0;
      break;
    }
    case GOPROP_SCROLLABLE: closeDrop(object); setFlag(object, kScrollable, a != 0); break;
    case GOPROP_EXCLUDETAB: setFlag(object, kExcludeTab, a != 0); OBJTOUCH(object); return 1;
    case GOPROP_ENABLED:
      if (!a) {
        closeDrop(object);
        focusObjectGone(object);
      }
      setFlag(object, kEnabled, a != 0);
      break;
    case GOPROP_LINECOUNT:
      if (a < 1 || a > kMaxLines) return *st = CDBSTATUS_BAD_VALUE, 0;
      closeDrop(object);
      GraphicObjectView::of(object).setWord(kLineCount, static_cast<WORD>(a));
      break;
    default: return *st = CDBSTATUS_NOT_APPLICABLE, 0;
  }
  redraw(object);
  OBJTOUCH(object);
  return 1;
}

DWORD ownProperty(CDBSTATUS* st, GraphicObjectView& v, WORD id, OBJARG a, OBJARG b, bool get) {
  return get ? getProperty(st, v, id, a, b) : setProperty(st, v, id, a, b);
}

// 0x3025: mode in the low word of the first argument (0 loses the focus, 1
// gains it, 2 a new state, 3 refresh). The answer says whether it shows it.
DWORD focusMessage(void* object, OBJARG a) {
  const WORD mode = LOWORD(a);
  if (mode == 0) {
    if (focusedCombo() == object) setFocusedCombo(nullptr);
    closeDrop(object);
    redraw(object);
    return 0;
  }
  if (mode == 1) {
    setFocusedCombo(object);
    redraw(object);
  }
  return focusedCombo() == object ? 1 : 0;
}

bool usable(void* object, ComboFields* f, std::vector<std::string>* items) {
  GraphicObjectView v = GraphicObjectView::of(object);
  auto fields = v.valid() && v.type() == kType ? comboFields(v) : std::nullopt;
  auto list = fields ? comboItems(v) : std::nullopt;
  if (!fields || !list) return false;
  *f = *fields;
  *items = *list;
  return true;
}

void dropDown(void* object, const ComboFields& f, size_t count) {
  if (DropState& d = dropStateForChange(); d.object && d.object != object) closeDrop(const_cast<void*>(d.object));
  DropState& d = dropStateForChange();
  d.object = object;
  d.marked = f.selected;
  const int rows = f.rowsFor(count);
  d.top = static_cast<WORD>(f.selected && static_cast<int>(f.selected) > rows ? f.selected - rows : 0);
  redraw(object);
}

// Keeps the marked item in the rows shown.
void showMarked(const ComboFields& f, size_t count) {
  DropState& d = dropStateForChange();
  const int rows = f.rowsFor(count);
  if (!d.marked || rows <= 0) return;
  if (d.marked - 1 < d.top) d.top = static_cast<WORD>(d.marked - 1);
  if (d.marked > d.top + rows) d.top = static_cast<WORD>(d.marked - rows);
}

// The item (from 1) of the dropped list's row under a pixel point; 0 when
// the point is on no row (the frame, the scroll bar, past the items).
int itemAtPixel(const ComboLayout& l, POINT px, size_t count) {
  const int right = l.scrollBar.right > l.scrollBar.left ? l.scrollBar.left : l.list.right;
  if (l.rowHeight <= 0 || px.x < l.list.left || px.x >= right || px.y <= l.list.top || px.y >= l.list.bottom - 1)
    return 0;
  const int item = l.firstRow + (px.y - l.list.top - 1) / l.rowHeight + 1;
  return item <= static_cast<int>(count) ? item : 0;
}

}  // namespace

void redraw(void* object) {
  showPropertyChange(object, 128);
  GraphicObjectView v = GraphicObjectView::of(object);
  if (dropState().object != object || !v.flag(GOF_VISIBLE)) return;
  const WORD client = IMCLIENTOFOBJECT(object);
  RECT list = droppedListPage(v);
  // Whole damage: what lies under the list is drawn again as it opens or closes.
  if (client && list.right > list.left) IMDAMAGEOBJECTRECT(client, -2, -1, kDamageLayerWhole, object, &list);
}

}  // namespace ql::render::combo

using namespace ql::render;
using namespace ql::render::combo;

extern "C" {

DWORD COMBOMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  GraphicObjectView v = GraphicObjectView::of(object);
  if (!v.valid()) return *st = CDBSTATUS_BAD_HANDLE, 0;
  switch (number) {
    case GOMSG_DESTROY:
      closeDrop(object);
      destroy(v);
      comboGone(object);
      focusObjectGone(object);
      GRAPHICDESTROY(object, v.type());
      return 0;
    case GOMSG_INIT: return init(v) ? 1 : 0;
    case GOMSG_DRAW: return a && drawCombo(v, *reinterpret_cast<const IMDRAWREC*>(a)) ? 1 : 0;
    case GOMSG_BINDGDI:
    case GOMSG_RELEASEGDI: return 1;
    case GOMSG_FOCUS: return focusMessage(object, a);
    case GOMSG_MOVE: closeDrop(object); return GRAPHICMSGPROC(st, object, number, a, b);
    case GOMSG_NOTIFY220: {
      BOOL chose = FALSE;
      COMBOKEY(object, COMBOKEY_TOGGLE, &chose);
      return GRAPHICMSGPROC(st, object, number, a, b);
    }
    default: return GRAPHICMSGPROC(st, object, number, a, b);
  }
}

DWORD COMBOGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  return routeClassProperty(st, object, number, a, b, true, ownProperty);
}

DWORD COMBOSETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  return routeClassProperty(st, object, number, a, b, false, ownProperty);
}

void* COMBODROPPED(void) { return const_cast<void*>(dropState().object); }

void COMBOCLOSE(void) {
  if (void* o = COMBODROPPED()) closeDrop(o);
}

BOOL COMBOCHOOSE(void* object, WORD item) {
  ComboFields f;
  std::vector<std::string> items;
  if (!usable(object, &f, &items) || item < 1 || item > items.size()) return FALSE;
  closeDrop(object);
  if (item == f.selected) return FALSE;
  CDBSTATUS st = 0;
  if (!storeState(&st, object, items, item, nullptr)) return FALSE;
  redraw(object);
  OBJTOUCH(object);
  return TRUE;
}

BOOL COMBOTYPE(void* object, BYTE ch) {
  constexpr BYTE kBackspace = 8, kFirstPrintable = 32;
  ComboFields f;
  std::vector<std::string> items;
  if (!usable(object, &f, &items) || !f.on(kEnabled) || !f.on(kEditable)) return FALSE;
  if (ch != kBackspace && ch < kFirstPrintable) return FALSE;
  auto text = comboText(GraphicObjectView::of(object));
  std::string now = text ? *text : std::string();
  if (ch == kBackspace) {
    if (now.empty()) return TRUE;
    now.pop_back();
  } else {
    if (now.size() >= kMaxText) return TRUE;
    now.push_back(static_cast<char>(ch));
  }
  CDBSTATUS st = 0;
  COMBOSETPROP(&st, object, GOPROP_TEXT, reinterpret_cast<OBJARG>(now.c_str()), static_cast<OBJARG>(now.size() + 1));
  return st == 0;
}

BOOL COMBOPOINT(POINT page) {
  void* dropped = COMBODROPPED();
  ComboLayout l;
  ComboFields f;
  std::vector<std::string> items;
  if (!dropped || !usable(dropped, &f, &items) || !layoutCombo(GraphicObjectView::of(dropped), 0, &l)) return FALSE;
  const int item = itemAtPixel(l, pointToPixels(page), items.size());
  if (!item || item == dropState().marked) return FALSE;
  dropStateForChange().marked = static_cast<WORD>(item);
  redraw(dropped);
  return TRUE;
}

WORD COMBOCLICK(void* object, POINT page) {
  void* dropped = COMBODROPPED();
  if (dropped) {
    GraphicObjectView v = GraphicObjectView::of(dropped);
    ComboLayout l;
    ComboFields f;
    std::vector<std::string> items;
    if (usable(dropped, &f, &items) && layoutCombo(v, 0, &l)) {
      const POINT px = pointToPixels(page);
      if (const int item = itemAtPixel(l, px, items.size()))
        return COMBOCHOOSE(dropped, static_cast<WORD>(item)) ? COMBOCLICK_CHOSE : COMBOCLICK_SAME;
      if (px.x >= l.scrollBar.left && px.x < l.scrollBar.right && px.y >= l.scrollBar.top && px.y < l.scrollBar.bottom) {
        // A click on the scroll bar moves the rows a page up or down.
        DropState& d = dropStateForChange();
        const int mid = (l.scrollBar.top + l.scrollBar.bottom) / 2;
        const int last = std::max(0, static_cast<int>(items.size()) - l.rows);
        d.top = static_cast<WORD>(std::clamp(d.top + (px.y < mid ? -l.rows : l.rows), 0, last));
        redraw(dropped);
        return COMBOCLICK_DROPPED;
      }
    }
    closeDrop(dropped);
    return COMBOCLICK_CLOSED;
  }
  ComboFields f;
  std::vector<std::string> items;
  if (!object || !usable(object, &f, &items) || !f.on(kEnabled)) return COMBOCLICK_NONE;
  dropDown(object, f, items.size());
  return COMBOCLICK_DROPPED;
}

BOOL COMBOKEY(void* object, WORD key, BOOL* chose) {
  if (chose) *chose = FALSE;
  ComboFields f;
  std::vector<std::string> items;
  if (!usable(object, &f, &items) || !f.on(kEnabled)) return FALSE;
  const bool dropped = dropState().object == object;
  const WORD count = static_cast<WORD>(items.size());
  auto take = [&](WORD item) {
    const BOOL changed = COMBOCHOOSE(object, item);
    if (chose) *chose = changed;
  };
  switch (key) {
    case COMBOKEY_TOGGLE:
      if (dropped) closeDrop(object);
      else dropDown(object, f, items.size());
      return TRUE;
    case COMBOKEY_ESCAPE:
      if (!dropped) return FALSE;
      closeDrop(object);
      return TRUE;
    case COMBOKEY_ENTER:
      if (!dropped) return FALSE;
      if (dropState().marked) take(dropState().marked);
      else closeDrop(object);
      return TRUE;
    case COMBOKEY_DOWN:
    case COMBOKEY_UP: {
      if (!count) return TRUE;
      const WORD from = dropped ? dropState().marked : f.selected;
      WORD to = key == COMBOKEY_DOWN ? static_cast<WORD>(std::min<int>(from + 1, count))
                                     : static_cast<WORD>(std::max<int>(from - 1, 1));
      if (!from) to = 1;
      if (!dropped) {
        // A closed box steps its selection straight away.
        if (to != f.selected) take(to);
        return TRUE;
      }
      dropStateForChange().marked = to;
      showMarked(f, items.size());
      redraw(object);
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // extern "C"
