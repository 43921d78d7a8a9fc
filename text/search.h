// Searching field text for a pattern: compiled once, run over each field's
// text (field message 0x304D), a found match replaced in the focused field
// (0x3052), then freed.
//
// Pattern: `*` any run of characters (it splits the pattern into segments),
// `?` any one character (in whole-word mode any but a word separator), `^t`
// Tab, `^n` LF (also the LF of a CR LF pair), `^p` CR LF, `^` before any other
// character that character (a lone `^` at the end stands for itself).
// Without match case, letters match their other case through the letter
// table (A-Z, a-z and the accented letters of 0xC0-0xFE but 0xD7 and 0xF7).
// Word separators are Tab, LF, CR and the blank.
#pragma once

#include <vector>

#include "text/field.h"
#include "text/fieldmsgs.h"

enum : WORD { FLDSEARCH_WHOLEWORD = 1, FLDSEARCH_MATCHCASE = 2 };

extern "C" {
typedef struct tagFLDSEARCHREQ {
  const char* pattern;
  WORD patternLength;
  WORD options;         // FLDSEARCH_*
  WORD start;           // where the search starts in the text
  WORD limit;           // where it ends (0: the text's end)
  void* compiled;       // made by CDBSEARCHINIT
  const char* replacement;
  WORD replacementLength;
} FLDSEARCHREQ;

// Compiles the request's pattern: TRUE, or FALSE with status 13.
BOOL CDBSEARCHINIT(CDBSTATUS* st, FLDSEARCHREQ* req);
// Searches the current field: the match's start + 1 (its start and end kept
// in the compiled pattern), or -1.
LONG FLDSEARCH(FLDSEARCHREQ* req);
// The last match found (start, end) of a compiled request.
BOOL FLDSEARCHFOUND(const FLDSEARCHREQ* req, WORD* start, WORD* end);
// Replaces the focused field's selection by the replacement, selects the
// new text and answers the caret; -1 with the status on failure.
LONG FLDREPLACESELECTION(FLDSEARCHREQ* req);
void CDBSEARCHEND(FLDSEARCHREQ* req);
}

namespace ql::text {
// Every match of a pattern in a text, left to right, not overlapping
// (start, end pairs); for tests and the search driver.
std::vector<std::pair<WORD, WORD>> searchAll(const char* text, WORD length, const char* pattern, WORD patternLength,
                                             WORD options);
}  // namespace ql::text
