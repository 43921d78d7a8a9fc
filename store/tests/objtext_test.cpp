// Object values and their texts, on books made through the store's routines
// and a script context whose current page is a page of one of them.
#include <gtest/gtest.h>

#include <cstring>

#include "session/session.h"
#include "store/objref.h"
#include "store/objtext.h"
#include "store/tests/view_fixture.h"

namespace {

// The fixture joins a script context to a saved book of four pages. The page at position 2 is
// named "Intro" and the one at position 0 is current. Here a page's idnumber equals its position
// from zero, while a page number in a text counts from one: "page 2" is the page with idnumber 1.
class TextTest : public viewtest::ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    std::memset(&ctx, 0, sizeof ctx);
    ASSERT_NE(ql::session::startValues(ctx, false, false), nullptr);
    // Opens frame 1 above frame 0. The frame number in the context is set by hand and has to match
    // the heap, also when a test releases the frame.
    ASSERT_TRUE(HEAPCREATEFRAME(ctx.lpHeap, 0));
    ctx.nFrame = 1;
    // The book of the client, saved so that it has a path, with a named page.
    client_ = bookClient(4);
    path_ = path("tour.qln");
    CDBSTATUS st = 0;
    // Saving, closing and opening again gives the book a path, which the book texts need.
    ASSERT_TRUE(CDBFILESAVEAS(&st, 1, client_, path_.c_str(), FALSE, 0, FALSE, FALSE));
    ASSERT_TRUE(CDBFILECLOSE(&st, client_, TRUE));
    ASSERT_TRUE(CDBFILEOPEN(&st, client_, path_.c_str())) << int(st);
    nameLayer(2, "Intro");
    book_ = CDBCREATEBOOKREF(&st, client_, nullptr);
    ctx.vCurPage = CDBCREATEPAGEREF(&st, book_, FINDPAGE_POSITION, 0);
    ctx.vCurBkgnd = CDBCREATEBKGNDREF(&st, ctx.vCurPage);
    ASSERT_EQ(HIWORD(ctx.vCurPage), CDBPAGEREF_TAG);
  }
  void TearDown() override {
    // Values go first, because object values in the heap hold uses on the references that the next
    // call resets.
    ql::session::stopValues(ctx, ctx.lpHeap);
    ql::store::resetReferencesForTesting();
    ViewTest::TearDown();
  }
  void nameLayer(WORD position, const char* name) {
    CDBSTATUS st = 0;
    // The layer entry is read from the selected client's book. Its doubleword at byte 8 is the
    // store's object id, under which the page is locked for writing the name.
    ASSERT_TRUE(CDBSELECTCLIENT(&st, client_, 1));
    BYTE e[13];
    ASSERT_TRUE(ql::store::layerEntry(&st, ViewTest::book_(client_), true, position, e));
    auto* page = static_cast<BYTE*>(OBJLOCK(&st, rec(entryOf(client_)).hObjFile, ql::load32(e + 8)));
    std::strncpy(reinterpret_cast<char*>(page + LAYER_NAME), name, LAYER_NAME_SIZE);
    OBJUNLOCK(&st, page);
  }
  // A graphic object on the current page; `name` becomes its near string.
  void addGraphic(WORD type, DWORD id, const char* name = nullptr) {
    CDBSTATUS st = 0;
    BYTE* page = ql::store::layerOf(LOWORD(ctx.vCurPage))->lpObject;
    auto* g = static_cast<BYTE*>(OBJNEWNEAR(&st, page, MAKELONG(42, type)));
    ASSERT_NE(g, nullptr);
    std::memset(g, 0, 40);
    ql::store32(g, id);
    if (name) {
      // The string is a near object of its own with type 0, sized with three bytes to spare: "OK"
      // asks for 5. Its offset goes to byte 6 of the graphic object, where the name is looked up.
      auto* n = static_cast<char*>(OBJNEWNEAR(&st, page, MAKELONG(static_cast<WORD>(std::strlen(name) + 3), 0)));
      std::strcpy(n, name);
      ql::store16(g + 6, LOWORD(OBJOPTOOH(&st, n)));
    }
  }
  // A value that is not a string yields a visible marker, so a failed comparison shows what went
  // wrong.
  std::string text(VALUE v) {
    LPCSTR p = VALUESTRINGPOINTER(&ctx, v);
    return p ? std::string(p, VALUESTRINGLENGTH(&ctx, v)) : "<not a string>";
  }
  // The text of a reference, or "error CODE".
  std::string layerText(DWORD ref, WORD flags = CDBTEXT_NAME) {
    VALUE s = 0;
    if (!CDBVALUELAYERTOSTRING(&ctx, &s, ref, flags)) return "error " + std::to_string(ctx.err.wCode);
    return text(s);
  }
  // Errors are cleared first, so whatever the context holds afterwards comes from this text.
  // Returns 0 on failure; otherwise the caller owns one use of the reference.
  DWORD layer(const std::string& t) {
    DWORD r = 0;
    CDBRESETPLERR(&ctx);
    return CDBVALUELAYERFROMSTRING(&ctx, &r, t.c_str(), static_cast<UINT>(t.size())) ? r : 0;
  }
  // Reads the loaded record, so the layer must be in memory. The idnumber is the one used in "page
  // id N", not the store's idObject.
  DWORD idnumberOf(DWORD ref) {
    return ql::load32(ql::store::layerOf(LOWORD(ref))->lpObject + LAYER_IDNUMBER);
  }
  std::string quotedPath() const { return std::string("\"") + rec(LOWORD(book_)).szPath.data() + "\""; }

  PLCONTEXT ctx;
  CDBHANDLE client_ = 0;
  std::string path_;
  DWORD book_ = 0;
};

