// The OLE dialogs and their lists, on a registration database written for
// each test, with the dialogs answered from input scripts on the headless
// display.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gmem.h"
#include "platform/shell.h"
#include "platform/windows.h"
#include "ql30utl/help.h"
#include "ql30utl/ole.h"

namespace {

const char* kDatabase =
    "REGEDIT\n"
    "HKEY_CLASSES_ROOT\\.bmp = PBrush\n"
    "HKEY_CLASSES_ROOT\\.txt = txtfile\n"
    "HKEY_CLASSES_ROOT\\.WAV = SoundRec\n"
    "HKEY_CLASSES_ROOT\\.xyz = Missing\n"
    "HKEY_CLASSES_ROOT\\PBrush = Image Paintbrush\n"
    "HKEY_CLASSES_ROOT\\PBrush\\protocol\\StdFileEditing\\server = pbrush.exe\n"
    "HKEY_CLASSES_ROOT\\PBrush\\protocol\\StdFileEditing\\verb\\0 = &Modifier\n"
    "HKEY_CLASSES_ROOT\\txtfile = Document texte\n"
    "HKEY_CLASSES_ROOT\\SoundRec = Son\n"
    "HKEY_CLASSES_ROOT\\SoundRec\\protocol\\StdFileEditing\\server = sndrec.exe\n"
    "HKEY_CLASSES_ROOT\\SoundRec\\protocol\\StdFileEditing\\verb\\0 = &Lire\n"
    "HKEY_CLASSES_ROOT\\SoundRec\\protocol\\StdFileEditing\\verb\\1 = &Modifier\n"
    "HKEY_CLASSES_ROOT\\SoundRec\\protocol\\StdFileEditing\\verb\\3 = Jamais\n"
    "HKEY_CLASSES_ROOT\\NoName\\protocol\\StdFileEditing\\server = x.exe\n";

std::vector<std::string>& helpRequests() {
  static std::vector<std::string> v;
  return v;
}

LRESULT ownerProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg && msg == HELPGETGLOBALHELPMSGID()) {
    helpRequests().push_back(std::to_string(wParam));
    return 1;
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

class OleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PlatformInitDisplay("headless", 640, 480));
    char tmpl[] = "/tmp/qloleXXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir_ = tmpl;
    writeDatabase(kDatabase);
    INITOLEM();
    helpRequests().clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = ownerProc;
    wc.lpszClassName = "OleTestOwner";
    RegisterClass(&wc);
    owner_ = CreateWindow("OleTestOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400, 0, 0, 0,
                          nullptr);
    PlatformSetDialogLog(sink);
    log().clear();
  }
  void TearDown() override {
    PlatformSetDialogLog(nullptr);
    if (IsWindow(owner_)) DestroyWindow(owner_);
    PlatformSetRegistrationFile(nullptr);
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir_;
  }
  void writeDatabase(const std::string& text) {
    std::string path = dir_ + "/reg.dat";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    PlatformSetRegistrationFile(path.c_str());
  }
  static void script(const char* text) {
    char err[256] = "";
    ASSERT_TRUE(PlatformLoadInputScript(text, err, sizeof err)) << err;
  }
  static std::vector<std::string>& log() {
    static std::vector<std::string> v;
    return v;
  }
  static void sink(LPCSTR line) { log().push_back(line); }
  bool logged(const std::string& part) const {
    for (const auto& l : log())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::string dir_;
  HWND owner_ = 0;
};

std::vector<std::string> texts(HGLOBAL h, UINT count) {
  std::vector<std::string> out;
  const char* p = static_cast<const char*>(GlobalLock(h));
  for (UINT i = 0; p && i < count; ++i) {
    out.push_back(p);
    p += std::strlen(p) + 1;
  }
  GlobalUnlock(h);
  GlobalFree(h);
  return out;
}

using Strings = std::vector<std::string>;

// ---- Lists ------------------------------------------------------------------------

