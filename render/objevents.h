// Script events of drawn objects: an object asks the shell to send it one
// of its script messages (notification 80 with an event record); the store
// turns the object into a reference for the record, and the shell sends the
// message when it is ready. Nothing happens for an object no instance shows.
#pragma once

#include "platform/types.h"

namespace ql::render {

// Event numbers of the events drawn objects post.
enum : WORD { OBJEVENT_KEYMNEMONIC = 220 };

// Posts the event for the object to the instance that shows it; false when
// none does.
bool postObjectEvent(void* object, WORD event);

}  // namespace ql::render
