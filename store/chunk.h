// Chunks of a text: characters, items, lines and words. One grammar for the
// whole system: field text, lists and the script runtime all locate chunks here.
#pragma once

#include "platform/types.h"

extern "C" {

enum : WORD { CHUNK_CHAR = 0, CHUNK_ITEM = 1, CHUNK_LINE = 2, CHUNK_WORD = 3 };

typedef struct tagCHUNKPOS {
  WORD wReserved;   // left as the caller set it
  WORD nFound;      // chunks found
  WORD oStart;      // offset of the first chunk found, or where it would go
  WORD cbLength;    // from the first chunk's start to the last chunk's end
  WORD nMissing;    // items and lines: separators to add to create the first chunk
} CHUNKPOS;

WORD CDBSKIPSEP(WORD kind, const char* text, WORD length);
WORD CDBCHUNKEND(WORD kind, const char* text, WORD length);
BOOL CDBCHUNKFIND(WORD kind, WORD first, WORD extra, const char* text, WORD length, CHUNKPOS* pos);
void CDBCHUNKLAST(WORD kind, const char* text, WORD length, CHUNKPOS* pos);
DWORD CDBCHUNKREMOVE(WORD kind, const char* text, WORD length, WORD start, WORD count);

}  // extern "C"
