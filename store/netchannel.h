// The channel between the server library and the companion program qlnnet3,
// which serves the store's file requests in a process of its own. Both sides
// speak it, so it belongs to the store, below the provider. Little-endian:
//   hello     provider -> library: "QLN3" u32 version
//   welcome   library -> provider: u32 CDBNETCOMINIT result (0 refuses)
//   request   library -> provider: u16 code, u32 n, n bytes: record (179) + path or data to write
//   answer    provider -> library: i32 result, u32 n, n bytes: record (179) + data read
#pragma once

#include <cstddef>
#include <cstdint>

namespace ql::store::channel {

constexpr uint32_t kHelloMagic = 0x334E4C51;  // "QLN3"
constexpr uint32_t kVersion = 1;
constexpr uint32_t kMaxTransfer = 64u << 20;  // the largest transfer of one request

// The whole of `n` bytes to or from a channel, going on after interruptions;
// false when the channel fails or closes first.
bool writeAll(int fd, const void* data, size_t n);
bool readAll(int fd, void* data, size_t n);

}  // namespace ql::store::channel
