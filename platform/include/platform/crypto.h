// Key derivation, random bytes, a constant-time compare and a wipe for the
// system's secrets (the password forms of protected books, typed passwords),
// over the host's crypto library. Nothing here keeps or logs what it is given.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ql::platform::host {

using Digest256 = std::array<uint8_t, 32>;

// The first 32 bytes PBKDF2-HMAC-SHA-256 derives from `password` and `salt`
// in `rounds` rounds (rounds >= 1). False when the library refuses.
bool pbkdf2Sha256(std::string_view password, std::span<const uint8_t> salt, uint32_t rounds, Digest256* out);
// Fills `out` from the system's secure random source; false when it fails.
bool randomBytes(std::span<uint8_t> out);
// True when a and b hold the same bytes; the time taken does not depend on
// where they differ.
bool sameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b);
// Overwrites `bytes` with zeros in a way the compiler may not drop.
void wipe(std::span<char> bytes);
// Wipes the whole buffer a string holds (past its size too) and leaves it empty.
void wipe(std::string& text);

}  // namespace ql::platform::host
