// The network access provider: it owns the file handles of the object store
// and serves its requests, in the server library's process or in the
// companion program qlnnet3.
#pragma once

#include <cstdint>
#include <vector>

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

// The channel protocol between the server library and qlnnet3 (little-endian):
//   hello     provider -> library: "QLN3" u32 version
//   welcome   library -> provider: u32 CDBNETCOMINIT result (0 refuses)
//   request   library -> provider: u16 code, u32 n, n bytes: record (179) + path or data to write
//   answer    provider -> library: i32 result, u32 n, n bytes: record (179) + data read
constexpr uint32_t kHelloMagic = 0x334E4C51;  // "QLN3"
constexpr uint32_t kVersion = 1;
constexpr uint32_t kMaxTransfer = 64u << 20;

bool writeAll(int fd, const void* data, size_t n);
bool readAll(int fd, void* data, size_t n);

// Runs the provider on an inherited channel until the channel closes.
int runOnChannel(int fd);

}  // namespace ql::netprov