// A book text is one keyword, in any case, and one quoted path. An empty path means the current
// book. The lengths passed leave out the terminator: 8 for the first empty-path text and 7 for the
// second.
TEST_F(TextTest, BookTexts) {
  DWORD r = 0;
  std::string t = "Livre " + quotedPath();
  ASSERT_TRUE(CDBVALUEBOOKFROMSTRING(&ctx, &r, t.c_str(), static_cast<UINT>(t.size())));
  EXPECT_EQ(r, book_) << "the open book, by its path";
  CDBDEREFVALUE(r);
  ASSERT_TRUE(CDBVALUEBOOKFROMSTRING(&ctx, &r, "livre \"\"", 8));
  EXPECT_EQ(r, book_) << "an empty path: the current book";
  CDBDEREFVALUE(r);
  ASSERT_TRUE(CDBVALUEBOOKFROMSTRING(&ctx, &r, "Book \"\"", 7)) << "the object type's own word";
  CDBDEREFVALUE(r);
  VALUE s = 0;
  ASSERT_TRUE(CDBVALUEBOOKTOSTRING(&ctx, &s, book_));
  EXPECT_EQ(text(s), t);
  // These fail for different reasons, such as a missing or unquoted path, two paths, the wrong
  // object type, an open quote, no text or no such file, yet all report the same class and code.
  for (const char* bad : {"Livre", "Livre x.qln", "Livre \"a\" \"b\"", "page \"x\"", "Livre \"unclosed", "",
                          "Livre \"/nowhere/missing.qln\""}) {
    CDBRESETPLERR(&ctx);
    EXPECT_FALSE(CDBVALUEBOOKFROMSTRING(&ctx, &r, bad, static_cast<UINT>(std::strlen(bad)))) << bad;
    EXPECT_EQ(ctx.err.wClass, 4) << bad;
    EXPECT_EQ(ctx.err.wCode, 8150) << bad;
  }
  // The reset matters here: the class checked below is 0 only if the failing call leaves the
  // cleared error alone.
  CDBRESETPLERR(&ctx);
  ctx.fNoErrors = 1;
  EXPECT_FALSE(CDBVALUEBOOKFROMSTRING(&ctx, &r, "Livre", 5));
  EXPECT_EQ(ctx.err.wClass, 0) << "a context that only tries records nothing";
  ctx.fNoErrors = 0;
}

