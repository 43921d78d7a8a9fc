// Chunk expressions of texts: `word 2 of s`, `items 2 to 3 of s`, `last
// char of s`, and the assignment into a chunk (`put "x" into word 2 of s`).
//
// Chunk kinds as the instructions carry them: 1 characters, 2 words, 3 text
// lines, 4 items. An index is a whole number from 1; -1 stands for the last
// chunk, -2 for any (one chosen at random) and -3 for the middle one. The
// range's end is the empty value for a single chunk.
#pragma once

#include "platform/types.h"
#include "values/value.h"

namespace ql::script {

enum : BYTE { CHUNKK_CHAR = 1, CHUNKK_WORD = 2, CHUNKK_LINE = 3, CHUNKK_ITEM = 4 };
// How a piece goes into a chunk: in its place, before it, after it.
enum : WORD { CHUNKPUT_INTO = 0, CHUNKPUT_BEFORE = 1, CHUNKPUT_AFTER = 2 };

// The text of the chunk, as a string of the current frame (the empty value
// when the text has no such chunk). False with the error set when an index
// is no number or out of range (class 2, 56) or the text is too long.
bool chunkGet(PLCONTEXT* ctx, BYTE kind, VALUE text, VALUE from, VALUE to, VALUE* out);
// The whole text with the piece put into, before or after the chunk; missing
// items and lines are created with their separators.
bool chunkPut(PLCONTEXT* ctx, BYTE kind, VALUE text, VALUE from, VALUE to, VALUE piece, WORD mode, VALUE* out);

// The whole text without the chunk: a word, item or line goes with its
// separator (the one after it, or before it when it is the last), as the
// store's chunk grammar removes chunks, so that `clear item 2 of s` turns
// "a,b,c" into "a,c". A chunk the text lacks leaves the text as it is.
bool chunkDelete(PLCONTEXT* ctx, BYTE kind, VALUE text, VALUE from, VALUE to, VALUE* out);
// The number of chunks of the kind in the text.
bool chunkCount(PLCONTEXT* ctx, BYTE kind, VALUE text, LONG* out);
// Where the chunk lies: the character positions (from 1) of its first and
// last character; 0 and 0 when the text has no such chunk (an empty chunk
// that exists gives first = last + 1).
bool chunkSpan(PLCONTEXT* ctx, BYTE kind, VALUE text, VALUE from, VALUE to, LONG* first, LONG* last);

}  // namespace ql::script
