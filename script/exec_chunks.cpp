// The chunk family: a chunk's text, a put into a chunk, a chunk's deletion,
// the count of chunks and a chunk's span, over a text and the chunk range
// on the stack (chunks.h does the work).
//
// Invariants: the chunk kind comes from the operand byte (CHUNKFIND,
// CHUNKOP34-38) or, for CHUNKGET and CHUNKOP6E, from the word on top of the
// stack, which must be 1-4; every value taken off the stack is checked
// before the chunk routines see it.
#include "script/chunks.h"
#include "script/exec_steps.h"
#include "script/opcodes.h"
#include "values/heap.h"

namespace ql::script::machine {

namespace {

// The chunk kind of an instruction: its operand, or for the forms that
// take it from the stack the word on top, 1 to 4, else damaged code.
BYTE chunkKindOf(const BYTE* o, BYTE op) {
  if (op != CHUNKGET && op != CHUNKOP6E) return o[0];
  WORD k = pop16();
  if (k < CHUNKK_CHAR || k > CHUNKK_ITEM) damaged();
  return static_cast<BYTE>(k);
}

}  // namespace

void stepChunkGet(const BYTE* o, BYTE op) {
  // text, from, to -> the chunk's text
  BYTE kind = chunkKindOf(o, op);
  VALUE to = checked(pop32());
  VALUE from = checked(pop32());
  VALUE text = checked(pop32());
  VALUE out = VALUE_EMPTY;
  {
    Protect p;
    chunkGet(M().ctx, kind, text, from, to, &out);
  }
  checkError();
  push32(out);
}

void stepChunkPut(const BYTE* o, BYTE op) {
  // text, from, to, piece, mode word -> the whole text with the piece put in
  BYTE kind = chunkKindOf(o, op);
  WORD mode = pop16();
  VALUE piece = checked(pop32());
  VALUE to = checked(pop32());
  VALUE from = checked(pop32());
  VALUE text = checked(pop32());
  VALUE out = VALUE_EMPTY;
  {
    Protect p;
    chunkPut(M().ctx, kind, text, from, to, piece, mode, &out);
  }
  checkError();
  push32(out);
}

void stepChunkDelete(const BYTE* o, BYTE) {
  // text, from, to -> the text without the chunk
  VALUE to = checked(pop32());
  VALUE from = checked(pop32());
  VALUE text = checked(pop32());
  VALUE out = VALUE_EMPTY;
  {
    Protect p;
    chunkDelete(M().ctx, o[0], text, from, to, &out);
  }
  checkError();
  push32(out);
}

void stepChunkCount(const BYTE* o, BYTE) {
  // text -> the number of its chunks
  VALUE text = checked(pop32());
  LONG n = 0;
  {
    Protect p;
    chunkCount(M().ctx, o[0], text, &n);
  }
  checkError();
  push32(VALUEFROMINT(n));
}

void stepChunkPosition(const BYTE* o, BYTE op) {
  // text, from, to -> the position of the chunk's first (37) or last
  // (38) character, 0 when the text has no such chunk
  VALUE to = checked(pop32());
  VALUE from = checked(pop32());
  VALUE text = checked(pop32());
  LONG first = 0, last = 0;
  {
    Protect p;
    chunkSpan(M().ctx, o[0], text, from, to, &first, &last);
  }
  checkError();
  push32(VALUEFROMINT(op == CHUNKOP37 ? first : last));
}

}  // namespace ql::script::machine
