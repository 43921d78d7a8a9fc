// Records in plain text files: the lines of a delimited or fixed-field text
// file read into records (one list of field texts a line) and records
// written back in the same forms. No book is involved here; the engine that
// moves records to and from pages is reader/textport.h.
//
// Delimited: the fields of a line are parted by the delimiter text (an
// empty delimiter stands for the tab). A field that begins with a double
// quote runs to the next lone quote: inside it the delimiter and line ends
// are text and a doubled quote is one quote. Written fields are quoted when
// they hold the delimiter, a quote or a line end, and only then.
// Fixed: each field takes the next width of the list of characters; the
// blanks that pad a field on its right are not its text; what a line holds
// past the last width is no field. Written fields are padded with blanks or
// cut to their width (a record of empty fields is a line of blanks, still a
// record); each line end (CR LF as one) and tab in them becomes a blank.
//
// Lines end with CR LF, LF or CR; written lines end with CR LF. Empty lines
// are no records. A DOS end-of-file mark (Ctrl+Z) ends the text and NULs
// are dropped. A line end inside a quoted field is CR LF in its text, as
// field texts hold paragraph ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "reader/rundlg.h"

namespace ql::reader {

using TextRecord = std::vector<std::string>;

std::vector<TextRecord> readTextRecords(std::string_view text, const TextFormat& format);
std::string writeTextRecords(const std::vector<TextRecord>& records, const TextFormat& format);

}  // namespace ql::reader
