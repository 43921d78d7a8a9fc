// Built-in properties of objects: `get the name of rectangle "Box"`,
// `bounds of self`, `set fillcolor of self to 65280`. The get and set
// built-ins of each family of values (137-152) resolve the object value,
// convert the value through the one property conversion (script/propvalue.h)
// and call the object's class through the store; the class damages what it
// changes, so a set repaints only the object's area.
#pragma once

#include <string>

#include "platform/types.h"
#include "store/dispatch.h"
#include "values/value.h"

namespace ql::script {

// Installs the built-ins 137-152 and the object references they take.
void installObjectProperties();

// The errors of the property built-ins: a store status of a property get or
// set (127, no class answers it: 4/8033 naming the property's word; another:
// class 2 of that status), and a value that names no object (3/8151).
void raisePropertyStatus(PLCONTEXT* ctx, CDBSTATUS st, WORD id);
void raiseNotObject(PLCONTEXT* ctx, VALUE v);

// Reads property `p` of the object through the shell's hooks, then its
// class (a text longer than the first room is read again with the room the
// class asks for); answers the store's status (0 when read), raising
// nothing.
struct PropertyInfo;
struct GetterAnswer;
CDBSTATUS readProperty(PLCONTEXT* ctx, DWORD ref, const PropertyInfo& p, GetterAnswer* answer);
// The object's whole text (`text of`), to its zero; the store's status
// (raising nothing) when it cannot be read.
CDBSTATUS readObjectText(PLCONTEXT* ctx, DWORD ref, std::string* text);

}  // namespace ql::script
