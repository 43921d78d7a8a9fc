// Viewer items of transfer streams and the viewer list stream: a viewer
// record of a book's segment with its name, caption, default page, script,
// user properties, and the resources it names (its menu bar and its icon) carried by
// value, so that viewers can be copied within a book and into another one.
//
// Viewer item: word 38; block of the record (67 bytes, or 69 for a record
// with its icon word) with the owner, name, caption, script, default-page and
// user-property words and the script-kind bits 0 in the copy (the menu-bar number and the
// icon word stay, so the reader knows which resource items follow); string
// name; string caption; string default page; script item; named-values item
// of its user properties (table at 59); a resource item of the menu bar
// (kind 3) when its number is not 0; one of the icon (kind 2) when the icon
// word is not 0. A viewer list stream is a word count and that
// many viewer items.
//
// Invariants: the viewers written are only read. A read that fails takes back
// everything it made (records, texts, scripts, resource uses, viewers already
// entered in the list), so the book is as it was. A viewer whose idnumber the
// book already uses takes a new one; every other keeps its own.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "store/dispatch.h"
#include "store/members.h"
#include "store/msgids.h"
#include "store/named.h"
#include "store/objfile.h"
#include "store/pagelist.h"
#include "store/resmgr.h"
#include "store/script.h"
#include "store/stream.h"
#include "store/transfer.h"
#include "store/transfer_internal.h"

namespace {

using namespace ql::store::xfer;
using ql::store::segmentBase;

// The viewer record (type 38) of this code base.
constexpr WORD kLeastBytes = 67, kWithIconBytes = 69;
constexpr WORD kOwner = 0, kName = 2, kCaption = 4, kScriptKind = 10, kScript = 11, kDefaultPage = 13,
               kUserProps = 59, kMenuBar = 61, kIcon = 67;
constexpr WORD kTexts[] = {kName, kCaption, kDefaultPage};
// The book's data object lists its viewers (its member array at 6).
constexpr WORD kListArray = 6;

WORD recordBytes(const BYTE* v) {
  const DWORD room = ql::store::objectRoom(v);
  return room < kLeastBytes ? 0 : room < kWithIconBytes ? kLeastBytes : kWithIconBytes;
}

// A zero-terminated near text of the segment as a string item (0: none).
bool writeText(CDBSTATUS* st, STREAMWRITER* w, const BYTE* base, WORD handle) {
  DWORD have = 0;
  const BYTE* p = nearAt(base, handle, &have);
  const std::string text = p ? std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), have)) : "";
  return STREAMWRITESTRING(w, text.empty() ? nullptr : text.c_str()) || fail(st, CDBSTATUS_NO_MEMORY);
}

BYTE* dataObject(BYTE* book) {
  const OBJID id = ql::load32(book + BOOK_DATAOBJECT);
  BYTE* base = segmentBase(book);
  return id && base ? ql::store::nearObject(book, LOWORD(id), kListArray + 2) : nullptr;
}

// Takes back the viewers a read entered in the list (each frees what it
// holds; the menu-bar uses their reads took are given back here).
void takeBack(BYTE* book, const std::vector<DWORD>& entered, const std::vector<WORD>& menuBars) {
  if (BYTE* d = dataObject(book))
    for (auto it = entered.rbegin(); it != entered.rend(); ++it) {
      CDBSTATUS ds = 0;
      OBJCALLMSGNEAR(&ds, d, GOMSG_REMOVEENTRY, static_cast<OBJARG>(*it), 0);
    }
  CDBSTATUS fs = 0;
  const HOBJFILE file = OBJGETFILE(&fs, book);
  for (WORD number : menuBars) RESMGRRELEASE(&fs, file, RES_MENUBAR, MAKELONG(1, number + 1));
}

// Gives back the script (an own script's record, a shared script's
// resources) and the user properties a viewer record being read holds, and
// clears their words.
void dropParts(BYTE* v) {
  if (const WORD script = ql::load16(v + kScript)) CDBFREEOBJECTSCRIPT(v, script, v[kScriptKind] & kScriptKindBits);
  ql::store16(v + kScript, 0);
  v[kScriptKind] &= static_cast<BYTE>(~kScriptKindBits);
  CDBSTATUS fs = 0;
  if (const WORD props = ql::load16(v + kUserProps)) CDBFREENAMEDVALUES(&fs, v, props);
  ql::store16(v + kUserProps, 0);
}

