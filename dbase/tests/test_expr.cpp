// Key expressions and date conversion.
#include "db_fixture.h"

using namespace dbtest;
namespace db = ql::db3;

namespace {

// One-record table X for trying expressions through the index routines: the key of a new index on
// an expression is that expression's value for the record.
class ExprTest : public DbTest {
 protected:
  // The base SetUp has to run first: it makes the folder that create() writes to and fixes the
  // clock that DATE() and TIME() read.
  void SetUp() override {
    DbTest::SetUp();
    create("X", {{"NAME", "C", 20, 0}, {"BORN", "D", 0, 0}, {"SUM", "N", 8, 2}, {"OK", "L", 0, 0}});
    append({{"NAME", "Smith"}, {"BORN", "02/03/94"}, {"SUM", "12.5"}, {"OK", "T"}});
  }
  // The key an index on the expression gives the record, or "#code".
  std::string key(const char* expression) {
    // The same file name is used for each expression, so creating over an existing index file has
    // to work. A failure returns early with no index to close; otherwise the key is read before
    // the close.
    SHORT r = CREATEDBINDEXFILE(dos("K").c_str(), expression, 0, 0);
    if (r != 1) return "#" + std::to_string(r);
    std::string k = text(GETDBKEYVALUE());
    CLOSEDBINDEXFILE(dos("K").c_str());
    return k;
  }
  // A logical value is refused as a key, so IIF turns it into a letter. An expression that fails
  // gives "#code", which matches neither letter.
  std::string truth(const std::string& condition) { return key(("IIF(" + condition + ", 'y', 'n')").c_str()); }
};

}  // namespace

TEST_F(ExprTest, KeysOfFieldsFunctionsAndOperators) {
  struct Case {
    const char* expression;
    const char* want;
  } cases[] = {
      {"UPPER(NAME)+DTOS(BORN)", "SMITH               02/03/94"},
      {"NAME - 'x'", "Smithx               "},
      {"SUBSTR(NAME, 2, 3)", "mit"},
      {"SUBSTR(NAME, 0, 2)", "Sm"},
      {"SUBSTR(NAME, 99, 5)", " "},
      {"STR(3.14159)", "      3.14"},
      {"STR(12345678901, 5)", "*****"},
      {"STR(SUM, 6, 1)", "  12.5"},
      {"STR(-0.6, 5, 0)", "   -1"},
      {"VAL('  42abc')", "42"},
      {"VAL('abc')", "0"},
      {"2^3*2", "16"},
      {"2**3", "8"},
      {"1+2*3", "7"},
      {"(1+2)*3", "9"},
      {"10/0", "10"},
      {"-1.5e1 + SUM", "-2.5"},
      {"BORN", "02/03/94"},
      {"CTOD('12/24/94')", "12/24/94"},
      {"DTOC(CTOD(''))", "        "},
      {"DEL() + NAME", " Smith               "},
      {"TIME()", "12:34:56"},
      {"DTOC(DATE())", "12/24/94"},
      {"IIF(OK, NAME, 'no')", "Sm"},  // the key length comes from a blank record
  };
  // Minus moves trailing blanks to the end: "Smith" padded to 20 and 'x' give "Smithx" and 15
  // blanks. STR without sizes uses width 10 and 2 decimals, and fills with asterisks when the
  // number does not fit. In the IIF case the blank record has OK false, so 'no' sets the length to
  // 2 and "Smith" is cut to "Sm".
  for (const auto& c : cases) EXPECT_EQ(key(c.expression), c.want) << c.expression;
  // key() has closed its index, so there is no current key to report a type for.
  EXPECT_EQ(GETDBKEYTYPE(), -13);
  ASSERT_EQ(CREATEDBINDEXFILE(dos("K").c_str(), "BORN", 0, 0), 1);
  EXPECT_EQ(GETDBKEYTYPE(), 3);
}

