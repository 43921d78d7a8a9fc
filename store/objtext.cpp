// Object values and their texts: reference values made from books, layers
// and graphics and from texts, the texts of references, object values in
// heap frames, object names, and the value methods of kinds 20 to 22.
#include "store/objtext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/kernel.h"
#include "ql30utl/strmgr.h"
#include "ql30utl/sym.h"
#include "store/booklist.h"
#include "store/layer.h"
#include "store/pagelist.h"
#include "values/heap.h"
#include "store/objref.h"
#include "values/resvalue.h"
#include "values/tokens.h"
#include "values/typecode.h"

namespace ql::store {

// Object values are script values: the value routines are at hand unqualified.
using namespace ql::value;

namespace {

using namespace ql::value::tokens;

using ql::store::layerOf;

// The words of object texts.
enum Word { W_BOOK, W_ID, W_OF, W_PAGE, W_BKGND, W_THIS, W_COUNT };
// In the order of Word, which indexes this table: a word added to the enum needs its string id at
// the same place here.
constexpr SHORT kWordIds[W_COUNT] = {3001, 5300, 5301, 5302, 5303, 5305};
constexpr size_t kWordSize = 64;
constexpr WORD kVocabObjectTypes = 3;
constexpr WORD kViewerType = 38;  // viewers live in their book's segment, in no layer
constexpr size_t kLayerBuffer = 200, kGraphicBuffer = 500;
// Sized for the longest forms: a book is its word and a path (2), a layer such as `page id 7 of
// book "x"` takes 6, and a graphic such as `button id 5 of page id 7 of book "x"` takes 3 + 1 + 6
// = 10. A longer form in the grammar needs these raised with it.
constexpr size_t kMaxBookTokens = 2, kMaxLayerTokens = 6, kMaxGraphicTokens = 10;

struct Words {
  bool loaded = false;
  std::array<std::array<char, kWordSize>, W_COUNT> text{};
};
// Shared by every text routine here. word() does no loading, so an entry point has to get true
// from words() before anything below it compares or writes a word.
Words g_words;

// The words, loaded on first use; false (class 2, 8058) when one cannot be had.
bool words(PLCONTEXT* ctx) {
  if (g_words.loaded) return true;
  for (int i = 0; i < W_COUNT; ++i) {
    if (!LOADRESSTR(kWordIds[i], g_words.text[i].data(), kWordSize) || !g_words.text[i][0]) {
      CDBSETPLERR(ctx, 2, ERR_NOMEMORY, 0);
      return false;
    }
  }
  // Set after the last word, so a failure halfway leaves the flag false and the next call loads
  // the whole set again.
  g_words.loaded = true;
  return true;
}
const char* word(Word w) { return g_words.text[w].data(); }

// The object type named by a word of the vocabulary; 0 when none.
WORD objectType(std::string_view t) {
  // A quoted token is a name, even when it spells a type word. The view need not end in a zero
  // byte, hence the copy for the lookup.
  if (quoted(t) || t.empty() || t.size() > 63) return 0;
  SHORT n = SYMLOOKUPNUMBER(kVocabObjectTypes, std::string(t).c_str());
  return n > 0 ? static_cast<WORD>(n) : 0;
}

// Leaves out 0 (no such word), the book, background and page types, and every number from 40 up.
// Viewers, type 38, count as graphics here although they belong to no layer.
bool isGraphicType(WORD t) {
  return t != 0 && t != OT_BOOKOBJ && t != OT_BKGNDOBJ && t != OT_PAGEOBJ && t < 40;
}

bool isBookWord(std::string_view t) {
  if (same(t, word(W_BOOK))) return true;
  return objectType(t) == OT_BOOKOBJ;
}

// The copy gives the text a terminating zero and cuts it to 255 bytes. It dies on return, so the
// pointer handed over is good for the length of the call.
void textError(PLCONTEXT* ctx, WORD code, std::string_view text) {
  std::string copy(text.substr(0, 255));
  CDBSETPLERR(ctx, 4, code, reinterpret_cast<uintptr_t>(copy.c_str()));
}

// A status of the store as a script error.
void statusError(PLCONTEXT* ctx, CDBSTATUS st) { CDBSETPLERR(ctx, 2, st ? st : 66, 0); }

// The book entry behind a reference of any kind, 0 when there is none. A book reference carries
// the entry in its low word; a layer reference carries a layer handle there, and a graphic
// reference a record that names its layer, so these two go through the layer record to reach the
// entry.
WORD entryOf(DWORD ref) {
  if (ref == CDBREF_NULL || ref == 0) return 0;
  if (HIWORD(ref) == CDBBOOKREF_TAG) return LOWORD(ref);
  WORD layer = 0;
  if (CDBREFKIND(ref) == 27) layer = LOWORD(ref);
  if (CDBREFKIND(ref) == 28) {
    CDBREF* r = graphicRecordOf(LOWORD(ref));
    layer = r ? r->hLayer : 0;
  }
  CDBLAYER* l = layerOf(layer);
  return l ? l->hBookEntry : 0;
}

// The name an untitled book goes by in texts outside its own context: the
// system's untitled name. No text reads back as a book by it (bookFrom
// refuses it), so such a text never names another book. Looked up once (every
// book text read compares with it); the fallback until the strings can be had.
constexpr WORD kStringGroupReader = 5, kIdUntitled = 5037;
const std::string& untitledName() {
  static const std::string kFallback = "(Sans titre)";
  static std::string name;
  if (name.empty()) {
    char buf[64] = {};
    if (!GETSTRMGRSTRING(kStringGroupReader, kIdUntitled, buf, sizeof buf) || !buf[0]) return kFallback;
    name = buf;
  }
  return name;
}

// Null until setBookRefCheck installs one; while it is null bookFrom accepts every book that
// opens.
BookRefCheck g_bookRefCheck = nullptr;

// A book reference from the two tokens at `at`: book word and quoted path.
// A book the reference check refuses (a wrong or unanswered password) sets
// `*refused`: the check has raised its own error, which callers keep.
bool bookFrom(PLCONTEXT* ctx, const std::vector<Token>& t, size_t at, DWORD defaultBook, DWORD* out, bool* refused) {
  // The two tokens must be the last ones, so anything after the path makes the text no book. In
  // `page id 7 of book "x"` the caller passes 4 and the size must be 6.
  if (t.size() != at + 2 || !isBookWord(t[at].s) || !quoted(t[at + 1].s)) return false;
  std::string path = unquote(t[at + 1].s);
  if (path == untitledName()) return false;  // an untitled book outside its context: no book a text can reach
  // An empty path stands for the default book. The caller gets a reference of its own, to be
  // released apart from the default one.
  if (path.empty()) {
    if (!defaultBook || defaultBook == CDBREF_NULL) return false;
    *out = CDBREFVALUE(defaultBook);
    return true;
  }
  {
    // The inner block ends the quiet scope before the reference check runs, since an error raised
    // by that check has to stay visible.
    QuietScope quiet;
    if (!CDBVALUENEWBOOKREF(ctx, out, path.c_str())) return false;
  }
  if (!g_bookRefCheck || g_bookRefCheck(ctx, *out)) return true;
  *refused = true;
  return false;
}

// Reads `this page`, or a page or background word followed by `id` and a number, a page number or
// a name, then optionally `of` and a book. On true the caller owns the reference in `*out`. A text
// that does not fit gives false with no error raised here: the entry points raise it, unless
// `*refused` tells them the book check already did.
bool layerFrom(PLCONTEXT* ctx, std::string_view text, DWORD defaultBook, DWORD* out, bool* refused) {
  std::vector<Token> t;
  if (!tokenize(text, kMaxLayerTokens, t) || t.empty()) return false;
  // This form stands alone: `of` and a book after it are refused, and so is any second word but
  // page or background.
  if (same(t[0].s, word(W_THIS))) {
    if (t.size() != 2) return false;
    DWORD cur = same(t[1].s, word(W_PAGE)) ? ctx->vCurPage : same(t[1].s, word(W_BKGND)) ? ctx->vCurBkgnd : 0;
    if (!cur || cur == CDBREF_NULL) return false;
    *out = CDBREFVALUE(cur);
    return true;
  }
  WORD kind;
  if (same(t[0].s, word(W_PAGE)) || objectType(t[0].s) == OT_PAGEOBJ) kind = OT_PAGEOBJ;
  else if (same(t[0].s, word(W_BKGND)) || objectType(t[0].s) == OT_BKGNDOBJ) kind = OT_BKGNDOBJ;
  else return false;
  if (t.size() < 2) return false;
  size_t next;
  WORD mode;
  OBJARG key;
  // Declared out here because `key` may point into its buffer, which has to last until the
  // reference is made below.
  std::string name;
  DWORD n = 0;
  bool page = kind == OT_PAGEOBJ;
  if (same(t[1].s, word(W_ID))) {
    if (t.size() < 3 || !number(t[2].s, &n)) return false;
    // The lookup modes set in this function are 0 for a page by position, 1 and 2 for a page by id
    // and by name, 7 and 8 for a background by id and by name.
    mode = page ? 1 : 7;
    key = static_cast<OBJARG>(n);
    next = 3;
  } else {
    // Texts count pages from 1 and the lookup from 0: `page 3` gives key 2. Page 0 is refused
    // first, as n - 1 would wrap to 4294967295. Backgrounds have no position form, so a number
    // after a background word is taken as a name.
    if (page && number(t[1].s, &n)) {
      if (n == 0) return false;
      mode = 0;
      key = static_cast<OBJARG>(n - 1);
    } else {
      name = unquote(t[1].s);
      if (name.empty()) return false;
      mode = page ? 2 : 8;
      key = reinterpret_cast<OBJARG>(name.c_str());
    }
    next = 2;
  }
  DWORD book = 0;
  // `next` is the first token after the layer's own part, 3 for the id form and 2 for the others.
  // If a token stands there it must be `of` with a complete book behind it.
  if (next < t.size()) {
    if (!same(t[next].s, word(W_OF)) || !bookFrom(ctx, t, next + 1, defaultBook, &book, refused)) return false;
  } else {
    if (!defaultBook || defaultBook == CDBREF_NULL) return false;
    // Takes a reference even though the book is the caller's, so that the release after the lookup
    // is balanced on both paths.
    book = CDBREFVALUE(defaultBook);
  }
  // A layer that is not found is no error of its own here; the callers report the whole text as
  // wrong instead.
  QuietScope quiet;
  BOOL ok = CDBVALUENEWLAYERREF(ctx, out, book, kind, mode, key);
  CDBDEREFVALUE(book);
  return ok;
}

// Reads a type word, then `id` and a number or a name, then optionally `of` and the place it is
// on. It follows the same contract as layerFrom: the caller owns `*out`, and a false is reported
// by the caller unless `*refused` is set.
bool graphicFrom(PLCONTEXT* ctx, std::string_view text, DWORD* out, bool* refused) {
  std::vector<Token> t;
  if (!tokenize(text, kMaxGraphicTokens, t) || t.size() < 2) return false;
  WORD type = objectType(t[0].s);
  if (!isGraphicType(type)) return false;
  size_t next;
  WORD mode;
  OBJARG key;
  std::string name;
  DWORD n = 0;
  if (same(t[1].s, word(W_ID))) {
    if (t.size() < 3 || !number(t[2].s, &n)) return false;
    mode = CDBFIND_BYID;
    key = static_cast<OBJARG>(n);
    next = 3;
  } else {
    name = unquote(t[1].s);
    if (name.empty()) return false;
    mode = CDBFIND_BYNAME;
    key = reinterpret_cast<OBJARG>(name.c_str());
    next = 2;
  }
  DWORD layer = 0;
  if (next < t.size()) {
    if (!same(t[next].s, word(W_OF))) return false;
    // The place is read again from the raw text after `of`, not from the tokens already made, so
    // that layerFrom can apply its own grammar. For `button "ok" of page 3` it gets what follows
    // `of`, the text of page 3.
    std::string_view rest = text.substr(t[next].end);
    bool ok;
    if (type == 38) {
      std::vector<Token> b;
      ok = tokenize(rest, kMaxBookTokens, b) && bookFrom(ctx, b, 0, currentBook(ctx), &layer, refused);
    } else {
      // The book of the context serves as default for a layer text that names none. layerFrom
      // takes its own reference when it uses it, so this one is released whatever the result.
      DWORD cur = currentBook(ctx);
      ok = layerFrom(ctx, rest, cur, &layer, refused);
      if (cur) CDBDEREFVALUE(cur);
    }
    if (!ok) return false;
  } else {
    // With no `of` part the object is looked for on the current page, and the text fails when the
    // context has none.
    if (!ctx->vCurPage || ctx->vCurPage == CDBREF_NULL) return false;
    layer = CDBREFVALUE(ctx->vCurPage);
  }
  QuietScope quiet;
  BOOL ok = CDBVALUENEWGRAPHICREF(ctx, out, layer, type, mode, key);
  CDBDEREFVALUE(layer);
  return ok;
}

// The idnumber and name of a loaded layer.
bool layerFacts(CDBSTATUS* st, DWORD ref, DWORD* idnumber, std::string* name, WORD* entry, bool* page) {
  // A layer reference holds the layer's handle in its low word. A handle with no record any more
  // is reported as gone.
  WORD h = LOWORD(ref);
  if (CDBREFKIND(ref) != 27 || !layerOf(h)) {
    *st = CDBSTATUS_GONE;
    return false;
  }
  // The load comes before the record's lpObject is read, because the id and name below are taken
  // straight from the layer's memory.
  if (!CDBLOADLAYER(st, h, 1)) return false;
  const CDBLAYER* l = layerOf(h);
  *idnumber = ql::load32(l->lpObject + LAYER_IDNUMBER);
  // One byte more than the stored field and zeroed, so a name that fills all LAYER_NAME_SIZE bytes
  // still ends.
  char buf[LAYER_NAME_SIZE + 1] = {};
  std::memcpy(buf, l->lpObject + LAYER_NAME, LAYER_NAME_SIZE);
  *name = buf;
  *entry = l->hBookEntry;
  *page = l->isPage();
  return true;
}

// The book's text: its path, or the untitled name when it has none.
// (`Livre ""` is the context's own book, whatever book that is.)
std::string bookText(WORD entry) {
  // An entry without a record is treated like a book without a path and gets the untitled name.
  // The words must be loaded already.
  CDBBOOKENTRY* e = ql::store::bookEntryOf(entry);
  std::string path = e ? e->szPath.data() : "";
  return std::string(word(W_BOOK)) + " \"" + (path.empty() ? untitledName() : path) + "\"";
}

// False when the context has no current book. currentBook hands out a reference, so it is released
// before returning.
bool inCurrentBook(PLCONTEXT* ctx, WORD entry) {
  DWORD cur = currentBook(ctx);
  bool same = cur && LOWORD(cur) == entry;
  if (cur) CDBDEREFVALUE(cur);
  return same;
}

// Builds `page "Intro"` when names are asked for and there is one, otherwise `page id 7`. The book
// is added unless the short form is asked for or the layer is in the context's own book, where a
// reader supplies it by default.
bool layerText(PLCONTEXT* ctx, DWORD ref, WORD flags, std::string* out) {
  CDBSTATUS st = 0;
  DWORD idn = 0;
  std::string name;
  WORD entry = 0;
  bool page = false;
  if (!layerFacts(&st, ref, &idn, &name, &entry, &page)) {
    statusError(ctx, st);
    return false;
  }
  std::string s = word(page ? W_PAGE : W_BKGND);
  char num[32];
  if ((flags & CDBTEXT_NAME) && !name.empty()) {
    s += " \"" + name + "\"";
  } else {
    std::snprintf(num, sizeof num, " id %u", idn);
    s += num;
  }
  if (!(flags & CDBTEXT_SHORT) && !inCurrentBook(ctx, entry)) s += " of " + bookText(entry);
  // The limit counts a terminating zero, so at most 199 characters are kept. A long book path can
  // lose its end and its closing quote.
  if (s.size() >= kLayerBuffer) s.resize(kLayerBuffer - 1);
  *out = s;
  return true;
}

// Builds the type word and the name or id of the object, then where it is. Type and id come from
// the reference's record, but the name has to be read from the object's own memory, so the segment
// holding it must be at hand.
bool graphicText(PLCONTEXT* ctx, DWORD ref, WORD flags, std::string* out) {
  CDBSTATUS st = 0;
  CDBREF* r = CDBRESOLVEREF(&st, ref);
  if (!r) {
    statusError(ctx, st);
    return false;
  }
  // A viewer lives in its book's segment and belongs to no layer.
  const bool viewer = r->wType == kViewerType;
  const CDBLAYER* l = viewer ? nullptr : layerOf(r->hLayer);
  const CDBBOOKENTRY* bookEntry = viewer ? ql::store::bookEntryOf(r->hBookEntry) : nullptr;
  const CDBLAYER* home = viewer ? nullptr : layerOf(objectLayerOf(*r));  // where the object lives
  const BYTE* segment = viewer ? (bookEntry ? bookEntry->lpBook : nullptr) : (home ? home->lpObject : nullptr);
  // With no memory for the book or layer there is nothing to read the name from, and the call
  // fails with status 66 even when an id would do.
  if (!segment) {
    statusError(ctx, 66);
    return false;
  }
  CDBSTATUS os = 0;
  // The object id of a known address in the segment has its offset in the low word; taking that
  // off the address gives the start of the segment, from which the object's offset counts.
  const BYTE* base = segment - LOWORD(OBJOPTOOH(&os, segment));
  // Bit 0 of wHandle is not part of the offset: 0x0123 means the object at 0x0122.
  const BYTE* object = base + (r->wHandle & ~1u);
  char type[64] = {};
  if (!ql::utl::sym::lookupName(kVocabObjectTypes, r->wType, type, sizeof type) || !type[0]) {
    CDBSETPLERR(ctx, 3, ERR_NONAME, ref);
    return false;
  }
  std::string s = type;
  WORD nameAt = ql::load16(object + 6);
  std::string name;
  // The word at offset 6 of the object is the near offset of its name. The length is bounded both
  // by 255 and by the room left in the name's block, so a name without a final zero does not run
  // on into the next block.
  if (const BYTE* n = ql::store::nearObject(object, nameAt, 1)) {
    const char* p = reinterpret_cast<const char*>(n);
    name.assign(p, strnlen(p, std::min<size_t>(255, ql::store::objectRoom(n))));
  }
  char num[32];
  if ((flags & CDBTEXT_NAME) && !name.empty()) {
    s += " \"" + name + "\"";
  } else {
    std::snprintf(num, sizeof num, " id %u", r->dwId);
    s += num;
  }
  // A viewer is placed in its book, other objects on their layer. An object on the current page
  // gets no `of` part, as graphicFrom looks there by default. Elsewhere in the same book it reads
  // like `button "ok" of page "Intro"`, and in another book layerText adds the book as well.
  if (viewer) {
    if (!(flags & CDBTEXT_SHORT) && !inCurrentBook(ctx, r->hBookEntry)) s += " of " + bookText(r->hBookEntry);
  } else if (bool onCurrentPage = ctx->vCurPage && CDBSAMEVALUEP(ref, ctx->vCurPage, 2) && inCurrentBook(ctx, l->hBookEntry);
             !(flags & CDBTEXT_SHORT) && !onCurrentPage) {
    std::string layer;
    // layerText takes a reference, not a handle, so one is composed from the layer handle and the
    // tag for its kind.
    DWORD lref = MAKELONG(r->hLayer, l->isPage() ? CDBPAGEREF_TAG : CDBBKGNDREF_TAG);
    if (!layerText(ctx, lref, flags, &layer)) return false;
    s += " of " + layer;
  }
  // At most 499 characters are kept, the cut falling at the end, where the layer and book stand.
  if (s.size() >= kGraphicBuffer) s.resize(kGraphicBuffer - 1);
  *out = s;
  return true;
}

bool newString(PLCONTEXT* ctx, VALUE* out, const std::string& s) {
  return VALUENEWSTRING(ctx, out, s.c_str(), static_cast<UINT>(s.size())) != 0;
}

// ---- value methods of kinds 20 to 22 ----------------------------------------------------

BOOL objToString(PLCONTEXT* ctx, VALUE* out, VALUE v) {
  DWORD ref = VALUEREFERENCE(ctx, v);
  if (!ref) {
    CDBSETPLERR(ctx, 3, ERR_NONAME, v);
    return FALSE;
  }
  // Kinds 26, 27 and 28 are book, layer and graphic references. VALUEREFERENCE has already matched
  // the kind to the value, so the default case is a graphic.
  switch (CDBREFKIND(ref)) {
    case 26: return CDBVALUEBOOKTOSTRING(ctx, out, ref);
    case 27: return CDBVALUELAYERTOSTRING(ctx, out, ref, CDBTEXT_NAME);
    default: return CDBVALUEGRAPHICTOSTRING(ctx, out, ref, CDBTEXT_NAME);
  }
}

// One body for the three object kinds: the template argument picks the reader. The reader's
// reference is a local one, released once the heap value has been made or has failed.
template <WORD Kind>
BOOL objFromString(PLCONTEXT* ctx, VALUE* out, VALUE text, DWORD) {
  const char* p = nullptr;
  DWORD n = 0;
  if (!stringView(ctx, text, &p, &n)) return FALSE;
  DWORD ref = 0;
  BOOL ok = Kind == VK_BOOKOBJ    ? CDBVALUEBOOKFROMSTRING(ctx, &ref, p, n)
            : Kind == VK_LAYEROBJ ? CDBVALUELAYERFROMSTRING(ctx, &ref, p, n)
                                  : CDBVALUEGRAPHICFROMSTRING(ctx, &ref, p, n);
  if (!ok) return FALSE;
  ok = VALUEFROMCDBVALUE(ctx, out, ref);
  CDBDEREFVALUE(ref);
  return ok;
}

uintptr_t objData(HEAP* heap, VALUE v) { return heap ? HEAPGETCDBVALUE(heap, v) : 0; }

// For C callers: the text goes through a heap value in the current frame, then a further reference
// is taken and written as 4 bytes. That reference belongs to the caller and does not depend on the
// heap value. A buffer under 4 bytes is refused before anything is converted.
template <WORD Kind>
BOOL objToC(PLCONTEXT* ctx, void* out, DWORD cbOut, VALUE text, DWORD extra) {
  if (cbOut < 4) return FALSE;
  VALUE v = 0;
  if (!objFromString<Kind>(ctx, &v, text, extra)) return FALSE;
  ql::store32(static_cast<BYTE*>(out), CDBREFVALUE(VALUEREFERENCE(ctx, v)));
  return TRUE;
}

// The reference is read before the frame changes; the new value is then made while `frame` is the
// current one, so its slot lands there and not in the frame of the source.
BOOL objCopy(PLCONTEXT* ctx, WORD frame, VALUE* out, VALUE v) {
  DWORD ref = VALUEREFERENCE(ctx, v);
  if (!ref) return FALSE;
  FrameScope scope(ctx, frame);
  return VALUEFROMCDBVALUE(ctx, out, ref);
}

BOOL objValidate(HEAP* heap, VALUE v) { return heap && HEAPGETCDBVALUE(heap, v) != 0; }

constexpr VALUEMETHODS kBookObj = {VCLASS_OBJECT, objToString, objFromString<VK_BOOKOBJ>, objData,
                                   objToC<VK_BOOKOBJ>, objCopy, objValidate, nullptr, nullptr, nullptr};
constexpr VALUEMETHODS kLayerObj = {VCLASS_OBJECT, objToString, objFromString<VK_LAYEROBJ>, objData,
                                    objToC<VK_LAYEROBJ>, objCopy, objValidate, nullptr, nullptr, nullptr};
constexpr VALUEMETHODS kGraphicObj = {VCLASS_OBJECT, objToString, objFromString<VK_GRAPHICOBJ>, objData,
                                      objToC<VK_GRAPHICOBJ>, objCopy, objValidate, nullptr, nullptr, nullptr};
// These constructors run when the program starts. The tables they point to are constexpr and
// therefore complete by then, whatever the order of initialisation.
const KindMethodsRegistration kRegBook(VK_BOOKOBJ, &kBookObj);
const KindMethodsRegistration kRegLayer(VK_LAYEROBJ, &kLayerObj);
const KindMethodsRegistration kRegGraphic(VK_GRAPHICOBJ, &kGraphicObj);

// What the type checks ask of object values.
bool facts(PLCONTEXT* ctx, VALUE v, ObjectFacts* f) {
  // A value that holds no usable reference has no facts, and `*f` is then left as it was.
  DWORD ref = VALUEREFERENCE(ctx, v);
  if (!ref) return false;
  *f = ObjectFacts{};
  // The low byte of the reference's high word is the type: a high word ending in 0x26 gives 38, a
  // viewer.
  f->type = static_cast<WORD>(HIWORD(ref) & 0xFF);
  DWORD cur = ctx->vCurPage, bk = ctx->vCurBkgnd;
  f->onCurrentPage = cur && cur != CDBREF_NULL && CDBSAMEVALUEP(ref, cur, 2);
  f->onCurrentBackground = bk && bk != CDBREF_NULL && CDBSAMEVALUEP(ref, bk, 2);
  return true;
}
// Gives the caller a reference of its own to release, whereas VALUEREFERENCE lends the one the
// heap holds.
bool reference(PLCONTEXT* ctx, VALUE v, DWORD* out) {
  DWORD ref = VALUEREFERENCE(ctx, v);
  if (!ref) return false;
  *out = CDBREFVALUE(ref);
  return true;
}
// The variable exists for its initialiser, which installs the two services at program start; the
// comma gives it a value to hold.
const bool g_objects = (installObjectServices({facts, reference}), true);

}  // namespace

// Tries the current page first, then the current background, and takes the first whose book entry
// still has a record. The result is a new reference the caller must release, or 0 when neither
// leads to a book.
DWORD currentBook(PLCONTEXT* ctx) {
  for (DWORD r : {ctx->vCurPage, ctx->vCurBkgnd}) {
    WORD e = entryOf(r);
    if (e && ql::store::bookEntryOf(e)) return CDBMAKEBOOKREF(e);
  }
  return 0;
}

std::string bookTextOf(PLCONTEXT* ctx, WORD entry) { return words(ctx) ? bookText(entry) : std::string(); }

bool inContextBook(PLCONTEXT* ctx, WORD entry) { return inCurrentBook(ctx, entry); }

// The quiet counterpart of CDBVALUEBOOKFROMSTRING: a text that is no book gives false with no text
// error. An error from loading the words or from the book check still stands.
bool bookFromText(PLCONTEXT* ctx, std::string_view text, DWORD* out) {
  std::vector<Token> t;
  if (!words(ctx) || !tokenize(text, kMaxBookTokens, t)) return false;
  DWORD cur = currentBook(ctx);
  bool refused = false;
  bool ok = bookFrom(ctx, t, 0, cur, out, &refused);
  if (cur) CDBDEREFVALUE(cur);
  return ok;
}

// Returns the check that was in place, so a caller can put it back later. Null turns checking off.
BookRefCheck setBookRefCheck(BookRefCheck check) { return std::exchange(g_bookRefCheck, check); }

}  // namespace ql::store

