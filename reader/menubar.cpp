// Menu bars: building a bar from a stored list-format block, the item
// records and pop-up map, caption-derived names, and the per-viewer bar
// records with their attachment to the frame.
//
// A stored block is read only through the bounds-checked helpers below: an
// offset past the block, a text without its terminator, items nested wrongly
// or left open refuse the whole bar, which keeps no menu.
#include "reader/menubar.h"

#include <algorithm>
#include <map>
#include <memory>

#include "ql30utl/sym.h"
#include "platform/kernel.h"
#include "reader/viewer.h"

namespace {

// In a list block the item count is at offset 14 and items start at 16, so item 2 starts at 36. An
// item holds four words (caption offset, name offset, help offset, flags), then a shortcut key
// byte and a shift byte.
constexpr WORD kFormatOffset = 8;
constexpr WORD kFormatTemplate = 0, kFormatList = 1;
constexpr WORD kListCountOffset = 14;
constexpr WORD kListItemsOffset = 16;
constexpr WORD kListItemSize = 10;
constexpr UINT kSeparatorFlag = 0x800;

using ql::reader::kFirstItemId;
using ql::reader::kItemRecSize;
using ql::reader::kLastItemId;

// A zero-terminated text at `off` inside the block, or false.
bool textAt(const BYTE* data, DWORD size, WORD off, std::string* out) {
  // Refusing the offset first keeps the search below inside the block; a text whose zero would lie
  // just past the end counts as unterminated.
  if (off >= size) return false;
  const BYTE* p = data + off;
  const BYTE* end = data + size;
  const BYTE* z = std::find(p, end, 0);
  if (z == end) return false;
  out->assign(reinterpret_cast<const char*>(p), static_cast<size_t>(z - p));
  return true;
}

// Index 3 gives 0x200 + 24 = 0x218; MENUITEMFROMID does the reverse, so both must change together.
WORD idOfIndex(size_t i) { return static_cast<WORD>(kFirstItemId + i * kItemRecSize); }

// Appends a record and answers its identifier, or 0 when the range is used up. The last identifier
// granted is 0xEFF8, so that all eight values of its step fit below 0xF000. Growing the vector can
// move the records, so a MENUITEMREC pointer must not be kept across this call.
WORD newRecord(MENUBARREC* bar) {
  size_t i = bar->items.size();
  if (idOfIndex(i) > kLastItemId - (kItemRecSize - 1)) return 0;
  bar->items.emplace_back();
  bar->items.back().used = true;
  return idOfIndex(i);
}

// A name that is empty or not in the vocabulary gives 0, so callers cannot tell it from a word
// numbered 0.
WORD lookupCommand(WORD table, const std::string& name) {
  SHORT n = name.empty() ? -1 : SYMLOOKUPNUMBER(table, name.c_str());
  return n < 0 ? 0 : static_cast<WORD>(n);
}

void sortMap(MENUBARREC* bar) { std::sort(bar->popupMap.begin(), bar->popupMap.end()); }

// Gives the pop-ups of the built menu, depth first in position order, the
// pop-up records made in template order.
void assignPopups(HMENU menu, const std::vector<WORD>& popups, size_t* next, MENUBARREC* bar) {
  // The shared counter runs on through the recursion, and a parent takes its identifier before its
  // children. With File holding Recent, followed by Edit, the order is File, Recent, Edit, just as
  // MENUBARBUILDLIST collected them.
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    HMENU sub = GetSubMenu(menu, i);
    if (!sub) continue;
    if (*next < popups.size()) bar->popupMap.emplace_back(sub, popups[(*next)++]);
    assignPopups(sub, popups, next, bar);
  }
}

void putWord(std::vector<BYTE>* t, WORD w) {
  t->push_back(static_cast<BYTE>(w & 0xFF));
  t->push_back(static_cast<BYTE>(w >> 8));
}

void putText(std::vector<BYTE>* t, const std::string& s) {
  t->insert(t->end(), s.begin(), s.end());
  t->push_back(0);
}

// Answers false so that a builder can report and leave in one statement. The bar's flags and
// resource id stay as they were; `error` may be null.
bool fail(MENUBARREC* bar, std::string* error, const char* why) {
  if (error) *error = why;
  bar->items.clear();
  bar->popupMap.clear();
  bar->accel.clear();
  bar->hMenu = 0;
  return false;
}

// The map owns the viewers' records, while g_current only borrows a pointer to one, so whatever
// erases a record must clear g_current too.
std::map<const VIEWERREC*, std::unique_ptr<MENUBARREC>> g_bars;
MENUBARREC g_authorBar;
MENUBARREC* g_current = nullptr;

}  // namespace

