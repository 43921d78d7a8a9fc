// What a resource-type library and the resource manager exchange: the
// records a library registers, one per resource kind it serves, and the
// request a filter procedure answers. Shared by the server library and the
// resource-type libraries; nothing here needs linking.
#pragma once

#include <cstdint>

#include "platform/types.h"

typedef intptr_t FLTARG;  // a handle, a count, or an address

// ---- Resource-type libraries -------------------------------------------------------
// What a resource-type library answers: one record per kind it serves.
struct FILTERREQUEST;
typedef DWORD (*LPFNFILTERPROC)(FILTERREQUEST* request);

struct FILTERRECORD {
  WORD wVersion;             // 0x0200
  WORD wKind;
  LPFNFILTERPROC lpfnProc;
  char szTypeName[128];
  char szDescription[512];
  char szDefault[128];       // default file pattern; from its third character on the extension
  char szFilter[128];        // open and save dialog filter, parts separated by '|'
  WORD wInfo1;               // given out by RESMGRQUERYINFO
  WORD wInfo2;
};
// What QLREGISTERFILTER returns: a count and the records, one after another.
struct FILTERREGISTRATION {
  WORD nRecords;
  const FILTERRECORD* lpRecords;
};
typedef const FILTERREGISTRATION* (*QLREGISTERFILTERPROC)(void);

struct FILTERREQUEST {
  WORD cbSize;      // sizeof(FILTERREQUEST)
  WORD wKind;
  WORD hInstance;   // the server library's instance
  WORD wCaller;     // the requester's word, 0 when the manager asks on its own
  WORD wMessage;
  WORD wError;      // 0 on entry; the filter sets it on failure
  FLTARG lParam1;
  FLTARG lParam2;
  FLTARG lParam3;
};

// Filter messages.
enum : WORD {
  FLTMSG_START = 0x1000, FLTMSG_STOP = 0x1001, FLTMSG_IMPORT = 0x1002, FLTMSG_MAKEGDI = 0x1006,
  FLTMSG_EDIT = 0x100A, FLTMSG_EXPORT = 0x1008, FLTMSG_REQ1 = 0x100C, FLTMSG_REQ2 = 0x100E,
  FLTMSG_REQ5 = 0x100F, FLTMSG_REQ4 = 0x1010, FLTMSG_REQ8 = 0x1021, FLTMSG_REQ9 = 0x1022,
  FLTMSG_REQ10 = 0x1023, FLTMSG_BUILTIN = 0x1024, FLTMSG_REQ15 = 0x1025,
};
// Filter error codes.
enum : WORD {
  FLTERR_UNSERVED = 1, FLTERR_MEMORY = 2, FLTERR_BADDATA = 3, FLTERR_FILE = 4, FLTERR_GDI = 5,
  FLTERR_NOFILTER = 6, FLTERR_OTHER = 7, FLTERR_READ = 8, FLTERR_WRITE = 9,
};