using namespace ql::store;

extern "C" {

BOOL CDBVALUENEWBOOKREF(PLCONTEXT* ctx, DWORD* out, LPCSTR path) {
  CDBSTATUS st = 0;
  // A null or empty path is not passed on to be opened; it fails with status 2, as does an open
  // that gives neither entry nor status.
  WORD entry = path && *path ? CDBOPENBOOKPATH(&st, path) : 0;
  if (!entry) {
    statusError(ctx, st ? st : 2);
    return FALSE;
  }
  *out = CDBMAKEBOOKREF(entry);
  return TRUE;
}

// On TRUE the caller owns the reference in `*out`. `mode` and `key` go to the page lookup
// unchanged, whichever layer kind is wanted.
BOOL CDBVALUENEWLAYERREF(PLCONTEXT* ctx, DWORD* out, DWORD bookRef, WORD layerKind, WORD mode, OBJARG key) {
  CDBSTATUS st = 0;
  DWORD page = CDBCREATEPAGEREF(&st, bookRef, mode, key);
  if (page == CDBREF_NULL) {
    statusError(ctx, st);
    return FALSE;
  }
  if (layerKind == OT_PAGEOBJ) {
    *out = page;
    return TRUE;
  }
  // A background is reached through a page that uses it. The page reference is a stepping stone
  // and is released before the result is looked at, so the failing path does not keep it.
  DWORD bk = CDBCREATEBKGNDREF(&st, page);
  CDBDEREFVALUE(page);
  if (bk == CDBREF_NULL) {
    statusError(ctx, st);
    return FALSE;
  }
  *out = bk;
  return TRUE;
}

BOOL CDBVALUENEWGRAPHICREF(PLCONTEXT* ctx, DWORD* out, DWORD layerRef, WORD type, WORD mode, OBJARG key) {
  CDBSTATUS st = 0;
  DWORD r = CDBREF_NULL;
  // The lookup takes a layer handle, which only a reference of kind 27 has in its low word; other
  // kinds are reported as gone.
  if (CDBREFKIND(layerRef) == 27) r = CDBCREATEGRAPHICREF(&st, type, LOWORD(layerRef), mode, 0, key);
  else st = CDBSTATUS_GONE;
  if (r == CDBREF_NULL) {
    statusError(ctx, st);
    return FALSE;
  }
  *out = r;
  return TRUE;
}

BOOL CDBVALUEBOOKFROMSTRING(PLCONTEXT* ctx, DWORD* out, LPCSTR text, UINT length) {
  if (!words(ctx)) return FALSE;
  // A null text counts as empty whatever `length` says, and then fails as a text that names no
  // book.
  std::string_view s(text ? text : "", text ? length : 0);
  std::vector<Token> t;
  DWORD cur = currentBook(ctx);
  bool refused = false;
  bool ok = tokenize(s, kMaxBookTokens, t) && bookFrom(ctx, t, 0, cur, out, &refused);
  if (cur) CDBDEREFVALUE(cur);
  // A refused book has raised its error already; raising this one too would hide the reason, such
  // as a wrong password.
  if (!ok && !refused) textError(ctx, ERR_NOTBOOK, s);
  return ok;
}

BOOL CDBVALUEBOOKTOSTRING(PLCONTEXT* ctx, VALUE* out, DWORD bookRef) {
  if (!words(ctx)) return FALSE;
  // Checked here so that the record fetched again below is known to exist.
  if (HIWORD(bookRef) != CDBBOOKREF_TAG || !ql::store::bookEntryOf(LOWORD(bookRef))) {
    CDBSETPLERR(ctx, 3, ERR_NONAME, bookRef);
    return FALSE;
  }
  // The context's own untitled book is `Livre ""`, which reads back as it.
  const CDBBOOKENTRY* e = ql::store::bookEntryOf(LOWORD(bookRef));
  if (!e->szPath[0] && inCurrentBook(ctx, LOWORD(bookRef))) return newString(ctx, out, std::string(word(W_BOOK)) + " \"\"");
  return newString(ctx, out, bookText(LOWORD(bookRef)));
}

// `defaultBook` stays the caller's. With 0 or the null reference, a text that names no book fails,
// except `this page` and `this background`, which need none.
BOOL CDBVALUELAYERFROMSTRBOOK(PLCONTEXT* ctx, DWORD* out, LPCSTR text, UINT length, DWORD defaultBook) {
  if (!words(ctx)) return FALSE;
  std::string_view s(text ? text : "", text ? length : 0);
  bool refused = false;
  bool ok = layerFrom(ctx, s, defaultBook, out, &refused);
  if (!ok && !refused) textError(ctx, ERR_NOTLAYER, s);
  return ok;
}

BOOL CDBVALUELAYERFROMSTRING(PLCONTEXT* ctx, DWORD* out, LPCSTR text, UINT length) {
  DWORD cur = currentBook(ctx);
  BOOL ok = CDBVALUELAYERFROMSTRBOOK(ctx, out, text, length, cur);
  if (cur) CDBDEREFVALUE(cur);
  return ok;
}

BOOL CDBVALUELAYERTOSTRING(PLCONTEXT* ctx, VALUE* out, DWORD layerRef, WORD flags) {
  std::string s;
  if (!words(ctx) || !layerText(ctx, layerRef, flags, &s)) return FALSE;
  return newString(ctx, out, s);
}

BOOL CDBVALUEGRAPHICFROMSTRING(PLCONTEXT* ctx, DWORD* out, LPCSTR text, UINT length) {
  if (!words(ctx)) return FALSE;
  std::string_view s(text ? text : "", text ? length : 0);
  bool refused = false;
  bool ok = graphicFrom(ctx, s, out, &refused);
  if (!ok && !refused) textError(ctx, ERR_NOTGRAPHIC, s);
  return ok;
}

BOOL CDBVALUEGRAPHICTOSTRING(PLCONTEXT* ctx, VALUE* out, DWORD graphicRef, WORD flags) {
  std::string s;
  if (!words(ctx) || !graphicText(ctx, graphicRef, flags, &s)) return FALSE;
  return newString(ctx, out, s);
}

BOOL VALUEFROMCDBVALUE(PLCONTEXT* ctx, VALUE* out, DWORD ref) {
  if (ref == CDBREF_NULL) {
    *out = VALUE_NULLREF;
    return TRUE;
  }
  // Reference kinds 26 to 28 become object value kinds 20 to 22 by taking off 6: a layer
  // reference, 27, is stored as a value of kind 21. VALUEREFERENCE checks the same distance on the
  // way back, so the two must change together.
  WORD k = CDBREFKIND(ref);
  if (k < VK_BOOKREF || k > VK_GRAPHICREF || !ctx->lpHeap) {
    CDBSETPLERR(ctx, 3, ERR_NONAME, ref);
    return FALSE;
  }
  DWORD slot = 0;
  // The slot is sought in the context's current frame. The caller keeps its own reference and
  // still has to release it; slot 0 means the heap had no room.
  HEAPFINDCDBVALUE(ctx->lpHeap, ctx->nFrame, ref, &slot);
  if (!slot) {
    CDBSETPLERR(ctx, 2, ERR_NOMEMORY, 0);
    return FALSE;
  }
  *out = MAKEVALUE(static_cast<WORD>(k - 6), VALUEPAYLOAD(slot));
  return TRUE;
}

// Lends the reference the heap holds for an object value, without taking a count: whoever keeps it
// must use CDBREFVALUE. Other value kinds, a missing heap and a slot whose reference is of the
// wrong kind all give 0, with no error raised here.
DWORD VALUEREFERENCE(PLCONTEXT* ctx, VALUE v) {
  WORD k = VALUEKIND(v);
  if (k < VK_BOOKOBJ || k > VK_GRAPHICOBJ || !ctx->lpHeap) return 0;
  DWORD ref = HEAPGETCDBVALUE(ctx->lpHeap, v);
  return CDBREFKIND(ref) == k + 6 ? ref : 0;
}

BOOL VALUENEWBOOK(PLCONTEXT* ctx, VALUE* out, LPCSTR path) {
  DWORD ref = 0;
  if (!CDBVALUENEWBOOKREF(ctx, &ref, path)) return FALSE;
  BOOL ok = VALUEFROMCDBVALUE(ctx, out, ref);
  CDBDEREFVALUE(ref);
  return ok;
}

BOOL VALUENEWLAYER(PLCONTEXT* ctx, VALUE* out, DWORD bookRef, WORD layerKind, WORD mode, OBJARG key) {
  DWORD ref = 0;
  if (!CDBVALUENEWLAYERREF(ctx, &ref, bookRef, layerKind, mode, key)) return FALSE;
  BOOL ok = VALUEFROMCDBVALUE(ctx, out, ref);
  CDBDEREFVALUE(ref);
  return ok;
}

// Unlike the book and layer versions, an object that cannot be found is no failure: a zero key or
// a failed lookup gives the null reference and TRUE. FALSE is left for a found object that could
// not be stored in the heap.
BOOL VALUENEWGRAPHIC(PLCONTEXT* ctx, VALUE* out, DWORD layerRef, WORD type, WORD mode, OBJARG key) {
  DWORD ref = 0;
  if (!key) {
    *out = VALUE_NULLREF;
    return TRUE;
  }
  {
    QuietScope quiet;
    if (!CDBVALUENEWGRAPHICREF(ctx, &ref, layerRef, type, mode, key)) {
      *out = VALUE_NULLREF;
      return TRUE;
    }
  }
  BOOL ok = VALUEFROMCDBVALUE(ctx, out, ref);
  CDBDEREFVALUE(ref);
  return ok;
}

BOOL LAYERNAMEID(PLCONTEXT* ctx, VALUE* out, DWORD layerRef) {
  return CDBVALUELAYERTOSTRING(ctx, out, layerRef, CDBTEXT_NAME | CDBTEXT_SHORT);
}

// Takes object values as well as bare references. An object value is first turned into its
// reference and judged by that kind, 21 becoming 27; if it has none, kind 0 falls through to the
// error. Layers and graphics get the short form, without their place.
BOOL OBJECTNAME(PLCONTEXT* ctx, VALUE* out, VALUE v) {
  WORD k = VALUEKIND(v);
  DWORD ref = v;
  if (k >= VK_BOOKOBJ && k <= VK_GRAPHICOBJ) {
    ref = VALUEREFERENCE(ctx, v);
    k = ref ? CDBREFKIND(ref) : 0;
  }
  switch (k) {
    case VK_BOOKREF: return CDBVALUEBOOKTOSTRING(ctx, out, ref);
    case VK_LAYERREF: return LAYERNAMEID(ctx, out, ref);
    case VK_GRAPHICREF: return CDBVALUEGRAPHICTOSTRING(ctx, out, ref, CDBTEXT_NAME | CDBTEXT_SHORT);
    case VK_RESOURCE: return resourceName(ctx, out, v);
    default: CDBSETPLERR(ctx, 3, ERR_NONAME, v); return FALSE;
  }
}

// The reference made for the object is released after the heap value is made, so on return the
// value alone stands for it.
BOOL CDBOBJECTTOVALUE(PLCONTEXT* ctx, VALUE* out, const void* object) {
  CDBSTATUS st = 0;
  DWORD ref = CDBOBJECTTOREFVALUE(&st, object);
  if (ref == CDBREF_NULL) {
    statusError(ctx, st);
    return FALSE;
  }
  BOOL ok = VALUEFROMCDBVALUE(ctx, out, ref);
  CDBDEREFVALUE(ref);
  return ok;
}

DWORD CDBVALUEOBJECTID(PLCONTEXT* ctx, VALUE v) { return CDBREFOBJECTID(VALUEREFERENCE(ctx, v)); }

}  // extern "C"
