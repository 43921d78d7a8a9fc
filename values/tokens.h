// The tokens of texts that name things (objects, resources): blanks, tabs,
// carriage returns and line feeds separate them; a token that begins with a
// double quote runs to the closing one and keeps the quotes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace ql::value::tokens {
struct Token {
  std::string_view s;
  size_t end;  // offset after the token in the whole text
};
// Cuts the text into at most `max` tokens; false when there are more, or a
// quote is not closed.
bool tokenize(std::string_view text, size_t max, std::vector<Token>& out);
bool quoted(std::string_view t);
std::string unquote(std::string_view t);
// A token that is not quoted and is the word, without regard to case.
bool same(std::string_view t, const char* w);
// An integer, or a real rounded to the nearest integer, in 0 .. 2^32 - 1.
bool number(std::string_view t, DWORD* out);
}  // namespace ql::value::tokens
