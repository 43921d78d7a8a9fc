// Editing a page in the reader on the headless display: a rectangle moved,
// deleted and pasted through the selection commands, then undone and redone
// with the Edit commands; after each step the window shows it, and each undo
// or redo gives the objects back their exact bytes.
#include "reader/tests/editing_fixture.h"

#include "ql30utl/units.h"
#include "reader/editing.h"
#include "render/create.h"
#include "render/gobject.h"
#include "render/layerbind.h"
#include "render/propids.h"
#include "render/select.h"
#include "render/select_internal.h"
#include "render/undo.h"
#include "store/members.h"

namespace {

using editingtest::EditingTest;
using editingtest::kGreen;
using editingtest::kWhite;
using ql::render::GraphicObjectView;

TEST_F(EditingTest, AMoveUndoesAndRedoesOnTheScreenAndInTheBytes) {
  const WORD a = rectangle(20, 20, 80, 60);
  EXPECT_EQ(screenAt(50, 40), kGreen);
  const std::vector<BYTE> before = bytes(a);
  EXPECT_FALSE(READEREDITAVAILABLE(main(), ql::reader::kEditUndo)) << "nothing to undo yet";
  select(SEL_ADD, a);
  select(SEL_MOVE, 0, MAKELONG(CXTTOPXT(100), 0));
  EXPECT_EQ(screenAt(50, 40), kWhite);
  EXPECT_EQ(screenAt(150, 40), kGreen);
  const std::vector<BYTE> moved = bytes(a);
  EXPECT_TRUE(READEREDITAVAILABLE(main(), ql::reader::kEditUndo));
  EXPECT_FALSE(READEREDITAVAILABLE(main(), ql::reader::kEditRedo));
  ASSERT_TRUE(edit(ql::reader::kEditUndo));
  EXPECT_EQ(bytes(a), before);
  EXPECT_EQ(screenAt(50, 40), kGreen);
  EXPECT_EQ(screenAt(150, 40), kWhite);
  EXPECT_FALSE(edit(ql::reader::kEditUndo)) << "the log now redoes";
  ASSERT_TRUE(edit(ql::reader::kEditRedo));
  EXPECT_EQ(bytes(a), moved);
  EXPECT_EQ(screenAt(150, 40), kGreen);
}

TEST_F(EditingTest, ADeleteUndoesAndRedoes) {
  const WORD a = rectangle(20, 20, 80, 60);
  const std::vector<BYTE> before = bytes(a);
  select(SEL_ADD, a);
  ASSERT_TRUE(edit(ql::reader::kEditClear));
  EXPECT_FALSE(listed(a));
  EXPECT_EQ(screenAt(50, 40), kWhite);
  ASSERT_TRUE(edit(ql::reader::kEditUndo));
  EXPECT_TRUE(listed(a));
  EXPECT_EQ(bytes(a), before);
  EXPECT_EQ(screenAt(50, 40), kGreen);
  ASSERT_TRUE(edit(ql::reader::kEditRedo));
  EXPECT_EQ(screenAt(50, 40), kWhite);
}

TEST_F(EditingTest, APasteUndoesAndRedoes) {
  const WORD a = rectangle(20, 20, 80, 60);
  select(SEL_ADD, a);
  ASSERT_TRUE(edit(ql::reader::kEditCopy));
  ASSERT_TRUE(READEREDITAVAILABLE(main(), ql::reader::kEditPaste));
  ASSERT_TRUE(edit(ql::reader::kEditPaste));
  const std::vector<WORD> pasted = ql::render::selectionOf(instance_);
  ASSERT_EQ(pasted.size(), 1u);
  ASSERT_NE(pasted[0], a);
  // The copy moves off the original, so that the screen tells them apart.
  select(SEL_MOVE, 0, MAKELONG(CXTTOPXT(100), 0));
  ASSERT_TRUE(edit(ql::reader::kEditUndo));  // the move
  select(SEL_NONE);
  ql::render::UndoState s = ql::render::undoStateOf(instance_);
  EXPECT_EQ(s.entries, 0u) << "selecting anew discards the log";
  // Paste again: this time the paste is the last action.
  select(SEL_ADD, pasted[0]);
  ASSERT_TRUE(edit(ql::reader::kEditPaste));
  const WORD second = ql::render::selectionOf(instance_)[0];
  const std::vector<BYTE> secondBytes = bytes(second);
  ASSERT_TRUE(edit(ql::reader::kEditUndo));
  EXPECT_FALSE(listed(second));
  ASSERT_TRUE(edit(ql::reader::kEditRedo));
  EXPECT_TRUE(listed(second));
  EXPECT_EQ(bytes(second), secondBytes);
  EXPECT_EQ(screenAt(50, 40), kGreen);
}

TEST_F(EditingTest, TurningThePageEndsTheLogAndFreesOnlyWhatItKept) {
  // Page 2 gets a rectangle made first, as page 1's will be: the same
  // offset, type and id in another segment.
  key(VK_NEXT);
  ASSERT_EQ(main()->dwPageNumber, 2u);
  const WORD twin = rectangle(20, 20, 80, 60);
  const OBJID twinId = GraphicObjectView::of(base() + twin).id();
  key(VK_PRIOR);
  ASSERT_EQ(main()->dwPageNumber, 1u);
  const WORD a = rectangle(20, 20, 80, 60);
  select(SEL_ADD, a);
  ASSERT_TRUE(edit(ql::reader::kEditClear));
  key(VK_NEXT);  // page 1's log ends here
  ASSERT_EQ(main()->dwPageNumber, 2u);
  EXPECT_FALSE(READEREDITAVAILABLE(main(), ql::reader::kEditUndo));
  EXPECT_TRUE(listed(twin)) << "page 2's rectangle stays";
  EXPECT_EQ(GraphicObjectView::of(base() + twin).id(), twinId);
  EXPECT_EQ(screenAt(50, 40), kGreen);
  key(VK_PRIOR);
  EXPECT_FALSE(listed(a));
  EXPECT_EQ(screenAt(50, 40), kWhite);
}

}  // namespace
