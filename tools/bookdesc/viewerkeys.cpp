// The viewer settings of book descriptions (see viewerkeys.h).
#include "tools/bookdesc/viewerkeys.h"

#include "platform/kernel.h"

namespace ql::bookdesc {

const ViewerKey* viewerKey(const std::string& key) {
  for (const ViewerKey& k : kViewerKeys)
    if (lstrcmpi(key.c_str(), k.key) == 0) return &k;
  return nullptr;
}

}  // namespace ql::bookdesc
