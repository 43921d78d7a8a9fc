// Requests to a segment count the type word: a record of n bytes asks for n + 2.
// A layer in a segment of its own, with its member table (and, when asked,
// its layer object list), and graphic objects made beside it. Objects are
// minimal graphic records: id number at 0, owner at 4, name handle at 6.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/members.h"
#include "store/status.h"
#include "store_fixture.h"

namespace containertest {

struct FatalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
inline void throwingFatal(const std::string& text, const char*, int) { throw FatalError(text); }

class ContainerTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    oldFatal_ = ql::store::setFatalHook(throwingFatal);
    CDBSTATUS st = 0;
    file_ = OBJFILECREATE(&st, OBJKIND_BOOK);
    ASSERT_NE(file_, 0);
    layer_ = newLayer(OBJTYPE_BACKGROUND);
  }
  void TearDown() override {
    CDBSTATUS st = 0;
    for (void* p : locked_) OBJUNLOCK(&st, p);
    OBJFILECLOSE(&st, file_, TRUE);
    ql::store::setFatalHook(oldFatal_);
    StoreTest::TearDown();
  }
  // A page or background with its member table at offset 46.
  BYTE* newLayer(WORD type) {
    CDBSTATUS st = 0;
    OBJID id = OBJNEWSEG(&st, file_, type, type == OBJTYPE_PAGE ? 79 + 2 : 101 + 2);
    EXPECT_NE(id, 0u);
    auto* p = static_cast<BYTE*>(OBJLOCK(&st, file_, id));
    locked_.push_back(p);
    auto* t = static_cast<BYTE*>(OBJNEWNEAR(&st, p, MAKELONG(MEMBERTABLE_SIZE + 2, OBJTYPE_MEMBERTABLE)));
    EXPECT_NE(t, nullptr);
    ql::store32(t + 4, id);
    ql::store16(p + 46, off(t));
    return p;
  }
  BYTE* base(const void* p = nullptr) const { return ql::store::segmentBase(p ? p : layer_); }
  WORD off(const void* p) const { return static_cast<WORD>(static_cast<const BYTE*>(p) - base(p)); }
  BYTE* at(WORD offset, const void* seg = nullptr) const { return base(seg) + offset; }
  BYTE* table(const void* layer = nullptr) const { return ql::store::memberTableOf(layer ? layer : layer_); }
  // A graphic object of `type` in the layer's segment; its offset.
  WORD newObject(WORD type, DWORD idnumber, const char* name = nullptr, BYTE* layer = nullptr, WORD bytes = 40) {
    layer = layer ? layer : layer_;
    CDBSTATUS st = 0;
    auto* p = static_cast<BYTE*>(OBJNEWNEAR(&st, layer, MAKELONG(static_cast<WORD>(bytes + 2), type)));
    EXPECT_NE(p, nullptr) << int(st);
    ql::store32(p, idnumber);
    if (name) {
      auto* s = static_cast<BYTE*>(OBJNEWNEAR(&st, layer, MAKELONG(static_cast<WORD>(strlen(name) + 1 + 2), 0)));
      std::memcpy(s, name, strlen(name) + 1);
      ql::store16(p + 6, off(s));
    }
    return off(p);
  }
  // The (id, offset) pairs of a table in order.
  std::vector<std::pair<OBJID, WORD>> entries(const BYTE* t = nullptr) const {
    t = t ? t : table();
    std::vector<std::pair<OBJID, WORD>> out;
    const BYTE* e = base(t) + ql::load16(t + 8);
    for (WORD i = 0; i < ql::load16(t + 2); ++i) out.emplace_back(ql::load32(e + 6 * i), ql::load16(e + 6 * i + 4));
    return out;
  }
  static WORD capacity(const BYTE* t) { return ql::load16(t); }

  HOBJFILE file_ = 0;
  BYTE* layer_ = nullptr;
  std::vector<void*> locked_;
  ql::store::FatalHook oldFatal_ = nullptr;
};

}  // namespace containertest
