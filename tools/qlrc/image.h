// The resource image: the directory of a module's resources and their bytes,
// in the little-endian layout described in docs/resources.md.
#pragma once

#include <string>
#include <vector>

#include "script.h"

namespace qlrc {

// Lays out the resources (sorted by type, then name) as an image.
std::string buildImage(const std::vector<Resource>& resources);

}  // namespace qlrc
