// The book object's properties and the messages that do not go through its
// page and background lists: counters, next idnumbers, and what it forwards
// to its data object and main viewer.
#include <cstring>

#include "platform/kernel.h"
#include "store/booklist.h"
#include "store/bookobj_internal.h"
#include "store/client.h"
#include "store/msgids.h"
#include "store/pagelist.h"
#include "store/propids.h"
#include "store/script.h"

namespace ql::store {

namespace {

constexpr WORD kColoursBytes = 256;
// The kind notification 55 names when the book's palette changes.
constexpr WORD kPaletteKind = 14;
DWORD g_windowCount = 0;
CDBBOOKVISITPROC g_visit = nullptr;

BOOL visitAdapter(OBJARG member, OBJARG words) {
  if (g_visit && member)
    g_visit(reinterpret_cast<BYTE*>(member) + 6, LOWORD(static_cast<DWORD>(words)), HIWORD(static_cast<DWORD>(words)));
  return TRUE;
}

HOBJFILE fileOf(const void* p) {
  CDBSTATUS s = 0;
  return OBJGETFILE(&s, p);
}
BYTE* baseOf(const void* p) {
  CDBSTATUS s = 0;
  return const_cast<BYTE*>(static_cast<const BYTE*>(p)) - LOWORD(OBJOPTOOH(&s, p));
}
void changed(BYTE* book) { OBJTOUCH(book); }

DWORD sendTo(CDBSTATUS* st, BYTE* book, OBJID id, WORD mode, WORD number, OBJARG a, OBJARG b) {
  if (!id) {
    *st = CDBSTATUS_GONE;
    return 0;
  }
  WORD saved = sendMode();
  setSendMode(mode);
  DWORD r = OBJMSGID(st, fileOf(book), id, number, a, b);
  setSendMode(saved);
  return r;
}
OBJID viewerOf(const BYTE* book) { return ql::load32(book + BOOK_VIEWER); }
OBJID dataObjectOf(const BYTE* book) { return ql::load32(book + BOOK_DATAOBJECT); }

void markRebind(BYTE* book, bool retake) {
  if (CDBBOOKENTRY* e = bookEntryOf(CDBFINDBOOKBYFILE(fileOf(book)))) e->fRebind = 1;
  if (retake && bookObjectServices().rebindLayers) bookObjectServices().rebindLayers(book);
}

// A zero-terminated near text of the book; null when the offset names none.
const char* nearText(const BYTE* book, WORD off) {
  const BYTE* p = nearObject(book, off, 1);
  if (!p) return nullptr;
  return std::memchr(p, 0, objectRoom(p)) ? reinterpret_cast<const char*>(p) : nullptr;
}

WORD textSlot(WORD selector) { return selector >= 1 && selector <= 3 ? static_cast<WORD>(2 * (selector - 1)) : 0xFFFF; }

bool writeRect(CDBSTATUS* st, const BYTE* book, OBJARG out) {
  if (!out) {
    *st = CDBSTATUS_BAD_VALUE;
    return false;
  }
  auto* r = reinterpret_cast<BYTE*>(out);
  ql::store16(r, 0);
  ql::store16(r + 2, 0);
  ql::store16(r + 4, ql::load16(book + BOOK_WIDTH));
  ql::store16(r + 6, ql::load16(book + BOOK_HEIGHT));
  return true;
}

void setBits(BYTE* book, WORD at, BYTE mask, BYTE shift, DWORD value) {
  book[at] = static_cast<BYTE>((book[at] & ~mask) | ((value << shift) & mask));
}

}  // namespace

}  // namespace ql::store

extern "C" BOOL ENUMWINSOFBOOK(OBJARG, OBJARG) {
  ++ql::store::g_windowCount;
  return TRUE;
}

