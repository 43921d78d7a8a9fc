// The table of the field class's editing messages (see fieldmsgs.h): one
// row per message, filled by the editing parts of the engine.
#include "text/fieldmsgs.h"

#include <algorithm>
#include <iterator>

namespace ql::text {
namespace {

struct Row {
  WORD message;
  FLDMESSAGEHANDLER handler;
};
Row g_rows[] = {
    {FLDMSG_CHAR, nullptr},   {FLDMSG_KEY, nullptr},     {FLDMSG_CUT, nullptr},      {FLDMSG_COPY, nullptr},
    {FLDMSG_CLEAR, nullptr},  {FLDMSG_PASTE, nullptr},   {FLDMSG_SEARCH, nullptr},   {FLDMSG_REPLACE, nullptr},
    {0x3055, nullptr},        {0x3056, nullptr},         {0x3057, nullptr},          {FLDMSG_MARKLAST, nullptr},
    {FLDMSG_FREEUNDO, nullptr}, {FLDMSG_UNDO, nullptr},  {FLDMSG_INSERTPICTURE, nullptr},
    {FLDMSG_INSERTMARK, nullptr},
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

extern "C" FLDMESSAGEHANDLER FLDSETMESSAGEHANDLER(WORD message, FLDMESSAGEHANDLER handler) {
  ql::text::Row* r = ql::text::rowOf(message);
  if (!r) return nullptr;
  const FLDMESSAGEHANDLER old = r->handler;
  r->handler = handler;
  return old;
}
