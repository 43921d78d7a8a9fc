// fuzz-libs: ql30bas
// The undo log and the selection commands against objects that change
// behind the log's back: the input is a program of steps on a shown page
// (make objects, select, move, clear, cut, paste, duplicate, group, ungroup,
// open a group, the page itself cut and pasted, a vertex recorded, a text
// step of a field, set a property, undo, discard, the frame copied and its
// settings pasted back, damaged or not), mixed with deletions,
// moves and damage to
// records that the log is not told of. An undo that no longer fits its
// objects must answer a status or do nothing, never crash or touch freed
// records.
//
// Input: steps of three bytes (the step, two operand bytes) until the end.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "book_file.h"
#include "platform/user.h"
#include "render/create.h"
#include "render/display.h"
#include "render/gobject.h"
#include "render/propids.h"
#include "render/select.h"
#include "render/select_internal.h"
#include "render/undo.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/members.h"
#include "store/pagelist.h"
#include "store/propids.h"
#include "text/field.h"
#include "text/textundo.h"

namespace {

DWORD noNotify(WORD, WORD, WORD, CDBNOTIFYPARAM*) { return 0; }

// The store starts once; each input gets its own instance showing the
// first page of a new book, closed again after it.
bool startStore() {
  static bool ok = [] {
    qlfuzz::privateFolder();
    CDBSTATUS st = 0;
    CDBINIT(&st);
    IMINSTALLDISPLAY();
    return st == 0;
  }();
  return ok;
}

struct Shown {
  CDBHANDLE client = 0;
  bool ok = false;
};

Shown& shown() {
  static Shown s;
  return s;
}

bool open() {
  CDBSTATUS st = 0;
  Shown& s = shown();
  s.client = CDBCREATEINSTANCE(&st, noNotify, 1, 0);
  s.ok = s.client && CDBFILENEW(&st, s.client, 9600, 7200) && CDBVIEWPAGE(&st, s.client, CDBNAV_FIRST, 0);
  return s.ok;
}

void close() {
  CDBSTATUS st = 0;
  Shown& s = shown();
  if (!s.client) return;
  CDBSENDUNDO(&st, s.client, UNDO_DISCARD);
  CDBVIEWNONE(&st, s.client);
  CDBFILECLOSE(&st, s.client, TRUE);
  CDBDESTROYINSTANCE(&st, s.client);
  s = Shown{};
}

void* page() { return THREADCURRENTLAYER(shown().client); }

std::vector<WORD> order() { return ql::render::sel::drawingOrder(page()); }

WORD pick(const std::vector<WORD>& v, BYTE b) { return v.empty() ? 0 : v[b % v.size()]; }

constexpr WORD kTypes[] = {8, 12, 13, 14, 11, 9, 36, 10};

void step(BYTE what, BYTE x, BYTE y) {
  const WORD client = shown().client;
  CDBSTATUS st = 0;
  void* layer = page();
  if (!layer) return;
  BYTE* base = ql::store::segmentBase(layer);
  const std::vector<WORD> objects = order();
  switch (what % 27) {
    case 0:
    case 1: {
      RECT r{static_cast<SHORT>(x * 20), static_cast<SHORT>(y * 20), static_cast<SHORT>(x * 20 + 300),
             static_cast<SHORT>(y * 20 + 200)};
      const WORD type = kTypes[(x ^ y) % std::size(kTypes)];
      const WORD off = GRAPHICCREATE(&st, layer, type, &r);
      if (off && type == 11) {
        RECT m{r.left, r.top, static_cast<SHORT>(r.left + 100), static_cast<SHORT>(r.top + 100)};
        GRAPHICCREATE(&st, base + off, 8, &m);
      }
      break;
    }
    case 2: CDBSENDSELECT(&st, client, SEL_ADD, pick(objects, x), 0); break;
    case 3: CDBSENDSELECT(&st, client, SEL_ALL, 0, 0); break;
    case 4: CDBSENDSELECT(&st, client, SEL_MOVE, 0, MAKELONG(static_cast<SHORT>(static_cast<int8_t>(x)) * 10, static_cast<SHORT>(static_cast<int8_t>(y)) * 10)); break;
    case 5: CDBSENDSELECT(&st, client, SEL_CLEAR, 0, 0); break;
    case 6: CDBSENDSELECT(&st, client, SEL_CUT, 0, 0); break;
    case 7: CDBSENDSELECT(&st, client, SEL_PASTE, 0, 0); break;
    case 8: CDBSENDSELECT(&st, client, SEL_DUPLICATE, 0, 0); break;
    case 9: CDBSENDSELECT(&st, client, SEL_GROUP, 0, 0); break;
    case 10: CDBSENDSELECT(&st, client, SEL_UNGROUP, 0, 0); break;
    case 11: CDBSENDSELECT(&st, client, SEL_ALIGN, x % 7, 0); break;
    case 12: CDBSETSELECTPROP(&st, client, GOPROP_PATTERN, x, 0); break;
    case 13:
    case 14: CDBSENDUNDO(&st, client, UNDO_REPLAY); break;
    case 15: CDBSENDUNDO(&st, client, UNDO_DISCARD); break;
    case 16:
      // Behind the log's back: an object goes.
      if (WORD off = pick(objects, x)) GRAPHICDELETE(&st, base + off);
      break;
    case 17:
      // Behind the log's back: an object moves.
      if (WORD off = pick(objects, x)) OBJMSGNEAR(&st, base + off, GOMSG_MOVE, y, -static_cast<int>(y));
      break;
    case 18:
      // Behind the log's back: a record's bounds are damaged (its id stays:
      // the member table keys on it).
      if (WORD off = pick(objects, x)) {
        ql::render::GraphicObjectView v = ql::render::GraphicObjectView::of(base + off);
        v.setWord(static_cast<WORD>(ql::render::head::kBounds + (y & 6)), static_cast<WORD>(x * 257));
      }
      break;
    case 19: CDBSENDSELECT(&st, client, SEL_OPENGROUP, (x & 1) ? pick(objects, y) : 0, 0); break;
    case 20:
      CDBSENDSELECT(&st, client, SEL_PAGE, 0, 0);
      CDBSENDSELECT(&st, client, (x & 1) ? SEL_CUT : SEL_COPY, 0, 0);
      break;
    case 21: CDBSENDSELECT(&st, client, SEL_PASTE, MAKELONG(0, (x & 1) ? SELPAGEFORMAT() : SELPAGEBKGNDFORMAT()), 0); break;
    case 22: CDBSENDSELECT(&st, client, SEL_RECORDVERTEX, x % 4, 0); break;
    case 23:
      // A text step of a field, as typing records it.
      if (WORD off = pick(objects, x); off && ql::load16(base + off - 2) == 10 && FLDSELECT(&st, base + off, TRUE)) {
        FLDRECORDUNDO(20 + y % 11);
        FLDRELEASE();
      }
      break;
    case 24:
      // The frame: selected, copied, cut, or its settings pasted back.
      CDBSENDSELECT(&st, client, SEL_ADDQUIET, 0, 0);
      CDBSENDSELECT(&st, client, x % 3 == 0 ? SEL_COPY : x % 3 == 1 ? SEL_CUT : SEL_PASTE,
                    x % 3 == 2 ? MAKELONG(0, SELWINDOWFORMAT()) : 0, 0);
      break;
    case 25:
      // The frame's settings on the clipboard damaged by another program, then pasted.
      if (OpenClipboard(0)) {
        if (HGLOBAL h = static_cast<HGLOBAL>(GetClipboardData(SELWINDOWFORMAT()))) {
          auto* p = static_cast<BYTE*>(GlobalLock(h));
          if (p && GlobalSize(h)) p[x % GlobalSize(h)] ^= y;
          if (p) GlobalUnlock(h);
        }
        CloseClipboard();
      }
      CDBSENDSELECT(&st, client, SEL_PASTE, MAKELONG(0, SELWINDOWFORMAT()), 0);
      break;
    default: CDBSENDSELECT(&st, client, static_cast<WORD>(0x1000 + x), y, 0); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!startStore() || size > 600) return 0;
  if (open())
    for (size_t i = 0; i + 3 <= size; i += 3) step(data[i], data[i + 1], data[i + 2]);
  close();
  return 0;
}
