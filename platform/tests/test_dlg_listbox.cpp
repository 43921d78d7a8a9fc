// List boxes and combo boxes: sorting, finding, single, multiple and
// extended selection by messages and by the mouse, owner-drawn items, tab
// stops, directory listings, and the combo box's keyboard interface.
#include <fstream>
#include <unistd.h>

#include <filesystem>

#include "dlg_test_util.h"

namespace {

// Fixture for list box tests and, through ComboControls, for combo boxes as well. Its helpers take
// the message number as an argument because LB_ and CB_ messages share the same calling pattern.
// The parent window is shared by the controls made in one test, and its recorded WM_COMMAND
// messages are what the notification counts read.
class ListControls : public dlgt::DlgTest {
 protected:
  // Creates the parent on first use and returns the same window afterwards, so several lists in
  // one test become siblings and their notifications are found in one place.
  HWND parent() {
    if (!parent_) parent_ = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 400);
    return parent_;
  }
  // The id defaults to 88, which the click test filters on. Tests that make more than one list
  // pass their own id.
  HWND list(DWORD style, int id = 88) {
    return make(WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, 10, 200, 200, parent(), static_cast<WORD>(id), nullptr,
                "LISTBOX", "");
  }
  // Sends any message that takes a string in lParam, not just the adding ones: finding and
  // selecting go through it too. The pointer is wrapped in a token for the length of the call and
  // the token is released afterwards. The result is the raw message result, so an index, a count
  // or LB_ERR.
  static LRESULT add(HWND h, const char* s, UINT msg = LB_ADDSTRING, WPARAM w = 0) {
    LPARAM tok = PlatformLParamFromPtr(s);
    LRESULT r = SendMessage(h, msg, w, tok);
    PlatformReleaseLParam(tok);
    return r;
  }
  // The buffer starts zeroed, so an index the control refuses, and for which it writes nothing,
  // reads as an empty string. There is no length argument, so item texts must stay under 128
  // bytes.
  static std::string item(HWND h, int i, UINT msg = LB_GETTEXT) {
    char buf[128] = {};
    LPARAM tok = PlatformLParamFromPtr(buf);
    SendMessage(h, msg, static_cast<WPARAM>(i), tok);
    PlatformReleaseLParam(tok);
    return buf;
  }
  // Reads the selected indices as 16-bit integers, at most 32 of them. An error result is negative
  // and is turned into an empty vector, so a refused message and an empty selection look alike to
  // the caller.
  std::vector<int> selected(HWND h) {
    int16_t ids[32] = {};
    LPARAM tok = PlatformLParamFromPtr(ids);
    int n = static_cast<int>(SendMessage(h, LB_GETSELITEMS, 32, tok));
    PlatformReleaseLParam(tok);
    return std::vector<int>(ids, ids + std::max(0, n));
  }
  // Screen point of item i's middle.
  POINT itemPoint(HWND h, int i) {
    RECT r{};
    LPARAM tok = PlatformLParamFromPtr(&r);
    SendMessage(h, LB_GETITEMRECT, static_cast<WPARAM>(i), tok);
    PlatformReleaseLParam(tok);
    // The rectangle is in client coordinates, while the script's clicks need screen coordinates.
    // The point is 20 pixels in from the left and halfway down the item, then converted. An item
    // scrolled out of view would give a point that misses the list.
    POINT p{static_cast<int16_t>(r.left + 20), static_cast<int16_t>((r.top + r.bottom) / 2)};
    ClientToScreen(h, &p);
    return p;
  }
  void script(const std::string& s) { runScript(s); }
  HWND parent_ = 0;
};

