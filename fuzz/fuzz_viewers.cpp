// fuzz-libs: ql30bas
// The viewers of a book file are outside input: the book's data object,
// its member array and each viewer record. Every lookup, property, the
// settings block and the visit answer a status or succeed; nothing crashes.
#include <cstdint>
#include <string>
#include <vector>

#include "book_file.h"
#include "platform/user.h"
#include "render/viewer_class.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/msgids.h"
#include "store/pagelist.h"
#include "store/propids.h"
#include "store/script.h"
#include "store/objref.h"

namespace {

DWORD noNotify(WORD, WORD, WORD, CDBNOTIFYPARAM*) { return 0; }

BOOL visitOne(OBJARG, OBJARG) { return TRUE; }

// Every property of the class, read as a number or into a text buffer.
void readAll(DWORD ref) {
  // Each of these is asked for with no buffer and size 0, so the answer can only come back as the
  // call's return value; properties that fill a buffer are read separately below.
  static const WORD kWords[] = {GOPROP_BORDERSTYLE, GOPROP_ICON, GOPROP_IDNUMBER, GOPROP_USERPROPERTIES, GOPROP_TYPE,
                                GOPROP_TILE, GOPROP_AUTOSHOW, GOPROP_HIDEONDEACTIVATE, GOPROP_MAXIMUMSIZE,
                                GOPROP_MINIMUMSIZE, GOPROP_STYLE, GOPROP_DEFAULTTYPE, GOPROP_MATCOLOR,
                                GOPROP_DEFAULTCLIENTSIZE, GOPROP_SIZEMODE, GOPROP_REVERTFOCUS, GOPROP_ALWAYSONTOP,
                                GOPROP_ALWAYSREADER, GOPROP_MENUBAR, GOPROP_CENTERCLIENT, GOPROP_DEFAULTPOSITION,
                                GOPROP_POSITIONMODE, GOPROP_DEFAULTSTATE, GOPROP_AUTOSIZE, GOPROP_USEWINDOWSCOLORS,
                                GOPROP_AUTOCLOSE, GOPROP_IMAGEBUFFERS, GOPROP_AUTHORSTATUSBAR, GOPROP_READERSTATUSBAR,
                                GOPROP_CAPTIONBAR, GOPROP_FILLCOLOR};
  // One status is passed to every call and never looked at: a damaged viewer may refuse any of
  // these reads, and the reads after it still run.
  CDBSTATUS st = 0;
  for (WORD id : kWords) CDBGETVALUE(&st, ref, id, 0, 0);
  char text[130];
  for (WORD id : {WORD{GOPROP_CAPTION}, WORD{GOPROP_NAME}, WORD{GOPROP_DEFAULTPAGE}})
    CDBGETVALUE(&st, ref, id, reinterpret_cast<OBJARG>(text), sizeof text);
  CDBSCRIPTCOPY sc;
  // The copy is released only after a nonzero answer, since sc is not initialised here and holds
  // nothing to free until the call has filled it.
  if (CDBGETVALUE(&st, ref, GOPROP_SCRIPT, reinterpret_cast<OBJARG>(&sc), 0)) ql::store::freeScriptCopy(&sc);
  BYTE block[kViewerSettingsSize] = {};
  char caption[128];
  // The settings block has room for only 32 bits of address, so the caption buffer goes in as a
  // token at offset 46, with its size, 128, in the word at offset 50. The token must stay
  // registered until the message has returned.
  const LPARAM token = PlatformLParamFromPtr(caption);
  ql::store32(block + 46, static_cast<DWORD>(token));
  ql::store16(block + 50, sizeof caption);
  CDBSENDVALUE(&st, ref, GOMSG_VIEWERSETTINGS, reinterpret_cast<OBJARG>(block), 0);
  PlatformReleaseLParam(token);
  // The icon made from the viewer's icon resource is the caller's.
  if (DWORD icon = CDBSENDVALUE(&st, ref, GOMSG_VIEWERICON, 0, 0)) DestroyIcon(static_cast<HICON>(icon));
  DWORD parent = CDBPARENTVALUE(&st, ref);
  if (parent != CDBREF_NULL) CDBDEREFVALUE(parent);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!qlfuzz::writeBook(data, size)) return 0;
  // The instance is made once, on the first input, and reused by all later ones, so each path that
  // gets past the open below has to close the book again.
  static CDBHANDLE c = [] {
    CDBSTATUS st = 0;
    CDBINIT(&st);
    return CDBCREATEINSTANCE(&st, noNotify, 1, 0);
  }();
  if (!c) return 0;
  CDBSTATUS st = 0;
  if (!CDBFILEOPEN(&st, c, qlfuzz::bookPath().c_str())) return 0;
  CDBCLIENTSTATE* cs = ql::store::clientStateOf(ql::store::instanceOf(c)->hClientState);
  const WORD entry = cs ? cs->hBookEntry : 0;
  CDBBOOKENTRY* e = ql::store::bookEntryOf(entry);
  if (e && e->lpBook) {
    BYTE* book = e->lpBook;
    std::vector<DWORD> refs;
    for (WORD i = 0; i < ql::render::viewerCount(book); ++i) {
      DWORD r = CDBCREATEVIEWERREF(&st, entry, CDBFIND_BYHANDLE, static_cast<OBJARG>(ql::render::viewerAt(book, i)));
      if (r != CDBREF_NULL) refs.push_back(r);
    }
    // One viewer may be found by handle, by id and by name, so refs can hold several references to
    // it. Each successful lookup is released once, in the last loop.
    for (DWORD id : {DWORD{1}, DWORD{2}, DWORD{0xFFFFFFFF}}) {
      DWORD r = CDBCREATEVIEWERREF(&st, entry, CDBFIND_BYID, static_cast<OBJARG>(id));
      if (r != CDBREF_NULL) refs.push_back(r);
    }
    DWORD named = CDBCREATEVIEWERREF(&st, entry, CDBFIND_BYNAME, reinterpret_cast<OBJARG>("Palette"));
    if (named != CDBREF_NULL) refs.push_back(named);
    for (DWORD r : refs) readAll(r);
    DWORD bookRef = CDBMAKEBOOKREF(entry);
    CDBSENDVALUE(&st, bookRef, GOMSG_VISITMEMBERS, reinterpret_cast<OBJARG>(&visitOne), 0);
    CDBDEREFVALUE(bookRef);
    // The book is closed while the viewer references are still held, which sets up the stale reads
    // that follow; bookRef is already released by then.
    CDBFILECLOSE(&st, c, TRUE);
    // References that outlive their book answer a status.
    for (DWORD r : refs) {
      CDBGETVALUE(&st, r, GOPROP_AUTOSHOW, 0, 0);
      CDBDEREFVALUE(r);
    }
    return 0;
  }
  // The open succeeded but gave no loaded book; closing here keeps the shared instance ready for
  // the next input.
  CDBFILECLOSE(&st, c, TRUE);
  return 0;
}
