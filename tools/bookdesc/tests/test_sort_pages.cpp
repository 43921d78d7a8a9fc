// Sorting the pages of a book built from a description: each page's key is
// the text of the field the Quilltalk expression `field "key"` finds on that
// page, and after
// the sort the book's pages stand in the order the test computes on its own
// from the texts it wrote into the description.
#include <algorithm>
#include <string>
#include <vector>

#include "bookdesc_fixture.h"
#include "script/builtin_sort.h"
#include "script/evaluate.h"
#include "script/executor.h"
#include "script/language.h"
#include "script/propvalue.h"
#include "script/shell_hooks.h"
#include "script/tests/runtime_fixture.h"
#include "store/layer.h"
#include "store/layerlist.h"
#include "store/members.h"
#include "script/objprops.h"
#include "store/propids.h"
#include "text/field.h"
#include "text/fieldclass.h"
#include "store/objref.h"

namespace {

using bookdesctest::DescTest;
namespace sorting = ql::script::sorting;

constexpr int kPages = 200;
constexpr WORD kRtThisPage = 7, kRtSelf = 4;

// Distinct keys in a scrambled order, in mixed case: "Kkey-057" and "key-012".
std::vector<std::string> keys() {
  std::vector<std::string> k;
  unsigned x = 12345;
  std::vector<int> numbers(kPages);
  for (int i = 0; i < kPages; ++i) numbers[i] = i;
  for (int i = kPages - 1; i > 0; --i) {
    x = x * 1103515245u + 12345u;
    std::swap(numbers[i], numbers[(x >> 8) % (i + 1)]);
  }
  for (int i = 0; i < kPages; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", numbers[i]);
    k.push_back(std::string(i % 3 ? "key-" : "KEY-") + buf);
  }
  return k;
}

class SortPages : public DescTest {
 protected:
  void SetUp() override {
    DescTest::SetUp();
    if (HasFatalFailure()) return;
    scripttest::startRuntime(heap, ctx);
    if (HasFatalFailure()) return;
    ql::script::installLanguage();
    ql::script::installPageCommands();  // page N of this book
    ql::script::ShellHooks hooks;
    hooks.reportError = [](PLCONTEXT* c, const ql::script::ErrorPlace&) {
      ADD_FAILURE() << "script error " << c->err.wClass << "/" << c->err.wCode;
    };
    ql::script::setShellHooks(hooks);
  }
  void TearDown() override {
    if (heap) {
      ql::script::setShellHooks({});
      PLRUNTIMEEXIT();
      while (heap->nFrames > 1) HEAPRELEASEFRAME(heap);
      HEAPDEREGISTER(heap);
    }
    DescTest::TearDown();
  }
  // The text an expression gives with page n (from 1) of the book as this page.
  std::string onPage(DWORD bookRef, WORD n, const std::string& expr) {
    CDBSTATUS st = 0;
    DWORD page = CDBCREATEPAGEREF(&st, bookRef, FINDPAGE_POSITION, n - 1);  // positions count from 0
    EXPECT_NE(page, CDBREF_NULL) << "page " << n << " status " << int(st);
    CDBLOADLAYER(&st, LOWORD(page), 1);
    ql::script::setRuntimeVariable(kRtThisPage, page);
    ql::script::setRuntimeVariable(kRtSelf, CDBREFVALUE(page));
    VALUE v = ql::script::runText(&ctx, expr, true);
    std::string out;
    if (DWORD ref = ql::script::referenceOf(&ctx, v)) {
      EXPECT_EQ(ql::script::readObjectText(&ctx, ref, &out), 0);  // an object: the text the sort reads of it
    } else {
      const char* p = nullptr;
      DWORD len = 0;
      VALUE t = 0;
      if (v != VALUE_EMPTY && VALUETOSTRING(&ctx, &t, v) && ql::value::stringView(&ctx, t, &p, &len)) out.assign(p, len);
    }
    CDBDEREFVALUE(ql::script::runtimeVariable(kRtSelf));
    ql::script::setRuntimeVariable(kRtSelf, VALUE_EMPTY);
    ql::script::setRuntimeVariable(kRtThisPage, VALUE_EMPTY);
    CDBDEREFVALUE(page);
    CDBPURGELAYERS();  // the pages visited need not stay loaded
    return out;
  }

