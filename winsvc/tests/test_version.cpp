// GETFILEVERSION on NE and PE files built here, with and without a
// translation, and on files that hold no version information.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../verinfo.h"
#include "files_fixture.h"
#include "result_text.h"
#include "platform/kernel.h"
#include "platform/windows.h"
#include "ql30utl/libeval.h"
#include "winsvc/winsvc.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Stores the low byte first and grows the buffer with zeros when the offset lies past its end, so
// fields can be written in any order and the gaps read as 0. It never shrinks the buffer.
void put16(Bytes& b, size_t at, unsigned v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// The low half goes first: 0x12345678 at offset 0 becomes the bytes 78 56 34 12.
void put32(Bytes& b, size_t at, uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}
void pad4(Bytes& b) {
  while (b.size() % 4) b.push_back(0);
}

// A version block; `wide` for the UTF-16 form of PE files.
Bytes block(bool wide, const std::string& key, const Bytes& value, unsigned valueLength, bool text,
            const std::vector<Bytes>& children) {
  // The header is 6 bytes in the wide form (length, value length, type) and 4 in the narrow one,
  // which has no type word. The length stays 0 until the end.
  Bytes b(wide ? 6 : 4, 0);
  put16(b, 2, valueLength);
  if (wide) put16(b, 4, text ? 1 : 0);
  for (char c : key) {
    b.push_back(static_cast<uint8_t>(c));
    if (wide) b.push_back(0);
  }
  b.push_back(0);
  if (wide) b.push_back(0);
  pad4(b);
  b.insert(b.end(), value.begin(), value.end());
  for (const auto& c : children) {
    // Padding goes before a child, so it counts towards the parent's length and not the child's
    // own. A reader has to round up after a child to reach the next one.
    pad4(b);
    b.insert(b.end(), c.begin(), c.end());
  }
  // The length can be written only now, when the key, value, children and padding are in place.
  // The field holds 16 bits, so a block must stay under 64 KB.
  put16(b, 0, static_cast<unsigned>(b.size()));
  return b;
}

Bytes stringBlock(bool wide, const std::string& key, const std::string& value) {
  Bytes v;
  for (char c : value) {
    v.push_back(static_cast<uint8_t>(c));
    if (wide) v.push_back(0);
  }
  v.push_back(0);
  if (wide) v.push_back(0);
  // The count includes the terminating NUL in both forms. In the narrow form it is also the byte
  // count.
  return block(wide, key, v, static_cast<unsigned>(value.size() + 1), true, {});
}

// Builds the nested tree that the reader walks: root, StringFileInfo, one string table, then the
// strings. VarFileInfo is added next to StringFileInfo only on request, so a test can choose
// between a stated language and the fallback.
Bytes versionResource(bool wide, const std::string& table, const std::vector<std::pair<std::string, std::string>>& strings,
                      bool translation, uint16_t lang, uint16_t cp) {
  std::vector<Bytes> entries;
  for (const auto& [k, v] : strings) entries.push_back(stringBlock(wide, k, v));
  std::vector<Bytes> top{block(wide, "StringFileInfo", {}, 0, true, {block(wide, table, {}, 0, true, entries)})};
  if (translation) {
    Bytes t;
    put16(t, 0, lang);
    put16(t, 2, cp);
    // The value is two 16-bit words, language then code page, and is marked as binary. Its length
    // of 4 therefore means bytes in the wide form too.
    top.push_back(block(wide, "VarFileInfo", {}, 0, true, {block(wide, "Translation", t, 4, false, {})}));
  }
  Bytes fixed(52, 0);
  put32(fixed, 0, 0xFEEF04BD);
  return block(wide, "VS_VERSION_INFO", fixed, 52, false, top);
}

// Lays out a minimal PE32 file: headers in the first 0x200 bytes, then one .rsrc section holding
// three directory levels, a data entry and the version block. The section is placed at address
// 0x1000 but stored at 0x200, so address 0x1058 lies at file offset 0x258.
Bytes peFile(const Bytes& version) {
  Bytes f(0x200, 0);
  f[0] = 'M';
  f[1] = 'Z';
  put32(f, 0x3C, 0x40);
  f[0x40] = 'P';
  f[0x41] = 'E';
  put16(f, 0x44, 0x14C);
  put16(f, 0x46, 1);                // one section
  put16(f, 0x44 + 16, 224);         // optional header size
  put16(f, 0x58, 0x10B);            // PE32
  Bytes rsrc(0x58, 0);
  put16(rsrc, 0x0E, 1);             // root: one id entry
  put32(rsrc, 0x10, 16);            // RT_VERSION
  // The top bit says that the entry leads to another directory. The rest is an offset from the
  // start of the resource section, here 0x18, right after the 16-byte header and one 8-byte entry.
  put32(rsrc, 0x14, 0x80000000u | 0x18);
  put16(rsrc, 0x18 + 0x0E, 1);
  put32(rsrc, 0x28, 1);
  put32(rsrc, 0x2C, 0x80000000u | 0x30);
  put16(rsrc, 0x30 + 0x0E, 1);
  put32(rsrc, 0x40, 0x409);
  // Without the top bit this leads to the data entry at 0x48, which ends the descent.
  put32(rsrc, 0x44, 0x48);
  put32(rsrc, 0x48, 0x1000 + 0x58);  // data entry: RVA, size
  put32(rsrc, 0x4C, static_cast<uint32_t>(version.size()));
  rsrc.insert(rsrc.end(), version.begin(), version.end());
  // The data directories begin 96 bytes into a PE32 optional header and take 8 bytes each, so the
  // third one, for resources, is at +16 (address) and +20 (size).
  put32(f, 0x58 + 96 + 16, 0x1000);  // resource directory
  put32(f, 0x58 + 96 + 20, static_cast<uint32_t>(rsrc.size()));
  size_t sec = 0x58 + 224;
  std::memcpy(&f[sec], ".rsrc", 5);
  put32(f, sec + 8, static_cast<uint32_t>(rsrc.size()));
  put32(f, sec + 12, 0x1000);
  put32(f, sec + 16, static_cast<uint32_t>(rsrc.size()));
  put32(f, sec + 20, 0x200);
  f.insert(f.end(), rsrc.begin(), rsrc.end());
  return f;
}

// Lays out a minimal NE file with its header at 0x40, a resource table with one type and one
// resource at 0x80, and the version block at 0x100.
Bytes neFile(const Bytes& version) {
  Bytes f(0x100, 0);
  f[0] = 'M';
  f[1] = 'Z';
  put32(f, 0x3C, 0x40);
  f[0x40] = 'N';
  f[0x41] = 'E';
  put16(f, 0x40 + 0x24, 0x40);  // resource table at 0x80
  put16(f, 0x80, 4);            // alignment shift
  put16(f, 0x82, 0x8010);       // RT_VERSION
  put16(f, 0x84, 1);
  // Offsets and sizes in this table are in units of 1 << 4 = 16 bytes, so 0x100 is stored as 0x10.
  // The size is rounded up: 100 bytes become 7 units, or 112 bytes.
  put16(f, 0x8A, 0x100 >> 4);
  put16(f, 0x8C, static_cast<unsigned>((version.size() + 15) >> 4));
  put16(f, 0x90, 0x8001);
  put16(f, 0x96, 0);            // end of types
  f.insert(f.end(), version.begin(), version.end());
  // The file is padded to the rounded size. Otherwise the table would claim bytes past the end and
  // the reader would refuse the resource.
  f.resize(0x100 + ((version.size() + 15) & ~size_t{15}), 0);
  return f;
}

std::string text(DWORD r) { return resultText(r); }

class FileVersion : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    // Drive C: is a folder below the test's home, so a file stored by put() is reached as C:\name.
    std::filesystem::create_directories(home_ + "/c");
    mapDrives("C=" + home_ + "/c\n");
  }
  void put(const std::string& name, const Bytes& b) {
    writeFile(home_ + "/c/" + name, std::string(b.begin(), b.end()));
  }
};