TEST_F(TextTest, LayerTexts) {
  struct Case {
    const char* text;
    DWORD idnumber;  // of the page (or background) found
    bool background;
  };
  // A bare number is a position and is rounded: 2.6 becomes 3, the page with idnumber 2. In quotes
  // it is a name, so "2" finds nothing. After the word id it is the idnumber itself. Keywords and
  // names ignore case.
  const Case cases[] = {
      {"page 2", 1, false},            {"page \"2\"", 0xFFFFFFFF, false}, {"PAGE id 3", 3, false},
      {"page Intro", 2, false},        {"page \"intro\"", 2, false},      {"page 2.6", 2, false},
      {"background id 1", 1, true},    {"this page", 0, false},           {"this background", 0, true},
      {"Page id 3 of Livre \"\"", 3, false},
  };
  for (const Case& c : cases) {
    DWORD r = layer(c.text);
    // The all-ones idnumber marks the case that must find no page.
    if (c.idnumber == 0xFFFFFFFF) {
      EXPECT_EQ(r, 0u) << c.text << ": no page is named \"2\"";
      EXPECT_EQ(ctx.err.wCode, 8149);
      continue;
    }
    ASSERT_NE(r, 0u) << c.text << " " << ctx.err.wCode;
    EXPECT_EQ(HIWORD(r), c.background ? CDBBKGNDREF_TAG : CDBPAGEREF_TAG) << c.text;
    EXPECT_EQ(idnumberOf(r), c.idnumber) << c.text;
    CDBDEREFVALUE(r);
  }
  std::string withBook = "page id 1 of Livre " + quotedPath();
  DWORD r = layer(withBook);
  ASSERT_NE(r, 0u);
  EXPECT_EQ(idnumberOf(r), 1u);
  CDBDEREFVALUE(r);
  // Incomplete texts, unknown layer words, trailing tokens and numbers outside the book's four
  // pages, such as 0 and 9, all end in the same error.
  for (const char* bad : {"page", "page id", "page id x", "card 1", "page 0", "page 9", "page id 1 of", "page 1 2",
                          "page id 1 of Livre \"\" extra", "this", "this card", "page id 1 of book"}) {
    EXPECT_EQ(layer(bad), 0u) << bad;
    EXPECT_EQ(ctx.err.wCode, 8149) << bad;
    EXPECT_EQ(ctx.err.wClass, 4) << bad;
  }
  EXPECT_EQ(layer("page id 1 of Livre \"\" a b"), 0u) << "a seventh token is not a layer text";
}

// With CDBTEXT_NAME a named page is written by its name, and one without a name falls back to its
// idnumber. With flags 0 the idnumber is used even for "Intro".
TEST_F(TextTest, LayerTextsRoundTrip) {
  CDBSTATUS st = 0;
  DWORD p2 = CDBCREATEPAGEREF(&st, book_, FINDPAGE_POSITION, 2);
  DWORD p3 = CDBCREATEPAGEREF(&st, book_, FINDPAGE_POSITION, 3);
  EXPECT_EQ(layerText(p2), "page \"Intro\"");
  EXPECT_EQ(layerText(p2, 0), "page id 2");
  EXPECT_EQ(layerText(p3), "page id 3") << "no name: its idnumber";
  EXPECT_EQ(layerText(ctx.vCurBkgnd), "background id 0");
  // Outside the current book the text names the book.
  CDBHANDLE other = bookClient(2);
  DWORD otherBook = CDBCREATEBOOKREF(&st, other, nullptr);
  DWORD op = CDBCREATEPAGEREF(&st, otherBook, FINDPAGE_POSITION, 1);
  // An untitled book goes by the untitled name, which reads back as no book
  // (never as the current one).
  EXPECT_EQ(layerText(op), "page id 1 of Livre \"(Sans titre)\"");
  // The text names a book that cannot be opened by that name, so reading it back must fail.
  // Falling back to the current book would find the wrong page, since that book also has a page
  // with idnumber 1.
  EXPECT_EQ(layer(layerText(op)), 0u);
  EXPECT_EQ(ctx.err.wCode, 8149);
  VALUE otherText = 0, thisText = 0;
  ASSERT_TRUE(CDBVALUEBOOKTOSTRING(&ctx, &otherText, otherBook));
  EXPECT_EQ(text(otherText), "Livre \"(Sans titre)\"");
  ASSERT_TRUE(CDBVALUEBOOKTOSTRING(&ctx, &thisText, book_));
  DWORD thisBack = 0;
  ASSERT_TRUE(ql::store::bookFromText(&ctx, text(thisText), &thisBack)) << text(thisText);
  EXPECT_EQ(LOWORD(thisBack), LOWORD(book_)) << text(thisText);
  CDBDEREFVALUE(thisBack);
  DWORD none = 0;
  EXPECT_FALSE(ql::store::bookFromText(&ctx, text(otherText), &none));
  // The short form drops the book even when the page lies outside the current one.
  EXPECT_EQ(layerText(op, CDBTEXT_SHORT), "page id 1");
  std::string full = layerText(p3, 0);
  DWORD back = layer(full);
  EXPECT_EQ(back, p3);
  VALUE name = 0;
  ASSERT_TRUE(LAYERNAMEID(&ctx, &name, p2));
  EXPECT_EQ(text(name), "page \"Intro\"");
  // p3 and back are the same value but stand for two uses, so both are given back.
  for (DWORD r : {p2, p3, back, op, otherBook}) CDBDEREFVALUE(r);
}