TEST_F(OleTest, ClassListHoldsTheReadableNamesOfServersInKeyOrder) {
  HGLOBAL h = 0;
  UINT count = 9;
  ASSERT_TRUE(OLEMGETCLASSLIST(&h, &count, FALSE));
  // txtfile has no server; NoName has one but no readable name of its own.
  EXPECT_EQ(texts(h, count), (Strings{"Image Paintbrush", "Son", ""}));
  ASSERT_TRUE(OLEMGETCLASSLIST(&h, &count, TRUE));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(texts(h, 1), (Strings{"Image Paintbrush,Son,"}));
  EXPECT_FALSE(OLEMGETCLASSLIST(nullptr, &count, FALSE));
  EXPECT_FALSE(OLEMGETCLASSLIST(&h, nullptr, FALSE));

  // A file that is no registration database gives an empty list.
  writeDatabase("HKEY_CLASSES_ROOT\\PBrush = x\n");
  ASSERT_TRUE(OLEMGETCLASSLIST(&h, &count, FALSE));
  EXPECT_EQ(count, 0u);
  GlobalFree(h);
}

TEST_F(OleTest, VerbListByClassOrReadableName) {
  struct Case {
    const char* name;
    BOOL separator, strip;
    Strings want;
  } cases[] = {
      {"SoundRec", FALSE, FALSE, {"&Lire", "&Modifier"}},   // stops at the missing verb 2
      {"son", FALSE, TRUE, {"Lire", "Modifier"}},           // the readable name, any case
      {"SoundRec", TRUE, TRUE, {"Lire", "Modifier"}},
      {"Image Paintbrush", FALSE, FALSE, {"&Modifier"}},
      {"txtfile", FALSE, FALSE, {}},
      {"Nobody", FALSE, FALSE, {}},
  };
  for (const Case& c : cases) {
    HGLOBAL h = 0;
    UINT count = 99;
    ASSERT_TRUE(OLEMGETVERBLIST(c.name, &h, &count, c.separator, c.strip)) << c.name;
    EXPECT_EQ(count, c.want.size()) << c.name;
    if (!c.separator) {
      EXPECT_EQ(texts(h, count), c.want) << c.name;
      continue;
    }
    std::string joined;
    for (size_t i = 0; i < c.want.size(); ++i) joined += (i ? "," : "") + c.want[i];
    EXPECT_EQ(texts(h, 1), Strings{joined}) << c.name;
  }
  HGLOBAL h = 0;
  UINT count = 0;
  EXPECT_FALSE(OLEMGETVERBLIST(nullptr, &h, &count, FALSE, FALSE));
}

