// What the runtime asks of the reader for plain-text records: the import
// and export of the record fields of a page's background to and from a
// delimited or fixed-field text file (the reader's TEXTIMPORTRECORDS and
// TEXTEXPORTRECORDS). The runtime cannot call the reader (it stands above
// it), so the reader fills this table at start-up; a routine left null
// means the reader is not there, which a built-in reports as a clear
// script error.
#pragma once

#include "platform/types.h"

namespace ql::script {

// pageRef: a page reference (its use stays the caller's); hostPath: a path
// of this machine; fixed: fixed fields, form then the widths ("10,20"),
// else form is the delimiter (empty: tab). Answers 0 or an error number:
// 8400 the file cannot be read, 8403 written, 8159 no record fields on the
// page's background, 114 a text too long for its field (the others went
// in), 4010 a bad list of widths, 66 no page, or the store's status. The
// records moved go to *records when it is not null.
struct TextPortHooks {
  WORD (*importRecords)(DWORD pageRef, const char* hostPath, BOOL fixed, const char* form, DWORD* records) = nullptr;
  WORD (*exportRecords)(DWORD pageRef, const char* hostPath, BOOL fixed, const char* form, DWORD* records) = nullptr;
};
// Installs the table; answers the one before. An empty table takes the
// reader's routines away.
TextPortHooks setTextPortHooks(const TextPortHooks& hooks);
const TextPortHooks& textPortHooks();

}  // namespace ql::script