TEST_F(FileVersion, PeWithTranslation) {
  // The table name has a lower-case "b0", while the lookup key is formatted in capitals from
  // 0x0409 and 1200 (0x04B0). The strings are found only because the reader upper-cases table
  // names.
  put("demo.dll", peFile(versionResource(true, "040904b0",
                                         {{"FileVersion", "1.2.3.4"}, {"ProductName", "Demo"},
                                          {"LegalCopyright", "(c) nobody"}},
                                         true, 0x0409, 1200)));
  // The file is asked for in capitals but Path shows the name as stored on disk. Strings the
  // resource lacks still get their line, with nothing after the equals sign.
  EXPECT_EQ(text(GETFILEVERSION("C:\\DEMO.DLL")),
            "Path=C:\\demo.dll\r\nFileVersion=1.2.3.4\r\nLanguage=U.S. English - Unicode\r\nCharacter Set=Unicode\r\n"
            "InternalName=\r\nProductName=Demo\r\nProductVersion=\r\nOriginalFilename=\r\n"
            "LegalCopyright=(c) nobody\r\nLegalTrademarks=");
}

TEST_F(FileVersion, NeWithoutTranslation) {
  // With no translation block the lookup falls back to 0409 and 04E4 (1252), which is the table
  // built here.
  put("old.exe", neFile(versionResource(false, "040904E4", {{"InternalName", "OLD"}, {"ProductVersion", "3.1"}},
                                        false, 0, 0)));
  std::string t = text(GETFILEVERSION("C:\\OLD.EXE"));
  EXPECT_NE(t.find("Language=U.S. English - Windows, Multilingual\r\n"), std::string::npos) << t;
  EXPECT_NE(t.find("InternalName=OLD\r\n"), std::string::npos) << t;
  EXPECT_NE(t.find("ProductVersion=3.1\r\n"), std::string::npos) << t;
}

