// Headers and footers as text objects: their paragraph and character
// formats reach the printed sheet, the page-number mark is one unit to the
// caret and Backspace, and the field the main viewer had in focus takes
// typing again once the editor closes.
#include <algorithm>

#include "reader/print_preview.h"
#include "reader/tests/print_fixture.h"
#include "render/focus.h"
#include "text/charformat.h"
#include "text/fieldclass.h"
#include "store/objref.h"

namespace {

using printtest::PrintReportTest;
namespace rd = ql::reader;

constexpr int kBand = 60;  // rows of the sheet image the header stays in

class HeadFootTest : public PrintReportTest {
 protected:
  // Prints page 9 and answers its sheet's pixels.
  std::vector<uint8_t> sheet(int& w, int& h) {
    EXPECT_TRUE(rd::printPages({9}));
    pdftest::Pdf pdf = printed();
    EXPECT_TRUE(pdf.ok);
    if (!pdf.ok || pdf.pages().empty()) return {};
    return pdf.image(pdf.pages()[0], w, h);
  }
  void input(const std::string& script) {
    char err[160] = {};
    ASSERT_TRUE(PlatformLoadInputScript(script.c_str(), err, sizeof err)) << err;
  }
  static void setHeaderProp(WORD property, OBJARG value) {
    CDBSTATUS st = 0;
    CDBSETVALUE(&st, rd::headFootObject(rd::HeadFoot::Header), property, value, 0);
    ASSERT_EQ(st, 0) << std::hex << property;
  }
  // The topmost row of the red square on the sheet.
  static int squareTop(const std::vector<uint8_t>& img, int w, int h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; x += 4)
        if (pdftest::pixel(img, w, x, y) == 0xFF0000u) return y;
    return -1;
  }
};

TEST_F(HeadFootTest, TheHeaderPrintsInItsAlignmentAndSize) {
  ASSERT_TRUE(rd::setHeadFootText(rd::HeadFoot::Header, std::string("Page ") + rd::kPlacePage));
  int w = 0, h = 0;
  // Centred through the Paragraph button of the editor, on the object's own paragraph format.
  input("press 2103\nwait 50\npress 2404\npress OK\nwait 50\npress Close\n");
  EXPECT_EQ(rd::runHeadFootDialog(0, rd::HeadFoot::Header), 1);
  std::vector<uint8_t> centred = sheet(w, h);
  ASSERT_FALSE(centred.empty());
  EXPECT_GT(leftmostInk(centred, w, 0, kBand), w / 3);
  EXPECT_LT(rightmostInk(centred, w, 0, kBand), 2 * w / 3);
  const int plainTop = squareTop(centred, w, h);
  EXPECT_GT(plainTop, 0);

  struct Case {
    const char* what;
    long alignment;
    bool right;  // the ink ends near the right edge (else starts near the left)
  };
  for (const Case& c : {Case{"left", 0, false}, Case{"right", 1, true}}) {
    setHeaderProp(GOPROP_TEXTALIGNMENT, c.alignment);
    std::vector<uint8_t> img = sheet(w, h);
    ASSERT_FALSE(img.empty()) << c.what;
    if (c.right) EXPECT_GT(rightmostInk(img, w, 0, kBand), w - w / 10) << c.what;
    else EXPECT_LT(leftmostInk(img, w, 0, kBand), w / 10) << c.what;
  }
  // A larger type makes the band taller: the page moves further down.
  setHeaderProp(GOPROP_FONTSIZE, 36);
  std::vector<uint8_t> large = sheet(w, h);
  EXPECT_GT(squareTop(large, w, h), plainTop + 50);
  EXPECT_EQ(countLog("messagebox"), 0);
}

TEST_F(HeadFootTest, TheCharacterButtonFormatsTheSelectionAndThePrintFollows) {
  ASSERT_TRUE(rd::setHeadFootText(rd::HeadFoot::Header, "WWWWWWWWWW"));
  int w = 0, h = 0;
  const std::vector<uint8_t> before = sheet(w, h);
  const int plain = rightmostInk(before, w, 0, kBand);
  ASSERT_GT(plain, 0);
  // The whole text selected, then bold on it.
  input("keydown SHIFT\nkey HOME\nkeyup SHIFT\npress 2102\nwait 100\nselect 1137 \"Bold\"\npress OK\nwait 50\n"
        "press Close\n");
  EXPECT_EQ(rd::runHeadFootDialog(0, rd::HeadFoot::Header), 1);
  EXPECT_EQ(rd::headFootText(rd::HeadFoot::Header), "WWWWWWWWWW");
  {
    const rd::HeadFootFocus focus(rd::HeadFoot::Header);
    const WORD client = static_cast<WORD>(rd::headFootClient(rd::HeadFoot::Header));
    CDBSTATUS st = 0;
    CDBSETFOCUSPROP(&st, client, FLDPROP_SELECTION, MAKELONG(2, 8), 0);
    BYTE desc[ql::text::kDescSize + 4] = {};
    CDBGETFOCUSPROP(&st, client, FLDPROP_SELFORMAT, reinterpret_cast<OBJARG>(desc), sizeof desc);
    EXPECT_EQ(st, 0);
    EXPECT_TRUE(desc[ql::text::kDescStyleAt] & ql::text::kStyleBold);
  }
  // What prints is the new format: another width than before.
  const std::vector<uint8_t> bold = sheet(w, h);
  const int formatted = rightmostInk(bold, w, 0, kBand);
  EXPECT_GT(formatted, 0);
  EXPECT_NE(formatted, plain);
}