TEST_F(OleTest, VerbNumberTriesTheNamesInOrder) {
  struct Case {
    const char* cls;
    std::string names;
    UINT count;
    BOOL substring;
    int want;
  } cases[] = {
      {"SoundRec", std::string("modifier\0", 9), 1, FALSE, 1},
      {"SoundRec", std::string("LIRE\0", 5), 1, FALSE, 0},
      {"SoundRec", std::string("modif\0", 6), 1, FALSE, -1},
      {"SoundRec", std::string("modif\0", 6), 1, TRUE, 1},
      {"SoundRec", std::string("MODIF\0", 6), 1, TRUE, -1},   // verbs are lowered, names are not
      {"SoundRec", std::string("jouer\0lire\0", 11), 2, FALSE, 0},
      {"SoundRec", std::string("lire\0modifier\0", 14), 1, FALSE, 0},
      {"Son", std::string("modifier\0", 9), 1, FALSE, 1},
      {"", std::string("lire\0", 5), 1, FALSE, -1},
      {"SoundRec", std::string("\0", 1), 1, FALSE, -1},
      {"SoundRec", std::string("lire\0", 5), 0, FALSE, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OLEMFINDVERBNUMBER(c.cls, c.names.c_str(), c.count, c.substring), c.want) << c.cls << " " << c.names;
}

std::vector<std::pair<std::string, std::string>> filterPairs(const char* buf) {
  std::vector<std::pair<std::string, std::string>> out;
  while (*buf) {
    std::string text = buf;
    buf += text.size() + 1;
    std::string pattern = buf;
    buf += pattern.size() + 1;
    out.emplace_back(text, pattern);
  }
  return out;
}

TEST_F(OleTest, FileFiltersPreselectTheMatchingExtension) {
  std::vector<char> buf(OLEM_FILTER_SIZE, 'x');
  OLEMLINKSDATA data{};
  data.lpszCaptions[OLEML_CAP_ALLFILES] = "Tout";
  EXPECT_EQ(OLEMGETFILEFILTERS(&data, ".wav", buf.data()), 3u);
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(filterPairs(buf.data()), (std::vector<P>{{"Tout", "*.*"},
                                                      {"Image Paintbrush (*.bmp)", "*.bmp"},
                                                      {"Son (*.WAV)", "*.WAV"}}));
  data.lpszCaptions[OLEML_CAP_ALLFILES] = "";
  EXPECT_EQ(OLEMGETFILEFILTERS(&data, ".BMP", buf.data()), 1u) << "without the first filter";
  EXPECT_EQ(filterPairs(buf.data()).size(), 2u);
  EXPECT_EQ(OLEMGETFILEFILTERS(&data, ".doc", buf.data()), 1u) << "no match: the first";
  EXPECT_EQ(OLEMGETFILEFILTERS(&data, ".bmp", nullptr), 0u);

  // Many registered extensions never overrun the 2,560-byte buffer.
  std::string db = "REGEDIT\nHKEY_CLASSES_ROOT\\C = " + std::string(200, 'n') +
                   "\nHKEY_CLASSES_ROOT\\C\\protocol\\StdFileEditing\\server = s\n";
  for (int i = 0; i < 40; ++i) db += "HKEY_CLASSES_ROOT\\.e" + std::to_string(i) + " = C\n";
  writeDatabase(db);
  std::vector<char> guarded(OLEM_FILTER_SIZE + 16, 'G');
  EXPECT_EQ(OLEMGETFILEFILTERS(nullptr, ".e39", guarded.data()), 1u) << "the match did not fit";
  auto pairs = filterPairs(guarded.data());
  EXPECT_EQ(pairs.size(), 11u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(guarded[OLEM_FILTER_SIZE + i], 'G');
}

// ---- The verb menu -----------------------------------------------------------------

std::string itemText(HMENU m, int pos) {
  char buf[128] = "";
  GetMenuString(m, static_cast<UINT>(pos), buf, sizeof buf, MF_BYPOSITION);
  return buf;
}

UINT nextId(WORD, WORD index) { return 600 + index; }

TEST_F(OleTest, VerbMenuItemFollowsTheNumberOfVerbs) {
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 10, "first");
  AppendMenu(menu, MF_STRING, 156, "&Objet");
  AppendMenu(menu, MF_STRING, 11, "last");
  OLEMVERBMENU none{"&Objet", "Objet", "Son", ""};
  ASSERT_TRUE(OLEMADDVERBMENUITEM(MAKELONG(1, menu), 491, &none));
  EXPECT_EQ(GetMenuItemCount(menu), 3);
  EXPECT_EQ(itemText(menu, 1), "&Objet");
  EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_GRAYED);

  OLEMVERBMENU one{"&Objet", "Objet", "Image Paintbrush", "&Modifier"};
  ASSERT_TRUE(OLEMADDVERBMENUITEM(MAKELONG(1, menu), 491, &one));
  EXPECT_EQ(itemText(menu, 1), "&Modifier Image Paintbrush");
  EXPECT_EQ(GetMenuItemID(menu, 1), 491u);
  EXPECT_FALSE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_GRAYED);

  OLEMVERBMENU two{"&Objet", "Objet", "Son", "&Lire,&Modifier,Couper"};
  ASSERT_TRUE(OLEMADDVERBMENUITEMEX(MAKELONG(1, menu), 491, &two, nextId));
  EXPECT_EQ(itemText(menu, 1), "Son Objet");
  HMENU sub = GetSubMenu(menu, 1);
  ASSERT_TRUE(sub);
  ASSERT_EQ(GetMenuItemCount(sub), 3);
  EXPECT_EQ(GetMenuItemID(sub, 0), 491u);
  EXPECT_EQ(GetMenuItemID(sub, 1), 601u);
  EXPECT_EQ(GetMenuItemID(sub, 2), 602u);
  EXPECT_EQ(itemText(sub, 2), "Couper");
  // Without the callback the ids follow the first one; the old pop-up goes.
  ASSERT_TRUE(OLEMADDVERBMENUITEM(MAKELONG(1, menu), 491, &two));
  EXPECT_FALSE(IsMenu(sub));
  sub = GetSubMenu(menu, 1);
  EXPECT_EQ(GetMenuItemID(sub, 2), 493u);
  EXPECT_EQ(itemText(menu, 0), "first");
  EXPECT_EQ(itemText(menu, 2), "last");

  EXPECT_FALSE(OLEMADDVERBMENUITEM(MAKELONG(1, 0), 491, &one));
  EXPECT_FALSE(OLEMADDVERBMENUITEM(MAKELONG(1, menu), 491, nullptr));
  EXPECT_FALSE(OLEMADDVERBMENUITEM(MAKELONG(7, menu), 491, &one)) << "no item at that position";
  EXPECT_EQ(GetMenuItemCount(menu), 3);
  DestroyMenu(menu);
}

