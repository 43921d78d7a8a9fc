// The operator and comparison built-ins, called from code as the compiler
// calls them: numeric operators with a result slot reserved before their
// accumulators, texts as far pointers, logical results as words.
#include <cmath>
#include <cstring>

#include "exec_fixture.h"
#include "script/opcodes.h"
#include "script/operators.h"

using namespace exectest;
using namespace ql::script;

namespace {

// A built-in is a plain function with no access to the fixture, so the accumulator it sees is
// handed to numeric() through this global.
Accumulator g_seen;
// Copies the accumulator on top of the stack without popping it. The body calls it with 0 argument
// bytes and drops the 10 bytes itself afterwards.
DWORD peek(BuiltinCall& call) {
  g_seen = call.argAcc(0);
  return 0;
}

// The cast to 32 bits comes first, so a negative number is written as its two's complement: -1
// gives "PUSHND 4294967295", also where long has 64 bits.
std::string accInt(long n) { return "PUSHND " + std::to_string(static_cast<unsigned long>(static_cast<uint32_t>(n))); }
// Builds the 10 bytes of an accumulator by hand: the 8 bytes of the double, then a tag word of 0,
// which marks a double where 1 marks an integer. The 17 decimals bring back exactly the same
// double, which the bit for bit comparison further down relies on.
std::string accDouble(double d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "PUSHIQ %.17e\nPUSHIW 0", d);
  return buf;
}

class Operators : public ExecTest {
 protected:
  // The operators go in after the base fixture is up; slot 400 then gets the probe that numeric()
  // calls to read a result.
  void SetUp() override {
    ExecTest::SetUp();
    installOperators();
    setBuiltin(400, peek);
  }
  // setBuiltin takes no fixture or context, so what one test installs would still be there for the
  // next. Every slot is emptied, which also removes a wrapper or helper that a test put in.
  void TearDown() override {
    for (unsigned i = 0; i < kBuiltinCount; ++i) setBuiltin(i, nullptr);
    ExecTest::TearDown();
  }
  // Runs numeric built-in `op` on the accumulators and answers the result
  // accumulator (the one in the slot).
  Accumulator numeric(unsigned op, const std::string& a, const std::string& b = "") {
    // Cleared before each run, with a tag that is neither 0 nor 1. If the body stops before the
    // probe, the tag checks fail instead of passing on the answer of the run before.
    g_seen = Accumulator{};
    g_seen.tag = 99;
    // An empty b means a unary operator. Each accumulator takes 10 bytes, so the result slot lies
    // 10 or 20 bytes past the top of the stack, and PUSHSPADDR must be given that distance.
    unsigned argBytes = b.empty() ? 10 : 20;
    // DROP -10 reserves the result slot before the operands are pushed. The operator writes
    // through the address pushed last; once its arguments are gone the slot is on top, where the
    // probe reads it and DROP 10 releases it.
    std::string body = "ENTER 0\nDROP -10\n" + a + "\n" + (b.empty() ? "" : b + "\n") + "PUSHSPADDR " +
                       std::to_string(argBytes) + "\nCALLBIP " + std::to_string(op) +
                       "\nCALLBIC 400 0\nDROP 10\nPUSHID 0\nRETD";
    runBody(body);
    expectAtRest();
    return g_seen;
  }
  // Runs a logical built-in on the pushes and answers its word.
  DWORD logical(unsigned op, const std::string& pushes, const std::string& data = "") {
    // The zero word pushed first becomes the upper half of the answer and the word from CALLBIPW
    // the lower half, so LEAVEVAL returns a clean 32-bit 0 or 1. The data follows LEAVEVAL, where
    // it is addressed by label and not run.
    return runBody("ENTER 0\nNEWFRAME\nPUSHIW 0\n" + pushes + "\nCALLBIPW " + std::to_string(op) + "\nLEAVEVAL\n" + data);
  }
};

