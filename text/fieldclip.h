// Cut, Copy, Clear and Paste of the focused field's selection.
//
// Copy puts the selection on the clipboard as the private format "QL30 Text"
// (characters, runs with their styles' descriptions and colours, and the
// hotwords they name), as "Rich Text Format" and as CF_TEXT; Paste takes
// "QL30 Text" first, else rich text, else CF_TEXT. What comes from the
// clipboard is outside data: the private stream is checked whole before
// anything changes, rich text is read as any outside RTF, plain text is read
// up to its first zero or the block's end. A paste that would pass the field's limits
// fails with the status and leaves the field exactly as it was.
#pragma once

#include <string>
#include <vector>

#include "text/field.h"
#include "text/fieldmsgs.h"

// Statuses of the clipboard commands.
enum : BYTE { FLDST_CLIPOPEN = 50, FLDST_CLIPEMPTY = 53, FLDST_FORMAT = 61, FLDST_NOTHINGUSABLE = 69 };

namespace ql::text {
// The registered names of the private format and of rich text.
constexpr const char* kPrivateFormatName = "QL30 Text";
constexpr const char* kRtfFormatName = "Rich Text Format";
// The private stream of [from, to) of the current field, and its paste at
// the caret (replacing the selection); false with the status.
std::vector<uint8_t> privateStream(WORD from, WORD to);
bool pastePrivate(const uint8_t* data, size_t size);
// An RTF document pasted over the selection (text/rtf.h), the caret after it.
bool pasteRtf(const uint8_t* data, size_t size);
}  // namespace ql::text

extern "C" {
BOOL FLDCOPY(CDBSTATUS* st, HWND owner);
BOOL FLDCUT(CDBSTATUS* st, HWND owner);
BOOL FLDCLEAR(CDBSTATUS* st);
// format 0: the richest there is.
BOOL FLDPASTE(CDBSTATUS* st, HWND owner, UINT format);
}
