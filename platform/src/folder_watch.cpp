// FolderWatch over inotify: one non-blocking descriptor, one watch of one
// folder. A read that finds nothing queued is the whole cost of asking.
// A child made by fork shares the parent's descriptor (a read there would eat
// the parent's events), so a fork handler makes every watch in the child
// forget its descriptor: the child arms a fresh one when it asks.
#include "folder_watch.h"

#include <errno.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>

namespace ql::platform::dos::detail {
namespace {

// What changes the folder's time stamp or attributes, and the folder going.
constexpr uint32_t kWatched = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF |
                              IN_MOVE_SELF;
constexpr size_t kEventBuffer = 4096;

std::atomic<unsigned> g_forks{0};

unsigned forkCount() {
  static const bool registered = [] {
    ::pthread_atfork(nullptr, nullptr, [] { g_forks.fetch_add(1, std::memory_order_relaxed); });
    return true;
  }();
  (void)registered;
  return g_forks.load(std::memory_order_relaxed);
}

}  // namespace

FolderWatch::~FolderWatch() {
  if (fd_ >= 0 && forks_ == g_forks.load(std::memory_order_relaxed)) ::close(fd_);
}

void FolderWatch::drain() {
  alignas(inotify_event) char buf[kEventBuffer];
  while (::read(fd_, buf, sizeof buf) > 0) {
  }
}

void FolderWatch::arm(const std::string& dir) {
  unsigned forks = forkCount();
  if (fd_ >= 0 && forks_ != forks) {
    ::close(fd_);  // the child's copy only; the parent keeps its own
    fd_ = -1;
  }
  if (fd_ < 0) {
    wd_ = -1;
    dir_.clear();
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    forks_ = forks;
    if (fd_ < 0) {
      trusted_ = false;
      return;
    }
  }
  if (wd_ >= 0 && dir != dir_) ::inotify_rm_watch(fd_, wd_);
  drain();
  wd_ = ::inotify_add_watch(fd_, dir.c_str(), kWatched);
  dir_ = wd_ >= 0 ? dir : std::string();
  trusted_ = wd_ >= 0;
}

bool FolderWatch::unchanged(const std::string& dir) {
  if (!trusted_ || fd_ < 0 || dir != dir_ || forks_ != g_forks.load(std::memory_order_relaxed)) return false;
  alignas(inotify_event) char probe[sizeof(inotify_event) + 256];
  if (::read(fd_, probe, sizeof probe) < 0 && errno == EAGAIN) return true;
  trusted_ = false;  // an event, an error or the folder gone: arm again before trusting
  return false;
}

}  // namespace ql::platform::dos::detail
