// Script values: the 32-bit VALUE word, its kinds, the script context that
// every value routine takes first, and the generic value operations.
//
// A VALUE is one 32-bit word: the kind in bits 31-26 and a payload in bits
// 25-0. Integers, colours and keywords live in the word itself; strings,
// numbers, longs, points, rectangles, dates, times, lists, arrays, colour
// tables, icons, object values and resource values live in the client's
// script heap (values/heap.h), where the payload names the heap block (bits
// 25-16) and the offset of the object's data in it (bits 15-0). Constants of
// compiled handlers and texts on the interpreter's stack are named by an
// offset into that code or stack.
//
// Every operation dispatches through a table of method records, one per
// kind (VALUEMETHODS). Families of kinds that live in other files install
// their records with ql::value::installKindMethods (see the end of this
// header); kinds without a record fail every method.
//
// Results: routines that answer BOOL give non-zero on success and 0 on
// failure; a failure of a public routine leaves one error in the context's
// error block (CDBSETPLERR), unless said otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/types.h"
#include "ql30utl/sym.h"
#include "values/heap.h"

extern "C" {

typedef DWORD VALUE;

// ---------------------------------------------------------------------------
// The kinds.
enum : WORD {
  VK_NONE = 0,           // no value: every method fails
  VK_KEYWORD = 1,        // keyword of the general vocabulary: low 16 bits the number
  VK_INTEGER = 2,        // signed 26-bit integer in the word
  VK_HLSCOLOR = 3,       // colour whose text is hue, lightness, saturation
  VK_CODESTRING = 4,     // string constant of handler code: frame (25-16), offset (15-0)
  VK_CODENUMBER = 5,     // number constant of handler code: 8-byte double
  VK_STACKSTRING = 6,    // string on the interpreter's stack: offset (15-0)
  VK_STACKNUMBER = 7,    // number on the interpreter's stack: 8-byte double
  VK_STACKPOINT = 8,     // point on the interpreter's stack: x, y as 16-bit numbers
  VK_STRING = 9,         // heap string: u16 length n, n bytes, a 0 byte
  VK_NUMBER = 10,        // heap number: 8-byte IEEE double
  VK_LONG = 11,          // heap long: signed 32-bit integer
  VK_POINT = 12,         // heap point: x, y (signed 16 bits each)
  VK_RECT = 13,          // heap rectangle: four signed 16-bit numbers
  VK_DATE = 14,
  VK_TIME = 15,
  VK_LIST = 16,          // STACKVALUE
  VK_ARRAY = 17,         // ARRAYVALUE
  VK_COLORTABLE = 18,
  VK_ICON = 19,
  VK_BOOKOBJ = 20,       // book object value
  VK_LAYEROBJ = 21,      // page or background object value
  VK_GRAPHICOBJ = 22,    // graphic object value
  VK_CONNECTION = 23,    // connection reference (owned by other families)
  VK_REQUEST = 24,       // request reference (owned by other families)
  VK_RESOURCE = 25,      // resource value
  VK_BOOKREF = 26,       // book reference (counted by the object store)
  VK_LAYERREF = 27,      // layer reference
  VK_GRAPHICREF = 28,    // graphic reference
  VK_UNUSED29 = 29,
  VK_UNUSED30 = 30,
  VK_SETKEYWORD = 31,    // keyword of a set: set code (25-16), number (15-0)
  VK_RGBCOLOR = 32,      // colour whose text is red, green, blue: 0x00BBGGRR
  VK_COUNT = 33
};

// Class bytes of the method records.
enum : BYTE { VCLASS_NUMBER = 0, VCLASS_STRING = 1, VCLASS_OBJECT = 2, VCLASS_OTHER = 3 };

// The two null words: the empty value (keyword 1: new list elements, unset
// array elements, the empty text) and the null object reference (keyword 0).
constexpr VALUE VALUE_EMPTY = 0x04000001u;
constexpr VALUE VALUE_NULLREF = 0x04000000u;

constexpr WORD VALUEKIND(VALUE v) { return static_cast<WORD>(v >> 26); }
constexpr DWORD VALUEPAYLOAD(VALUE v) { return v & 0x03FFFFFFu; }
constexpr VALUE MAKEVALUE(WORD kind, DWORD payload) {
  return (static_cast<DWORD>(kind) << 26) | (payload & 0x03FFFFFFu);
}
// Words of the heap kinds 9-25.
constexpr VALUE VALUE_HEAP_FIRST = 0x24000000u;
constexpr VALUE VALUE_HEAP_LAST = 0x67FFFFFFu;
constexpr bool VALUEISHEAPWORD(VALUE v) { return v >= VALUE_HEAP_FIRST && v <= VALUE_HEAP_LAST; }

// Integers held in the word, and the strings the heap can hold.
constexpr LONG VALUE_INT_MIN = -33554432;  // -2^25
constexpr LONG VALUE_INT_MAX = 33554431;   //  2^25 - 1
constexpr WORD VALUE_STRING_LIMIT = 65533;  // lengths from here on are refused (8191)

constexpr VALUE VALUEFROMINT(LONG n) { return MAKEVALUE(VK_INTEGER, static_cast<DWORD>(n)); }
// The integer of a kind-2 word, sign-extended from bit 25.
constexpr LONG VALUEINT(VALUE v) {
  return static_cast<LONG>(static_cast<int32_t>(v << 6) >> 6);
}

// ---------------------------------------------------------------------------
// The international settings packet of a client (216 bytes, filled from the
// [intl] section of the Windows profile). Texts are 0-terminated within
// their size.
struct INTLPKT {
  WORD iCountry, iCurrDigits, iCurrency, iDate, iDigits, iLzero, iMeasure, iNegCurr, iTime, iTLZero;
  char s1159[3];
  char s2359[3];
  char sCountry[64];
  char sCurrency[4];
  char sDecimal[2];
  char sLanguage[64];
  char sList[2];
  char sLongDate[32];
  char sShortDate[16];
  char sThousand[2];
  char sTime[2];
  char sDate[2];
};
static_assert(sizeof(INTLPKT) == 216, "the settings packet is read by offset");

// The error block of a script context. Classes: 1 an error without message
// (code kept), 2 the code's text formatted with a 32-bit number, 3 with the
// text of a VALUE, 4 with a text. The message value is the formatted
// message, or the empty value when there is none.
struct PLERRORBLOCK {
  WORD wClass;      // 0: no error pending
  WORD wCode;       // the message id
  uintptr_t dwArg;  // classes 1-3: a 32-bit quantity; class 4: the text's address (valid during the call)
  VALUE vMessage;
};

// The script context of one client: built and owned by the interpreter's
// caller, handed first to every value routine.
struct PLCONTEXT {
  void* lpClient;            // the client's own header (not read here)
  HEAP* lpHeap;              // the client's script heap
  const WORD* lpConstraints; // constraint lists of type codes 33-94 (8 words each), set by VALUEINIT
  WORD nFrame;               // current heap frame: new values are made there
  BYTE fNoErrors;            // while non-zero, CDBSETPLERR records nothing
  BYTE fExactIntegers;       // while non-zero, VALUEROUND refuses fractions
  PLERRORBLOCK err;
  WORD wFpStatus;            // floating-point status left for MATHERROR
  VALUE vCurPage;            // the current page (a reference)
  VALUE vCurBkgnd;           // the current background (a reference)
  WORD fBkgndCurrent;        // non-zero while the background is the current layer
  VALUE vDateFormat;         // built once from the settings; VALUE_NULLREF until then
  VALUE vTimeFormat;
  INTLPKT* lpIntl;           // null until VALUELOADINTLPKT runs
  // The interpreter's stack area, against which kinds 6-8 resolve their
  // offsets; null when the client has none.
  BYTE* lpStack;
  DWORD cbStack;
};

// A position in a byte stream of saved values, with its end: nothing is read
// or written at or past lpEnd.
struct VALUESTREAM {
  BYTE* lpPos;
  BYTE* lpEnd;
};

// The per-kind methods. A method that fails returns 0 and records nothing,
// unless its family says otherwise.
struct VALUEMETHODS {
  BYTE bClass;  // VCLASS_*
  // The value's text form: a string value (kind 4, 6 or 9, or the empty value).
  BOOL (*toString)(PLCONTEXT* ctx, VALUE* out, VALUE v);
  // A value of this kind parsed from a text; `extra` carries the keyword-set code of kind 31.
  BOOL (*fromString)(PLCONTEXT* ctx, VALUE* out, VALUE text, DWORD extra);
  // The value's data address, or for kinds held in the word the payload as a number.
  uintptr_t (*dataPointer)(HEAP* heap, VALUE v);
  // The native form parsed from a text, written into out (at most cbOut bytes).
  BOOL (*toC)(PLCONTEXT* ctx, void* out, DWORD cbOut, VALUE text, DWORD extra);
  // A value of the same kind whose storage lies in the given frame.
  BOOL (*copy)(PLCONTEXT* ctx, WORD nFrame, VALUE* out, VALUE v);
  // Non-zero when the value may be used; null means "never valid".
  BOOL (*validate)(HEAP* heap, VALUE v);
  // Bytes of the saved form after the kind word; 0 when nothing is saved.
  DWORD (*savedSize)(PLCONTEXT* ctx, VALUE v);
  // Reads the saved form of `kind` at the stream's position (after the kind
  // word) into *out, in the context's current frame; *used receives the
  // bytes read. Damaged or short data fails with an error recorded.
  BOOL (*load)(PLCONTEXT* ctx, const VALUESTREAM* stream, WORD kind, VALUE* out, DWORD* used);
  // Writes the saved form at the stream's position; fails when it does not fit.
  BOOL (*save)(PLCONTEXT* ctx, VALUE v, const VALUESTREAM* stream);
};

// ---------------------------------------------------------------------------
// The script error block.

// Records an error: nothing while fNoErrors is set or error reporting is
// switched off (ql::value::state().fReportErrors); code 255 is class 1.
void CDBSETPLERR(PLCONTEXT* ctx, WORD wClass, WORD wCode, uintptr_t dwArg);
// Clears the block and frees its message value.
void CDBRESETPLERR(PLCONTEXT* ctx);

// ---------------------------------------------------------------------------
// Generic value operations.

BOOL VALUEINIT(PLCONTEXT* ctx);
void* VALUENEW(PLCONTEXT* ctx, UINT size);       // kind 0 object in the current frame; 8058 on failure
void VALUEDISPOSE(PLCONTEXT* ctx, void* data);   // HEAPFREE without release of contents
void VALUEFREE(PLCONTEXT* ctx, VALUE v);          // frees what the value holds (valid heap words only)
void VALUEMARK(PLCONTEXT* ctx, VALUE v);          // marks for the collector
BOOL VALUEVALIDATE(HEAP* heap, VALUE v);
BOOL VALUEVALIDATEDEFAULT(HEAP* heap, VALUE v);
// The text form. *out may be v itself (kinds 4, 6, 9, the empty value):
// free the result after use only when it differs from v.
BOOL VALUETOSTRING(PLCONTEXT* ctx, VALUE* out, VALUE v);
// Type codes 128-192 parse a keyword of that set (kind 31), codes 0-32 the kind.
BOOL VALUEFROMSTRING(PLCONTEXT* ctx, WORD wType, VALUE* out, VALUE text);
BOOL VALUETOC(PLCONTEXT* ctx, WORD wType, void* out, DWORD cbOut, VALUE text);
// Writes the value's data: 8 bytes for kinds 5, 7, 10, 13; 4 bytes for 8, 11, 12;
// the 16-bit keyword number for kinds 1 and 31; the 32-bit payload for kinds 2
// (sign-extended), 3 and 32; the data pointer (a uintptr_t) otherwise. The
// buffer must hold 8 bytes.
BOOL VALUEVALUE(PLCONTEXT* ctx, void* out, VALUE v);
// Frame -2: the current frame; -1: frame 0.
BOOL VALUECOPY(PLCONTEXT* ctx, int nFrame, VALUE* out, VALUE v);
constexpr int VALUECOPY_CURRENT = -2;
constexpr int VALUECOPY_OUTERMOST = -1;
LPCSTR VALUESTRINGPOINTER(PLCONTEXT* ctx, VALUE v);  // null for the empty value and non-strings
DWORD VALUESTRINGLENGTH(PLCONTEXT* ctx, VALUE v);
DWORD VALUESAVEDSIZE(PLCONTEXT* ctx, VALUE v);       // 2 + the kind's saved size, or 0
BOOL VALUESAVESTREAM(PLCONTEXT* ctx, VALUE v, const VALUESTREAM* stream);
// The loaded value, or 0 (kind 0) with an error recorded when the data is
// short or damaged. The stream's position is left where it was.
VALUE VALUELOADSTREAM(PLCONTEXT* ctx, const VALUESTREAM* stream);
void VALUETYPEERROR(PLCONTEXT* ctx, WORD wClass, WORD wType, VALUE v);
// Scrambles or unscrambles `count` bytes in place with the low byte of `key`;
// the pointer just past them, or null when the library's table is missing.
BYTE* RDCRYPT(BYTE* buffer, DWORD count, DWORD key);

// ---------------------------------------------------------------------------
// Numbers and strings.

// A heap string of `length` bytes (0: the text's own length; a null text
// leaves the bytes to the caller and writes only the terminating 0).
BOOL VALUENEWSTRING(PLCONTEXT* ctx, VALUE* out, LPCSTR text, UINT length);
BOOL VALUENEWLONG(PLCONTEXT* ctx, VALUE* out, LONG n);
BOOL VALUENEWDOUBLE(PLCONTEXT* ctx, VALUE* out, double d);
BOOL VALUENEWFROMLONG(PLCONTEXT* ctx, VALUE* out, LONG n);
BOOL VALUENEWFROMDOUBLE(PLCONTEXT* ctx, VALUE* out, double d);
// Radix 0: decimal or, after "0x", hexadecimal; 2, 8, 10, 16 force that radix (integers).
BOOL LPSTRTODOUBLE(PLCONTEXT* ctx, double* out, LPCSTR text, UINT radix);
LPSTR VALUESTRIPCURRENCY(LPSTR text, LPCSTR mark);
LPSTR VALUECLEANNUMBER(PLCONTEXT* ctx, LPSTR buffer, UINT size, LPCSTR text, LPCSTR currency, UINT radix);
BOOL VALUEPARSELONG(PLCONTEXT* ctx, LONG* out, VALUE text);
// The number's text (at most size - 1 characters and a 0); answers its length.
UINT VALUENUMBERTEXT(double d, LPSTR buffer, UINT size);
// The number's text as a new heap string.
BOOL VALUEFORMATNUMBER(PLCONTEXT* ctx, VALUE* out, double d);

// Helpers shared with the conversions.
BOOL VALUEROUND(PLCONTEXT* ctx, LONG* out, double x, BOOL fSigned);  // unsigned results in *out as bits
LPSTR VALUECLEANSTRING(LPSTR dest, UINT size, LPCSTR text, UINT length);
LPCSTR VALUESTRSTRI(LPCSTR text, LPCSTR pattern);

// The client's settings packet: made and filled when first needed. The
// value layer carries a plain version (the built-in settings) that the
// settings family replaces with its own definition.
BOOL VALUELOADINTLPKT(PLCONTEXT* ctx);

}  // extern "C"