extern "C" {

// The flags are replaced, not merged, so earlier bits are lost. If no menu can be made, MBF_INIT
// is taken back and MENUBARGET will try to load the default bar into the record.
void MENUBARINIT(MENUBARREC* bar, BOOL hidden) {
  if (!bar) return;
  MENUBARFREE(bar);
  bar->bFlags = MBF_INIT | MBF_NOHELPMENU | (hidden ? MBF_HIDDEN : 0);
  bar->wResId = ql::reader::kDefaultMenuBar;
  bar->wBook = 0;
  bar->hMenu = CreateMenu();
  if (!bar->hMenu) bar->bFlags &= static_cast<BYTE>(~MBF_INIT);
}

void MENUBARFREE(MENUBARREC* bar) {
  if (!bar) return;
  // A menu set on a window is destroyed with that window, so the handle may be dead by now; IsMenu
  // skips it then.
  if (bar->hMenu && IsMenu(bar->hMenu)) DestroyMenu(bar->hMenu);
  bar->hMenu = 0;
  bar->items.clear();
  bar->popupMap.clear();
  bar->accel.clear();
}

// "&Open File...\tCtrl+O" gives "OpenFile" and 8: the ampersand is skipped, the space and dots are
// dropped, and the tab ends the scan. Leading digits go too, so "1st" gives "st".
WORD MENUITEMNAMEFROMTEXT(LPCSTR caption, LPSTR name, WORD size) {
  if (!name || size == 0) return 0;
  name[0] = 0;
  if (!caption) return 0;
  const char* p = caption;
  while (*p && *p != '\t' && !IsCharAlpha(*p) && *p != '_') ++p;
  WORD n = 0;
  for (; *p && *p != '\t' && n + 1 < size; ++p)
    if (IsCharAlphaNumeric(*p) || *p == '_' || *p == '\'') name[n++] = *p;
  name[n] = 0;
  return n;
}

// One pass over the items writes a menu template in memory and makes the item records and
// shortcuts. The menu is then created from the template, and only after that can pop-up handles be
// paired with their records.
BOOL MENUBARBUILDLIST(MENUBARREC* bar, const BYTE* data, DWORD size, std::string* error) {
  if (!bar) return FALSE;
  // The old menu has to be destroyed first, because fail() clears the handle without freeing it.
  if (bar->hMenu) MENUBARFREE(bar);
  bar->items.clear();
  bar->popupMap.clear();
  bar->accel.clear();
  if (!data || size < kListItemsOffset) return fail(bar, error, "the menu bar is too short");
  WORD count = ql::load16(data + kListCountOffset);
  // The product is computed as size_t, so even 65535 items cannot wrap around; three items need 46
  // bytes.
  if (kListItemsOffset + static_cast<size_t>(count) * kListItemSize > size)
    return fail(bar, error, "the menu bar's items run past its end");
  std::vector<BYTE> tmpl;
  // These two words are the menu template's header: version 0, and no gap before the first item.
  putWord(&tmpl, 0);
  putWord(&tmpl, 0);
  std::vector<WORD> popups;
  // Open levels: for each, whether the pop-up item that opened it was the
  // last of its own level (closing it then closes that level too).
  std::vector<bool> levels{false};
  for (WORD i = 0; i < count; ++i) {
    if (levels.empty()) return fail(bar, error, "the menu bar has items after its last menu");
    const BYTE* it = data + kListItemsOffset + i * kListItemSize;
    std::string caption, name, help;
    // An offset of 0 means the item has no stored name or help; the caption is read in any case.
    WORD oName = ql::load16(it + 2), oHelp = ql::load16(it + 4);
    UINT flags = ql::load16(it + 6);
    if (!textAt(data, size, ql::load16(it), &caption) || (oName && !textAt(data, size, oName, &name)) ||
        (oHelp && !textAt(data, size, oHelp, &help)))
      return fail(bar, error, "a menu bar text lies outside the menu bar");
    // A separator gets no item record and uses up no identifier; its template entry has identifier
    // 0 and an empty text.
    if (flags & kSeparatorFlag) {
      putWord(&tmpl, static_cast<WORD>(flags));
      putWord(&tmpl, 0);
      putText(&tmpl, "");
    } else {
      WORD id = newRecord(bar);
      if (!id) return fail(bar, error, "the menu bar has too many items");
      // The pointer holds until the next newRecord, which is not called before the next item.
      MENUITEMREC* rec = MENUITEMFROMID(bar, id);
      // The caption supplies the name only when no name offset is stored; a stored but empty name
      // stays empty.
      if (!oName) {
        char buf[ql::reader::kMaxItemName + 1];
        MENUITEMNAMEFROMTEXT(caption.c_str(), buf, sizeof buf);
        name = buf;
      }
      rec->name = name;
      rec->help = help;
      rec->isMenu = (flags & MF_POPUP) != 0;
      putWord(&tmpl, static_cast<WORD>(flags));
      if (rec->isMenu) {
        rec->wCmd = lookupCommand(ql::reader::kMenuNameTable, name);
        // The builder only clears this bit, so it must be set beforehand, as MENUBARGET does
        // before loading.
        if (rec->wCmd == ql::reader::kMenuHelp) bar->bFlags &= static_cast<BYTE>(~MBF_NOHELPMENU);
        // A pop-up has no identifier word in a menu template, so its record's identifier is kept
        // here until assignPopups can match it to a handle.
        popups.push_back(id);
      } else {
        rec->wCmd = lookupCommand(ql::reader::kCommandTable, name);
        putWord(&tmpl, id);
        BYTE key = it[8], shift = it[9];
        if (key) bar->accel.push_back(ACCELENTRY{id, key, shift});
      }
      putText(&tmpl, caption);
    }
    if (flags & MF_POPUP) {
      // MF_END on a pop-up takes effect only once its own items are finished, so it is remembered
      // here instead of closing a level now.
      levels.push_back((flags & MF_END) != 0);
      continue;
    }
    if (flags & MF_END) {
      // If File is the last pop-up and Exit its last item, levels is {false, true}: Exit pops
      // true, goes on to pop false, and the bar is complete. Had File not been last, levels would
      // be {false, false}, and Exit would close File alone.
      for (;;) {
        bool openerWasLast = levels.back();
        levels.pop_back();
        if (levels.empty() || !openerWasLast) break;
      }
    }
  }
  // A block with no items is valid although its top level is still open; it gets an empty menu
  // from CreateMenu, not from a template.
  if (count && !levels.empty()) return fail(bar, error, "a menu of the menu bar is not closed");
  ACCELSORT(&bar->accel);
  HMENU menu = count ? PlatformLoadMenuIndirectSized(tmpl.data(), static_cast<DWORD>(tmpl.size())) : CreateMenu();
  if (!menu)
    return fail(bar, error,
                "M\xE9moire insuffisante pour modifier le menu comme demand\xE9. Essayez de fermer d'autres instances "
                "ou applications.");
  size_t next = 0;
  assignPopups(menu, popups, &next, bar);
  // The pairs were appended in menu order, but MENUIDMAPFIND and MENUIDMAPREMOVE search by halving
  // and need them ordered by handle.
  sortMap(bar);
  bar->hMenu = menu;
  bar->bFlags |= MBF_INIT;
  return TRUE;
}

BOOL MENUBARBUILD(MENUBARREC* bar, const BYTE* data, DWORD size, std::string* error) {
  // Ten bytes are enough to read the format word; the list builder makes its own stricter size
  // check.
  if (!data || size < kFormatOffset + 2) return bar ? fail(bar, error, "the menu bar is too short") : FALSE;
  WORD format = ql::load16(data + kFormatOffset);
  if (format == kFormatList) return MENUBARBUILDLIST(bar, data, size, error);
  if (format == kFormatTemplate) return MENUBARBUILDTEMPLATE(bar, data, size, error);
  return fail(bar, error, "the menu bar's format is not one the reader reads");
}

BOOL MENUBARLOADDEFAULT(MENUBARREC* bar, WORD id, std::string* error) {
  if (!bar) return FALSE;
  HINSTANCE inst = GetModuleHandle("QL30RUN");
  HRSRC r = FindResource(inst, MAKEINTRESOURCE(id), MAKEINTRESOURCE(ql::reader::kRtMenuBar));
  if (!r) return fail(bar, error, "the reader's menu bar is missing");
  HGLOBAL h = LoadResource(inst, r);
  const BYTE* p = h ? static_cast<const BYTE*>(LockResource(h)) : nullptr;
  BOOL ok = p ? MENUBARBUILD(bar, p, SizeofResource(inst, r), error) : fail(bar, error, "no memory");
  if (p) UnlockResource(h);
  if (h) FreeResource(h);
  // The id is recorded only after a successful build.
  if (ok) bar->wResId = id;
  return ok;
}

MENUITEMREC* MENUITEMFROMID(MENUBARREC* bar, WORD id) {
  // 0x218 leads to index 3, while 0x219 is refused because it is not on a step of 8.
  if (!bar || id < kFirstItemId || id > kLastItemId || (id - kFirstItemId) % kItemRecSize) return nullptr;
  size_t i = (id - kFirstItemId) / kItemRecSize;
  return i < bar->items.size() && bar->items[i].used ? &bar->items[i] : nullptr;
}

// Only the record is made here; adding the item to a menu, and a pop-up's handle to the map, are
// separate steps.
WORD MENUITEMNEWNAME(MENUBARREC* bar, LPCSTR text, LPCSTR help, BOOL isMenu) {
  if (!bar) return 0;
  WORD id = newRecord(bar);
  if (!id) return 0;
  MENUITEMREC* rec = MENUITEMFROMID(bar, id);
  char buf[ql::reader::kMaxItemName + 1];
  MENUITEMNAMEFROMTEXT(text, buf, sizeof buf);
  rec->name = buf;
  if (help) rec->help = help;
  rec->isMenu = isMenu != FALSE;
  rec->wCmd = lookupCommand(isMenu ? ql::reader::kMenuNameTable : ql::reader::kCommandTable, rec->name);
  if (isMenu && rec->wCmd == ql::reader::kMenuHelp) bar->bFlags &= static_cast<BYTE>(~MBF_NOHELPMENU);
  return id;
}

// The slot is blanked, not erased, since erasing would shift the identifiers of later records.
// newRecord never refills it, so it still counts towards the limit. A pop-up's map entry has to be
// removed separately.
void MENUITEMFREENAME(MENUBARREC* bar, WORD id) {
  if (MENUITEMFROMID(bar, id)) bar->items[(id - kFirstItemId) / kItemRecSize] = MENUITEMREC{};
}

BOOL MENUIDMAPINSERT(MENUBARREC* bar, HMENU popup, WORD id) {
  if (!bar || !id) return FALSE;
  auto e = std::make_pair(popup, id);
  // A handle already in the map is not replaced; the entry with the lowest identifier is then
  // found first.
  bar->popupMap.insert(std::upper_bound(bar->popupMap.begin(), bar->popupMap.end(), e), e);
  return TRUE;
}

WORD MENUIDMAPFIND(const MENUBARREC* bar, HMENU popup) {
  if (!bar) return 0;
  // Identifiers in the map are above 0, so searching for the pair (popup, 0) lands on the handle's
  // first entry.
  auto it = std::lower_bound(bar->popupMap.begin(), bar->popupMap.end(), std::make_pair(popup, WORD{0}));
  return it != bar->popupMap.end() && it->first == popup ? it->second : 0;
}

WORD MENUIDMAPREMOVE(MENUBARREC* bar, HMENU popup) {
  if (!bar) return 0;
  auto it = std::lower_bound(bar->popupMap.begin(), bar->popupMap.end(), std::make_pair(popup, WORD{0}));
  if (it == bar->popupMap.end() || it->first != popup) return 0;
  WORD id = it->second;
  bar->popupMap.erase(it);
  return id;
}

WORD MENUGETITEMNAME(HMENU menu, WORD id, LPSTR name, WORD size) {
  if (!name || !size) return 0;
  name[0] = 0;
  char caption[256];
  if (!menu || GetMenuString(menu, id, caption, sizeof caption, MF_BYCOMMAND) <= 0) return 0;
  return MENUITEMNAMEFROMTEXT(caption, name, size);
}

int MENUFIRSTITEMID(HMENU menu) {
  // With no menu the count is -1, so the loop is skipped.
  int n = menu ? GetMenuItemCount(menu) : -1;
  for (int i = 0; i < n; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      int id = MENUFIRSTITEMID(sub);
      // A submenu without command items answers -1, and the search moves on to the next position.
      if (id >= 0) return id;
      continue;
    }
    UINT id = GetMenuItemID(menu, i);
    if (id != 0xFFFF && id != 0) return static_cast<int>(id);
  }
  return -1;
}