// ---- Insert Object -------------------------------------------------------------------

TEST_F(OleTest, InsertObjectCopiesTheChosenClass) {
  char cls[OLEM_CLASS_SIZE] = "unchanged";
  script("select 2002 \"son\"\npress 2003\npress OK\n");
  EXPECT_EQ(OLEMINSERTOBJECTEX(owner_, cls, 696), 1);
  EXPECT_STREQ(cls, "Son");
  EXPECT_EQ(helpRequests(), (Strings{"696"}));
  EXPECT_TRUE(logged("dialog \"Ins\xE9rer un objet OLE\" open"));

  std::strcpy(cls, "unchanged");
  script("press Annuler\n");
  EXPECT_EQ(OLEMINSERTOBJECT(owner_, cls), 0);
  EXPECT_STREQ(cls, "unchanged");
}

// Double-clicks the second class of the Insert Object list on the dialog's
// first message.
LRESULT doubleClickSecond(int code, WPARAM wParam, LPARAM lParam) {
  static HWND done = 0;
  if (code == MSGF_DIALOGBOX)
    if (auto* m = static_cast<MSG*>(PlatformPtrFromLParam(lParam))) {
      HWND d = m->hwnd;
      while (d && (GetWindowLong(d, GWL_STYLE) & WS_CHILD)) d = GetParent(d);
      HWND list = d ? GetDlgItem(d, OLEM_IO_LIST) : 0;
      if (list && d != done) {
        done = d;
        SendMessage(list, LB_SETCURSEL, 1, 0);
        SendMessage(d, WM_COMMAND, OLEM_IO_LIST, MAKELONG(list, LBN_DBLCLK));
      }
    }
  return CallNextHookEx(0, code, wParam, lParam);
}

TEST_F(OleTest, InsertObjectDoubleClickChooses) {
  char cls[OLEM_CLASS_SIZE] = "";
  HHOOK hook = SetWindowsHookEx(WH_MSGFILTER, doubleClickSecond, 0, GetCurrentTask());
  script("wait 50\npress Annuler\n");
  int r = OLEMINSERTOBJECT(owner_, cls);
  UnhookWindowsHookEx(hook);
  script("");
  EXPECT_EQ(r, 1);
  EXPECT_STREQ(cls, "Son");
}

TEST_F(OleTest, InsertObjectHelpIsHiddenWithoutContextAndUnownedHelpDoesNotLoop) {
  char cls[OLEM_CLASS_SIZE] = "";
  script("press 2003\npress OK\n");
  EXPECT_EQ(OLEMINSERTOBJECT(owner_, cls), 1);
  EXPECT_TRUE(logged("answer press \"2003\": the control is disabled"));
  EXPECT_STREQ(cls, "Image Paintbrush") << "the first class is selected at the start";
  EXPECT_TRUE(helpRequests().empty());

  // No owner: the dialog is its own top-level window and keeps the request.
  script("press 2003\npress OK\n");
  EXPECT_EQ(OLEMINSERTOBJECTEX(0, cls, 5), 1);
  EXPECT_TRUE(helpRequests().empty());
  EXPECT_EQ(OLEMINSERTOBJECTEX(owner_, nullptr, 5), 0);
}

