// What the OLE client library's two files share: the class that the
// clipboard's link data names.
#pragma once

#include <string>

namespace ql::olecli {
// The class named first in the clipboard's "ObjectLink" (link) or
// "OwnerLink" data, or "" when there is none or it has no terminator.
std::string clipboardClass(bool link);
}  // namespace ql::olecli