WORD MENUFINDITEMBYNAME(MENUBARREC* bar, LPCSTR name) {
  if (!bar || !name) return 0;
  for (size_t i = 0; i < bar->items.size(); ++i) {
    const MENUITEMREC& r = bar->items[i];
    // Pop-up records are passed over, so a menu and a command may share a name; among equal
    // command names the lowest identifier wins.
    if (r.used && !r.isMenu && lstrcmpi(r.name.c_str(), name) == 0) return idOfIndex(i);
  }
  return 0;
}

// Every successful call also makes the bar current, even when the caller only wants its menu; a
// null answer leaves the current bar unchanged.
MENUBARREC* MENUBARGET(WORD selector, VIEWERREC* viewer) {
  MENUBARREC* bar = nullptr;
  switch (selector) {
    // The main selector ignores the viewer passed in and goes on with the shell's main viewer.
    case MBS_MAIN: viewer = ql::reader::shell().lpMainViewer; [[fallthrough]];
    case MBS_VIEWER: {
      if (!viewer) return nullptr;
      auto& slot = g_bars[viewer];
      if (!slot) slot = std::make_unique<MENUBARREC>();
      bar = slot.get();
      break;
    }
    case MBS_AUTHOR: bar = &g_authorBar; break;
    default: return nullptr;
  }
  if (!(bar->bFlags & MBF_INIT) && !bar->hMenu) {
    bar->bFlags = MBF_NOHELPMENU;
    std::string error;
    // If loading fails, the record is still returned but without a menu, so callers must check
    // hMenu. With the flags at 0, the next call tries again.
    if (!MENUBARLOADDEFAULT(bar, ql::reader::kDefaultMenuBar, &error)) bar->bFlags = 0;
  }
  g_current = bar;
  return bar;
}

