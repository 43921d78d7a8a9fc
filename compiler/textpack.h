// The packing of stored script text: a sliding-window coder whose window
// starts filled with a fixed dictionary of the language's common words.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace ql::cmp {

// The packed form of a text (the bytes after the format and length words).
std::vector<BYTE> lzPack(std::string_view text);
// Expands exactly `length` bytes from a packed form; false when the form is
// damaged (cut short, a copy from before the window, bytes left over).
bool lzExpand(const BYTE* data, size_t size, size_t length, std::string& out);

}  // namespace ql::cmp
