// The table of the field class's editing messages (see fieldmsgs.h): one
// row per message, filled by the editing parts of the engine.
#include "text/fieldmsgs.h"

#include <algorithm>
#include <iterator>

namespace ql::text {
namespace {

// Keeps a fixed table that pairs each editing message with a replaceable routine; registration and
// lookup both find the row by a linear search in rowOf. Rows are not added or removed at run time,
// so a message counts as an editing message even while its routine is null.
struct Row {
  WORD message;
  FLDMESSAGEHANDLER handler;
};
Row g_rows[] = {
    {GOMSG_CHAR, nullptr},       {GOMSG_KEY, nullptr},        {GOMSG_CUT, nullptr},
    {GOMSG_COPY, nullptr},       {GOMSG_CLEAR, nullptr},      {GOMSG_PASTE, nullptr},
    {GOMSG_SEARCHTEXT, nullptr}, {GOMSG_REPLACETEXT, nullptr}, {GOMSG_TEXTMARK1, nullptr},
    {GOMSG_TEXTMARK2, nullptr},  {GOMSG_TEXTMARK3, nullptr},  {GOMSG_TEXTMARK4, nullptr},
    {GOMSG_TEXTUNDODISCARD, nullptr}, {GOMSG_TEXTUNDOSTEP, nullptr}, {GOMSG_INSERTPICTURE, nullptr},
    {GOMSG_INSERTMARK, nullptr},
};

Row* rowOf(WORD message) {
  auto it = std::find_if(std::begin(g_rows), std::end(g_rows), [&](const Row& r) { return r.message == message; });
  return it == std::end(g_rows) ? nullptr : &*it;
}

}  // namespace

bool isEditingMessage(WORD message) { return rowOf(message) != nullptr; }

FLDMESSAGEHANDLER editingHandler(WORD message) {
  const Row* r = rowOf(message);
  return r ? r->handler : nullptr;
}

}  // namespace ql::text

// Null comes back both for an unknown message and for a known one whose slot was empty;
// isEditingMessage tells the two apart.
extern "C" FLDMESSAGEHANDLER FLDSETMESSAGEHANDLER(WORD message, FLDMESSAGEHANDLER handler) {
  ql::text::Row* r = ql::text::rowOf(message);
  if (!r) return nullptr;
  const FLDMESSAGEHANDLER old = r->handler;
  r->handler = handler;
  return old;
}
