// The page history: the pages the user has visited, across books, oldest
// first, with the table of the books' paths they name; going back, popping
// the newest entry, the list as texts, forgetting a book, renaming the
// current book, and the History dialog.
//
// Invariants: at most kHistoryMax entries; every entry's book index names a
// node of the name table whose use count counts the entries naming it; a
// node whose count fell to 0 has no path and is reused by the next new
// path. The position is an index into the list or the list's size (after
// an ordinary page change: past the end).
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"
#include "store/objfile.h"
#include "values/value.h"

struct VIEWERREC;

namespace ql::reader {

constexpr size_t kHistoryMax = 100;

struct HistoryEntry {
  OBJID id = 0;          // the page's identifier
  int book = -1;         // index into the name table
  DWORD number = 0;      // zero-based page number (when the page has no name)
  std::string name;      // the page's name, "" for none
};

// The hash of a book's path: the sum of the squares of its characters with
// A-Z folded to lower case, in 16 bits.
WORD historyHash(const std::string& path);

// Appends a page (id, book path, number, name) as recording does.
void historyAdd(OBJID id, const std::string& bookPath, DWORD number, const std::string& name);
const std::vector<HistoryEntry>& historyEntries();
size_t historyPosition();
// The path of name-table node `book`, "" when none; the node count and a
// node's use count (tests).
std::string historyBookPath(int book);
size_t historyNodeCount();
WORD historyNodeUses(int book);
// Empties the history (tests, start-up).
void historyReset();
// One text per entry, newest first: 'page ID n of book "path"'.
std::vector<std::string> historyListTexts();
// The History dialog's lines, oldest first, one per distinct (page, book):
// "book\tpage" with "ce livre" for `currentBook` and page names or numbers
// from 1; `index` gets the entry each line stands for, `selected` the line
// of the current page (or -1).
std::vector<std::string> historyDialogLines(const std::string& currentBook, OBJID currentPage,
                                            std::vector<size_t>* index, int* selected);
// The idnumber of the page a viewer shows (kNoPage when none), and its name.
constexpr OBJID kNoPage = 0xFFFFFFFF;
OBJID shownIdNumber(const VIEWERREC* viewer, std::string* name);
// Whether page changes are recorded.
void historySetRecording(bool on);

}  // namespace ql::reader

extern "C" {
// Records the page a viewer now shows (navigation calls it).
BOOL HISTORYRECORDPAGE(VIEWERREC* viewer);
// Goes back to the page before the current one; FALSE with the script
// error raised (8238 nothing to go back to).
BOOL HISTORYGOBACK(VIEWERREC* viewer);
// Removes the newest entry and answers a reference to its page (one use),
// or 0 with 8098 raised for an empty list.
DWORD HISTORYPOP(VIEWERREC* viewer);
// Removes every entry of the book at `path`.
void HISTORYFORGETBOOK(const char* path);
// The current book was saved under `newPath`: its entries follow.
void HISTORYRENAMEBOOK(const char* oldPath, const char* newPath);
// The history as a script list, newest first, one text per entry.
BOOL HISTORYASLIST(VALUE* out);
// Empties the history and fills it from a list of page references (or
// texts naming pages), its last element the oldest; FALSE with the error
// raised at the first element that names no page.
BOOL HISTORYSETFROMLIST(VALUE list);
// Goes to entry `index` in the viewer; FALSE when it is gone.
BOOL HISTORYGOTOENTRY(VIEWERREC* viewer, size_t index);
// The History dialog (717); TRUE when a page was chosen and shown.
BOOL HISTORYDIALOG(VIEWERREC* viewer);
}
