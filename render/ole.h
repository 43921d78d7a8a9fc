// OLE 1.0 objects (type 39): the stored record, the client side of the OLE
// client library (the per-object OLE record with its callback, the stream
// callbacks, the wait for a server, the mapping of OLE statuses to store
// statuses), the object calls, drawing of the stored presentation and the
// class's procedures. docs/ole-objects.md describes the whole.
//
// Invariants: an OLE object's record is 61 bytes; its reference text and
// its data block are near objects of its segment, checked before every
// read (a damaged record answers status 130 and is never read past its
// objects). OLE records live in a table of this library: a record handed
// back by the client library is used only when the table holds it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/olecli.h"
#include "platform/types.h"
#include "platform/user.h"
#include "render/propids.h"
#include "store/dispatch.h"
#include "store/status.h"

struct IMDRAWREC;
namespace ql::render {
class GraphicObjectView;
}

namespace ql::render::ole {

// The class part of the record (offsets from the record start).
constexpr WORD kType = 39;
constexpr WORD kRecordSize = 61;
constexpr WORD kOptions = 34;    // 8: bit 2 keep proportions
constexpr WORD kLineStyle = 35;  // 8, then the pen slot (16) at 36
constexpr WORD kKind = 38;       // 8: OleKind
constexpr WORD kForm = 39;       // 8: PresentationForm
constexpr WORD kLinkFlags = 40;  // 8: bit 0 manual update, bit 1 out of date
constexpr WORD kMapMode = 41;    // 16: the metafile's mapping mode, 0 = anisotropic
constexpr WORD kReference = 43;  // 16: near offset of the zero-ended reference text
constexpr WORD kData = 45;       // 16: near offset of the data block
constexpr WORD kFrame = 47;      // 4 x 16: the metafile's window (left, top, right, bottom)

constexpr BYTE kKeepProportions = 0x04;
constexpr BYTE kManualUpdate = 0x01, kOutOfDate = 0x02;

enum OleKind : BYTE { kEmbedded = 0, kLinked = 1, kStatic = 2 };
enum PresentationForm : BYTE { kNoPicture = 0, kMetafile = 1, kDib = 2 };

// The data block: u32 native length N, N bytes of native data, u32
// presentation length P, P bytes of the presentation (a metafile's bits or
// a packed DIB, by the form byte).
constexpr DWORD kBlockHead = 4;
// The largest data block (both heads with the native data and the
// presentation) a record's segment holds.
constexpr size_t kMaxDataBlock = 0xFFF0;

// The object as it travels in a stream or is built: everything the record
// and its near objects hold.
struct OleImage {
  BYTE kind = kEmbedded;
  BYTE form = kNoPicture;
  BYTE linkFlags = 0;
  WORD mapMode = 0;
  RECT frame{0, 0, 0, 0};
  std::string reference;  // "class" or "class,document,item"
  std::string native;
  std::string presentation;
};

// The class named by a reference text: up to its first comma.
std::string classOfReference(const std::string& reference);

// The stored object of a record in a segment; nullopt (status 130) when
// the record, its reference text or its data block is damaged.
std::optional<OleImage> readRecord(CDBSTATUS* st, void* object);
// Writes an image into a record: the reference text and data block are
// made anew (old ones freed), the record's bytes set. False with a status.
bool writeRecord(CDBSTATUS* st, void* object, const OleImage& image);

// The stream form of an image: version byte 1, kind, form, link flags,
// map mode (16), frame (4 x 16), the class as the client library saves an
// object, the reference (u16 length, text), native (u32 length, bytes),
// presentation (u32 length, bytes). Reading checks every length.
bool saveImage(LPOLESTREAM stream, const OleImage& image);
OLESTATUS loadImage(LPOLESTREAM stream, OleImage* image);

// A stream over a growing zero-initialised global block (kind memory) or
// an open file (kind file); OLEREAD and OLEWRITE are its callbacks.
struct QlOleStream {
  OLESTREAM base{};
  BYTE kind = 0;
  HGLOBAL hBlock = 0;  // memory: the block
  DWORD lPos = 0;      // memory: next read or write position
  DWORD lSize = 0;     // memory: bytes written
  HFILE hFile = HFILE_ERROR;
  DWORD cPieces = 0;   // file: writes handed to the file (for tests)
};
constexpr BYTE kMemoryStream = 1, kFileStream = 2;
constexpr DWORD kFileWritePiece = 30000;
bool openMemoryStream(QlOleStream* s);
void openFileStream(QlOleStream* s, HFILE file);
void closeStream(QlOleStream* s);
// Starts reading a memory stream again from its first byte.
void rewindStream(QlOleStream* s);

// Run-time state of one OLE object while the client library works on it.
struct OLEOBJRECORD {
  OLECLIENT client{};           // its table's callback is OLENOTIFY
  LPOLEOBJECT lpObject = nullptr;
  WORD wFlags = 0;              // OleFlags
  WORD wReleaseError = 0;
  HGLOBAL hExtra = 0;
  std::string name;             // the name given to the client library
  HWND hwndWait = 0;            // the wait dialog
  DWORD ownerRef = 0;           // the owning object's reference value
  WORD cPending = 0;            // notifications posted, not yet taken
  DWORD doc = 0;                // the client document of the object's book
};
constexpr WORD kOpen = 0x0001, kCancelled = 0x0040, kWaiting = 0x0080, kRetry = 0x0100;

// Makes a record (in the table) named after the object's id; null when
// memory is short. freeRecord releases its object and removes it.
OLEOBJRECORD* newRecord(DWORD id, DWORD ownerRef);
void freeRecord(OLEOBJRECORD* rec);
bool isRecord(const OLEOBJRECORD* rec);
// The records of the client document `doc` whose objects are open in their
// servers (kOpen).
std::vector<OLEOBJRECORD*> openRecordsOf(DWORD doc);

// The private message that carries notifications 0-3 to the main window:
// wParam the notification, lParam the owner's reference value.
constexpr UINT QLM_OLENOTIFY = WM_USER + 0x4B;
// Where notifications go (0: nowhere; the reference is then given back).
void setNotifyWindow(HWND main);
// The main window takes a posted notification: the pending count of the
// record that posted it goes down.
void notificationTaken(DWORD ownerRef);

// The wait for a server: counter up, hooks in, the wait dialog made
// (template 0x425 from `resources`, else the library's own, owned by the
// notification window), messages pumped while
// `busy` answers true and the user has not cancelled, then undone.
void setWaitDialogResources(HINSTANCE resources, HWND owner);
template <class Busy>
void waitWhile(OLEOBJRECORD* rec, Busy busy);
void beginWait(OLEOBJRECORD* rec);
void endWait(OLEOBJRECORD* rec);
bool pumpOne();

// Messages of the wait dialog and its timer.
constexpr UINT kMsgAllowCancel = 1034, kMsgEndWait = 1035, kMsgMouseRelease = 1227;
constexpr UINT kWaitTimer = 1234, kWaitTimerMs = 250;
constexpr WORD kWaitDialog = 0x425;

// The strings of the object code (string-manager group 10).
constexpr WORD kStrGroup = 10, kStrObjectName = 250, kStrNative = 266, kStrOwnerLink = 267,
               kStrObjectLink = 268, kStrCancel = 271;
// The three clipboard formats, registered on first use.
UINT nativeFormat();
UINT ownerLinkFormat();
UINT objectLinkFormat();

// The clipboard (render/oleclip.cpp). putOnClipboard adds the object's own
// formats to the open clipboard: "Native" (its native data, when it has any), "OwnerLink"
// (class, document, item: zero-ended texts, an empty one last), for a link
// "ObjectLink" too, and its picture (CF_METAFILEPICT: mapping mode, the
// frame's size, the metafile; or CF_DIB). A static object gives its picture
// only. imageFromClipboard reads an embedded object ("OwnerLink" and
// "Native") or a link ("ObjectLink", "Native" when there) and the picture
// (a metafile picture first, then a DIB); nullopt and 130 when a part is
// missing or damaged.
bool putOnClipboard(CDBSTATUS* st, void* object);
std::optional<OleImage> imageFromClipboard(CDBSTATUS* st, bool link);
// The class of the embedded object the clipboard offers ("OwnerLink"
// data); "" when it offers none or its data is damaged.
std::string clipboardObjectClass();
// The message that hands a link's update type to the client library.
constexpr WORD kMsgUpdateLinkOptions = 12491;

// Runs `call` with an OLE record for the object (its class loaded unless
// `fresh`, a link's update type set on it), then gives the record back;
// true when the call answered OLE_OK (else the status of its answer).
bool withRecord(CDBSTATUS* st, void* object, bool fresh, const std::function<OLESTATUS(OLEOBJRECORD*, DWORD)>& call);
// The client library's update option for a link with these flags.
UINT updateOptionOf(const OleImage& image);

// The name a client document was registered with ("" for none).
std::string documentName(DWORD doc);
// The store's OLE hooks (render/olebook.cpp): its start registers the three
// clipboard formats; a book saved tells its client document (renamed first
// when the book was saved under another path); a book entry freed revokes
// it. A book's entry records its document when an object call registers it.
void installStoreHooks();
// The question the book's OLE step asks before the open objects of a book
// are closed: whether to update them first (the file's path, whether Cancel
// is offered); answers IDYES, IDNO or IDCANCEL. Without one nobody is asked.
using UpdatePrompt = int (*)(LPCSTR fileName, BOOL mayCancel);
void setUpdatePrompt(UpdatePrompt prompt);
// The value a save query hands the OLE step: ask the question, and offer
// Cancel with it.
constexpr DWORD kAskUpdate = 0x1, kMayCancelUpdate = 0x2;
// Records the client document of the book that holds `object` in its entry.
void noteBookDocument(void* object, DWORD doc);

// Draws the stored presentation stretched to the bounds (the frame alone
// without one); false for a damaged record.
bool drawOleRecord(GraphicObjectView& v, const IMDRAWREC& rec);

// The link state (property 0x41D0): the kind in the low word and the link
// flags in the high word; 3 and 0 for a record that cannot be used.
DWORD linkStateOf(void* object);

// Natural size of a presentation in pixels (DIB: its size; metafile: the
// frame as HIMETRIC at the screen's pixels per inch); nullopt without one.
std::optional<SIZE> naturalPixels(const OleImage& image, int ppiX, int ppiY);

template <class Busy>
void waitWhile(OLEOBJRECORD* rec, Busy busy) {
  beginWait(rec);
  while (isRecord(rec) && !(rec->wFlags & kCancelled) && busy())
    if (!pumpOne()) break;
  endWait(rec);
}

}  // namespace ql::render::ole

