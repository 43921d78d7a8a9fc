// Menu bars built from stored list-format blocks (good and damaged), the
// names derived from captions, the shortcut tables, and commands reaching
// the reader through its main window's menu.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/user.h"
#include "reader/accel.h"
#include "reader/commands.h"
#include "reader/menubar.h"
#include "reader/tests/reader_fixture.h"
#include "store/booklist.h"
#include "store/resmgr.h"

namespace {

// A list-format block made item by item; texts are laid after the items.
struct ListBar {
  // An empty name or help is stored as offset 0, meaning none is given; a key of 0 means the item
  // has no shortcut.
  struct Item {
    std::string caption, name, help;
    WORD flags;
    BYTE key = 0, shift = 0;
  };
  std::vector<Item> items;
  std::vector<BYTE> bytes() const {
    // The header and the fixed 10-byte slots are laid down first, so the first text lands right
    // behind them: with six items that is offset 16 + 60 = 76. The word at 8 is the format and the
    // word at 14 the item count.
    std::vector<BYTE> out(16 + 10 * items.size(), 0);
    ql::store16(&out[8], 1);
    ql::store16(&out[14], static_cast<WORD>(items.size()));
    // Appends a zero-ended text and returns its offset from the start of the block, which is what
    // the slots store. It grows the vector, so pointers into the block taken before a call may no
    // longer hold.
    auto text = [&out](const std::string& s) -> WORD {
      WORD at = static_cast<WORD>(out.size());
      out.insert(out.end(), s.begin(), s.end());
      out.push_back(0);
      return at;
    };
    for (size_t i = 0; i < items.size(); ++i) {
      const Item& it = items[i];
      // The caption is stored even when empty, so a separator's offset points at a lone zero byte;
      // name and help get offset 0 instead.
      WORD c = text(it.caption), n = it.name.empty() ? 0 : text(it.name), h = it.help.empty() ? 0 : text(it.help);
      // Taken after the three texts are appended, because each append may move the vector's
      // storage.
      BYTE* p = &out[16 + 10 * i];
      ql::store16(p, c);
      ql::store16(p + 2, n);
      ql::store16(p + 4, h);
      ql::store16(p + 6, it.flags);
      p[8] = it.key;
      p[9] = it.shift;
    }
    return out;
  }
};

// The items form a tree in reading order: a popup is followed by its own items up to the one
// marked MF_END, and MF_END on the popup itself marks the last menu of the bar. Here that gives a
// first menu of three entries, separator included, and a second of one. The whole block takes 158
// bytes.
const ListBar kSample{{
    {"&Fichier", "file", "", MF_POPUP},
    {"&Ouvrir...\tCtrl+O", "Open", "Ouvre un livre", 0, 'O', ACS_CTRL},
    {"", "", "", 0x800},
    {"&Quitter", "", "", MF_END},
    {"&?", "help", "", MF_POPUP | MF_END},
    {"Mon article", "", "", MF_END, 'M', ACS_CTRL | ACS_ALT},
}};

// Needs just a headless display, not a started reader; tests that send commands through the main
// window use MenuCommandTest instead.
class MenuBarTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(PlatformInitDisplay("headless", 640, 480)); }
  void TearDown() override {
    // The bar is freed before the display it was built under is shut down, and also after tests
    // that never built a menu.
    MENUBARFREE(&bar);
    ql::reader::resetMenuBarsForTesting();
    PlatformShutdownDisplay();
  }
  MENUBARREC bar;
};

TEST(MenuItemName, FromCaption) {
  struct Case {
    const char* caption;
    WORD size;
    const char* name;
  };
  // The name stops at the tab, loses ampersands, blanks and dots, and may not start with a digit,
  // while an underscore or an inner apostrophe stays. The size counts the ending zero, so 4 leaves
  // room for "Abc".
  const Case cases[] = {
      {"&Open...\tCtrl+O", 64, "Open"},
      {"Print Set&up...", 64, "PrintSetup"},
      {"  _my item 2", 64, "_myitem2"},
      {"3 l'an", 64, "l'an"},
      {"...", 64, ""},
      {"\tTab first", 64, ""},
      {"Abcdef", 4, "Abc"},
      {nullptr, 64, ""},
  };
  for (const Case& c : cases) {
    // Starts non-empty, so the cases with an empty name prove that the function writes the ending
    // zero itself, even for a null caption.
    char out[64] = "x";
    WORD n = MENUITEMNAMEFROMTEXT(c.caption, out, c.size);
    EXPECT_STREQ(out, c.name) << (c.caption ? c.caption : "(null)");
    EXPECT_EQ(n, std::string(c.name).size());
  }
}

