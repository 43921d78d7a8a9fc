// The `ole` key of an OLE object in descriptions: the stored object (its
// reference, kind, native data, picture and link state) read from files
// beside the description, loaded into the new object through an OLE
// stream; and the same written out when a book is described.
//
//   "ole": { "reference": "Class,Document,Item", "kind": "embedded" | "linked" | "static",
//            "native": "data.bin", "picture": "pic.bmp" | "pic.wmf",
//            "frame": "l,t,r,b", "mapmode": 8, "update": "automatic" | "manual", "uptodate": true }
//
// A BMP file gives the object a DIB presentation (its file header left
// off); any other picture file is a metafile (a placeable header is left
// off and gives the frame when the description gives none).
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/cp1252.h"
#include "render/ole.h"
#include "tools/bookdesc/objtypes.h"

namespace ql::bookdesc {
namespace {

namespace fs = std::filesystem;
using ql::render::ole::OleImage;

// The first four bytes of a placeable metafile, read as a little-endian number. A metafile without
// this mark is kept whole.
constexpr DWORD kPlaceableMagic = 0x9AC6CDD7;
// Both sizes are fixed by the file formats, and picture() tests a file's length against them
// before it reads or cuts a header.
constexpr size_t kPlaceableHeader = 22, kBmpFileHeader = 14;

// Gives the whole file as bytes, and an empty file as an empty string without a fault. The name
// arrives as system text, so it is turned into UTF-8 for the path and for the message.
std::string readAll(BuildContext& ctx, const std::string& source, const std::string& path) {
  fs::path p = fs::path(ql::platform::cp1252::toUtf8(source));
  // A relative name counts from the description's folder, not from the current directory; an
  // absolute one is used as it stands.
  if (p.is_relative()) p = fs::path(ctx.baseDir) / p;
  std::ifstream in(p, std::ios::binary);
  if (!in) fault(path, "cannot read the file " + ql::platform::cp1252::toUtf8(source));
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

RECT rectOf(const std::string& text, const std::string& path) {
  int v[4];
  // sscanf returns how many numbers it converted, so "1,2,three,4" gives 2 and is refused.
  if (std::sscanf(text.c_str(), "%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3]) != 4)
    fault(path, "expects four numbers: left,top,right,bottom");
  // The range is checked while the numbers are still int, because the cast to SHORT would wrap:
  // 40000 would become -25536.
  for (int x : v)
    if (x < -32768 || x > 32767) fault(path, "a frame number lies outside -32768 to 32767");
  return RECT{static_cast<SHORT>(v[0]), static_cast<SHORT>(v[1]), static_cast<SHORT>(v[2]), static_cast<SHORT>(v[3])};
}

// Sets the form and presentation of im from the file's first bytes, whatever its extension. A
// placeable header also sets the frame, unless haveFrame says that the description gave one.
void picture(BuildContext& ctx, const std::string& file, const std::string& path, OleImage* im, bool haveFrame) {
  std::string bytes = readAll(ctx, file, path);
  const auto* b = reinterpret_cast<const BYTE*>(bytes.data());
  if (bytes.size() >= kBmpFileHeader && bytes[0] == 'B' && bytes[1] == 'M') {
    im->form = ql::render::ole::kDib;
    im->presentation = bytes.substr(kBmpFileHeader);
    return;
  }
  im->form = ql::render::ole::kMetafile;
  if (bytes.size() >= kPlaceableHeader && ql::load32(b) == kPlaceableMagic) {
    // The bounds lie at offsets 6 to 12 of the header. They must be read before the erase below,
    // since b points into the same bytes.
    if (!haveFrame)
      im->frame = RECT{static_cast<SHORT>(ql::load16(b + 6)), static_cast<SHORT>(ql::load16(b + 8)),
                       static_cast<SHORT>(ql::load16(b + 10)), static_cast<SHORT>(ql::load16(b + 12))};
    bytes.erase(0, kPlaceableHeader);
  }
  im->presentation = bytes;
}

// Binary mode keeps a byte such as 0x0A from being widened to a line end on Windows.
void writeOut(const std::string& dir, const std::string& file, const std::string& bytes) {
  std::ofstream out(fs::path(dir) / file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The position of a word is the stored kind number (embedded 0, linked 1, static 2). applyOle
// searches the table and describeOle indexes it, so the order must stay.
constexpr const char* kKinds[] = {"embedded", "linked", "static"};

}  // namespace

// Collects the keys in an OleImage, writes that to a memory stream and lets the object load itself
// from it. Key words and values are compared exactly, with regard to case.
void applyOle(BuildContext& ctx, void* object, const Json& value, const std::string& path) {
  if (!value.is_object()) fault(path, "expects an object: {\"reference\": ..., \"picture\": ...}");
  OleImage im;
  bool haveFrame = false;
  for (auto it = value.begin(); it != value.end(); ++it) {
    const std::string at = keyPath(path, it.key());
    // Taken for every key, `picture` and unknown ones too, so a list or an object as a value
    // faults here with the path of its key.
    const std::string text = textOf(it.value(), at);
    if (it.key() == "reference") {
      im.reference = text;
    } else if (it.key() == "kind") {
      BYTE k = 0;
      while (k < std::size(kKinds) && text != kKinds[k]) ++k;
      if (k == std::size(kKinds)) fault(at, "is embedded, linked or static");
      im.kind = k;
    } else if (it.key() == "native") {
      im.native = readAll(ctx, text, at);
    } else if (it.key() == "frame") {
      im.frame = rectOf(text, at);
      haveFrame = true;
    } else if (it.key() == "mapmode") {
      im.mapMode = static_cast<WORD>(std::atoi(text.c_str()));
    } else if (it.key() == "update") {
      if (text != "automatic" && text != "manual") fault(at, "is automatic or manual");
      if (text == "manual") im.linkFlags |= ql::render::ole::kManualUpdate;
    } else if (it.key() == "uptodate") {
      if (text == "false") im.linkFlags |= ql::render::ole::kOutOfDate;
    } else if (it.key() != "picture") {
      fault(at, "unknown key of an OLE object");
    }
  }
  // The picture waits until all keys are read: `frame` may follow `picture` in the description,
  // and haveFrame must be settled before a placeable header is looked at.
  if (value.contains("picture"))
    picture(ctx, textOf(value["picture"], keyPath(path, "picture")), keyPath(path, "picture"), &im, haveFrame);
  if (ql::render::ole::classOfReference(im.reference).empty()) fault(keyPath(path, "reference"), "names no class");
  ql::render::ole::QlOleStream s;
  if (!ql::render::ole::openMemoryStream(&s)) fault(path, "out of memory");
  CDBSTATUS st = 0;
  bool ok = ql::render::ole::saveImage(&s.base, im);
  // The load starts reading where the stream stands, so it goes back to the start after the save.
  ql::render::ole::rewindStream(&s);
  ok = ok && OLEOBJLOADFROMSTREAM(&st, object, &s.base);
  // Closed before the test of ok, because fault() does not return and the stream would stay open.
  ql::render::ole::closeStream(&s);
  if (!ok) fault(path, "the OLE object cannot be kept (status " + std::to_string(st ? st : 130) + ")");
}

// Writes the files and the `ole` key that applyOle reads back. A record that cannot be read
// returns false before a file is written or `out` is changed.
bool describeOle(void* object, const std::string& filesDir, const std::string& stem, Json& out) {
  CDBSTATUS st = 0;
  auto im = ql::render::ole::readRecord(&st, object);
  if (!im) return false;
  Json o = Json::object();
  o["reference"] = ql::platform::cp1252::toUtf8(im->reference);
  o["kind"] = kKinds[im->kind];
  if (!im->native.empty()) {
    writeOut(filesDir, stem + ".bin", im->native);
    o["native"] = stem + ".bin";
  }
  if (im->form == ql::render::ole::kDib) {
    // A BMP file: the file header before the packed DIB.
    std::string head(kBmpFileHeader, '\0');
    auto* h = reinterpret_cast<BYTE*>(head.data());
    h[0] = 'B';
    h[1] = 'M';
    ql::store32(h + 2, static_cast<DWORD>(kBmpFileHeader + im->presentation.size()));
    const auto* d = reinterpret_cast<const BYTE*>(im->presentation.data());
    // The fields of the DIB's header: its size at 0, the bits per pixel at 14, the colours used at
    // 32. A presentation under 40 bytes is treated as 24-bit without a palette.
    const DWORD hsize = im->presentation.size() >= 40 ? ql::load32(d) : 40;
    const WORD bpp = im->presentation.size() >= 40 ? ql::load16(d + 14) : 24;
    DWORD colours = im->presentation.size() >= 40 ? ql::load32(d + 32) : 0;
    // A count of 0 means the full palette at 8 bits or fewer: 8 bits give 256 colours.
    if (!colours && bpp <= 8) colours = 1u << bpp;
    // The offset of the pixels, past both headers and the palette of 4 bytes a colour: 14 + 40 =
    // 54 for 24 bits, 14 + 40 + 1024 = 1078 for 8 bits.
    ql::store32(h + 10, static_cast<DWORD>(kBmpFileHeader + hsize + 4 * colours));
    writeOut(filesDir, stem + ".bmp", head + im->presentation);
    o["picture"] = stem + ".bmp";
  } else if (im->form == ql::render::ole::kMetafile) {
    // No placeable header is put back; the frame travels in the `frame` key instead.
    writeOut(filesDir, stem + ".wmf", im->presentation);
    o["picture"] = stem + ".wmf";
  }
  const RECT& f = im->frame;
  if (f.left || f.top || f.right || f.bottom)
    o["frame"] = std::to_string(f.left) + "," + std::to_string(f.top) + "," + std::to_string(f.right) + "," +
                 std::to_string(f.bottom);
  if (im->mapMode) o["mapmode"] = im->mapMode;
  // Only `manual` and `false` are written, as applyOle sets a link flag for those values alone.
  if (im->linkFlags & ql::render::ole::kManualUpdate) o["update"] = "manual";
  if (im->linkFlags & ql::render::ole::kOutOfDate) o["uptodate"] = false;
  out["ole"] = o;
  return true;
}

}  // namespace ql::bookdesc
