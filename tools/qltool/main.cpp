#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "command.h"

namespace {
std::map<std::string, const QlCommand*>& registry() {
  static std::map<std::string, const QlCommand*> commands;
  return commands;
}

void printHelp(FILE* out) {
  std::fprintf(out, "usage: qltool COMMAND [ARGS...]\n\ncommands:\n");
  for (const auto& [name, cmd] : registry()) std::fprintf(out, "  %s\n", cmd->usage);
}
}  // namespace

QlCommand::QlCommand(const char* n, const char* u, QlCommandFn f) : name(n), usage(u), fn(f) {
  registry()[n] = this;
}

int qlUsage(const char* name) {
  auto it = registry().find(name);
  if (it != registry().end()) std::fprintf(stderr, "usage: qltool %s\n", it->second->usage);
  return 2;
}

int main(int argc, char** argv) {
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") ||
      (!std::strcmp(argv[1], "help") && argc == 2)) {   // `help` with arguments is the help command
    printHelp(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  auto it = registry().find(argv[1]);
  if (it == registry().end()) {
    std::fprintf(stderr, "qltool: unknown command '%s'\n", argv[1]);
    printHelp(stderr);
    return 2;
  }
  QlArgs args(argv + 2, argv + argc);
  return it->second->fn(args);
}
