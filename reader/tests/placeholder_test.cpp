/*
 * Makes one cursor lookup, expecting the arrow for track code 100.
 */
#include <gtest/gtest.h>
#include "reader/cursor.h"
TEST(Build, Links) { EXPECT_EQ(CURSORFORTRACKCODE(100), CURSOR_ARROW); }
