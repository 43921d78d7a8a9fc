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

}  // namespace ql::script
