// Shapes on a real page of a book, listed in its drawing order so that the
// renderer's hit test finds them.
#pragma once

#include <gtest/gtest.h>

#include "render/classes.h"
#include "render/display.h"
#include "render/gobject.h"
#include "store/layer.h"
#include "store/layerlist.h"

namespace pageshapes {

constexpr WORD kRectangle = 8;

// A visible rectangle (page units) on top of the page's objects; its record
// in *record when asked.
inline OBJID rectangle(DWORD pageRef, RECT r, OBJID id, BYTE** record = nullptr) {
  BYTE* page = ql::store::layerOf(LOWORD(pageRef))->lpObject;
  CDBSTATUS st = 0;
  const WORD owner = LOWORD(OBJPRINCIPALOO(&st, page));
  const WORD size = ql::render::graphicClassRow(kRectangle)->size;
  WORD off = GRAPHICALLOC(&st, page, owner, MAKELONG(size, kRectangle));
  EXPECT_NE(off, 0) << int(st);
  auto* g = static_cast<BYTE*>(OBJLOCKNEAR(&st, page, off));
  auto v = ql::render::GraphicObjectView::of(g);
  v.setRect(ql::render::head::kBounds, r);
  v.setByte(ql::render::head::kFlags, static_cast<BYTE>(v.flags() | ql::render::GOF_VISIBLE));
  v.setDword(ql::render::head::kId, id);
  OBJUNLOCK(&st, g);
  OBJCALLMSGNEAR(&st, page, GOMSG_ADDENTRY, 0xFFFF, off);
  EXPECT_EQ(st, 0);
  IMINVALIDATEDRAWLISTS();
  if (record) *record = static_cast<BYTE*>(OBJLOCKNEAR(&st, page, off));
  if (record && *record) OBJUNLOCK(&st, *record);
  return id;
}

}  // namespace pageshapes
