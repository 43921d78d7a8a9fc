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
#include "store/layer.h"
#include "values/compare.h"
#include "values/date.h"
#include "script/propvalue.h"
#include "script/shell_hooks.h"
#include "values/objref.h"

namespace ql::script::sorting {

namespace {

constexpr BYTE kNoValue = 0x20;
constexpr WORD kMsgReorderPages = 0x3061;
constexpr WORD kRtThisBook = 5;
constexpr size_t kMaxRecords = 16;

struct Key {
  BYTE flags = 0;
  std::string text;
  double number = 0;
  LONG date = 0;
};

struct SortRecord {
  WORD keys = 1;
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
    default: r = sign(ql::cp1252::compareNoCase(a.text, b.text)); break;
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
  ql::values::DateRec d = ql::values::loadDate(rec);
  return static_cast<LONG>((static_cast<DWORD>(d.year) << 16) | (DWORD{d.month} << 8) | d.day);
}

}  // namespace

DWORD begin(PLCONTEXT* ctx, WORD, WORD, WORD keys) {
  if (keys == 0) {
    CDBSETPLERR(ctx, 2, ERR_NORECORDFIELD, 0);
    return 0;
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
    BYTE rec[ql::values::kDateRecSize] = {};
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
    CDBSENDVALUE(&st, bookRef, kMsgReorderPages, MAKELONG(static_cast<WORD>(d.size()), hd), static_cast<OBJARG>(hq));
  else
    st = 13;
  if (hd) GlobalFree(hd);
  if (hq) GlobalFree(hq);
  if (st) CDBSETPLERR(ctx, 2, st, 0);
  return record;
}

void end(DWORD record) { records().erase(record); }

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
  constexpr WORD kTextProp = 0x402E;
  DWORD ref = validValue(v) ? referenceOf(call.ctx, v) : 0;
  if (!ref) return argText(call, v, out);
  PropertyInfo p;
  std::string why;
  GetterAnswer answer;
  OBJARG a = 0, b = 0;
  out->clear();
  if (!propertyById(kTextProp, &p, &why)) return true;
  getterArgs(p, &answer, &a, &b);
  CDBSTATUS st = 0;
  answer.result = CDBGETVALUE(&st, ref, kTextProp, a, b);
  if (st || !answerText(p, answer, out)) out->clear();  // no text: a key without value
  return true;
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
  return sorting::apply(call.ctx, a.dword(0), runtimeVariable(sorting::kRtThisBook));
}

DWORD sortEnd(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  sorting::end(a.dword(0));
  return 0;
}

constexpr BuiltinEntry kSort[] = {
    {221, sortBegin}, {225, sortAddKey}, {58, sortPages}, {223, sortApply}, {224, sortEnd},
};

}  // namespace

void installSort() {
  for (const BuiltinEntry& e : kSort) setBuiltin(e.number, e.fn);
}

}  // namespace ql::script
