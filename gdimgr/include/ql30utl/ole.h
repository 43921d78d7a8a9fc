// The user-interface side of OLE 1.0 objects: the Insert Object, Paste
// Special and Links dialogs, the verb item or verb submenu of an object's
// menu, and the lists built from the registration database (server classes,
// verbs of a class, file filters). The library creates no object: what the
// dialogs show and hand back travels in the callers' records below.
// docs/ole-dialogs.md describes the dialogs and the records.
#pragma once

#include "platform/types.h"
#include "platform/user.h"
#include "ql30utl/libmain.h"   // INITOLEM

extern "C" {

// Dialog templates of the library.
#define OLEM_DLG_PASTESPECIAL 64000
#define OLEM_DLG_INSERTOBJECT 64001
#define OLEM_DLG_LINKS 64002

// Texts of the library: the kind of a cancelled link, and the defaults of
// the links captions (OLEML_CAP_...) a caller leaves null.
#define OLEM_STR_STATIC 64004
#define OLEM_STR_FIRSTCAPTION 64005

// Controls.
#define OLEM_IO_LIST 2002
#define OLEM_IO_HELP 2003
#define OLEM_PS_SOURCE 1001
#define OLEM_PS_DOCUMENT 1002
#define OLEM_PS_HELP 1003
#define OLEM_PS_LIST 1004
#define OLEM_PS_PASTE 1005
#define OLEM_PS_PASTELINK 1006
#define OLEM_LK_LIST 3002
#define OLEM_LK_AUTOMATIC 3003
#define OLEM_LK_MANUAL 3004
#define OLEM_LK_UPDATENOW 3005
#define OLEM_LK_CANCELLINK 3006
#define OLEM_LK_CHANGELINK 3007
#define OLEM_LK_HELP 3008

// Buffers.
#define OLEM_CLASS_SIZE 256      // the chosen class of Insert Object
#define OLEM_LINKTEXT_SIZE 256   // each link text of the links data
#define OLEM_FILTER_SIZE 2560    // the filter buffer of OLEMGETFILEFILTERS

// One format the caller can paste. Entry 0 of a paste request names the
// object itself (its format is usually "Native" or "OwnerLink").
typedef struct tagOLEMPASTEFORMAT {
  UINT wFormat;      // clipboard format number
  LPCSTR lpszName;   // the text listed for it
} OLEMPASTEFORMAT;

typedef struct tagOLEMPASTEDATA {
  UINT cFormats;
  const OLEMPASTEFORMAT* lpFormats;
  // Results: the chosen format's number (-1 when cancelled) and 1 for Paste Link.
  LONG lFormat;
  WORD fLink;
} OLEMPASTEDATA;

// Captions of the links data; a null one takes the library's own text
// (string OLEM_STR_FIRSTCAPTION + index).
#define OLEML_CAP_AUTOMATIC 0       // the update mode text of automatic links
#define OLEML_CAP_MANUAL 1          // ... of manual links
#define OLEML_CAP_FILETITLE 2       // the title of Change Link's file dialog
#define OLEML_CAP_ALLFILES 3        // the first filter text (pattern *.*); "" for none
#define OLEML_CAP_UPDATEOTHERS 4    // question of Update Now about the other links
#define OLEML_CAP_CHANGEOTHERS 5    // question of Change Link; %s is the old document
#define OLEML_CAP_MESSAGE 6         // caption of those questions
#define OLEML_CAPTIONS 7

// Flags the Links dialog hands back per link (lpwFlags).
#define OLEML_DOCCHANGED 0x0002     // the link's document was changed
#define OLEML_CANCELLED 0x0004      // the link was cancelled (made static)
#define OLEML_UPDATENOW 0x0008      // update the link now
#define OLEML_TYPECHANGED 0x0010    // the update mode was changed

// Each link text is "kind,class,document,item" in a buffer of
// OLEM_LINKTEXT_SIZE bytes. The dialog writes texts, flags and modes back
// only when it ends with 1.
typedef struct tagOLEMLINKSDATA {
  UINT cLinks;
  LPCSTR lpszCaptions[OLEML_CAPTIONS];
  WORD* lpwFlags;       // out: OLEML_ flags per link
  WORD* lpwAutomatic;   // in and out: 1 automatic, 0 manual, per link
  LPSTR* lplpszLinks;   // in and out: the link texts
} OLEMLINKSDATA;

// The verb item of an object.
typedef struct tagOLEMVERBMENU {
  LPCSTR lpszItem;     // text of the greyed item when there is no verb
  LPCSTR lpszObject;   // the word for the object in the submenu's title
  LPCSTR lpszName;     // the object's name (its class's readable name)
  LPCSTR lpszVerbs;    // the verbs, comma-separated, or null
} OLEMVERBMENU;

// Gives the command id of verb `index` (1, 2, ...) of the submenu.
typedef UINT (*OLEMVERBIDPROC)(WORD flag, WORD index);

int OLEMINIT(HINSTANCE resources, HINSTANCE procInstance, BOOL noInstance);

int OLEMINSERTOBJECTEX(HWND owner, LPSTR lpszClass, WORD helpContext);
int OLEMINSERTOBJECT(HWND owner, LPSTR lpszClass);
int OLEMPASTESPECIALEX(HWND owner, OLEMPASTEDATA* data, WORD helpContext);
int OLEMPASTESPECIAL(HWND owner, OLEMPASTEDATA* data);
int OLEMLINKSEX(HWND owner, OLEMLINKSDATA* data, WORD helpContext, WORD fileHelpContext);
int OLEMLINKS(HWND owner, OLEMLINKSDATA* data);

BOOL OLEMGETCLASSLIST(HGLOBAL* lphList, UINT* lpCount, BOOL separator);
BOOL OLEMGETVERBLIST(LPCSTR lpszClass, HGLOBAL* lphList, UINT* lpCount, BOOL separator, BOOL stripAmpersand);
int OLEMFINDVERBNUMBER(LPCSTR lpszClass, LPCSTR lpszNames, UINT count, BOOL substring);
BOOL OLEMADDVERBMENUITEMEX(DWORD menuAndPosition, UINT firstId, const OLEMVERBMENU* verbs, OLEMVERBIDPROC proc);
BOOL OLEMADDVERBMENUITEM(DWORD menuAndPosition, UINT firstId, const OLEMVERBMENU* verbs);
UINT OLEMGETFILEFILTERS(const OLEMLINKSDATA* data, LPCSTR lpszExtension, LPSTR lpszFilters);

BOOL OLEMINSERTOBJDLGPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL OLEMPASTESPECIALDLGPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL OLEMLINKSDLGPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
UINT OLEMOPENFILEHOOK(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

}  // extern "C"
