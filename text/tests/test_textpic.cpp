// Pictures in field text: inserting one from a bitmap resource, the line it
// stands in, drawing it, the resource's uses through deleting, undo and
// teardown, the picture property, the clipboard, saving and reopening, and
// damaged picture runs.
#include <array>

#include "edit_fixture.h"
#include "store/layerclass.h"
#include "store/resmgr.h"
#include "text/charformat.h"
#include "text/fieldclip.h"
#include "text/textpic.h"
#include "tools/testdata/clip_samples.h"

using namespace ql::text;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
// Width and height differ, so code that swapped them would fail the pixel checks.
constexpr int kPicW = 20, kPicH = 40;  // pixels

// The 40-byte header of a packed DIB.
std::vector<uint8_t> dibHeader(int w, int h, WORD bpp, DWORD colours = 0) {
  // Bytes not written stay zero, which among other things means uncompressed pixels (offset 16).
  // The height is positive, so the rows run from the bottom up. A colour count of zero means the
  // full table of the bit depth, and for 24 bits no table at all.
  std::vector<uint8_t> b(40, 0);
  ql::store32(b.data(), 40);
  ql::store32(b.data() + 4, static_cast<DWORD>(w));
  ql::store32(b.data() + 8, static_cast<DWORD>(h));
  ql::store16(b.data() + 12, 1);
  ql::store16(b.data() + 14, bpp);
  ql::store32(b.data() + 32, colours);
  return b;
}

// A packed 24-bit DIB of one colour.
std::vector<uint8_t> solidDib(int w, int h, COLORREF colour) {
  std::vector<uint8_t> b = dibHeader(w, h, 24);
  // DIB rows are padded to a multiple of four bytes: a width of 10 takes 30 bytes of colour, and
  // (30 + 3) / 4 * 4 gives 32.
  const int stride = (w * 3 + 3) / 4 * 4;
  // Each pixel is stored as blue, green, red, which x % 3 picks in turn; bytes from w * 3 on are
  // padding and stay zero.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < stride; ++x)
      b.push_back(x < w * 3 ? (x % 3 == 0 ? GetBValue(colour) : x % 3 == 1 ? GetGValue(colour) : GetRValue(colour)) : 0);
  return b;
}

// Makes bitmap resources, puts them into the fixture's field and reads back two things: which
// picture each character carries and how many uses the resource manager counts. Most tests compare
// the two, since a picture's record and its use must come and go together.
class PictureTest : public EditTest {
 protected:
  // A bitmap resource of the book: its reference (kind, stored number).
  DWORD bitmap(const std::vector<uint8_t>& data, HOBJFILE file = 0) {
    CDBSTATUS st = 0;
    const WORD n = RESMGRMAKERESOURCE(&st, file ? file : file_, RES_BITMAP, nullptr,
                                      static_cast<DWORD>(data.size()), data.data());
    EXPECT_NE(n, 0) << int(st);
    reloadBlocks();
    // The low word holds the resource number plus one, so number 1 becomes 2. Code that goes back
    // to the resource manager has to take the one off again, as uses does.
    return pictureRef(RES_BITMAP, static_cast<WORD>(n + 1));
  }
  DWORD red() { return bitmap(solidDib(kPicW, kPicH, kRed)); }
  // Counts in the book of the given file, or in the fixture's book when the file is 0. The same
  // reference can name different bitmaps in two books, so a test with a second book must pass its
  // file.
  DWORD uses(DWORD ref, HOBJFILE file = 0) {
    CDBSTATUS st = 0;
    return RESMGRGETREFCNT(&st, RES_BITMAP, static_cast<WORD>(LOWORD(ref) - 1),
                           CDBFINDBOOKBYFILE(file ? file : file_));
  }
  // The picture references of the runs, one per character ("." no picture).
  std::vector<DWORD> pictures() {
    // Asks for the run of each position separately, so the result has one entry per character
    // however the runs are divided; 0 stands for no picture.
    std::vector<DWORD> v;
    within([&] {
      for (WORD p = 0; p < current().wTextLength; ++p) v.push_back(pictureRefOfRun(FLDRUNOFPOS(p)));
    });
    return v;
  }
  // With the default of -1 the picture goes to the selection and replaces what is selected, so
  // tests call select first.
  void insert(DWORD ref, LONG at = -1) { send(GOMSG_INSERTPICTURE, ref, static_cast<OBJARG>(at)); }
};

TEST_F(PictureTest, AnInsertedPictureReplacesTheSelectionStandsInItsLineAndDraws) {
  field("abcdef");
  const DWORD ref = red();
  // The selection covers "cd". Two characters go and one placeholder comes, so five characters are
  // left and the picture is at position 2.
  select(2, 4);
  SHORT heightBefore = 0;
  within([&] { heightBefore = FLDLINEHEIGHT(0); });
  insert(ref);
  ASSERT_EQ(status_, 0);
  // The literal is split because a hex escape takes every hex digit that follows: without the
  // break, "e" and "f" would become part of the character code.
  EXPECT_EQ(text(), std::string("ab\x01" "ef"));
  EXPECT_EQ(sel(), std::make_pair(WORD{3}, WORD{3})) << "the caret stands after the picture";
  EXPECT_EQ(pictures(), (std::vector<DWORD>{0, 0, ref, 0, 0}));
  EXPECT_EQ(uses(ref), 1u);
  within([&] {
    const SHORT w = static_cast<SHORT>(CXTTOPXT(kPicW)), h = static_cast<SHORT>(CYTTOPYT(kPicH));
    EXPECT_GT(heightBefore, 0);
    EXPECT_GE(FLDLINEASCENT(0), h) << "the line grows to hold the picture above its baseline";
    EXPECT_EQ(xOfPosition(0, 3) - xOfPosition(0, 2), w) << "the placeholder is as wide as the picture";
    // The mark's width comes from the run it is asked for: the same mark gives the picture's width
    // in run 2's place and 0 in a plain run.
    EXPECT_EQ(FLDCHARWIDTH(1, FLDRUNOFPOS(2), FLDMARK_PICTURE), w) << "measured as the picture";
    EXPECT_EQ(FLDCHARWIDTH(1, FLDRUNOFPOS(0), FLDMARK_PICTURE), 0) << "a run without a picture";
    Canvas c(300, 100);
    paintField(c.dc, true);
    const int left = PXTTOCXT(static_cast<SHORT>(current().rcText.left + xOfPosition(0, 2)));
    const int baseline = PYTTOCYT(static_cast<SHORT>(FLDLINETOP(0) + FLDLINEASCENT(0)));
    // The picture should fill kPicW pixels from left and kPicH pixels up from the baseline. The
    // probes stand a pixel or two inside two opposite corners and just outside the right, upper
    // and lower edges, which leaves room for rounding to pixels.
    EXPECT_EQ(c.at(left + 1, baseline - 2), kRed);
    EXPECT_EQ(c.at(left + kPicW - 2, baseline - kPicH + 1), kRed);
    EXPECT_NE(c.at(left + kPicW + 1, baseline - kPicH / 2), kRed) << "nothing red right of the picture";
    EXPECT_NE(c.at(left + 1, baseline - kPicH - 2), kRed) << "nor above it";
    EXPECT_NE(c.at(left + 1, baseline + 1), kRed) << "it stands on the baseline";
  });
  // The image drawn is the resource manager's; the layer letting its GDI
  // objects go gives it back.
  const WORD images = ql::store::gdiCacheEntries();
  // Only the change in the count matters below, as other images may be in the cache too.
  EXPECT_GE(images, 1);
  CDBSTATUS st = 0;
  FLDMSGPROC(&st, f_, GOMSG_RELEASEGDI, 0, 0);
  EXPECT_EQ(ql::store::gdiCacheEntries(), images - 1);
  FLDMSGPROC(&st, f_, GOMSG_BINDGDI, 0x0002, 0);
  EXPECT_EQ(ql::store::gdiCacheEntries(), images) << "binding the layer binds its pictures again";
}