HMENU MENUBARGETMENU(WORD selector, VIEWERREC* viewer) {
  MENUBARREC* bar = MENUBARGET(selector, viewer);
  return bar ? bar->hMenu : 0;
}

WORD MENUBARATTACH(WORD selector, VIEWERREC* viewer) {
  constexpr WORD kStatusSetMenuFailed = CDBSTATUS_NO_MEMORY;
  MENUBARREC* bar = MENUBARGET(selector, viewer);
  if (!bar || !viewer || !viewer->hwndFrame) return 0;
  // The pending mark is dropped even when the bar is hidden or the window is gone.
  bar->bFlags &= static_cast<BYTE>(~MBF_ATTACHPENDING);
  if (bar->bFlags & MBF_HIDDEN) return 0;
  if (!IsWindow(viewer->hwndFrame)) return 0;
  if (bar->hMenu && !SetMenu(viewer->hwndFrame, bar->hMenu)) return kStatusSetMenuFailed;
  DrawMenuBar(viewer->hwndFrame);
  return 0;
}

BOOL MENUBARSETVISIBLE(BOOL visible, VIEWERREC* viewer) {
  MENUBARREC* bar = MENUBARGET(MBS_VIEWER, viewer);
  if (!bar) return FALSE;
  if (visible) bar->bFlags &= static_cast<BYTE>(~MBF_HIDDEN);
  else bar->bFlags |= MBF_HIDDEN;
  // The viewer cannot be null here, since MENUBARGET would have answered null for it.
  if (bar->hMenu && viewer->hwndFrame && IsWindow(viewer->hwndFrame)) {
    // Passing 0 takes the menu off the frame without destroying it, so the same handle can be
    // shown again later.
    SetMenu(viewer->hwndFrame, visible ? bar->hMenu : 0);
    DrawMenuBar(viewer->hwndFrame);
  }
  return TRUE;
}

