// QL30DB3: dBASE III tables (.DBF), memo files (.DBT) and single-key indexes
// (.NDX) for scripts. Scripts declare these routines by name; the library is
// loaded with LoadLibrary("QL30DB3") and its routines found by GetProcAddress.
//
// Results: status routines give 1 (or a Boolean 1/0) or a negative error code;
// number routines a signed 32-bit value, negative for an error; text routines
// a 32-bit value whose low word is a global handle (GMEM_MOVEABLE) holding a
// NUL-terminated text and whose high word is 0, or 0 in the low word and the
// negative error code in the high word. The caller frees the block.
// See docs/dbase.md.
#pragma once

#include "platform/types.h"

extern "C" {

// Library texts, date format and the navigate-to-deleted setting.
DWORD GETDBERRORSTRING(SHORT code);
DWORD THEDB3TEAM(void);
DWORD QLNDB3VERSION(void);
SHORT SETDBDATEFORMAT(LPCSTR format);
DWORD GETDBDATEFORMAT(void);
SHORT SETDBNAVIGATETODELETED(SHORT flag);
SHORT GETDBNAVIGATETODELETED(void);

// Field definitions (library-wide tags, numbered from 1).
SHORT CREATEDBFIELDTAG(SHORT count);
SHORT SETDBFIELDTAG(SHORT tag, SHORT field, LPCSTR name, LPCSTR type, SHORT width, SHORT decimals);
SHORT FREEDBFIELDTAG(SHORT tag);

// Tables.
SHORT CREATEDBFILE(LPCSTR name, SHORT tag, SHORT keepExisting);
SHORT OPENDBFILE(LPCSTR name);
SHORT SELECTDBFILE(LPCSTR name);
SHORT CLOSEDBFILE(LPCSTR name);
SHORT CLOSEALLDBFILES(void);
SHORT DELETEDBFILE(LPCSTR name);
SHORT PACKDBFILE(void);
DWORD GETDBFILENAME(void);

// Fields of the current table.
SHORT GETDBFIELDCOUNT(void);
DWORD GETDBFIELDNAME(SHORT number);
SHORT GETDBFIELDTYPE(LPCSTR name);
SHORT GETDBFIELDWIDTH(LPCSTR name);
SHORT GETDBFIELDPRECISION(LPCSTR name);
DWORD GETDBFIELDVALUE(LPCSTR name);
SHORT SETDBFIELDVALUE(LPCSTR name, LPCSTR value);

// Records of the current table.
LONG GETDBRECORDCOUNT(void);
LONG GETDBRECORDNUMBER(void);
SHORT GOTODBRECORD(LONG number);
SHORT FIRSTDBRECORD(void);
SHORT LASTDBRECORD(void);
SHORT NEXTDBRECORD(void);
SHORT PREVIOUSDBRECORD(void);
SHORT WRITEDBRECORD(LONG number);
SHORT SETDBRECORDDELETED(SHORT flag);
SHORT GETDBRECORDDELETED(void);
SHORT REMOVEDBRECORDS(LONG first, LONG last);

// Indexes of the current table.
SHORT CREATEDBINDEXFILE(LPCSTR name, LPCSTR expression, SHORT unique, SHORT keepExisting);
SHORT OPENDBINDEXFILE(LPCSTR name);
SHORT SELECTDBINDEXFILE(LPCSTR name);
SHORT DESELECTDBINDEXFILE(void);
SHORT CLOSEDBINDEXFILE(LPCSTR name);
SHORT REINDEXDBFILE(LPCSTR name);
SHORT CHECKDBINDEX(LPCSTR name);
DWORD GETDBINDEXFILENAME(void);
DWORD GETDBINDEXEXPRESSION(void);

// Keys of the selected index.
SHORT GETDBKEYTYPE(void);
DWORD GETDBKEYVALUE(void);
SHORT FIRSTDBKEY(void);
SHORT LASTDBKEY(void);
SHORT NEXTDBKEY(void);
SHORT PREVIOUSDBKEY(void);
SHORT FINDDBKEY(LPCSTR value);

}  // extern "C"