// A picture that reaches past the largest 16-bit page coordinate is drawn
// right of its start, as wide as it is, not wrapped round to the left.
TEST_F(PictureTest, APictureNearTheLargestCoordinateDrawsRightOfItsStart) {
  field("ab");
  select(1, 1);
  insert(red());
  ASSERT_EQ(status_, 0);
  within([&] {
    const WORD record = FLDRUNPICTURE(FLDRUNOFPOS(1));
    ASSERT_NE(record, 0);
    // x itself still fits a signed 16-bit word, but x plus the width passes 32767. A right edge
    // computed in 16 bits would turn negative and put the image left of its start.
    const int x = 0x7FFF - CXTTOPXT(kPicW) / 2;  // half of it past the largest coordinate
    const int left = PXTTOCXT(static_cast<SHORT>(x));
    // The canvas reaches three picture widths past the start, so the part beyond the coordinate
    // limit and the ground to its right can both be probed.
    Canvas c(left + 3 * kPicW, kPicH + 10);
    ASSERT_TRUE(TEXTPICDRAW(c.dc, record, x, 0, nullptr, TRUE));
    EXPECT_EQ(c.at(left + 1, kPicH / 2), kRed);
    EXPECT_EQ(c.at(left + kPicW - 2, kPicH / 2), kRed) << "as wide as the picture";
    EXPECT_NE(c.at(left - 3, kPicH / 2), kRed) << "nothing left of its start";
    EXPECT_NE(c.at(left + kPicW + 2, kPicH / 2), kRed);
  });
}

TEST_F(PictureTest, DeletingThePlaceholderGivesTheResourceBackAndUndoBringsItAgain) {
  field("ab");
  const DWORD ref = red();
  select(1, 1);
  insert(ref);
  ASSERT_EQ(uses(ref), 1u);
  // The caret stands after the picture, so Backspace removes the placeholder. The count falls to 0
  // although undo can still bring the picture back: an undo step holds no use of its own.
  key(FLDVK_BACK);
  EXPECT_EQ(text(), "ab");
  EXPECT_EQ(uses(ref), 0u) << "the record went with its character";
  send(GOMSG_TEXTUNDOSTEP, 0);
  EXPECT_EQ(text(), std::string("a\x01" "b"));
  EXPECT_EQ(pictures(), (std::vector<DWORD>{0, ref, 0}));
  EXPECT_EQ(uses(ref), 1u);
  send(GOMSG_TEXTUNDOSTEP, 0);  // the insertion itself (step 65)
  EXPECT_EQ(text(), "ab");
  EXPECT_EQ(uses(ref), 0u);
  // With 1 as its argument the message steps forward again, so the insertion that was just undone
  // is redone.
  send(GOMSG_TEXTUNDOSTEP, 1);
  EXPECT_EQ(pictures(), (std::vector<DWORD>{0, ref, 0}));
  // Tearing the field down gives the last use back.
  CDBSTATUS st = 0;
  FLDMSGPROC(&st, f_, 10, 0, 0);
  EXPECT_EQ(uses(ref), 0u);
}

// A stored picture may stand at another size than its bitmap's and drop
// below the baseline: undo and the clipboard bring it back as it stood.
TEST_F(PictureTest, UndoAndPasteKeepAPicturesSizeAndDrop) {
  field("ab");
  select(1, 1);
  insert(red());
  setFocusField(nullptr);
  focus(f_);
  // The three values differ from each other and from the bitmap's own size, so a field that is
  // lost, reset or swapped shows up in the comparison.
  constexpr WORD kWidth = 900, kHeight = 450, kDrop = 90;
  // Size and drop of the picture at a position, as its record holds them.
  auto placeOf = [&](WORD at) {
    // Starts as zeros, so a position without a picture gives {0, 0, 0} and can't pass for the
    // stored values.
    std::array<WORD, 3> v{};
    within([&] {
      const uint8_t* r = pictureOfRun(FLDRUNOFPOS(at));
      if (r) v = {ql::load16(r + pic::kWidth), ql::load16(r + pic::kHeight), ql::load16(r + pic::kDrop)};
    });
    return v;
  };
  within([&] {
    // FLDRUNPICTURE gives the record's offset from the owner's base, not an address. The record is
    // changed in place, which leaves the text and its undo steps as they are.
    uint8_t* r = current().lpOwnerBase + FLDRUNPICTURE(FLDRUNOFPOS(1));
    ql::store16(r + pic::kWidth, kWidth);
    ql::store16(r + pic::kHeight, kHeight);
    ql::store16(r + pic::kDrop, kDrop);
  });
  const std::array<WORD, 3> stood{kWidth, kHeight, kDrop};
  ASSERT_EQ(placeOf(1), stood);
  select(0, 3);
  // Copied before the picture is deleted, so the one clipboard content also serves the paste into
  // the second field further down.
  send(GOMSG_COPY, 0);
  ASSERT_EQ(status_, 0);
  select(2, 2);
  key(FLDVK_BACK);
  EXPECT_EQ(text(), "ab");
  send(GOMSG_TEXTUNDOSTEP, 0);
  EXPECT_EQ(text(), std::string("a\x01" "b"));
  EXPECT_EQ(placeOf(1), stood) << "undone";
  field("12");
  select(1, 1);
  send(GOMSG_PASTE, 0);
  ASSERT_EQ(status_, 0);
  // The pasted "a" takes position 1, so the picture that stood at 1 in the first field stands at 2
  // here.
  EXPECT_EQ(text(), std::string("1a\x01" "b2"));
  EXPECT_EQ(placeOf(2), stood) << "pasted";
  within([&] { EXPECT_EQ(xOfPosition(0, 3) - xOfPosition(0, 2), kWidth) << "laid out at its width"; });
}

