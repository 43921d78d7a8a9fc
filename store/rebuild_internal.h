// The copier shared by the rebuilds of the store's segment kinds: it appends
// whole objects of the source segment to the fresh arena and remembers where
// each went, so that an object reached twice is copied once and every
// holder can be translated afterwards.
//
// Invariants: the source is only read; a handle that does not name an
// object in use of the source, or a copy that does not fit, fails the
// rebuild with status 116 and leaves the fresh arena to be thrown away.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "platform/types.h"
#include "store/objfile.h"

namespace ql::store::rebuild {

struct Copier {
  CDBSTATUS* st;
  const BYTE* src;
  BYTE* fresh;
  std::map<WORD, WORD> moved;  // old offset -> new offset of every object copied
  // New ids of moved data objects for the kind's snapshot, by entry index:
  // written only once the fresh arena has taken the segment's place.
  WORD snapKind = 0xFFFF;
  std::vector<std::pair<WORD, OBJID>> snapIds;

  bool fail(BYTE code);
  // Copies the object at `handle` whole (it must hold at least `least`
  // bytes): the copy's handle; the same copy when it was copied before; 0
  // with a status on failure.
  WORD copy(WORD handle, DWORD least = 1);
  // The copy `obj` holds the source's handle of a child at `at`: the child
  // is copied and the copy's field takes its new handle (0 stays 0).
  bool link(WORD obj, WORD at, DWORD least = 1);
  // The new offset of a source object, 0 when it was not copied.
  WORD find(WORD old) const;
  WORD word(WORD obj, WORD at) const { return ql::load16(fresh + obj + at); }
  void setWord(WORD obj, WORD at, WORD v) { ql::store16(fresh + obj + at, v); }
  DWORD bytes(WORD obj) const;  // data bytes of a copied object
};

// The layer rebuild (pages and backgrounds): the record first, then its
// tables, texts and objects in drawing order.
bool rebuildLayer(Copier& c, WORD type);

}  // namespace ql::store::rebuild
