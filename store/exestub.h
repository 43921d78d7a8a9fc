// Books inside executables: finding the book in a wrapped file, and the
// executable that a save as a program writes in front of the book.
#pragma once

#include <cstdint>
#include <vector>

#include "store/netfile.h"
#include "store/status.h"

namespace ql::store {

// The bytes of a wrapper executable, ready to be written at position 0,
// and where the book that follows them starts.
struct ExeStub {
  std::vector<uint8_t> bytes;
  DWORD base = 0;
};

// The book base of an executable that wraps a book (status 3 when the file
// is no such executable: a library, no resource table, no ZZZQLNBOOKLOC).
bool findBookBase(CDBSTATUS* st, NETFILEREQ& req, DWORD* base);
// Makes the wrapper, with the icon images of an icon file image held in
// `icon` (0: none; at most 4 images are taken).
bool buildExeStub(CDBSTATUS* st, HGLOBAL icon, ExeStub& out);
bool writeExeStub(CDBSTATUS* st, NETFILEREQ& out, const ExeStub& stub, DWORD* base);
// The wrapper as the server library keeps it: u16 offset c of a u32 length n,
// then the n bytes of the plain executable at c + 4.
std::vector<uint8_t> stubResource();

}  // namespace ql::store
