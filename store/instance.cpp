// The start of the store and the instance records.
#include <algorithm>
#include <cstring>

#include "memory/lowlevel.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "ql30utl/strmgr.h"
#include "ql30utl/units.h"
#include "store/client_internal.h"
#include "store/pagelist.h"
#include "store/resmgr.h"
#include "store/objstore_internal.h"
#include "store/status.h"
#include "store/hcache.h"

namespace ql::store {

namespace {

constexpr UINT kInstanceBytes = 64;
constexpr UINT kDisplayBytes = 32;

// The object types that stay loaded.
constexpr WORD kKeepTypes[7] = {2, 3, 4, 37, 1, 41, 40};
// Group 5 names of the clipboard formats, in the order they are registered.
constexpr WORD kClipNames[6] = {5001, 5002, 5003, 5005, 5009, 5004};
constexpr int kStockObjects[8] = {NULL_BRUSH, WHITE_BRUSH, BLACK_BRUSH, GRAY_BRUSH,
                                  BLACK_PEN,  NULL_PEN,    WHITE_PEN,   DEVICE_DEFAULT_FONT};

void freeStartObjects(StartState& s) {
  if (s.hbmCompat) DeleteObject(s.hbmCompat);
  if (s.hpenGrey) DeleteObject(s.hpenGrey);
  s = StartState{};
}

// Reads the system-colours switch; false when a name cannot be had.
bool readSysColours(StartState& s) {
  char section[32], key[32], no[32], file[32], value[32];
  if (!GETSTRMGRSTRING(10, 200, section, sizeof section) || !GETSTRMGRSTRING(10, 201, key, sizeof key) ||
      !GETSTRMGRSTRING(10, 202, no, sizeof no) || !GETSTRMGRSTRING(5, 5093, file, sizeof file))
    return false;
  GetPrivateProfileString(section, key, "", value, sizeof value, file);
  if (value[0] && lstrcmpi(value, no) == 0) s.sysColours = false;
  return true;
}

// Steps 2 to 11 of the start; the status on failure.
BYTE start(StartState& s) {
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  if (!ic) return CDBSTATUS_CANNOT_MAKE_RESOURCE;
  WORD bits = static_cast<WORD>(GetDeviceCaps(ic, BITSPIXEL));
  WORD planes = static_cast<WORD>(GetDeviceCaps(ic, PLANES));
  s.colourDepth = static_cast<WORD>(bits * planes);
  s.colourDisplay = bits > 1 || planes > 1;
  s.ppiX = static_cast<WORD>(GetDeviceCaps(ic, LOGPIXELSX));
  s.ppiY = static_cast<WORD>(GetDeviceCaps(ic, LOGPIXELSY));
  s.paletteFlag = static_cast<WORD>(GetDeviceCaps(ic, RASTERCAPS) & RC_PALETTE);
  s.numColours = static_cast<WORD>(GetDeviceCaps(ic, NUMCOLORS));
  s.sizePalette = static_cast<WORD>(GetDeviceCaps(ic, SIZEPALETTE));
  if (s.colourDisplay) s.hbmCompat = CreateCompatibleBitmap(ic, 8, 8);
  if (!INITMETRICS(ic, 0, 0, MAKELONG(0, 100))) {
    DeleteDC(ic);
    return CDBSTATUS_CANNOT_MAKE_RESOURCE;
  }
  DeleteDC(ic);

  s.sysColours = s.colourDisplay;
  if (s.colourDisplay && !readSysColours(s)) return CDBSTATUS_CANNOT_MAKE_RESOURCE;

  for (size_t i = 0; i < 6; ++i) {
    char name[64];
    if (!GETSTRMGRSTRING(5, kClipNames[i], name, sizeof name)) return CDBSTATUS_CANNOT_MAKE_RESOURCE;
    s.clipFormats[i] = RegisterClipboardFormat(name);
    if (!s.clipFormats[i]) return CDBSTATUS_CANNOT_MAKE_RESOURCE;
  }

  s.cxPixel = CXTTOPXT(1);
  s.cyPixel = CYTTOPYT(1);
  s.cxVScroll = CXTTOPXT(static_cast<SHORT>(GetSystemMetrics(SM_CXVSCROLL)));
  s.cyVScrollArrow = CYTTOPYT(static_cast<SHORT>(GetSystemMetrics(SM_CYVSCROLL)));
  s.cyVThumb = CYTTOPYT(static_cast<SHORT>(GetSystemMetrics(SM_CYVTHUMB)));
  s.cy2Pixels = CYTTOPYT(2);
  s.cy3Pixels = CYTTOPYT(3);
  s.cx2Pixels = CXTTOPXT(2);
  s.cx3Pixels = CXTTOPXT(3);

  for (size_t i = 0; i < 8; ++i) s.stock[i] = GetStockObject(kStockObjects[i]);

  s.crShadowGrey = s.sysColours ? GetSysColor(COLOR_BTNSHADOW) : 0x007F7F7F;
  if (s.sysColours) {
    s.crTextGrey = GetSysColor(COLOR_GRAYTEXT);
    if (s.crTextGrey == 0) s.crTextGrey = 0x007F7F7F;
  } else {
    s.crTextGrey = 0x00808080;
  }
  s.hpenGrey = CreatePen(PS_SOLID, 0, 0x007F7F7F);

  CDBSTATUS st = 0;
  OBJINIT(&st, 7, kKeepTypes);
  installPageListClasses();
  if (st) return st;

  DOSGETDATETIME(s.startStamp.data());
  const ClientServices& svc = clients().services;
  if (svc.startOle && !svc.startOle()) return CDBSTATUS_CANNOT_MAKE_RESOURCE;
  return 0;
}

bool sharesDisplay(WORD display, WORD except) {
  Clients& C = clients();
  for (WORD i = 0; i < C.nInstances; ++i) {
    WORD h = C.instances[i];
    if (h != except && C.instanceRecs[h].hDisplay == display) return true;
  }
  return false;
}

void freeDisplay(WORD h) {
  IMDISPLAY* d = displayOf(h);
  if (!d) return;
  for (IMLEVELDAMAGE& l : d->levels) deleteDamage(l);
  clients().displays.erase(h);
  freeLocalBlock(h);
}

// A display record with its regions, or 0 (status 15).
WORD newDisplay(CDBSTATUS* st, BYTE imageModel) {
  WORD h = newLocalBlock(kDisplayBytes);
  IMDISPLAY d;
  d.bImageModel = imageModel;
  if (h && makeDamage(d.levels[0]) && makeDamage(d.levels[1])) {
    clients().displays[h] = d;
    return h;
  }
  deleteDamage(d.levels[0]);
  freeLocalBlock(h);
  *st = CDBSTATUS_NO_LOCAL_MEMORY;
  return 0;
}

// An instance record with its own client state, in the table (0 on failure,
// with everything taken back).
WORD newInstanceRecord(CDBSTATUS* st, CDBNOTIFYPROC notify) {
  Clients& C = clients();
  if (C.nInstances >= CDB_MAX_INSTANCES) {
    *st = CDBSTATUS_TOO_MANY_INSTANCES;
    return 0;
  }
  WORD h = newLocalBlock(kInstanceBytes);
  if (!h) {
    *st = CDBSTATUS_NO_LOCAL_MEMORY;
    return 0;
  }
  WORD cs = newClientState(st, h, CDBBOOK_NONE);
  if (!cs) {
    freeLocalBlock(h);
    return 0;
  }
  CDBINSTANCE inst;
  inst.lpfnNotify = notify;
  inst.hClientState = cs;
  if (!makeDamage(inst.damage[0]) || !makeDamage(inst.damage[1])) {
    deleteDamage(inst.damage[0]);
    freeClientState(cs);
    freeLocalBlock(h);
    *st = CDBSTATUS_NO_LOCAL_MEMORY;
    return 0;
  }
  C.instanceRecs[h] = inst;
  C.instances[C.nInstances++] = h;
  return h;
}

void freeInstanceRecord(WORD h) {
  Clients& C = clients();
  CDBINSTANCE* inst = instanceOf(h);
  if (!inst) CDBFATALHERE();
  deleteDamage(inst->damage[0]);
  deleteDamage(inst->damage[1]);
  WORD display = inst->hDisplay;
  if (display && !sharesDisplay(display, h)) freeDisplay(display);
  auto end = C.instances.begin() + C.nInstances;
  auto it = std::find(C.instances.begin(), end, h);
  std::copy(it + 1, end, it);
  C.instances[--C.nInstances] = 0;
  C.instanceRecs.erase(h);
  freeLocalBlock(h);
  if (C.nInstances == 0 && C.services.releaseSharedDrawing) C.services.releaseSharedDrawing();
  if (C.lockHolder == h) C.lockHolder = 0;
  if (C.ctx.hInstance == h) {
    C.ctx.fIsInstance = 0;
    C.ctx.hInstance = 0;
  }
}

}  // namespace

const StartState& startState() { return clients().start; }

void resetClientsForTesting() {
  Clients& C = clients();
  while (C.nInstances) {
    WORD h = C.instances[C.nInstances - 1];
    // Threads of the instance go first.
    for (WORD i = C.nClients; i-- > 0;) {
      WORD cs = C.clients[i];
      if (C.clientRecs[cs].hInstance == h && cs != C.instanceRecs[h].hClientState) freeClientState(cs);
    }
    WORD own = C.instanceRecs[h].hClientState;
    freeClientState(own);
    freeInstanceRecord(h);
  }
  freeStartObjects(C.start);
  C.lockHolder = 0;
  C.ctx = CDBCONTEXT{};
}

}  // namespace ql::store

