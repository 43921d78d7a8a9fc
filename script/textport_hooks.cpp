// The reader's text import and export of records, as the runtime reaches
// them (see textport_hooks.h).
#include "script/textport_hooks.h"

namespace ql::script {
namespace {

TextPortHooks& table() {
  static TextPortHooks t;
  return t;
}

}  // namespace

TextPortHooks setTextPortHooks(const TextPortHooks& hooks) {
  TextPortHooks old = table();
  table() = hooks;
  return old;
}

const TextPortHooks& textPortHooks() { return table(); }

}  // namespace ql::script
