// Starting programs: WinExec splits its command line into words (double
// quotes group words) and starts the program with that argument vector,
// never through a shell. A program named by a DOS path resolves through the
// drive map; a bare name is looked for on the host's search path.
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "platform/dospath.h"
#include "platform/kernel.h"

extern char** environ;

namespace {
std::vector<std::string> splitWords(const char* cmd) {
  std::vector<std::string> words;
  std::string cur;
  bool quoted = false, any = false;
  for (const char* p = cmd; *p; ++p) {
    char c = *p;
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) words.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur.push_back(c);
      any = true;
    }
  }
  if (any) words.push_back(cur);
  return words;
}
}  // namespace

extern "C" {

UINT PlatformExecArgv(const char* const* argv, UINT show) {
  (void)show;
  if (!argv || !argv[0] || !*argv[0]) return 2;
  std::string program = argv[0];
  bool dosPath = program.find('\\') != std::string::npos || (program.size() > 1 && program[1] == ':');
  if (dosPath) {
    program = ql::platform::dos::resolve(program);
    if (program.empty()) return 2;
  }
  std::vector<char*> args;
  args.push_back(const_cast<char*>(program.c_str()));
  for (size_t i = 1; argv[i]; ++i) args.push_back(const_cast<char*>(argv[i]));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = dosPath ? posix_spawn(&pid, program.c_str(), nullptr, nullptr, args.data(), environ)
                   : posix_spawnp(&pid, program.c_str(), nullptr, nullptr, args.data(), environ);
  if (rc != 0) return 2;
  // A child that could not run its program ends at once with 127.
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 127) return 2;
  return 33;
}

UINT WinExec(LPCSTR cmdLine, UINT show) {
  if (!cmdLine) return 2;
  std::vector<std::string> words = splitWords(cmdLine);
  if (words.empty()) return 2;
  std::vector<const char*> argv;
  for (const auto& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  return PlatformExecArgv(argv.data(), show);
}

}  // extern "C"
