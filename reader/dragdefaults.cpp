// The defaults of AllowDrag and AllowDrop (see dragdefaults.h).
#include "reader/dragdefaults.h"

#include "reader/tracking.h"
#include "render/propids.h"
#include "script/builtin_args.h"
#include "script/shell_hooks.h"
#include "store/objref.h"

namespace ql::reader {

bool dragAnswerDefault(PLCONTEXT* ctx, WORD number, VALUE target) {
  if (number != kMsgAllowDrag && number != kMsgAllowDrop) return false;
  const WORD property = number == kMsgAllowDrag ? GOPROP_ALLOWDRAG : GOPROP_ALLOWDROP;
  const DWORD ref = ql::script::operandRef(ctx, target);
  if (!ref || ref == CDBREF_NULL) return true;
  CDBSTATUS st = 0;
  const DWORD on = CDBGETVALUE(&st, ref, property, 0, 0);
  if (!st) ql::script::answerDefault(logicalValue(on != 0));
  return true;
}

}  // namespace ql::reader
