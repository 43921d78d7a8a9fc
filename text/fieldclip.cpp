// The field clipboard (see fieldclip.h).
//
// Private stream layout (little-endian): the 4 bytes "QLTX", a version word
// (2), the stamp of the process that wrote it, the text length and the characters, the runs as runstream.h writes
// them (a run's hotword word is the 1-based number of its hotword in the
// stream, 0 for none), then the count of hotwords and each one's flag byte.
// A pasted hotword becomes a new hotword object of the receiving field over
// the runs that named it. A picture run names its resource by the book
// entry and serial number of its book, which mean something only in the process
// that wrote them: a stream of another process with pictures is refused
// (its other formats can still be pasted). Pictures also travel as CF_DIB, CF_BITMAP,
// CF_PALETTE and CF_METAFILEPICT (text/textpicclip.cpp).
#include "text/fieldclip.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/gmem.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "text/caret.h"
#include "text/edit.h"
#include "text/hotwords.h"
#include "text/layout.h"
#include "text/lines.h"
#include "text/paint.h"
#include "text/rtf.h"
#include "text/runstream.h"
#include "text/textpic.h"
#include "text/textundo.h"

namespace ql::text {
namespace {

constexpr char kMagic[4] = {'Q', 'L', 'T', 'X'};
constexpr WORD kVersion = 2;

// A number of this process, different from any other's that runs beside it.
DWORD processStamp() {
  static int anchor = 0;
  static const DWORD stamp = [] {
    const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const auto mixed = now ^ (reinterpret_cast<uintptr_t>(&anchor) * 0x9E3779B97F4A7C15ull);
    const auto folded = static_cast<DWORD>(mixed ^ (mixed >> 32));
    return folded ? folded : 1u;
  }();
  return stamp;
}

UINT privateFormat() { return RegisterClipboardFormat(kPrivateFormatName); }

HGLOBAL blockOf(const void* data, size_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(size ? size : 1));
  if (!h) return 0;
  void* p = GlobalLock(h);
  if (!p) {
    GlobalFree(h);
    return 0;
  }
  if (size) std::memcpy(p, data, size);
  GlobalUnlock(h);
  return h;
}

std::vector<uint8_t> bytesOf(HANDLE h) {
  std::vector<uint8_t> out;
  if (!h) return out;
  const DWORD size = GlobalSize(h);
  const void* p = GlobalLock(h);
  if (p && size) out.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + size);
  if (p) GlobalUnlock(h);
  return out;
}

// The hotword behind a number of the stream while the stream's hotwords are
// being re-made: runs are put without them first.
WORD noHotword(WORD, void*) { return 0; }

// Re-makes the stream's hotwords over the stretches of runs that named them.
bool makeHotwords(WORD at, WORD length, const std::vector<RunValue>& runs, const std::vector<BYTE>& flags) {
  for (size_t k = 0; k < runs.size();) {
    const WORD number = runs[k].hotword;
    size_t j = k + 1;
    while (j < runs.size() && runs[j].hotword == number) ++j;
    if (number && number <= flags.size()) {
      const WORD s = static_cast<WORD>(at + runs[k].start);
      const WORD e = j < runs.size() ? static_cast<WORD>(at + runs[j].start) : static_cast<WORD>(at + length);
      if (!FLDMAKEHOTWORD(s, static_cast<WORD>(e - s))) {
        if (current().bStatus != CDBSTATUS_HOTWORDS_FULL) return false;
        current().bStatus = 0;  // over the limit the text stays plain
      } else if (const WORD h = FLDRUNHOTWORD(FLDRUNOFPOS(s))) {
        current().lpOwnerBase[h + kHotwordFlags] = flags[number - 1];
      }
    }
    k = j;
  }
  return true;
}

// Runs a change of the current field that must be all or nothing: on
// failure the field gets back its text, runs and selection.
template <typename Change>
bool wholeOrNothing(Change change) {
  FLDCURRENT& c = current();
  const std::vector<uint8_t> before = snapshotText(true);
  const EditState kept = editState();
  if (change()) return true;
  const BYTE why = c.bStatus ? c.bStatus : CDBSTATUS_NO_MEMORY;
  restoreText(before, true);
  editState() = kept;
  FLDCARETLINEFROMPOS();
  c.bStatus = why;
  return false;
}

bool selectionEmpty() { return selStart() == selEnd(); }

bool appendBytes(void* data, const char* bytes, size_t n) {
  static_cast<std::string*>(data)->append(bytes, n);
  return true;
}

}  // namespace

