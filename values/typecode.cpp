// Type codes: the constraint lists, the checks of values against a code,
// and the conversions between kinds, in value form and in native form.
#include "values/typecode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/kernel.h"
#include "values/geom.h"
#include "values/keyword.h"
#include "values/list.h"
#include "values/value_internal.h"

namespace {

// Gives the high word of a keyword of a set, for use as a list entry: S(144) is 0x7C00 + 0x90 =
// 0x7C90. matchingWord compares it with the top half of a value, and constraintFromText takes the
// 0x7C00 off again to get the set code.
constexpr WORD S(WORD set) { return static_cast<WORD>(0x7C00 + set); }

}  // namespace

// One row of eight words per code from 33 to 94, found by position alone, so a row can't be moved,
// added or dropped without shifting the codes after it. A zero ends a row early. The order in a
// row matters when a text is parsed: the first candidate that parses wins, so for code 60 the word
// 1 is tried before 22 and 16.
extern "C" const WORD VALUECONSTRAINTS[62 * 8] = {
    2,  11, 10, 0, 0, 0, 0, 0,          // 33 any number
    2,  11, 10, 0, 0, 0, 0, 0,          // 34 -32768..32767
    2,  11, 10, 0, 0, 0, 0, 0,          // 35 0..65535
    2,  11, 10, 0, 0, 0, 0, 0,          // 36 0..32767
    2,  11, 10, 0, 0, 0, 0, 0,          // 37 32-bit signed
    2,  11, 10, 0, 0, 0, 0, 0,          // 38 32-bit unsigned
    2,  11, 10, 0, 0, 0, 0, 0,          // 39 1..2147483647
    22, 21, 20, S(144), 0, 0, 0, 0,     // 40 objects
    144, 22, 0, 0, 0, 0, 0, 0,          // 41 windows and movable objects (144 bare)
    22, 21, 20, S(144), 25, 0, 0, 0,    // 42 things with properties
    22, 21, 0, 0, 0, 0, 0, 0,           // 43 selectable objects
    22, 0, 0, 0, 0, 0, 0, 0,            // 44
    22, 0, 0, 0, 0, 0, 0, 0,            // 45
    22, 0, 0, 0, 0, 0, 0, 0,            // 46
    22, 20, 0, 0, 0, 0, 0, 0,           // 47
    22, 0, 0, 0, 0, 0, 0, 0,            // 48
    22, 0, 0, 0, 0, 0, 0, 0,            // 49
    22, 0, 0, 0, 0, 0, 0, 0,            // 50
    22, 21, 0, 0, 0, 0, 0, 0,           // 51
    16, 0, 0, 0, 0, 0, 0, 0,            // 52 list of selectable objects
    21, 0, 0, 0, 0, 0, 0, 0,            // 53
    20, 21, 0, 0, 0, 0, 0, 0,           // 54
    21, 0, 0, 0, 0, 0, 0, 0,            // 55
    20, 21, 0, 0, 0, 0, 0, 0,           // 56
    22, 21, 20, S(144), 25, 16, 0, 0,   // 57
    16, 0, 0, 0, 0, 0, 0, 0,            // 58 list of points
    22, 21, 20, 16, 0, 0, 0, 0,         // 59
    1,  22, 16, 0, 0, 0, 0, 0,          // 60
    S(136), 0, 0, 0, 0, 0, 0, 0,        // 61
    21, 22, 0, 0, 0, 0, 0, 0,           // 62
    S(136), 0, 0, 0, 0, 0, 0, 0,        // 63
    S(136), 0, 0, 0, 0, 0, 0, 0,        // 64
    S(136), 0, 0, 0, 0, 0, 0, 0,        // 65
    12, 8, 0, 0, 0, 0, 0, 0,            // 66 (segment, offset)
    S(154), 16, 0, 0, 0, 0, 0, 0,       // 67
    22, 0, 0, 0, 0, 0, 0, 0,            // 68
    S(143), 25, 0, 0, 0, 0, 0, 0,       // 69
    24, 23, 0, 0, 0, 0, 0, 0,           // 70
    S(161), 16, 0, 0, 0, 0, 0, 0,       // 71
    2,  11, 10, 0, 0, 0, 0, 0,          // 72 1..65535
    16, 0, 0, 0, 0, 0, 0, 0,            // 73
    16, 0, 0, 0, 0, 0, 0, 0,            // 74
    2,  11, 10, 0, 0, 0, 0, 0,          // 75 1..9
    22, 24, 0, 0, 0, 0, 0, 0,           // 76
    22, 0, 0, 0, 0, 0, 0, 0,            // 77
    12, S(167), 0, 0, 0, 0, 0, 0,       // 78
    12, 0, 0, 0, 0, 0, 0, 0,            // 79
    13, 0, 0, 0, 0, 0, 0, 0,            // 80
    9,  0, 0, 0, 0, 0, 0, 0,            // 81
    20, 21, 0, 0, 0, 0, 0, 0,           // 82
    22, S(144), 0, 0, 0, 0, 0, 0,       // 83
    22, 21, 0, 0, 0, 0, 0, 0,           // 84
    22, S(144), 16, 0, 0, 0, 0, 0,      // 85
    22, 0, 0, 0, 0, 0, 0, 0,            // 86
    12, S(169), 0, 0, 0, 0, 0, 0,       // 87
    12, S(170), 0, 0, 0, 0, 0, 0,       // 88
    12, S(171), 0, 0, 0, 0, 0, 0,       // 89
    16, 17, 0, 0, 0, 0, 0, 0,           // 90
    0,  0, 0, 0, 0, 0, 0, 0,            // 91 (empty)
    22, 0, 0, 0, 0, 0, 0, 0,            // 92
    2,  11, 10, 0, 0, 0, 0, 0,          // 93 float
    22, 1, 0, 0, 0, 0, 0, 0,            // 94
};

