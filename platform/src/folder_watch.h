// FolderWatch: tells, without a path look-up, that nothing was made, removed,
// renamed or touched in one host folder (nor the folder itself) since it was
// last armed. Invariant: unchanged() answers true only while a live watch of
// exactly that folder exists in this process and no event has come since the
// last arm(); every doubt (no watch, other folder, an event, a fork) answers
// false, so a caller falls back to looking at the folder itself.
#pragma once

#include <string>

namespace ql::platform::dos::detail {

class FolderWatch {
 public:
  FolderWatch() = default;
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  ~FolderWatch();

  // Drops what has come so far and watches `dir` from now on. Call it before
  // looking at the folder, so that a change made after the look is seen.
  void arm(const std::string& dir);
  // True when `dir` is the watched folder and nothing happened to it since arm().
  bool unchanged(const std::string& dir);

 private:
  void drain();
  int fd_ = -1;
  int wd_ = -1;
  unsigned forks_ = 0;  // forks counted when fd_ was made
  bool trusted_ = false;
  std::string dir_;
};

}  // namespace ql::platform::dos::detail
