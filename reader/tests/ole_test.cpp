// OLE objects in the reader: a book built from a description with an
// embedded and a linked object opens and shows their stored pictures,
// saves them byte for byte, answers their properties to scripts; verbs and
// creation fail with their texts (no server runs here); the verb menu, its
// identifiers and the links list come from a registration database.
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "platform/shell.h"
#include "reader/commands.h"
#include "reader/editing.h"
#include "reader/menustate.h"
#include "reader/libtext.h"
#include "reader/olecmds.h"
#include "reader/pastecmds.h"
#include "reader_fixture.h"
#include "reader/tests/picture_files.h"
#include "render/ole.h"
#include "render/select.h"
#include "store/booklist.h"
#include "store/objfile.h"
#include "store/propids.h"
#include "tools/bookdesc/bookdesc.h"

#include <nlohmann/json.hpp>

namespace {

const char* kRegistry =
    "REGEDIT\n"
    "HKEY_CLASSES_ROOT\\.pbr = PBrush\n"
    "HKEY_CLASSES_ROOT\\PBrush = Paintbrush Picture\n"
    "HKEY_CLASSES_ROOT\\PBrush\\protocol\\StdFileEditing\\server = pbrush.exe\n"
    "HKEY_CLASSES_ROOT\\PBrush\\protocol\\StdFileEditing\\verb\\0 = &Edit\n"
    "HKEY_CLASSES_ROOT\\PBrush\\protocol\\StdFileEditing\\verb\\1 = &Play\n"
    "HKEY_CLASSES_ROOT\\PBrush\\protocol\\StdFileEditing\\verb\\2 = &Open\n"
    "HKEY_CLASSES_ROOT\\.txt = txtfile\n"
    "HKEY_CLASSES_ROOT\\txtfile = Text\n";

using readertest::bmpFile;

const char* kBook = R"({
  "pages": [ { "objects": [
    { "type": "OLE", "name": "Pic", "bounds": "1500,1500,3000,3000",
      "ole": { "reference": "PBrush", "native": "native.bin", "picture": "pic.bmp" } },
    { "type": "OLE", "name": "Link", "bounds": "4500,1500,6000,3000",
      "ole": { "reference": "PBrush,C:\\ART\\SUN.PBR,1", "kind": "linked", "update": "manual",
               "picture": "pic.bmp" } } ] } ]
})";

class OleReaderTest : public readertest::ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    std::ofstream(path("pic.bmp"), std::ios::binary) << bmpFile();
    native_.clear();
    for (int i = 0; i < 1000; ++i) native_.push_back(static_cast<char>(i * 13 + 1));
    std::ofstream(path("native.bin"), std::ios::binary) << native_;
    std::ofstream(path("reg.dat"), std::ios::binary) << kRegistry;
    PlatformSetRegistrationFile(path("reg.dat").c_str());
    std::string error;
    book_ = path("ole.qln");
    ASSERT_TRUE(ql::bookdesc::buildBook(kBook, path(""), book_, &error)) << error;
  }
  void TearDown() override {
    ql::reader::ole::resetVerbIds();
    PlatformSetRegistrationFile(nullptr);
    ReaderTest::TearDown();
  }
  void open() {
    ASSERT_TRUE(start(book_));
    pump();
    instance_ = static_cast<WORD>(main()->hClient);
  }
  // The object of the page by name.
  void* object(const char* name) {
    void* layer = THREADCURRENTLAYER(instance_);
    CDBSTATUS st = 0;
    const WORD off = static_cast<WORD>(OBJMSGNEAR(&st, layer, GOMSG_FINDOBJECT, 2, reinterpret_cast<OBJARG>(name)));
    return off ? ql::store::segmentBase(layer) + off : nullptr;
  }
  void select(const char* name) {
    CDBSTATUS st = 0;
    CDBSENDSELECT(&st, instance_, SEL_NONE, 0, 0);
    const auto off = static_cast<WORD>(static_cast<BYTE*>(object(name)) - ql::store::segmentBase(THREADCURRENTLAYER(instance_)));
    CDBSENDSELECT(&st, instance_, SEL_ADD, off, 0);
    ASSERT_EQ(st, 0);
    pump();
  }
  // "Pic" copied, then an empty book shown in the main window.
  void copyPicIntoAnEmptyBook() {
    const std::string other = path("other.qln");
    std::string error;
    ASSERT_TRUE(ql::bookdesc::buildBook(R"({"pages": [ { "objects": [] } ]})", path(""), other, &error)) << error;
    open();
    select("Pic");
    CDBSTATUS st = 0;
    CDBSENDSELECT(&st, instance_, SEL_COPY, 0, 0);
    ASSERT_EQ(st, 0);
    XDLLEXECUTE(0, ("go to book \"" + other + "\"").c_str());
    pump();
    instance_ = static_cast<WORD>(main()->hClient);
  }
  // The one object selected is "Pic" again: embedded, its class, native
  // data and picture.
  void expectSelectedIsPic(void* layer) {
    const std::vector<WORD> sel = ql::render::selectionOf(instance_);
    ASSERT_EQ(sel.size(), 1u);
    CDBSTATUS st = 0;
    auto back = ql::render::ole::readRecord(&st, ql::store::segmentBase(layer) + sel[0]);
    ASSERT_TRUE(back) << int(st);
    EXPECT_EQ(back->kind, ql::render::ole::kEmbedded);
    EXPECT_EQ(back->reference, "PBrush");
    EXPECT_EQ(back->native, native_);
    EXPECT_EQ(back->presentation, bmpFile().substr(14)) << "the picture file's DIB";
  }
  std::string eval(const std::string& e) { return ql::reader::evaluateText(e, 250).value_or("<fails>"); }

  std::string book_, native_;
  WORD instance_ = 0;
};

}  // namespace

