// Atom tables: case-insensitive names with use counts, integer atoms, limits.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel.h"

namespace {

// Checks the global atom functions, and at the end that the local table keeps its own names. The
// helper gives back just as many bytes as the call reports, so an unknown atom reads as an empty
// string and not as the junk put in the buffer first; size may not exceed the 256 bytes of that
// buffer. The string atoms a test adds are deleted by it, because a use left behind would change
// what later lookups find.
std::string nameOf(ATOM a, int size = 256) {
  char buf[256] = "junk";
  UINT n = GlobalGetAtomName(a, buf, size);
  return std::string(buf, n);
}

// An integer atom is passed as a pointer whose low word is the number and whose other bits are
// zero.
LPCSTR intAtom(WORD n) { return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(n)); }

TEST(Atoms, SameNameInAnyCaseIsOneCountedAtom) {
  ATOM a = GlobalAddAtom("Quillon Topic");
  ASSERT_GE(a, 0xC000);
  // This second add raises the use count to two, so it takes two deletes before the name is gone.
  EXPECT_EQ(GlobalAddAtom("QUILLON topic"), a);
  EXPECT_EQ(GlobalFindAtom("quillon TOPIC"), a);
  EXPECT_EQ(nameOf(a), "Quillon Topic") << "the first spelling is kept";
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtom("Quillon Topic"), a) << "one use is left";
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtom("Quillon Topic"), 0);
  // Delete answers 0 when it succeeds and the atom itself when it fails.
  EXPECT_EQ(GlobalDeleteAtom(a), a) << "a stale atom cannot be deleted";
  EXPECT_EQ(nameOf(a), "");
}

TEST(Atoms, CaseFoldingCoversWindows1252Letters) {
  // Some literals are split because a hex escape takes all the hex digits after it: the "a" of
  // "ar" would otherwise become part of the number.
  const char* pairs[][2] = {
      {"\xC9lan", "\xE9LAN"},        // É / é
      {"\x8A" "ar", "\x9A" "AR"},    // Š / š
      {"\x9F" "x", "\xFF" "X"},      // Ÿ / ÿ
      {"\xC6ther", "\xE6THER"},      // Æ / æ
  };
  for (auto& p : pairs) {
    ATOM a = GlobalAddAtom(p[0]);
    ASSERT_NE(a, 0);
    EXPECT_EQ(GlobalFindAtom(p[1]), a) << p[0];
    GlobalDeleteAtom(a);
  }
  // Letters without a case partner stay distinct.
  ATOM sharp = GlobalAddAtom("\xDF");
  EXPECT_EQ(GlobalFindAtom("SS"), 0);
  GlobalDeleteAtom(sharp);
}

TEST(Atoms, IntegerAtoms) {
  struct Case { const char* text; ATOM expect; };
  // 49151 is 0xBFFF, the last integer atom; 49152 is 0xC000, where string atoms begin, so it is
  // refused.
  const Case cases[] = {
      {"#1", 1}, {"#123", 123}, {"#0049", 49}, {"#49151", 0xBFFF},
      {"#49152", 0}, {"#0", 0}, {"#99999999999", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GlobalAddAtom(c.text), c.expect) << c.text;
    EXPECT_EQ(GlobalFindAtom(c.text), c.expect) << c.text;
  }
  EXPECT_EQ(nameOf(123), "#123");
  EXPECT_EQ(GlobalDeleteAtom(123), 0);
  EXPECT_EQ(GlobalFindAtom("#123"), 123) << "integer atoms are never removed";
  EXPECT_EQ(GlobalAddAtom(intAtom(77)), 77);
  EXPECT_EQ(GlobalAddAtom(intAtom(0xC000)), 0);

  // Not all digits: an ordinary string atom.
  for (const char* s : {"#12a", "#", "#-5"}) {
    ATOM a = GlobalAddAtom(s);
    EXPECT_GE(a, 0xC000) << s;
    EXPECT_EQ(nameOf(a), s);
    GlobalDeleteAtom(a);
  }
}

TEST(Atoms, NamesAreCutToTheBuffer) {
  ATOM a = GlobalAddAtom("abcdefgh");
  // The size counts the ending zero: 4 leaves room for three characters and 1 for none.
  EXPECT_EQ(nameOf(a, 4), "abc");
  EXPECT_EQ(nameOf(a, 1), "");
  char buf[4] = "xyz";
  EXPECT_EQ(GlobalGetAtomName(a, buf, 0), 0u);
  EXPECT_STREQ(buf, "xyz");
  EXPECT_EQ(GlobalGetAtomName(a, nullptr, 10), 0u);
  EXPECT_EQ(nameOf(45, 3), "#4");
  GlobalDeleteAtom(a);
}

TEST(Atoms, BadNamesAreRefused) {
  std::string longest(255, 'n'), tooLong(256, 'n');
  EXPECT_EQ(GlobalAddAtom(nullptr), 0);
  EXPECT_EQ(GlobalAddAtom(""), 0);
  EXPECT_EQ(GlobalAddAtom(tooLong.c_str()), 0);
  ATOM a = GlobalAddAtom(longest.c_str());
  EXPECT_NE(a, 0);
  EXPECT_EQ(nameOf(a), longest);
  GlobalDeleteAtom(a);
  EXPECT_EQ(GlobalFindAtom(""), 0);
  EXPECT_EQ(nameOf(0), "");
  // This is 0xFFFF, the highest atom value; it is not in use, so the failed delete hands it back.
  EXPECT_EQ(GlobalDeleteAtom(0xC000 + 0x3FFF), 0xC000 + 0x3FFF);
}

TEST(Atoms, DeletedValuesAreNotReusedAtOnce) {
  ATOM a = GlobalAddAtom("first name");
  GlobalDeleteAtom(a);
  ATOM b = GlobalAddAtom("second name");
  EXPECT_NE(a, b);
  EXPECT_EQ(nameOf(a), "") << "the stale atom must not name the new string";
  GlobalDeleteAtom(b);
}

TEST(Atoms, LocalTableIsSeparate) {
  ATOM g = GlobalAddAtom("shared?");
  EXPECT_EQ(FindAtom("shared?"), 0);
  ATOM l = AddAtom("SHARED?");
  ASSERT_GE(l, 0xC000);
  EXPECT_EQ(FindAtom("shared?"), l);
  char buf[32];
  // The length, 7, leaves out the ending zero, and the spelling is that of the local add, not of
  // the global one.
  EXPECT_EQ(GetAtomName(l, buf, sizeof buf), 7u);
  EXPECT_STREQ(buf, "SHARED?");
  EXPECT_EQ(DeleteAtom(l), 0);
  EXPECT_EQ(FindAtom("shared?"), 0);
  EXPECT_EQ(GlobalFindAtom("shared?"), g);
  EXPECT_EQ(AddAtom("#5"), 5);
  GlobalDeleteAtom(g);
}

}  // namespace