TEST_F(PictureTest, TypedTextNeverJoinsAPictureRun) {
  struct Case {
    const char* name;
    // Positions in the three-character text: the picture covers 1 to 2, so a caret at 1 touches
    // its front, one at 2 its back, and the pair 1, 2 selects it.
    WORD anchor, caret;
    std::string text;
    std::vector<bool> picture;
  };
  // The field holds "a" picture "b"; x is typed.
  const std::vector<Case> cases = {
      {"before the picture", 1, 1, std::string("ax\x01" "b"), {false, false, true, false}},
      {"after the picture", 2, 2, std::string("a\x01" "xb"), {false, true, false, false}},
      {"over the picture", 1, 2, "axb", {false, false, false}},
  };
  const DWORD ref = red();
  // Each round makes a new field and tears it down at the end. Without that, the picture of one
  // case would still hold its use when the next case counts.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    field("ab");
    select(1, 1);
    insert(ref);
    select(k.anchor, k.caret);
    type("x");
    EXPECT_EQ(text(), k.text);
    std::vector<bool> got;
    for (DWORD p : pictures()) got.push_back(p != 0);
    EXPECT_EQ(got, k.picture);
    // The bitmap is shared by the cases but sits in one field at a time, so the count is 1 while
    // the picture is there and 0 once typing has replaced it.
    EXPECT_EQ(uses(ref), std::count(got.begin(), got.end(), true) ? 1u : 0u);
    CDBSTATUS st = 0;
    FLDMSGPROC(&st, f_, 10, 0, 0);
  }
  // At the text's very start and end too.
  field("");
  // The insertion leaves the caret after the picture, so "y" goes behind it. Home then puts the
  // caret before it for "z", which has no plain run on its left to join.
  insert(ref);
  type("y");
  key(FLDVK_HOME);
  type("z");
  EXPECT_EQ(text(), std::string("z\x01" "y"));
  EXPECT_EQ(pictures(), (std::vector<DWORD>{0, ref, 0}));
}

TEST_F(PictureTest, ThePicturePropertyReadsReplacesAndClears) {
  field("abc");
  const DWORD ref = red(), blue = bitmap(solidDib(4, 4, RGB(0, 0, 255)));
  auto get = [&](LONG at) {
    // The reference starts as all ones, so a call that writes nothing can't be taken for the
    // answer 0, which means no picture.
    FLDPICTUREARG q{at, 0xFFFFFFFF};
    CDBSTATUS st = 0;
    FLDGETPROP(&st, f_, GOPROP_GRAPHIC, reinterpret_cast<OBJARG>(&q), sizeof q);
    return q.reference;
  };
  auto set = [&](LONG at, DWORD r) {
    FLDPICTUREARG q{at, r};
    CDBSTATUS st = 0;
    FLDSETPROP(&st, f_, GOPROP_GRAPHIC, reinterpret_cast<OBJARG>(&q), sizeof q);
    return st;
  };
  EXPECT_EQ(get(1), 0u) << "no picture there: the empty value";
  EXPECT_EQ(set(1, ref), 0);
  // Unlike an insertion, setting the property keeps the character "b" in the text and turns its
  // run into a picture run. This is why clearing it later leaves "abc" whole.
  EXPECT_EQ(text(), "abc") << "the character there became the picture's";
  EXPECT_EQ(get(1), ref);
  select(1, 2);
  EXPECT_EQ(get(-1), ref) << "the one-character selection";
  // Position -1 means the selection, which must be exactly one character. Replacing the picture
  // gives the old bitmap's use back and takes one of the new.
  EXPECT_EQ(set(-1, blue), 0);
  EXPECT_EQ(get(1), blue);
  EXPECT_EQ(uses(ref), 0u);
  EXPECT_EQ(uses(blue), 1u);
  EXPECT_EQ(set(1, 0), 0) << "a null reference makes it a plain character again";
  EXPECT_EQ(pictures(), (std::vector<DWORD>{0, 0, 0}));
  EXPECT_EQ(uses(blue), 0u);
  select(0, 2);
  EXPECT_EQ(get(-1), 0u) << "a selection of two characters names no picture";
  // The status for an empty selection also answers a selection that is too long. A position past
  // the text, like 7 in three characters, gets a different one.
  EXPECT_EQ(set(-1, ref), CDBSTATUS_EMPTY_SELECTION);
  EXPECT_EQ(set(7, ref), CDBSTATUS_BAD_VALUE);
}

TEST_F(PictureTest, ReferencesThatNameNoUsablePictureAreRefusedAndChangeNothing) {
  field("abc");
  const DWORD ref = red();
  // Twelve bytes are shorter than a DIB header. The resource manager stores them without
  // complaint, so it is the insertion that has to refuse them.
  const DWORD damaged = bitmap(std::vector<uint8_t>(12, 0x41));
  const struct {
    const char* name;
    DWORD ref;
  } cases[] = {
      {"no resource of that number", pictureRef(RES_BITMAP, static_cast<WORD>(LOWORD(ref) + 50))},
      {"not a bitmap", pictureRef(RES_CURSOR, LOWORD(ref))},
      {"the null reference", 0},
      {"data that is no bitmap", damaged},
  };
  // One character is selected so that an insertion which deleted the selection before it checked
  // the reference would be caught by the text comparison.
  select(1, 2);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    insert(k.ref);
    EXPECT_NE(status_, 0);
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(sel(), std::make_pair(WORD{1}, WORD{2})) << "the selection stays";
    EXPECT_EQ(pictures(), (std::vector<DWORD>{0, 0, 0}));
  }
  // Checked once after all the cases, so a step left by any one of them would show.
  EXPECT_EQ(ql::text::undoDepth(), 0u) << "a refused insertion leaves no undo step";
}

TEST_F(PictureTest, CopyAndPasteCarryThePictureWithItsOwnUse) {
  uint8_t* a = field("x-y");
  const DWORD ref = red();
  select(1, 2);
  insert(ref);  // "x" picture "y"
  select(0, 3);
  send(GOMSG_COPY, 0);
  ASSERT_EQ(status_, 0);
  field("12");
  select(1, 1);
  send(GOMSG_PASTE, 0);
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(text(), std::string("1x\x01y2"));
  EXPECT_EQ(pictures(), (std::vector<DWORD>{0, 0, ref, 0, 0}));
  EXPECT_EQ(uses(ref), 2u) << "each field's picture holds a use";
  // Undoing the paste takes out the second field's record and with it one use; the first field's
  // record is separate and keeps its own.
  send(GOMSG_TEXTUNDOSTEP, 0);
  EXPECT_EQ(text(), "12");
  EXPECT_EQ(uses(ref), 1u);
  focus(a);
  EXPECT_EQ(pictures(), (std::vector<DWORD>{0, ref, 0}));
}

