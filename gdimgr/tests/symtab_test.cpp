// Symbol tables: the character table, the name hash, building tables in a
// global block and looking names up in them, and the stored vocabulary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "ql30utl/sym.h"

namespace {

// A built table, freed at the end of the test.
struct Table {
  HGLOBAL h = SYMCREATETABLE();
  ~Table() {
    if (h) GlobalFree(h);
  }
  WORD add(const std::string& name, WORD data, WORD len = 0) {
    return SYMAPPENDTABLE(h, len, name.c_str(), data);
  }
  std::vector<BYTE> bytes(size_t n) {
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
    std::vector<BYTE> v(p, p + n);
    GlobalUnlock(h);
    return v;
  }
  WORD oEnd() {
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
    WORD e = ql::load16(p + 2 + 6 * ql::load16(p));
    GlobalUnlock(h);
    return e;
  }
  // Lookups need a pointer; the block stays locked while one is held.
  const BYTE* lock() { return static_cast<const BYTE*>(GlobalLock(h)); }
  void unlock() { GlobalUnlock(h); }
};

TEST(CharInfo, ClassesAndFolds) {
  const CHARINFO* ci = GETCHARINFO();
  int letters = 0;
  for (int c = 0; c < 256; ++c) letters += ci[c].bFlags & CI_LETTER;
  EXPECT_EQ(letters, 26 + 26 + 5 + 23 + 31 + 8);
  for (int c : {0xD7, 0xF7, int{'_'}, 0x8E, 0x9E, int{'@'}, 0x83})
    EXPECT_EQ(ci[c].bFlags & CI_LETTER, 0) << c;
  struct { int c; BYTE flags; } digits[] = {
      {'0', 0x1E}, {'1', 0x1E}, {'2', 0x0E}, {'7', 0x0E}, {'8', 0x06}, {'9', 0x06},
      {'A', 0x05}, {'f', 0x05}, {'G', 0x01}, {'z', 0x01}, {' ', 0x00}, {0xE9, 0x01}};
  for (auto d : digits) EXPECT_EQ(ci[d.c].bFlags, d.flags) << d.c;
  struct { int c, fold; } folds[] = {
      {'A', 'a'}, {'Z', 'z'}, {'a', 'a'}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x9F, 0xFF}, {0xC0, 0xE0},
      {0xD6, 0xF6}, {0xD7, 0xD7}, {0xD8, 0xF8}, {0xDE, 0xFE}, {0xDF, 0xDF}, {0x8E, 0x8E}, {0xFF, 0xFF}};
  for (auto f : folds) EXPECT_EQ(ci[f.c].bFold, f.fold) << f.c;
}

TEST(SymHash, KnownValues) {
  struct { const char* name; WORD n; WORD hash; } cases[] = {
      {"object", 0, 0x043B}, {"Object", 0, 0x043B}, {"OBJECT", 0, 0x043B}, {"object", 3, 0x8189},
      {"obj", 10, 0x8189},   {"Find", 0, 0xAA09},   {"Search", 0, 0x0390}, {"Page", 0, 0xA70B},
      {"page", 0, 0xA70B},   {"Idle", 0, 0xA78A},   {"ButtonClick", 0, 0xF56E}, {"keyF1", 0, 0xBFC8},
      {"keyF12", 0, 0xC98C}, {"RecordField", 0, 0xDB09}, {"unbound", 0, 0x462F}, {"on", 0, 0x5F65},
      {"No", 0, 0x5F65},     {"Caf\xE9", 0, 0x75BF}, {"CAF\xC9", 0, 0x75BF}, {"\xE9", 0, 529},
      {"", 0, 0},            {"", 5, 0}};
  for (auto c : cases) EXPECT_EQ(SYMHASH(c.n, c.name), c.hash) << c.name << " n=" << c.n;
  // A counted hash stops early at a zero byte.
  EXPECT_EQ(SYMHASH(6, "ob\0ject"), SYMHASH(0, "ob"));
}