TEST_F(MenuBarTest, ListFormatBuildsMenusItemsAndKeys) {
  std::vector<BYTE> b = kSample.bytes();
  std::string error;
  ASSERT_TRUE(MENUBARBUILD(&bar, b.data(), static_cast<DWORD>(b.size()), &error)) << error;
  ASSERT_TRUE(bar.hMenu);
  EXPECT_EQ(GetMenuItemCount(bar.hMenu), 2);
  EXPECT_FALSE(bar.bFlags & MBF_NOHELPMENU);  // a menu named help was met

  // The stored name is "Open": the lookup ignores case.
  WORD open = MENUFINDITEMBYNAME(&bar, "OPEN");
  WORD quit = MENUFINDITEMBYNAME(&bar, "Quitter");  // derived from its caption
  WORD mine = MENUFINDITEMBYNAME(&bar, "Monarticle");
  for (WORD id : {open, quit, mine}) {
    EXPECT_GE(id, ql::reader::kFirstItemId);
    EXPECT_LE(id, ql::reader::kLastItemId);
  }
  ASSERT_TRUE(open && quit && mine);
  EXPECT_EQ(MENUITEMFROMID(&bar, open)->wCmd, 72);  // the vocabulary's Open
  EXPECT_EQ(MENUITEMFROMID(&bar, open)->help, "Ouvre un livre");
  EXPECT_EQ(MENUITEMFROMID(&bar, mine)->wCmd, 0);    // not a command
  // The first identifier is that of the first item inside a menu, not that of the popup above it,
  // which has a record of its own.
  EXPECT_EQ(MENUFIRSTITEMID(bar.hMenu), open);
  char name[64];
  // This name is derived from the caption shown in the menu, so it gives "Ouvrir" although the
  // record's stored name is "Open".
  MENUGETITEMNAME(bar.hMenu, open, name, sizeof name);
  EXPECT_STREQ(name, "Ouvrir");

  HMENU file = GetSubMenu(bar.hMenu, 0), help = GetSubMenu(bar.hMenu, 1);
  // A popup has no command identifier in a Windows menu, so its record is reached through the map
  // from menu handle to record identifier.
  WORD fileRec = MENUIDMAPFIND(&bar, file), helpRec = MENUIDMAPFIND(&bar, help);
  ASSERT_TRUE(fileRec && helpRec);
  EXPECT_EQ(MENUITEMFROMID(&bar, fileRec)->wCmd, 1);  // file
  EXPECT_EQ(MENUITEMFROMID(&bar, helpRec)->wCmd, ql::reader::kMenuHelp);
  EXPECT_EQ(GetMenuItemCount(file), 3);  // with its separator

  // Of the six items, the two with a key byte get an entry. Each entry carries the item's record
  // identifier, not the vocabulary's number: Ctrl+O gives `open`, and the record then gives 72.
  ASSERT_EQ(bar.accel.size(), 2u);
  const ACCELENTRY* e = ACCELFIND(&bar.accel, 'O', ACS_CTRL);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->wCmd, open);
  EXPECT_FALSE(ACCELFIND(&bar.accel, 'M', ACS_CTRL));  // Ctrl+Alt only
  EXPECT_TRUE(ACCELFIND(&bar.accel, 'M', ACS_CTRL | ACS_ALT));
  EXPECT_FALSE(ACCELFIND(&bar.accel, 'Q', 0));          // no shortcut byte, no entry
}