TEST_F(ListControls, SortedInsertionFindAndErrors) {
  HWND h = list(LBS_SORT | LBS_NOTIFY);
  for (const char* s : {"pear", "Apple", "fig", "banana", "apple pie"}) add(h, s);
  std::vector<std::string> got;
  for (int i = 0; i < SendMessage(h, LB_GETCOUNT, 0, 0); ++i) got.push_back(item(h, i));
  // The order ignores case: "Apple" stands before "apple pie" as its shorter prefix, and both
  // before "banana" despite the capital.
  EXPECT_EQ(got, (std::vector<std::string>{"Apple", "apple pie", "banana", "fig", "pear"}));
  // Unsorted insertion at a place, and at the end with -1.
  EXPECT_EQ(add(h, "zz", LB_INSERTSTRING, 0), 0);
  // With "zz" put at the front the list has 6 items, so the new last one gets index 6. Both
  // insertions ignore LBS_SORT, which leaves the list out of order for the searches that follow.
  EXPECT_EQ(add(h, "end", LB_INSERTSTRING, static_cast<WPARAM>(-1)), 6);
  // A position beyond the end is refused and not clamped, so the count stays at 7.
  EXPECT_EQ(add(h, "x", LB_INSERTSTRING, 99), LB_ERR);
  // The start is the item before the first one examined, and the search wraps round. From 2, "app"
  // runs to the end and comes back to 1. The exact search from 1 goes all the way round and finds
  // item 1 again. An empty key is a prefix of everything and matches item 0.
  struct {
    int start;
    const char* key;
    UINT msg;
    LRESULT want;
  } finds[] = {
      {-1, "APP", LB_FINDSTRING, 1},    {1, "app", LB_FINDSTRING, 2},       {2, "app", LB_FINDSTRING, 1},
      {-1, "apple", LB_FINDSTRINGEXACT, 1}, {1, "apple", LB_FINDSTRINGEXACT, 1}, {-1, "kiwi", LB_FINDSTRING, LB_ERR},
      {-1, "", LB_FINDSTRING, 0},
  };
  for (auto& f : finds) EXPECT_EQ(add(h, f.key, f.msg, static_cast<WPARAM>(f.start)), f.want) << f.key << " " << f.start;
  // Item 2 is "apple pie", 9 characters without a terminator.
  EXPECT_EQ(SendMessage(h, LB_GETTEXTLEN, 2, 0), 9);
  EXPECT_EQ(SendMessage(h, LB_GETTEXTLEN, 50, 0), LB_ERR);
  // Deleting returns how many items are left. Removing "zz" leaves 6, so valid indices now end at
  // 5 and the next deletion at 6 fails.
  EXPECT_EQ(SendMessage(h, LB_DELETESTRING, 0, 0), 6);
  EXPECT_EQ(SendMessage(h, LB_DELETESTRING, 6, 0), LB_ERR);
  SendMessage(h, LB_SETITEMDATA, 1, 0x12345678);
  EXPECT_EQ(SendMessage(h, LB_GETITEMDATA, 1, 0), 0x12345678);
  // Single selection: LB_SETSEL is refused, LB_SETCURSEL and LB_SELECTSTRING select.
  EXPECT_EQ(SendMessage(h, LB_SETSEL, TRUE, 1), LB_ERR);
  EXPECT_EQ(SendMessage(h, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessage(h, LB_SETCURSEL, 3, 0), 3);
  EXPECT_EQ(SendMessage(h, LB_GETSEL, 3, 0), 1);
  // Selecting by string uses the same caseless prefix match as LB_FINDSTRING. After the deletion
  // "banana" is item 2, and selecting it takes the selection away from item 3.
  EXPECT_EQ(add(h, "BAN", LB_SELECTSTRING, static_cast<WPARAM>(-1)), 2);
  EXPECT_EQ(SendMessage(h, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessage(h, LB_GETSEL, 3, 0), 0);
  // LB_ERR is the normal answer here even though the call works: -1 means no selection, and the
  // next line confirms that the list has none.
  EXPECT_EQ(SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
  EXPECT_EQ(SendMessage(h, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ListControls, MultipleSelectionByMessagesAndClicks) {
  HWND h = list(LBS_MULTIPLESEL | LBS_NOTIFY);
  for (const char* s : {"one", "two", "three", "four", "five"}) add(h, s);
  // The single-selection message is refused in a multiple-selection list, the mirror image of
  // LB_SETSEL being refused in a single-selection one.
  EXPECT_EQ(SendMessage(h, LB_SETCURSEL, 1, 0), LB_ERR);
  SendMessage(h, LB_SETSEL, TRUE, 1);
  SendMessage(h, LB_SETSEL, TRUE, 3);
  EXPECT_EQ(SendMessage(h, LB_GETSELCOUNT, 0, 0), 2);
  EXPECT_EQ(selected(h), (std::vector<int>{1, 3}));
  // For LB_SETSEL the index travels in lParam, and -1 as a 16-bit word addresses the whole list.
  // The inner cast to WORD keeps the high word zero.
  SendMessage(h, LB_SETSEL, FALSE, static_cast<LPARAM>(static_cast<WORD>(-1)));
  EXPECT_TRUE(selected(h).empty());
  // The low word is the first item and the high word the last, both included.
  SendMessage(h, LB_SELITEMRANGE, TRUE, MAKELONG(1, 3));
  EXPECT_EQ(selected(h), (std::vector<int>{1, 2, 3}));
  // Clicks toggle items one by one, each reported as a change.
  SendMessage(h, LB_SETSEL, FALSE, static_cast<LPARAM>(static_cast<WORD>(-1)));
  // The messages above are setup; clearing the log makes the later count cover the four clicks
  // alone.
  uut::log().clear();
  POINT a = itemPoint(h, 0), c = itemPoint(h, 2), e = itemPoint(h, 4);
  script("click " + std::to_string(a.x) + " " + std::to_string(a.y) + "\nwait 600\nclick " + std::to_string(c.x) + " " +
         std::to_string(c.y) + "\nwait 600\nclick " + std::to_string(e.x) + " " + std::to_string(e.y) + "\nwait 600\nclick " +
         std::to_string(a.x) + " " + std::to_string(a.y) + "\n");
  // Item 0 is clicked first and last, so it goes on and off again, which leaves 2 and 4 selected.
  EXPECT_EQ(selected(h), (std::vector<int>{2, 4}));
  int changes = 0;
  for (auto& r : recsOf(parent(), WM_COMMAND))
    if (LOWORD(r.wParam) == 88 && HIWORD(r.lParam) == LBN_SELCHANGE) ++changes;
  // Four clicks give four notifications, the one that deselects item 0 included.
  EXPECT_EQ(changes, 4);
  // Space toggles the item with the focus rectangle.
  EXPECT_EQ(SendMessage(h, LB_GETCARETINDEX, 0, 0), 0);
  SetFocus(h);
  script("key DOWN\nkey SPACE\n");
  // The last click left the focus rectangle on item 0. Down moves it to 1 without changing the
  // selection, and Space then adds 1 to the items already selected.
  EXPECT_EQ(selected(h), (std::vector<int>{1, 2, 4}));
}

TEST_F(ListControls, ExtendedSelectionWithShiftAndControl) {
  HWND h = list(LBS_EXTENDEDSEL | LBS_NOTIFY);
  for (const char* s : {"a", "b", "c", "d", "e", "f"}) add(h, s);
  POINT p1 = itemPoint(h, 1), p4 = itemPoint(h, 4), p5 = itemPoint(h, 5), p2 = itemPoint(h, 2);
  auto at = [](POINT p) { return std::to_string(p.x) + " " + std::to_string(p.y); };
  script("click " + at(p1) + "\nwait 600\nkeydown SHIFT\nclick " + at(p4) + "\nkeyup SHIFT\n");
  // The plain click on 1 sets the anchor, and the Shift+click on 4 selects everything from the
  // anchor up to it.
  EXPECT_EQ(selected(h), (std::vector<int>{1, 2, 3, 4}));
  script("wait 600\nkeydown CONTROL\nclick " + at(p5) + "\nwait 600\nclick " + at(p2) + "\nkeyup CONTROL\n");
  // With Control held, a click changes just the item under it: 5 is added, while 2, already
  // selected, is taken out.
  EXPECT_EQ(selected(h), (std::vector<int>{1, 3, 4, 5}));
  script("wait 600\nclick " + at(p2) + "\n");
  // A click without modifier keys drops the whole earlier selection and starts again from one
  // item.
  EXPECT_EQ(selected(h), (std::vector<int>{2}));
}

// What the owner window was asked to do, in the order of the messages. Items are identified by
// their data values, not their indices, so entries stay meaningful after a deletion.
struct OwnerSeen {
  int measured = 0;
  std::vector<UINT> drawn;
  std::vector<DWORD> deleted;
};
// Global because a window procedure has no way to reach the test's locals. The test resets it
// before creating any window.
OwnerSeen g_owner;

// Parent of the owner-drawn list. It records the measure, draw and delete requests in g_owner and
// passes the rest to DefWindowProc. It draws nothing itself; the test looks at the requests, not
// at pixels.
LRESULT ownerProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MEASUREITEM) {
    auto* m = static_cast<MEASUREITEMSTRUCT*>(PlatformPtrFromLParam(lParam));
    if (m && m->CtlType == ODT_LISTBOX) {
      ++g_owner.measured;
      // The height is an answer written into the caller's structure. The test reads the same 25
      // back through LB_GETITEMHEIGHT.
      m->itemHeight = 25;
    }
    return TRUE;
  }
  if (msg == WM_DRAWITEM) {
    auto* d = static_cast<DRAWITEMSTRUCT*>(PlatformPtrFromLParam(lParam));
    if (d && d->CtlType == ODT_LISTBOX) g_owner.drawn.push_back(d->itemData);
    return TRUE;
  }
  if (msg == WM_DELETEITEM) {
    auto* d = static_cast<DELETEITEMSTRUCT*>(PlatformPtrFromLParam(lParam));
    if (d) g_owner.deleted.push_back(d->itemData);
    return TRUE;
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

TEST_F(ListControls, OwnerDrawnItemsAreMeasuredDrawnAndDeleted) {
  WNDCLASS wc{};
  wc.lpfnWndProc = ownerProc;
  wc.lpszClassName = "QlOwnerParent";
  RegisterClass(&wc);
  // The reset has to come before the list is created, since a fixed-height list asks for its item
  // height during creation, and that one request is counted below.
  g_owner = {};
  HWND p = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300, 0, 0, nullptr, "QlOwnerParent");
  HWND h = make(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, 0, 0, 100, 100, p, 5, nullptr, "LISTBOX", "");
  EXPECT_EQ(g_owner.measured, 1);
  EXPECT_EQ(SendMessage(h, LB_GETITEMHEIGHT, 0, 0), 25);
  // Without LBS_HASSTRINGS the list keeps lParam itself as the item's data, so 111 and 222 are
  // plain values and need no pointer token.
  SendMessage(h, LB_ADDSTRING, 0, 111);
  SendMessage(h, LB_ADDSTRING, 0, 222);
  EXPECT_EQ(SendMessage(h, LB_FINDSTRING, static_cast<WPARAM>(-1), 222), 1);   // by item data
  char buf[8];
  LPARAM tok = PlatformLParamFromPtr(buf);
  // In such a list LB_GETTEXT copies the 32-bit data value instead of text, hence the length 4 and
  // an 8-byte buffer that is read as a number.
  EXPECT_EQ(SendMessage(h, LB_GETTEXT, 1, tok), 4);
  PlatformReleaseLParam(tok);
  EXPECT_EQ(ql::load32(buf), 222u);
  // Painting is forced here so that both draw requests have arrived before the vector is compared.
  UpdateWindow(h);
  EXPECT_EQ(g_owner.drawn, (std::vector<UINT>{111, 222}));
  SendMessage(h, LB_DELETESTRING, 0, 0);
  DestroyWindow(h);
  // The first entry comes from the explicit deletion of item 0, the second from destroying the
  // list while it still held 222. The parent is still alive at that point to receive the message.
  EXPECT_EQ(g_owner.deleted, (std::vector<DWORD>{111, 222}));
}

TEST_F(ListControls, TabStopsSpreadColumns) {
  HWND plain = list(0, 1);
  HWND tabbed = list(LBS_USETABSTOPS, 2);
  int16_t stops[] = {40};
  LPARAM tok = PlatformLParamFromPtr(stops);
  // A list without LBS_USETABSTOPS refuses tab stops, so the same array is accepted by the second
  // list alone.
  EXPECT_FALSE(SendMessage(plain, LB_SETTABSTOPS, 1, tok));
  EXPECT_TRUE(SendMessage(tabbed, LB_SETTABSTOPS, 1, tok));
  PlatformReleaseLParam(tok);
  add(tabbed, "a\tb");
  UpdateWindow(tabbed);
  // "b" stands at the stop: 40 dialog units to the right of the text's start.
  RECT r{0, 0, 40, 0};
  MapDialogRect(GetParent(tabbed), &r);
  POINT o{0, 0};
  ClientToScreen(tabbed, &o);
  // The expected column is the client origin, plus 2 pixels before the text, plus 40 horizontal
  // dialog units converted to pixels by MapDialogRect.
  int y0 = o.y, x0 = o.x + 2 + r.right;
  bool inkNearStop = false, inkBetween = false;
  for (int y = y0; y < y0 + 16; ++y) {
    for (int x = x0; x < x0 + 10; ++x) inkNearStop |= PlatformScreenPixel(x, y) == 0;
    // Looks at the stretch after "a" and short of the stop. Any black pixel there would mean "b"
    // was drawn too early, which the first loop alone might not notice.
    for (int x = o.x + 20; x < x0 - 4; ++x) inkBetween |= PlatformScreenPixel(x, y) == 0;
  }
  EXPECT_TRUE(inkNearStop);
  EXPECT_FALSE(inkBetween);
}

TEST_F(ListControls, DirectoryListings) {
  // The process id in the name keeps test runs going on at the same time from sharing a folder.
  std::string dir = testing::TempDir() + "qldlgdir" + std::to_string(getpid());
  std::filesystem::create_directories(dir + "/Sub");
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // on disk before the first listing.
  for (const char* f : {"b.txt", "A.TXT", "c.doc", "noext"}) std::ofstream(dir + "/" + f) << "x";
  HWND h = list(LBS_SORT);
  std::string path = dir + "/*.txt";
  LPARAM tok = PlatformLParamFromPtr(path.c_str());
  LRESULT last = SendMessage(h, LB_DIR, DDL_DIRECTORY, tok);
  PlatformReleaseLParam(tok);
  std::vector<std::string> got;
  for (int i = 0; i < SendMessage(h, LB_GETCOUNT, 0, 0); ++i) got.push_back(item(h, i));
  // LB_DIR returns the index of the last item, one less than the count when the list started
  // empty.
  EXPECT_EQ(last, static_cast<LRESULT>(got.size()) - 1);
  // Sorted lists sort by the system's collation, so folders come last here.
  EXPECT_EQ(got, (std::vector<std::string>{"A.TXT", "b.txt", "[..]", "[Sub]"}));
  // Unsorted: files in name order, then the parent and the folders; drives last.
  HWND u = list(0, 3);
  std::string all = dir + "/*.*";
  tok = PlatformLParamFromPtr(all.c_str());
  SendMessage(u, LB_DIR, DDL_DIRECTORY | DDL_DRIVES, tok);
  PlatformReleaseLParam(tok);
  got.clear();
  for (int i = 0; i < SendMessage(u, LB_GETCOUNT, 0, 0); ++i) got.push_back(item(u, i));
  // Four files, the parent entry and one folder make 6, and at least one drive has to follow.
  // Stopping here on a shorter list keeps the range and got[6] below within bounds.
  ASSERT_GE(got.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 6),
            (std::vector<std::string>{"A.TXT", "b.txt", "c.doc", "noext", "[..]", "[Sub]"}));
  EXPECT_EQ(got[6].substr(0, 2), "[-");
  // DlgDirSelect tells folders from files.
  HWND d = modeless(dlgt::makeTemplate(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, "Dir",
                                       {{0, 0, 80, 80, 10, WS_VISIBLE | LBS_SORT, "LISTBOX", ""}}));
  HWND lb = GetDlgItem(d, 10);
  for (const char* s : {"[Sub]", "noext", "A.TXT", "[-c-]"}) add(lb, s);
  struct {
    // A folder comes back without brackets and with a trailing backslash, a drive as letter and
    // colon, and a name without extension gains a final dot. The last column is the return value,
    // TRUE for folders and drives.
    const char* item;
    const char* out;
    BOOL folder;
  } cases[] = {{"[Sub]", "Sub\\", TRUE}, {"noext", "noext.", FALSE}, {"A.TXT", "A.TXT", FALSE}, {"[-c-]", "c:", TRUE}};
  for (auto& c : cases) {
    // DlgDirSelect reads the list's current selection, so the item has to be selected before each
    // call.
    add(lb, c.item, LB_SELECTSTRING, static_cast<WPARAM>(-1));
    char out[64] = {};
    EXPECT_EQ(DlgDirSelect(d, out, 10), c.folder) << c.item;
    EXPECT_STREQ(out, c.out) << c.item;
  }
  // A folder that is not there gives LB_ERR.
  std::string missing = dir + "/nothere/*.*";
  tok = PlatformLParamFromPtr(missing.c_str());
  EXPECT_EQ(SendMessage(h, LB_DIR, 0, tok), LB_ERR);
  PlatformReleaseLParam(tok);
  // DlgDirList fills the list, shows the folder and leaves the pattern in the buffer.
  HWND d2 = modeless(dlgt::makeTemplate(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, "Dir2",
                                        {{0, 0, 80, 60, 10, WS_VISIBLE, "LISTBOX", ""},
                                         {0, 70, 80, 10, 11, WS_VISIBLE, "STATIC", ""}}));
  // The buffer must be writable and is filled anew for each call, because DlgDirList replaces the
  // full path with the bare pattern.
  char buf[512];
  std::snprintf(buf, sizeof buf, "%s/*.TXT", dir.c_str());
  ASSERT_TRUE(DlgDirList(d2, buf, 10, 11, DDL_DIRECTORY));
  EXPECT_STREQ(buf, "*.TXT");
  // The pattern is in capitals but still matches "b.txt" as well as "A.TXT".
  EXPECT_EQ(SendDlgItemMessage(d2, 10, LB_GETCOUNT, 0, 0), 4);   // two files, [..] and [Sub]
  EXPECT_FALSE(text(GetDlgItem(d2, 11)).empty());
  std::snprintf(buf, sizeof buf, "%s/nothere/*.*", dir.c_str());
  EXPECT_FALSE(DlgDirList(d2, buf, 10, 11, 0));
  std::filesystem::remove_all(dir);
}

// Adds combo box helpers on top of the list ones. The inherited add and item work here once a CB_
// message is passed in.
class ComboControls : public ListControls {
 protected:
  // The height of 120 includes the room for the opened list; a closed drop-down combo shows its
  // field alone. Id 90 is the one notes() filters on.
  HWND combo(DWORD style) {
    return make(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | style, 10, 10, 150, 120, parent(), 90, nullptr,
                "COMBOBOX", "");
  }
  // Collects the combo's notification codes in the order they arrived, counting from the last time
  // the log was cleared.
  std::vector<WORD> notes() {
    std::vector<WORD> v;
    for (auto& r : recsOf(parent(), WM_COMMAND))
      if (LOWORD(r.wParam) == 90) v.push_back(HIWORD(r.lParam));
    return v;
  }
  static int cur(HWND c) { return static_cast<int>(SendMessage(c, CB_GETCURSEL, 0, 0)); }
};

TEST_F(ComboControls, DropDownListKeysWithAndWithoutTheExtendedInterface) {
  HWND c = combo(CBS_DROPDOWNLIST);
  for (const char* s : {"red", "green", "blue"}) add(c, s, CB_ADDSTRING);
  EXPECT_EQ(SendMessage(c, CB_GETCOUNT, 0, 0), 3);
  RECT r;
  GetWindowRect(c, &r);
  EXPECT_LT(r.bottom - r.top, 40);   // closed: only the field
  SetFocus(c);
  uut::log().clear();
  // Without the extended interface Down steps through the items closed.
  script("key DOWN\nkey DOWN\n");
  // Nothing is selected at first, so the first Down picks item 0 and the second item 1.
  EXPECT_EQ(cur(c), 1);
  EXPECT_EQ(text(c), "green");
  EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(notes(), (std::vector<WORD>{CBN_SELCHANGE, CBN_SELCHANGE}));
  // F4 opens the list; Escape closes it and restores the selection.
  script("key F4\n");
  EXPECT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  script("key DOWN\nkey ESCAPE\n");
  EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  // Down in the open list had moved on to item 2, so getting 1 back shows that Escape undid the
  // move.
  EXPECT_EQ(cur(c), 1);
  // With the extended interface Down opens the list and F4 does not.
  EXPECT_EQ(SendMessage(c, CB_SETEXTENDEDUI, TRUE, 0), CB_OKAY);
  EXPECT_TRUE(SendMessage(c, CB_GETEXTENDEDUI, 0, 0));
  script("key F4\n");
  EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  uut::log().clear();
  script("key DOWN\n");
  EXPECT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  // In the extended interface the Down that opens the list does not also move the selection.
  EXPECT_EQ(cur(c), 1);
  script("key DOWN\nkey RETURN\n");
  EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(cur(c), 2);
  // The order matters: the list opens, the selection moves, Return confirms it, and the list
  // closes last. The Down that opened the list adds no CBN_SELCHANGE of its own.
  EXPECT_EQ(notes(), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  // A letter selects the next item starting with it.
  script("text \"r\"\n");
  // The search starts after the current item 2, "blue", and wraps round to item 0.
  EXPECT_EQ(text(c), "red");
}

TEST_F(ComboControls, DropDownTakesAClickInItsList) {
  HWND c = combo(CBS_DROPDOWN);
  for (const char* s : {"alpha", "beta", "gamma"}) add(c, s, CB_ADDSTRING);
  SetWindowText(c, "typed");
  EXPECT_EQ(text(c), "typed");
  RECT r;
  GetWindowRect(c, &r);
  // Five pixels in from the right edge lies on the drop-down button; a click in the text area
  // would go to the edit field.
  script("click " + std::to_string(r.right - 5) + " " + std::to_string((r.top + r.bottom) / 2) + "\n");
  ASSERT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  RECT dr;
  LPARAM tok = PlatformLParamFromPtr(&dr);
  SendMessage(c, CB_GETDROPPEDCONTROLRECT, 0, tok);
  PlatformReleaseLParam(tok);
  // The dropped rectangle covers field and list together, so it shares the field's top and reaches
  // further down.
  EXPECT_EQ(dr.top, r.top);
  EXPECT_GT(dr.bottom, r.bottom);
  int itemH = static_cast<int>(SendMessage(c, CB_GETITEMHEIGHT, 0, 0));
  // The list begins at the field's lower edge. Two full items plus half of one lands in the middle
  // of item 2.
  int y = r.bottom + itemH * 2 + itemH / 2;   // the third item
  script("wait 600\nclick " + std::to_string(r.left + 10) + " " + std::to_string(y) + "\n");
  EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(cur(c), 2);
  EXPECT_EQ(text(c), "gamma");
  EXPECT_EQ(SendMessage(c, CB_GETLBTEXTLEN, 1, 0), 4);
  EXPECT_EQ(item(c, 1, CB_GETLBTEXT), "beta");
  SendMessage(c, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(c, CB_GETCOUNT, 0, 0), 0);
  // Emptying the list clears the edit field too, even though that text could also have been typed.
  EXPECT_EQ(text(c), "");
}

TEST_F(ComboControls, SimpleComboShowsItsList) {
  HWND c = combo(CBS_SIMPLE | CBS_SORT);
  for (const char* s : {"zeta", "eta"}) add(c, s, CB_ADDSTRING);
  EXPECT_EQ(item(c, 0, CB_GETLBTEXT), "eta");
  HWND inner = GetWindow(c, GW_CHILD);
  int visibleChildren = 0;
  // Walks the sibling chain of the combo's children. Hidden children would not be counted, so the
  // total stands for what the user sees.
  for (HWND k = inner; k; k = GetWindow(k, GW_HWNDNEXT)) visibleChildren += IsWindowVisible(k) ? 1 : 0;
  EXPECT_EQ(visibleChildren, 2);   // the edit and the list
  // After sorting, "eta" is 0 and "zeta" is 1. The match is a caseless prefix, and selecting also
  // copies the full item into the edit.
  EXPECT_EQ(add(c, "ZET", CB_SELECTSTRING, static_cast<WPARAM>(-1)), 1);
  EXPECT_EQ(text(c), "zeta");
  // A simple combo accepts the request, but its list is permanently visible, so it never reports
  // itself as dropped.
  EXPECT_EQ(SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0), TRUE);
  EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
}

}  // namespace