// Plus, minus, times, increment and decrement answer tag 1 while the result fits 32 bits and a
// double beyond that. Divide, div, mod and power answer a double even for whole results. div
// truncates towards zero and mod takes the sign of the dividend: -7 div 2 is -3 and leaves -1,
// while 7 mod -2 is 1.
TEST_F(Operators, ArithmeticKeepsExactIntegersWhileTheyFit) {
  struct Case {
    const char* name;
    unsigned op;
    std::string a, b;
    WORD tag;
    double value;
  } cases[] = {
      {"2 + 3", BI_PLUS, accInt(2), accInt(3), 1, 5},
      {"2147483647 + 1 widens", BI_PLUS, accInt(2147483647), accInt(1), 0, 2147483648.0},
      {"-2147483648 - 1 widens", BI_MINUS, accInt(-2147483647 - 1), accInt(1), 0, -2147483649.0},
      {"65536 * 65536 widens", BI_TIMES, accInt(65536), accInt(65536), 0, 4294967296.0},
      {"-6 * 7", BI_TIMES, accInt(-6), accInt(7), 1, -42},
      {"1.5 + 1", BI_PLUS, accDouble(1.5), accInt(1), 0, 2.5},
      {"increment", BI_INCREMENT, accInt(41), "", 1, 42},
      {"decrement of the lowest integer widens", BI_DECREMENT, accInt(-2147483647 - 1), "", 0, -2147483649.0},
      {"6 / 3 is a double", BI_DIVIDE, accInt(6), accInt(3), 0, 2},
      {"-7 div 2", BI_DIV, accInt(-7), accInt(2), 0, -3},
      {"-7 mod 2", BI_MOD, accInt(-7), accInt(2), 0, -1},
      {"7 mod -2", BI_MOD, accInt(7), accInt(-2), 0, 1},
      {"5 mod 0 is 0", BI_MOD, accInt(5), accInt(0), 0, 0},
      {"2 ^ 10", BI_POWER, accInt(2), accInt(10), 0, 1024},
  };
  for (const Case& c : cases) {
    reports.clear();
    Accumulator r = numeric(c.op, c.a, c.b);
    EXPECT_TRUE(reports.empty()) << c.name << ": " << (reports.empty() ? "" : reports[0].message);
    EXPECT_EQ(r.tag, c.tag) << c.name;
    EXPECT_DOUBLE_EQ(r.value(), c.value) << c.name;
  }
}

// Operands are cut to 32-bit integers, so the answer has tag 1 even for 2.9. A count of 32 or more
// shifts everything out, leaving 0, or -1 for a negative number going right. A negative count
// turns the direction round, and 256 has low bits of 0, so 1 stays 1.
TEST_F(Operators, BitOperatorsAndShifts) {
  struct Case {
    const char* name;
    unsigned op;
    std::string a, b;
    LONG value;
  } cases[] = {
      {"6 !& 3", BI_BITAND, accInt(6), accInt(3), 2},
      {"6 !| 3", BI_BITOR, accInt(6), accInt(3), 7},
      {"6 !^ 3", BI_BITXOR, accInt(6), accInt(3), 5},
      {"!~ 0", BI_BITNOT, accInt(0), "", -1},
      {"2.9 !| 0 truncates", BI_BITOR, accDouble(2.9), accInt(0), 2},
      {"1 !<< 4", BI_SHL, accInt(1), accInt(4), 16},
      {"1 !<< 32", BI_SHL, accInt(1), accInt(32), 0},
      {"1 !<< -1 shifts right", BI_SHL, accInt(1), accInt(-1), 0},
      {"-8 !>> 40", BI_SHR, accInt(-8), accInt(40), -1},
      {"-8 !>> 1", BI_SHR, accInt(-8), accInt(1), -4},
      {"1 !>> -3 shifts left", BI_SHR, accInt(1), accInt(-3), 8},
      {"1 !<< 256 keeps the low 8 bits of the count", BI_SHL, accInt(1), accInt(256), 1},
  };
  for (const Case& c : cases) {
    reports.clear();
    Accumulator r = numeric(c.op, c.a, c.b);
    EXPECT_TRUE(reports.empty()) << c.name;
    EXPECT_EQ(r.tag, 1) << c.name;
    EXPECT_EQ(r.l, c.value) << c.name;
  }
}

