// Menu objects: building and editing menus, finding items by position and
// by command, the template layout (compiled by qlrc and read back, and bad
// templates), the system menu, and menu bars in the window frame.
#include <string>
#include <vector>

#include "menu_test_ids.h"
#include "user_test_util.h"

using namespace uut;
using namespace menuids;

namespace {

std::string text(HMENU m, UINT id, UINT flags = MF_BYCOMMAND) {
  char buf[64] = "?";
  int n = GetMenuString(m, id, buf, sizeof buf, flags);
  return std::string(buf, static_cast<size_t>(n));
}

// The template writer of the layout, independent of qlrc: option word, id
// word unless a pop-up, zero-ended text.
struct Tpl {
  std::vector<BYTE> b{0, 0, 0, 0};
  Tpl& item(WORD option, WORD id, const char* s) {
    put(option);
    if (!(option & MF_POPUP)) put(id);
    for (const char* p = s; *p; ++p) b.push_back(static_cast<BYTE>(*p));
    b.push_back(0);
    return *this;
  }
  void put(WORD w) {
    b.push_back(static_cast<BYTE>(w));
    b.push_back(static_cast<BYTE>(w >> 8));
  }
};

std::vector<BYTE> resourceBytes(LPCSTR name, LPCSTR type) {
  HRSRC r = FindResource(self(), name, type);
  if (!r) return {};
  HGLOBAL g = LoadResource(self(), r);
  auto* p = static_cast<const BYTE*>(LockResource(g));
  std::vector<BYTE> out(p, p + SizeofResource(self(), r));
  UnlockResource(g);
  FreeResource(g);
  return out;
}

// A COLORREF as PlatformScreenPixel gives it (0x00RRGGBB).
DWORD pixelOf(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

class Menus : public UserTest {};

TEST_F(Menus, CompiledTemplateHasTheWin16Layout) {
  Tpl t;
  t.item(MF_POPUP, 0, "&File")
      .item(0, kNew, "&New\tCtrl+N")
      .item(0, kOpen, "&Open...")
      .item(0, 0, "")
      .item(MF_POPUP, 0, "&Recent")
      .item(0, kRecent1, "&1 First")
      .item(MF_GRAYED | MF_END, kRecent2, "&2 Second")
      .item(MF_END, kExit, "E&xit")
      .item(MF_POPUP, 0, "&Edit")
      .item(MF_GRAYED, kUndo, "&Undo\tCtrl+Z")
      .item(MF_CHECKED, kCut, "Cu&t")
      .item(MF_MENUBREAK | MF_END, kCopy, "&Copy")
      .item(MF_HELP | MF_END, kHelp, "&Help");
  EXPECT_EQ(resourceBytes("MAINMENU", RT_MENU), t.b);
}

TEST_F(Menus, LoadMenuBuildsTheTreeWithStatesAndTexts) {
  HMENU bar = LoadMenu(self(), "mainmenu");
  ASSERT_TRUE(bar);
  ASSERT_EQ(GetMenuItemCount(bar), 3);
  HMENU file = GetSubMenu(bar, 0), edit = GetSubMenu(bar, 1);
  ASSERT_TRUE(file && edit);
  EXPECT_EQ(GetSubMenu(bar, 2), 0);
  EXPECT_EQ(GetMenuItemID(bar, 0), 0xFFFF);   // a pop-up item
  EXPECT_EQ(GetMenuItemID(bar, 2), kHelp);
  EXPECT_EQ(GetMenuItemCount(file), 5);
  EXPECT_EQ(GetMenuItemID(file, 1), kOpen);
  EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
  HMENU recent = GetSubMenu(file, 3);
  ASSERT_TRUE(recent);
  // A pop-up item tells its number of items in the high byte.
  EXPECT_EQ(GetMenuState(file, 3, MF_BYPOSITION), static_cast<UINT>((2 << 8) | MF_POPUP));
  struct Case {
    UINT id;
    UINT state;
    const char* text;
  } cases[] = {
      {kNew, 0, "&New\tCtrl+N"},      {kRecent1, 0, "&1 First"},     {kRecent2, MF_GRAYED, "&2 Second"},
      {kExit, 0, "E&xit"},            {kUndo, MF_GRAYED, "&Undo\tCtrl+Z"}, {kCut, MF_CHECKED, "Cu&t"},
      {kCopy, MF_MENUBREAK, "&Copy"}, {kHelp, MF_HELP, "&Help"},
  };
  for (const Case& c : cases) {   // by command from the bar, through nested pop-ups
    EXPECT_EQ(GetMenuState(bar, c.id, MF_BYCOMMAND), c.state) << c.text;
    EXPECT_EQ(text(bar, c.id), c.text);
  }
  EXPECT_EQ(GetMenuState(bar, 0x999, MF_BYCOMMAND), 0xFFFFu);
  char small[5];
  EXPECT_EQ(GetMenuString(bar, kOpen, small, sizeof small, MF_BYCOMMAND), 4);
  EXPECT_STREQ(small, "&Ope");
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(bar));
  EXPECT_FALSE(IsMenu(file));
  EXPECT_FALSE(IsMenu(recent));   // destroyed with the tree
}

TEST_F(Menus, EveryTruncatedTemplateIsRefused) {
  std::vector<BYTE> good = resourceBytes("MAINMENU", RT_MENU);
  ASSERT_FALSE(good.empty());
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<BYTE> cut(good.begin(), good.begin() + static_cast<long>(n));   // exact size: overruns are seen
    EXPECT_EQ(PlatformLoadMenuIndirectSized(cut.data(), static_cast<DWORD>(n)), 0) << "length " << n;
  }
  HMENU whole = PlatformLoadMenuIndirectSized(good.data(), static_cast<DWORD>(good.size()));
  EXPECT_EQ(GetMenuItemCount(whole), 3);
  DestroyMenu(whole);
}