namespace ql::value {

// Message ids of this family.
constexpr WORD ERR_NOMEMORY = 8058;    // class 2
constexpr WORD ERR_OUTOFRANGE = 8095;  // class 3: a value out of range
constexpr WORD ERR_LONGRANGE = 8140;   // class 3: not a long
constexpr WORD ERR_INTRANGE = 8142;    // class 3: not an integer
constexpr WORD ERR_NOTNUMBER = 8144;   // class 3 or 4: not a number
constexpr WORD ERR_TOOLONG = 8191;     // class 2: string too long
constexpr WORD ERR_STREAMEND = 60;     // class 2: read past the end of a stream
constexpr WORD ERR_DAMAGED = 116;      // class 2: stored data damaged

// Library-wide switches and state.
struct LibraryState {
  bool fReportErrors = true;    // cleared only while a conversion tries candidate kinds
  bool fNumberRejected = false; // set by the number cleaner when a text is not a number
  const CHARINFO* charInfo = nullptr;
};
LibraryState& state();
void resetStateForTesting();

// The method record of a kind (never null; kinds above 32 get the failing record).
const VALUEMETHODS& methodsOf(WORD kind);
// Installs the methods of a kind (families in other files); answers the old record.
const VALUEMETHODS* installKindMethods(WORD kind, const VALUEMETHODS* methods);
// For a static object in a family's file: installs its record at load time.
struct KindMethodsRegistration {
  KindMethodsRegistration(WORD kind, const VALUEMETHODS* methods) { installKindMethods(kind, methods); }
};

// What VALUEFREE and VALUEMARK do for kinds whose storage is more than one
// heap object (lists, arrays) or lies outside the heap (references). Either
// routine may be null; without hooks a heap word is freed or marked as one
// object and any other word needs nothing.
struct KindHooks {
  void (*release)(PLCONTEXT* ctx, VALUE v);  // VALUEFREE of a valid value
  void (*mark)(PLCONTEXT* ctx, VALUE v);     // VALUEMARK of a valid value
};
KindHooks installKindHooks(WORD kind, KindHooks hooks);

// The constraint lists of type codes 33-94 that VALUEINIT hands to each
// context (installed by the type-code family).
void setConstraintTable(const WORD* table);

// The data of a constant held in handler code (kinds 4, 5) or on the
// interpreter's stack (kinds 6, 7, 8): null when the word does not resolve,
// or (stack kinds) when fewer than `need` bytes lie inside the stack area.
// For the string kinds `need` is 1 and the text must end inside the area.
const BYTE* constantData(PLCONTEXT* ctx, VALUE v, DWORD need);
// The end of the code that holds an address (0: code it does not know), which
// bounds the constants that code values name. The script runtime, which
// knows its code segments, installs it; constants of other code are taken as
// they are.
using CodeEndQuery = uintptr_t (*)(uintptr_t address);
CodeEndQuery setCodeEndQuery(CodeEndQuery query);

// Loads one saved value (kind word and form) as VALUELOADSTREAM does, and
// tells how many bytes it took: for readers of sequences of saved values.
bool loadValue(PLCONTEXT* ctx, const VALUESTREAM* stream, VALUE* out, DWORD* used);

// Formats a message text the way the error block does: %s, %c, %d, %i,
// %u, %x, %X with flags, width and precision, the l size prefix, and %g;
// arguments are taken from `args` (words for numbers, texts for %s).
struct FormatArgs {
  const WORD* words = nullptr;   // numeric arguments as 16-bit words, low word first
  unsigned wordCount = 0;
  const char* const* texts = nullptr;
  unsigned textCount = 0;
  const double* reals = nullptr;
  unsigned realCount = 0;
};
std::string formatMessage(const char* format, const FormatArgs& args);
}  // namespace ql::value

