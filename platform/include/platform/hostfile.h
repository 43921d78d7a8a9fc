// Whole host files read and written at once: books' companions, input
// scripts, images, exported texts and the tests' fixtures. A path here is the host's own (no drive map).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ql::platform::host {

// The file's bytes; nothing when it cannot be opened or read, or when it
// holds more than `most` bytes.
std::optional<std::string> readText(const std::string& path, size_t most = SIZE_MAX);
std::optional<std::vector<uint8_t>> readBytes(const std::string& path, size_t most = SIZE_MAX);
// Writes the bytes as the whole file: into a file beside it first, which
// then takes its name, so that a failed write leaves the old file as it
// was. False when the file could not be written.
bool writeWhole(const std::string& path, const std::string& bytes);

}  // namespace ql::platform::host