TEST_F(OleReaderTest, ABookWithOleObjectsOpensAndShowsTheirPictures) {
  open();
  // 1500 twips = 100 pixels; each of the picture's pixels is 50 wide.
  EXPECT_EQ(clientPixel(120, 120), 0xFF0000u) << "top left red";
  EXPECT_EQ(clientPixel(180, 120), 0x00FF00u) << "top right green";
  EXPECT_EQ(clientPixel(120, 180), 0x0000FFu) << "bottom left blue";
  EXPECT_EQ(clientPixel(320, 120), 0xFF0000u) << "the linked object shows its picture too";
}

TEST_F(OleReaderTest, ScriptsReadItsPropertiesAndVerbsFailWithTheirText) {
  open();
  EXPECT_EQ(eval("reference of OLE \"Link\""), "PBrush,C:\\ART\\SUN.PBR,1");
  EXPECT_EQ(eval("reference of OLE \"Pic\""), "PBrush");
  EXPECT_EQ(eval("uptodate of OLE \"Pic\""), "true");
  EXPECT_EQ(eval("updatetype of OLE \"Link\""), "116") << "manual";
  XDLLEXECUTE(0, "set updatetype of OLE \"Link\" to 115");
  EXPECT_EQ(eval("updatetype of OLE \"Link\""), "115") << "automatic";
  readertest::g_log.clear();
  XDLLEXECUTE(0, "set action of OLE \"Pic\" to \"Edit\"");
  pump();
  EXPECT_EQ(countLog("Impossible de lancer l'application de cet objet OLE"), 2) << "the box and its text";
}

TEST_F(OleReaderTest, SavingKeepsTheObjectsBytes) {
  open();
  CDBSTATUS st = 0;
  auto before = ql::render::ole::readRecord(&st, object("Pic"));
  ASSERT_TRUE(before);
  EXPECT_EQ(before->native, native_);
  ASSERT_TRUE(BOOKSAVEAS(main(), path("copy.qln").c_str()));
  // The saved book, described, gives back the same native data and picture.
  std::filesystem::create_directories(path("out"));
  std::string json, notes, error;
  ASSERT_TRUE(ql::bookdesc::describeBook(path("copy.qln"), path("out"), &json, &notes, &error)) << error;
  auto desc = nlohmann::ordered_json::parse(json);
  const auto& objects = desc["pages"][0]["objects"];
  ASSERT_EQ(objects.size(), 2u);
  const auto& ole = objects[0]["ole"];
  EXPECT_EQ(ole["reference"], "PBrush");
  EXPECT_EQ(objects[0].count("reference"), 0u) << "the reference travels inside its ole key";
  std::ifstream nat(path("out/") + ole["native"].get<std::string>(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(nat), {}), native_);
  std::ifstream pic(path("out/") + ole["picture"].get<std::string>(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(pic), {}), bmpFile());
  EXPECT_EQ(objects[1]["ole"]["kind"], "linked");
  EXPECT_EQ(objects[1]["ole"]["update"], "manual");
}