std::vector<uint8_t> privateStream(WORD from, WORD to) {
  ByteWriter w;
  w.raw(kMagic, sizeof kMagic);
  w.u16(kVersion);
  w.u32(processStamp());
  const WORD n = static_cast<WORD>(to - from);
  w.u16(n);
  if (n) w.raw(textBytes() + from, n);
  std::vector<RunValue> runs = runsOf(from, to);
  std::vector<WORD> handles;
  for (RunValue& r : runs) {
    if (!r.hotword || !hotwordId(r.hotword)) {
      r.hotword = 0;
      continue;
    }
    auto it = std::find(handles.begin(), handles.end(), r.hotword);
    if (it == handles.end()) it = handles.insert(handles.end(), r.hotword);
    r.hotword = static_cast<WORD>(it - handles.begin() + 1);
  }
  w.runs(runs);
  w.u16(static_cast<WORD>(handles.size()));
  for (WORD h : handles) w.u8(hotwordFlags(h));
  return std::move(w.bytes);
}

bool pastePrivate(const uint8_t* data, size_t size) {
  FLDCURRENT& c = current();
  ByteReader r(data, size);
  char magic[4] = {};
  r.raw(magic, sizeof magic);
  const WORD version = r.u16();
  const bool ours = r.u32() == processStamp();
  const WORD n = r.u16();
  std::string text(n, '\0');
  std::vector<RunValue> runs;
  std::vector<BYTE> flags;
  bool ok = r.ok && std::memcmp(magic, kMagic, sizeof kMagic) == 0 && version == kVersion && n <= kMaxTextLength &&
            r.raw(text.data(), n) && r.runs(&runs, n);
  const WORD hotwords = ok ? r.u16() : 0;
  for (WORD i = 0; ok && i < hotwords; ++i) flags.push_back(r.u8());
  for (const RunValue& v : runs) ok = ok && v.hotword <= hotwords && (ours || !(v.flags & run::kPicture));
  if (!ok || !r.ok) {
    c.bStatus = FLDST_NOTHINGUSABLE;
    return false;
  }
  if (DWORD{c.wTextLength} - (selEnd() - selStart()) + n > kMaxTextLength) {
    c.bStatus = CDBSTATUS_FIELD_TOO_LONG;
    return false;
  }
  if (!n) return true;
  return wholeOrNothing([&] {
    EditState& e = editState();
    if (!selectionEmpty() && !FLDDELETESELECTION()) return false;
    const WORD at = e.caret;
    if (!FLDREPLACETEXT(at, 0, text.data(), n) || !putRuns(at, n, runs, noHotword) ||
        !makeHotwords(at, n, runs, flags))
      return false;
    e.caret = e.anchor = static_cast<WORD>(at + n);
    if (!relayoutAfterEdit(at, n)) return false;
    FLDCARETLINEFROMPOS();
    FLDSCROLLTOCARET(TRUE);
    return true;
  });
}

bool pasteRtf(const uint8_t* data, size_t size) {
  EditState& e = editState();
  const WORD at = selStart();
  WORD n = 0;
  if (!importRtf(std::string_view(reinterpret_cast<const char*>(data), size), at, selEnd(), &n)) return false;
  e.caret = e.anchor = static_cast<WORD>(at + n);
  // At the start the paragraph format came in too: the whole text is laid out again.
  if (!(at == 0 ? layoutToEnd() : relayoutAfterEdit(at, n))) return false;
  FLDCARETLINEFROMPOS();
  FLDSCROLLTOCARET(TRUE);
  return true;
}

}  // namespace ql::text

using namespace ql::text;