TEST_F(MenuBarTest, EmptyListGivesAnEmptyBar) {
  // A bare 16-byte header with a count of 0 is valid and still makes a menu handle, unlike the
  // template format's mark for no menus, which leaves the handle 0.
  std::vector<BYTE> b = ListBar{}.bytes();
  ASSERT_TRUE(MENUBARBUILD(&bar, b.data(), static_cast<DWORD>(b.size()), nullptr));
  ASSERT_TRUE(bar.hMenu);
  EXPECT_EQ(GetMenuItemCount(bar.hMenu), 0);
  // No first item is reported as -1, not as 0.
  EXPECT_EQ(MENUFIRSTITEMID(bar.hMenu), -1);
}

TEST_F(MenuBarTest, DamagedBlocksAreRefused) {
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  };
  std::vector<BYTE> good = kSample.bytes();
  // Patches one word in a fresh copy, so each case carries a single damage and the good block
  // stays as it was.
  auto with = [&good](size_t at, WORD w) {
    std::vector<BYTE> b = good;
    ql::store16(&b[at], w);
    return b;
  };
  // The last byte is the zero that ends "Mon article", so the final caption runs to the end of the
  // block.
  std::vector<BYTE> unterminated = good;
  unterminated.resize(unterminated.size() - 1);
  // Neither the popup nor its item carries MF_END, so the items run out while a menu is still
  // open.
  ListBar open{{{"&Fichier", "", "", MF_POPUP}, {"Un", "", "", 0}}};
  // The popup is the last of the bar and "Un" closes it, so "Deux" belongs to no menu.
  ListBar after{{{"&Fichier", "", "", MF_POPUP | MF_END}, {"Un", "", "", MF_END}, {"Deux", "", "", 0}}};
  // The patched offsets are the format at 8, the count at 14, and the first item's caption at 16
  // and name at 18. A count of 200 would need 16 + 2000 bytes of a 158-byte block. A name offset
  // equal to the block's size is the first value outside it.
  const Case cases[] = {
      {"too short", std::vector<BYTE>(good.begin(), good.begin() + 12)},
      {"unknown format", with(8, 7)},
      {"count past the end", with(14, 200)},
      {"caption past the end", with(16, 0xFFF0)},
      {"name past the end", with(18, static_cast<WORD>(good.size()))},
      {"text without its end", unterminated},
      {"menu left open", open.bytes()},
      {"items after the last menu", after.bytes()},
  };
  for (const Case& c : cases) {
    MENUBARREC b;
    std::string error;
    EXPECT_FALSE(MENUBARBUILD(&b, c.bytes.data(), static_cast<DWORD>(c.bytes.size()), &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(b.hMenu, 0) << c.what;
    // A refusal may come after some items were read, so the record must be left without any of
    // them.
    EXPECT_TRUE(b.items.empty() && b.accel.empty() && b.popupMap.empty()) << c.what;
  }
}

// A template-format block: header, menu template, shortcut, names and help
// tables; `patch` may damage it before it is returned.
struct TemplateBar {
  std::vector<BYTE> out = std::vector<BYTE>(28, 0);
  // Offsets in the block are 16-bit and count from its first byte, header included.
  WORD here() const { return static_cast<WORD>(out.size()); }
  // Words are stored low byte first.
  void word(WORD w) {
    out.push_back(static_cast<BYTE>(w));
    out.push_back(static_cast<BYTE>(w >> 8));
  }
  void text(const char* t) {
    out.insert(out.end(), t, t + std::strlen(t));
    out.push_back(0);
  }
  WORD accelAt = 0, namesAt = 0, helpAt = 0;
  // The defaults make a good block: the shortcut names item 102 and the second help entry is of
  // kind 1. Other values give the damaged cases, such as 999, which matches no item in the
  // template.
  TemplateBar(WORD accelCmd = 102, WORD helpKind = 1) {
    ql::store16(&out[18], 28);
    // The two zero words open a Windows menu template. After them a popup is flags and text, while
    // an ordinary item has its identifier between the two.
    word(0), word(0);
    word(MF_POPUP), text("&Fichier");
    word(0), word(101), text("&Ouvrir");
    word(MF_END), word(102), text("&Quitter");
    word(MF_POPUP | MF_END), text("&Aide");
    word(MF_END), word(103), text("&Info");
    accelAt = here();
    // One shortcut: the count, then the item's template identifier, the key, the shift state and a
    // zero word. The stored bytes of the AccelTable test have the same layout.
    word(1), word(accelCmd), out.push_back('Q'), out.push_back(ACS_CTRL), word(0);
    namesAt = here();
    // The count is the table's second word, followed by 8-byte entries holding a text offset and a
    // template identifier. Offsets count from the table's own start: 4 + 2 * 8 = 20 for "Open",
    // whose five bytes put "Exit" at 25.
    word(0), word(2), word(0), word(20), word(0), word(101), word(0), word(25), word(0), word(102);
    text("Open"), text("Exit");
    helpAt = here();
    // Again two 8-byte entries, with texts at 20 and, after the 15 bytes of the first, at 35. The
    // kind word tells what the identifier means: 0 goes with an item's template identifier, 1 with
    // a popup's.
    word(0), word(2), word(20), word(0), word(0), word(101), word(35), word(0), word(helpKind), word(0x203);
    text("Ouvre un livre"), text("Aide");
    ql::store16(&out[20], accelAt);
    ql::store16(&out[24], namesAt);
    ql::store16(&out[26], helpAt);
    // Written last, since it holds the finished block's length.
    ql::store32(&out[4], here());
  }
};

TEST_F(MenuBarTest, TemplateFormatMapsTemplateIdentifiersToRecords) {
  TemplateBar t;
  std::string error;
  ASSERT_TRUE(MENUBARBUILD(&bar, t.out.data(), static_cast<DWORD>(t.out.size()), &error)) << error;
  ASSERT_TRUE(bar.hMenu);
  EXPECT_EQ(GetMenuItemCount(bar.hMenu), 2);
  WORD open = MENUFINDITEMBYNAME(&bar, "Open"), exitId = MENUFINDITEMBYNAME(&bar, "Exit");
  ASSERT_TRUE(open && exitId);
  // The template's 101 and 102 do not survive in the built menu; 101 is kept in the record's
  // wOrigId.
  EXPECT_EQ(MENUFIRSTITEMID(bar.hMenu), open);  // the menu carries record identifiers
  EXPECT_EQ(MENUITEMFROMID(&bar, open)->wOrigId, 101);
  EXPECT_EQ(MENUITEMFROMID(&bar, open)->wCmd, 72);
  EXPECT_EQ(MENUITEMFROMID(&bar, exitId)->wCmd, 70);
  EXPECT_EQ(MENUITEMFROMID(&bar, open)->help, "Ouvre un livre");
  const ACCELENTRY* k = ACCELFIND(&bar.accel, 'Q', ACS_CTRL);
  ASSERT_TRUE(k);
  // The stored shortcut says 102, and the build turns it into the record identifier of the same
  // item.
  EXPECT_EQ(k->wCmd, exitId);
  WORD aide = MENUIDMAPFIND(&bar, GetSubMenu(bar.hMenu, 1));
  ASSERT_TRUE(aide);
  EXPECT_EQ(MENUITEMFROMID(&bar, aide)->help, "Aide");
  // The template gives a popup no identifier, so this value comes from the help table's entry of
  // kind 1.
  EXPECT_EQ(MENUITEMFROMID(&bar, aide)->wOrigId, 0x203);
}

TEST_F(MenuBarTest, TemplateFormatWithoutMenusAndDamaged) {
  TemplateBar empty;
  // The length field then equals the bare header, which counts as success with no menu handle,
  // even though the template bytes still follow.
  ql::store32(&empty.out[4], 28);  // the mark of a bar without menus
  ASSERT_TRUE(MENUBARBUILD(&bar, empty.out.data(), static_cast<DWORD>(empty.out.size()), nullptr));
  EXPECT_EQ(bar.hMenu, 0);
  EXPECT_TRUE(bar.items.empty());

  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  };
  TemplateBar good;
  auto cut = [&good](size_t n) { return std::vector<BYTE>(good.out.begin(), good.out.begin() + n); };
  auto with = [&good](size_t at, WORD w) {
    std::vector<BYTE> b = good.out;
    ql::store16(&b[at], w);
    return b;
  };
  // A cut at 40 ends inside "&Fichier", whose text starts at 34. The names table moved to two
  // bytes before the end has no room for its 4-byte head, and 900 entries would need 7204 bytes.
  const Case cases[] = {
      {"header cut", cut(20)},
      {"template cut", cut(40)},
      {"template past the end", with(18, 0xFF00)},
      {"shortcut to no item", TemplateBar(999).out},
      {"help of an unknown kind", TemplateBar(102, 5).out},
      {"names table past the end", with(24, static_cast<WORD>(good.out.size() - 2))},
      {"names count too big", with(good.namesAt + 2, 900)},
      {"help text outside", with(good.helpAt + 4, 0xFFF0)},
  };
  for (const Case& c : cases) {
    MENUBARREC b;
    std::string error;
    EXPECT_FALSE(MENUBARBUILD(&b, c.bytes.data(), static_cast<DWORD>(c.bytes.size()), &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(b.hMenu, 0) << c.what;
    EXPECT_TRUE(b.items.empty() && b.accel.empty()) << c.what;
  }
}

TEST_F(MenuBarTest, PopupMapStaysSorted) {
  const HMENU handles[] = {0x0301, 0x0105, 0x0203};
  WORD id = ql::reader::kFirstItemId;
  // The handles come out of order and the identifier is raised before each call, so 0x0105, the
  // second, gets the first identifier plus 16.
  for (HMENU h : handles) EXPECT_TRUE(MENUIDMAPINSERT(&bar, h, id += 8));
  // Identifier 0 is refused, because 0 is how find and remove report an unknown handle.
  EXPECT_FALSE(MENUIDMAPINSERT(&bar, 0x0401, 0));
  for (size_t i = 1; i < bar.popupMap.size(); ++i) EXPECT_LT(bar.popupMap[i - 1].first, bar.popupMap[i].first);
  EXPECT_EQ(MENUIDMAPFIND(&bar, 0x0105), ql::reader::kFirstItemId + 16);
  EXPECT_EQ(MENUIDMAPREMOVE(&bar, 0x0105), ql::reader::kFirstItemId + 16);
  EXPECT_EQ(MENUIDMAPFIND(&bar, 0x0105), 0);
  EXPECT_EQ(MENUIDMAPREMOVE(&bar, 0x0105), 0);
}

TEST_F(MenuBarTest, ItemsAddedByName) {
  MENUBARINIT(&bar, FALSE);
  // The flag is set from the start and cleared once a menu named help is added; here the name
  // comes from the caption "&Help".
  EXPECT_TRUE(bar.bFlags & MBF_NOHELPMENU);
  WORD m = MENUITEMNEWNAME(&bar, "&Help", nullptr, TRUE);
  WORD i = MENUITEMNEWNAME(&bar, "&Suivante\tF5", "La suite", FALSE);
  ASSERT_TRUE(m && i);
  EXPECT_FALSE(bar.bFlags & MBF_NOHELPMENU);
  EXPECT_EQ(MENUITEMFROMID(&bar, i)->name, "Suivante");
  EXPECT_EQ(MENUITEMFROMID(&bar, i)->help, "La suite");
  MENUITEMFREENAME(&bar, i);
  EXPECT_EQ(MENUITEMFROMID(&bar, i), nullptr);
  EXPECT_EQ(MENUITEMFROMID(&bar, static_cast<WORD>(m + 1)), nullptr);  // not a record's identifier
}

TEST_F(MenuBarTest, ReaderBarAndKeysFromTheProgramResources) {
  ASSERT_TRUE(MENUBARLOADDEFAULT(&bar, ql::reader::kDefaultMenuBar, nullptr));
  for (const char* n : {"Open", "Save", "SaveAs", "Exit", "First", "Previous", "Next", "Last", "Back", "AboutQuillon"}) {
    WORD id = MENUFINDITEMBYNAME(&bar, n);
    ASSERT_TRUE(id) << n;
    EXPECT_GT(MENUITEMFROMID(&bar, id)->wCmd, 0) << n;  // every item is a command of the vocabulary
  }
  ACCELTABLE keys;
  // Unlike a bar's shortcuts, this table's entries hold vocabulary command numbers directly, and
  // several keys may share one command.
  ASSERT_TRUE(ACCELLOAD(&keys, ql::reader::kAccelMain));
  struct Key {
    BYTE vk, shift;
    WORD cmd;
  };
  const Key expect[] = {{'C', ACS_CTRL, 56}, {VK_INSERT, ACS_CTRL, 56}, {VK_DELETE, 0, 55}, {VK_DELETE, ACS_SHIFT, 57},
                        {VK_BACK, ACS_ALT, 67}, {'Z', ACS_CTRL, 67}};
  for (const Key& k : expect) {
    const ACCELENTRY* e = ACCELFIND(&keys, k.vk, k.shift);
    ASSERT_TRUE(e) << int(k.vk);
    EXPECT_EQ(e->wCmd, k.cmd) << int(k.vk);
  }
  // The shift state must match exactly: Ctrl+Alt+C is not taken for Ctrl+C.
  EXPECT_FALSE(ACCELFIND(&keys, 'C', ACS_CTRL | ACS_ALT));
}

TEST(AccelTable, StoredBytes) {
  // Two entries stored out of order, one key given twice: sorted, first kept.
  const BYTE stored[] = {3, 0, 9, 0, 'B', 4, 0, 0, 7, 0, 'A', 4, 0, 0, 8, 0, 'B', 4, 0, 0};
  ACCELTABLE t;
  // Loading alone does not put the entries in order; the sort does that and drops the repeated
  // key, so 'B' keeps command 9 and loses 8.
  ASSERT_TRUE(ACCELFROMBYTES(&t, stored, sizeof stored));
  ACCELSORT(&t);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].bKey, 'A');
  EXPECT_EQ(ACCELFIND(&t, 'B', ACS_CTRL)->wCmd, 9);
  // The count of 3 needs 2 + 3 * 6 = 20 bytes and 19 are given. The table still held two entries
  // from above, so a refusal must also empty it.
  EXPECT_FALSE(ACCELFROMBYTES(&t, stored, sizeof stored - 1));  // count promises more
  EXPECT_TRUE(t.empty());
  EXPECT_FALSE(ACCELFROMBYTES(&t, stored, 1));
}