TEST_F(OleReaderTest, VerbIdentifiersAndNames) {
  open();
  // At most 21 verbs get identifiers, 491 on.
  for (WORD i = 0; i < 25; ++i) {
    const UINT id = VLOLEGETNEXTMENUID(0, i);
    EXPECT_EQ(id, i < 21 ? 491u + i : 0u) << i;
  }
  EXPECT_EQ(OLEVERBINDEX(156), 0);
  EXPECT_EQ(OLEVERBINDEX(491), 1);
  EXPECT_EQ(OLEVERBINDEX(511), 21);
  EXPECT_EQ(OLEVERBINDEX(512), -1);
  char verb[64] = {};
  ASSERT_TRUE(OLEVERBNAME(1, verb, sizeof verb, object("Pic")));
  EXPECT_STREQ(verb, "Play");
  ASSERT_TRUE(OLEVERBNAME(-1, verb, sizeof verb, object("Pic")));
  EXPECT_STREQ(verb, "Edit");
  EXPECT_FALSE(OLEVERBNAME(3, verb, sizeof verb, object("Pic")));
  char cls[64] = {};
  EXPECT_TRUE(OLECLASSOFFILE("C:\\ART\\SUN.PBR", cls, sizeof cls));
  EXPECT_STREQ(cls, "Paintbrush Picture");
  EXPECT_FALSE(OLECLASSOFFILE("C:\\NOTES.TXT", cls, sizeof cls)) << "a class without a server";
  EXPECT_FALSE(OLECLASSOFFILE("C:\\NOEXT", cls, sizeof cls));
}

TEST_F(OleReaderTest, TheVerbMenuShowsTheSelectedObjectsVerbs) {
  open();
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 56, "Copy");
  AppendMenu(menu, MF_STRING, 156, "Object");
  // Nothing selected: the plain item, greyed.
  EXPECT_TRUE(OLEFILLVERBMENU(menu));
  EXPECT_EQ(GetMenuItemID(menu, 1), 156u);
  EXPECT_EQ(OLESELECTEDOBJECT(), nullptr);
  select("Pic");
  EXPECT_EQ(OLESELECTEDOBJECT(), object("Pic"));
  EXPECT_TRUE(OLEFILLVERBMENU(menu));
  HMENU sub = GetSubMenu(menu, 1);
  ASSERT_NE(sub, 0);
  EXPECT_EQ(GetMenuItemCount(sub), 3);
  EXPECT_EQ(GetMenuItemID(sub, 0), 156u);
  EXPECT_EQ(GetMenuItemID(sub, 1), 492u);
  EXPECT_EQ(OLEVERBINDEX(492), 1) << "the second verb";
  // The menu is found again by its verb submenu.
  EXPECT_TRUE(OLEFILLVERBMENU(menu));
  DestroyMenu(menu);
  // Carrying out a verb fails: no server can run the object.
  EXPECT_FALSE(OLEDOVERB(object("Pic"), 0, nullptr));
  EXPECT_EQ(ql::reader::shell().ctx.err.wCode, 141);
  PLERRRESET();
}

TEST_F(OleReaderTest, LinksAreListedAndTheirChangesCarriedOut) {
  open();
  EXPECT_TRUE(OLEHASLINKS());
  const std::vector<void*> links = ql::reader::ole::linkedObjects(THREADCURRENTLAYER(instance_));
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0], object("Link"));
  // The dialog's answer: a new source, and automatic updates.
  char text[OLEM_LINKTEXT_SIZE] = "linked,PBrush,C:\\ART\\MOON.PBR,1";
  LPSTR texts[1] = {text};
  WORD flags[1] = {OLEML_DOCCHANGED | OLEML_TYPECHANGED}, automatic[1] = {1};
  OLEMLINKSDATA data{};
  data.cLinks = 1;
  data.lpwFlags = flags;
  data.lpwAutomatic = automatic;
  data.lplpszLinks = texts;
  EXPECT_EQ(ql::reader::ole::applyLinkChanges(links, data), 0);
  EXPECT_EQ(eval("reference of OLE \"Link\""), "PBrush,C:\\ART\\MOON.PBR,1");
  EXPECT_EQ(eval("uptodate of OLE \"Link\""), "false");
  CDBSTATUS st = 0;
  EXPECT_EQ(OLEGETPROP(&st, object("Link"), GOPROP_UPDATETYPE, 0, 0), 115u) << "automatic";
  // Update now needs the server.
  flags[0] = OLEML_UPDATENOW;
  EXPECT_EQ(ql::reader::ole::applyLinkChanges(links, data), 141);
}

