// Sorting pages: the sort records and the built-ins of the sort statement.
//
// A sort record keeps, for each page added, its zero-based page number and
// its keys; the order table holds page indexes and is sorted by a Shell sort
// (gaps 1, 4, 13, 40, ... divided by 3), skipped when the pages are already
// in order. Pages compare key by key: a key without value sorts last in
// either direction; texts compare ignoring case, names as names, numbers and
// dates by value; a descending key reverses the result. Scripts hold a sort
// record by its number: a number no record has stands for none.
#include "script/builtin_sort.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/cp1252.h"
#include "platform/kernel.h"
#include "script/builtin_args.h"
#include "script/builtin_families.h"
#include "script/objprops.h"
#include "store/layer.h"
#include "store/layerlist.h"
#include "store/msgids.h"
#include "store/pagelist.h"
#include "store/booklist.h"
#include "text/field.h"
#include "text/searchdrv.h"
#include "values/compare.h"
#include "values/date.h"
#include "script/propvalue.h"
#include "script/shell_hooks.h"
#include "store/objref.h"

namespace ql::script::sorting {

namespace {

constexpr BYTE kNoValue = 0x20;
constexpr size_t kMaxRecords = 16;
// Between the record fields' texts in the default key: below every
// character of a text, so the first field decides and the next breaks ties.
constexpr char kFieldSeparator = '\x01';

struct Key {
  BYTE flags = 0;
  std::string text;
  double number = 0;
  LONG date = 0;
};

struct SortRecord {
  ~SortRecord() {
    if (owner) CDBDEREFVALUE(owner);
  }
  WORD keys = 1;
  // The default key: the background whose record fields give it (one use
  // held).
  DWORD owner = 0;
  WORD lastPage = 0;
  std::vector<WORD> pageNumbers;  // zero-based, by index
  std::vector<Key> entries;       // index * keys + k
  std::vector<WORD> order;        // page indexes
};

std::map<DWORD, std::unique_ptr<SortRecord>>& records() {
  static std::map<DWORD, std::unique_ptr<SortRecord>> r;
  return r;
}

SortRecord* find(DWORD n) {
  auto it = records().find(n);
  return it == records().end() ? nullptr : it->second.get();
}

// Keys a page never gave have no value.
void pad(SortRecord& s) {
  Key none;
  none.flags = kNoValue;
  while (s.entries.size() < s.pageNumbers.size() * s.keys) s.entries.push_back(none);
}

int sign(double d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

int compareKeys(const Key& a, const Key& b) {
  bool na = a.flags & kNoValue, nb = b.flags & kNoValue;
  if (na || nb) return na == nb ? 0 : na ? 1 : -1;
  int r = 0;
  switch (a.flags & kTypeMask) {
    case kNumber: r = sign(a.number - b.number); break;
    case kDate: r = a.date < b.date ? -1 : a.date > b.date; break;
    case kName: r = COMPAREASNAME(a.text.c_str(), b.text.c_str()); break;
    default: r = sign(ql::platform::cp1252::compareNoCase(a.text, b.text)); break;
  }
  return (a.flags & kDescending) ? -r : r;
}

int comparePages(const SortRecord& s, WORD a, WORD b) {
  for (WORD k = 0; k < s.keys; ++k) {
    int r = compareKeys(s.entries[size_t(a) * s.keys + k], s.entries[size_t(b) * s.keys + k]);
    if (r) return r;
  }
  return 0;
}

// A date as one ordered number: the year high, then month and day.
LONG packedDate(const BYTE* rec) {
  ql::value::DateRec d = ql::value::loadDate(rec);
  return static_cast<LONG>((static_cast<DWORD>(d.year) << 16) | (DWORD{d.month} << 8) | d.day);
}

}  // namespace

// The text of an object (a field's), empty when it has none.
std::string objectText(PLCONTEXT* ctx, DWORD ref) {
  std::string out;
  const PLERRORBLOCK saved = ctx->err;  // a text that cannot be read is no value, not an error
  if (readObjectText(ctx, ref, &out)) out.clear();
  ctx->err = saved;
  return out;
}

namespace {

// The background of page `firstPage` (from 1) of this book, which must have
// record fields; 0 with the error recorded.
DWORD recordFieldOwner(PLCONTEXT* ctx, WORD firstPage) {
  CDBSTATUS st = 0;
  const DWORD book = thisBookRef(ctx);
  DWORD page = book ? CDBCREATEPAGEREF(&st, book, FINDPAGE_POSITION, static_cast<OBJARG>(firstPage ? firstPage - 1 : 0))
                    : 0;
  if (book) CDBDEREFVALUE(book);
  if (!page || page == CDBREF_NULL) {
    CDBSETPLERR(ctx, 2, st ? st : ERR_NORECORDFIELD, 0);
    return 0;
  }
  DWORD bkgnd = CDBCREATEBKGNDREF(&st, page);
  CDBDEREFVALUE(page);
  if (!bkgnd || bkgnd == CDBREF_NULL) {
    CDBSETPLERR(ctx, 2, st ? st : ERR_NORECORDFIELD, 0);
    return 0;
  }
  DWORD count = CDBSENDVALUE(&st, bkgnd, GOMSG_RECORDFIELDCOUNT, 0, 0);
  if (st || count == 0) {
    CDBDEREFVALUE(bkgnd);
    CDBSETPLERR(ctx, 2, ERR_NORECORDFIELD, 0);
    return 0;
  }
  return bkgnd;
}

}  // namespace

DWORD begin(PLCONTEXT* ctx, WORD, WORD firstPage, WORD keys) {
  DWORD owner = 0;
  if (keys == 0) {
    owner = recordFieldOwner(ctx, firstPage);
    if (!owner) return 0;
    keys = 1;
  }
  // A sort an error stopped never reaches its end: the oldest records go
  // once there are many.
  if (records().size() >= kMaxRecords) records().erase(records().begin());
  static DWORD next = 0;
  do {
    ++next;
  } while (next == 0 || find(next));
  auto s = std::make_unique<SortRecord>();
  s->keys = keys;
  s->owner = owner;
  records()[next] = std::move(s);
  return next;
}

void addKey(PLCONTEXT* ctx, WORD page, DWORD record, const std::string& text, WORD flags) {
  SortRecord* s = find(record);
  if (!s || page == 0) return;
  WORD type = flags & kTypeMask;
  if (type != kText && type != kNumber && type != kName && type != kDate) return;
  if (page != s->lastPage) {
    // The pages visited before need not stay loaded: a book of many pages
    // would run the store out of room.
    if (s->lastPage) CDBPURGELAYERS();
    pad(*s);
    s->order.push_back(static_cast<WORD>(s->pageNumbers.size()));
    s->pageNumbers.push_back(static_cast<WORD>(page - 1));
    s->lastPage = page;
  }
  // A page given more keys than the record holds keeps the first ones.
  if (s->entries.size() >= s->pageNumbers.size() * s->keys) return;
  Key k;
  k.flags = static_cast<BYTE>(flags & 0x0F);
  if (text.empty()) {
    k.flags |= kNoValue;
  } else if (type == kNumber) {
    ql::value::QuietScope quiet;  // a bad key never stops the sort
    if (!LPSTRTODOUBLE(ctx, &k.number, text.c_str(), 10)) k.flags |= kNoValue;
  } else if (type == kDate) {
    // In the date format of the client's international settings.
    BYTE rec[ql::value::kDateRecSize] = {};
    ql::value::QuietScope quiet;
    if (!ctx->lpIntl) VALUELOADINTLPKT(ctx);
    VALUE format = VALUEDATEFORMAT(ctx);
    const char* fmt = nullptr;
    DWORD n = 0;
    std::string f = ql::value::stringView(ctx, format, &fmt, &n) ? std::string(fmt, n) : std::string();
    if (!f.empty() && PSTRTODATEWITHFMT(ctx, rec, text.c_str(), f.c_str())) k.date = packedDate(rec);
    else k.flags |= kNoValue;
  } else {
    k.text = text.substr(0, kMaxKeyText);
  }
  s->entries.push_back(k);
}

DWORD sort(DWORD record) {
  SortRecord* s = find(record);
  if (!s) return 0;
  pad(*s);
  std::vector<WORD>& A = s->order;
  size_t n = A.size();
  bool sorted = true;
  for (size_t i = 0; i + 1 < n && sorted; ++i) sorted = comparePages(*s, A[i], A[i + 1]) <= 0;
  if (sorted) return record;
  size_t gap = 1;
  while (gap * 3 + 1 <= n) gap = gap * 3 + 1;
  for (; gap >= 1; gap /= 3) {
    for (size_t i = gap; i < n; ++i) {
      WORD v = A[i];
      size_t j = i;
      while (j >= gap && comparePages(*s, A[j - gap], v) > 0) {
        A[j] = A[j - gap];
        j -= gap;
      }
      A[j] = v;
    }
  }
  return record;
}

DWORD apply(PLCONTEXT* ctx, DWORD record, DWORD bookRef) {
  SortRecord* s = find(record);
  if (!s) return 0;
  if (s->order.empty()) return record;
  // The store reorders: position q[k] takes the page that stood at q[d[k]].
  std::vector<WORD> d = s->order, q = s->pageNumbers;
  auto global = [](const std::vector<WORD>& v) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(v.size() * 2));
    if (!h) return h;
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    for (size_t i = 0; i < v.size(); ++i) ql::store16(p + 2 * i, v[i]);
    GlobalUnlock(h);
    return h;
  };
  HGLOBAL hd = global(d), hq = global(q);
  CDBSTATUS st = 0;
  if (hd && hq)
    CDBSENDVALUE(&st, bookRef, GOMSG_PERMUTEPAGES, MAKELONG(static_cast<WORD>(d.size()), hd), static_cast<OBJARG>(hq));
  else
    st = CDBSTATUS_NO_MEMORY;
  if (hd) GlobalFree(hd);
  if (hq) GlobalFree(hq);
  if (st) CDBSETPLERR(ctx, 2, st, 0);
  return record;
}

