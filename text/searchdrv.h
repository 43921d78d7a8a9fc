// Searching and replacing across the fields of a page or a whole book: the
// fields in search order, finding every match, the next match from a place
// (coming round to the start), and replacing every match with one undo step
// for each field changed.
//
// Search order: the pages from the first one asked for (round the book when
// not on this page only); on each, the fields of its background (a
// background's own fields only on the first page that shows it, its record
// fields on every page, with that page's text), then the page's fields, each
// layer in drawing order (a group's members in their place).
//
// Invariants: fields are named by file, layer id and offset, never by
// pointer; each is made current only while it is searched or changed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "store/objfile.h"
#include "text/field.h"

namespace ql::text {

struct SearchScope {
  bool thisPageOnly = false;
  bool includeBackground = true;   // background fields (record fields count as these)
  bool recordFieldsOnly = false;
  std::vector<DWORD> recordFields; // ids of the record fields searched (empty: all)
};

struct FieldPlace {
  OBJID layer = 0;  // the page or background that holds the field
  OBJID page = 0;   // the page whose text a record field shows (the page for a page's field)
  WORD offset = 0;  // of the field in its layer's segment
  WORD type = 0;    // 10 field, 22 record field
  bool operator==(const FieldPlace& o) const { return layer == o.layer && page == o.page && offset == o.offset; }
};

struct FoundMatch {
  FieldPlace place;
  WORD start = 0, end = 0;
};

// The fields in search order, from page `firstPage` (0-based).
std::vector<FieldPlace> fieldsInScope(HOBJFILE file, BYTE* book, WORD firstPage, const SearchScope& scope);
// Runs `work` with the field current (and, for a record field, its page's
// text); false when the field cannot be made current.
bool withField(HOBJFILE file, const FieldPlace& place, const std::function<void()>& work);
// Every match in scope, in search order.
std::vector<FoundMatch> findAll(HOBJFILE file, BYTE* book, const std::string& pattern, WORD options,
                                const SearchScope& scope, WORD firstPage = 0);
// Replaces every match in scope: the number of matches replaced (and of
// fields changed in *fields). A field whose text would pass its limit is
// left as it was and the status says so (114); the others are still done.
size_t replaceAll(HOBJFILE file, BYTE* book, const std::string& pattern, const std::string& replacement,
                  WORD options, const SearchScope& scope, size_t* fields, CDBSTATUS* st);

// The search state of the Find and Replace commands: the next match after
// the last one, round the scope once.
struct SearchState {
  std::string pattern, replacement;
  WORD options = 0;
  SearchScope scope;
  bool restart = true;         // the next Find starts a new search
  std::vector<FieldPlace> fields;
  size_t field = 0;            // the field where the last match was
  WORD offset = 0;             // where the next search starts in it
  size_t visited = 0;          // fields passed since the search began
  bool found = false;
  FoundMatch last;
};
// The next match: TRUE with it in state.last; FALSE when the search came
// back to its start (state.restart is then set).
bool findNext(HOBJFILE file, BYTE* book, WORD currentPage, SearchState& state);

}  // namespace ql::text
