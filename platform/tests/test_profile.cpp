// Profile routines: lookup semantics, listing, numbers, writing that keeps
// every other byte, bad input, file placement and the cache.
#include <sys/stat.h>
#include <utime.h>

#include <cstring>
#include <vector>

#include "files_fixture.h"
#include "platform/kernel.h"
#include "platform/profile.h"

namespace {

// Checks the profile calls against real files: a test writes an INI file byte for byte, makes the
// call, then compares the returned text or the whole file. Reads mostly go through get(), which
// always uses path_, so a test sets path_ before its first get(). Expected files are spelled out
// with their line ends, because a write must leave every byte outside the lines it changes as it
// was. The last test needs no file and runs the parser and serializer directly on strings.
class ProfileTest : public FilesTest {
 protected:
  // The buffer is eight bytes longer than the size passed and filled with '#'. The result is cut
  // by the returned count, not at the first NUL, so key lists with embedded NULs survive and a
  // count that is too large shows up as stray characters. The count must not be negative, since it
  // is cast to size_t.
  std::string get(const char* section, const char* key, const char* def, int size, int* ret = nullptr) {
    std::vector<char> buf(static_cast<size_t>(size > 0 ? size : 1) + 8, '#');
    int n = GetPrivateProfileString(section, key, def, buf.data(), size, path_.c_str());
    if (ret) *ret = n;
    return std::string(buf.data(), static_cast<size_t>(n));
  }
  std::string path_;
};

// The repeats matter: the section occurs twice, differing only in case, one key occurs twice, and
// startupBook is also in [Other]. A lookup that merged sections, took the last match or ignored
// the section would return a different value.
const char kSample[] =
    "top=before any section\r\n"
    "[Quillon]\r\n"
    "startupBook=C:\\BOOKS\\DEMO.QLN\r\n"
    "  Spaced Key  =   padded value   \r\n"
    "quoted=\"  in quotes  \"\r\n"
    "single='x'\r\n"
    "halfquote=\"open\r\n"
    "empty=\r\n"
    "eq=a=b=c\r\n"
    ";commented=1\r\n"
    "dup=first\r\n"
    "DUP=second\r\n"
    "long=abcdefghij\r\n"
    "[quillon]\r\n"
    "later=only in the second copy\r\n"
    "[Other]\r\n"
    "startupBook=other\r\n";

TEST_F(ProfileTest, LookupFollowsWindowsRules) {
  path_ = root_ + "/sample.ini";
  writeFile(path_, kSample);
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    int size;
    const char* want;
  } cases[] = {
      {"Quillon", "startupBook", "d", 128, "C:\\BOOKS\\DEMO.QLN"},
      {"QUILLON", "STARTUPBOOK", "d", 128, "C:\\BOOKS\\DEMO.QLN"},  // case of section and key
      {"Other", "startupbook", "d", 128, "other"},
      {"Quillon", "Spaced Key", "d", 128, "padded value"},         // blanks trimmed
      {"Quillon", "quoted", "d", 128, "  in quotes  "},            // quotes stripped
      {"Quillon", "single", "d", 128, "x"},
      {"Quillon", "halfquote", "d", 128, "\"open"},                // unmatched quote stays
      {"Quillon", "empty", "d", 128, ""},                          // present but empty
      {"Quillon", "eq", "d", 128, "a=b=c"},                        // the first '=' splits
      {"Quillon", "commented", "d", 128, "d"},                     // comment is no key
      {"Quillon", ";commented", "d", 128, "d"},
      {"Quillon", "dup", "d", 128, "first"},                       // first match wins
      {"Quillon", "later", "d", 128, "d"},                         // first section only
      {"Quillon", "top", "d", 128, "d"},                           // keys before a section
      {"Quillon", "missing", "the default", 128, "the default"},
      {"Nowhere", "startupBook", "the default", 128, "the default"},
      {"Quillon", "missing", nullptr, 128, ""},
      {"Quillon", "long", "d", 5, "abcd"},                         // cut at size - 1
      {"Quillon", "missing", "defaultlong", 4, "def"},             // the default is cut too
      {"Quillon", "long", "d", 1, ""},
  };
  // Each row checks the count as well as the text. The count leaves out the terminator:
  // "abcdefghij" read with size 5 gives "abcd" and 4, and an empty value gives 0.
  for (const auto& c : cases) {
    int ret = -1;
    std::string got = get(c.section, c.key, c.def, c.size, &ret);
    EXPECT_EQ(got, c.want) << c.section << "/" << c.key << " size " << c.size;
    EXPECT_EQ(ret, static_cast<int>(std::strlen(c.want))) << c.key;
  }
  // Calls the function directly because get() hands back only the counted characters and could not
  // show that the buffer was left untouched.
  char buf[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(GetPrivateProfileString("Quillon", "long", "", buf, 0, path_.c_str()), 0);
  EXPECT_EQ(buf[0], '#');  // size 0 writes nothing
}

TEST_F(ProfileTest, NullKeyListsKeysDoubleTerminated) {
  path_ = root_ + "/list.ini";
  writeFile(path_, "[Devices]\nPDF=writer,FILE:\n; note\nFax = fax,COM1:\n\n[Other]\nz=1\n");
  int ret;
  // Keys come back in file order with their stored spelling and trimmed blanks, and the note line
  // is skipped. The count is 8: "PDF" and "Fax" with one NUL each. The final extra NUL is written
  // but not counted.
  std::string all = get("devices", nullptr, "d", 64, &ret);
  // The explicit length is needed because a string built from a plain literal would end at the
  // first NUL, after "PDF".
  EXPECT_EQ(all, std::string("PDF\0Fax\0", 8));
  EXPECT_EQ(ret, 8);
  char buf[64];
  GetPrivateProfileString("Devices", nullptr, "", buf, sizeof buf, path_.c_str());
  EXPECT_EQ(buf[8], '\0');  // the extra terminator
  // Cut: size - 2 bytes of the list and two NULs.
  char small[7];
  std::memset(small, '#', sizeof small);
  // With size 7 there is room for 7 - 2 = 5 list bytes, "PDF", its NUL and "F", followed by the
  // two NULs. The second name is cut in the middle rather than dropped.
  EXPECT_EQ(GetPrivateProfileString("Devices", nullptr, "", small, sizeof small, path_.c_str()), 5);
  EXPECT_EQ(std::string(small, 7), std::string("PDF\0F\0\0", 7));
  // A missing section gives the default.
  EXPECT_EQ(get("Nowhere", nullptr, "none", 64), "none");
  // An empty section gives an empty list.
  writeFile(path_, "[Empty]\n[Next]\na=1\n");
  // A section that exists without keys is not a missing one: the default "none" is ignored and the
  // count is 0.
  EXPECT_EQ(get("Empty", nullptr, "none", 64, &ret), "");
  EXPECT_EQ(ret, 0);
}

TEST_F(ProfileTest, IntegersParseLeadingDigits) {
  path_ = root_ + "/int.ini";
  writeFile(path_,
            "[n]\nplain=42\nlead= 17abc\nword=abc\nempty=\nneg=-5\nbig=70000\nplus=+8\nquoted=\"12\"\n");
  // Results are 16-bit. -5 comes back as 65536 - 5 = 0xFFFB, 70000 as 4464, and a default of -1 as
  // 0xFFFF. Text without leading digits counts as 0, but an empty value gives the default.
  struct Case {
    const char* key;
    int def;
    UINT want;
  } cases[] = {
      {"plain", 9, 42},   {"lead", 9, 17},         {"word", 9, 0},      {"empty", 9, 9},
      {"neg", 9, 0xFFFB}, {"big", 9, 70000 % 65536}, {"plus", 9, 8},    {"quoted", 9, 12},
      {"missing", 3, 3},  {"missing", -1, 0xFFFF},
  };
  for (const auto& c : cases) EXPECT_EQ(GetPrivateProfileInt("N", c.key, c.def, path_.c_str()), c.want) << c.key;
}

TEST_F(ProfileTest, WritesChangeOnlyTheirLines) {
  path_ = root_ + "/w.ini";
  // Holds what a careless rewrite would lose: comments outside and inside a section, blanks around
  // an '=', an empty line between sections and CR LF ends.
  const std::string base = "; header comment\r\n[A]\r\nk1=v1\r\n; inside A\r\nk2 = v2\r\n\r\n[B]\r\nx=1\r\n";
  struct Case {
    const char* what;
    const char* section;
    const char* key;
    const char* value;
    // A replaced line keeps the stored key but loses the blanks around its '=', so "k2 = v2"
    // becomes "k2=new". A new key goes after the last key, before the empty line. A new section
    // gets an empty line in front. Deleting a section also takes its comments and the empty line
    // after it.
    std::string want;
  } cases[] = {
      {"replace keeps stored spelling", "a", "K2", "new",
       "; header comment\r\n[A]\r\nk1=v1\r\n; inside A\r\nk2=new\r\n\r\n[B]\r\nx=1\r\n"},
      {"add after the section's last key", "A", "k3", "v3",
       "; header comment\r\n[A]\r\nk1=v1\r\n; inside A\r\nk2 = v2\r\nk3=v3\r\n\r\n[B]\r\nx=1\r\n"},
      {"add a section at the end", "C", "c", "1", base + "\r\n[C]\r\nc=1\r\n"},
      {"delete a key", "A", "k1", nullptr,
       "; header comment\r\n[A]\r\n; inside A\r\nk2 = v2\r\n\r\n[B]\r\nx=1\r\n"},
      {"delete a section", "a", nullptr, nullptr, "; header comment\r\n[B]\r\nx=1\r\n"},
      {"delete a missing key", "A", "none", nullptr, base},
      {"delete a missing section", "Z", nullptr, nullptr, base},
  };
  for (const auto& c : cases) {
    writeFile(path_, base);
    // Deleting a key or section that is not there still returns TRUE, so the result does not tell
    // whether anything was removed.
    EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, path_.c_str())) << c.what;
    EXPECT_EQ(readFile(path_), c.want) << c.what;
  }
}

