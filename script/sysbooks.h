// The system books: books whose scripts answer what no script of the
// target's own hierarchy handles. A send searches the target's hierarchy,
// then each system book in order, then the system's defaults; a send to
// the system (or to no object) searches the system books alone.
//
// The resume-after book: when a handler of system book i forwards its
// message, the search goes on with the system books after i (never with
// book i or those before it again). It is taken by the next search that
// starts from no object, and cleared by it.
//
// Invariants: the list holds one use of each book reference; at most
// kMaxSystemBooks books; a book that is in the list twice is kept once.
#pragma once

#include <vector>

#include "platform/types.h"

namespace ql::script {

constexpr unsigned kMaxSystemBooks = 16;

// Replaces the list (the shell, when it loads or lets go system books):
// takes a use of each book reference given and drops the old ones. False
// (and the list unchanged) for a reference that is no book's or too many.
bool setSystemBooks(const std::vector<DWORD>& books);
const std::vector<DWORD>& systemBooks();
// The position of a book in the list, or -1.
int systemBookIndex(DWORD book);

void setResumeAfterBook(DWORD book);
// The system books the next search from no object goes through: the whole
// list, or those after the resume-after book (which is cleared).
std::vector<DWORD> takeSystemBookTargets();

}  // namespace ql::script
