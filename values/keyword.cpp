// Keyword values (kinds 1 and 31), the value tables resource, and the
// names, parsing and numeric forms of keyword sets.
#include "values/keyword.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/kernel.h"
#include "ql30utl/sym.h"
#include "values/value_internal.h"

namespace ql::value {

namespace {

constexpr UINT kNameBuffer = 32;   // the smallest buffer VALUEKEYWORDNAME writes into
constexpr UINT kCleanLimit = 128;  // keyword texts are cut to 127 characters

bool inSetRange(WORD set) { return set >= 128 && set <= 192; }

// The set code of a set code or of a kind-31 high word; 0 when it is neither.
WORD setOf(WORD set) {
  // The high word of a kind-31 value is 0x7C00 plus the set, so 0x7C8F comes down to 143 and a
  // plain 143 passes unchanged. The 0x0400 of a kind-1 value stays below 0x7C00 and gives 0, so
  // keywordName must test for it before it calls this.
  if (set >= SET_HIGHWORD) set = static_cast<WORD>(set - SET_HIGHWORD);
  return inSetRange(set) ? set : 0;
}

// Numbers that the numeric sets admit as keyword values without a name.
bool numericAdmitted(WORD set, WORD value) {
  switch (set) {
    case 143: return value <= 44;
    case 134: return value >= 4 && value <= 9;
    case 135: return (value >= 1 && value <= 128) || (value >= 253 && value <= 255);
    default: return false;
  }
}

// The name of a keyword, into a buffer of `size` bytes.
bool keywordName(WORD set, WORD value, char* buffer, size_t size) {
  // The size is tested before any lookup, so a short buffer fails even when the name would have
  // fitted.
  if (size < kNameBuffer) return false;
  if (set == KEYWORD_HIGHWORD) return ql::utl::sym::lookupName(2, value, buffer, size);
  set = setOf(set);
  if (!set) return false;
  int vocabulary = keywordSetVocabulary(set);
  if (vocabulary != 1) return ql::utl::sym::lookupName(vocabulary, value, buffer, size);
  const ValueTables& t = valueTables();
  WORD n = t.pairCount(set);
  // Without pairs the value is the word's own number. Tables that could not be read lead here as
  // well, and so does set 192, because pairCount covers only 128 to 191.
  if (n == 0) return ql::utl::sym::lookupName(1, value, buffer, size);
  // Several words may share one value; the first pair that holds it wins, so the order of the
  // pairs decides which name is shown.
  for (WORD i = 0; i < n; ++i)
    if (t.pairValue(set, i) == value) return ql::utl::sym::lookupName(1, t.pairSymbol(set, i), buffer, size);
  // A set with pairs does not fall back on the word's number. A value missing from its pairs has
  // no name, though keywordValid may still admit it as a number.
  return false;
}

bool keywordValid(WORD set, WORD value) {
  char name[kNameBuffer];
  return keywordName(set, value, name, sizeof name) || numericAdmitted(set, value);
}

// The text of a string value, cleaned of blanks and tabs at both ends and
// cut to 127 characters; false when the value is no text.
bool cleanText(PLCONTEXT* ctx, VALUE text, char (&out)[kCleanLimit]) {
  const char* p = nullptr;
  DWORD n = 0;
  if (!stringView(ctx, text, &p, &n)) return false;
  // A zero byte inside the string ends the text; what follows it is ignored.
  n = static_cast<DWORD>(strnlen(p, n));
  if (n == 0) {
    out[0] = 0;
    return true;
  }
  VALUECLEANSTRING(out, kCleanLimit, p, n);
  return true;
}

// A number read from a cleaned text, quietly; false when it is no number. A
// keyword that is no number is the set's own failure, not a rejected number.
bool numberOfText(PLCONTEXT* ctx, const char* text, double* d) {
  if (!*text) return false;
  QuietScope quiet;
  // The flag is shared state, so it is put back after the attempt: trying a word as a number must
  // not look like a rejected number to later code.
  bool rejected = state().fNumberRejected;
  bool ok = LPSTRTODOUBLE(ctx, d, text, 0) != 0;
  state().fNumberRejected = rejected;
  return ok;
}

// The numeric forms of sets 143, 134, 135 and 137: a value, or the set's
// message recorded.
bool numericKeyword(PLCONTEXT* ctx, WORD set, const char* text, VALUE original, WORD* out) {
  if (set != 143 && set != 134 && set != 135 && set != 137) {
    VALUEKEYWORDSETERROR(ctx, set, original);
    return false;
  }
  double d = 0;
  bool number = numberOfText(ctx, text, &d);
  // The range is tested before the cast, since converting a double that does not fit a WORD is
  // undefined. "12.0" is integral, "12.5" is not. When the test fails n is 0, which sets 143 and
  // 134 accept as a number, so the cases below must look at integral before n.
  bool integral = number && d == std::floor(d) && d >= 0 && d <= 65535;
  WORD n = integral ? static_cast<WORD>(d) : 0;
  switch (set) {
    case 143:
      if (integral && n <= 44) {
        *out = n;
        return true;
      }
      CDBSETPLERR(ctx, 3, ERR_CURSOR, original);
      return false;
    case 134: {
      // The number written is not the value kept: 3 gives 6 and 8 gives 9. The numbers 5 and 7
      // have no entry, so they end with the line style message.
      static constexpr struct { WORD number, value; } kMap[] = {{0, 1}, {1, 4}, {2, 5}, {3, 6},
                                                                 {4, 7}, {6, 8}, {8, 9}};
      if (integral)
        for (auto m : kMap)
          if (m.number == n) {
            *out = m.value;
            return true;
          }
      CDBSETPLERR(ctx, 3, ERR_LINESTYLE, original);
      return false;
    }
    case 135:
      if (integral && ((n >= 1 && n <= 128) || (n >= 253 && n <= 255))) {
        *out = n;
        return true;
      }
      CDBSETPLERR(ctx, 3, ERR_PATTERN, original);
      return false;
    case 137:
      // This case tests number, not integral, because 1.5 is allowed. All three factors are exact
      // in binary, so plain equality works, and (1.5 - 1) * 2 gives 1: the values kept are 0, 1
      // and 2.
      if (number && (d == 1.0 || d == 1.5 || d == 2.0)) {
        *out = static_cast<WORD>((d - 1.0) * 2.0);
        return true;
      }
      CDBSETPLERR(ctx, 3, ERR_LINESPACING, original);
      return false;
    default: break;
  }
  VALUEKEYWORDSETERROR(ctx, set, original);
  return false;
}

// ---- Kind 1 ----------------------------------------------------------------------------

bool parseGeneralKeyword(PLCONTEXT* ctx, VALUE text, WORD* out) {
  char clean[kCleanLimit];
  // Keyword 1 stands for the empty value. A text of nothing but blanks and tabs gives it too, and
  // keywordToString turns 1 back into VALUE_EMPTY.
  if (text == VALUE_EMPTY || (cleanText(ctx, text, clean) && !clean[0])) {
    *out = 1;
    return true;
  }
  if (!cleanText(ctx, text, clean)) {
    CDBSETPLERR(ctx, 3, ERR_BADTERM, text);
    return false;
  }
  // Zero is refused here along with negative numbers, while VALUEPARSEKEYWORD accepts symbol 0.
  SHORT n = SYMLOOKUPNUMBER(2, clean);
  if (n <= 0) {
    CDBSETPLERR(ctx, 3, ERR_BADTERM, text);
    return false;
  }
  *out = static_cast<WORD>(n);
  return true;
}

BOOL keywordToString(PLCONTEXT* ctx, VALUE* out, VALUE v) {
  WORD n = static_cast<WORD>(v & 0xFFFF);
  if (n == 1) {
    *out = VALUE_EMPTY;
    return TRUE;
  }
  char name[64];
  if (!keywordName(KEYWORD_HIGHWORD, n, name, sizeof name)) {
    CDBSETPLERR(ctx, 3, ERR_BADTERM, VALUEFROMINT(n));
    return FALSE;
  }
  return VALUENEWSTRING(ctx, out, name, 0);
}

BOOL keywordFromString(PLCONTEXT* ctx, VALUE* out, VALUE text, DWORD) {
  WORD n = 0;
  if (!parseGeneralKeyword(ctx, text, &n)) return FALSE;
  *out = MAKEVALUE(VK_KEYWORD, n);
  return TRUE;
}

BOOL keywordToC(PLCONTEXT* ctx, void* out, DWORD cbOut, VALUE text, DWORD) {
  WORD n = 0;
  // The room is tested first, so a destination under two bytes fails without parsing and without a
  // recorded error.
  if (cbOut < 2 || !parseGeneralKeyword(ctx, text, &n)) return FALSE;
  ql::store16(static_cast<BYTE*>(out), n);
  return TRUE;
}

uintptr_t keywordData(HEAP*, VALUE v) { return v & 0xFFFF; }

// The empty value and the null reference are always usable; other keywords
// must have a name.
BOOL keywordValidate(HEAP*, VALUE v) {
  // Bits 25-16 carry a set code only in kind-31 words. They must be zero here, because the other
  // kind-1 methods read just the low 16 bits and would not notice them.
  if ((v & 0x03FF0000u) != 0) return FALSE;
  WORD n = static_cast<WORD>(v & 0xFFFF);
  char name[kNameBuffer];
  return n <= 1 || keywordName(KEYWORD_HIGHWORD, n, name, sizeof name);
}

// ---- Kind 31 ---------------------------------------------------------------------------

WORD setOfValue(VALUE v) { return static_cast<WORD>((v >> 16) & 0x3FF); }

BOOL setKeywordToString(PLCONTEXT* ctx, VALUE* out, VALUE v) {
  WORD set = setOfValue(v);
  WORD n = static_cast<WORD>(v & 0xFFFF);
  char name[64];
  if (keywordName(set, n, name, sizeof name)) return VALUENEWSTRING(ctx, out, name, 0);
  // The name is tried first, so digits appear only for an admitted number without one. A WORD has
  // at most five digits, which fit the buffer; the length is passed because to_chars writes no
  // closing zero.
  if (numericAdmitted(set, n)) {
    char digits[8];
    auto r = std::to_chars(digits, digits + sizeof digits, n);
    return VALUENEWSTRING(ctx, out, digits, static_cast<UINT>(r.ptr - digits));
  }
  CDBSETPLERR(ctx, 3, ERR_BADKEYWORD, VALUEFROMINT(n));
  return FALSE;
}

// The set is added to 0x7C00 as it comes, so it must be a plain code: 143 gives the high word
// 0x7C8F, and the parsed value fills the low word.
BOOL setKeywordFromString(PLCONTEXT* ctx, VALUE* out, VALUE text, DWORD set) {
  WORD n = 0;
  if (!VALUEPARSEKEYWORD(ctx, &n, text, static_cast<WORD>(set))) return FALSE;
  *out = (static_cast<DWORD>(SET_HIGHWORD + set) << 16) | n;
  return TRUE;
}

BOOL setKeywordToC(PLCONTEXT* ctx, void* out, DWORD cbOut, VALUE text, DWORD set) {
  WORD n = 0;
  if (cbOut < 2 || !VALUEPARSEKEYWORD(ctx, &n, text, static_cast<WORD>(set))) return FALSE;
  ql::store16(static_cast<BYTE*>(out), n);
  return TRUE;
}

BOOL setKeywordValidate(HEAP*, VALUE v) {
  WORD set = setOfValue(v);
  return inSetRange(set) && keywordValid(set, static_cast<WORD>(v & 0xFFFF));
}

// A stored keyword is trusted only when it is one this library can name:
// a word that loads always validates.
BOOL keywordLoad(PLCONTEXT* ctx, const VALUESTREAM* s, WORD kind, VALUE* out, DWORD* used) {
  // The word is held in a local until it has been validated, so a damaged one never reaches the
  // caller's value.
  VALUE v = 0;
  if (!wordLoad(ctx, s, kind, &v, used)) return FALSE;
  BOOL ok = kind == VK_KEYWORD ? keywordValidate(ctx->lpHeap, v) : setKeywordValidate(ctx->lpHeap, v);
  if (!ok) return damaged(ctx);
  *out = v;
  return TRUE;
}

// The entries are positional and must keep the member order of VALUEMETHODS. Both kinds share the
// copy, size, load and save methods because the whole value lies in the word; keywordLoad picks
// the validator by kind.
const VALUEMETHODS kKeyword = {VCLASS_OTHER,      keywordToString, keywordFromString, keywordData,
                               keywordToC,        copyWordUnchanged, keywordValidate,  wordSavedSize,
                               keywordLoad,       wordSave};
const VALUEMETHODS kSetKeyword = {VCLASS_OTHER,   setKeywordToString, setKeywordFromString, keywordData,
                                  setKeywordToC,  copyWordUnchanged,  setKeywordValidate,   wordSavedSize,
                                  keywordLoad,    wordSave};
const KindMethodsRegistration kRegKeyword(VK_KEYWORD, &kKeyword);
const KindMethodsRegistration kRegSetKeyword(VK_SETKEYWORD, &kSetKeyword);

}  // namespace

int keywordSetVocabulary(WORD set) {
  switch (set) {
    case 160: return 7;
    case 136: return 3;
    case 148: return 6;
    case 159: return 5;
    default: return 1;
  }
}

// ---- The value tables ------------------------------------------------------------------

WORD ValueTables::pairCount(WORD set) const {
  // A map entry is four bytes, the count and then the offset of the pairs, so set 130 is read at
  // setMap + 8. An offset of 0 means no pairs, whatever the count says.
  if (!valid || set < 128 || set > 191) return 0;
  DWORD at = setMap + 4u * (set - 128u);
  WORD offset = ql::load16(bytes.data() + at + 2);
  return offset ? ql::load16(bytes.data() + at) : 0;
}

// Neither this nor pairSymbol checks its arguments. Callers must keep i below pairCount(set),
// which is 0 for unread tables and for sets outside the map. A pair is four bytes, the value first
// and then the symbol.
WORD ValueTables::pairValue(WORD set, WORD i) const {
  WORD offset = ql::load16(bytes.data() + setMap + 4u * (set - 128u) + 2);
  return ql::load16(bytes.data() + offset + 4u * i);
}

WORD ValueTables::pairSymbol(WORD set, WORD i) const {
  WORD offset = ql::load16(bytes.data() + setMap + 4u * (set - 128u) + 2);
  return ql::load16(bytes.data() + offset + 4u * i + 2);
}

WORD ValueTables::typeMessage(WORD code) const {
  if (!valid || code > 94) return 0;
  return ql::load16(bytes.data() + typeMessages + 2u * code);
}

// There are 65 messages but only 64 map entries: set 192 has a message and no pairs.
WORD ValueTables::setMessage(WORD set) const {
  if (!valid || !inSetRange(set)) return 0;
  return ql::load16(bytes.data() + setMessages + 2u * (set - 128u));
}

bool readValueTables(const BYTE* data, DWORD size, ValueTables* out) {
  *out = ValueTables{};
  // The offsets in the image are 16-bit, so a larger image could not be addressed. The result was
  // reset above, so each failure leaves it not valid.
  if (!data || size < 2 || size > 0xFFFF) return false;
  DWORD dir = ql::load16(data);
  if (dir < 2 || dir + 6 > size) return false;
  DWORD map = ql::load16(data + dir), types = ql::load16(data + dir + 2), sets = ql::load16(data + dir + 4);
  // The blocks take 256 bytes for 64 map entries, 190 for 95 type messages and 130 for 65 set
  // messages. The sums are 32-bit and cannot wrap, and the accessors rely on this check instead of
  // testing bounds themselves.
  if (map < 2 || map + 4 * 64 > size || types < 2 || types + 2 * 95 > size || sets < 2 || sets + 2 * 65 > size)
    return false;
  for (DWORD i = 0; i < 64; ++i) {
    DWORD count = ql::load16(data + map + 4 * i), offset = ql::load16(data + map + 4 * i + 2);
    // The whole run of pairs must lie inside the image: 3 pairs at offset 500 need a size of at
    // least 512. This is what lets pairValue and pairSymbol index freely.
    if (offset && (offset < 2 || offset + 4 * count > size)) return false;
  }
  out->bytes.assign(data, data + size);
  out->setMap = static_cast<WORD>(map);
  out->typeMessages = static_cast<WORD>(types);
  out->setMessages = static_cast<WORD>(sets);
  out->valid = true;
  return true;
}

const ValueTables& valueTables() {
  static ValueTables tables;
  static bool tried = false;
  // When the module or its resource is not found, tried stays false and the next call looks again;
  // until then the empty tables answer.
  if (!tables.valid && !tried) {
    HINSTANCE module = GetModuleHandle("QL30BAS");
    HRSRC r = module ? FindResource(module, MAKEINTRESOURCE(ID_VALUETABLES), MAKEINTRESOURCE(RT_VALUETABLES)) : 0;
    HGLOBAL h = r ? LoadResource(module, r) : 0;
    if (h) {
      const BYTE* p = static_cast<const BYTE*>(LockResource(h));
      if (p) {
        tried = true;  // a damaged table stays unread for the library's life
        readValueTables(p, SizeofResource(module, r), &tables);
        UnlockResource(h);
      }
      FreeResource(h);
    }
  }
  return tables;
}

WORD typeMessage(WORD code) { return valueTables().typeMessage(code); }

}  // namespace ql::value

