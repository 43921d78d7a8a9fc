// The shell's routine table, the shown-layer variables, and the built-ins of
// page changes: `go` and the references it takes (next and previous page,
// a page by number, idnumber or name, a background by idnumber or name or
// the background of a page or book, a book by name). The references are
// made through the object store; only showing a page needs the shell.
#include "script/bookpassword.h"
#include "script/shell_hooks.h"

#include <string>

#include "script/executor.h"
#include "store/booklist.h"
#include "store/layer.h"
#include "store/pagelist.h"
#include "store/objref.h"
#include "store/objtext.h"

namespace ql::script {

namespace {

ShellCommandHooks g_hooks;
ObjectPropertyHooks g_propertyHooks;

constexpr WORD kPrevWord = 2;  // of the next-page built-in (1 the next)
constexpr WORD kErrNotObject = 8151;  // class 3: the value names no object
constexpr VALUE kUnset = 0;           // a runtime variable nothing has set
constexpr WORD kErrNotABook = 8150;   // class 4: the file named holds no book
constexpr CDBSTATUS kStatusNotFound = CDBSTATUS_NO_SUCH_PAGE;
constexpr size_t kMaxShownName = 255;

// Raises 3/8151 naming the value (the empty value when the word is none
// the value routines may read).
void notAnObject(PLCONTEXT* ctx, VALUE v) {
  CDBSETPLERR(ctx, 3, kErrNotObject, validValue(v) ? v : VALUE_EMPTY);
  if (!ctx->err.wClass) ctx->err.wClass = 3;
}

void statusError(PLCONTEXT* ctx, CDBSTATUS st) {
  CDBSETPLERR(ctx, 2, st ? st : 66, 0);
  if (!ctx->err.wClass) ctx->err.wClass = 2;
}

void notProvided(PLCONTEXT* ctx, const std::string& what) {
  CDBSETPLERR(ctx, 4, ERR_NOTAVAILABLE, reinterpret_cast<uintptr_t>(what.c_str()));
  if (!ctx->err.wClass) ctx->err.wClass = 4;
}


// The context's current page (the shell's current window shows it), or 0.
DWORD currentPage(PLCONTEXT* ctx) {
  DWORD p = ctx ? ctx->vCurPage : 0;
  return p && HIWORD(p) == CDBPAGEREF_TAG ? p : 0;
}

// The reference a shown-layer variable holds (set by the shell), or 0. A
// variable the shell never set stands for the context's current page.
DWORD shownReference(PLCONTEXT* ctx, unsigned n) {
  VALUE v = runtimeVariable(n);
  WORD k = VALUEKIND(v);
  if (v && k >= VK_BOOKREF && k <= VK_GRAPHICREF) return v;
  return v == kUnset && n == kRtThisPage ? currentPage(ctx) : 0;
}

// An operand compiled from a shown-layer variable the shell never set.
bool unsetOperand(VALUE v) { return v == kUnset; }

bool isText(VALUE v) {
  WORD k = VALUEKIND(v);
  return k == VK_CODESTRING || k == VK_STACKSTRING || k == VK_STRING;
}

// A reference made from a text that names a book, page or background (one
// use for the caller), or 0 with the error raised.
DWORD referenceFromText(PLCONTEXT* ctx, VALUE v) {
  const char* p = nullptr;
  DWORD n = 0;
  if (!ql::value::stringView(ctx, v, &p, &n)) {
    notAnObject(ctx, v);
    return 0;
  }
  DWORD ref = 0;
  if (CDBVALUELAYERFROMSTRBOOK(ctx, &ref, p, n, shownReference(ctx, kRtThisBook))) return ref;
  if (ctx->err.wClass) return 0;
  notAnObject(ctx, v);
  return 0;
}

// Answers the object value of a reference made here (its use is dropped).
DWORD valueOfNewRef(PLCONTEXT* ctx, DWORD ref) {
  VALUE out = VALUE_EMPTY;
  BOOL ok = VALUEFROMCDBVALUE(ctx, &out, ref);
  CDBDEREFVALUE(ref);
  return ok ? out : VALUE_EMPTY;
}

// The book of a book or page value, as a reference with one use, or 0
// with the error raised.
DWORD bookOfRef(PLCONTEXT* ctx, DWORD ref, VALUE v) {
  if (!ref) {
    notAnObject(ctx, v);
    return 0;
  }
  if (CDBREFKIND(ref) == VK_BOOKREF) return CDBREFVALUE(ref);
  CDBSTATUS st = 0;
  DWORD book = CDBBOOKOFVALUE(&st, ref);
  if (book == CDBREF_NULL) {
    statusError(ctx, st);
    return 0;
  }
  return book;
}
DWORD bookOf(PLCONTEXT* ctx, VALUE v) {
  // `this book` the shell never set: the book of the current page.
  return bookOfRef(ctx, unsetOperand(v) ? currentPage(ctx) : referenceOf(ctx, v), v);
}

// The background of a page reference, as an object value.
DWORD backgroundOfPage(PLCONTEXT* ctx, DWORD pageRef) {
  CDBSTATUS st = 0;
  const DWORD bk = CDBCREATEBKGNDREF(&st, pageRef);
  if (bk == CDBREF_NULL) {
    statusError(ctx, st);
    return VALUE_EMPTY;
  }
  return valueOfNewRef(ctx, bk);
}

// A page of a book by a find kind of the store, or (`background` true) that
// page's background; the object value, or the empty value with the error
// raised. The find kinds of backgrounds give the first page of the
// background they find.
DWORD layerOfBook(PLCONTEXT* ctx, VALUE bookValue, WORD kind, OBJARG key, bool background) {
  DWORD book = bookOf(ctx, bookValue);
  if (!book) return VALUE_EMPTY;
  CDBSTATUS st = 0;
  const DWORD ref = CDBCREATEPAGEREF(&st, book, kind, key);
  CDBDEREFVALUE(book);
  if (ref == CDBREF_NULL) {
    statusError(ctx, st);
    return VALUE_EMPTY;
  }
  if (!background) return valueOfNewRef(ctx, ref);
  const DWORD v = backgroundOfPage(ctx, ref);
  CDBDEREFVALUE(ref);
  return v;
}
DWORD pageOf(PLCONTEXT* ctx, VALUE bookValue, WORD kind, OBJARG key) {
  return layerOfBook(ctx, bookValue, kind, key, false);
}

// go DESTINATION: the page, background or book a value names, shown by the
// shell in the current window.
DWORD biGo(BuiltinCall& c) {
  VALUE v = c.pop32();
  if (c.ctx->err.wClass) return 0;
  DWORD owned = 0;
  DWORD ref = referenceOf(c.ctx, v);
  if (!ref && isText(v)) {
    ref = owned = referenceFromText(c.ctx, v);
    if (!ref) return 0;
  }
  if (!ref || CDBREFKIND(ref) == VK_GRAPHICREF) {
    notAnObject(c.ctx, v);
  } else if (!g_hooks.goTo) {
    notProvided(c.ctx, "commande go");
  } else {
    g_hooks.goTo(c.ctx, ref);
  }
  if (owned) CDBDEREFVALUE(owned);
  return 0;
}

// next page / previous page: the page after or before a page, in a circle.
DWORD biNextPage(BuiltinCall& c) {
  WORD which = c.pop16();
  VALUE pageValue = c.pop32();
  if (c.ctx->err.wClass) return VALUE_EMPTY;
  DWORD ref = unsetOperand(pageValue) ? currentPage(c.ctx) : referenceOf(c.ctx, pageValue);
  if (!ref || HIWORD(ref) != CDBPAGEREF_TAG) {
    notAnObject(c.ctx, pageValue);
    return VALUE_EMPTY;
  }
  return pageOf(c.ctx, pageValue, which == kPrevWord ? CDBNAV_PREV : CDBNAV_NEXT, LOWORD(ref));
}

DWORD biPageByNumber(BuiltinCall& c) {
  WORD number = c.pop16();
  VALUE book = c.pop32();
  if (c.ctx->err.wClass) return VALUE_EMPTY;
  // Scripts count pages from 1, the store from 0; 0 is the last page (what
  // `last page` compiles to).
  if (number == 0) return pageOf(c.ctx, book, CDBNAV_LAST, 0);
  return pageOf(c.ctx, book, FINDPAGE_POSITION, number - 1u);
}

DWORD biPageById(BuiltinCall& c) {
  DWORD id = c.pop32();
  VALUE book = c.pop32();
  if (c.ctx->err.wClass) return VALUE_EMPTY;
  return pageOf(c.ctx, book, FINDPAGE_IDNUMBER, static_cast<OBJARG>(id));
}

// The operands of a reference by name: what it is looked for in (a book or
// a layer of one) and the name as text; false when the script has failed.
// With `unnamed`, the empty operand (no name written) sets it and leaves the
// name empty; without, it reads as the empty text.
bool namedOperands(BuiltinCall& c, VALUE* of, std::string* name, bool* unnamed = nullptr) {
  const DWORD word = c.pop32();
  *of = c.pop32();
  if (c.ctx->err.wClass) return false;
  if (unnamed) *unnamed = word == VALUE_EMPTY;
  if (unnamed && *unnamed) return true;
  const char* p = nullptr;
  DWORD n = 0;
  if (!c.text(word, &p, &n)) return false;
  name->assign(p, n);
  return true;
}

DWORD biPageByName(BuiltinCall& c) {
  VALUE book = VALUE_EMPTY;
  std::string key;
  if (!namedOperands(c, &book, &key)) return VALUE_EMPTY;
  return pageOf(c.ctx, book, FINDPAGE_NAME, reinterpret_cast<OBJARG>(key.c_str()));
}

// background id N of B: the background of that idnumber in the book of B.
DWORD biBackgroundById(BuiltinCall& c) {
  DWORD id = c.pop32();
  VALUE book = c.pop32();
  if (c.ctx->err.wClass) return VALUE_EMPTY;
  return layerOfBook(c.ctx, book, FINDPAGE_BKGNDNUMBER, static_cast<OBJARG>(id), true);
}

// The background a layer value stands for when no name is given: a page's
// own, a background itself, a book's the background of the page the current
// window shows when it is in that book, else of the book's first page.
DWORD backgroundOfOperand(PLCONTEXT* ctx, VALUE v) {
  const DWORD ref = pageOperand(ctx, v);
  const WORD tag = ref ? HIWORD(ref) : 0;
  if (tag == CDBBKGNDREF_TAG) return valueOfNewRef(ctx, CDBREFVALUE(ref));
  if (tag == CDBPAGEREF_TAG) return backgroundOfPage(ctx, ref);
  if (!ref || CDBREFKIND(ref) != VK_BOOKREF) {
    notAnObject(ctx, v);
    return VALUE_EMPTY;
  }
  constexpr WORD kSameBook = 1;  // CDBSAMEVALUEP: of one book entry
  const DWORD shown = shownReference(ctx, kRtThisPage);
  if (shown && HIWORD(shown) == CDBPAGEREF_TAG && CDBSAMEVALUEP(shown, ref, kSameBook))
    return backgroundOfPage(ctx, shown);
  return layerOfBook(ctx, v, CDBNAV_FIRST, 0, true);
}

// background NAME of B: the background of that name (any case) in the book
// of B; a number names it by its text. Without a name, the background B
// stands for (backgroundOfOperand). "Without a name" is the empty operand
// the compiler pushes for `background of B`, never an empty text: a name
// that is "" names no background.
DWORD biBackgroundByName(BuiltinCall& c) {
  VALUE of = VALUE_EMPTY;
  std::string key;
  bool unnamed = false;
  if (!namedOperands(c, &of, &key, &unnamed)) return VALUE_EMPTY;
  if (unnamed) return backgroundOfOperand(c.ctx, of);
  return layerOfBook(c.ctx, of, FINDPAGE_BKGNDNAME, reinterpret_cast<OBJARG>(key.c_str()), true);
}

DWORD biBookByName(BuiltinCall& c) {
  DWORD name = c.pop32();
  if (c.ctx->err.wClass) return VALUE_EMPTY;
  const char* p = nullptr;
  DWORD n = 0;
  if (!c.text(name, &p, &n)) return VALUE_EMPTY;
  // The name is the book's path (DOS or host, blanks and all); an empty
  // name is the book the current window shows.
  std::string path(p, n);
  DWORD ref = 0;
  if (path.empty()) {
    DWORD shown = shownReference(c.ctx, kRtThisBook);
    if (!shown) {
      notAnObject(c.ctx, VALUE_EMPTY);
      return VALUE_EMPTY;
    }
    return valueOfNewRef(c.ctx, CDBREFVALUE(shown));
  }
  CDBSTATUS st = 0;
  WORD entry = CDBOPENBOOKPATH(&st, path.c_str());
  if (!entry) {
    // A file that is missing or holds no book names its path.
    std::string shown = path.substr(0, kMaxShownName);
    CDBSETPLERR(c.ctx, 4, st == 0 || st == kStatusNotFound ? kErrNotABook : st,
                reinterpret_cast<uintptr_t>(shown.c_str()));
    if (!c.ctx->err.wClass) c.ctx->err.wClass = 4;
    return VALUE_EMPTY;
  }
  ref = CDBMAKEBOOKREF(entry);
  // A protected book gives its password before a script may use it.
  if (!PLBOOKREFCHECK(c.ctx, ref)) return VALUE_EMPTY;
  return valueOfNewRef(c.ctx, ref);
}

// The page moves of the reader level: First, Last, Next and Previous walk
// the book passing over the pages marked to be skipped. A page to start
// from (the first, the last, or the page shown) and the store's walk.
constexpr struct {
  WORD message;
  WORD anchor;  // 0: the page shown
  WORD walk;
} kNavigation[] = {
    {81, CDBNAV_FIRST, CDBNAV_SKIPFROMNEXT},  // First
    {84, CDBNAV_LAST, CDBNAV_SKIPFROMPREV},   // Last
    {85, 0, CDBNAV_SKIPNEXT},                 // Next
    {86, 0, CDBNAV_SKIPPREV},                 // Previous
};

// Runs the navigation default of a message through the shell's goTo; FALSE
// when the message is none of them or no shell shows pages.
bool navigationDefault(PLCONTEXT* ctx, WORD number) {
  if (!g_hooks.goTo) return false;
  for (const auto& n : kNavigation) {
    if (n.message != number) continue;
    DWORD shown = shownReference(ctx, kRtThisPage);
    DWORD bookRef = shownReference(ctx, kRtThisBook);
    DWORD book = bookOfRef(ctx, n.anchor && bookRef ? bookRef : shown, VALUE_EMPTY);
    if (!book) return true;
    CDBSTATUS st = 0;
    DWORD from = n.anchor ? CDBCREATEPAGEREF(&st, book, n.anchor, 0) : CDBREFVALUE(shown);
    DWORD to = from != CDBREF_NULL ? CDBCREATEPAGEREF(&st, book, n.walk, LOWORD(from)) : CDBREF_NULL;
    if (from != CDBREF_NULL) CDBDEREFVALUE(from);
    CDBDEREFVALUE(book);
    if (to == CDBREF_NULL) {
      statusError(ctx, st);
      return true;
    }
    g_hooks.goTo(ctx, to);
    CDBDEREFVALUE(to);
    return true;
  }
  return false;
}

void replaceVariable(unsigned n, DWORD ref) {
  VALUE old = runtimeVariable(n);
  WORD kind = VALUEKIND(ref);
  const bool named = ref && ref != CDBREF_NULL && kind >= VK_BOOKREF && kind <= VK_GRAPHICREF;
  setRuntimeVariable(n, named ? CDBREFVALUE(ref) : 0);
  WORD k = VALUEKIND(old);
  if (old && k >= VK_BOOKREF && k <= VK_GRAPHICREF) CDBDEREFVALUE(old);
}

}  // namespace

// Words from compiled code are outside data: only object values, which the
// heap knows, are taken; a bare reference word could name anything.
DWORD referenceOf(PLCONTEXT* ctx, VALUE v) {
  if (!validValue(v)) return 0;
  WORD k = VALUEKIND(v);
  DWORD ref = k >= VK_BOOKOBJ && k <= VK_GRAPHICOBJ ? VALUEREFERENCE(ctx, v) : 0;
  k = ref ? CDBREFKIND(ref) : 0;
  return k >= VK_BOOKREF && k <= VK_GRAPHICREF ? ref : 0;
}

DWORD pageOperand(PLCONTEXT* ctx, VALUE v) { return unsetOperand(v) ? currentPage(ctx) : referenceOf(ctx, v); }

ShellCommandHooks setShellCommandHooks(const ShellCommandHooks& hooks) {
  ShellCommandHooks old = g_hooks;
  g_hooks = hooks;
  return old;
}

const ShellCommandHooks& shellCommandHooks() { return g_hooks; }

ObjectPropertyHooks setObjectPropertyHooks(const ObjectPropertyHooks& hooks) {
  ObjectPropertyHooks old = g_propertyHooks;
  g_propertyHooks = hooks;
  return old;
}

DWORD getObjectProperty(PLCONTEXT* ctx, CDBSTATUS* st, DWORD ref, WORD id, OBJARG a, OBJARG b) {
  DWORD result = 0;
  if (g_propertyHooks.get && g_propertyHooks.get(ctx, st, ref, id, a, b, &result)) return result;
  return CDBGETVALUE(st, ref, id, a, b);
}

DWORD setObjectProperty(PLCONTEXT* ctx, CDBSTATUS* st, DWORD ref, WORD id, OBJARG a, OBJARG b) {
  if (g_propertyHooks.set && g_propertyHooks.set(ctx, st, ref, id, a, b)) return 1;
  return CDBSETVALUE(st, ref, id, a, b);
}

void installPageCommands() {
  static constexpr struct {
    unsigned n;
    Builtin fn;
  } kTable[] = {
      {kBuiltinGo, biGo},
      {kBuiltinBookByName, biBookByName},
      {kBuiltinNextPage, biNextPage},
      {kBuiltinPageById, biPageById},
      {kBuiltinPageByName, biPageByName},
      {kBuiltinPageByNumber, biPageByNumber},
      {kBuiltinBackgroundById, biBackgroundById},
      {kBuiltinBackgroundByName, biBackgroundByName},
  };
  for (const auto& e : kTable) setBuiltin(e.n, e.fn);
}

void setShownLayer(DWORD bookRef, DWORD bkgndRef, DWORD pageRef) {
  replaceVariable(kRtThisBook, bookRef);
  replaceVariable(kRtThisBackground, bkgndRef);
  replaceVariable(kRtThisPage, pageRef);
}

namespace {
VALUE g_defaultAnswer = VALUE_EMPTY;
}  // namespace

void answerDefault(VALUE v) { g_defaultAnswer = v; }
VALUE defaultAnswer() { return g_defaultAnswer; }

BOOL runShellDefault(PLCONTEXT* ctx, WORD number, const char* name, WORD count, const VALUE* args,
                     VALUE target) {
  g_defaultAnswer = VALUE_EMPTY;
  if (g_hooks.runDefault && g_hooks.runDefault(ctx, number, name, count, args, target)) return TRUE;
  if (navigationDefault(ctx, number)) return TRUE;
  notProvided(ctx, std::string("message syst\xE8me ") + (name ? name : ""));
  return FALSE;
}

}  // namespace ql::script
