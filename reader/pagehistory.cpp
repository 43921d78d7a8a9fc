// The page history's list and book-name table, and the operations on them
// (see pagehistory.h for the invariants). Going back resolves an entry by
// its book's path and the page's identifier; an entry whose book or page is
// gone is removed and the next older one is tried.
#include "reader/pagehistory.h"

#include <cctype>
#include <cstdio>

#include "ql30utl/strmgr.h"
#include "reader/shell.h"
#include "reader/viewer.h"
#include "store/layer.h"
#include "store/pagelist.h"
#include "store/objref.h"
#include "values/list.h"
#include "store/objtext.h"
#include "values/typecode.h"

namespace ql::reader {

namespace {

// Keeps the visited pages as a list, oldest first, whose entries hold an index into a counted
// table of book paths, so a path is stored apart from its visits. A recorded page is appended to
// the list. Going back walks a shared position towards the older end and asks the viewer to show
// the entry found there. Two shared flags steer recording meanwhile: one suppresses it while
// another book is being opened, the other lets the page be appended without moving the position.
// All of this is file-wide state, so every viewer passed in works on the same history.
constexpr WORD kErrNothingBack = 8238, kErrPopEmpty = 8098;
constexpr WORD kIdEntryFormat = 5491, kIdThisBook = 1056;
constexpr WORD kErrNotPage = 8149;
constexpr WORD kKindPageRef = 21;  // VALUEAS: a page reference

// A slot with `uses` 0 is free and may be taken over by another book. Slots are not erased singly,
// because entries refer to them by index.
struct Node {
  WORD hash = 0;
  WORD uses = 0;
  std::string path;
};

std::vector<HistoryEntry> g_list;
std::vector<Node> g_names;
// One past the entry where the next step back starts looking: the list's size means the newest
// entry, and 0 wraps round to the newest as well.
size_t g_pos = 0;
bool g_recording = true;
bool g_goingBack = false;  // the page shown is the one going back resolved

std::string loaded(WORD id, const char* fallback) {
  char buf[128] = {};
  if (LOADRESSTR(static_cast<SHORT>(id), buf, sizeof buf) && buf[0]) return buf;
  return fallback;
}

// Takes one use of the book's slot, which the caller must hand on to an entry or give back through
// dropUse. The hash is a cheap first test; the path comparison decides, since different paths can
// share a hash.
int findOrAddBook(const std::string& path) {
  const WORD h = historyHash(path);
  for (size_t i = 0; i < g_names.size(); ++i)
    if (g_names[i].uses && g_names[i].hash == h && lstrcmpi(g_names[i].path.c_str(), path.c_str()) == 0) {
      ++g_names[i].uses;
      return static_cast<int>(i);
    }
  for (size_t i = 0; i < g_names.size(); ++i)
    if (!g_names[i].uses) {
      g_names[i] = Node{h, 1, path};
      return static_cast<int>(i);
    }
  g_names.push_back(Node{h, 1, path});
  return static_cast<int>(g_names.size() - 1);
}

// Gives back one entry's use. The last one empties the path but leaves the slot in place, so the
// indices held by other entries stay valid.
void dropUse(int book) {
  if (book < 0 || static_cast<size_t>(book) >= g_names.size()) return;
  Node& n = g_names[static_cast<size_t>(book)];
  if (n.uses && --n.uses == 0) n.path.clear();
}

// The use is dropped before the erase, while the entry still exists. A position beyond the removed
// entry moves down by one so that it keeps denoting the same neighbour; a position equal to `i`
// stays, and the next step back then starts at `i - 1`.
void removeAt(size_t i) {
  dropUse(g_list[i].book);
  g_list.erase(g_list.begin() + static_cast<std::ptrdiff_t>(i));
  if (g_pos > i) --g_pos;
  if (g_pos > g_list.size()) g_pos = g_list.size();
}

std::string bookPathOf(VALUE book) {
  char path[260] = {};
  CDBSTATUS st = 0;
  if (book == kNullRef || !CDBQUERYFILEPATH(&st, referenceOf(book), path, sizeof path)) return {};
  return path;
}

// Cuts after the last colon or slash and lowercases the rest: "C:\Docs\Guide.BK" gives "guide.bk".
// The cast to unsigned char is needed because tolower is undefined for negative char values.
std::string fileName(const std::string& path) {
  size_t at = path.find_last_of(":\\/");
  std::string n = at == std::string::npos ? path : path.substr(at + 1);
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return n;
}

// The idnumber (and name) of the page a viewer shows, 0 when none is loaded.
}  // namespace

// The page's data may not be in memory, so the layer is loaded on demand before its identifier is
// read. `name` is left untouched when kNoPage is returned. The name field need not be terminated
// when full, hence the length limit in the scan.
OBJID shownIdNumber(const VIEWERREC* v, std::string* name) {
  if (!v || v->vPage == kNullRef) return kNoPage;
  const WORD layer = LOWORD(referenceOf(v->vPage));
  const CDBLAYER* rec = ql::store::layerOf(layer);
  CDBSTATUS st = 0;
  if (rec && rec->isPage() && !rec->lpObject) {
    CDBLOADLAYER(&st, layer, 1);
    rec = ql::store::layerOf(layer);  // loading may move the records
  }
  if (!rec || !rec->isPage() || !rec->lpObject) return kNoPage;
  if (name) {
    const char* n = reinterpret_cast<const char*>(rec->lpObject + LAYER_NAME);
    size_t len = 0;
    while (len < LAYER_NAME_SIZE && n[len]) ++len;
    name->assign(n, len);
  }
  return ql::load32(rec->lpObject + LAYER_IDNUMBER);
}

namespace {

// Both page identifier and book path must match, as the identifier is looked up within a book and
// does not name a page by itself.
bool isCurrent(const VIEWERREC* v, const HistoryEntry& e) {
  return v && e.id == shownIdNumber(v, nullptr) &&
         lstrcmpi(historyBookPath(e.book).c_str(), bookPathOf(v->vBook).c_str()) == 0;
}

// A reference to the book at `path` (one use), 0 when there is none: the
// book the viewer shows when it is that one, else a reference the store
// makes by its path.
DWORD bookAt(VIEWERREC* v, const std::string& path) {
  if (path.empty()) return 0;
  if (v->vBook != kNullRef && lstrcmpi(path.c_str(), bookPathOf(v->vBook).c_str()) == 0)
    return CDBREFVALUE(referenceOf(v->vBook));  // the book shown: no second opening
  DWORD book = 0;
  // A book that cannot be opened is an expected outcome here, so errors are silenced for the call
  // and any script error is reset. The earlier setting is restored rather than cleared, in case
  // the caller was already quiet. The caller releases the returned reference with CDBDEREFVALUE.
  BYTE quiet = shell().fErrQuiet;
  shell().fErrQuiet = 1;
  BOOL ok = VLCDBCREATEBOOKREF(&book, v->hClient, path.c_str());
  shell().fErrQuiet = quiet;
  PLERRRESET();
  return ok && book != CDBREF_NULL ? book : 0;
}

// Shows entry `e` in the viewer: 0 shown, 8150 its book is gone, 8186 its
// page is gone, another code for any other failure.
WORD resolve(VIEWERREC* v, const HistoryEntry& e) {
  const std::string path = historyBookPath(e.book);
  if (v->vBook == kNullRef || lstrcmpi(path.c_str(), bookPathOf(v->vBook).c_str()) != 0) {
    // Another book: shown first (its first page goes unrecorded), then its page.
    DWORD other = bookAt(v, path);
    if (!other) return 8150;
    // The old value is saved because recording may already be off; setting it to true afterwards
    // would switch it on behind the caller's back.
    const bool recording = g_recording;
    g_recording = false;
    BOOL opened = VIEWERGOTO(other, v);
    g_recording = recording;
    CDBDEREFVALUE(other);
    if (!opened) {
      PLERRRESET();
      return 8150;
    }
  }
  DWORD book = bookAt(v, path);
  if (!book) return 8150;
  CDBSTATUS st = 0;
  DWORD page = CDBCREATEPAGEREF(&st, book, FINDPAGE_IDNUMBER, static_cast<OBJARG>(e.id));
  CDBDEREFVALUE(book);
  // When the entry was in another book, that book is already on show at this point, so a result of
  // 8186 does not mean the viewer is unchanged.
  if (page == CDBREF_NULL) return 8186;
  g_goingBack = true;
  BOOL ok = VIEWERGOTO(page, v);
  g_goingBack = false;
  CDBDEREFVALUE(page);
  return ok ? 0 : 1;
}

}  // namespace

// Sums the squares of the bytes modulo 65536, with A-Z folded to lower case so that spellings
// differing only in ASCII case agree. "ab" gives 9409 + 9604 = 19013, and so does "BA": order does
// not count.
WORD historyHash(const std::string& path) {
  WORD h = 0;
  for (unsigned char c : path) {
    WORD x = (c >= 'A' && c <= 'Z') ? static_cast<WORD>(c - 'A' + 'a') : c;
    h = static_cast<WORD>(h + x * x);
  }
  return h;
}

// The new use is taken before the oldest entry is evicted, so a book whose only entry is being
// evicted keeps its slot. Eviction shifts every index down by one, and the position follows.
void historyAdd(OBJID id, const std::string& bookPath, DWORD number, const std::string& name) {
  int book = findOrAddBook(bookPath);
  if (g_list.size() >= kHistoryMax) {
    dropUse(g_list.front().book);
    g_list.erase(g_list.begin());
    g_pos = g_pos ? g_pos - 1 : g_list.size();
  }
  g_list.push_back(HistoryEntry{id, book, number, name});
  // With A, B, C and C on show, going back sets the position to 1 for B. Recording B then gives A,
  // B, C, B with the position still 1, so the next step reaches A. Moving it to the end here would
  // make going back swing between B and C.
  if (!g_goingBack) g_pos = g_list.size();
}

const std::vector<HistoryEntry>& historyEntries() { return g_list; }
size_t historyPosition() { return g_pos; }

std::string historyBookPath(int book) {
  if (book < 0 || static_cast<size_t>(book) >= g_names.size()) return {};
  return g_names[static_cast<size_t>(book)].path;
}
size_t historyNodeCount() { return g_names.size(); }
WORD historyNodeUses(int book) {
  return book < 0 || static_cast<size_t>(book) >= g_names.size() ? 0 : g_names[static_cast<size_t>(book)].uses;
}

void historyReset() {
  g_list.clear();
  g_names.clear();
  g_pos = 0;
  g_recording = true;
  g_goingBack = false;
}

void historySetRecording(bool on) { g_recording = on; }

// Newest first, the reverse of the stored order. The resource text serves as the printf format, so
// it must take a long and then a string, in that order; longer results are cut to 399 characters.
std::vector<std::string> historyListTexts() {
  const std::string fmt = loaded(kIdEntryFormat, "page ID %ld of book \"%s\"");
  std::vector<std::string> out;
  for (auto it = g_list.rbegin(); it != g_list.rend(); ++it) {
    char buf[400];
    std::snprintf(buf, sizeof buf, fmt.c_str(), static_cast<long>(it->id), historyBookPath(it->book).c_str());
    out.push_back(buf);
  }
  return out;
}

// Each page appears once, at the place of its oldest visit, so line numbers differ from entry
// numbers; `index` maps a line back to its entry. `selected` stays -1 when the current page is not
// in the history. An unnamed page is shown by its number counted from 1: a stored 4 reads "5".
std::vector<std::string> historyDialogLines(const std::string& currentBook, OBJID currentPage,
                                            std::vector<size_t>* index, int* selected) {
  std::vector<std::string> lines;
  if (index) index->clear();
  if (selected) *selected = -1;
  const std::string thisBook = loaded(kIdThisBook, "ce livre");
  for (size_t i = 0; i < g_list.size(); ++i) {
    const HistoryEntry& e = g_list[i];
    bool seen = false;
    for (size_t j = 0; j < i && !seen; ++j) seen = g_list[j].id == e.id && g_list[j].book == e.book;
    if (seen) continue;
    const std::string path = historyBookPath(e.book);
    const bool here = lstrcmpi(path.c_str(), currentBook.c_str()) == 0;
    std::string page = e.name;
    if (page.empty()) page = std::to_string(static_cast<long>(e.number) + 1);
    if (here && e.id == currentPage && selected) *selected = static_cast<int>(lines.size());
    lines.push_back((here ? thisBook : fileName(path)) + "\t" + page);
    if (index) index->push_back(i);
  }
  return lines;
}

}  // namespace ql::reader

