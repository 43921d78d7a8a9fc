// The clipboard queries of the OLE 1.0 client library. There are no OLE
// servers on Linux: the queries answer from what the clipboard holds and what
// the registration database says of the object's class, so a program can
// offer Paste and Paste Link as it would; making the object afterwards is
// the business of the object code, which reports that no server can run it.
#pragma once

#include "platform/types.h"

extern "C" {

typedef UINT OLESTATUS;
typedef WORD OLECLIPFORMAT;

typedef enum { olerender_none = 0, olerender_draw = 1, olerender_format = 2 } OLEOPT_RENDER;

#define OLE_OK 0
#define OLE_ERROR_CLIPBOARD 11
#define OLE_ERROR_FORMAT 12
#define OLE_ERROR_OPTION 14
#define OLE_ERROR_PROTOCOL 15
#define OLE_ERROR_CLASS 20

// The clipboard formats of OLE 1.0 objects (registered by name).
#define OLE_OWNERLINK "OwnerLink"
#define OLE_OBJECTLINK "ObjectLink"
#define OLE_NATIVE "Native"

// OLE_OK when a link to what the clipboard describes could be made: the
// clipboard holds "ObjectLink" data (class, document, item) whose class has a
// server for the protocol, and a presentation for the rendering (draw: a
// metafile picture, DIB or bitmap; format: that format).
OLESTATUS OleQueryLinkFromClip(LPCSTR protocol, OLEOPT_RENDER render, OLECLIPFORMAT format);
// OLE_OK when an embedded object could be made: "Native" and "OwnerLink"
// data whose class has a server for the protocol, and the presentation as
// above. The protocol "Static" needs only a picture.
OLESTATUS OleQueryCreateFromClip(LPCSTR protocol, OLEOPT_RENDER render, OLECLIPFORMAT format);

}  // extern "C"
