// Floating-point errors from this machine's status and from failed functions.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "values/matherr.h"
#include "values/tests/context_fixture.h"

namespace {

// Checks how floating-point errors become messages. Three sources feed MATHERROR: a function
// failure recorded by MATHEXCEPTION, a status left in the context, and the processor's own status
// flags. Each report uses up what it was based on. The flags outlive a test, so the setup clears
// them before each one.
class MathErrorTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    MATHERRFLOAT();
  }
};

// Volatile operands force the arithmetic to happen at run time; computed by the compiler, it might
// raise no flag.
volatile double zero = 0.0, one = 1.0, big = DBL_MAX, tiny = DBL_MIN;

TEST_F(MathErrorTest, TheUnitsStatusNamesTheErrorByPriority) {
  struct {
    void (*raise)();
    WORD status;
    const char* message;
  } cases[] = {
      {[] { volatile double r = one / zero; (void)r; }, FPS_ZERODIVIDE, "4/8110: Erreur: Divide by zero."},
      {[] { volatile double r = big * 10.0; (void)r; }, FPS_OVERFLOW, "4/8110: Erreur: Overflow."},
      {[] { volatile double r = tiny / 1e10; (void)r; }, FPS_UNDERFLOW, "4/8110: Erreur: Underflow."},
      {[] { volatile double r = zero / zero; (void)r; }, FPS_INVALID, "4/8110: Erreur: Invalid."},
      {[] {
         volatile double r = one / zero;
         volatile double s = big * 10.0;
         (void)r;
         (void)s;
       },
       FPS_ZERODIVIDE | FPS_OVERFLOW, "4/8110: Erreur: Divide by zero."},
  };
  for (auto& c : cases) {
    c.raise();
    WORD s = MATHERRFLOAT();
    // Only the expected bits are compared, since an operation may set others too.
    EXPECT_EQ(c.status, s & c.status) << c.message;
    EXPECT_EQ(0, MATHERRFLOAT()) << "read and cleared";
    // The first reading cleared the flags, so the error has to be raised again.
    c.raise();
    MATHERROR(&ctx);
    EXPECT_EQ(c.message, error());
    EXPECT_EQ(0, MATHERRFLOAT()) << "MATHERROR took the status";
  }
}

TEST_F(MathErrorTest, InexactResultsAreNoError) {
  volatile double r = one / 3.0;
  (void)r;
  EXPECT_EQ(0, MATHERRFLOAT());
}

TEST_F(MathErrorTest, TheStatusLeftInTheContextComesFirstAndIsCleared) {
  volatile double r = one / zero;
  (void)r;
  // The division has already set the unit's flag, yet Overflow from the context is reported.
  ctx.wFpStatus = FPS_OVERFLOW | 0x20;
  MATHERROR(&ctx);
  EXPECT_EQ("4/8110: Erreur: Overflow.", error());
  EXPECT_EQ(0, ctx.wFpStatus);
  ctx.wFpStatus = FPS_DENORMAL;
  MATHERROR(&ctx);
  EXPECT_EQ("4/8110: Erreur: Denormal.", error());
}

TEST_F(MathErrorTest, AFailedFunctionIsReportedWithItsArguments) {
  MATHEXCEPTIONREC e{1, "log", -1.5, 0.0, NAN};
  EXPECT_EQ(1, MATHEXCEPTION(&e));
  MATHERROR(&ctx);
  EXPECT_EQ("3/8022: Erreur Domain dans log(-1.5,0)", error());
  MATHEXCEPTIONREC p{3, "pow", 1e300, 25, HUGE_VAL};
  MATHEXCEPTION(&p);
  MATHERROR(&ctx);
  EXPECT_EQ("3/8022: Erreur Overflow dans pow(1e+300,25)", error());
  // The record is taken once; then the unit's status applies.
  volatile double r = one / zero;
  (void)r;
  MATHERROR(&ctx);
  EXPECT_EQ("4/8110: Erreur: Divide by zero.", error());
  // Types 1 and 3 read Domain and Overflow; 9 has no name of its own and falls back to Invalid.
  MATHEXCEPTIONREC odd{9, "f", 1, 2, 0};
  MATHEXCEPTION(&odd);
  MATHERROR(&ctx);
  EXPECT_EQ("3/8022: Erreur Invalid dans f(1,2)", error());
}

}  // namespace
