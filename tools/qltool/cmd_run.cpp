// qltool run-block: assembles a handler block from its text form, runs one
// of its handlers in the executor and prints the result and the errors.
//
//   qltool run-block [--handler N] [--steps N] [--list] [--raw] (FILE | -e TEXT)
//
// With --raw, FILE holds a compiled block as it is stored (qltool compile
// --raw writes one) instead of the assembler's text.
// The operator built-ins are installed. In -e TEXT, "|" separates lines. The result is printed as its value word
// and, for values with a text form, that text; each reported error as
// "error CLASS/CODE at OFFSET (MNEMONIC): MESSAGE".
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "command.h"
#include "platform/cp1252.h"
#include "script/assembler.h"
#include "script/executor.h"
#include "script/opcodes.h"
#include "session/session.h"
#include "values/heap.h"
#include "values/value.h"

namespace {

void report(const ql::session::Reported& r) {
  const char* name = ql::script::opInfo(r.place.opcode).name;
  std::printf("error %u/%u at 0x%04x (%s): %s\n", r.wClass, r.wCode, unsigned(r.place.offset), *name ? name : "?",
              r.message.c_str());
}

int cmdRunBlock(const QlArgs& args) {
  unsigned handler = 0;
  unsigned long long steps = 0;
  bool list = false, raw = false;
  std::string text;
  bool haveText = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--handler" && i + 1 < args.size()) {
      handler = static_cast<unsigned>(std::strtoul(args[++i].c_str(), nullptr, 0));
    } else if (args[i] == "--steps" && i + 1 < args.size()) {
      steps = std::strtoull(args[++i].c_str(), nullptr, 0);
    } else if (args[i] == "--list") {
      list = true;
    } else if (args[i] == "--raw") {
      raw = true;
    } else if (args[i] == "-e" && i + 1 < args.size()) {
      text = ql::platform::cp1252::fromUtf8(args[++i]);
      for (char& c : text) {
        if (c == '|') c = '\n';
      }
      haveText = true;
    } else if (!haveText) {
      std::ifstream in(args[i], std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "qltool: cannot read %s\n", args[i].c_str());
        return 1;
      }
      std::ostringstream s;
      s << in.rdbuf();
      text = s.str();
      haveText = true;
    } else {
      return qlUsage("run-block");
    }
  }
  if (!haveText) return qlUsage("run-block");

  ql::script::AssembledBlock block;
  if (raw) block.bytes.assign(text.begin(), text.end());
  else block = ql::script::assemble(text);
  if (!raw && !block.ok()) {
    std::fprintf(stderr, "qltool: %s\n", block.error.c_str());
    return 1;
  }
  if (list && !raw) {
    WORD n = ql::load16(&block.bytes[16]);
    WORD codeOff = ql::load16(&block.bytes[8]);
    for (WORD k = 0; k < n; ++k) {
      size_t start = codeOff + ql::load16(&block.bytes[20 + 4 * k]);
      size_t end = k + 1 < n ? codeOff + ql::load16(&block.bytes[24 + 4 * k]) : block.bytes.size();
      const char* name = reinterpret_cast<const char*>(&block.bytes[start + ql::load16(&block.bytes[start + 5])]);
      size_t codeEnd = start + ql::load16(&block.bytes[start + 5]);
      std::printf("handler %u %s (kind %u), %zu bytes\n", k, name, block.bytes[start], end - start);
      std::fputs(ql::script::disassemble(&block.bytes[start + 29], codeEnd - start - 29).c_str(), stdout);
    }
  }

  ql::session::Session session(ql::session::languageOnly());
  session.onReport(report);
  PLCONTEXT& ctx = *session.context();
  ql::script::setStepBudget(steps);
  int rc = 0;
  WORD status = 0;
  WORD seg = PLREGISTERBLOCK(block.bytes.data(), static_cast<DWORD>(block.bytes.size()), &status);
  DWORD code = seg ? PLHANDLERADDRESS(seg, handler) : 0;
  if (!code) {
    std::fprintf(stderr, "qltool: no handler %u in the block (status %u)\n", handler, status);
    rc = 1;
  } else {
    PLEXECRECORD rec{};
    VALUE v = PLEXECUTE(&rec, code);
    std::printf("result 0x%08x", v);
    VALUE t = 0;
    ql::value::QuietScope quiet;
    if (v != VALUE_EMPTY && VALUEISHEAPWORD(v) && VALUETOSTRING(&ctx, &t, v)) {
      const char* p = nullptr;
      DWORD n = 0;
      if (ql::value::stringView(&ctx, t, &p, &n)) std::printf(" \"%s\"", ql::platform::cp1252::toUtf8(std::string(p, n)).c_str());
      if (t != v) VALUEFREE(&ctx, t);
    } else if (VALUEKIND(v) == VK_INTEGER) {
      std::printf(" %ld", static_cast<long>(VALUEINT(v)));
    }
    std::printf("\n");
    rc = session.reported().empty() ? 0 : 1;
    PLUNREGISTERBLOCK(seg);
  }
  return rc;
}

QlCommand runBlock{"run-block",
                   "run-block [--handler N] [--steps N] [--list] [--raw] (FILE | -e TEXT)  run a handler block",
                   cmdRunBlock};

}  // namespace
