// show, hide and move from scripts: a rectangle on the viewed page of a real
// book changes through its class, as a set of its properties would.
#include <gtest/gtest.h>

#include <string>

#include "render/create.h"
#include "render/propids.h"
#include "script/shell_hooks.h"
#include "script/tests/send_fixture.h"
#include "store/objfile.h"
#include "store/objref.h"
#include "store/propids.h"

namespace {

constexpr WORD kRectangle = 8;

class ObjectCommands : public sendtest::Sends {
 protected:
  void SetUp() override {
    Sends::SetUp();
    if (HasFatalFailure()) return;
    CDBSTATUS st = 0;
    RECT bounds{1440, 1440, 2880, 2880};
    const WORD off = GRAPHICCREATE(&st, page(), kRectangle, &bounds);
    ASSERT_NE(off, 0) << int(st);
    box_ = page() - LOWORD(OBJOPTOOH(&st, page())) + off;
    ref_ = CDBOBJECTTOREFVALUE(&st, box_);
    const std::string n = "Box";
    CDBSETVALUE(&st, ref_, GOPROP_NAME, reinterpret_cast<OBJARG>(n.c_str()), static_cast<OBJARG>(n.size() + 1));
    ql::script::setShownLayer(bookRef_, 0, pageRef_);
  }
  void TearDown() override {
    ql::script::setShownLayer(0, 0, 0);
    Sends::TearDown();
  }
  // Runs the commands as a handler of the box; the first error, or "".
  std::string run(const std::string& body) {
    script(box_, "to handle probe\n" + body + "\nend\n");
    reports.clear();
    send("probe", PLSEND_MESSAGE, {}, ref_);
    if (reports.empty()) return "";
    return std::to_string(reports[0].wClass) + "/" + std::to_string(reports[0].wCode) + " " + reports[0].message;
  }
  DWORD raw(WORD id) {
    CDBSTATUS st = 0;
    DWORD r = CDBGETVALUE(&st, ref_, id, 0, 0);
    EXPECT_EQ(st, 0);
    return r;
  }

  BYTE* box_ = nullptr;
  DWORD ref_ = 0;
};

TEST_F(ObjectCommands, ShowHideAndMoveChangeTheObjectThroughItsClass) {
  EXPECT_EQ(run("if isObject(self) and isObject(this page) then\n  hide self\nend"), "");
  EXPECT_EQ(raw(GOPROP_VISIBLE), 0u);
  EXPECT_EQ(run("show rectangle \"Box\""), "");
  EXPECT_EQ(raw(GOPROP_VISIBLE), 1u);
  EXPECT_EQ(run("move self to 720,360"), "");
  EXPECT_EQ(raw(GOPROP_POSITION), MAKELONG(720, 360));
  EXPECT_EQ(run("move self by 100,-60"), "");
  EXPECT_EQ(raw(GOPROP_POSITION), MAKELONG(820, 300));
  // The fixture's book has no file yet: the store's refusal is the error.
  CDBSTATUS st = 0;
  EXPECT_TRUE(OBJFILESTATUS(&st, file()) & 1);
  EXPECT_EQ(run("save changes to this book"), "2/17 Impossible de sauvegarder un livre sans nom.");
  EXPECT_TRUE(OBJFILESTATUS(&st, file()) & 1);
  EXPECT_EQ(run("hide \"Box\""), "3/8151 Ce n'est pas un objet: Box.");
  EXPECT_EQ(run("move 12 by 1,1"), "3/8151 Ce n'est pas un objet: 12.");
}

}  // namespace
