// The one-way form in which a book keeps its password: a salted, slowed
// hash (PBKDF2 over HMAC-SHA-256), written as text so that it sits in one of
// the book's texts. Typed passwords are only ever compared with the form;
// the password itself is never kept.
//
// Form: "QLP1$" salt (32 hex digits) "$" rounds (decimal) "$" hash (64 hex
// digits). A text of any other shape is no password form.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ql::script {

using Digest = std::array<uint8_t, 32>;

// The first 32 bytes that PBKDF2-HMAC-SHA-256 derives (all zero when the
// host library refuses).
Digest pbkdf2Sha256(std::string_view password, std::span<const uint8_t> salt, uint32_t rounds);

// The form of `password` with a fresh random salt; empty when no random
// salt can be had.
std::string passwordForm(std::string_view password);
// True for a text of the form's shape (whatever password it holds).
bool isPasswordForm(std::string_view text);
// True when `password` is the one `form` was made from; false for a text
// that is no form. The comparison takes the same time wherever it differs.
bool passwordFormAccepts(std::string_view form, std::string_view password);

}  // namespace ql::script
