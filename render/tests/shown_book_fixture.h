// A book the store made and shows in a client instance: the page's objects
// live in the loaded layer, as the reader finds them. Notifications to the
// instance go to `notified` (null: dropped).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/dospath.h"
#include "render/classes.h"
#include "render/display.h"
#include "render/gobject.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/memberorder.h"
#include "store/pagelist.h"

namespace shownbook {

using ql::render::GraphicObjectView;
using ql::render::graphicClassRow;
namespace head = ql::render::head;

// Gives a reference to one pointer shared by the tests, so a handler is installed by assigning to
// the call. TearDown sets it back to null.
inline DWORD (*&notified())(WORD, WORD, WORD, CDBNOTIFYPARAM*) {
  static DWORD (*f)(WORD, WORD, WORD, CDBNOTIFYPARAM*) = nullptr;
  return f;
}
// This is what the client is created with. It looks the handler up at each call, so a test can
// install or change one after SetUp.
inline DWORD quiet(WORD code, WORD w1, WORD w2, CDBNOTIFYPARAM* p) { return notified() ? notified()(code, w1, w2, p) : 0; }

class ShownBookTest : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qlhitbookXXXXXX";
    // mkdtemp writes the directory's real name over the X's, which is why the template is a
    // writable array.
    dir_ = mkdtemp(tmpl);
    // Both variables point into the temporary directory before the path layer is reset, so
    // settings looked up through them stay out of the user's home.
    setenv("HOME", dir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ + "/cfg").c_str(), 1);
    ql::platform::dos::resetForTests();
    CDBSTATUS st = CDBSTATUS_NOT_REBUILT;  // not 0: the call must clear it
    CDBINIT(&st);
    ASSERT_EQ(st, 0);
    IMINSTALLDISPLAY();
    client_ = CDBCREATEINSTANCE(&st, quiet, 1, 0);
    ASSERT_NE(client_, 0);
    ASSERT_TRUE(CDBFILENEW(&st, client_, 9600, 7200)) << int(st);
    ASSERT_TRUE(CDBVIEWPAGE(&st, client_, CDBNAV_FIRST, 0)) << int(st);
    // The page's layer handle is read after the view call, which is what puts a page in the client
    // state.
    CDBCLIENTSTATE* cs = ql::store::clientStateOf(ql::store::instanceOf(client_)->hClientState);
    binding_ = cs->hPageLayer;
    page_ = ql::store::layerOf(binding_)->lpObject;
    ASSERT_NE(page_, nullptr);
  }
  void TearDown() override {
    CDBSTATUS st = 0;
    CDBVIEWNONE(&st, client_);
    CDBFILECLOSE(&st, client_, TRUE);
    // Cleared after the close, so a test's handler still receives whatever the close sends.
    notified() = nullptr;
    ql::render::resetDisplayForTesting();
    ql::store::resetLayersForTesting();
    ql::store::resetBookListForTesting();
    ql::store::resetClientsForTesting();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // A rectangle on the page (or in a container), on top of the others.
  uint8_t* add(RECT r, void* container = nullptr) {
    // Fills the record by hand: allocation, bounds, a running id and line style, then the
    // attachment to its parent, which comes last so that a finished record is listed.
    CDBSTATUS st = 0;
    const WORD off = GRAPHICALLOC(&st, page_, LOWORD(OBJOPTOOH(&st, page_)), MAKELONG(graphicClassRow(8)->size, 8));
    EXPECT_NE(off, 0) << int(st);
    // The lock serves to turn the offset into a pointer. It is let go at once, and the returned
    // pointer relies on the shown page staying loaded.
    auto* rec = static_cast<uint8_t*>(OBJLOCKNEAR(&st, page_, off));
    OBJUNLOCK(&st, rec);
    GraphicObjectView v = GraphicObjectView::of(rec);
    v.setRect(head::kBounds, r);
    v.setDword(head::kId, nextId_++);
    v.setByte(graphicClassRow(8)->lineStyle, 4);
    v.setByte(graphicClassRow(8)->pattern, 255);
    EXPECT_TRUE(CDBATTACHTOPARENT(&st, rec, container ? container : page_, -1)) << int(st);
    // Draw lists built before this moment do not hold the new record, so they are dropped and made
    // again.
    IMINVALIDATEDRAWLISTS();
    return rec;
  }
  WORD offsetOf(const void* rec) {
    CDBSTATUS st = 0;
    return LOWORD(OBJOPTOOH(&st, rec));
  }
  std::string dir_;
  CDBHANDLE client_ = 0;
  WORD binding_ = 0;
  uint8_t* page_ = nullptr;
  DWORD nextId_ = 0x2001;
};

}  // namespace shownbook
