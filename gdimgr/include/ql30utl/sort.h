// In-place sorting with a caller's fixed scratch area, and the sort of
// string pointer lists.
#pragma once

#include "platform/types.h"

extern "C" {

// Compare routine: positive when A belongs after B, negative when before,
// 0 when equal.
typedef SHORT (*SORTCOMPAREPROC)(const void* a, const void* b);

typedef struct tagSORTPARAMS {
  SORTCOMPAREPROC lpfnCompare;  // 0: order by the unsigned word at the start of each element
  UINT nElements;
  UINT cbElement;
  void* lpBase;                 // the elements, contiguous
  UINT cbScratch;
  void* lpScratch;              // pivot and index stack live here; nothing is allocated
} SORTPARAMS;

void QUICKSORT(const SORTPARAMS* params);
void SORTSTRINGPTRLIST(LPCSTR* list, UINT count);

}  // extern "C"
