// AllowDrag and AllowDrop that no script handles answer the object's
// defaultAllowDrag and defaultAllowDrop as logicals, through the runtime's
// send as a script sees them and as the drag tracking asks.
#include <gtest/gtest.h>

#include <string>

#include "reader/dragdefaults.h"
#include "reader/tests/reader_fixture.h"
#include "reader/tracking.h"
#include "reader/viewer.h"
#include "render/propids.h"
#include "script/send.h"
#include "tools/bookdesc/bookdesc.h"
#include "store/objref.h"

namespace {

const char kBook[] = R"({ "size": "9600,7200", "backgrounds": [ { "name": "B", "objects": [] } ],
  "pages": [ { "name": "P", "background": "B", "objects": [
    { "type": "Rectangle", "name": "Plain", "bounds": "720,720,1440,1440" },
    { "type": "Rectangle", "name": "Fresh", "bounds": "2000,720,2880,1440" } ] } ] })";

class DragDefaultsTest : public readertest::ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    std::string error;
    ASSERT_TRUE(ql::bookdesc::buildBook(kBook, path(""), path("d.qln"), &error)) << error;
    ASSERT_TRUE(start(path("d.qln")));
    pump();
  }
  static DWORD object(const char* name) {
    CDBSTATUS st = 0;
    return CDBCREATEGRAPHICREF(&st, 0, LOWORD(main()->vPage), CDBFIND_BYNAME, 0, reinterpret_cast<OBJARG>(name));
  }
  static VALUE ask(const char* message, DWORD ref) {
    PLEXECRECORD rec{};
    return PLSENDBYNAMEARGS(&rec, message, PLSEND_MESSAGE, 0, nullptr, ref);
  }
};

TEST_F(DragDefaultsTest, AnswerTheObjectsDefaultsAsLogicals) {
  const DWORD plain = object("Plain");
  ASSERT_NE(plain, 0u);
  ASSERT_NE(plain, CDBREF_NULL);
  for (bool on : {false, true}) {
    CDBSTATUS st = 0;
    CDBSETVALUE(&st, plain, GOPROP_ALLOWDRAG, on, 0);
    CDBSETVALUE(&st, plain, GOPROP_ALLOWDROP, !on, 0);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(ask("AllowDrag", plain), ql::reader::logicalValue(on)) << on;
    EXPECT_EQ(ask("AllowDrop", plain), ql::reader::logicalValue(!on)) << on;
  }
  CDBDEREFVALUE(plain);
  // A new object neither drags nor takes drops; the drag tracking asks by number.
  const DWORD fresh = object("Fresh");
  EXPECT_EQ(VIEWERCALLSCRIPT(MAKELONG(0, ql::reader::kMsgAllowDrop), 0, nullptr, fresh, main()),
            ql::reader::logicalValue(false));
  EXPECT_EQ(VIEWERCALLSCRIPT(MAKELONG(0, ql::reader::kMsgAllowDrag), 0, nullptr, fresh, main()),
            ql::reader::logicalValue(false));
  CDBDEREFVALUE(fresh);
}

}  // namespace