// The hash stops at the count or the zero byte wherever either falls, and
// agrees with the sum of the squared folds of the character table.
TEST(SymHash, EveryCountAndEveryStop) {
  const CHARINFO* ci = GETCHARINFO();
  auto reference = [ci](const std::string& s) {
    unsigned sum = 0;
    for (char c : s) {
      int v = static_cast<int8_t>(ci[static_cast<BYTE>(c)].bFold);
      sum += static_cast<unsigned>(v * v);
    }
    return static_cast<WORD>(sum);
  };
  const std::string name = "AbcDeF\x8A\xC9\x9F~z";
  for (size_t stop = 0; stop <= name.size(); ++stop) {
    std::string s = name.substr(0, stop);
    for (WORD count = 0; count <= name.size() + 2; ++count) {
      size_t taken = count == 0 ? stop : std::min<size_t>(count, stop);
      EXPECT_EQ(SYMHASH(count, s.c_str()), reference(s.substr(0, taken))) << stop << " " << count;
    }
  }
}

TEST(SymHash, LongNameRunsToTerminator) {
  std::string s(70000, 'a');  // more than 65,536 characters with a count of 0
  WORD expected = static_cast<WORD>((70000u * 97u * 97u) & 0xFFFF);
  WORD first65536 = static_cast<WORD>((65536u * 97u * 97u) & 0xFFFF);
  EXPECT_EQ(SYMHASH(0, s.c_str()), first65536);  // the count wraps to 0 after 65,536
  EXPECT_NE(first65536, expected);
}

TEST(SymCompare, Forms) {
  struct { const char* a; WORD la; const char* b; WORD lb; BOOL eq; } cases[] = {
      {"abc", 0, "ABC", 0, 1},     {"abc", 0, "abcd", 0, 0},  {"abcd", 0, "abc", 0, 0},
      {"abc", 3, "ABC", 3, 1},     {"abc", 3, "abcd", 4, 0},  {"abcd", 3, "ABCx", 3, 1},
      {"abc", 3, "ABC", 0, 1},     {"abc", 0, "ABCx", 3, 1},  {"abc", 3, "abcd", 0, 0},
      {"abc", 2, "AB", 0, 1},      {"ab\0", 3, "ab", 0, 0},   {"a\0b", 3, "A\0B", 3, 1},
      {"\xC9t\xE9", 0, "\xE9T\xC9", 0, 1}, {"\x8E", 0, "\x9E", 0, 0}, {"a@", 0, "A`", 0, 0},
      {"", 0, "", 0, 1}};
  for (auto c : cases)
    EXPECT_EQ(SYMCOMPARE(c.a, c.la, c.b, c.lb), c.eq) << c.a << "/" << c.la << " vs " << c.b << "/" << c.lb;
}

TEST(SymBuild, ByteImages) {
  Table t;
  ASSERT_NE(t.h, 0);
  EXPECT_EQ(t.bytes(4), (std::vector<BYTE>{0, 0, 4, 0}));
  ASSERT_EQ(t.add("ab", 7), SYM_ADDED);
  EXPECT_EQ(t.bytes(13), (std::vector<BYTE>{1, 0, 0x45, 0x4A, 0x0A, 0, 7, 0, 0x0D, 0, 'a', 'b', 0}));
  // The grown entry area would cover "ab": it moves to the end of the pool.
  ASSERT_EQ(t.add("c", 9), SYM_ADDED);
  EXPECT_EQ(t.bytes(21), (std::vector<BYTE>{2, 0, 0x45, 0x4A, 0x10, 0, 7, 0, 0x49, 0x26, 0x13, 0, 9, 0,
                                            0x15, 0, 'a', 'b', 0, 'c', 0}));
  EXPECT_EQ(SYMFINISHTABLE(t.h), 21);
  EXPECT_EQ(t.bytes(21), (std::vector<BYTE>{2, 0, 0x49, 0x26, 0x13, 0, 9, 0, 0x45, 0x4A, 0x10, 0, 7, 0,
                                            0x15, 0, 'a', 'b', 0, 'c', 0}));
}

