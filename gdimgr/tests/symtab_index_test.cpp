// The side index of stored symbol tables: a lookup through it answers what
// the search over the same bytes answers, for every hash, for names held
// once and names sharing a hash, in tables built here and in the stored
// vocabulary; a table whose entries do not ascend by hash gets no index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "gdimgr/symtab_index.h"
#include "platform/kernel.h"
#include "ql30utl/sym.h"

namespace {

using ql::utl::sym::detail::addIndex;
using ql::utl::sym::detail::dropIndex;
using ql::utl::sym::detail::HashIndex;
using ql::utl::sym::detail::indexOf;

// A copy of a table's bytes (entries and names, in either layout): another
// address, so never indexed.
std::vector<BYTE> copyOf(const BYTE* t) {
  size_t size = 2 + 6 * size_t{ql::load16(t)};
  for (WORD i = 0; i < ql::load16(t); ++i) {
    const size_t at = ql::load16(t + 2 + 6 * i + 2);
    size = std::max(size, at + std::strlen(reinterpret_cast<const char*>(t + at)) + 1);
  }
  return std::vector<BYTE>(t, t + size);
}

// Looks `names` up, and every hash with a name no table holds, in `indexed`
// and in a copy of it: the answers agree.
void expectSameAnswers(const BYTE* indexed, const std::vector<std::string>& names) {
  std::vector<BYTE> plain = copyOf(indexed);
  ASSERT_EQ(indexOf(plain.data()), nullptr);
  for (const std::string& nm : names) {
    const WORD h = SYMHASH(0, nm.c_str());
    EXPECT_EQ(SYMLOOKUPINDEX(indexed, h, 0, nm.c_str()), SYMLOOKUPINDEX(plain.data(), h, 0, nm.c_str())) << nm;
    EXPECT_EQ(SYMLOOKUPDATA(indexed, h, 0, nm.c_str()), SYMLOOKUPDATA(plain.data(), h, 0, nm.c_str())) << nm;
    const WORD len = static_cast<WORD>(nm.size());
    EXPECT_EQ(SYMLOOKUPINDEX(indexed, h, len, nm.c_str()), SYMLOOKUPINDEX(plain.data(), h, len, nm.c_str()));
  }
  for (unsigned h = 0; h <= 0xFFFF; ++h) {
    EXPECT_EQ(SYMLOOKUPINDEX(indexed, static_cast<WORD>(h), 0, "\x7f\x7f"), -1) << h;
  }
}

// A built table held locked and indexed for the life of the object.
struct IndexedTable {
  HGLOBAL h = SYMCREATETABLE();
  const BYTE* p = nullptr;
  explicit IndexedTable(const std::vector<std::string>& names) {
    for (size_t i = 0; i < names.size(); ++i)
      EXPECT_EQ(SYMAPPENDTABLE(h, 0, names[i].c_str(), static_cast<WORD>(i)), SYM_ADDED) << names[i];
    SYMFINISHTABLE(h);
    p = static_cast<const BYTE*>(GlobalLock(h));
  }
  ~IndexedTable() {
    dropIndex(p);
    GlobalUnlock(h);
    GlobalFree(h);
  }
};

TEST(SymIndex, AgreesWithTheSearchOnBuiltTables) {
  // Anagrams share a hash ("abc", "bca", "cab"), so equal hashes take the
  // probing walk; other names are held once; sizes from one entry up.
  for (int size : {1, 2, 7, 40, 300}) {
    std::vector<std::string> names;
    for (int i = 0; i < size; ++i) {
      std::string d = std::to_string(i);
      names.push_back("n" + d);
      if (i % 5 == 0) {
        names.push_back(d + "n");
        names.push_back("N" + d + "x");
        names.push_back("x" + d + "n");
      }
    }
    IndexedTable t(names);
    ASSERT_TRUE(addIndex(t.p));
    ASSERT_NE(indexOf(t.p), nullptr);
    EXPECT_FALSE(addIndex(t.p)) << "a table is indexed once";
    std::vector<std::string> asked = names;
    for (const std::string& nm : names) {
      asked.push_back(nm + "q");                          // most often a hash nobody holds
      asked.push_back(std::string(nm.rbegin(), nm.rend()));  // a held hash, another name
      std::string upper = nm;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      asked.push_back(upper);                             // found through the fold
    }
    expectSameAnswers(t.p, asked);
    for (size_t i = 0; i < names.size(); ++i) {
      const char* nm = names[i].c_str();
      EXPECT_EQ(SYMLOOKUPDATA(t.p, SYMHASH(0, nm), 0, nm), MAKELONG(i, ql::utl::sym::kFoundMark)) << nm;
    }
    dropIndex(t.p);
    EXPECT_EQ(indexOf(t.p), nullptr);
  }
}

TEST(SymIndex, EveryHashOfACrowdedBandIsSettled) {
  // "a" and m bytes of 1: one band of consecutive hashes, all held.
  std::vector<std::string> names;
  for (int m = 0; m < 200; ++m) names.push_back(std::string(1, 'a').append(static_cast<size_t>(m), '\x01'));
  IndexedTable t(names);
  ASSERT_TRUE(addIndex(t.p));
  std::vector<std::string> asked = names;
  for (int m = 0; m < 210; ++m) asked.push_back(std::string(1, 'b').append(static_cast<size_t>(m), '\x01'));
  expectSameAnswers(t.p, asked);
}

TEST(SymIndex, UnsortedTableGetsNone) {
  // Appended but not finished: the entries stay in the order added.
  HGLOBAL h = SYMCREATETABLE();
  for (const char* nm : {"zzzz", "a", "mmm"}) ASSERT_EQ(SYMAPPENDTABLE(h, 0, nm, 1), SYM_ADDED);
  const auto* p = static_cast<const BYTE*>(GlobalLock(h));
  ASSERT_GT(SYMHASH(0, "zzzz"), SYMHASH(0, "a"));
  EXPECT_TRUE(HashIndex(p).empty());
  EXPECT_FALSE(addIndex(p));
  EXPECT_EQ(indexOf(p), nullptr);
  GlobalUnlock(h);
  GlobalFree(h);
  EXPECT_FALSE(addIndex(nullptr));
}

TEST(SymIndex, VocabularyTablesAreIndexedAndAgree) {
  for (int kind = 0; kind < ql::utl::sym::kKinds; ++kind) {
    ql::utl::sym::VocabularyLock lock(kind);
    ASSERT_NE(lock.table(), nullptr) << kind;
    EXPECT_NE(indexOf(lock.table()), nullptr) << kind;
    std::vector<std::string> asked;
    for (WORD i = 0; i < ql::utl::sym::count(lock.table()); ++i) {
      std::string nm = SYMGETNAME(lock.table(), i);
      asked.push_back(nm);
      asked.push_back(std::string(nm.rbegin(), nm.rend()));
      asked.push_back(nm + "q");
    }
    expectSameAnswers(lock.table(), asked);
  }
}

}  // namespace