namespace ql::value {

namespace {

// Shared hooks into the object side, set by installObjectServices. Both members are tested before
// they are called; while they are null, object values are refused wherever facts or a reference
// are needed.
ObjectServices g_objects;

// Hands the table over during static initialisation. S is constexpr, so the table is already
// filled before any constructor runs.
struct ConstraintInstaller {
  ConstraintInstaller() { setConstraintTable(VALUECONSTRAINTS); }
} g_installer;

bool isConstraint(WORD code) { return code >= 33 && code <= 94; }
bool isSet(WORD code) { return code >= 128 && code <= 192; }
bool isNumberKind(WORD k) { return k == 2 || k == 5 || k == 7 || k == 10 || k == 11; }
bool isNumberCode(WORD c) { return c == 2 || c == 5 || c == 7 || c == 10 || c == 11 || (c >= 33 && c <= 39); }

// The code must be a constraint (33 to 94), or the address falls outside the table. Code 40 gives
// 8 * 7 = 56, the start of the eighth row.
const WORD* listOf(WORD code) { return VALUECONSTRAINTS + 8 * (code - 33); }

// The candidates of a constraint, in order of trial.
template <typename F>
bool forEachCandidate(WORD code, F f) {
  // The walk ends at a zero word, after eight words, or as soon as the callback returns true. A
  // callback that must see the whole row returns false each time.
  const WORD* l = listOf(code);
  for (int i = 0; i < 8 && l[i]; ++i)
    if (f(l[i])) return true;
  return false;
}

// The first word of a constraint's list that the value's kind or high word
// equals; 0 when none does.
WORD matchingWord(WORD code, VALUE v) {
  WORD hit = 0;
  forEachCandidate(code, [&](WORD w) {
    // A plain entry such as 22 is met by the value's kind. A set entry needs the high word,
    // because the keywords of all sets share one kind and only the high word tells the sets apart.
    if (w == VALUEKIND(v) || w == static_cast<WORD>(v >> 16)) {
      hit = w;
      return true;
    }
    return false;
  });
  return hit;
}

// The set number sits in the low ten bits of the high word; the low word holds the keyword's
// number within the set.
bool isSetKeyword(VALUE v, WORD set) { return VALUEKIND(v) == VK_SETKEYWORD && ((v >> 16) & 0x3FF) == set; }

// The number of a number value: integral kinds give *n, the others *d.
bool integerOf(PLCONTEXT* ctx, VALUE v, LONG* n) {
  // A value that can't be read counts as not an integer, so the callers go on to doubleOf and then
  // to their type error.
  BYTE b[8];
  if (VALUEKIND(v) != VK_INTEGER && VALUEKIND(v) != VK_LONG) return false;
  if (!VALUEVALUE(ctx, b, v)) return false;
  *n = static_cast<LONG>(ql::load32(b));
  return true;
}

// Reads any number kind as a double. Integral kinds go through integerOf first, as their data is
// four bytes and must not be copied as an eight-byte double.
bool doubleOf(PLCONTEXT* ctx, VALUE v, double* d) {
  LONG n = 0;
  if (integerOf(ctx, v, &n)) {
    *d = n;
    return true;
  }
  WORD k = VALUEKIND(v);
  if (k != VK_CODENUMBER && k != VK_STACKNUMBER && k != VK_NUMBER) return false;
  BYTE b[8];
  if (!VALUEVALUE(ctx, b, v)) return false;
  std::memcpy(d, b, 8);
  return true;
}

// Records the type error and returns FALSE, so that a check can refuse a value in a single return
// statement. The code passed is the one the message is about.
BOOL fail(PLCONTEXT* ctx, WORD code, VALUE v) {
  VALUETYPEERROR(ctx, 3, code, v);
  return FALSE;
}

void writeValue(void* out, VALUE v) { *static_cast<VALUE*>(out) = v; }

// ---- Integers --------------------------------------------------------------------------

struct IntegerRange {
  WORD code;
  bool fSigned;      // rounding in the signed range
  long long lo, hi;  // the accepted range
  BYTE width;        // bytes of the native form
};
// Every integral code with its limits. Code 38 is the only one whose upper limit doesn't fit a
// LONG, which is why the limits are long long and checkInteger has a branch for large results.
// VALUENATIVESIZE takes its sizes from the width here too.
constexpr IntegerRange kRanges[] = {
    {2, true, -2147483648LL, 2147483647LL, 4},  {11, true, -2147483648LL, 2147483647LL, 4},
    {37, true, -2147483648LL, 2147483647LL, 4}, {38, false, 0, 4294967295LL, 4},
    {39, false, 1, 2147483647LL, 4},            {34, true, -32768, 32767, 2},
    {35, false, 0, 65535, 2},                   {36, false, 0, 32767, 2},
    {72, false, 1, 65535, 2},                   {75, false, 1, 9, 2},
};

// Null means the code is not an integral one. VALUECHECK asks this first, so a code entered in the
// table never reaches the later cases.
const IntegerRange* rangeOf(WORD code) {
  for (const auto& r : kRanges)
    if (r.code == code) return &r;
  return nullptr;
}

// Brings the number to a long long, tests it against the range, then writes either a value or the
// 2 or 4 native bytes. Nothing is written to out when the number is refused.
BOOL checkInteger(PLCONTEXT* ctx, const IntegerRange& r, void* out, VALUE v, BOOL fValue) {
  long long n = 0;
  LONG i = 0;
  double d = 0;
  if (integerOf(ctx, v, &i)) {
    // An integer keeps its sign here, so -1 for code 38 fails the range test and does not wrap
    // round to 4294967295.
    n = i;
  } else if (doubleOf(ctx, v, &d)) {
    LONG rounded = 0;
    BOOL ok;
    {
      // Rounding runs quietly in its own block. The scope must end before fail is called, so that
      // the type error is raised outside it.
      QuietScope quiet;
      ok = VALUEROUND(ctx, &rounded, d, r.fSigned);
    }
    if (!ok) return fail(ctx, r.code, v);
    // For the unsigned ranges the LONG only carries the bits: a result of -1 is read as the DWORD
    // 4294967295. Widening it directly would make every number above 2147483647 negative and so
    // refused.
    n = r.fSigned ? static_cast<long long>(rounded) : static_cast<long long>(static_cast<DWORD>(rounded));
  } else {
    return fail(ctx, r.code, v);
  }
  // The test is made on the rounded number. 70000 is refused for code 35, whose limit is 65535,
  // but passes for code 38.
  if (n < r.lo || n > r.hi) return fail(ctx, r.code, v);
  if (!fValue) {
    if (r.width == 2) ql::store16(static_cast<BYTE*>(out), static_cast<WORD>(n));
    else ql::store32(static_cast<BYTE*>(out), static_cast<DWORD>(n));
    return TRUE;
  }
  VALUE result = 0;
  if (r.width == 2) {
    result = VALUEFROMINT(static_cast<LONG>(n));
  } else if (n > 2147483647LL) {
    if (!VALUENEWFROMDOUBLE(ctx, &result, static_cast<double>(n))) return FALSE;
  } else if (!VALUENEWFROMLONG(ctx, &result, static_cast<LONG>(n))) {
    return FALSE;
  }
  writeValue(out, result);
  return TRUE;
}

// The native form is ten bytes: a word that is 1 for an integer or 0 for a real, then at offset 2
// a four-byte integer or an eight-byte double. A reader must look at the word first; with an
// integer the last four bytes are not written.
BOOL checkAnyNumber(PLCONTEXT* ctx, void* out, VALUE v, BOOL fValue) {
  LONG n = 0;
  double d = 0;
  auto* o = static_cast<BYTE*>(out);
  if (integerOf(ctx, v, &n)) {
    if (fValue) {
      writeValue(out, v);
    } else {
      ql::store16(o, 1);
      ql::store32(o + 2, static_cast<DWORD>(n));
    }
    return TRUE;
  }
  if (!doubleOf(ctx, v, &d)) return fail(ctx, 33, v);
  BOOL integral;
  {
    QuietScope quiet;
    // A real counts as an integer only if rounding succeeds and changes nothing: 3.0 becomes 3,
    // while 2.5 differs from its rounded number and stays real. If the rounding fails, the number
    // stays real as well.
    integral = VALUEROUND(ctx, &n, d, TRUE) && static_cast<double>(n) == d;
  }
  if (integral) {
    if (!fValue) {
      ql::store16(o, 1);
      ql::store32(o + 2, static_cast<DWORD>(n));
      return TRUE;
    }
    VALUE r = 0;
    if (!VALUENEWFROMLONG(ctx, &r, n)) return FALSE;
    writeValue(out, r);
    return TRUE;
  }
  if (fValue) {
    writeValue(out, v);
  } else {
    ql::store16(o, 0);
    std::memcpy(o + 2, &d, 8);
  }
  return TRUE;
}

// Serves codes 10 and 93. The value form builds a new real even from an integer; only the native
// form tells the two codes apart, with eight bytes for 10 and four for 93.
BOOL checkReal(PLCONTEXT* ctx, WORD code, void* out, VALUE v, BOOL fValue) {
  double d = 0;
  if (!doubleOf(ctx, v, &d)) return fail(ctx, code, v);
  if (fValue) {
    VALUE r = 0;
    if (!VALUENEWFROMDOUBLE(ctx, &r, d)) return FALSE;
    writeValue(out, r);
    return TRUE;
  }
  if (code == 10) {
    std::memcpy(out, &d, 8);
    return TRUE;
  }
  // A float cannot hold every double: a finite number beyond its range is refused.
  if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
    return fail(ctx, code, v);
  // Infinities and NaN skip the range test above and are narrowed as they are.
  float f = static_cast<float>(d);
  std::memcpy(out, &f, 4);
  return TRUE;
}

// ---- Lists handed on element by element ------------------------------------------------

WORD elementCode(WORD code) {
  // Maps a list code to the code each element must meet, so 58 asks for elements of code 12. Zero
  // means that the code is no list code, and VALUECHECK sends a code to checkElements only on a
  // result other than zero.
  switch (code) {
    case 52: return 43;
    case 57: return 42;
    case 58: return 12;
    case 59: return 40;
    case 60: return 44;
    case 67: return 154;
    case 71: return 161;
    case 73: return 166;
    case 74: return 75;
    case 85: return 83;
    default: return 0;
  }
}

// Converts the elements with VALUEAS and puts the results back into the list it was given, so the
// list handed on is v itself and not a copy. List codes have no native form.
BOOL checkElements(PLCONTEXT* ctx, WORD code, void* out, VALUE v, BOOL fValue) {
  if (!fValue) return fail(ctx, code, v);
  WORD element = elementCode(code);
  if ((code == 59 || code == 60 || code == 71) && v == VALUE_EMPTY) {
    writeValue(out, v);
    return TRUE;
  }
  // Codes 73 and 74 need a list of exactly two elements; a single value or another count is
  // refused.
  bool pair = code == 73 || code == 74;
  if (VALUEKIND(v) != VK_LIST) {
    if (pair) return fail(ctx, code, v);
    VALUE r = 0;
    // A value that isn't a list is treated as one element. The result is the converted element
    // itself, not a list around it.
    if (!VALUEAS(ctx, element, &r, v)) return FALSE;
    writeValue(out, r);
    return TRUE;
  }
  UINT count = STACKGETSIZE(ctx, v);
  if (count == 0) return FALSE;  // an empty list fails without a message
  if (pair && count != 2) return fail(ctx, code, v);
  if (code == 67 && count == 1) {
    VALUE only = 0;
    if (STACKELEMENT(ctx, &only, v, 0) && only == VALUE_EMPTY) return TRUE;  // nothing is written
  }
  for (UINT i = 0; i < count; ++i) {
    VALUE e = 0, r = 0;
    if (!STACKELEMENT(ctx, &e, v, i)) return FALSE;
    if (!VALUEAS(ctx, element, &r, e)) return FALSE;
    // Only an element that the conversion changed is stored again.
    if (r != e && !STACKSETELEMENT(ctx, v, i, r)) return FALSE;
  }
  // A list of one element is handed on as that element, so a list holding a single point gives the
  // point for code 58. The element is read again because the loop may have replaced it.
  if (count == 1) {
    VALUE only = 0;
    if (!STACKELEMENT(ctx, &only, v, 0)) return FALSE;
    writeValue(out, only);
  } else {
    writeValue(out, v);
  }
  return TRUE;
}

// ---- Objects ---------------------------------------------------------------------------

bool objectFacts(PLCONTEXT* ctx, VALUE v, ObjectFacts* f) {
  // Only the three object kinds have facts. False covers other kinds, a missing service and a
  // service that fails, and objectAccepted refuses in each case.
  WORD k = VALUEKIND(v);
  if (k != VK_BOOKOBJ && k != VK_LAYEROBJ && k != VK_GRAPHICOBJ) return false;
  return g_objects.facts && g_objects.facts(ctx, v, f);
}

bool isHotword(WORD type) { return type == OT_HOTWORD || type == OT_HOTWORD2; }

// Whether an object value passes an object code (value form only).
bool objectAccepted(PLCONTEXT* ctx, WORD code, VALUE v) {
  // Window keywords, resources and the empty value have no object facts, so they must be settled
  // before objectFacts is asked; after it they would be refused.
  bool window = isSetKeyword(v, 144);
  if (window && (code == 40 || code == 41 || code == 42 || code == 83)) return true;
  if (code == 42 && VALUEKIND(v) == VK_RESOURCE) return true;
  if (code == 94 && v == VALUE_EMPTY) return true;
  ObjectFacts f;
  if (!objectFacts(ctx, v, &f)) return false;
  WORD k = VALUEKIND(v);
  bool book = k == VK_BOOKOBJ, layer = k == VK_LAYEROBJ, graphic = k == VK_GRAPHICOBJ;
  bool page = layer && f.type == OT_PAGE, background = layer && f.type == OT_BACKGROUND;
  bool hotword = graphic && isHotword(f.type);
  bool viewer = graphic && f.type == OT_VIEWER;
  switch (code) {
    case 40:
    case 42: return true;
    case 41:
    case 50: return graphic && !hotword;
    case 43: {
      // The object must lie on the layer being worked on: the background if fBkgndCurrent is set,
      // else the page. A viewer passes on either, and a record field is refused while the
      // background is current.
      if (!(graphic || page) || hotword) return false;
      if (graphic && f.type == OT_RECORDFIELD && ctx->fBkgndCurrent) return false;
      if (viewer) return true;
      return ctx->fBkgndCurrent ? f.onCurrentBackground : f.onCurrentPage;
    }
    case 92: {
      // Unlike code 43, this refuses viewers, takes objects of the current page or the current
      // background alike, and admits a record field only while the background is current.
      if (!(graphic || page) || viewer) return false;
      if (graphic && f.type == OT_RECORDFIELD && !ctx->fBkgndCurrent) return false;
      return f.onCurrentPage || f.onCurrentBackground;
    }
    case 44: return graphic && f.editableTextFlag;
    case 45: return graphic && f.textFlag;
    case 46: return graphic && (f.textFlag || hotword);
    case 47: return book || (graphic && f.type == OT_BUTTON);
    case 48: return graphic && f.type == OT_BUTTON;
    case 49: return graphic && (f.type == OT_BUTTON || hotword);
    case 51: return background || (graphic && !hotword);
    case 53: return page;
    case 54: return book || page;
    case 55: return background;
    case 56: return book || background;
    case 82: return book || layer;
    case 84: return graphic || page;
    case 62: return layer || (graphic && (f.type == OT_FIELD || f.type == OT_GROUP || f.type == OT_RECORDFIELD));
    case 68:
    case 86:
    case 94: return viewer;
    case 83: return graphic;
    default: return false;
  }
}

bool isObjectCode(WORD code) {
  // These must be the codes that have a case in objectAccepted: one listed only here is always
  // refused by its default case. The list codes 52, 57 to 60 and 85 are left out, as checkElements
  // handles them.
  return (code >= 40 && code <= 51) || (code >= 53 && code <= 56) || code == 62 || code == 68 || code == 82 ||
         code == 83 || code == 84 || code == 86 || code == 92 || code == 94;
}

// ---- Keywords of set 136 ---------------------------------------------------------------

bool objectTypeAccepted(WORD code, WORD n, BOOL fValue) {
  auto in = [n](std::initializer_list<WORD> l) {
    for (WORD w : l)
      if (w == n) return true;
    return false;
  };
  switch (code) {
    // Code 61 names the numbers it refuses and passes every other one; the codes below name the
    // numbers they accept.
    case 61: return !in({1, 4, 5, 11, 21, 23, 24, 25, 37, 38, 40, 41, 42});
    case 63: return in({8, 9, 10, 12, 13, 14, 15, 22, 36, 39});
    // Code 64 is accepted in native form only, so its value form fails for every number.
    case 64: return !fValue && in({17, 18, 20});
    case 65: return in({16, 19, 20});
    default: return false;
  }
}

// ---- (segment, offset) -------------------------------------------------------------------

// A script's (segment, offset) pair names a byte of a global memory block:
// the segment is the block's handle. Only a block that its owner holds
// locked gives an address (so it cannot move during the call), and only
// inside the block.
const void* segmentAddress(WORD segment, WORD offset) {
  HGLOBAL h = static_cast<HGLOBAL>(segment);
  if (!h) return nullptr;
  DWORD size = GlobalSize(h);
  // Offsets run from 0 to size - 1: with a block of 16 bytes, offset 15 passes and 16 is refused.
  // A size of 0 also covers a handle that GlobalSize can't measure.
  if (size == 0 || offset >= size) return nullptr;
  if ((GlobalFlags(h) & GMEM_LOCKCOUNT) == 0) return nullptr;
  // The lock is taken only to learn the address and is given back at once. The address stays good
  // through the owner's own lock, which the test above requires, and lasts no longer than that
  // lock.
  auto* p = static_cast<const BYTE*>(GlobalLock(h));
  GlobalUnlock(h);
  return p ? p + offset : nullptr;
}

// The two forms differ in kind: the value form gives a point with its two words exchanged, so (5,
// 9) becomes (9, 5), while the native form resolves the words, in their given order, to an
// address.
BOOL checkSegmentOffset(PLCONTEXT* ctx, void* out, VALUE v, BOOL fValue) {
  BYTE b[8];
  WORD k = VALUEKIND(v);
  if ((k != VK_POINT && k != VK_STACKPOINT) || !VALUEVALUE(ctx, b, v)) return fail(ctx, 66, v);
  WORD first = ql::load16(b), second = ql::load16(b + 2);
  if (fValue) {
    BYTE swapped[4];
    ql::store16(swapped, second);
    ql::store16(swapped + 2, first);
    VALUE r = 0;
    if (!VALUENEWPOINT(ctx, &r, swapped)) return FALSE;
    writeValue(out, r);
    return TRUE;
  }
  const void* p = segmentAddress(first, second);
  if (!p) return fail(ctx, 66, v);
  storeNativePointer(out, p);
  return TRUE;
}

// Bytes of the data of a value of a kind, as nativeData writes them.
UINT kindNativeSize(WORD k) {
  switch (k) {
    case VK_KEYWORD:
    case VK_SETKEYWORD: return 2;
    case VK_INTEGER:
    case VK_HLSCOLOR:
    case VK_RGBCOLOR:
    case VK_LONG:
    case VK_POINT:
    case VK_STACKPOINT: return 4;
    default: return 8;  // numbers, rectangles, and everything handed on by address or handle
  }
}

// The native form of values that are handed on as their data.
BOOL nativeData(PLCONTEXT* ctx, WORD code, void* out, VALUE v) {
  // The copying here must agree with kindNativeSize, since callers size their buffers through
  // VALUENATIVESIZE.
  BYTE b[8] = {};
  if (!VALUEVALUE(ctx, b, v)) return fail(ctx, code, v);
  WORD k = VALUEKIND(v);
  if (k == VK_ICON) {
    // An icon travels as a new global block holding its data, owned by the receiver.
    BYTE h[8] = {};
    if (!methodsOf(VK_ICON).toC(ctx, h, sizeof h, v, 0)) return fail(ctx, code, v);
    storeNativeHandle(out, ql::load16(h));
    return TRUE;
  }
  switch (k) {
    case VK_CODENUMBER:
    case VK_STACKNUMBER:
    case VK_NUMBER:
    case VK_RECT: std::memcpy(out, b, 8); break;
    default:
      // Short kinds write just their 2 or 4 bytes, so the bytes of out beyond them are left alone.
      if (kindNativeSize(k) < 8) {
        std::memcpy(out, b, kindNativeSize(k));
      } else {
        // Everything else is handed on by address.
        uintptr_t p = 0;
        // Copies as many bytes as a pointer has in this build; storeNativePointer then widens the
        // address to eight bytes.
        std::memcpy(&p, b, sizeof p);
        storeNativePointer(out, reinterpret_cast<const void*>(p));
      }
      break;
  }
  return TRUE;
}

// Remembers the error block, so that a step that fails without recording
// anything (kinds without a text form or a parser) still leaves the code's
// own message: a failed conversion never returns without an error.
class SilentFailure {
 public:
  // The error block is copied here, so the object must be made before the step it watches.
  explicit SilentFailure(PLCONTEXT* ctx) : ctx_(ctx), before_(ctx->err) {}
  BOOL report(WORD code, VALUE v) const {
    const PLERRORBLOCK& now = ctx_->err;
    // An unchanged block means that the step recorded nothing, and only then is the type error
    // raised. A more exact message from the step is kept.
    if (now.wClass == before_.wClass && now.wCode == before_.wCode && now.vMessage == before_.vMessage)
      VALUETYPEERROR(ctx_, 3, code, v);
    return FALSE;
  }

