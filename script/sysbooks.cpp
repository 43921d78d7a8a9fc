// The list of system books and the resume-after book (sysbooks.h).
#include "script/sysbooks.h"

#include "script/sendcache.h"
#include "store/objref.h"
#include "values/value.h"

namespace ql::script {

namespace {

std::vector<DWORD> g_books;
DWORD g_resumeAfter = 0;

bool isBook(DWORD ref) { return ref && CDBREFKIND(ref) == VK_BOOKREF; }
// Two references name one book when they name one book entry.
bool sameBook(DWORD a, DWORD b) { return isBook(a) && isBook(b) && LOWORD(a) == LOWORD(b); }

}  // namespace

bool setSystemBooks(const std::vector<DWORD>& books) {
  if (books.size() > kMaxSystemBooks) return false;
  std::vector<DWORD> next;
  for (DWORD b : books) {
    if (!isBook(b)) return false;
    bool seen = false;
    for (DWORD n : next) seen = seen || sameBook(n, b);
    if (!seen) next.push_back(b);
  }
  for (DWORD& b : next) b = CDBREFVALUE(b);
  std::vector<DWORD> old;
  old.swap(g_books);
  g_books = std::move(next);
  for (DWORD b : old) CDBDEREFVALUE(b);
  g_resumeAfter = 0;
  sendCacheClear();  // hits in the books that went must not answer again
  return true;
}

const std::vector<DWORD>& systemBooks() { return g_books; }

int systemBookIndex(DWORD book) {
  for (size_t i = g_books.size(); i-- > 0;)
    if (sameBook(g_books[i], book)) return static_cast<int>(i);
  return -1;
}

void setResumeAfterBook(DWORD book) { g_resumeAfter = isBook(book) ? book : 0; }

std::vector<DWORD> takeSystemBookTargets() {
  size_t from = 0;
  if (g_resumeAfter) {
    int i = systemBookIndex(g_resumeAfter);
    if (i >= 0) from = static_cast<size_t>(i) + 1;
    g_resumeAfter = 0;
  }
  return std::vector<DWORD>(g_books.begin() + static_cast<long>(from), g_books.end());
}

}  // namespace ql::script
