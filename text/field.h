// The text engine of fields and record fields: the field record as the
// engine reads it, the three text blocks of a field (text record, text block,
// run table), the engine's one current field and the primitive operations on
// text and runs.
//
// Invariants:
// - Every text routine works on the current field, made current by FLDSELECT
//   and ended by FLDRELEASE; callers outside the engine bracket their work.
// - The blocks live as near objects in the owner's segment; their pointers in
//   the current state are valid until the next allocation in that segment,
//   after which FLDLOADTEXT resolves them again.
// - Blocks read from a book are checked when loaded: a damaged text block,
//   run table or line table is refused with status 116 and nothing is drawn.
// - A text holds at most 32,000 characters (114); a line table at most
//   32,001 lines (115). A failing primitive leaves the blocks as they were.
#pragma once

#include <cstdint>

#include "platform/gdi.h"
#include "platform/types.h"
#include "store/objfile.h"
#include "store/status.h"

namespace ql::text {

// Offsets of the class part of a field record (from the record start).
namespace fld {
constexpr WORD kDefaultStyle = 34;
constexpr WORD kTextRec = 36;
constexpr WORD kAlignment = 38;
constexpr WORD kSpacing = 39;
constexpr WORD kFirstIndent = 40;
constexpr WORD kLeftIndent = 42;
constexpr WORD kRightIndent = 44;
constexpr WORD kTabSpacing = 46;
constexpr WORD kLines = 48;  // run-time handle of the line table, 0 in stored copies
constexpr WORD kFlagsA = 50;
constexpr WORD kFlagsB = 51;
constexpr WORD kFirstLine = 52;
constexpr WORD kBorderStyle = 54;
constexpr WORD kHotwordCount = 56;
constexpr WORD kHotwordList = 58;
constexpr WORD kRecordSize = 60;
}  // namespace fld

// Bits of bFlagsA.
enum : BYTE {
  FLA_BASELINES = 0x01,
  FLA_ACTIVATED = 0x02,
  FLA_DRAWDIRECT = 0x04,
  FLA_LAYOUTPENDING = 0x20,
  FLA_LAIDOUT = 0x40,
  FLA_SIDEWAYS = 0x80,
};
// Bits of bFlagsB.
enum : BYTE {
  FLB_SINGLELINE = 0x01,
  FLB_NOWRAP = 0x02,
  FLB_LIST = 0x04,
  FLB_MULTISELECT = 0x08,
  FLB_COMBOEDIT = 0x10,
  FLB_DISABLED = 0x20,
  FLB_TABTYPE = 0xC0,
};

// Text record: hRuns, hText, then for a record field its id and first line.
constexpr WORD kTextRecSize = 4, kRecordTextRecSize = 10;
// Text block and run table: capacity, length (count), then the elements.
constexpr WORD kBlockHead = 4;
constexpr WORD kRunSize = 11;
constexpr WORD kTextGranularity = 32;
// Run record fields.
namespace run {
constexpr WORD kStart = 0, kStyle = 2, kHotword = 4, kFlags = 6, kExtra = 7;
constexpr BYTE kAttrMask = 0x03, kColor = 0x04, kPicture = 0x08;
}  // namespace run

constexpr WORD kMaxTextLength = 32000;
constexpr WORD kMaxLines = 32001;
constexpr WORD kDefaultStyleHandle = 1;  // a run's style 1 is the field's default style

// Object types of the text classes.
constexpr WORD kTypeField = 10, kTypeRecordField = 22, kTypeHotword = 23, kTypeRecordHotword = 24;

// The edit state of the focused field: caret, anchor and the caret line.
struct EditState {
  WORD anchor = 0;
  WORD caret = 0;
  WORD caretLine = 0;
  SHORT caretX = 0;
  SHORT goalX = 0;
  SHORT caretTop = 0;
  SHORT caretHeight = 0;
  WORD wordMode = 0;  // 0 off, 1 anchor before caret, 2 after
  bool tracking = false;
  bool scrollPressed = false;  // the press went to the scroll bar
  POINT lastPoint{};           // where the mouse last was while tracking (page units)
  bool beeped = false;         // auto-scroll has beeped at the first or last line
  WORD stylePending = 0;       // the style that typed text takes (0 none)
  bool fontPending = false;    // the pending style is held as a description
  BYTE fdPending[37] = {};
  WORD hotwordPending = 0;
  // Typing and deleting (text/edit.cpp).
  BYTE chLast = 0;              // the last character typed or deleted (CR for a CR LF pair)
  SHORT cxLast = 0;             // its width
  WORD lastStyle = 0;           // the style it took
  bool colourPending = false;   // typed text takes crPending
  COLORREF crPending = 0;
  WORD hold = 0;                // a list field is edited as plain text
};

// The current field.
struct FLDCURRENT {
  uint8_t* lpField = nullptr;  // the record; null when none is current
  WORD wType = 0;
  WORD wRoom = 0;              // bytes of the record
  uint8_t* lpBase = nullptr;   // memory of the field's segment
  uint8_t* lpOwner = nullptr;  // principal object of the segment that holds the blocks
  uint8_t* lpOwnerBase = nullptr;
  WORD hTextRec = 0;           // the text record in the owner's segment
  uint8_t* lpTextRec = nullptr;
  uint8_t* lpRuns = nullptr;
  uint8_t* lpText = nullptr;
  WORD wTextLength = 0;
  HGLOBAL hLines = 0;
  uint8_t* lpLines = nullptr;  // the locked line table
  WORD nLines = 1;
  RECT rcText{};
  SHORT wTextWidth = 0, wTextHeight = 0;
  bool fFocus = false;
  BYTE bStatus = 0;
  SHORT wThumbPos = 0;
  WORD wFirstLine = 0;         // of a record field: its first line on this page
  // Editing bookkeeping.
  int nRepaintFirst = -1, nRepaintLast = -1;
  bool fRelayoutToEnd = false;
  WORD wEditEnd = 0;  // during a relayout after an edit: the end of the edited text
  // A picture run made or unmade, or a picture record freed, since the field
  // was selected: its layer's palette is built again when it is released.
  bool fPicturesChanged = false;
};

FLDCURRENT& current();
EditState& editState();

// The field record's words and bytes (current field).
WORD fieldWord(WORD at);
void setFieldWord(WORD at, WORD v);
BYTE fieldByte(WORD at);
void setFieldByte(WORD at, BYTE v);
bool flagA(BYTE bit);
bool flagB(BYTE bit);
void setFlagA(BYTE bit, bool on);
void setFlagB(BYTE bit, bool on);
// Marks the field for a new layout (clears laid-out, sets layout-pending).
void markLayoutPending();
bool isRecordField();
// The key of the layer a record field's lines were laid out for.
DWORD pageKey(const void* owner);
bool isSingleLine();
bool wraps();  // neither single-line nor no-wrap

// Near objects in a segment: `bytes` of data (the store's request also
// counts the object's type word). newNear answers the data, resizeNear the
// handle; null or 0 with the status.
uint8_t* newNear(CDBSTATUS* st, const void* inSegment, DWORD bytes, WORD type);
WORD resizeNear(CDBSTATUS* st, const void* inSegment, WORD handle, DWORD bytes);
// Resolves the block pointers again after an allocation in the owner's
// segment (the blocks may have moved inside it).
void reloadBlocks();
// The bounds of a text object's record (page units), read from its head.
RECT recordBounds(const void* record);
// Text of the current field as a view (null when empty).
const char* textBytes();

// The field whose edit state is the engine's (null: none has the focus).
void setFocusField(const void* record);
const void* focusField();
// Background mode (record fields show no text on their background); the page
// whose texts record fields show is the client's current page.
void setBackgroundMode(bool on);
bool backgroundMode();
// The page (its principal object) whose texts record fields show; null takes
// the current client's page.
void setRecordFieldPage(void* page);
void* recordFieldPage();
// While a background is drawn alone its record fields show no page's text.
void setNoRecordPage(bool on);
// Fills the level drawing's and hit testing's hooks into the text engine,
// and the layer classes' freeing of a page's record-field texts.
void installHooks();
// Frees a text record of a page's record-field texts with its blocks, the
// style uses and the pictures of its runs (the page's book current while
// styles are given back); false when the record could not be freed.
bool freeRecordFieldText(void* page, WORD handle);

// Checks of stored blocks: true when the near object at `handle` of the
// segment `base` can hold what its head says.
bool textBlockSound(const uint8_t* inSegment, WORD handle, WORD* length);
// The field's text block and text record, when given, are never taken for
// picture records.
bool runTableSound(const uint8_t* inSegment, WORD handle, WORD textLength, WORD textBlock = 0, WORD textRec = 0);
// How many times the texts of a segment were walked for the picture records
// they name (the walk is kept until the segment changes; for tests).
unsigned long segmentPictureWalks();
// Size of a plain data object (type 0, not the segment's principal object)
// at `handle`; 0 when the handle names no such object.
WORD plainObjectSize(const void* inSegment, WORD handle);

// The font of a style for measuring and drawing: the description's font, made
// once and kept; metrics in page units.
struct StyleFont {
  HFONT font = 0;
  SHORT ascent = 0, descent = 0, scriptOffset = 0;
  BYTE position = 0;  // 0 normal, 1 raised, 2 lowered
  SHORT widths[256] = {};
};
const StyleFont& styleFont(WORD style);
// The description of a style (37 bytes); the built-in default when the field
// names none.
void styleDesc(WORD style, BYTE out[37]);
// The built-in default description used when a field has no default style.
void builtinDefaultDesc(BYTE out[37]);
// Forgets the fonts made so far (after the screen's resolution changed).
void resetStyleFonts();

}  // namespace ql::text

