// The line style, pattern and colours of an object record, kept together
// with the pen and brush the record holds in its handle slots.
#include "render/classes.h"
#include "render/gobject.h"
#include "render/patterns.h"

namespace ql::render {
namespace {


bool validStyle(BYTE s) { return s >= 1 && s <= LINESTYLE_MAX; }
bool validPattern(BYTE p) { return (p >= 1 && p <= PATTERN_STRIPCOUNT) || p >= PATTERN_HOLLOW; }

// Locks the pen and brush for the values and colours, gives the record's old
// ones back and stores the new. Nothing changes when a lock fails.
bool relock(CDBSTATUS* st, GraphicObjectView& v, const GRAPHICCLASSROW& row, BYTE style, BYTE pattern,
            COLORREF stroke, COLORREF fill) {
  // A field that a new record left at 0 stays unset while it is not given a value.
  const bool line = row.lineStyle != 0 && !(style == 0 && v.byte(row.lineStyle).value_or(0) == 0);
  const bool filled = row.pattern != 0 && !(pattern == 0 && v.byte(row.pattern).value_or(0) == 0);
  if ((line && !validStyle(style)) || (filled && !validPattern(pattern))) {
    *st = CDBSTATUS_BAD_VALUE;
    return false;
  }
  if ((line && !v.word(row.penSlot)) || (filled && !v.word(row.brushSlot))) {
    *st = CDBSTATUS_DAMAGED;  // a record too short for its class
    return false;
  }
  HPEN pen = line ? LOCKPEN(style, stroke) : 0;
  if (line && !pen) {
    *st = CDBSTATUS_CANNOT_MAKE_RESOURCE;
    return false;
  }
  HBRUSH brush = filled ? LOCKPATTERN(pattern, stroke, fill) : 0;
  if (filled && !brush) {
    if (pen) UNLOCKPEN(style, pen);
    *st = CDBSTATUS_CANNOT_MAKE_RESOURCE;
    return false;
  }
  if (line) {
    BYTE oldStyle = v.byte(row.lineStyle).value_or(0);
    if (WORD old = v.word(row.penSlot).value_or(0)) UNLOCKPEN(oldStyle, old);
    v.setByte(row.lineStyle, style);
    v.setWord(row.penSlot, pen);
  }
  if (filled) {
    BYTE oldPattern = v.byte(row.pattern).value_or(0);
    if (WORD old = v.word(row.brushSlot).value_or(0)) UNLOCKPATTERN(oldPattern, old);
    v.setByte(row.pattern, pattern);
    v.setWord(row.brushSlot, brush);
  }
  return true;
}

}  // namespace
}  // namespace ql::render

using namespace ql::render;

extern "C" {

BOOL OBJSETPATTERNS(CDBSTATUS* st, void* record, WORD type, BYTE style, BYTE pattern) {
  *st = 0;
  GraphicObjectView v = GraphicObjectView::of(record);
  const GRAPHICCLASSROW* row = graphicClassRow(type);
  if (!v.valid() || !row) {
    *st = CDBSTATUS_BAD_HANDLE;
    return FALSE;
  }
  if (!row->lineStyle && !row->pattern) return FALSE;
  const bool changed = (row->lineStyle && v.byte(row->lineStyle) != style) ||
                       (row->pattern && v.byte(row->pattern) != pattern);
  if (!relock(st, v, *row, style, pattern, v.stroke(), v.fill())) return FALSE;
  OBJTOUCH(record);
  return changed;
}

BOOL OBJSETPATTERNCOLOR(CDBSTATUS* st, void* record, WORD type, WORD colourHigh, WORD colourLow, BOOL fore) {
  *st = 0;
  GraphicObjectView v = GraphicObjectView::of(record);
  const GRAPHICCLASSROW* row = graphicClassRow(type);
  if (!v.valid() || !row) {
    *st = CDBSTATUS_BAD_HANDLE;
    return FALSE;
  }
  const WORD at = fore ? head::kStroke : head::kFill;
  auto old = v.dword(at);
  if (!old) {
    *st = CDBSTATUS_DAMAGED;
    return FALSE;
  }
  const COLORREF colour = MAKELONG(colourLow, colourHigh) & 0x00FFFFFF;
  v.setDword(at, colour);
  // Only what the record holds a handle for needs locking again.
  const bool held = (row->lineStyle && v.word(row->penSlot).value_or(0)) ||
                    (row->pattern && v.word(row->brushSlot).value_or(0));
  if (held) {
    BYTE style = row->lineStyle ? v.byte(row->lineStyle).value_or(0) : 0;
    BYTE pattern = row->pattern ? v.byte(row->pattern).value_or(0) : 0;
    if (!relock(st, v, *row, style, pattern, v.stroke(), v.fill())) {
      v.setDword(at, *old);
      return FALSE;
    }
  }
  OBJTOUCH(record);
  return (*old & 0x00FFFFFF) != colour;
}

}  // extern "C"
