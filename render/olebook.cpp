// The store's OLE hooks: the start of the store registers the clipboard
// formats of OLE objects, and a book's client document follows the book
// (saved, saved under another path, its entry freed).
//
// Invariants: an entry's hOleDoc is 0 or a document registered by this
// library under the entry's path at the time; revoking clears it.
#include <string>

#include "render/ole.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/objfile.h"

namespace ql::render::ole {
namespace {

bool startOle() { return nativeFormat() && ownerLinkFormat() && objectLinkFormat(); }

constexpr WORD kPathRoom = 260;

// The book's path as its object calls name its document: its file's path.
std::string pathOf(WORD entry) {
  const CDBBOOKENTRY* e = ql::store::bookEntryOf(entry);
  char path[kPathRoom] = {};
  CDBSTATUS st = 0;
  if (!e || !e->hObjFile || !OBJGETFILEPATH(&st, e->hObjFile, path, sizeof path)) return {};
  return path;
}

BOOL oleSaved(WORD entry) {
  CDBBOOKENTRY* e = ql::store::bookEntryOf(entry);
  if (!e || !e->hOleDoc) return TRUE;
  const std::string now = pathOf(entry), was = documentName(e->hOleDoc);
  CDBSTATUS st = 0;
  if (was.empty()) {
    e->hOleDoc = 0;  // revoked behind the entry's back
    return TRUE;
  }
  if (!now.empty() && now != was && !OLEDOCRENAME(&st, was.c_str(), now.c_str())) return FALSE;
  return OLEDOCSAVED(&st, now.empty() ? was.c_str() : now.c_str());
}

void oleRevoke(WORD entry) {
  CDBBOOKENTRY* e = ql::store::bookEntryOf(entry);
  if (!e || !e->hOleDoc) return;
  const std::string name = documentName(e->hOleDoc);
  e->hOleDoc = 0;
  CDBSTATUS st = 0;
  if (!name.empty()) OLEDOCREVOKE(&st, name.c_str());
}

}  // namespace

void installStoreHooks() {
  ql::store::ClientServices c = ql::store::clientServices();
  c.startOle = startOle;
  ql::store::setClientServices(c);
  ql::store::BookServices b = ql::store::bookServices();
  b.oleSaved = oleSaved;
  b.oleRevoke = oleRevoke;
  ql::store::setBookServices(b);
}

void noteBookDocument(void* object, DWORD doc) {
  CDBSTATUS st = 0;
  const HOBJFILE file = OBJGETFILE(&st, object);
  const WORD entry = file ? CDBFINDBOOKBYFILE(file) : 0;
  if (CDBBOOKENTRY* e = entry ? ql::store::bookEntryOf(entry) : nullptr) e->hOleDoc = doc;
}

}  // namespace ql::render::ole