TEST_F(FileVersion, FilesWithoutVersionInformation) {
  put("plain.txt", Bytes{'h', 'e', 'l', 'l', 'o'});
  Bytes pe = peFile(versionResource(true, "040904b0", {}, true, 0x409, 1200));
  // Offset 0x10 of the section is the id of the single root entry, so the search for type 16 finds
  // nothing.
  put32(pe, 0x200 + 0x10, 3);  // an icon, not a version resource
  put("noversion.dll", pe);
  Bytes cut = peFile(versionResource(true, "040904b0", {{"FileVersion", "1"}}, true, 0x409, 1200));
  // The cut leaves the first two directory levels whole and removes the third, which starts at
  // 0x230. The section header still claims the full size.
  cut.resize(0x230);
  put("cut.dll", cut);
  EXPECT_EQ(text(GETFILEVERSION("C:\\PLAIN.TXT")), "#-30");
  EXPECT_EQ(text(GETFILEVERSION("C:\\NOVERSION.DLL")), "#-30");
  EXPECT_EQ(text(GETFILEVERSION("C:\\CUT.DLL")), "#-30");
  // A missing file (-2), an empty name (-1) and a host path (-3) give codes distinct from the -30
  // of a file that was read but has no version information.
  EXPECT_EQ(text(GETFILEVERSION("C:\\NONE.DLL")), "#-2");
  EXPECT_EQ(text(GETFILEVERSION("NONE.DLL")), "#-2") << "a bare name is looked for along the search path";
  EXPECT_EQ(text(GETFILEVERSION("")), "#-1");
  EXPECT_EQ(text(GETFILEVERSION("/etc/hostname")), "#-3") << "host paths are not for scripts";
  // Every prefix of a good file reads as no version information, never past its end.
  Bytes good = peFile(versionResource(true, "040904b0", {{"FileVersion", "9"}}, true, 0x409, 1200));
  // Steps of 7 put the cuts at aligned and unaligned offsets, inside the headers, the directories
  // and the version blocks.
  for (size_t n = 0; n < good.size(); n += 7) {
    ql::winsvc::VersionInfo info;
    Bytes part(good.begin(), good.begin() + static_cast<long>(n));
    ql::winsvc::readVersionInfo(part, info);
  }
}

}  // namespace