// An object text without a page is looked up on the current page. A name is matched without case,
// and the type word must fit the object found.
TEST_F(TextTest, GraphicTexts) {
  addGraphic(9, 7, "OK");
  addGraphic(10, 8);
  DWORD g = 0;
  ASSERT_TRUE(CDBVALUEGRAPHICFROMSTRING(&ctx, &g, "Button id 7", 11)) << ctx.err.wCode;
  EXPECT_EQ(HIWORD(g), 0x7009) << "found on the current page";
  VALUE s = 0;
  ASSERT_TRUE(CDBVALUEGRAPHICTOSTRING(&ctx, &s, g, CDBTEXT_NAME));
  EXPECT_EQ(text(s), "Button \"OK\"");
  ASSERT_TRUE(CDBVALUEGRAPHICTOSTRING(&ctx, &s, g, 0));
  EXPECT_EQ(text(s), "Button id 7");
  DWORD byName = 0;
  ASSERT_TRUE(CDBVALUEGRAPHICFROMSTRING(&ctx, &byName, "button \"ok\"", 11)) << ctx.err.wCode;
  EXPECT_EQ(byName, g) << "by name, without case";
  CDBDEREFVALUE(byName);
  DWORD f = 0;
  const char* withLayer = "field id 8 of page 1";
  ASSERT_TRUE(CDBVALUEGRAPHICFROMSTRING(&ctx, &f, withLayer, static_cast<UINT>(std::strlen(withLayer))));
  EXPECT_EQ(HIWORD(f), 0x700A);
  // Identifier 7 exists but is a button, so "Field id 7" fails like the missing identifier 99.
  // "Page id 1" is a good layer text, but no graphic object.
  for (const char* bad : {"Button", "Button id", "Gadget id 7", "Page id 1", "Button id 99", "Button id 7 of",
                          "Button id 7 of page 77", "Button id 7 of card 1", "Field id 7", "Button \"Cancel\""}) {
    DWORD r = 0;
    CDBRESETPLERR(&ctx);
    EXPECT_FALSE(CDBVALUEGRAPHICFROMSTRING(&ctx, &r, bad, static_cast<UINT>(std::strlen(bad)))) << bad;
    EXPECT_EQ(ctx.err.wCode, 8040) << bad;
  }
  // Off the current page, the text names its page.
  CDBSTATUS st = 0;
  // Making another page current puts the button outside it, so its text has to carry "of page id
  // 0". Reading that text back works while the other page is still current.
  DWORD p1 = CDBCREATEPAGEREF(&st, book_, FINDPAGE_POSITION, 1);
  DWORD saved = ctx.vCurPage;
  ctx.vCurPage = p1;
  ASSERT_TRUE(CDBVALUEGRAPHICTOSTRING(&ctx, &s, g, 0));
  EXPECT_EQ(text(s), "Button id 7 of page id 0");
  DWORD back = 0;
  std::string t = text(s);
  ASSERT_TRUE(CDBVALUEGRAPHICFROMSTRING(&ctx, &back, t.c_str(), static_cast<UINT>(t.size())));
  EXPECT_EQ(back, g);
  // The old current page is put back before the use on p1 is given up.
  ctx.vCurPage = saved;
  for (DWORD r : {g, f, p1, back}) CDBDEREFVALUE(r);
}

