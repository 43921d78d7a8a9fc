// The host crypto library behind platform/crypto.h: PBKDF2 and random bytes
// from libcrypto, compared with its constant-time memcmp and wiped with its
// cleanse.
#include "platform/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>

namespace ql::platform::host {

bool pbkdf2Sha256(std::string_view password, std::span<const uint8_t> salt, uint32_t rounds, Digest256* out) {
  if (!out || rounds == 0 || rounds > INT_MAX || password.size() > INT_MAX || salt.size() > INT_MAX) return false;
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                           static_cast<int>(salt.size()), static_cast<int>(rounds), EVP_sha256(),
                           static_cast<int>(out->size()), out->data()) == 1;
}

bool randomBytes(std::span<uint8_t> out) {
  if (out.size() > INT_MAX) return false;
  return RAND_bytes(out.data(), static_cast<int>(out.size())) == 1;
}

bool sameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

void wipe(std::span<char> bytes) {
  if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
}

void wipe(std::string& text) {
  // The whole buffer: characters taken off the end stay past size().
  text.resize(text.capacity());
  wipe(std::span<char>(text.data(), text.size()));
  text.clear();
}

}  // namespace ql::platform::host
