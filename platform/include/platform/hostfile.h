// Whole host files read at once: books' companions, input scripts, images
// and the tests' fixtures. A path here is the host's own (no drive map).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ql::host {

// The file's bytes; nothing when it cannot be opened or read, or when it
// holds more than `most` bytes.
std::optional<std::string> readText(const std::string& path, size_t most = SIZE_MAX);
std::optional<std::vector<uint8_t>> readBytes(const std::string& path, size_t most = SIZE_MAX);

}  // namespace ql::host