// An object value is a slot in a heap frame, and the slot, not the number of values made from it,
// holds one use of the reference.
TEST_F(TextTest, ObjectValuesInFrames) {
  CDBSTATUS st = 0;
  DWORD p2 = CDBCREATEPAGEREF(&st, book_, FINDPAGE_POSITION, 2);
  const CDBLAYER* l = ql::store::layerOf(LOWORD(p2));
  // The starting count already includes the use held by p2. The checks below count from it.
  WORD uses = l->nUses;
  VALUE v = 0, w = 0;
  ASSERT_TRUE(VALUEFROMCDBVALUE(&ctx, &v, p2));
  EXPECT_EQ(VALUEKIND(v), VK_LAYEROBJ);
  EXPECT_EQ(l->nUses, uses + 1) << "the frame holds one use";
  ASSERT_TRUE(VALUEFROMCDBVALUE(&ctx, &w, p2));
  EXPECT_EQ(v, w) << "one slot for one reference in a frame";
  EXPECT_EQ(l->nUses, uses + 1);
  EXPECT_EQ(VALUEREFERENCE(&ctx, v), p2);
  EXPECT_EQ(CDBVALUEOBJECTID(&ctx, v), l->idObject);
  EXPECT_TRUE(VALUEVALIDATE(ctx.lpHeap, v));
  VALUE s = 0;
  ASSERT_TRUE(VALUETOSTRING(&ctx, &s, v));
  EXPECT_EQ(text(s), "page \"Intro\"");
  VALUE parsed = 0;
  VALUE t = 0;
  ASSERT_TRUE(VALUENEWSTRING(&ctx, &t, "page 4", 0));
  ASSERT_TRUE(VALUEFROMSTRING(&ctx, VK_LAYEROBJ, &parsed, t));
  EXPECT_EQ(VALUEKIND(parsed), VK_LAYEROBJ);
  EXPECT_EQ(idnumberOf(VALUEREFERENCE(&ctx, parsed)), 3u);
  VALUE copy = 0;
  // The copy goes to frame 0 and gets a slot and a use of its own, so it survives the release of
  // frame 1. The layer then stands at two uses above the start.
  ASSERT_TRUE(VALUECOPY(&ctx, VALUECOPY_OUTERMOST, &copy, v));
  EXPECT_NE(copy, v) << "a slot of frame 0";
  EXPECT_EQ(l->nUses, uses + 2);
  VALUE book = 0;
  ASSERT_TRUE(VALUEFROMCDBVALUE(&ctx, &book, book_));
  EXPECT_EQ(VALUEKIND(book), VK_BOOKOBJ);
  ASSERT_TRUE(OBJECTNAME(&ctx, &s, book));
  EXPECT_EQ(text(s), "Livre " + quotedPath());
  // A plain integer is no object, so asking for its name fails with an error of its own class and
  // code.
  EXPECT_FALSE(OBJECTNAME(&ctx, &s, VALUEFROMINT(3)));
  EXPECT_EQ(ctx.err.wCode, 8162);
  EXPECT_EQ(ctx.err.wClass, 3);
  // Releasing the frame ends the use held by its slot, which takes the count from two above the
  // start to one. Freeing the copy takes it back to the start.
  HEAPRELEASEFRAME(ctx.lpHeap);
  ctx.nFrame = 0;
  EXPECT_EQ(l->nUses, uses + 1) << "the frame's use went with it; frame 0's stays";
  VALUEFREE(&ctx, copy);
  EXPECT_EQ(l->nUses, uses);
  // Starts as something other than the null reference, to show that the call stores it. A missing
  // object is a successful result here, not an error.
  VALUE none = 1;
  ASSERT_TRUE(VALUENEWGRAPHIC(&ctx, &none, ctx.vCurPage, 9, CDBFIND_BYID, 1234));
  EXPECT_EQ(none, VALUE_NULLREF) << "no such object";
  ASSERT_TRUE(VALUEFROMCDBVALUE(&ctx, &none, CDBREF_NULL));
  EXPECT_EQ(none, VALUE_NULLREF);
  CDBDEREFVALUE(p2);
}

}  // namespace
