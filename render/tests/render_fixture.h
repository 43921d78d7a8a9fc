#pragma once

#include <gtest/gtest.h>

#include "render/classes.h"
#include "render/gobject.h"
#include "store/dispatch.h"
#include "store/tests/store_fixture.h"

// A new object file with one page segment to put graphic records in.
class RenderTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    GRAPHICREGISTERCLASSES();
    CDBSTATUS st = 0;
    file_ = OBJFILECREATE(&st, OBJKIND_BOOK);
    ASSERT_NE(file_, 0);
    page_ = OBJNEWSEG(&st, file_, 5, 120);
    ASSERT_NE(page_, 0u) << int(st);
    seg_ = static_cast<uint8_t*>(OBJLOCK(&st, file_, page_));
    ASSERT_NE(seg_, nullptr);
  }
  void TearDown() override {
    CDBSTATUS st = 0;
    OBJUNLOCK(&st, seg_);
    OBJFILECLOSE(&st, file_, TRUE);
    StoreTest::TearDown();
  }
  // A record of a type made by the allocator, at its row's size.
  uint8_t* make(WORD type, WORD* offset = nullptr) {
    CDBSTATUS st = 0;
    const GRAPHICCLASSROW* row = ql::render::graphicClassRow(type);
    WORD off = GRAPHICALLOC(&st, seg_, LOWORD(page_), MAKELONG(row->size, type));
    EXPECT_NE(off, 0) << "type " << type << " status " << int(st);
    if (offset) *offset = off;
    return off ? static_cast<uint8_t*>(OBJLOCKNEAR(&st, seg_, off)) : nullptr;
  }
  void release(uint8_t* rec) {
    CDBSTATUS st = 0;
    OBJUNLOCK(&st, rec);
  }
  // A property get or set, or a message, dispatched by the record's type.
  DWORD send(uint8_t* rec, WORD mode, WORD number, OBJARG a, OBJARG b, CDBSTATUS* st) {
    DWORD r = OBJEXPORTMSGNEAR(st, rec, number, a, b, mode);
    ql::store::setSendMode(OBJMODE_MESSAGE);
    return r;
  }
  HOBJFILE file_ = 0;
  OBJID page_ = 0;
  uint8_t* seg_ = nullptr;
};
