// The object under a point of a window's page, as the object store and the
// renderer answer it: the tracking's hit test when the shell gives none of
// its own. The found object (the outermost group for an object in a group)
// comes back as a graphic reference of its layer, with the window's use.
//
// What the renderer's answer does not tell is taken as a reader expects of
// objects: every object takes mouse messages, none drags, and only buttons
// show their press (the button class answers the press feedback itself,
// refusing it when disabled). A button in a group is the object that gets
// its own press and click, so that check boxes and radio buttons of a
// group work as controls. A point on a hotword of a field reports the hotword: its
// type (for the pointer) and its reference, so that its clicks run its
// script (and, passed on, its field's).
#include "reader/tracking.h"
#include "render/hittest.h"
#include "store/layer.h"
#include "store/objref.h"

namespace ql::reader {

namespace {

constexpr WORD kBackgroundLayer = 4;  // the renderer's layer kind of the background

bool isTextType(WORD type) {
  return type == OBJTYPE_FIELD || type == OBJTYPE_RECORDFIELD || type == OBJTYPE_COMBOBOX;
}

}  // namespace

BOOL storeHitTest(WORD client, DWORD pageRef, POINT page, TRACKHIT* out) {
  if (!out || !client || HIWORD(pageRef) != CDBPAGEREF_TAG) return FALSE;
  HITINFO info;
  CDBSTATUS st = 0;
  if (!CDBOBJECTATPOINT(&st, page, client, &info) || st || !info.fFound) return FALSE;
  DWORD layer = info.wLayerKind == kBackgroundLayer ? CDBCREATEBKGNDREF(&st, pageRef) : CDBREFVALUE(pageRef);
  if (layer == CDBREF_NULL) return FALSE;
  const bool innerButton = info.wInnerKind == OBJTYPE_BUTTON && !(info.wFlags & HIT_HOTWORD);
  if (innerButton) {
    info.wFoundKind = info.wInnerKind;
    info.idFound = info.idInner;
  }
  // A hotword is the object its clicks go to: its script first, then its
  // field's (the hotword's parent).
  const bool hotword = (info.wFlags & HIT_HOTWORD) != 0 && info.idInner;
  const WORD kind = hotword ? info.wInnerKind : info.wFoundKind;
  const OBJID id = hotword ? info.idInner : info.idFound;
  DWORD ref = CDBCREATEGRAPHICREF(&st, kind, LOWORD(layer), CDBFIND_BYID, 0, static_cast<OBJARG>(id));
  CDBDEREFVALUE(layer);
  if (ref == CDBREF_NULL) return FALSE;
  *out = TRACKHIT{};
  out->dwObject = ref;
  out->wType = kind;
  out->bFlags2 = HITF2_MOUSE;
  out->wLayerKind = info.wLayerKind == kBackgroundLayer ? 5 : 0;
  out->fEditable = (info.wFlags & HIT_EDITABLE) ? TRUE : FALSE;
  out->fText = isTextType(info.wFoundKind) && out->fEditable ? TRUE : FALSE;
  if (info.wFoundKind == OBJTYPE_BUTTON) out->bFlags |= HITF_HIGHLIGHT;
  return TRUE;
}

}  // namespace ql::reader