// One viewer item (its type word read) into a new record of the book's
// segment, not yet in the list: its handle, 0 on failure (what it made is in
// `made`; the record's own words are cleared again so that freeing it frees
// nothing twice).
WORD readViewer(CDBSTATUS* st, STREAMREADER* r, BYTE* book, Made& made) {
  DWORD n = 0;
  if (!peekBlock(st, r, &n)) return 0;
  if (n != kLeastBytes && n != kWithIconBytes) return fail(st, CDBSTATUS_DAMAGED), 0;
  const WORD h = readNear(st, r, OBJTYPE_VIEWER, book, n, made);
  if (!h) return 0;
  BYTE* base = segmentBase(book);
  const WORD menuBar = ql::load16(base + h + kMenuBar);
  const WORD icon = n >= kWithIconBytes ? ql::load16(base + h + kIcon) : 0;
  auto clear = [&] {
    for (WORD at : {kOwner, kName, kCaption, kScript, kDefaultPage, kUserProps}) ql::store16(base + h + at, 0);
    base[h + kScriptKind] &= static_cast<BYTE>(~kScriptKindBits);
    if (n >= kWithIconBytes) ql::store16(base + h + kIcon, 0);
  };
  clear();
  ql::store16(base + h + kMenuBar, 0);
  bool ok = true;
  for (WORD at : kTexts) {
    const WORD t = STREAMREADSTRING(st, r, book);
    if (*st) {
      ok = false;
      break;
    }
    base = segmentBase(book);
    if (t) made.nears.push_back({t, false});
    ql::store16(base + h + at, t);
  }
  DWORD script = 0;
  if (ok) {
    script = CDBREADSCRIPT(st, r, book);
    ok = !*st;
    base = segmentBase(book);
  }
  if (ok) {  // the record holds its script from here on; a failure gives it back through dropParts
    ql::store16(base + h + kScript, LOWORD(script));
    base[h + kScriptKind] = static_cast<BYTE>((base[h + kScriptKind] & ~kScriptKindBits) | (HIWORD(script) & kScriptKindBits));
    // Its user properties: a table of its own (freed with the record on a failure).
    const WORD props = CDBREADNAMEDVALUES(st, r, book);
    ok = !*st;
    base = segmentBase(book);
    ql::store16(base + h + kUserProps, props);
  }
  CDBSTATUS fs = 0;
  const HOBJFILE file = OBJGETFILE(&fs, book);
  WORD newMenuBar = 0, newIcon = 0;
  if (ok && menuBar) {
    newMenuBar = readResource(st, r, file, RES_MENUBAR, menuBar, made);
    ok = newMenuBar != 0;
  }
  if (ok && icon) {
    newIcon = readResource(st, r, file, RES_ICON, static_cast<WORD>(icon - 1), made);
    ok = newIcon != 0;
  }
  base = segmentBase(book);
  if (!ok) {
    dropParts(base + h);
    clear();
    return 0;
  }
  ql::store16(base + h + kMenuBar, newMenuBar);
  if (newIcon) ql::store16(base + h + kIcon, static_cast<WORD>(newIcon + 1));
  return h;
}

}  // namespace

