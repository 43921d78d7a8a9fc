// The reader's side of field editing: the keys of an editable field that
// has the focus (the defaults of KeyChar and KeyDown; presses reach fields
// through reader/tracking_fields.cpp), the edit and text-style commands, the
// Character, Paragraph, Find and Replace dialogs, and the lengths typed in
// them.
#pragma once

#include <string>
#include <vector>

#include "reader/commands.h"
#include "reader/tracking.h"
#include "text/searchdrv.h"
#include "values/value.h"

struct VIEWERREC;

namespace ql::reader {

// Commands whose defaults are here (Undo and Redo are the reader's, commands.h).
enum : WORD {
  kCommandClear = 55, kCommandCopy = 56, kCommandCut = 57, kCommandPaste = 60,
  kCommandSelectAll = 64, kCommandFind = 87, kCommandBold = 116, kCommandCharacter = 117,
  kCommandItalic = 119, kCommandParagraph = 120, kCommandStrikeOut = 122, kCommandUnderline = 123,
  kCommandReplace = 150, kCommandRegular = 188, kCommandNormalScript = 208, kCommandSubScript = 209,
  kCommandSuperScript = 210,
};

// The focused object of a viewer is a field whose text can be edited.
bool focusEditsText(VIEWERREC* v);
// The default of KeyChar (8) and KeyDown (9): the key goes to the focused
// field; TRUE when it was the field's.
BOOL textKeyDefault(PLCONTEXT* ctx, WORD number, WORD count, const VALUE* args);

// Whether the repaint of a typed character waits for the next one: a
// typing key waits behind it and fewer than kMaxDeferredKeys wait already.
constexpr int kMaxDeferredKeys = 10;
bool deferRepaint(int deferred, UINT waitingKey);

// The defaults of the text commands (TRUE: handled).
BOOL textCommandDefault(PLCONTEXT* ctx, WORD number, WORD count, const VALUE* args, VALUE target);
bool isTextCommand(WORD number);
// Whether a field of the current viewer has the focus (its text takes the editing commands).
bool fieldHasFocus();

// Lengths typed in inches (1440 page units to the inch) or centimetres: page units, or -1 when the text is not a length in range.
long readLength(const std::string& text, bool centimetres, char decimal = ',');
std::string writeLength(long pageUnits, bool centimetres, char decimal = ',');

// What the Paragraph dialog offers a field of a kind (its `fieldtype`
// keyword, property 0x400C): the alignments besides left, and whether only
// the alignment is offered (indents, spacing and tabs left as they are).
// Fields that do not wrap (no-wrap and the two lists) are left-aligned
// only; a one-line field is never justified (its one line is a paragraph's
// last); a list's rows keep their spacing, indents and tabs.
struct ParagraphLimits {
  bool right = true, centre = true, justify = true, alignmentOnly = false;
};
ParagraphLimits paragraphLimits(DWORD fieldType);
// The paragraph block (text/paraformat.h) the dialog sets: `chosen` as the
// dialog reads it, over `old` for what the limits leave untouched.
void mergeParagraph(BYTE* old, const BYTE* chosen, const ParagraphLimits& limits);

// The dialogs: TRUE after OK (or Apply) changed the format.
BOOL characterDialog(VIEWERREC* v);
BOOL paragraphDialog(VIEWERREC* v);
// The Find (or Replace) dialog over the viewer's book; 1 when it closed normally.
BOOL searchDialog(VIEWERREC* v, bool replacing);
// A search a script runs with the Find dialog's state: a new one for the
// pattern (null: the next match of the search before), the options of the
// search commands (ql30cmp/builtins.h: whole word and match case, this page
// only, record fields only, without the background). The match's page is
// shown when `showPage`, its text selected in its focused field when
// `select`. False when nothing (more) is found.
// With `recordFields`, only those record fields (ids) are searched.
bool searchFromScript(VIEWERREC* v, const std::string* pattern, WORD options, bool showPage, bool select,
                      const std::vector<DWORD>* recordFields = nullptr);
// The record fields of the background shown, in drawing order: id, offset
// in the background's segment and name ("#id" for one without a name).
struct RecordFieldName {
  DWORD id = 0;
  WORD offset = 0;
  std::string name;
};
std::vector<RecordFieldName> backgroundRecordFields();
// Where the last match of the searches (a script's or the Find dialog's) is.
ql::text::FieldPlace lastMatchPlace();

}  // namespace ql::reader
