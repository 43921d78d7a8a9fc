// Modules and resources: the test program's own resources (compiled from
// tests/resources/tests.qrc), a library loaded by name, and images made by
// hand to check that bad ones are refused.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/hostfile.h"
#include "platform/dospath.h"
#include "platform/kernel.h"
#include "platform/resources.h"

namespace fs = std::filesystem;

namespace {

// Checks modules and resources from three sources: those linked into this program, a library found
// by name, and an image that handImage() builds field by field. bytesOf() and loadString() wrap
// the find, load and read steps, so tests can compare whole vectors and strings. Expected picture
// and payload bytes are taken from the source files through sourceFile() and readFile(). The
// refusal tests change one detail of the handmade image at a time. The Libraries fixture points
// the configuration and home folders at a temporary one before a library is loaded, because the
// search reads a setting from there.
std::string sourceFile(const std::string& rel) { return std::string(QL_TEST_RESOURCES) + "/" + rel; }

// A file that cannot be read is reported with EXPECT, since ASSERT works only in functions
// returning void. The caller then goes on with an empty vector.
std::vector<BYTE> readFile(const std::string& path) {
  std::optional<std::vector<BYTE>> bytes = ql::platform::host::readBytes(path);
  EXPECT_TRUE(bytes) << path;
  return bytes.value_or(std::vector<BYTE>{});
}

HINSTANCE self() { return GetModuleHandle("platform_tests"); }

// The bytes of a resource, through LoadResource and LockResource.
std::vector<BYTE> bytesOf(HINSTANCE h, LPCSTR name, LPCSTR type) {
  // An absent resource gives an empty vector without failing the test, so callers that expect data
  // must compare the contents.
  HRSRC r = FindResource(h, name, type);
  if (!r) return {};
  HGLOBAL g = LoadResource(h, r);
  EXPECT_NE(g, 0);
  auto* p = static_cast<const BYTE*>(LockResource(g));
  EXPECT_NE(p, nullptr);
  // Copied before unlocking and freeing, because p points into the block. The length comes from
  // SizeofResource, as the block itself may be larger than the resource.
  std::vector<BYTE> out(p, p + SizeofResource(h, r));
  UnlockResource(g);
  // FALSE means that the block was freed; a nonzero result means failure.
  EXPECT_EQ(FreeResource(g), FALSE);
  return out;
}

// Zero and negative counts both give "", so this helper cannot tell an absent string from an empty
// one. The size must not be negative, as it also sets the buffer length.
std::string loadString(HINSTANCE h, UINT id, int size = 256) {
  std::vector<char> buf(static_cast<size_t>(size) + 1, 'X');
  int n = LoadString(h, id, buf.data(), size);
  return std::string(buf.data(), static_cast<size_t>(n > 0 ? n : 0));
}

// ---- the program's own module ------------------------------------------------

TEST(ProgramModule, FoundByNameWhateverItsFormAndNamesItsFile) {
  HINSTANCE h = self();
  // Values below 32 are reserved for error codes in the Win16 calls, so a real module handle is 32
  // or more.
  ASSERT_GE(h, 32);
  // Folder, extension and case are ignored, with forward slashes as well as backslashes.
  for (const char* name : {"PLATFORM_TESTS", "Platform_Tests.EXE", "/some/where/platform_tests",
                           "C:\\BIN\\PLATFORM_TESTS.EXE"})
    EXPECT_EQ(GetModuleHandle(name), h) << name;
  EXPECT_EQ(GetModuleHandle("NOSUCHMODULE"), 0);
  EXPECT_EQ(GetModuleHandle(""), 0);
  EXPECT_GE(GetModuleUsage(h), 1);

  char path[512];
  int n = GetModuleFileName(h, path, sizeof path);
  ASSERT_GT(n, 0);
  EXPECT_EQ(n, static_cast<int>(std::strlen(path)));
  // The Linux link to the running program gives its host path. The module call must report the
  // same path in DOS form.
  std::string exe = fs::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(std::string(path), ql::platform::dos::toDos(exe));

  char small[6];
  // Six bytes hold five characters and the NUL. The count is what was copied, not the full length
  // of the path.
  EXPECT_EQ(GetModuleFileName(h, small, sizeof small), 5);
  EXPECT_EQ(std::string(small), std::string(path, 5));
  EXPECT_EQ(GetModuleFileName(0x1234, path, sizeof path), 0);
}

// ---- strings -----------------------------------------------------------------

TEST(LoadString, TableOfPresentAbsentAndCutStrings) {
  // Has a NUL in the middle, so its length is taken as sizeof minus 1. strlen would stop before
  // "end".
  static const char kEscapes[] = "tab\there\nquote\" back\\ hexA nul\0end";
  struct Case {
    UINT id;
    int size;
    std::string want;
  };
  // Strings are stored in bundles of sixteen, and id / 16 + 1 gives the bundle. Ids 0 and 15 are
  // the ends of bundle 1, 16 starts bundle 2, and 1000 falls in bundle 63. Id 17 has a bundle but
  // no text. The ids on both sides of 15 and 16 catch an error of one in that sum.
  const Case cases[] = {
      {0, 256, "first of bundle one"},
      {15, 256, "last of bundle one"},
      {16, 256, "first of bundle two"},
      {65535, 256, "last id"},
      {200, 256, "second table"},                                  // from a second STRINGTABLE
      {102, 256, "Caf\xE9 \x96 na\xEFve"},                          // UTF-8 script, Windows-1252 bytes
      {103, 256, std::string(kEscapes, sizeof kEscapes - 1)},
      {100, 10, "A string "},                                      // cut to size - 1
      {100, 2, "A"},
      {100, 1, ""},
      {17, 256, ""},                                               // bundle present, string absent
      {1000, 256, ""},                                             // no such bundle
      {101, 256, ""},                                              // empty string
  };
  for (const auto& c : cases) {
    // Longer than the largest size passed, 256, so the byte at index size exists and can be
    // checked for an overrun.
    std::vector<char> buf(300, 'X');
    int n = LoadString(self(), c.id, buf.data(), c.size);
    // The count includes NULs inside the text and excludes the terminator. A string cut by size 10
    // returns 9.
    EXPECT_EQ(n, static_cast<int>(c.want.size())) << "id " << c.id << " size " << c.size;
    EXPECT_EQ(std::string(buf.data(), c.want.size()), c.want) << "id " << c.id;
    EXPECT_EQ(buf[c.want.size()], '\0') << "id " << c.id << " not terminated";
    EXPECT_EQ(buf[static_cast<size_t>(c.size)], 'X') << "id " << c.id << " wrote past the buffer";
  }
}

TEST(LoadString, BadArgumentsCopyNothing) {
  char buf[8] = "keep";
  // With size 0 not even a terminator fits, so the old text stays. An unknown module with a usable
  // buffer, further down, leaves an empty string instead.
  EXPECT_EQ(LoadString(self(), 0, buf, 0), 0);
  EXPECT_STREQ(buf, "keep");
  EXPECT_EQ(LoadString(self(), 0, nullptr, 8), 0);
  EXPECT_EQ(LoadString(0x1234, 0, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
}

// ---- finding and loading resources -----------------------------------------------

TEST(FindResource, ByIdNameAndHashForm) {
  HINSTANCE h = self();
  std::vector<BYTE> payload = readFile(sourceFile("payload.bin"));
  const std::vector<BYTE> table = {1, 2, 0xFF, 0xFF, 0x34, 0x12, 0x01, 0x05, 0xEF, 0xBE, 0xAD, 0xDE,
                                   'a', 'b', 'c', 'd', 0};
  const std::vector<BYTE> word42 = {42, 0};
  struct Case {
    LPCSTR name;
    LPCSTR type;
    const std::vector<BYTE>* want;
  };
  // The '#' form is decimal: "#1280" is 0x500 and "#10" is RT_RCDATA. Names match in either case.
  // The payload is reachable both by a name under type 213 and by id 300 under RT_RCDATA.
  const Case cases[] = {
      {MAKEINTRESOURCE(0x500), RT_RCDATA, &table},
      {"#1280", "#10", &table},
      {"blob", MAKEINTRESOURCE(213), &payload},
      {"BLOB", "#213", &payload},
      {MAKEINTRESOURCE(300), RT_RCDATA, &payload},
      {MAKEINTRESOURCE(42), MAKEINTRESOURCE(262), &word42},
      {"#42", "#262", &word42},
  };
  for (const auto& c : cases) {
    HRSRC r = FindResource(h, c.name, c.type);
    ASSERT_NE(r, 0);
    EXPECT_EQ(SizeofResource(h, r), c.want->size());
    EXPECT_EQ(bytesOf(h, c.name, c.type), *c.want);
  }
  // Both name and type are text here, and the name contains a blank.
  EXPECT_EQ(bytesOf(h, "Quoted Name", "customtype"), std::vector<BYTE>{7});
}

TEST(FindResource, AbsentOrMalformedRequestsFindNothing) {
  HINSTANCE h = self();
  struct Case {
    LPCSTR name;
    LPCSTR type;
  };
  // Name and type must match together: "BLOB" exists under type 213 but not under RT_RCDATA. After
  // '#' only digits for an id from 1 to 65535 count, so 0, "12x" and 99999 find nothing. "QUOTED"
  // shows that the start of a longer name is no match.
  const Case cases[] = {
      {"NOTHERE", RT_RCDATA},       {MAKEINTRESOURCE(0x501), RT_RCDATA},
      {"BLOB", RT_RCDATA},          {MAKEINTRESOURCE(0x500), MAKEINTRESOURCE(213)},
      {"#0", RT_RCDATA},            {"#12x", RT_RCDATA},
      {"#99999", RT_RCDATA},        {"", RT_RCDATA},
      {nullptr, RT_RCDATA},         {MAKEINTRESOURCE(0x500), nullptr},
      {"QUOTED", "CUSTOMTYPE"},     {"BLOB", "#"},
  };
  for (const auto& c : cases) EXPECT_EQ(FindResource(h, c.name, c.type), 0);
  EXPECT_EQ(FindResource(0x1234, MAKEINTRESOURCE(0x500), RT_RCDATA), 0);
  EXPECT_EQ(SizeofResource(h, 0), 0u);
  EXPECT_EQ(SizeofResource(h, 0xFFFF), 0u);
  EXPECT_EQ(LoadResource(h, 0xFFFF), 0);
  // Failure is HFILE_ERROR here, not 0 as in the calls above.
  EXPECT_EQ(AccessResource(h, 0xFFFF), HFILE_ERROR);
}

TEST(LoadResource, EachLoadIsItsOwnGlobalBlock) {
  HINSTANCE h = self();
  HRSRC r = FindResource(h, MAKEINTRESOURCE(0x500), RT_RCDATA);
  ASSERT_NE(r, 0);
  // Later counts are compared with this one, because blocks from elsewhere in the program may
  // already exist.
  DWORD before = GlobalHandleCount();
  HGLOBAL a = LoadResource(h, r);
  HGLOBAL b = LoadResource(h, r);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(GlobalHandleCount(), before + 2);
  // At least the resource size, not exactly, since an allocator may round a block up.
  EXPECT_GE(GlobalSize(a), SizeofResource(h, r));
  auto* pa = static_cast<BYTE*>(LockResource(a));
  ASSERT_NE(pa, nullptr);
  pa[0] = 0x77;  // a caller's change stays in its own copy
  UnlockResource(a);
  auto* pb = static_cast<BYTE*>(LockResource(b));
  EXPECT_EQ(pb[0], 1);
  UnlockResource(b);
  // A fresh load still starts with 1, so the change to the first block did not reach the module's
  // own image either.
  EXPECT_EQ(bytesOf(h, MAKEINTRESOURCE(0x500), RT_RCDATA)[0], 1);
  EXPECT_EQ(FreeResource(a), FALSE);
  EXPECT_EQ(FreeResource(b), FALSE);
  EXPECT_EQ(GlobalHandleCount(), before);
  // No block is allocated between the two frees of b, so its handle cannot have been given out
  // again.
  EXPECT_NE(FreeResource(b), FALSE);  // already freed
}

TEST(AccessResource, PiecemealReadsStayInsideTheResource) {
  HINSTANCE h = self();
  std::vector<BYTE> payload = readFile(sourceFile("payload.bin"));
  HRSRC r = FindResource(h, "BLOB", MAKEINTRESOURCE(213));
  ASSERT_NE(r, 0);
  HFILE f = AccessResource(h, r);
  ASSERT_NE(f, HFILE_ERROR);
  BYTE buf[16];
  ASSERT_EQ(_lread(f, buf, 10), 10u);
  EXPECT_EQ(std::vector<BYTE>(buf, buf + 10), std::vector<BYTE>(payload.begin(), payload.begin() + 10));
  // The last argument is the origin: 0 for the start, 1 for the current position, 2 for the end.
  // Positions count from the start of the resource, not of the file it is stored in.
  EXPECT_EQ(_llseek(f, 300, 0), 300);
  ASSERT_EQ(_lread(f, buf, 5), 5u);
  EXPECT_EQ(std::vector<BYTE>(buf, buf + 5), std::vector<BYTE>(payload.begin() + 300, payload.begin() + 305));
  // The read of five bytes after 300 left the position at 305, and 305 - 4 = 301.
  EXPECT_EQ(_llseek(f, -4, 1), 301);
  ASSERT_EQ(_lread(f, buf, 1), 1u);
  EXPECT_EQ(buf[0], payload[301]);
  // The end of the resource is the end of the file.
  EXPECT_EQ(_llseek(f, 0, 2), static_cast<LONG>(payload.size()));
  EXPECT_EQ(_llseek(f, -3, 2), static_cast<LONG>(payload.size() - 3));
  // Sixteen bytes are asked for but only three are left. The read stops at the end of the
  // resource, and the next one returns 0, which is not an error.
  EXPECT_EQ(_lread(f, buf, sizeof buf), 3u);
  EXPECT_EQ(std::vector<BYTE>(buf, buf + 3), std::vector<BYTE>(payload.end() - 3, payload.end()));
  EXPECT_EQ(_lread(f, buf, sizeof buf), 0u);
  // The handle is read-only, and a refused write returns -1 as an unsigned value.
  EXPECT_EQ(_lwrite(f, buf, 1), static_cast<UINT>(-1));
  EXPECT_EQ(_lclose(f), 0);

  // Two accesses to the same resource keep their own positions.
  HFILE a = AccessResource(h, r), b = AccessResource(h, r);
  BYTE x = 0, y = 0;
  // Only a is moved. If the two shared one position, b would read from 101 instead of 0.
  _llseek(a, 100, 0);
  ASSERT_EQ(_lread(a, &x, 1), 1u);
  ASSERT_EQ(_lread(b, &y, 1), 1u);
  EXPECT_EQ(x, payload[100]);
  EXPECT_EQ(y, payload[0]);
  _lclose(a);
  _lclose(b);
}

// ---- Win16 forms of pictures ---------------------------------------------------------

TEST(PictureForms, BitmapIsAPackedDibWithoutTheFileHeader) {
  std::vector<BYTE> file = readFile(sourceFile("arrow.bmp"));
  std::vector<BYTE> dib = bytesOf(self(), "ARROW", RT_BITMAP);
  // A BMP file starts with a 14-byte file header, and the offset of the pixels is stored at byte
  // 10 of it.
  DWORD offBits = ql::load32(file.data() + 10);
  // Without a gap the test would prove little: copying everything after the file header would then
  // give the right bytes as well. Here the 40-byte header and the pixels must be joined and the
  // gap left out.
  ASSERT_GT(offBits, 14u + 40u);  // the file has a gap before its pixels
  ASSERT_EQ(dib.size(), 40u + (file.size() - offBits));
  EXPECT_EQ(std::vector<BYTE>(dib.begin(), dib.begin() + 40), std::vector<BYTE>(file.begin() + 14, file.begin() + 54));
  EXPECT_EQ(std::vector<BYTE>(dib.begin() + 40, dib.end()), std::vector<BYTE>(file.begin() + offBits, file.end()));
}

TEST(PictureForms, IconGroupNamesEachImageById) {
  std::vector<BYTE> file = readFile(sourceFile("two.ico"));
  std::vector<BYTE> group = bytesOf(self(), "APPICON", RT_GROUP_ICON);
  // The group has a 6-byte header and 14 bytes per image. An entry in the file takes 16, because
  // it ends in a 4-byte file offset where the group has a 2-byte resource id: 16 - 4 + 2 = 14.
  ASSERT_EQ(group.size(), 6u + 2 * 14);
  EXPECT_EQ(ql::load16(&group[2]), 1);
  ASSERT_EQ(ql::load16(&group[4]), 2);
  for (int i = 0; i < 2; ++i) {
    const BYTE* dir = &file[6 + 16 * i];
    const BYTE* e = &group[6 + 14 * i];
    EXPECT_EQ(std::vector<BYTE>(e, e + 8), std::vector<BYTE>(dir, dir + 8));  // sizes, colours, planes, bits
    DWORD size = ql::load32(dir + 8), offset = ql::load32(dir + 12);
    EXPECT_EQ(ql::load32(e + 8), size);
    // The id at byte 12 of the entry leads to the image, stored as a resource of its own, which
    // must equal the bytes the file's offset and size point at.
    std::vector<BYTE> image = bytesOf(self(), MAKEINTRESOURCE(ql::load16(e + 12)), RT_ICON);
    EXPECT_EQ(image, std::vector<BYTE>(file.begin() + offset, file.begin() + offset + size)) << "image " << i;
  }
}

TEST(PictureForms, CursorImagesStartWithTheirHotSpot) {
  std::vector<BYTE> file = readFile(sourceFile("hand.cur"));
  std::vector<BYTE> group = bytesOf(self(), "HAND", RT_GROUP_CURSOR);
  ASSERT_EQ(group.size(), 6u + 14);
  EXPECT_EQ(ql::load16(&group[2]), 2);
  const BYTE* e = &group[6];
  EXPECT_EQ(ql::load16(e), 32);       // width
  EXPECT_EQ(ql::load16(e + 2), 64);   // colour and mask halves
  EXPECT_EQ(ql::load16(e + 4), 1);    // planes
  EXPECT_EQ(ql::load16(e + 6), 1);    // bits per pixel
  DWORD size = ql::load32(&file[6 + 8]), offset = ql::load32(&file[6 + 12]);
  // The stored image is four bytes longer than in the file, because the two words of the hot spot
  // come first. The size in the group must include them, or a reader would cut off the end of the
  // image.
  EXPECT_EQ(ql::load32(e + 8), size + 4);
  std::vector<BYTE> image = bytesOf(self(), MAKEINTRESOURCE(ql::load16(e + 12)), RT_CURSOR);
  ASSERT_EQ(image.size(), size + 4);
  // A .cur directory entry keeps the hot spot in the two words where an icon entry has planes and
  // bit count. So the first eight bytes cannot simply be copied into the group, as they can for
  // icons.
  EXPECT_EQ(ql::load16(&image[0]), ql::load16(&file[6 + 4]));  // hot spot x
  EXPECT_EQ(ql::load16(&image[2]), ql::load16(&file[6 + 6]));  // hot spot y
  EXPECT_EQ(std::vector<BYTE>(image.begin() + 4, image.end()),
            std::vector<BYTE>(file.begin() + offset, file.begin() + offset + size));
}

TEST(ResourceList, ListsEveryResourceWithTheHandleFindResourceGives) {
  auto all = ql::platform::resources::list(self());
  ASSERT_FALSE(all.empty());
  for (const auto& r : all) {
    // An empty name in the list means that the resource goes by number, so the '#' form is built
    // for it. Both strings live until the end of the loop body because type and name may point
    // into them.
    std::string hashType(1, '#'), hashName(1, '#');
    hashType += std::to_string(r.typeId);
    hashName += std::to_string(r.nameId);
    LPCSTR type = r.typeName.empty() ? hashType.c_str() : r.typeName.c_str();
    LPCSTR name = r.name.empty() ? hashName.c_str() : r.name.c_str();
    EXPECT_EQ(FindResource(self(), name, type), r.handle) << type << " " << name;
    EXPECT_EQ(SizeofResource(self(), r.handle), r.size);
  }
  EXPECT_TRUE(ql::platform::resources::list(0x1234).empty());
}

// ---- images made by hand -----------------------------------------------------------------

// Writes an image in the documented layout: one RCDATA resource named by id 7
// holding "hi", one resource of type "KIND" named "ALPHA", and one string bundle.
std::vector<BYTE> handImage() {
  // The header takes 24 bytes, followed by three type entries and three resource entries of 16
  // bytes each. The name pool therefore starts at 120.
  std::vector<BYTE> img(24 + 16 * 3 + 16 * 3, 0);
  // Each name follows its length byte, so "KIND" is at pool offset 0 and "ALPHA" at 5. The second
  // literal is split because the hex escape would otherwise take in the letter A. With 11 pool
  // bytes the image reaches 131 and is padded to 132.
  std::string pool = std::string("\x04KIND", 5) + std::string("\x05" "ALPHA", 6);
  size_t poolAt = img.size();
  img.resize(poolAt + pool.size());
  std::memcpy(&img[poolAt], pool.data(), pool.size());
  while (img.size() % 4) img.push_back(0);
  std::memcpy(img.data(), "QLRS", 4);
  ql::store16(&img[4], 1);
  ql::store32(&img[8], 3);    // types
  ql::store32(&img[12], 3);   // resources
  ql::store32(&img[16], static_cast<uint32_t>(poolAt));
  ql::store32(&img[20], static_cast<uint32_t>(pool.size()));
  // A type entry holds its key, the index of its first resource and how many follow. The resources
  // of one type must therefore be neighbours in the second table.
  auto type = [&](int i, uint32_t key, uint32_t first, uint32_t count) {
    ql::store32(&img[24 + 16 * i], key);
    ql::store32(&img[24 + 16 * i + 4], first);
    ql::store32(&img[24 + 16 * i + 8], count);
  };
  type(0, 6, 0, 1);
  type(1, 10, 1, 1);
  // The high bit marks a key as a name, and the remaining bits are its offset in the pool: 0 is
  // "KIND" here, and 5 below is "ALPHA". Keys without that bit are plain ids.
  type(2, 0x80000000u, 2, 1);
  // Appends the data and fills in entry i with where it landed. The bundle goes to 132, "hi" to
  // 137 and "alpha!" to 139, so the image ends at 145. The data must not be empty, because
  // &img[at] needs an existing byte.
  auto res = [&](int i, uint32_t key, const std::string& data) {
    size_t at = img.size();
    img.resize(at + data.size());
    std::memcpy(&img[at], data.data(), data.size());
    size_t e = 24 + 16 * 3 + 16 * i;
    ql::store32(&img[e], key);
    ql::store32(&img[e + 4], static_cast<uint32_t>(at));
    ql::store32(&img[e + 8], static_cast<uint32_t>(data.size()));
  };
  // Each string is a length byte and its text. The bundle stops after string 1 instead of listing
  // all sixteen, so the later ones are absent.
  res(0, 1, std::string("\x00\x03one", 5));  // bundle 1: string 0 empty, string 1 "one"
  res(1, 7, "hi");
  res(2, 0x80000005u, "alpha!");
  return img;
}

TEST(RegisterModule, HandWrittenImageReadsBack) {
  std::vector<BYTE> img = handImage();
  HINSTANCE h = PlatformRegisterModule("HANDIMAGE", img.data(), static_cast<DWORD>(img.size()));
  ASSERT_GE(h, 32);
  EXPECT_EQ(GetModuleHandle("handimage"), h);
  EXPECT_EQ(loadString(h, 1), "one");
  EXPECT_EQ(loadString(h, 0), "");
  EXPECT_EQ(loadString(h, 2), "");
  std::vector<BYTE> hi = {'h', 'i'};
  EXPECT_EQ(bytesOf(h, MAKEINTRESOURCE(7), RT_RCDATA), hi);
  std::vector<BYTE> alpha = {'a', 'l', 'p', 'h', 'a', '!'};
  EXPECT_EQ(bytesOf(h, "alpha", "kind"), alpha);
  // A module registered from memory has no file.
  char path[64] = "x";
  EXPECT_EQ(GetModuleFileName(h, path, sizeof path), 0);

  // Registering again under the same name replaces the image and keeps the handle.
  std::vector<BYTE> changed = img;
  // The last byte of the image is the '!' of "alpha!", because that data was appended last.
  changed[changed.size() - 1] = '?';
  EXPECT_EQ(PlatformRegisterModule("HandImage", changed.data(), static_cast<DWORD>(changed.size())), h);
  alpha.back() = '?';
  EXPECT_EQ(bytesOf(h, "ALPHA", "KIND"), alpha);
  // The registration keeps its own copy of the bytes.
  std::fill(changed.begin(), changed.end(), 0);
  EXPECT_EQ(bytesOf(h, "ALPHA", "KIND"), alpha);
}

TEST(RegisterModule, BadImagesAreRefused) {
  const std::vector<BYTE> good = handImage();
  // Shows that the unchanged image is accepted, so each refusal below comes from the one change
  // made to it. It is also the module that must survive those attempts.
  ASSERT_NE(PlatformRegisterModule("BADIMAGE", good.data(), static_cast<DWORD>(good.size())), 0);
  // Offsets of the type table, 24, and of the resource table, 24 + 3 * 16 = 72.
  const size_t types = 24, entries = 24 + 48;
  struct Case {
    const char* what;
    void (*mutate)(std::vector<BYTE>&, size_t types, size_t entries);
  };
  // Each row breaks one rule. "type range" starts at resource 3 when the last is 2. "type name
  // outside pool" points at offset 256 of an 11-byte pool. In "size wraps" the data begins at 132,
  // and 132 + 0xFFFFFFF0 is 116 in 32 bits, which lies inside the image, so a bounds check that
  // adds the two in 32 bits would accept it.
  const Case cases[] = {
      {"magic", [](auto& b, size_t, size_t) { b[0] = 'X'; }},
      {"version", [](auto& b, size_t, size_t) { ql::store16(&b[4], 2); }},
      {"header cut", [](auto& b, size_t, size_t) { b.resize(20); }},
      {"directory cut", [](auto& b, size_t, size_t) { b.resize(60); }},
      {"type count", [](auto& b, size_t, size_t) { ql::store32(&b[8], 0x10000000); }},
      {"resource count", [](auto& b, size_t, size_t) { ql::store32(&b[12], 0xFFFFFFFF); }},
      {"pool inside directory", [](auto& b, size_t, size_t) { ql::store32(&b[16], 30); }},
      {"pool past end", [](auto& b, size_t, size_t) { ql::store32(&b[20], 0x7FFFFFFF); }},
      {"type id zero", [](auto& b, size_t t, size_t) { ql::store32(&b[t], 0); }},
      {"type id too large", [](auto& b, size_t t, size_t) { ql::store32(&b[t], 0x10000); }},
      {"type name outside pool", [](auto& b, size_t t, size_t) { ql::store32(&b[t + 32], 0x80000100u); }},
      {"type range", [](auto& b, size_t t, size_t) { ql::store32(&b[t + 4], 3); }},
      {"type count wraps", [](auto& b, size_t t, size_t) { ql::store32(&b[t + 8], 0xFFFFFFFF); }},
      {"data past end", [](auto& b, size_t, size_t e) { ql::store32(&b[e + 4], static_cast<uint32_t>(b.size())); }},
      {"size wraps", [](auto& b, size_t, size_t e) { ql::store32(&b[e + 8], 0xFFFFFFF0u); }},
      {"name length past pool", [](auto& b, size_t, size_t) { b[ql::load32(&b[16]) + 5] = 200; }},
      {"name of length zero", [](auto& b, size_t, size_t) { b[ql::load32(&b[16])] = 0; }},
      {"name with a zero byte", [](auto& b, size_t, size_t) { b[ql::load32(&b[16]) + 2] = 0; }},
      {"name in the #id form", [](auto& b, size_t, size_t) { b[ql::load32(&b[16]) + 1] = '#'; }},
  };
  for (const auto& c : cases) {
    std::vector<BYTE> bad = good;
    c.mutate(bad, types, entries);
    // This name has never been registered, so a refusal must also leave no module behind. The
    // check after the loop confirms it.
    EXPECT_EQ(PlatformRegisterModule("BADIMAGE2", bad.data(), static_cast<DWORD>(bad.size())), 0) << c.what;
    // A refused image leaves a module already registered under that name alone.
    EXPECT_EQ(PlatformRegisterModule("BADIMAGE", bad.data(), static_cast<DWORD>(bad.size())), 0) << c.what;
    EXPECT_EQ(loadString(GetModuleHandle("BADIMAGE"), 1), "one") << c.what;
  }
  EXPECT_EQ(GetModuleHandle("BADIMAGE2"), 0);
  // A null pointer is refused even though the length is not 0. The next calls refuse a null name,
  // an id in place of a name and a name with a slash.
  EXPECT_EQ(PlatformRegisterModule("BADIMAGE2", nullptr, 100), 0);
  EXPECT_EQ(PlatformRegisterModule(nullptr, good.data(), static_cast<DWORD>(good.size())), 0);
  EXPECT_EQ(PlatformRegisterModule(MAKEINTRESOURCE(3), good.data(), static_cast<DWORD>(good.size())), 0);
  EXPECT_EQ(PlatformRegisterModule("BAD/NAME", good.data(), static_cast<DWORD>(good.size())), 0);
}

// Hand-made bundles whose length bytes run past the bundle make strings absent.
TEST(RegisterModule, StringBundleWithOverlongLengthIsSafe) {
  std::vector<BYTE> img = handImage();
  // The first resource entry is at 72, and the offset of its data is four bytes in.
  size_t bundle = ql::load32(&img[24 + 48 + 4]);
  // Byte 0 of the bundle is the length of the empty string 0, so byte 1 is the length of string 1.
  img[bundle + 1] = 50;  // "one" claims 50 bytes
  HINSTANCE h = PlatformRegisterModule("OVERLONG", img.data(), static_cast<DWORD>(img.size()));
  ASSERT_NE(h, 0);
  // Once a length runs past the end there is no way to find where the next string starts, so
  // string 1 and the ones after it all read as absent.
  EXPECT_EQ(loadString(h, 1), "");
  EXPECT_EQ(loadString(h, 2), "");
  EXPECT_EQ(loadString(h, 15), "");
}

// ---- libraries loaded by name -------------------------------------------------------------

// A private configuration folder, so that QUILLON.INI is the test's own.
class Libraries : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into its argument, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/ql_modules_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    setenv("HOME", (dir_ + "/home").c_str(), 1);
    fs::create_directories(dir_ + "/home");
    // Comes after the variables are set, so that what the path layer works out from here on is
    // based on the temporary folders.
    ql::platform::dos::resetForTests();
    char here[4096];
    // Kept because a test below changes the current directory, which the whole process shares.
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    cwd_ = here;
  }
  void TearDown() override {
    // Goes back before the temporary folder is removed, since the process may still be inside it.
    ASSERT_EQ(chdir(cwd_.c_str()), 0);
    ql::platform::dos::resetForTests();
    fs::remove_all(dir_);
  }
  // The folder the test library was built into.
  static std::string libraryFolder() {
    // Asks the module itself for its path, then frees it again so that the use count is as before.
    // The path is read before FreeLibrary, while the handle is still good.
    HINSTANCE h = LoadLibrary("QLTESTMOD");
    EXPECT_GE(h, 32);
    char path[512];
    GetModuleFileName(h, path, sizeof path);
    std::string host = ql::platform::dos::resolve(path);
    FreeLibrary(h);
    return fs::path(host).parent_path().string();
  }
  std::string dir_, cwd_;
};

TEST_F(Libraries, LoadByNameFindExportsAndResourcesCountUses) {
  HINSTANCE h = LoadLibrary("QLTESTMOD");
  ASSERT_GE(h, 32);
  // Exactly 1 requires that no earlier test left the library loaded, so each load in these tests
  // needs a matching free.
  EXPECT_EQ(GetModuleUsage(h), 1);
  // The plain name, the .dll form and the real file name with its "lib" prefix all lead to one
  // module. Loading it again only raises the count.
  EXPECT_EQ(LoadLibrary("qltestmod.dll"), h);
  EXPECT_EQ(GetModuleUsage(h), 2);
  EXPECT_EQ(GetModuleHandle("QlTestMod"), h);
  EXPECT_EQ(GetModuleHandle("libqltestmod.so"), h);

  char path[512];
  ASSERT_GT(GetModuleFileName(h, path, sizeof path), 0);
  EXPECT_EQ(fs::path(ql::platform::dos::resolve(path)).filename(), "libqltestmod.so");

  using Fn = int (*)(int);
  for (const char* name : {"QLTESTMODTWICEPLUSONE", "qltestmodtwiceplusone", "QlTestModTwicePlusOne"}) {
    auto fn = reinterpret_cast<Fn>(GetProcAddress(h, name));
    ASSERT_NE(fn, nullptr) << name;
    // The export returns 2 * 20 + 1 = 41, so the pointer is shown to be the right function and not
    // merely non-null.
    EXPECT_EQ(fn(20), 41);
  }
  EXPECT_EQ(GetProcAddress(h, "NOSUCHEXPORT"), nullptr);
  // Exports are found by name only; a number in place of a name gives null.
  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCE(1)), nullptr);
  EXPECT_EQ(GetProcAddress(h, nullptr), nullptr);
  EXPECT_EQ(GetProcAddress(0x1234, "QLTESTMODTWICEPLUSONE"), nullptr);

  // Its resources are its own, not the program's.
  EXPECT_EQ(loadString(h, 1), "Loaded from the test module");
  EXPECT_NE(loadString(self(), 1), "Loaded from the test module");
  std::vector<BYTE> data = bytesOf(h, "GREETING", RT_RCDATA);
  EXPECT_EQ(std::string(data.begin(), data.end()), std::string("module data", 12));

  FreeLibrary(h);
  // The first free only takes back the second load. The next brings the count to 0, and then
  // neither the name nor the old handle finds anything.
  EXPECT_EQ(GetModuleUsage(h), 1);
  FreeLibrary(h);
  EXPECT_EQ(GetModuleUsage(h), 0);
  EXPECT_EQ(GetModuleHandle("QLTESTMOD"), 0);
  EXPECT_EQ(loadString(h, 1), "");

  // Loading again after the last free gives a working module.
  HINSTANCE again = LoadLibrary("QLTESTMOD");
  ASSERT_GE(again, 32);
  EXPECT_EQ(loadString(again, 1), "Loaded from the test module");
  FreeLibrary(again);
}

