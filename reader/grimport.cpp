// Graphic import (see grimport.h): the filter list, the kind of a file,
// placeable metafiles read and drawn, the import state and its error text.
#include "reader/grimport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/dospath.h"
#include "platform/user.h"
#include "render/clipdata.h"
#include "ql30utl/strmgr.h"

namespace ql::reader {
using namespace grimport;
namespace {

constexpr DWORD kPlaceableKey = 0x9AC6CDD7u;
constexpr size_t kPlaceableHeader = 22;
// In the placeable header: the bounding box (four signed words) and the units.
constexpr size_t kBoxAt = 6, kUnitsAt = 14;
constexpr SHORT kProfileName = 5094;
constexpr char kSection[] = "Graphic Import Filters";
constexpr int kKeyListRoom = 16384, kValueRoom = 300;
constexpr SHORT kBuiltInTexts[][2] = {{1072, 1073}, {1074, 1075}, {1076, 1077}};
// Room of the list's blocks, as the filters' callers expect them.
constexpr DWORD kDescriptionsRoom = 13287, kPatternsRoom = 618, kLibrariesRoom = 13287;
constexpr size_t kMaxDescription = 128, kMaxExtension = 3;
constexpr int kPreviewMargin = 2, kPreviewShrink = 3;
constexpr char kFilterExports[3][14] = {"GetFilterInfo", "GetFilterPref", "ImportGr"};

struct ImportState {
  ImportedMetafile metafile;
  HGLOBAL dib = 0;  // a bitmap read here (a packed DIB), 0 when none
  std::string errorText;
};
ImportState& state() {
  static ImportState s;
  return s;
}

std::string stringText(SHORT id) {
  char buf[256] = {};
  return LOADRESSTR(id, buf, sizeof buf) ? std::string(buf) : std::string();
}

// Texts one after the other, each ended by a zero, in a movable block of
// `room` bytes; 0 when they do not fit or there is no memory.
HGLOBAL textBlock(const std::vector<std::string>& texts, DWORD room) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, room);
  auto* p = h ? static_cast<char*>(GlobalLock(h)) : nullptr;
  if (!p) {
    if (h) GlobalFree(h);
    return 0;
  }
  DWORD at = 0;
  bool fits = true;
  for (const std::string& t : texts) {
    if (at + t.size() + 1 > room) {
      fits = false;
      break;
    }
    std::memcpy(p + at, t.c_str(), t.size() + 1);
    at += static_cast<DWORD>(t.size() + 1);
  }
  GlobalUnlock(h);
  if (!fits) {
    GlobalFree(h);
    return 0;
  }
  return h;
}

void freeMetafile() {
  ImportedMetafile& m = state().metafile;
  if (m.bits) GlobalFree(m.bits);
  m = ImportedMetafile{};
  if (state().dib) GlobalFree(state().dib);
  state().dib = 0;
}

}  // namespace

namespace grimport {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

std::string extensionOf(const std::string& file) {
  const size_t slash = file.find_last_of("\\/:");
  const size_t dot = file.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return lower(file.substr(dot + 1));
}

std::string hostPath(const std::string& file) {
  std::string host = ql::platform::dos::resolve(file);
  return host.empty() ? file : host;
}

std::string textAt(HGLOBAL block, WORD index) {
  const auto* p = block ? static_cast<const char*>(GlobalLock(block)) : nullptr;
  if (!p) return {};
  const DWORD size = GlobalSize(block);
  DWORD at = 0;
  for (WORD i = 0; i < index && at < size; ++i) {
    const void* end = std::memchr(p + at, 0, size - at);
    at = end ? static_cast<DWORD>(static_cast<const char*>(end) - p) + 1 : size;
  }
  std::string out;
  if (at < size) {
    const void* end = std::memchr(p + at, 0, size - at);
    out.assign(p + at, end ? static_cast<const char*>(end) - (p + at) : size - at);
  }
  GlobalUnlock(block);
  return out;
}

int patternIndex(HGLOBAL patterns, WORD count, const std::string& extension) {
  const std::string wanted = "*." + lower(extension);
  for (WORD i = 0; i < count; ++i)
    if (lower(textAt(patterns, i)) == wanted) return i;
  return -1;
}

WORD loadFilter(const std::string& name, HINSTANCE* library, FARPROC entries[3]) {
  *library = 0;
  HINSTANCE h = name.empty() ? 0 : LoadLibrary(name.c_str());
  bool all = h >= 32;
  for (int i = 0; i < 3 && all; ++i) {
    entries[i] = GetProcAddress(h, kFilterExports[i]);
    all = entries[i] != nullptr;
  }
  if (!all) {
    if (h >= 32) FreeLibrary(h);
    for (int i = 0; i < 3; ++i) entries[i] = nullptr;
    GRIMPORTERRORTEXT(name.c_str());
    return ERR_GRBADFILTER;
  }
  *library = h;
  return 0;
}

WORD runFilter(const std::string& name, LPCSTR file, GRPICTINFO* picture) {
  HINSTANCE library = 0;
  FARPROC entries[3] = {};
  if (WORD e = loadFilter(name, &library, entries)) return e;
  const WORD result = GRIMPORTRUNFILTER(library, entries, file, picture);
  FreeLibrary(library);
  return result;
}

}  // namespace grimport