// A result that is infinite or too small for a double is reported instead of being answered:
// 1.7e308 + 1.7e308 passes the largest double, about 1.8e308, and 1e-200 * 1e-200 would be 1e-400.
// Each fault must give exactly one report, carrying the opcode of the call.
TEST_F(Operators, FloatingPointFaultsAreScriptErrors) {
  struct Case {
    const char* name;
    unsigned op;
    std::string a, b;
    WORD cls, code;
    const char* message;
  } cases[] = {
      {"5 / 0", BI_DIVIDE, accInt(5), accInt(0), 4, 8110, "Erreur: Divide by zero."},
      {"5 div 0", BI_DIV, accInt(5), accInt(0), 4, 8110, "Erreur: Divide by zero."},
      {"overflow", BI_TIMES, accDouble(1e308), accDouble(1e308), 4, 8110, "Erreur: Overflow."},
      {"sum overflow", BI_PLUS, accDouble(1.7e308), accDouble(1.7e308), 4, 8110, "Erreur: Overflow."},
      {"difference overflow", BI_MINUS, accDouble(-1.7e308), accDouble(1.7e308), 4, 8110, "Erreur: Overflow."},
      {"tiny product", BI_TIMES, accDouble(1e-200), accDouble(1e-200), 4, 8110, "Erreur: Underflow."},
  };
  for (const Case& c : cases) {
    reports.clear();
    numeric(c.op, c.a, c.b);
    ASSERT_EQ(reports.size(), 1u) << c.name;
    EXPECT_EQ(reports[0].wClass, c.cls) << c.name;
    EXPECT_EQ(reports[0].wCode, c.code) << c.name;
    EXPECT_EQ(reports[0].message, c.message) << c.name;
    EXPECT_EQ(reports[0].opcode, CALLBIP) << c.name;
  }
  reports.clear();
  // A negative base with a fractional exponent has no real result. It has a code of its own, not
  // the 8110 of the faults above.
  numeric(BI_POWER, accInt(-1), accDouble(0.5));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, 8022);
}

// Built-in 62 joins two texts directly and 63 puts a space between them; the text pushed first
// comes first. A null far pointer counts as an empty text, so 63 still adds its space and gives "
// jour".
TEST_F(Operators, TextsJoinAndSearch) {
  const std::string data = "a:\n.string \"Bon\"\nb:\n.string \"jour\"\nc:\n.string \"ONJ\"\n";
  VALUE v = runBody("ENTER 0\nNEWFRAME\nPUSHCODEF a\nPUSHCODEF b\nCALLBIPD 62\nLEAVEVAL\n" + data);
  EXPECT_EQ(text(v), "Bonjour");
  v = runBody("ENTER 0\nNEWFRAME\nPUSHCODEF a\nPUSHCODEF b\nCALLBIPD 63\nLEAVEVAL\n" + data);
  EXPECT_EQ(text(v), "Bon jour");
  v = runBody("ENTER 0\nNEWFRAME\nPUSHID 0\nPUSHCODEF b\nCALLBIPD 63\nLEAVEVAL\n" + data);
  EXPECT_EQ(text(v), " jour");
  // Values handed over as texts: a code constant and a heap string.
  v = runBody("ENTER 0\nNEWFRAME\nPUSHLABEL a\nCODESTR\nTOC 9\nPUSHLABEL b\nCODESTR\nCOPYVAL\nTOC 9\nCALLBIPD 62\nLEAVEVAL\n" + data);
  EXPECT_EQ(text(v), "Bonjour");
  EXPECT_TRUE(reports.empty());

  // The operand order matters: contains looks for the second text in the first, isin for the first
  // in the second. "ONJ" is found in "Bonjour", so the search ignores case.
  struct Case {
    unsigned op;
    const char* first;
    const char* second;
    DWORD result;
  } cases[] = {
      {BI_CONTAINS, "d", "c", 1}, {BI_CONTAINS, "c", "d", 0}, {BI_ISIN, "c", "d", 1}, {BI_ISIN, "d", "c", 0},
      {BI_ISNOTIN, "c", "d", 0},  {BI_ISNOTIN, "d", "c", 1},
  };
  const std::string more = data + "z:\n.string \"\"\nd:\n.string \"Bonjour\"\n";
  for (const Case& c : cases) {
    EXPECT_EQ(logical(c.op, std::string("PUSHCODEF ") + c.first + "\nPUSHCODEF " + c.second, more), c.result)
        << c.op << " " << c.first << " " << c.second;
  }
  EXPECT_EQ(logical(BI_NOT, "PUSHIW 0"), 1u);
  // The operator is logical, not bitwise: any word other than 0 counts as true, so 5 gives 0.
  EXPECT_EQ(logical(BI_NOT, "PUSHIW 5"), 0u);
}

