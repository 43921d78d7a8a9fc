// The word of a field's text under a point: the run of characters around
// the character under it, up to the word separators (blank, tab, CR, LF),
// as double clicks and searches count words. A point off the text, or on a
// separator, has no word.
#include <string>

#include "text/chunks.h"
#include "text/field.h"
#include "text/layout.h"

namespace ql::text {

namespace {
bool separator(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
}  // namespace

bool wordAtPoint(void* field, POINT pt, std::string* word) {
  CDBSTATUS st = 0;
  word->clear();
  if (!FLDSELECT(&st, field, TRUE)) return false;
  layoutToEnd();
  const WORD at = charUnderPoint(pt);
  const WORD length = current().wTextLength;
  if (at != kNoCharacter && at < length && !separator(FLDCHARAT(at))) {
    WORD first = at, end = at;
    while (first > 0 && !separator(FLDCHARAT(static_cast<WORD>(first - 1)))) --first;
    while (end < length && !separator(FLDCHARAT(end))) ++end;
    for (WORD p = first; p < end; ++p) word->push_back(FLDCHARAT(p));
  }
  FLDRELEASE();
  return true;
}

}  // namespace ql::text