ImportFilter filterFromProfile(const std::string& description, const std::string& value) {
  ImportFilter f;
  f.description = description.substr(0, kMaxDescription);
  const size_t comma = value.find(',');
  f.library = value.substr(0, std::min(comma, kMaxFilterLibrary));
  const std::string ext = comma == std::string::npos ? std::string() : value.substr(comma + 1);
  f.pattern = "*." + ext.substr(0, kMaxExtension);
  return f;
}

std::vector<ImportFilter> importFilters() {
  std::vector<ImportFilter> out;
  for (const auto& t : kBuiltInTexts) out.push_back(ImportFilter{stringText(t[0]), stringText(t[1]), ""});
  const std::string profile = stringText(kProfileName);
  std::string keys(kKeyListRoom, '\0');
  GetPrivateProfileString(kSection, nullptr, "", keys.data(), kKeyListRoom, profile.c_str());
  for (const char* k = keys.c_str(); *k && out.size() < static_cast<size_t>(kMaxImportFilters);
       k += std::strlen(k) + 1) {
    char value[kValueRoom] = {};
    GetPrivateProfileString(kSection, k, "", value, sizeof value, profile.c_str());
    out.push_back(filterFromProfile(k, value));
  }
  return out;
}

PictureKind pictureKind(const std::string& file) {
  const std::string ext = extensionOf(file);
  if (ext == "bmp" || ext == "dib") return PictureKind::Bitmap;
  if (ext == "wmf") return PictureKind::Metafile;
  return PictureKind::Other;
}

const ImportedMetafile& importedMetafile() { return state().metafile; }
HGLOBAL importedBitmap() { return state().dib; }

void keepImported(const ImportedMetafile& metafile, HGLOBAL dib) {
  freeMetafile();
  state().metafile = metafile;
  state().dib = dib;
}

}  // namespace ql::reader

using namespace ql::reader;

