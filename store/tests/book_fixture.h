// Shared fixture of the book-list tests: a started store whose clients reach
// the real book list, recording stand-ins for the layers and the book class,
// and books made on disk through the client routines themselves.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/hostfile.h"
#include "platform/dospath.h"
#include "platform/kernel.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/status.h"

namespace booktest {

struct FatalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
inline void throwingFatal(const std::string& text, const char*, int) { throw FatalError(text); }

// What the neighbours were asked to do, in order.
inline std::vector<std::string> g_calls;
inline void record(const char* what, WORD entry) { g_calls.push_back(std::string(what) + ":" + std::to_string(entry)); }
inline void snapshotLayers(WORD e) { record("snapshot", e); }
inline void restoreLayers(WORD e) { record("restore", e); }
inline void unloadLayers(WORD e) { record("unload", e); }
inline void revertLayers(WORD e, const std::array<DWORD, 3>&) { record("revert", e); }
inline void clearUndo(WORD cs) { record("undo", cs); }

// Notifications the instances received.
inline std::vector<WORD> g_codes;
// What each notification carried: code, the two words and the 32-bit argument.
struct Note {
  WORD code, w1, w2;
  DWORD arg;
  bool operator==(const Note&) const = default;
};
inline std::vector<Note> g_notes;
inline DWORD noteProc(WORD code, WORD w1, WORD w2, CDBNOTIFYPARAM* p) {
  g_codes.push_back(code);
  g_notes.push_back(Note{code, w1, w2, p ? p->dwArg : 0});
  return 0;
}
// The first notification with the code, or a note of code 0.
inline Note firstNote(WORD code) {
  for (const Note& n : g_notes)
    if (n.code == code) return n;
  return Note{0, 0, 0, 0};
}

class BookTest : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qlbookXXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("HOME", dir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ + "/cfg").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir_ + "/cache").c_str(), 1);
    ql::platform::dos::resetForTests();
    oldFatal_ = ql::store::setFatalHook(throwingFatal);
    ql::store::resetBookListForTesting();
    ql::store::resetClientsForTesting();
    oldClient_ = ql::store::setClientServices(ql::store::ClientServices{});
    ql::store::BookServices b{};
    b.snapshotLayers = snapshotLayers;
    b.restoreLayers = restoreLayers;
    b.unloadLayers = unloadLayers;
    b.revertLayers = revertLayers;
    b.clearUndo = clearUndo;
    oldBook_ = ql::store::setBookServices(b);
    g_calls.clear();
    g_codes.clear();
    g_notes.clear();
    CDBSTATUS st = CDBSTATUS_DAMAGED;  // a stale failure the start clears
    CDBINIT(&st);
    ASSERT_EQ(st, 0);
  }
  void TearDown() override {
    ql::store::resetBookListForTesting();
    ql::store::resetClientsForTesting();
    ql::store::setBookServices(oldBook_);
    ql::store::setClientServices(oldClient_);
    ql::store::setFatalHook(oldFatal_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  CDBHANDLE newClient() {
    CDBSTATUS st = 0;
    CDBHANDLE h = CDBCREATEINSTANCE(&st, noteProc, 1, 0);
    EXPECT_NE(h, 0) << int(st);
    return h;
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // A book saved on disk under `name` by a client that then lets it go.
  std::string makeBook(const std::string& name) {
    CDBHANDLE c = newClient();
    CDBSTATUS st = 0;
    EXPECT_TRUE(CDBFILENEW(&st, c, 0, 0)) << int(st);
    EXPECT_TRUE(CDBFILESAVEAS(&st, 1, c, path(name).c_str(), FALSE, 0, FALSE, FALSE)) << int(st);
    EXPECT_TRUE(CDBFILECLOSE(&st, c, TRUE)) << int(st);
    EXPECT_TRUE(CDBDESTROYINSTANCE(&st, c)) << int(st);
    return path(name);
  }
  // The client's entry and its record.
  static WORD entryOf(CDBHANDLE client) {
    return ql::store::clientStateOf(ql::store::instanceOf(client)->hClientState)->hBookEntry;
  }
  static CDBBOOKENTRY& rec(WORD entry) {
    CDBBOOKENTRY* e = ql::store::bookEntryOf(entry);
    if (!e) throw std::runtime_error("no such entry");
    return *e;
  }
  // Gives the client's book a change: a new segment. Selecting the client
  // opens its book again when a multi-book close has closed it.
  static void change(CDBHANDLE client) {
    CDBSTATUS st = 0;
    ASSERT_TRUE(CDBSELECTCLIENT(&st, client, 1)) << int(st);
    ASSERT_NE(OBJNEWSEG(&st, rec(entryOf(client)).hObjFile, 5, 20), 0u) << int(st);
  }
  static std::vector<uint8_t> readAll(const std::string& p) {
    return ql::platform::host::readBytes(p).value_or(std::vector<uint8_t>{});
  }
  static void writeAll(const std::string& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The number of segments the book on disk records (header offset 274).
  static WORD segmentsOnDisk(const std::string& p) {
    auto b = readAll(p);
    return b.size() >= 278 ? ql::load16(b.data() + 274) : 0xFFFF;
  }

  std::string dir_;
  ql::store::FatalHook oldFatal_ = nullptr;
  ql::store::ClientServices oldClient_{};
  ql::store::BookServices oldBook_{};
};

// A copy of a stream block cut `less` bytes short (its length word says so);
// the caller frees it.
inline HGLOBAL cutStream(HGLOBAL block, DWORD less) {
  const auto* p = static_cast<const BYTE*>(GlobalLock(block));
  const DWORD length = ql::load32(p);
  HGLOBAL cut = GlobalAlloc(GMEM_MOVEABLE, length - less);
  auto* q = static_cast<BYTE*>(GlobalLock(cut));
  std::memcpy(q, p, length - less);
  ql::store32(q, length - less);
  GlobalUnlock(cut);
  GlobalUnlock(block);
  return cut;
}

}  // namespace booktest