TEST(SymBuild, AppendResults) {
  Table t;
  EXPECT_EQ(t.add("page", 1), SYM_ADDED);
  EXPECT_EQ(t.add("Page", 2), SYM_DUPLICATE);
  EXPECT_EQ(t.add("PAGE", 2, 4), SYM_DUPLICATE);
  EXPECT_EQ(t.add("", 3), SYM_EMPTYNAME);
  EXPECT_EQ(t.add("pages", 4, 4), SYM_DUPLICATE);  // counted: only "page"
  EXPECT_EQ(t.add("abcdef", 5, 2), SYM_ADDED);     // counted: adds "ab"
  SYMFINISHTABLE(t.h);
  const BYTE* p = t.lock();
  SHORT i = SYMLOOKUPINDEX(p, SYMHASH(0, "ab"), 0, "ab");
  ASSERT_GE(i, 0);
  EXPECT_STREQ(SYMGETNAME(p, static_cast<WORD>(i)), "ab");
  EXPECT_EQ(ql::utl::sym::count(p), 2);
  t.unlock();
  EXPECT_EQ(SYMAPPENDTABLE(0, 0, "x", 0), SYM_LOCKFAILED);
}

TEST(SymBuild, SizeLimit) {
  {
    Table t;  // pool start 10 + 32,759 characters passes 32,768
    EXPECT_EQ(t.add(std::string(32759, 'x'), 1), SYM_NOROOM);
    EXPECT_EQ(t.bytes(4), (std::vector<BYTE>{0, 0, 4, 0}));  // unchanged
    EXPECT_EQ(t.add(std::string(32758, 'x'), 1), SYM_ADDED);
    EXPECT_EQ(t.oEnd(), 32769);
    EXPECT_EQ(t.add("y", 2), SYM_NOROOM);
  }
  Table t;  // fill with short names until the table refuses
  int added = 0;
  WORD r;
  while ((r = t.add("name" + std::to_string(added), static_cast<WORD>(added))) == SYM_ADDED) ++added;
  EXPECT_EQ(r, SYM_NOROOM);
  EXPECT_LE(t.oEnd(), 32769);
  EXPECT_GT(t.oEnd(), 32769 - 20);
  SYMFINISHTABLE(t.h);
  const BYTE* p = t.lock();
  ASSERT_EQ(ql::utl::sym::count(p), added);
  for (int i = 0; i < added; ++i) {
    std::string nm = "NAME" + std::to_string(i);
    EXPECT_EQ(LOWORD(SYMLOOKUPDATA(p, SYMHASH(0, nm.c_str()), 0, nm.c_str())), i) << nm;
  }
  t.unlock();
}

TEST(SymBuild, RemoveCompactsThePool) {
  Table t;
  ASSERT_EQ(t.add("alpha", 1), SYM_ADDED);
  ASSERT_EQ(t.add("be", 2), SYM_ADDED);
  ASSERT_EQ(t.add("gamma", 3), SYM_ADDED);
  EXPECT_FALSE(SYMREMOVETABLE(t.h, 0, "delta"));
  EXPECT_TRUE(SYMREMOVETABLE(t.h, 0, "BE"));
  // Two entries; the names, last entry first, from the pool start at 16.
  std::vector<BYTE> img = t.bytes(4 + 12 + 12);
  EXPECT_EQ(ql::load16(&img[0]), 2);
  EXPECT_EQ(ql::load16(&img[2 + 2]), 16 + 6);  // alpha after gamma
  EXPECT_EQ(ql::load16(&img[8 + 2]), 16);
  EXPECT_EQ(ql::load16(&img[14]), 28);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&img[16]), 12), std::string("gamma\0alpha\0", 12));
  EXPECT_EQ(SYMFINISHTABLE(t.h), 4 + 6 * 2 + 6 + 6);
  EXPECT_TRUE(SYMREMOVETABLE(t.h, 5, "ALPHAx"));
  EXPECT_TRUE(SYMREMOVETABLE(t.h, 0, "gamma"));
  EXPECT_EQ(t.bytes(4), (std::vector<BYTE>{0, 0, 4, 0}));
  EXPECT_EQ(t.add("again", 9), SYM_ADDED);  // the table is usable again
  EXPECT_EQ(t.oEnd(), 10 + 6);
}

