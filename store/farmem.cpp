#include "store/farmem.h"

#include <cstring>

#include "platform/cp1252.h"

extern "C" {

// Overlapping ranges are copied as a move: the bytes arrive as they were.
void* FARMEMCPY(void* dst, const void* src, WORD count) {
  if (count && dst && src) std::memmove(dst, src, count);
  return dst;
}

void* FARMEMMOVE(void* dst, const void* src, WORD count) { return FARMEMCPY(dst, src, count); }

int FARMEMCMP(const void* a, const void* b, WORD count) {
  auto x = static_cast<const uint8_t*>(a);
  auto y = static_cast<const uint8_t*>(b);
  for (WORD i = 0; i < count; ++i)
    if (x[i] != y[i]) return static_cast<uint8_t>(x[i] - y[i]);
  return 0;
}

char* FARSTRNCPY(char* dst, const char* src, WORD count) {
  for (WORD i = 0; i < count; ++i) {
    dst[i] = src[i];
    if (!src[i]) break;
  }
  return dst;
}

void FARMEMSET(void* dst, BYTE value, WORD count) {
  if (count && dst) std::memset(dst, value, count);
}

int ANSILSTRNCMPI(const char* a, const char* b, WORD count) {
  for (WORD i = 0; i < count; ++i) {
    uint8_t x = ql::platform::cp1252::toLower(static_cast<uint8_t>(a[i]));
    uint8_t y = ql::platform::cp1252::toLower(static_cast<uint8_t>(b[i]));
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
  return 0;
}

void HUGEMEMMOVE(void* dst, const void* src, DWORD count) {
  if (count && dst && src) std::memmove(dst, src, count);
}

}  // extern "C"
