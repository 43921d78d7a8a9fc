// The undo log's entries for names and line ends of objects, and for the
// book, background and page themselves: each property change undoes to the
// old value and redoes to the new; nothing is recorded for a property
// outside the set or a target the instance does not show.
#include <cstring>
#include <string>

#include "render/create.h"
#include "render/propids.h"
#include "render/undo.h"
#include "selection_fixture.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/members.h"
#include "store/pagelist.h"
#include "store/objref.h"
#include "render/viewer_class.h"
#include "store/propids.h"

using namespace ql::render;

namespace {

// Type codes passed to make(), which returns the new object's record.
constexpr WORD kRect = 8, kLine = 14;

using UndoTargetsTest = selectiontest::SelectionTest;

// Each property is logged before it is changed, because the entry keeps the value the object holds
// at that moment. Logging after the change would save the new value, and the undo would restore
// nothing.
TEST_F(UndoTargetsTest, AnObjectsNameAndLineEndsUndoAndRedo) {
  uint8_t* rect = make(kRect);
  ASSERT_EQ(setText(rect, GOPROP_NAME, "Avant"), 0);
  CDBSTATUS st = 0;
  ASSERT_TRUE(UNDOLOGPROPERTY(&st, client_, rect, GOPROP_NAME));
  ASSERT_EQ(setText(rect, GOPROP_NAME, "Apres"), 0);
  // The same undo() call serves both directions: the first brings back "Avant", and the second,
  // with no new logging in between, brings back "Apres".
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(text(rect, GOPROP_NAME), "Avant");
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(text(rect, GOPROP_NAME), "Apres") << "the replay recorded its redo";

  uint8_t* line = make(kLine);
  const DWORD before = get(line, GOPROP_LINEENDS);
  ASSERT_TRUE(UNDOLOGPROPERTY(&st, client_, line, GOPROP_LINEENDS));
  EXPECT_EQ(undoStateOf(client_).op, UNDOOP_LINEENDS);
  // Flipping the two low bits gives a value that differs from any starting one, for example 0
  // becomes 3 and 1 becomes 2, so the undo has a real change to reverse.
  ASSERT_EQ(set(line, GOPROP_LINEENDS, static_cast<OBJARG>(before ^ 3)), 0);
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(get(line, GOPROP_LINEENDS), before);
}

TEST_F(UndoTargetsTest, TheBookBackgroundAndPageThemselvesUndoTheirProperties) {
  struct Case {
    const char* what;
    // A pointer to a fixture accessor, not an object, so the table can be built first and each
    // record fetched in the loop.
    void* (selectiontest::SelectionTest::*object)() const;
    WORD target, property;
    DWORD changed;
    // The kind of entry the log should hold after recording; the hotword style is expected under
    // the book's flags, not under a kind of its own.
    WORD op;
  };
  const Case cases[] = {
      {"background pattern", &selectiontest::SelectionTest::background, UNDO_TARGET_BKGND, GOPROP_PATTERN, 5,
       UNDOOP_BKGNDPATTERN},
      {"book hotword style", &selectiontest::SelectionTest::book, UNDO_TARGET_BOOK, GOPROP_HOTWORDSTYLE, 2,
       UNDOOP_BOOKFLAGS},
  };
  for (const Case& c : cases) {
    void* object = (this->*c.object)();
    const DWORD before = get(object, c.property);
    CDBSTATUS st = 0;
    ASSERT_TRUE(UNDOLOGMESSAGE(&st, client_, object, c.target, c.property, 0, 0)) << c.what;
    EXPECT_EQ(undoStateOf(client_).op, c.op) << c.what;
    ASSERT_EQ(set(object, c.property, static_cast<OBJARG>(c.changed)), 0) << c.what;
    // Proves the set took effect; without it, an undo that did nothing could still pass the next
    // check.
    ASSERT_EQ(get(object, c.property), c.changed) << c.what;
    ASSERT_EQ(undo(), 0) << c.what;
    EXPECT_EQ(get(object, c.property), before) << c.what;
    ASSERT_EQ(undo(), 0) << c.what;
    EXPECT_EQ(get(object, c.property), c.changed) << c.what << ": redone";
  }

  // The page's stored-image flag, and its name text.
  const DWORD storing = get(page_, GOPROP_STOREIMAGE);
  CDBSTATUS st = 0;
  ASSERT_TRUE(UNDOLOGMESSAGE(&st, client_, page_, UNDO_TARGET_PAGE, GOPROP_STOREIMAGE, 0, 0));
  EXPECT_EQ(undoStateOf(client_).op, UNDOOP_PAGESTOREIMAGE);
  // Turns 0 into 1 and any nonzero value into 0, so the flag changes whichever way it starts.
  ASSERT_EQ(set(page_, GOPROP_STOREIMAGE, static_cast<OBJARG>(!storing)), 0);
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(get(page_, GOPROP_STOREIMAGE), storing);

  // Set without logging, to give the entry a known old text: the undo must stop here and not at
  // the page's earlier name.
  ASSERT_EQ(setText(page_, GOPROP_NAME, "Sommaire"), 0);
  ASSERT_TRUE(UNDOLOGMESSAGE(&st, client_, page_, UNDO_TARGET_PAGE, GOPROP_NAME, 0, 0));
  EXPECT_EQ(undoStateOf(client_).op, UNDOOP_PAGETEXT);
  ASSERT_EQ(setText(page_, GOPROP_NAME, "Index"), 0);
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(text(page_, GOPROP_NAME), "Sommaire");
}

TEST_F(UndoTargetsTest, TheFramesCaptionNameAndSettingsUndo) {
  CDBSTATUS st = 0;
  auto* bk = static_cast<BYTE*>(book());
  DWORD id = 0;
  WORD handle = 0;
  // BOOK_VIEWER holds a viewer id whose low word is the handle, which is what CDBFIND_BYHANDLE
  // searches for.
  ASSERT_TRUE(findViewer(&st, bk, CDBFIND_BYHANDLE, LOWORD(ql::load32(bk + BOOK_VIEWER)), &id, &handle))
      << "the book's main viewer";
  // The handle is an offset in the book's segment, so adding the segment base gives the viewer
  // record.
  BYTE* frame = ql::store::segmentBase(bk) + handle;
  struct TextCase {
    WORD property, op;
    const char *before, *after;
  };
  // Caption and name make the same round trip but are logged as different entry kinds.
  for (const TextCase& c : {TextCase{GOPROP_CAPTION, UNDOOP_FRAMECAPTION, "Atlas", "Globe"},
                            TextCase{GOPROP_NAME, UNDOOP_FRAMETEXT, "main", "other"}}) {
    ASSERT_EQ(setText(frame, c.property, c.before), 0);
    ASSERT_TRUE(UNDOLOGMESSAGE(&st, client_, frame, UNDO_TARGET_FRAME, c.property, 0, 0)) << std::hex << c.property;
    EXPECT_EQ(undoStateOf(client_).op, c.op);
    ASSERT_EQ(setText(frame, c.property, c.after), 0);
    ASSERT_EQ(undo(), 0);
    EXPECT_EQ(text(frame, c.property), c.before);
    ASSERT_EQ(undo(), 0);
    EXPECT_EQ(text(frame, c.property), c.after) << "redone";
  }
  const DWORD mat = get(frame, GOPROP_MATCOLOR);
  ASSERT_TRUE(UNDOLOGMESSAGE(&st, client_, frame, UNDO_TARGET_FRAME, GOPROP_MATCOLOR, 0, 0));
  EXPECT_EQ(undoStateOf(client_).op, UNDOOP_FRAMEPROP);
  // Inverts only the middle byte, so 0x336699 would become 0x339999; the result can never equal
  // the old colour.
  ASSERT_EQ(set(frame, GOPROP_MATCOLOR, static_cast<OBJARG>(mat ^ 0x00FF00)), 0);
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(get(frame, GOPROP_MATCOLOR), mat);
  // The viewer's id is no setting to record.
  EXPECT_FALSE(UNDOLOGMESSAGE(&st, client_, frame, UNDO_TARGET_FRAME, GOPROP_IDNUMBER, 0, 0));
}

TEST_F(UndoTargetsTest, WhatIsNotRecordedAndAPageNoLongerShown) {
  CDBSTATUS st = 0;
  // A property outside the recorded set, a target that is not the one shown.
  EXPECT_FALSE(UNDOLOGMESSAGE(&st, client_, page_, UNDO_TARGET_PAGE, GOPROP_USERPROPERTIES, 0, 0));
  // The pattern is recorded when the background itself is passed; here the page's record is paired
  // with the background target.
  EXPECT_FALSE(UNDOLOGMESSAGE(&st, client_, page_, UNDO_TARGET_BKGND, GOPROP_PATTERN, 0, 0));
  EXPECT_FALSE(UNDOLOGMESSAGE(&st, client_, book(), UNDO_TARGET_BOOK, GOPROP_PATTERN, 0, 0))
      << "a book has no pattern entry";
  // The refused calls must leave no partial entry behind.
  EXPECT_EQ(undoStateOf(client_).entries, 0u);

  // Once no page is shown, an undo changes nothing.
  ASSERT_EQ(setText(page_, GOPROP_NAME, "Un"), 0);
  // Logging succeeds because the page is still shown; the refusal comes later, at replay.
  ASSERT_TRUE(UNDOLOGMESSAGE(&st, client_, page_, UNDO_TARGET_PAGE, GOPROP_NAME, 0, 0));
  ASSERT_EQ(setText(page_, GOPROP_NAME, "Deux"), 0);
  ASSERT_TRUE(CDBVIEWNONE(&st, client_)) << int(st);
  // A nonzero result reports the failed undo, and the name must stay at "Deux" rather than return
  // to "Un".
  EXPECT_NE(undo(), 0);
  EXPECT_EQ(text(page_, GOPROP_NAME), "Deux");
}

}  // namespace