extern "C" {

BOOL CDBWRITEVIEWER(CDBSTATUS* st, STREAMWRITER* w, const void* viewer) {
  *st = 0;
  const auto* v = static_cast<const BYTE*>(viewer);
  const BYTE* base = v ? segmentBase(v) : nullptr;
  const WORD size = base ? recordBytes(v) : 0;
  if (!w || !size || ql::load16(v - 2) != OBJTYPE_VIEWER) return fail(st, CDBSTATUS_DAMAGED);
  std::vector<BYTE> rec(v, v + size);
  for (WORD at : {kOwner, kName, kCaption, kScript, kDefaultPage, kUserProps}) ql::store16(rec.data() + at, 0);
  rec[kScriptKind] &= static_cast<BYTE>(~kScriptKindBits);
  if (!STREAMWRITEWORD(w, OBJTYPE_VIEWER) || !STREAMWRITEBLOCK(w, rec.data(), size)) return fail(st, CDBSTATUS_NO_MEMORY);
  for (WORD at : kTexts)
    if (!writeText(st, w, base, ql::load16(v + at))) return FALSE;
  if (!CDBWRITESCRIPT(st, w, viewer, ql::load16(v + kScript), v[kScriptKind] & kScriptKindBits)) return FALSE;
  if (!CDBWRITENAMEDVALUES(st, w, viewer, ql::load16(v + kUserProps))) return FALSE;
  CDBSTATUS fs = 0;
  const HOBJFILE file = OBJGETFILE(&fs, viewer);
  if (const WORD menuBar = ql::load16(v + kMenuBar); menuBar && !CDBWRITERESREF(st, w, file, RES_MENUBAR, menuBar, TRUE))
    return fail(st, CDBSTATUS_NO_MEMORY);
  if (size >= kWithIconBytes)
    if (const WORD icon = ql::load16(v + kIcon);
        icon && !CDBWRITERESREF(st, w, file, RES_ICON, static_cast<WORD>(icon - 1), TRUE))
      return fail(st, CDBSTATUS_NO_MEMORY);
  return TRUE;
}

HGLOBAL CDBWRITELAYEROBJECTS(CDBSTATUS* st, const void* owner, const WORD* list) {
  *st = 0;
  const BYTE* base = owner ? segmentBase(owner) : nullptr;
  if (!base || !list) return fail(st, CDBSTATUS_DAMAGED), HGLOBAL(0);
  STREAMWRITER w{};
  if (!STREAMWRITEOPEN(&w)) return fail(st, CDBSTATUS_NO_MEMORY), HGLOBAL(0);
  bool ok = STREAMWRITEWORD(&w, list[0]) || fail(st, CDBSTATUS_NO_MEMORY);
  for (WORD i = 0; ok && i < list[0]; ++i) {
    const BYTE* v = nearAt(base, list[1 + i], nullptr);
    ok = v ? CDBWRITEVIEWER(st, &w, v) != 0 : fail(st, CDBSTATUS_DAMAGED);
  }
  HGLOBAL block = STREAMWRITECLOSE(&w);
  if (ok && block) return block;
  if (block) GlobalFree(block);
  if (!*st) *st = CDBSTATUS_NO_MEMORY;
  return 0;
}

DWORD CDBREADOBJECTS(CDBSTATUS* st, void* owner, HGLOBAL block) {
  *st = 0;
  STREAMREADER r{};
  if (!block || !STREAMREADOPEN(&r, block)) return fail(st, CDBSTATUS_STREAM_SHORT), 0;
  const DWORD last = ql::store::readViewers(st, static_cast<BYTE*>(owner), &r);
  STREAMREADCLOSE(&r);
  return last;
}

}  // extern "C"

DWORD ql::store::readViewers(CDBSTATUS* st, BYTE* book, STREAMREADER* reader) {
  *st = 0;
  if (!book || !segmentBase(book) || ql::load16(book - 2) != OT_BOOKOBJ || !reader) return fail(st, CDBSTATUS_DAMAGED), 0;
  STREAMREADER& r = *reader;
  const WORD count = STREAMREADWORD(st, &r);
  std::vector<DWORD> entered;
  std::vector<WORD> menuBars;
  DWORD last = 0;
  bool ok = !*st;
  for (WORD i = 0; ok && i < count; ++i) {
    const WORD type = STREAMREADWORD(st, &r);
    if (*st) ok = false;
    else if (type != OBJTYPE_VIEWER) ok = fail(st, CDBSTATUS_DAMAGED);
    Made made;  // what this viewer's read made, until the list holds the viewer
    const WORD h = ok ? readViewer(st, &r, book, made) : 0;
    BYTE* base = segmentBase(book);
    DWORD id = 0;
    if (h) {
      // The list gives a viewer whose idnumber another holds a new one.
      CDBSTATUS es = 0;
      id = OBJCALLMSGNEAR(&es, book, GOMSG_ADDMEMBER, OBJTYPE_VIEWER, h);
      if (!id || es) id = 0, fail(st, es ? es : CDBSTATUS_DAMAGED);
    }
    if (!id) {
      if (h) {
        // Freeing the record must free nothing its read still holds apart.
        dropParts(base + h);
        for (WORD at : {kName, kCaption, kDefaultPage}) ql::store16(base + h + at, 0);
        if (recordBytes(base + h) >= kWithIconBytes) ql::store16(base + h + kIcon, 0);
      }
      undoMade(book, made);
      ok = false;
      break;
    }
    if (const WORD bar = ql::load16(segmentBase(book) + h + kMenuBar)) menuBars.push_back(bar);
    entered.push_back(id);
    last = id;
  }
  if (ok) return last;
  takeBack(book, entered, menuBars);
  return 0;
}