// A formatted message value of text `id` in the current frame (0 when the text
// or the value cannot be made).
extern "C" VALUE _CDBFORMATPLERR(PLCONTEXT* ctx, WORD id, const ql::value::FormatArgs* args);

namespace ql::value {

// The record that fails everything (kinds 0, 23, 24, 29, 30).
extern const VALUEMETHODS kNoMethods;

// Shared pieces for the families' own records.
BOOL copyWordUnchanged(PLCONTEXT* ctx, WORD nFrame, VALUE* out, VALUE v);
DWORD wordSavedSize(PLCONTEXT* ctx, VALUE v);
BOOL wordSave(PLCONTEXT* ctx, VALUE v, const VALUESTREAM* stream);
BOOL wordLoad(PLCONTEXT* ctx, const VALUESTREAM* stream, WORD kind, VALUE* out, DWORD* used);
// Kinds saved as their text form (length, bytes, 0) and loaded back as a heap string.
DWORD textSavedSize(PLCONTEXT* ctx, VALUE v);
BOOL textSave(PLCONTEXT* ctx, VALUE v, const VALUESTREAM* stream);
BOOL textLoad(PLCONTEXT* ctx, const VALUESTREAM* stream, WORD kind, VALUE* out, DWORD* used);
uintptr_t heapDataPointer(HEAP* heap, VALUE v);

// A string value's text and length as a view (empty for the empty value);
// false when the value is no string.
bool stringView(PLCONTEXT* ctx, VALUE v, const char** text, DWORD* length);

// Runs with the context's current frame set to `frame`, restoring it after.
class FrameScope {
 public:
  FrameScope(PLCONTEXT* ctx, WORD frame) : ctx_(ctx), old_(ctx->nFrame) { ctx->nFrame = frame; }
  ~FrameScope() { ctx_->nFrame = old_; }
  FrameScope(const FrameScope&) = delete;
  FrameScope& operator=(const FrameScope&) = delete;

 private:
  PLCONTEXT* ctx_;
  WORD old_;
};

// Clears fReportErrors for its lifetime, restoring the old state after.
class QuietScope {
 public:
  QuietScope() : old_(state().fReportErrors) { state().fReportErrors = false; }
  ~QuietScope() { state().fReportErrors = old_; }
  QuietScope(const QuietScope&) = delete;
  QuietScope& operator=(const QuietScope&) = delete;

 private:
  bool old_;
};

// The built-in settings used when the profile gives nothing (US values).
const INTLPKT& defaultIntl();

}  // namespace ql::value