TEST_F(OleReaderTest, DroppedFilesAreRefusedAndLeaveNothingBehind) {
  open();
  void* layer = THREADCURRENTLAYER(instance_);
  CDBSTATUS st = 0;
  const DWORD before = OBJMSGNEAR(&st, layer, GOMSG_OBJECTCOUNT, 0, 0);
  EXPECT_FALSE(ql::reader::ole::placeDroppedFiles(main(), {path("a.pbr"), path("b.txt")}, POINT{10, 10}));
  EXPECT_EQ(ql::reader::shell().ctx.err.wCode, 130) << "the file named is not there";
  PLERRRESET();
  std::ofstream(path("a.pbr")) << "x";
  EXPECT_FALSE(ql::reader::ole::placeDroppedFiles(main(), {path("a.pbr")}, POINT{10, 10}));
  EXPECT_EQ(ql::reader::shell().ctx.err.wCode, 141) << "a registered class whose server cannot start";
  PLERRRESET();
  EXPECT_EQ(OBJMSGNEAR(&st, layer, GOMSG_OBJECTCOUNT, 0, 0), before) << "the failed objects are gone";
}


TEST_F(OleReaderTest, ADoubleClickCarriesOutVerbZeroAndSaysWhyItCannot) {
  open();
  readertest::g_log.clear();
  const HWND c = main()->hwndClient;
  const LPARAM at = MAKELONG(150, 150);  // inside "Pic"
  PostMessage(c, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessage(c, WM_LBUTTONUP, 0, at);
  PostMessage(c, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  PostMessage(c, WM_LBUTTONUP, 0, at);
  pump();
  EXPECT_EQ(countLog("Impossible de lancer l'application de cet objet OLE"), 2);
  readertest::g_log.clear();
  click(500, 500);  // on the page: no object, no verb
  PostMessage(c, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELONG(500, 500));
  pump();
  EXPECT_EQ(countLog("Impossible de lancer"), 0);
}

TEST_F(OleReaderTest, InsertObjectRemovesTheObjectItCannotMake) {
  open();
  void* layer = THREADCURRENTLAYER(instance_);
  CDBSTATUS st = 0;
  const DWORD before = OBJMSGNEAR(&st, layer, GOMSG_OBJECTCOUNT, 0, 0);
  readertest::g_log.clear();
  char err[128] = {};
  ASSERT_TRUE(PlatformLoadInputScript("press OK\n", err, sizeof err)) << err;
  EXPECT_FALSE(OLEINSERTOBJECT(0)) << "the dialog's choice cannot be made";
  EXPECT_EQ(OBJMSGNEAR(&st, layer, GOMSG_OBJECTCOUNT, 0, 0), before);
  EXPECT_EQ(ql::reader::shell().ctx.err.wCode, 141) << "the class of the name chosen has a server, not startable";
  PLERRRESET();
  // Cancelled: nothing happens.
  ASSERT_TRUE(PlatformLoadInputScript("press Cancel\n", err, sizeof err)) << err;
  EXPECT_TRUE(OLEINSERTOBJECT(0));
  EXPECT_EQ(OBJMSGNEAR(&st, layer, GOMSG_OBJECTCOUNT, 0, 0), before);
}

TEST_F(OleReaderTest, KeepProportionsSetsTheOptionBitOfASelectedObject) {
  open();
  select("Pic");
  auto options = [this] { return ql::render::GraphicObjectView::of(object("Pic")).byte(ql::render::ole::kOptions); };
  for (DWORD on : {1u, 0u}) {
    CDBSTATUS st = 0;
    CDBSENDSELECT(&st, instance_, SEL_KEEPPROPORTIONS, on, 0);
    EXPECT_EQ(st, 0);
    ASSERT_TRUE(options());
    EXPECT_EQ((*options() & ql::render::ole::kKeepProportions) != 0, on == 1) << on;
  }
}

TEST_F(OleReaderTest, AMenuAboutToOpenShowsTheSelectedObjectsVerbs) {
  open();
  select("Pic");
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 56, "Copy");
  AppendMenu(menu, MF_STRING, 156, "Object");
  MENUINITPOPUP(ql::reader::shell().hwndMain, menu, 0);
  HMENU sub = GetSubMenu(menu, 1);
  ASSERT_NE(sub, 0) << "the verbs, as a submenu";
  EXPECT_EQ(GetMenuItemCount(sub), 3);
  EXPECT_EQ(GetMenuItemID(sub, 2), 493u);
  // Nothing selected any more: the plain item comes back, greyed.
  CDBSTATUS st = 0;
  CDBSENDSELECT(&st, instance_, SEL_NONE, 0, 0);
  MENUINITPOPUP(ql::reader::shell().hwndMain, menu, 0);
  EXPECT_EQ(GetSubMenu(menu, 1), HMENU(0));
  EXPECT_EQ(GetMenuItemID(menu, 1), 156u);
  DestroyMenu(menu);
}

// The object's own formats carry it into another book: the same native
// data, class and picture.
TEST_F(OleReaderTest, AnObjectCopiedFromOneBookPastesIntoAnotherAsTheSameObject) {
  ASSERT_NO_FATAL_FAILURE(copyPicIntoAnEmptyBook());
  CDBSTATUS st = 0;
  void* layer = THREADCURRENTLAYER(instance_);
  ASSERT_EQ(OBJMSGNEAR(&st, layer, GOMSG_OBJECTCOUNT, 0, 0), 0u) << "the other book's page";
  EXPECT_TRUE(READEREDITAVAILABLE(main(), ql::reader::kEditPaste));
  EXPECT_EQ(CDBSENDSELECT(&st, instance_, SEL_PASTE, MAKELONG(0, ql::render::ole::nativeFormat()), 0), 1u);
  ASSERT_EQ(st, 0);
  ASSERT_NO_FATAL_FAILURE(expectSelectedIsPic(layer));
}

// The book's client document: recorded in its entry when an object call
// registers it, told of a save (renamed by a save under another path),
// revoked when the entry goes.
TEST_F(OleReaderTest, TheBooksClientDocumentFollowsItsSaves) {
  open();
  ASSERT_NE(ql::store::clientServices().startOle, nullptr);
  EXPECT_TRUE(ql::store::clientServices().startOle()) << "the three formats registered";
  CDBSTATUS st = 0;
  const WORD entry = CDBFINDBOOKBYFILE(OBJGETFILE(&st, object("Pic")));
  CDBBOOKENTRY* e = ql::store::bookEntryOf(entry);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->hOleDoc, 0u);
  EXPECT_FALSE(OLEDOVERB(object("Pic"), 0, nullptr));  // no server, but the document is registered
  PLERRRESET();
  const DWORD doc = e->hOleDoc;
  ASSERT_NE(doc, 0u);
  EXPECT_TRUE(OleIsClientDoc(doc));
  const std::string copy = path("copy.qln");
  ASSERT_TRUE(CDBFILESAVEAS(&st, 2, CDBMAKEBOOKREF(entry), copy.c_str(), TRUE, 0, FALSE, FALSE)) << int(st);
  char now[260] = {};
  OBJGETFILEPATH(&st, e->hObjFile, now, sizeof now);
  EXPECT_EQ(ql::render::ole::documentName(doc), std::string(now)) << "the document takes the book's new name";
  ql::store::bookServices().oleRevoke(entry);
  EXPECT_EQ(e->hOleDoc, 0u);
  EXPECT_FALSE(OleIsClientDoc(doc));
}