TEST_F(ProfileTest, RefusedWritesLeaveTheFileAlone) {
  path_ = root_ + "/r.ini";
  const std::string base = "[A]\nk=v\n";
  struct Case {
    const char* section;
    const char* key;
    // Most of these would read back as something else. Key "k=x" with value "v" would be stored as
    // "k=x=v" and found again as key k with value "x=v", because the first '=' splits. A line
    // break would start a new line, and in the last row a whole new section.
    const char* value;
  } cases[] = {
      {"A", "k", "two\nlines"}, {"A", "k", "cr\rhere"}, {"A", "k=x", "v"},  {"A", "[B]", "v"},
      {"A", ";c", "v"},         {"A", "", "v"},          {"B]", "k", "v"}, {"", "k", "v"},
      {"A\n[Drives]", "C", "/"},
  };
  for (const auto& c : cases) {
    writeFile(path_, base);
    EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, path_.c_str())) << c.key << "=" << c.value;
    EXPECT_EQ(readFile(path_), base);
  }
  // Deleting from a file that does not exist does not create it.
  std::string none = root_ + "/none.ini";
  // Nothing to delete counts as success here too, even without a file.
  EXPECT_TRUE(WritePrivateProfileString("A", "k", nullptr, none.c_str()));
  EXPECT_TRUE(WritePrivateProfileString("A", nullptr, nullptr, none.c_str()));
  EXPECT_FALSE(exists(none));
}

