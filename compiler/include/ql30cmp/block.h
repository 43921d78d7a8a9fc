// The compiled handler block: the stored form of a compiled script (header,
// handler index, code area of handler records) and its separate debug table.
// Blocks are stored with objects in books and so are outside input: readBlock
// validates every offset, length and name before anything is used.
// See docs/formats.md for the byte layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace ql::cmp {

constexpr WORD kBlockFormat = 0x0221;
constexpr size_t kBlockHeaderSize = 16;
constexpr size_t kHandlerHeaderSize = 29;   // instructions begin here in every handler record
constexpr size_t kMaxBlockSize = 65535;
constexpr size_t kMaxBufferSize = 65519;    // largest request a growable compile buffer may make
constexpr WORD kDebugTableEnd = 0xFFFF;
constexpr size_t kDebugEntrySize = 7;

// Handler kinds: the first byte of a handler record and the seed of its name hash.
enum HandlerKind : BYTE {
  kHandlerMessage = 0,       // to handle
  kHandlerFunction = 1,      // reserved for function handlers
  kHandlerNotifyBefore = 2,  // notifybefore
  kHandlerNotifyAfter = 3,   // notifyafter
  kHandlerGet = 4,           // to get
  kHandlerSet = 8,           // to set
};

// Handler record header fields (offsets from the record's start).
enum : size_t {
  kRecKind = 0,         // byte
  kRecParamBytes = 1,   // byte: parameter bytes declared (the operand of ENTER)
  kRecLength = 2,       // word: bytes of the whole record (header, code, name)
  kRecFlags = 4,        // byte: kRecReturnsValue
  kRecNameOffset = 5,   // word: offset of the zero-terminated name from the record's start
  kRecCodeLength = 7,   // word: bytes of code from offset 29 (instructions, END, constants)
  kRecParamCount = 9,   // word
  kRecLocalBytes = 11,  // word: bytes of locals the handler pushes after NEWFRAME
  kRecTextPos = 13,     // word: where the handler's text begins in the script
  kRecTextLen = 15,     // word
};
enum : BYTE { kRecReturnsValue = 1 };

// Debug entry kinds.
enum : BYTE { kDebugStatement = 0, kDebugHandler = 3 };

struct DebugEntry {
  BYTE kind = kDebugStatement;
  WORD pc = 0;       // offset of the instruction in the handler's code (from byte 29)
  WORD textPos = 0;
  WORD textLen = 0;
  bool operator==(const DebugEntry&) const = default;
};

// One compiled handler before it joins a block.
// A named variable of a handler, for the debugger: where it lives in the
// handler's frame (locals below the frame pointer, parameters above it; a
// system variable's slot holds only its lookup cache).
struct HandlerVariable {
  std::string name;  // as the compiler folds names: lower case
  int disp = 0;
  bool global = false;
  int type = 0;  // declared value type code, 0: none
  bool byRef = false;
};

struct HandlerCode {
  BYTE kind = kHandlerMessage;
  std::string name;
  BYTE paramBytes = 0;
  WORD paramCount = 0;
  WORD localBytes = 0;
  BYTE flags = 0;
  WORD textPos = 0;
  WORD textLen = 0;
  std::vector<BYTE> code;  // from byte 29: instructions, END, then constants
  std::vector<DebugEntry> debug;
  std::vector<HandlerVariable> variables;  // in order of displacement
};

// The handler record (29-byte header, code, name) of a handler.
std::vector<BYTE> handlerRecord(const HandlerCode& h);

// COMPILERHASHNAME: seed plus the sum of the squares of the lower-cased bytes.
WORD hashHandlerName(std::string_view name, WORD seed);

// The built-in event number of a handler name (1-32 set a mask bit), or 0xFFFF.
WORD eventNumber(std::string_view name);

// Collects handlers into a block and a debug table.
class BlockWriter {
 public:
  // Appends a handler; false when a buffer would pass its limit (message 0).
  bool append(const HandlerCode& h);
  // True when a handler of this kind and name (without regard to case) is in the index.
  bool has(BYTE kind, std::string_view name) const;
  size_t handlerCount() const { return index_.size(); }
  // The whole block; `textStored` puts the code area's length in the header
  // (the block travels with stored script text). Empty when it would be
  // 65,536 bytes or more (message 8).
  std::vector<BYTE> block(bool textStored, WORD flagWord = 0) const;
  // Size the block would have.
  size_t blockSize() const;
  // The debug table with its end word, or empty when no handler has entries.
  std::vector<BYTE> debugTable() const;
  DWORD eventMask() const { return mask_; }
  const std::vector<BYTE>& code() const { return code_; }
  // The named variables of each handler appended, in index order.
  const std::vector<std::vector<HandlerVariable>>& variables() const { return variables_; }

 private:
  struct Entry {
    WORD hash;
    WORD offset;
    BYTE kind;
    std::string name;
  };
  std::vector<Entry> index_;
  std::vector<BYTE> code_;
  std::vector<BYTE> debug_;
  std::vector<std::vector<HandlerVariable>> variables_;
  DWORD mask_ = 0;
};

// A handler of a block as the reader found it.
struct BlockHandler {
  WORD hash = 0;
  WORD codeOffset = 0;      // oCode: from the start of the code area
  size_t record = 0;        // offset of the record in the block
  BYTE kind = 0;
  std::string name;
  BYTE paramBytes = 0;
  WORD paramCount = 0;
  WORD localBytes = 0;
  BYTE flags = 0;
  WORD textPos = 0, textLen = 0;
  size_t code = 0;          // offset of the instructions in the block (record + 29)
  size_t codeLength = 0;
  size_t instructionsEnd = 0;  // offset just past the END instruction
};

enum class BlockStatus {
  Ok,
  Old,      // format word below 0x0221: compiled by an older version, compile again
  Damaged,  // anything else that does not hold together
};

struct BlockInfo {
  BlockStatus status = BlockStatus::Damaged;
  std::string why;  // what did not hold, for Damaged and Old
  DWORD mask = 0;
  WORD codeAreaLength = 0;  // header word 12
  WORD flagWord = 0;
  size_t codeArea = 0;      // header word 8
  std::vector<BlockHandler> handlers;
};

// Validates a block: header words, index, every record (bounds, name,
// hash, kind), the event mask against the names, and the instructions of
// every handler (known opcodes, operands inside the code, jumps and code
// data inside the handler, an END closing the instructions).
BlockInfo readBlock(const BYTE* data, size_t size);

// The index of the handler of that kind and name in a validated block, or -1.
int findHandler(const BlockInfo& info, std::string_view name, BYTE kind);

// The debug table read back: per handler that has entries, its entries.
struct DebugTableInfo {
  bool ok = false;
  std::string why;
  std::vector<std::vector<DebugEntry>> groups;
};
DebugTableInfo readDebugTable(const BYTE* data, size_t size);

}  // namespace ql::cmp