TEST_F(Libraries, ProgramModuleIsNeverUnloaded) {
  HINSTANCE h = self();
  int usage = GetModuleUsage(h);
  EXPECT_EQ(LoadLibrary("PLATFORM_TESTS"), h);
  EXPECT_EQ(GetModuleUsage(h), usage + 1);
  // Three frees against one load would take the count below its starting value. The program's
  // module has to stay registered with a count of at least 1, since its resources are needed as
  // long as the program runs.
  FreeLibrary(h);
  FreeLibrary(h);
  FreeLibrary(h);
  EXPECT_EQ(GetModuleHandle("PLATFORM_TESTS"), h);
  EXPECT_GE(GetModuleUsage(h), 1);
  EXPECT_EQ(loadString(h, 0), "first of bundle one");
}

TEST_F(Libraries, NamesWithPathsAndUnknownNamesAreRefused) {
  std::string lib = libraryFolder() + "/libqltestmod.so";
  const char* refused[] = {
      "",  "..\\lib\\QLTESTMOD", "../lib/qltestmod", "C:QLTESTMOD", "C:\\QLTESTMOD.DLL",
      "sub/qltestmod", "qltestmod name", "NOSUCHLIBRARY", "*", ".so",
  };
  // Results below 32 are error codes, and 2 is the one for a file that was not found. A name with
  // a path, drive or blank gets the same answer as an unknown library.
  for (const char* name : refused) EXPECT_EQ(LoadLibrary(name), 2) << name;
  // This file does exist, so it is the form of the name that is refused, not a missing file.
  EXPECT_EQ(LoadLibrary(lib.c_str()), 2);
  EXPECT_EQ(LoadLibrary(nullptr), 2);
  EXPECT_EQ(LoadLibrary(MAKEINTRESOURCE(5)), 2);
  EXPECT_EQ(GetModuleHandle("QLTESTMOD"), 0);
}

