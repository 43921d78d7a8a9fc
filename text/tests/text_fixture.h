#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/user.h"
#include "ql30utl/units.h"
#include "render/classes.h"
#include "render/gobject.h"
#include "store/bookfont.h"
#include "store/client.h"
#include "store/dispatch.h"
#include "store/pagelist.h"
#include "store/resmgr.h"
#include "store/tests/book_fixture.h"
#include "text/caret.h"
#include "text/chunks.h"
#include "text/fieldclass.h"
#include "text/field.h"
#include "text/hotwords.h"
#include "text/layout.h"
#include "text/lines.h"
#include "text/paint.h"

// A client with a new book, one page segment, and fields made in it.
class FieldTest : public booktest::BookTest {
 protected:
  void SetUp() override {
    BookTest::SetUp();
    client_ = newClient();
    CDBSTATUS st = 0;
    ASSERT_TRUE(CDBFILENEW(&st, client_, 0, 0)) << int(st);
    ASSERT_TRUE(CDBSELECTCLIENT(&st, client_, 1)) << int(st);
    GRAPHICREGISTERCLASSES();
    FLDREGISTERCLASSES();
    file_ = ql::store::context().hBookFile;
    page_ = OBJNEWSEG(&st, file_, 5, 120);
    ASSERT_NE(page_, 0u) << int(st);
    seg_ = static_cast<uint8_t*>(OBJLOCK(&st, file_, page_));
    ASSERT_NE(seg_, nullptr);
    ql::text::editState() = ql::text::EditState{};
  }
  void TearDown() override {
    FLDRELEASE();
    ql::text::setBackgroundMode(false);
    ql::text::setRecordFieldPage(nullptr);
    ql::text::setFocusField(nullptr);
    ql::text::setNoRecordPage(false);
    CDBSTATUS st = 0;
    OBJUNLOCK(&st, seg_);
    BookTest::TearDown();
  }
  // A field record with its bounds (page units), border style and colours.
  uint8_t* makeField(RECT bounds, BYTE border = 1, WORD type = 10, uint8_t* inSeg = nullptr) {
    CDBSTATUS st = 0;
    uint8_t* seg = inSeg ? inSeg : seg_;
    WORD off = GRAPHICALLOC(&st, seg, OBJPRINCIPALOO(&st, seg), MAKELONG(60, type));
    EXPECT_NE(off, 0) << int(st);
    // The record lies in a segment the test holds locked: the lock taken to
    // reach it is given back at once, so that nothing outlives the book.
    auto* rec = static_cast<uint8_t*>(OBJLOCKNEAR(&st, seg, off));
    OBJUNLOCK(&st, rec);
    ql::store32(rec, 0x10000u + off);
    ql::render::GraphicObjectView v(rec, 60, type);
    v.setRect(ql::render::head::kBounds, bounds);
    v.setDword(ql::render::head::kStroke, 0x000000);
    v.setDword(ql::render::head::kFill, 0xFFFFFF);
    rec[ql::text::fld::kBorderStyle] = border;
    ql::store16(rec + ql::text::fld::kTabSpacing, 720);
    rec[ql::text::fld::kFlagsA] |= ql::text::FLA_LAYOUTPENDING;
    return rec;
  }
  // Selects a field and gives it a text, laid out to the end.
  void fill(uint8_t* rec, const std::string& text) {
    CDBSTATUS st = 0;
    ASSERT_TRUE(FLDSELECT(&st, rec, TRUE)) << int(st);
    ASSERT_TRUE(FLDREPLACETEXT(0, ql::text::current().wTextLength, text.data(), static_cast<WORD>(text.size())));
    ASSERT_TRUE(ql::text::layoutToEnd());
  }
  static std::string fieldText() {
    const char* t = ql::text::textBytes();
    return t ? std::string(t, ql::text::current().wTextLength) : std::string();
  }
  // Line starts of the current field.
  static std::vector<WORD> lineStarts() {
    std::vector<WORD> v;
    for (WORD i = 0, n = FLDLINECOUNT(); i < n; ++i) v.push_back(FLDLINESTART(i));
    return v;
  }
  // A font entry of the book for a face, size (points) and style bits.
  static WORD style(const char* face, int points, BYTE bits = 0) {
    BYTE d[FONTDESC_SIZE] = {};
    std::strncpy(reinterpret_cast<char*>(d), face, 31);
    ql::store16(d + 32, static_cast<WORD>(points * 20));
    d[34] = VARIABLE_PITCH | FF_SWISS;
    d[36] = bits;
    CDBSTATUS st = 0;
    WORD e = CDBADDBOOKFONT(&st, d);
    EXPECT_NE(e, 0) << int(st);
    ql::text::reloadBlocks();
    return e;
  }

  // A background of the book made as the store makes it (a layer with its
  // member table) and `count` pages on it, each locked; an id of 0 (and
  // no segments) when the store refuses one.
  struct Layers {
    OBJID background = 0;
    uint8_t* backgroundSeg = nullptr;
    std::vector<uint8_t*> pages;
  };
  Layers newBackgroundAndPages(int count) {
    Layers out;
    CDBSTATUS st = 0;
    LAYERCREATEREC br{};
    br.hFile = file_;
    br.bkgndNumber = 3;
    out.background = CDBNEWBACKGROUNDOBJECT(&st, &br);
    EXPECT_NE(out.background, 0u) << int(st);
    if (!out.background) return out;
    out.backgroundSeg = static_cast<uint8_t*>(OBJLOCK(&st, file_, out.background));
    for (int i = 0; i < count; ++i) {
      LAYERCREATEREC pr{};
      pr.hFile = file_;
      pr.idBkgnd = out.background;
      pr.pageNumber = static_cast<WORD>(i + 1);
      const OBJID id = CDBNEWPAGEOBJECT(&st, &pr);
      EXPECT_NE(id, 0u) << int(st);
      if (!id) return Layers{};
      out.pages.push_back(static_cast<uint8_t*>(OBJLOCK(&st, file_, id)));
    }
    return out;
  }

  // How many bitmap resources the book holds.
  WORD bitmaps() {
    CDBSTATUS st = 0;
    WORD n = 0;
    RESMGRENUM(&st, RES_BITMAP, CDBFINDBOOKBYFILE(file_),
               [](const RESREF*, OBJARG data, DWORD) -> WORD {
                 ++*reinterpret_cast<WORD*>(data);
                 return 1;
               },
               reinterpret_cast<OBJARG>(&n), 0);
    return n;
  }

  CDBHANDLE client_ = 0;
  HOBJFILE file_ = 0;
  OBJID page_ = 0;
  uint8_t* seg_ = nullptr;
};

// A memory DC with a white bitmap of the given pixel size.
struct Canvas {
  HDC dc = 0;
  HBITMAP bmp = 0;
  HGDIOBJ old = 0;
  int w, h;
  Canvas(int width, int height) : w(width), h(height) {
    HDC screen = GetDC(0);
    dc = CreateCompatibleDC(screen);
    bmp = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(0, screen);
    old = SelectObject(dc, bmp);
    PatBlt(dc, 0, 0, width, height, WHITENESS);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  bool dark(int x, int y) const {
    COLORREF c = GetPixel(dc, x, y);
    return (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 3 * 128;
  }
  // Columns [x0, x1) and rows [y0, y1) hold a dark pixel.
  bool inkIn(int x0, int y0, int x1, int y1) const {
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w, x1); ++x)
        if (dark(x, y)) return true;
    return false;
  }
  COLORREF at(int x, int y) const { return GetPixel(dc, x, y) & 0xFFFFFF; }
};