using namespace ql::value;

extern "C" {

BOOL VALUENEWKEYWORD(PLCONTEXT* ctx, VALUE* out, WORD set, WORD value) {
  set = setOf(set);
  if (!set || !keywordValid(set, value)) {
    CDBSETPLERR(ctx, 3, ERR_BADKEYWORD, VALUEFROMINT(value));
    return FALSE;
  }
  *out = (static_cast<DWORD>(SET_HIGHWORD + set) << 16) | value;
  return TRUE;
}

BOOL VALUEKEYWORDNAME(PLCONTEXT*, WORD set, WORD value, LPSTR buffer, UINT size) {
  if (!buffer) return FALSE;
  return keywordName(set, value, buffer, size) ? TRUE : FALSE;
}

BOOL VALUEPARSEKEYWORD(PLCONTEXT* ctx, WORD* out, VALUE text, WORD set) {
  set = setOf(set);
  if (text == VALUE_EMPTY || !set) {
    CDBSETPLERR(ctx, 3, ERR_BADTERM, text);
    return FALSE;
  }
  char clean[kCleanLimit];
  if (!cleanText(ctx, text, clean)) {
    VALUEKEYWORDSETERROR(ctx, set, text);
    return FALSE;
  }
  int vocabulary = set > 160 ? 1 : keywordSetVocabulary(set);
  // An empty cleaned text skips the lookup and goes on to numericKeyword, which records the set's
  // message because it is no number.
  SHORT symbol = clean[0] ? SYMLOOKUPNUMBER(static_cast<WORD>(vocabulary), clean) : -1;
  if (symbol >= 0) {
    const ValueTables& t = valueTables();
    // The symbols in the pairs are numbers of vocabulary 1, so a set with another vocabulary takes
    // the symbol itself as its value.
    WORD n = vocabulary == 1 ? t.pairCount(set) : 0;
    if (n == 0) {
      *out = static_cast<WORD>(symbol);
      return TRUE;
    }
    // A word that the vocabulary knows but this set does not pair drops out of the loop. It then
    // fails in numericKeyword with the set's message, and does not pass as a value of the set.
    for (WORD i = 0; i < n; ++i)
      if (t.pairSymbol(set, i) == static_cast<WORD>(symbol)) {
        *out = t.pairValue(set, i);
        return TRUE;
      }
  }
  return numericKeyword(ctx, set, clean, text, out) ? TRUE : FALSE;
}

void VALUEKEYWORDSETERROR(PLCONTEXT* ctx, WORD set, VALUE v) {
  // A set out of range becomes 0 in setOf and then gets message 0, as does any set while the
  // tables are unread.
  CDBSETPLERR(ctx, 3, valueTables().setMessage(setOf(set)), v);
}

}  // extern "C"