extern "C" {

// OLE status to store status: TRUE for success (0, and 34 "not open");
// 1 (wait for release) waits when a record is given, then succeeds; the
// others set the status of the table (130 for a status not in it).
BOOL OLESTATUSTOERR(CDBSTATUS* st, ql::render::ole::OLEOBJRECORD* rec, OLESTATUS status);

// The client callback (the record is the client).
int OLENOTIFY(LPOLECLIENT client, UINT notification, LPOLEOBJECT object);

// Stream callbacks of QlOleStream.
DWORD OLEREAD(LPOLESTREAM stream, void* buffer, DWORD count);
DWORD OLEWRITE(LPOLESTREAM stream, const void* buffer, DWORD count);

// The wait dialog and the task hooks of a wait.
BOOL OLEWAITDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ZOLEMOUSEHOOKPROC(int code, WPARAM wParam, LPARAM lParam);
LRESULT ZOLEKEYBOARDHOOKPROC(int code, WPARAM wParam, LPARAM lParam);
// TRUE while any operation waits for its server.
BOOL CDBOLEWAITINGFORSERVER(void);
// TRUE when the object's release status is busy or a notification it
// posted is still waiting to be taken.
BOOL OLEOBJISBUSY(const ql::render::ole::OLEOBJRECORD* rec);

// The book's client document, registered on first use by its path.
BOOL OLEDOCSAVED(CDBSTATUS* st, LPCSTR book);
BOOL OLEDOCRENAME(CDBSTATUS* st, LPCSTR book, LPCSTR newName);
BOOL OLEDOCREVOKE(CDBSTATUS* st, LPCSTR book);
DWORD OLEDOCHANDLE(CDBSTATUS* st, LPCSTR book);

// Object calls on a type-39 record. Creation (but from the clipboard) and
// activation need a server: they answer FALSE with the mapped status (141:
// the server cannot be started; 181: the class has no server). From the
// clipboard the object takes the formats' native data, reference and
// picture (the client library still wants the class registered).
BOOL OLEOBJCREATEFROMCLIP(CDBSTATUS* st, void* object, BOOL link);
BOOL OLEOBJCREATEFROMFILE(CDBSTATUS* st, void* object, LPCSTR className, LPCSTR file, BOOL link);
BOOL OLEOBJSAVETOSTREAM(CDBSTATUS* st, void* object, LPOLESTREAM stream);
BOOL OLEOBJLOADFROMSTREAM(CDBSTATUS* st, void* object, LPOLESTREAM stream);
BOOL OLEOBJACTIVATE(CDBSTATUS* st, void* object, WORD verb);
BOOL OLEOBJUPDATE(CDBSTATUS* st, void* object);
BOOL OLEOBJCLOSE(CDBSTATUS* st, void* object);
// Sizes the object to its presentation's natural size (plus twice its line
// width), keeping its top-left corner.
BOOL OLEOBJSIZETONATURAL(CDBSTATUS* st, void* object);

// Calls `proc` for each OLE object of a page or background (its own
// objects and the members of its groups), in drawing order, while it
// answers TRUE; `layerFlag` is handed on.
typedef BOOL (*OLEENUMPROC)(void* object, BOOL layerFlag, void* arg);
void OLEENUMOBJECTS(void* layer, OLEENUMPROC proc, BOOL layerFlag, void* arg);

// The class's procedures.
DWORD OLEMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD OLEGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD OLESETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);

}  // extern "C"
