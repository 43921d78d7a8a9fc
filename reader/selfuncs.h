// The selection commands of scripts (`select`, `unselect`, `align`,
// `extend select`'s objects), with `drag` (a press becomes a drag of an
// object) and the author level's `edit script` and `insert graphic` (refused
// here), in selfuncs.cpp. A selection target is the client of the window that
// shows the object's page or background and the object's offset there (0: the
// layer itself); every target of a command is checked before a selection
// changes, so a refused command leaves every selection as it was.
#pragma once

#include <vector>

#include "store/client.h"
#include "values/value.h"

struct VIEWERREC;
namespace ql::script {
class BuiltinCall;
}

namespace ql::reader {

struct SelectionTarget {
  CDBHANDLE client = 0;
  WORD offset = 0;
  VIEWERREC* viewer = nullptr;
  DWORD ref = 0;
};

// The target of an object argument; false with the error raised.
bool selectionTarget(ql::script::BuiltinCall& call, VALUE v, SelectionTarget* out);
// How a command changes the selection: `select` replaces it (a layer may be
// selected alone), `extend select` joins objects to it as it is (an open
// group's members while a group is open).
enum class SelectionChange { Replace, Join };
// The targets of `items`, each checked as the change will add it (a hidden
// object, or one the selection cannot take, is refused). False with the
// error raised.
bool selectionTargets(ql::script::BuiltinCall& call, const std::vector<VALUE>& items, SelectionChange change,
                      std::vector<SelectionTarget>* out);
// Sends a selection command; a refusal becomes a class 2 error.
bool sendSelection(ql::script::BuiltinCall& call, CDBHANDLE client, WORD command, DWORD flags = 0, DWORD arg = 0);

// Installs them; once the runtime has started.
void installSelectionCommands();
}  // namespace ql::reader
