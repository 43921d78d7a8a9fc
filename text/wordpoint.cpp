// The word of a field's text under a point: the word a double click there
// would select, the run of word characters around the character under the
// point (letters, digits, apostrophes; punctuation and blanks break words,
// see FLDISWORDBREAK). A point off the text, or on a break, has no word.
#include <string>

#include "text/caret.h"
#include "text/chunks.h"
#include "text/field.h"
#include "text/layout.h"

namespace ql::text {

bool wordAtPoint(void* field, POINT pt, std::string* word) {
  CDBSTATUS st = 0;
  word->clear();
  if (!FLDSELECT(&st, field, TRUE)) return false;
  layoutToEnd();
  const WORD at = charUnderPoint(pt);
  if (at != kNoCharacter && at < current().wTextLength && !FLDISWORDBREAK(static_cast<BYTE>(FLDCHARAT(at)))) {
    const WORD end = FLDWORDEND(at);
    for (WORD p = FLDWORDSTART(at); p < end; ++p) word->push_back(FLDCHARAT(p));
  }
  FLDRELEASE();
  return true;
}

}  // namespace ql::text