  // The text of record field `name` of page n (from 1) of the book, set
  // first when `set` is given: the text the page holds for its background's
  // field, through the text engine with that page's texts.
  std::string recordText(DWORD bookRef, WORD n, const char* name, const std::string* set = nullptr) {
    CDBSTATUS st = 0;
    DWORD page = CDBCREATEPAGEREF(&st, bookRef, FINDPAGE_POSITION, n - 1);
    EXPECT_NE(page, CDBREF_NULL) << "page " << n;
    CDBLOADLAYER(&st, LOWORD(page), 1);
    DWORD bkgnd = CDBCREATEBKGNDREF(&st, page);
    CDBLOADLAYER(&st, LOWORD(bkgnd), 1);
    BYTE* layer = ql::store::layerOf(LOWORD(bkgnd))->lpObject;
    WORD offset = static_cast<WORD>(CDBSENDVALUE(&st, bkgnd, GOMSG_FINDOBJECT, 2, reinterpret_cast<OBJARG>(name)));
    std::string out;
    if (offset && layer) {
      BYTE* field = ql::store::segmentBase(layer) + offset;
      ql::text::setRecordFieldPage(ql::store::layerOf(LOWORD(page))->lpObject);
      if (set) {
        EXPECT_TRUE(FLDSETTEXTOF(&st, field, set->data(), static_cast<WORD>(set->size()))) << int(st);
      }
      char buf[256] = {};
      FLDGETPROP(&st, field, GOPROP_TEXT, reinterpret_cast<OBJARG>(buf), sizeof buf);
      out = buf;
      ql::text::setRecordFieldPage(nullptr);
    } else {
      ADD_FAILURE() << "no record field " << name;
    }
    CDBDEREFVALUE(bkgnd);
    CDBDEREFVALUE(page);
    CDBPURGELAYERS();
    return out;
  }

  void openBook(const std::vector<std::string>& k);
  void openJson(const std::string& json);
  void closeBook();

