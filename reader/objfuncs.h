// Functions of scripts that ask the reader's windows about objects
// (`objectfrompoint`, `windowRefFromHandle`; objfuncs.cpp).
#pragma once

#include "values/value.h"

struct VIEWERREC;
namespace ql::script {
class BuiltinCall;
}

namespace ql::reader {
// The viewer of a window argument of a script function: a window handle
// (the frame's or the client's), or the current viewer for the empty value.
// Null with 3/8227 naming the value when it names no viewer's window.
VIEWERREC* viewerOfWindowArg(ql::script::BuiltinCall& call, VALUE window);
// Installs them; once the runtime has started.
void installObjectFunctions();
}  // namespace ql::reader
