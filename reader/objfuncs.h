// Functions of scripts that ask the reader's windows about objects
// (`objectfrompoint`, `windowRefFromHandle`; objfuncs.cpp).
#pragma once

#include <vector>

#include "store/status.h"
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
// Where a graphic object lies: its offset in its layer's segment, the
// layer's number and its loaded object (null when it did not load, with the
// store's status). False for a reference that names no graphic object.
struct GraphicPlace {
  WORD offset = 0;
  WORD layerNumber = 0;
  void* layer = nullptr;
  CDBSTATUS status = 0;
};
bool graphicPlace(DWORD ref, GraphicPlace* out);
// The window whose store client shows `layer` (a loaded page or background
// object) as its current layer; null when no window shows it.
VIEWERREC* viewerShowingLayer(const void* layer);
// The objects of an argument that names one object or a list of them
// (`select L`, `extend select L`): a list's items in order, else the value
// itself (a text is one object's name, never split at its commas). False
// with the error recorded when the list cannot be read.
bool objectItems(ql::script::BuiltinCall& call, VALUE what, std::vector<VALUE>* out);
// Installs them; once the runtime has started.
void installObjectFunctions();
}  // namespace ql::reader