TEST_F(ProfileTest, LineEndsAndMissingFinalNewline) {
  path_ = root_ + "/e.ini";
  writeFile(path_, "[A]\nk=v");  // LF, no final newline
  ASSERT_TRUE(WritePrivateProfileString("A", "n", "1", path_.c_str()));
  // The old last line first gets its missing line end, in the style the file already uses. Without
  // that step the new key would run on as "k=vn=1".
  EXPECT_EQ(readFile(path_), "[A]\nk=v\nn=1\n");
  writeFile(path_, "[A]\r\nk=v");
  ASSERT_TRUE(WritePrivateProfileString("B", "n", "1", path_.c_str()));
  // The first CR LF completes "k=v", the second is the empty line before the new section.
  EXPECT_EQ(readFile(path_), "[A]\r\nk=v\r\n\r\n[B]\r\nn=1\r\n");
  // A last line ending in a lone CR keeps its text when it gets a line end.
  writeFile(path_, "[A]\nk=v\r");
  // The value is read first instead of being spelled out, so the test only demands that the write
  // does not change it, whatever a lone CR reads as.
  std::string before = get("A", "k", "", 16);
  ASSERT_TRUE(WritePrivateProfileString("A", "n", "1", path_.c_str()));
  EXPECT_EQ(get("A", "k", "", 16), before);
  EXPECT_EQ(get("A", "n", "", 16), "1");
  // A new file takes CR LF.
  std::string fresh = root_ + "/fresh.ini";
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", fresh.c_str()));
  // The first section of a new file has no empty line before it, unlike one added to existing
  // text.
  EXPECT_EQ(readFile(fresh), "[S]\r\nk=v\r\n");
}

