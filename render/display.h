// The display model: views shared by the clients that show one page of one
// book, each with a draw list in four levels; displays with their
// off-screen images; and the damage that each level keeps until the next
// redraw.
//
// Levels: level = layer + 2 × direct bit, layer 0 the background and 1 the
// page. Levels 0 and 1 are composed in the display's images (their damage
// lives with the display, shared by its clients); levels 2 and 3 are drawn
// straight onto each client's window (their damage lives with the client).
// The damage regions themselves are the store's (IMDISPLAY::levels for
// levels 0-1, CDBINSTANCE::damage for 2-3: clip, damage, update); the flags
// beside them, the views and the images are kept here.
#pragma once

#include <utility>
#include <vector>

#include "platform/gdi.h"
#include "platform/types.h"
#include "render/dcstate.h"
#include "store/client.h"

constexpr WORD IM_MAX_VIEWS = 32;
constexpr int IM_LEVELS = 4;

// Memory models and image states.
enum : BYTE { IMMODEL_TWO = 2, IMMODEL_NONE = 3 };
enum : BYTE { IMSTATE_NOTMADE = 0, IMSTATE_ONE = 1, IMSTATE_TWO = 2, IMSTATE_NONE = 3 };
// Bits of the instance's flag byte used by the display.
enum : BYTE { IMDISP_ON = 0x01, IMDISP_FROZEN = 0x02 };

struct IMVIEW {
  WORD cRef = 0;
  WORD book = 0;
  OBJID idPage = 0;  // equals idBackground for a view of a background alone
  OBJID idBackground = 0;
  SHORT cxPage = 0, cyPage = 0;      // page units
  SHORT cxPixels = 0, cyPixels = 0;  // pixels
  BYTE bRecordFields = 0;
  WORD fBackgroundFromStore = 0, fPageFromStore = 0;
  std::vector<WORD> drawList;  // object offsets in their layer's segment
  DWORD cbDrawList = 0;        // bytes set aside for the list
  WORD fDrawListStale = 1;
  SHORT iLevelStart[IM_LEVELS] = {-1, -1, -1, -1};
  bool backgroundAlone() const { return idPage == idBackground; }
  // The entries [first, last) of a level; empty when the level is.
  std::pair<size_t, size_t> levelRange(int level) const;
};

// The flags of one level beside its three regions.
struct IMLEVELFLAGS {
  WORD fClipSet = 0, fUpdateOnly = 0, fAll = 0;
};

struct IMIMAGESLOT {
  DCSTATE* dc = nullptr;
  HBITMAP bitmap = 0, previous = 0;
  SHORT cx = 0, cy = 0;          // pixels
  SHORT cxPage = 0, cyPage = 0;  // page units
};

// The drawing side of a store display record (IMDISPLAY).
struct IMDISPLAYREC {
  BYTE iBackgroundSlot = 255;
  WORD wBuilt = 0, wStored = 0;
  WORD fFillOnLevel0 = 0, fFillOnLevel1 = 0;
  WORD fOwnSize = 0;
  WORD fSlot0Changed = 0, fSlot1Changed = 0;
  BYTE bMemoryModel = 0;
  BYTE bImageState = IMSTATE_NOTMADE;
  BYTE bPrevImageState = IMSTATE_NOTMADE;
  WORD imageBook = 0;
  OBJID imagePage = 0, imageBackground = 0;
  IMLEVELFLAGS flags[2];  // levels 0 and 1
  IMIMAGESLOT slot[2];
  HRGN stamp = 0;  // a region of the store's display record: tells a reused handle
};

// The drawing side of a client instance.
struct IMCLIENTREC {
  IMVIEW* view = nullptr;
  DCSTATE* windowDc = nullptr;
  IMLEVELFLAGS flags[2];  // levels 2 and 3
  RECT pending{};         // page units, added to level 0 at the next redraw
  WORD fWholeRepaint = 0;
  WORD fBackgroundView = 0;
  WORD fFollower = 0;
  WORD shownBook = 0;
  OBJID shownPage = 0, shownBackground = 0;
  RECT failed{};
  std::vector<WORD> keptList;  // a draw-list block handed over between views
  DWORD cbKept = 0;
  WORD fNoStore = 0;    // pictures of the image stores are not used
  BYTE bShownExtra = 0;  // the byte kept after the shown-page record
  HRGN stamp = 0;  // a region of the store's instance record: tells a reused handle
};

