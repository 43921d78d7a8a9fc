// The `book build` and `book describe` subcommands (cmd_bookdesc.cpp), which
// the `book` family hands its arguments to (the subcommand word first).
#pragma once

#include "command.h"

int qlBookBuild(const QlArgs& args);
int qlBookDescribe(const QlArgs& args);
