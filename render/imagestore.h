// The image store: finished pictures of pages and backgrounds kept in the
// book, so that showing the layer again copies its picture into the
// off-screen images instead of drawing every object.
//
// A layer's pictures are listed in its user property ":IMAGELIST" (u16 kind
// 3, u32 layer key, u16 count, then 53-byte entries, one per display: u16
// huge data item of the compressed pixels, u32 its size, u16 width, u16
// height, u16 words per row, u32 compressed size, u32 raw size, u32 size of
// the pixel bits, u32 palette offset (0: none), u8 bits per pixel, u8
// planes, u16 pixels per inch across and down, 9 bytes of driver name, the
// date and time of storing). The pixels are the image bitmap's bits as
// GetBitmapBits gives them, followed, when the layer draws with a palette,
// by the palette block (u16 0x300, u16 count, count entries of red, green,
// blue and flags; the palette offset is then the bits' size), compressed
// (render/imagepack.h).
//
// Invariants: a picture is used only for the display it was taken on (bits,
// planes and both pixels-per-inch equal), at the size of the images, while
// the layer key (the background's stamp) is the one stored and the layer's
// out-of-date bit (0x20 of its flag byte) is clear. Lists and pictures come
// from books: anything that does not fit its record or its item is not used
// and the layer is drawn afresh.
#pragma once

#include "platform/types.h"
#include "render/display.h"
#include "store/objfile.h"
#include "store/stream.h"

constexpr WORD IMLIST_KIND = 3;
constexpr WORD IMLIST_HEAD = 8, IMLIST_ENTRY = 53;
constexpr BYTE IMSTORE_OUTOFDATE = 0x20;  // in the layer's flag byte
constexpr char IMLIST_NAME[] = ":IMAGELIST";

// Called while a picture is compressed with the caller's record, the raw
// bytes in all and those covered so far; FALSE stops the store (status 78).
typedef BOOL (*IMSTOREPROGRESSPROC)(void* record, DWORD total, DWORD done);

// What IMSTORECHECK answers.
enum : WORD { IMCHECK_STALE = 0, IMCHECK_NONE = 1, IMCHECK_READY = 2 };

extern "C" {
// Stores the current picture of the client's page (background 0) or
// background (1), or with `store` 0 discards that layer's pictures: 1 when
// a picture was stored. Status 19 when the client shows no page, 13 without
// memory, 78 when the progress procedure stopped it.
WORD CDBIMAGESTORE(CDBSTATUS* st, WORD client, WORD background, WORD store, IMSTOREPROGRESSPROC progress,
                   void* record);
WORD IMSTORECHECK(const void* layer, WORD width, WORD height, DWORD key);
// Where the layer's picture for the current display at this size is: the
// cache slot (from 1) in the low word with IMLOOKUP_CACHED in the high word,
// else its list entry (from 1) with IMLOOKUP_LISTED; 0 when there is none
// (pictures of another size are kept for the size they were stored at).
// IMSTORELOAD brings what the lookup found to the front of the cache (read
// from its data item when it is not there); IMSTOREMAKEBITMAP makes a new
// bitmap of it and, in *palette, a new palette of its palette block (both
// the caller's; 0 when it has none), 0 when the data is gone or damaged or
// the block does not agree with the entry.
enum : WORD { IMLOOKUP_LISTED = 0, IMLOOKUP_CACHED = 1 };
DWORD IMSTORELOOKUP(WORD width, WORD height, const void* layer);
// Reads the pictures of a list record (`bytes` long) that a transfer stream
// carries after it, one block of packed data each, into new data items of
// the layer's book, and writes the list with their numbers: TRUE when done
// (a list of another kind is passed over); FALSE with status 60 (short),
// 116 (a size that does not fit) or 13, the items made freed again.
BOOL IMSTORELOADLIST(CDBSTATUS* st, const BYTE* list, DWORD bytes, STREAMREADER* r, void* layer);
BOOL IMSTORELOAD(const void* layer, DWORD found);
HBITMAP IMSTOREMAKEBITMAP(const void* layer, DWORD found, HPALETTE* palette);
// Drops the layer's pictures (their data items too unless `keepData`) and
// its list; marks the layer changed.
BOOL IMSTOREDISCARD(void* layer, WORD keepData);
// The number of stored pictures, and in *out a block of 36-byte
// descriptions (the current display's first): pixels per inch across and
// down, planes, bits, width, height (u16), raw and compressed size (u32),
// day, month (u8), year (u16), hour, minute, second (u8), driver name (9).
WORD IMSTOREGETINFO(CDBSTATUS* st, const void* layer, HGLOBAL* out);
}

namespace ql::render {
// The layer key of a layer: the 32-bit stamp of its background record.
DWORD imageStoreKey(const void* background);
// Whether the layer's stored picture of this display is ready for its page
// size in pixels (the background's size) and its background's key; a page
// takes its loaded background's (none loaded: not ready).
bool storedImageFits(const void* layer);
// Fills the image slot with the layer's stored picture: true when the
// picture was there for this display and size and is now in the slot.
bool slotFromStore(void* layer, DWORD key, IMIMAGESLOT& slot);
// On a page change: the images take the stored pictures of the view's
// background and page where they serve; *background and *page say whether
// that level's image now shows what the view shows. True when a picture was
// taken.
bool imagesFromStores(IMCLIENTREC& c, IMDISPLAYREC& d, IMVIEW& v, bool* background, bool* page);
// Pictures taken from stores since the start (for tests and tools).
DWORD picturesFromStore();
// Forgets the loaded pictures and the display key (tests).
void resetImageStoreForTesting();
}  // namespace ql::render
