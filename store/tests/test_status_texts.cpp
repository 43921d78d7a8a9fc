// Every status the object store can leave in a caller's status byte has a text
// in string group 6, so no error box is left with "status N has no text".
#include <gtest/gtest.h>

#include <string>

#include "ql30utl/strmgr.h"
#include "store/status.h"

namespace {

bool hasText(int code) {
  char buf[512] = {};
  return LOADRESSTR(static_cast<SHORT>(code), buf, sizeof buf) && buf[0] != '\0';
}

TEST(StatusTexts, EveryObjectFileStatusHasAText) {
  ql::utl::strmgr::setSourceForTesting(nullptr);
  for (int code = 0; code < 256; ++code) {
    if (ql::store::isObjectFileStatus(static_cast<BYTE>(code))) {
      EXPECT_TRUE(hasText(code)) << "status " << code;
    }
  }
}

// The codes the other families of the store raise: clients and instances,
// books, layers and their lists, scripts, resources, streams and merging.
TEST(StatusTexts, EveryFamilyStatusHasAText) {
  ql::utl::strmgr::setSourceForTesting(nullptr);
  const int codes[] = {7,  14, 17, 19, 20, 23, 24, 29, 33,  44,  46,  54,  55,  56,  57,  60,  61,  62,
                       66, 72, 83, 87, 105, 106, 121, 127, 132, 134, 135, 157, 163, 182, 191, 192, 203, 237, 255};
  for (int code : codes) EXPECT_TRUE(hasText(code)) << "status " << code;
}

}  // namespace
