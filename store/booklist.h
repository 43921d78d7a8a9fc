// The book list: one entry per book the store knows, shared by every client
// that has the book open and counted by the book references that name it,
// and the routines by which clients make, open, share, save and close books.
//
// An entry is a zeroed block of the library's local heap; its handle is the
// entry's handle and the low word of a book reference value (0x6801 in the
// high word). The fields live in the store's own table beside the block.
#pragma once

#include <array>
#include <vector>

#include "platform/types.h"
#include "store/client.h"
#include "store/objfile.h"

constexpr WORD CDBBOOKREF_TAG = 0x6801;
constexpr DWORD CDBNULLREF = 0x04000000;
constexpr WORD CDBPATH_MAX = 128;

// wSaveQuery answers.
enum : WORD { CDBSAVEQ_NONE = 0, CDBSAVEQ_DONTSAVE = 1, CDBSAVEQ_SAVE = 2, CDBSAVEQ_LEFTALONE = 4 };

struct CDBBOOKENTRY {
  std::array<char, CDBPATH_MAX> szPath{};  // full path; empty for a book never saved
  OBJID idBook = 0;
  BYTE* lpBook = nullptr;  // null while the book is not loaded
  HOBJFILE hObjFile = 0;
  WORD nOpen = 0;
  WORD nRefs = 0;
  WORD wSaveQuery = 0;
  WORD hEditor = 0;
  DWORD dwSerial = 0;
  std::array<DWORD, 3> dwMarks{};  // two of the book object, one of its data object
  BYTE* lpBookData = nullptr;
  DWORD hOleDoc = 0;
  void* lpOleObjects = nullptr;
  WORD fRebind = 0;
  DWORD dwKind = 0;
  BYTE fbOle = 0;
};

// What CDBFILEMERGE is given; the fields after the path belong to the book
// class that does the merge.
struct CDBMERGERECORD {
  WORD wSkipSpaceTest;  // 0: test the free disk space first
  LPCSTR lpszPath;      // the book to merge
  const void* lpBookClassData;
};

// Answers of the save-query callback (the message-box answers).
enum : WORD { CDBASK_CANCEL = 2, CDBASK_YES = 6, CDBASK_NO = 7 };
typedef WORD (*CDBSAVEQUERYPROC)(LPCSTR path, DWORD bookRef, WORD writable);
// The callback of CDBCLEARBOOKREFS: nonzero to save the book.
typedef WORD (*CDBCLEARREFSPROC)(LPCSTR path, WORD writable, LPCSTR name);
// The converter library's entry: window, path, 0; answers a status byte.
typedef BYTE (*CDBCONVERTPROC)(HWND window, LPCSTR path, DWORD reserved);

extern "C" {

// Client routines.
BOOL CDBFILENEW(CDBSTATUS* st, CDBHANDLE client, WORD word, DWORD value);
BOOL CDBFILEOPEN(CDBSTATUS* st, CDBHANDLE client, LPCSTR path);
BOOL CDBFILECLONE(CDBSTATUS* st, CDBHANDLE client, CDBHANDLE withBook);
BOOL CDBFILESAVE(CDBSTATUS* st, WORD mode, DWORD value);
BOOL CDBFILESAVEAS(CDBSTATUS* st, WORD mode, DWORD value, LPCSTR target, BOOL replace, WORD word, BOOL optimise,
                   BOOL executable);
BOOL CDBFILECLOSE(CDBSTATUS* st, CDBHANDLE client, BOOL discard);
WORD CDBFILEPATH(CDBSTATUS* st, WORD mode, DWORD value, LPSTR buffer, WORD size);
BOOL CDBFILEMERGE(CDBSTATUS* st, CDBHANDLE client, const CDBMERGERECORD* record);
WORD CDBFILESTATUS(CDBSTATUS* st, CDBHANDLE client);
WORD CDBEDITBOOK(CDBSTATUS* st, CDBHANDLE client);
WORD CDBVIEWBOOK(CDBSTATUS* st, CDBHANDLE client);
DWORD CDBCREATEBOOKREF(CDBSTATUS* st, CDBHANDLE client, LPCSTR path);
WORD CDBQUERYMULTISAVE(CDBSTATUS* st, CDBSAVEQUERYPROC callback, DWORD oleValue, WORD mode, HINSTANCE caller,
                       WORD word, WORD entry);
WORD CDBMULTISAVE(CDBSTATUS* st, WORD flag, WORD mode);
WORD CDBCLEARBOOKREFS(CDBSTATUS* st, CDBCLEARREFSPROC callback);

// Operations of the store.
BOOL CDBCANONPATH(LPCSTR path, LPSTR out);  // out holds CDBPATH_MAX bytes
DWORD CDBMAKEBOOKREF(WORD entry);
void CDBADDREFBOOK(WORD entry);
void CDBRELEASEBOOK(WORD entry);
WORD CDBRESOLVEBOOK(CDBSTATUS* st, WORD mode, DWORD value);
BOOL CDBOPENBOOKENTRY(CDBSTATUS* st, WORD entry);
WORD CDBOPENBOOKPATH(CDBSTATUS* st, LPCSTR path);
WORD CDBFINDBOOKBYFILE(HOBJFILE file);
BOOL CDBCLOSEBOOKENTRY(CDBSTATUS* st, WORD entry, BOOL discard);

}  // extern "C"

