// What the OLE client library's two files share: the clipboard query,
// which also gives the class that the clipboard's link data names.
#pragma once

#include <string>

#include "platform/olecli.h"

namespace ql::platform::olecli {
// The class named first in the clipboard's "ObjectLink" (link) or
// "OwnerLink" data, or "" when there is none or it has no terminator.
std::string clipboardClass(bool link);
// OleQueryLinkFromClip (link) or OleQueryCreateFromClip; when the data
// names a class, it is left in `cls` (read once from the clipboard).
OLESTATUS queryClip(LPCSTR protocol, OLEOPT_RENDER render, OLECLIPFORMAT format, bool link, std::string* cls);
}  // namespace ql::platform::olecli
