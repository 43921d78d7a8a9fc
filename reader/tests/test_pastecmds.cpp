// Pictures from other programs' clipboard data on a page: Paste makes a
// picture object (selected, told Make, taken out by Undo), Paste Special
// pastes a format named by a script or chosen in its dialog, unusable data
// is refused with a box and leaves the book as it was; Convert Picture makes
// a metafile picture a bitmap; the resource chooser lists a book's bitmaps
// and hands back the one chosen, and Graphic puts it in the place of the
// picture selected in the focused field.
#include "reader/tests/editing_fixture.h"

#include <fstream>
#include <string>

#include "reader/commands.h"
#include "reader/libtext.h"
#include "reader/menustate.h"
#include "reader/pastecmds.h"
#include "reader/reschooser.h"
#include "reader/textdlg.h"
#include "render/focus.h"
#include "render/shapes.h"
#include "render/undo.h"
#include "store/propids.h"
#include "store/resmgr.h"
#include "text/textpic.h"
#include "tools/bookdesc/bookdesc.h"
#include "tools/testdata/clip_samples.h"
#include "tools/testdata/file_samples.h"

namespace {

using editingtest::EditingTest;
using ql::render::GraphicObjectView;
namespace picpart = ql::render::picpart;

constexpr DWORD kRed = 0xFF0000, kBlue = 0x0000FF;  // as the screen answers
constexpr WORD kPaste = 60, kPasteSpecial = 153, kConvertPicture = 241, kPictureType = 25;

// A 24-bit DIB of w x h pixels: the left half red, the right half blue.
std::vector<BYTE> halves(int w, int h) {
  return fltsample::packedDib24Of(w, h, [w](int x, int) { return x < w / 2 ? kRed : kBlue; });
}

HGLOBAL blockOf(const std::vector<BYTE>& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

// The page counts the Make messages its objects are told, in syserror.
class PasteTest : public EditingTest {
 protected:
  std::string pageScript() const override {
    return "to handle make\n  set syserror to syserror & \"M\"\nend\n";
  }
  // Puts one format's data on the clipboard, owned by the main window.
  void offer(UINT format, HANDLE data) {
    ASSERT_TRUE(OpenClipboard(main()->hwndFrame));
    EmptyClipboard();
    SetClipboardData(format, data);
    CloseClipboard();
  }
  bool command(WORD id) {
    const BOOL ok = MENUCOMMAND(id, main(), FALSE);
    pump();
    return ok != FALSE;
  }
  static std::string told() { return ql::reader::evaluateText("syserror", 64).value_or("<fails>"); }
  std::vector<WORD> selection() { return ql::render::selectionOf(instance_); }
  size_t objectCount() { return ql::render::sel::drawingOrder(layer()).size(); }
  HOBJFILE file() {
    CDBSTATUS st = 0;
    return OBJGETFILE(&st, layer());
  }
  size_t bitmaps() { return ql::reader::resourcesOf(RES_BITMAP, LOWORD(main()->vBook)).size(); }
  // The selected picture's data as the book holds it.
  std::vector<BYTE> pictureData(WORD off, BYTE* form) {
    WORD kind = 0, number = 0;
    if (!PICTUREGETRESOURCE(base() + off, &kind, &number, form)) return {};
    CDBSTATUS st = 0;
    DWORD size = 0;
    const void* p = RESMGRLOCKRESOURCE(&st, file(), kind, static_cast<WORD>(number + 1), &size);
    std::vector<BYTE> out(static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + (p ? size : 0));
    if (p) RESMGRUNLOCKRESOURCE(&st, p);
    return out;
  }
  // Sends a command's message with one text argument, as a script would.
  void sendWithText(WORD number, const char* text) {
    PLCONTEXT* ctx = &ql::reader::shell().ctx;
    VALUE arg = VALUE_EMPTY;
    ASSERT_TRUE(VALUENEWSTRING(ctx, &arg, text, 0));
    MENUCOMMANDDEFAULT(ctx, number, 1, &arg, main()->vPage);
    VALUEFREE(ctx, arg);
    PLERRSHOWBOX();
    PLERRRESET();
    pump();
  }
};

TEST_F(PasteTest, APictureFromAnotherProgramBecomesAPictureOnThePageThatUndoes) {
  const std::vector<BYTE> dib = halves(40, 20);
  struct Case {
    const char* what;
    UINT format;
  } cases[] = {{"a device-independent bitmap", CF_DIB}, {"a bitmap", CF_BITMAP}, {"a metafile picture", CF_METAFILEPICT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.format == CF_DIB) {
      offer(CF_DIB, blockOf(dib));
    } else if (c.format == CF_METAFILEPICT) {
      // A metafile that draws the DIB, its suggested size 40 x 20 pixels in HIMETRIC.
      const HMETAFILE mf = SetMetaFileBits(blockOf(ql::text::metafileOfDib(dib)));
      ASSERT_NE(mf, HMETAFILE{0});
      offer(CF_METAFILEPICT, clipsample::metafilePict(mf, 40, 20));
    } else {
      HDC screen = GetDC(0);
      HBITMAP b = CreateCompatibleBitmap(screen, 40, 20);
      SetDIBits(screen, b, 0, 20, dib.data() + 40, reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS);
      ReleaseDC(0, screen);
      offer(CF_BITMAP, b);
    }
    ASSERT_TRUE(READEREDITAVAILABLE(main(), ql::reader::kEditPaste)) << "Paste is offered for a picture";
    const size_t before = objectCount(), books = bitmaps();
    XDLLEXECUTE(0, "set syserror to empty");
    ASSERT_TRUE(command(kPaste));
    EXPECT_EQ(countLog("messagebox"), 0);
    ASSERT_EQ(selection().size(), 1u);
    const WORD off = selection()[0];
    GraphicObjectView v = GraphicObjectView::of(base() + off);
    EXPECT_EQ(v.type(), kPictureType);
    const RECT b = *v.bounds();
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.top, 0);
    EXPECT_NEAR(b.right, CXTTOPXT(40), CXTTOPXT(1)) << "its size at the top left";
    EXPECT_NEAR(b.bottom, CYTTOPYT(20), CYTTOPYT(1));
    BYTE form = 0xFF;
    const std::vector<BYTE> kept = pictureData(off, &form);
    EXPECT_EQ(form, picpart::kDib);
    LONG w = 0, h = 0;
    EXPECT_TRUE(IMCHECKDIB(kept.data(), static_cast<DWORD>(kept.size()), &w, &h)) << "a new bitmap of the book holds it";
    EXPECT_NEAR(w, 40, 1);
    EXPECT_EQ(bitmaps(), books + 1);
    EXPECT_EQ(told(), "M") << "the new picture is told Make";
    EXPECT_EQ(screenAt(5, 5), kRed);
    EXPECT_EQ(screenAt(35, 15), kBlue);
    // Undo takes it out again.
    ASSERT_TRUE(edit(ql::reader::kEditUndo));
    EXPECT_FALSE(listed(off));
    EXPECT_EQ(objectCount(), before);
    EXPECT_EQ(screenAt(5, 5), editingtest::kWhite);
  }
}

TEST_F(PasteTest, DataThatIsNoSoundPictureIsRefusedAndLeavesTheBookAsItWas) {
  std::vector<BYTE> cut = halves(40, 20);
  ql::store32(&cut[8], 4000);  // rows that are not there
  offer(CF_DIB, blockOf(cut));
  const size_t before = objectCount(), books = bitmaps();
  ASSERT_TRUE(command(kPaste));
  EXPECT_EQ(countLog("messagebox \"Erreur\" \"Impossible d'effectuer l'op\xE9ration de Presse-papiers"), 1);
  EXPECT_EQ(objectCount(), before);
  EXPECT_EQ(bitmaps(), books);
  EXPECT_TRUE(selection().empty());

  // An empty clipboard pastes nothing, without a word.
  ASSERT_TRUE(OpenClipboard(main()->hwndFrame));
  EmptyClipboard();
  CloseClipboard();
  readertest::g_log.clear();
  ASSERT_TRUE(command(kPaste));
  EXPECT_EQ(countLog("messagebox"), 0);
  EXPECT_EQ(objectCount(), before);
}

TEST_F(PasteTest, APicturePast64MegabytesIsRefusedAndLeavesTheBookAsItWas) {
  // 4096 x 5462 pixels of 24 bits: just past 64 MB as a DIB, yet a sound one.
  constexpr int kW = 4096, kH = 5462;
  constexpr DWORD kStride = kW * 3;
  std::vector<BYTE> big = halves(2, 2);
  ql::store32(&big[4], kW);
  ql::store32(&big[8], kH);
  ql::store32(&big[20], kStride * kH);
  big.resize(40 + size_t{kStride} * kH);
  ASSERT_GT(big.size(), size_t{64} << 20);
  ASSERT_TRUE(IMCHECKDIB(big.data(), static_cast<DWORD>(big.size()), nullptr, nullptr));
  for (UINT format : {UINT{CF_DIB}, UINT{CF_BITMAP}}) {
    SCOPED_TRACE(format);
    if (format == CF_DIB) {
      offer(CF_DIB, blockOf(big));
    } else {
      HDC screen = GetDC(0);
      HBITMAP b = CreateCompatibleBitmap(screen, kW, kH);
      ReleaseDC(0, screen);
      ASSERT_NE(b, HBITMAP{0});
      offer(CF_BITMAP, b);
    }
    const size_t before = objectCount(), books = bitmaps();
    readertest::g_log.clear();
    ASSERT_TRUE(command(kPaste));
    EXPECT_EQ(countLog("messagebox \"Erreur\" \"Impossible d'effectuer l'op\xE9ration de Presse-papiers"), 1);
    EXPECT_EQ(objectCount(), before);
    EXPECT_EQ(bitmaps(), books);
    EXPECT_TRUE(selection().empty());
  }
}

TEST_F(PasteTest, PasteSpecialTakesTheFormatAScriptNamesOrTheDialogsChoice) {
  offer(CF_DIB, blockOf(halves(40, 20)));
  const UINT objects = SELOBJECTFORMAT();
  struct Name {
    const char* name;
    UINT format;
  } names[] = {{"texte", CF_TEXT}, {"BITMAP", CF_BITMAP}, {"Image", CF_METAFILEPICT},
               {"Bitmap ind\xE9pendant du p\xE9riph\xE9rique", CF_DIB}, {"Nothing", 0},
               {"QL30 Object", 0}};  // registered, but not on the clipboard now
  for (const Name& n : names) EXPECT_EQ(ql::reader::pasteFormatOfName(n.name), n.format) << n.name;
  ASSERT_TRUE(OpenClipboard(main()->hwndFrame));
  SetClipboardData(objects, blockOf({0}));
  CloseClipboard();
  EXPECT_EQ(ql::reader::pasteFormatOfName("ql30 object"), objects) << "a registered format by its name";
  offer(CF_DIB, blockOf(halves(40, 20)));

  // A format the clipboard does not offer is an error, and nothing is pasted.
  const size_t before = objectCount();
  sendWithText(kPasteSpecial, "Bitmap");
  EXPECT_EQ(countLog("messagebox \"Erreur\" \"Impossible d'effectuer"), 1);
  EXPECT_EQ(objectCount(), before);
  sendWithText(kPasteSpecial, "Bitmap ind\xE9pendant du p\xE9riph\xE9rique");
  EXPECT_EQ(objectCount(), before + 1);
  ASSERT_EQ(selection().size(), 1u);
  EXPECT_EQ(GraphicObjectView::of(base() + selection()[0]).type(), kPictureType);

  // Without a name: the dialog offers what the clipboard holds.
  char err[128];
  ASSERT_TRUE(PlatformLoadInputScript("select 1004 \"Bitmap ind\xE9pendant du p\xE9riph\xE9rique\"\npress 1005\n", err,
                                      sizeof err))
      << err;
  ASSERT_TRUE(command(kPasteSpecial));
  EXPECT_EQ(objectCount(), before + 2);
  ASSERT_TRUE(PlatformLoadInputScript("press Annuler\n", err, sizeof err)) << err;
  ASSERT_TRUE(command(kPasteSpecial));
  EXPECT_EQ(objectCount(), before + 2) << "Cancel pastes nothing";
}

TEST_F(PasteTest, ConvertPictureMakesAMetafilePictureABitmapAndWantsOnePicture) {
  ASSERT_TRUE(command(kConvertPicture));
  EXPECT_EQ(countLog("messagebox \"Erreur\" \"La s\xE9lection ne correspond pas \xE0 un objet image unique."), 1) << "nothing selected";

  // A picture drawn from a metafile of the book.
  const std::vector<BYTE> metafile = ql::text::metafileOfDib(halves(20, 10));
  ASSERT_FALSE(metafile.empty());
  CDBSTATUS st = 0;
  const WORD number = RESMGRMAKERESOURCE(&st, file(), RES_BITMAP, "mf", static_cast<DWORD>(metafile.size()), metafile.data());
  ASSERT_NE(number, 0) << int(st);
  const RECT bounds{0, 0, CXTTOPXT(40), CYTTOPYT(20)};
  const WORD off = GRAPHICCREATE(&st, layer(), kPictureType, &bounds);
  ASSERT_NE(off, 0) << int(st);
  set(off, GOPROP_LINESTYLE, 1);
  const RECT frame{0, 0, 20, 10};
  ASSERT_TRUE(PICTURESETRESOURCE(&st, base() + off, picpart::kMetafile, RES_BITMAP, number, &frame)) << int(st);
  const WORD other = rectangle(100, 100, 120, 120);
  select(SEL_ADD, off);
  select(SEL_ADD, other);
  readertest::g_log.clear();
  ASSERT_TRUE(command(kConvertPicture));
  EXPECT_EQ(countLog("messagebox \"Erreur\" \"La s\xE9lection ne correspond"), 1) << "two objects selected";

  select(SEL_NONE);
  select(SEL_ADD, off);
  // An earlier step in the log: the conversion, which cannot be undone,
  // discards it rather than leave Undo to take it back.
  const WORD instance = static_cast<WORD>(main()->hClient);
  ASSERT_TRUE(UNDOLOGPROPERTY(&st, instance, base() + other, GOPROP_BOUNDS)) << int(st);
  ASSERT_EQ(ql::render::undoStateOf(instance).entries, 1u);
  readertest::g_log.clear();
  ASSERT_TRUE(command(kConvertPicture));
  EXPECT_EQ(countLog("messagebox"), 0);
  EXPECT_EQ(ql::render::undoStateOf(instance).entries, 0u);
  BYTE form = 0xFF;
  const std::vector<BYTE> dib = pictureData(off, &form);
  EXPECT_EQ(form, picpart::kDib);
  LONG w = 0, h = 0;
  ASSERT_TRUE(IMCHECKDIB(dib.data(), static_cast<DWORD>(dib.size()), &w, &h));
  EXPECT_EQ(w, 40) << "the bitmap takes the picture's size on the screen";
  EXPECT_EQ(h, 20);
  const RESREF old = RESMGRMAKEREF(file(), RES_BITMAP, static_cast<WORD>(number + 1));
  EXPECT_EQ(RESMGRGETREFCNT(&st, RES_BITMAP, number, old.hBook), 0u) << "the metafile's use is given back";
  EXPECT_EQ(screenAt(5, 5), kRed);
  EXPECT_EQ(screenAt(35, 15), kBlue);

  // A bitmap picture has nothing to convert.
  ASSERT_TRUE(command(kConvertPicture));
  EXPECT_EQ(pictureData(off, &form), dib);
  EXPECT_EQ(countLog("messagebox"), 0);
}

TEST_F(PasteTest, TheResourceChooserListsTheBooksBitmapsAndHandsBackTheChosenOne) {
  CDBSTATUS st = 0;
  const std::vector<BYTE> dib = halves(4, 2);
  const WORD a = RESMGRMAKERESOURCE(&st, file(), RES_BITMAP, "soleil", static_cast<DWORD>(dib.size()), dib.data());
  const WORD b = RESMGRMAKERESOURCE(&st, file(), RES_BITMAP, nullptr, static_cast<DWORD>(dib.size()), dib.data());
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  const std::vector<ql::reader::ChosenResource> listed = ql::reader::resourcesOf(RES_BITMAP, LOWORD(main()->vBook));
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].name, "soleil");
  EXPECT_EQ(listed[1].name, "#" + std::to_string(b)) << "a resource without a name shows its number";

  char err[128];
  ASSERT_TRUE(PlatformLoadInputScript(("select 7472 \"#" + std::to_string(b) + "\"\npress OK\n").c_str(), err, sizeof err))
      << err;
  WORD chosen = 0;
  ASSERT_TRUE(ql::reader::chooseResource(main()->hwndFrame, RES_BITMAP, LOWORD(main()->vBook), 5657, &chosen));
  EXPECT_EQ(chosen, b);
  ASSERT_TRUE(PlatformLoadInputScript("press Annuler\n", err, sizeof err)) << err;
  EXPECT_FALSE(ql::reader::chooseResource(main()->hwndFrame, RES_BITMAP, LOWORD(main()->vBook), 5657, &chosen));
  EXPECT_FALSE(ql::reader::chooseResource(main()->hwndFrame, RES_ICON, LOWORD(main()->vBook), 5657, &chosen))
      << "no icons: nothing to choose";
}

}  // namespace

