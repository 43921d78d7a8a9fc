// Floating-point errors of the shell's numeric work as script errors, and
// the reader's own resources by id.
//
// Invariant: the floating-point status is read and cleared in one step; an
// error is raised once for what the status held.
#include <cfenv>
#include <cstdio>

#include "platform/kernel.h"
#include "ql30utl/strmgr.h"
#include "reader/shell.h"

namespace {

constexpr WORD kIdKindBase = 5550;
constexpr WORD kIdWhere = 8031, kIdAsIs = 8022, kIdError = 8110;
constexpr int kNameSize = 50, kTextSize = 256;

// The status bits as the numeric library reports them.
enum : WORD {
  FPS_INVALID = 0x01, FPS_DENORMAL = 0x02, FPS_ZERODIVIDE = 0x04, FPS_OVERFLOW = 0x08, FPS_UNDERFLOW = 0x10,
  FPS_PRECISION = 0x20, FPS_ERRORS = 0x1F,
};

// Status bits to the kind of error, tested in this order.
struct KindRow {
  WORD bit;
  SHORT kind;
};
constexpr KindRow kKinds[] = {
    {FPS_ZERODIVIDE, -1}, {FPS_OVERFLOW, 3}, {FPS_UNDERFLOW, 4}, {FPS_PRECISION, 6}, {FPS_DENORMAL, -2},
};
constexpr SHORT kKindInvalid = -3;

WORD statusBits() {
  int raised = std::fetestexcept(FE_ALL_EXCEPT);
  std::feclearexcept(FE_ALL_EXCEPT);
  WORD bits = 0;
  if (raised & FE_INVALID) bits |= FPS_INVALID;
  if (raised & FE_DIVBYZERO) bits |= FPS_ZERODIVIDE;
  if (raised & FE_OVERFLOW) bits |= FPS_OVERFLOW;
  if (raised & FE_UNDERFLOW) bits |= FPS_UNDERFLOW;
  if (raised & FE_INEXACT) bits |= FPS_PRECISION;
  return bits;
}

SHORT kindOf(WORD bits) {
  for (const KindRow& r : kKinds)
    if (bits & r.bit) return r.kind;
  return kKindInvalid;
}

}  // namespace

extern "C" {

void MATHREPORTERROR(const MATHERRREC* record) {
  ql::reader::Shell& s = ql::reader::shell();
  char kind[kNameSize] = {};
  LOADRESSTR(static_cast<SHORT>(kIdKindBase + record->kind), kind, sizeof kind);
  char format[kTextSize] = {};
  if (record->name && LOADRESSTR(static_cast<SHORT>(kIdWhere), format, sizeof format)) {
    char text[kTextSize];
    std::snprintf(text, sizeof text, format, kind, record->name, record->arg1, record->arg2);
    CDBSETPLERR(&s.ctx, 4, kIdAsIs, reinterpret_cast<uintptr_t>(text));
    return;
  }
  CDBSETPLERR(&s.ctx, 4, kIdError, reinterpret_cast<uintptr_t>(kind));
}

BOOL MATHCHECKSTATUS(void) {
  WORD bits = statusBits();
  if (!(bits & FPS_ERRORS)) return FALSE;
  MATHERRREC r{};
  r.kind = kindOf(bits);
  MATHREPORTERROR(&r);
  return TRUE;
}

int MATHERRORHOOK(const MATHERRREC* record) {
  if (!record) return 1;
  MATHERRREC copy = *record;
  MATHREPORTERROR(&copy);
  return 1;
}

HGLOBAL APPLOADRESOURCE(LPCSTR id, LPCSTR type) {
  HRSRC r = FindResource(ql::reader::shell().hInstApp, id, type);
  return r ? LoadResource(ql::reader::shell().hInstApp, r) : 0;
}

WORD APPLOCKRESOURCEWORD(HGLOBAL resource) {
  const auto* p = static_cast<const BYTE*>(LockResource(resource));
  if (!p) return 0;
  // A resource shorter than a word has no first word.
  WORD w = GlobalSize(resource) >= 2 ? ql::load16(p) : 0;
  UnlockResource(resource);
  return w;
}

}  // extern "C"
