// Pictures in field text: a bitmap resource of the book standing in the
// text on one placeholder character, as a picture run (run flag bit 3) whose
// extra word names an 18-byte picture record in the owner's segment.
//
// The picture record (a plain data object):
//   0  kind of the resource (bitmaps)          2  its number as the list gives it
//   4  book entry (run-time, refreshed)        6  the id of the resource's data object
//   10 width, 12 height (page units)           14 bound image (run-time; 0 none)
//   16 drop below the baseline (page units; 0: the picture stands on the baseline)
//
// Invariants:
// - A picture run covers exactly one character and names a record no other
//   run names; a run table that breaks this, or names a record that is not a
//   sound plain object, is refused with status 116 when the field loads.
// - Each record holds one use of its resource, given back when the record is
//   freed (the placeholder deleted, the text replaced, the field torn down).
// - The bound image word is trusted only when this process bound that very
//   record (a register of bindings): a word read from a book is never used.
// - Widths and heights are page units like the text's widths: the page's
//   scale comes in once, where page units become pixels.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "text/field.h"

namespace ql::text {

namespace pic {
constexpr WORD kKind = 0, kNumber = 2, kBook = 4, kResId = 6, kWidth = 10, kHeight = 12, kImage = 14,
               kDrop = 16, kSize = 18;
constexpr char kPlaceholder = 1;
constexpr WORD kMaxSide = 0x7FFF;  // page units
}  // namespace pic

// A resource reference as the messages and properties pass it: the kind in
// the high word, the stored number (the list's number plus 1) in the low word.
constexpr DWORD pictureRef(WORD kind, WORD stored) { return (DWORD{kind} << 16) | stored; }

// Whether the picture runs of a run table (count runs at `table`, in the
// segment holding `inSegment`, over a text of `textLength`) are sound: each
// names a bitmap picture record of its own; the handles of `notRecords`
// (the field's own blocks, the records other texts of the segment name)
// name no record of this table.
bool pictureRunsSound(const uint8_t* inSegment, const uint8_t* table, WORD count, WORD textLength,
                      const std::vector<WORD>& notRecords);
// The picture records a field's own text names, read without making it
// current (none for another object or unsound blocks).
std::vector<WORD> pictureRecordsOf(const void* field);
// The picture records of the record fields' texts a page holds (none for
// an object that is not a page).
std::vector<WORD> pagePictureRecordsOf(const void* page);
// The layer palette and the pictures of field text (text/textpal.cpp): the
// store's palette check asks whether a field holds pictures, and a layer's
// palette takes the colour tables of its fields' pictures.
void installPaletteHooks();
// When the current field's pictures changed while it was selected (its
// `fPicturesChanged`), the palette of the views of its layer is built again,
// once, as the field is released; the mark is cleared either way.
void settlePictureChange();
// The record of a run of the current field (null unless a picture run).
const uint8_t* pictureOfRun(WORD run);
// Width of a picture run's placeholder, and the ascent and descent its line
// needs (page units).
int pictureWidth(WORD run);
void pictureMetrics(WORD run, SHORT* ascent, SHORT* descent);
// The reference of a picture run, 0 when the run holds none.
DWORD pictureRefOfRun(WORD run);
// A record for a reference taken from `book` (a book entry; 0 the current
// field's book): the resource is copied into the field's book when it comes
// from another one (once per `tables`, see RESMGRIMPORTMAPPED). Answers the
// stored number in the field's book, 0 with the status in the current field.
WORD resolvePictureIn(WORD kind, WORD stored, WORD book, WORD** tables);
// Binds the current field's pictures that are not bound yet, leaving those
// that cannot be (damaged, missing) unbound: they draw nothing.
// A picture whose bind failed is not tried again by painting (`retryFailed`
// false) until the layer binds again (true), the record is freed or it names
// another picture.
void bindPicturesForDrawing(HDC view, bool retryFailed);
// The book entry of the current field's book.
WORD currentBookEntry();

// The clipboard (text/textpicclip.cpp), while it is open: the first picture
// of [from, to) as CF_DIB, CF_BITMAP, CF_PALETTE and CF_METAFILEPICT; a
// picture format's data (CF_DIB, CF_BITMAP, CF_METAFILEPICT) as a packed DIB
// (empty when there is none or it would be past 64 MB); and a DIB pasted at the caret as a new
// bitmap resource of the book (false with the status: 69 for no usable DIB).
void putPictureFormats(WORD from, WORD to);
std::vector<uint8_t> clipboardPicture(UINT format);
bool pastePicture(const std::vector<uint8_t>& dib);
// The bytes of a metafile that draws a packed DIB (its window extent the
// DIB's size; empty when the DIB is unsound), and a metafile played into a
// white bitmap of w x h pixels as a 24-bit DIB (empty when the size is past
// 4,096 pixels a side or the player refuses the metafile).
std::vector<uint8_t> metafileOfDib(const std::vector<uint8_t>& dib);
// The colours of a packed DIB's colour table (none for an unsound DIB or one
// without a table).
std::vector<COLORREF> dibColours(const uint8_t* dib, DWORD size);
// A bitmap as a 24-bit packed DIB (empty when it cannot be read or the DIB
// would be past 64 MB), and what
// `draw` draws into a white bitmap of w x h pixels as one (empty when the
// size is past 4,096 pixels a side or `draw` answers false).
std::vector<uint8_t> dibOfBitmap(HBITMAP bitmap);
std::vector<uint8_t> drawnDib(int w, int h, const std::function<bool(HDC)>& draw);
std::vector<uint8_t> playedDib(HMETAFILE metafile, int w, int h);

}  // namespace ql::text

