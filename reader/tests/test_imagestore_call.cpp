// The reader's image store wrapper over a shown book: the picture of the
// shown page is stored and discarded again, and nothing shows a box.
#include <gtest/gtest.h>

#include "reader/tests/reader_fixture.h"
#include "reader/libtext.h"
#include "render/imagestore.h"
#include "store/layer.h"
#include "store/propids.h"

namespace {

using readertest::ObjectSpec;
using readertest::ReaderTest;

TEST_F(ReaderTest, TheImageStoreWrapperStoresAndDiscardsTheShownPage) {
  ObjectSpec o;
  o.bounds = RECT{720, 720, 2160, 1440};
  ASSERT_TRUE(start(makeBook("stored.qln", 1, {}, {{1, o}})));
  pump();
  CDBHANDLE client = main()->hClient;
  CDBSTATUS st = 0;
  CDBCLIENTSTATE* cs = ql::store::clientStateOf(ql::store::instanceOf(client)->hClientState);
  ASSERT_NE(cs, nullptr);
  void* page = ql::store::layerOf(cs->hPageLayer)->lpObject;
  EXPECT_EQ(VLCDBIMAGESTORE(&st, client, FALSE, FALSE), 1);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(IMSTOREGETINFO(&st, page, nullptr), 1);
  EXPECT_EQ(VLCDBIMAGESTORE(&st, client, FALSE, TRUE), 0);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(IMSTOREGETINFO(&st, page, nullptr), 0);
  EXPECT_EQ(countLog("messagebox"), 0);
}

// Storing shows the progress box with the page's name; Cancel pressed in it
// stops the store with status 0, stores nothing and shows no error box.
TEST_F(ReaderTest, CancelInTheProgressBoxStopsTheStoreQuietly) {
  ObjectSpec o;
  o.bounds = RECT{720, 720, 2160, 1440};
  ASSERT_TRUE(start(makeBook("cancelled.qln", 1, {}, {{1, o}})));
  pump();
  CDBHANDLE client = main()->hClient;
  CDBCLIENTSTATE* cs = ql::store::clientStateOf(ql::store::instanceOf(client)->hClientState);
  ASSERT_NE(cs, nullptr);
  void* page = ql::store::layerOf(cs->hPageLayer)->lpObject;
  char err[128] = "";
  ASSERT_TRUE(PlatformLoadInputScript("press Cancel\n", err, sizeof err)) << err;
  CDBSTATUS st = CDBSTATUS_NOT_REBUILT;  // not 0: the call must clear it
  VLCDBIMAGESTORE(&st, client, FALSE, FALSE);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(IMSTOREGETINFO(&st, page, nullptr), 0) << "nothing stored";
  EXPECT_EQ(countLog("messagebox"), 0);
  EXPECT_GE(countLog("answer press \"Cancel\""), 1);
  EXPECT_EQ(GetSysModalWindow(), 0) << "the box is gone";
}

// The progress procedure: the percentage of what is done, and Cancel once.
TEST_F(ReaderTest, TheProgressProcedureShowsThePercentageAndTakesCancelOnce) {
  ASSERT_TRUE(start(makeBook("progress.qln", 1)));
  pump();
  IMAGESTOREDIALOG r;
  r.dialog = CreateDialog(ql::reader::shell().hInstApp, MAKEINTRESOURCE(745), ql::reader::shell().hwndMain,
                          IMAGESTOREDLGPROC);
  ASSERT_NE(r.dialog, 0);
  EXPECT_TRUE(IMAGESTOREPROGRESSPROC(&r, 400, 100));
  EXPECT_TRUE(IsWindowVisible(r.dialog));
  EXPECT_EQ(GetSysModalWindow(), r.dialog);
  EXPECT_EQ(GetDlgItemInt(r.dialog, 5302, nullptr, FALSE), 25u);
  EXPECT_TRUE(IMAGESTOREPROGRESSPROC(&r, 0, 0)) << "nothing to do";
  EXPECT_EQ(GetDlgItemInt(r.dialog, 5302, nullptr, FALSE), 100u);
  SendMessage(r.dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(IMAGESTOREPROGRESSPROC(&r, 10, 5)) << "a Cancel from no control does not count";
  SendMessage(r.dialog, WM_COMMAND, IDCANCEL, MAKELONG(GetDlgItem(r.dialog, IDCANCEL), BN_CLICKED));
  EXPECT_FALSE(IMAGESTOREPROGRESSPROC(&r, 10, 6));
  EXPECT_TRUE(IMAGESTOREPROGRESSPROC(&r, 10, 7)) << "taken once";
  DestroyWindow(r.dialog);
}

// The page's stored images as text: one line a picture, in either form;
// the empty value once they are discarded, and a script reads the same
// through `storedimages`.
TEST_F(ReaderTest, TheStoredImagesListReadsAsOneLineAPicture) {
  ObjectSpec o;
  o.bounds = RECT{720, 720, 2160, 1440};
  ASSERT_TRUE(start(makeBook("listed.qln", 1, {}, {{1, o}})));
  pump();
  CDBHANDLE client = main()->hClient;
  CDBSTATUS st = 0;
  VALUE text = 0;
  ASSERT_TRUE(VLCDBGETLISTTEXT(main()->vPage, &text, 0));
  EXPECT_EQ(text, VALUE_EMPTY) << "nothing stored yet";
  ASSERT_EQ(VLCDBIMAGESTORE(&st, client, FALSE, FALSE), 1);
  auto textOf = [](VALUE v) {
    PLCONTEXT* ctx = &ql::reader::shell().ctx;
    const char* p = VALUESTRINGPOINTER(ctx, v);
    return p ? std::string(p, VALUESTRINGLENGTH(ctx, v)) : std::string("<none>");
  };
  ASSERT_TRUE(VLCDBGETLISTTEXT(main()->vPage, &text, 0));
  const std::string numbers = textOf(text);
  ASSERT_TRUE(VLCDBGETLISTTEXT(main()->vPage, &text, 1));
  const std::string words = textOf(text);
  // The headless screen: 24 bits a pixel, one plane, 96 pixels an inch.
  EXPECT_EQ(numbers.rfind("24,1,96,96,", 0), 0u) << numbers;
  EXPECT_EQ(numbers.substr(numbers.size() - 2), "\r\n");
  EXPECT_EQ(words.rfind("24 bpp, 1 planes, 96x96 dpi, ", 0), 0u) << words;
  EXPECT_EQ(ql::reader::evaluateText("storedimages of this page", 200).value_or("<fails>"), numbers);
  ASSERT_EQ(VLCDBIMAGESTORE(&st, client, FALSE, TRUE), 0);
  ASSERT_TRUE(VLCDBGETLISTTEXT(main()->vPage, &text, 0));
  EXPECT_EQ(text, VALUE_EMPTY) << "discarded";
  // Turning `storeimage` off lets the stored pictures go too.
  ASSERT_EQ(VLCDBIMAGESTORE(&st, client, FALSE, FALSE), 1);
  ASSERT_TRUE(VLCDBSETVALUE(main()->vPage, GOPROP_STOREIMAGE, 0, 0));
  ASSERT_TRUE(VLCDBGETLISTTEXT(main()->vPage, &text, 0));
  EXPECT_EQ(text, VALUE_EMPTY) << "storeimage off discards";
}

// Objects from points for the current store client: made on the page, or a
// script error for a wrong count of points or an object too small.
TEST_F(ReaderTest, NewObjectsFromPointsAndTheirErrors) {
  ASSERT_TRUE(start(makeBook("drawn.qln", 1)));
  pump();
  constexpr WORD kRect = 8;
  PLCONTEXT* ctx = &ql::reader::shell().ctx;
  VALUE made = 0;
  const POINT corners[] = {{100, 100}, {900, 600}};
  ASSERT_TRUE(VLCDBNEWOBJECT(&made, kRect, 2, corners, nullptr));
  EXPECT_NE(made, VALUE_EMPTY);
  struct Case {
    WORD count;
    POINT points[3];
    WORD code;
  };
  const Case cases[] = {{3, {{0, 0}, {10, 10}, {20, 20}}, 8043}, {2, {{100, 300}, {900, 300}}, 8175}};
  for (const Case& c : cases) {
    CDBRESETPLERR(ctx);
    VALUE v = 0;
    EXPECT_FALSE(VLCDBNEWOBJECT(&v, kRect, c.count, c.points, nullptr)) << c.code;
    EXPECT_EQ(ctx->err.wClass, 2) << c.code;
    EXPECT_EQ(ctx->err.wCode, c.code);
    EXPECT_EQ(v, VALUE_EMPTY);
  }
  CDBRESETPLERR(ctx);
}

}  // namespace

namespace {

// The script commands: `store pageimage` stores the shown page's picture
// (through the progress box), `remove pageimage` discards it, and the
// background's words work on the background alone.
TEST_F(ReaderTest, TheStoreAndRemoveImageCommandsWorkOnTheShownLayers) {
  ObjectSpec o;
  o.bounds = RECT{720, 720, 2160, 1440};
  ASSERT_TRUE(start(makeBook("commands.qln", 1, {}, {{1, o}})));
  pump();
  CDBSTATUS st = 0;
  CDBCLIENTSTATE* cs = ql::store::clientStateOf(ql::store::instanceOf(main()->hClient)->hClientState);
  ASSERT_NE(cs, nullptr);
  void* page = ql::store::layerOf(cs->hPageLayer)->lpObject;
  void* background = ql::store::layerOf(cs->hBkgndLayer)->lpObject;
  auto run = [&](const char* text) { return PLEXECUTETEXT(text, 0, main()->vPage) != FALSE; };
  struct Step {
    const char* command;
    WORD pagePictures, backgroundPictures;
  } steps[] = {
      {"store pageimage", 1, 0},
      {"store backgroundimage", 1, 1},
      {"remove pageimage", 0, 1},
      {"remove backgroundimage", 0, 0},
  };
  auto invalid = [](const char* layer) {
    return ql::reader::evaluateText((std::string("imageinvalid of this ") + layer).c_str(), 20).value_or("<fails>");
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(run(s.command)) << s.command;
    EXPECT_EQ(IMSTOREGETINFO(&st, page, nullptr), s.pagePictures) << s.command;
    EXPECT_EQ(IMSTOREGETINFO(&st, background, nullptr), s.backgroundPictures) << s.command;
    // `imageinvalid` is false exactly while a stored picture fits.
    EXPECT_EQ(invalid("page"), s.pagePictures ? "false" : "true") << s.command;
    EXPECT_EQ(invalid("background"), s.backgroundPictures ? "false" : "true") << s.command;
  }
  EXPECT_EQ(countLog("messagebox"), 0);
  EXPECT_EQ(GetSysModalWindow(), 0) << "the progress box is gone";
}

}  // namespace