using namespace ql::store;

extern "C" {

void CDBINIT(CDBSTATUS* st) {
  *st = 0;
  StartState& s = clients().start;
  if (s.initialised) return;
  freeStartObjects(s);
  BYTE code = start(s);
  if (code) {
    freeStartObjects(s);
    *st = code;
    return;
  }
  s.initialised = true;
}

DWORD CDBMETRICS(WORD index) {
  const ClientServices& s = clients().services;
  if (index >= 1 && index <= 7) return HCACHEMETRICS(index);
  if (index >= 8 && index <= 12) return s.refMetrics ? s.refMetrics(static_cast<WORD>(index - 7)) : 0;
  if (index >= 13 && index <= 22) return s.layerMetrics ? s.layerMetrics(static_cast<WORD>(index - 12)) : 0;
  if (index >= 23 && index <= 25) {
    Store& S = store();
    if (!S.initialised) return 0;
    if (index == 23) return S.hits;
    if (index == 24) return S.misses;
    DWORD loaded = 0;
    for (const auto& seg : S.segs) loaded += seg != nullptr;
    return loaded;
  }
  return 0;
}

CDBHANDLE CDBCREATEINSTANCE(CDBSTATUS* st, CDBNOTIFYPROC notify, WORD fOwnDisplay, BYTE imageModel) {
  *st = 0;
  Clients& C = clients();
  if (!C.start.initialised) {
    *st = CDBSTATUS_NOT_STARTED;
    return 0;
  }
  WORD h = newInstanceRecord(st, notify);
  if (!h) return 0;
  CDBINSTANCE& inst = C.instanceRecs[h];
  if (fOwnDisplay == 0 && C.nInstances > 1) {
    inst.hDisplay = C.instanceRecs[C.instances[0]].hDisplay;
    inst.fbDisplay &= static_cast<BYTE>(~CDBDISP_OWNDISPLAY);
  } else {
    inst.hDisplay = newDisplay(st, imageModel);
    if (!inst.hDisplay) {
      WORD cs = inst.hClientState;
      freeInstanceRecord(h);
      freeClientState(cs);
      return 0;
    }
    inst.fbDisplay |= CDBDISP_OWNDISPLAY;
  }
  CDBCLIENTSTATE* cs = clientStateOf(inst.hClientState);
  cs->wState = CDBBOOK_NONE;
  cs->hInstance = h;
  return h;
}

CDBHANDLE CDBCLONEINSTANCE(CDBSTATUS* st, CDBHANDLE source, CDBNOTIFYPROC notify) {
  *st = 0;
  if (!CDBSELECTCLIENT(st, source, 3)) return 0;
  Clients& C = clients();
  CDBINSTANCE src = *instanceOf(source);
  CDBCLIENTSTATE srcState = *clientStateOf(src.hClientState);
  if ((srcState.wState & CDBBOOK_MASK) == CDBBOOK_NONE) {
    *st = CDBSTATUS_WRONG_STATE;
    return 0;
  }
  IMDISPLAY* srcDisplay = displayOf(src.hDisplay);
  BYTE model = srcDisplay ? srcDisplay->bImageModel : 0;
  WORD h = newInstanceRecord(st, notify);
  if (!h) return 0;
  if (!addBookUse(srcState.hBookEntry)) CDBFATALHERE();
  CDBINSTANCE& inst = C.instanceRecs[h];
  CDBCLIENTSTATE* cs = clientStateOf(inst.hClientState);
  cs->hBookEntry = srcState.hBookEntry;
  cs->wState = static_cast<WORD>(srcState.wState & CDBBOOK_MASK);
  inst.hwnd = src.hwnd;
  inst.vViewer = src.vViewer;
  inst.fbDisplay = static_cast<BYTE>((inst.fbDisplay & ~CDBDISP_OPTION) | (src.fbDisplay & CDBDISP_OPTION));
  inst.hDisplay = newDisplay(st, model);
  if (!inst.hDisplay) {
    WORD own = inst.hClientState;
    freeInstanceRecord(h);
    freeClientState(own);
    dropBookUse(srcState.hBookEntry);
    return 0;
  }
  inst.fbDisplay |= CDBDISP_OWNDISPLAY;
  return h;
}

BOOL CDBDESTROYINSTANCE(CDBSTATUS* st, CDBHANDLE instance) {
  *st = 0;
  if (!CDBSELECTCLIENT(st, instance, 3)) return FALSE;
  CDBINSTANCE* inst = instanceOf(instance);
  CDBCLIENTSTATE* cs = clientStateOf(inst->hClientState);
  bool noBook = (cs->wState & CDBBOOK_MASK) == CDBBOOK_NONE;
  if (!noBook) {
    *st = CDBSTATUS_WRONG_STATE;
    return FALSE;
  }
  if (inst->nThreads) {
    *st = CDBSTATUS_CLIENTS_OPEN;
    return FALSE;
  }
  WORD own = inst->hClientState;
  freeClientState(own);
  freeInstanceRecord(instance);
  CDBCONTEXT& x = clients().ctx;
  if (x.hClientState == own) x.hClientState = 0;
  // The last instance gone: the resource-type libraries stop and unload.
  if (clients().nInstances == 0) RESMGRFREEFILTERS();
  return TRUE;
}

BOOL CDBREGISTERINSTWINDOW(CDBSTATUS* st, CDBHANDLE client, HWND hwnd, DWORD viewer) {
  *st = 0;
  if (!CDBSELECTCLIENT(st, client, 1)) return FALSE;
  CDBINSTANCE* inst = instanceOf(clients().ctx.hInstance);
  inst->hwnd = hwnd;
  inst->vViewer = viewer;
  return TRUE;
}

}  // extern "C"
