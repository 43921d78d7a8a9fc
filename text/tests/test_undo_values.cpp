// The undo log's entries for single vertices, a line's ends, scripts,
// fonts and the book's texts and page order, and for grouping and
// ungrouping: each change undoes to the old state and redoes to the new,
// a group taken apart lives on in its entry with its bytes, and an entry
// whose objects changed behind its back undoes nothing.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "render/create.h"
#include "render/group.h"
#include "render/propids.h"
#include "render/select.h"
#include "render/select_internal.h"
#include "render/undo.h"
#include "render/tests/selection_fixture.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/layerlist.h"
#include "store/members.h"
#include "store/pagelist.h"
#include "store/script.h"
#include "store/tests/script_fixture.h"
#include "text/field.h"
#include "text/textundo.h"

using namespace ql::render;

namespace {

constexpr WORD kRect = 8, kButton = 9, kLine = 14, kPolygon = 15, kGroup = 11, kCombo = 36;

// Shared helpers that turn object state into byte vectors, so a test can take a snapshot before a
// change and compare it byte for byte after an undo and after a redo.
class UndoValuesTest : public selectiontest::SelectionTest {
 protected:
  // Points as the vertex properties take them (4 bytes a point).
  static std::vector<BYTE> points(std::initializer_list<POINT> pts) {
    // A point packs into two 16-bit words, x first and then y, so {333, 444} takes four bytes and
    // the next point starts at offset 4.
    std::vector<BYTE> b;
    for (const POINT& p : pts) {
      BYTE x[4];
      ql::store16(x, static_cast<WORD>(p.x));
      ql::store16(x + 2, static_cast<WORD>(p.y));
      b.insert(b.end(), x, x + 4);
    }
    return b;
  }
  static std::vector<BYTE> readPoints(void* object, WORD property) {
    // The buffer has room for the largest shape. The property's answer is the number of points,
    // and trimming to that count makes two shapes with different numbers of vertices compare
    // unequal.
    std::vector<BYTE> b(kMaxVertices * kVertexBytes);
    const DWORD n = get(object, property, reinterpret_cast<OBJARG>(b.data()), static_cast<OBJARG>(b.size()));
    b.resize(n * kVertexBytes);
    return b;
  }
  static CDBSTATUS setPoints(void* object, WORD property, const std::vector<BYTE>& b) {
    return set(object, property, reinterpret_cast<OBJARG>(b.data()), static_cast<OBJARG>(b.size()));
  }
  // The text length stands in for the script as a whole: tests compare lengths, not texts. Two
  // scripts used as old and new state must therefore have handler names of different lengths, or a
  // change would go unseen.
  static WORD scriptLength(void* object) {
    CDBSCRIPTCOPY c;
    get(object, GOPROP_SCRIPT, reinterpret_cast<OBJARG>(&c), 1);
    return c.cbText;
  }
  static CDBSTATUS setScript(void* object, const std::string& handler) {
    // The handler's name appears twice in the text, so "idle" gives 16 characters and "mouseUp"
    // 22, which scriptLength can tell apart.
    CDBSCRIPTCOPY c = scripttest::copyOf(scripttest::makeBlock({{0, handler}}), "on " + handler + "\nend " + handler);
    const CDBSTATUS st = set(object, GOPROP_SCRIPT, reinterpret_cast<OBJARG>(&c));
    // The copy is still this function's to release after the set, and it is released whether or
    // not the set succeeded; the status is saved first so it can be returned.
    ql::store::freeScriptCopy(&c);
    return st;
  }
  // Takes the object's whole room, header included, so a comparison also catches a changed parent
  // or other bookkeeping, not just visible properties. The const_cast serves the view's signature;
  // the bytes are only read.
  std::vector<BYTE> bytesOf(const void* object) {
    GraphicObjectView v = GraphicObjectView::of(const_cast<void*>(object));
    return std::vector<BYTE>(v.data(), v.data() + v.room());
  }
  std::vector<WORD> order() { return sel::drawingOrder(page_); }
};

// One recorded change per case: how it is recorded, made and read back.
struct ValueCase {
  const char* what;
  WORD type;
  WORD op;
  std::function<BOOL(CDBSTATUS*, WORD, void*)> record;
  std::function<CDBSTATUS(void*)> change;
  std::function<std::vector<BYTE>(void*)> read;
};

// Runs every case through the same cycle: record, change, undo, undo again. An undo replays the
// newest entry and leaves its inverse in the log, so the second undo is the redo.
TEST_F(UndoValuesTest, EachValueUndoesToTheOldAndRedoesToTheNew) {
  // Widens a number to four bytes so that a font size or a script length fits the byte vector that
  // the cases compare.
  auto word = [](DWORD v) {
    std::vector<BYTE> b(4);
    ql::store32(b.data(), v);
    return b;
  };
  // The third value is the entry kind the log must choose, which can be wider than the property
  // asked for: font size and font face both log the whole font. The line is recorded through
  // GOPROP_VERTEXBLOCK but changed and read through GOPROP_VERTICES.
  const ValueCase cases[] = {
      {"a button's font size (the whole font)", kButton, UNDOOP_FONT,
       [](CDBSTATUS* st, WORD c, void* o) { return UNDOLOGPROPERTY(st, c, o, GOPROP_FONTSIZE); },
       [](void* o) { return set(o, GOPROP_FONTSIZE, 24); }, [&](void* o) { return word(get(o, GOPROP_FONTSIZE)); }},
      {"a combo box's font face", kCombo, UNDOOP_FONT,
       [](CDBSTATUS* st, WORD c, void* o) { return UNDOLOGPROPERTY(st, c, o, GOPROP_FONTFACE); },
       [](void* o) { return set(o, GOPROP_FONTFACE, reinterpret_cast<OBJARG>("Courier New"), 12); },
       [](void* o) {
         char face[32] = {};
         get(o, GOPROP_FONTFACE, reinterpret_cast<OBJARG>(face), sizeof face);
         return std::vector<BYTE>(face, face + sizeof face);
       }},
      {"a combo box's paragraph format (the 11-byte block)", kCombo, UNDOOP_BLOCK9,
       [](CDBSTATUS* st, WORD c, void* o) { return UNDOLOGPROPERTY(st, c, o, GOPROP_PARAFORMAT); },
       [](void* o) {
         // The block is read first and then altered, so the bytes between the two edits keep their
         // values. The edits touch bytes 0 and 1 and bytes 9 and 10, the two ends of the 11-byte
         // block, so an entry that kept too few bytes would fail to restore the tail.
         std::vector<BYTE> b(11, 0);
         get(o, GOPROP_PARAFORMAT, reinterpret_cast<OBJARG>(b.data()), 11);
         ql::store16(b.data(), 300);      // left indent
         ql::store16(b.data() + 9, 0x1234);  // the word given back
         return set(o, GOPROP_PARAFORMAT, reinterpret_cast<OBJARG>(b.data()), 11);
       },
       [](void* o) {
         std::vector<BYTE> b(11, 0);
         get(o, GOPROP_PARAFORMAT, reinterpret_cast<OBJARG>(b.data()), 11);
         return b;
       }},
      {"one vertex of a polygon", kPolygon, UNDOOP_VERTEX,
       [](CDBSTATUS* st, WORD c, void* o) { return UNDOLOGVERTEX(st, c, o, 1); },
       [](void* o) {
         // Moves vertex 1 alone, the same index the case records. The entry holds a single vertex,
         // so a change to any other point would not come back with the undo.
         std::vector<BYTE> b = readPoints(o, GOPROP_VERTEXBLOCK);
         ql::store32(b.data() + kVertexBytes, MAKELONG(333, 444));
         return setPoints(o, GOPROP_VERTEXBLOCK, b);
       },
       [](void* o) { return readPoints(o, GOPROP_VERTEXBLOCK); }},
      {"both ends of a line", kLine, UNDOOP_LINEPOINTS,
       [](CDBSTATUS* st, WORD c, void* o) { return UNDOLOGPROPERTY(st, c, o, GOPROP_VERTEXBLOCK); },
       [](void* o) { return setPoints(o, GOPROP_VERTICES, points({{10, 20}, {30, 40}})); },
       [](void* o) { return readPoints(o, GOPROP_VERTICES); }},
      {"a rectangle's script", kRect, UNDOOP_SCRIPT,
       [](CDBSTATUS* st, WORD c, void* o) { return UNDOLOGPROPERTY(st, c, o, GOPROP_SCRIPT); },
       [](void* o) { return setScript(o, "mouseUp"); }, [&](void* o) { return word(scriptLength(o)); }},
  };
  for (const ValueCase& c : cases) {
    // A new object for each case keeps one case's change out of the next one's old state.
    uint8_t* object = make(c.type);
    ASSERT_NE(object, nullptr) << c.what;
    if (c.type == kPolygon) {
      // Vertex 1 must exist before it can be recorded. Here it starts at (900, 100) and the change
      // takes it to (333, 444).
      ASSERT_EQ(setPoints(object, GOPROP_VERTEXBLOCK, points({{100, 100}, {900, 100}, {500, 700}})), 0);
    }
    if (c.type == kRect) {
      // Gives the undo a real script to bring back, shorter than the one the change sets.
      ASSERT_EQ(setScript(object, "idle"), 0);
    }
    const std::vector<BYTE> before = c.read(object);
    CDBSTATUS st = 0;
    ASSERT_TRUE(c.record(&st, client_, object)) << c.what << " status " << int(st);
    EXPECT_EQ(undoStateOf(client_).op, c.op) << c.what;
    ASSERT_EQ(c.change(object), 0) << c.what;
    const std::vector<BYTE> after = c.read(object);
    // Without this check a change that did nothing would let the undo and redo comparisons below
    // pass for no reason.
    ASSERT_NE(after, before) << c.what << ": the change took";
    ASSERT_EQ(undo(), 0) << c.what;
    EXPECT_EQ(c.read(object), before) << c.what << ": undone";
    // The inverse is of the same kind as the entry it replaces, so the redo mark, not the kind,
    // tells the two directions apart.
    EXPECT_EQ(undoStateOf(client_).op, c.op) << c.what << ": the replay recorded its inverse";
    EXPECT_EQ(undoStateOf(client_).redo, 1) << c.what;
    ASSERT_EQ(undo(), 0) << c.what;
    EXPECT_EQ(c.read(object), after) << c.what << ": redone";
    // Drops the inverse left by the redo, so the next case starts with an empty log.
    UNDOCLEAR(client_);
  }
}

TEST_F(UndoValuesTest, WhatHasNoSuchValueRecordsNothing) {
  uint8_t* polygon = make(kPolygon);
  ASSERT_EQ(setPoints(polygon, GOPROP_VERTEXBLOCK, points({{0, 0}, {50, 0}, {25, 50}})), 0);
  CDBSTATUS st = 0;
  // Vertex indexes count from 0: a triangle has 0, 1 and 2, so 3 is the first one refused.
  EXPECT_FALSE(UNDOLOGVERTEX(&st, client_, polygon, 3));
  EXPECT_FALSE(UNDOLOGVERTEX(&st, client_, make(kRect), 0));
  EXPECT_FALSE(UNDOLOGPROPERTY(&st, client_, make(kRect), GOPROP_FONTSIZE)) << "a rectangle has no font";
  // A refused record must leave no empty or half-made entry behind, since a later undo would try
  // to replay it.
  EXPECT_EQ(undoStateOf(client_).entries, 0u);
  // A vertex entry whose shape lost that vertex since stops the undo.
  ASSERT_TRUE(UNDOLOGVERTEX(&st, client_, polygon, 2));
  // Two points remain, so the recorded index 2 no longer exists. The undo must neither add the
  // vertex back nor write past the shape's end.
  ASSERT_EQ(setPoints(polygon, GOPROP_VERTEXBLOCK, points({{0, 0}, {50, 0}})), 0);
  EXPECT_EQ(undo(), UNDO_ST_GONE);
  EXPECT_EQ(readPoints(polygon, GOPROP_VERTEXBLOCK), points({{0, 0}, {50, 0}}));
  EXPECT_EQ(undoStateOf(client_).op, UNDOOP_VERTEX) << "the log is as it was";
}

TEST_F(UndoValuesTest, TheBooksTextsScriptAndPageOrderUndo) {
  void* b = book();
  CDBSTATUS st = 0;
  // The first argument carries the slot in its low word and the buffer's size in its high word;
  // the second is the buffer.
  auto text = [&](WORD slot) {
    char buf[64] = {};
    get(b, GOPROP_BOOKTEXT, static_cast<OBJARG>(MAKELONG(slot, sizeof buf)), reinterpret_cast<OBJARG>(buf));
    return std::string(buf);
  };
  ASSERT_EQ(set(b, GOPROP_BOOKTEXT, 1, reinterpret_cast<OBJARG>("Premier")), 0);
  // Records slot 1 while it still reads "Premier"; the two undos below then swap it between
  // "Premier" and "Second".
  ASSERT_TRUE(UNDOLOGMESSAGE(&st, client_, b, UNDO_TARGET_BOOK, GOPROP_BOOKTEXT, 1, 0));
  EXPECT_EQ(undoStateOf(client_).op, UNDOOP_BOOKTEXTS);
  ASSERT_EQ(set(b, GOPROP_BOOKTEXT, 1, reinterpret_cast<OBJARG>("Second")), 0);
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(text(1), "Premier");
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(text(1), "Second");

  // The book's script and the page's own (as its layer answers 0x4023).
  struct ScriptCase {
    void* object;
    WORD target, op;
    const char *before, *after;
  };
  // The same property gives a different entry kind depending on the target: the book's script has
  // its own, while the page's is logged as a page property.
  for (const ScriptCase& c : {ScriptCase{b, UNDO_TARGET_BOOK, UNDOOP_BOOKSCRIPT, "openBook", "closeStack"},
                              ScriptCase{page_, UNDO_TARGET_PAGE, UNDOOP_PAGEPROP, "enterPage", "leavePageNow"}}) {
    ASSERT_EQ(setScript(c.object, c.before), 0);
    const WORD first = scriptLength(c.object);
    ASSERT_TRUE(UNDOLOGMESSAGE(&st, client_, c.object, c.target, GOPROP_SCRIPT, 0, 0)) << c.before;
    EXPECT_EQ(undoStateOf(client_).op, c.op);
    ASSERT_EQ(setScript(c.object, c.after), 0);
    // Guards the length comparison that follows: had both scripts the same length, the undo check
    // could not fail.
    ASSERT_NE(scriptLength(c.object), first);
    ASSERT_EQ(undo(), 0);
    EXPECT_EQ(scriptLength(c.object), first) << c.before;
  }

  // A page moved from the first place to the third comes back.
  auto* bk = static_cast<BYTE*>(b);
  // Inserting at places 1 and 2 brings the book to the three pages that the move from place 0 to
  // place 2 needs.
  for (WORD i = 1; i < 3; ++i) {
    OBJCALLMSGNEAR(&st, bk, GOMSG_INSERTPAGE, i, 0);
    ASSERT_EQ(st, 0);
  }
  ASSERT_EQ(ql::load16(bk + BOOK_PAGECOUNT), 3);
  // Reads a page's id from offset 4 of its 13-byte list entry. Ids stay with their pages while
  // places change, so they show where a page went. EXPECT is used because a gtest ASSERT cannot
  // stand in a lambda that returns a value.
  auto idAt = [&](WORD i) {
    BYTE e[13] = {};
    CDBSTATUS ls = 0;
    EXPECT_TRUE(ql::store::layerEntry(&ls, bk, true, i, e));
    return ql::load32(e + 4);
  };
  const DWORD moved = idAt(0);
  // Empties the log of what the script cases left, so that the counts below speak for the move
  // alone.
  UNDOCLEAR(client_);
  // The book's own move records it: the caller records nothing itself.
  ASSERT_TRUE(OBJMSGNEAR(&st, b, GOMSG_MOVEPAGE, 0, 2)) << int(st);
  // With pages A, B and C, moving place 0 to place 2 gives B, C, A; the undo must put A back at
  // place 0.
  ASSERT_EQ(idAt(2), moved);
  EXPECT_EQ(undoStateOf(client_).op, UNDOOP_PAGEMOVE);
  EXPECT_EQ(undoStateOf(client_).entries, 1u);
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(idAt(0), moved);
  EXPECT_EQ(undoStateOf(client_).entries, 1u) << "the inverse once";
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(idAt(2), moved) << "redone";
  // A move to where the page is already records nothing.
  UNDOCLEAR(client_);
  ASSERT_TRUE(OBJMSGNEAR(&st, b, GOMSG_MOVEPAGE, 1, 1)) << int(st);
  EXPECT_EQ(undoStateOf(client_).entries, 0u);
}

// Two logs take part: the text engine's own holds the field's old text, and the instance's log
// holds an entry that stands for that step. Undoing through the instance's log must reach the
// engine's step, and fails once that step is gone.
TEST_F(UndoValuesTest, ATextStepOfAFieldUndoesAndRedoesThroughTheOneLog) {
  constexpr WORD kField = 10;
  uint8_t* field = make(kField);
  ASSERT_NE(field, nullptr);
  auto text = [&] {
    char buf[64] = {};
    get(field, GOPROP_TEXT, reinterpret_cast<OBJARG>(buf), sizeof buf);
    return std::string(buf);
  };
  auto setText = [&](const char* t) {
    // The length passed counts the terminating zero, so "Avant" goes in as 6 bytes.
    return set(field, GOPROP_TEXT, reinterpret_cast<OBJARG>(t), static_cast<OBJARG>(std::strlen(t) + 1));
  };
  ASSERT_EQ(setText("Avant"), 0);
  // Setting up the first text may not leave a step in the engine's log, so it is emptied before
  // the one under test is recorded.
  ql::text::clearUndo();
  CDBSTATUS st = 0;
  ASSERT_TRUE(FLDSELECT(&st, field, TRUE)) << int(st);
  // The step must be recorded while the field is selected and before the text changes, since it
  // takes the field's present text, "Avant", as the state to return to.
  ASSERT_TRUE(FLDRECORDUNDO(UNDO_TYPING));
  FLDRELEASE();
  EXPECT_EQ(undoStateOf(client_).op, UNDO_TYPING) << "the instance's log heard of the step";
  ql::text::setUndoSuspended(true);  // typed, as it were: the step holds the text before
  ASSERT_EQ(setText("Apres"), 0);
  // Recording has to be on again before the undo, which must leave an inverse for the redo.
  ql::text::setUndoSuspended(false);
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(text(), "Avant");
  EXPECT_EQ(undoStateOf(client_).op, UNDO_TYPING);
  EXPECT_EQ(undoStateOf(client_).redo, 1);
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(text(), "Apres") << "redone";
  // The text engine's log was emptied behind the instance's back: nothing to undo.
  ql::text::clearUndo();
  EXPECT_EQ(undo(), UNDO_ST_GONE);
  EXPECT_EQ(text(), "Apres");
}

// The shell's answer to notification 41, and how often it was asked.
DWORD g_lowAnswer = 0;
int g_lowAsked = 0;
// Other notification codes get 0 and are not counted, so the tally covers low-memory questions
// alone.
DWORD answerLow(WORD code, WORD, WORD, CDBNOTIFYPARAM*) {
  if (code != UNDO_NOTIFY_MEMORY) return 0;
  ++g_lowAsked;
  return g_lowAnswer;
}

// Moves two selected rectangles while the log fails on the second one's entry. The shell must be
// asked once for the whole action, and its answer decides whether both rectangles end up moved or
// both stay; in neither case may half an action remain in the log.
TEST_F(UndoValuesTest, AnEntryThatCannotBeKeptAsksTheShellWhetherTheActionGoesOn) {
  uint8_t* a = make(kRect, {100, 100, 400, 300});
  uint8_t* b = make(kRect, {500, 100, 900, 300});
  shownbook::notified() = answerLow;
  cmd(SEL_NONE);
  cmd(SEL_ADD, offsetOf(a));
  cmd(SEL_ADD, offsetOf(b));
  // The bounds are copied by value, as the view's pointer would show the moved rectangle later on.
  const RECT a0 = *GraphicObjectView::of(a).bounds(), b0 = *GraphicObjectView::of(b).bounds();
  struct Case {
    const char* what;
    DWORD answer;
    CDBSTATUS status;
    int movedBy;  // how far both rectangles are from where they started after the move
  };
  const Case cases[] = {
      {"the shell lets the move go on without the log", 1, 0, 50},
      {"the shell stops it: what was moved goes back", 0, UNDO_ST_MEMORY, 0},
  };
  for (const Case& c : cases) {
    g_lowAnswer = c.answer;
    g_lowAsked = 0;
    // Puts both rectangles back by writing their bounds directly, because the first case leaves
    // them 50 units to the right and the second measures from the same start.
    GraphicObjectView::of(a).setRect(head::kBounds, a0);
    GraphicObjectView::of(b).setRect(head::kBounds, b0);
    // The first rectangle's entry succeeds, so the failure comes with the action partly recorded.
    // That is the state the log has to clean up.
    failUndoEntryForTesting(2);  // the second rectangle's entry
    CDBSTATUS st = 0;
    CDBSENDSELECT(&st, client_, SEL_MOVE, 0, MAKELONG(50, 0));
    EXPECT_EQ(st, c.status) << c.what;
    EXPECT_EQ(g_lowAsked, 1) << c.what;
    EXPECT_EQ(GraphicObjectView::of(a).bounds()->left, a0.left + c.movedBy) << c.what;
    EXPECT_EQ(GraphicObjectView::of(b).bounds()->left, b0.left + c.movedBy) << c.what;
    // The first rectangle's entry must go too, even when the move is allowed to stand: undoing it
    // alone would move one rectangle back and leave the other.
    EXPECT_EQ(undoStateOf(client_).entries, 0u) << c.what << ": nothing left to undo";
    EXPECT_EQ(undoStateOf(client_).depth, 0) << c.what;
  }
  // The log opens again for the next action.
  g_lowAsked = 0;
  // The failure was for one action only: both rectangles are recorded again, one entry each, and
  // the shell is not asked.
  cmd(SEL_MOVE, 0, MAKELONG(10, 0));
  EXPECT_EQ(undoStateOf(client_).entries, 2u);
  EXPECT_EQ(g_lowAsked, 0);
}

// Recording a typing step pushes out the cut entry, which owns the cut field. Releasing that field
// at once would disturb the field the text engine is working on, so the release is put off until a
// later change of the log.
TEST_F(UndoValuesTest, ATextStepReplacingACutFieldKeepsTheEnginesCurrentField) {
  constexpr WORD kField = 10;
  uint8_t* cut = make(kField, {100, 100, 900, 400});
  uint8_t* typed = make(kField, {100, 500, 900, 800});
  // The offset is taken before the cut, because the test later asks for the block's size by
  // offset, also once the field has been freed.
  const WORD cutAt = offsetOf(cut);
  select({cut});
  cmd(SEL_CUT);
  ASSERT_EQ(undoStateOf(client_).op, UNDOOP_CUT) << "the cut field lives on in the log";
  CDBSTATUS st = 0;
  ASSERT_TRUE(FLDSELECT(&st, typed, TRUE)) << int(st);
  ASSERT_TRUE(FLDRECORDUNDO(UNDO_TYPING));
  EXPECT_EQ(ql::text::current().lpField, typed) << "freeing the cut field must wait for the step to end";
  FLDRELEASE();
  EXPECT_EQ(undoStateOf(client_).op, UNDO_TYPING);
  // A size other than 0 means the block is still allocated: the cut entry has been replaced, yet
  // its field is waiting to be freed.
  EXPECT_NE(OBJNEARSIZE(&st, page_, cutAt), 0u);
  // The next change of a log frees it.
  UNDOCLEAR(client_);
  EXPECT_EQ(OBJNEARSIZE(&st, page_, cutAt), 0u);
}

// Compares snapshots from before and after the grouping, so undo and redo must restore the drawing
// order, the members' bytes, the id table and the selection together.
TEST_F(UndoValuesTest, GroupingUndoesAndRedoesWithTheExactBytes) {
  uint8_t* a = make(kRect, {100, 100, 400, 300});
  uint8_t* b = make(kRect, {500, 100, 900, 300});
  uint8_t* c = make(kRect, {100, 500, 400, 700});
  const WORD oa = offsetOf(a), ob = offsetOf(b), oc = offsetOf(c);
  const std::vector<WORD> flat = order();
  const std::vector<BYTE> bytesA = bytesOf(a), bytesB = bytesOf(b);
  cmd(SEL_NONE);
  cmd(SEL_ADD, oa);
  cmd(SEL_ADD, ob);
  cmd(SEL_GROUP);
  ASSERT_EQ(undoStateOf(client_).op, UNDOOP_GROUPED);
  // After the command the new group is the one selected object, which is how the test learns its
  // offset.
  const WORD group = selectionOf(client_).at(0);
  uint8_t* g = ql::store::segmentBase(page_) + group;
  const OBJID groupId = GraphicObjectView::of(g).id();
  const std::vector<WORD> grouped = order();
  const std::vector<BYTE> groupBytes = bytesOf(g);
  // Taken a second time because joining a group changes the member's own bytes, such as its
  // parent. The redo must match this snapshot and the undo the earlier one.
  const std::vector<BYTE> memberA = bytesOf(a);

  // Undo: the group is taken apart, kept alive in the entry.
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(order(), flat);
  EXPECT_EQ(bytesOf(a), bytesA);
  EXPECT_EQ(bytesOf(b), bytesB);
  // The group's block still exists inside the entry, but its id must no longer be found, or a
  // lookup would reach an object that is not on the page.
  EXPECT_EQ(CDBFINDMEMBER(groupId, ql::store::memberTableOf(page_)), 0);
  EXPECT_EQ(undoStateOf(client_).op, UNDOOP_UNGROUPED);
  EXPECT_EQ(selectionOf(client_), (std::vector<WORD>{oa, ob}));

  // Redo: the same group, with the same bytes, in the same place.
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(order(), grouped);
  // The pointer taken before the undo is used again here: the redo puts the same block back at the
  // same offset instead of building a new group.
  EXPECT_EQ(bytesOf(g), groupBytes);
  EXPECT_EQ(bytesOf(a), memberA);
  EXPECT_NE(CDBFINDMEMBER(groupId, ql::store::memberTableOf(page_)), 0);
  EXPECT_EQ(selectionOf(client_), std::vector<WORD>{group});
  EXPECT_EQ(undoStateOf(client_).op, UNDOOP_GROUPED);
  (void)oc;
}

// Ungrouping inside an open group changes the outer group's member list, not the page's. The undo
// must rebuild that list exactly, with the inner group in its old position beside the extra
// rectangle.
TEST_F(UndoValuesTest, AGroupTakenApartInsideAnotherGoesBackAmongItsMembers) {
  uint8_t* outer = make(kGroup, {0, 0, 10, 10});
  uint8_t* inner = make(kGroup, {0, 0, 10, 10}, outer);
  uint8_t* a = make(kRect, {100, 100, 400, 300}, inner);
  uint8_t* b = make(kRect, {500, 100, 900, 300}, inner);
  make(kRect, {100, 500, 400, 700}, outer);
  const WORD o = offsetOf(outer), i = offsetOf(inner);
  // The outer group's member entries as bytes.
  auto entries = [&] {
    // The count and the member list's offset are read anew on every call, since ungrouping and
    // regrouping change the list. Comparing raw entries checks their number, order and content at
    // once.
    GraphicObjectView v = GraphicObjectView::of(ql::store::segmentBase(page_) + o);
    const WORD n = v.word(GROUP_COUNT).value();
    const uint8_t* p = ql::store::segmentBase(page_) + v.word(GROUP_MEMBERS).value();
    return std::vector<BYTE>(p, p + n * GROUPENTRY_SIZE);
  };
  const std::vector<BYTE> before = entries();
  select({outer});
  // The outer group has to be opened first, so that the inner one can be selected and ungrouped
  // within it.
  cmd(SEL_OPENGROUP, o);
  cmd(SEL_ADD, i);
  cmd(SEL_UNGROUP);
  ASSERT_EQ(undoStateOf(client_).op, UNDOOP_UNGROUPED);
  EXPECT_EQ(GraphicObjectView::of(a).parent(), o) << "the members now lie in the outer group";
  const std::vector<BYTE> apart = entries();
  ASSERT_NE(apart, before);

  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(entries(), before) << "the outer group's entries as they were";
  EXPECT_EQ(GraphicObjectView::of(a).parent(), i);
  EXPECT_EQ(GraphicObjectView::of(b).parent(), i);
  EXPECT_EQ(selectionOf(client_), std::vector<WORD>{i});
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(entries(), apart) << "redone";
  EXPECT_EQ(GraphicObjectView::of(a).parent(), o);
  // Discarding the log frees the kept group alone.
  CDBSTATUS st = 0;
  UNDOCLEAR(client_);
  // After the redo the inner group belongs to the log entry alone, so clearing the log frees it.
  // The rectangles belong to the outer group by then and must survive.
  EXPECT_EQ(OBJNEARSIZE(&st, page_, i), 0u);
  EXPECT_EQ(entries(), apart);
  EXPECT_NE(OBJNEARSIZE(&st, page_, offsetOf(a)), 0u);
}

// The reverse of the grouping test: the entry for an ungrouping owns the empty group. It must
// refuse to regroup once the page's order no longer matches what it recorded, and must free the
// group when the log is cleared.
TEST_F(UndoValuesTest, UngroupingUndoesAndTheKeptGroupGoesWithTheLog) {
  uint8_t* a = make(kRect, {100, 100, 400, 300});
  uint8_t* b = make(kRect, {500, 100, 900, 300});
  make(kRect, {100, 500, 400, 700});
  cmd(SEL_NONE);
  cmd(SEL_ADD, offsetOf(a));
  cmd(SEL_ADD, offsetOf(b));
  cmd(SEL_GROUP);
  const WORD group = selectionOf(client_).at(0);
  uint8_t* g = ql::store::segmentBase(page_) + group;
  const OBJID groupId = GraphicObjectView::of(g).id();
  const std::vector<WORD> grouped = order();
  const std::vector<BYTE> groupBytes = bytesOf(g);
  cmd(SEL_UNGROUP);
  ASSERT_EQ(undoStateOf(client_).op, UNDOOP_UNGROUPED);
  const std::vector<WORD> apart = order();
  // Two former members and the rectangle that was never grouped make three objects on the page.
  ASSERT_EQ(apart.size(), 3u);

  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(order(), grouped);
  EXPECT_EQ(bytesOf(g), groupBytes);
  EXPECT_EQ(GraphicObjectView::of(a).parent(), group);
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(order(), apart);

  // The order changed behind the log's back: the regrouping does not fit.
  CDBSTATUS st = 0;
  OBJMSGNEAR(&st, page_, GOMSG_SETLAYER, apart[0], 2);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(undo(), UNDO_ST_GONE);
  // The rectangle's parent is still the page's own top object, so the refused undo did not regroup
  // even one member.
  EXPECT_EQ(GraphicObjectView::of(a).parent(), LOWORD(OBJOPTOOH(&st, page_)));

  // Discarding the log frees the group it kept.
  const DWORD before = OBJNEARSIZE(&st, page_, group);
  // A refused undo keeps its entry, and with it the group's block, so there is still something for
  // the clearing below to free.
  ASSERT_NE(before, 0u);
  UNDOCLEAR(client_);
  EXPECT_EQ(OBJNEARSIZE(&st, page_, group), 0u);
  EXPECT_EQ(CDBFINDMEMBER(groupId, ql::store::memberTableOf(page_)), 0);
  EXPECT_NE(OBJNEARSIZE(&st, page_, offsetOf(a)), 0u) << "its members stay";
}

}  // namespace