// What a draw-list source tells of one object of a layer, in the order of
// the layer's object table. A group (type 11) lists its members.
struct IMDRAWOBJECT {
  WORD offset = 0;
  WORD type = 0;
  BYTE flags = 0;        // the flag byte of the graphic head
  bool text = false;     // a text object ...
  BYTE textBits = 0;     // ... and its byte 50 (bit 2: drawn directly)
  std::vector<IMDRAWOBJECT> members;
};

// The draw request that notification 44 points at.
struct IMDRAWREQUEST;
typedef BOOL (*IMDRAWPROC)(CDBSTATUS* st, IMDRAWREQUEST* request);
struct IMDRAWREQUEST {
  HDC hdc;
  RECT rcArea;  // client pixels
  IMDRAWPROC lpfnDraw;
  WORD hClient;
  WORD fDirectLevels;
  const void* lpCopy = nullptr;  // a request naming IMBITBLT: its copy record
};

extern "C" {
// Binding.
WORD IMATTACHVIEW(CDBSTATUS* st, WORD client, WORD book, OBJID page, OBJID background);
void IMDETACHVIEW(WORD client);
IMVIEW* IMVIEWFIND(CDBSTATUS* st, WORD client, WORD book, OBJID page, OBJID background);
void IMVIEWRELEASE(WORD client, IMVIEW* view);
BOOL IMBUILDDRAWLIST(CDBSTATUS* st, IMVIEW* view);
void IMINVALIDATEDRAWLISTS(void);
void IMMARKLAYERSTALE(WORD client, WORD pageLayer);
void IMFORGETSHOWNPAGE(WORD book, OBJID page);
void IMPAGETOPIXELPOINTS(POINT* out, const POINT* in, int count);
// The display state word of a client: 0x02 display on, 0x04 frozen, 0x08
// no stored pictures, 0x20 the state bit. Flags: negative only reads; high
// byte 0x40 answers the shown page's layer word; low byte 0x10 keeps `value`
// after the shown-page record; high byte 0x02 damages the background level
// first; high byte 0x20 sets, 0x10 clears, else the low byte replaces.
WORD CDBDISPLAYSTATE(CDBSTATUS* st, WORD client, WORD flags, WORD value);
// Images.
BOOL IMCREATELEVELIMAGES(CDBSTATUS* st, WORD client, WORD mode);
BYTE CDBSETIMAGEMEMORYMODEL(WORD client, BYTE model);
BOOL IMREFRESHVIEW(CDBSTATUS* st, WORD client);
void IMRESIZECLIENT(WORD client);

// Damage of one level (0-3) as the client sees it.
void IMCLEARDAMAGE(WORD client, int level);
void IMDAMAGERECT(WORD client, int level, const RECT* pageRect);
void IMDAMAGERECTBOUNDS(WORD client, int level, const RECT* pixels);
void IMDAMAGEREGION(WORD client, int level, HRGN region);
void IMDAMAGEUPDATE(WORD client, int level, const RECT* pixels);
void IMCOPYDAMAGE(WORD client, int level, WORD other, int otherLevel);
void IMMOVEDAMAGE(WORD client, int from, int to, const RECT* pageRect);
BOOL IMLEVELHASDAMAGE(WORD client, int level);
void IMDAMAGEALL(WORD client, int level);
void IMDAMAGELAYERVIEWS(WORD client, int level, const RECT* pageRect, BOOL update);
BOOL IMRECTINDAMAGE(WORD client, int level, RECT* out, const RECT* pageRect);
BOOL IMRECTINUPDATE(WORD client, int level, RECT* out, const RECT* pageRect);
void IMDAMAGEBOUNDS(WORD client, RECT* out);
void CDBUNIONDAMAGE(WORD client);
// Object damage: layer 0 background, 1 page, -2 from the object; bit the
// direct bit, -1 from the object.
void IMDAMAGEOBJECT(WORD client, int layer, int bit, void* object);
void IMDAMAGEOBJECTEX(WORD client, int layer, int bit, WORD flags, void* object);
void IMDAMAGEOBJECTRECT(WORD client, int layer, int bit, WORD flags, void* object, const RECT* pageRect);
// Layer -1: the client's own (the page, or the background of a background view).
void IMLAYERCHANGED(WORD client, int layer, WORD flag, WORD flags);
// Clipping a DC to a level's damage (rectangles in client pixels).
int IMSETLEVELCLIP(WORD client, int level, HDC hdc, const RECT* pixels, BOOL whole);
void IMCLIPTORECT(WORD client, int level, HDC hdc, DCSTATE* state, const RECT* pixels, BOOL whole);
void IMRESTORECLIP(WORD client, int level, HDC hdc, DCSTATE* state);
// Synchronisation.
WORD CDBSYNCSCREENS(CDBSTATUS* st, WORD client);
void IMSYNCALLVIEWS(CDBSTATUS* st, WORD client);
void IMREDRAWDAMAGE(WORD client, HDC hdc);
void IMDRAW(void);

// Sets the page size of every view of the book that shows the background
// (0: each view asks its own background) and lays out their clients again;
// TRUE when the status is 0. A failure puts the old sizes back.
BOOL IMSETVIEWSIZE(CDBSTATUS* st, WORD book, OBJID background, SHORT cx, SHORT cy);
// The first client whose view shows the object's layer, or 0; the one found
// last is tried first.
WORD IMCLIENTOFOBJECT(void* object);
WORD IMCLIENTOFBACKGROUND(WORD book, OBJID background);
// Damages the object in the client that shows it and marks its layer for
// the text objects' damage check.
void IMINVALIDATEOBJECT(void* object);

// Puts the binding routines into the store's layer services (the other
// members stay as they are).
void IMINSTALLDISPLAY(void);
}

