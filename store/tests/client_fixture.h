// Shared fixture of the client tests: a started store, counting fakes of the
// book entries, layers and reference values the clients reach, and a test
// double of the reader's notification procedure.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dospath.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "store/client.h"
#include "store/status.h"

namespace clienttest {

// Lets tests run the store against fakes kept in plain global maps, lists and counters, so that a
// test can read afterwards what the store did. Setup clears those records and installs the fakes
// as client services; teardown puts the earlier services and fatal hook back. A test then starts
// the store, makes instances, and gives them books or layers by writing the fakes and the client
// state together. Notifications arrive at a recording procedure that can also run an action chosen
// by the test.
struct FatalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
inline void throwingFatal(const std::string& text, const char*, int) { throw FatalError(text); }

struct Book {
  HOBJFILE file = 0;
  int uses = 0;
};
struct Layer {
  int uses = 0;
  int loads = 0;
  void* object = nullptr;
};
inline std::map<WORD, Book> g_books;
inline std::map<WORD, Layer> g_layers;
inline std::vector<DWORD> g_derefs;
// Rises by 2 for each reference handed out and is not set back by the fixture's setup, so a later
// test in the same process starts from a higher value.
inline DWORD g_nextRef = 0x70000002;
inline bool g_refFails = false;
inline std::map<DWORD, OBJID> g_viewerIds;

// Asks for the count first because indexing the map with an unknown entry would create it.
inline HOBJFILE bookFile(WORD e) { return g_books.count(e) ? g_books[e].file : 0; }
inline void* bookObject(WORD e) { return g_books.count(e) ? &g_books[e] : nullptr; }
inline bool addBookUse(WORD e) { return ++g_books[e].uses != 0; }
inline void dropBookUse(WORD e) { --g_books[e].uses; }
inline BOOL loadLayer(CDBSTATUS*, WORD l) {
  ++g_layers[l].loads;
  return TRUE;
}
inline void* layerObject(WORD l) { return g_layers.count(l) ? g_layers[l].object : nullptr; }
inline void addRefLayer(WORD l) { ++g_layers[l].uses; }
inline void releaseLayer(WORD l) { --g_layers[l].uses; }
inline WORD layerUses(WORD l) { return static_cast<WORD>(g_layers[l].uses); }
// Stores the new value at bytes 2 to 5 of the event as well as returning it, so the event needs at
// least 6 bytes. The failing case returns 0 before it touches either the event or the counter.
inline DWORD objectToRef(void*, void* event) {
  if (g_refFails) return 0;
  DWORD r = g_nextRef;
  g_nextRef += 2;
  ql::store32(static_cast<BYTE*>(event) + 2, r);
  return r;
}
inline void deref(DWORD r) { g_derefs.push_back(r); }
inline OBJID viewerId(DWORD r) { return g_viewerIds.count(r) ? g_viewerIds[r] : 0; }

// What the reader's procedure was told.
struct Note {
  WORD code, w1, w2;
  DWORD arg;
  HWND hwnd;
};
inline std::vector<Note> g_notes;
inline std::function<DWORD(const Note&)> g_act;

// The reader's notification procedure as the store sees it: it answers 1
// without doing anything when the instance's window is gone, else it
// records the notification and acts as the test asks.
inline DWORD readerProc(WORD code, WORD w1, WORD w2, CDBNOTIFYPARAM* p) {
  // Stands before the recording, so a notification for a gone window leaves no trace in the notes;
  // a window handle of 0 skips this test and is recorded.
  if (p->hwnd && !IsWindow(p->hwnd)) return 1;
  Note n{code, w1, w2, p->dwArg, p->hwnd};
  g_notes.push_back(n);
  // The note is recorded before the action runs, so notifications the action causes follow it in
  // the list. The action gets the local copy, which stays valid when the list grows.
  return g_act ? g_act(n) : 0;
}

inline int g_paints = 0;
inline LRESULT countingWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) {
    ++g_paints;
    PAINTSTRUCT ps;
    // The begin and end pair validates the window's update region; without it the paint message
    // would keep coming and the count would mean nothing.
    BeginPaint(w, &ps);
    EndPaint(w, &ps);
    return 0;
  }
  return DefWindowProc(w, m, wp, lp);
}

