// The reader's side of OLE objects: the verb menu of the selected object
// and its command identifiers, carrying out a verb, Insert Object, the
// Links dialog, and objects made from files dropped on a viewer.
//
// Invariants: verb command identifiers are 491-511 (at most 21 verbs); the
// list of identifiers handed out for the current verb menu is kept here
// (OLEVERBIDS) and only grows through VLOLEGETNEXTMENUID. Objects are
// reached as records of the current viewer's layers; an object whose OLE
// record is damaged is never offered a verb.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dropfiles.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "ql30utl/ole.h"
#include "ql30utl/strmgr.h"
#include "ql30utl/units.h"
#include "reader/olecmds.h"
#include "reader/commands.h"
#include "reader/shell.h"
#include "reader/viewer.h"
#include "render/create.h"
#include "render/display.h"
#include "render/gobject.h"
#include "render/ole.h"
#include "render/propids.h"
#include "script/builtin_args.h"
#include "render/select.h"
#include "store/layerlist.h"
#include "store/members.h"
#include "store/objref.h"
#include "store/propids.h"

namespace ql::reader::ole {
namespace {

// OLEVERBINDEX gives this command index 0, so it never counts as an entry of the verb list.
// OLEFILLVERBMENU also uses it to find where the verbs go in the menu.
constexpr WORD kCmdOleAction = 156;
constexpr WORD kMsgButtonDoubleClick = 5;
constexpr WORD kFirstVerbId = 491;
constexpr WORD kMaxVerbs = 21;
constexpr WORD kHelpInsertObject = 696, kHelpLinks = 697;
constexpr WORD kStrVerbObject = 5604, kStrVerbItem = 5649, kStrClassList = 5612, kStrDropKnown = 5730,
               kStrDropUnknown = 5731;
// The order matters: OLEEDITLINKS copies these texts by position into the dialog's caption slots.
constexpr WORD kLinkCaptions[OLEML_CAPTIONS] = {5605, 5606, 5610, 5611, 5608, 5609, 5617};
constexpr DWORD kAutomatic = 115, kManual = 116;
// Link state, in the low word of GOPROP_OLELINKSTATE, of an object that usable() rejects.
constexpr WORD kUnusable = 3;
constexpr SHORT kDropBox = 100;  // pixels a side of an object made from a dropped file
constexpr UINT kTextRoom = 256;

// Identifiers in the order they were handed out. OLEVERBINDEX derives a verb's index from the
// position here, so reordering this list would make a menu item name another verb.
std::vector<WORD> g_verbIds;  // OLEVERBIDS
// True while the Links dialog runs; OLEEDITLINKS returns at once when it is set.
bool g_linksOpen = false;

std::string text(WORD id) {
  char b[kTextRoom] = {};
  LOADRESSTR(static_cast<SHORT>(id), b, sizeof b);
  return b;
}

// Falls back to the main viewer when there is no current one. The result can still be null, so
// callers test it or pass it through instanceOf, which turns null into instance 0.
VIEWERREC* current() { return shell().lpCurViewer ? shell().lpCurViewer : shell().lpMainViewer; }
WORD instanceOf(VIEWERREC* v) { return v ? static_cast<WORD>(v->hClient) : 0; }

DWORD getProp(CDBSTATUS* st, void* object, WORD id, OBJARG a = 0, OBJARG b = 0) {
  return OLEGETPROP(st, object, id, a, b);
}

// Reads the object's reference into a fixed buffer of 256 bytes. A store error yields an empty
// string, so callers cannot tell a failed read from an empty reference.
std::string reference(void* object) {
  char b[kTextRoom] = {};
  CDBSTATUS st = 0;
  getProp(&st, object, GOPROP_REFERENCE, reinterpret_cast<OBJARG>(b), sizeof b);
  return st ? std::string() : std::string(b);
}

// The length passed with the text includes its terminating zero: "Edit" is sent with 5.
bool setText(CDBSTATUS* st, void* object, WORD id, const std::string& t) {
  return OLESETPROP(st, object, id, reinterpret_cast<OBJARG>(t.c_str()), static_cast<OBJARG>(t.size() + 1)) != 0;
}

bool isOle(void* object) {
  auto v = ql::render::GraphicObjectView::of(object);
  return v.valid() && v.type() == ql::render::ole::kType;
}

bool usable(void* object) {
  CDBSTATUS st = 0;
  return isOle(object) && LOWORD(getProp(&st, object, GOPROP_OLELINKSTATE)) != kUnusable;
}

// The page or background records the current viewer shows (0 background, 1 page).
void* viewLayer(VIEWERREC* v, int layer) {
  IMCLIENTREC* c = ql::render::clientRec(instanceOf(v));
  return c && c->view ? ql::render::viewLayerObject(*c->view, layer) : nullptr;
}

// Removes an object that could not be made, clearing the selection when it was selected.
void removeFailed(VIEWERREC* v, void* object) {
  // The selection holds object offsets, not pointers, so the object is first turned into its
  // offset. This must come before the delete: afterwards the selection would still hold the offset
  // of an object that is gone.
  const WORD instance = instanceOf(v);
  if (instance) {
    const std::vector<WORD> sel = ql::render::selectionOf(instance);
    CDBSTATUS st = 0;
    const WORD self = LOWORD(OBJOPTOOH(&st, object));
    if (std::find(sel.begin(), sel.end(), self) != sel.end()) SELCLEAR(instance);
  }
  // A status of its own, so that a failing delete does not replace the error that placeObject is
  // about to return.
  CDBSTATUS st = 0;
  GRAPHICDELETE(&st, object);
}

// Makes an OLE object on the viewer's current layer and sets its reference:
// the status of the failure (the object is then gone), 0 on success.
CDBSTATUS placeObject(VIEWERREC* v, const RECT& bounds, const std::string& ref, void** made) {
  if (made) *made = nullptr;
  void* layer = THREADCURRENTLAYER(instanceOf(v));
  if (!layer) return CDBSTATUS_OLE_DAMAGED;
  CDBSTATUS st = 0;
  // The result is an offset within the layer's segment, with 0 for failure; adding the segment's
  // base gives the object's address. A failure that left no status is reported as lack of memory,
  // so that the caller never takes it for success.
  const WORD off = GRAPHICCREATE(&st, layer, ql::render::ole::kType, &bounds);
  if (!off) return st ? st : CDBSTATUS_NO_MEMORY;
  void* object = ql::store::segmentBase(layer) + off;
  if (!setText(&st, object, GOPROP_REFERENCE, ref)) {
    removeFailed(v, object);
    return st ? st : CDBSTATUS_OLE_DAMAGED;
  }
  if (made) *made = object;
  return 0;
}

// The class whose readable name (the value of its key) the Insert Object
// list shows; the text itself when no class with a server has that name.
std::string classOfName(const std::string& name) {
  char key[kTextRoom];
  for (DWORD i = 0; RegEnumKey(HKEY_CLASSES_ROOT, i, key, sizeof key) == ERROR_SUCCESS; ++i) {
    // Keys that begin with a dot are file extensions, not classes.
    if (key[0] == '.') continue;
    char value[kTextRoom] = {};
    // RegQueryValue overwrites the size with the length it found, so it is set again for each key.
    LONG n = sizeof value;
    if (RegQueryValue(HKEY_CLASSES_ROOT, key, value, &n) != ERROR_SUCCESS || name != value) continue;
    // A matching name is not enough: the class must also have a server key. The key is opened only
    // to see that it exists, and the search goes on when it does not, since another class may have
    // the same readable name.
    HKEY k = 0;
    if (RegOpenKey(HKEY_CLASSES_ROOT, (std::string(key) + "\\protocol\\StdFileEditing\\server").c_str(), &k) !=
        ERROR_SUCCESS)
      continue;
    RegCloseKey(k);
    return key;
  }
  return name;
}

}  // namespace

// Picks one verb, counted from 0, out of the comma-separated list for a class. With "Edit,Play"
// and index 1 the search finds the comma at 4, starts at 5 and returns "Play"; index 2 finds no
// further comma and returns an empty string. A negative index skips the loop and so gives the
// first verb, which OLEACTIONDEFAULT relies on when no verb was named.
std::string verbOfClass(const std::string& cls, int index) {
  HGLOBAL list = 0;
  UINT count = 0;
  if (cls.empty() || !OLEMGETVERBLIST(cls.c_str(), &list, &count, TRUE, TRUE) || !list) return {};
  const char* p = static_cast<const char*>(GlobalLock(list));
  // Copied before the unlock and free below, because the pointer is good only while the block is
  // locked.
  const std::string verbs = p ? p : "";
  GlobalUnlock(list);
  GlobalFree(list);
  size_t start = 0;
  for (int i = 0; i < index && start != std::string::npos; ++i) {
    start = verbs.find(',', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos || start >= verbs.size()) return {};
  return verbs.substr(start, verbs.find(',', start) - start);
}

// Returns false when the message is not a double click or the target is not an OLE object, leaving
// it to the caller. Once the target is known to be an OLE object the answer is true, even if the
// class has no verb or the action fails; a failure is recorded as a class 2 error in the context.
bool doubleClickDefault(PLCONTEXT* ctx, WORD number, VALUE target) {
  if (number != kMsgButtonDoubleClick) return false;
  const DWORD ref = ql::script::operandRef(ctx, target);
  if (!ref || ref == CDBREF_NULL) return false;
  CDBSTATUS st = 0;
  if (CDBGETVALUE(&st, ref, GOPROP_TYPE, 0, 0) != ql::render::ole::kType || st) return false;
  char buf[kTextRoom] = {};
  CDBGETVALUE(&st, ref, GOPROP_REFERENCE, reinterpret_cast<OBJARG>(buf), sizeof buf);
  // Verb 0 of the object's class.
  const std::string verb = st ? std::string() : verbOfClass(ql::render::ole::classOfReference(buf), 0);
  if (!st && !verb.empty())
    CDBSETVALUE(&st, ref, GOPROP_ACTION, reinterpret_cast<OBJARG>(verb.c_str()), static_cast<OBJARG>(verb.size() + 1));
  if (st) CDBSETPLERR(ctx, 2, st, 0);
  return true;
}

const std::vector<WORD>& verbIds() { return g_verbIds; }
void resetVerbIds() { g_verbIds.clear(); }

std::vector<void*> linkedObjects(void* layer) {
  std::vector<void*> out;
  OLEENUMOBJECTS(layer, VLOLELINKSENUM, FALSE, &out);
  return out;
}

// The dialog's arrays run parallel to `links`, so entry i of the data describes links[i]; the loop
// stops at the shorter of the two. One link's failure does not stop the others, and the first
// error is the one returned.
CDBSTATUS applyLinkChanges(const std::vector<void*>& links, const OLEMLINKSDATA& data) {
  CDBSTATUS first = 0;
  for (UINT i = 0; i < data.cLinks && i < links.size(); ++i) {
    void* object = links[i];
    const WORD flags = data.lpwFlags[i];
    CDBSTATUS st = 0;
    // The new reference is stored before the update, so that the update works on the new document.
    // The later steps for this link are skipped once one has failed.
    if (flags & OLEML_DOCCHANGED) setText(&st, object, GOPROP_REFERENCE, linkTextToReference(data.lplpszLinks[i]));
    if (!st && (flags & OLEML_UPDATENOW)) OLESETPROP(&st, object, GOPROP_UPTODATE, 1, 0);
    if (!st && (flags & OLEML_TYPECHANGED)) {
      OLESETPROP(&st, object, GOPROP_UPDATETYPE, data.lpwAutomatic[i] ? kAutomatic : kManual, 0);
      if (!st) OBJMSGNEAR(&st, object, ql::render::ole::kMsgUpdateLinkOptions, 0, 0);
    }
    if (st && !first) first = st;
  }
  return first;
}

// Makes one object per file, every one at the same drop point. The first failure ends the loop
// with the error recorded, and objects already made for earlier files stay on the page.
bool placeDroppedFiles(VIEWERREC* v, const std::vector<std::string>& files, POINT at) {
  if (!v) return false;
  for (const std::string& file : files) {
    char cls[kTextRoom] = {}, ref[kTextRoom] = {};
    const bool known = OLECLASSOFFILE(file.c_str(), cls, sizeof cls);
    // The resource text serves as the format and receives the file name, then the class name. An
    // edited string may therefore use at most two %s, in that order; for an unknown file the class
    // name is empty.
    std::snprintf(ref, sizeof ref, text(known ? kStrDropKnown : kStrDropUnknown).c_str(), file.c_str(), cls);
    // Pixels are converted to page units corner by corner, after the box size is added: a drop at
    // 30,40 gives the corners 30,40 and 130,140 before conversion.
    const RECT box{CXTTOPXT(static_cast<SHORT>(at.x)), CYTTOPYT(static_cast<SHORT>(at.y)),
                   CXTTOPXT(static_cast<SHORT>(at.x + kDropBox)), CYTTOPYT(static_cast<SHORT>(at.y + kDropBox))};
    if (CDBSTATUS st = placeObject(v, box, ref, nullptr)) {
      CDBSETPLERR(&ql::reader::shell().ctx, 2, st, 0);
      return false;
    }
  }
  return true;
}

// Unlike OLEDROPFILES, ignores the result and resets the error state afterwards, so a failed drop
// is not reported to the caller.
void droppedOnViewer(VIEWERREC* v, const std::vector<std::string>& files, POINT at) {
  placeDroppedFiles(v, files, at);
  PLERRRESET();
}

std::string referenceToLinkText(const std::string& ref) {
  // "class,document,item" becomes the dialog's "kind,class,document,item".
  return "linked," + ref;
}

// Undoes referenceToLinkText by dropping everything up to the first comma: "linked,Sheet,a.dat,R1"
// becomes "Sheet,a.dat,R1". Later commas belong to the reference and stay; a text without a comma
// is returned unchanged.
std::string linkTextToReference(const std::string& linkText) {
  const size_t comma = linkText.find(',');
  return comma == std::string::npos ? linkText : linkText.substr(comma + 1);
}

}  // namespace ql::reader::ole

using namespace ql::reader::ole;

extern "C" {

// Callback that OLEFILLVERBMENU passes on for numbering the verb items. Index 0 gives 491 and
// index 20 gives 511; from 21 on the answer is 0, meaning no identifier. Asking twice for the same
// index adds nothing to the list.
UINT VLOLEGETNEXTMENUID(WORD, WORD index) {
  if (index >= kMaxVerbs) return 0;
  const WORD id = static_cast<WORD>(kFirstVerbId + index);
  try {
    if (std::find(g_verbIds.begin(), g_verbIds.end(), id) == g_verbIds.end()) g_verbIds.push_back(id);
  } catch (const std::bad_alloc&) {
    // The exception must not escape through the C interface into the code that called back.
    return 0;
  }
  return id;
}

// Returns 0 for the general OleAction command, the position counted from 1 for an identifier
// handed out, and -1 for any other. If identifiers were handed out in order, 491 gives 1 and 492
// gives 2.
int OLEVERBINDEX(WORD id) {
  if (id == kCmdOleAction) return 0;
  auto it = std::find(g_verbIds.begin(), g_verbIds.end(), id);
  return it == g_verbIds.end() ? -1 : static_cast<int>(it - g_verbIds.begin()) + 1;
}

BOOL OLEVERBNAME(int index, LPSTR out, UINT size, void* object) {
  if (!out || !size || !isOle(object)) return FALSE;
  out[0] = 0;
  const std::string verb = verbOfClass(ql::render::ole::classOfReference(reference(object)), index);
  // A verb that does not fit with its terminating zero is refused, not cut short, since a
  // shortened name would be a different verb.
  if (verb.empty() || verb.size() >= size) return FALSE;
  std::memcpy(out, verb.c_str(), verb.size() + 1);
  return TRUE;
}

// Goes from the extension to its class key, requires a server for that class, and returns the
// class's readable name, not its key. The name is cut to fit `size`.
BOOL OLECLASSOFFILE(LPCSTR file, LPSTR out, UINT size) {
  if (!file || !out || !size) return FALSE;
  out[0] = 0;
  std::string f = file;
  const size_t dot = f.find_last_of('.');
  // The last dot must lie in the file name itself: in "dir.old\file" a backslash follows it, so
  // the file has no extension.
  if (dot == std::string::npos || f.find_first_of("\\/", dot) != std::string::npos) return FALSE;
  char cls[kTextRoom] = {};
  LONG n = sizeof cls;
  if (RegQueryValue(HKEY_CLASSES_ROOT, f.substr(dot).c_str(), cls, &n) != ERROR_SUCCESS || !cls[0]) return FALSE;
  HKEY k = 0;
  const std::string server = std::string(cls) + "\\protocol\\StdFileEditing\\server";
  if (RegOpenKey(HKEY_CLASSES_ROOT, server.c_str(), &k) != ERROR_SUCCESS) return FALSE;
  RegCloseKey(k);
  char desc[kTextRoom] = {};
  // The first query changed the size; without this the second would be told the wrong room.
  n = sizeof desc;
  if (RegQueryValue(HKEY_CLASSES_ROOT, cls, desc, &n) != ERROR_SUCCESS) return FALSE;
  std::snprintf(out, size, "%s", desc);
  return TRUE;
}

// A given name wins and `index` is then unused; only a null or empty name makes the index count.
// The verb is carried out by setting the object's action property to its name.
BOOL OLEDOVERB(void* object, int index, LPCSTR name) {
  if (!isOle(object)) return FALSE;
  char verb[kTextRoom] = {};
  if (name && *name) std::snprintf(verb, sizeof verb, "%s", name);
  else if (!OLEVERBNAME(index, verb, sizeof verb, object)) return FALSE;
  const HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
  CDBSTATUS st = 0;
  const bool ok = setText(&st, object, GOPROP_ACTION, verb);
  SetCursor(old);
  if (!ok) {
    CDBSETPLERR(&ql::reader::shell().ctx, 2, st, 0);
    return FALSE;
  }
  return TRUE;
}

// With `direct` set the verb runs here. Otherwise its name is sent to the viewer as an OleAction
// menu message, whose default, OLEACTIONDEFAULT, performs it on the selected object.
BOOL OLEVERBCOMMAND(void* object, int index, BOOL direct) {
  if (!usable(object)) return FALSE;
  char verb[kTextRoom] = {};
  if (!OLEVERBNAME(index, verb, sizeof verb, object)) return FALSE;
  if (direct) return OLEDOVERB(object, index, verb);
  VIEWERREC* v = current();
  if (!v) return FALSE;
  MENUSENDNAMES(v, ql::reader::kMsgMenuItemSelected, verb, "OleAction");
  return TRUE;
}

// Only ever sets the flag, never clears it, so one BOOL can serve several layers; the caller
// starts it at FALSE.
BOOL VLOLEQUERYLINKSENUM(void* object, BOOL, void* running) {
  auto* any = static_cast<BOOL*>(running);
  if (any && usable(object) && LOWORD(ql::render::ole::linkStateOf(object)) == ql::render::ole::kLinked) *any = TRUE;
  return TRUE;
}

BOOL VLOLELINKSENUM(void* object, BOOL, void* list) {
  auto* links = static_cast<std::vector<void*>*>(list);
  if (links && usable(object) && LOWORD(ql::render::ole::linkStateOf(object)) == ql::render::ole::kLinked)
    links->push_back(object);
  return TRUE;
}

BOOL OLEHASLINKS(void) {
  VIEWERREC* v = current();
  BOOL any = FALSE;
  for (int layer = 0; layer < 2 && !any; ++layer)
    if (void* l = viewLayer(v, layer)) OLEENUMOBJECTS(l, VLOLEQUERYLINKSENUM, static_cast<BOOL>(layer), &any);
  return any;
}

// Gives an object only when exactly one is selected and it is a usable OLE object. Selection
// entries are offsets in the current layer's segment, hence the addition of its base.
void* OLESELECTEDOBJECT(void) {
  VIEWERREC* v = current();
  const WORD instance = instanceOf(v);
  if (!instance) return nullptr;
  const std::vector<WORD> sel = ql::render::selectionOf(instance);
  void* layer = THREADCURRENTLAYER(instance);
  if (sel.size() != 1 || !layer) return nullptr;
  void* object = ql::store::segmentBase(layer) + sel[0];
  return usable(object) ? object : nullptr;
}

BOOL OLEFILLVERBMENU(HMENU menu) {
  const int n = GetMenuItemCount(menu);
  // Position of the item to replace: the plain OleAction item, or a submenu from an earlier fill,
  // recognised by a verb identifier inside it.
  int at = -1;
  for (int i = 0; i < n && at < 0; ++i) {
    if (GetMenuItemID(menu, i) == kCmdOleAction) at = i;
    else if (HMENU sub = GetSubMenu(menu, i))
      for (int j = 0; j < GetMenuItemCount(sub) && at < 0; ++j)
        if (OLEVERBINDEX(static_cast<WORD>(GetMenuItemID(sub, j))) > 0) at = i;
  }
  if (at < 0) return FALSE;
  // Must follow the search above, which recognises the old submenu by the identifiers still in
  // this list.
  g_verbIds.clear();
  const std::string item = text(kStrVerbItem), word = text(kStrVerbObject);
  void* object = OLESELECTEDOBJECT();
  std::string cls, verbs;
  if (object) {
    cls = ql::render::ole::classOfReference(reference(object));
    HGLOBAL list = 0;
    UINT count = 0;
    if (OLEMGETVERBLIST(cls.c_str(), &list, &count, TRUE, FALSE) && list) {
      if (const char* p = static_cast<const char*>(GlobalLock(list))) verbs = p;
      GlobalUnlock(list);
      GlobalFree(list);
    }
  }
  // The record only points into the local strings, which outlive the call below. Without a
  // selected object or without verbs the verb pointer is null, and the menu item is still rebuilt.
  OLEMVERBMENU rec{item.c_str(), word.c_str(), cls.c_str(), verbs.empty() ? nullptr : verbs.c_str()};
  return OLEMADDVERBMENUITEMEX(MAKELONG(at, menu), kCmdOleAction, &rec, VLOLEGETNEXTMENUID);
}

// FALSE means only that making the object failed, with the error recorded; no viewer and a
// cancelled dialog both return TRUE.
BOOL OLEINSERTOBJECT(HWND window) {
  VIEWERREC* v = current();
  if (!v) return TRUE;
  char cls[OLEM_CLASS_SIZE] = {};
  const HWND owner = v->hwndFrame ? v->hwndFrame : (GetActiveWindow() ? GetActiveWindow() : window);
  if (OLEMINSERTOBJECTEX(owner, cls, kHelpInsertObject) != 1) return TRUE;  // cancelled
  const RECT anywhere{-1, -1, -1, -1};  // the store places it
  void* made = nullptr;
  // The dialog returns the readable class name, so it is mapped back to the registry key before it
  // becomes the reference.
  if (CDBSTATUS st = placeObject(v, anywhere, classOfName(cls), &made)) {
    CDBSETPLERR(&ql::reader::shell().ctx, 2, st, 0);
    return FALSE;
  }
  CDBSTATUS st = 0;
  OLESETPROP(&st, made, GOPROP_OLEINSERTED, 1, 0);
  return TRUE;
}

BOOL OLEEDITLINKS(HWND window) {
  if (g_linksOpen) return TRUE;  // already running
  VIEWERREC* v = current();
  std::vector<void*> links;
  // Page links are listed before background links. This order fixes the index that the texts,
  // flags and update types below share with `links`.
  for (int layer = 1; layer >= 0; --layer)
    if (void* l = viewLayer(v, layer)) OLEENUMOBJECTS(l, VLOLELINKSENUM, static_cast<BOOL>(layer), &links);
  std::vector<std::string> captions;
  for (WORD id : kLinkCaptions) captions.push_back(text(id));
  std::vector<std::vector<char>> texts;
  std::vector<LPSTR> textPtrs;
  std::vector<WORD> flags(links.size(), 0), automatic(links.size(), 0);
  for (size_t i = 0; i < links.size(); ++i) {
    const std::string t = referenceToLinkText(reference(links[i]));
    // A buffer of the full size, whatever the text's length, because applyLinkChanges reads the
    // link texts back from the dialog's data.
    texts.emplace_back(OLEM_LINKTEXT_SIZE, '\0');
    std::snprintf(texts.back().data(), OLEM_LINKTEXT_SIZE, "%s", t.c_str());
    CDBSTATUS st = 0;
    automatic[i] = getProp(&st, links[i], GOPROP_UPDATETYPE) == kAutomatic ? 1 : 0;
  }
  for (auto& t : texts) textPtrs.push_back(t.data());
  OLEMLINKSDATA data{};
  data.cLinks = static_cast<UINT>(links.size());
  // The pointers are taken only after the caption list is complete: a growing vector moves its
  // strings and could leave earlier pointers dangling.
  for (int i = 0; i < OLEML_CAPTIONS; ++i) data.lpszCaptions[i] = captions[i].c_str();
  data.lpwFlags = flags.data();
  data.lpwAutomatic = automatic.data();
  data.lplpszLinks = textPtrs.data();
  g_linksOpen = true;
  const HWND owner = v && v->hwndFrame ? v->hwndFrame : window;
  const int r = OLEMLINKSEX(owner, &data, kHelpLinks, 0);
  g_linksOpen = false;
  if (r != 1) return TRUE;
  if (CDBSTATUS st = applyLinkChanges(links, data)) {
    CDBSETPLERR(&ql::reader::shell().ctx, 2, st, 0);
    return FALSE;
  }
  return TRUE;
}

BOOL OLEDROPFILES(HANDLE drop) {
  VIEWERREC* v = current();
  if (!v || !drop) return FALSE;
  POINT at{0, 0};
  DragQueryPoint(drop, &at);
  return placeDroppedFiles(v, ql::reader::droppedFiles(drop), at) ? TRUE : FALSE;
}

}  // extern "C"

// The defaults of the script messages InsertOleObject, OleLinks and OleAction.
extern "C" {

BOOL OLEINSERTOBJECTDEFAULT(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  OLEINSERTOBJECT(0);
  return TRUE;
}

BOOL OLELINKSDEFAULT(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  OLEEDITLINKS(0);
  return TRUE;
}

BOOL OLEACTIONDEFAULT(PLCONTEXT* ctx, WORD count, const VALUE* args, VALUE) {
  std::string verb;
  VALUE t = 0;
  if (count >= 1 && args && VALUETOSTRING(ctx, &t, args[0])) {
    if (LPCSTR p = VALUESTRINGPOINTER(ctx, t)) verb = p;
    // The conversion may hand back the argument itself; only a newly made string is freed here,
    // since the argument belongs to the caller.
    if (t != args[0]) VALUEFREE(ctx, t);
  }
  // An empty verb makes OLEDOVERB look up index -1, which gives the first verb of the object's
  // class.
  if (void* object = OLESELECTEDOBJECT()) OLEDOVERB(object, -1, verb.c_str());
  return TRUE;
}

BOOL OLEVERBMENUCOMMAND(WORD id) {
  // OleAction itself (index 0) goes the way of every command.
  const int index = id == kCmdOleAction ? -1 : OLEVERBINDEX(id);
  // Identifiers outside the current verb list are left to other handlers. A known one counts as
  // handled even when no object is selected any more.
  if (index < 1) return FALSE;
  if (void* object = OLESELECTEDOBJECT()) OLEVERBCOMMAND(object, index, FALSE);
  return TRUE;
}

}  // extern "C"
