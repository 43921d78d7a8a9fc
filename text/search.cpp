// The pattern matcher of field search (see search.h).
//
// A compiled pattern is a list of segments (the stretches between `*`),
// each a list of elements (a character, or any one character) with its own
// skip table of 256 entries: a segment is compared right to left at each
// place, and on a mismatch the place moves on by the distance of the text
// character under the segment's last element from the segment's end (one for
// a segment with `?`). Segments are matched one after another; when a later
// one cannot be found after the earlier ones, the search starts again one
// place after the first segment's match.
#include "text/search.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "text/caret.h"
#include "text/edit.h"
#include "text/layout.h"
#include "text/paint.h"
#include "text/textundo.h"

namespace ql::text {
namespace {

constexpr BYTE kTab = 9, kLF = 10, kCR = 13, kEscape = '^';

bool separator(BYTE c) { return c == kTab || c == kLF || c == kCR || c == ' '; }

// The other case of a letter of the letter table (0 when it has none).
BYTE otherCase(BYTE c) {
  if (c >= 'A' && c <= 'Z') return static_cast<BYTE>(c + 32);
  if (c >= 'a' && c <= 'z') return static_cast<BYTE>(c - 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<BYTE>(c + 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<BYTE>(c - 32);
  return 0;
}

struct Element {
  BYTE ch = 0;
  bool any = false;     // `?`
  bool escaped = false;
};

struct Segment {
  std::vector<Element> elements;
  bool wildcard = false;
  std::array<WORD, 256> skip{};
};

struct Compiled {
  std::vector<Segment> segments;
  bool leadingStar = false, trailingStar = false;
  bool matchCase = false, wholeWord = false;
  WORD foundStart = 0, foundEnd = 0;
  bool found = false;
};

bool charMatches(const Compiled& p, const Element& e, BYTE c) {
  if (e.any) return !p.wholeWord || !separator(c);
  if (e.ch == c) return true;
  return !p.matchCase && otherCase(e.ch) == c;
}

void buildSkip(const Compiled& p, Segment& s) {
  const size_t n = s.elements.size();
  s.skip.fill(static_cast<WORD>(n));
  for (size_t i = 0; i + 1 < n; ++i) {
    const Element& e = s.elements[i];
    const WORD d = static_cast<WORD>(n - 1 - i);
    s.skip[e.ch] = d;
    if (!p.matchCase && otherCase(e.ch)) s.skip[otherCase(e.ch)] = d;
  }
}

// Parses the pattern; false when it holds no element.
bool compile(const char* pattern, WORD length, WORD options, Compiled* out) {
  out->matchCase = (options & FLDSEARCH_MATCHCASE) != 0;
  out->wholeWord = (options & FLDSEARCH_WHOLEWORD) != 0;
  Segment cur;
  auto close = [&] {
    if (!cur.elements.empty()) out->segments.push_back(std::move(cur));
    cur = Segment{};
  };
  for (WORD i = 0; i < length; ++i) {
    const BYTE c = static_cast<BYTE>(pattern[i]);
    if (c == '*') {
      if (out->segments.empty() && cur.elements.empty()) out->leadingStar = true;
      close();
      continue;
    }
    Element e;
    if (c == '?') {
      e.any = true;
      cur.wildcard = true;
    } else if (c == kEscape && i + 1 < length) {
      const BYTE n = static_cast<BYTE>(pattern[++i]);
      e.escaped = true;
      switch (n) {
        case 't': case 'T': e.ch = kTab; break;
        case 'n': case 'N': e.ch = kLF; break;
        case 'p': case 'P':
          e.ch = kCR;
          cur.elements.push_back(e);
          e.ch = kLF;
          break;
        default: e.ch = n; break;
      }
    } else {
      e.ch = c;  // a lone `^` at the end stands for itself
    }
    cur.elements.push_back(e);
  }
  out->trailingStar = length > 0 && pattern[length - 1] == '*' && (length < 2 || pattern[length - 2] != kEscape);
  close();
  for (Segment& s : out->segments) buildSkip(*out, s);
  return !out->segments.empty();
}

// The first place at or after `from` where the segment matches and ends by
// `limit`; -1 when none.
int matchSegment(const Compiled& p, const Segment& s, const BYTE* t, int from, int limit) {
  const int n = static_cast<int>(s.elements.size());
  int at = from;
  while (at + n <= limit) {
    int k = n - 1;
    while (k >= 0 && charMatches(p, s.elements[k], t[at + k])) --k;
    if (k < 0) return at;
    at += s.wildcard ? 1 : std::max<int>(1, s.skip[t[at + n - 1]]);
  }
  return -1;
}

bool wordBefore(const BYTE* t, int at) { return at > 0 && !separator(t[at - 1]); }
bool wordAfter(const BYTE* t, int at, int length) { return at < length && !separator(t[at]); }

// The whole pattern from `from`: the match's start and end.
bool matchFrom(const Compiled& p, const BYTE* t, int length, int from, int limit, int* start, int* end) {
  const size_t count = p.segments.size();
  for (int s0 = from; s0 < limit;) {
    const int first = matchSegment(p, p.segments[0], t, s0, limit);
    if (first < 0) return false;
    int at = first + static_cast<int>(p.segments[0].elements.size());
    bool ok = !(p.wholeWord && !p.leadingStar && wordBefore(t, first));
    for (size_t k = 1; ok && k < count; ++k) {
      const int m = matchSegment(p, p.segments[k], t, at, limit);
      if (m < 0) return false;  // no later start can find it either
      if (p.wholeWord)
        for (int i = at; i < m && ok; ++i) ok = !separator(t[i]);
      at = m + static_cast<int>(p.segments[k].elements.size());
    }
    if (ok && p.wholeWord && !p.trailingStar && wordAfter(t, at, length)) ok = false;
    if (ok) {
      int s = first, e = at;
      if (p.leadingStar)
        while (s > 0 && !separator(t[s - 1])) --s;
      if (p.trailingStar)
        while (e < length && !separator(t[e])) ++e;
      *start = s;
      *end = e;
      return true;
    }
    s0 = first + 1;
  }
  return false;
}

}  // namespace

std::vector<std::pair<WORD, WORD>> searchAll(const char* text, WORD length, const char* pattern, WORD patternLength,
                                             WORD options) {
  std::vector<std::pair<WORD, WORD>> out;
  Compiled p;
  if (!compile(pattern, patternLength, options, &p)) return out;
  const auto* t = reinterpret_cast<const BYTE*>(text);
  int from = 0, s = 0, e = 0;
  while (from < length && matchFrom(p, t, length, from, length, &s, &e)) {
    out.emplace_back(static_cast<WORD>(s), static_cast<WORD>(e));
    from = std::max(e, s + 1);
  }
  return out;
}

}  // namespace ql::text

using namespace ql::text;

extern "C" {

BOOL CDBSEARCHINIT(CDBSTATUS* st, FLDSEARCHREQ* req) {
  if (!req) return FALSE;
  req->compiled = nullptr;
  auto* p = new (std::nothrow) Compiled;
  if (!p) {
    if (st) *st = CDBSTATUS_NO_MEMORY;
    return FALSE;
  }
  compile(req->pattern ? req->pattern : "", req->pattern ? req->patternLength : 0, req->options, p);
  req->compiled = p;
  return TRUE;
}

LONG FLDSEARCH(FLDSEARCHREQ* req) {
  if (!req || !req->compiled) return -1;
  auto* p = static_cast<Compiled*>(req->compiled);
  p->found = false;
  const FLDCURRENT& c = current();
  const int length = c.wTextLength;
  const int limit = req->limit && req->limit < length ? req->limit : length;
  if (p->segments.empty() || req->start >= limit) return -1;
  int s = 0, e = 0;
  if (!matchFrom(*p, reinterpret_cast<const BYTE*>(textBytes()), length, req->start, limit, &s, &e)) return -1;
  p->found = true;
  p->foundStart = static_cast<WORD>(s);
  p->foundEnd = static_cast<WORD>(e);
  return s + 1;
}

BOOL FLDSEARCHFOUND(const FLDSEARCHREQ* req, WORD* start, WORD* end) {
  const auto* p = req ? static_cast<const Compiled*>(req->compiled) : nullptr;
  if (!p || !p->found) return FALSE;
  *start = p->foundStart;
  *end = p->foundEnd;
  return TRUE;
}

LONG FLDREPLACESELECTION(FLDSEARCHREQ* req) {
  FLDCURRENT& c = current();
  EditState& e = editState();
  if (!req || !c.lpField) return -1;
  const WORD from = selStart(), to = selEnd();
  const WORD n = req->replacement ? req->replacementLength : 0;
  if (DWORD{c.wTextLength} - (to - from) + n > kMaxTextLength) {
    c.bStatus = CDBSTATUS_FIELD_TOO_LONG;
    return -1;
  }
  if (!FLDRECORDUNDO(UNDO_REPLACE)) return -1;
  if (!FLDREPLACETEXT(from, static_cast<WORD>(to - from), req->replacement, n)) return -1;
  FLDCLOSETYPINGUNDO();
  if (!relayoutAfterEdit(from, n)) return -1;
  const WORD oa = e.anchor, oc = e.caret;
  e.anchor = from;
  e.caret = static_cast<WORD>(from + n);
  FLDSETPENDINGSTYLE(0);
  if (c.fFocus) {
    FLDCARETLINEFROMPOS();
    FLDSCROLLTOCARET(FALSE);
    FLDINVALIDATESELCHANGE(oa, oc, e.anchor, e.caret);
  }
  return e.caret;
}

void CDBSEARCHEND(FLDSEARCHREQ* req) {
  if (!req) return;
  delete static_cast<Compiled*>(req->compiled);
  req->compiled = nullptr;
}

}  // extern "C"
