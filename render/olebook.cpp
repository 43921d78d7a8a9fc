// The store's OLE hooks: the start of the store registers the clipboard
// formats of OLE objects, a book's client document follows the book
// (saved, saved under another path, its entry freed), and the book's OLE
// step deals with the objects still open in their servers before the book
// is saved or closed: a save query asks whether to update them, a close
// closes them.
//
// Invariants: an entry's hOleDoc is 0 or a document registered by this
// library under the entry's path at the time; revoking clears it. After a
// close step no record of the book's document is flagged open.
#include <string>
#include <vector>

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

// The OLE step's modes (as the book list runs them) and its answers.
enum : WORD { kStepClose = 0, kStepQuery = 1, kStepFileClose = 2, kStepQueryOfInterest = 3, kStepSave = 4 };
enum : WORD { kStepFailed = 0, kStepGoOn = 1, kStepCancelled = 2, kStepUpdated = IDYES, kStepNotUpdated = IDNO };

UpdatePrompt g_prompt = nullptr;

// The user chose to update the open objects first: each is updated from its
// server; false when one cannot be.
bool updateAll(const std::vector<OLEOBJRECORD*>& open) {
  CDBSTATUS st = 0;
  for (OLEOBJRECORD* r : open)
    if (!OLESTATUSTOERR(&st, r, OleUpdate(r->lpObject))) return false;
  return true;
}

void closeAll(const std::vector<OLEOBJRECORD*>& open) {
  for (OLEOBJRECORD* r : open) {
    if (r->lpObject) OleClose(r->lpObject);
    r->wFlags &= static_cast<WORD>(~kOpen);
  }
}

WORD oleStep(WORD entry, WORD mode, DWORD value) {
  const CDBBOOKENTRY* e = ql::store::bookEntryOf(entry);
  const std::vector<OLEOBJRECORD*> open = e ? openRecordsOf(e->hOleDoc) : std::vector<OLEOBJRECORD*>{};
  if (open.empty()) return kStepGoOn;
  switch (mode) {
    case kStepQuery:
    case kStepQueryOfInterest: {
      if (!(value & kAskUpdate) || !g_prompt) return kStepGoOn;
      const int answer = g_prompt(e->szPath.data(), (value & kMayCancelUpdate) ? TRUE : FALSE);
      if (answer == IDCANCEL) return kStepCancelled;
      if (answer != IDYES) return kStepNotUpdated;
      return updateAll(open) ? kStepUpdated : kStepFailed;
    }
    case kStepClose:
    case kStepFileClose: closeAll(open); return kStepGoOn;
    default: return kStepGoOn;
  }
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
  b.oleStep = oleStep;
  ql::store::setBookServices(b);
}

void setUpdatePrompt(UpdatePrompt prompt) { g_prompt = prompt; }

void noteBookDocument(void* object, DWORD doc) {
  CDBSTATUS st = 0;
  const HOBJFILE file = OBJGETFILE(&st, object);
  const WORD entry = file ? CDBFINDBOOKBYFILE(file) : 0;
  if (CDBBOOKENTRY* e = entry ? ql::store::bookEntryOf(entry) : nullptr) e->hOleDoc = doc;
}

}  // namespace ql::render::ole
