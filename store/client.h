// Clients of the object store: the one-time start of the store, client
// instances and their client states ("threads"), the current client, and the
// notifications sent to each instance's procedure.
//
// A client handle (CDBHANDLE) is even for an instance and odd for a thread
// (the client state's handle with bit 0 set); 0 is never valid. Both kinds
// of record are blocks of the library's local heap, so their handles are
// local handles; the fields live in the store's own tables beside them.
//
// Every exported routine selects its client first (CDBSELECTCLIENT), which
// fills the current-client context: book file, layer, book, page and
// background of that client. A routine that calls out of the store (a
// notification procedure, a class procedure of another instance, a heap
// callback) saves that context first and restores it afterwards, because
// the procedure may re-enter the store for another client.
#pragma once

#include <array>

#include "platform/gdi.h"
#include "platform/types.h"
#include "store/objfile.h"

typedef WORD CDBHANDLE;

constexpr WORD CDB_MAX_INSTANCES = 32;
constexpr WORD CDB_MAX_CLIENTS = 256;

// What every notification procedure receives last: the notification's
// 32-bit argument and the window of the notified instance.
struct CDBNOTIFYPARAM {
  DWORD dwArg;
  HWND hwnd;
};

// A notification procedure: code, first word, second word, parameters.
// Addresses that a notification carries in its two words travel as a
// pointer token (PlatformLParamFromPtr): first word the high half, second
// word the low half; an address in the 32-bit argument is a token as well.
typedef DWORD (*CDBNOTIFYPROC)(WORD code, WORD w1, WORD w2, CDBNOTIFYPARAM* param);

// The view states, edit state and book states of a client state's wState.
enum : WORD {
  CDBVIEW_MASK = 0x000F, CDBVIEW_NONE = 0, CDBVIEW_BKGND = 1, CDBVIEW_PAGE = 2,
  CDBEDIT_MASK = 0x00F0, CDBEDIT_BOOK = 0x0010,
  CDBBOOK_MASK = 0x0F00, CDBBOOK_NONE = 0x0100, CDBBOOK_NEW = 0x0200, CDBBOOK_OPEN = 0x0300,
};

// The damage regions of one drawing level, and the display record that one
// instance owns or several share.
struct IMLEVELDAMAGE {
  HRGN hrgn[3] = {0, 0, 0};
};
struct IMDISPLAY {
  IMLEVELDAMAGE levels[2];
  BYTE bImageModel = 0;
};

// fbDisplay bits.
enum : BYTE {
  CDBDISP_OPTION = 0x01,       // copied by CDBCLONEINSTANCE
  CDBDISP_NOUPDATE = 0x02,     // no UpdateWindow before a focus change
  CDBDISP_STATE = 0x04,
  CDBDISP_OWNDISPLAY = 0x08,   // the instance owns its display record
};

struct CDBINSTANCE {
  CDBNOTIFYPROC lpfnNotify = nullptr;
  WORD hClientState = 0;
  WORD nThreads = 0;
  BYTE fbDisplay = 0;
  WORD fNoObjectNotify = 0;
  HWND hwnd = 0;
  DWORD vViewer = 0x04000000;
  IMLEVELDAMAGE damage[2];
  WORD hDisplay = 0;
};

struct CDBCLIENTSTATE {
  WORD wState = 0;
  WORD hInstance = 0;
  WORD hBookEntry = 0;
  WORD hPageLayer = 0;
  WORD hBkgndLayer = 0;
  WORD hCompanion = 0;
};

struct CDBCONTEXT {
  WORD fIsInstance = 0;
  WORD fViewBkgnd = 0;
  HOBJFILE hBookFile = 0;
  WORD hInstance = 0;
  WORD hFocusInstance = 0;
  WORD hClientState = 0;
  WORD hUndoClient = 0;
  WORD hLayer = 0;
  void* lpBook = nullptr;
  void* lpBkgnd = nullptr;
  void* lpPage = nullptr;
  WORD fDrawChild = 0;
};

