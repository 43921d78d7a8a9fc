// Graphic import: the picture files the reader reads itself (placeable
// metafiles; bitmaps go through the resource manager) and the list of the
// graphic import filter libraries named in the profile section "Graphic
// Import Filters" of the reader's profile (its name is string 5094).
//
// The filter list: three built-in entries first (bitmap "*.bmp",
// device-independent bitmap "*.dib", metafile "*.wmf", their descriptions
// strings 1072, 1074 and 1076, their patterns 1073, 1075 and 1077), then
// one entry for each profile line "description=library,extension" (the
// library up to the first comma, at most 130 characters, empty when the
// value begins with a comma; the pattern "*." and the extension). At most
// 100 entries; the rest are not read. Libraries load by module name only.
//
// One picture is held at a time (the import state): a metafile read here
// (its placeable header's bounding box and units kept) until GRIMPORTFREE.
// A placeable metafile file: the key 0x9AC6CDD7, the handle word, the
// bounding box (four signed words), the units per inch, a reserved long and
// the checksum (22 bytes), then the metafile itself, which must be one the
// metafile player takes; anything else holds no picture (8208).
#pragma once

#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/kernel.h"

namespace ql::reader {

constexpr WORD ERR_GRNOTFOUND = 8051;     // the file cannot be found
constexpr WORD ERR_GRREAD = 8055;         // error reading the file
constexpr WORD ERR_GRMEMORY = 8058;       // out of memory
constexpr WORD ERR_GRBADFILTER = 8204;    // the library is no graphic import filter
constexpr WORD ERR_GRNOPICTURE = 8208;    // the file holds no picture

constexpr int kMaxImportFilters = 100;
constexpr size_t kMaxFilterLibrary = 130;

enum class PictureKind { Other = 1, Bitmap = 2, Metafile = 3 };

struct ImportFilter {
  std::string description, pattern, library;  // library empty for the built-in readers
};

// The built-in entries then the profile's.
std::vector<ImportFilter> importFilters();
// One profile value "library,extension" as an entry of that description.
ImportFilter filterFromProfile(const std::string& description, const std::string& value);
// The kind of a file by its extension (the text after the last point,
// without regard to case).
PictureKind pictureKind(const std::string& file);

// The metafile held, as it is kept.
struct ImportedMetafile {
  SHORT left = 0, top = 0, right = 0, bottom = 0;
  WORD unitsPerInch = 0;
  HGLOBAL bits = 0;  // the metafile's bytes (a movable global block), 0 when none is held
};
const ImportedMetafile& importedMetafile();

}  // namespace ql::reader

extern "C" {
// The three blocks of the filter list (descriptions, patterns, libraries:
// zero-ended texts one after the other) and their count; 0 or 8058.
WORD GRIMPORTLISTFILTERS(HGLOBAL* descriptions, HGLOBAL* patterns, HGLOBAL* libraries, WORD* count);
// Loads filter `index` of the libraries block and finds its three exports
// (GetFilterInfo, GetFilterPref, ImportGr); 0, or 8204 (the library freed
// again, its name kept for the report).
WORD GRIMPORTLOADFILTER(HGLOBAL libraries, WORD index, HINSTANCE* library, FARPROC entries[3]);
// 2 bitmap, 3 metafile, 1 other; the pattern that names the extension
// ("*.ext") in `pattern` (room for 6 characters and the zero).
WORD GRIMPORTKIND(LPCSTR file, LPSTR pattern, HGLOBAL patterns, WORD count);
// Reads a placeable metafile (a DOS path of the drive map, or a host path)
// into the import state; 0 or 8051, 8055, 8058, 8208 (the file name kept).
WORD GRIMPORTREADMETAFILE(LPCSTR file);
// Draws the metafile held into the window's client area inside a 2-pixel
// margin, scaled to it.
void GRIMPORTDRAWPREVIEW(HDC dc, HWND window);
// Frees the picture held and clears the state.
void GRIMPORTFREE(void);
// Keeps a copy of the text an error report names (a file or library); null
// clears it. GRIMPORTERRORNAME answers the text kept.
void GRIMPORTERRORTEXT(LPCSTR text);
LPCSTR GRIMPORTERRORNAME(void);
}
