// Win16 resource forms of bitmap, icon and cursor files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qlrc {

// A .bmp file becomes a packed DIB: the file without its 14-byte header, with
// the pixel bits right after the header and colour table. Empty on error.
std::string bitmapForm(const std::string& file, std::string& error);

// An .ico or .cur file becomes a group directory resource and one resource
// per image. Image ids are filled in by the caller (the group's entries end
// in the ids, patched with patchGroupIds).
struct GroupForm {
  std::string group;                // RT_GROUP_ICON / RT_GROUP_CURSOR data
  std::vector<std::string> images;  // RT_ICON / RT_CURSOR data, in directory order
};
bool iconForm(const std::string& file, bool cursor, GroupForm& out, std::string& error);
void patchGroupIds(std::string& group, const std::vector<uint16_t>& ids);

}  // namespace qlrc
