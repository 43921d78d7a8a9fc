// Linked library routines and the known blocks (see linked.h).
//
// A call passes whole-number arguments (and texts, and pointers into known
// blocks) in the integer argument registers and real ones in the floating
// registers, each class in its declared order: the routine is called through
// a pointer of six integer and six double parameters, which the 64-bit
// calling conventions of this system (x86-64 System V, AArch64) map onto any
// routine of at most six of each.
#include "script/linked.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/cp1252.h"
#include "platform/kernel.h"
#include "script/builtin_args.h"
#include "script/builtin_families.h"
#include "values/typecode.h"

namespace ql::script {

namespace {

// Upper bound on the characters copied from a string result; a block without a terminating zero is
// cut at its own size or here, whichever is less.
constexpr size_t kMaxResultText = 65000;

// One linked function together with the library reference it owns. Each record carries its own
// LoadLibrary, so whatever removes a record must call FreeLibrary on `module` once.
struct Linked {
  LinkedFunction f;
  HINSTANCE module = 0;
  FARPROC proc = nullptr;
};

// The records are held by pointer so that a LinkedFunction's address survives growth of the
// vector; callLinked identifies its target by that address.
std::vector<std::unique_ptr<Linked>>& linked() {
  static std::vector<std::unique_ptr<Linked>> l;
  return l;
}

bool isReal(BYTE t) { return t == kLtFloat || t == kLtDouble; }

// An empty or unconvertible value answers false, and error 3 is set only when the conversion has
// not already left an error of its own.
bool numberOf(PLCONTEXT* ctx, VALUE v, double* out) {
  BYTE native[VALUE_NATIVE_MAX] = {};
  if (!validValue(v) || !VALUECONVERTTOC(ctx, 33, native, v)) {
    if (!ctx->err.wClass) CDBSETPLERR(ctx, 3, ql::value::ERR_NOTNUMBER, v);
    return false;
  }
  *out = loadAccumulator(native).value();
  return true;
}

// Copies the text out, so it no longer depends on the value's storage. Values that are not strings
// are converted first; on failure `out` is left empty.
bool textOf(PLCONTEXT* ctx, VALUE v, std::string* out) {
  out->clear();
  if (v == VALUE_EMPTY) return true;
  const char* p = nullptr;
  DWORD n = 0;
  if (ql::value::stringView(ctx, v, &p, &n)) {
    out->assign(p, n);
    return true;
  }
  VALUE t = 0;
  if (!VALUETOSTRING(ctx, &t, v) || !ql::value::stringView(ctx, t, &p, &n)) return false;
  out->assign(p, n);
  return true;
}

// Drops the fraction, then wraps to the declared width and extends to 64 bits: signed types by
// sign, the others by zeros. So 40000 as kLtInt becomes -25536, and -1 as kLtWord becomes 65535.
// The clamp comes first because converting a double outside int64_t's range is undefined.
uint64_t wholeBits(BYTE type, double d) {
  auto l = static_cast<int64_t>(std::trunc(std::clamp(d, -2147483648.0, 4294967295.0)));
  switch (type) {
    case kLtChar: case kLtByte: return static_cast<uint8_t>(l);
    case kLtInt: return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(l)));
    case kLtWord: return static_cast<uint16_t>(l);
    case kLtLong: return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(l)));
    default: return static_cast<uint32_t>(l);
  }
}

// Narrows to the declared type before making the number, since a routine returning a small type
// need not define the upper bits of the result register. Of `bits`, `d` and `f`, only the one
// matching `type` is read.
VALUE resultValue(PLCONTEXT* ctx, BYTE type, uint64_t bits, double d, float f) {
  switch (type) {
    case kLtChar: {
      char c = static_cast<char>(bits & 0xFF);
      return c ? newText(ctx, std::string(1, c)) : VALUE_EMPTY;
    }
    case kLtByte: return newNumber(ctx, static_cast<uint8_t>(bits));
    case kLtInt: return newNumber(ctx, static_cast<int16_t>(bits));
    case kLtWord: return newNumber(ctx, static_cast<uint16_t>(bits));
    case kLtLong: return newNumber(ctx, static_cast<int32_t>(bits));
    case kLtDword: return newNumber(ctx, static_cast<uint32_t>(bits));
    case kLtFloat: return newNumber(ctx, f);
    case kLtDouble: return newNumber(ctx, d);
    case kLtString: {
      // A global block's handle in the low word (its error code in the high
      // one when there is no block): the text is taken, the block freed.
      auto h = static_cast<HGLOBAL>(LOWORD(bits));
      DWORD size = h ? GlobalSize(h) : 0;
      // With bits 0x00050000 the low word is 0, so there is no block and the script gets the
      // number 5; with both words 0 it gets the empty value.
      if (!size) return HIWORD(bits) ? newNumber(ctx, static_cast<SHORT>(HIWORD(bits))) : VALUE_EMPTY;
      const char* p = static_cast<const char*>(GlobalLock(h));
      std::string text = p ? std::string(p, strnlen(p, std::min<size_t>(size, kMaxResultText))) : std::string();
      GlobalUnlock(h);
      GlobalFree(h);
      return newText(ctx, text);
    }
    default: return VALUE_EMPTY;
  }
}

}  // namespace