extern "C" {

WORD GRIMPORTLISTFILTERS(HGLOBAL* descriptions, HGLOBAL* patterns, HGLOBAL* libraries, WORD* count) {
  std::vector<std::string> d, p, l;
  for (const ImportFilter& f : importFilters()) {
    d.push_back(f.description);
    p.push_back(f.pattern);
    l.push_back(f.library);
  }
  HGLOBAL a = textBlock(d, kDescriptionsRoom), b = textBlock(p, kPatternsRoom), c = textBlock(l, kLibrariesRoom);
  if (!a || !b || !c) {
    for (HGLOBAL h : {a, b, c})
      if (h) GlobalFree(h);
    return ERR_GRMEMORY;
  }
  *descriptions = a;
  *patterns = b;
  *libraries = c;
  *count = static_cast<WORD>(d.size());
  return 0;
}

WORD GRIMPORTLOADFILTER(HGLOBAL libraries, WORD index, HINSTANCE* library, FARPROC entries[3]) {
  return loadFilter(textAt(libraries, index), library, entries);
}

WORD GRIMPORTKIND(LPCSTR file, LPSTR pattern, HGLOBAL patterns, WORD count) {
  const std::string name = file ? file : "";
  const std::string ext = extensionOf(name);
  if (pattern) {
    pattern[0] = 0;
    if (patternIndex(patterns, count, ext) >= 0) std::snprintf(pattern, kMaxExtension + 3, "*.%s", ext.c_str());
  }
  return static_cast<WORD>(pictureKind(name));
}

WORD GRIMPORTREADMETAFILE(LPCSTR file) {
  GRIMPORTFREE();
  const std::string name = file ? file : "";
  GRIMPORTERRORTEXT(name.c_str());
  const std::string host = hostPath(name);
  std::error_code ec;
  if (name.empty() || !std::filesystem::is_regular_file(host, ec)) return ERR_GRNOTFOUND;
  const std::uintmax_t size = std::filesystem::file_size(host, ec);
  std::ifstream in(host, std::ios::binary);
  if (ec || !in) return ERR_GRNOTFOUND;
  BYTE head[kPlaceableHeader] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return ERR_GRNOPICTURE;
  if (ql::load32(head) != kPlaceableKey) return ERR_GRNOPICTURE;
  const size_t rest = static_cast<size_t>(size - kPlaceableHeader);
  if (rest > 0xFFFFFFu) return ERR_GRMEMORY;  // more than any picture a page holds
  // The bytes are read once, into the block kept, and checked where they lie.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(rest ? rest : 1));
  void* p = h ? GlobalLock(h) : nullptr;
  if (!p) {
    if (h) GlobalFree(h);
    return ERR_GRMEMORY;
  }
  WORD status = 0;
  if (rest && !in.read(static_cast<char*>(p), static_cast<std::streamsize>(rest))) status = ERR_GRREAD;
  else if (!PlatformMetaFileValid(p, static_cast<DWORD>(rest))) status = ERR_GRNOPICTURE;
  GlobalUnlock(h);
  if (status) {
    GlobalFree(h);
    return status;
  }
  ImportedMetafile& m = state().metafile;
  m.left = static_cast<SHORT>(ql::load16(head + kBoxAt));
  m.top = static_cast<SHORT>(ql::load16(head + kBoxAt + 2));
  m.right = static_cast<SHORT>(ql::load16(head + kBoxAt + 4));
  m.bottom = static_cast<SHORT>(ql::load16(head + kBoxAt + 6));
  m.unitsPerInch = ql::load16(head + kUnitsAt);
  m.bits = h;
  GRIMPORTERRORTEXT(nullptr);
  return 0;
}

void GRIMPORTDRAWPREVIEW(HDC dc, HWND window) {
  const ImportedMetafile& m = importedMetafile();
  if (!dc || !m.bits) return;
  // The player takes a block over: it plays a copy.
  const void* from = GlobalLock(m.bits);
  if (!from) return;
  HGLOBAL copy = ql::render::clipBlockOf(from, GlobalSize(m.bits));
  GlobalUnlock(m.bits);
  if (!copy) return;
  HMETAFILE mf = SetMetaFileBits(copy);
  if (!mf) {
    GlobalFree(copy);
    return;
  }
  RECT client{};
  GetClientRect(window, &client);
  const int saved = SaveDC(dc);
  HRGN clip = CreateRectRgn(client.left + kPreviewMargin, client.top + kPreviewMargin,
                            client.right - kPreviewMargin, client.bottom - kPreviewMargin);
  SelectClipRgn(dc, clip);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrg(dc, m.left, m.top);
  SetWindowExt(dc, std::max(1, m.right - m.left), std::max(1, m.bottom - m.top));
  SetViewportOrg(dc, 1, 1);
  SetViewportExt(dc, std::max(1, client.right - client.left - kPreviewShrink),
                 std::max(1, client.bottom - client.top - kPreviewShrink));
  PlayMetaFile(dc, mf);
  RestoreDC(dc, saved);
  DeleteObject(clip);
  DeleteMetaFile(mf);
}

void GRIMPORTFREE(void) {
  freeMetafile();
  state().errorText.clear();
}

void GRIMPORTERRORTEXT(LPCSTR text) { state().errorText = text ? text : ""; }

LPCSTR GRIMPORTERRORNAME(void) { return state().errorText.c_str(); }

}  // extern "C"