// The viewer's frame handle is read here, so the VIEWERREC must still exist when this is called.
void MENUBARFORGET(VIEWERREC* viewer) {
  auto it = g_bars.find(viewer);
  if (it == g_bars.end()) return;
  // A menu set on a frame goes with the frame; one never set is ours to free.
  if (it->second->hMenu && IsMenu(it->second->hMenu) &&
      !(viewer->hwndFrame && IsWindow(viewer->hwndFrame) && GetMenu(viewer->hwndFrame) == it->second->hMenu))
    DestroyMenu(it->second->hMenu);
  it->second->hMenu = 0;
  // This comes before the erase, which deletes the record g_current may point to.
  if (g_current == it->second.get()) g_current = nullptr;
  g_bars.erase(it);
}

MENUBARREC* MENUBARCURRENT(void) { return g_current; }
// The pointer is stored without taking ownership, so the record must outlive its time as the
// current bar.
void MENUBARSETCURRENT(MENUBARREC* bar) { g_current = bar; }

}  // extern "C"

namespace ql::reader {
// Record pointers obtained earlier for viewers are invalid after this; no menu is destroyed here.
void resetMenuBarsForTesting() {
  g_bars.clear();  // menus went with their windows or the platform's reset
  g_authorBar = MENUBARREC{};
  g_current = nullptr;
}
}  // namespace ql::reader
