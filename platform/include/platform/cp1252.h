// Windows-1252 character classes and case mapping used by the string
// routines, profile files, atoms and the path layer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ql::platform::cp1252 {

uint8_t toUpper(uint8_t c);
uint8_t toLower(uint8_t c);
bool isAlpha(uint8_t c);
bool isUpper(uint8_t c);
bool isLower(uint8_t c);
bool isDigit(uint8_t c);

// Case-insensitive comparison in the system's fixed collation: characters are
// compared by their upper-case form, as unsigned bytes. Returns <0, 0 or >0.
int compareNoCase(std::string_view a, std::string_view b);
bool equalNoCase(std::string_view a, std::string_view b);
std::string upper(std::string_view s);

// Conversion at the platform's edge (host file names, window titles, clipboard).
std::string toUtf8(std::string_view cp1252);
// Characters with no Windows-1252 form become '?'. Invalid UTF-8 bytes are
// taken as Windows-1252 bytes as they stand.
std::string fromUtf8(std::string_view utf8);
// Whether the bytes are UTF-8 throughout (every sequence whole).
bool isUtf8(std::string_view bytes);
// The text of a file as Windows-1252: converted when the whole file is
// UTF-8, else taken as Windows-1252 as it stands.
std::string fromFileText(std::string_view bytes);

}  // namespace ql::platform::cp1252
