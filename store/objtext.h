// Object values and their texts: the script values of kinds 20 (book), 21
// (page or background) and 22 (graphic object), which name a slot of a
// reference record of a heap frame holding the reference value (kinds 26 to
// 28) with one use; and the texts that name objects:
//
//   Livre "c:\books\tour.qln"            a book (the book word, a quoted path)
//   page id 3 of Livre "tour.qln"        a page by its idnumber
//   page 2                               the second page of the current book
//   background "Night"                   a background by name
//   this page, this background           the current page or background
//   Button id 7 of page "Intro"          a graphic object on a page
//   Field "Total"                        a graphic object on the current page
//
// The words come from the string manager (book 3001, id 5300, of 5301, page
// 5302, background 5303, this 5305) and the vocabulary of object types;
// they match without regard to case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/dispatch.h"
#include "values/value.h"

// Flags of the to-text routines.
enum : WORD {
  CDBTEXT_NAME = 0x0001,   // a name in double quotes when the object has one
  CDBTEXT_SHORT = 0x0002,  // no container clause
};

extern "C" {

BOOL CDBVALUENEWBOOKREF(PLCONTEXT* ctx, DWORD* out, LPCSTR path);
// layerKind 5 page, 4 background; mode a find kind of the book (0 position,
// 1 idnumber, 2 name for pages; 7 idnumber, 8 name for backgrounds).
BOOL CDBVALUENEWLAYERREF(PLCONTEXT* ctx, DWORD* out, DWORD bookRef, WORD layerKind, WORD mode, OBJARG key);
// mode CDBFIND_BYID or CDBFIND_BYNAME (store/objref.h).
BOOL CDBVALUENEWGRAPHICREF(PLCONTEXT* ctx, DWORD* out, DWORD layerRef, WORD type, WORD mode, OBJARG key);
BOOL CDBVALUEBOOKFROMSTRING(PLCONTEXT* ctx, DWORD* out, LPCSTR text, UINT length);
BOOL CDBVALUEBOOKTOSTRING(PLCONTEXT* ctx, VALUE* out, DWORD bookRef);
BOOL CDBVALUELAYERFROMSTRING(PLCONTEXT* ctx, DWORD* out, LPCSTR text, UINT length);
BOOL CDBVALUELAYERFROMSTRBOOK(PLCONTEXT* ctx, DWORD* out, LPCSTR text, UINT length, DWORD defaultBook);
BOOL CDBVALUELAYERTOSTRING(PLCONTEXT* ctx, VALUE* out, DWORD layerRef, WORD flags);
BOOL CDBVALUEGRAPHICFROMSTRING(PLCONTEXT* ctx, DWORD* out, LPCSTR text, UINT length);
BOOL CDBVALUEGRAPHICTOSTRING(PLCONTEXT* ctx, VALUE* out, DWORD graphicRef, WORD flags);

// Object values: made with one use of the reference, which the frame keeps.
BOOL VALUENEWBOOK(PLCONTEXT* ctx, VALUE* out, LPCSTR path);
BOOL VALUENEWLAYER(PLCONTEXT* ctx, VALUE* out, DWORD bookRef, WORD layerKind, WORD mode, OBJARG key);
// The null value when the key is 0 or no reference can be made.
BOOL VALUENEWGRAPHIC(PLCONTEXT* ctx, VALUE* out, DWORD layerRef, WORD type, WORD mode, OBJARG key);
BOOL VALUEFROMCDBVALUE(PLCONTEXT* ctx, VALUE* out, DWORD ref);
// The reference an object value holds (no use added); 0 when it holds none.
DWORD VALUEREFERENCE(PLCONTEXT* ctx, VALUE v);
BOOL OBJECTNAME(PLCONTEXT* ctx, VALUE* out, VALUE v);
BOOL LAYERNAMEID(PLCONTEXT* ctx, VALUE* out, DWORD layerRef);
BOOL CDBOBJECTTOVALUE(PLCONTEXT* ctx, VALUE* out, const void* object);
DWORD CDBVALUEOBJECTID(PLCONTEXT* ctx, VALUE v);

}  // extern "C"

namespace ql::store {
// Message ids of this family.
constexpr WORD ERR_NOTGRAPHIC = 8040, ERR_NOTLAYER = 8149, ERR_NOTBOOK = 8150, ERR_NONAME = 8162;
// The book of the context: the book of its current page, else of its
// current background; 0 when it has neither.
DWORD currentBook(PLCONTEXT* ctx);
// The book text of a book entry (the book word and the quoted path); empty
// when the words cannot be had.
std::string bookTextOf(PLCONTEXT* ctx, WORD entry);
// Whether a book entry is the context's current book.
bool inContextBook(PLCONTEXT* ctx, WORD entry);
// A book reference (one use) from a book text; an empty path names the
// current book. False, nothing recorded, when the text is no book text.
bool bookFromText(PLCONTEXT* ctx, std::string_view text, DWORD* out);

// The check a book reference made from a text passes before it is used (the
// script runtime installs its password check: a protected book asks for its
// password). It releases a reference it refuses. Null: every book passes.
using BookRefCheck = BOOL (*)(PLCONTEXT* ctx, DWORD ref);
BookRefCheck setBookRefCheck(BookRefCheck check);

}  // namespace ql::store
