// C++ view of a module's resource directory, for listings (qltool res) and
// tests. The Win16 routines in kernel.h are the way to reach the bytes.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace ql::platform::resources {

struct Info {
  // An integer id (name empty) or a name (id 0).
  WORD typeId = 0;
  std::string typeName;
  WORD nameId = 0;
  std::string name;
  DWORD size = 0;
  HRSRC handle = 0;  // as FindResource returns it
};

// Every resource of the module, in directory order; empty for a bad handle.
std::vector<Info> list(HINSTANCE h);

}  // namespace ql::platform::resources