// Objects still open in their servers: a save query asks whether to update
// them first (No goes on, Cancel stops, Yes updates them, which needs a
// server), and so does quitting; a close closes them; a book without open
// objects is not asked.
TEST_F(OleReaderTest, ASaveQueryAsksAboutOpenObjectsAndACloseClosesThem) {
  open();
  CDBSTATUS st = 0;
  const WORD entry = CDBFINDBOOKBYFILE(OBJGETFILE(&st, object("Pic")));
  CDBBOOKENTRY* e = ql::store::bookEntryOf(entry);
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(OLEDOVERB(object("Pic"), 0, nullptr));  // no server, but the document is registered
  PLERRRESET();
  ASSERT_NE(e->hOleDoc, 0u);
  auto noQuestion = [](LPCSTR, DWORD, WORD) -> WORD { return CDBASK_NO; };
  const std::string question =
      "messagebox \"\" \"Il se peut qu'il existe des objets ouverts devant \xEAtre mis \xE0 jour dans ole.qln.";
  WORD query = 9;
  readertest::g_log.clear();
  ASSERT_TRUE(VLCDBQUERYMULTISAVE(noQuestion, &query, 1));
  EXPECT_EQ(query, 1);
  EXPECT_EQ(countLog(question), 0) << "nothing open, nothing asked";

  // An object left open in its server, as an activation leaves it.
  ql::render::ole::OLEOBJRECORD* rec = ql::render::ole::newRecord(1, 1);
  ASSERT_NE(rec, nullptr);
  rec->doc = e->hOleDoc;
  rec->wFlags |= ql::render::ole::kOpen;
  struct Case {
    const char* press;
    WORD result;
  };
  const Case cases[] = {{"press No\n", 1}, {"press Cancel\n", 0}, {"press Yes\n", 0}};
  char err[128] = {};
  for (const Case& c : cases) {
    readertest::g_log.clear();
    ASSERT_TRUE(PlatformLoadInputScript(c.press, err, sizeof err)) << err;
    query = 9;
    VLCDBQUERYMULTISAVE(noQuestion, &query, 1);
    PLERRRESET();
    EXPECT_EQ(query, c.result) << c.press << " (Yes cannot update without a server)";
    EXPECT_EQ(countLog(question), 1) << c.press;
    EXPECT_EQ(countLog("style 0x2023"), 1) << "Yes, No and Cancel";
    EXPECT_TRUE(rec->wFlags & ql::render::ole::kOpen) << "a question closes nothing";
  }
  // Quitting asks it too: Cancel keeps the reader running.
  for (const Case& c : {Case{"press Cancel\n", FALSE}, Case{"press No\n", TRUE}}) {
    readertest::g_log.clear();
    ASSERT_TRUE(PlatformLoadInputScript(c.press, err, sizeof err)) << err;
    EXPECT_EQ(BOOKQUERYQUIT(), c.result) << c.press;
    EXPECT_EQ(countLog(question), 1) << c.press;
  }
  // Closing the book's file closes its open objects.
  EXPECT_EQ(ql::store::bookServices().oleStep(entry, 2, 0), 1);
  EXPECT_FALSE(rec->wFlags & ql::render::ole::kOpen);
  readertest::g_log.clear();
  ASSERT_TRUE(VLCDBQUERYMULTISAVE(noQuestion, &query, 1));
  EXPECT_EQ(query, 1);
  EXPECT_EQ(countLog(question), 0) << "closed objects ask nothing";
  ql::render::ole::freeRecord(rec);
}