TEST_F(HeadFootTest, AMarkIsOneUnitToTheCaretAndToBackspace) {
  // The mark shows as "[Page]" in the editor, yet one Left steps over it,
  // and one Backspace after it takes it whole.
  input("text \"ab\"\npress 2104\nkey LEFT\ntext \"c\"\nkey END\nkey BACK\ntext \"d\"\npress Close\n");
  EXPECT_EQ(rd::runHeadFootDialog(0, rd::HeadFoot::Footer), 1);
  EXPECT_EQ(rd::headFootText(rd::HeadFoot::Footer), "abcd");
  input("press 2106\npress 2104\nkey LEFT\nkey BACK\npress Close\n");
  EXPECT_EQ(rd::runHeadFootDialog(0, rd::HeadFoot::Footer), 1);
  EXPECT_EQ(rd::headFootText(rd::HeadFoot::Footer), std::string("abcd") + rd::kPlacePage);
  EXPECT_TRUE(rd::headFootNotEmpty(rd::HeadFoot::Footer));
  // Cleared, the flag follows when the dialog closes.
  input("press C&lear\npress Cancel\n");
  EXPECT_EQ(rd::runHeadFootDialog(0, rd::HeadFoot::Footer), 0);
  EXPECT_FALSE(rd::headFootNotEmpty(rd::HeadFoot::Footer));
}

// The preview draws the header through the window's context: ink in the
// band above the page, none there without a header.
TEST_F(HeadFootTest, ThePreviewShowsTheHeaderInItsBand) {
  rd::printKind() = rd::PrintKind::Pages;
  auto inkAbovePage = [&]() {
    EXPECT_TRUE(rd::openPreview());
    pump();
    const rd::PrinterMetrics& m = rd::printerMetrics();
    const RECT r = rd::previewSheetPlace();
    POINT o{0, 0};
    MapWindowPoints(rd::previewWindow(), 0, &o, 1);
    // The printable area's first rows, down to where a page would start below a header.
    const int scale = r.right - r.left, den = std::max(1, m.physicalX);
    // (Not the sheet's frame line.)
    const int top = std::max<int>(r.top + 1, r.top + m.offsetY * scale / den), bottom = top + 80 * scale / den;
    int ink = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = r.left + 1; x < r.right - 2; ++x)
        if ((PlatformScreenPixel(o.x + x, o.y + y) & 0xFF) < 0xC0) ++ink;
    rd::closePreview();
    pump();
    return ink;
  };
  EXPECT_EQ(inkAbovePage(), 0);
  ASSERT_TRUE(rd::setHeadFootText(rd::HeadFoot::Header, std::string("Page ") + rd::kPlacePage + " WWWWWWWW"));
  EXPECT_GT(inkAbovePage(), 0);
}

TEST_F(HeadFootTest, TheMainViewersFieldTakesTypingAgainAfterTheEditor) {
  const WORD client = static_cast<WORD>(main()->hClient);
  CDBSTATUS st = 0;
  CDBSETFOCUS(&st, client, FOCUS_BKGNDOBJECT, static_cast<OBJARG>(fields_[0].id), 1);
  ASSERT_NE(ql::render::focusedObject(client), nullptr);
  input("text \"hdr\"\npress Close\n");
  EXPECT_EQ(rd::runHeadFootDialog(0, rd::HeadFoot::Header), 1);
  EXPECT_EQ(rd::headFootText(rd::HeadFoot::Header), "hdr");
  CDBSENDFOCUS(&st, client, FOCUSCMD_CHAR, 'Z', 0);
  EXPECT_EQ(st, 0);
  char text[64] = {};
  CDBGETFOCUSPROP(&st, client, GOPROP_TEXT, reinterpret_cast<OBJARG>(text), sizeof text);
  EXPECT_NE(std::string(text).find('Z'), std::string::npos) << text;
}

}  // namespace

// The insert buttons are bitmap buttons of the reader's own class, each
// showing the face its text names.
TEST_F(HeadFootTest, TheInsertButtonsAreBitmapButtonsWithTheirFaces) {
  const HINSTANCE inst = rd::shell().hInstApp;
  WNDCLASS wc{};
  EXPECT_TRUE(GetClassInfo(inst, "ORVA_BMPBTN", &wc));
  for (const char* face : {"PAGE", "TIME", "DATE"}) {
    HBITMAP bm = LoadBitmap(inst, face);
    EXPECT_NE(bm, 0) << face;
    BITMAP info{};
    if (bm) {
      GetObject(bm, sizeof info, &info);
      EXPECT_EQ(info.bmWidth, 20) << face;
      DeleteObject(bm);
    }
  }
}
