// Arrays (kind 17): one or more dimensions, indexed from 1 in each, row-major;
// dense (a fixed size) or sparse (growing as elements are set); elements are
// value words or native data of a fixed size.
//
// ARRAYVALUE, the array's head (heap object of kind 17, 22 + 4 x dimensions
// bytes): element count (u32; 0 when sparse), fSparse, element type code,
// element size, fValues, first chunk, last chunk (the first chunk's
// previous), dimension count, then per dimension its size and its stride
// (all u16 but the count and the two links). ARRAYCHUNK (kind 0): next,
// previous (the chunks of one list form a circle), capacity, count, then
// capacity x element size bytes. A dense array keeps its elements in one
// chunk list; a sparse array is a tree with one chunk list per level and one
// level per dimension, whose upper levels hold 4-byte links to the first
// chunk of a child level (0: no child yet).
#pragma once

#include "values/value.h"

extern "C" {

constexpr WORD AV_COUNT = 0, AV_SPARSE = 4, AV_TYPE = 6, AV_ELEMSIZE = 8, AV_VALUES = 10, AV_FIRST = 12,
               AV_LAST = 16, AV_DIMS = 20, AV_DIM0 = 22;
constexpr DWORD ARRAYCHUNK_MAX_BYTES = 0x8000;
constexpr DWORD ARRAYCHUNK_DEFAULT_BYTES = 1024;
constexpr UINT ARRAY_MAX_DIMS = 255;  // the dimension count travels in one byte of VALUEARRAYCHKDIMS

// Elements are value words exactly when they are 4 bytes of a type other than
// the native colour, long, point and unsigned types.
BOOL ARRAYHOLDSVALUES(UINT typeCode, UINT elementSize);

BOOL VALUENEWARRAY(PLCONTEXT* ctx, VALUE* out, UINT typeCode, UINT elementSize, UINT dims, const WORD* sizes);
// Writes fSparse, fValues, type code, element size, dimension count and each
// dimension's size (5 + dimensions words; `room` words are available).
BOOL VALUEARRAYINFO(PLCONTEXT* ctx, VALUE array, WORD* description, UINT room);
// typeCode -1: only the dimension count is checked. The low byte of
// dimsAndFlag is the dimension count; a zero high byte lets a sparse array pass.
BOOL VALUEARRAYCHKDIMS(PLCONTEXT* ctx, VALUE array, int typeCode, UINT dimsAndFlag, const WORD* sizes);
// The element at the given 1-based indices: a value word (copied into the
// current frame) or the element's bytes; `room` bytes are available at out.
BOOL VALUEARRAYGET(PLCONTEXT* ctx, void* out, UINT room, VALUE array, UINT nIndices, const LONG* indices);
// The element as a value, native elements made into values by their type.
BOOL VALUEARRAYGETVALUE(PLCONTEXT* ctx, VALUE* out, VALUE array, UINT nIndices, const LONG* indices);
// Stores a copy of the value word at `element`, or the element's bytes (the
// array's element size of them; `size` bytes are available).
BOOL VALUEARRAYSET(PLCONTEXT* ctx, VALUE array, UINT nIndices, const LONG* indices, const void* element,
                   UINT size);

}  // extern "C"

namespace ql::value {

constexpr WORD ERR_NOTARRAY = 8267;      // class 3
constexpr WORD ERR_ARRAYINDEX = 8272;    // class 2
constexpr WORD ERR_ARRAYSHAPE = 8312;    // class 2
constexpr WORD ERR_ARRAYTEXT = 8385;     // class 2

// A new array; sparse when asked or when a size is 0.
BOOL newArray(PLCONTEXT* ctx, VALUE* out, UINT typeCode, UINT elementSize, UINT dims, const WORD* sizes,
              bool sparse);
void arrayFree(PLCONTEXT* ctx, VALUE array);
void arrayMark(PLCONTEXT* ctx, VALUE array);
BOOL arrayCopy(PLCONTEXT* ctx, WORD nFrame, VALUE* out, VALUE array);
// The saved form (after the kind word).
DWORD arraySavedSize(PLCONTEXT* ctx, VALUE array);
BOOL arraySave(PLCONTEXT* ctx, VALUE array, const VALUESTREAM* stream);
BOOL arrayLoad(PLCONTEXT* ctx, const VALUESTREAM* stream, WORD kind, VALUE* out, DWORD* used);

}  // namespace ql::value