TEST_F(ProfileTest, BadInputIsReadAndKeptOnWrite) {
  path_ = root_ + "/bad.ini";
  std::string garbage;
  // The multiplier is odd, so every 256 steps run through all 256 byte values once, eight times in
  // total. The bytes therefore include NULs, line ends, brackets and equals signs, and are the
  // same on each run.
  for (int i = 0; i < 2048; ++i) garbage.push_back(static_cast<char>((i * 73 + 11) & 0xFF));
  std::string overlong(70000, 'x');
  overlong.insert(10, "=");  // would be a key if it were not too long
  std::string withNul("nul=a\0b\n", 8);
  const std::string head = "\xEF\xBB\xBF[Good]\nkey=value\n";
  // Kept apart from head because the first write must insert its line exactly between the two, at
  // the end of [Good].
  const std::string rest = "[Junk]\n" + garbage + "\n[Bin]\n" + withNul + overlong + "\n[Tail]\nlast=1";
  writeFile(path_, head + rest);
  EXPECT_EQ(get("Good", "key", "d", 64), "value");  // a byte-order mark does not hide the section
  EXPECT_EQ(get("Bin", "nul", "d", 64), "a");       // text ends at the NUL
  // The ten characters before the inserted '=' would be the key. Getting the default shows that
  // the overlong line is not treated as one.
  EXPECT_EQ(get("Bin", std::string(overlong, 0, 10).c_str(), "d", 64), "d");
  EXPECT_EQ(get("Tail", "last", "d", 64), "1");
  ASSERT_TRUE(WritePrivateProfileString("Good", "added", "yes", path_.c_str()));
  EXPECT_EQ(readFile(path_), "\xEF\xBB\xBF[Good]\nkey=value\nadded=yes\n" + rest);
  ASSERT_TRUE(WritePrivateProfileString("Tail", "last", nullptr, path_.c_str()));
  std::string want = "\xEF\xBB\xBF[Good]\nkey=value\nadded=yes\n" + rest;
  // The deleted line is the last one and has no line end, so the file must now end right after
  // "[Tail]" and its newline.
  want.erase(want.size() - std::strlen("last=1"));
  EXPECT_EQ(readFile(path_), want);
}