// The private format names a picture's book by an entry number, which means
// nothing in another process: a stream stamped by another process pastes
// only when it carries no picture.
TEST_F(PictureTest, APrivateStreamOfAnotherProcessPastesOnlyWithoutPictures) {
  field("x-y");
  const DWORD ref = red();
  select(1, 2);
  insert(ref);  // "x" picture "y"
  const UINT priv = RegisterClipboardFormat(kPrivateFormatName);
  constexpr size_t kStampAt = 6;  // after the magic and the version
  // Copies [from, to) and puts its private stream back alone, stamped by another process.
  auto copyAsForeign = [&](WORD from, WORD to) {
    select(from, to);
    // A failed ASSERT leaves only this lambda, not the test, so the checks after each call are
    // what report a copy that went wrong.
    send(GOMSG_COPY, 0);
    ASSERT_EQ(status_, 0);
    ASSERT_TRUE(OpenClipboard(0));
    HGLOBAL h = GetClipboardData(priv);
    ASSERT_TRUE(h);
    // The bytes are copied out while the clipboard is open, because the handle belongs to the
    // clipboard and must not be changed in place.
    std::vector<uint8_t> bytes(GlobalSize(h));
    std::memcpy(bytes.data(), GlobalLock(h), bytes.size());
    GlobalUnlock(h);
    CloseClipboard();
    // Keeps the index of the stamp within the bytes that were read.
    ASSERT_GT(bytes.size(), kStampAt + 4);
    // An exclusive or with a value other than zero changes the byte whatever it was, so the stamp
    // can't match this process by chance.
    bytes[kStampAt] ^= 0x5A;
    putOnClipboard(priv, bytes.data(), bytes.size());
  };
  copyAsForeign(0, 3);
  field("12");
  select(1, 1);
  send(GOMSG_PASTE, 0);
  EXPECT_NE(status_, 0);
  EXPECT_EQ(text(), "12") << "nothing of it is pasted";
  EXPECT_EQ(uses(ref), 1u);
  field("abc");
  // Takes "ab" from a field without pictures. The stamp is foreign as before, so the picture is
  // the one thing that differs between the two pastes.
  copyAsForeign(0, 2);
  field("12");
  select(1, 1);
  send(GOMSG_PASTE, 0);
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(text(), "1ab2") << "text alone comes through";
}

TEST_F(PictureTest, ThePictureIsSavedWithTheBookAndDrawsAfterReopening) {
  uint8_t* f = field("ab");
  const DWORD ref = red();
  select(1, 1);
  insert(ref);
  // The segment may lie at another address after reopening, so the field is remembered by its
  // offset, which is the same in the saved book.
  const WORD offset = static_cast<WORD>(f - seg_);
  // The focus goes first, then the lock on the segment, and only then is the book saved and
  // closed; after that f and the old seg_ must not be used.
  setFocusField(nullptr);
  const std::string p = path("pictures.qln");
  CDBSTATUS st = 0;
  OBJUNLOCK(&st, seg_);
  ASSERT_TRUE(CDBFILESAVEAS(&st, 1, client_, p.c_str(), FALSE, 0, FALSE, FALSE)) << int(st);
  ASSERT_TRUE(CDBFILECLOSE(&st, client_, TRUE)) << int(st);
  ASSERT_TRUE(CDBFILEOPEN(&st, client_, p.c_str())) << int(st);
  ASSERT_TRUE(CDBSELECTCLIENT(&st, client_, 1)) << int(st);
  // Reopening gives the book a file handle again, so file_ and seg_ are both taken anew; the
  // helpers below depend on them.
  file_ = ql::store::context().hBookFile;
  seg_ = static_cast<uint8_t*>(OBJLOCK(&st, file_, page_));
  ASSERT_NE(seg_, nullptr) << int(st);
  uint8_t* again = seg_ + offset;
  ASSERT_TRUE(FLDSELECT(&st, again, TRUE)) << int(st);
  EXPECT_EQ(fieldText(), std::string("a\x01" "b"));
  // The reference still fits, because it holds the resource's number in the book and no address.
  EXPECT_EQ(pictureRefOfRun(FLDRUNOFPOS(1)), ref);
  EXPECT_EQ(uses(ref), 1u) << "the use was saved with the record";
  Canvas c(200, 100);
  paintField(c.dc, true);
  const int left = PXTTOCXT(static_cast<SHORT>(current().rcText.left + xOfPosition(0, 1)));
  const int baseline = PYTTOCYT(static_cast<SHORT>(FLDLINETOP(0) + FLDLINEASCENT(0)));
  EXPECT_EQ(c.at(left + kPicW / 2, baseline - kPicH / 2), kRed);
  FLDRELEASE();
}

TEST_F(PictureTest, DamagedPictureRunsAreRefused) {
  // Each case damages "a" picture "b" in place: the field then loads with 116.
  const struct {
    const char* name;
    // Each function gets the run block and the owner's base. Run 0 is "a", run 1 the picture and
    // run 2 "b", each kRunSize bytes long after a head of kBlockHead bytes. Moving run 2's start
    // from 2 to 3 therefore stretches the picture over two characters.
    void (*damage)(uint8_t* runs, uint8_t* base);
  } cases[] = {
      {"a picture over two characters",
       [](uint8_t* runs, uint8_t*) { ql::store16(runs + kBlockHead + 2 * kRunSize + run::kStart, 3); }},
      {"a record handle that names nothing",
       [](uint8_t* runs, uint8_t*) { ql::store16(runs + kBlockHead + kRunSize + run::kExtra, 0x7FF0); }},
      {"two runs naming one record",
       [](uint8_t* runs, uint8_t*) {
         // The run of "b" gets the picture flag and the handle of the run before it, so both would
         // free the same record.
         uint8_t* r2 = runs + kBlockHead + 2 * kRunSize;
         r2[run::kFlags] |= run::kPicture;
         std::memcpy(r2 + run::kExtra, runs + kBlockHead + kRunSize + run::kExtra, 2);
       }},
      {"a record of another kind of resource",
       [](uint8_t* runs, uint8_t* base) {
         // The run's kExtra word is an offset from the base. Following it leads to the picture
         // record, whose kind is overwritten while the run itself stays valid.
         ql::store16(base + ql::load16(runs + kBlockHead + kRunSize + run::kExtra) + pic::kKind, RES_ICON);
       }},
      {"a picture higher than a page unit word holds",
       [](uint8_t* runs, uint8_t* base) {
         // 0x9000 is 36864, above the 32767 a signed 16-bit word can hold; read as signed, the
         // height would be negative.
         ql::store16(base + ql::load16(runs + kBlockHead + kRunSize + run::kExtra) + pic::kHeight, 0x9000);
       }},
  };
  const DWORD ref = red();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    uint8_t* f = field("ab");
    select(1, 1);
    insert(ref);
    setFocusField(nullptr);
    within([&] {
      // The damage is written at fixed run places, so it depends on the text having split into
      // exactly three runs.
      ASSERT_EQ(FLDRUNCOUNT(), 3);
      k.damage(current().lpRuns, current().lpOwnerBase);
    });
    CDBSTATUS st = 0;
    EXPECT_FALSE(FLDSELECT(&st, f, TRUE));
    EXPECT_EQ(st, CDBSTATUS_DAMAGED);
    Canvas c(200, 100);
    FLDMSGPROC(&st, f, GOMSG_DRAW, 0, static_cast<OBJARG>(c.dc));
    EXPECT_FALSE(c.inkIn(0, 0, c.w, c.h)) << "a refused field draws nothing";
  }
}