// Tables of many sizes, with runs of names that share a hash (anagrams).
TEST(SymLookup, EveryEntryOfTablesOfEverySize) {
  for (int size : {0, 1, 2, 3, 4, 5, 7, 8, 9, 16, 31, 33, 64, 100, 257}) {
    Table t;
    std::vector<std::string> names;
    for (int i = 0; i < size; ++i) {
      std::string base = "n" + std::to_string(i / 3);
      std::string nm = i % 3 == 0 ? base + "ab" : i % 3 == 1 ? base + "ba" : "ab" + base;
      if (i % 3 == 2) std::swap(nm[0], nm[1]);
      names.push_back(nm);
      ASSERT_EQ(t.add(nm, static_cast<WORD>(1000 + i)), SYM_ADDED) << nm;
    }
    SYMFINISHTABLE(t.h);
    const BYTE* p = t.lock();
    for (int i = 1; i < size; ++i) EXPECT_LE(ql::load16(p + 2 + 6 * (i - 1)), ql::load16(p + 2 + 6 * i));
    for (int i = 0; i < size; ++i) {
      const char* nm = names[i].c_str();
      SHORT k = SYMLOOKUPINDEX(p, SYMHASH(0, nm), 0, nm);
      ASSERT_GE(k, 0) << nm << " in " << size;
      EXPECT_STREQ(SYMGETNAME(p, static_cast<WORD>(k)), nm);
      EXPECT_EQ(SYMLOOKUPDATA(p, SYMHASH(0, nm), 0, nm), MAKELONG(1000 + i, ql::utl::sym::kFoundMark));
      // Counted form of the same name, and an absent name of the same hash.
      EXPECT_EQ(SYMLOOKUPINDEX(p, SYMHASH(0, nm), static_cast<WORD>(std::strlen(nm)), nm), k);
      std::string other(names[i].rbegin(), names[i].rend());
      bool present = false;
      for (auto& n : names) present |= SYMCOMPARE(n.c_str(), 0, other.c_str(), 0) != 0;
      if (!present) {
        EXPECT_EQ(SYMLOOKUPINDEX(p, SYMHASH(0, other.c_str()), 0, other.c_str()), -1) << other;
      }
    }
    for (WORD h : {WORD{0}, WORD{1}, WORD{0x7FFF}, WORD{0xFFFF}})
      EXPECT_EQ(SYMLOOKUPINDEX(p, h, 0, "zz"), -1);
    t.unlock();
  }
}

// Hashes held by one entry each (runs of one letter hash to multiples of
// its square), among hashes held by several: every name is found, and a hash
// between or beyond the held ones finds nothing.
TEST(SymLookup, SingleAndSharedHashesMixed) {
  for (int size : {1, 2, 5, 17, 64, 200}) {
    Table t;
    std::vector<std::string> names;
    for (int i = 0; i < size; ++i) {
      std::string digits = std::to_string(i);
      std::string nm = i % 4 == 3 ? std::string(1, 'x').append(digits).append(1, 'y')
                                  : std::string(static_cast<size_t>(i + 1), 'q');
      names.push_back(nm);
      ASSERT_EQ(t.add(nm, static_cast<WORD>(i)), SYM_ADDED) << nm;
      if (i % 4 == 3) {
        std::string anagram = std::string(1, 'y').append(digits).append(1, 'x');
        names.push_back(anagram);
        ASSERT_EQ(t.add(anagram, static_cast<WORD>(500 + i)), SYM_ADDED) << anagram;
      }
    }
    SYMFINISHTABLE(t.h);
    const BYTE* p = t.lock();
    for (const std::string& nm : names) {
      SHORT k = SYMLOOKUPINDEX(p, SYMHASH(0, nm.c_str()), 0, nm.c_str());
      ASSERT_GE(k, 0) << nm << " in " << size;
      EXPECT_STREQ(SYMGETNAME(p, static_cast<WORD>(k)), nm.c_str());
    }
    for (int i = 0; i <= size + 1; ++i) {
      std::string miss(static_cast<size_t>(i + 1), 'r');
      EXPECT_EQ(SYMLOOKUPINDEX(p, SYMHASH(0, miss.c_str()), 0, miss.c_str()), -1) << miss;
      // The hash of a held name with another name: same place, no match.
      std::string q(static_cast<size_t>(i + 1), 'q');
      if (i < size) {
        EXPECT_EQ(SYMLOOKUPINDEX(p, SYMHASH(0, q.c_str()), 0, "zz"), -1);
      }
    }
    t.unlock();
  }
}

