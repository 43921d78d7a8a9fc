// The one-way form in which a book keeps its password: a salted, slowed
// hash (PBKDF2 over HMAC-SHA-256), written as text so that it sits in one of
// the book's texts. Typed passwords are only ever compared with the form;
// the password itself is never kept.
//
// Form: "QLP1$" salt (32 hex digits) "$" rounds (decimal) "$" hash (64 hex
// digits). A text of any other shape is no password form.
#pragma once

#include <string>
#include <string_view>

namespace ql::script {

// The form of `password` with a fresh random salt; empty when no random
// salt can be had or the host library refuses the derivation.
std::string passwordForm(std::string_view password);
// True for a text of the form's shape (whatever password it holds).
bool isPasswordForm(std::string_view text);
// True when `password` is the one `form` was made from; false for a text
// that is no form. The comparison takes the same time wherever it differs.
bool passwordFormAccepts(std::string_view form, std::string_view password);

}  // namespace ql::script
