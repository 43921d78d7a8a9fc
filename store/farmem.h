// Byte and string helpers of the server library, shared with the other libraries.
#pragma once

#include "platform/types.h"

extern "C" {
void* FARMEMCPY(void* dst, const void* src, WORD count);
void* FARMEMMOVE(void* dst, const void* src, WORD count);
int FARMEMCMP(const void* a, const void* b, WORD count);
char* FARSTRNCPY(char* dst, const char* src, WORD count);
void FARMEMSET(void* dst, BYTE value, WORD count);
int ANSILSTRNCMPI(const char* a, const char* b, WORD count);
void HUGEMEMMOVE(void* dst, const void* src, DWORD count);
}