extern "C" {

void CDBINIT(CDBSTATUS* st);
DWORD CDBMETRICS(WORD index);
CDBHANDLE CDBCREATEINSTANCE(CDBSTATUS* st, CDBNOTIFYPROC notify, WORD fOwnDisplay, BYTE imageModel);
CDBHANDLE CDBCLONEINSTANCE(CDBSTATUS* st, CDBHANDLE source, CDBNOTIFYPROC notify);
CDBHANDLE CDBCREATETHREAD(CDBSTATUS* st, CDBHANDLE instance);
CDBHANDLE CDBTHREADFROMINSTANCE(CDBSTATUS* st, CDBHANDLE instance);
BOOL CDBDESTROYINSTANCE(CDBSTATUS* st, CDBHANDLE instance);
BOOL CDBDESTROYTHREAD(CDBSTATUS* st, CDBHANDLE thread);
WORD CDBCLIENTSTATUS(CDBSTATUS* st, CDBHANDLE client);
BOOL CDBEXCLUSIVELOCK(CDBSTATUS* st, CDBHANDLE client, WORD flag);
BOOL CDBREGISTERINSTWINDOW(CDBSTATUS* st, CDBHANDLE client, HWND hwnd, DWORD viewer);

// Operations of the store's other routines.
// Mode 1 accepts an instance or a thread, 2 a thread only, 3 an instance only.
BOOL CDBSELECTCLIENT(CDBSTATUS* st, CDBHANDLE handle, WORD mode);
void CDBSAVECONTEXT(CDBCONTEXT* saved);
void CDBRESTORECONTEXT(const CDBCONTEXT* saved);
void CDBCLEARCONTEXT(void);
BOOL CDBISINSTANCE(WORD handle);
BOOL CDBISLAYERSHOWN(WORD layer);

DWORD CDBDONOTIFY(WORD instance, WORD code, WORD w1, WORD w2, DWORD arg);
DWORD CDBNOTIFYINSTANCE(WORD instance, WORD code, WORD w1, WORD w2, DWORD arg);
void CDBNOTIFYBOOK(WORD clientState, WORD code, WORD w1, WORD w2, DWORD arg);
void CDBNOTIFYCURBOOK(WORD code, WORD w1, WORD w2, DWORD arg);
void CDBNOTIFYVIEWERS(OBJID id, WORD code, WORD w1, WORD w2, DWORD arg);
DWORD CDBCALLNOTIFYPROC(WORD clientState, WORD code, WORD w1, WORD w2, DWORD arg);
// The instance that shows the book entry's layer of an object (by pointer:
// its page, or its background where the current client views a background or
// the same page; by id: its page or background); the one of window `hwnd`
// when several do, else the last in table order; 0 for none.
WORD CDBFINDINSTANCEOFLAYER(HWND hwnd, WORD book, const void* object);
WORD CDBFINDINSTANCEOFLAYERID(HWND hwnd, WORD book, OBJID id);

}  // extern "C"

namespace ql::store {

// The current-client context.
CDBCONTEXT& context();

// The records behind the handles; null for a handle not in its table.
CDBINSTANCE* instanceOf(WORD h);
CDBCLIENTSTATE* clientStateOf(WORD h);
IMDISPLAY* displayOf(WORD h);
// The tables in order.
const std::array<WORD, CDB_MAX_INSTANCES>& instanceTable(WORD* count);
const std::array<WORD, CDB_MAX_CLIENTS>& clientTable(WORD* count);

// What the store keeps from its start.
struct StartState {
  bool initialised = false;
  WORD colourDepth = 0;  // bits per pixel times planes
  bool colourDisplay = false;
  WORD ppiX = 0, ppiY = 0;
  WORD paletteFlag = 0;  // RASTERCAPS & RC_PALETTE
  WORD numColours = 0, sizePalette = 0;
  HBITMAP hbmCompat = 0;  // 8 by 8, colour displays only
  std::array<UINT, 6> clipFormats{};  // object, page and background, page, text, rich text, window
  SHORT cxPixel = 0, cyPixel = 0, cx2Pixels = 0, cy2Pixels = 0, cx3Pixels = 0, cy3Pixels = 0;
  SHORT cxVScroll = 0, cyVScrollArrow = 0, cyVThumb = 0;
  std::array<HGDIOBJ, 8> stock{};
  bool sysColours = false;
  COLORREF crShadowGrey = 0, crTextGrey = 0;
  HPEN hpenGrey = 0;
  std::array<BYTE, 9> startStamp{};
};
const StartState& startState();

// Services of the store's neighbours that clients reach: book entries,
// layers, reference values, OLE support and shared drawing objects. A
// member left null is skipped: it succeeds and gives nothing. The five
// book-entry members are the exception: left null, the book list itself
// (store/booklist.h) answers them; tests put stand-ins there.
struct ClientServices {
  BOOL (*openBookEntry)(CDBSTATUS* st, WORD entry);  // opens its object file when it is not
  HOBJFILE (*bookEntryFile)(WORD entry);
  void* (*bookEntryObject)(WORD entry);               // the locked book object
  bool (*addBookUse)(WORD entry);                     // false when the open count would wrap
  void (*dropBookUse)(WORD entry);
  BOOL (*loadLayer)(CDBSTATUS* st, WORD layer);
  void* (*layerObject)(WORD layer);                   // the layer's locked page or background
  void (*addRefLayer)(WORD layer);
  void (*releaseLayer)(WORD layer);
  WORD (*layerUses)(WORD layer);
  void (*selectLayerContext)(WORD layer);
  // Makes a reference value of the object and stores it in the event
  // record after its event number; 0 when none can be made.
  DWORD (*objectToRefValue)(void* object, void* eventRecord);
  void (*derefValue)(DWORD ref);
  OBJID (*refObjectId)(DWORD ref);                    // the stored object a reference names
  bool (*startOle)();
  void (*releaseSharedDrawing)();
  void (*rebindBookLayers)(WORD entry);
  void (*syncScreens)();
  DWORD (*refMetrics)(WORD index);    // counters of the reference records, 1 to 5
  DWORD (*layerMetrics)(WORD index);  // counters of the layer tables, 1 to 10
};
ClientServices setClientServices(const ClientServices& services);
// The services the store starts with: the layer tables and the reference
// values of the store itself.
ClientServices defaultClientServices();
const ClientServices& clientServices();

// The book routines record a client state's book and its book state.
void setClientBook(WORD clientState, WORD bookEntry, WORD bookState);

// Ends the store's start and frees every instance and client state, for
// tests that start the store more than once.
void resetClientsForTesting();

// The book file and the book object of a book entry, through the installed
// services or else the book list itself; 0 and null when there is none.
HOBJFILE entryFile(WORD entry);
void* entryObject(WORD entry);
}  // namespace ql::store