// Hashes crowded into a narrow band, far from where an even spread would
// put them, with a few spread ones around: each name is still found, and
// names of held hashes that are not in the table are not.
TEST(SymLookup, CrowdedHashes) {
  for (int crowd : {20, 40, 150}) {
    Table t;
    std::vector<std::string> names;
    // "a" and m bytes of 1 hash to 97 * 97 + m: one band of consecutive hashes.
    auto band = [](int m, const char* tail) {
      std::string s(1, 'a');
      s.append(static_cast<size_t>(m), '\x01').append(tail);
      return s;
    };
    for (int m = 0; m < crowd; ++m) names.push_back(band(m, ""));
    // Runs of '~' (126 * 126 each) spread over the rest of the range.
    for (int k = 1; k <= 12; ++k) names.push_back(std::string(static_cast<size_t>(k), '~'));
    for (size_t i = 0; i < names.size(); ++i)
      ASSERT_EQ(t.add(names[i], static_cast<WORD>(i)), SYM_ADDED) << i;
    SYMFINISHTABLE(t.h);
    const BYTE* p = t.lock();
    for (size_t i = 0; i < names.size(); ++i) {
      const char* nm = names[i].c_str();
      EXPECT_EQ(SYMLOOKUPDATA(p, SYMHASH(0, nm), 0, nm), MAKELONG(i, ql::utl::sym::kFoundMark)) << i;
    }
    for (int m = 0; m < crowd + 8; ++m) {
      // The same hash as "a" with m + 4 ones, or a hash above the band.
      std::string other = band(m, "\x02");
      EXPECT_EQ(SYMLOOKUPINDEX(p, SYMHASH(0, other.c_str()), 0, other.c_str()), -1) << m;
    }
    t.unlock();
  }
}

TEST(SymLookup, ByIndexDataAndPrefix) {
  Table t;
  ASSERT_EQ(t.add("key", 0), SYM_ADDED);
  ASSERT_EQ(t.add("keyF1", 5), SYM_ADDED);
  ASSERT_EQ(t.add("keyF12", 5), SYM_ADDED);
  ASSERT_EQ(t.add("a@", 6), SYM_ADDED);
  BYTE* p = static_cast<BYTE*>(GlobalLock(t.h));
  struct { const char* text; const char* want; } prefixes[] = {
      {"keyF12", "keyF12"}, {"KEYF1", "keyF1"}, {"keyf123", "keyF12"}, {"KEYX", "key"},
      {"ke", nullptr},      {"a`", nullptr},    {"A@b", "a@"},         {"", nullptr}};
  for (auto c : prefixes) {
    SHORT i = SYMLOOKUPPREFIX(p, c.text);
    if (!c.want) {
      EXPECT_EQ(i, -1) << c.text;
    } else {
      ASSERT_GE(i, 0) << c.text;
      EXPECT_STREQ(SYMGETNAME(p, static_cast<WORD>(i)), c.want) << c.text;
    }
  }
  EXPECT_EQ(SYMGETNAME(p, 4), nullptr);
  EXPECT_EQ(SYMGETDATA(p, 4), 0u);
  EXPECT_FALSE(SYMSETDATA(p, 4, 1));
  EXPECT_NE(SYMGETDATA(p, 0), 0u);  // data 0 still reads as found
  EXPECT_EQ(LOWORD(SYMGETDATA(p, 0)), 0);
  WORD idx = 99;
  EXPECT_TRUE(SYMGETINDEX(p, 5, &idx));
  EXPECT_EQ(idx, 2);  // the highest index of equal data
  EXPECT_FALSE(SYMGETINDEX(p, 77, &idx));
  EXPECT_TRUE(SYMSETDATA(p, 1, 77));
  EXPECT_TRUE(SYMGETINDEX(p, 77, &idx));
  EXPECT_EQ(idx, 1);

  // The walk runs from the last entry to the first and stops at a nonzero answer.
  static std::vector<WORD> seen;
  seen.clear();
  auto stopAtKey = [](const void*, DWORD user, WORD, LPCSTR name, DWORD) -> DWORD {
    return std::strcmp(name, "keyF1") == 0 ? user : 0;
  };
  EXPECT_EQ(SYMENUM(p, stopAtKey, 0x12345678), 0x12345678u);
  auto record = [](const void*, DWORD, WORD index, LPCSTR, DWORD) -> DWORD {
    seen.push_back(index);
    return 0;
  };
  EXPECT_EQ(SYMENUM(p, record, 1), 0u);
  EXPECT_EQ(seen, (std::vector<WORD>{3, 2, 1, 0}));
  GlobalUnlock(t.h);
}