class ClientTest : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qlclientXXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("HOME", dir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ + "/cfg").c_str(), 1);
    ql::platform::dos::resetForTests();
    oldFatal_ = ql::store::setFatalHook(throwingFatal);
    ql::store::resetClientsForTesting();
    g_books.clear();
    g_layers.clear();
    g_derefs.clear();
    g_notes.clear();
    g_viewerIds.clear();
    g_act = nullptr;
    g_refFails = false;
    g_paints = 0;
    ql::store::ClientServices s{};
    s.bookEntryFile = bookFile;
    s.bookEntryObject = bookObject;
    s.addBookUse = addBookUse;
    s.dropBookUse = dropBookUse;
    s.loadLayer = loadLayer;
    s.layerObject = layerObject;
    s.addRefLayer = addRefLayer;
    s.releaseLayer = releaseLayer;
    s.layerUses = layerUses;
    s.objectToRefValue = objectToRef;
    s.derefValue = deref;
    s.refObjectId = viewerId;
    oldServices_ = ql::store::setClientServices(s);
  }
  void TearDown() override {
    // By now the test body has returned and any locals its action captured by reference are gone,
    // so the action is cleared before the reset can cause a notification.
    g_act = nullptr;
    ql::store::resetClientsForTesting();
    ql::store::setClientServices(oldServices_);
    ql::store::setFatalHook(oldFatal_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void start() {
    CDBSTATUS st = CDBSTATUS_DAMAGED;  // a stale failure the start clears
    CDBINIT(&st);
    ASSERT_EQ(st, 0);
  }
  CDBHANDLE newInstance(WORD ownDisplay = 1, BYTE model = 0) {
    CDBSTATUS st = 0;
    CDBHANDLE h = CDBCREATEINSTANCE(&st, readerProc, ownDisplay, model);
    EXPECT_NE(h, 0) << int(st);
    EXPECT_EQ(st, 0);
    return h;
  }
  // The instance's own client state opens book `entry` (object file `file`).
  void giveBook(CDBHANDLE inst, WORD entry, HOBJFILE file) {
    g_books[entry].file = file;
    ++g_books[entry].uses;
    ql::store::setClientBook(ql::store::instanceOf(inst)->hClientState, entry, CDBBOOK_OPEN);
  }
  // The client state views page layer `page` over background layer `bkgnd`.
  void viewPage(WORD clientState, WORD page, WORD bkgnd, bool background = false) {
    // Static, so the pointers outlive the call. Layers share a slot when their numbers agree
    // modulo 64: 1 and 65 would get the same object.
    static BYTE objects[64][4];
    g_layers[page].object = objects[page % 64];
    g_layers[bkgnd].object = objects[bkgnd % 64];
    CDBCLIENTSTATE* cs = ql::store::clientStateOf(clientState);
    cs->hPageLayer = page;
    cs->hBkgndLayer = bkgnd;
    // Replaces just the view bits and keeps the other state flags.
    cs->wState = static_cast<WORD>((cs->wState & ~CDBVIEW_MASK) | (background ? CDBVIEW_BKGND : CDBVIEW_PAGE));
  }
  HWND makeWindow() {
    WNDCLASS wc{};
    wc.lpfnWndProc = countingWndProc;
    wc.lpszClassName = "QlStoreClientTest";
    RegisterClass(&wc);
    HWND w = CreateWindow("QlStoreClientTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, 0, 0, 0, nullptr);
    EXPECT_NE(w, 0);
    return w;
  }
  static WORD ownState(CDBHANDLE inst) { return ql::store::instanceOf(inst)->hClientState; }
  static WORD instances() {
    WORD n = 0;
    ql::store::instanceTable(&n);
    return n;
  }
  static WORD clientStates() {
    WORD n = 0;
    ql::store::clientTable(&n);
    return n;
  }
  std::string dir_;
  ql::store::FatalHook oldFatal_ = nullptr;
  ql::store::ClientServices oldServices_{};
};

}  // namespace clienttest