 private:
  PLCONTEXT* ctx_;
  PLERRORBLOCK before_;
};

// The text a conversion falls back to; false when the value has none.
bool textOf(PLCONTEXT* ctx, WORD code, VALUE v, VALUE* text) {
  SilentFailure watch(ctx);
  if (VALUETOSTRING(ctx, text, v)) return true;
  watch.report(code, v);
  return false;
}

// Step 5 of both conversions for a constraint: every candidate is parsed
// quietly; the first that parses is checked.
BOOL constraintFromText(PLCONTEXT* ctx, WORD code, void* out, VALUE v, VALUE text, BOOL fValue) {
  VALUE parsed = 0;
  bool found = false;
  bool rejected;
  {
    QuietScope quiet;
    // The flag is cleared first so that it tells only of these trials, and it is read before the
    // quiet scope ends.
    state().fNumberRejected = false;
    found = forEachCandidate(code, [&](WORD w) {
      // The parser takes set codes, not high words: 0x7C90 becomes 144 again.
      WORD as = w >= 0x7C00 ? static_cast<WORD>(w - 0x7C00) : w;
      return VALUEFROMSTRING(ctx, as, &parsed, text) != 0;
    });
    rejected = state().fNumberRejected;
  }
  // The first candidate that parses decides. If the check then refuses it, later candidates are
  // not tried.
  if (found) return VALUECHECK(ctx, code, out, parsed, fValue);
  bool ownMessage = code == 66 || code == 69 || code == 78 || code == 87 || code == 88 || code == 89;
  // If no candidate parsed and a number was rejected on the way, the message is that of code 33
  // instead of the code asked for, except for the six codes above. Code 91 has an empty row, so it
  // always ends here.
  VALUETYPEERROR(ctx, 3, rejected && !ownMessage ? 33 : code, v);
  return FALSE;
}

// The conversion of VALUECONVERT (value form) and VALUECONVERTTOC (native form).
BOOL convert(PLCONTEXT* ctx, WORD code, void* out, VALUE v, BOOL fValue) {
  // The steps run from direct to indirect, and a value that one step doesn't settle falls to the
  // next. Numbers come first so that they never pass through text, where their form could change.
  WORD k = VALUEKIND(v);
  // 1. Numbers asked for as numbers.
  if (isNumberKind(k) && isNumberCode(code)) return VALUECHECK(ctx, code, out, v, fValue);
  // 2. Anything but a text asked for as a list (value form only).
  if (fValue && code == VK_LIST && k != VK_CODESTRING && k != VK_STACKSTRING && k != VK_STRING) {
    // The value becomes the only element of a new list. The empty value gives a list without
    // elements.
    VALUE list = 0;
    if (!VALUENEWSTACK(ctx, &list, 0)) return FALSE;
    if (v != VALUE_EMPTY && !STACKPUSH(ctx, list, v)) return FALSE;
    writeValue(out, list);
    return TRUE;
  }
  // 3. Lists: a point or rectangle of their numbers, or their one element.
  if (k == VK_LIST && code != VK_RGBCOLOR && code != VK_HLSCOLOR) {
    // The list is written out as text and parsed as the point or rectangle, so the parser decides
    // whether the count and the numbers fit.
    if (code == VK_POINT || code == VK_RECT) {
      VALUE text = 0;
      if (!STACKTOTEXT(ctx, &text, v)) return FALSE;
      return fValue ? VALUEFROMSTRING(ctx, code, static_cast<VALUE*>(out), text)
                    : VALUETOC(ctx, code, out, VALUE_NATIVE_MAX, text);
    }
    // A list of one element is tried as that element. If this doesn't succeed, the text of the
    // whole list is used in step 5.
    if (STACKGETSIZE(ctx, v) == 1) {
      VALUE e = 0;
      if (!STACKELEMENT(ctx, &e, v, 0)) return FALSE;
      if (isNumberKind(VALUEKIND(e)) && isNumberCode(code)) return VALUECHECK(ctx, code, out, e, fValue);
      if (isConstraint(code) && matchingWord(code, e) && VALUECHECK(ctx, code, out, e, fValue)) return TRUE;
    }
  }
  // 4. Colours keep their payload.
  if ((k == VK_HLSCOLOR || k == VK_RGBCOLOR) && (code == VK_HLSCOLOR || code == VK_RGBCOLOR)) {
    if (fValue) writeValue(out, MAKEVALUE(code, VALUEPAYLOAD(v)));
    else ql::store32(static_cast<BYTE*>(out), VALUEPAYLOAD(v));
    return TRUE;
  }
  // 5. Through the value's text.
  VALUE text = 0;
  if (!textOf(ctx, code, v, &text)) return FALSE;
  if (code == VK_STRING) {
    if (fValue) {
      writeValue(out, text);
      return TRUE;
    }
    // The empty text is handed on as an empty text, never as a null address.
    LPCSTR p = text == VALUE_EMPTY ? "" : VALUESTRINGPOINTER(ctx, text);
    if (!p) return fail(ctx, code, v);
    storeNativePointer(out, p);
    return TRUE;
  }
  if (isConstraint(code)) return constraintFromText(ctx, code, out, v, text, fValue);
  // Made after textOf, so only an error of the parsing step counts; textOf has a watch of its own.
  SilentFailure watch(ctx);
  BOOL ok = fValue ? VALUEFROMSTRING(ctx, code, static_cast<VALUE*>(out), text)
                   : VALUETOC(ctx, code, out, VALUE_NATIVE_MAX, text);
  return ok ? TRUE : watch.report(code, v);
}

}  // namespace

// Returns the services that were in place, so that a caller can put them back later.
ObjectServices installObjectServices(ObjectServices services) {
  ObjectServices old = g_objects;
  g_objects = services;
  return old;
}

// Always writes eight bytes, the low half first, whatever the width of a pointer in the build.
// With 32-bit pointers the upper half is zero. loadNativePointer is the reverse and relies on this
// layout.
void storeNativePointer(void* out, const void* p) {
  auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
  auto* o = static_cast<BYTE*>(out);
  ql::store32(o, static_cast<DWORD>(bits));
  ql::store32(o + 4, static_cast<DWORD>(bits >> 32));
}

// A handle fills the same eight bytes as an address, with zeros above its 16 bits.
void storeNativeHandle(void* out, WORD handle) {
  auto* o = static_cast<BYTE*>(out);
  ql::store32(o, handle);
  ql::store32(o + 4, 0);
}

const void* loadNativePointer(const void* in) {
  auto* b = static_cast<const BYTE*>(in);
  uint64_t bits = ql::load32(b) | static_cast<uint64_t>(ql::load32(b + 4)) << 32;
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(bits));
}

}  // namespace ql::value

