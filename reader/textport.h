// Text import and export of records: the record fields of a background, one
// record a page, to and from a plain text file in the delimited or
// fixed-field form of reader/textrecords.h.
//
// The records are those of the background of a given page. Import makes one
// new page on that background for each record of the file, right after the
// given page and in the file's order, and writes the record's fields into
// the record fields in their drawing order (fields past the last record
// field are not read; record fields past a record's last field stay empty).
// Export writes one line for every page of the book on that background, in
// page order, with its record fields' texts in drawing order; the file is
// written whole under another name and then takes the given one, so a
// failed export leaves what was there.
//
// A field's text longer than a field holds stays out (its record field
// stays empty) and the others still go in; the result counts them.
#pragma once

#include <string>

#include "platform/types.h"
#include "reader/rundlg.h"

namespace ql::reader {

constexpr WORD ERR_TEXTFILEOPEN = 8400;   // "Impossible d'ouvrir le fichier: %.100s."
constexpr WORD ERR_TEXTFILEWRITE = 8403;  // "Erreur d'écriture dans le fichier: %.100s."
constexpr WORD ERR_NORECORDFIELDS = 8159; // the background has no record fields
constexpr WORD ERR_NOPAGE = 66;           // the reference names no page of a loaded book
constexpr WORD ERR_FIELDTOOLONG = 114;    // a text past a field's limit

struct TextPortResult {
  WORD error = 0;      // 0, or one of the numbers above, or the store's status
  size_t records = 0;  // records read into new pages, or written
  size_t tooLong = 0;  // field texts left out for their length
};

// `pageRef` is a page reference (its use stays the caller's); `hostPath` a
// path of this machine.
TextPortResult importTextRecords(DWORD pageRef, const std::string& hostPath, const TextFormat& format);
TextPortResult exportTextRecords(DWORD pageRef, const std::string& hostPath, const TextFormat& format);

}  // namespace ql::reader

extern "C" {
// The same for other libraries and the script runtime: `fixed` chooses
// fixed fields, `form` is then the widths ("10,20,5"), else the delimiter
// (empty: tab). Answers 0 or the error number; the records moved in
// *records when it is not null. A bad list of widths is 4010.
WORD TEXTIMPORTRECORDS(DWORD pageRef, LPCSTR hostPath, BOOL fixed, LPCSTR form, DWORD* records);
WORD TEXTEXPORTRECORDS(DWORD pageRef, LPCSTR hostPath, BOOL fixed, LPCSTR form, DWORD* records);
}
