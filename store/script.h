// Object scripts: where every object keeps its compiled handler block and
// its script text, the search that finds the handler answering a script
// message in an object and the objects above it, and the routines that
// store, free, copy, list and hand out scripts.
//
// An object's script word is the offset of its script in the object's
// segment (kind 0, an own script) or the stored number of a resource of
// kind 9 of the book (kind 2, a shared script); 0 is no script. Own script:
// a near object of u16 block length, the block, u16 text length, the text.
// Shared script: the kind-9 resource's data is u16 stored number of a
// kind-10 resource (0 none), u16 block length, the block; the kind-10
// resource's data is u16 text length, the text. Kinds 1 and 3 hold no
// searchable script.
//
// Compiled blocks come from the book file and are checked before use: a
// header, index, handler record or name that does not lie inside its block
// finds nothing.
#pragma once

#include <vector>

#include "platform/types.h"
#include "store/dispatch.h"
#include "store/objfile.h"
#include "values/value.h"

enum : BYTE { SCRIPT_OWN = 0, SCRIPT_SHARED = 2 };
// Handler kinds of the gathered object lists.
enum : BYTE { HANDLER_KIND_MESSAGE = 0, HANDLER_KIND_LIST4 = 4, HANDLER_KIND_LIST8 = 8 };
// Kinds of the object where a handler was found.
enum : WORD { FOUND_BOOK = 1, FOUND_BKGND = 4, FOUND_PAGE = 5, FOUND_VIEWER = 38 };
constexpr WORD CSBLOCK_OLDEST_CURRENT = 0x0221;

// How scripts are handed in and out: copies in moveable global blocks.
struct CDBSCRIPTCOPY {
  BYTE bKind = 0;
  HGLOBAL hBlock = 0;
  WORD cbBlock = 0;
  HGLOBAL hText = 0;
  WORD cbText = 0;
};

// The message send record, as the search reads and fills it.
struct PLMSGREC {
  // In.
  WORD wMode = 1;              // 0 the target alone without the cache, 1 up the hierarchy, 2 the target alone
  BYTE bHandlerKind = 0;       // kind byte of the handler wanted
  WORD wHash = 0;              // the name's hash with the kind as seed
  LPCSTR lpszName = nullptr;   // the message name
  WORD wHash4 = 0, wHash8 = 0; // hashes of the name for handler kinds 4 and 8
  // The handler kinds the gathering of the object list looks for, with
  // wHash4 and wHash8 (the sender may ask for others, such as the notices).
  BYTE bListKind4 = HANDLER_KIND_LIST4, bListKind8 = HANDLER_KIND_LIST8;
  WORD wMessage = 0;           // built-in event number 1 to 31, else 0
  DWORD dwTarget = 0;          // reference value of the target
  WORD cTargets = 0;           // further targets, searched in mode 1
  const DWORD* lpTargets = nullptr;
  BOOL fNoCache = FALSE;
  // Out.
  WORD wFoundKind = 0;         // 1, 4, 5, 38 or the graphic type
  DWORD dwFoundId = 0;         // book: its object id; layer: its object id; graphic: its identifier
  OBJID idFoundOwner = 0;      // graphics: the object id of their page or background
  BOOL fOwnerIsPage = FALSE;
  DWORD dwFoundRef = 0;        // reference of the found-at object (a use in mode 0, and with lpBlockOut)
  const BYTE* lpCode = nullptr;
  WORD wHandler = 0;
  WORD wBlockFormat = 0;       // the block's word on status 121 or 3
  BOOL fFromList = FALSE;
  DWORD dwObjectList = 0;      // the gathered object list (a global handle), 0 none; the holder frees it
  BOOL fShared = FALSE;        // the handler lies in a shared script (what the handler cache keeps out)
  // When set, a hit copies the whole block that holds the handler here (a
  // shared script's data is only locked while it is looked at).
  std::vector<BYTE>* lpBlockOut = nullptr;
};

// The script of one object as the store finds it.
struct SCRIPTVIEW {
  const BYTE* block = nullptr;
  WORD cbBlock = 0;
  const BYTE* text = nullptr;
  WORD cbText = 0;
  const void* locked = nullptr;      // a kind-9 resource's data, unlocked by the release
  const void* lockedText = nullptr;  // a kind-10 resource's data
};

// What CDBENUMSCRIPTHANDLERS is given: the object and its script, and the
// callback that receives each handler name of kind 4 or 8.
struct CDBENUMHANDLERS {
  const void* object;
  HOBJFILE file;  // holds the script's resources
  WORD wScript;
  BYTE bKind;
  BOOL (*proc)(LPCSTR name, BYTE handlerKind, OBJARG data);  // nonzero ends the walk
  OBJARG data;
};

