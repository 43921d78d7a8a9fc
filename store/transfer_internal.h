// Shared pieces of the transfer stream writer and reader.
#pragma once

#include <string>
#include <vector>

#include "store/dispatch.h"
#include "store/transfer.h"

namespace ql::store::xfer {

constexpr BYTE kScriptKindBits = 0x03;
constexpr WORD kOwnScript = 0, kSharedScript = 2;
// Places in OBJCLASS::fieldOffsets.
constexpr int kPenSlot = 1, kBrushSlot = 3, kVertexCount = 4, kVertexArray = 5;
constexpr DWORD kVertexBytes = 4;
// Named-value tables: u16 capacity, u16 count, 8-byte entries (kind byte,
// 0, data handle, name handle, hash); a huge entry's data is a 7-byte record
// (tag, u32 size, u16 item).
constexpr DWORD kNamedHeader = 4, kNamedEntry = 8, kHugeRecord = 7;
constexpr BYTE kNamedHuge = 1;
// Groups nest at most this deep.
constexpr int kMaxNesting = 16;

// The near object at `handle` of the segment memory `base` and its data bytes,
// or null when no object in use starts there.
const BYTE* nearAt(const BYTE* base, WORD handle, DWORD* bytes);
// The class of a type the streams carry, or null.
const OBJCLASS* carriedClass(WORD type);
// Sets the status unless one is set; answers false.
bool fail(CDBSTATUS* st, BYTE code);
bool writeObject(CDBSTATUS* st, STREAMWRITER* w, const BYTE* obj, int depth);
// The common part of an object item (type word, record, name, script, named
// values, drag record, vertices).
bool writeRecordAndParts(CDBSTATUS* st, STREAMWRITER* w, const BYTE* obj, WORD type, const OBJCLASS& cls);

// What a read has made, so that a failure can take it back: near objects,
// huge items, and one entry per use of a book font taken.
struct Made {
  struct Near {
    WORD handle;
    bool record;  // a graphic record: its handle fields are cleared before it is freed
  };
  std::vector<Near> nears;
  std::vector<WORD> hugeItems;
  std::vector<WORD> fontUses;
  struct Member {
    BYTE* container;
    DWORD id;
  };
  std::vector<Member> members;  // entries made in member tables
  struct Resource {
    WORD kind, stored;  // the resource's number + 1
    bool made;          // the read made the resource: it goes with its last use
  };
  std::vector<Resource> resources;  // uses of resources taken
};
// The length of the block item at the reader's position, without taking it;
// false (status 60) when not even its length word is there.
bool peekBlock(CDBSTATUS* st, const STREAMREADER* r, DWORD* n);
// A block item of exactly `want` bytes (any length when want is 0) into a new
// near object of `type`: its handle, 0 on failure.
WORD readNear(CDBSTATUS* st, STREAMREADER* r, WORD type, const void* seg, DWORD want, Made& made, bool record = false);
WORD readObject(CDBSTATUS* st, STREAMREADER* r, WORD type, BYTE* owner, bool newIds, int depth, Made& made);
// A resource item read into the book of `file` (as CDBREADRESREF), the use
// it took recorded in `made` with whether the read made the resource.
WORD readResource(CDBSTATUS* st, STREAMREADER* r, HOBJFILE file, WORD kind, WORD oldNumber, Made& made);

// Buttons and fields: the words of their records that only mean something in
// the running program (cleared in a written copy; `reading` also clears the
// ones a reader rebuilds), the part of their item after the common part, and
// its reader into the record at `h` of the segment at `base`.
constexpr WORD kPageType = 5, kBackgroundType = 4;
constexpr WORD XFER_TYPE_BUTTON = 9, XFER_TYPE_FIELD = 10, XFER_TYPE_RECFIELD = 22, XFER_TYPE_HOTWORD = 23;
bool isControl(WORD type);
void clearControlWords(BYTE* rec, WORD type, bool reading);
bool writeControl(CDBSTATUS* st, STREAMWRITER* w, const BYTE* obj, WORD type, int depth);
// `stored` is the record as the stream holds it.
bool readControl(CDBSTATUS* st, STREAMREADER* r, WORD h, WORD type, BYTE* owner, bool newIds, int depth,
                 const std::vector<BYTE>& stored, Made& made);

// Pictures and paint objects (types 21, 25) name the resource that holds
// their data (kind at 69, number + 1 at 71; the record holds one use): their
// item goes on with that resource's item. `stored` is the record as the
// stream holds it.
constexpr WORD XFER_PICKIND = 69, XFER_PICNUMBER = 71;
bool isPicture(WORD type);
bool writePictureParts(CDBSTATUS* st, STREAMWRITER* w, const BYTE* obj);
bool readPictureParts(CDBSTATUS* st, STREAMREADER* r, BYTE* owner, WORD h, const std::vector<BYTE>& stored, Made& made);
// OLE objects (type 39) name their reference text (43) and data block (45):
// their item goes on with both by value (store/transfer_ole.cpp); the reader
// checks every length (116) and stores the links into the record at `h`.
constexpr WORD XFER_OLEREFERENCE = 43, XFER_OLEDATA = 45;
bool isOle(WORD type);
bool writeOleParts(CDBSTATUS* st, STREAMWRITER* w, const BYTE* obj);
bool readOleParts(CDBSTATUS* st, STREAMREADER* r, BYTE* owner, WORD h, Made& made);
// The picture record of a picture run (run flag bit 3; the run's word at 7
// names it) and its resource; the reader makes a new record in the segment of
// `owner`, holding one use of the resource: its handle, 0 on failure.
constexpr WORD XFER_RUNPICTURE = 7;
constexpr DWORD XFER_RUNPICTURE_BYTES = 18;
bool writeRunPicture(CDBSTATUS* st, STREAMWRITER* w, const BYTE* base, WORD record);
WORD readRunPicture(CDBSTATUS* st, STREAMREADER* r, BYTE* owner, Made& made);

// Shared scripts (kind 2, script word: the block resource's number + 1) in
// script items (store/transfer_script.cpp); the reader answers the new
// script word, 0 on failure.
bool writeSharedScript(CDBSTATUS* st, STREAMWRITER* w, HOBJFILE file, WORD script);
WORD readSharedScript(CDBSTATUS* st, STREAMREADER* r, HOBJFILE file, WORD script, Made& made);

// The name table of a page item of flag 1 (store/transfer_recfields.cpp):
// the record field of each text, named as in the page's background; the
// reader takes the rows as they stand (checked: whole rows, names ended).
bool writeRecordFieldNames(CDBSTATUS* st, STREAMWRITER* w, const BYTE* page, const std::vector<OBJID>& ids);
bool readRecordFieldNames(CDBSTATUS* st, STREAMREADER* r, std::vector<BYTE>* rows);
// The record field of the background each of `count` name rows finds (as
// CDBMATCHRECFIELD does for one), 0 for a row that finds none.
std::vector<OBJID> matchRecordFields(const BYTE* background, const BYTE* rows, WORD count);

// Font descriptions: the 37-byte description of a book font entry (37 zero
// bytes for entry 0); read back, an entry of the current book's font table
// holding one use (noted in `made`), 0 for 37 zero bytes (*ok false on
// failure).
bool writeFont(CDBSTATUS* st, STREAMWRITER* w, WORD entry);
WORD readFont(CDBSTATUS* st, STREAMREADER* r, Made& made, bool* ok);

// The stored pictures of a layer part (store/transfer_imagelist.cpp).
bool writeImageList(CDBSTATUS* st, STREAMWRITER* w, const BYTE* layer);
bool readImageList(CDBSTATUS* st, STREAMREADER* r, BYTE* layer);

// The runs item of a run table of the segment `base` (0: none), and its
// reader into a new run table whose hotwords `owner` (a record of the
// segment) owns; the identifiers stay as stored.
bool writeRunsItem(CDBSTATUS* st, STREAMWRITER* w, const BYTE* base, WORD table);
bool readRunsItem(CDBSTATUS* st, STREAMREADER* r, BYTE* base, WORD owner, WORD length, Made& made, WORD* table);
// The same, handing back the hotwords made: (id, handle) of each, owned by
// the field at `owner`, for its hotword list.
bool readRunsWithHotwords(CDBSTATUS* st, STREAMREADER* r, BYTE* base, WORD owner, WORD length, Made& made,
                          WORD* table, std::vector<std::pair<DWORD, WORD>>& hotwords);
// The text item of a text record of the segment `base` (flag 1: a record
// field's text, its id written after the flag).
bool writeTextItem(CDBSTATUS* st, STREAMWRITER* w, const BYTE* base, WORD textRec, WORD flag, OBJID field);
// Frees what a failed read made in the segment of `inSegment`.
void undoMade(const void* inSegment, const Made& made);

}  // namespace ql::store::xfer
