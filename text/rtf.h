// Rich text in and out of the current field: importing an RTF stream over a
// range of the text (its characters, character formats, colours, hotwords
// and, at the text's start, its first paragraph format) and exporting a
// range as an RTF document that other programs read.
//
// Invariants: an import is all or nothing: on failure (114 when the text
// would pass 32,000 characters, 13 when memory is short, the font table's
// status) the field keeps its text, runs and paragraph format. The input is
// outside data: any byte sequence imports what can be read and never ends
// the program. An export that the output refuses fails with the status.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "text/field.h"
#include "text/rtf_read.h"
#include "text/rtf_write.h"

namespace ql::text {

// Imports over [start, end) of the current field (clamped to the text);
// false with the status in current().bStatus. *inserted: the characters put.
bool importRtf(rtf::Reader& reader, WORD start, WORD end, WORD* inserted);
bool importRtf(std::string_view rtf, WORD start, WORD end, WORD* inserted = nullptr);
// Exports [from, to) of the current field through the writer's output;
// without `hotwords` hotword text is written as plain text.
bool exportRtf(WORD from, WORD to, rtf::WriteProc out, void* data, bool hotwords = true);
// The whole text as an RTF document; false with the status.
bool exportRtf(std::string* out, bool hotwords = true);

namespace rtf {
// What import and export start from: the current field's range (clamped to
// its text), its default style's description, its text colour and the
// format bits of that description.
struct FieldDefaults {
  WORD from = 0, to = 0;
  BYTE desc[37] = {};
  COLORREF colour = 0;
  CharFormat format;
};
// False (status 54) when no field is current.
bool fieldDefaults(WORD from, WORD to, FieldDefaults* out);
// The bold, italic, underline, strike-through and script bits of a description.
CharFormat styleBitsOf(const BYTE* desc);

// A picture of a stream as a checked packed DIB (empty when it gives none,
// or when the DIB would pass `room` bytes): a DIB as it stands, the one DIB
// a metafile draws, or the metafile played at the picture's size.
std::vector<uint8_t> dibOfPicture(const Picture& p, size_t room = kMaxPictureBytes);
// What the bitmaps of one import may hold together.
constexpr size_t kMaxImportedPictureBytes = size_t{64} << 20;
// The picture of the current field's picture run as a metafile drawing its
// bitmap, with the private group naming the resource; false when the run
// holds no picture or its resource cannot be read.
bool writtenPictureOf(WORD run, Picture* out, PrivateResource* res);
// The stored number of the current field's book's bitmap that a private
// group names, when its data is still the data the group tells (0 else).
// `known` keeps the words of the bitmaps looked at, so that each is read once.
using BitmapMagics = std::map<WORD, std::array<SHORT, kMagicWords>>;
WORD resourceNamed(const PrivateResource& r, BitmapMagics* known);
}  // namespace rtf

}  // namespace ql::text

extern "C" {
// The same through plain callables: the characters inserted (0 with the
// status in the current field on failure).
WORD FLDIMPORTRTF(ql::text::rtf::ReadProc read, void* data, WORD start, WORD end);
BOOL FLDEXPORTRTF(WORD from, WORD to, ql::text::rtf::WriteProc out, void* data);
// The richtext property of the current field: set (the whole text replaced
// by the stream) and got (the whole text as a document).
BOOL FLDSETRICHTEXT(CDBSTATUS* st, const char* rtf, DWORD size);
BOOL FLDGETRICHTEXT(CDBSTATUS* st, std::string* out);
}