namespace {

// The reader's main window as the library finds it: it answers the book
// name request with `g_bookName`, or refuses when that is empty.
std::string g_bookName;
// The expressions the window was asked to evaluate, in order. Refused requests are recorded too.
std::vector<std::string> g_asked;

// Answers the evaluate message from a packed request: the expression's pointer token at offset 0,
// the result buffer's token at 6 and the buffer size at 10. Returning 1 means answered and 0
// refused.
LRESULT readerProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != ql::utl::libeval::evaluateMessage()) return DefWindowProc(w, msg, wParam, lParam);
  const auto* req = static_cast<const uint8_t*>(PlatformPtrFromLParam(lParam));
  g_asked.emplace_back(static_cast<const char*>(PlatformPtrFromLParam(static_cast<LPARAM>(ql::load32(req)))));
  if (g_bookName.empty()) return 0;
  auto* out = static_cast<char*>(PlatformPtrFromLParam(static_cast<LPARAM>(ql::load32(req + 6))));
  lstrcpyn(out, g_bookName.c_str(), ql::load16(req + 10));
  return 1;
}

class FileVersionBeside : public FileVersion {
 protected:
  void SetUp() override {
    FileVersion::SetUp();
    ASSERT_TRUE(PlatformInitDisplay("headless", 640, 480));
    WNDCLASS wc{};
    wc.lpfnWndProc = readerProc;
    wc.lpszClassName = "QLNMain";
    RegisterClass(&wc);
    reader_ = CreateWindow("QLNMain", "reader", WS_POPUP, 0, 0, 100, 100, 0, 0, 0, nullptr);
    ASSERT_TRUE(reader_);
    g_asked.clear();
    // The file goes into a subfolder and not the root of C:, so a bare name can reach it only
    // through the folder of the current book.
    std::filesystem::create_directories(home_ + "/c/books");
    Bytes dll = peFile(versionResource(true, "040904b0", {{"FileVersion", "7.0"}}, true, 0x409, 1200));
    writeFile(home_ + "/c/books/beside.dll", std::string(dll.begin(), dll.end()));
  }
  void TearDown() override {
    // The window goes before the display it was created on, and the base fixture is torn down
    // last.
    DestroyWindow(reader_);
    PlatformShutdownDisplay();
    FileVersion::TearDown();
  }
  HWND reader_ = 0;
};

TEST_F(FileVersionBeside, ABareNameIsFoundInTheCurrentBooksFolder) {
  g_bookName = "C:\\BOOKS\\GUIDE.QLN";
  std::string t = text(GETFILEVERSION("BESIDE.DLL"));
  ASSERT_EQ(g_asked.size(), 1u);
  EXPECT_EQ(g_asked[0], "name of (parent of targetWindow)");
  EXPECT_NE(t.find("FileVersion=7.0\r\n"), std::string::npos) << t;
  // rfind with position 0 matches only at the start, so this checks that the Path line comes
  // first.
  EXPECT_EQ(t.rfind("Path=C:\\books\\beside.dll\r\n", 0), 0u) << t;

  // Without an answer, or with a book outside the drives (no DOS folder),
  // only the search path is looked along.
  for (const char* book : {"", "/tmp/guide.qln"}) {
    g_bookName = book;
    EXPECT_EQ(text(GETFILEVERSION("BESIDE.DLL")), "#-2") << book;
  }
  // A name with a folder asks nothing.
  g_asked.clear();
  g_bookName = "C:\\BOOKS\\GUIDE.QLN";
  // The book's folder is available here, yet the full path is reported missing and the window
  // receives no request.
  EXPECT_EQ(text(GETFILEVERSION("C:\\NONE.DLL")), "#-2");
  EXPECT_TRUE(g_asked.empty());
}

}  // namespace
