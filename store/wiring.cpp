// The services the store's parts give each other when nothing else has been
// installed: the clients and the book list reach the layer tables, the book
// class and the reference values through them.
#include <cstring>

#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/pagelist.h"
#include "store/objref.h"

namespace ql::store {

namespace {

BOOL loadLayer(CDBSTATUS* st, WORD layer) { return CDBLOADLAYER(st, layer, 1); }
void* layerObject(WORD layer) {
  CDBLAYER* l = layerOf(layer);
  return l ? l->lpObject : nullptr;
}
WORD layerUses(WORD layer) {
  CDBLAYER* l = layerOf(layer);
  return l ? l->nUses : 0;
}
OBJID createBook(CDBSTATUS* st, HOBJFILE file, WORD word, DWORD value) {
  return CDBNEWBOOKOBJECT(st, file, word, LOWORD(value));
}
DWORD objectToRefValue(void* object, void* eventRecord) {
  CDBSTATUS st = 0;
  DWORD ref = CDBOBJECTTOREFVALUE(&st, object);
  if (ref == CDBREF_NULL) return 0;
  ql::store32(static_cast<BYTE*>(eventRecord) + 2, ref);
  return ref;
}
void revertLayers(WORD entry, const std::array<DWORD, 3>& marks) { CDBDROPNEWLAYERS(entry, marks[0], marks[1]); }
// The book's third text, which the close callback is handed: a protected
// book's password form. Null when the book has none (or it is no text).
LPCSTR thirdText(const BYTE* book) {
  WORD off = ql::load16(book + BOOK_TEXT3);
  const BYTE* p = off ? nearObject(book, off, 1) : nullptr;
  if (!p || !std::memchr(p, 0, objectRoom(p))) return nullptr;
  return reinterpret_cast<LPCSTR>(p);
}

}  // namespace

ClientServices defaultClientServices() {
  ClientServices s{};
  s.loadLayer = loadLayer;
  s.layerObject = layerObject;
  s.addRefLayer = CDBADDREFLAYER;
  s.releaseLayer = CDBRELEASELAYER;
  s.layerUses = layerUses;
  s.layerMetrics = CDBLAYERMETRICS;
  s.selectLayerContext = CDBSELECTLAYERCONTEXT;
  s.objectToRefValue = objectToRefValue;
  s.derefValue = CDBDEREFVALUE;
  s.refObjectId = CDBREFOBJECTID;
  s.refMetrics = CDBREFMETRICS;
  return s;
}

BookServices defaultBookServices() {
  BookServices s{};
  s.createBook = createBook;
  s.snapshotLayers = CDBSNAPSHOTLAYERS;
  s.restoreLayers = CDBRESTORELAYERIDS;
  s.unloadLayers = CDBUNLOADBOOKLAYERS;
  s.revertLayers = revertLayers;
  s.bookName = thirdText;
  return s;
}

}  // namespace ql::store