using namespace ql::value;

extern "C" {

UINT VALUENATIVESIZE(WORD c) {
  if (c >= 128 && c <= 192) return 2;
  if (c >= 94) return 0;
  // The three object kinds travel as a four-byte reference, written by VALUECHECK, and not by the
  // general rule, which would give eight.
  if (c <= 32) return c == VK_BOOKOBJ || c == VK_LAYEROBJ || c == VK_GRAPHICOBJ ? 4 : kindNativeSize(c);
  if (const IntegerRange* r = rangeOf(c)) return r->width;
  switch (c) {
    case 33: return 10;
    case 61: case 63: case 64: case 65: case 69: return 2;
    case 66: return 8;
    default: break;
  }
  // Constraints handed on as their value's data take the largest form of their kinds.
  if (c == 70 || c == 76 || c == 77 || c == 79 || c == 80 || c == 81 || c == 90 || c == 91) {
    UINT n = 0;
    // The callback returns false to visit the whole row. The rows of these codes hold plain kinds
    // only, which kindNativeSize needs. Code 91 has an empty row and gives 0.
    forEachCandidate(c, [&](WORD w) {
      n = std::max(n, kindNativeSize(w));
      return false;
    });
    return n;
  }
  // Holds the float of code 93 and the whole value of codes 87 to 89. Codes without a native form,
  // such as 40 or 52, also end here, but VALUECHECK refuses them.
  return 4;
}

BOOL VALUECHECK(PLCONTEXT* ctx, WORD code, void* out, VALUE v, BOOL fValue) {
  // The number, list and object codes are taken out first and the switch handles the rest. Since
  // the range table holds codes 2 and 11 as well, a check against them accepts any number kind and
  // rounds it.
  if (const IntegerRange* r = rangeOf(code)) return checkInteger(ctx, *r, out, v, fValue);
  if (code == 33) return checkAnyNumber(ctx, out, v, fValue);
  if (code == 10 || code == 93) return checkReal(ctx, code, out, v, fValue);
  if (elementCode(code)) return checkElements(ctx, code, out, v, fValue);
  if (isObjectCode(code)) {
    if (!fValue || !objectAccepted(ctx, code, v)) return fail(ctx, code, v);
    writeValue(out, v);
    return TRUE;
  }
  WORD k = VALUEKIND(v);
  switch (code) {
    case 9: {
      if (k != VK_CODESTRING && k != VK_STACKSTRING && k != VK_STRING) return fail(ctx, code, v);
      if (fValue) {
        writeValue(out, v);
        return TRUE;
      }
      LPCSTR p = VALUESTRINGPOINTER(ctx, v);
      if (!p) return fail(ctx, code, v);
      storeNativePointer(out, p);
      return TRUE;
    }
    case 20:
    case 21:
    case 22: {
      // The value form passes v on without looking at its kind. The native form needs the exact
      // kind and a service that supplies the reference.
      if (fValue) {
        writeValue(out, v);
        return TRUE;
      }
      DWORD ref = 0;
      if (VALUEKIND(v) != code || !g_objects.reference || !g_objects.reference(ctx, v, &ref)) return fail(ctx, code, v);
      ql::store32(static_cast<BYTE*>(out), ref);
      return TRUE;
    }
    case 61:
    case 63:
    case 64:
    case 65: {
      if (!isSetKeyword(v, 136)) return fail(ctx, code, v);
      WORD n = static_cast<WORD>(v & 0xFFFF);
      if (!objectTypeAccepted(code, n, fValue)) return fail(ctx, code, v);
      if (fValue) writeValue(out, v);
      else ql::store16(static_cast<BYTE*>(out), n);
      return TRUE;
    }
    case 66: return checkSegmentOffset(ctx, out, v, fValue);
    case 69:
    case 78:
    case 154:
    case 161: {
      bool ok = false;
      if (code == 69) ok = isSetKeyword(v, 143) || k == VK_RESOURCE || k == VK_INTEGER || k == VK_LONG;
      if (code == 78) ok = k == VK_POINT || k == VK_STACKPOINT || isSetKeyword(v, 167);
      if (code == 154) ok = isSetKeyword(v, 154) || v == VALUE_EMPTY;
      if (code == 161) ok = isSetKeyword(v, 161);
      // These four codes exist in value form only; a value of the right kind is still refused when
      // the native form is asked for.
      if (!ok || !fValue) return fail(ctx, code, v);
      writeValue(out, v);
      return TRUE;
    }
    case 87:
    case 88:
    case 89: {
      // The sets follow the codes: 87 goes with 169, 88 with 170 and 89 with 171.
      WORD set = static_cast<WORD>(169 + (code - 87));
      if (k != VK_POINT && k != VK_STACKPOINT && !isSetKeyword(v, set)) return fail(ctx, code, v);
      if (fValue) writeValue(out, v);
      else ql::store32(static_cast<BYTE*>(out), v);
      return TRUE;
    }
    default: break;
  }
  // A code without a rule of its own passes v on unchanged in value form. VALUEAS relies on a
  // match of the kind before it comes here.
  if (fValue) {
    writeValue(out, v);
    return TRUE;
  }
  return nativeData(ctx, code, out, v);
}

BOOL VALUECONVERT(PLCONTEXT* ctx, WORD code, VALUE* out, VALUE v) { return convert(ctx, code, out, v, TRUE); }

BOOL VALUECONVERTTOC(PLCONTEXT* ctx, WORD code, void* out, VALUE v) { return convert(ctx, code, out, v, FALSE); }

BOOL VALUEAS(PLCONTEXT* ctx, WORD code, VALUE* out, VALUE v) {
  WORD k = VALUEKIND(v);
  // A value already of the wanted kind or set is returned as it is, without a check. Otherwise a
  // constraint gets a direct check if its row names the kind, and a refusal there still leads to
  // the full conversion.
  if ((isSet(code) && isSetKeyword(v, code)) || k == code) {
    *out = v;
    return TRUE;
  }
  if (isConstraint(code) && matchingWord(code, v) && VALUECHECK(ctx, code, out, v, TRUE)) return TRUE;
  return VALUECONVERT(ctx, code, out, v);
}

BOOL VALUEASC(PLCONTEXT* ctx, WORD code, void* out, VALUE v) {
  WORD k = VALUEKIND(v);
  // Unlike VALUEAS, a matching kind still goes through VALUECHECK, because the native bytes have
  // to be written. The code and stack strings also count as matching for VK_STRING, which spares
  // them the way through text.
  if ((isSet(code) && isSetKeyword(v, code)) || k == code ||
      (code == VK_STRING && (k == VK_CODESTRING || k == VK_STACKSTRING)))
    return VALUECHECK(ctx, code, out, v, FALSE);
  if (isConstraint(code) && matchingWord(code, v) && VALUECHECK(ctx, code, out, v, FALSE)) return TRUE;
  return VALUECONVERTTOC(ctx, code, out, v);
}

}  // extern "C"