// Once the dialog's last control is made, global memory runs out, so the
// class list cannot be had when the dialog starts.
DWORD g_oldBudget = 0;
LRESULT starveAtHelpButton(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    auto* cw = static_cast<CBT_CREATEWND*>(PlatformPtrFromLParam(lParam));
    if (cw && cw->lpcs && cw->lpcs->hMenu == OLEM_IO_HELP) g_oldBudget = ql::platform::gmem::setBudget(0);
  }
  return CallNextHookEx(0, code, wParam, lParam);
}

TEST_F(OleTest, InsertObjectEndsAtOnceWhenTheClassListCannotBeMade) {
  char cls[OLEM_CLASS_SIZE] = "unchanged";
  HHOOK hook = SetWindowsHookEx(WH_CBT, starveAtHelpButton, 0, GetCurrentTask());
  script("press OK\n");
  int r = OLEMINSERTOBJECT(owner_, cls);
  UnhookWindowsHookEx(hook);
  ASSERT_NE(g_oldBudget, 0u);
  ql::platform::gmem::setBudget(g_oldBudget);
  EXPECT_EQ(r, 0);
  EXPECT_STREQ(cls, "unchanged");
  EXPECT_FALSE(logged("unanswered"));
  script("");
  HGLOBAL h = 0;
  UINT count = 0;
  ql::platform::gmem::setBudget(0);
  BOOL listed = OLEMGETCLASSLIST(&h, &count, FALSE);
  ql::platform::gmem::setBudget(g_oldBudget);
  EXPECT_FALSE(listed);
}

// ---- Paste Special -------------------------------------------------------------------

void putClipboard(const std::vector<std::pair<UINT, std::string>>& entries) {
  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  for (const auto& [format, data] : entries) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, data.size() + 1);
    char* p = static_cast<char*>(GlobalLock(h));
    std::memcpy(p, data.data(), data.size());
    p[data.size()] = 0;
    GlobalUnlock(h);
    SetClipboardData(format, h);
  }
  CloseClipboard();
}

TEST_F(OleTest, PasteSpecialListsWhatTheClipboardHolds) {
  UINT native = RegisterClipboardFormat("Native");
  UINT owner = RegisterClipboardFormat("OwnerLink");
  UINT object = RegisterClipboardFormat("ObjectLink");
  std::string link("SoundRec\0C:\\sons\\bruit.wav\0" "1 2\0", 30);
  putClipboard({{owner, link}, {object, link}, {native, "n"}, {CF_DIB, "d"}, {CF_TEXT, "t"}});
  OLEMPASTEFORMAT formats[] = {{native, "Objet Son"}, {CF_BITMAP, "Bitmap"}, {CF_TEXT, "Texte"}, {CF_DIB, "DIB"}};
  OLEMPASTEDATA data{4, formats, 0, 0};

  // Paste Link is there for the object; the text is pasted by Paste.
  script("press 1006\n");
  EXPECT_EQ(OLEMPASTESPECIALEX(owner_, &data, 7), 1);
  EXPECT_EQ(data.lFormat, static_cast<LONG>(native));
  EXPECT_EQ(data.fLink, 1);
  script("select 1004 \"Texte\"\npress 1006\npress 1005\n");
  EXPECT_EQ(OLEMPASTESPECIAL(owner_, &data), 1);
  EXPECT_TRUE(logged("answer press \"1006\": the control is disabled")) << "no link for plain text";
  EXPECT_EQ(data.lFormat, static_cast<LONG>(CF_TEXT));
  EXPECT_EQ(data.fLink, 0);
  script("select 1004 \"Bitmap\"\npress Annuler\n");
  EXPECT_EQ(OLEMPASTESPECIAL(owner_, &data), 0);
  EXPECT_TRUE(logged("answer select \"1004\": no such item")) << "CF_BITMAP is not on the clipboard";
  EXPECT_EQ(data.lFormat, -1);
}

