// Keyword values: the plain keywords of the general vocabulary (kind 1) and
// the keywords of keyword sets (kind 31), with the value tables that pair
// the sets' words with their values and give the message ids of type codes
// and of sets.
//
// Kind 1 word: bits 15-0 the keyword's number among the state words
// (vocabulary kind 2). Kind 31 word: bits 25-16 the set's type code
// (128-192), bits 15-0 the keyword's value within its set.
//
// Words of a set come from the property words (vocabulary kind 1), except
// set 136 (object types, kind 3), 148 (data types, kind 6), 159 (resource
// types, kind 5) and 160 (tools, kind 7). A set with pairs in the value
// tables maps each of its words to a value (several words may share one);
// a set without pairs uses the word's number itself as the value.
#pragma once

#include <vector>

#include "values/value.h"

extern "C" {

// The kind-31 word of `value` in `set`: it succeeds when the keyword has a
// name, or for the numeric sets when the number is admitted (143: 0-44;
// 134: 4-9; 135: 1-128 and 253-255). Failure records class 3, 8047.
BOOL VALUENEWKEYWORD(PLCONTEXT* ctx, VALUE* out, WORD set, WORD value);
// The name of a keyword: `set` is a set code 128-192 (or the high word of a
// kind-31 value), or 0x0400, the high word of a kind-1 value. Non-zero when
// a name was written; a buffer below 32 bytes gives 0.
BOOL VALUEKEYWORDNAME(PLCONTEXT* ctx, WORD set, WORD value, LPSTR buffer, UINT size);
// The value of the keyword that the text names in the set.
BOOL VALUEPARSEKEYWORD(PLCONTEXT* ctx, WORD* out, VALUE text, WORD set);
// Records class 3 with the set's message id and the value.
void VALUEKEYWORDSETERROR(PLCONTEXT* ctx, WORD set, VALUE v);

}  // extern "C"

namespace ql::value {

constexpr WORD RT_VALUETABLES = 700;
constexpr WORD ID_VALUETABLES = 701;

constexpr WORD ERR_BADTERM = 8017;      // class 3: not a term of the language
constexpr WORD ERR_BADKEYWORD = 8047;   // class 3: a keyword value without a name
constexpr WORD ERR_CURSOR = 8226;       // set 143
constexpr WORD ERR_LINESTYLE = 8220;    // set 134
constexpr WORD ERR_PATTERN = 8196;      // set 135
constexpr WORD ERR_LINESPACING = 8221;  // set 137

constexpr WORD KEYWORD_HIGHWORD = 0x0400;  // high word of a kind-1 value
constexpr WORD SET_HIGHWORD = 0x7C00;      // high word of a kind-31 value: 0x7C00 + set

// The vocabulary kind whose words name the keywords of a set.
int keywordSetVocabulary(WORD set);

// The value tables, as read from the library's resource. `valid` is false
// when the resource is missing or its offsets do not lie inside it; the
// accessors then answer "no pairs" and message 0.
struct ValueTables {
  bool valid = false;
  // Pairs of set 128-191: count and the offset of the first pair.
  WORD pairCount(WORD set) const;
  WORD pairValue(WORD set, WORD i) const;
  WORD pairSymbol(WORD set, WORD i) const;
  WORD typeMessage(WORD code) const;  // codes 0-94
  WORD setMessage(WORD set) const;    // sets 128-192
  std::vector<BYTE> bytes;
  WORD setMap = 0, typeMessages = 0, setMessages = 0;
};
const ValueTables& valueTables();
// Checks a table image the way the loader does (for tests of damaged tables).
bool readValueTables(const BYTE* data, DWORD size, ValueTables* out);

}  // namespace ql::value
