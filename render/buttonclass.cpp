// The button class procedures: its messages (teardown, creation defaults,
// moving, graphics upkeep, focus re-entry, drawing, the check toggle, the
// graphic search) and its own properties; what it does not answer goes to
// the shared graphic procedures.
//
// Invariants: the style byte stays 1-10 once the record is made; checked is
// stored only for the styles that can be checked (other styles keep the bit
// silently for `checked` as a script sets it); a label (style 10) never
// answers highlight and always answers excludetab. Every link the record
// holds (caption text, graphics record) is checked before it is read and
// freed only when it names plain data of the segment.
#include <algorithm>
#include <cstring>

#include "platform/cp1252.h"
#include "platform/user.h"
#include "ql30utl/units.h"
#include "render/button.h"
#include "render/button_internal.h"
#include "render/classes.h"
#include "render/focus.h"
#include "render/fontprops.h"
#include "render/fontcache.h"
#include "render/group.h"
#include "render/propids.h"
#include "render/resdata.h"
#include "render/shapes.h"
#include "store/bookfont.h"
#include "store/msgids.h"
#include "store/propids.h"
#include "store/resmgr.h"
#include "store/script.h"

namespace ql::render::btn {
namespace {

constexpr WORD kMaxCaption = 4095;

// Border-style keywords (the language's keyword numbers) and the styles they
// select, in the order they are searched; the words descriptions use.
struct StyleKeyword {
  WORD keyword;
  BYTE style;
  const char* word;
};
constexpr StyleKeyword kStyleKeywords[] = {
    {1, kRectangle, "rectangle"},    {12, kPush3D, "pushButton"},       {10, kCheckBox, "checkBox"},
    {11, kRadio, "radioButton"},     {0, kNoBorder, "none"},            {3, kRounded, "rounded"},
    {9, kShadowed, "shadowed"},      {13, kCheckBox3D, "checkBox3D"},   {14, kRadio3D, "radioButton3D"},
    {23, kLabel, "label"},
};

const StyleKeyword* keywordOfStyle(BYTE style) {
  for (const StyleKeyword& k : kStyleKeywords)
    if (k.style == style) return &k;
  return nullptr;
}

// The text a setter got: a buffer and its size (the text ends at its first
// zero or at the size), or none.
std::string textArg(OBJARG a, OBJARG b) {
  if (!a || b <= 0) return std::string();
  const char* p = reinterpret_cast<const char*>(a);
  return std::string(p, strnlen(p, static_cast<size_t>(b)));
}

bool putText(CDBSTATUS* st, OBJARG a, OBJARG b, const std::string& text) {
  if (!a || b <= 0 || static_cast<size_t>(b) < text.size() + 1) {
    *st = CDBSTATUS_BUFFER_TOO_SMALL;
    return false;
  }
  std::memcpy(reinterpret_cast<char*>(a), text.c_str(), text.size() + 1);
  return true;
}

// A keyword number, or a text holding a style word or a keyword number.
int styleOfArg(OBJARG a, OBJARG b) {
  long keyword = static_cast<long>(a);
  if (b > 0) {
    const std::string s = textArg(a, b);
    for (const StyleKeyword& k : kStyleKeywords)
      if (ql::platform::cp1252::equalNoCase(s, k.word)) return k.style;
    char* end = nullptr;
    keyword = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || !end || *end) return -1;
  }
  for (const StyleKeyword& k : kStyleKeywords)
    if (k.keyword == keyword) return k.style;
  return -1;
}

void setFlags(GraphicObjectView& v, BYTE flags) { v.setByte(kFlags, flags); }


// The radio buttons of the group that holds a radio button, other than it,
// lose their check.
uint8_t* groupOf(const GraphicObjectView& v) {
  uint8_t* group = v.parent() ? v.nearObject(v.parent(), nullptr) : nullptr;
  GraphicObjectView g = group ? GraphicObjectView::of(group) : GraphicObjectView{};
  return g.valid() && g.type() == GROUP_TYPE ? group : nullptr;
}

void clearOtherRadios(GraphicObjectView& v) {
  uint8_t* group = groupOf(v);
  if (!group) return;
  GraphicObjectView g = GraphicObjectView::of(group);
  auto members = ownedMembers(g);
  if (!members) return;
  for (WORD m : *members) {
    uint8_t* other = v.nearObject(m, nullptr);
    if (!other || other == v.data()) continue;
    GraphicObjectView o = GraphicObjectView::of(other);
    auto f = o.valid() && o.type() == kType ? buttonFields(o) : std::nullopt;
    if (!f || !isRadio(f->style) || !f->on(kChecked)) continue;
    setFlags(o, static_cast<BYTE>(f->flags & ~kChecked));
    redraw(other);
  }
}

void freeLink(GraphicObjectView& v, WORD link) {
  CDBSTATUS st = 0;
  if (plainDataLink(v, link)) OBJFREENEAR(&st, v.data(), link);
}

void destroy(GraphicObjectView& v) {
  if (WORD font = v.room() >= kSize ? v.word(kFont).value_or(0) : 0) CDBRELEASEBOOKFONT(font);
  v.setWord(kFont, 0);
  const WORD caption = v.word(kCaption).value_or(0);
  v.setWord(kCaption, 0);
  if (caption) freeLink(v, caption);
  if (uint8_t* g = graphicsOf(v)) {
    for (int i = 0; i < gfx::kSlotCount; ++i) releaseSlot(v, g + gfx::kSlots + i * gfx::kSlotSize);
  }
  const WORD graphics = v.word(kGraphics).value_or(0);
  v.setWord(kGraphics, 0);
  if (graphics) freeLink(v, graphics);
}

// Creation defaults: a 3-D push button, enabled and highlighting, in the
// system button colours, caption centred, no caption text or graphics.
bool init(GraphicObjectView& v) {
  if (v.room() < kSize) return false;
  setFlags(v, static_cast<BYTE>(kEnabled | kHighlight));
  v.setByte(kStyle, kPush3D);
  v.setWord(kGraphics, 0);
  v.setWord(kCaption, 0);
  v.setWord(kFont, 0);
  if (!v.fill()) v.setDword(head::kFill, GetSysColor(COLOR_BTNFACE));
  if (!v.stroke()) v.setDword(head::kStroke, GetSysColor(COLOR_BTNTEXT));
  return true;
}

// A new font entry for the caption from a changed description.
bool setFont(CDBSTATUS* st, void* object, const BYTE desc[FONTDESC_SIZE]) {
  if (!fontprops::storeFontEntry(st, object, kFont, desc)) return false;
  redraw(object);
  return true;
}


DWORD getProperty(CDBSTATUS* st, GraphicObjectView& v, WORD id, OBJARG a, OBJARG b) {
  MessageMode asMessages;
  switch (id) {  // the head's, as for every drawn object
    case GOPROP_VISIBLE:
    case GOPROP_BOUNDS:
    case GOPROP_POSITION:
    case GOPROP_BOUNDSQUIET: return GRAPHICGETPROP(st, v.data(), id, a, b);
    default: break;
  }
  auto f = buttonFields(v);
  if (!f) {
    *st = CDBSTATUS_BAD_HANDLE;
    return 0;
  }
  switch (id) {
    case GOPROP_BORDERSTYLE: {
      const StyleKeyword* k = keywordOfStyle(f->style);
      return k ? k->keyword : 0;
    }
    case GOPROP_CAPTION:
    case GOPROP_VIEWERCAPTION:
    case GOPROP_TEXT: {
      auto c = captionOf(v);
      if (!c) {
        *st = CDBSTATUS_BAD_HANDLE;
        return 0;
      }
      return putText(st, a, b, *c) ? static_cast<DWORD>(c->size() + 1) : 0;
    }
    case GOPROP_CHECKED:
    case GOPROP_TOGGLE:
    case GOPROP_CHECKED2: return f->on(kChecked);
    case GOPROP_EXCLUDETAB: return f->style == kLabel || f->on(kExcludeTab);
    case GOPROP_HIGHLIGHT: return f->style != kLabel && f->on(kHighlight);
    case GOPROP_INVERT: return f->on(kInvert);
    case GOPROP_ENABLED: return (a && f->style == kLabel) ? 0 : f->on(kEnabled);
    case GOPROP_CAPTIONPOSITION: return f->position();
    case GOPROP_TEXTUNDERFLOW: return 0;
    case GOPROP_TEXTOVERFLOW: {
      ButtonLayout l;
      return layoutButton(v, 0, &l) && l.overflow ? 1 : 0;
    }
    case GOPROP_FONTFACE:
    case GOPROP_FONTSIZE:
    case GOPROP_FONTSTYLE:
    case GOPROP_FONTANDCOLOUR: {
      BYTE d[FONTDESC_SIZE];
      captionFontDesc(v, d);
      return fontprops::getFontProperty(st, d, v.stroke(), id, a, b);
    }
    case GOPROP_NORMALGRAPHIC:
    case GOPROP_INVERTGRAPHIC:
    case GOPROP_DISABLEDGRAPHIC:
    case GOPROP_CHECKEDGRAPHIC: return graphicRef(v, slotOfProperty(id));
    case GOPROP_STRETCHGRAPHIC: {
      const uint8_t* g = graphicsOf(v);
      return g ? (g[gfx::kStretch] & 1) : 0;
    }
    case GOPROP_BUTTONGRAPHICSRECORD: {
      BYTE out[gfx::kSize] = {};
      if (const uint8_t* g = graphicsOf(v)) {
        std::memcpy(out, g, gfx::kSize);
        for (int i = 0; i < gfx::kSlotCount; ++i) {
          BYTE* s = out + gfx::kSlots + i * gfx::kSlotSize;
          store16(s + gfx::kHandle, 0);
          store16(s + gfx::kExtra, 0);
        }
        if (WORD fmt = load16(out)) store16(out, static_cast<WORD>(fmt - 1));
      } else {
        store16(out, gfx::kOldFormat);
      }
      if (!a || b < static_cast<OBJARG>(gfx::kSize)) {
        *st = CDBSTATUS_BUFFER_TOO_SMALL;
        return 0;
      }
      std::memcpy(reinterpret_cast<void*>(a), out, gfx::kSize);
      return gfx::kSize;
    }
    case GOPROP_STYLELIST: {
      // The keywords of the ten styles into the buffer (a word each); the
      // answer is their count, the current style's keyword in the high word.
      constexpr size_t kBytes = 2 * std::size(kStyleKeywords);
      if (!a || b < static_cast<OBJARG>(kBytes)) {
        *st = CDBSTATUS_BUFFER_TOO_SMALL;
        return 0;
      }
      for (size_t i = 0; i < std::size(kStyleKeywords); ++i)
        store16(reinterpret_cast<BYTE*>(a) + 2 * i, kStyleKeywords[i].keyword);
      const StyleKeyword* k = keywordOfStyle(f->style);
      return MAKELONG(static_cast<WORD>(std::size(kStyleKeywords)), k ? k->keyword : 0);
    }
    default: return GRAPHICGETPROP(st, v.data(), id, a, b);
  }
}

DWORD setChecked(CDBSTATUS* st, void* object, WORD id, OBJARG a) {
  GraphicObjectView v = GraphicObjectView::of(object);
  auto f = buttonFields(v);
  if (!f) return *st = CDBSTATUS_BAD_HANDLE, 0;
  const bool toggle = id == GOPROP_TOGGLE;
  if (!checkable(f->style)) {
    if (id != GOPROP_CHECKED) return 0;
    setFlags(v, static_cast<BYTE>(a ? f->flags | kChecked : f->flags & ~kChecked));
    OBJTOUCH(object);
    return 1;
  }
  // In a group the radio buttons work as automatic radio buttons: a click
  // (the toggle) on one checks it and clears the others, never unchecks it.
  const bool inGroup = isRadio(f->style) && groupOf(v) != nullptr;
  const bool on = toggle ? (inGroup || !f->on(kChecked)) : a != 0;
  if (isRadio(f->style) && on) clearOtherRadios(v);
  GraphicObjectView w = GraphicObjectView::of(object);
  setFlags(w, static_cast<BYTE>(on ? f->flags | kChecked : f->flags & ~kChecked));
  if (!(toggle && f->on(kInvert))) redraw(object);
  OBJTOUCH(object);
  return 1;
}

DWORD setFlagProperty(void* object, BYTE bit, bool on, bool show) {
  GraphicObjectView v = GraphicObjectView::of(object);
  auto f = buttonFields(v);
  if (!f) return 0;
  const BYTE flags = static_cast<BYTE>(on ? f->flags | bit : f->flags & ~bit);
  setFlags(v, flags);
  if (show && flags != f->flags) redraw(object);
  OBJTOUCH(object);
  return 1;
}

DWORD setProperty(CDBSTATUS* st, GraphicObjectView& v, WORD id, OBJARG a, OBJARG b) {
  MessageMode asMessages;
  void* object = v.data();
  // What the head holds is set by the shared setter, even on a record
  // whose class part is damaged (it can still be hidden or moved).
  switch (id) {
    case GOPROP_VISIBLE:
      if (!a) focusObjectGone(object);
      return GRAPHICSETPROP(st, object, id, a, b);
    case GOPROP_BOUNDS:
    case GOPROP_POSITION:
    case GOPROP_BOUNDSQUIET: return GRAPHICSETPROP(st, object, id, a, b);
    default: break;
  }
  auto f = buttonFields(v);
  if (!f) {
    *st = CDBSTATUS_BAD_HANDLE;
    return 0;
  }
  switch (id) {
    case GOPROP_BORDERSTYLE: {
      const int style = styleOfArg(a, b);
      if (style < 0) return *st = CDBSTATUS_BAD_VALUE, 0;
      // A new style starts unchecked; the same style again keeps the check
      // (describing a book sets every value back as it is).
      if (style == f->style) return OBJTOUCH(object), 1;
      v.setByte(kStyle, static_cast<BYTE>(style));
      setFlags(v, static_cast<BYTE>(f->flags & ~kChecked));
      redraw(object);
      OBJTOUCH(object);
      return 1;
    }
    case GOPROP_CAPTION:
    case GOPROP_VIEWERCAPTION:
    case GOPROP_TEXT: {
      std::string text = textArg(a, b);
      if (text.size() > kMaxCaption) return *st = CDBSTATUS_BAD_VALUE, 0;
      CDBSTATUS s = 0;
      const WORD old = v.word(kCaption).value_or(0);
      const WORD now = text.empty() ? 0 : OBJNEWTEXT(&s, object, plainDataLink(v, old) ? old : 0, text.c_str());
      if (!text.empty() && !now) return *st = s ? s : CDBSTATUS_NO_MEMORY, 0;
      if (text.empty() && old && plainDataLink(v, old)) OBJFREENEAR(&s, object, old);
      GraphicObjectView::of(object).setWord(kCaption, now);
      redraw(object);
      return 1;
    }
    case GOPROP_CHECKED:
    case GOPROP_TOGGLE:
    case GOPROP_CHECKED2: return setChecked(st, object, id, a);
    case GOPROP_EXCLUDETAB: return setFlagProperty(object, kExcludeTab, a != 0, false);
    case GOPROP_HIGHLIGHT: return setFlagProperty(object, kHighlight, a != 0, false);
    case GOPROP_INVERT: return setFlagProperty(object, kInvert, a != 0, true);
    case GOPROP_ENABLED:
      // A button that can no longer take input loses the focus.
      if (!a) focusObjectGone(object);
      return setFlagProperty(object, kEnabled, a != 0, true);
    case GOPROP_PRESS: {
      // Press feedback: only an enabled button that highlights, and the
      // book is not changed.
      if (!f->on(kEnabled) || !f->on(kHighlight) || f->style == kLabel) return 0;
      const BYTE flags = static_cast<BYTE>(a ? f->flags | kInvert : f->flags & ~kInvert);
      setFlags(v, flags);
      if (flags != f->flags) showPropertyChange(object, kDamageWhole);
      return 1;
    }
    case GOPROP_CAPTIONPOSITION: {
      if (a < 0 || a > kBottomRight) return *st = CDBSTATUS_BAD_VALUE, 0;
      setFlags(v, static_cast<BYTE>((f->flags & ~kPositionMask) | (a << kPositionShift)));
      redraw(object);
      return 1;
    }
    case GOPROP_USEWINDOWSCOLORS: {
      const bool was = v.flag(GOF_WINCOLORS);
      v.setFlag(GOF_WINCOLORS, a != 0);
      if (was != (a != 0)) redraw(object);
      OBJTOUCH(object);
      return 1;
    }
    case GOPROP_FONTFACE:
    case GOPROP_FONTSIZE:
    case GOPROP_FONTSTYLE:
    case GOPROP_FONTANDCOLOUR: {
      BYTE d[FONTDESC_SIZE];
      captionFontDesc(v, d);
      if (!fontprops::editFontDesc(st, d, id, a, b)) return 0;
      return setFont(st, object, d) ? 1 : 0;
    }
    case GOPROP_NORMALGRAPHIC:
    case GOPROP_INVERTGRAPHIC:
    case GOPROP_DISABLEDGRAPHIC:
    case GOPROP_CHECKEDGRAPHIC: return setGraphic(st, object, slotOfProperty(id), static_cast<DWORD>(a));
    case GOPROP_STRETCHGRAPHIC: {
      uint8_t* g = ensureGraphics(st, object);
      if (!g) return 0;
      g[gfx::kStretch] = static_cast<BYTE>((g[gfx::kStretch] & ~1) | (a ? 1 : 0));
      redraw(object);
      return 1;
    }
    case GOPROP_STYLELIST:
    case GOPROP_TEXTOVERFLOW:
    case GOPROP_TEXTUNDERFLOW: return *st = CDBSTATUS_NOT_APPLICABLE, 0;
    default: return GRAPHICSETPROP(st, object, id, a, b);
  }
}

DWORD ownProperty(CDBSTATUS* st, GraphicObjectView& v, WORD id, OBJARG a, OBJARG b, bool get) {
  return get ? getProperty(st, v, id, a, b) : setProperty(st, v, id, a, b);
}

// 0x3025 as the focus code sends it: request in the low word of the first
// argument. The answer is whether the button shows a focus ring.
DWORD focusMessage(GraphicObjectView& v, OBJARG a) {
  const WORD request = LOWORD(a);
  if (request > 2) return static_cast<DWORD>(request - 2);
  auto caption = captionOf(v);
  const bool content = (caption && !caption->empty()) || slotOnShow(v) >= 0;
  if (!content && request != 2) return 0;
  return buttonTakesFocus(v) && (request != 2 || v.flag(GOF_VISIBLE)) ? 1 : 0;
}

}  // namespace