TEST_F(ExprTest, ComparisonsAndLogic) {
  struct Case {
    const char* condition;
    const char* want;
  } cases[] = {
      {"'mi' $ 'Smiths'", "y"}, {"'' $ 'x'", "y"},          {"'xy' $ 'Smiths'", "n"},
      {"'abc' < 'abd'", "y"},   {"'abd' >= 'abc'", "y"},     {"'ab' = 'abc'", "y"},
      {"'ab' # 'ac'", "y"},     {"SUM > 12", "y"},            {"SUM <> 12.5", "n"},
      {".NOT. .T. .OR. .T.", "y"}, {".NOT. (.T. .OR. .T.)", "n"}, {".t. .and. .F.", "n"},
      {"OK .AND. DELETED()", "n"}, {"BORN < CTOD('01/01/95')", "y"}, {"NAME = 'Smith'", "y"},
  };
  // Strings of different lengths compare equal when the shorter one matches the start of the
  // other, so 'ab' equals 'abc' and the padded NAME equals 'Smith'. .NOT. binds tighter than .OR.,
  // which is why the brackets change the answer.
  for (const auto& c : cases) EXPECT_EQ(truth(c.condition), c.want) << c.condition;
}

TEST_F(ExprTest, RefusedExpressions) {
  // Index routines answer a bad expression with -81 whatever the fault.
  for (const char* bad : {"", "NAME +", "(NAME", "NOSUCH", "FOO(NAME)", "NAME @ NAME", "'open",
                          "SUBSTR(NAME 1, 2)", "NAME + SUM", "OK", "OK = OK", "RECCOUNT()", "UPPER(SUM)",
                          "IIF(OK, 1, 'a')", ".NOT. NAME", "X->NAME + NOSUCH->NAME"})
    EXPECT_LT(CREATEDBINDEXFILE(dos("K").c_str(), bad, 0, 0), 0) << bad;
  // Deep nesting fails cleanly.
  std::string deep(5000, '(');
  // An extremely long expression gets a code of its own, -52; cut to 200 brackets it is an
  // ordinary bad expression again.
  EXPECT_EQ(CREATEDBINDEXFILE(dos("K").c_str(), deep.c_str(), 0, 0), -52);
  deep.resize(200);
  EXPECT_EQ(CREATEDBINDEXFILE(dos("K").c_str(), deep.c_str(), 0, 0), -81);
  // A key of a date that is no date.
  EXPECT_EQ(CREATEDBINDEXFILE(dos("K").c_str(), "CTOD('02/30/95')", 0, 0), -60);
  // The compiler's own codes.
  db::Table* t = db::currentTableForTests();
  ASSERT_NE(t, nullptr);
  struct Case {
    const char* text;
    int code;
  } codes[] = {{"(NAME", -63}, {"FOO(1)", -64}, {"NAME @", -65}, {"UPPER(NAME NAME)", -58},
               {"NAME)", -59}, {"NOPE->NAME", -56}};
  // Calling the compiler directly shows the exact codes that the index routines replace with -81.
  // Since got starts at 0, an expression that compiles without throwing fails the check too.
  for (const auto& c : codes) {
    int got = 0;
    try {
      db::ClientForTests scope;
      db::compileExpr(db::client(), t->slot, c.text);
    } catch (const db::DbError& e) {
      got = e.code;
    }
    EXPECT_EQ(got, c.code) << c.text;
  }
}

TEST_F(ExprTest, FieldsOfAnotherOpenTable) {
  create("OTHER", {{"CODE", "C", 3, 0}});
  append({{"CODE", "abc"}});
  // Creating OTHER made it the current table. Opening X again makes X current, so plain NAME is
  // found there while CODE needs its table prefix.
  ASSERT_EQ(OPENDBFILE(dos("X").c_str()), 1);
  EXPECT_EQ(key("OTHER->CODE + NAME"), "abcSmith               ");
}