// Adds the number pushed last, at offset 0, to the far pointer pushed before it, at offset 4. The
// result points further into the same text.
DWORD addFar(BuiltinCall& call) { return call.arg32(4) + call.arg32(0); }

TEST_F(Operators, JoinsStopAt65500Bytes) {
  setBuiltin(401, addFar);
  // One text of 32,751 bytes, joined with its tail or with itself (65,503
  // bytes). The heap's largest string (65,473 bytes) comes first in practice.
  std::string data = "a:\n.string \"" + std::string(32751, 'x') + "\"\n";
  // The second operand starts 40 bytes into the text, so the join has 32751 + 1 + 32711 = 65463
  // bytes and fits.
  VALUE v = runBody("ENTER 0\nNEWFRAME\nPUSHCODEF a\nPUSHCODEF a\nPUSHID 40\nCALLBICD 401 8\nCALLBIPD 63\nLEAVEVAL\n" + data);
  EXPECT_EQ(VALUESTRINGLENGTH(&ctx, v), 65463u);
  EXPECT_TRUE(reports.empty());
  // Both operands are now the whole text: 32751 + 1 + 32751 = 65503 bytes, past the limit. The
  // call answers the empty value, reports once and must still leave the stack at rest.
  v = runBody("ENTER 0\nNEWFRAME\nPUSHCODEF a\nPUSHCODEF a\nCALLBIPD 63\nLEAVEVAL\n" + data);
  EXPECT_EQ(v, VALUE_EMPTY);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, 8191);
  EXPECT_EQ(reports[0].message, "La chaîne résultante est trop longue.");
  expectAtRest();
}

