// OLE objects through the clipboard's object formats: a copied OLE object
// puts its native data, its link data and its picture there, a paste of
// those formats makes an object holding the same bytes (embedded or a
// link), and clipboard data that is missing a part or damaged makes none.
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "../../platform/tests/reg_file.h"
#include "ole_images.h"
#include "render/ole.h"
#include "render/select.h"
#include "render/select_internal.h"
#include "render/shapes.h"
#include "store/resmgr.h"
#include "selection_fixture.h"

using namespace ql::render;
using namespace ql::render::ole;

namespace {

using oletest::kPaintServer;
using oletest::fourColourDib;

// Records into memory, as the null file name asks, and returns the finished metafile's bytes.
// GetMetaFileBits turns the metafile into the global block it returns, so freeing that block is
// the whole cleanup. An empty string means a step failed; the link test asserts against that
// before using the bytes.
std::string smallMetafile() {
  HDC rec = CreateMetaFile(nullptr);
  Rectangle(rec, 10, 10, 90, 60);
  HMETAFILE mf = CloseMetaFile(rec);
  HGLOBAL bits = mf ? GetMetaFileBits(mf) : 0;
  if (!bits) return {};
  const auto* p = static_cast<const char*>(GlobalLock(bits));
  // The length comes from GlobalSize because metafile bytes contain zeros, which a C string copy
  // would stop at.
  std::string out(p, GlobalSize(bits));
  GlobalUnlock(bits);
  GlobalFree(bits);
  return out;
}

// Returns the whole block of a format, embedded zeros included. A format that is not on the
// clipboard gives an empty string, the same as an empty block. The handle stays the clipboard's
// property, so it is unlocked but not freed.
std::string clipText(UINT format) {
  OpenClipboard(0);
  std::string out;
  if (HANDLE h = GetClipboardData(format)) {
    const auto* p = static_cast<const char*>(GlobalLock(h));
    out.assign(p, GlobalSize(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return out;
}

// Puts raw blocks on the clipboard, as another program would.
void putClip(const std::vector<std::pair<UINT, std::string>>& blocks) {
  ASSERT_TRUE(OpenClipboard(0));
  // Emptying first keeps a block of the previous case from standing in for one this case leaves
  // out.
  EmptyClipboard();
  for (const auto& [format, bytes] : blocks) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    // From here the clipboard owns the block, so there is no GlobalFree.
    SetClipboardData(format, h);
  }
  CloseClipboard();
}

// Builds OLE records on the fixture's page and reads back what a paste made there. Tests compare
// drawing order sizes before and after a command, so order() has to read the page afresh at each
// call.
class OleClipTest : public selectiontest::SelectionTest {
 protected:
  std::vector<WORD> order() { return ql::render::sel::drawingOrder(page_); }
  uint8_t* oleObject(const OleImage& im) {
    uint8_t* o = make(kType, {100, 100, 1500, 1500});
    CDBSTATUS st = 0;
    EXPECT_TRUE(writeRecord(&st, o, im)) << int(st);
    return o;
  }
  static OleImage embedded() {
    OleImage im;
    im.reference = "PBrush";
    im.form = kDib;
    im.presentation = fourColourDib();
    // Multiplying by 13 runs through all 256 byte values, zero included: i = 59 gives 768, which
    // is 0 as a byte. A copy that treated the data as text would lose everything after it.
    for (int i = 0; i < 700; ++i) im.native.push_back(static_cast<char>(i * 13 + 1));
    return im;
  }
  // The newest object of the page after a paste that must succeed.
  OleImage pasted(WORD command, UINT format) {
    const size_t before = order().size();
    // The format travels in the high word of the argument; a zero there, as in the plain paste
    // test, names no format and leaves the choice to the paste.
    EXPECT_EQ(cmd(command, MAKELONG(0, format)), 1u);
    EXPECT_EQ(order().size(), before + 1);
    const std::vector<WORD> sel = selectionOf(client_);
    EXPECT_EQ(sel.size(), 1u);
    CDBSTATUS st = 0;
    // The selection holds offsets within the page's segment, so the segment base is added to reach
    // the record.
    auto back = sel.empty() ? std::nullopt : readRecord(&st, ql::store::segmentBase(page_) + sel[0]);
    EXPECT_TRUE(back) << int(st);
    // An unreadable record gives a default image, so the caller's comparisons fail instead of the
    // test crashing.
    return back.value_or(OleImage{});
  }
};

TEST_F(OleClipTest, ACopiedObjectPutsItsNativeDataLinkDataAndPicture) {
  const OleImage im = embedded();
  select({oleObject(im)});
  cmd(SEL_COPY);
  EXPECT_TRUE(IsClipboardFormatAvailable(SELOBJECTFORMAT())) << "the objects' own stream stays";
  EXPECT_EQ(clipText(nativeFormat()), im.native);
  const std::string owner = clipText(ownerLinkFormat());
  ASSERT_GE(owner.size(), 7u);
  // Seven characters are the six letters of the class name and its closing zero. The explicit
  // length keeps that zero in the expected string.
  EXPECT_EQ(owner.substr(0, 7), std::string("PBrush\0", 7));
  EXPECT_EQ(clipText(CF_DIB), im.presentation);
  EXPECT_FALSE(IsClipboardFormatAvailable(objectLinkFormat())) << "no link data for an embedded object";
}

TEST_F(OleClipTest, PastingTheObjectFormatsGivesTheSameBytes) {
  // The registration has to be in place while the paste runs: the table of refused pastes below
  // expects status 181 when no server is registered.
  platformtest::RegFile reg(kPaintServer);
  const OleImage im = embedded();
  select({oleObject(im)});
  cmd(SEL_COPY);
  // The copy also left the objects' own stream on the clipboard, so the format is named to make
  // the paste use the OLE data instead.
  const OleImage back = pasted(SEL_PASTE, nativeFormat());
  EXPECT_EQ(back.kind, kEmbedded);
  EXPECT_EQ(back.reference, im.reference);
  EXPECT_EQ(back.form, kDib);
  EXPECT_EQ(back.native, im.native);
  EXPECT_EQ(back.presentation, im.presentation);
}

TEST_F(OleClipTest, ALinkWithAMetafileComesBackAsALink) {
  platformtest::RegFile reg(kPaintServer);
  OleImage im;
  im.kind = kLinked;
  // Class, document and item are joined by commas in the record, while the clipboard carries them
  // as zero-ended strings.
  im.reference = "PBrush,C:\\PICS\\SUN.BMP,0 0 63 47";
  im.form = kMetafile;
  im.frame = RECT{0, 0, 2540, 1270};
  im.presentation = smallMetafile();
  ASSERT_FALSE(im.presentation.empty());
  select({oleObject(im)});
  cmd(SEL_COPY);
  // 34 bytes: 7 for the class, 16 for the document, 10 for the item, each with its zero, and one
  // closing zero. The literal is split because a digit straight after \0 would be read as part of
  // the octal escape.
  EXPECT_EQ(clipText(objectLinkFormat()), std::string("PBrush\0C:\\PICS\\SUN.BMP\0" "0 0 63 47\0\0", 34));
  const OleImage back = pasted(SEL_PASTELINK, objectLinkFormat());
  EXPECT_EQ(back.kind, kLinked);
  EXPECT_EQ(back.reference, im.reference);
  EXPECT_EQ(back.form, kMetafile);
  EXPECT_EQ(back.presentation, im.presentation);
  // Extents are compared rather than corners, since a metafile picture on the clipboard carries a
  // size and no position.
  EXPECT_EQ(back.frame.right - back.frame.left, 2540);
  EXPECT_EQ(back.frame.bottom - back.frame.top, 1270);
  EXPECT_EQ(back.mapMode, 0) << "anisotropic";
}

// Another program's object: no object stream, so a plain paste takes the
// object data.
TEST_F(OleClipTest, APlainPasteOfAnotherProgramsObjectMakesAnOleObject) {
  platformtest::RegFile reg(kPaintServer);
  // The owner link is 17 bytes: 7 + 4 + 5 for the three zero-ended strings, plus the closing zero.
  putClip({{nativeFormat(), "native bytes"},
           {ownerLinkFormat(), std::string("PBrush\0Doc\0Item\0\0", 17)},
           {CF_DIB, fourColourDib()}});
  const OleImage back = pasted(SEL_PASTE, 0);
  // For an embedded object the reference keeps the class alone; the document and item of the owner
  // link are not taken over.
  EXPECT_EQ(back.reference, "PBrush");
  EXPECT_EQ(back.native, "native bytes");
  EXPECT_EQ(back.presentation, fourColourDib());
}

// A picture copied alone puts its picture there too, for programs that
// take pictures: its DIB, or its metafile with the frame's extents.
TEST_F(OleClipTest, ACopiedPictureAddsItsPicture) {
  CDBSTATUS st = 0;
  const HOBJFILE file = OBJGETFILE(&st, page_);
  const std::string dib = fourColourDib(), mf = smallMetafile();
  struct Case {
    BYTE form;
    const std::string& bytes;
    UINT format;
  } cases[] = {{picpart::kDib, dib, CF_DIB}, {picpart::kMetafile, mf, CF_METAFILEPICT}};
  for (const Case& c : cases) {
    const WORD n = RESMGRMAKERESOURCE(&st, file, RES_BITMAP, nullptr, static_cast<DWORD>(c.bytes.size()), c.bytes.data());
    ASSERT_EQ(st, 0);
    uint8_t* pic = make(25, {100, 100, 700, 400});
    // The frame's 100 by 60 has another shape than the object's 600 by 300, so extents taken from
    // the frame would show up below.
    const RECT frame{0, 0, 100, 60};
    ASSERT_TRUE(PICTURESETRESOURCE(&st, pic, c.form, RES_BITMAP, n, &frame)) << int(st);
    select({pic});
    cmd(SEL_COPY);
    if (c.format == CF_DIB) {
      EXPECT_EQ(clipText(CF_DIB), dib);
      continue;
    }
    ASSERT_TRUE(OpenClipboard(0));
    METAFILEPICT mp{};
    if (HANDLE h = GetClipboardData(CF_METAFILEPICT)) {
      std::memcpy(&mp, GlobalLock(h), sizeof mp);
      GlobalUnlock(h);
    }
    // GetMetaFileBits consumes the handle it is given, and this one belongs to the clipboard, so a
    // copy is taken, and taken before the clipboard closes.
    HGLOBAL bits = mp.hMF ? GetMetaFileBits(CopyMetaFile(mp.hMF, nullptr)) : 0;
    CloseClipboard();
    // Asserting after CloseClipboard keeps a failure from leaving the clipboard open for the next
    // test.
    ASSERT_NE(bits, 0);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(bits)), GlobalSize(bits)), mf);
    GlobalUnlock(bits);
    GlobalFree(bits);
    EXPECT_EQ(mp.mm, MM_ANISOTROPIC);
    // The picture's size on the page (600 x 300 twips) in HIMETRIC, not its frame's units.
    EXPECT_EQ(mp.xExt, 600 * 2540 / 1440);
    // With integer division the expected extents are 1058 and 529.
    EXPECT_EQ(mp.yExt, 300 * 2540 / 1440);
  }
}

