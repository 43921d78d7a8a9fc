// The reader's wrapper of the image store: the picture of the shown page or
// background is stored while the reader keeps its messages flowing, so that
// the user can stop a long store; a stopped store is no failure.
#include "platform/user.h"
#include "reader/shell.h"
#include "reader/storecalls_internal.h"
#include "render/imagestore.h"

namespace {

constexpr CDBSTATUS kStatusStopped = 78;

// The caller's record: whether the user asked to stop.
struct StoreProgress {
  bool stop = false;
};

// Lets waiting messages through while the picture is compressed.
BOOL keepMessagesFlowing(void* record, DWORD, DWORD) {
  MSG msg{};
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<StoreProgress*>(record)->stop ? FALSE : TRUE;
}

}  // namespace

extern "C" WORD VLCDBIMAGESTORE(CDBSTATUS* st, CDBHANDLE client, BOOL background, BOOL quiet) {
  using namespace ql::reader::calls;
  StoreProgress progress;
  return withRetry(st, KIND_CLIENT, [&]() -> WORD {
    const WORD r = CDBIMAGESTORE(st, client, background ? 1 : 0, quiet ? 0 : 1, keepMessagesFlowing, &progress);
    if (*st == kStatusStopped) *st = 0;
    return r;
  });
}