namespace ql::render {

// What the display needs of its neighbours; a null member answers as noted.
struct DisplayServices {
  // The page size in page units (property 0x4027 of the background); null
  // or FALSE: the view cannot be made (status set by the member, else 66).
  BOOL (*pageSize)(CDBSTATUS* st, WORD book, OBJID background, SHORT* cx, SHORT* cy);
  // The objects of a page (page TRUE) or background in table order; null:
  // an empty layer.
  BOOL (*layerObjects)(CDBSTATUS* st, WORD book, OBJID layer, BOOL page, std::vector<IMDRAWOBJECT>* out);
  // The record-field state of the book (0x80 or 0x81; 0 = not computed).
  BYTE (*recordFieldState)(WORD book);
  // A bitmap for an image; null: one compatible with the screen (colour)
  // or monochrome.
  HBITMAP (*makeBitmap)(int cx, int cy, bool colour);
  // The procedure that draws the levels (put into draw requests).
  IMDRAWPROC drawLevels;
  // The layer (0 background, 1 page) that holds an object; -1 unknown.
  int (*layerOfObject)(void* object);
  // The text objects of both layers are told of a display-state change
  // (mode 2: display on or off, 1: no stored pictures).
  void (*layerStateChanged)(WORD client, WORD mode);
  // Sets bits of the flag byte of the client's background (0) or page (1).
  void (*markLayer)(WORD client, int layer, BYTE bits);
  // The procedure that draws the levels into a printer (draw requests made
  // while printing).
  IMDRAWPROC printDrawLevels;
};
DisplayServices setDisplayServices(const DisplayServices& services);
// Fills the members that the level drawing answers (drawing, printing and
// the layer marks) where they are null.
void installDrawing(DisplayServices& services);
// The sources that read loaded books: the page size asked of the
// background and else of the book (property 0x4027), and the objects of a
// loaded layer's object list with the members of its groups.
BOOL bookPageSize(CDBSTATUS* st, WORD book, OBJID background, SHORT* cx, SHORT* cy);
BOOL bookLayerObjects(CDBSTATUS* st, WORD book, OBJID layer, BOOL page, std::vector<IMDRAWOBJECT>* out);
// The locked object of a view's background (layer 0) or page (1); null
// when it is not loaded.
void* viewLayerObject(const IMVIEW& view, int layer);
// 0 when `layer` is the view's background, 1 its page, else -1.
int layerInView(const IMVIEW& view, const void* layer);
// The layer (0 background, 1 page) an object belongs to: its owner chain
// ends at a background or a page; -1 when it does not.
int layerOfObject(void* object);
// The page or background that owns an object (through its groups), or null.
void* owningLayer(void* object, int* layer);
// Puts the display's answers into the layer object list's services where
// they are null.
void installLayerListHooks();
// The objects of a layer's object list (the locked page or background).
BOOL layerObjectsOf(CDBSTATUS* st, void* layer, std::vector<IMDRAWOBJECT>* out);
const DisplayServices& displayServices();

IMCLIENTREC* clientRec(WORD client);
IMDISPLAYREC* displayRec(WORD client);
const std::vector<IMVIEW*>& viewTable();
// The store's regions of a level (clip 0, damage 1, update 2); fatal for a
// level outside 0-3; null when the client has none.
IMLEVELDAMAGE* levelRegions(WORD client, int level);
IMLEVELFLAGS* levelFlags(WORD client, int level);
// Selects a client-pixel region into a DC as its clip, moved by the DC's
// logical origin (its bounding box when the region cannot be copied).
void selectOffsetClip(HDC hdc, HRGN region);

// Frees every view, image and client record, for tests.
void resetDisplayForTesting();

}  // namespace ql::render
