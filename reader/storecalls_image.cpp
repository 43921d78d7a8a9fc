// The reader's wrappers of the image store and of objects made from points:
// background is stored while the reader keeps its messages flowing, so that
// the user can stop a long store; a stopped store is no failure.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/user.h"
#include "ql30utl/strmgr.h"
#include "reader/shell.h"
#include "reader/storecalls_internal.h"
#include "render/imagestore.h"
#include "render/newobject.h"
#include "values/objtext.h"

namespace {

constexpr CDBSTATUS kStatusStopped = 78;

// The caller's record: whether the user asked to stop.
struct StoreProgress {
  bool stop = false;
};

// Lets waiting messages through while the picture is compressed.
BOOL keepMessagesFlowing(void* record, DWORD, DWORD) {
  MSG msg{};
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<StoreProgress*>(record)->stop ? FALSE : TRUE;
}

}  // namespace

extern "C" WORD VLCDBIMAGESTORE(CDBSTATUS* st, CDBHANDLE client, BOOL background, BOOL quiet) {
  using namespace ql::reader::calls;
  StoreProgress progress;
  return withRetry(st, KIND_CLIENT, [&]() -> WORD {
    const WORD r = CDBIMAGESTORE(st, client, background ? 1 : 0, quiet ? 0 : 1, keepMessagesFlowing, &progress);
    if (*st == kStatusStopped) *st = 0;
    return r;
  });
}

namespace ql::reader {
namespace {

constexpr WORD kPropStoredImages = 0x4029;
constexpr WORD kTextListNumbers = 5724, kTextListWords = 5725;
constexpr size_t kDescription = 36;
// Offsets in one description.
constexpr size_t kPpiX = 0, kPpiY = 2, kPlanes = 4, kBits = 6, kCompressed = 16;

}  // namespace

bool storedImagesText(DWORD value, WORD format, std::string* out) {
  out->clear();
  HGLOBAL block = 0;
  DWORD count = 0;
  if (!VLCDBGETVALUE(&count, value, kPropStoredImages, reinterpret_cast<OBJARG>(&block), 0)) return false;
  if (!count) {
    if (block) GlobalFree(block);
    return true;
  }
  char pattern[64] = {};
  const auto* p = block ? static_cast<const BYTE*>(GlobalLock(block)) : nullptr;
  const bool loaded = LOADRESSTR(static_cast<SHORT>(format ? kTextListWords : kTextListNumbers), pattern, sizeof pattern);
  if (!p || !loaded) {
    if (p) GlobalUnlock(block);
    if (block) GlobalFree(block);
    return false;
  }
  const size_t n = std::min<size_t>(count, GlobalSize(block) / kDescription);
  for (size_t i = 0; i < n; ++i) {
    const BYTE* d = p + i * kDescription;
    char line[128];
    std::snprintf(line, sizeof line, pattern, ql::load16(d + kBits), ql::load16(d + kPlanes), ql::load16(d + kPpiX),
                  ql::load16(d + kPpiY), static_cast<unsigned>((ql::load32(d + kCompressed) + 1023) / 1024));
    *out += line;
    *out += "\r\n";
  }
  GlobalUnlock(block);
  GlobalFree(block);
  return true;
}

}  // namespace ql::reader

extern "C" BOOL VLCDBGETLISTTEXT(VALUE value, VALUE* out, WORD format) {
  ql::reader::Shell& s = ql::reader::shell();
  *out = VALUE_EMPTY;
  std::string text;
  if (!ql::reader::storedImagesText(value, format, &text)) return FALSE;
  if (text.empty()) return TRUE;
  VALUE v = VALUE_EMPTY;
  if (!VALUENEWSTRING(&s.ctx, &v, text.data(), static_cast<UINT>(text.size()))) return FALSE;
  *out = v;
  return TRUE;
}

// A new object from points for the reader's current store client; its value
// in *out. Called once (a busy store is not retried): a wrong count of
// points is 2/8043, an object too small 2/8175, another status a class 2
// error of that number.
extern "C" BOOL VLCDBNEWOBJECT(VALUE* out, WORD type, WORD count, const POINT* points, const void* args) {
  ql::reader::Shell& s = ql::reader::shell();
  *out = VALUE_EMPTY;
  CDBSTATUS st = 0;
  const DWORD ref = CDBNEWOBJECT(&st, static_cast<WORD>(s.hInstStore), type, count, points, args);
  if (!st && ref != CDBREF_NULL) {
    VALUE v = VALUE_EMPTY;
    const bool made = VALUEFROMCDBVALUE(&s.ctx, &v, ref) != 0;
    CDBDEREFVALUE(ref);
    if (made) *out = v;
    return made ? TRUE : FALSE;
  }
  if (ref != CDBREF_NULL) CDBDEREFVALUE(ref);
  constexpr CDBSTATUS kWrongCount = 56, kTooSmall = 111;
  constexpr WORD kErrVertices = 8043, kErrTooSmall = 8175;
  const WORD code = st == kWrongCount ? kErrVertices : st == kTooSmall ? kErrTooSmall : WORD{st ? st : CDBSTATUS{66}};
  CDBSETPLERR(&s.ctx, 2, code, 0);
  if (!s.ctx.err.wClass) s.ctx.err.wClass = 2;
  return FALSE;
}
