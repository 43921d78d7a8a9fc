// The two packings of picture data kept in books.
//
// The compressed form of stored page pictures: a stream of blocks, each made
// from at most 64 KB of raw data; a block is a u16 token count and that many
// tokens, a count of 0 ends the stream. A token whose first byte is below
// 0x80 is a literal run of that byte + 1 bytes (1-128) that follow; one of
// 0x80 or more is a 3-byte match b0 b1 b2: length ((b2 & 0x0F) << 7 |
// (b0 & 0x7F)) + 4 (4-2051), distance (b2 >> 4) × 256 + b1 + 1 (1-4096),
// copied byte by byte from that far back (overlap allowed). No token or
// count word straddles a 64 KB boundary of the stream: a writer whose block
// would need to cross one ends the block, and after a block that ends at a
// segment offset of 0xFFFC or more the stream goes on at the next boundary.
//
// The run-length form of object pictures: blocks of a u16 token count and
// tokens; a token byte above 245 is a literal run of (byte - 245) bytes
// (1-10) that follow; a byte of 245 or less is followed by one data byte
// repeated byte + 3 times (3-248).
//
// Invariants: the unpackers read only inside the packed bytes and write only
// inside the output they are given; damaged input answers false.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/types.h"

namespace ql::render {

// Called after each token with the raw bytes covered so far; false stops.
using PackProgress = bool (*)(void* user, DWORD covered);

// The compressed stream of `raw`; false when the progress call stopped it.
bool imageCompress(const uint8_t* raw, size_t n, std::vector<uint8_t>* out, PackProgress progress = nullptr,
                   void* user = nullptr);
// Exactly `rawSize` bytes from the stream; false for a damaged stream.
bool imageDecompress(const uint8_t* packed, size_t n, size_t rawSize, std::vector<uint8_t>* out);

std::vector<uint8_t> rlePack(const uint8_t* raw, size_t n);
// Unpacks at most `capacity` bytes (what the packed bytes give); false when
// the packed bytes are damaged or would give more.
bool rleUnpack(const uint8_t* packed, size_t n, size_t capacity, std::vector<uint8_t>* out);

}  // namespace ql::render

extern "C" {
// The packers in the library's exported form: the bytes written, or
// 0xFFFFFFFF (compression stopped) / 0 (damaged input, output too small).
DWORD IMCOMPRESS(const void* raw, DWORD size, void* out, DWORD capacity);
DWORD IMRLEPACK(const void* raw, DWORD size, void* out, DWORD capacity);
DWORD IMRLEUNPACK(const void* packed, DWORD size, void* out, DWORD capacity);
}