  HEAP* heap = nullptr;
  PLCONTEXT ctx{};
  CDBHANDLE client = 0;
  DWORD book = 0;
};

// Builds the book of the keys (page i named "p<i>" with its key in field
// "key") and opens it as this book.
void SortPages::openBook(const std::vector<std::string>& k) {
  std::string json = R"({"pages": [)";
  for (size_t i = 0; i < k.size(); ++i) {
    if (i) json += ",";
    json += R"({"name": "p)" + std::to_string(i) + R"(", "objects": [ { "type": "Field", "name": "key", )"
            R"("bounds": "720,720,6480,2160", "text": ")" + k[i] + R"(" } ] })";
  }
  json += "]}";
  openJson(json);
}

void SortPages::openJson(const std::string& json) {
  std::string error;
  ASSERT_TRUE(build(json, "sort.qln", &error)) << error;
  CDBSTATUS st = 0;
  client = CDBCREATEINSTANCE(&st, bookdesctest::noNotify, 1, 0);
  ASSERT_TRUE(CDBFILEOPEN(&st, client, path("sort.qln").c_str())) << int(st);
  CDBSELECTCLIENT(&st, client, 1);
  book = CDBCREATEBOOKREF(&st, client, nullptr);
  ASSERT_NE(book, CDBREF_NULL) << int(st);
  ql::script::setRuntimeVariable(5, book);
}

void SortPages::closeBook() {
  CDBSTATUS st = 0;
  ql::script::setRuntimeVariable(5, VALUE_EMPTY);
  CDBDEREFVALUE(book);
  CDBFILECLOSE(&st, client, TRUE);
  CDBDESTROYINSTANCE(&st, client);
}

// The keys of the pages in the order the test computes: ignoring case.
std::vector<std::string> ordered(std::vector<std::string> k) {
  std::sort(k.begin(), k.end(), [](const std::string& a, const std::string& b) {
    return ql::platform::cp1252::compareNoCase(a, b) < 0;
  });
  return k;
}

// The sort statement itself, run as a script: all pages by the field, then
// the first 50 of them again, descending.
TEST_F(SortPages, TheSortStatementReordersTheBook) {
  const std::vector<std::string> k = keys();
  openBook(k);
  if (HasFatalFailure()) return;
  ql::script::runText(&ctx, "sort by text field \"key\"", false);
  EXPECT_EQ(ctx.err.wClass, 0);
  std::vector<std::string> want = ordered(k);
  for (WORD n = 1; n <= kPages; ++n) ASSERT_EQ(onPage(book, n, "field \"key\""), want[n - 1]) << "page " << n;

  ql::script::runText(&ctx, "sort pages 1 to 50 by descending field \"key\"", false);
  EXPECT_EQ(ctx.err.wClass, 0);
  std::reverse(want.begin(), want.begin() + 50);
  for (WORD n = 1; n <= kPages; ++n) ASSERT_EQ(onPage(book, n, "field \"key\""), want[n - 1]) << "page " << n;
  closeBook();
}

// Field texts longer than the first room a text is read into (a field
// holds up to 32,000 characters) are keys as short ones are.
TEST_F(SortPages, LongFieldTextsAreKeys) {
  const std::string tail(5000, 'x');
  const std::vector<std::string> k = {"c" + tail, "a" + tail, "b" + tail};
  openBook(k);
  if (HasFatalFailure()) return;
  ql::script::runText(&ctx, "sort by text field \"key\"", false);
  EXPECT_EQ(ctx.err.wClass, 0);
  for (WORD n = 1; n <= 3; ++n) {
    const std::string t = onPage(book, n, "field \"key\"");
    ASSERT_EQ(t.size(), tail.size() + 1) << "page " << n;
    EXPECT_EQ(t.front(), "abc"[n - 1]) << "page " << n;
  }
  closeBook();
}

TEST_F(SortPages, TwoHundredPagesFollowTheirFieldKeys) {
  const std::vector<std::string> k = keys();
  openBook(k);
  if (HasFatalFailure()) return;

  DWORD rec = sorting::begin(&ctx, 1, 1, 1);
  ASSERT_NE(rec, 0u);
  for (WORD n = 1; n <= kPages; ++n) sorting::addKey(&ctx, n, rec, onPage(book, n, "field \"key\""), sorting::kText);
  EXPECT_EQ(sorting::sort(rec), rec);
  EXPECT_EQ(sorting::apply(&ctx, rec, book), rec);
  sorting::end(rec);
  EXPECT_EQ(ctx.err.wClass, 0) << ctx.err.wCode;

  // The order computed here: the keys ignoring case ("KEY-001" < "key-002").
  std::vector<std::string> want = ordered(k);
  for (WORD n = 1; n <= kPages; ++n) {
    ASSERT_EQ(onPage(book, n, "field \"key\""), want[n - 1]) << "page " << n;
  }
  // The page moved with its key: page 1 is the one that held the smallest.
  size_t first = std::find(k.begin(), k.end(), want[0]) - k.begin();
  EXPECT_EQ(onPage(book, 1, "name of this page"), "p" + std::to_string(first));

  closeBook();
}

// Keys compare by their type; keys without value sort last in either
// direction; a later key decides between equal earlier ones.
TEST_F(SortPages, KeysCompareByTypeAndEmptyKeysSortLast) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> pages;  // the keys of each page
    std::vector<WORD> flags;                      // of each key
    std::vector<WORD> order;                      // zero-based page numbers
  } cases[] = {
      {"numbers by value, not as texts", {{"10"}, {"9"}, {"100"}}, {sorting::kNumber}, {1, 0, 2}},
      {"texts as texts", {{"10"}, {"9"}, {"100"}}, {sorting::kText}, {0, 2, 1}},
      {"a number that is none sorts last", {{"abc"}, {"2"}, {"1"}}, {sorting::kNumber}, {2, 1, 0}},
      {"and last when descending too",
       {{"abc"}, {"2"}, {"1"}},
       {sorting::kNumber | sorting::kDescending},
       {1, 2, 0}},
      {"an empty text sorts last", {{""}, {"b"}, {"a"}}, {sorting::kText}, {2, 1, 0}},
      {"case does not count; the second key decides",
       {{"Bob", "2"}, {"bob", "1"}, {"alice", "9"}},
       {sorting::kText, sorting::kNumber},
       {2, 1, 0}},
      {"dates by day (the settings' month first)", {{"2/3/90"}, {"1/1/99"}, {"1/28/90"}}, {sorting::kDate}, {2, 0, 1}},
      {"already in order: nothing moves", {{"a"}, {"b"}, {"c"}}, {sorting::kText}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    DWORD rec = sorting::begin(&ctx, 1, 1, static_cast<WORD>(c.flags.size()));
    ASSERT_NE(rec, 0u);
    for (size_t p = 0; p < c.pages.size(); ++p)
      for (size_t i = 0; i < c.flags.size(); ++i)
        sorting::addKey(&ctx, static_cast<WORD>(p + 1), rec, c.pages[p][i], c.flags[i]);
    sorting::sort(rec);
    EXPECT_EQ(sorting::order(rec), c.order) << c.what;
    sorting::end(rec);
  }
  EXPECT_EQ(ctx.err.wClass, 0);  // a bad key never stops the sort
  // A record that is gone, or never was, does nothing.
  EXPECT_EQ(sorting::sort(12345), 0u);
  EXPECT_TRUE(sorting::order(12345).empty());
}

