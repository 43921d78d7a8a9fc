// qlnnet3: the network access provider as a program of its own. The server
// library starts it with the single argument "Quillon" and a private channel
// on the descriptor named by QUILLON_NET_CHANNEL; it serves that parent only
// and ends when the parent goes away.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "netprov/provider.h"
#include "platform/cp1252.h"

namespace {
// One provider per parent: a second copy for the same parent ends at once.
bool firstInstance(const char* parent) {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/qlnnet3-" + std::to_string(getuid()) + "-" +
                     (parent ? parent : "0") + ".lock";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  return true;  // held until the program ends
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !ql::platform::cp1252::equalNoCase(argv[1], "Quillon")) return 0;
  const char* channel = std::getenv("QUILLON_NET_CHANNEL");
  if (!channel || !*channel) return 0;
  char* end = nullptr;
  long fd = std::strtol(channel, &end, 10);
  if (*end || fd < 3 || fd > 1024) return 0;
  int type = 0;
  socklen_t len = sizeof type;
  if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM) return 0;
  if (!firstInstance(std::getenv("QUILLON_NET_PARENT"))) return 0;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  std::signal(SIGPIPE, SIG_IGN);
  SetHandleCount(255);
  return ql::netprov::runOnChannel(static_cast<int>(fd));
}