// A crafted book whose two fields name one picture record would free it
// twice: neither field loads its text.
TEST_F(PictureTest, TwoFieldsNamingOnePictureRecordAreRefused) {
  const DWORD ref = red();
  uint8_t* first = field("ab");
  select(1, 1);
  insert(ref);
  setFocusField(nullptr);
  WORD shared = 0;
  // This is the offset of the first field's record in the segment. Both fields lie in one segment,
  // so the same number in the second field's run means the same record.
  within([&] { shared = FLDRUNPICTURE(FLDRUNOFPOS(1)); });
  ASSERT_NE(shared, 0);
  uint8_t* second = field("cd");
  select(1, 1);
  insert(ref);
  setFocusField(nullptr);
  CDBSTATUS st = 0;
  ASSERT_TRUE(FLDSELECT(&st, first, TRUE)) << "each with a record of its own loads";
  FLDRELEASE();
  // The field made last is the current one here, so it is the second field's run that now names
  // the first one's record. Its own record is left without a run.
  within([&] { ql::store16(current().lpRuns + kBlockHead + kRunSize + run::kExtra, shared); });
  // Written behind the store's back: marked changed, as a segment read from
  // a book file is new to the engine (what the engine works out from a
  // segment's texts is kept until the segment changes).
  OBJTOUCH(first);
  // Both fields must be refused, also the first, which was not altered: from the runs alone
  // nothing tells which of them owns the record.
  for (uint8_t* f : {first, second}) {
    st = 0;
    EXPECT_FALSE(FLDSELECT(&st, f, TRUE));
    EXPECT_EQ(st, CDBSTATUS_DAMAGED);
  }
}

TEST_F(PictureTest, APictureWhoseDataWasDamagedDrawsNothingAndTheTextStillDraws) {
  field("WW");
  const DWORD ref = red();
  select(1, 1);
  insert(ref);
  // The resource's data is replaced by bytes that are no bitmap.
  HGLOBAL junk = GlobalAlloc(GMEM_MOVEABLE, 8);
  std::memset(GlobalLock(junk), 0x55, 8);
  GlobalUnlock(junk);
  // The resource is named by its plain number, so the one that the reference adds is taken off.
  RESREF r{RES_BITMAP, static_cast<WORD>(LOWORD(ref) - 1), CDBFINDBOOKBYFILE(file_)};
  CDBSTATUS st = 0;
  ASSERT_TRUE(RESMGRSETDATA(&st, &r, junk)) << int(st);
  // The handle is still the caller's after RESMGRSETDATA and is freed here.
  GlobalFree(junk);
  within([&] {
    // Lets go of the image bound from the earlier, good data. Without this the paint could still
    // draw it and the test would show nothing.
    TEXTPICRELEASEALL();
    Canvas c(200, 100);
    EXPECT_TRUE(paintField(c.dc, true));
    const int left = PXTTOCXT(static_cast<SHORT>(current().rcText.left + xOfPosition(0, 1)));
    const int baseline = PYTTOCYT(static_cast<SHORT>(FLDLINETOP(0) + FLDLINEASCENT(0)));
    EXPECT_NE(c.at(left + kPicW / 2, baseline - kPicH / 2), kRed);
    // The ink is looked for left of the placeholder and right of its full width, so this also
    // shows that a picture which can't be drawn keeps its place in the line.
    EXPECT_TRUE(c.inkIn(0, 0, left, c.h)) << "the text before it is drawn";
    EXPECT_TRUE(c.inkIn(left + kPicW, 0, c.w, c.h)) << "and the text after it";
  });
  // Mended data is not looked for at the next paint (a failed bind is not
  // tried at every paint), only once the layer binds its pictures again.
  const std::vector<uint8_t> good = solidDib(kPicW, kPicH, kRed);
  HGLOBAL mended = GlobalAlloc(GMEM_MOVEABLE, good.size());
  std::memcpy(GlobalLock(mended), good.data(), good.size());
  GlobalUnlock(mended);
  ASSERT_TRUE(RESMGRSETDATA(&st, &r, mended)) << int(st);
  GlobalFree(mended);
  // Paints into a new canvas and looks at the middle of the picture. It is called before and after
  // the layer binds again, with the same good data in the resource both times.
  auto redShown = [&] {
    bool red = false;
    within([&] {
      Canvas c(200, 100);
      paintField(c.dc, true);
      const int left = PXTTOCXT(static_cast<SHORT>(current().rcText.left + xOfPosition(0, 1)));
      const int baseline = PYTTOCYT(static_cast<SHORT>(FLDLINETOP(0) + FLDLINEASCENT(0)));
      red = c.at(left + kPicW / 2, baseline - kPicH / 2) == kRed;
    });
    return red;
  };
  EXPECT_FALSE(redShown()) << "painting tried the failed picture again";
  FLDMSGPROC(&st, f_, GOMSG_BINDGDI, 0x0002, 0);
  // This is what separates a failed bind that is remembered from one that is final: the bind
  // message makes the picture be looked for again.
  EXPECT_TRUE(redShown()) << "the layer bound again binds it";
}

}  // namespace

namespace {

TEST_F(PictureTest, PastingIntoAFieldOfAnotherBookCopiesThePictureThere) {
  field("ab");
  const DWORD ref = red();
  select(1, 1);
  insert(ref);
  select(0, 3);
  send(GOMSG_COPY, 0);
  ASSERT_EQ(status_, 0);
  // A second book with a field of its own.
  CDBSTATUS st = 0;
  const CDBHANDLE other = newClient();
  ASSERT_TRUE(CDBFILENEW(&st, other, 0, 0)) << int(st);
  // Selecting the client makes its book the current one, so the file handle read next is the
  // second book's.
  ASSERT_TRUE(CDBSELECTCLIENT(&st, other, 1)) << int(st);
  const HOBJFILE file2 = ql::store::context().hBookFile;
  ASSERT_NE(file2, file_);
  const OBJID page2 = OBJNEWSEG(&st, file2, 5, 120);
  auto* seg2 = static_cast<uint8_t*>(OBJLOCK(&st, file2, page2));
  ASSERT_NE(seg2, nullptr) << int(st);
  uint8_t* g = makeField(RECT{0, 0, 4000, 3000}, 1, 10, seg2);
  focus(g);
  send(GOMSG_PASTE, 0);
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(text(), std::string("a\x01" "b"));
  // The reference is read back from the field, because the copy gets its number in the second
  // book, and that need not be the number it has in the first.
  const DWORD there = pictures()[1];
  ASSERT_NE(there, 0u);
  EXPECT_EQ(uses(there, file2), 1u) << "the copy in the other book holds the pasted picture's use";
  EXPECT_EQ(uses(ref), 1u) << "the first book's picture keeps its own";
  within([&] {
    Canvas c(200, 100);
    paintField(c.dc, true);
    const int left = PXTTOCXT(static_cast<SHORT>(current().rcText.left + xOfPosition(0, 1)));
    const int baseline = PYTTOCYT(static_cast<SHORT>(FLDLINETOP(0) + FLDLINEASCENT(0)));
    EXPECT_EQ(c.at(left + kPicW / 2, baseline - kPicH / 2), kRed) << "drawn from the other book's copy";
  });
  // The field lies in seg2, so it gives up the focus before its segment is unlocked.
  setFocusField(nullptr);
  OBJUNLOCK(&st, seg2);
}

}  // namespace

