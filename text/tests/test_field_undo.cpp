// A field's own setter records the old value in the undo log of the
// instance that shows it: a set made on the object (as a script makes it)
// undoes and redoes; a set through the selection, which records for itself,
// keeps one entry per field; a change the text engine records as its own
// step stays that one step.
#include <cstring>
#include <string>
#include <vector>

#include "render/select.h"
#include "render/tests/selection_fixture.h"
#include "render/undo.h"
#include "store/objfile.h"
#include "store/resmgr.h"
#include "text/fieldclass.h"
#include "text/textpic.h"
#include "text/chunks.h"
#include "text/searchdrv.h"
#include "text/textundo.h"

using namespace ql::render;

namespace {

constexpr WORD kField = 10;

class FieldUndoTest : public selectiontest::SelectionTest {
 protected:
  uint8_t* field(const char* text = "abc") {
    uint8_t* f = make(kField);
    EXPECT_NE(f, nullptr);
    if (f) {
      EXPECT_EQ(set(f, GOPROP_TEXT, reinterpret_cast<OBJARG>(text), static_cast<OBJARG>(std::strlen(text) + 1)), 0);
    }
    UNDOCLEAR(client_);
    ql::text::clearUndo();
    return f;
  }
  size_t entries() const { return undoStateOf(client_).entries; }
  WORD newestOp() const { return undoStateOf(client_).op; }
  CDBSTATUS setSelected(WORD property, OBJARG a, OBJARG b = 0) {
    CDBSTATUS st = 0;
    CDBSETSELECTPROP(&st, client_, property, a, b);
    return st;
  }
};

struct PropertyCase {
  const char* what;
  WORD property;
  OBJARG value;
};
constexpr PropertyCase kPropertyCases[] = {
    {"textalignment", GOPROP_TEXTALIGNMENT, 2},
    {"borderstyle", GOPROP_BORDERSTYLE, 5},
    {"spacing", GOPROP_SPACING, 2},
    {"singleline", GOPROP_SINGLELINE, 1},
    {"the left indent", GOPROP_LEFTINDENT, 40},
    {"fieldtype", GOPROP_FIELDTYPE, FLDTYPE_NOWRAP},
    {"tabspacing", GOPROP_TABSPACING, 360},
    {"activated", GOPROP_ACTIVATED, 1},
    {"baselines", GOPROP_BASELINES, 1},
    {"drawtextdirect", GOPROP_DRAWTEXTDIRECT, 1},
};

TEST_F(FieldUndoTest, ASetOnTheFieldItselfUndoesAndRedoes) {
  for (const PropertyCase& c : kPropertyCases) {
    uint8_t* f = field();
    const DWORD before = get(f, c.property);
    ASSERT_EQ(set(f, c.property, c.value), 0) << c.what;
    const DWORD after = get(f, c.property);
    ASSERT_NE(after, before) << c.what << ": the set took";
    EXPECT_EQ(entries(), 1u) << c.what;
    EXPECT_EQ(newestOp(), UNDOOP_PROPERTY) << c.what;
    ASSERT_EQ(undo(), 0) << c.what;
    EXPECT_EQ(get(f, c.property), before) << c.what << ": undone";
    EXPECT_EQ(entries(), 1u) << c.what << ": the replay's inverse once, not again by the setter it calls";
    EXPECT_EQ(undoStateOf(client_).redo, 1) << c.what;
    ASSERT_EQ(undo(), 0) << c.what;
    EXPECT_EQ(get(f, c.property), after) << c.what << ": redone";
  }
}

TEST_F(FieldUndoTest, OutsideAGroupEachSetIsItsOwnAction) {
  uint8_t* f = field();
  ASSERT_EQ(set(f, GOPROP_TEXTALIGNMENT, 1), 0);
  ASSERT_EQ(set(f, GOPROP_TEXTALIGNMENT, 2), 0);
  EXPECT_EQ(entries(), 1u);
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(get(f, GOPROP_TEXTALIGNMENT), 1u) << "the undo takes back the last set only";
  // A refused value changes nothing, and its undo leaves the field as it is.
  EXPECT_NE(set(f, GOPROP_TEXTALIGNMENT, 9), 0);
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(get(f, GOPROP_TEXTALIGNMENT), 1u);
}

TEST_F(FieldUndoTest, ASetThroughTheSelectionKeepsOneEntryPerField) {
  uint8_t* a = field();
  uint8_t* b = field();
  for (size_t n : {1u, 2u}) {
    UNDOCLEAR(client_);
    if (n == 1) select({a});
    else select({a, b});
    const DWORD was = get(a, GOPROP_SPACING);
    const OBJARG to = was == 2 ? 1 : 2;
    ASSERT_EQ(setSelected(GOPROP_SPACING, to), 0);
    EXPECT_EQ(entries(), n) << n << " selected";
    ASSERT_EQ(undo(), 0);
    EXPECT_EQ(get(a, GOPROP_SPACING), was);
    EXPECT_EQ(entries(), n) << n << " selected: the inverse";
    ASSERT_EQ(undo(), 0);
    EXPECT_EQ(get(a, GOPROP_SPACING), static_cast<DWORD>(to));
    if (n == 2) {
      EXPECT_EQ(get(b, GOPROP_SPACING), static_cast<DWORD>(to)) << "the second field redone too";
    }
  }
}

// A bitmap resource of the shown book (a 2x2 24-bit DIB) as a picture reference.
DWORD bitmapOf(void* inBook) {
  std::vector<BYTE> dib(40, 0);
  ql::store32(dib.data(), 40);
  ql::store32(dib.data() + 4, 2);
  ql::store32(dib.data() + 8, 2);
  ql::store16(dib.data() + 12, 1);
  ql::store16(dib.data() + 14, 24);
  dib.resize(dib.size() + 2 * 8, 0x80);  // two rows of 6 bytes, padded to 8
  CDBSTATUS st = 0;
  const HOBJFILE file = OBJGETFILE(&st, inBook);
  const WORD n = RESMGRMAKERESOURCE(&st, file, RES_BITMAP, nullptr, static_cast<DWORD>(dib.size()), dib.data());
  EXPECT_NE(n, 0) << int(st);
  return ql::text::pictureRef(RES_BITMAP, static_cast<WORD>(n + 1));
}

TEST_F(FieldUndoTest, APictureSetInTheTextIsTheEnginesOneStep) {
  const DWORD ref = bitmapOf(page_);
  ASSERT_NE(LOWORD(ref), 0);
  for (const bool viaSelection : {false, true}) {
    uint8_t* f = field();
    auto pictureAt = [&](LONG at) {
      FLDPICTUREARG q{at, 0xFFFFFFFF};
      get(f, GOPROP_GRAPHIC, reinterpret_cast<OBJARG>(&q), sizeof q);
      return q.reference;
    };
    FLDPICTUREARG q{1, ref};
    const auto arg = reinterpret_cast<OBJARG>(&q);
    if (viaSelection) {
      select({f});
      ASSERT_EQ(setSelected(GOPROP_GRAPHIC, arg, sizeof q), 0);
    } else {
      ASSERT_EQ(set(f, GOPROP_GRAPHIC, arg, sizeof q), 0);
    }
    ASSERT_EQ(pictureAt(1), ref) << viaSelection;
    EXPECT_EQ(entries(), 1u) << viaSelection;
    EXPECT_EQ(newestOp(), UNDO_PICTURE) << viaSelection << ": the text engine's step, no block of its own";
    EXPECT_EQ(ql::text::undoDepth(), 1u) << viaSelection;
    ASSERT_EQ(undo(), 0) << viaSelection;
    EXPECT_EQ(pictureAt(1), 0u) << viaSelection << ": undone";
    ASSERT_EQ(undo(), 0) << viaSelection;
    EXPECT_EQ(pictureAt(1), ref) << viaSelection << ": redone";
  }
}

// The whole text's font, as a script sets it: one entry, the old
// description back on undo, the new one on redo.
TEST_F(FieldUndoTest, TheWholeTextsFontUndoesAndRedoes) {
  struct Case {
    const char* what;
    WORD property;
    OBJARG value, size;
  };
  static const char kFace[] = "Courier New";
  const Case cases[] = {
      {"textfont", GOPROP_FONTFACE, reinterpret_cast<OBJARG>(kFace), sizeof kFace},
      {"textsize", GOPROP_FONTSIZE, 24, 0},
      {"textstyle", GOPROP_FONTSTYLE, 1, 0},
  };
  auto desc = [](uint8_t* f) {
    std::vector<BYTE> d(37, 0);
    get(f, GOPROP_FONTANDCOLOUR, reinterpret_cast<OBJARG>(d.data()), static_cast<OBJARG>(d.size()));
    return d;
  };
  for (const Case& c : cases) {
    uint8_t* f = field();
    const std::vector<BYTE> before = desc(f);
    ASSERT_EQ(set(f, c.property, c.value, c.size), 0) << c.what;
    const std::vector<BYTE> after = desc(f);
    ASSERT_NE(after, before) << c.what;
    EXPECT_EQ(entries(), 1u) << c.what;
    EXPECT_EQ(newestOp(), UNDOOP_FONT) << c.what;
    ASSERT_EQ(undo(), 0) << c.what;
    EXPECT_EQ(desc(f), before) << c.what << ": undone";
    ASSERT_EQ(undo(), 0) << c.what;
    EXPECT_EQ(desc(f), after) << c.what << ": redone";
  }
  // The description set whole; a damaged one (no face) is refused.
  uint8_t* f = field();
  std::vector<BYTE> bad(37, 0);
  EXPECT_NE(set(f, GOPROP_FONTANDCOLOUR, reinterpret_cast<OBJARG>(bad.data()), 37), 0);
  EXPECT_NE(set(f, GOPROP_FONTANDCOLOUR, reinterpret_cast<OBJARG>(bad.data()), 8), 0) << "a short block";
}

// The sets that replace text are steps of the text engine: each undoes to
// the text before and redoes to the text after.
TEST_F(FieldUndoTest, TextReplacedByAPropertyIsOneStepThatUndoes) {
  static char kNew[] = "XY";
  FLDRANGEARG range{1, 1, kNew, sizeof kNew, 0, 0};
  FLDCHUNKARG chunk{3, 2, 2, kNew, 2, FLDPUT_INTO};
  static const char kRtf[] = "{\\rtf1 rich}";
  static const char kWhole[] = "whole new";
  struct Case {
    const char* what;
    WORD property;
    OBJARG a, b;
    const char* after;
  };
  const Case cases[] = {
      {"the whole text", GOPROP_TEXT, reinterpret_cast<OBJARG>(kWhole), sizeof kWhole, "whole new"},
      {"a range", GOPROP_RANGETEXT, reinterpret_cast<OBJARG>(&range), sizeof range, "aXYc d"},
      {"a chunk", GOPROP_TEXTCHUNK, reinterpret_cast<OBJARG>(&chunk), sizeof chunk, "abc XY"},
      {"rich text", GOPROP_RICHTEXT, reinterpret_cast<OBJARG>(kRtf), sizeof kRtf, "rich"},
  };
  auto text = [](uint8_t* f) {
    char buf[64] = {};
    get(f, GOPROP_TEXT, reinterpret_cast<OBJARG>(buf), sizeof buf);
    return std::string(buf);
  };
  for (const Case& c : cases) {
    uint8_t* f = field("abc d");
    ASSERT_EQ(set(f, c.property, c.a, c.b), 0) << c.what;
    EXPECT_EQ(text(f), c.after) << c.what;
    EXPECT_EQ(entries(), 1u) << c.what;
    EXPECT_EQ(newestOp(), UNDO_REPLACE) << c.what;
    EXPECT_EQ(ql::text::undoDepth(), 1u) << c.what;
    ASSERT_EQ(undo(), 0) << c.what;
    EXPECT_EQ(text(f), "abc d") << c.what << ": undone";
    ASSERT_EQ(undo(), 0) << c.what;
    EXPECT_EQ(text(f), c.after) << c.what << ": redone";
  }
  // A refused text leaves no step behind.
  uint8_t* f = field("abc d");
  const std::string tooLong(40000, 'x');
  EXPECT_NE(set(f, GOPROP_TEXT, reinterpret_cast<OBJARG>(tooLong.c_str()), 32001), 0);
  EXPECT_EQ(ql::text::undoDepth(), 0u);
  EXPECT_EQ(text(f), "abc d");
}

// The paragraph format block (11 bytes) goes into the log whole.
TEST_F(FieldUndoTest, TheParagraphFormatBlockUndoesWithItsBytes) {
  uint8_t* f = field();
  auto block = [&] {
    std::vector<BYTE> b(11, 0);
    get(f, GOPROP_PARAFORMAT, reinterpret_cast<OBJARG>(b.data()), 11);
    return b;
  };
  const std::vector<BYTE> before = block();
  std::vector<BYTE> now = before;
  ql::store16(now.data(), 200);      // left indent
  ql::store16(now.data() + 4, 100);  // first-line indent
  ASSERT_EQ(set(f, GOPROP_PARAFORMAT, reinterpret_cast<OBJARG>(now.data()), 11), 0);
  const std::vector<BYTE> after = block();
  ASSERT_NE(after, before);
  EXPECT_EQ(entries(), 1u);
  EXPECT_EQ(newestOp(), UNDOOP_BLOCK9);
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(block(), before);
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(block(), after);
}

// A replace across several fields is one action of the instance's log:
// one undo gives every field its text back, one redo replaces them again.
TEST_F(FieldUndoTest, AReplaceAcrossSeveralFieldsUndoesAsOneAction) {
  uint8_t* a = field("cat one");
  uint8_t* b = field("two cat");
  uint8_t* c = field("no match");
  auto text = [](uint8_t* f) {
    char buf[64] = {};
    get(f, GOPROP_TEXT, reinterpret_cast<OBJARG>(buf), sizeof buf);
    return std::string(buf);
  };
  CDBSTATUS st = 0;
  const HOBJFILE file = OBJGETFILE(&st, page_);
  size_t fields = 0;
  ASSERT_EQ(ql::text::replaceAll(file, static_cast<BYTE*>(book()), "cat", "dog", 0, {}, &fields, &st), 2u);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(fields, 2u);
  EXPECT_EQ(text(a), "dog one");
  EXPECT_EQ(text(b), "two dog");
  EXPECT_EQ(entries(), 1u) << "one action";
  EXPECT_EQ(ql::text::undoDepth(), 1u) << "one step of the text engine";
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(text(a), "cat one") << "the first field too, not only the last";
  EXPECT_EQ(text(b), "two cat");
  EXPECT_EQ(text(c), "no match");
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(text(a), "dog one") << "redone";
  EXPECT_EQ(text(b), "two dog");
}

// A set of one field that fails takes its step back; the instance's log,
// which heard of it, then names a step that is gone: undoing it must leave
// another field's older step alone.
TEST_F(FieldUndoTest, AFailedSetOfOneFieldLeavesAnotherFieldsStepAlone) {
  uint8_t* a = field("alpha");
  uint8_t* b = field("beta");
  ASSERT_EQ(setText(a, GOPROP_TEXT, "gamma"), 0);
  ASSERT_EQ(ql::text::undoDepth(), 1u);
  const std::string tooLong = "{\\rtf1 " + std::string(40000, 'x') + "}";
  EXPECT_NE(set(b, GOPROP_RICHTEXT, reinterpret_cast<OBJARG>(tooLong.c_str()), static_cast<OBJARG>(tooLong.size())), 0);
  EXPECT_EQ(ql::text::undoDepth(), 1u) << "the failed set's step was taken back";
  EXPECT_NE(undo(), 0) << "the instance's newest entry names the failed set";
  EXPECT_EQ(text(a, GOPROP_TEXT), "gamma") << "the other field's step is not undone in its place";
  EXPECT_EQ(text(b, GOPROP_TEXT), "beta");
  EXPECT_EQ(ql::text::undoDepth(), 1u) << "the other field's step is still there";
}

// A field asked to undo (or redo) undoes only a step of its own: a batch
// of other fields on top of the log is left alone (as when a replace
// across fields on pages no instance shows adds a batch no log heard of).
TEST_F(FieldUndoTest, AFieldUndoesOnlyAStepThatNamesIt) {
  uint8_t* a = field("cat one");
  uint8_t* b = field("two cat");
  uint8_t* c = field("cat three");
  CDBSTATUS st = 0;
  auto step = [&](uint8_t* f) {
    ASSERT_TRUE(FLDSELECT(&st, f, TRUE)) << int(st);
    ASSERT_TRUE(FLDRECORDUNDO(UNDO_REPLACE));
    FLDRELEASE();
  };
  auto askUndo = [&](uint8_t* f, OBJARG redo) {
    CDBSTATUS s = 0;
    return OBJMSGNEAR(&s, f, GOMSG_TEXTUNDOSTEP, redo, 0);
  };
  step(a);
  ql::text::setUndoSuspended(true);  // the steps above hold the texts before
  ASSERT_EQ(setText(a, GOPROP_TEXT, "a changed"), 0);
  ql::text::setUndoSuspended(false);
  ql::text::beginUndoBatch();
  step(b);
  step(c);
  ql::text::endUndoBatch();
  ql::text::setUndoSuspended(true);
  ASSERT_EQ(setText(b, GOPROP_TEXT, "b changed"), 0);
  ASSERT_EQ(setText(c, GOPROP_TEXT, "c changed"), 0);
  ql::text::setUndoSuspended(false);
  ASSERT_EQ(ql::text::undoDepth(), 2u);
  EXPECT_EQ(askUndo(a, 0), 0u) << "the newest step is the batch of the other fields";
  EXPECT_EQ(text(a, GOPROP_TEXT), "a changed");
  EXPECT_EQ(text(b, GOPROP_TEXT), "b changed");
  EXPECT_EQ(ql::text::undoDepth(), 2u);
  EXPECT_NE(askUndo(c, 0), 0u) << "a field of the batch undoes it";
  EXPECT_EQ(text(b, GOPROP_TEXT), "two cat");
  EXPECT_EQ(text(c, GOPROP_TEXT), "cat three");
  EXPECT_EQ(askUndo(a, 1), 0u) << "the redo is the batch's too";
  EXPECT_NE(askUndo(b, 1), 0u);
  EXPECT_EQ(text(c, GOPROP_TEXT), "c changed");
  EXPECT_NE(askUndo(b, 0), 0u);
  EXPECT_NE(askUndo(a, 0), 0u) << "under the batch, the first field's own step";
  EXPECT_EQ(text(a, GOPROP_TEXT), "cat one");
}

}  // namespace