void end(DWORD record) { records().erase(record); }

std::string defaultKeyText(PLCONTEXT*, DWORD record, DWORD pageRef) {
  SortRecord* s = find(record);
  if (!s || !s->owner || !pageRef || CDBREFKIND(pageRef) != VK_LAYERREF) return {};
  CDBSTATUS st = 0;
  const CDBLAYER* page = CDBLOADLAYER(&st, LOWORD(pageRef), 1) ? ql::store::layerOf(LOWORD(pageRef)) : nullptr;
  const CDBLAYER* owner = ql::store::layerOf(LOWORD(s->owner));
  CDBBOOKENTRY* entry = page ? ql::store::bookEntryOf(page->hBookEntry) : nullptr;
  if (!page || !page->isPage() || !owner || !entry || !entry->lpBook) return {};
  // The record fields as this page shows them: its own texts, never the
  // background's (which shows none).
  ql::text::SearchScope scope;
  scope.thisPageOnly = true;
  scope.recordFieldsOnly = true;
  CDBCONTEXT& x = ql::store::context();
  const auto viewBkgnd = x.fViewBkgnd;
  x.fViewBkgnd = 0;
  std::string out;
  bool any = false, first = true;
  for (const ql::text::FieldPlace& f : ql::text::fieldsInScope(entry->hObjFile, entry->lpBook, page->iPage, scope)) {
    if (f.layer != owner->idObject) continue;  // another background: no such key
    std::string text;
    ql::text::withField(entry->hObjFile, f, [&] {
      const char* t = ql::text::textBytes();
      if (t) text.assign(t, ql::text::current().wTextLength);
    });
    if (!first) out += kFieldSeparator;
    first = false;
    out += text;
    any = any || !text.empty();
  }
  x.fViewBkgnd = viewBkgnd;
  return any ? out : std::string();
}

