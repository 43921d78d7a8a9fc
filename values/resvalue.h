// Resource values (kind 25): a script value that names one resource of a
// book, by its kind, its number as the book's list gives it and the book's
// entry. The value holds no use of the resource: a resource removed after
// the value was made is simply not found by what uses the value.
//
// Texts:
//   bitmap id 100                        in the context's current book
//   cursor id 102 of Livre "tour.qln"    in another book
//   icon "Globe"                         by name (parsing only; the text
//                                        form always gives the number)
// The first word is a resource type word of the vocabulary (kind 5:
// cursor, bitmap, icon, menubar, palette) or the kind's number; the name
// matches without regard to case. Making a value of a resource that is not
// there is 4/8293 naming what was asked ("bitmap id 7").
//
// The lookups go to the object store through the services it installs
// (ql::value::installResourceServices); until it has, no resource is found.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "values/value.h"

// The resource a value names.
struct RESOURCEVALUE {
  WORD hBook;    // the book's entry
  WORD wKind;
  WORD wNumber;  // as the book's list gives it
};

// Find modes of VALUENEWRESOURCE.
enum : WORD { RESVALUE_BYNUMBER = 0, RESVALUE_BYNAME = 1 };

extern "C" {

// A resource value of the resource of `kind` found in the book by number (key
// the number) or by name (key a text); 4/8293 when it is not there.
BOOL VALUENEWRESOURCE(PLCONTEXT* ctx, VALUE* out, WORD book, WORD kind, WORD mode, intptr_t key);
// The resource a valid kind-25 value names; false (nothing recorded) for any other value.
BOOL VALUERESOURCE(PLCONTEXT* ctx, VALUE v, RESOURCEVALUE* out);

}  // extern "C"

namespace ql::value {

constexpr WORD ERR_NORESOURCE = 8293;  // class 4, with the text of what was asked
constexpr WORD kResourceKinds = 19;    // kinds are numbers below this

// What the object store tells of a book's resources.
struct ResourceServices {
  // The number of the resource of a kind found by number or by name; 0 when
  // the book or the resource is not there.
  WORD (*find)(WORD book, WORD kind, WORD mode, WORD number, const char* name) = nullptr;
  // The resource's name (empty when it has none); false when it is not there.
  bool (*name)(WORD book, WORD kind, WORD number, std::string* out) = nullptr;
  // The books that texts of resource values name.
  // The entry of the context's current book; 0 when it has none.
  WORD (*currentBook)(PLCONTEXT* ctx) = nullptr;
  // The entry of the book a book text names (the book word and a quoted
  // path); false when the text is no book text.
  bool (*bookOfText)(PLCONTEXT* ctx, std::string_view text, WORD* entry) = nullptr;
  // Whether the entry is the context's current book.
  bool (*inContextBook)(PLCONTEXT* ctx, WORD entry) = nullptr;
  // The book text of an entry; empty when the words cannot be had.
  std::string (*bookText)(PLCONTEXT* ctx, WORD entry) = nullptr;
};
// Installs the services; answers the ones before.
ResourceServices installResourceServices(ResourceServices services);

// Whether a word is a resource type word of the vocabulary ("bitmap").
bool isResourceTypeWord(std::string_view word);
// The type word of a kind ("bitmap"), or its number when it has no word.
std::string resourceTypeWord(WORD kind);
// The text of what a resource reference asks for: "bitmap id 7", "icon Globe".
std::string resourceAskText(WORD kind, WORD mode, WORD number, const char* name);
// The name of the resource a value names as a new string value, or " id N"
// when it has none (what OBJECTNAME answers for kind 25); 3/8162 when the
// value names none.
BOOL resourceName(PLCONTEXT* ctx, VALUE* out, VALUE v);

}  // namespace ql::value