TEST_F(OleTest, PasteSpecialShowsTheSourceAndGuardsEmbedding) {
  UINT native = RegisterClipboardFormat("Native");
  UINT owner = RegisterClipboardFormat("OwnerLink");
  // A class without a server: no embedding and no link, other formats still paste.
  putClipboard({{owner, std::string("txtfile\0C:\\a\\notes.txt\0" "l1\0", 24)}, {native, "n"}, {CF_TEXT, "t"}});
  OLEMPASTEFORMAT formats[] = {{native, "Objet"}, {CF_TEXT, "Texte"}};
  OLEMPASTEDATA data{2, formats, 0, 0};
  script("press 1005\npress 1006\nselect 1004 \"Texte\"\npress 1005\n");
  EXPECT_EQ(OLEMPASTESPECIAL(owner_, &data), 1);
  EXPECT_TRUE(logged("answer press \"1005\": the control is disabled"));
  EXPECT_TRUE(logged("answer press \"1006\": the control is disabled"));
  EXPECT_EQ(data.lFormat, static_cast<LONG>(CF_TEXT));

  // Nothing to paste: Cancel is the default, so Enter cancels.
  putClipboard({});
  script("key RETURN\n");
  EXPECT_EQ(OLEMPASTESPECIAL(owner_, &data), 0);
  EXPECT_EQ(data.lFormat, -1);
  EXPECT_EQ(OLEMPASTESPECIAL(owner_, nullptr), 0);
}

// ---- Links ----------------------------------------------------------------------------

struct Links {
  std::vector<std::vector<char>> buffers;
  std::vector<LPSTR> texts;
  std::vector<WORD> flags, automatic;
  OLEMLINKSDATA data{};
  Links(std::initializer_list<std::pair<const char*, WORD>> links) {
    for (const auto& [t, a] : links) {
      buffers.emplace_back(OLEM_LINKTEXT_SIZE, 0);
      std::strcpy(buffers.back().data(), t);
      automatic.push_back(a);
    }
    for (auto& b : buffers) texts.push_back(b.data());
    flags.assign(buffers.size(), 0xFFFF);
    data.cLinks = static_cast<UINT>(buffers.size());
    data.lplpszLinks = texts.data();
    data.lpwFlags = flags.data();
    data.lpwAutomatic = automatic.data();
  }
  std::string text(size_t i) const { return buffers[i].data(); }
};

TEST_F(OleTest, LinksModeAndCancelAreHandedBackOnOk) {
  Links l({{"link,Son,C:\\sons\\bruit.wav,1 2", 1},
           {"link,Image Paintbrush,C:\\img\\photo.bmp,0 0 9 9", 0},
           {"static,Son,C:\\sons\\vieux.wav,1", 1}});
  script("select 3002 \"Son\"\npress 3004\npress OK\n");
  EXPECT_EQ(OLEMLINKSEX(owner_, &l.data, 697, 0), 1);
  EXPECT_EQ(l.automatic[0], 0);
  EXPECT_EQ(l.flags[0], OLEML_TYPECHANGED);
  EXPECT_EQ(l.flags[1], 0);
  EXPECT_EQ(l.flags[2], 0) << "a static link is not shown and stays as it was";
  EXPECT_EQ(l.text(2), "static,Son,C:\\sons\\vieux.wav,1");
  EXPECT_FALSE(logged("answer select \"3002\": no such item"));

  // Cancel Link makes the link static and takes its row away.
  log().clear();
  script("select 3002 \"Image\"\npress 3006\nselect 3002 \"Image\"\npress OK\n");
  EXPECT_EQ(OLEMLINKS(owner_, &l.data), 1);
  EXPECT_TRUE(logged("answer select \"3002\": no such item"));
  EXPECT_EQ(l.flags[1], OLEML_CANCELLED);
  EXPECT_EQ(l.text(1), "static,Image Paintbrush,C:\\img\\photo.bmp,0 0 9 9");
  EXPECT_EQ(l.flags[0], 0) << "flags tell what this run changed";
  EXPECT_EQ(l.automatic[0], 0);
}