namespace {

// A BMP file of a w x h DIB of halves.
void writeBmp(const std::string& file, int w, int h) {
  const fltsample::Bytes bmp = fltsample::bmpFile(halves(w, h));
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
}

constexpr char kPictureFieldBook[] = R"({
  "size": "7200,4800",
  "resources": [ { "kind": "bitmap", "name": "petite", "file": "small.bmp" },
                 { "kind": "bitmap", "name": "grande", "file": "large.bmp" } ],
  "pages": [ { "name": "One", "objects": [
    { "type": "Field", "name": "Body", "bounds": "480,480,6000,2400", "text": "ab",
      "pictures": [ { "at": 0, "image": "small.bmp" } ] } ] } ]
})";

using GraphicCommandTest = readertest::ReaderTest;

TEST_F(GraphicCommandTest, GraphicReplacesTheSelectedPictureAndPasteSpecialGoesIntoTheField) {
  constexpr WORD kGraphic = 224, kFocusSelection = 0x5002;
  writeBmp(path("small.bmp"), 4, 4);
  writeBmp(path("large.bmp"), 8, 8);
  const std::string book = path("pic.qln");
  std::string error;
  ASSERT_TRUE(ql::bookdesc::buildBook(kPictureFieldBook, path(""), book, &error)) << error;
  ASSERT_TRUE(start(book));
  pump();
  const WORD instance = static_cast<WORD>(main()->hClient);
  const std::vector<ql::reader::ChosenResource> bitmaps = ql::reader::resourcesOf(RES_BITMAP, LOWORD(main()->vBook));
  ASSERT_EQ(bitmaps.size(), 2u);
  const WORD large = bitmaps[1].name == "grande" ? bitmaps[1].number : bitmaps[0].number;
  auto shown = [&] {
    FLDPICTUREARG q{0, 0};
    CDBSTATUS st = 0;
    CDBGETFOCUSPROP(&st, instance, GOPROP_GRAPHIC, reinterpret_cast<OBJARG>(&q), sizeof q);
    return q.reference;
  };

  click(PXTTOCXT(1200), PYTTOCYT(600));  // the caret into the field
  CDBSTATUS st = 0;
  const DWORD before = shown();
  ASSERT_NE(LOWORD(before), 0u) << "the text starts with a picture";
  // The selection is a letter: nothing to replace, no chooser.
  CDBSETFOCUSPROP(&st, instance, kFocusSelection, MAKELONG(1, 2), 0);
  auto offered = [] {
    ql::reader::MENUITEMSTATE s{};
    MENUCOMMANDSTATE(0, 0, kGraphic, &s);
    return s.enabled == 0;
  };
  EXPECT_FALSE(offered()) << "the menu item is greyed";
  ASSERT_TRUE(MENUCOMMAND(kGraphic, main(), FALSE));
  pump();
  EXPECT_EQ(shown(), before);

  char err[128];
  ASSERT_TRUE(PlatformLoadInputScript("select 7472 \"grande\"\npress OK\n", err, sizeof err)) << err;
  CDBSETFOCUSPROP(&st, instance, kFocusSelection, MAKELONG(0, 1), 0);
  ASSERT_EQ(st, 0);
  EXPECT_TRUE(offered());
  ASSERT_TRUE(MENUCOMMAND(kGraphic, main(), FALSE));
  pump();
  EXPECT_EQ(countLog("messagebox"), 0);
  EXPECT_EQ(shown(), ql::text::pictureRef(RES_BITMAP, static_cast<WORD>(large + 1)));

  // Cancel keeps the picture.
  ASSERT_TRUE(PlatformLoadInputScript("press Annuler\n", err, sizeof err)) << err;
  CDBSETFOCUSPROP(&st, instance, kFocusSelection, MAKELONG(0, 1), 0);
  ASSERT_TRUE(MENUCOMMAND(kGraphic, main(), FALSE));
  pump();
  EXPECT_EQ(shown(), ql::text::pictureRef(RES_BITMAP, static_cast<WORD>(large + 1)));

  // With the field focused, Paste Special's format goes into the field:
  // the text named, not the picture that is also on the clipboard.
  CDBSETFOCUSPROP(&st, instance, kFocusSelection, MAKELONG(3, 3), 0);
  ASSERT_TRUE(OpenClipboard(main()->hwndFrame));
  EmptyClipboard();
  SetClipboardData(CF_TEXT, blockOf({'Z', 0}));
  SetClipboardData(CF_DIB, blockOf(halves(4, 4)));
  CloseClipboard();
  PLCONTEXT* ctx = &ql::reader::shell().ctx;
  VALUE arg = VALUE_EMPTY;
  ASSERT_TRUE(VALUENEWSTRING(ctx, &arg, "Texte", 0));
  MENUCOMMANDDEFAULT(ctx, kPasteSpecial, 1, &arg, main()->vPage);
  VALUEFREE(ctx, arg);
  EXPECT_EQ(ctx->err.wCode, 0);
  pump();
  EXPECT_EQ(ql::reader::evaluateText("text of field \"Body\"", 64).value_or("<fails>"), "\x01" "abZ");
}

}  // namespace
