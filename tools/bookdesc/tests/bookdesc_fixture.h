// What the description tests share: a folder of their own, descriptions and
// BMP files written into it, and a reader that opens a built book through
// the store and tells what it holds.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp1252.h"
#include "platform/kernel.h"
#include "ql30cmp/compile.h"
#include "render/classes.h"
#include "render/create.h"
#include "render/gobject.h"
#include "render/shapes.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layerclass.h"
#include "store/layerlist.h"
#include "store/pagelist.h"
#include "store/propids.h"
#include "store/resmgr.h"
#include "store/script.h"
#include "store/tests/store_fixture.h"
#include "tools/bookdesc/bookdesc.h"

namespace bookdesctest {

// The notification routine that CDBCREATEINSTANCE asks for; it answers 0 to every notification.
// The tests that open a book themselves use it too.
inline DWORD noNotify(WORD, WORD, WORD, CDBNOTIFYPARAM*) { return 0; }

// A 24-bit BMP of w by h pixels, every pixel of one colour (0x00RRGGBB).
inline std::vector<uint8_t> bmpBytes(int w, int h, DWORD rgb) {
  // BMP rows are padded to a multiple of 4 bytes: 2 pixels take 6 bytes and are stored in 8, 4
  // pixels fill 12 exactly.
  const int row = (w * 3 + 3) & ~3;
  // 54 is the file header (14) and the info header (40); a 4 by 2 picture makes 54 + 24 = 78
  // bytes. The zeros stand for the fields not set below, among them no compression and no palette,
  // and for the row padding.
  std::vector<uint8_t> f(54 + static_cast<size_t>(row) * h, 0);
  f[0] = 'B';
  f[1] = 'M';
  ql::store32(&f[2], static_cast<DWORD>(f.size()));
  ql::store32(&f[10], 54);
  ql::store32(&f[14], 40);
  ql::store32(&f[18], static_cast<DWORD>(w));
  ql::store32(&f[22], static_cast<DWORD>(h));
  ql::store16(&f[26], 1);
  ql::store16(&f[28], 24);
  ql::store32(&f[34], static_cast<DWORD>(row * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &f[54 + static_cast<size_t>(y) * row + 3 * x];
      // Pixels are stored blue, green, red: 0x336699 becomes 99, 66, 33.
      p[0] = rgb & 0xFF;
      p[1] = (rgb >> 8) & 0xFF;
      p[2] = (rgb >> 16) & 0xFF;
    }
  return f;
}

// One object as the store holds it.
struct ObjectFacts {
  WORD type = 0;
  std::string name;
  RECT bounds{};
  // Colours are 0x00BBGGRR, with the top byte masked off.
  COLORREF fill = 0, stroke = 0;
  BYTE flags = 0;
  std::string script;
  // The stored number (number + 1) in the low word and the resource kind in the high word; 0 when
  // a picture has no resource.
  DWORD image = 0;
  // Filled for groups only, and nested as deep as the groups are.
  std::vector<ObjectFacts> members;
};
// A page or a background; both are read by layerFacts.
struct LayerFacts {
  std::string name;
  std::string script;
  // Lets a test lock the layer itself for what is not listed here.
  OBJID id = 0;
  std::vector<ObjectFacts> objects;
};
struct BookFacts {
  WORD width = 0, height = 0;
  std::string script;
  std::vector<LayerFacts> pages;
  std::vector<std::string> pageBackgrounds;  // the name of each page's background
  std::vector<LayerFacts> backgrounds;       // in the order the pages first use them
  // Each entry is the stored number, a colon and the name, such as "1:Logo".
  std::vector<std::string> bitmaps;          // names of the bitmap resources
};

// A test writes its files, calls build and then takes the facts with read. All names are relative
// to the test's folder.
class DescTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    CDBSTATUS st = 0;
    CDBINIT(&st);
  }
  std::string write(const std::string& name, const std::string& text) {
    const std::string p = path(name);
    writeAll(p, std::vector<uint8_t>(text.begin(), text.end()));
    return p;
  }
  // Each call overwrites desc.json, so that name belongs in the known files given to strayFiles.
  bool build(const std::string& json, const std::string& out, std::string* error) {
    return ql::bookdesc::buildBookFile(write("desc.json", json), path(out), error);
  }
  bool exists(const std::string& name) { return std::filesystem::exists(path(name)); }
  // Files in the folder other than the given ones.
  std::vector<std::string> strayFiles(const std::vector<std::string>& known) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      const std::string n = e.path().filename().string();
      // The entries cfg and cache are passed over in every test.
      bool k = n == "cfg" || n == "cache";
      for (const std::string& s : known) k = k || n == s;
      if (!k) out.push_back(n);
    }
    return out;
  }

  // The source text of an object's script, empty when it has none. The marks "<unreadable>" and
  // "<no block>" stand in for a text, so that a comparison with the expected script fails visibly.
  static std::string scriptText(HOBJFILE file, const void* object) {
    WORD word = 0;
    BYTE kind = 0;
    if (!ql::store::scriptSlotOf(object, &word, &kind) || !word) return {};
    CDBSCRIPTCOPY c;
    CDBSTATUS st = 0;
    if (!CDBGETOBJECTSCRIPT(&st, file, object, word, kind, &c, FALSE)) return "<unreadable>";
    std::string text;
    if (c.hText) {
      COMPILERESULT r{};
      const BYTE* p = static_cast<const BYTE*>(GlobalLock(c.hText));
      if (COMPILEREXPANDTEXT(p, c.cbText, &r) && r.hText) {
        // Copied into the string while the block is locked; the handle is freed right after.
        text = static_cast<const char*>(GlobalLock(r.hText));
        GlobalUnlock(r.hText);
        GlobalFree(r.hText);
      }
      GlobalUnlock(c.hText);
    }
    // A script needs its compiled block as well as its text, so a missing block replaces the text
    // that was found.
    if (!c.hBlock || !c.cbBlock) text = "<no block>";
    ql::store::freeScriptCopy(&c);
    return text;
  }
  // The record lies in its layer's memory, so the layer must stay locked during the call. Groups
  // are followed by recursion.
  static ObjectFacts objectFacts(HOBJFILE file, BYTE* rec) {
    ql::render::GraphicObjectView v = ql::render::GraphicObjectView::of(rec);
    ObjectFacts f;
    f.type = v.type();
    f.name = v.name().value_or("<damaged>");
    f.bounds = v.bounds().value_or(RECT{});
    f.fill = v.fill() & 0xFFFFFF;
    f.stroke = v.stroke() & 0xFFFFFF;
    // The redraw flag is left out of the facts.
    f.flags = static_cast<BYTE>(v.flags() & ~ql::render::GOF_REDRAW);
    f.script = scriptText(file, rec);
    WORD resKind = 0, number = 0;
    if (PICTUREGETRESOURCE(rec, &resKind, &number, nullptr)) f.image = MAKELONG(number + 1, resKind);
    if (f.type == OBJTYPE_BUTTON) {  // a button's normal graphic
      CDBSTATUS gs = 0;
      f.image = OBJEXPORTMSGNEAR(&gs, rec, GOPROP_NORMALGRAPHIC, 0, 0, OBJMODE_GET);
      // The GET above changes the send mode, so it is set back to messages for later sends.
      ql::store::setSendMode(OBJMODE_MESSAGE);
    }
    if (f.type == OBJTYPE_GROUP) {
      CDBSTATUS st = 0;
      // Member offsets count from the start of the block that holds the record, so the record's
      // own offset is taken off first.
      BYTE* base = rec - LOWORD(OBJOPTOOH(&st, rec));
      // GROUP_MEMBERS holds the offset of the member table, and each entry begins with its
      // member's offset. An unreadable count gives no members.
      for (WORD i = 0; i < v.word(GROUP_COUNT).value_or(0); ++i)
        f.members.push_back(objectFacts(file, base + ql::load16(base + *v.word(GROUP_MEMBERS) + i * GROUPENTRY_SIZE)));
    }
    return f;
  }
  static LayerFacts layerFacts(HOBJFILE file, OBJID id) {
    CDBSTATUS st = 0;
    LayerFacts l;
    l.id = id;
    auto* layer = static_cast<BYTE*>(OBJLOCK(&st, file, id));
    EXPECT_NE(layer, nullptr);
    // EXPECT_NE does not end the function, so a null layer has to return here.
    if (!layer) return l;
    char name[64] = {};
    CDBLAYERNAME(&st, layer, name, sizeof name);
    l.name = name;
    l.script = scriptText(file, layer);
    BYTE* base = layer - LOWORD(OBJOPTOOH(&st, layer));
    BYTE* list = ql::store::layerListOf(layer);
    // The list has its count at 2 and, at 12, the offset of an array with one 2-byte record offset
    // per object, in drawing order. A layer without a list gives no objects.
    for (WORD i = 0; list && i < ql::load16(list + 2); ++i)
      l.objects.push_back(objectFacts(file, base + ql::load16(base + ql::load16(list + 12) + 2 * i)));
    OBJUNLOCK(&st, layer);
    return l;
  }
  // Called by RESMGRENUM for each bitmap. The data argument is the address of the pair made in
  // read(): the book entry and the list to fill, so both places must agree on its type.
  static WORD keepName(const RESREF* r, OBJARG data, DWORD) {
    auto* out = reinterpret_cast<std::pair<WORD, std::vector<std::string>*>*>(data);
    char name[RES_NAME_MAX] = {};
    CDBSTATUS st = 0;
    RESMGRGETNAME(&st, name, r->wKind, r->wNumber, out->first);
    out->second->push_back(std::to_string(r->wNumber + 1) + ":" + name);
    return 1;
  }
  // Everything a test looks at in a built book.
  BookFacts read(const std::string& name) {
    BookFacts b;
    CDBSTATUS st = 0;
    CDBHANDLE c = CDBCREATEINSTANCE(&st, noNotify, 1, 0);
    EXPECT_NE(c, 0);
    if (!CDBFILEOPEN(&st, c, path(name).c_str())) {
      // A book that does not open fails the test and gives empty facts; callers check the sizes
      // before they index.
      ADD_FAILURE() << name << " does not open: status " << int(st);
      CDBDESTROYINSTANCE(&st, c);
      return b;
    }
    CDBSELECTCLIENT(&st, c, 1);
    const WORD entry = ql::store::clientStateOf(ql::store::instanceOf(c)->hClientState)->hBookEntry;
    CDBBOOKENTRY* e = ql::store::bookEntryOf(entry);
    BYTE* book = e->lpBook;
    b.width = ql::load16(book + BOOK_WIDTH);
    b.height = ql::load16(book + BOOK_HEIGHT);
    b.script = scriptText(e->hObjFile, book);
    std::vector<OBJID> bkSeen;
    for (WORD i = 0; i < ql::load16(book + BOOK_PAGECOUNT); ++i) {
      // The entry of page i in the book's page list; the page's object id lies at offset 8.
      BYTE en[CHUNK_ENTRY];
      EXPECT_TRUE(ql::store::layerEntry(&st, book, true, i, en));
      b.pages.push_back(layerFacts(e->hObjFile, ql::load32(en + 8)));
      // Locked only long enough to read the background's id, as layerFacts takes its own locks.
      auto* page = static_cast<BYTE*>(OBJLOCK(&st, e->hObjFile, ql::load32(en + 8)));
      const OBJID bk = ql::load32(page + PAGE_BKGND);
      OBJUNLOCK(&st, page);
      // Backgrounds are told apart by id, not by name. Pages on Plain, Plain and Dark give two
      // backgrounds but three pageBackgrounds.
      if (std::find(bkSeen.begin(), bkSeen.end(), bk) == bkSeen.end()) {
        bkSeen.push_back(bk);
        b.backgrounds.push_back(layerFacts(e->hObjFile, bk));
      }
      b.pageBackgrounds.push_back(layerFacts(e->hObjFile, bk).name);
    }
    std::pair<WORD, std::vector<std::string>*> walk{entry, &b.bitmaps};
    RESMGRENUM(&st, RES_BITMAP, entry, keepName, reinterpret_cast<OBJARG>(&walk), 0);
    CDBFILECLOSE(&st, c, TRUE);
    CDBDESTROYINSTANCE(&st, c);
    return b;
  }
};

// Compares the corners as stored, so a rectangle with swapped sides is not the same.
inline bool sameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace bookdesctest
