// References to the graphic objects of a page or background by name or
// idnumber (`rectangle "Box"`, `field id 12 of page 2`): the object values
// the property built-ins and sends take.
#pragma once

namespace ql::script {

// Built-in numbers: (layer, name, type) and (layer, idnumber, type).
constexpr unsigned kBuiltinObjectByName = 182, kBuiltinObjectById = 183;

// Installs the built-ins 182 and 183.
void installObjectReferences();

}  // namespace ql::script
