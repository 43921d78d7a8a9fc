// Names a dialog statement may use in its numbers: window, dialog and
// control styles, and the standard command ids.
#pragma once

#include <cstdint>
#include <string>

namespace qlrc {

// The value of a style or id name (compared without regard to case); false
// when the name is not one of them.
bool dialogName(const std::string& name, int64_t& value);

}  // namespace qlrc