TEST_F(OleTest, LinksKeepTextsTheyDidNotChange) {
  Links l({{"link,Son", 1}, {"link,Son,C:\\sons\\bruit.wav,1,2,3", 0}});
  script("select 3002 \"Son\"\npress 3004\npress OK\n");
  EXPECT_EQ(OLEMLINKS(owner_, &l.data), 1);
  EXPECT_EQ(l.text(0), "link,Son") << "a short text is shown with empty fields and kept";
  EXPECT_EQ(l.flags[0], OLEML_TYPECHANGED);
  EXPECT_EQ(l.text(1), "link,Son,C:\\sons\\bruit.wav,1,2,3");
  // Cancelling the second link keeps the commas of its item.
  script("select 3002 \"Son\"\nwait 10\nkey DOWN\nwait 10\npress 3006\npress OK\n");
  EXPECT_EQ(OLEMLINKS(owner_, &l.data), 1);
  EXPECT_EQ(l.flags[1], OLEML_CANCELLED);
  EXPECT_EQ(l.text(1), "static,Son,C:\\sons\\bruit.wav,1,2,3");
  EXPECT_EQ(l.flags[0], 0);
}

TEST_F(OleTest, LinksCancelChangesNothing) {
  Links l({{"link,Son,C:\\sons\\bruit.wav,1 2", 1}});
  script("select 3002 \"Son\"\npress 3004\npress 3006\npress Annuler\n");
  EXPECT_EQ(OLEMLINKS(owner_, &l.data), 0);
  EXPECT_EQ(l.text(0), "link,Son,C:\\sons\\bruit.wav,1 2");
  EXPECT_EQ(l.flags[0], 0xFFFF);
  EXPECT_EQ(l.automatic[0], 1);
}

TEST_F(OleTest, LinksModeBackToTheOriginalClearsTheChange) {
  Links l({{"link,Son,C:\\sons\\bruit.wav,1 2", 1}, {"link,Son,C:\\sons\\bruit.wav,3 4", 0}});
  script("select 3002 \"Son\"\npress 3004\npress 3003\npress OK\n");
  EXPECT_EQ(OLEMLINKS(owner_, &l.data), 1);
  EXPECT_EQ(l.flags[0], 0);
  EXPECT_EQ(l.automatic[0], 1);
  EXPECT_EQ(l.flags[1], 0);
}

TEST_F(OleTest, UpdateNowOffersTheOtherLinksToTheDocument) {
  for (const char* answer : {"Yes", "No"}) {
    Links l({{"link,Son,C:\\sons\\bruit.wav,1 2", 1},
             {"link,Image Paintbrush,C:\\img\\photo.bmp,0 0 9 9", 0},
             {"link,Son,C:\\SONS\\BRUIT.WAV,3 4", 1}});
    std::string s = std::string("select 3002 \"Son\"\npress 3005\npress ") + answer + "\n";
    log().clear();
    script(s.c_str());
    EXPECT_EQ(OLEMLINKS(owner_, &l.data), 1);
    EXPECT_TRUE(logged("Mettre \xE0 jour aussi les autres liaisons vers ce document ?"));
    EXPECT_EQ(l.flags[0], OLEML_UPDATENOW);
    EXPECT_EQ(l.flags[1], 0);
    EXPECT_EQ(l.flags[2], std::string(answer) == "Yes" ? OLEML_UPDATENOW : 0) << answer;
  }
  // With no other link to the document nothing is asked.
  Links l({{"link,Son,C:\\sons\\bruit.wav,1 2", 1}});
  log().clear();
  script("select 3002 \"Son\"\npress 3005\n");
  EXPECT_EQ(OLEMLINKS(owner_, &l.data), 1);
  EXPECT_FALSE(logged("messagebox"));
  EXPECT_EQ(l.flags[0], OLEML_UPDATENOW);
}

class OleFilesTest : public OleTest {
 protected:
  void SetUp() override {
    OleTest::SetUp();
    home_ = dir_ + "/home";
    std::string cmd = "mkdir -p '" + home_ + "/cfg/quillon' '" + home_ + "/sons'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ + "/cfg").c_str(), 1);
    std::ofstream(home_ + "/cfg/quillon/QUILLON.INI") << "[Drives]\nC=" << home_ << "\n";
    std::ofstream(home_ + "/sons/bruit.wav") << "x";
    std::ofstream(home_ + "/sons/autre.wav") << "y";
  }
  std::string home_;
};