namespace {

// Adds what the clipboard tests share: putting a DIB there as another program would, and reading
// the colour that a pasted picture is drawn in.
class PictureClipTest : public PictureTest {
 protected:
  static void putDib(const std::vector<uint8_t>& bytes) { putOnClipboard(CF_DIB, bytes.data(), bytes.size()); }
  // The colour drawn at the middle of the picture at a position of line 0.
  COLORREF drawnAt(WORD position) {
    COLORREF got = 0;
    within([&] {
      Canvas c(200, 100);
      paintField(c.dc, true);
      const int left = PXTTOCXT(static_cast<SHORT>(current().rcText.left + xOfPosition(0, position)));
      // The probe lies midway between this character's start and the next one's, two pixels above
      // the baseline, so it falls inside a picture of any size used here.
      const int right = PXTTOCXT(static_cast<SHORT>(current().rcText.left + xOfPosition(0, position + 1)));
      const int baseline = PYTTOCYT(static_cast<SHORT>(FLDLINETOP(0) + FLDLINEASCENT(0)));
      got = c.at((left + right) / 2, baseline - 2);
    });
    return got;
  }
};

TEST_F(PictureClipTest, CopyingAPictureOffersItAsADibAndABitmap) {
  field("ab");
  const std::vector<uint8_t> dib = solidDib(kPicW, kPicH, kRed);
  const DWORD ref = bitmap(dib);
  select(1, 1);
  insert(ref);
  select(0, 3);
  send(GOMSG_COPY, 0);
  ASSERT_EQ(status_, 0);
  ASSERT_TRUE(OpenClipboard(0));
  HANDLE h = GetClipboardData(CF_DIB);
  ASSERT_NE(h, HANDLE{0});
  const auto* p = static_cast<const uint8_t*>(GlobalLock(h));
  // A global block may be larger than what was asked for, so at most dib.size() bytes are
  // compared. A shorter block gives a shorter vector and fails.
  EXPECT_EQ(std::vector<uint8_t>(p, p + std::min<size_t>(GlobalSize(h), dib.size())), dib);
  GlobalUnlock(h);
  BITMAP bm{};
  // The bitmap handle belongs to the clipboard, so it is measured while the clipboard is open and
  // not deleted.
  ASSERT_TRUE(GetObject(static_cast<HGDIOBJ>(GetClipboardData(CF_BITMAP)), sizeof bm, &bm));
  EXPECT_EQ(bm.bmWidth, kPicW);
  EXPECT_EQ(bm.bmHeight, kPicH);
  CloseClipboard();
}

TEST_F(PictureClipTest, ADibFromAnotherProgramBecomesABitmapOfTheBookInTheText) {
  field("xy");
  const WORD before = bitmaps();
  putDib(solidDib(12, 16, RGB(0, 0, 255)));
  select(1, 1);
  send(GOMSG_PASTE, 0);
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(text(), std::string("x\x01y"));
  EXPECT_EQ(sel(), std::make_pair(WORD{2}, WORD{2}));
  // The paste makes a bitmap resource in the book, and the picture then refers to it like any
  // other, with one use.
  EXPECT_EQ(bitmaps(), before + 1);
  const DWORD ref = pictures()[1];
  EXPECT_EQ(uses(ref), 1u);
  EXPECT_EQ(drawnAt(1), RGB(0, 0, 255));
  send(GOMSG_TEXTUNDOSTEP, 0);
  EXPECT_EQ(text(), "xy") << "the paste is one undo step";
}

TEST_F(PictureClipTest, ABitmapFromAnotherProgramIsPastedAsItsPixels) {
  field("xy");
  HDC screen = GetDC(0);
  HBITMAP b = CreateCompatibleBitmap(screen, 10, 14);
  HDC m = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(m, b);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  RECT all{0, 0, 10, 14};
  FillRect(m, &all, green);
  // The bitmap must be out of the device context before it is handed over, because other code
  // can't select it while it is still selected here.
  SelectObject(m, old);
  DeleteObject(green);
  DeleteDC(m);
  ReleaseDC(0, screen);
  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  // From here on the clipboard owns the bitmap, so there is no DeleteObject for it.
  SetClipboardData(CF_BITMAP, b);
  CloseClipboard();
  select(2, 2);
  send(GOMSG_PASTE, 0);
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(text(), std::string("xy\x01"));
  EXPECT_EQ(drawnAt(2), RGB(0, 255, 0));
  // The picture's width comes from the bitmap's 10 pixels turned into page units, as a bitmap
  // handle carries no other size.
  within([&] { EXPECT_EQ(pictureWidth(FLDRUNOFPOS(2)), CXTTOPXT(10)); });
}

TEST_F(PictureClipTest, ADamagedDibIsRefusedAndAddsNothing) {
  std::vector<uint8_t> truncated = solidDib(8, 8, kRed);
  // An 8 by 8 picture takes 40 + 8 * 24 = 232 bytes; 227 remain, so the header is sound but the
  // last row is not complete.
  truncated.resize(truncated.size() - 5);
  std::vector<uint8_t> compressed = solidDib(8, 8, kRed);
  ql::store32(compressed.data() + 16, 1);  // run-length encoded
  // The last two cases fail in the header itself: three bytes can't hold one, and 200 bytes of
  // 0xFF give it a senseless size and dimensions.
  const std::vector<std::vector<uint8_t>> cases = {truncated, compressed, std::vector<uint8_t>(3, 0),
                                                   std::vector<uint8_t>(200, 0xFF)};
  field("ab");
  const WORD before = bitmaps();
  select(0, 1);
  for (const auto& bytes : cases) {
    putDib(bytes);
    send(GOMSG_PASTE, 0);
    EXPECT_EQ(status_, FLDST_NOTHINGUSABLE);
    EXPECT_EQ(text(), "ab");
    EXPECT_EQ(sel(), std::make_pair(WORD{0}, WORD{1}));
  }
  // Counted after all four pastes: a refusal that came after the resource was made would leave a
  // bitmap behind in the book.
  EXPECT_EQ(bitmaps(), before);
  EXPECT_EQ(ql::text::undoDepth(), 0u);
}

}  // namespace