TEST_F(Libraries, CurrentDirectoryIsNotSearchedButListedFoldersAre) {
  std::string built = libraryFolder() + "/libqltestmod.so";
  // The same library under another name, in a folder of its own.
  std::string other = dir_ + "/extra";
  fs::create_directories(other);
  fs::copy_file(built, other + "/libqlcopymod.so");
  // The stream is a temporary, so the file is closed and its text written out by the end of this
  // statement, before anything tries to load it.
  std::ofstream(other + "/libqlbrokenmod.so") << "not a shared object";

  // Makes the folder with the copy the current one. The next load would succeed if that folder
  // were searched.
  ASSERT_EQ(chdir(other.c_str()), 0);
  EXPECT_EQ(LoadLibrary("QLCOPYMOD"), 2);

  // A relative entry is ignored; an absolute one is searched after the library folder.
  ASSERT_TRUE(WritePrivateProfileString("Quillon", "LibraryPath", "extra", "QUILLON.INI"));
  EXPECT_EQ(LoadLibrary("QLCOPYMOD"), 2);
  // Folders are separated by semicolons. The first does not exist and must be passed over, and the
  // blank before the second must not become part of its path.
  std::string list = "/nonexistent/folder; " + other;
  ASSERT_TRUE(WritePrivateProfileString("Quillon", "LibraryPath", list.c_str(), "QUILLON.INI"));
  HINSTANCE h = LoadLibrary("QLCOPYMOD");
  ASSERT_GE(h, 32);
  char path[512];
  GetModuleFileName(h, path, sizeof path);
  EXPECT_EQ(fs::path(ql::platform::dos::resolve(path)).filename(), "libqlcopymod.so");
  EXPECT_NE(GetProcAddress(h, "QLTESTMODTWICEPLUSONE"), nullptr);
  FreeLibrary(h);

  // The file is found this time but cannot be loaded, which gives 11 instead of 2. The failed
  // attempt must not leave a module registered under that name.
  EXPECT_EQ(LoadLibrary("QLBROKENMOD"), 11);
  EXPECT_EQ(GetModuleHandle("QLBROKENMOD"), 0);
}

TEST(ProcInstances, AreTheProceduresThemselves) {
  // The pointer is only compared and never called, so the cast to another function type does no
  // harm.
  FARPROC p = reinterpret_cast<FARPROC>(&GetTickCount);
  EXPECT_EQ(MakeProcInstance(p, self()), p);
  FreeProcInstance(p);
}

}  // namespace
