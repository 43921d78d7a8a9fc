// The families of standard built-ins (commands and functions of the
// language), each installed from its own table, and the one routine that
// installs them all. Built-ins of parts not yet present (menus, viewers,
// transitions, printing, DDE, OLE, search) are left to those parts; until
// they install theirs, calling one raises 4/8017 naming its word.
#pragma once

#include <string>

namespace ql::script {

// Every family below, then the stand-in for the numbers still empty.
void installStandardBuiltins();
// Whether scripts may reach outside the runtime: files, programs, libraries
// and waiting. Fuzz targets and tests of arbitrary scripts turn it off; then
// every file and program is refused (4/8402), no library links (4/8406)
// and pause returns at once. On by default.
void setOutsideAccess(bool allowed);
bool outsideAccess();
// The word of a built-in ("readfile", "sqrt"), empty when it has none.
std::string builtinWord(unsigned number);
// Whether built-in `number` runs the stand-in that raises 4/8017 naming its
// word (no family, part or reader has installed its routine).
bool runsStandIn(unsigned number);

void installMath();         // builtin_math.cpp
void installFinance();      // builtin_finance.cpp
void installText();         // builtin_text.cpp
void installFiles();        // builtin_files.cpp
void installShellCommands();  // builtin_shell.cpp
void installSort();         // builtin_sort.cpp
void installLinking();      // builtin_dll.cpp
void installSystemQueries();  // builtin_system.cpp
void installObjectCommands();  // builtin_objects.cpp
void installUnits();        // builtin_units.cpp
void installMenus();        // builtin_menu.cpp
void installFill();         // builtin_fill.cpp
void installRichTextCommands();  // builtin_rtf.cpp
void installResourceBuiltins();  // builtin_resource.cpp
void installOleFunctions();      // builtin_ole.cpp
// Gives back the handles that ResourceHandle and GDIhandle handed out (at
// the runtime's end, PLRUNTIMEEXIT).
void releaseResourceHandles();

}  // namespace ql::script