void redraw(void* object) { showPropertyChange(object, kDamageWhole); }

}  // namespace ql::render::btn

using namespace ql::render;
using namespace ql::render::btn;

extern "C" {

DWORD BUTTONMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  GraphicObjectView v = GraphicObjectView::of(object);
  if (!v.valid()) {
    *st = CDBSTATUS_BAD_HANDLE;
    return 0;
  }
  switch (number) {
    case GOMSG_DESTROY:
      destroy(v);
      focusObjectGone(object);
      GRAPHICDESTROY(object, v.type());
      return 0;
    case GOMSG_INIT: return init(v) ? 1 : 0;
    case GOMSG_DRAW: return a && drawButton(v, *reinterpret_cast<const IMDRAWREC*>(a)) ? 1 : 0;
    case GOMSG_BINDGDI: {
      if (uint8_t* g = graphicsOf(v))
        for (int i = 0; i < gfx::kSlotCount && (a & 4); ++i) {
          ql::store16(g + gfx::kSlots + i * gfx::kSlotSize + gfx::kHandle, 0);
          ql::store16(g + gfx::kSlots + i * gfx::kSlotSize + gfx::kExtra, 0);
        }
      // Graphics are locked for each draw: nothing stays locked between.
      return 1;
    }
    case GOMSG_RELEASEGDI: return 1;
    case GOMSG_FOCUS: return focusMessage(v, a);
    case GOMSG_NOTIFY220: {
      auto f = buttonFields(v);
      if (f && checkable(f->style)) setChecked(st, object, GOPROP_TOGGLE, 0);
      return GRAPHICMSGPROC(st, object, number, a, b);
    }
    case GOMSG_BROADCAST: {
      const uint8_t* g = graphicsOf(v);
      for (int i = 0; g && i < gfx::kSlotCount; ++i) {
        const uint8_t* s = g + gfx::kSlots + i * gfx::kSlotSize;
        if (ql::load16(s + gfx::kResId) && ql::load16(s + gfx::kKind) == static_cast<WORD>(a) &&
            ql::load16(s + gfx::kResId) == static_cast<WORD>(b))
          return 1;
      }
      return 0;
    }
    default: return GRAPHICMSGPROC(st, object, number, a, b);
  }
}

DWORD BUTTONGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  return routeClassProperty(st, object, number, a, b, true, ownProperty);
}

DWORD BUTTONSETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  return routeClassProperty(st, object, number, a, b, false, ownProperty);
}

}  // extern "C"