TEST_F(Operators, Comparisons) {
  const std::string data =
      "abc:\n.string \"abc\"\nABC:\n.string \"ABC\"\nabd:\n.string \"abd\"\nempty:\n.string \"\"\n"
      "n1:\n.string \"Jean Dupont\"\nn2:\n.string \"Anne Martin\"\n";
  // Turns two labels into pushes. A name starting with '0' stands for a null pointer, so no label
  // in the data may start with that digit.
  auto texts = [](const char* a, const char* b) {
    return std::string(a[0] == '0' ? "PUSHID 0" : std::string("PUSHCODEF ") + a) + "\n" +
           (b[0] == '0' ? "PUSHID 0" : std::string("PUSHCODEF ") + b);
  };
  // Text comparisons ignore case and take a null pointer as equal to an empty text. Name
  // comparisons go by the last name: "Jean Dupont" comes before "Anne Martin" because Dupont
  // precedes Martin, the reverse of plain text order.
  struct Case {
    unsigned op;
    const char* a;
    const char* b;
    DWORD result;
  } cases[] = {
      {BI_TEXTEQ, "abc", "ABC", 1}, {BI_TEXTNE, "abc", "ABC", 0}, {BI_TEXTLT, "abc", "abd", 1},
      {BI_TEXTLT, "abd", "abc", 0}, {BI_TEXTLE, "abc", "ABC", 1}, {BI_TEXTEQ, "0", "empty", 1},
      {BI_NAMELT, "n1", "n2", 1},   {BI_NAMEEQ, "n1", "n1", 1},   {BI_NAMENE, "n1", "n2", 1},
      {BI_NAMELE, "n2", "n1", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(logical(c.op, texts(c.a, c.b), data), c.result) << c.op << " " << c.a << " " << c.b;

  // An integer and a double compare by value whatever their tags, so 3 equals 3.0.
  struct NCase {
    unsigned op;
    std::string a, b;
    DWORD result;
  } ncases[] = {
      {BI_NUMEQ, accInt(3), accDouble(3.0), 1}, {BI_NUMLT, accInt(-1), accInt(0), 1},
      {BI_NUMLT2, accInt(2), accInt(1), 0},     {BI_NUMLE, accInt(2), accInt(2), 1},
      {BI_NUMLE, accDouble(2.5), accInt(2), 0}, {BI_NUMEQ, accInt(2147483647), accInt(2147483647), 1},
  };
  for (const NCase& c : ncases) EXPECT_EQ(logical(c.op, c.a + "\n" + c.b), c.result) << c.op << " " << c.a << " " << c.b;

  // The last word gives the direction of the loop. With 0 the test holds for 3 against 5, as when
  // counting up; with 1 it holds for 5 against 4.5, as when counting down.
  EXPECT_EQ(logical(BI_LOOPINT, "PUSHID 3\nPUSHID 5\nPUSHIW 0"), 1u);
  EXPECT_EQ(logical(BI_LOOPINT, "PUSHID 3\nPUSHID 5\nPUSHIW 1"), 0u);
  EXPECT_EQ(logical(BI_LOOPNUM, accInt(5) + "\n" + accDouble(4.5) + "\nPUSHIW 1"), 1u);
  EXPECT_EQ(logical(BI_LOOPNUM, accInt(5) + "\n" + accDouble(4.5) + "\nPUSHIW 0"), 0u);
  EXPECT_TRUE(reports.empty());
}

TEST_F(Operators, AnyValueEqualityAndEmptiness) {
  const std::string data = "one:\n.double 1.0\nt1:\n.string \"1\"\nhello:\n.string \"HELLO\"\nhello2:\n.string \"hello\"\n"
                           "empty:\n.string \"\"\n";
  // Hex words are pushed as ready-made values, "one" as a number constant and other labels as
  // string constants. The explicit std::string keeps the return types alike, which a lambda with a
  // deduced type requires.
  auto push = [](const std::string& what) {
    if (what.rfind("0x", 0) == 0) return "PUSHID " + what;
    if (what == "one") return std::string("PUSHLABEL one\nCODENUM");
    return "PUSHLABEL " + what + "\nCODESTR";
  };
  struct Case {
    std::string a, b;
    DWORD eq;
  } cases[] = {
      {"0x08000001", "one", 1},        // the integer 1 and the number 1.0
      {"0x08000001", "t1", 1},         // a text that is a number
      {"hello", "hello2", 1},          // texts without case
      {"hello", "0x08000001", 0},      // not a number: compared as texts
      {"0x04000001", "empty", 1},      // the null value's text is empty
      {"0x08000002", "0x08000003", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(logical(BI_ANYEQ, push(c.a) + "\n" + push(c.b), data), c.eq) << c.a << " = " << c.b;
    EXPECT_EQ(logical(BI_ANYNE, push(c.a) + "\n" + push(c.b), data), 1 - c.eq) << c.a << " <> " << c.b;
  }
  EXPECT_TRUE(reports.empty());  // failed conversions raise nothing
  // Comparing "HELLO" with 1 tries a number conversion that fails. That failure must not stay in
  // the context either, where it could be taken for an error of later code.
  EXPECT_EQ(ctx.err.wClass, 0);

  EXPECT_EQ(logical(BI_EMPTY, "PUSHID 0x04000001"), 1u);
  EXPECT_EQ(logical(BI_EMPTY, "PUSHID 0x04000005"), 0u);  // a keyword is never empty
  EXPECT_EQ(logical(BI_EMPTY, "PUSHLABEL empty\nCODESTR", data), 1u);
  EXPECT_EQ(logical(BI_NOTEMPTY, "PUSHLABEL hello\nCODESTR", data), 1u);
  // The integer 0 is a value like any other and does not count as empty.
  EXPECT_EQ(logical(BI_EMPTY, "PUSHID 0x08000000"), 0u);
}

TEST_F(Operators, ABadTextPointerIsAnErrorOfTheCall) {
  // Only the first pointer is bad; the null one is a valid empty text, so the single report can
  // come only from the first.
  runBody("ENTER 0\nNEWFRAME\nPUSHID 0x00330000\nPUSHID 0\nCALLBIPD 62\nLEAVEVAL");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, ERR_DAMAGED);
  EXPECT_EQ(reports[0].opcode, CALLBIPD);
  expectAtRest();
}

// The executor computes the commonest operands of + - * and of the any-value
// comparisons itself; each answer must be the routine's, bit for bit, with
// the same errors. A routine installed over the operator turns that off.
Builtin g_wrapped = nullptr;
// Does the same work as the saved routine but has another address, which is enough for the
// executor to stop using its short form.
DWORD throughRoutine(BuiltinCall& call) { return g_wrapped(call); }

TEST_F(Operators, ShortFormsAnswerAsTheRoutinesDo) {
  struct Case {
    unsigned op;
    std::string a, b;
  } cases[] = {
      {BI_PLUS, accInt(2), accInt(3)},
      {BI_PLUS, accInt(2147483647), accInt(1)},
      {BI_MINUS, accInt(-2147483647 - 1), accInt(1)},
      {BI_TIMES, accInt(65536), accInt(-65536)},
      {BI_TIMES, accInt(0), accDouble(-2.0)},
      {BI_PLUS, accDouble(4e9), accInt(7)},
      {BI_MINUS, accDouble(0.1), accDouble(0.3)},
      {BI_PLUS, accDouble(1.7e308), accDouble(1.7e308)},
      {BI_TIMES, accDouble(1e-200), accDouble(1e-200)},
      {BI_TIMES, accDouble(1e308), accInt(-10)},
      {BI_INCREMENT, accInt(2147483647), ""},
      {BI_DECREMENT, accDouble(0.5), ""},
  };
  // Compares doubles by their bits, since 0 * -2.0 gives -0.0, which == would accept as 0.0. The
  // suffix keeps an integer answer from matching a double whose bits print as the same number.
  auto bits = [](const Accumulator& a) {
    uint64_t u = 0;
    std::memcpy(&u, &a.d, sizeof u);
    return a.tag == 1 ? std::to_string(a.l) : std::to_string(u) + " as double";
  };
  for (const Case& c : cases) {
    reports.clear();
    std::string shortForm = bits(numeric(c.op, c.a, c.b));
    // A copy is needed because the second run clears and refills the same list.
    std::vector<Reported> shortReports = reports;
    g_wrapped = setBuiltin(c.op, throughRoutine);
    reports.clear();
    std::string routine = bits(numeric(c.op, c.a, c.b));
    // The routine must go back before the next case. Several cases share an operator, and wrapping
    // it again would save throughRoutine as its own target, which would then call itself without
    // end.
    setBuiltin(c.op, g_wrapped);
    EXPECT_EQ(shortForm, routine) << c.op << " " << c.a << " " << c.b;
    // Stops the test on a difference in length, since the loop below indexes both lists by the
    // length of one.
    ASSERT_EQ(shortReports.size(), reports.size()) << c.op << " " << c.a << " " << c.b;
    for (size_t i = 0; i < reports.size(); ++i) EXPECT_EQ(shortReports[i].message, reports[i].message);
  }
  struct Compare {
    unsigned op;
    DWORD a, b;
    DWORD result;
  } compares[] = {
      {BI_ANYLT, VALUEFROMINT(-3), VALUEFROMINT(2), 1}, {BI_ANYLT, VALUEFROMINT(2), VALUEFROMINT(2), 0},
      {BI_ANYLE, VALUEFROMINT(2), VALUEFROMINT(2), 1},  {BI_ANYLE, VALUEFROMINT(VALUE_INT_MAX), VALUEFROMINT(VALUE_INT_MIN), 0},
      {BI_ANYEQ, VALUEFROMINT(-1), VALUEFROMINT(-1), 1}, {BI_ANYNE, VALUEFROMINT(0), VALUEFROMINT(1), 1},
      {BI_ANYEQ, VALUEFROMINT(5), VALUE_EMPTY, 0},       {BI_ANYLT, VALUE_EMPTY, VALUEFROMINT(1), 1},
  };
  // Both ways are checked against the expected answer, not just against each other, so an error
  // they share would show. The pairs with VALUE_EMPTY cover operands that are not both integers.
  for (const Compare& c : compares) {
    std::string pushes = "PUSHID " + std::to_string(c.a) + "\nPUSHID " + std::to_string(c.b);
    EXPECT_EQ(logical(c.op, pushes), c.result) << c.op << " " << c.a << " " << c.b;
    g_wrapped = setBuiltin(c.op, throughRoutine);
    EXPECT_EQ(logical(c.op, pushes), c.result) << "routine " << c.op << " " << c.a << " " << c.b;
    setBuiltin(c.op, g_wrapped);
  }
  EXPECT_TRUE(reports.empty());
}

}  // namespace
