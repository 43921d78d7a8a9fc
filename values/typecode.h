// Type codes, checks and conversions.
//
// A type code says what a built-in command, a property or an external
// routine accepts: 0-32 a value kind, 33-94 a constraint (a short list of
// acceptable kinds and keyword sets plus a check), 128-192 a keyword set.
// VALUEAS hands a value on as a VALUE of the code, VALUEASC as the native
// form that a library routine receives (see "Native forms" in
// docs/values.md).
#pragma once

#include "values/value.h"

extern "C" {

// The constraint lists of codes 33-94: 62 records of 8 words each, ended by
// a 0 word inside the record unless all eight are used. A word below 0x7C00
// is a kind; 0x7C00 + n is keyword set n.
extern const WORD VALUECONSTRAINTS[62 * 8];

BOOL VALUEAS(PLCONTEXT* ctx, WORD wType, VALUE* out, VALUE v);
// `out` must hold VALUENATIVESIZE(wType) bytes (at most VALUE_NATIVE_MAX).
BOOL VALUEASC(PLCONTEXT* ctx, WORD wType, void* out, VALUE v);
BOOL VALUECONVERT(PLCONTEXT* ctx, WORD wType, VALUE* out, VALUE v);
BOOL VALUECONVERTTOC(PLCONTEXT* ctx, WORD wType, void* out, VALUE v);
// Checks a value that already has an acceptable kind; fValueForm non-zero
// writes a VALUE into out, 0 the native form.
BOOL VALUECHECK(PLCONTEXT* ctx, WORD wType, void* out, VALUE v, BOOL fValueForm);
// Bytes of the native form of a type code (0 for codes that are none).
UINT VALUENATIVESIZE(WORD wType);

}  // extern "C"

constexpr UINT VALUE_NATIVE_MAX = 16;

namespace ql::value {

// The facts about an object value that the object checks need; given by the
// object store (installObjectFacts). Without it every object check fails.
struct ObjectFacts {
  WORD type = 0;                 // the store's object type: 1 book, 4 background, 5 page, 9 button,
                                 // 10 field, 11 group, 22 record field, 23 and 24 hotword, 38 viewer
  bool textFlag = false;         // the type's class has the text flag
  bool editableTextFlag = false; // ... and the editable-text flag
  bool onCurrentPage = false;    // the object is the current page or lies on it
  bool onCurrentBackground = false;  // the object is the current background or lies on it
};
struct ObjectServices {
  // Facts of a value of kind 20, 21 or 22; false when it names no object.
  bool (*facts)(PLCONTEXT* ctx, VALUE v, ObjectFacts* out) = nullptr;
  // The object's reference with one more use, owned by the receiver.
  bool (*reference)(PLCONTEXT* ctx, VALUE v, DWORD* out) = nullptr;
};
ObjectServices installObjectServices(ObjectServices services);

// Object types named by the checks.
constexpr WORD OT_BOOK = 1, OT_BACKGROUND = 4, OT_PAGE = 5, OT_BUTTON = 9, OT_FIELD = 10, OT_GROUP = 11,
               OT_RECORDFIELD = 22, OT_HOTWORD = 23, OT_HOTWORD2 = 24, OT_VIEWER = 38;

// The native form of a pointer, a handle or a (segment, offset) pair: one
// 8-byte little-endian slot, holding an address, or a 16-bit global memory
// handle zero-extended.
void storeNativePointer(void* out, const void* p);
void storeNativeHandle(void* out, WORD handle);
const void* loadNativePointer(const void* in);

}  // namespace ql::value
