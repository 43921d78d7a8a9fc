// Resource images from outside: every directory entry, name and string must be
// checked before it is used. Registers the input as a module's image and
// walks everything reachable through the resource routines.
// fuzz-libs: qlplatform
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/kernel.h"
#include "platform/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HINSTANCE h = PlatformRegisterModule("FUZZIMAGE", data, static_cast<DWORD>(size));
  if (!h) return 0;
  volatile BYTE sink = 0;
  for (const auto& r : ql::platform::resources::list(h)) {
    std::string type = r.typeName.empty() ? "#" + std::to_string(r.typeId) : r.typeName;
    std::string name = r.name.empty() ? "#" + std::to_string(r.nameId) : r.name;
    HRSRC found = FindResource(h, name.c_str(), type.c_str());
    if (!found) __builtin_trap();  // every listed resource must be found again
    DWORD bytes = SizeofResource(h, found);
    HGLOBAL g = LoadResource(h, found);
    if (const BYTE* p = static_cast<const BYTE*>(LockResource(g))) {
      for (DWORD i = 0; i < bytes; ++i) sink = sink ^ p[i];
      UnlockResource(g);
    }
    FreeResource(g);
    HFILE f = AccessResource(h, found);
    if (f != HFILE_ERROR) {
      BYTE buf[64];
      while (_lread(f, buf, sizeof buf) == sizeof buf) {}
      _llseek(f, static_cast<LONG>(bytes / 2), 0);
      _lread(f, buf, sizeof buf);
      _lclose(f);
    }
    if (!r.typeName.empty() || r.typeId != 6 || r.nameId == 0) continue;
    char text[300];
    for (UINT i = 0; i < 16; ++i) LoadString(h, static_cast<UINT>((r.nameId - 1) * 16 + i), text, sizeof text);
  }
  return 0;
}