extern "C" {
// Records (in the owner's segment of the current field).
WORD TEXTPICNEW(CDBSTATUS* st, void* segment, DWORD reference);
void TEXTPICFREE(void* segment, WORD record);
// Makes run i a picture run naming the record (0: a plain run again, its
// record left to the caller).
BOOL FLDSETRUNPICTURE(WORD i, WORD record);

// Binding the current field's pictures to images for drawing (view: the DC
// the images are made for; 0 a context like the screen). A failure releases
// what this call bound and answers FALSE with the status.
BOOL TEXTPICBINDALL(CDBSTATUS* st, HDC view);
void TEXTPICRELEASEALL(void);
BOOL TEXTHASPICTURES(void);
// After text came from another book: every picture is resolved again in the
// field's book (from `fromBook`, a book entry); stops at the first failure.
BOOL TEXTPICREBINDALL(CDBSTATUS* st, WORD fromBook);
// Draws a record's bound image with its top left at (x, y) page units,
// clipped to `clip` (client pixels) when given; with `textMode` the DC is
// saved, set to MM_TEXT and restored. An unbound record draws nothing.
BOOL TEXTPICDRAW(HDC hdc, WORD record, int x, int y, const RECT* clip, BOOL textMode);

// Editing (current field). Message 0x311B: a reference at a position
// (negative: at the focused field's selection, replacing it); undo step 65.
BOOL TEXTPICINSERT(CDBSTATUS* st, DWORD reference, LONG position);
BOOL TEXTPICINSERTATCARET(CDBSTATUS* st, DWORD reference);
BOOL TEXTPICINSERTCORE(CDBSTATUS* st, DWORD reference, WORD position);
// The picture property: the reference at a position (-1: the one-character
// selection), 0 when no picture stands there; set replaces the character
// there by a picture (a 0 reference makes it a plain character again).
DWORD TEXTPICGETAT(LONG position);
BOOL TEXTPICSETAT(CDBSTATUS* st, LONG position, DWORD reference);
}

// The block of the picture property (0x41FA): get fills the reference.
struct FLDPICTUREARG {
  LONG position;   // -1: the one-character selection
  DWORD reference; // kind in the high word, stored number in the low word
};
