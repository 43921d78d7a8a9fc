// The window's frame as a selection (selection kind 38): its settings on the
// clipboard as "QL30 Window", and a paste of that format setting them on the
// frame (the book's main viewer) in one undo group.
//
// The format's data (little-endian): a version word (1), a count word, then
// per setting its property word, a kind byte (1 a 32-bit number, 2 a text:
// a length word and the characters, no zero). The settings carried are the
// viewer's number and text values that mean the same in any book: not its
// name, idnumber, icon or menu bar (resources of its own book).
//
// Invariants: the data is outside input (any program may put it on the
// clipboard): it is read whole and checked before anything is set; a block
// that does not read whole, or names a setting not carried, sets nothing.
#include <cstring>
#include <string>
#include <vector>

#include "platform/user.h"
#include "render/propids.h"
#include "render/select_internal.h"
#include "render/undo.h"
#include "render/undo_internal.h"
#include "render/viewer_class.h"
#include "store/propids.h"

namespace ql::render::sel {
namespace {

constexpr char kWindowFormat[] = "QL30 Window";
constexpr WORD kVersion = 1;
constexpr BYTE kNumber = 1, kText = 2;
constexpr WORD kMaxText = 4096;
// The frame's settings that travel: its caption, default page, border and
// window styles, sizes, places, states, colours and bars.
constexpr WORD kCarried[] = {
    GOPROP_BORDERSTYLE,     GOPROP_CAPTION,          GOPROP_DEFAULTPAGE,  GOPROP_TILE,
    GOPROP_AUTOSHOW,        GOPROP_HIDEONDEACTIVATE, GOPROP_MAXIMUMSIZE,  GOPROP_MINIMUMSIZE,
    GOPROP_STYLE,           GOPROP_DEFAULTTYPE,      GOPROP_MATCOLOR,     GOPROP_DEFAULTCLIENTSIZE,
    GOPROP_SIZEMODE,        GOPROP_REVERTFOCUS,      GOPROP_ALWAYSONTOP,  GOPROP_ALWAYSREADER,
    GOPROP_CENTERCLIENT,    GOPROP_DEFAULTPOSITION,  GOPROP_POSITIONMODE, GOPROP_DEFAULTSTATE,
    GOPROP_AUTOSIZE,        GOPROP_USEWINDOWSCOLORS, GOPROP_AUTOCLOSE,    GOPROP_IMAGEBUFFERS,
    GOPROP_AUTHORSTATUSBAR, GOPROP_READERSTATUSBAR,  GOPROP_CAPTIONBAR};

bool carried(WORD id) {
  for (WORD c : kCarried)
    if (c == id) return true;
  return false;
}

struct Setting {
  WORD id = 0;
  BYTE kind = 0;
  DWORD number = 0;
  std::string text;
};

void* frameOf(WORD instance) { return undolog::targetObject(instance, UNDO_TARGET_FRAME); }

std::vector<BYTE> writeSettings(CDBSTATUS* st, void* frame) {
  std::vector<BYTE> out(4, 0);
  ql::store16(out.data(), kVersion);
  WORD count = 0;
  for (WORD id : kCarried) {
    const ViewerValue kind = viewerPropertyKind(id);
    const size_t at = out.size();
    if (kind == ViewerValue::Text) {
      std::string text(kMaxText + 1, '\0');
      undolog::getValue(st, frame, id, reinterpret_cast<OBJARG>(text.data()), static_cast<OBJARG>(text.size()));
      if (*st) return {};
      text.resize(strnlen(text.c_str(), kMaxText));
      out.resize(at + 5 + text.size());
      out[at + 2] = kText;
      ql::store16(out.data() + at + 3, static_cast<WORD>(text.size()));
      std::memcpy(out.data() + at + 5, text.data(), text.size());
    } else if (kind == ViewerValue::Number) {
      const DWORD v = undolog::getValue(st, frame, id);
      if (*st) return {};
      out.resize(at + 7);
      out[at + 2] = kNumber;
      ql::store32(out.data() + at + 3, v);
    } else {
      continue;
    }
    ql::store16(out.data() + at, id);
    ++count;
  }
  ql::store16(out.data() + 2, count);
  return out;
}

// The settings of a block; false when it does not read whole.
bool readSettings(const BYTE* p, size_t n, std::vector<Setting>* out) {
  if (n < 4 || ql::load16(p) != kVersion) return false;
  const WORD count = ql::load16(p + 2);
  size_t at = 4;
  for (WORD i = 0; i < count; ++i) {
    if (n - at < 3) return false;
    Setting s;
    s.id = ql::load16(p + at);
    s.kind = p[at + 2];
    at += 3;
    const ViewerValue kind = viewerPropertyKind(s.id);
    if (!carried(s.id)) return false;
    if (s.kind == kNumber && kind == ViewerValue::Number && n - at >= 4) {
      s.number = ql::load32(p + at);
      at += 4;
    } else if (s.kind == kText && kind == ViewerValue::Text && n - at >= 2) {
      const WORD length = ql::load16(p + at);
      at += 2;
      if (length > kMaxText || n - at < length) return false;
      s.text.assign(reinterpret_cast<const char*>(p + at), length);
      if (s.text.find('\0') != std::string::npos) return false;
      at += length;
    } else {
      return false;
    }
    out->push_back(std::move(s));
  }
  return at == n;
}

}  // namespace

bool frameSelected(WORD instance) { return (selectionFor(instance).flags & kFrame) != 0; }

void selectFrame(WORD instance) {
  Selection& s = selectionFor(instance);
  s.objects.clear();
  s.openGroup = 0;
  s.flags = kFrame;
}

DWORD copyFrameCommand(CDBSTATUS* st, WORD instance, DWORD flags) {
  void* frame = frameOf(instance);
  if (!frame) return *st = SEL_ST_NONE, 0;
  const std::vector<BYTE> block = writeSettings(st, frame);
  if (block.empty()) return *st = *st ? *st : BYTE{SEL_ST_NOCLIP}, 0;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(block.size()));
  auto* p = h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr;
  if (!p) {
    if (h) GlobalFree(h);
    return *st = SEL_ST_NOCLIP, 0;
  }
  std::memcpy(p, block.data(), block.size());
  GlobalUnlock(h);
  putOnClipboard(st, flags, SELWINDOWFORMAT(), h);
  return 0;
}

