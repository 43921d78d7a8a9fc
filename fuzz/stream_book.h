// Fuzz targets that read streams into a book: one new book, held by a client
// of its own, for the whole run (with the drawn classes installed).
#pragma once

#include <cstring>

#include "book_file.h"
#include "platform/kernel.h"
#include "render/classes.h"
#include "store/booklist.h"
#include "store/client.h"

namespace qlfuzz {

inline DWORD quietNotify(WORD, WORD, WORD, CDBNOTIFYPARAM*) { return 0; }

struct NewBook {
  CDBBOOKENTRY* entry = nullptr;
  NewBook() {
    privateFolder();
    CDBSTATUS st = 0;
    CDBINIT(&st);
    GRAPHICREGISTERCLASSES();
    const CDBHANDLE c = CDBCREATEINSTANCE(&st, quietNotify, 1, 0);
    QLFUZZ_REQUIRE(c != 0 && CDBFILENEW(&st, c, 9600, 7200));
    CDBSELECTCLIENT(&st, c, 1);
    entry = ql::store::bookEntryOf(ql::store::clientStateOf(ql::store::instanceOf(c)->hClientState)->hBookEntry);
    QLFUZZ_REQUIRE(entry && entry->lpBook);
  }
};

// The input as a stream block (its length word first); the caller frees it.
inline HGLOBAL streamBlock(const uint8_t* data, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(size + 4));
  QLFUZZ_REQUIRE(block != 0);
  auto* p = static_cast<BYTE*>(GlobalLock(block));
  ql::store32(p, static_cast<DWORD>(size + 4));
  if (size) std::memcpy(p + 4, data, size);
  GlobalUnlock(block);
  return block;
}

}  // namespace qlfuzz
