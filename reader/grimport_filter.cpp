// Graphic import through filter libraries and the bitmaps the reader reads
// itself (see grimport.h and grfilter.h).
//
// Invariants: a filter's library is freed before GRIMPORTBYFILTER returns;
// the file a filter read is closed and the printer's context deleted
// whatever the filter answered; a bitmap file is held only when its DIB
// passes the DIB check.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "reader/grfilter.h"
#include "reader/grimport.h"
#include "render/shapes.h"

namespace ql::reader {
namespace {

constexpr DWORD kMaxBitmapFile = 64u << 20;
constexpr size_t kBitmapFileHeader = 14;
constexpr int kDeviceRoom = 256;

// The information context of the default printer: the "device" key of the
// "windows" section, "device,driver,port"; 0 when none is named.
HDC printerContext() {
  char device[kDeviceRoom] = {};
  GetProfileString("windows", "device", "", device, sizeof device);
  const std::string d = device;
  const size_t a = d.find(','), b = a == std::string::npos ? a : d.find(',', a + 1);
  if (a == std::string::npos || b == std::string::npos) return 0;
  return CreateIC(d.substr(a + 1, b - a - 1).c_str(), d.substr(0, a).c_str(), d.substr(b + 1).c_str(), nullptr);
}

}  // namespace
}  // namespace ql::reader

using namespace ql::reader;

extern "C" {

WORD GRIMPORTRUNFILTER(HINSTANCE, FARPROC entries[3], LPCSTR file, GRPICTINFO* picture) {
  const std::string name = file ? file : "";
  GRIMPORTERRORTEXT(name.c_str());
  if (!entries || !entries[1] || !entries[2] || !picture) return ERR_GRBADFILTER;
  *picture = GRPICTINFO{};
  HANDLE prefs = 0, reserved = 0;
  char empty[1] = {};
  reinterpret_cast<GRFILTERPREFPROC>(entries[1])(GRFILTER_PREFMODE, empty, &prefs, &reserved);
  OFSTRUCT of{};
  const HFILE f = name.empty() ? HFILE_ERROR : OpenFile(name.c_str(), &of, OF_READ);
  WORD result = ERR_GRNOTFOUND;
  if (f != HFILE_ERROR) {
    GRFILTERFILE record{};  // at the file's start, nothing read yet
    record.hFile = f;
    std::snprintf(record.szPath, sizeof record.szPath, "%s", name.c_str());
    const HDC ic = printerContext();
    GRPICTINFO got{};
    const WORD answer = reinterpret_cast<GRIMPORTPROC>(entries[2])(ic, &record, &got, prefs);
    // A handle that is no metafile (the filter's answer is outside data) is
    // neither taken nor freed.
    const bool metafile = got.hmf && GetObjectType(got.hmf) == OBJ_METAFILE;
    if (answer == GRFILTER_OK && metafile) *picture = got;
    else if (metafile) DeleteMetaFile(got.hmf);  // handed back with a failure: the reader's to free
    result = answer == GRFILTER_OK ? (metafile ? 0 : ERR_GRNOPICTURE)
             : answer == GRFILTER_DECLINED ? GRFILTER_DECLINED
             : answer == GRFILTER_NOTPICTURE ? ERR_GRNOPICTURE
             : answer == GRFILTER_STORAGEFULL || answer == GRFILTER_TOOLARGE ? answer
             : ERR_GRNOFILTERFIT;
    _lclose(f);
    if (ic) DeleteDC(ic);
  }
  // Both blocks GetFilterPref hands back are the reader's (grfilter.h).
  if (prefs) GlobalFree(prefs);
  if (reserved) GlobalFree(reserved);
  if (result == 0) GRIMPORTERRORTEXT(nullptr);
  return result;
}

WORD GRIMPORTBYFILTER(LPCSTR extension, LPCSTR file, WORD count, HGLOBAL patterns, HGLOBAL libraries,
                      GRPICTINFO* picture) {
  const int i = grimport::patternIndex(patterns, count, extension ? extension : "");
  if (i >= 0) return grimport::runFilter(grimport::textAt(libraries, static_cast<WORD>(i)), file, picture);
  GRIMPORTERRORTEXT(file);
  return ERR_GRNOFILTER;
}

WORD GRIMPORTREADBITMAP(LPCSTR file) {
  GRIMPORTFREE();
  const std::string name = file ? file : "";
  GRIMPORTERRORTEXT(name.c_str());
  const std::string host = grimport::hostPath(name);
  std::error_code ec;
  if (name.empty() || !std::filesystem::is_regular_file(host, ec)) return ERR_GRNOTFOUND;
  const std::uintmax_t size = std::filesystem::file_size(host, ec);
  if (ec || size > kMaxBitmapFile) return ERR_GRREAD;
  std::ifstream in(host, std::ios::binary);
  if (!in) return ERR_GRREAD;
  // A bitmap file's header goes; a file without one is taken as a packed DIB.
  char head[kBitmapFileHeader] = {};
  const bool hasHeader = size >= kBitmapFileHeader && in.read(head, sizeof head) && head[0] == 'B' && head[1] == 'M';
  in.clear();
  in.seekg(hasHeader ? static_cast<std::streamoff>(kBitmapFileHeader) : 0);
  const auto rest = static_cast<DWORD>(size - (hasHeader ? kBitmapFileHeader : 0));
  // The bytes are read once, into the block kept, and checked where they lie.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, rest ? rest : 1);
  void* p = h ? GlobalLock(h) : nullptr;
  if (!p) {
    if (h) GlobalFree(h);
    return ERR_GRMEMORY;
  }
  const bool good = in.read(static_cast<char*>(p), rest) && IMCHECKDIB(static_cast<const BYTE*>(p), rest, nullptr, nullptr);
  GlobalUnlock(h);
  if (!good) {
    GlobalFree(h);
    return ERR_GRREAD;
  }
  keepImported(ImportedMetafile{}, h);
  GRIMPORTERRORTEXT(nullptr);
  return 0;
}

}  // extern "C"