namespace {

TEST_F(PictureTest, APictureFromABookClosedSinceItWasCopiedIsRefusedWithTheText) {
  // The text is copied in a second book, which is then closed.
  CDBSTATUS st = 0;
  const CDBHANDLE other = newClient();
  ASSERT_TRUE(CDBFILENEW(&st, other, 0, 0)) << int(st);
  ASSERT_TRUE(CDBSELECTCLIENT(&st, other, 1)) << int(st);
  const HOBJFILE file2 = ql::store::context().hBookFile;
  const OBJID page2 = OBJNEWSEG(&st, file2, 5, 120);
  auto* seg2 = static_cast<uint8_t*>(OBJLOCK(&st, file2, page2));
  ASSERT_NE(seg2, nullptr);
  uint8_t* g = makeField(RECT{0, 0, 4000, 3000}, 1, 10, seg2);
  fill(g, "ab");
  FLDRELEASE();
  focus(g);
  const DWORD ref = bitmap(solidDib(4, 4, kRed), file2);
  select(1, 1);
  insert(ref);
  select(0, 3);
  send(GOMSG_COPY, 0);
  ASSERT_EQ(status_, 0);
  // The clipboard content has to outlive its source, so the field, the segment and then the book
  // are let go while it stays on the clipboard.
  setFocusField(nullptr);
  OBJUNLOCK(&st, seg2);
  ASSERT_TRUE(CDBFILECLOSE(&st, other, TRUE)) << int(st);
  // A new book in the closed one's place, with a green picture where the
  // red one was: the copied picture is still the closed book's.
  ASSERT_TRUE(CDBFILENEW(&st, other, 0, 0)) << int(st);
  ASSERT_TRUE(CDBSELECTCLIENT(&st, other, 1)) << int(st);
  // The new book's bitmap gets the very reference that was copied. A paste that went by number
  // alone would find the green picture and accept it, so the book itself must be told apart.
  EXPECT_EQ(bitmap(solidDib(4, 4, RGB(0, 255, 0)), ql::store::context().hBookFile), ref);
  ASSERT_TRUE(CDBSELECTCLIENT(&st, client_, 1)) << int(st);
  field("xy");
  select(1, 1);
  send(GOMSG_PASTE, 0);
  EXPECT_NE(status_, 0);
  EXPECT_EQ(text(), "xy") << "nothing of the paste stays";
  EXPECT_EQ(sel(), std::make_pair(WORD{1}, WORD{1}));
  // The step left from the closed book's field is still counted after the focus has moved to "xy";
  // a refused paste that left a step of its own would make it 2.
  EXPECT_EQ(ql::text::undoDepth(), 1u) << "only the step of the copied field's insertion";
}

}  // namespace

namespace {

// An 8-bit DIB of two colours, every pixel the second.
std::vector<uint8_t> palettedDib(int w, int h, COLORREF first, COLORREF second) {
  // The table has two entries of four bytes, so the pixels start at byte 48. Each pixel is the
  // index 1; the first colour is in the table but not in the picture.
  std::vector<uint8_t> b = dibHeader(w, h, 8, 2);
  for (COLORREF c : {first, second})
    for (BYTE v : {GetBValue(c), GetGValue(c), GetRValue(c), BYTE{0}}) b.push_back(v);
  // With one byte a pixel the row is the width rounded up to a multiple of four: 20 stays 20, and
  // 10 would become 12.
  const int stride = (w + 3) / 4 * 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < stride; ++x) b.push_back(x < w ? 1 : 0);
  return b;
}

TEST_F(PictureClipTest, CopyingAPictureOffersItsPaletteAndAMetafileThatDrawsIt) {
  field("ab");
  const DWORD ref = bitmap(palettedDib(kPicW, kPicH, RGB(0, 0, 255), RGB(0, 255, 0)));
  select(1, 1);
  insert(ref);
  select(1, 2);
  send(GOMSG_COPY, 0);
  ASSERT_EQ(status_, 0);
  ASSERT_TRUE(OpenClipboard(0));
  PALETTEENTRY e[2] = {};
  // The palette has to keep the order of the colour table, because the pixels name their colours
  // by index.
  ASSERT_EQ(GetPaletteEntries(static_cast<HPALETTE>(GetClipboardData(CF_PALETTE)), 0, 2, e), 2u);
  EXPECT_EQ(RGB(e[0].peRed, e[0].peGreen, e[0].peBlue), RGB(0, 0, 255));
  EXPECT_EQ(RGB(e[1].peRed, e[1].peGreen, e[1].peBlue), RGB(0, 255, 0));
  HANDLE h = GetClipboardData(CF_METAFILEPICT);
  ASSERT_NE(h, HANDLE{0});
  METAFILEPICT mp{};
  // The structure is copied out, but the metafile handle in it remains the clipboard's and is not
  // deleted here.
  std::memcpy(&mp, GlobalLock(h), sizeof mp);
  GlobalUnlock(h);
  CloseClipboard();
  EXPECT_EQ(mp.mm, MM_ANISOTROPIC);
  // A page unit is 1/1440 inch and an inch is 2540 hundredths of a millimetre, so 300 units become
  // 300 * 2540 / 1440 = 529, rounded down.
  EXPECT_EQ(mp.xExt, CXTTOPXT(kPicW) * 2540 / 1440) << "its size in hundredths of a millimetre";
  EXPECT_EQ(mp.yExt, CYTTOPYT(kPicH) * 2540 / 1440);
  Canvas c(2 * kPicW, 2 * kPicH);
  // The mapping mode comes first, since a viewport extent set in MM_TEXT is ignored. Going back to
  // MM_TEXT after playing makes the probes plain pixels again.
  SetMapMode(c.dc, MM_ANISOTROPIC);
  SetViewportExt(c.dc, 2 * kPicW, 2 * kPicH);
  ASSERT_TRUE(PlayMetaFile(c.dc, mp.hMF));
  SetMapMode(c.dc, MM_TEXT);
  EXPECT_EQ(c.at(kPicW, kPicH), RGB(0, 255, 0)) << "the metafile draws the picture over its extent";
  // The point (38, 78) lies outside a picture of 20 by 40 pixels, so it is green only if the
  // metafile was stretched to the doubled viewport.
  EXPECT_EQ(c.at(2 * kPicW - 2, 2 * kPicH - 2), RGB(0, 255, 0));
}

TEST_F(PictureClipTest, AMetafilePictureFromAnotherProgramIsPastedAsABitmapOfItsSize) {
  field("xy");
  HDC mf = CreateMetaFile(nullptr);
  SetWindowOrg(mf, 0, 0);
  // The 100 by 100 window only gives the drawing its coordinates. The pasted size has to come from
  // the 16 by 24 that goes into the metafile picture below.
  SetWindowExt(mf, 100, 100);
  HBRUSH red = CreateSolidBrush(kRed);
  const RECT all{0, 0, 100, 100};
  FillRect(mf, &all, red);
  DeleteObject(red);
  HMETAFILE hmf = CloseMetaFile(mf);
  ASSERT_NE(hmf, HMETAFILE{0});
  HGLOBAL h = clipsample::metafilePict(hmf, 16, 24);
  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  SetClipboardData(CF_METAFILEPICT, h);
  CloseClipboard();
  select(1, 1);
  send(GOMSG_PASTE, 0);
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(text(), std::string("x\x01y"));
  // The size passes through the metafile picture's own units, and that rounding may cost up to a
  // pixel.
  within([&] { EXPECT_NEAR(pictureWidth(FLDRUNOFPOS(1)), CXTTOPXT(16), CXTTOPXT(1)); });
  EXPECT_EQ(drawnAt(1), kRed);
}

}  // namespace

