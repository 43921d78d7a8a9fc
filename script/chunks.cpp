// Chunk expressions over the one chunk grammar of the system (store/chunk.h):
// the index values are read, the chunk located, and a new string made.
#include "script/chunks.h"

#include <cstdlib>
#include <string>

#include "store/chunk.h"
#include "values/typecode.h"

namespace ql::script {

namespace {

constexpr WORD ERR_LIMITS = 56;         // class 2: a number out of the command's limits
constexpr DWORD kMaxText = 65500;       // the longest text a chunk operation makes
constexpr LONG kLast = -1, kAny = -2, kMiddle = -3;

WORD storeKind(BYTE kind) {
  switch (kind) {
    case CHUNKK_CHAR: return CHUNK_CHAR;
    case CHUNKK_WORD: return CHUNK_WORD;
    case CHUNKK_LINE: return CHUNK_LINE;
    default: return CHUNK_ITEM;
  }
}

bool fail(PLCONTEXT* ctx, WORD code, VALUE v = VALUE_EMPTY) {
  CDBSETPLERR(ctx, 2, code, v);
  if (!ctx->err.wClass) ctx->err.wClass = 2;
  return false;
}

bool textOf(PLCONTEXT* ctx, VALUE v, std::string* out) {
  out->clear();
  if (v == VALUE_EMPTY) return true;
  const char* p = nullptr;
  DWORD n = 0;
  if (ql::value::stringView(ctx, v, &p, &n)) {
    out->assign(p ? p : "", n);
    return true;
  }
  VALUE t = 0;
  if (!VALUETOSTRING(ctx, &t, v)) return false;
  bool ok = ql::value::stringView(ctx, t, &p, &n);
  if (ok) out->assign(p ? p : "", n);
  if (t != v && VALUEISHEAPWORD(t)) VALUEFREE(ctx, t);
  return ok;
}

// The number of chunks of the text.
unsigned countOf(WORD kind, const std::string& t) {
  CHUNKPOS pos{};
  CDBCHUNKLAST(kind, t.data(), static_cast<WORD>(t.size()), &pos);
  return pos.nFound;
}

// An index value: a whole number from 1, or one of the ordinals.
bool indexOf(PLCONTEXT* ctx, VALUE v, WORD kind, const std::string& t, LONG* out) {
  constexpr WORD kLongCode = 37;
  BYTE native[VALUE_NATIVE_MAX] = {};
  if (!VALUECONVERTTOC(ctx, kLongCode, native, v)) return false;
  LONG n = static_cast<LONG>(native[0] | (native[1] << 8) | (native[2] << 16) | (DWORD{native[3]} << 24));
  unsigned count = countOf(kind, t);
  switch (n) {
    case kLast: *out = count ? static_cast<LONG>(count) : 1; return true;
    case kMiddle: *out = count ? static_cast<LONG>((count + 1) / 2) : 1; return true;
    case kAny: *out = count ? static_cast<LONG>(1 + std::rand() % count) : 1; return true;
    default: break;
  }
  if (n < 1 || n > 65535) return fail(ctx, ERR_LIMITS, v);
  *out = n;
  return true;
}

// Locates the chunk: its start and length in the text, and the separators
// missing before it.
bool locate(PLCONTEXT* ctx, BYTE kind, const std::string& t, VALUE from, VALUE to, CHUNKPOS* pos) {
  if (t.size() > kMaxText) return fail(ctx, ERR_LIMITS);
  WORD k = storeKind(kind);
  LONG a = 0, b = 0;
  if (!indexOf(ctx, from, k, t, &a)) return false;
  b = a;
  if (to != VALUE_EMPTY && !indexOf(ctx, to, k, t, &b)) return false;
  if (b < a) b = a;
  *pos = {};
  CDBCHUNKFIND(k, static_cast<WORD>(a), static_cast<WORD>(b - a), t.data(), static_cast<WORD>(t.size()), pos);
  return true;
}

bool makeString(PLCONTEXT* ctx, const std::string& s, VALUE* out) {
  if (s.size() > kMaxText) return fail(ctx, ERR_LIMITS);
  if (s.empty()) {
    *out = VALUE_EMPTY;
    return true;
  }
  return VALUENEWSTRING(ctx, out, s.data(), static_cast<DWORD>(s.size())) != FALSE;
}

}  // namespace

bool chunkGet(PLCONTEXT* ctx, BYTE kind, VALUE text, VALUE from, VALUE to, VALUE* out) {
  std::string t;
  if (!textOf(ctx, text, &t)) return false;
  CHUNKPOS pos{};
  if (!locate(ctx, kind, t, from, to, &pos)) return false;
  if (pos.nFound == 0) return makeString(ctx, {}, out);
  return makeString(ctx, t.substr(pos.oStart, pos.cbLength), out);
}

bool chunkPut(PLCONTEXT* ctx, BYTE kind, VALUE text, VALUE from, VALUE to, VALUE piece, WORD mode, VALUE* out) {
  std::string t, p;
  if (!textOf(ctx, text, &t) || !textOf(ctx, piece, &p)) return false;
  CHUNKPOS pos{};
  if (!locate(ctx, kind, t, from, to, &pos)) return false;
  std::string sep = kind == CHUNKK_ITEM ? "," : kind == CHUNKK_LINE ? "\r\n" : kind == CHUNKK_WORD ? " " : "";
  // The text is cut at [cutFrom, cutTo): the piece (after any separators it
  // needs) goes in between.
  size_t cutFrom = pos.oStart, cutTo = pos.oStart;
  std::string fill;
  if (pos.nFound == 0) {
    // Past the end: items and lines are created, words and characters go at the end.
    for (WORD i = 0; i < pos.nMissing; ++i) fill += sep;
    if (kind == CHUNKK_WORD && !t.empty() && pos.oStart == t.size()) fill.assign(1, ' ');
  } else if (mode == CHUNKPUT_AFTER) {
    cutFrom = cutTo = pos.oStart + pos.cbLength;
  } else if (mode != CHUNKPUT_BEFORE) {
    cutTo = pos.oStart + pos.cbLength;
  }
  std::string r;
  r.reserve(t.size() + fill.size() + p.size());
  r.append(t, 0, cutFrom);
  r.append(fill);
  r.append(p);
  r.append(t, cutTo, std::string::npos);
  return makeString(ctx, r, out);
}

bool chunkDelete(PLCONTEXT* ctx, BYTE kind, VALUE text, VALUE from, VALUE to, VALUE* out) {
  std::string t;
  if (!textOf(ctx, text, &t)) return false;
  CHUNKPOS pos{};
  if (!locate(ctx, kind, t, from, to, &pos)) return false;
  if (pos.nFound == 0) return makeString(ctx, t, out);
  DWORD cut = CDBCHUNKREMOVE(storeKind(kind), t.data(), static_cast<WORD>(t.size()), pos.oStart, pos.cbLength);
  size_t a = LOWORD(cut), b = size_t{LOWORD(cut)} + HIWORD(cut);
  return makeString(ctx, t.substr(0, a) + t.substr(b), out);
}

bool chunkCount(PLCONTEXT* ctx, BYTE kind, VALUE text, LONG* out) {
  std::string t;
  if (!textOf(ctx, text, &t)) return false;
  if (t.size() > kMaxText) return fail(ctx, ERR_LIMITS);
  *out = static_cast<LONG>(countOf(storeKind(kind), t));
  return true;
}

bool chunkSpan(PLCONTEXT* ctx, BYTE kind, VALUE text, VALUE from, VALUE to, LONG* first, LONG* last) {
  std::string t;
  if (!textOf(ctx, text, &t)) return false;
  CHUNKPOS pos{};
  if (!locate(ctx, kind, t, from, to, &pos)) return false;
  *first = *last = 0;
  if (pos.nFound == 0) return true;
  *first = static_cast<LONG>(pos.oStart) + 1;
  *last = static_cast<LONG>(pos.oStart + pos.cbLength);
  return true;
}

}  // namespace ql::script
