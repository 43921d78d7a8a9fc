// Resource values (kind 25): making them, their texts and parsing, and the
// kind's methods. The heap object is 6 bytes: book entry, kind, number
// (16 bits each, little-endian); a value is only made for a resource that
// the store found, and every reader checks the word with the heap first.
#include "values/resvalue.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/kernel.h"
#include "ql30utl/strmgr.h"
#include "ql30utl/sym.h"
#include "values/container_internal.h"
#include "values/tokens.h"

namespace ql::value {

namespace {

using detail::allocIn;

// Moves resource references between three shapes: text, a 6-byte heap object and the RESOURCEVALUE
// struct. Text goes through parse, which settles kind, number or name, and book, and then through
// VALUENEWRESOURCE, where the installed find service must answer a nonzero number before make
// allocates the object. The way back is validResource, then read, then a text built from the
// fields. The methods reach the value system through the kResource table, registered by a static
// object. The lookups share g_services, so the services have to be installed before a resource
// text can be parsed.
constexpr UINT kObjectSize = 6;
constexpr WORD kAtBook = 0, kAtKind = 2, kAtNumber = 4;
constexpr WORD kVocabResourceTypes = 5;
constexpr size_t kMaxTokens = 6;  // type, id, number, of, book word, path
// Counts the terminating 0, so a word may have 63 characters; longer ones are refused before the
// vocabulary is asked.
constexpr size_t kWordSize = 64;
constexpr DWORD kMaxNumber = 65534;  // lists give no number above
constexpr WORD ERR_NONAME = 8162;    // the value names no resource

// Starts with null pointers, which is why the code here tests a service pointer before calling it.
ResourceServices g_services;

bool validResource(HEAP* heap, VALUE v) {
  return VALUEKIND(v) == VK_RESOURCE && VALUEVALIDATEDEFAULT(heap, v);
}

// The pointer is not tested here: the value must have passed validResource or have just been made.
RESOURCEVALUE read(HEAP* heap, VALUE v) {
  const BYTE* p = static_cast<const BYTE*>(HEAPVALUETOPOINTER(heap, v));
  return {ql::load16(p + kAtBook), ql::load16(p + kAtKind), ql::load16(p + kAtNumber)};
}

// The frame is a parameter of its own because resCopy may place the object in another frame than
// the context's current one.
bool make(PLCONTEXT* ctx, WORD frame, const RESOURCEVALUE& r, VALUE* out) {
  BYTE* p = allocIn(ctx, frame, VK_RESOURCE, kObjectSize);
  if (!p) return false;
  ql::store16(p + kAtBook, r.hBook);
  ql::store16(p + kAtKind, r.wKind);
  ql::store16(p + kAtNumber, r.wNumber);
  *out = HEAPPOINTERTOVALUE(ctx->lpHeap, p);
  return true;
}

// The kind a type word or number names; false when it names none.
bool kindOf(std::string_view t, WORD* kind) {
  // A token that still has its opening quote is a name, not a type.
  if (t.empty() || t.size() >= kWordSize || t.front() == '"') return false;
  std::string s(t);
  SHORT n = SYMLOOKUPNUMBER(kVocabResourceTypes, s.c_str());
  if (n >= 0 && n < static_cast<SHORT>(kResourceKinds)) {
    *kind = static_cast<WORD>(n);
    return true;
  }
  char* end = nullptr;
  long k = std::strtol(s.c_str(), &end, 10);
  // The whole token must be a number: "2" gives kind 2, while "2x" stops at the x and "19" is past
  // the last kind.
  if (!end || *end || k < 0 || k >= kResourceKinds) return false;
  *kind = static_cast<WORD>(k);
  return true;
}

// A resource's number: a token that reads as a number in 1 .. 65534.
bool resourceNumber(std::string_view t, WORD* out) {
  DWORD n = 0;
  // 0 has to be refused because the find service answers 0 for a resource that is not there.
  if (!tokens::number(t, &n) || n < 1 || n > kMaxNumber) return false;
  *out = static_cast<WORD>(n);
  return true;
}

// The words "id" and "of" of object texts (string 5300 and 5301).
bool idOfWords(std::string* id, std::string* of) {
  char a[kWordSize] = {}, b[kWordSize] = {};
  if (!LOADRESSTR(5300, a, kWordSize) || !LOADRESSTR(5301, b, kWordSize) || !a[0] || !b[0]) return false;
  *id = a;
  *of = b;
  return true;
}

// Parses a resource text into a value; the failures that are not a missing
// resource record nothing (the caller reports the kind's conversion error).
bool parse(PLCONTEXT* ctx, std::string_view text, VALUE* out) {
  std::vector<tokens::Token> t;
  std::string idWord, ofWord;
  if (!tokens::tokenize(text, kMaxTokens, t) || t.size() < 2 || !idOfWords(&idWord, &ofWord)) return false;
  WORD kind = 0;
  if (!kindOf(t[0].s, &kind)) return false;
  WORD mode = RESVALUE_BYNAME, number = 0;
  std::string name;
  // Index of the first token after the reference: 2 after a name ("icon", "Globe"), 3 after a
  // number ("bitmap", "id", "100").
  size_t next = 2;
  if (tokens::same(t[1].s, idWord.c_str())) {
    if (t.size() < 3 || !resourceNumber(t[2].s, &number)) return false;
    mode = RESVALUE_BYNUMBER;
    next = 3;
  } else {
    name = tokens::unquote(t[1].s);
    if (name.empty()) return false;
  }
  WORD entry = 0;
  if (next < t.size()) {
    // The text behind the "of" word goes to the service in one piece, taken from the original text
    // and not from the tokens.
    if (!tokens::same(t[next].s, ofWord.c_str()) || !g_services.bookOfText ||
        !g_services.bookOfText(ctx, text.substr(t[next].end), &entry))
      return false;
  } else {
    entry = g_services.currentBook ? g_services.currentBook(ctx) : 0;
    if (!entry) return false;
  }
  // One parameter carries either the number or a pointer to the name; the pointer holds for the
  // call because name lives until parse returns.
  intptr_t key = mode == RESVALUE_BYNUMBER ? static_cast<intptr_t>(number) : reinterpret_cast<intptr_t>(name.c_str());
  return VALUENEWRESOURCE(ctx, out, entry, kind, mode, key) != FALSE;
}

bool textOfValue(PLCONTEXT* ctx, VALUE text, std::string* out) {
  const char* p = nullptr;
  DWORD n = 0;
  if (!stringView(ctx, text, &p, &n)) return false;
  out->assign(p ? p : "", n);
  return true;
}

// ---- The kind's methods ----------------------------------------------------------------

BOOL resToString(PLCONTEXT* ctx, VALUE* out, VALUE v) {
  if (!validResource(ctx->lpHeap, v)) return FALSE;
  const RESOURCEVALUE r = read(ctx->lpHeap, v);
  std::string s = resourceAskText(r.wKind, RESVALUE_BYNUMBER, r.wNumber, nullptr);
  // The book is left out only when the service confirms it is the context's current one; without
  // that service the text names the book, or fails if no book text can be had.
  if (!g_services.inContextBook || !g_services.inContextBook(ctx, r.hBook)) {
    std::string book = g_services.bookText ? g_services.bookText(ctx, r.hBook) : std::string();
    if (book.empty()) return FALSE;
    s += " of " + book;
  }
  return VALUENEWSTRING(ctx, out, s.data(), static_cast<UINT>(s.size()));
}

BOOL resFromString(PLCONTEXT* ctx, VALUE* out, VALUE text, DWORD) {
  std::string s;
  return textOfValue(ctx, text, &s) && parse(ctx, s, out) ? TRUE : FALSE;
}

// The native form: the book entry, the kind and the number, 16 bits each.
BOOL resToC(PLCONTEXT* ctx, void* out, DWORD cbOut, VALUE text, DWORD) {
  std::string s;
  VALUE v = 0;
  // The size is tested first, so a buffer that is too small fails before parse makes a value that
  // would need freeing.
  if (cbOut < kObjectSize || !textOfValue(ctx, text, &s) || !parse(ctx, s, &v)) return FALSE;
  const RESOURCEVALUE r = read(ctx->lpHeap, v);
  // The fields are already in r, so the temporary value can go before they are written out.
  VALUEFREE(ctx, v);
  auto* p = static_cast<BYTE*>(out);
  ql::store16(p + kAtBook, r.hBook);
  ql::store16(p + kAtKind, r.wKind);
  ql::store16(p + kAtNumber, r.wNumber);
  return TRUE;
}

// Builds the copy from the stored fields without asking the find service, so a value whose
// resource has since been removed can still be copied.
BOOL resCopy(PLCONTEXT* ctx, WORD frame, VALUE* out, VALUE v) {
  if (!validResource(ctx->lpHeap, v)) return FALSE;
  return make(ctx, frame, read(ctx->lpHeap, v), out) ? TRUE : FALSE;
}

// The entries are positional: class, to text, from text, data address, native form, copy,
// validation, saved size, load, save.
const VALUEMETHODS kResource = {VCLASS_OTHER, resToString, resFromString, heapDataPointer, resToC,
                                resCopy,      VALUEVALIDATEDEFAULT, textSavedSize, textLoad, textSave};
const KindMethodsRegistration kRegResource(VK_RESOURCE, &kResource);

}  // namespace

// Replaces the whole set, so a pointer left null switches that lookup off. Passing the answer back
// in restores the former services.
ResourceServices installResourceServices(ResourceServices services) {
  ResourceServices old = g_services;
  g_services = services;
  return old;
}

bool isResourceTypeWord(std::string_view word) {
  if (word.empty() || word.size() >= kWordSize) return false;
  const SHORT n = SYMLOOKUPNUMBER(kVocabResourceTypes, std::string(word).c_str());
  return n >= 0 && n < static_cast<SHORT>(kResourceKinds);
}

std::string resourceTypeWord(WORD kind) {
  char w[kWordSize] = {};
  if (ql::utl::sym::lookupName(kVocabResourceTypes, kind, w, sizeof w) && w[0]) return w;
  // kindOf reads such a number back, so a kind without a word still has a text that parses.
  return std::to_string(kind);
}

std::string resourceAskText(WORD kind, WORD mode, WORD number, const char* name) {
  std::string s = resourceTypeWord(kind);
  // The name is cut to 100 characters, which bounds the error text built from it.
  if (mode == RESVALUE_BYNAME) return s + " " + std::string(name ? name : "").substr(0, 100);
  char num[16];
  std::snprintf(num, sizeof num, " id %u", number);
  return s + num;
}

BOOL resourceName(PLCONTEXT* ctx, VALUE* out, VALUE v) {
  std::string name;
  if (!validResource(ctx->lpHeap, v)) {
    CDBSETPLERR(ctx, 3, ERR_NONAME, v);
    return FALSE;
  }
  const RESOURCEVALUE r = read(ctx->lpHeap, v);
  // A valid value can outlive its resource, so a failed lookup here reports the same error as a
  // value of the wrong kind.
  if (!g_services.name || !g_services.name(r.hBook, r.wKind, r.wNumber, &name)) {
    CDBSETPLERR(ctx, 3, ERR_NONAME, v);
    return FALSE;
  }
  if (name.empty()) {
    char num[16];
    std::snprintf(num, sizeof num, " id %u", r.wNumber);
    name = num;
  }
  return VALUENEWSTRING(ctx, out, name.data(), static_cast<UINT>(name.size()));
}

}  // namespace ql::value