extern "C" {

BOOL FLDCOPY(CDBSTATUS* st, HWND owner) {
  FLDCURRENT& c = current();
  auto fail = [&](BYTE why) {
    c.bStatus = why;
    if (st) *st = why;
    return FALSE;
  };
  if (selectionEmpty()) return fail(CDBSTATUS_EMPTY_SELECTION);
  const WORD from = selStart(), to = selEnd();
  const std::vector<uint8_t> stream = privateStream(from, to);
  std::string rtf;
  const bool haveRtf = exportRtf(from, to, appendBytes, &rtf);
  // Richest first, as the clipboard offers them.
  const std::pair<UINT, HGLOBAL> blocks[] = {
      {privateFormat(), blockOf(stream.data(), stream.size())},
      {RegisterClipboardFormat(kRtfFormatName), haveRtf ? blockOf(rtf.data(), rtf.size()) : HGLOBAL(0)},
      {CF_TEXT, ql::platform::gmem::textBlock(std::string_view(textBytes() + from, to - from), GMEM_MOVEABLE)},
  };
  auto freeAll = [&] {
    for (const auto& b : blocks)
      if (b.second) GlobalFree(b.second);
  };
  if (!blocks[0].second || (haveRtf && !blocks[1].second) || !blocks[2].second) {
    freeAll();
    return fail(FLDST_FORMAT);
  }
  if (!OpenClipboard(owner)) {
    freeAll();
    return fail(FLDST_CLIPOPEN);
  }
  if (!EmptyClipboard()) {
    CloseClipboard();
    freeAll();
    return fail(FLDST_CLIPEMPTY);
  }
  for (const auto& b : blocks)
    if (b.second) SetClipboardData(b.first, b.second);
  putPictureFormats(from, to);
  CloseClipboard();
  return TRUE;
}

BOOL FLDCUT(CDBSTATUS* st, HWND owner) {
  if (selectionEmpty()) return TRUE;
  if (!FLDRECORDUNDO(UNDO_CUT)) return FALSE;
  FLDCLOSETYPINGUNDO();
  if (!FLDCOPY(st, owner)) {
    dropLastUndo();
    return FALSE;
  }
  return FLDDELETESELECTION();
}

BOOL FLDCLEAR(CDBSTATUS* st) {
  if (selectionEmpty()) {
    FLDKEYCOMMAND(GOMSG_KEY, 46, 0, 0);  // as the Delete key
    return TRUE;
  }
  if (!FLDRECORDUNDO(UNDO_CLEAR)) return FALSE;
  FLDCLOSETYPINGUNDO();
  if (!FLDDELETESELECTION()) {
    if (st) *st = current().bStatus;
    return FALSE;
  }
  return TRUE;
}

BOOL FLDPASTE(CDBSTATUS* st, HWND owner, UINT format) {
  FLDCURRENT& c = current();
  auto fail = [&](BYTE why) {
    c.bStatus = why;
    if (st) *st = why;
    return FALSE;
  };
  if (!OpenClipboard(owner)) return fail(FLDST_CLIPOPEN);
  const UINT priv = privateFormat(), rtfFormat = RegisterClipboardFormat(kRtfFormatName);
  if (!format) {
    for (UINT f : {priv, rtfFormat, static_cast<UINT>(CF_TEXT), static_cast<UINT>(CF_DIB),
                   static_cast<UINT>(CF_BITMAP), static_cast<UINT>(CF_METAFILEPICT)})
      if (IsClipboardFormatAvailable(f)) {
        format = f;
        break;
      }
  }
  std::vector<uint8_t> data;
  const bool picture = format == CF_DIB || format == CF_BITMAP || format == CF_METAFILEPICT;
  if (format == priv || format == rtfFormat || format == CF_TEXT) data = bytesOf(GetClipboardData(format));
  if (picture) data = clipboardPicture(format);
  CloseClipboard();
  if (data.empty()) return fail(FLDST_NOTHINGUSABLE);
  if (!FLDRECORDUNDO(UNDO_PASTE)) return fail(c.bStatus ? c.bStatus : CDBSTATUS_NO_MEMORY);
  FLDCLOSETYPINGUNDO();
  setUndoSuspended(true);
  HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
  bool ok;
  if (format == priv) {
    ok = pastePrivate(data.data(), data.size());
  } else if (format == rtfFormat) {
    ok = pasteRtf(data.data(), data.size());
  } else if (picture) {
    ok = pastePicture(data);
  } else {
    // Plain text: up to its first zero or the block's end.
    const auto zero = std::find(data.begin(), data.end(), uint8_t{0});
    const size_t n = static_cast<size_t>(zero - data.begin());
    if (DWORD{c.wTextLength} - (selEnd() - selStart()) + n > kMaxTextLength) {
      c.bStatus = CDBSTATUS_FIELD_TOO_LONG;
      ok = false;
    } else {
      ok = wholeOrNothing([&] { return FLDTYPETEXT(reinterpret_cast<const char*>(data.data()), static_cast<WORD>(n)); });
    }
  }
  SetCursor(old);
  setUndoSuspended(false);
  if (!ok) {
    dropLastUndo();
    return fail(c.bStatus ? c.bStatus : CDBSTATUS_NO_MEMORY);
  }
  FLDRUNSMERGE();
  return TRUE;
}

}  // extern "C"