extern "C" {

BOOL CDBSCRIPTSEARCH(CDBSTATUS* st, WORD unused, PLMSGREC* rec);
BOOL CDBSEARCHUP(CDBSTATUS* st, PLMSGREC* rec);
BOOL CDBFINDHANDLERINSCRIPT(CDBSTATUS* st, const void* object, WORD script, BYTE kind, PLMSGREC* rec);
BOOL CDBFINDHANDLER(const BYTE* block, DWORD size, PLMSGREC* rec);

DWORD CDBSTOREOBJECTSCRIPT(CDBSTATUS* st, void* object, WORD script, BYTE kind, const CDBSCRIPTCOPY* copy);
void CDBFREEOBJECTSCRIPT(const void* object, WORD script, BYTE kind);
BOOL CDBGETOBJECTSCRIPT(CDBSTATUS* st, HOBJFILE file, const void* object, WORD script, BYTE kind,
                        CDBSCRIPTCOPY* copy, BOOL lengthsOnly);
DWORD CDBCOPYOBJECTSCRIPT(CDBSTATUS* st, void* object, HOBJFILE file, WORD script, BYTE kind, BOOL share);
WORD CDBMAKESCRIPTTEXTRES(CDBSTATUS* st, HOBJFILE file, const BYTE* text, WORD length);
WORD CDBMAKESCRIPTBLOCKRES(CDBSTATUS* st, HOBJFILE file, WORD textRes, const BYTE* block, WORD length);
BOOL CDBENUMSCRIPTHANDLERS(LPSTR buffer, WORD size, const CDBENUMHANDLERS* walk);

WORD CDBTEXTTOBUFFER(CDBSTATUS* st, LPCSTR text, LPSTR buffer, WORD size);
// A string value of the text in the context's heap; the empty value for a
// null or empty text, and for a failure (status 13).
VALUE CDBTEXTTOVALUE(PLCONTEXT* ctx, CDBSTATUS* st, LPCSTR text);
WORD OBJNEWTEXT(CDBSTATUS* st, const void* object, WORD old, LPCSTR text);

}  // extern "C"

namespace ql::store {

// The script word and kind of an object, by its type (the word before it);
// false when the object has no place for them or is not one of ours.
bool scriptSlotOf(const void* object, WORD* script, BYTE* kind);
bool setScriptSlot(void* object, WORD script, BYTE kind);
// Replaces the script of an object and writes its new word and kind.
bool setObjectScript(CDBSTATUS* st, void* object, const CDBSCRIPTCOPY* copy);
// The script of an object, checked; release it with releaseScript.
bool openScript(CDBSTATUS* st, HOBJFILE file, const void* object, WORD script, BYTE kind, SCRIPTVIEW* view);
void releaseScript(SCRIPTVIEW* view);
void freeScriptCopy(CDBSCRIPTCOPY* copy);

// What the search needs of the graphic classes: where the script of a
// viewer lies, the parent of a graphic object, and the gathering of the
// object lists of a layer. Each member left null has the default its note
// gives.
struct ScriptServices {
  // The script word and kind of a viewer. Default: a viewer has none.
  bool (*viewerScript)(const void* viewer, WORD* script, BYTE* kind);
  // The object above a graphic object. Default: the owner offset at byte 4
  // of the object in its segment (for a hotword of a background field, type
  // 24, in the current background's segment); 0 or the offset of the
  // segment's principal object gives that page or background.
  void* (*parentOf)(const void* object, WORD type);
  // Gathers the record's object list from the background and the page
  // (either may be null). Default: from each layer's object list in drawing
  // order, the objects whose scripts hold a handler of kind bListKind4 (4)
  // for the message (hash wHash4), then those with one of kind bListKind8
  // (8, hash wHash8), in a
  // moveable global block whose handle goes to dwObjectList: u16 count, then
  // per object u32 id number, u16 type, u8 handler kind, u8 layer kind
  // (FOUND_BKGND or FOUND_PAGE). The record's holder frees the block.
  void (*collectLayerObjects)(CDBSTATUS* st, PLMSGREC* rec, const void* bkgnd, const void* page);
};
ScriptServices setScriptServices(const ScriptServices& services);

// Who compiles a script again when its block is of an older format: given
// the stored text, it fills a new copy (block and stored text) and answers
// true. With one set, the search stores the new block and goes on; without
// (or when it fails) the search stops with status 121. Answers the old one.
using ScriptRecompiler = bool (*)(const BYTE* text, WORD cbText, CDBSCRIPTCOPY* out);
ScriptRecompiler setScriptRecompiler(ScriptRecompiler recompile);

}  // namespace ql::store