std::vector<WORD> order(DWORD record) {
  std::vector<WORD> out;
  if (SortRecord* s = find(record))
    for (WORD i : s->order) out.push_back(s->pageNumbers[i]);
  return out;
}

}  // namespace ql::script::sorting

namespace ql::script {

namespace {

DWORD sortBegin(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  return sorting::begin(call.ctx, a.word(0), a.word(1), a.word(2));
}

// The text of a key: an object's text (a field's), else the value's own.
bool keyText(BuiltinCall& call, VALUE v, std::string* out) {
  DWORD ref = validValue(v) ? referenceOf(call.ctx, v) : 0;
  if (!ref) return argText(call, v, out);
  *out = sorting::objectText(call.ctx, ref);  // no text: a key without value
  return true;
}

// (sort record, page) -> the default key of the page: the texts of its
// background's record fields.
DWORD sortKeyText(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return VALUE_EMPTY;
  std::string text = sorting::defaultKeyText(call.ctx, a.dword(0), pageOperand(call.ctx, a.value(1)));
  return newText(call.ctx, text);
}

DWORD sortAddKey(BuiltinCall& call) {
  BuiltinArgs a;
  std::string text;
  if (!a.take(call) || !keyText(call, a.value(3), &text)) return 0;
  sorting::addKey(call.ctx, a.word(0), a.dword(2), text, a.word(4));
  return 0;
}

DWORD sortPages(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  return sorting::sort(a.dword(1));
}

DWORD sortApply(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  const DWORD book = thisBookRef(call.ctx);
  const DWORD r = sorting::apply(call.ctx, a.dword(0), book);
  if (book) CDBDEREFVALUE(book);
  return r;
}

DWORD sortEnd(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  sorting::end(a.dword(0));
  return 0;
}

constexpr BuiltinEntry kSort[] = {
    {221, sortBegin}, {225, sortAddKey}, {226, sortKeyText}, {58, sortPages}, {223, sortApply}, {224, sortEnd},
};

}  // namespace

void installSort() {
  for (const BuiltinEntry& e : kSort) setBuiltin(e.number, e.fn);
}

}  // namespace ql::script
