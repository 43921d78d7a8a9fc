// Runs of a stretch of text as values independent of the book's font
// table: each with its start (relative to the stretch), its style's 37-byte
// description (or the field's default style), its hotword, attribute, colour
// and picture words; and putting such runs back over a stretch of the
// current field (styles found or added in the current book's font table).
// A byte stream of these is what undo snapshots and the private clipboard
// format carry.
//
// Invariants: runs read from a stream are checked (starts ascending within
// the stretch, sizes within the bytes given) before anything is changed;
// putting runs adds one use of a style for every run that names it and gives
// back the uses of the runs it replaces; a picture run read from a stream
// covers one character.
#pragma once

#include <cstdint>
#include <vector>

#include "text/field.h"

namespace ql::text {

struct RunValue {
  WORD start = 0;           // relative to the stretch
  bool defaultStyle = true; // the field's default style (run style 1)
  BYTE desc[37] = {};
  WORD hotword = 0;         // a handle (undo) or a 1-based index of the stream's hotwords (clipboard)
  BYTE flags = 0;           // attribute, colour and picture bits
  DWORD extra = 0;          // the colour (0 for a picture)
  // A picture run: its resource (kind, stored number) and the book entry it
  // was taken from; putting it back makes a new record (the resource copied
  // first when the stretch goes to another book).
  WORD picKind = 0, picStored = 0, picBook = 0;
  // The serial number of that entry: an entry number that names another
  // book by now (the first one closed, the entry given to the next) names none.
  DWORD picBookId = 0;
  // Its place in the line: width and height (page units) and the drop below
  // the baseline, as the record held them (a stored picture may stand at
  // another size than its bitmap's).
  WORD picWidth = 0, picHeight = 0, picDrop = 0;
};

// Names the book a picture run value comes from: the entry and its serial.
void setPictureBook(RunValue* r, WORD entry);
// The runs over [from, to) of the current field, starts relative to from.
std::vector<RunValue> runsOf(WORD from, WORD to);
// Gives the stretch [at, at + length) of the current field the runs (their
// starts relative to at; the first run's start is taken as 0). Hotword words
// go through `hotwordOf` (null: taken as they are; 0 drops the hotword).
// FALSE with the status on failure (13, or the font table's).
bool putRuns(WORD at, WORD length, const std::vector<RunValue>& runs, WORD (*hotwordOf)(WORD, void*) = nullptr,
             void* data = nullptr);

// Little-endian byte streams.
struct ByteWriter {
  std::vector<uint8_t> bytes;
  void u8(BYTE v) { bytes.push_back(v); }
  void u16(WORD v);
  void u32(DWORD v);
  void raw(const void* p, size_t n);
  void runs(const std::vector<RunValue>& v);
};
struct ByteReader {
  const uint8_t* p;
  size_t left;
  bool ok = true;
  ByteReader(const uint8_t* data, size_t size) : p(data), left(size) {}
  BYTE u8();
  WORD u16();
  DWORD u32();
  bool raw(void* out, size_t n);
  // Runs over a stretch of `length` characters; false when damaged.
  bool runs(std::vector<RunValue>* out, WORD length);
};

// A style entry for a description with one use for the caller; 0 with the
// status in the current field.
WORD styleForDesc(const BYTE desc[37]);
// Sets a run's style, adding a use of the new style and giving back the old.
bool setRunStyleCounted(WORD run, WORD style);

}  // namespace ql::text
