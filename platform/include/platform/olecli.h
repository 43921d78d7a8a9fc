// The OLE 1.0 client library. There are no OLE servers on Linux: the
// clipboard queries answer from what the clipboard holds and what the
// registration database says of the object's class, so a program can offer
// Paste and Paste Link as it would. The object calls know loaded objects
// only: an object read from a stream is its class name and nothing runs it.
// Every call that needs a running server (creating, activating, updating)
// answers OLE_ERROR_CLASS when the class has no server registered, else
// OLE_ERROR_LAUNCH: the server cannot be started here. Client documents are
// kept by the library as a table of names.
#pragma once

#include "platform/types.h"

extern "C" {

typedef UINT OLESTATUS;
typedef WORD OLECLIPFORMAT;

typedef enum { olerender_none = 0, olerender_draw = 1, olerender_format = 2 } OLEOPT_RENDER;

#define OLE_OK 0
#define OLE_WAIT_FOR_RELEASE 1
#define OLE_BUSY 2
#define OLE_ERROR_STATIC 6
#define OLE_ERROR_BLANK 7
#define OLE_ERROR_CLIPBOARD 11
#define OLE_ERROR_FORMAT 12
#define OLE_ERROR_OPTION 14
#define OLE_ERROR_PROTOCOL 15
#define OLE_ERROR_OBJECT 13
#define OLE_ERROR_HANDLE 18
#define OLE_ERROR_CLASS 20
#define OLE_ERROR_NAME 29
#define OLE_ERROR_NOT_OPEN 34
#define OLE_ERROR_LAUNCH 35
#define OLE_ERROR_STREAM 5
#define OLE_ERROR_MEMORY 4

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

// Streams: the client's Get and Put callbacks answer the bytes moved (0 on failure).
typedef struct _OLESTREAM* LPOLESTREAM;
typedef struct _OLESTREAMVTBL {
  DWORD (*Get)(LPOLESTREAM stream, void* buffer, DWORD count);
  DWORD (*Put)(LPOLESTREAM stream, const void* buffer, DWORD count);
} OLESTREAMVTBL;
typedef struct _OLESTREAM {
  const OLESTREAMVTBL* lpstbl;
} OLESTREAM;

// The client's notification callback.
typedef struct _OLECLIENT* LPOLECLIENT;
typedef struct _OLEOBJECT* LPOLEOBJECT;
typedef int (*OLECLIENTCALLBACK)(LPOLECLIENT client, UINT notification, LPOLEOBJECT object);
typedef struct _OLECLIENTVTBL {
  OLECLIENTCALLBACK CallBack;
} OLECLIENTVTBL;
typedef struct _OLECLIENT {
  const OLECLIENTVTBL* lpvtbl;
} OLECLIENT;

// Notifications.
#define OLE_CHANGED 0
#define OLE_SAVED 1
#define OLE_CLOSED 2
#define OLE_RENAMED 3
#define OLE_QUERY_PAINT 4
#define OLE_RELEASE 5
#define OLE_QUERY_RETRY 6

// Release methods (OleQueryReleaseMethod).
#define OLE_NONE 0
#define OLE_DELETE 1
#define OLE_LOADFROMSTREAM 12

// Link update options.
#define oleupdate_always 0
#define oleupdate_oncall 3

typedef DWORD LHCLIENTDOC;

// Client documents: registered by name (at most 255 characters), renamed,
// marked saved, revoked. OLE_ERROR_HANDLE for a handle not registered,
// OLE_ERROR_NAME for a missing or over-long name.
OLESTATUS OleRegisterClientDoc(LPCSTR className, LPCSTR document, LONG reserved, LHCLIENTDOC* out);
OLESTATUS OleRevokeClientDoc(LHCLIENTDOC doc);
OLESTATUS OleRenameClientDoc(LHCLIENTDOC doc, LPCSTR document);
OLESTATUS OleSavedClientDoc(LHCLIENTDOC doc);
// True while the handle names a registered document (for tests).
BOOL OleIsClientDoc(LHCLIENTDOC doc);

// Creation: each checks its arguments (the clipboard formats as the
// queries above, a file that exists), then needs the server.
// A new object of a class.
OLESTATUS OleCreate(LPCSTR protocol, LPOLECLIENT client, LPCSTR className, LHCLIENTDOC doc, LPCSTR name,
                    LPOLEOBJECT* out, OLEOPT_RENDER render, OLECLIPFORMAT format);
OLESTATUS OleCreateFromClip(LPCSTR protocol, LPOLECLIENT client, LHCLIENTDOC doc, LPCSTR name,
                            LPOLEOBJECT* out, OLEOPT_RENDER render, OLECLIPFORMAT format);
OLESTATUS OleCreateLinkFromClip(LPCSTR protocol, LPOLECLIENT client, LHCLIENTDOC doc, LPCSTR name,
                                LPOLEOBJECT* out, OLEOPT_RENDER render, OLECLIPFORMAT format);
OLESTATUS OleCreateFromFile(LPCSTR protocol, LPOLECLIENT client, LPCSTR className, LPCSTR file,
                            LHCLIENTDOC doc, LPCSTR name, LPOLEOBJECT* out, OLEOPT_RENDER render,
                            OLECLIPFORMAT format);
OLESTATUS OleCreateLinkFromFile(LPCSTR protocol, LPOLECLIENT client, LPCSTR className, LPCSTR file,
                                LPCSTR item, LHCLIENTDOC doc, LPCSTR name, LPOLEOBJECT* out,
                                OLEOPT_RENDER render, OLECLIPFORMAT format);

// Loaded objects. A stream holds an object as its class name (a 16-bit
// length, at most 255, then the characters); loading checks the length and
// that the stream gives every byte (OLE_ERROR_STREAM otherwise).
OLESTATUS OleLoadFromStream(LPOLESTREAM stream, LPCSTR protocol, LPOLECLIENT client, LHCLIENTDOC doc,
                            LPCSTR name, LPOLEOBJECT* out);
OLESTATUS OleSaveToStream(LPOLEOBJECT object, LPOLESTREAM stream);
// The object's class name, or null for an object the library does not hold.
LPCSTR OleQueryClassName(LPOLEOBJECT object);
// A server is needed: OLE_ERROR_CLASS or OLE_ERROR_LAUNCH (OLE_ERROR_OBJECT
// for an object the library does not hold).
OLESTATUS OleActivate(LPOLEOBJECT object, UINT verb, BOOL show, BOOL takeFocus, HWND window, const RECT* bounds);
OLESTATUS OleUpdate(LPOLEOBJECT object);
// Nothing runs: closing answers OLE_ERROR_NOT_OPEN, the open query the same.
OLESTATUS OleClose(LPOLEOBJECT object);
OLESTATUS OleQueryOpen(LPOLEOBJECT object);
// Releasing and deleting free the object at once (OLE_OK).
OLESTATUS OleRelease(LPOLEOBJECT object);
OLESTATUS OleDelete(LPOLEOBJECT object);
// Never busy: OLE_OK for a held object; the last release's error and method.
OLESTATUS OleQueryReleaseStatus(LPOLEOBJECT object);
OLESTATUS OleQueryReleaseError(LPOLEOBJECT object);
UINT OleQueryReleaseMethod(LPOLEOBJECT object);
// A link's update option: set (OLE_ERROR_OPTION for an unknown one) and
// read back (OLE_ERROR_OBJECT for an object the library does not hold).
OLESTATUS OleSetLinkUpdateOptions(LPOLEOBJECT object, UINT option);
OLESTATUS OleGetLinkUpdateOptions(LPOLEOBJECT object, UINT* option);

}  // extern "C"
