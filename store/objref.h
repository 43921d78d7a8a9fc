// Object reference values: the 32-bit words by which scripts and the reader
// name books (kind 26), pages and backgrounds (kind 27) and graphic objects
// (kind 28), their use counting, their queries, and the three entry points
// through which property gets, sets and object messages reach an object.
//
//   0x04000000  the null reference
//   0x6801xxxx  book: the book entry's handle (store/booklist.h)
//   0x6C05xxxx  page, 0x6C04xxxx background: the layer record (store/layer.h)
//   0x70TTxxxx  graphic object of type TT: a graphic reference record (CDBREF)
//
// Viewers (type 38) are held by their book, not by a layer: their record
// names the book entry (with one use of it) and the viewer's offset in the
// book's segment.
//
// A record field lives on its background but keeps one text per page: its
// record names the page whose text it reads and changes (hLayer a page, the
// object in that page's background's segment), or the background itself,
// which shows no text.
//
// Graphic reference records are zeroed 15-byte blocks of the library's local
// heap; the handle is the low word of the value and the fields live in a
// C++ record beside the block. One table, shared by every client, keeps them
// in order of use: a lookup that finds a record moves it one place forward.
#pragma once

#include <vector>

#include "store/dispatch.h"
#include "store/objfile.h"

#include "store/hcache.h"  // CDBREF_NULL, the null reference
constexpr WORD CDBREF_GRAPHIC_TAG = 0x7000;  // high byte of a graphic reference's high word

constexpr WORD CDBREFKIND(DWORD ref) { return static_cast<WORD>(ref >> 26); }
constexpr DWORD MAKEGRAPHICREF(WORD type, WORD handle) {
  return (static_cast<DWORD>(CDBREF_GRAPHIC_TAG | (type & 0xFF)) << 16) | handle;
}

struct CDBREF {
  WORD wType = 0;
  DWORD dwId = 0;     // the object's identifier (its idnumber)
  WORD hLayer = 0;    // the layer record that holds the object (a record field: see below)
  WORD wHandle = 0;   // offset of the loaded object in its segment; bit 0 the stale bit
  WORD nUses = 0;
  WORD hBookEntry = 0;  // viewers (type 38): the book entry that holds them (hLayer is 0)
};

// How CDBCREATEGRAPHICREF names the object.
enum : WORD { CDBFIND_BYID = 0, CDBFIND_BYNAME = 1, CDBFIND_BYHANDLE = 2 };

// An object as CDBMAKEREFFROMDESC is given it.
struct CDBOBJDESC {
  DWORD bookRef;     // the book (a reference; no use is taken from it)
  WORD wType;        // 1 book, 4 background, 5 page, else a graphic type
  WORD wParentKind;  // graphics: 4 or 5, the kind of the layer that holds them
  OBJID idParent;    // graphics: the object id of that layer
  DWORD dwId;        // layers: the object id; graphics: the identifier
};

// The 16 bytes CDBQUERYVALUE fills: kind (16), layer kind (16), layer object
// id (32), object identifier (32), handle (16: a graphic's offset, a page's
// index), book entry (16).
struct CDBVALUEDESC {
  BYTE bytes[16];
};

