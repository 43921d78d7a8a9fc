// Search and replace across fields (see searchdrv.h).
#include "text/searchdrv.h"

#include <algorithm>
#include <set>

#include "render/display.h"
#include "render/gobject.h"
#include "store/pagelist.h"
#include "text/layout.h"
#include "text/search.h"
#include "text/textundo.h"

namespace ql::text {
namespace {

constexpr WORD kPageIdAt = 8;  // in a page-table entry

// The fields of a layer's objects, groups opened in place.
void fieldsOf(const std::vector<IMDRAWOBJECT>& objects, std::vector<std::pair<WORD, WORD>>* out) {
  // The offset and type of a field are copied out, so the list stays usable after the layer is
  // unlocked. A group's members are gathered by the recursive call before the next object, which
  // keeps the drawing order.
  for (const IMDRAWOBJECT& o : objects) {
    if (o.type == kTypeField || o.type == kTypeRecordField) out->emplace_back(o.offset, o.type);
    fieldsOf(o.members, out);
  }
}

// An object that cannot be locked, or whose objects cannot be read, gives an empty list, so the
// caller passes over that layer without an error.
std::vector<std::pair<WORD, WORD>> layerFields(HOBJFILE file, OBJID layer) {
  std::vector<std::pair<WORD, WORD>> out;
  CDBSTATUS st = 0;
  void* l = OBJLOCK(&st, file, layer);
  if (!l || st) return out;
  std::vector<IMDRAWOBJECT> objects;
  if (ql::render::layerObjectsOf(&st, l, &objects)) fieldsOf(objects, &out);
  OBJUNLOCK(&st, l);
  return out;
}

// Answers 0 when the book has no entry for the index; fieldsInScope then skips the page.
OBJID pageId(BYTE* book, WORD index) {
  BYTE e[CHUNK_ENTRY];
  CDBSTATUS st = 0;
  return ql::store::layerEntry(&st, book, true, index, e) ? load32(e + kPageIdAt) : 0;
}

OBJID backgroundOf(HOBJFILE file, OBJID page) {
  CDBSTATUS st = 0;
  auto* p = static_cast<BYTE*>(OBJLOCK(&st, file, page));
  if (!p || st) return 0;
  const OBJID bk = load32(p + PAGE_BKGND);
  OBJUNLOCK(&st, p);
  return bk;
}

DWORD recordFieldId(HOBJFILE file, const FieldPlace& f) {
  CDBSTATUS st = 0;
  auto* layer = static_cast<BYTE*>(OBJLOCK(&st, file, f.layer));
  if (!layer || st) return 0;
  // Offsets count from the start of the segment, while the lock answers the layer itself, which
  // lies at the low word of its id. With an id whose low word is 0x20 and a field at 0x90, the
  // field is 0x70 bytes past the locked pointer.
  const BYTE* base = layer - LOWORD(f.layer);
  const DWORD id = load32(base + f.offset);
  OBJUNLOCK(&st, layer);
  return id;
}

// The matches of a pattern in the current field from a place.
std::vector<std::pair<WORD, WORD>> matchesHere(const std::string& pattern, WORD options) {
  const FLDCURRENT& c = current();
  // An empty string takes the place of a null text pointer, so searchAll gets a readable address
  // in either case.
  return searchAll(textBytes() ? textBytes() : "", c.wTextLength, pattern.data(), static_cast<WORD>(pattern.size()),
                   options);
}

}  // namespace

std::vector<FieldPlace> fieldsInScope(HOBJFILE file, BYTE* book, WORD firstPage, const SearchScope& scope) {
  std::vector<FieldPlace> out;
  const WORD pages = load16(book + BOOK_PAGECOUNT);
  if (!pages) return out;
  std::set<OBJID> backgroundsDone;
  const WORD count = scope.thisPageOnly ? 1 : pages;
  for (WORD k = 0; k < count; ++k) {
    // The sum is taken as an int, then brought back into the book: with 5 pages and a first page
    // of 3 the order is 3, 4, 0, 1, 2.
    const OBJID page = pageId(book, static_cast<WORD>((firstPage + k) % pages));
    if (!page) continue;
    if (scope.includeBackground) {
      const OBJID bk = backgroundOf(file, page);
      // True only the first time this background turns up in the walk. An id of 0 is entered too,
      // but has no fields to list.
      const bool first = backgroundsDone.insert(bk).second;
      for (const auto& [offset, type] : bk ? layerFields(file, bk) : std::vector<std::pair<WORD, WORD>>{}) {
        // A background's own field has the same text on each page, so later pages add only its
        // record fields, whose text belongs to the page.
        if (type == kTypeField && (!first || scope.recordFieldsOnly)) continue;
        FieldPlace f{bk, page, offset, type};
        if (type == kTypeRecordField && !scope.recordFields.empty() &&
            std::find(scope.recordFields.begin(), scope.recordFields.end(), recordFieldId(file, f)) ==
                scope.recordFields.end())
          continue;
        out.push_back(f);
      }
    }
    if (scope.recordFieldsOnly) continue;
    for (const auto& [offset, type] : layerFields(file, page)) out.push_back(FieldPlace{page, page, offset, type});
  }
  return out;
}

// Locks the layer, and for a record field also the page that supplies its text, before selecting
// the field. The work runs between select and release, so it must not keep pointers into the field
// for later.
bool withField(HOBJFILE file, const FieldPlace& place, const std::function<void()>& work) {
  CDBSTATUS st = 0;
  auto* layer = static_cast<BYTE*>(OBJLOCK(&st, file, place.layer));
  if (!layer || st) return false;
  BYTE* rec = layer - LOWORD(place.layer) + place.offset;
  void* page = nullptr;
  if (place.type == kTypeRecordField) page = OBJLOCK(&st, file, place.page);
  bool ok = false;
  if (place.type != kTypeRecordField || page) {
    if (page) setRecordFieldPage(page);
    CDBSTATUS s = 0;
    // The word just before the field's record holds its type. Comparing it catches a place listed
    // earlier where another kind of object now stands, for findNext keeps its list between calls.
    if (load16(rec - 2) == place.type && FLDSELECT(&s, rec, TRUE)) {
      work();
      FLDRELEASE();
      ok = true;
    }
    // Cleared while the page is still locked, so the record field page never points at an unlocked
    // object.
    if (page) setRecordFieldPage(nullptr);
  }
  CDBSTATUS u = 0;
  if (page) OBJUNLOCK(&u, page);
  OBJUNLOCK(&u, layer);
  return ok;
}

std::vector<FoundMatch> findAll(HOBJFILE file, BYTE* book, const std::string& pattern, WORD options,
                                const SearchScope& scope, WORD firstPage) {
  std::vector<FoundMatch> out;
  for (const FieldPlace& f : fieldsInScope(file, book, firstPage, scope))
    withField(file, f, [&] {
      for (const auto& [s, e] : matchesHere(pattern, options)) out.push_back(FoundMatch{f, s, e});
    });
  return out;
}

size_t replaceAll(HOBJFILE file, BYTE* book, const std::string& pattern, const std::string& replacement,
                  WORD options, const SearchScope& scope, size_t* fields, CDBSTATUS* st) {
  size_t done = 0, changed = 0;
  const WORD n = static_cast<WORD>(std::min<size_t>(replacement.size(), kMaxTextLength));
  // Every field changed is one step: one undo gives each its text back.
  struct Batch {
    Batch() { beginUndoBatch(); }
    ~Batch() { endUndoBatch(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
  } batch;
  for (const FieldPlace& f : fieldsInScope(file, book, 0, scope))
    withField(file, f, [&] {
      const auto matches = matchesHere(pattern, options);
      if (matches.empty()) return;
      FLDCURRENT& c = current();
      DWORD length = c.wTextLength;
      // Adds up the final length before any change, in a DWORD so that a sum above 0xFFFF does not
      // wrap. A text of 10 with two matches of 2 characters and a replacement of 5 gives 13, then
      // 16.
      for (const auto& [s, e] : matches) length = length - (e - s) + n;
      if (length > kMaxTextLength) {
        if (st) *st = CDBSTATUS_FIELD_TOO_LONG;
        return;
      }
      // The undo record must be taken while the text is still whole; when that fails the field is
      // left alone.
      if (!FLDRECORDUNDO(UNDO_REPLACE)) {
        if (st) *st = c.bStatus;
        return;
      }
      FLDCLOSETYPINGUNDO();
      // From the last match back, so that the places found stay right.
      for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        if (!FLDREPLACETEXT(it->first, static_cast<WORD>(it->second - it->first), replacement.data(), n)) {
          if (st) *st = c.bStatus;
          break;
        }
        ++done;
      }
      // The layout is done once for the whole field, after the last replacement, and also when a
      // failure broke the loop off, since earlier replacements may have changed the text.
      markLayoutPending();
      FLDLAYOUTLINES(0, 0, 0);
      ++changed;
    });
  if (fields) *fields = changed;
  return done;
}

// Keeps its place in the state from call to call. The field list is gathered only on a restart, so
// a caller that changes the scope or the pattern sets restart to begin afresh.
bool findNext(HOBJFILE file, BYTE* book, WORD currentPage, SearchState& s) {
  if (s.restart) {
    s.fields = fieldsInScope(file, book, currentPage, s.scope);
    s.field = 0;
    s.offset = 0;
    s.visited = 0;
    s.restart = false;
    s.found = false;
  }
  // Each field once, round from the page the search began on.
  while (s.visited < s.fields.size()) {
    const FieldPlace& f = s.fields[s.field];
    bool hit = false;
    withField(file, f, [&] {
      for (const auto& [a, e] : matchesHere(s.pattern, s.options))
        if (a >= s.offset) {
          s.last = FoundMatch{f, a, e};
          hit = true;
          break;
        }
    });
    if (hit) {
      // Goes on after the match, and by at least one character, so an empty match cannot be found
      // again: 4 to 7 goes on at 7, 4 to 4 at 5.
      s.offset = std::max<WORD>(s.last.end, static_cast<WORD>(s.last.start + 1));
      s.found = true;
      return true;
    }
    s.field = (s.field + 1) % s.fields.size();
    s.offset = 0;
    ++s.visited;
  }
  s.restart = true;
  return false;
}

}  // namespace ql::text