// Paste Special names the embedded object on the clipboard by its class's
// description and " Objet": the dialog's first entry carries that name, and
// a script that names it pastes the object; a class the clipboard does not
// hold is refused.
TEST_F(OleReaderTest, PasteSpecialNamesTheObjectByItsClassDescription) {
  ASSERT_NO_FATAL_FAILURE(copyPicIntoAnEmptyBook());
  CDBSTATUS st = 0;
  void* layer = THREADCURRENTLAYER(instance_);
  ASSERT_EQ(OBJMSGNEAR(&st, layer, GOMSG_OBJECTCOUNT, 0, 0), 0u);
  EXPECT_EQ(ql::reader::pasteFormatOfName("paintbrush picture objet"), ql::render::ole::nativeFormat())
      << "the match ignores case";
  EXPECT_EQ(ql::reader::pasteFormatOfName("Text Objet"), 0u) << "a class the clipboard does not hold";
  EXPECT_EQ(ql::reader::pasteFormatOfName("Paintbrush Picture"), 0u) << "the description alone";

  PLCONTEXT* ctx = &ql::reader::shell().ctx;
  constexpr WORD kPasteSpecial = 153;
  auto pasteSpecial = [&](const char* name) {
    VALUE arg = VALUE_EMPTY;
    ASSERT_TRUE(VALUENEWSTRING(ctx, &arg, name, 0));
    MENUCOMMANDDEFAULT(ctx, kPasteSpecial, 1, &arg, main()->vPage);
    VALUEFREE(ctx, arg);
    PLERRRESET();
    pump();
  };
  pasteSpecial("Paintbrush Picture Objet");
  ASSERT_EQ(OBJMSGNEAR(&st, layer = THREADCURRENTLAYER(instance_), GOMSG_OBJECTCOUNT, 0, 0), 1u);
  ASSERT_NO_FATAL_FAILURE(expectSelectedIsPic(layer));

  // The dialog's first entry carries the same name; an empty clipboard
  // leaves it the plain object entry.
  EXPECT_EQ(ql::reader::objectEntryName(), "Paintbrush Picture Objet");
  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(ql::reader::objectEntryName(), "");
  EXPECT_EQ(ql::reader::pasteFormatOfName("Paintbrush Picture Objet"), 0u);
}