extern "C" {

DWORD CDBREFVALUE(DWORD ref);
void CDBDEREFVALUE(DWORD ref);
// One lock count more (flag non-zero) or less on the book entry of a book
// reference; any other kind of value is an inconsistency of the caller.
void CDBLOCKVALUE(CDBSTATUS* st, DWORD bookRef, BOOL flag);
DWORD CDBCREATEGRAPHICREF(CDBSTATUS* st, WORD type, WORD owner, WORD lookup, WORD mode, OBJARG key);
// A viewer of the book entry by identifier, name or handle; one use.
DWORD CDBCREATEVIEWERREF(CDBSTATUS* st, WORD bookEntry, WORD lookup, OBJARG key);
BOOL CDBSAMEVALUEP(DWORD a, DWORD b, WORD mode);
DWORD CDBBOOKOFVALUE(CDBSTATUS* st, DWORD ref);
DWORD CDBLAYEROFVALUE(CDBSTATUS* st, DWORD ref);
DWORD CDBPARENTVALUE(CDBSTATUS* st, DWORD ref);
BOOL CDBQUERYVALUE(CDBSTATUS* st, DWORD ref, CDBVALUEDESC* desc);
WORD CDBQUERYFILEPATH(CDBSTATUS* st, DWORD bookRef, LPSTR buffer, WORD size);
DWORD CDBGETVALUE(CDBSTATUS* st, DWORD ref, WORD property, OBJARG a, OBJARG b);
DWORD CDBSETVALUE(CDBSTATUS* st, DWORD ref, WORD property, OBJARG a, OBJARG b);
DWORD CDBSENDVALUE(CDBSTATUS* st, DWORD ref, WORD message, OBJARG a, OBJARG b);

// Operations of the store.
CDBREF* CDBRESOLVEREF(CDBSTATUS* st, DWORD ref);
WORD CDBREFGRAPHICHANDLE(DWORD ref);
DWORD CDBREFOBJECTID(DWORD ref);
void CDBSELECTLAYERCONTEXT(WORD layer);
DWORD CDBMAKEREFFROMDESC(CDBSTATUS* st, const CDBOBJDESC* desc);
DWORD CDBOBJECTTOREFVALUE(CDBSTATUS* st, const void* object);
void CDBSTALEREFSOFOWNER(WORD owner);
void CDBSTALEREFSOFOBJECT(WORD owner, WORD type, DWORD id);
void CDBREVALIDATEREF(WORD owner, WORD type, DWORD id, WORD handle);
void CDBDROPREFSFROMID(WORD owner, DWORD id);
DWORD CDBREFMETRICS(WORD index);

}  // extern "C"

namespace ql::store {

// What the references need of the graphic classes and the drawing side.
// Each member left null has the default its note gives.
struct GraphicServices {
  // Finds an object of a layer (by identifier, name or handle): its type,
  // identifier and offset in the layer's segment; false with status 66 when
  // there is none. Default: by identifier or handle, a walk of the objects of
  // the layer's segment, whose identifier stands in their first 32 bits;
  // by name nothing is found.
  bool (*find)(CDBSTATUS* st, WORD layer, const BYTE* layerObject, WORD lookup, OBJARG key, WORD* type, DWORD* id,
               WORD* handle);
  // The views of every client that shows the background (and page) are
  // brought up to date after a set or a message. Default: nothing.
  void (*syncViews)(CDBSTATUS* st, DWORD bkgndRef, DWORD pageRef);
  // Non-zero when getting the property needs the object's layer context.
  // Default: none does.
  BYTE (*layerContextFlag)(WORD property);
  // Finds a viewer (type 38) of a book record by identifier, name or handle
  // (its offset in the book's segment). Default: none is found (status 66).
  bool (*findViewer)(CDBSTATUS* st, const BYTE* book, WORD lookup, OBJARG key, DWORD* id, WORD* handle);
};
GraphicServices setGraphicServices(const GraphicServices& services);

// The layer context of the object tables, as CDBSELECTLAYERCONTEXT set it.
struct LayerContext {
  OBJID idBkgnd = 0;
  OBJID idPage = 0;  // 0 when the layer is a background
  WORD hBookEntry = 0;
};
const LayerContext& layerContext();

// The lock count CDBLOCKVALUE keeps for a book entry.
WORD bookLocks(WORD entry);
// The record behind a graphic reference's handle; null when none.
CDBREF* graphicRecordOf(WORD handle);
// The layer whose segment holds the record's object: hLayer, or for a record
// field named through a page, the page's background.
WORD objectLayerOf(const CDBREF& r);
// The table in order, front first.
const std::vector<WORD>& graphicTable();
// Frees every record, for tests.
void resetReferencesForTesting();

}  // namespace ql::store