DWORD pasteFrameCommand(CDBSTATUS* st, WORD instance) {
  void* frame = frameOf(instance);
  if (!frame) return *st = SEL_ST_NOVIEW, 0;
  if (!OpenClipboard(0)) return *st = SEL_ST_NOCLIP, 0;
  HGLOBAL data = static_cast<HGLOBAL>(GetClipboardData(SELWINDOWFORMAT()));
  std::vector<Setting> settings;
  bool ok = false;
  if (data) {
    const auto* p = static_cast<const BYTE*>(GlobalLock(data));
    ok = p && readSettings(p, GlobalSize(data), &settings);
    if (p) GlobalUnlock(data);
  }
  CloseClipboard();
  if (!ok) return *st = SEL_ST_NOCLIP, 0;
  UNDOBEGINGROUP(st, instance);
  CDBSTATUS failed = 0;
  for (const Setting& s : settings) {
    CDBSTATUS ls = 0;
    const OBJARG a = s.kind == kText ? reinterpret_cast<OBJARG>(s.text.c_str()) : static_cast<OBJARG>(s.number);
    UNDOLOGMESSAGE(&ls, instance, frame, UNDO_TARGET_FRAME, s.id, a, 0);
    undolog::setValue(&ls, frame, s.id, a, 0);
    if (ls && !failed) failed = ls;
  }
  CDBSTATUS es = 0;
  UNDOENDGROUP(&es, instance);
  *st = failed;
  return failed ? 0 : 1;
}

}  // namespace ql::render::sel

extern "C" {

UINT SELWINDOWFORMAT(void) {
  static UINT format = 0;
  if (!format) format = RegisterClipboardFormat(ql::render::sel::kWindowFormat);
  return format;
}

}  // extern "C"
