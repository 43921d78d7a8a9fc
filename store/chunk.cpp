/*
 * Locates characters, items, lines and words in a counted text and answers with offsets and
 * lengths; the text is neither copied nor changed. One helper finds where a chunk ends and another
 * how many separator bytes follow, and the find and last routines alternate the two from the start
 * of the text. Removal takes a span already located and widens it by the separator that must go
 * with it.
 */
#include "store/chunk.h"

namespace {
bool isWordSep(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// For items and lines the bytes are counted without being looked at, so t must stand where
// chunkEnd stopped.
unsigned skipSep(WORD kind, const char* t, unsigned len) {
  switch (kind) {
    case CHUNK_ITEM: return len ? 1 : 0;
    case CHUNK_LINE: return len < 2 ? len : 2;
    case CHUNK_WORD: {
      unsigned n = 0;
      while (n < len && isWordSep(t[n])) ++n;
      return n;
    }
    default: return 0;
  }
}

// A result equal to len means that no separator follows, which the callers take as the last chunk.
// A comma inside quotes does not end an item: "a,b",c with its quotes gives 5.
unsigned chunkEnd(WORD kind, const char* t, unsigned len) {
  switch (kind) {
    case CHUNK_CHAR: return len ? 1 : 0;
    case CHUNK_ITEM: {
      bool quoted = false;
      for (unsigned i = 0; i < len; ++i) {
        if (t[i] == '"') quoted = !quoted;
        else if (t[i] == ',' && !quoted) return i;
      }
      return len;
    }
    case CHUNK_LINE:
      // Written as i + 1 < len because len is unsigned: len - 1 would wrap for an empty text.
      for (unsigned i = 0; i + 1 < len; ++i)
        if (t[i] == '\r' && t[i + 1] == '\n') return i;
      return len;
    case CHUNK_WORD:
      for (unsigned i = 0; i < len; ++i)
        if (isWordSep(t[i])) return i;
      return len;
    default: return len;
  }
}

void setPos(CHUNKPOS* p, unsigned found, unsigned start, unsigned length, unsigned missing) {
  p->nFound = static_cast<WORD>(found);
  p->oStart = static_cast<WORD>(start);
  p->cbLength = static_cast<WORD>(length);
  p->nMissing = static_cast<WORD>(missing);
}
}  // namespace

extern "C" {

WORD CDBSKIPSEP(WORD kind, const char* text, WORD length) {
  return static_cast<WORD>(text ? skipSep(kind, text, length) : 0);
}

WORD CDBCHUNKEND(WORD kind, const char* text, WORD length) {
  return static_cast<WORD>(text ? chunkEnd(kind, text, length) : 0);
}

BOOL CDBCHUNKFIND(WORD kind, WORD firstArg, WORD extra, const char* text, WORD length, CHUNKPOS* pos) {
  if (!pos) return FALSE;
  const unsigned first = firstArg ? firstArg : 1;
  const unsigned want = static_cast<unsigned>(extra) + 1;
  const unsigned len = text ? length : 0;
  if (len == 0 && (kind == CHUNK_ITEM || kind == CHUNK_LINE)) {
    setPos(pos, 0, 0, 0, first - 1);
    return FALSE;
  }
  if (kind == CHUNK_CHAR) {
    // A start past the end is clamped to len. In "abc", first 3 with extra 4 gives start 2 and one
    // character found of five wanted, so the answer is FALSE although the position is filled.
    unsigned start = first - 1 < len ? first - 1 : len;
    unsigned n = len - start < want ? len - start : want;
    setPos(pos, n, start, n, 0);
    return n == want;
  }
  unsigned p = 0;
  if (kind == CHUNK_WORD) {
    p = skipSep(kind, text, len);
    if (p == len) {
      setPos(pos, 0, 0, 0, 0);
      return FALSE;
    }
  }
  const unsigned last = first + extra;
  unsigned n = 1, chunkStart = 0, lastEnd = 0;
  // For items 2 to 3 of "a,b,c", chunkStart becomes 2 at n = 2 and lastEnd becomes 5 at n = 3, so
  // two are found with length 3, inner comma included.
  for (;;) {
    if (n == first) chunkStart = p;
    unsigned end = p + chunkEnd(kind, text + p, len - p);
    lastEnd = end;
    if (end == len || n == last) break;
    p = end + skipSep(kind, text + end, len - end);
    ++n;
    if (kind == CHUNK_WORD && p == len) {  // trailing separators: one more, empty word
      if (n == first) chunkStart = len;
      lastEnd = len;
      break;
    }
  }
  if (n < first) {
    // Item 5 of "a,b" stops at n = 2 and answers offset 3 with 3 missing: adding three commas
    // there creates an empty fifth item.
    setPos(pos, 0, lastEnd, 0, kind == CHUNK_WORD ? 0 : first - n);
    return FALSE;
  }
  unsigned found = n - first + 1;
  setPos(pos, found, chunkStart, lastEnd - chunkStart, 0);
  return found >= want;
}

void CDBCHUNKLAST(WORD kind, const char* text, WORD length, CHUNKPOS* pos) {
  if (!pos) return;
  const unsigned len = text ? length : 0;
  if (len == 0) {
    setPos(pos, 0, 0, 0, 0);
    return;
  }
  if (kind == CHUNK_CHAR) {
    setPos(pos, len, len - 1, 1, 0);
    return;
  }
  unsigned p = 0;
  if (kind == CHUNK_WORD) {
    p = skipSep(kind, text, len);
    if (p == len) {
      setPos(pos, 0, 0, 0, 0);
      return;
    }
  }
  unsigned count = 0, start = 0, end = 0;
  for (;;) {
    if (count == 65534) return;  // too many chunks to count: leave the position as it was
    ++count;
    start = p;
    end = p + chunkEnd(kind, text + p, len - p);
    if (end == len) break;
    p = end + skipSep(kind, text + end, len - end);
    // Trailing separators add no word here, unlike in CDBCHUNKFIND: "ab " has the last word at 0
    // with length 2.
    if (kind == CHUNK_WORD && p == len) break;
  }
  // A final line break opens no counted line: "a\r\n" counts 1, yet the position is the empty
  // place at offset 3.
  if ((kind == CHUNK_LINE || kind == CHUNK_WORD) && start == end && start == len) --count;
  setPos(pos, count, start, end - start, 0);
}

DWORD CDBCHUNKREMOVE(WORD kind, const char* text, WORD length, WORD startArg, WORD countArg) {
  unsigned len = text ? length : 0;
  unsigned s = startArg, n = countArg;
  if (s > len) s = len;
  if (n > len - s) n = len - s;
  if (kind == CHUNK_CHAR || (s == 0 && n == len)) return MAKELONG(static_cast<WORD>(s), static_cast<WORD>(n));
  // Here s is at least 1, since a span from 0 to the end has already returned; that makes text[s -
  // 1] valid. Removing item 3 of "a,b,c" turns start 4, count 1 into 3 and 2.
  if (s + n == len) {
    // The last chunk takes the separator before it.
    if (kind == CHUNK_ITEM) {
      if (text[s - 1] == ',') { --s; ++n; }
    } else if (kind == CHUNK_LINE) {
      if (s >= 2 && text[s - 2] == '\r' && text[s - 1] == '\n') { s -= 2; n += 2; }
    } else if (kind == CHUNK_WORD) {
      while (s > 0 && text[s - 1] == ' ') { --s; ++n; }
    }
  } else if (kind == CHUNK_WORD) {
    while (s + n < len && text[s + n] == ' ') ++n;
  } else {
    n += skipSep(kind, text + s + n, len - s - n);
  }
  return MAKELONG(static_cast<WORD>(s), static_cast<WORD>(n));
}

}  // extern "C"