namespace ql::store {

DWORD bookMessageMore(CDBSTATUS* st, BYTE* book, WORD number, OBJARG a, OBJARG b) {
  if (number == GOMSG_DESTROY) return 0;  // its near objects go with its segment
  if (objectRoom(book) < BOOK_RECORD_SIZE) {
    *st = CDBSTATUS_DAMAGED;
    return 0;
  }
  switch (number) {
    case GOMSG_NEXTCOUNTER: {
      DWORD n = ql::load32(book + BOOK_COUNTER) + 1;
      ql::store32(book + BOOK_COUNTER, n);
      if (!a) changed(book);
      return n;
    }
    case GOMSG_SETNEXTID:
      ql::store32(book + (a ? BOOK_NEXTPAGENO : BOOK_NEXTBKGNDNO), static_cast<DWORD>(b));
      changed(book);
      return 1;
    case GOMSG_ADDMEMBER: {
      DWORD r = sendTo(st, book, dataObjectOf(book), OBJMODE_MESSAGE, GOMSG_ADDENTRY, a, b);
      if (!*st && static_cast<int32_t>(r) >= 0) changed(book);
      return r;
    }
    case GOMSG_FINDOBJECT:
      return sendTo(st, book, dataObjectOf(book), OBJMODE_MESSAGE, GOMSG_FINDOBJECT, a, b);
    case GOMSG_VIEWERICON:
      return sendTo(st, book, viewerOf(book), OBJMODE_MESSAGE, GOMSG_VIEWERICON, a, b);
    case GOMSG_INSERTREADPAGE:
      return insertReadPage(st, book, reinterpret_cast<CDBPASTEPAGE*>(a), static_cast<HGLOBAL>(b));
    case GOMSG_MERGEBOOK:
      return mergeBookInto(st, book, reinterpret_cast<BYTE*>(a));
    case GOMSG_VISITMEMBERS: {
      g_visit = reinterpret_cast<CDBBOOKVISITPROC>(a);
      if (g_visit)
        sendTo(st, book, dataObjectOf(book), OBJMODE_MESSAGE, GOMSG_VISIT, reinterpret_cast<OBJARG>(&visitAdapter), 0);
      g_visit = nullptr;
      return 0;
    }
    default:
      return 0;
  }
}

DWORD bookGetMore(CDBSTATUS* st, BYTE* book, WORD number, OBJARG a, OBJARG b) {
  const BYTE f1 = book[BOOK_FLAGS1], f2 = book[BOOK_FLAGS2];
  switch (number) {
    case GOPROP_BOUNDS:
    case GOPROP_VERTICES:
      return writeRect(st, book, a) ? 1 : 0;
    case GOPROP_CAPTION:
    case GOPROP_ICON:
    case GOPROP_VIEWERCAPTION:
      return sendTo(st, book, viewerOf(book), OBJMODE_GET, number, a, b);
    case GOPROP_CAPTIONSHOWN:
      return (f1 >> 2) & 1;
    case GOPROP_CUSTOMCOLORS: {
      const BYTE* c = nearObject(book, ql::load16(book + BOOK_COLOURS), kColoursBytes);
      if (!c) {
        *st = CDBSTATUS_DAMAGED;
        return 0;
      }
      if (!a || static_cast<DWORD>(b) < kColoursBytes) {
        *st = CDBSTATUS_BUFFER_TOO_SMALL;
        return 0;
      }
      std::memcpy(reinterpret_cast<void*>(a), c, kColoursBytes);
      return kColoursBytes;
    }
    case GOPROP_SCRIPT: {
      WORD w = 0;
      BYTE k = 0;
      scriptSlotOf(book, &w, &k);
      auto* copy = reinterpret_cast<CDBSCRIPTCOPY*>(a);
      if (!copy) {
        *st = CDBSTATUS_BAD_VALUE;
        return 0;
      }
      return CDBGETOBJECTSCRIPT(st, fileOf(book), book, w, k, copy, b != 0) ? 1 : 0;
    }
    case GOPROP_USERPROPERTIES:
      return ql::load16(book + BOOK_USERPROPS);
    case GOPROP_BOOKTEXT: {
      WORD slot = textSlot(LOWORD(static_cast<DWORD>(a)));
      if (slot == 0xFFFF) {
        *st = CDBSTATUS_BAD_VALUE;
        return 0;
      }
      const char* t = nearText(book, ql::load16(book + slot));
      return CDBTEXTTOBUFFER(st, t ? t : "", reinterpret_cast<LPSTR>(b), HIWORD(static_cast<DWORD>(a)));
    }
    case GOPROP_HOTWORDSTYLE:
      return f2 & 7;
    case GOPROP_HOTWORDCOLOR:
      return ql::load16(book + BOOK_HOTWORDCOLOUR);
    case GOPROP_SAVEONCLOSE:
      return (f1 >> 4) & 3;
    case GOPROP_DATAOBJECTKEY:
      return ql::load32(book + BOOK_DATAOBJECTKEY);
    case GOPROP_PALETTE:
      return ql::load16(book + BOOK_PALETTE);
    case GOPROP_DATABLOCK1:
    case GOPROP_DATABLOCK2:
    case GOPROP_DATABLOCK3: {
      WORD off = ql::load16(book + BOOK_DATABLOCK1 + 2 * (number - GOPROP_DATABLOCK1));
      if (!off) return 0;
      const BYTE* p = nearObject(book, off, 2);
      WORD n = p ? ql::load16(p) : 0;
      if (!p || DWORD{2} + n > objectRoom(p)) {
        *st = CDBSTATUS_DAMAGED;
        return 0;
      }
      if (!n) return 0;
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
      void* d = h ? GlobalLock(h) : nullptr;
      if (!d) {
        if (h) GlobalFree(h);
        *st = CDBSTATUS_NO_MEMORY;
        return 0;
      }
      std::memcpy(d, p + 2, n);
      GlobalUnlock(h);
      return MAKELONG(n, h);
    }
    case GOPROP_SOLIDCOLORSENABLED:
      return (f1 >> 6) & 3;
    case GOPROP_KEEPMENUBAR:
      return (f2 >> 3) & 1;
    case GOPROP_WINDOWCOUNT: {
      g_windowCount = 0;
      if (dataObjectOf(book)) {
        CDBSTATUS ws = 0;
        sendTo(&ws, book, dataObjectOf(book), OBJMODE_MESSAGE, GOMSG_VISIT, reinterpret_cast<OBJARG>(&ENUMWINSOFBOOK),
               0);
      }
      return g_windowCount;
    }
    case GOPROP_WORDWRAPUNITS:
      return MAKELONG(ql::load16(book + BOOK_WRAPUNITS), ql::load16(book + BOOK_WRAPUNITS + 2));
    default:
      *st = CDBSTATUS_NOT_APPLICABLE;
      return 0;
  }
}

DWORD bookSetMore(CDBSTATUS* st, BYTE* book, WORD number, OBJARG a, OBJARG b) {
  const auto v = static_cast<DWORD>(a);
  switch (number) {
    case GOPROP_CAPTION:
    case GOPROP_ICON: {
      DWORD r = sendTo(st, book, viewerOf(book), OBJMODE_SET, number, a, b);
      if (*st) return 0;
      if (number == GOPROP_CAPTION && (book[BOOK_FLAGS1] & 4)) CDBNOTIFYCURBOOK(52, 0, 1, 1);
      CDBNOTIFYCURBOOK(40, 0, 0, 0);
      return r;
    }
    case GOPROP_CAPTIONSHOWN:
      setBits(book, BOOK_FLAGS1, 0x04, 2, v ? 1 : 0);
      changed(book);
      CDBNOTIFYCURBOOK(52, 0, 0, v ? 1 : 0);
      break;
    case GOPROP_CUSTOMCOLORS: {
      BYTE* c = nearObject(book, ql::load16(book + BOOK_COLOURS), kColoursBytes);
      if (!c) {
        *st = CDBSTATUS_DAMAGED;
        return 0;
      }
      if (!a) {
        *st = CDBSTATUS_BAD_VALUE;
        return 0;
      }
      const auto* from = reinterpret_cast<const BYTE*>(a);
      for (WORD i = 0; i < kColoursBytes / 4; ++i) ql::store32(c + 4 * i, ql::load32(from + 4 * i) & 0x00FFFFFFu);
      OBJTOUCH(c);
      markRebind(book, (book[BOOK_FLAGS1] >> 6) != 0);
      CDBNOTIFYCURBOOK(65, 0, 0, 0);
      break;
    }
    case GOPROP_SCRIPT:
      if (!setObjectScript(st, book, reinterpret_cast<const CDBSCRIPTCOPY*>(a))) return 0;
      break;
    case GOPROP_BOOKTEXT: {
      WORD slot = textSlot(LOWORD(v));
      if (slot == 0xFFFF) {
        *st = CDBSTATUS_BAD_VALUE;
        return 0;
      }
      WORD old = ql::load16(book + slot);
      if (old && !nearObject(book, old, 1)) old = 0;
      WORD to = OBJNEWTEXT(st, book, old, reinterpret_cast<LPCSTR>(b));
      if (*st) return 0;
      ql::store16(book + slot, to);
      changed(book);
      break;
    }
    case GOPROP_HOTWORDSTYLE:
      setBits(book, BOOK_FLAGS2, 0x07, 0, v);
      changed(book);
      break;
    case GOPROP_HOTWORDCOLOR:
      ql::store16(book + BOOK_HOTWORDCOLOUR, LOWORD(v));
      changed(book);
      break;
    case GOPROP_SAVEONCLOSE:
      setBits(book, BOOK_FLAGS1, 0x30, 4, v);
      changed(book);
      break;
    case GOPROP_PALETTE:
      ql::store16(book + BOOK_PALETTE, LOWORD(v));
      changed(book);
      markRebind(book, true);
      CDBNOTIFYCURBOOK(55, 0, kPaletteKind, LOWORD(v));
      break;
    case GOPROP_DATABLOCK1:
    case GOPROP_DATABLOCK2:
    case GOPROP_DATABLOCK3: {
      WORD at = static_cast<WORD>(BOOK_DATABLOCK1 + 2 * (number - GOPROP_DATABLOCK1));
      auto n = static_cast<DWORD>(b);
      if (n > 65000 || (n && !a)) {
        *st = CDBSTATUS_BAD_VALUE;
        return 0;
      }
      WORD to = 0;
      if (n) {
        auto* p = static_cast<BYTE*>(OBJNEWNEAR(st, book, MAKELONG(static_cast<WORD>(n + 4), 0)));
        if (!p) return 0;
        ql::store16(p, static_cast<WORD>(n));
        std::memcpy(p + 2, reinterpret_cast<const void*>(a), n);
        to = static_cast<WORD>(p - baseOf(book));
      }
      WORD old = ql::load16(book + at);
      CDBSTATUS fs = 0;
      if (old && nearObject(book, old, 2)) OBJFREENEAR(&fs, book, old);
      ql::store16(book + at, to);
      changed(book);
      break;
    }
    case GOPROP_SOLIDCOLORSENABLED:
      setBits(book, BOOK_FLAGS1, 0xC0, 6, v);
      changed(book);
      markRebind(book, false);
      CDBNOTIFYCURBOOK(69, 0, 0, v & 3);
      break;
    case GOPROP_KEEPMENUBAR:
      setBits(book, BOOK_FLAGS2, 0x08, 3, v ? 1 : 0);
      changed(book);
      break;
    case GOPROP_WORDWRAPUNITS:
      ql::store16(book + BOOK_WRAPUNITS, LOWORD(v));
      ql::store16(book + BOOK_WRAPUNITS + 2, HIWORD(v));
      changed(book);
      break;
    default:
      *st = CDBSTATUS_NOT_APPLICABLE;
      return 0;
  }
  CDBNOTIFYCURBOOK(40, 0, 0, 0);
  return 1;
}

}  // namespace ql::store