TEST_F(ProfileTest, BareNamesLiveInTheConfigurationFolder) {
  EXPECT_TRUE(WriteProfileString("windows", "device", "PDF,writer,FILE:"));
  EXPECT_EQ(readFile(config() + "/WIN.INI"), "[windows]\r\ndevice=PDF,writer,FILE:\r\n");
  char buf[64];
  EXPECT_EQ(GetProfileString("Windows", "Device", "", buf, sizeof buf), 16);
  EXPECT_STREQ(buf, "PDF,writer,FILE:");
  // An existing file is found whatever the case of its name.
  writeFile(config() + "/control.ini", "[Look]\nDepth=3\n");
  EXPECT_EQ(GetPrivateProfileInt("look", "depth", 0, "CONTROL.INI"), 3u);
  EXPECT_TRUE(WritePrivateProfileString("Look", "Depth", "4", "Control.Ini"));
  EXPECT_EQ(readFile(config() + "/control.ini"), "[Look]\nDepth=4\n");
  EXPECT_FALSE(exists(config() + "/Control.Ini"));
  EXPECT_EQ(GetProfileInt("none", "none", 7), 7u);
  // A name with a directory goes through the path layer (C: is the home folder).
  EXPECT_TRUE(WritePrivateProfileString("S", "k", "v", "C:\\ORVA.INI"));
  EXPECT_EQ(readFile(home_ + "/ORVA.INI"), "[S]\r\nk=v\r\n");
}

TEST_F(ProfileTest, OutsideChangesAreSeenDespiteTheCache) {
  path_ = root_ + "/c.ini";
  writeFile(path_, "[A]\nk=1\n");
  EXPECT_EQ(get("A", "k", "", 8), "1");
  writeFile(path_, "[A]\nk=2\n");  // same size
  // Sets a fixed time far in the past. The new text has the same size and may be written within
  // the same clock tick, so without this step neither size nor time need differ from what was
  // cached.
  struct utimbuf t{1000000000, 1000000000};
  ASSERT_EQ(::utime(path_.c_str(), &t), 0);
  EXPECT_EQ(get("A", "k", "", 8), "2");
  ASSERT_EQ(std::remove(path_.c_str()), 0);
  EXPECT_EQ(get("A", "k", "gone", 8), "gone");
}

TEST_F(ProfileTest, WritingKeepsModeAndLinks) {
  path_ = root_ + "/m.ini";
  writeFile(path_, "[A]\nk=1\n");
  ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
  std::string link = root_ + "/link.ini";
  ASSERT_EQ(::symlink(path_.c_str(), link.c_str()), 0);
  // Written through the link on purpose: putting a finished file in place under the name as given
  // would replace the link itself and leave its target with the old value.
  ASSERT_TRUE(WritePrivateProfileString("A", "k", "2", link.c_str()));
  struct stat st{};
  // lstat looks at the link itself, while the stat below follows paths to the file and its mode.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(readFile(path_), "[A]\nk=2\n");
  // No temporary file is left beside it.
  int entries = 0;
  // Each entry adds at most 1, even a link to a file, which passes both tests. Folders are not
  // counted, so the 2 stands for the file and its link.
  for (auto& e : std::filesystem::directory_iterator(root_)) entries += e.is_regular_file() || e.is_symlink();
  EXPECT_EQ(entries, 2);
}

TEST(ProfileDocument, ParseSerializeRoundTrip) {
  // Covers what a line-based parser tends to normalise: no text at all, a missing final newline,
  // mixed line ends and NUL bytes. The last string needs its explicit length to hold the NULs.
  const std::string inputs[] = {"", "\n", "\r\n\r\n", "no newline", "[a]\r\nk=v\nmixed\r\n", std::string("\0\0\n", 3)};
  for (const auto& in : inputs) EXPECT_EQ(ql::platform::profile::Document::parse(in).serialize(), in);
}

}  // namespace