// The run callback receives nothing but the command, so it leaves it here for the test; 0 means
// that nothing ran.
WORD g_ran = 0;
BOOL recordRun(WORD c) {
  g_ran = c;
  return TRUE;
}
BOOL refuse(void*, WORD) { return FALSE; }

TEST(AccelTable, TranslateOnlyKeyDownsThatTheFilterAllows) {
  ACCELTABLE t{{91, VK_F1, 0}};
  struct Case {
    UINT message;
    WPARAM key;
    ACCELFILTER filter;
    BOOL used;
  };
  // The key number alone is not enough: 0x70 is F1 in a key message but the letter p in WM_CHAR,
  // so the message kind decides.
  const Case cases[] = {
      {WM_KEYDOWN, VK_F1, nullptr, TRUE},
      {WM_SYSKEYDOWN, VK_F1, nullptr, TRUE},
      {WM_KEYUP, VK_F1, nullptr, FALSE},
      {WM_CHAR, VK_F1, nullptr, FALSE},
      {WM_KEYDOWN, VK_F2, nullptr, FALSE},
      {WM_KEYDOWN, VK_F1, refuse, FALSE},  // not available: an ordinary key
  };
  for (const Case& c : cases) {
    g_ran = 0;
    MSG m{};
    m.message = c.message;
    m.wParam = c.key;
    EXPECT_EQ(ACCELTRANSLATE(nullptr, &t, &m, c.filter, recordRun), c.used) << c.message << " " << c.key;
    EXPECT_EQ(g_ran, c.used ? 91 : 0);
  }
}

