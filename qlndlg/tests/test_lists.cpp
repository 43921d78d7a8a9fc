// Value lists, result lists and the comma-list and line helpers.
#include <gtest/gtest.h>

#include "../internal.h"
#include "dialog_fixture.h"

using namespace ql::dlglib;
using dlgtest::text;

TEST(ValueList, EntriesAndTheirFields) {
  // The literal is split before "bare" because a hex escape takes in every hex digit after it, and
  // the b and a would join \x01.
  std::vector<Entry> e = parseValues("ok,b1,T\x01note,e101,one, two, three\x01" "bare\x01odd,x7");
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].name, "ok");
  EXPECT_EQ(e[0].kind, 'B');
  EXPECT_EQ(e[0].id, 1);
  EXPECT_EQ(e[1].value, "one, two, three");  // commas after the second stay in the value
  // "bare" has no comma, so parseValues sets only its name and leaves kind and value as Entry
  // starts them.
  EXPECT_EQ(e[2].kind, 0);
  EXPECT_EQ(e[3].kind, 'X');
  EXPECT_EQ(e[3].id, 7);
  EXPECT_EQ(e[3].value, "");
}

TEST(ValueList, AtMostOneHundredEntries) {
  std::string list;
  // Each of the 130 pieces is a full entry, so only the limit in parseValues can shorten the
  // result; the separator after the last piece would add no entry anyway.
  for (int i = 0; i < 130; ++i) list += dlgtest::cat("n", i, ",S", i, ",v\x01");
  EXPECT_EQ(parseValues(list).size(), kMaxEntries);
}

TEST(ValueList, GetAndSetValue) {
  const char* list = "ok,B1,TRUE,\x01name,E101,Ann, Bea\x01" "empty,I102,";
  struct Case {
    const char* name;
    std::string want;
  } cases[] = {{"ok", "TRUE,"}, {"NAME", "Ann, Bea"}, {"empty", "#0"}, {"missing", "#-30"}, {"", "#-3"}};
  // "ok" keeps the comma at the end of its value, and "NAME" finds "name" because case is ignored.
  // "empty" is found but blank, which gives a plain 0 and not the -30 of a name that is absent. An
  // empty name is refused with -3 before the list is searched.
  for (const Case& c : cases) EXPECT_EQ(text(GETVALUE(list, c.name)), c.want) << c.name;

  // SETVALUE parses and rejoins the whole list, so the expected text also checks that the
  // neighbouring entries survive unchanged.
  std::string changed = text(SETVALUE(list, "name", "Cy"));
  EXPECT_EQ(changed, "ok,B1,TRUE,\x01name,E101,Cy\x01" "empty,I102,");
  EXPECT_EQ(text(SETVALUE(list, "nobody", "x")), "#-30");
}

TEST(ValueList, ItemsAndTheirMarks) {
  // The line break after "four" ends the list and does not add a fifth, empty item.
  std::vector<Item> items = parseItems("one\r\n&two\r\n&&three\r\nfour\r\n");
  ASSERT_EQ(items.size(), 4u);
  EXPECT_FALSE(items[0].marked);
  EXPECT_TRUE(items[1].marked);
  EXPECT_EQ(items[1].text, "two");
  EXPECT_FALSE(items[2].marked);
  EXPECT_EQ(items[2].text, "&three");
}

TEST(TextHelpers, ListsAndLines) {
  struct Case {
    const char* what;
    DWORD (*fn)(LPCSTR);
    const char* in;
    const char* want;
  } cases[] = {
      {"list to lines", LISTTOTEXTLINE, "a,\"b,c\",d", "a\r\n\"b,c\"\r\nd"},
      {"empty list", LISTTOTEXTLINE, "", ""},
      {"lines to list", TEXTLINETOLIST, "a\r\nb,c\r\nd", "a,\"b,c\",d"},
      {"quoted line stays", TEXTLINETOLIST, "\"b,c\"\r\ne\r\n", "\"b,c\",e"},
      {"sort list, case ignored", SORTLIST, "pear,Apple,banana,apple", "Apple,apple,banana,pear"},
      {"sort lines", SORTTEXTLINES, "zeta\r\nAlpha\r\nbeta", "Alpha\r\nbeta\r\nzeta"},
      {"sort keeps quoted commas", SORTLIST, "z,\"b,a\",c", "\"b,a\",c,z"},
  };
  // In the first sort, "Apple" and "apple" compare equal, so the stable sort leaves them in their
  // input order.
  for (const Case& c : cases) EXPECT_EQ(text(c.fn(c.in)), c.want) << c.what;
  // Null is an error, while the empty string in the table above is a valid empty list.
  EXPECT_EQ(text(LISTTOTEXTLINE(nullptr)), "#-3");
  EXPECT_EQ(text(LISTTOTEXTLINE(nullptr)), "#-3");
  // Lines back to a list give the list again.
  std::string lines = text(LISTTOTEXTLINE("x,\"y,z\",w"));
  // "y,z" passes through as one line with its quotes on, so it is not quoted a second time on the
  // way back.
  EXPECT_EQ(text(TEXTLINETOLIST(lines.c_str())), "x,\"y,z\",w");
}
