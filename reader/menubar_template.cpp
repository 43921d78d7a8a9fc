// Menu bars stored in the template format: a menu template whose command
// identifiers the builder replaces by item-record identifiers, with an
// optional shortcut table, names table and help-text table that name items
// by their template identifiers.
//
// Everything is read through bounds checks: a table or text outside the
// block, items nested wrongly, a shortcut, name or help entry that names no
// item, or a help entry of an unknown kind refuse the whole bar, which then
// keeps no menu.
#include <algorithm>
#include <map>

#include "ql30utl/sym.h"
#include "reader/menubar.h"

namespace {

// Byte offsets in the block's header. The words at 18, 20, 24 and 26 hold table positions counted
// from the start of the block, and a zero in one of the last three means that table is absent.
constexpr WORD kEmptyMark = 4, kTemplateAt = 18, kAccelAt = 20, kNamesAt = 24, kHelpAt = 26;
constexpr WORD kHeaderEnd = 28;
constexpr WORD kEntrySize = 8;
constexpr WORD kHelpCommand = 0, kHelpMenu = 1;
constexpr UINT kSeparatorFlag = 0x800;

// Drops what was built so far but destroys no menu, so it may only be called while no loaded menu
// is held.
bool refuse(MENUBARREC* bar, std::string* error, const char* why) {
  if (error) *error = why;
  bar->items.clear();
  bar->popupMap.clear();
  bar->accel.clear();
  bar->hMenu = 0;
  return false;
}

// Needs the closing zero byte inside the block. On failure `out` keeps its old value.
bool textAt(const BYTE* data, DWORD size, DWORD off, std::string* out) {
  if (off >= size) return false;
  const BYTE* end = data + size;
  const BYTE* z = std::find(data + off, end, 0);
  if (z == end) return false;
  out->assign(reinterpret_cast<const char*>(data + off), static_cast<size_t>(z - (data + off)));
  return true;
}

WORD lookup(WORD table, const std::string& name) {
  SHORT n = name.empty() ? -1 : SYMLOOKUPNUMBER(table, name.c_str());
  return n < 0 ? 0 : static_cast<WORD>(n);
}

// Walks depth first, a pop-up before its own contents, which is the order the template lists them
// in. With File holding Recent, then Edit, `popups` runs File, Recent, Edit and each handle meets
// its own record.
void assignPopups(HMENU menu, const std::vector<WORD>& popups, size_t* next, MENUBARREC* bar) {
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    HMENU sub = GetSubMenu(menu, i);
    if (!sub) continue;
    if (*next < popups.size()) bar->popupMap.emplace_back(sub, popups[(*next)++]);
    assignPopups(sub, popups, next, bar);
  }
}

// A table of `kEntrySize` entries at `at`: its count, when it fits the block.
bool tableAt(DWORD size, DWORD at, const BYTE* data, WORD* count) {
  if (at + 4 > size) return false;
  *count = ql::load16(data + at + 2);
  // The sum is done in 32 bits, so a large count cannot wrap. A table at 40 with 3 entries needs
  // 40 + 4 + 24 = 68 bytes.
  return at + 4 + static_cast<DWORD>(*count) * kEntrySize <= size;
}

}  // namespace