class MenuCommandTest : public readertest::ReaderTest {};

TEST_F(MenuCommandTest, MenuItemsAndCommandNumbersReachTheirDefaults) {
  ASSERT_TRUE(start(makeBook("three.qln", 3)));
  pump();
  ql::reader::Shell& s = ql::reader::shell();
  MENUBARREC* bar = MENUBARGET(MBS_MAIN, s.lpMainViewer);
  ASSERT_TRUE(bar && bar->hMenu);
  EXPECT_EQ(GetMenu(s.hwndMain), bar->hMenu);
  EXPECT_EQ(s.lpMainViewer->dwPageNumber, 1u);
  // The menu sends a record identifier, which is resolved to the item's command.
  SendMessage(s.hwndMain, WM_COMMAND, MENUFINDITEMBYNAME(bar, "Next"), 0);
  pump();
  EXPECT_EQ(s.lpMainViewer->dwPageNumber, 2u);
  // A plain vocabulary number is accepted in WM_COMMAND as well, without passing through an item
  // record.
  SendMessage(s.hwndMain, WM_COMMAND, 84 /* Last */, 0);
  pump();
  EXPECT_EQ(s.lpMainViewer->dwPageNumber, 3u);
  EXPECT_FALSE(MENUCOMMAND(0x201, s.lpMainViewer, FALSE));  // no item record there
  EXPECT_FALSE(s.fQuitRequest);
  EXPECT_TRUE(MENUCOMMAND(MENUFINDITEMBYNAME(bar, "Exit"), s.lpMainViewer, FALSE));
  // Exit raises a request in the shell, which the test puts back to 0 so that it does not outlast
  // the check.
  EXPECT_TRUE(s.fQuitRequest);
  s.fQuitRequest = 0;
}

}  // namespace

