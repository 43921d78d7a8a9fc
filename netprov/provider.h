// The network access provider: it owns the file handles of the object store
// and serves its requests, in the server library's process or in the
// companion program qlnnet3.
#pragma once

#include <cstdint>
#include <vector>

#include "store/netchannel.h"
#include "store/netfile.h"

namespace ql::netprov {

// Serves one request on the record; for NETREQ_EXISTS, `path` is the path to
// test (the record is not used). Transfers use req.buffer.
LONG serve(WORD code, NETFILEREQ& req, const char* path);

// Called before every write the provider makes (tests use it to stop a
// program in the middle of a save); null for none.
using WriteHook = void (*)(const NETFILEREQ& req);
void setWriteHook(WriteHook hook);

// Free bytes on the drive that holds the host path; replaceable for tests.
using FreeSpaceFn = uint64_t (*)(const char* dosPath);
void setFreeSpaceSource(FreeSpaceFn fn);
uint64_t freeSpace(const char* dosPath);

// The channel to the library (store/netchannel.h), named here as the provider's own.
using ql::store::channel::kHelloMagic;
using ql::store::channel::kMaxTransfer;
using ql::store::channel::kVersion;
using ql::store::channel::readAll;
using ql::store::channel::writeAll;

// Runs the provider on an inherited channel until the channel closes.
int runOnChannel(int fd);

}  // namespace ql::netprov