extern "C" {
// Current field.
BOOL FLDSELECT(CDBSTATUS* st, void* object, BOOL layout);
WORD FLDLOADTEXT(void* object, void* owner);
void FLDRELEASE(void);
WORD FLDNEWTEXTREC(void* owner);
void FLDFREETEXTREC(CDBSTATUS* st, void* owner, WORD textRec);

// Text block.
BOOL FLDINSERTCHARS(const char* chars, WORD count, WORD position);
BOOL FLDINSERTCHAR(char c, WORD position);
BOOL FLDDELETECHARS(WORD count, WORD position);
BOOL FLDDELETECHAR(WORD position);
WORD FLDTEXTLENGTH(void);
char FLDCHARAT(WORD position);
BOOL FLDGROWBLOCK(WORD* handle, WORD add, WORD elementSize, WORD granularity);

// Runs.
WORD FLDRUNCOUNT(void);
WORD FLDRUNSTART(WORD i);
WORD FLDRUNEND(WORD i);
WORD FLDRUNSTYLE(WORD i);
WORD FLDRUNHOTWORD(WORD i);
BYTE FLDRUNATTR(WORD i);
BOOL FLDRUNHASCOLOR(WORD i);
COLORREF FLDRUNCOLOR(WORD i);
BOOL FLDRUNHASPICTURE(WORD i);
WORD FLDRUNPICTURE(WORD i);
BOOL FLDCREATERUNTABLE(void);
BOOL FLDSETRUNSTART(WORD i, WORD position);
BOOL FLDSETRUNSTYLE(WORD i, WORD style);
BOOL FLDSETRUNHOTWORD(WORD i, WORD hotword);
BOOL FLDSETRUNATTR(WORD i, BYTE attr);
BOOL FLDSETRUNCOLOR(WORD i, COLORREF colour, BOOL on);
BOOL FLDINSERTRUNS(WORD count, WORD index);
BOOL FLDDELETERUNS(WORD count, WORD index);
// The run that holds a position (the last run for the text's end).
WORD FLDRUNOFPOS(WORD position);
// Splits runs so that runs begin at both positions; 0 on failure.
BOOL FLDSPLITRUNSAT(WORD start, WORD end);
// Joins equal neighbours and drops the table when one plain run is left.
void FLDRUNSMERGE(void);
// Replaces count characters at start by the given text; runs follow (the new
// text takes the style of the run at start), the line table's positions are
// shifted and the field is marked for layout. 0 with 114 over the limit.
BOOL FLDREPLACETEXT(WORD start, WORD count, const char* text, WORD length);

// The same on another field, loaded first.
BOOL FLDINSERTRUNSIN(void* field, void* owner, WORD count, WORD index);
BOOL FLDDELETERUNSIN(void* field, void* owner, WORD count, WORD index);
// A run table of `capacity` runs (count 0) in another segment; its handle or 0.
WORD FLDNEWRUNTABLE(CDBSTATUS* st, void* inSegment, WORD capacity);

// Removes count characters at start with their runs (see FLDREPLACETEXT).
BOOL FLDREMOVETEXT(WORD start, WORD count);
// The colour of the text at a position; the colour of a stretch set (on) or
// given back to the field's text colour (off).
COLORREF FLDRANGECOLOR(WORD position);
BOOL FLDSETRANGECOLOR(WORD start, WORD count, COLORREF colour, BOOL on);

// Styles.
HFONT FLDGETSTYLEFONT(WORD style);
// The pending style of the focused field kept as a description while no use
// of its entry is held, and made a style again (found in the book's font
// table or added): 1 when a new entry was added.
void FLDSAVEPENDINGFONT(void);
BOOL FLDRESOLVEPENDINGFONT(void);
// The largest ascent (descent) over the runs' fonts, at least the minimum.
SHORT FLDMAXRUNASCENT(SHORT minimum);
SHORT FLDMAXRUNDESCENT(SHORT minimum);
void FLDGETSTYLEDESC(WORD style, BYTE* buffer);
}
