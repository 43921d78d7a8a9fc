// Installs the built-in families of the language in the executor's table.
#include "script/language.h"

#include "script/arrays.h"
#include "script/bookpassword.h"
#include "script/builtin_families.h"
#include "script/cmdwindow.h"
#include "script/evaluate.h"
#include "script/format.h"
#include "script/lists.h"
#include "script/objprops.h"
#include "script/operators.h"
#include "script/references.h"
#include "script/shell_hooks.h"
#include "script/sysprops.h"
#include "script/userprops.h"

namespace ql::script {

void installLanguage() {
  installOperators();
  installReferences();
  installUserProperties();
  installLists();
  installArrays();
  installEvaluate();
  installSystemProperties();
  installFormat();
  installObjectProperties();
  installPageCommands();  // the page, background and book references; `go` asks the shell
  installCommandWindow();
  installStandardBuiltins();
  installBookPasswordCheck();
}

}  // namespace ql::script
