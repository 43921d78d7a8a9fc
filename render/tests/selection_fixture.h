// A shown page with the selection and the undo log: objects made on it,
// the selection commands and undo run on its instance, properties read and
// set, the book and background at hand; every log and selection forgotten
// after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "render/create.h"
#include "render/select.h"
#include "render/undo.h"
#include "shown_book_fixture.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/members.h"

namespace selectiontest {

class SelectionTest : public shownbook::ShownBookTest {
 protected:
  void TearDown() override {
    UNDOCLEAR(client_);
    ql::render::resetSelectionForTesting();
    ql::render::resetUndoForTesting();
    ShownBookTest::TearDown();
  }
  // An object of `type` on the page (or in a container), on top of the others.
  uint8_t* make(WORD type, RECT r = {100, 100, 900, 700}, void* container = nullptr) {
    CDBSTATUS st = 0;
    const WORD off = GRAPHICCREATE(&st, container ? container : page_, type, &r);
    EXPECT_NE(off, 0) << "type " << type << " status " << int(st);
    return off ? ql::store::segmentBase(page_) + off : nullptr;
  }
  // A selection command; without `out` its status must be 0.
  DWORD cmd(WORD command, DWORD flags = 0, DWORD arg = 0, CDBSTATUS* out = nullptr) {
    CDBSTATUS st = 0;
    const DWORD r = CDBSENDSELECT(&st, client_, command, flags, arg);
    if (out) *out = st;
    else EXPECT_EQ(st, 0) << "command " << std::hex << command;
    return r;
  }
  void select(std::initializer_list<const uint8_t*> objects) {
    cmd(SEL_NONE);
    for (const uint8_t* o : objects) cmd(SEL_ADD, offsetOf(o));
  }
  CDBSTATUS undo() {
    CDBSTATUS st = 0;
    CDBSENDUNDO(&st, client_, UNDO_REPLAY);
    return st;
  }
  static DWORD get(void* object, WORD property, OBJARG a = 0, OBJARG b = 0) {
    CDBSTATUS st = 0;
    const DWORD r = OBJEXPORTMSGNEAR(&st, object, property, a, b, OBJMODE_GET);
    ql::store::setSendMode(OBJMODE_MESSAGE);
    EXPECT_EQ(st, 0) << std::hex << property;
    return r;
  }
  static CDBSTATUS set(void* object, WORD property, OBJARG a, OBJARG b = 0) {
    CDBSTATUS st = 0;
    OBJEXPORTMSGNEAR(&st, object, property, a, b, OBJMODE_SET);
    ql::store::setSendMode(OBJMODE_MESSAGE);
    return st;
  }
  // A text property read (at most 255 characters) and set.
  static std::string text(void* object, WORD property) {
    char buf[256] = {};
    get(object, property, reinterpret_cast<OBJARG>(buf), sizeof buf);
    return buf;
  }
  static CDBSTATUS setText(void* object, WORD property, const char* t) {
    return set(object, property, reinterpret_cast<OBJARG>(t), static_cast<OBJARG>(std::strlen(t) + 1));
  }

 public:
  void* book() const {
    CDBCLIENTSTATE* cs = ql::store::clientStateOf(ql::store::instanceOf(client_)->hClientState);
    return ql::store::bookEntryOf(cs->hBookEntry)->lpBook;
  }
  void* background() const {
    CDBCLIENTSTATE* cs = ql::store::clientStateOf(ql::store::instanceOf(client_)->hClientState);
    return ql::store::layerOf(cs->hBkgndLayer)->lpObject;
  }
};

}  // namespace selectiontest