TEST_F(Menus, BadTemplateHeadersAndNestingAreRefused) {
  Tpl ok;
  ok.item(MF_END, 7, "x");
  std::vector<BYTE> version = ok.b;
  version[0] = 1;
  std::vector<BYTE> offset = ok.b;
  offset[2] = 0x40;   // items would start past the end
  Tpl skip;           // an offset that skips two bytes of padding
  skip.b = {0, 0, 2, 0, 0xEE, 0xEE};
  skip.item(MF_END, 9, "y");
  Tpl deep;           // pop-ups inside pop-ups, far past any real menu
  for (int i = 0; i < 40; ++i) deep.item(MF_POPUP | MF_END, 0, "p");
  deep.item(MF_END, 1, "leaf");
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    bool loads;
  } cases[] = {{"plain", ok.b, true},       {"version", version, false}, {"offset", offset, false},
               {"padding", skip.b, true},   {"deep", deep.b, false}};
  for (const Case& c : cases) {
    HMENU m = PlatformLoadMenuIndirectSized(c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
    EXPECT_EQ(m != 0, c.loads) << c.name;
    if (m) {
      EXPECT_EQ(GetMenuItemCount(m), 1) << c.name;
      DestroyMenu(m);
    }
  }
  HMENU m = LoadMenuIndirect(skip.b.data());
  EXPECT_EQ(GetMenuItemID(m, 0), 9u);
  DestroyMenu(m);
}

