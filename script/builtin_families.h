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
// The word of a built-in ("readfile", "sqrt"), empty when it has none.
std::string builtinWord(unsigned number);

void installMath();         // builtin_math.cpp
void installFinance();      // builtin_finance.cpp
void installText();         // builtin_text.cpp
void installFiles();        // builtin_files.cpp
void installShellCommands();  // builtin_shell.cpp
void installSort();         // builtin_sort.cpp
void installLinking();      // builtin_dll.cpp
void installSystemQueries();  // builtin_system.cpp
void installObjectCommands();  // builtin_objects.cpp

}  // namespace ql::script
