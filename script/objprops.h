// Built-in properties of objects: `get the name of rectangle "Box"`,
// `bounds of self`, `set fillcolor of self to 65280`. The get and set
// built-ins of each family of values (137-152) resolve the object value,
// convert the value through the one property conversion (script/propvalue.h)
// and call the object's class through the store; the class damages what it
// changes, so a set repaints only the object's area.
#pragma once

namespace ql::script {

// Installs the built-ins 137-152 and the object references they take.
void installObjectProperties();

}  // namespace ql::script
