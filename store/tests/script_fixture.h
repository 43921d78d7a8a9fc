// Handmade compiled blocks and a book with a viewed page, for the script
// tests of the store.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "store/script.h"
#include "store/tests/view_fixture.h"
#include "store/hcache.h"
#include "store/objref.h"

namespace scripttest {

struct Handler {
  BYTE kind;
  std::string name;
  WORD hash = 0;  // 0: the hash of the name
};

// The hash the tests give names: any function will do, the store only compares.
inline WORD hashOf(const std::string& name, BYTE kind) {
  WORD h = kind;
  for (char c : name) h = static_cast<WORD>(h * 31 + (c | 0x20));
  return h ? h : 1;
}

// A block of the given format: header, index, and per handler a 29-byte
// head (kind at 0, name offset at 5), 3 code bytes and the name.
inline std::vector<BYTE> makeBlock(const std::vector<Handler>& hs, DWORD mask = 0xFFFFFFFFu,
                                   WORD format = CSBLOCK_FORMAT) {
  WORD n = static_cast<WORD>(hs.size());
  WORD base = static_cast<WORD>(16 + 2 + 4 * n);
  std::vector<BYTE> b(base);
  ql::store16(b.data(), format);
  ql::store32(b.data() + 2, mask);
  ql::store16(b.data() + 6, 16);
  ql::store16(b.data() + 8, base);
  ql::store16(b.data() + 16, n);
  for (WORD k = 0; k < n; ++k) {
    WORD at = static_cast<WORD>(b.size() - base);
    ql::store16(b.data() + 18 + 4 * k, hs[k].hash ? hs[k].hash : hashOf(hs[k].name, hs[k].kind));
    ql::store16(b.data() + 20 + 4 * k, at);
    std::vector<BYTE> h(32, 0);
    h[0] = hs[k].kind;
    ql::store16(h.data() + 5, 32);
    h[29] = 0x11;
    h[30] = 0x22;
    h[31] = static_cast<BYTE>(k);
    h.insert(h.end(), hs[k].name.begin(), hs[k].name.end());
    h.push_back(0);
    b.insert(b.end(), h.begin(), h.end());
  }
  return b;
}

inline HGLOBAL toGlobal(const void* p, size_t n) {
  if (!n) return 0;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(n));
  std::memcpy(GlobalLock(h), p, n);
  GlobalUnlock(h);
  return h;
}

// A script copy of a block and a text; the caller frees it.
inline CDBSCRIPTCOPY copyOf(const std::vector<BYTE>& block, const std::string& text) {
  CDBSCRIPTCOPY c;
  c.hBlock = toGlobal(block.data(), block.size());
  c.cbBlock = static_cast<WORD>(block.size());
  c.hText = toGlobal(text.data(), text.size());
  c.cbText = static_cast<WORD>(text.size());
  return c;
}

inline PLMSGREC message(const std::string& name, DWORD target, WORD mode = 1, BYTE kind = 0, WORD number = 0) {
  static std::string keep;
  keep = name;
  PLMSGREC r;
  r.wMode = mode;
  r.bHandlerKind = kind;
  r.lpszName = keep.c_str();
  r.wHash = hashOf(name, kind);
  r.wMessage = number;
  r.dwTarget = target;
  return r;
}

class ScriptTest : public viewtest::ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    ql::store::hcache::reset();
    client_ = bookClient(3);
    CDBSTATUS st = 0;
    bookRef_ = CDBCREATEBOOKREF(&st, client_, nullptr);
    ASSERT_TRUE(CDBVIEWPAGE(&st, client_, FINDPAGE_POSITION, 1)) << int(st);
    pageRef_ = CDBCREATEPAGEREF(&st, bookRef_, FINDPAGE_POSITION, 1);
    ASSERT_EQ(HIWORD(pageRef_), CDBPAGEREF_TAG);
  }
  void TearDown() override {
    ql::store::hcache::reset();
    ql::store::resetReferencesForTesting();
    ViewTest::TearDown();
  }
  BYTE* page() { return ql::store::layerOf(LOWORD(pageRef_))->lpObject; }
  BYTE* bkgnd() { return ql::store::layerOf(ql::store::layerOf(LOWORD(pageRef_))->hBkgndLayer)->lpObject; }
  BYTE* book() { return book_(client_); }
  HOBJFILE file() { return rec(entryOf(client_)).hObjFile; }
  // Gives the object a script with these handlers.
  void give(void* object, const std::vector<Handler>& hs, const std::string& text = "on x\nend x",
            DWORD mask = 0xFFFFFFFFu) {
    CDBSCRIPTCOPY c = copyOf(makeBlock(hs, mask), text);
    CDBSTATUS st = 0;
    ASSERT_TRUE(ql::store::setObjectScript(&st, object, &c)) << int(st);
    ql::store::freeScriptCopy(&c);
  }
  // A graphic object of `type` on the viewed page, inside the object at `owner`.
  BYTE* addGraphic(WORD type, DWORD id, WORD owner = 0) {
    CDBSTATUS st = 0;
    auto* g = static_cast<BYTE*>(OBJNEWNEAR(&st, page(), MAKELONG(42, type)));
    EXPECT_NE(g, nullptr) << int(st);
    std::memset(g, 0, 40);
    ql::store32(g, id);
    ql::store16(g + 4, owner);
    return g;
  }
  DWORD graphicRef(WORD type, DWORD id) {
    CDBSTATUS st = 0;
    DWORD r = CDBCREATEGRAPHICREF(&st, type, LOWORD(pageRef_), CDBFIND_BYID, 0, static_cast<OBJARG>(id));
    EXPECT_EQ(st, 0);
    return r;
  }
  static WORD offsetIn(const void* p) {
    CDBSTATUS st = 0;
    return LOWORD(OBJOPTOOH(&st, p));
  }

  CDBHANDLE client_ = 0;
  DWORD bookRef_ = 0, pageRef_ = 0;
};

}  // namespace scripttest