using namespace ql::reader;

extern "C" {

BOOL HISTORYRECORDPAGE(VIEWERREC* v) {
  if (!v || !g_recording || v->vPage == kNullRef || !v->fOnPage) return FALSE;
  std::string name;
  OBJID id = shownIdNumber(v, &name);
  if (id == kNoPage) return FALSE;
  // The viewer's number counts from 1 with 0 for none, while entries count from 0: 5 is stored as
  // 4, and 0 stays 0.
  historyAdd(id, bookPathOf(v->vBook), v->dwPageNumber ? v->dwPageNumber - 1 : 0, name);
  return TRUE;
}

BOOL HISTORYGOBACK(VIEWERREC* v) {
  PLCONTEXT* ctx = &shell().ctx;
  if (!v) return FALSE;
  for (;;) {
    if (g_list.size() < 2) {
      CDBSETPLERR(ctx, 2, kErrNothingBack, 0);
      return FALSE;
    }
    size_t n = g_list.size();
    // Starts just below the position and steps down, wrapping from 0 to the newest. At most `n`
    // steps are taken, so a history holding nothing but the page on show ends in the check below
    // instead of looping.
    size_t i = (g_pos == 0 ? n : g_pos) - 1;
    // The page shown is not a step back: the entry before it is.
    for (size_t tries = 0; tries < n && isCurrent(v, g_list[i]); ++tries) i = (i == 0 ? n : i) - 1;
    if (isCurrent(v, g_list[i])) {
      CDBSETPLERR(ctx, 2, kErrNothingBack, 0);
      return FALSE;
    }
    // A copy, because showing the page can append to the list, which would invalidate a reference
    // into it.
    const HistoryEntry e = g_list[i];
    g_pos = i;
    WORD r = resolve(v, e);
    if (r == 0) return TRUE;
    if (r != 8150 && r != 8186) return FALSE;
    removeAt(i);  // its book or page is gone: try the next older one
  }
}

// The entry is removed before its page is looked up, so it is gone even when 0 is returned. The
// script error set here marks an empty history only. The caller owns the returned page reference.
DWORD HISTORYPOP(VIEWERREC* v) {
  PLCONTEXT* ctx = &shell().ctx;
  if (g_list.empty()) {
    CDBSETPLERR(ctx, 2, kErrPopEmpty, 0);
    return 0;
  }
  HistoryEntry e = g_list.back();
  const std::string path = historyBookPath(e.book);
  removeAt(g_list.size() - 1);
  DWORD book = v ? bookAt(v, path) : 0;
  if (!book) return 0;
  CDBSTATUS st = 0;
  DWORD page = CDBCREATEPAGEREF(&st, book, FINDPAGE_IDNUMBER, static_cast<OBJARG>(e.id));
  CDBDEREFVALUE(book);
  return page == CDBREF_NULL ? 0 : page;
}

void HISTORYFORGETBOOK(const char* path) {
  if (!path) return;
  // Runs backwards so that erasing an entry does not shift those still to be visited.
  for (size_t i = g_list.size(); i-- > 0;)
    if (lstrcmpi(historyBookPath(g_list[i].book).c_str(), path) == 0) removeAt(i);
}

void HISTORYRENAMEBOOK(const char* oldPath, const char* newPath) {
  if (!oldPath || !newPath) return;
  for (Node& n : g_names)
    if (n.uses && lstrcmpi(n.path.c_str(), oldPath) == 0) {
      n.path = newPath;
      // The hash must follow the path, since findOrAddBook compares it first and would otherwise
      // miss the renamed book and give it a second slot.
      n.hash = historyHash(n.path);
    }
}

BOOL HISTORYASLIST(VALUE* out) {
  PLCONTEXT* ctx = &shell().ctx;
  const std::vector<std::string> texts = historyListTexts();
  if (!out || !VALUENEWSTACK(ctx, out, static_cast<UINT>(texts.size()))) return FALSE;
  for (size_t i = 0; i < texts.size(); ++i) {
    VALUE s = 0;
    if (!VALUENEWSTRING(ctx, &s, texts[i].c_str(), 0) || !STACKSETELEMENT(ctx, *out, static_cast<UINT>(i), s)) {
      // Frees the partly filled list and clears `out`, so the caller gets either the whole list or
      // nothing.
      VALUEFREE(ctx, *out);
      *out = 0;
      return FALSE;
    }
  }
  return TRUE;
}

BOOL HISTORYSETFROMLIST(VALUE list) {
  PLCONTEXT* ctx = &shell().ctx;
  const UINT n = STACKGETSIZE(ctx, list);
  // Checked before the reset, so a value whose size cannot be taken leaves the old history intact.
  // A bad element found later does not: the entries added up to then remain.
  if (ctx->err.wClass) return FALSE;
  historyReset();
  // The oldest entry is the list's last element.
  for (UINT i = n; i-- > 0;) {
    VALUE element = 0, ref = 0;
    if (!STACKELEMENT(ctx, &element, list, i) || !VALUEAS(ctx, kKindPageRef, &ref, element)) return FALSE;
    const DWORD page = referenceOf(ref);
    CDBSTATUS st = 0;
    const CDBLAYER* rec = ql::store::layerOf(LOWORD(page));
    if (rec && rec->isPage() && !rec->lpObject) {
      CDBLOADLAYER(&st, LOWORD(page), 1);
      rec = ql::store::layerOf(LOWORD(page));
    }
    DWORD book = CDBBOOKOFVALUE(&st, page);
    char path[260] = {};
    if (book != CDBREF_NULL) {
      CDBQUERYFILEPATH(&st, book, path, sizeof path);
      CDBDEREFVALUE(book);
    }
    if (!rec || !rec->isPage() || !rec->lpObject) {
      // The conversion may hand back the element itself; only a separate value is freed here.
      if (ref != element) VALUEFREE(ctx, ref);
      CDBSETPLERR(ctx, 2, kErrNotPage, 0);
      return FALSE;
    }
    std::string name;
    const char* nm = reinterpret_cast<const char*>(rec->lpObject + LAYER_NAME);
    for (size_t k = 0; k < LAYER_NAME_SIZE && nm[k]; ++k) name.push_back(nm[k]);
    historyAdd(ql::load32(rec->lpObject + LAYER_IDNUMBER), path, rec->iPage, name);
    if (ref != element) VALUEFREE(ctx, ref);
  }
  return TRUE;
}

// Unlike going back, this leaves an entry in the list when its book or page is gone, and does not
// set the position to `index`.
BOOL HISTORYGOTOENTRY(VIEWERREC* v, size_t index) {
  if (!v || index >= g_list.size()) return FALSE;
  const HistoryEntry e = g_list[index];
  return resolve(v, e) == 0;
}

}  // extern "C"
