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
// One picture is held at a time (the import state) until GRIMPORTFREE: a
// metafile read here or made by a filter (its bounding box and units kept),
// or a bitmap read here (a packed DIB).
// A placeable metafile file: the key 0x9AC6CDD7, the handle word, the
// bounding box (four signed words), the units per inch, a reserved long and
// the checksum (22 bytes), then the metafile itself, which must be one the
// metafile player takes; anything else holds no picture (8208).
#pragma once

#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "reader/grfilter.h"
#include "values/value.h"

struct VIEWERREC;

namespace ql::reader {

constexpr WORD ERR_GRNOTFOUND = 8051;     // the file cannot be found
constexpr WORD ERR_GRREAD = 8055;         // error reading the file
constexpr WORD ERR_GRMEMORY = 8058;       // out of memory
constexpr WORD ERR_GRBADFILTER = 8204;    // the library is no graphic import filter
constexpr WORD ERR_GRNOFILTERFIT = 8205;  // the file type does not suit the filter
constexpr WORD ERR_GRNOFILTER = 8206;     // the file type suits none of the filters
constexpr WORD ERR_GRNOPICTURE = 8208;    // the file holds no picture
constexpr WORD ERR_GRSTORAGEFULL = 8211;  // reported for a filter's 122
constexpr WORD ERR_GRTOOLARGE = 8212;     // reported for a filter's 123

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

// The helpers the import's files share.
namespace grimport {
// ASCII letters to lower case.
std::string lower(std::string s);
// The text after the last point of the file's last part, in lower case; ""
// when it has none.
std::string extensionOf(const std::string& file);
// The host path of a DOS path of the drive map, else the name as given.
std::string hostPath(const std::string& file);
// Text `index` of a block of zero-ended texts, "" past its end.
std::string textAt(HGLOBAL block, WORD index);
// The index of the pattern "*.extension" among the first `count` of the
// block (without regard to case), -1 when none is.
int patternIndex(HGLOBAL patterns, WORD count, const std::string& extension);
// Loads the filter library of that module name and finds its three
// exports; 0, or 8204 (the library freed again, its name kept).
WORD loadFilter(const std::string& name, HINSTANCE* library, FARPROC entries[3]);
// Loads that filter, runs it on the file and frees it (GRIMPORTRUNFILTER's
// answers, or 8204).
WORD runFilter(const std::string& name, LPCSTR file, GRPICTINFO* picture);
}  // namespace grimport

// The metafile held, as it is kept.
struct ImportedMetafile {
  SHORT left = 0, top = 0, right = 0, bottom = 0;
  WORD unitsPerInch = 0;
  HGLOBAL bits = 0;  // the metafile's bytes (a movable global block), 0 when none is held
};
const ImportedMetafile& importedMetafile();
// Installs the script command that imports a picture (built-in 3).
void installGraphicImport();
// The bitmap held (a packed DIB in a movable block), 0 when none.
HGLOBAL importedBitmap();
// Makes this the picture held (what was held is freed): the blocks become the state's.
void keepImported(const ImportedMetafile& metafile, HGLOBAL dib);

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
// Runs a loaded filter on a file (GetFilterPref, then ImportGr with the
// file opened at its start and the default printer's information context):
// 0 with the filter's picture, 5355 as the filter said it, 8051 (no file),
// 8208 (the filter's 5307, or no metafile), 122 and 123 as the filter said
// them (GRIMPORTREPORT names them), 8205 (any other answer). The
// file name is kept for the report.
WORD GRIMPORTRUNFILTER(HINSTANCE library, FARPROC entries[3], LPCSTR file, GRPICTINFO* picture);
// Finds the extension among the patterns (without regard to case), loads
// that filter, runs it and frees it; 8206 when no filter takes it.
WORD GRIMPORTBYFILTER(LPCSTR extension, LPCSTR file, WORD count, HGLOBAL patterns, HGLOBAL libraries,
                      GRPICTINFO* picture);
// Reads a bitmap file (a .bmp with its file header, or a packed DIB) into
// the import state; 0 or 8051, 8055 (unreadable, or no DIB the checks
// take), 8058.
WORD GRIMPORTREADBITMAP(LPCSTR file);
// The picture held becomes a bitmap resource of the viewer's book and a new
// picture object of its natural size at the top-left corner of the viewer's
// layer, which becomes the selection; 0, or 8208 when there is nothing to
// show or no object could show it, 8211 when the book takes no resource.
WORD GRIMPORTPLACE(VIEWERREC* viewer);
// The import command: the file (asked for with the filter list when none is
// given; Cancel does nothing) read by its kind (a bitmap, a placeable
// metafile, else a filter) and placed; the state is freed after. 0 or the
// error; its text stays for GRIMPORTREPORT.
WORD GRIMPORTFILE(VIEWERREC* viewer, LPCSTR file);
// Reports a result: 0 and 5355 are success; 122 raises 8211 and 123 raises
// 8212 without a text; any other is raised as a class-4 script error
// naming the text kept (the file or library).
void GRIMPORTREPORT(PLCONTEXT* ctx, WORD result);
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