// Everything that can fail is done before the table is touched, so a failed link leaves an earlier
// function of the same script name in place.
bool linkFunction(PLCONTEXT* ctx, const LinkedFunction& f) {
  unsigned whole = 0, real = 0;
  for (BYTE t : f.params) {
    if (t >= kLtCount) {
      raiseText(ctx, 4, ERR_POINTERTYPE, f.scriptName);
      return false;
    }
    (isReal(t) ? real : whole)++;
  }
  // A pointer result would hand scripts a host address: refused.
  if (f.result >= kLtCount || f.result == kLtPointer || whole > kMaxLinkedArgs || real > kMaxLinkedArgs) {
    raiseText(ctx, 4, ERR_POINTERTYPE, f.scriptName);
    return false;
  }
  // Without outside access the handle is 0 and takes the same error path as a library that fails
  // to load; handles below 32 are error codes.
  HINSTANCE m = outsideAccess() ? LoadLibrary(f.library.c_str()) : HINSTANCE(0);
  if (m < HINSTANCE(32)) {
    raiseText(ctx, 4, ERR_NOLIBRARY, f.library);
    return false;
  }
  FARPROC proc = GetProcAddress(m, f.external.c_str());
  if (!proc) {
    FreeLibrary(m);
    raiseText(ctx, 4, ERR_NOFUNCTION, f.library + ":" + f.external);
    return false;
  }
  auto& l = linked();
  // Script names are unique regardless of case: a new link replaces the old one and moves to the
  // end of the order.
  for (auto it = l.begin(); it != l.end(); ++it)
    if (ql::platform::cp1252::equalNoCase((*it)->f.scriptName, f.scriptName)) {
      FreeLibrary((*it)->module);
      l.erase(it);
      break;
    }
  l.push_back(std::make_unique<Linked>(Linked{f, m, proc}));
  return true;
}

namespace {

// Unlinks the functions of a library (every library for "") that `chosen`
// picks by script name; answers how many.
template <class Chosen>
unsigned unlinkWhere(const std::string& library, const Chosen& chosen) {
  unsigned n = 0;
  // The predicate frees the module as it selects, which relies on std::erase_if testing each
  // element exactly once.
  std::erase_if(linked(), [&](const std::unique_ptr<Linked>& x) {
    if (!library.empty() && !ql::platform::cp1252::equalNoCase(x->f.library, library)) return false;
    if (!chosen(x->f.scriptName)) return false;
    FreeLibrary(x->module);
    ++n;
    return true;
  });
  return n;
}

}  // namespace

unsigned unlinkLibrary(const std::string& library) {
  return unlinkWhere(library, [](const std::string&) { return true; });
}

// Names that are not linked are passed over, and a name given twice still counts once, because the
// walk is over the linked functions.
unsigned unlinkFunctions(const std::string& library, const std::vector<std::string>& names) {
  return unlinkWhere(library, [&](const std::string& name) {
    for (const std::string& w : names)
      if (ql::platform::cp1252::equalNoCase(w, name)) return true;
    return false;
  });
}

// The pointer stays good until that function is unlinked or linked again; null when the name is
// unknown.
const LinkedFunction* linkedFunction(const std::string& scriptName) {
  for (const auto& x : linked())
    if (ql::platform::cp1252::equalNoCase(x->f.scriptName, scriptName)) return &x->f;
  return nullptr;
}

std::vector<std::string> linkedNames(const std::string& library) {
  std::vector<std::string> out;
  for (const auto& x : linked())
    if (library.empty() || ql::platform::cp1252::equalNoCase(x->f.library, library)) out.push_back(x->f.scriptName);
  return out;
}

// Libraries differing only in case are listed once, in the spelling linked first.
std::vector<std::string> linkedLibraries() {
  std::vector<std::string> out;
  for (const auto& x : linked())
    if (std::none_of(out.begin(), out.end(), [&](const std::string& s) { return ql::platform::cp1252::equalNoCase(s, x->f.library); }))
      out.push_back(x->f.library);
  return out;
}