TEST_F(Menus, EditingByPositionAndByCommand) {
  HMENU bar = CreateMenu(), pop = CreatePopupMenu();
  ASSERT_TRUE(AppendMenu(pop, MF_STRING, 10, "Ten"));
  ASSERT_TRUE(AppendMenu(pop, MF_STRING, 30, "Thirty"));
  ASSERT_TRUE(AppendMenu(bar, MF_POPUP, pop, "&Numbers"));
  ASSERT_TRUE(AppendMenu(bar, MF_STRING, 99, "&Last"));
  // By command, the insertion lands in the pop-up that holds the command.
  EXPECT_TRUE(InsertMenu(bar, 30, MF_BYCOMMAND | MF_STRING, 20, "Twenty"));
  EXPECT_EQ(text(pop, 1, MF_BYPOSITION), "Twenty");
  EXPECT_TRUE(InsertMenu(bar, 0xFFFF, MF_BYPOSITION | MF_STRING, 100, "End"));
  EXPECT_EQ(GetMenuItemID(bar, 2), 100u);
  EXPECT_FALSE(InsertMenu(bar, 55, MF_BYCOMMAND, 56, "nowhere"));
  EXPECT_TRUE(ModifyMenu(bar, 20, MF_BYCOMMAND | MF_STRING | MF_CHECKED, 21, "Twenty-one"));
  EXPECT_EQ(GetMenuState(pop, 21, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(GetMenuState(pop, 20, MF_BYCOMMAND), 0xFFFFu);
  // The previous states come back; a missing item gives -1.
  EXPECT_EQ(EnableMenuItem(bar, 10, MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(EnableMenuItem(bar, 10, MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(EnableMenuItem(bar, 1, MF_BYPOSITION | MF_DISABLED), MF_ENABLED);
  EXPECT_EQ(EnableMenuItem(bar, 77, MF_GRAYED), -1);
  EXPECT_EQ(CheckMenuItem(bar, 21, MF_UNCHECKED), MF_CHECKED);
  EXPECT_EQ(CheckMenuItem(bar, 21, MF_UNCHECKED), MF_UNCHECKED);
  EXPECT_EQ(CheckMenuItem(bar, 77, MF_CHECKED), -1);
  // A pop-up item is reached by its menu's handle as a command.
  EXPECT_EQ(EnableMenuItem(bar, pop, MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION) & 0xFF, static_cast<UINT>(MF_POPUP | MF_GRAYED));
  // Remove keeps the pop-up alive, Delete destroys it.
  HMENU kept = CreatePopupMenu();
  AppendMenu(kept, MF_STRING, 1, "a");
  AppendMenu(bar, MF_POPUP, kept, "Kept");
  EXPECT_TRUE(RemoveMenu(bar, 3, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(kept));
  EXPECT_TRUE(DeleteMenu(bar, 0, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(pop));
  EXPECT_EQ(GetMenuItemCount(bar), 2);
  EXPECT_FALSE(DeleteMenu(bar, 5, MF_BYPOSITION));
  DestroyMenu(kept);
  DestroyMenu(bar);
  EXPECT_EQ(GetMenuItemCount(bar), -1);
}

TEST_F(Menus, ChangeMenuDoesEachOperation) {
  HMENU m = CreatePopupMenu();
  AppendMenu(m, MF_STRING, 1, "one");
  AppendMenu(m, MF_STRING, 3, "three");
  struct Case {
    const char* name;
    UINT command;
    const char* item;
    UINT idNew;
    UINT flags;
    std::vector<UINT> ids;   // the menu's ids afterwards
  } cases[] = {
      {"insert before 3", 3, "two", 2, MF_INSERT, {1, 2, 3}},
      {"append", 0, "four", 4, MF_APPEND, {1, 2, 3, 4}},
      {"change 2", 2, "deux", 22, MF_CHANGE, {1, 22, 3, 4}},
      {"delete 1", 1, nullptr, 0, MF_DELETE, {22, 3, 4}},
      {"remove by position", 2, nullptr, 0, MF_REMOVE | MF_BYPOSITION, {22, 3}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(ChangeMenu(m, c.command, c.item, c.idNew, c.flags)) << c.name;
    std::vector<UINT> ids;
    for (int i = 0; i < GetMenuItemCount(m); ++i) ids.push_back(GetMenuItemID(m, i));
    EXPECT_EQ(ids, c.ids) << c.name;
  }
  EXPECT_EQ(text(m, 22), "deux");
  DestroyMenu(m);
}

TEST_F(Menus, CyclesAndBadArgumentsAreRefused) {
  HMENU a = CreatePopupMenu(), b = CreatePopupMenu();
  ASSERT_TRUE(AppendMenu(a, MF_POPUP, b, "b"));
  EXPECT_FALSE(AppendMenu(b, MF_POPUP, a, "a"));   // would make a loop
  EXPECT_FALSE(AppendMenu(a, MF_POPUP, a, "self"));
  EXPECT_FALSE(AppendMenu(a, MF_POPUP, 0x0F0F, "no such menu"));
  EXPECT_FALSE(AppendMenu(0x0F0F, MF_STRING, 1, "x"));
  EXPECT_TRUE(AppendMenu(a, MF_SEPARATOR, 0, nullptr));
  EXPECT_EQ(GetMenuItemCount(a), 2);
  // Menu handles never look like window handles.
  EXPECT_EQ(a & 1, 1);
  EXPECT_FALSE(IsWindow(a));
  DestroyMenu(a);
  EXPECT_FALSE(IsMenu(b));
}

TEST_F(Menus, TheBarTakesItsLinesFromTheClientArea) {
  HWND w = make(WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 10, 10, 400, 200);
  RECT before;
  GetClientRect(w, &before);
  HMENU bar = LoadMenu(self(), "MAINMENU");
  ASSERT_TRUE(SetMenu(w, bar));
  drain();
  EXPECT_EQ(GetMenu(w), bar);
  RECT with;
  GetClientRect(w, &with);
  int line = GetSystemMetrics(SM_CYMENU);
  EXPECT_EQ(before.bottom - with.bottom, line);
  // The frame and the bar's pixels: menu colour, with the line under it.
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  EXPECT_EQ(PlatformScreenPixel(origin.x + 200, origin.y - 5), pixelOf(GetSysColor(COLOR_MENU)));
  EXPECT_EQ(PlatformScreenPixel(origin.x + 200, origin.y - 1), pixelOf(GetSysColor(COLOR_WINDOWFRAME)));
  EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELONG(origin.x + 5, origin.y - 5)), HTMENU);
  // Too narrow for three items on one line: the bar wraps.
  SetWindowPos(w, 0, 0, 0, 80, 200, SWP_NOMOVE | SWP_NOZORDER);
  RECT narrow;
  GetClientRect(w, &narrow);
  RECT wr;
  GetWindowRect(w, &wr);
  POINT o2{0, 0};
  ClientToScreen(w, &o2);
  int captionBottom = wr.top + GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYCAPTION) - 1;
  EXPECT_GE(o2.y - captionBottom, 2 * line);
  // A window without a bar loses the lines again; the menu stays.
  ASSERT_TRUE(SetMenu(w, 0));
  EXPECT_TRUE(IsMenu(bar));
  EXPECT_EQ(GetMenu(w), 0);
  ASSERT_TRUE(SetMenu(w, bar));
  HWND child = make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, w, 5);
  EXPECT_FALSE(SetMenu(child, bar));
  EXPECT_EQ(GetMenu(child), 0);
  HWND other = make(WS_OVERLAPPED | WS_CAPTION, 0, 0, 100, 100);
  EXPECT_FALSE(SetMenu(other, bar));   // a bar belongs to one window
  DestroyWindow(w);
  EXPECT_FALSE(IsMenu(bar));           // destroyed with its window
}

TEST_F(Menus, SystemMenuFollowsTheStylesAndCanBeReverted) {
  HWND w = make(WS_OVERLAPPEDWINDOW, 0, 0, 300, 200);
  HWND dlg = make(WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 200, 100);
  HMENU s = GetSystemMenu(w, FALSE);
  ASSERT_TRUE(s);
  EXPECT_EQ(GetSystemMenu(w, FALSE), s);   // the window's own copy
  for (UINT sc : {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE, SC_TASKLIST})
    EXPECT_NE(GetMenuState(s, sc, MF_BYCOMMAND), 0xFFFFu) << std::hex << sc;
  EXPECT_EQ(text(s, SC_CLOSE), "&Close\tAlt+F4");
  HMENU d = GetSystemMenu(dlg, FALSE);
  EXPECT_NE(GetMenuState(d, SC_MOVE, MF_BYCOMMAND), 0xFFFFu);
  EXPECT_NE(GetMenuState(d, SC_CLOSE, MF_BYCOMMAND), 0xFFFFu);
  for (UINT sc : {SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_TASKLIST})
    EXPECT_EQ(GetMenuState(d, sc, MF_BYCOMMAND), 0xFFFFu) << std::hex << sc;
  // A program keeps only Move and Close; reverting brings the rest back.
  DeleteMenu(s, SC_SIZE, MF_BYCOMMAND);
  DeleteMenu(s, SC_RESTORE, MF_BYCOMMAND);
  EXPECT_EQ(GetMenuState(GetSystemMenu(w, FALSE), SC_SIZE, MF_BYCOMMAND), 0xFFFFu);
  EXPECT_EQ(GetSystemMenu(w, TRUE), 0);
  EXPECT_FALSE(IsMenu(s));
  EXPECT_NE(GetMenuState(GetSystemMenu(w, FALSE), SC_SIZE, MF_BYCOMMAND), 0xFFFFu);
  HMENU again = GetSystemMenu(w, FALSE);
  DestroyWindow(w);
  EXPECT_FALSE(IsMenu(again));
}

}  // namespace
