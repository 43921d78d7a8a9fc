// The script words of the property identifiers, and which procedure answers
// each identifier for each graphic class. The message and property numbers
// themselves are named in store/msgids.h and store/propids.h.
#pragma once

#include <cstddef>

#include "platform/types.h"
#include "store/msgids.h"
#include "store/propids.h"

namespace ql::render {

// One identifier: its script word (null when scripts cannot name it) and,
// for the unnamed ones the graphic code uses, what it stands for.
struct PropertyId {
  WORD id;
  const char* word;
  const char* label;
};
// Every identifier with a script word, and the unnamed ones of the graphic
// classes, in identifier order.
const PropertyId* propertyIds(size_t* count);
const PropertyId* propertyById(WORD id);
// The identifier of a script word, without regard to case; 0 when none.
WORD propertyByWord(const char* word);

// Who answers an identifier for a class.
enum class PropRoute {
  None,       // the class does not have it: status 127
  Class,      // the class's own getter or setter
  LineShape,  // the line-shape procedures
  Shared,     // GRAPHICGETPROP / GRAPHICSETPROP
};
PropRoute propertyRoute(WORD type, WORD id);
// True when the shared procedures (for any drawn class) know the identifier.
bool isSharedProperty(WORD id);
// The identifiers a class answers itself (not the line-shape or shared ones);
// null for a class without a list of its own.
const WORD* classOwnProperties(WORD type, size_t* count);

}  // namespace ql::render