// Plain TEST without the fixture: these functions work on their arguments alone and need no table,
// folder or clock.
TEST(DbDates, FormatParseAndDayNumbers) {
  std::string out;
  EXPECT_TRUE(db::formatDate("19940203", "DD MMM CCYY", out));
  EXPECT_EQ(out, "03 Feb 1994");
  EXPECT_TRUE(db::formatDate("19940203", "MM/DD/YY", out));
  EXPECT_EQ(out, "02/03/94");
  // The month name is padded to the length of the M run: 7 letters and 5 blanks fill the 12
  // places, then comes the separator.
  EXPECT_TRUE(db::formatDate("19940203", "MMMMMMMMMMMM DD", out));
  EXPECT_EQ(out, "Febuary      03");
  // Month 13 has no name and yields blanks, yet the call succeeds; a non-digit in the date makes
  // it fail.
  EXPECT_TRUE(db::formatDate("19941303", "MMM", out));
  EXPECT_EQ(out, "   ");
  EXPECT_FALSE(db::formatDate("1994x203", "MM/DD/YY", out));
  EXPECT_TRUE(db::formatDate("        ", "MM/DD/YY", out));
  EXPECT_EQ(out, "");

  struct Parse {
    const char* text;
    const char* format;
    const char* want;  // null: not a date
  } parses[] = {
      {"24.12.1994", "DD.MM.CCYY", "19941224"}, {"12/24/94", "MM/DD/YY", "19941224"},
      {"03 Feb 1994", "DD MMM CCYY", "19940203"}, {"03 feb 1994", "DD MMM CCYY", "19940203"},
      {"03 Xyz 1994", "DD MMM CCYY", nullptr},   {"12-24-94", "MM/DD/YY", nullptr},
      {"02/30/95", "MM/DD/YY", "19950230"},      {" 2/ 3/94", "MM/DD/YY", "19940203"},
      {"12/24", "MM/DD/YY", "19011224"},         {"        ", "MM/DD/YY", "        "},
  };
  // Parsing checks the shape against the format, not the calendar: 02/30/95 is accepted here and
  // left for validDate to refuse. Separators must match, and blanks may stand for leading zeros.
  for (const auto& p : parses) {
    std::string got;
    bool ok = db::parseDate(p.text, p.format, got);
    EXPECT_EQ(ok, p.want != nullptr) << p.text;
    // Comparing a string with a null pointer is undefined, so want is tested before it is used.
    if (ok && p.want) {
      EXPECT_EQ(got, p.want) << p.text;
    }
  }
  EXPECT_FALSE(db::validDate("19950230"));
  EXPECT_TRUE(db::validDate("20000229"));
  EXPECT_FALSE(db::validDate("19000229"));
  // These are Julian day numbers, with the Gregorian rules carried back to year 1.
  EXPECT_EQ(db::dayNumber("00010101"), 1721426);
  EXPECT_EQ(db::dayNumber("20000101"), 2451545);
  for (const char* d : {"00010101", "15821015", "19000301", "19941224", "20000229", "99991231"})
    EXPECT_EQ(db::fromDayNumber(db::dayNumber(d)), d);
  // Day 0 stands for the blank date of eight spaces.
  EXPECT_EQ(db::fromDayNumber(0), "        ");

  std::string n;
  EXPECT_TRUE(db::numberText(12.5, 5, 2, n));
  EXPECT_EQ(n, "12.50");
  EXPECT_TRUE(db::numberText(-0.25, 6, 1, n));
  // -0.25 is exact in binary, so it is a true tie and goes to the even digit, 0.2 and not 0.3.
  EXPECT_EQ(n.substr(n.size() - 3), "0.2");  // halfway cases round as the C library does
  // -100 needs four places and has three, so the result is false and the text is filled with
  // asterisks.
  EXPECT_FALSE(db::numberText(-100, 3, 0, n));
  EXPECT_EQ(n, "***");
}