TEST(SymLookup, AliasTableNamesTheCanonicalName) {
  Table kinds, aliases;
  ASSERT_EQ(kinds.add("Find", 87), SYM_ADDED);
  ASSERT_EQ(kinds.add("Idle", 1), SYM_ADDED);
  SYMFINISHTABLE(kinds.h);
  ASSERT_EQ(aliases.add("find", 0), SYM_ADDED);  // the canonical name's text
  ASSERT_EQ(aliases.add("Locate", 0), SYM_ADDED);
  BYTE* a = static_cast<BYTE*>(GlobalLock(aliases.h));
  WORD canonical = static_cast<WORD>(SYMGETNAME(a, 0) - reinterpret_cast<const char*>(a));
  ASSERT_TRUE(SYMSETDATA(a, 1, canonical));
  GlobalUnlock(aliases.h);
  SYMFINISHTABLE(aliases.h);
  const BYTE* k = kinds.lock();
  a = static_cast<BYTE*>(GlobalLock(aliases.h));
  EXPECT_EQ(ql::utl::sym::lookupNumberIn(k, a, "LOCATE"), 87);
  EXPECT_EQ(ql::utl::sym::lookupNumberIn(k, nullptr, "Locate"), -1);
  EXPECT_EQ(ql::utl::sym::lookupNumberIn(k, a, "idle"), 1);
  EXPECT_EQ(ql::utl::sym::lookupNumberIn(k, a, "Seek"), -1);
  GlobalUnlock(aliases.h);
  kinds.unlock();
}

// ---- The vocabulary ---------------------------------------------------------

TEST(Vocabulary, Numbers) {
  struct { WORD kind; const char* name; SHORT number; } cases[] = {
      {3, "recordfield", 22}, {0, "Search", 87}, {0, "Find", 87}, {2, "unbound", 0}, {8, "tools", -1},
      {1, "NO", 113},         {1, "ON", 3},      {0, "idle", 1},  {0, "StateChanged", 261},
      {2, "Calculated value may be bad.", 62},   {2, "No search to repeat", 8112}, {4, "KEYF12", 123},
      {5, "Palette", 14},     {6, "logical", 128}, {7, "Magnify", 0}, {8, "previewfile", 15},
      {0, "", -1},            {1, "on ", -1}};
  for (auto c : cases) EXPECT_EQ(SYMLOOKUPNUMBER(c.kind, c.name), c.number) << c.kind << " " << c.name;
}