TEST_F(OleClipTest, MissingOrDamagedObjectDataMakesNoObject) {
  const std::string owner("PBrush\0Doc\0Item\0\0", 17);
  struct Case {
    const char* what;
    bool registered;
    std::vector<std::pair<UINT, std::string>> clip;
    // 181 stands for a missing server or an unreadable owner link, 130 for missing native data or
    // a damaged picture, and 16 for a part of 0x10000 bytes or more, one past what 16 bits can
    // count.
    int status;
  } cases[] = {
      {"no server registered", false, {{nativeFormat(), "n"}, {ownerLinkFormat(), owner}, {CF_DIB, fourColourDib()}}, 181},
      {"link data without its ends", true, {{nativeFormat(), "n"}, {ownerLinkFormat(), "PBrush"}, {CF_DIB, fourColourDib()}}, 181},
      {"a damaged picture", true, {{nativeFormat(), "n"}, {ownerLinkFormat(), owner}, {CF_DIB, "BM not a dib"}}, 130},
      {"no native data", true, {{ownerLinkFormat(), owner}, {CF_DIB, fourColourDib()}}, 130},
      // A part larger than a record holds: the page cannot take it.
      {"native data too large", true,
       {{nativeFormat(), std::string(0x10000, 'n')}, {ownerLinkFormat(), owner}, {CF_DIB, fourColourDib()}}, 16},
      {"a picture too large", true,
       {{nativeFormat(), "n"}, {ownerLinkFormat(), owner}, {CF_DIB, fourColourDib() + std::string(0x10000, '\0')}}, 16},
  };
  for (const Case& c : cases) {
    // The registration lives for one pass of the loop, so a case that needs it leaves nothing
    // behind for the next.
    std::unique_ptr<platformtest::RegFile> reg;
    if (c.registered) reg = std::make_unique<platformtest::RegFile>(kPaintServer);
    putClip(c.clip);
    const size_t before = order().size();
    CDBSTATUS st = 0;
    EXPECT_EQ(cmd(SEL_PASTE, MAKELONG(0, nativeFormat()), 0, &st), 0u) << c.what;
    EXPECT_EQ(int(st), c.status) << c.what;
    EXPECT_EQ(order().size(), before) << c.what << ": the new object went again";
  }
  // A document with a comma could not be told from its item in the reference.
  platformtest::RegFile reg(kPaintServer);
  // The item is empty here: 7 bytes of class, 11 of document, the item's lone zero and the closing
  // zero make 20.
  putClip({{objectLinkFormat(), std::string("PBrush\0C:\\A,B.BMP\0\0\0", 20)}, {CF_DIB, fourColourDib()}});
  const size_t before = order().size();
  CDBSTATUS st = 0;
  EXPECT_EQ(cmd(SEL_PASTELINK, MAKELONG(0, objectLinkFormat()), 0, &st), 0u);
  EXPECT_EQ(int(st), 130);
  EXPECT_EQ(order().size(), before);
}

}  // namespace
