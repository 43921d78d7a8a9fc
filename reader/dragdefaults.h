// The defaults of AllowDrag (196) and AllowDrop (197): the target's
// defaultAllowDrag or defaultAllowDrop property, answered as a logical.
#pragma once

#include "platform/types.h"
#include "script/send.h"
#include "values/value.h"

namespace ql::reader {

using ql::script::kMsgAllowDrag;
using ql::script::kMsgAllowDrop;

// TRUE when `number` is one of the two (having answered through the
// runtime's default answer; a target without the property answers none).
bool dragAnswerDefault(PLCONTEXT* ctx, WORD number, VALUE target);

}  // namespace ql::reader
