// The files the resource filters read and write, and the stored forms of
// resources in books. Every reader checks sizes, offsets and counts and
// answers a damaged file with false and a reason; nothing here touches files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

namespace ql::flt {

using Bytes = std::vector<uint8_t>;

// Stored forms (what a book keeps):
//   cursor, icon: the .cur / .ico file image as it stands (checked);
//   bitmap: a packed DIB (40-byte header, colour table, bits);
//   menu bar: the menu-bar resource (template or list format);
//   palette: a logical palette (version 0x300, count, count entries of 4 bytes).
// A file's bytes to the stored form of the kind.
bool importFile(WORD kind, const uint8_t* data, size_t size, Bytes& stored, std::string& why);
// The stored form back to a file's bytes.
bool exportData(WORD kind, const uint8_t* data, size_t size, Bytes& file, std::string& why);
// Checks a stored form.
bool checkStored(WORD kind, const uint8_t* data, size_t size, std::string& why);

// A decoded image: colours 0x00BBGGRR top row first, and a transparency mask.
struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> colours;
  std::vector<uint8_t> mask;  // nonzero where the screen shows through
  int xHot = 0, yHot = 0;
};
// The pixels of a packed DIB (bits per pixel 1, 4, 8 or 24; uncompressed).
bool decodeDib(const uint8_t* data, size_t size, Image& out, std::string& why);
// The image of an icon or cursor file that a display would pick: the
// largest, then the deepest.
bool decodeIconFile(const uint8_t* data, size_t size, Image& out, std::string& why);
// The number of images and a line per image, for listings.
std::string describeStored(WORD kind, const uint8_t* data, size_t size);

// Header facts of a packed DIB, checked.
struct DibInfo {
  int width = 0, height = 0, bpp = 0;
  DWORD colours = 0;      // colour table entries
  DWORD headerBytes = 0;  // header + colour table
  DWORD bitsBytes = 0;
};
bool dibInfo(const uint8_t* data, size_t size, DibInfo& info, std::string& why);

}  // namespace ql::flt
