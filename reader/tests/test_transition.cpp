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

// The words of the commands reach the settings: the direction and the
// speed together, a colour or a page to go to, a point.
TEST_F(TransitionTest, TheCommandsWordsDestinationsAndPointsReachTheSettings) {
  ASSERT_TRUE(start(makeBook("three.qln", 3)));
  pump();
  ASSERT_TRUE(ql::reader::shell().runtimeStarted);
  struct Case {
    const char* command;
    WORD speed, style;
    bool colour;
    DWORD rgb;
  };
  const Case cases[] = {
      {"fxwipe left fast", 74, 5, false, 0},
      {"fxwipe bottom", 0, 8, false, 0},
      {"fxdissolve normal", 73, 0, false, 0},
      {"fxdissolve slow to black", 72, 0, true, 0x000000},
      {"fxdissolve to white", 0, 0, true, 0xFFFFFF},
      {"fxzoom fast to \"0,0,255\"", 74, 0, true, 0xFF0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ql::reader::clearFxSettings();
    EXPECT_TRUE(PLEXECUTETEXT(c.command, 0, main()->vPage));
    const ql::reader::FxSettings& s = ql::reader::fxSettings();
    EXPECT_TRUE(s.set);
    EXPECT_EQ(s.speed, c.speed);
    EXPECT_EQ(s.style, c.style);
    EXPECT_EQ((s.destination & 0xF0) != ql::reader::kFxNoColour, c.colour);
    if (c.colour) {
      EXPECT_EQ(s.colour, c.rgb);
    }
  }
  ql::reader::clearFxSettings();
  EXPECT_TRUE(PLEXECUTETEXT("fxzoom at 30,40", 0, main()->vPage));
  EXPECT_TRUE(ql::reader::fxSettings().flags & ql::reader::kFxPointGiven);
  EXPECT_EQ(ql::reader::fxSettings().point.x, 30);
  EXPECT_EQ(ql::reader::fxSettings().point.y, 40);
  // A transition to a colour runs (it used to stop on the colour's word).
  EXPECT_TRUE(PLEXECUTETEXT("transition \"wipe right\" to black", 0, main()->vPage));
  EXPECT_TRUE(ql::reader::fxSettings().prepared);
  // A page as the destination: the reader goes there through the effect.
  g_frames = 0;
  ql::reader::setTransitionFrameObserver([](unsigned f) { g_frames = f; });
  EXPECT_TRUE(PLEXECUTETEXT("fxdissolve fast to page 3", 0, main()->vPage));
  pump();
  EXPECT_EQ(main()->dwPageNumber, 3u);
  EXPECT_GT(g_frames, 1u);
  EXPECT_FALSE(ql::reader::fxSettings().set);
  ql::reader::setTransitionFrameObserver(nullptr);
}

}  // namespace
