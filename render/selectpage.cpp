// The page itself on the clipboard: copying, cutting, clearing and pasting
// the contents of the page (and of its background) when the page itself is
// selected.
//
// "QL30 Page" holds the object-list transfer stream of every object of the
// page in drawing order. "QL30 Page and Background" holds a word 2, then two
// parts, each a 32-bit byte count and an object-list stream: the page's
// objects, then the background's (a part of 0 bytes when the layer copied
// is the background itself: it has none of its own). A paste of either
// replaces the contents of the page (and, for the second, of the background
// unless its part is empty): the old objects are taken out kept for undo
// (14) and the new ones read in (13), in one undo group, so that one undo
// puts the old contents back.
//
// Invariants: the clipboard comes from any program, so every part's count
// is checked against the block before a byte of it is read; a paste whose
// data does not read whole leaves the page as it was.
#include <cstring>

#include "platform/kernel.h"
#include "platform/user.h"
#include "render/gobject.h"
#include "render/select_internal.h"
#include "render/undo.h"
#include "store/transfer.h"

namespace ql::render::sel {
namespace {

constexpr char kPageFormat[] = "QL30 Page";
constexpr char kPageAndBackgroundFormat[] = "QL30 Page and Background";
constexpr WORD kParts = 2;
constexpr DWORD kPartHead = 4;

// Every object of a layer as an object-list stream; an empty layer gives a
// stream of no objects.
HGLOBAL writeLayer(CDBSTATUS* st, void* layer) {
  const std::vector<WORD> order = drawingOrder(layer);
  std::vector<WORD> list;
  list.push_back(static_cast<WORD>(order.size()));
  list.insert(list.end(), order.begin(), order.end());
  return CDBWRITEOBJECTLIST(st, layer, list.data());
}

std::vector<BYTE> bytesOf(HGLOBAL h) {
  std::vector<BYTE> out;
  const auto* p = h ? static_cast<const BYTE*>(GlobalLock(h)) : nullptr;
  if (p) out.assign(p, p + GlobalSize(h));
  if (p) GlobalUnlock(h);
  return out;
}

HGLOBAL globalOf(const std::vector<BYTE>& b) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(b.size()));
  auto* p = h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr;
  if (!p) {
    if (h) GlobalFree(h);
    return 0;
  }
  std::memcpy(p, b.data(), b.size());
  GlobalUnlock(h);
  return h;
}

// The two parts of a page-and-background block; false when it is damaged.
bool splitParts(HGLOBAL data, std::vector<BYTE>* page, std::vector<BYTE>* background) {
  const std::vector<BYTE> b = bytesOf(data);
  if (b.size() < 2 || ql::load16(b.data()) != kParts) return false;
  size_t at = 2;
  for (std::vector<BYTE>* part : {page, background}) {
    if (b.size() - at < kPartHead) return false;
    const DWORD n = ql::load32(b.data() + at);
    at += kPartHead;
    if (n > b.size() - at) return false;
    part->assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
    at += n;
  }
  return true;
}

// The layer's contents replaced by the stream's objects, recorded for undo
// inside the caller's group; false with a status when the stream does not
// read (the layer is then as it was).
bool replaceContents(CDBSTATUS* st, WORD instance, void* layer, const std::vector<BYTE>& stream) {
  HGLOBAL h = globalOf(stream);
  if (!h) return *st = CDBSTATUS_NO_MEMORY, false;
  const std::vector<WORD> old = drawingOrder(layer);
  if (!old.empty() && !undoRemoveObjects(st, instance, layer, old, UNDOOP_CLEARED)) {
    GlobalFree(h);
    return false;
  }
  const std::vector<WORD> made = readObjectsInto(st, layer, bindingOf(instance, layer), h);
  GlobalFree(h);
  if (*st) return false;
  if (!made.empty()) undoRecordAdded(st, instance, layer, made, UNDOOP_ADDED_REMOVED);
  *st = 0;
  return true;
}

}  // namespace

bool pageItselfSelected(WORD instance) { return (selectionFor(instance).flags & kPageItself) != 0; }

