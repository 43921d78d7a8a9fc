// The page and background classes (types 5 and 4): their messages, their
// property getters and setters, the forwarding of container messages to the
// layer object list and the member table, and teardown.
//
// A layer record names, in its own segment, its layer object list (offset
// 44), its member table (46), its table of named values (49) and, for a
// page, its value table (75): a count word (low 15 bits; bit 15 set when the
// table is made and by every merge), then that many near handles of text
// records ordered by the record-field id in the text record's third and
// fourth words.
#pragma once

#include "store/dispatch.h"
#include "store/pagelist.h"

enum : WORD {
  LAYER_NAMEDVALUES = 49, LAYER_STAMP = 51, LAYER_STOREIMAGE = 0x04,
  PAGE_FLAGS2 = 77, PAGE_ALLOWDROP = 0x01,
  BKGND_PATTERNHANDLE = 73, BKGND_FLAGS2 = 76, BKGND_WINCOLOURS = 0x01, BKGND_IMAGEKEY = 77,
  BKGND_RECORDFIELDS = 85, BKGND_WIDTH = 95, BKGND_HEIGHT = 97,
};

extern "C" {
// The layer's name into `buffer`: the bytes written with the zero, 0 for an
// empty name (a zero is still written when `capacity` is not 0); status 18
// when the buffer cannot take the name and its zero.
WORD CDBLAYERNAME(CDBSTATUS* st, const void* layer, LPSTR buffer, WORD capacity);
// Renames the layer (at most 32 bytes kept; null clears the name); 0.
WORD CDBSETLAYERNAME(CDBSTATUS* st, void* layer, WORD type, LPCSTR name);
// Enters a text record in the page's value table, ordered by record-field
// id; 1, or 0 when the table cannot grow.
BOOL CDBINSERTPAGEVALUE(CDBSTATUS* st, OBJID recordField, void* page, WORD textRecord);
}

namespace ql::store {
// What the layer classes need of the drawing side and the undo log. A null
// member is skipped.
struct LayerClassServices {
  // Records a property set for undo; a status set there stops the set.
  void (*logSet)(CDBSTATUS* st, void* layer, WORD type, WORD property, OBJARG a, OBJARG b);
  // The background is drawn again (a colour, pattern or colour-scheme change).
  void (*redrawBackground)(void* bkgnd);
  // The locked fill pattern of a background is let go.
  void (*unlockPattern)(WORD handle);
  // The stored images of the layer are discarded.
  void (*discardImages)(void* layer);
  // The number of the layer's stored images, and in *out a block of their
  // descriptions (property 0x4029).
  WORD (*imageInfo)(CDBSTATUS* st, const void* layer, HGLOBAL* out);
  // Whether the layer's stored picture of this display fits its page size
  // in pixels and its background's key (property 0x4016 answers the opposite).
  bool (*imageFits)(const void* layer);
  // The views of the book that show the background take this size.
  void (*setViewSize)(void* bkgnd, WORD width, WORD height);
  // The layer moves in the book's name index; false (and a status) stops the rename.
  bool (*renameInIndex)(CDBSTATUS* st, void* layer, WORD type, LPCSTR name);
  // Frees a text record of a page's value table; false is a fatal error.
  // Left null, the near object is freed through its class.
  bool (*freeTextRecord)(void* page, WORD handle);
};
LayerClassServices setLayerClassServices(const LayerClassServices& services);

DWORD layerClassMessage(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD layerClassGet(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD layerClassSet(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
}  // namespace ql::store