using namespace ql::value;

extern "C" {

BOOL VALUENEWRESOURCE(PLCONTEXT* ctx, VALUE* out, WORD book, WORD kind, WORD mode, intptr_t key) {
  const char* name = mode == RESVALUE_BYNAME ? reinterpret_cast<const char*>(key) : nullptr;
  const WORD asked = mode == RESVALUE_BYNAME ? 0 : static_cast<WORD>(key);
  WORD number = 0;
  // A kind of 19 or more, number 0 and a null or empty name skip the service. The number then
  // stays 0, and they end in the same 4/8293 as a resource that is not there.
  const bool wellAsked = kind < kResourceKinds && (mode == RESVALUE_BYNUMBER ? asked != 0 : name && *name);
  if (wellAsked && g_services.find) number = g_services.find(book, kind, mode, asked, name);
  if (!number) {
    // Needs a variable of its own: the error call gets a pointer into this string, which must live
    // until the call returns.
    const std::string what = resourceAskText(kind, mode, asked, name);
    CDBSETPLERR(ctx, 4, ERR_NORESOURCE, reinterpret_cast<uintptr_t>(what.c_str()));
    return FALSE;
  }
  return make(ctx, ctx->nFrame, {book, kind, number}, out) ? TRUE : FALSE;
}

BOOL VALUERESOURCE(PLCONTEXT* ctx, VALUE v, RESOURCEVALUE* out) {
  if (!validResource(ctx->lpHeap, v)) return FALSE;
  *out = read(ctx->lpHeap, v);
  return TRUE;
}

}  // extern "C"
