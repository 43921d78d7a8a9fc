// Fields in the running reader: the first page shows a field with its frame;
// a word put into a field's text repaints the line that holds it and
// nothing else.
#include <functional>

#include "reader/cmdwindow.h"
#include "reader/tests/reader_fixture.h"

#include "ql30utl/units.h"
#include "render/hittest.h"
#include "text/chunks.h"
#include "text/fieldclass.h"
#include "text/lines.h"
#include "tools/bookdesc/bookdesc.h"

namespace {

using readertest::ReaderTest;

std::vector<RECT> g_painted;

DWORD pixel(int x, int y) {
  POINT o{0, 0};
  ClientToScreen(ql::reader::shell().lpMainViewer->hwndClient, &o);
  return PlatformScreenPixel(o.x + x, o.y + y) & 0xFFFFFF;
}

// The pixels of a band of the client (device rows top to bottom, all columns
// of the field).
std::vector<DWORD> band(int left, int right, int top, int bottom) {
  std::vector<DWORD> out;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) out.push_back(pixel(x, y));
  return out;
}

const char kTitleBook[] = R"({
  "size": "9600,7200",
  "backgrounds": [ { "name": "Plain", "objects": [] } ],
  "pages": [ { "name": "One", "background": "Plain", "objects": [
    { "type": "Field", "name": "Title", "bounds": "480,480,6000,2400", "rgbfill": "255,255,255", "borderstyle": 2,
      "text": "One two three\r\nFour five six\r\nSeven eight nine" } ] } ]
})";

// Puts a word into the first line of the field "Title" with `change`, then
// checks that the new text is shown, that nothing below the first line
// changed, and that every repaint stayed within the first line.
class FieldRepaint : public ReaderTest {
 protected:
  void checkAWordPutRepaintsOnlyItsLine(const std::function<void(BYTE* field)>& change);
};

void FieldRepaint::checkAWordPutRepaintsOnlyItsLine(const std::function<void(BYTE* field)>& change) {
  const std::string book = path("title.qln");
  std::string error;
  ASSERT_TRUE(ql::bookdesc::buildBook(kTitleBook, path(""), book, &error)) << error;
  ASSERT_TRUE(start(book));
  ReaderTest::pump();
  CDBSTATUS st = 0;
  HITINFO info;
  const WORD off = CDBOBJECTATPOINT(&st, POINT{600, 600}, ReaderTest::main()->hClient, &info);
  ASSERT_NE(off, 0);
  BYTE* layer = ql::store::layerOf(LOWORD(ReaderTest::main()->vPage))->lpObject;
  auto* field = static_cast<BYTE*>(OBJLOCKNEAR(&st, layer, off));
  ASSERT_NE(field, nullptr);
  OBJUNLOCK(&st, field);
  // The first line's band and the rest of the field, in client pixels.
  RECT first{};
  ASSERT_TRUE(FLDSELECT(&st, field, TRUE));
  FLDLINESRECT(&first, 0, 0);
  FLDRELEASE();
  const int left = PXTTOCXT(480), right = PXTTOCXT(6000);
  const int line1Bottom = PYTTOCYT(first.bottom), fieldBottom = PYTTOCYT(2400);
  ASSERT_GT(line1Bottom, PYTTOCYT(first.top));
  // The first page shows the field whole: its frame too, not only its lines.
  EXPECT_EQ(pixel(left, (PYTTOCYT(480) + fieldBottom) / 2), 0x000000u) << "the frame's left edge";
  EXPECT_EQ(pixel((left + right) / 2, fieldBottom - 1), 0x000000u) << "the frame's bottom edge";
  const std::vector<DWORD> firstBefore = band(left, right, PYTTOCYT(first.top), line1Bottom);
  const std::vector<DWORD> restBefore = band(left, right, line1Bottom, fieldBottom);

  g_painted.clear();
  ql::reader::setRepaintObserver([](const RECT& r) { g_painted.push_back(r); });
  change(field);
  PostMessage(ReaderTest::main()->hwndClient, WM_NULL, 0, 0);  // the damage is repainted after a message
  ReaderTest::pump();

  char text[64] = {};
  FLDGETPROP(&st, field, GOPROP_TEXT, reinterpret_cast<OBJARG>(text), sizeof text);
  EXPECT_STREQ(text, "One Hello three\r\nFour five six\r\nSeven eight nine");
  EXPECT_NE(band(left, right, PYTTOCYT(first.top), line1Bottom), firstBefore) << "the new word is not shown";
  EXPECT_EQ(band(left, right, line1Bottom, fieldBottom), restBefore);
  ASSERT_FALSE(g_painted.empty());
  for (const RECT& r : g_painted) {
    // The damage is grown by a pixel at the right and bottom.
    EXPECT_GE(r.top, PYTTOCYT(first.top) - 1);
    EXPECT_LE(r.bottom, line1Bottom + 2) << "a repaint reaches below the changed line";
    EXPECT_GE(r.left, left - 1);
    EXPECT_LE(r.right, right + 2);
  }
}

TEST_F(FieldRepaint, AWordPutIntoAFieldRepaintsOnlyItsLine) {
  checkAWordPutRepaintsOnlyItsLine([](BYTE* field) {
    CDBSTATUS st = 0;
    char hello[] = "Hello";
    FLDCHUNKARG put{CHUNK_WORD, 2, 2, hello, 5, FLDPUT_INTO};
    FLDSETPROP(&st, field, GOPROP_TEXTCHUNK, reinterpret_cast<OBJARG>(&put), sizeof put);
    ASSERT_EQ(st, 0);
  });
}

// The same put written in the language, as a typed command runs it.
TEST_F(FieldRepaint, AScriptsPutIntoAWordOfAFieldRepaintsOnlyItsLine) {
  checkAWordPutRepaintsOnlyItsLine([](BYTE*) {
    EXPECT_TRUE(CMDWINDOWRUN("put \"Hello\" into word 2 of field \"Title\""));
  });
}

}  // namespace
