// Sorting the pages of a book by keys computed for each page. One `sort`
// statement runs: begin (a sort record), the keys of each page in page order
// (each key once per page, in the statement's order), sort, apply (the book
// takes the new order) and end. The built-ins 221, 225, 58, 223 and 224 are
// these routines over their script arguments; native callers use them as
// they are.
//
// Keys are kept converted: texts and names as their text (at most
// kMaxKeyText characters), numbers as doubles, dates as year, month and day
// in one signed 32-bit number. A key that is empty or does not convert has
// no value and sorts after every page with one, in either direction.
#pragma once

#include <string>

#include <vector>

#include "platform/types.h"
#include "values/value.h"

namespace ql::script::sorting {

// Key flags: bit 0 descending, bits 1-3 the type.
enum : WORD { kDescending = 1, kText = 0, kNumber = 2, kName = 4, kDate = 6, kTypeMask = 0x0E };
constexpr size_t kMaxKeyText = 4068;
constexpr WORD ERR_NOBACKGROUND = 8132;  // sorting from the background
constexpr WORD ERR_NORECORDFIELD = 8159; // no record field for the default key

// A sort record of `keys` keys per page. With 0 keys the pages sort by the
// default key: the record fields of the background of page `firstPage` of
// this book (runtime variable 5), one text key (8159 when that background
// has none). Answers its number, or 0 with the error recorded.
DWORD begin(PLCONTEXT* ctx, WORD rangeFlag, WORD firstPage, WORD keys);
// One key of page `page` (from 1); pages come in ascending order.
void addKey(PLCONTEXT* ctx, WORD page, DWORD record, const std::string& text, WORD flags);
// Sorts the pages; answers the record (0 for none).
DWORD sort(DWORD record);
// Hands the order to the book (a reference); answers the record.
DWORD apply(PLCONTEXT* ctx, DWORD record, DWORD bookRef);
void end(DWORD record);
// The default key of a page (a reference): the texts of the record fields
// as the page holds them, in their drawing order, each followed by the next
// after a separator below every character; empty (no value) for a record
// without the default key, a page of another background, or a page whose
// record fields are all empty.
std::string defaultKeyText(PLCONTEXT* ctx, DWORD record, DWORD pageRef);
// The text of an object (a field's text property), empty when it has none.
std::string objectText(PLCONTEXT* ctx, DWORD ref);

// The order the sort found: zero-based page numbers, first page first.
std::vector<WORD> order(DWORD record);

}  // namespace ql::script::sorting
