// Text helpers of the resource compiler: UTF-8 script text to Windows-1252
// bytes, and the upper-case form of resource names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qlrc {

// Converts UTF-8 text to Windows-1252 bytes. On failure returns nullopt and
// sets `error` to a message naming the offending character.
std::optional<std::string> utf8ToCp1252(std::string_view utf8, std::string& error);

// Upper-case form of a Windows-1252 name (letters of both halves of the set).
std::string upperCp1252(std::string_view s);

}  // namespace qlrc
