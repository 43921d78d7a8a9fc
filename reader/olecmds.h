// The reader's OLE commands: the verb menu and its identifiers, verbs,
// Insert Object, the Links dialog and dropped files (reader/olecmds.cpp).
// Objects are records of the current viewer's layers; "the null object"
// is a null pointer.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"
#include "platform/user.h"
#include "ql30utl/ole.h"
#include "store/status.h"
#include "values/value.h"

struct VIEWERREC;

namespace ql::reader::ole {
// The identifiers handed out for the current verb menu (OLEVERBIDS).
const std::vector<WORD>& verbIds();
void resetVerbIds();
// The linked OLE objects of a layer, in drawing order.
std::vector<void*> linkedObjects(void* layer);
// What the Links dialog answered, carried out per link: a changed source
// sets `reference`, update now sets `uptodate`, a changed mode sets
// `updatetype`. The first failure's status (the others still run), or 0.
CDBSTATUS applyLinkChanges(const std::vector<void*>& links, const OLEMLINKSDATA& data);
// Objects made from dropped files at a client point (each a 100-pixel box
// from the point): false at the first that cannot be made, whose status
// is raised as a script error. droppedOnViewer is the viewers' drop handler.
bool placeDroppedFiles(VIEWERREC* v, const std::vector<std::string>& files, POINT at);
void droppedOnViewer(VIEWERREC* v, const std::vector<std::string>& files, POINT at);
// The index-th verb (0-based) of a class's list, "" when there is none.
std::string verbOfClass(const std::string& cls, int index);
// The default of ButtonDoubleClick (5) on an OLE object: its verb 0, a
// failure raised as a script error. False for any other message or object.
bool doubleClickDefault(PLCONTEXT* ctx, WORD number, VALUE target);
// A reference ("class,document,item") as the dialog's link text and back.
std::string referenceToLinkText(const std::string& reference);
std::string linkTextToReference(const std::string& linkText);
}  // namespace ql::reader::ole

extern "C" {
// The default of InsertOleObject: the Insert Object dialog, then an object
// of the chosen class on the viewer's layer (removed again when it cannot
// be made; the store's status is raised as a script error).
BOOL OLEINSERTOBJECT(HWND window);
// The default of OleLinks; does nothing while its dialog is open.
BOOL OLEEDITLINKS(HWND window);
// True when an OLE object of the current page or background has a link.
BOOL OLEHASLINKS(void);
// Puts the selected object's verbs in place of the menu's OleAction item
// (or of the submenu of the previous verbs); FALSE when there is neither.
BOOL OLEFILLVERBMENU(HMENU menu);
// 0 for OleAction (156), the 1-based place of a verb identifier, else -1.
int OLEVERBINDEX(WORD id);
// A verb chosen from the menu (its 0-based index, as OLEVERBINDEX gives it): sent as
// MenuItemSelected with the verb's name and "OleAction", or carried out
// at once when `direct`.
BOOL OLEVERBCOMMAND(void* object, int index, BOOL direct);
// Sets the object's `action` to the verb (the name given, or the index-th
// verb of its class; -1 the first); TRUE on success.
BOOL OLEDOVERB(void* object, int index, LPCSTR name);
// The index-th verb of the object's class (0-based); TRUE when found.
BOOL OLEVERBNAME(int index, LPSTR out, UINT size, void* object);
// The one selected object when it is a usable OLE object, else null.
void* OLESELECTEDOBJECT(void);
// Objects made from the files of a drop; TRUE when all were placed.
BOOL OLEDROPFILES(HANDLE drop);
// Callbacks of the layer enumeration: a linked object joins the list
// (a std::vector<void*>), or sets the running answer (a BOOL).
BOOL VLOLELINKSENUM(void* object, BOOL layerFlag, void* list);
BOOL VLOLEQUERYLINKSENUM(void* object, BOOL layerFlag, void* running);
// The command identifier of verb `index` (491 + index), kept in OLEVERBIDS;
// 0 outside 0-20 or when the list cannot grow.
UINT VLOLEGETNEXTMENUID(WORD flag, WORD index);
// TRUE when the registration database knows the file's extension and its
// class has a server: the class's description in `out`.
BOOL OLECLASSOFFILE(LPCSTR file, LPSTR out, UINT size);
}  // extern "C"

extern "C" {
// Defaults of InsertOleObject (154), OleLinks (155) and OleAction (156,
// the verb's name as its argument; the selected object carries it out).
BOOL OLEINSERTOBJECTDEFAULT(PLCONTEXT* ctx, WORD count, const VALUE* args, VALUE target);
BOOL OLELINKSDEFAULT(PLCONTEXT* ctx, WORD count, const VALUE* args, VALUE target);
BOOL OLEACTIONDEFAULT(PLCONTEXT* ctx, WORD count, const VALUE* args, VALUE target);
// A menu command that is a verb of the verb menu: carried out for the
// selected OLE object; FALSE when the identifier is no verb.
BOOL OLEVERBMENUCOMMAND(WORD id);
}
