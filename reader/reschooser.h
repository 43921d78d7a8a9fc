// The resource chooser (dialog 747): the resources of one kind in a book,
// listed by name (or by number when they have none), one chosen with OK or
// a double click. The rest of the reader gives the kind, the book and the
// request shown above the list, and gets the chosen resource back.
#pragma once

#include <string>
#include <vector>

#include "platform/user.h"

namespace ql::reader {

constexpr int kChooserDialog = 747;
// Its controls: the request, the list's label, the list.
enum : int { kChooserRequest = 7470, kChooserLabel = 7471, kChooserList = 7472 };

struct ChosenResource {
  WORD number = 0;  // as the kind's list gives it
  std::string name;
};
// The resources of `kind` in book entry `book`, in the list's order; a
// resource without a name shows its number ("#3").
std::vector<ChosenResource> resourcesOf(WORD kind, WORD book);
// Asks for one; false when the user cancels or the book has none of that
// kind. `request` is the string shown above the list.
bool chooseResource(HWND owner, WORD kind, WORD book, WORD request, WORD* number);

}  // namespace ql::reader