// `f` must be the object linkedFunction returned: a copy matches no record and answers false with
// no error raised. Missing arguments count as empty (zero, null or ""), extra ones are ignored,
// and `*result` is written only on success.
bool callLinked(PLCONTEXT* ctx, const LinkedFunction& f, const std::vector<VALUE>& args, VALUE* result) {
#if defined(__x86_64__) || defined(__aarch64__)
  const Linked* target = nullptr;
  for (const auto& x : linked())
    if (&x->f == &f) target = x.get();
  if (!target) return false;
  uint64_t ints[kMaxLinkedArgs] = {};
  double reals[kMaxLinkedArgs] = {};
  // Sized once up front, because the routine receives pointers into these strings; growing the
  // vector could move them. The routine sees copies, so what it writes there does not reach the
  // script.
  std::vector<std::string> texts(f.params.size());
  unsigned ni = 0, nr = 0;
  for (size_t i = 0; i < f.params.size(); ++i) {
    BYTE t = f.params[i];
    VALUE v = i < args.size() ? args[i] : VALUE_EMPTY;
    if (t == kLtString) {
      if (!textOf(ctx, v, &texts[i])) return false;
      ints[ni++] = reinterpret_cast<uintptr_t>(texts[i].c_str());
      continue;
    }
    if (t == kLtChar) {
      if (!textOf(ctx, v, &texts[i])) return false;
      ints[ni++] = texts[i].empty() ? 0 : static_cast<uint8_t>(texts[i][0]);
      continue;
    }
    double d = 0;
    if (v != VALUE_EMPTY && !numberOf(ctx, v, &d)) return false;
    if (t == kLtPointer) {
      // The number is a block handle in the high word and an offset in the low one: 0x00120004
      // means byte 4 of block 0x12. At least one byte must exist there; 0 passes as null.
      BYTE* p = d == 0 ? nullptr : knownBytes(static_cast<DWORD>(d), 0, 1);
      if (d != 0 && !p) {
        raiseText(ctx, 4, ERR_BADPOINTER, std::to_string(static_cast<DWORD>(d)));
        return false;
      }
      ints[ni++] = reinterpret_cast<uintptr_t>(p);
    } else if (t == kLtFloat) {
      // A float parameter is read from the low 32 bits of its register, so the float's bit pattern
      // is placed there unchanged; passing the value as a double would give the routine different
      // bits.
      float fl = static_cast<float>(d);
      uint64_t bits = 0;
      std::memcpy(&bits, &fl, sizeof fl);
      std::memcpy(&reals[nr++], &bits, sizeof bits);
    } else if (t == kLtDouble) {
      reals[nr++] = d;
    } else {
      ints[ni++] = wholeBits(t, d);
    }
  }
  using Whole = uint64_t (*)(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, double, double, double,
                             double, double, double);
  using Real = double (*)(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, double, double, double,
                          double, double, double);
  using Single = float (*)(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, double, double, double,
                           double, double, double);
  uint64_t bits = 0;
  double d = 0;
  float fl = 0;
  auto* proc = reinterpret_cast<void*>(target->proc);
  // The pointer type decides which register the result is read from, and in which width, so real
  // results need their own signatures.
  if (f.result == kLtDouble)
    d = reinterpret_cast<Real>(proc)(ints[0], ints[1], ints[2], ints[3], ints[4], ints[5], reals[0], reals[1],
                                      reals[2], reals[3], reals[4], reals[5]);
  else if (f.result == kLtFloat)
    fl = reinterpret_cast<Single>(proc)(ints[0], ints[1], ints[2], ints[3], ints[4], ints[5], reals[0], reals[1],
                                        reals[2], reals[3], reals[4], reals[5]);
  else
    bits = reinterpret_cast<Whole>(proc)(ints[0], ints[1], ints[2], ints[3], ints[4], ints[5], reals[0], reals[1],
                                         reals[2], reals[3], reals[4], reals[5]);
  *result = resultValue(ctx, f.result, bits, d, fl);
  return true;
#else
  (void)f, (void)args, (void)result;
  raiseText(ctx, 4, ERR_NOFUNCTION, f.external);
  return false;
#endif
}

BYTE* knownBytes(DWORD address, DWORD offset, size_t length) {
  auto h = static_cast<HGLOBAL>(HIWORD(address));
  DWORD size = h ? GlobalSize(h) : 0;
  uint64_t at = uint64_t{LOWORD(address)} + offset;
  // The sum is 64-bit and cannot wrap, and testing `at` first keeps the subtraction from going
  // below zero. In a block of 100 bytes with `at` 94, a length of 6 passes and 7 is refused.
  if (!size || at > size || length > size - at) return nullptr;
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  if (!p) return nullptr;
  GlobalUnlock(h);  // the block stays where it is while nothing resizes it
  return p + at;
}

}  // namespace ql::script
