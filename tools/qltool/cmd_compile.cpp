// qltool compile: a script compiled into its handler block, shown as the
// header, the handler index, the debug table and each handler's code.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "platform/cp1252.h"
#include "platform/kernel.h"
#include "ql30cmp/block.h"
#include "ql30cmp/compile.h"
#include "ql30cmp/opcodes.h"

namespace {

using namespace ql::cmp;

// Source text from a file or from -e goes through one compiler call, whose results come back as
// global memory handles. bytesOf copies the code and debug blocks into vectors and frees their
// handles, so the steps after it work on plain copies and a null handle simply gives an empty
// vector. readBlock then turns the bytes into offsets, and the header, index and handler listings
// are printed from those. The --raw output is written before that parse, so a block that does not
// read back is still on disk to look at.
std::vector<BYTE> bytesOf(HGLOBAL h, WORD size) {
  std::vector<BYTE> v;
  if (!h) return v;
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
  if (p) v.assign(p, p + size);
  GlobalUnlock(h);
  GlobalFree(h);
  return v;
}

// The positions in h count from the start of the whole block b, not from the handler. They index b
// without a bounds check here, so h must come from a readBlock call that returned Ok for this same
// block.
void printHandler(const std::vector<BYTE>& b, const BlockHandler& h) {
  std::printf("handler \"%s\" kind %u: record %zu, %u parameter bytes, %u local bytes, code %zu bytes\n",
              ql::platform::cp1252::toUtf8(h.name).c_str(), h.kind, h.record, h.paramBytes, h.localBytes, h.codeLength);
  // Both values are relative to the handler's code. With code 40, instructionsEnd 52 and
  // codeLength 20, end is 12: bytes 0 to 11 are disassembled and the last 8 are shown as
  // constants.
  size_t at = 0, end = h.instructionsEnd - h.code;
  std::string line;
  while (at < end) {
    size_t n = disassemble(&b[h.code + at], end - at, at, line);
    // A length of zero would leave at unchanged and the loop would never end, so the listing stops
    // there. The constants are still printed.
    if (n == 0) break;
    std::string hex;
    for (size_t i = 0; i < n; ++i) {
      // Two hex digits, a space and the closing zero fill the four chars exactly.
      char x[4];
      std::snprintf(x, sizeof x, "%02X ", b[h.code + at + i]);
      hex += x;
    }
    // The 27 columns hold nine bytes at three chars each; a longer instruction pushes its text to
    // the right.
    std::printf("  %04zX  %-27s %s\n", at, hex.c_str(), line.c_str());
    at += n;
  }
  if (h.codeLength > end) {
    std::printf("  constants:");
    for (size_t i = end; i < h.codeLength; ++i) {
      BYTE c = b[h.code + i];
      // A zero byte shows as a bar, so the bytes 41 42 00 43 print as AB |C.
      if (c == 0) std::printf(" |");
      else if (c >= 32 && c < 127) std::printf("%c", c);
      else std::printf("\\x%02X", c);
    }
    std::printf("\n");
  }
}

int cmdCompile(const QlArgs& args) {
  WORD flags = CF_CODE | CF_DEBUG;
  std::string text;
  bool haveText = false;
  std::string raw;
  for (size_t i = 0; i < args.size(); ++i) {
    // The form bits are cleared before the new value goes in, so when both --command and --expr
    // are given the later one counts.
    if (args[i] == "--command") flags = static_cast<WORD>((flags & ~CF_FORM_MASK) | 2);
    else if (args[i] == "--expr") flags = static_cast<WORD>((flags & ~CF_FORM_MASK) | 3);
    else if (args[i] == "--raw" && i + 1 < args.size()) raw = args[++i];
    else if (args[i] == "-e" && i + 1 < args.size() && !haveText) {
      // Text from the command line is converted from UTF-8, while a file's bytes are taken as they
      // are. haveText allows one source only: a second -e or file name ends in the usage text.
      text = ql::platform::cp1252::fromUtf8(args[++i]);
      haveText = true;
    } else if (!haveText && args[i][0] != '-') {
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
      return qlUsage("compile");
    }
  }
  if (!haveText) return qlUsage("compile");
  COMPILERESULT r{};
  if (!COMPILERCOMPILETEXT(&r, text.c_str(), flags)) {
    std::fprintf(stderr, "error %u (status %u) at offset %u, length %u: %s\n", r.wError, r.wStatus, r.wErrPos,
                 r.wErrLen, ql::platform::cp1252::toUtf8(r.szError).c_str());
    return 1;
  }
  std::vector<BYTE> block = bytesOf(r.hCode, r.cbCode);
  std::vector<BYTE> debug = bytesOf(r.hDebug, r.cbDebug);
  // The text block is not shown, only its length r.cbText, but its handle still has to be freed
  // here.
  if (r.hText) GlobalFree(r.hText);
  if (!raw.empty()) {
    std::ofstream out(raw, std::ios::binary);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
  }
  BlockInfo info = readBlock(block.data(), block.size());
  if (info.status != BlockStatus::Ok) {
    std::fprintf(stderr, "qltool: the block does not read back: %s\n", info.why.c_str());
    return 1;
  }
  std::printf("block: %zu bytes, format 0x%04X, event mask 0x%08X, code area at %zu (%u stored), text %u bytes\n",
              block.size(), kBlockFormat, info.mask, info.codeArea, info.codeAreaLength, r.cbText);
  std::printf("index: %zu handler(s)\n", info.handlers.size());
  for (const BlockHandler& h : info.handlers)
    std::printf("  hash 0x%04X  offset %5u  kind %u  %s\n", h.hash, h.codeOffset, h.kind,
                ql::platform::cp1252::toUtf8(h.name).c_str());
  DebugTableInfo d = readDebugTable(debug.data(), debug.size());
  if (!debug.empty()) {
    std::printf("debug table: %zu bytes\n", debug.size());
    for (size_t g = 0; g < d.groups.size(); ++g)
      for (const DebugEntry& e : d.groups[g])
        std::printf("  group %zu  %s  pc %04X  text %u+%u\n", g, e.kind == kDebugHandler ? "handler  " : "statement",
                    e.pc, e.textPos, e.textLen);
  }
  for (const BlockHandler& h : info.handlers) printHandler(block, h);
  return 0;
}

QlCommand compileCmd{"compile", "compile [--command|--expr] [--raw OUT] FILE | -e TEXT  compiled handler block",
                     cmdCompile};

}  // namespace
