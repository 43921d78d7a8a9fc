// Posting script events of drawn objects through notification 80: the
// object's address in the notification's two words (a pointer token, high
// half first) and the event record (event word, then room for the object's
// reference the store writes) as a token in its 32-bit argument.
#include "render/objevents.h"

#include "platform/user.h"
#include "render/display.h"
#include "store/client.h"

namespace ql::render {
namespace {
constexpr WORD kEventNotify = 80;
constexpr size_t kEventRecord = 16;
}  // namespace

bool postObjectEvent(void* object, WORD event) {
  const WORD instance = object ? IMCLIENTOFOBJECT(object) : 0;
  if (!instance) return false;
  BYTE record[kEventRecord] = {};
  ql::store16(record, event);
  const LPARAM objectToken = PlatformLParamFromPtr(object);
  const LPARAM recordToken = PlatformLParamFromPtr(record);
  CDBNOTIFYINSTANCE(instance, kEventNotify, HIWORD(static_cast<DWORD>(objectToken)),
                    LOWORD(static_cast<DWORD>(objectToken)), static_cast<DWORD>(recordToken));
  PlatformReleaseLParam(recordToken);
  PlatformReleaseLParam(objectToken);
  return true;
}

}  // namespace ql::render