TEST(Vocabulary, NamesPickTheLaterSynonym) {
  struct { WORD kind, number; const char* name; } cases[] = {
      {0, 87, "Find"},  {0, 90, "UsingHelp"}, {0, 189, "Left"}, {0, 190, "Right"}, {0, 191, "Top"},
      {0, 192, "AlignBottom"}, {0, 193, "AlignHorizontal"}, {0, 194, "VerticalCenters"}, {1, 90, "char"},
      {2, 0, "unbound"}, {3, 60, "Window"}, {8, 1, "file"}};
  for (auto c : cases) {
    char buf[40] = "sentinel";
    ASSERT_TRUE(SYMLOOKUPNAME(c.kind, c.number, buf)) << c.kind << " " << c.number;
    EXPECT_STREQ(buf, c.name);
  }
  char buf[40] = "sentinel";
  EXPECT_FALSE(SYMLOOKUPNAME(0, 41, buf));
  EXPECT_STREQ(buf, "sentinel");
  EXPECT_TRUE(ql::utl::sym::lookupName(0, 193, buf, 16));   // "AlignHorizontal" and its zero
  EXPECT_FALSE(ql::utl::sym::lookupName(0, 193, buf, 15));  // one byte short
  EXPECT_FALSE(ql::utl::sym::lookupName(9, 1, buf, sizeof buf));
}

TEST(Vocabulary, StoredTablesMatchTheList) {
  const int expected[ql::utl::sym::kKinds] = {240, 176, 42, 25, 120, 5, 20, 27, 14};
  for (int k = 0; k < ql::utl::sym::kKinds; ++k) {
    ql::utl::sym::VocabularyLock v(k);
    ASSERT_NE(v.table(), nullptr) << k;
    WORD n = ql::utl::sym::count(v.table());
    EXPECT_EQ(n, expected[k]) << k;
    for (WORD i = 1; i < n; ++i)
      EXPECT_LE(ql::load16(v.table() + 2 + 6 * (i - 1)), ql::load16(v.table() + 2 + 6 * i)) << k;
  }
  // Every listed name finds its own number through the stored tables.
  std::filesystem::path list = std::filesystem::path(QL_TEST_SOURCE_DIR) / "resources/vocab.txt";
  std::ifstream in(list);
  ASSERT_TRUE(in);
  std::regex kindLine(R"(^KIND (\d) .*)"), symLine(R"re(^"([^"]+)" (\d+)$)re");
  std::string line;
  int kind = -1, names = 0;
  while (std::getline(in, line)) {
    std::smatch m;
    if (std::regex_match(line, m, kindLine)) kind = std::stoi(m[1]);
    else if (std::regex_match(line, m, symLine)) {
      ++names;
      EXPECT_EQ(SYMLOOKUPNUMBER(static_cast<WORD>(kind), m[1].str().c_str()), std::stoi(m[2])) << m[1];
    }
  }
  EXPECT_EQ(names, 240 + 176 + 42 + 25 + 120 + 5 + 20 + 27 + 14);
}

TEST(Vocabulary, PrefixOfKeyNames) {
  ql::utl::sym::VocabularyLock keys(4);
  ASSERT_NE(keys.table(), nullptr);
  SHORT i = SYMLOOKUPPREFIX(keys.table(), "keyF12");
  ASSERT_GE(i, 0);
  EXPECT_STREQ(SYMGETNAME(keys.table(), static_cast<WORD>(i)), "keyF12");
  i = SYMLOOKUPPREFIX(keys.table(), "KEYF1");
  ASSERT_GE(i, 0);
  EXPECT_STREQ(SYMGETNAME(keys.table(), static_cast<WORD>(i)), "keyF1");
  EXPECT_EQ(SYMLOOKUPPREFIX(keys.table(), "ke"), -1);
}

TEST(VocabularyDeathTest, KindOutOfRangeStops) {
  char buf[40];
  EXPECT_DEATH(SYMLOOKUPNAME(9, 1, buf), "Expression 0, File gdimgr/symbol, Line 485");
  EXPECT_DEATH(SYMLOOKUPNUMBER(9, "Idle"), "Expression 0, File gdimgr/symbol, Line 568");
}

}  // namespace