namespace {

TEST_F(PictureTest, ADeletedPageGivesBackThePicturesAndStylesOfItsRecordFieldTexts) {
  CDBSTATUS st = 0;
  const Layers made = newBackgroundAndPages(1);
  ASSERT_EQ(made.pages.size(), 1u);
  uint8_t* bkseg = made.backgroundSeg;
  uint8_t* page = made.pages[0];
  uint8_t* rf = makeField(RECT{0, 0, 3000, 1500}, 1, kTypeRecordField, bkseg);
  // While a page is set, the background's field works on that page's text, so the style and the
  // picture below belong to the page and not to the background.
  setRecordFieldPage(page);
  ASSERT_TRUE(FLDSETTEXTOF(&st, rf, "page text", 9)) << int(st);
  const DWORD ref = red();
  // The description the fixture's style() makes for 30-point bold Arial.
  BYTE desc[FONTDESC_SIZE] = {};
  std::strncpy(reinterpret_cast<char*>(desc), "Arial", 31);
  // The size is stored in twentieths of a point, so 30 points are 600. It follows the 32 bytes of
  // the name, whose last byte stays zero because at most 31 are copied.
  ql::store16(desc + 32, 30 * 20);
  desc[34] = VARIABLE_PITCH | FF_SWISS;
  desc[36] = kStyleBold;
  ASSERT_TRUE(FLDSELECT(&st, rf, TRUE));
  const WORD bold = style("Arial", 30, kStyleBold);
  // The style covers "page" and the picture goes in at 5, after the space, so the page's text
  // holds one use of each kind to give back.
  ASSERT_TRUE(FLDSETRANGESTYLE(bold, 0, 4));
  CDBRELEASEBOOKFONT(bold);  // the runs hold their own uses
  ASSERT_TRUE(TEXTPICINSERTCORE(&st, ref, 5)) << int(st);
  FLDRELEASE();
  ASSERT_EQ(uses(ref), 1u);
  ASSERT_EQ(CDBFINDBOOKFONT(desc), bold) << "the style is in use";
  // The page is let go as the record field's page before it is destroyed.
  setRecordFieldPage(nullptr);
  ql::store::setSendMode(OBJMODE_MESSAGE);
  OBJCALLMSGNEAR(&st, page, GOMSG_DESTROY, 0, 0);
  EXPECT_EQ(uses(ref), 0u) << "the page's text gave its picture's use back";
  // A description is found only while its style is in use. The test gave up its own use above, so
  // this finds nothing once the runs have given theirs back.
  EXPECT_EQ(CDBFINDBOOKFONT(desc), 0) << "and its style's";
  OBJUNLOCK(&st, page);
  OBJUNLOCK(&st, bkseg);
}

}  // namespace

namespace {

TEST_F(PictureClipTest, RebindingTextFromAnotherBookNamesThatBooksPicturesCopiedHere) {
  const DWORD redInFirst = red();  // the first book's bitmap
  CDBSTATUS st = 0;
  const WORD firstBook = CDBFINDBOOKBYFILE(file_);
  const CDBHANDLE other = newClient();
  ASSERT_TRUE(CDBFILENEW(&st, other, 0, 0)) << int(st);
  ASSERT_TRUE(CDBSELECTCLIENT(&st, other, 1)) << int(st);
  const HOBJFILE file2 = ql::store::context().hBookFile;
  const OBJID page2 = OBJNEWSEG(&st, file2, 5, 120);
  auto* seg2 = static_cast<uint8_t*>(OBJLOCK(&st, file2, page2));
  ASSERT_NE(seg2, nullptr);
  const DWORD blueHere = bitmap(solidDib(kPicW, kPicH, RGB(0, 0, 255)), file2);
  // The test needs this clash: the same number means a red bitmap in the first book and a blue one
  // here, so the result shows which book was asked.
  ASSERT_EQ(LOWORD(blueHere), LOWORD(redInFirst)) << "both books' bitmaps have one number";
  uint8_t* g = makeField(RECT{0, 0, 4000, 3000}, 1, 10, seg2);
  fill(g, "ab");
  ASSERT_TRUE(TEXTPICINSERTCORE(&st, blueHere, 1)) << int(st);
  // The text came from the first book: its picture is that book's number.
  EXPECT_TRUE(TEXTPICREBINDALL(&st, firstBook)) << int(st);
  const DWORD now = pictureRefOfRun(FLDRUNOFPOS(1));
  EXPECT_NE(now, blueHere) << "a copy of the first book's bitmap is named";
  FLDRELEASE();
  // Rebinding moves the field's use from the blue bitmap to the new copy. Had it kept both, the
  // blue one would still count 1.
  EXPECT_EQ(uses(blueHere, file2), 0u);
  EXPECT_EQ(uses(now, file2), 1u);
  // The field was made directly in the second book, and drawnAt works through f_, so f_ is pointed
  // at it first.
  f_ = g;
  EXPECT_EQ(drawnAt(1), kRed);
  OBJUNLOCK(&st, seg2);
}

}  // namespace

namespace {

// Selecting fields with pictures again and again walks the segment's texts
// once; a change of the segment (a picture coming in) walks them again, and
// the new picture is checked against the others.
TEST_F(PictureTest, TheTextsOfASegmentAreWalkedOnceUntilItChanges) {
  const DWORD ref = red();
  uint8_t* first = field("ab");
  select(1, 1);
  insert(ref);
  uint8_t* second = field("cd");
  select(1, 1);
  insert(ref);
  setFocusField(nullptr);
  CDBSTATUS st = 0;
  // The insertions changed the segment, so this first selection may walk it. The count is read
  // afterwards, which leaves only the repeated selections to be measured.
  ASSERT_TRUE(FLDSELECT(&st, first, TRUE));
  FLDRELEASE();
  const unsigned long walks = segmentPictureWalks();
  // A hundred selections, alternating between two fields of one segment: the result must be kept
  // for the segment, not just for the field selected last.
  for (int i = 0; i < 50; ++i)
    for (uint8_t* f : {first, second}) {
      ASSERT_TRUE(FLDSELECT(&st, f, TRUE)) << int(st);
      FLDRELEASE();
    }
  EXPECT_EQ(segmentPictureWalks(), walks) << "nothing changed: no walk";
  focus(first);
  select(0, 0);
  insert(ref);
  ASSERT_EQ(status_, 0);
  setFocusField(nullptr);
  // The picture came into the first field, but the second is selected: a change anywhere in the
  // segment must make the kept result void for all its fields.
  ASSERT_TRUE(FLDSELECT(&st, second, TRUE)) << int(st);
  FLDRELEASE();
  EXPECT_GT(segmentPictureWalks(), walks) << "a new picture record: walked again";
}

}  // namespace