namespace {

// Imports `bytes` into the main viewer's book as a menu-bar resource.
WORD importBar(const std::string& file, const std::vector<BYTE>& bytes, WORD* book) {
  {
    // The stream lives in its own block so that the file is flushed and closed before the import
    // opens it by name.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  CDBSTATUS st = 0;
  *book = CDBRESOLVEBOOK(&st, 1, ql::reader::shell().lpMainViewer->hClient);
  RESREF ref{};
  // The result is the new resource's number, 0 on failure; the file's name travels as the last
  // argument, cast to OBJARG.
  WORD n = RESMGRIMPORT(&st, &ref, *book, RES_MENUBAR, nullptr, 1, reinterpret_cast<OBJARG>(file.c_str()));
  EXPECT_TRUE(n) << "import status " << int(st);
  return n;
}

TEST_F(MenuCommandTest, ABooksOwnBarReplacesTheReadersAndAMissingOneIsRefused) {
  ASSERT_TRUE(start(makeBook("own.qln", 2)));
  pump();
  ql::reader::Shell& s = ql::reader::shell();
  // Three menus here against two in the imported sample, so the count shows which bar is in place.
  ASSERT_EQ(GetMenuItemCount(GetMenu(s.hwndMain)), 3);  // the reader's own bar
  WORD book = 0;
  WORD good = importBar(path("good.bin"), kSample.bytes(), &book);
  ASSERT_TRUE(good);
  std::string error;
  ASSERT_TRUE(MENUBARLOADFROMBOOK(s.lpMainViewer, good, book, &error)) << error;
  HMENU shown = GetMenu(s.hwndMain);
  EXPECT_EQ(GetMenuItemCount(shown), 2);
  MENUBARREC* bar = MENUBARGET(MBS_MAIN, s.lpMainViewer);
  EXPECT_EQ(bar->hMenu, shown);
  EXPECT_TRUE(MENUFINDITEMBYNAME(bar, "Monarticle"));

  // The resource manager refuses a damaged bar at import (the builder's
  // own refusals are the cases above); a number the book lacks is refused
  // here, and the bar shown stays.
  for (WORD id : {static_cast<WORD>(good + 40)}) {
    // Cleared so that a non-empty text can only come from this refusal.
    error.clear();
    EXPECT_FALSE(MENUBARLOADFROMBOOK(s.lpMainViewer, id, book, &error)) << id;
    EXPECT_FALSE(error.empty()) << id;
    // The same handle as before the failed load: the shown bar is neither taken down nor rebuilt,
    // and its records can still be found by name.
    EXPECT_EQ(GetMenu(s.hwndMain), shown) << id;
    EXPECT_TRUE(MENUFINDITEMBYNAME(bar, "Monarticle")) << id;
  }
}

}  // namespace
