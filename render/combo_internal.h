// What the combo box class's files share among themselves: the run-time
// state to change, the statuses the class answers and the repaint of a
// change (the dropped list included).
#pragma once

#include "platform/types.h"
#include "render/combo.h"

namespace ql::render::combo {


DropState& dropStateForChange();
// The pixel height of one row of the text font (measured on the screen).
int rowHeightOf(const GraphicObjectView& v);
// The dropped list's rectangle in page units (empty when not dropped).
RECT droppedListPage(const GraphicObjectView& v);
// Repaints the combo box, and its dropped list when it has one.
void redraw(void* object);
// The text properties of the class (comboprops.cpp): its font, alignment,
// single line and the text bits. Sets *handled when `id` is one of them.
DWORD comboTextProperty(CDBSTATUS* st, GraphicObjectView& v, WORD id, OBJARG a, OBJARG b, bool get, bool* handled);

}  // namespace ql::render::combo
