#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "ql30utl/libmain.h"

namespace {

TEST(LibraryStart, LoadMadeTheLibraryHeap) {
  UINT seg = ql::utl::libraryDataSegment();
  ASSERT_NE(seg, 0);
  EXPECT_EQ(GlobalSize(seg), ql::utl::kLibraryHeapSize);
  UINT old = PlatformSetDataSegment(seg);
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE, 64);
  EXPECT_NE(h, 0);
  EXPECT_EQ(LocalFree(h), 0);
  EXPECT_EQ(LocalAlloc(LMEM_FIXED, ql::utl::kLibraryHeapSize), 0);  // bounded by the heap size
  PlatformSetDataSegment(old);
}

TEST(LibraryStart, FailingStepsRefuseTheLoad) {
  HINSTANCE inst = ql::utl::libraryInstance();
  UINT seg = ql::utl::libraryDataSegment();
  HGLOBAL fresh = GlobalAlloc(GMEM_MOVEABLE, 256);
  EXPECT_EQ(UTILLIBMAIN(0x1234, fresh, 0), 0);       // no heap size
  EXPECT_EQ(UTILLIBMAIN(0x1234, 0x7FF0, 256), 0);    // no such segment
  EXPECT_EQ(ql::utl::libraryInstance(), inst);       // a failed start changes nothing
  EXPECT_EQ(UTILLIBMAIN(0x1234, fresh, 256), 1);
  EXPECT_EQ(ql::utl::libraryInstance(), 0x1234);
  EXPECT_EQ(ql::utl::libraryDataSegment(), fresh);
  EXPECT_EQ(UTILLIBMAIN(inst, seg, ql::utl::kLibraryHeapSize), 1);  // put the real start back
  GlobalFree(fresh);
}

}  // namespace
