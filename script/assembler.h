// A small assembler for compiled handler blocks, for tests, tools and
// fuzz seeds. It writes the stored block layout: the 16-byte header, the
// handler index and the handlers, each with its 29-byte header (kind byte,
// the offset of its name at byte 5) before its instructions and its name
// after them.
//
// Text form, one item a line; ";" or "--" start a comment:
//   handler NAME [kind K] [hash H]   start a handler (kind and hash default 0)
//   LABEL:                           a position (names are block-wide)
//   MNEMONIC operand ...             an instruction; operands by kind:
//       byte, word, dword: a number (or @LABEL: offset from the
//       handler's first instruction); local: a signed number;
//       relative: a LABEL or a signed number; 8 bytes: a number with a
//       point or exponent is a double, else a 64-bit integer
//   .byte N ..., .word N ..., .dword N ..., .double X, .string "TEXT"
//                                    data (.string adds the 0)
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace ql::script {

struct AssembledBlock {
  std::vector<BYTE> bytes;
  std::string error;  // empty on success; else "line N: ..."
  bool ok() const { return error.empty(); }
};

AssembledBlock assemble(const std::string& text);

// One line per instruction of a handler's code: "offset  MNEMONIC operands".
std::string disassemble(const BYTE* code, size_t size);

}  // namespace ql::script