extern "C" {

BOOL MENUBARBUILDTEMPLATE(MENUBARREC* bar, const BYTE* data, DWORD size, std::string* error) {
  if (!bar) return FALSE;
  MENUBARFREE(bar);
  if (!data || size < kHeaderEnd) return refuse(bar, error, "the menu bar is too short");
  WORD tmplAt = ql::load16(data + kTemplateAt);
  if (ql::load32(data + kEmptyMark) == tmplAt) {  // a bar without menus
    bar->bFlags |= MBF_INIT;
    return TRUE;
  }
  if (tmplAt + 4u > size || ql::load16(data + tmplAt) != 0) return refuse(bar, error, "the menu template is damaged");
  // A copy, because item identifiers are overwritten below. It runs to the end of the block, as
  // the template's own length is not stored in what is read here.
  std::vector<BYTE> tmpl(data + tmplAt, data + size);
  DWORD pos = 4u + ql::load16(&tmpl[2]);
  WORD sequence = ql::reader::kFirstItemId;
  std::map<WORD, WORD> byTemplateId;  // template identifier -> record identifier
  std::vector<std::pair<WORD, WORD>> menus;  // sequence number -> record identifier
  std::vector<WORD> popups;
  // One entry per open level, true when the pop-up that opened it was the last of its parent. The
  // first stands for the bar itself.
  std::vector<bool> levels{false};
  while (!levels.empty()) {
    if (pos + 2 > tmpl.size()) return refuse(bar, error, "the menu template ends too soon");
    UINT flags = ql::load16(&tmpl[pos]);
    DWORD idAt = pos + 2;
    // A pop-up has no identifier word, so its caption starts 2 bytes after the flags instead of 4.
    pos += (flags & MF_POPUP) ? 2 : 4;
    std::string caption;
    if (pos > tmpl.size() || !textAt(tmpl.data(), static_cast<DWORD>(tmpl.size()), pos, &caption))
      return refuse(bar, error, "the menu template ends too soon");
    pos += static_cast<DWORD>(caption.size()) + 1;
    if (flags & MF_POPUP) {
      WORD id = MENUITEMNEWNAME(bar, nullptr, nullptr, TRUE);
      if (!id) return refuse(bar, error, "the menu bar has too many items");
      MENUITEMFROMID(bar, id)->wOrigId = sequence;
      menus.emplace_back(sequence, id);
      popups.push_back(id);
      levels.push_back((flags & MF_END) != 0);
    } else {
      WORD given = ql::load16(&tmpl[idAt]);
      // Separators, and entries with neither identifier nor caption, get no record but still
      // advance `sequence`.
      if (!(flags & kSeparatorFlag) && (given || !caption.empty())) {
        WORD id = MENUITEMNEWNAME(bar, nullptr, nullptr, FALSE);
        if (!id) return refuse(bar, error, "the menu bar has too many items");
        MENUITEMREC* rec = MENUITEMFROMID(bar, id);
        rec->wOrigId = given;
        rec->name.clear();
        rec->wCmd = 0;
        // When two items share a template identifier, the first keeps it: shortcuts, help and
        // names reach that one only.
        byTemplateId.emplace(given, id);
        ql::store16(&tmpl[idAt], id);
      }
      if (flags & MF_END) {
        // Closing a level also closes its parent when the opener was last there. With {false,
        // true}, the end of the inner menu pops both and the walk is over; with {false, false} it
        // pops one and the bar goes on.
        for (;;) {
          bool openerWasLast = levels.back();
          levels.pop_back();
          if (levels.empty() || !openerWasLast) break;
        }
      }
    }
    ++sequence;
  }
  auto recordOf = [&byTemplateId](WORD given) -> WORD {
    auto it = byTemplateId.find(given);
    return it == byTemplateId.end() ? 0 : it->second;
  };

  if (WORD at = ql::load16(data + kAccelAt)) {
    ACCELTABLE keys;
    // The clamp keeps the length from wrapping: a table at 300 in a block of 200 gets length 0.
    if (!ACCELFROMBYTES(&keys, data + at, size - std::min<DWORD>(at, size)))
      return refuse(bar, error, "the menu bar's shortcut table is damaged");
    for (ACCELENTRY& k : keys)
      if (!(k.wCmd = recordOf(k.wCmd))) return refuse(bar, error, "a shortcut names no item of the menu bar");
    ACCELSORT(&keys);
    bar->accel = std::move(keys);
  }
  if (WORD at = ql::load16(data + kHelpAt)) {
    WORD n = 0;
    if (!tableAt(size, at, data, &n)) return refuse(bar, error, "the menu bar's help table is damaged");
    for (WORD i = 0; i < n; ++i) {
      const BYTE* e = data + at + 4 + i * kEntrySize;
      std::string text;
      // Text offsets count from the start of their table, not of the block.
      if (!textAt(data, size, static_cast<DWORD>(at) + ql::load16(e), &text))
        return refuse(bar, error, "a help text lies outside the menu bar");
      WORD kind = ql::load16(e + 4), given = ql::load16(e + 6);
      WORD id = 0;
      if (kind == kHelpCommand) {
        id = recordOf(given);
      } else if (kind == kHelpMenu) {
        // The menu at that sequence number, or the last one opened before it.
        for (const auto& m : menus)
          if (m.first <= given) id = m.second;
      } else {
        return refuse(bar, error, "a help entry of the menu bar has an unknown kind");
      }
      if (!id) return refuse(bar, error, "a help text names no item of the menu bar");
      MENUITEMFROMID(bar, id)->help = text;
    }
  }
  if (WORD at = ql::load16(data + kNamesAt)) {
    WORD n = 0;
    if (!tableAt(size, at, data, &n)) return refuse(bar, error, "the menu bar's names table is damaged");
    for (WORD i = 0; i < n; ++i) {
      const BYTE* e = data + at + 4 + i * kEntrySize;
      std::string name;
      if (!textAt(data, size, static_cast<DWORD>(at) + ql::load16(e + 2), &name))
        return refuse(bar, error, "an item name lies outside the menu bar");
      WORD id = recordOf(ql::load16(e + 6));
      if (!id) return refuse(bar, error, "a name names no item of the menu bar");
      MENUITEMREC* rec = MENUITEMFROMID(bar, id);
      rec->name = name;
      // A name that is not in the command table leaves 0 here, and the item keeps its name.
      rec->wCmd = lookup(ql::reader::kCommandTable, name);
    }
  }
  // Loaded only after every table has passed, from the copy that now carries record identifiers.
  HMENU menu = PlatformLoadMenuIndirectSized(tmpl.data(), static_cast<DWORD>(tmpl.size()));
  if (!menu)
    return refuse(bar, error,
                  "M\xE9moire insuffisante pour modifier le menu comme demand\xE9. Essayez de fermer d'autres "
                  "instances ou applications.");
  size_t next = 0;
  assignPopups(menu, popups, &next, bar);
  std::sort(bar->popupMap.begin(), bar->popupMap.end());
  bar->hMenu = menu;
  bar->bFlags |= MBF_INIT;
  return TRUE;
}

}  // extern "C"