namespace ql::store {

// The entry behind a handle; null when the handle names no entry.
CDBBOOKENTRY* bookEntryOf(WORD entry);
// The book list in order, front first.
const std::vector<WORD>& bookList();
// The entry with that canonical path, moved one place to the front when it
// is found below the first place; 0 when none.
WORD findBookByPath(LPCSTR canonicalPath);

// What the book list needs of the book class, the layers, the resource
// manager, the display and the OLE support. A member left null is skipped
// (it succeeds and does nothing), except where its note gives a default.
struct BookServices {
  // Makes the book object of a new book and answers its identifier (0 and a
  // status on failure). Default: a zeroed book record of type 1, 82 bytes,
  // in a segment of its own, recorded in the header long at 16.
  OBJID (*createBook)(CDBSTATUS* st, HOBJFILE file, WORD word, DWORD value);
  // The new book's first set-up: message 0x300D to its data object and the
  // resource manager's start of the book's resources.
  BOOL (*setUpNewBook)(CDBSTATUS* st, WORD entry, WORD word, DWORD value);
  // The identifier of the book's data object. Default: the long at offset 46
  // of the book record.
  OBJID (*dataObjectOf)(const BYTE* book);
  // The save mark kept by the data object. Default: 0.
  DWORD (*dataMark)(const BYTE* data);
  BOOL (*prepareBook)(CDBSTATUS* st, WORD entry);  // made ready for display
  BOOL (*bindData)(CDBSTATUS* st, BYTE* data, WORD flags);
  void (*releaseData)(BYTE* data);
  // The book's OLE step for the mode; answers 0 and 2 mean stop, 1 go on.
  // Default: 1.
  WORD (*oleStep)(WORD entry, WORD mode, DWORD value);
  BOOL (*oleSaved)(WORD entry);
  void (*oleRevoke)(WORD entry);
  // The layers of the book: identifiers kept before a write and put back
  // when it fails, every layer unloaded, and, after a close that discards,
  // the layers made since the marks dropped and the others set back.
  void (*snapshotLayers)(WORD entry);
  void (*restoreLayers)(WORD entry);
  void (*unloadLayers)(WORD entry);
  void (*revertLayers)(WORD entry, const std::array<DWORD, 3>& marks);
  void (*dropResourceRefs)(WORD entry, DWORD mark);
  void (*clearImageCache)(HOBJFILE file);
  void (*clearUndo)(WORD clientState);
  // The book's icon as an icon file image in a global block, for a save as
  // an executable (0: no icon).
  HGLOBAL (*extractIcon)(CDBSTATUS* st, WORD entry);
  // Merges `other` into `book` with the merge record; nonzero on success.
  // Default: message 0x306C to the book object.
  BOOL (*mergeBook)(CDBSTATUS* st, BYTE* book, BYTE* other, const CDBMERGERECORD* record);
  // The two bits of the book's flag byte that say what to do with a
  // changed book kept only by references: 1 save, 2 discard, else ask.
  // Default: 0, the callback decides.
  WORD (*closeSetting)(const BYTE* book);
  // The book's name text for CDBCLEARBOOKREFS (null: none).
  LPCSTR (*bookName)(const BYTE* book);
  // Loads the converter library and finds its entry; the default looks for
  // the library named by string 105 through LoadLibrary. Null when absent.
  CDBCONVERTPROC (*loadConverter)(HINSTANCE* library);
};
BookServices setBookServices(const BookServices& services);
// The services the book list starts with: the book class's maker of a new
// book (a first page on a new background) and the layer tables.
BookServices defaultBookServices();
const BookServices& bookServices();

// Frees every entry and the book files they hold, for tests.
void resetBookListForTesting();

}  // namespace ql::store