// Without keys the pages sort by the record fields of their background, in
// the fields' order: the first decides, the next between equal ones. Pages
// of another background have no such key and come last.
TEST_F(SortPages, WithoutKeysThePagesFollowTheirRecordFields) {
  std::string json = R"({"backgrounds": [)"
                     R"({"name": "Cards", "objects": [)"
                     R"({"type": "RecordField", "name": "last", "bounds": "720,720,6480,1440"},)"
                     R"({"type": "RecordField", "name": "first", "bounds": "720,1440,6480,2160"}]},)"
                     R"({"name": "Plain"}], "pages": [)";
  // Last and first names of each page, in a scrambled order; page 5 stands
  // on the other background.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"Martin", "Zoe"}, {"dupont", "Anne"}, {"Martin", "Albert"}, {"Bernard", "Luc"}, {"", ""},
      {"Dupont", "Claire"}, {"Abel", "Marc"}, {"Martinez", "Eve"},
  };
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) json += ",";
    json += R"({"name": "p)" + std::to_string(i) + R"(", "background": ")" + (i == 4 ? "Plain" : "Cards") + R"("})";
  }
  json += "]}";
  openJson(json);
  if (HasFatalFailure()) return;
  for (WORD n = 1; n <= names.size(); ++n) {
    if (n == 5) continue;
    EXPECT_EQ(recordText(book, n, "last", &names[n - 1].first), names[n - 1].first);
    EXPECT_EQ(recordText(book, n, "first", &names[n - 1].second), names[n - 1].second);
  }
  ASSERT_EQ(recordText(book, 3, "first"), "Albert");  // each page keeps its own texts
  ASSERT_EQ(recordText(book, 1, "first"), "Zoe");

  ql::script::runText(&ctx, "sort", false);
  EXPECT_EQ(ctx.err.wClass, 0) << ctx.err.wCode;
  // By last name ignoring case, then first name; the page of the other background last.
  const char* want[] = {"p6", "p3", "p1", "p5", "p2", "p0", "p7", "p4"};
  for (WORD n = 1; n <= names.size(); ++n) EXPECT_EQ(onPage(book, n, "name of this page"), want[n - 1]) << "page " << n;
  // The keys moved with their pages.
  EXPECT_EQ(recordText(book, 1, "last"), "Abel");
  EXPECT_EQ(recordText(book, 4, "first"), "Claire");
  // A range starting on a background without record fields (the last page
  // now) has no default key.
  EXPECT_EQ(sorting::begin(&ctx, 1, 8, 0), 0u);
  EXPECT_EQ(ctx.err.wCode, sorting::ERR_NORECORDFIELD);
  ctx.err = {};
  closeBook();
}

}  // namespace

