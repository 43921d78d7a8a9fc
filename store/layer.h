// Viewing pages and backgrounds: the library-wide layer tables, the view
// routines of a client, navigation between pages, page and background
// reference values, and the book-wide layer operations of saving and closing.
//
// Every page and background that a client views or a reference value names
// has a layer record (CDBLAYER) in one of two tables, pages and backgrounds.
// A record is a zeroed block of the library's local heap; its handle is the
// low word of the page (0x6C05) or background (0x6C04) reference value. The
// fields live in the store's own table beside the block. A record holds one
// book reference for as long as it exists, and a page record holds uses of
// its background's record: one for each of its own uses.
#pragma once

#include <vector>

#include "store/client.h"
#include "store/dispatch.h"
#include "store/objfile.h"

constexpr WORD CDBPAGEREF_TAG = 0x6C05, CDBBKGNDREF_TAG = 0x6C04;

// Navigation kinds of CDBVIEWPAGE and CDBCREATEPAGEREF; any other kind is a
// find kind of the book object (by position 0, by idnumber 1, by name 2, ...).
enum : WORD {
  CDBNAV_FIRST = 3, CDBNAV_NEXT = 4, CDBNAV_PREV = 5, CDBNAV_LAST = 6,
  CDBNAV_SKIPFROMNEXT = 15, CDBNAV_SKIPFROMPREV = 16, CDBNAV_SKIPNEXT = 17, CDBNAV_SKIPPREV = 18,
};
// Modes of CDBLOOKUPLAYER.
enum : WORD {
  CDBLOOK_INDEX = 0, CDBLOOK_KEY = 1, CDBLOOK_RESET = 11, CDBLOOK_ID = 321, CDBLOOK_IDSTALE = 322,
};

struct CDBLAYER {
  WORD hBookEntry = 0;
  OBJID idObject = 0;
  BYTE* lpObject = nullptr;  // the locked page or background; null while not loaded
  bool fReset = false;       // the page was deleted: the record is found no more
  DWORD dwKey = 0;           // backgrounds: their idnumber
  WORD iPage = 0xFFFF;       // pages: index in the page order
  WORD hBkgndLayer = 0;      // pages: the background's record
  WORD nUses = 0;
  WORD fStale = 0;
  OBJID idSaved = 0, idSavedPrev = 0, idLast = 0;
  bool isPage() const { return hBkgndLayer != 0; }
};

extern "C" {

// The value of a navigation or find kind is pointer-wide: a page number, an
// idnumber, a layer handle, or the address of a name or a find record.
BOOL CDBVIEWPAGE(CDBSTATUS* st, CDBHANDLE client, WORD kind, OBJARG value);
BOOL CDBVIEWPAGEVALUE(CDBSTATUS* st, CDBHANDLE client, DWORD pageRef, WORD refresh);
BOOL CDBVIEWBKGND(CDBSTATUS* st, CDBHANDLE client);
BOOL CDBVIEWNONE(CDBSTATUS* st, CDBHANDLE client);
DWORD CDBCREATEPAGEREF(CDBSTATUS* st, DWORD bookRef, WORD kind, OBJARG value);
DWORD CDBCREATEBKGNDREF(CDBSTATUS* st, DWORD pageRef);

// Operations of the store.
DWORD CDBMAKELAYERREF(WORD layer);
void CDBADDREFLAYER(WORD layer);
void CDBRELEASELAYER(WORD layer);
WORD CDBCHECKLAYER(CDBSTATUS* st, WORD layer);
BOOL CDBLOADLAYER(CDBSTATUS* st, WORD layer, WORD flag);
WORD CDBFINDLAYER(CDBSTATUS* st, WORD entry, WORD kind, OBJARG value, WORD load);
void CDBPURGELAYERS(void);
int CDBLOOKUPLAYER(BOOL pages, WORD entry, WORD mode, DWORD key, WORD flag, WORD* found);
WORD CDBFINDBKGNDLAYER(CDBSTATUS* st, WORD entry, WORD noIndex, OBJID bkgnd, WORD load);
WORD CDBNEWLAYER(CDBSTATUS* st, BOOL pages, WORD entry, OBJID id, WORD bind);
void CDBFREELAYER(WORD layer);
// The loaded record of a page (pages true) or background by object id in the
// book of `file`, without moving it in its table; 0 when none.
WORD CDBFINDLOADEDLAYER(BOOL pages, OBJID id, HOBJFILE file);
WORD CDBNEWSELLIST(CDBSTATUS* st);

// Book-wide operations.
void CDBUNLOADBOOKLAYERS(WORD entry);
void CDBSNAPSHOTLAYERS(WORD entry);
void CDBRESTORELAYERIDS(WORD entry);
void CDBDROPNEWLAYERS(WORD entry, DWORD pageMark, DWORD bkgndMark);
void CDBRELEASEBOOKLAYERS(WORD entry);
// Page index upkeep after the page order of the book in `file` changed.
void CDBPAGESINSERTED(HOBJFILE file, WORD index, WORD count);
void CDBPAGEDELETED(HOBJFILE file, WORD index);
void CDBPAGESSORTED(HOBJFILE file, WORD count, const WORD* oldPositions, const WORD* newOrder);
// Counters of the tables, 1 to 10 (CDBMETRICS 13 to 22).
DWORD CDBLAYERMETRICS(WORD index);

}  // extern "C"

namespace ql::store {

// The record behind a handle; null when it names none.
CDBLAYER* layerOf(WORD layer);
const std::vector<WORD>& pageLayers();
const std::vector<WORD>& bkgndLayers();
// The layer records (page records first, then background ones) that show
// `object` (their lpObject).
std::vector<WORD> layersShowing(const void* object);
// The selection list of a client state's view: capacity, count, offsets.
WORD selectionListOf(WORD clientState);
// Gives a client state a new selection list (0: none), freeing the old one.
void setSelectionList(WORD clientState, WORD list);

// What viewing needs of the drawing side: views, focus, selection, undo,
// GDI resources and the references that name objects of a layer. Each
// member left null is skipped and counts as success; `attachView` answers
// 1, or 2 when the page size changed.
struct LayerServices {
  WORD (*attachView)(CDBSTATUS* st, WORD instance, WORD entry, OBJID page, OBJID bkgnd);
  void (*detachView)(WORD instance);
  void (*resizeClient)(WORD instance);
  void (*refreshView)(WORD instance);
  void (*focusClear)(WORD instance);
  void (*selClear)(WORD clientState);
  BYTE (*undoClear)(WORD clientState);  // a status; non-zero is fatal
  BOOL (*bindGdi)(CDBSTATUS* st, BYTE* object, WORD layer, WORD flags);
  void (*releaseGdi)(WORD layer, BYTE* object);
  // The references to objects of a layer: marked stale when the layer's
  // page is deleted, and their cached handles dropped from an identifier on.
  void (*staleRefsOfLayer)(WORD layer);
  void (*dropRefsFromId)(WORD layer, OBJID id);
  void (*dropResourceRefs)(WORD entry);
};
LayerServices setLayerServices(const LayerServices& services);
const LayerServices& layerServices();

// Frees every layer record, for tests.
void resetLayersForTesting();

}  // namespace ql::store