DWORD copyPageCommand(CDBSTATUS* st, WORD instance, void* layer, DWORD flags) {
  *st = 0;
  void* bk = backgroundOf(instance);
  void* background = bk != layer ? bk : nullptr;
  HGLOBAL page = writeLayer(st, layer);
  if (!page) return 0;
  std::vector<BYTE> both(2, 0);
  ql::store16(both.data(), kParts);
  for (void* l : {static_cast<void*>(layer), background}) {
    HGLOBAL s = l == layer ? page : (l ? writeLayer(st, l) : 0);
    const std::vector<BYTE> b = bytesOf(s);
    if (s && s != page) GlobalFree(s);
    BYTE n[kPartHead];
    ql::store32(n, static_cast<DWORD>(b.size()));
    both.insert(both.end(), n, n + kPartHead);
    both.insert(both.end(), b.begin(), b.end());
  }
  *st = 0;
  HGLOBAL combined = globalOf(both);
  const HWND owner = static_cast<HWND>(LOWORD(flags));
  if (!combined || !OpenClipboard(owner)) {
    GlobalFree(page);
    if (combined) GlobalFree(combined);
    return *st = SEL_ST_NOCLIP, 0;
  }
  EmptyClipboard();
  const bool set = SetClipboardData(SELPAGEBKGNDFORMAT(), combined) != 0;
  const bool setPage = set && SetClipboardData(SELPAGEFORMAT(), page) != 0;
  CloseClipboard();
  if (!set) GlobalFree(combined);
  if (!setPage) GlobalFree(page);
  return set && setPage ? 0 : (*st = SEL_ST_NOCLIP, 0);
}

DWORD clearPageCommand(CDBSTATUS* st, WORD instance, void* layer, WORD op) {
  *st = 0;
  const std::vector<WORD> objects = drawingOrder(layer);
  if (!objects.empty()) undoRemoveObjects(st, instance, layer, objects, op);
  return 0;
}

DWORD pastePageCommand(CDBSTATUS* st, WORD instance, void* layer, UINT format) {
  *st = 0;
  if (!OpenClipboard(0)) return *st = SEL_ST_NOCLIP, 0;
  HGLOBAL data = static_cast<HGLOBAL>(GetClipboardData(format));
  std::vector<BYTE> page, background;
  bool ok = data != 0;
  if (ok && format == SELPAGEBKGNDFORMAT()) ok = splitParts(data, &page, &background);
  else if (ok) page = bytesOf(data);
  CloseClipboard();
  if (!ok) return *st = SEL_ST_NOCLIP, 0;
  UNDOBEGINGROUP(st, instance);
  void* bk = backgroundOf(instance);
  void* bkgnd = bk != layer ? bk : nullptr;
  bool done = replaceContents(st, instance, layer, page);
  // An empty background part (a copy of the background itself) names no
  // background: the page's background stays as it is.
  if (done && format == SELPAGEBKGNDFORMAT() && bkgnd && !background.empty())
    done = replaceContents(st, instance, bkgnd, background);
  CDBSTATUS es = 0;
  UNDOENDGROUP(&es, instance);
  if (!done) {
    // What went before the failure comes back.
    const CDBSTATUS keep = *st;
    CDBSTATUS us = 0;
    CDBSENDUNDO(&us, instance, UNDO_REPLAY);
    UNDOCLEAR(instance);
    *st = keep;
    return 0;
  }
  Selection& s = selectionFor(instance);
  s.objects.clear();
  s.flags = kPageItself;
  return 1;
}

}  // namespace ql::render::sel

extern "C" {

UINT SELPAGEFORMAT(void) {
  static UINT format = 0;
  if (!format) format = RegisterClipboardFormat(ql::render::sel::kPageFormat);
  return format;
}

UINT SELPAGEBKGNDFORMAT(void) {
  static UINT format = 0;
  if (!format) format = RegisterClipboardFormat(ql::render::sel::kPageAndBackgroundFormat);
  return format;
}

}  // extern "C"
