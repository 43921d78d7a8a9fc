// The platform's table of modules: the program itself, the libraries loaded
// with LoadLibrary or linked in, and the resource image of each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace ql::platform::modules {

// A resource type or name in an image: an integer id, or a name.
struct ResKey {
  bool isName = false;
  uint16_t id = 0;
  std::string_view name;  // points into the module's image
};

struct ResEntry {
  ResKey name;
  uint32_t offset = 0;
  uint32_t size = 0;
};

struct ResType {
  ResKey key;
  uint32_t first = 0;
  uint32_t count = 0;
};

// A validated resource image, with its directory read out.
struct Image {
  std::vector<BYTE> bytes;
  std::vector<ResType> types;
  std::vector<ResEntry> entries;
};

// Reads and checks an image: every count, offset, size and name must lie
// within the bytes. Returns false (and leaves `out` empty) for a bad image.
bool parseImage(const BYTE* data, DWORD size, Image& out);

struct Module {
  HINSTANCE handle = 0;
  std::string name;      // upper case, without path or extension
  std::string hostPath;  // UTF-8 host path of the program or shared object; empty if none
  Image image;
  int usage = 0;
  bool pinned = false;        // the program, or a library linked in: never unloaded
  void* dl = nullptr;         // dlopen handle owned by LoadLibrary
  void* symbols = nullptr;    // handle for symbol lookups of pinned modules
};

// The module with this instance handle, or null.
Module* find(HINSTANCE h);

}  // namespace ql::platform::modules
