// The transition driver: the mapping of the settings' words onto the
// engine, the life of a prepared effect record, and a page change shown
// through an effect in a started reader.
#include <gtest/gtest.h>

#include "ql30utl/fx.h"
#include "reader/tests/reader_fixture.h"
#include "reader/transition.h"
#include "script/evaluate.h"

namespace {

TEST(TransitionMapping, SpeedStyleAndDirectionWords) {
  struct Case {
    WORD word, speed, style, direction;
  };
  const Case cases[] = {
      {73, 1, 3, 1}, {74, 2, 3, 1}, {0, 0, 3, 1}, {5, 0, 2, 1},
      {7, 0, 0, 1},  {8, 0, 1, 1},  {9, 0, 5, 1}, {75, 0, 3, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ql::reader::fxSpeedOf(c.word), c.speed) << c.word;
    EXPECT_EQ(ql::reader::fxStyleOf(c.word), c.style) << c.word;
    EXPECT_EQ(ql::reader::fxDirectionOf(c.word), c.direction) << c.word;
  }
}

class TransitionTest : public readertest::ReaderTest {
 protected:
  void TearDown() override {
    ql::reader::clearFxSettings();
    ql::reader::setTransitionFrameObserver(nullptr);
    readertest::ReaderTest::TearDown();
  }
};

unsigned g_frames = 0;

TEST_F(TransitionTest, APreparedRecordIsUsedOnceAndFreed) {
  ASSERT_TRUE(start(makeBook("two.qln", 2)));
  pump();
  // A record replaced before it is used is freed.
  ql::reader::FxSettings s;
  s.set = true;
  s.prepared = ORVAQLNFXPARSESTRING("wipe right fast", nullptr);
  ASSERT_TRUE(s.prepared);
  HGLOBAL first = s.prepared;
  ql::reader::setFxSettings(s);
  s.prepared = ORVAQLNFXPARSESTRING("dissolve fast", nullptr);
  HGLOBAL second = s.prepared;
  ql::reader::setFxSettings(s);
  EXPECT_EQ(GlobalSize(first), 0u);
  // The page change takes the record, runs it frame by frame and frees it.
  g_frames = 0;
  ql::reader::setTransitionFrameObserver([](unsigned f) { g_frames = f; });
  key(VK_NEXT);
  EXPECT_EQ(main()->dwPageNumber, 2u);
  EXPECT_GT(g_frames, 1u);
  EXPECT_EQ(GlobalSize(second), 0u);
  EXPECT_FALSE(ql::reader::fxSettings().set);
  EXPECT_FALSE(ql::reader::fxSettings().prepared);
  // The settings were used once: the next change shows no effect.
  unsigned after = g_frames;
  key(VK_NEXT);
  EXPECT_EQ(g_frames, after);
}

TEST_F(TransitionTest, ScriptCommandsSetTheNextPageChangesEffect) {
  ASSERT_TRUE(start(makeBook("two.qln", 2)));
  pump();
  g_frames = 0;
  ql::reader::setTransitionFrameObserver([](unsigned f) { g_frames = f; });
  ASSERT_TRUE(ql::reader::shell().runtimeStarted);
  EXPECT_TRUE(PLEXECUTETEXT("fxdissolve", 0, main()->vPage));
  EXPECT_TRUE(ql::reader::fxSettings().set);
  EXPECT_EQ(ql::reader::fxSettings().type, ORVAQLNFXEFFECTSTRINGTOID("dissolve"));
  EXPECT_TRUE(PLEXECUTETEXT("transition \"zoom fast\"", 0, main()->vPage));
  EXPECT_TRUE(ql::reader::fxSettings().prepared);
  EXPECT_TRUE(PLEXECUTETEXT("go to next page", 0, main()->vPage));
  pump();
  EXPECT_EQ(main()->dwPageNumber, 2u);
  EXPECT_GT(g_frames, 1u);
}

}  // namespace