namespace {

// new page and new background make a page after this page: on its
// background, or on a new one; the page or background made is `it`.
TEST_F(SortPages, NewPageAndNewBackgroundFollowThisPage) {
  openBook({"a", "b", "c"});
  if (HasFatalFailure()) return;
  CDBSTATUS st = 0;
  DWORD second = CDBCREATEPAGEREF(&st, book, FINDPAGE_POSITION, 1);
  ql::script::setRuntimeVariable(7, second);
  ql::script::runText(&ctx, "new page", false);
  EXPECT_EQ(ctx.err.wClass, 0) << ctx.err.wCode;
  ql::script::runText(&ctx, "new background", false);
  EXPECT_EQ(ctx.err.wClass, 0) << ctx.err.wCode;
  ql::script::setRuntimeVariable(7, VALUE_EMPTY);
  CDBDEREFVALUE(second);
  auto count = [&](WORD prop) { return CDBGETVALUE(&st, book, prop, 0, 0); };
  EXPECT_EQ(count(GOPROP_PAGECOUNT), 5u);  // pages
  EXPECT_EQ(count(GOPROP_BACKGROUNDCOUNT), 2u);  // backgrounds
  // Each came right after this page (b): a, b, the page on the new
  // background, the new page of b's background, c.
  EXPECT_EQ(onPage(book, 1, "field \"key\""), "a");
  EXPECT_EQ(onPage(book, 2, "field \"key\""), "b");
  EXPECT_EQ(onPage(book, 5, "field \"key\""), "c");
  EXPECT_EQ(onPage(book, 3, "backgroundcount of this book"), "2");
  auto bkgndOf = [&](WORD n) {  // page n's background: its layer record, one per background
    DWORD p = CDBCREATEPAGEREF(&st, book, FINDPAGE_POSITION, n - 1);
    DWORD b = CDBCREATEBKGNDREF(&st, p);
    const WORD record = LOWORD(b);
    CDBDEREFVALUE(b);
    CDBDEREFVALUE(p);
    return record;
  };
  EXPECT_NE(bkgndOf(3), bkgndOf(2));
  EXPECT_EQ(bkgndOf(4), bkgndOf(2));
  EXPECT_EQ(bkgndOf(5), bkgndOf(2));
  closeBook();
}

std::vector<WORD>* g_shown = nullptr;

// flip shows pages one after another through the shell, from this page on.
TEST_F(SortPages, FlipShowsThePagesInTurn) {
  openBook({"a", "b", "c", "d", "e"});
  if (HasFatalFailure()) return;
  std::vector<WORD> shown;
  g_shown = &shown;
  ql::script::ShellCommandHooks hooks;
  hooks.goTo = [](PLCONTEXT*, DWORD ref) -> BOOL {
    CDBVALUEDESC d{};
    CDBSTATUS st = 0;
    if (CDBQUERYVALUE(&st, ref, &d)) g_shown->push_back(ql::load16(d.bytes + 12));
    return TRUE;
  };
  ql::script::ShellCommandHooks before = ql::script::setShellCommandHooks(hooks);
  auto flipFrom = [&](WORD index, const char* command) {
    CDBSTATUS st = 0;
    DWORD page = CDBCREATEPAGEREF(&st, book, FINDPAGE_POSITION, index);
    ql::script::setRuntimeVariable(7, page);
    shown.clear();
    ql::script::runText(&ctx, command, false);
    ql::script::setRuntimeVariable(7, VALUE_EMPTY);
    CDBDEREFVALUE(page);
    return shown;
  };
  EXPECT_EQ(flipFrom(0, "flip 3"), (std::vector<WORD>{1, 2, 3}));
  EXPECT_EQ(flipFrom(3, "flip 3 pages"), (std::vector<WORD>{4}));  // the last page ends it
  EXPECT_EQ(flipFrom(2, "flip -5"), (std::vector<WORD>{1, 0}));
  EXPECT_EQ(flipFrom(2, "flip all pages"), (std::vector<WORD>{3, 4, 0, 1, 2}));
  EXPECT_EQ(ctx.err.wClass, 0);
  ql::script::setShellCommandHooks(before);
  g_shown = nullptr;
  closeBook();
}

}  // namespace