TEST_F(OleFilesTest, ChangeLinkPicksANewDocumentForTheSelectedLinks) {
  Links l({{"link,Son,C:\\sons\\bruit.wav,1 2", 1},
           {"link,Image Paintbrush,C:\\img\\photo.bmp,0 0 9 9", 0},
           {"link,Son,C:\\sons\\bruit.wav,3 4", 1}});
  script("select 3002 \"Son\"\npress 3007\nsettext 1152 \"autre.wav\"\npress OK\npress Yes\npress 3008\npress OK\n");
  EXPECT_EQ(OLEMLINKSEX(owner_, &l.data, 697, 55), 1);
  EXPECT_TRUE(logged("dialog \"Changer de liaison\" open"));
  EXPECT_TRUE(logged("Changer aussi les autres liaisons vers bruit.wav ?"));
  EXPECT_EQ(l.text(0), "link,Son,C:\\sons\\autre.wav,1 2");
  EXPECT_EQ(l.text(2), "link,Son,C:\\sons\\autre.wav,3 4");
  EXPECT_EQ(l.flags[0], OLEML_DOCCHANGED);
  EXPECT_EQ(l.flags[2], OLEML_DOCCHANGED);
  EXPECT_EQ(l.flags[1], 0);
  EXPECT_EQ(helpRequests(), (Strings{"697"}));
}

TEST_F(OleFilesTest, ChangeLinkFileDialogHelpGoesToTheOwnerWithTheFileContext) {
  Links l({{"link,Son,C:\\sons\\bruit.wav,1 2", 1}});
  // The file dialog's Help button reaches the Links dialog as "commdlg_help".
  script("select 3002 \"Son\"\npress 3007\npress 1038\npress Cancel\npress OK\n");
  EXPECT_EQ(OLEMLINKSEX(owner_, &l.data, 697, 55), 1);
  EXPECT_EQ(helpRequests(), (Strings{"55"}));
  EXPECT_EQ(l.flags[0], 0);
  EXPECT_EQ(l.text(0), "link,Son,C:\\sons\\bruit.wav,1 2");
}

TEST_F(OleFilesTest, ChangeLinkRefusesADocumentThatWouldNotFit) {
  std::string item(200, 'i');
  std::string text = "link,Son,C:\\sons\\bruit.wav," + item;
  Links l({{text.c_str(), 1}});
  std::string longName(40, 'l');
  std::ofstream(home_ + "/sons/" + longName + ".wav") << "z";
  std::string s = "select 3002 \"Son\"\npress 3007\nsettext 1152 \"" + longName + ".wav\"\npress OK\npress OK\npress OK\n";
  script(s.c_str());
  EXPECT_EQ(OLEMLINKS(owner_, &l.data), 1);
  EXPECT_TRUE(logged("trop longue"));
  EXPECT_EQ(l.text(0), text);
  EXPECT_EQ(l.flags[0], 0);
}

std::vector<WPARAM>& commdlgHelps() {
  static std::vector<WPARAM> v;
  return v;
}
LRESULT helpParentProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == RegisterWindowMessage("commdlg_help")) {
    commdlgHelps().push_back(wParam);
    return 0;
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

TEST_F(OleTest, OpenFileHookPassesTheGlobalHelpMessageToItsParent) {
  WNDCLASS wc{};
  wc.lpfnWndProc = helpParentProc;
  wc.lpszClassName = "OleHelpParent";
  RegisterClass(&wc);
  HWND parent = CreateWindow("OleHelpParent", "p", WS_OVERLAPPED, 0, 0, 100, 100, 0, 0, 0, nullptr);
  HWND file = CreateWindow("OleHelpParent", "f", WS_POPUP, 0, 0, 50, 50, parent, 0, 0, nullptr);
  commdlgHelps().clear();
  EXPECT_EQ(OLEMOPENFILEHOOK(file, WM_COMMAND, 1, 0), 0u);
  EXPECT_TRUE(commdlgHelps().empty());
  ASSERT_NE(HELPGETGLOBALHELPMSGID(), 0u);
  EXPECT_EQ(OLEMOPENFILEHOOK(file, HELPGETGLOBALHELPMSGID(), 0, 0), 1u);
  EXPECT_EQ(commdlgHelps(), (std::vector<WPARAM>{file}));
  DestroyWindow(parent);
}

}  // namespace
