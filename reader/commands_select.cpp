// Defaults of the commands that work on a viewer's selection and view:
// Group and Ungroup, Select Page, Duplicate, the six Align commands,
// Background and Foreground, Show Hotwords, Draw Direct, Transparent, Draw
// Centered, Size To Page and Size To Viewer, Create and Remove Hotword; Cut
// and Clear of objects; and EDITSELECTIONOP, through which they send the selection
// operations of the current viewer's client and report a failure.
//
// Objects a command makes (a group, duplicates) are told `Make`; objects
// it moves are told `Moved`; a group that goes is told `Destroy` first.
#include <vector>

#include "reader/commands.h"
#include "reader/shell.h"
#include "reader/viewer.h"
#include "reader/viewer_window.h"
#include "reader/raise.h"
#include "ql30utl/units.h"
#include "render/display.h"
#include "render/focus.h"
#include "render/gobject.h"
#include "render/group.h"
#include "render/propids.h"
#include "render/select.h"
#include "script/sysprops.h"
#include "store/layer.h"
#include "store/members.h"
#include "store/propids.h"
#include "store/script.h"
#include "store/objref.h"
#include "store/objtext.h"

namespace ql::reader {
namespace {

// Selection operations.
constexpr WORD kOpCut = 4096, kOpClear = 4098, kOpPaste = 4099, kOpGroup = 4109, kOpUngroup = 4110,
               kOpSelectPage = 4158, kOpAlign = 4166, kOpDuplicate = 4199;
// Messages told to the objects a command makes, moves or ends.
constexpr WORD kMsgMoved = 28, kMsgMake = 29, kMsgDestroy = 30;
// Commands.
constexpr WORD kCmdSizeToPage = 42, kCmdSizeToViewer = 243, kCmdCreateHotword = 137, kCmdRemoveHotword = 138;
constexpr WORD kCmdDrawCentered = 50, kCmdDrawDirect = 51, kCmdTransparent = 53, kCmdBackground = 78,
               kCmdForeground = 82, kCmdShowHotWords = 88, kCmdGroup = 100, kCmdUngroup = 104,
               kCmdSelectPage = 139, kCmdDuplicate = 159, kCmdAlignFirst = 189, kCmdAlignLast = 194;
// Texts and errors.
constexpr WORD kAskRecordFields = 4008, kAskUngroupScript = 4013;
constexpr WORD kErrClipboard = 8182, kErrSetProperty = 8034, kErrNoSelection = 8048, kErrMakeHotword = 8183,
               kErrRemoveHotword = 8340;
// The focused field's hotword of its selection (get: the id; set: make one
// of an unmarked selection, or remove the one it is in).
constexpr WORD kFocusSelHotword = 0x5001;
constexpr WORD kFieldType = 10, kRecordFieldType2 = 22, kHotwordType = 23, kRecordHotwordType = 24;
constexpr WORD kCmdClear = 55, kCmdCut = 57;
constexpr WORD kRecordFieldType = 22;
// Store statuses the failure report treats apart.
constexpr CDBSTATUS kStClipboardEmpty = CDBSTATUS_CANNOT_MAKE_RESOURCE,
                    kStClipboardBusy = CDBSTATUS_NOT_SAME_CONTAINER;
// The system properties of the reader's own flags.
constexpr WORD kSysHotwordsShown = 21, kSysDrawDirect = 97, kSysTransparent = 102;

PLCONTEXT* ctx() { return &shell().ctx; }
WORD instanceOf(VIEWERREC* v) { return v ? static_cast<WORD>(v->hClient) : 0; }

void raise(WORD cls, WORD code) {
  ql::reader::raiseError(ctx(), cls, code);
}

// The selected objects of the viewer (offsets in its current layer).
std::vector<WORD> selected(VIEWERREC* v) {
  const WORD instance = instanceOf(v);
  return instance ? ql::render::selectionOf(instance) : std::vector<WORD>{};
}

uint8_t* objectAt(VIEWERREC* v, WORD offset) {
  auto* layer = static_cast<uint8_t*>(THREADCURRENTLAYER(instanceOf(v)));
  return layer && offset ? ql::store::segmentBase(layer) + offset : nullptr;
}

// Tells each object a message without arguments, as a script would send it.
void tell(VIEWERREC* v, const std::vector<WORD>& objects, WORD message) {
  for (WORD off : objects) {
    uint8_t* object = objectAt(v, off);
    if (!object) continue;
    CDBSTATUS st = 0;
    const DWORD ref = CDBOBJECTTOREFVALUE(&st, object);
    if (ref == CDBREF_NULL) continue;
    VALUE target = VALUE_EMPTY;
    if (VALUEFROMCDBVALUE(ctx(), &target, ref)) {
      VIEWERCALLSCRIPT(MAKELONG(0, message), 0, nullptr, target, v);
      VALUEFREE(ctx(), target);
    }
    CDBDEREFVALUE(ref);
    PLERRRESET();
  }
}

constexpr BYTE kPageSelected = 0x01;  // the selection's flag: the page itself is selected

bool pageSelected(VIEWERREC* v) {
  return (ql::render::selectionFlags(instanceOf(v)) & kPageSelected) != 0;
}

bool g_drawCentered = false;

bool hasScript(uint8_t* object) {
  CDBSCRIPTCOPY copy;
  CDBSTATUS st = 0;
  OBJEXPORTMSGNEAR(&st, object, GOPROP_SCRIPT, reinterpret_cast<OBJARG>(&copy), 1, OBJMODE_GET);
  ql::store::setSendMode(OBJMODE_MESSAGE);
  return !st && (copy.cbText || copy.cbBlock);
}

BOOL ungroup(VIEWERREC* v) {
  const std::vector<WORD> objects = selected(v);
  uint8_t* group = objects.size() == 1 ? objectAt(v, objects[0]) : nullptr;
  if (!group || ql::render::GraphicObjectView::of(group).type() != GROUP_TYPE) return TRUE;
  if (hasScript(group) && APPMESSAGEBOX(kAskUngroupScript, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return TRUE;
  tell(v, objects, kMsgDestroy);
  EDITSELECTIONOP(kOpUngroup, 0, 0, 0, 0);
  return TRUE;
}

BOOL groupDefault(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  if (!v) return TRUE;
  if (selected(v).size() < 2 || pageSelected(v)) return ungroup(v);
  if (EDITSELECTIONOP(kOpGroup, 0, 0, 0, 0)) tell(v, selected(v), kMsgMake);
  return TRUE;
}

BOOL ungroupDefault(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  if (VIEWERREC* v = ql::reader::currentOrMainViewer()) ungroup(v);
  return TRUE;
}

BOOL selectPageDefault(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  EDITSELECTIONOP(kOpSelectPage, 0, 0, 0, 0);
  return TRUE;
}

BOOL duplicateDefault(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  if (v && EDITSELECTIONOP(kOpDuplicate, 0, 0, 0, 0)) tell(v, selected(v), kMsgMake);
  return TRUE;
}

BOOL alignDefault(PLCONTEXT*, WORD number, const VALUE*, VALUE) {
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  const WORD side = static_cast<WORD>(number - kCmdAlignFirst);
  if (v && EDITSELECTIONOP(kOpAlign, side, 0, 0, 0)) tell(v, selected(v), kMsgMoved);
  return TRUE;
}

BOOL layerDefault(PLCONTEXT*, WORD number, const VALUE*, VALUE) {
  if (VIEWERREC* v = ql::reader::currentOrMainViewer()) VIEWERSHOWLAYER(v, TRUE, number == kCmdBackground);
  return TRUE;
}

// Every window is drawn again with the hotwords shown or not.
BOOL showHotwordsDefault(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  ql::script::setSettingWord(kSysHotwordsShown, ql::script::settingWord(kSysHotwordsShown) ? 0 : 1);
  WORD i = 0;
  while (VIEWERREC* r = VIEWERENUM(&i, 0))
    if (r->hwndClient) InvalidateRect(r->hwndClient, nullptr, TRUE);
  return TRUE;
}

// Draw Direct and Transparent toggle the property of the selected objects
// (from the first one's state), or, with nothing but the page selected,
// the reader's own flag.
BOOL toggleDefault(PLCONTEXT*, WORD number, const VALUE*, VALUE) {
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  const WORD property = number == kCmdDrawDirect ? GOPROP_DRAWDIRECT : GOPROP_TRANSPARENT;
  const WORD flag = number == kCmdDrawDirect ? kSysDrawDirect : kSysTransparent;
  const std::vector<WORD> objects = selected(v);
  if (!v || objects.empty() || pageSelected(v)) {
    ql::script::setSettingWord(flag, ql::script::settingWord(flag) ? 0 : 1);
    return TRUE;
  }
  CDBSTATUS st = 0;
  const DWORD now = VLCDBGETSELECTPROP(&st, v->hClient, property, 0, 0);
  if (!st) VLCDBSETSELECTPROP(&st, v->hClient, property, now ? 0 : 1, 0);
  if (st) raise(2, kErrSetProperty);
  return TRUE;
}

BOOL drawCenteredDefault(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  g_drawCentered = !g_drawCentered;
  return TRUE;
}

// The viewer's frame takes its page's size (with its bars), where its
// settings place it.
BOOL sizeToPageDefault(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  if (!v || !v->hwndFrame || v->vViewer == kNullRef || IsZoomed(v->hwndFrame) || IsIconic(v->hwndFrame)) return TRUE;
  BYTE settings[VSB_BYTES] = {};
  DWORD answer = 0;
  if (!VLCDBSENDVALUE(&answer, v->vViewer, GOMSG_VIEWERSETTINGS, reinterpret_cast<OBJARG>(settings), 0)) return TRUE;
  ql::store16(settings + VSB_SIZETOPAGE, 1);
  VIEWERPLACE(v, v->vPage, settings);
  return TRUE;
}

// The page (its background, which holds the size) takes the viewer's
// client size in page units.
BOOL sizeToViewerDefault(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  if (!v || !v->hwndClient || v->vBackground == kNullRef) return TRUE;
  RECT c{};
  GetClientRect(v->hwndClient, &c);
  const int zoom = viewerZoom(v);
  // The background's size setter takes the width and the height apart.
  const OBJARG width = CXTTOPXT(static_cast<SHORT>(c.right / zoom));
  const OBJARG height = CYTTOPYT(static_cast<SHORT>(c.bottom / zoom));
  if (!VLCDBSETVALUE(v->vBackground, GOPROP_SIZE, width, height)) raise(2, kErrSetProperty);
  return TRUE;
}

// The focused field (a field or record field), or null.
uint8_t* focusedField(VIEWERREC* v) {
  auto* rec = v && v->hClient ? static_cast<uint8_t*>(ql::render::focusedObject(instanceOf(v))) : nullptr;
  const WORD type = rec ? ql::render::GraphicObjectView::of(rec).type() : 0;
  return type == kFieldType || type == kRecordFieldType2 ? rec : nullptr;
}

// Tells the hotword of a field, by its id, a message.
void tellHotword(VIEWERREC* v, uint8_t* field, DWORD id, WORD message) {
  CDBSTATUS st = 0;
  const bool background = ql::render::layerOfObject(field) == 0;
  const DWORD page = ql::reader::referenceOf(v->vPage);
  const DWORD layer = background ? CDBCREATEBKGNDREF(&st, page) : CDBREFVALUE(page);
  if (layer == CDBREF_NULL) return;
  const WORD kind = ql::render::GraphicObjectView::of(field).type() == kFieldType ? kHotwordType : kRecordHotwordType;
  const DWORD ref = CDBCREATEGRAPHICREF(&st, kind, LOWORD(layer), CDBFIND_BYID, 0, static_cast<OBJARG>(id));
  CDBDEREFVALUE(layer);
  if (ref == CDBREF_NULL) return;
  VALUE target = VALUE_EMPTY;
  if (VALUEFROMCDBVALUE(ctx(), &target, ref)) {
    VIEWERCALLSCRIPT(MAKELONG(0, message), 0, nullptr, target, v);
    VALUEFREE(ctx(), target);
  }
  CDBDEREFVALUE(ref);
  PLERRRESET();
}

// Create Hotword makes a hotword of the focused field's selection and tells
// it Make; Remove Hotword tells the hotword the selection is in Destroy and
// takes it away.
BOOL hotwordDefault(PLCONTEXT*, WORD number, const VALUE*, VALUE) {
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  uint8_t* field = focusedField(v);
  if (!field) return TRUE;
  const WORD instance = instanceOf(v);
  CDBSTATUS st = 0;
  if (number == kCmdCreateHotword) {
    // The field's one property toggles: a selection already in a hotword
    // would lose it.
    CDBSTATUS ks = 0;
    if (CDBGETFOCUSPROP(&ks, instance, kFocusSelHotword, 0, 0) && !ks) {
      raise(2, kErrMakeHotword);
      return TRUE;
    }
    CDBSETFOCUSPROP(&st, instance, kFocusSelHotword, 0, 0);
    const DWORD id = st ? 0 : CDBGETFOCUSPROP(&st, instance, kFocusSelHotword, 0, 0);
    if (!id || st) {
      raise(2, kErrMakeHotword);
      return TRUE;
    }
    tellHotword(v, field, id, kMsgMake);
  } else {
    const DWORD id = CDBGETFOCUSPROP(&st, instance, kFocusSelHotword, 0, 0);
    if (!id || st) {
      raise(2, kErrRemoveHotword);
      return TRUE;
    }
    tellHotword(v, field, id, kMsgDestroy);
    st = 0;
    CDBSETFOCUSPROP(&st, instance, kFocusSelHotword, 0, 0);
    if (st) raise(2, kErrRemoveHotword);
  }
  CDBSYNCSCREENS(&st, instance);
  return TRUE;
}

struct Row {
  WORD first, last;
  BOOL (*run)(PLCONTEXT*, WORD, const VALUE*, VALUE);
};
constexpr Row kRows[] = {
    {kCmdGroup, kCmdGroup, groupDefault},
    {kCmdUngroup, kCmdUngroup, ungroupDefault},
    {kCmdSelectPage, kCmdSelectPage, selectPageDefault},
    {kCmdDuplicate, kCmdDuplicate, duplicateDefault},
    {kCmdAlignFirst, kCmdAlignLast, alignDefault},
    {kCmdBackground, kCmdBackground, layerDefault},
    {kCmdForeground, kCmdForeground, layerDefault},
    {kCmdShowHotWords, kCmdShowHotWords, showHotwordsDefault},
    {kCmdDrawDirect, kCmdDrawDirect, toggleDefault},
    {kCmdTransparent, kCmdTransparent, toggleDefault},
    {kCmdDrawCentered, kCmdDrawCentered, drawCenteredDefault},
    {kCmdSizeToPage, kCmdSizeToPage, sizeToPageDefault},
    {kCmdSizeToViewer, kCmdSizeToViewer, sizeToViewerDefault},
    {kCmdCreateHotword, kCmdRemoveHotword, hotwordDefault},
};

}  // namespace

BOOL cutOrClearDefault(PLCONTEXT*, WORD number) {
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  const std::vector<WORD> objects = selected(v);
  if (!v || objects.empty()) {
    raise(2, kErrNoSelection);
    return TRUE;
  }
  bool recordFields = false;
  for (WORD off : objects)
    if (uint8_t* o = objectAt(v, off)) recordFields = recordFields || ql::render::GraphicObjectView::of(o).type() == kRecordFieldType;
  if (recordFields && APPMESSAGEBOX(kAskRecordFields, MB_YESNO | MB_ICONQUESTION) != IDYES) return TRUE;
  EDITSELECTIONOP(number == kCmdCut ? kOpCut : kOpClear, LOWORD(v->hwndFrame), 0, 0, 0);
  return TRUE;
}

bool drawCentered() { return g_drawCentered; }

void tellSelected(VIEWERREC* v, WORD message) {
  if (v) tell(v, selected(v), message);
}

bool isSelectionCommand(WORD number) {
  for (const Row& r : kRows)
    if (number >= r.first && number <= r.last) return true;
  return false;
}

BOOL selectionCommandDefault(PLCONTEXT* c, WORD number, const VALUE* args, VALUE target) {
  for (const Row& r : kRows)
    if (number >= r.first && number <= r.last) return r.run(c, number, args, target);
  return FALSE;
}

}  // namespace ql::reader

using namespace ql::reader;

extern "C" {


BOOL EDITSELECTIONOP(WORD operation, WORD lo, WORD hi, WORD argLo, WORD argHi) {
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  if (!v || !v->hClient) return FALSE;
  CDBSTATUS st = 0;
  VLCDBSENDSELECT(&st, v->hClient, operation, MAKELONG(lo, hi), MAKELONG(argLo, argHi));
  if (st == 0) return TRUE;
  if (st == kStClipboardEmpty && operation == kOpPaste) st = CDBSTATUS_NO_MEMORY;
  if (st == CDBSTATUS_SHOWN) return FALSE;
  if (st == kStClipboardBusy && (operation == kOpCut || operation == kOpClear)) {
    raise(2, kErrClipboard);
    return FALSE;
  }
  raise(2, st);
  PLERRSHOWBOX();
  return FALSE;
}

}  // extern "C"
