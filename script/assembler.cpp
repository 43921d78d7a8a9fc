// The assembler of handler blocks and a plain disassembler.
#include "script/assembler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "script/opcodes.h"

namespace ql::script {

namespace {

// Turns a text of handlers, labels, data directives and instructions into one block of bytes, and
// prints bytes back as instructions. The text is first cut into one item per label, directive or
// instruction, each with its source line for errors. The items are then emitted twice: the first
// pass fixes where each label falls, the second writes the same layout with the label values
// filled in. A header and a handler table, built last because they need the handler count and
// offsets, go in front of the code. The disassembler shares only the opcode table and knows
// nothing of that header.
struct Item {
  unsigned line;
  std::string op;
  std::vector<std::string> args;
};

// Splits at blanks and commas alike, so runs of them never give an empty word. A word that starts
// with a quote runs to the next quote and keeps both, which is how .string tells a text from a
// bare word.
std::vector<std::string> splitArgs(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == ',')) ++i;
    if (i >= s.size()) break;
    if (s[i] == '"') {
      size_t j = s.find('"', i + 1);
      if (j == std::string::npos) j = s.size();
      out.push_back(s.substr(i, j - i + 1));
      i = j + 1;
    } else {
      size_t j = i;
      while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != ',') ++j;
      out.push_back(s.substr(i, j - i));
      i = j;
    }
  }
  return out;
}

// Base 0 takes decimal, 0x hex and leading-zero octal (010 is 8). The whole word must be used up:
// 12x is refused, and value() then tries it as a label.
bool parseInt(const std::string& s, long long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtoll(s.c_str(), &end, 0);
  if (*end == 0) return true;
  unsigned long long u = std::strtoull(s.c_str(), &end, 0);
  out = static_cast<long long>(u);
  return *end == 0;
}

struct Handler {
  std::string name;
  unsigned kind = 0, hash = 0;
  size_t start = 0;  // offset in the code area
};

class Assembler {
 public:
  // Works once per object, since items_ and labels_ are not cleared here. On failure bytes stays
  // empty and error holds the reason.
  AssembledBlock run(const std::string& text) {
    AssembledBlock r;
    if (!parse(text, r.error)) return r;
    for (int pass = 0; pass < 2; ++pass) {
      code_.clear();
      handlers_.clear();
      pass_ = pass;
      for (const Item& it : items_) {
        if (!emit(it, r.error)) return r;
      }
      // The last handler has no handler line after it to close it, so its name is appended here,
      // in both passes alike.
      closeHandler();
    }
    size_t n = handlers_.size();
    // Sixteen header bytes, a u16 count, then four bytes per handler: with two handlers the code
    // area begins at 16 + 2 + 8 = 26.
    size_t codeOff = 16 + 2 + 4 * n;
    // The offsets are stored as u16, so a larger block could not be addressed.
    if (codeOff + code_.size() > 0xFFFF) {
      r.error = "the block is larger than 65,535 bytes";
      return r;
    }
    std::vector<BYTE>& b = r.bytes;
    b.assign(codeOff, 0);
    store16(&b[0], 0x0221);
    store16(&b[6], 16);
    store16(&b[8], static_cast<WORD>(codeOff));
    store16(&b[16], static_cast<WORD>(n));
    for (size_t k = 0; k < n; ++k) {
      // Each entry is the hash given in the source, then the handler's start counted from the code
      // area, not from the block.
      store16(&b[18 + 4 * k], static_cast<WORD>(handlers_[k].hash));
      store16(&b[20 + 4 * k], static_cast<WORD>(handlers_[k].start));
    }
    b.insert(b.end(), code_.begin(), code_.end());
    return r;
  }

 private:
  std::vector<Item> items_;
  std::vector<BYTE> code_;
  std::vector<Handler> handlers_;
  // Kept from the first pass to the second; this is what resolves forward references.
  std::map<std::string, size_t> labels_;  // offset in the code area
  int pass_ = 0;

  bool parse(const std::string& text, std::string& error) {
    std::istringstream in(text);
    std::string line;
    unsigned no = 0;
    while (std::getline(in, line)) {
      ++no;
      bool quoted = false;
      for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        // A semicolon or a double dash starts a comment, except inside quotes; a single dash
        // stays, so -5 is still a number.
        if (!quoted && (line[i] == ';' || (line[i] == '-' && i + 1 < line.size() && line[i + 1] == '-'))) {
          line.resize(i);
          break;
        }
      }
      std::vector<std::string> words = splitArgs(line);
      if (words.empty()) continue;
      // Labels become items of their own, so several may stand before one instruction and all get
      // the same offset.
      while (!words.empty() && words[0].back() == ':') {
        items_.push_back(Item{no, words[0], {}});
        words.erase(words.begin());
      }
      if (words.empty()) continue;
      Item it{no, words[0], {words.begin() + 1, words.end()}};
      items_.push_back(it);
    }
    if (items_.empty()) {
      error = "line 0: nothing to assemble";
      return false;
    }
    return true;
  }

  // Values are cut to the field's width without a range check: 300 is stored as 44, and -1 fills
  // the field with ones. Wider fields go low byte first.
  void put8(long long v) { code_.push_back(static_cast<BYTE>(v)); }
  void put16(long long v) { put8(v); put8(v >> 8); }
  void put32(long long v) { put16(v); put16(v >> 16); }

  // Appends the zero-ended name after the handler's code and puts its distance from the handler's
  // start in header bytes 5 and 6. With 3 bytes of code that is 29 + 3 = 32.
  void closeHandler() {
    if (handlers_.empty()) return;
    Handler& h = handlers_.back();
    if (h.start + 29 > code_.size()) return;
    size_t nameOff = code_.size() - h.start;
    for (char c : h.name) code_.push_back(static_cast<BYTE>(c));
    code_.push_back(0);
    code_[h.start + 5] = static_cast<BYTE>(nameOff);
    code_[h.start + 6] = static_cast<BYTE>(nameOff >> 8);
  }

  bool fail(const Item& it, const std::string& what, std::string& error) {
    error = "line " + std::to_string(it.line) + ": " + what;
    return false;
  }

  // Resolves an operand. @name counts from the end of the current handler's 29-byte header; a bare
  // name gives the distance from next when rel is set, otherwise the offset in the code area.
  // Numbers are tried before bare labels.
  bool value(const Item& it, const std::string& a, long long& v, bool rel, size_t next, std::string& error) {
    if (!a.empty() && a[0] == '@') {
      auto l = labels_.find(a.substr(1));
      if (l == labels_.end()) {
        // A label not seen yet counts as 0 in the first pass; field widths don't depend on the
        // value, so the layout holds.
        if (pass_ == 0) return (v = 0), true;
        return fail(it, "unknown label " + a.substr(1), error);
      }
      if (handlers_.empty()) return fail(it, "a label operand outside a handler", error);
      v = static_cast<long long>(l->second) - static_cast<long long>(handlers_.back().start + 29);
      return true;
    }
    if (parseInt(a, v)) return true;
    auto l = labels_.find(a);
    if (l == labels_.end()) {
      if (pass_ == 0) return (v = 0), true;
      return fail(it, "bad operand " + a, error);
    }
    v = rel ? static_cast<long long>(l->second) - static_cast<long long>(next) : static_cast<long long>(l->second);
    return true;
  }

  bool emit(const Item& it, std::string& error) {
    const std::string& op = it.op;
    if (op.back() == ':') {
      std::string name = op.substr(0, op.size() - 1);
      // Checked in the first pass only, because in the second every label is already in the map.
      if (pass_ == 0 && labels_.count(name)) return fail(it, "label " + name + " twice", error);
      labels_[name] = code_.size();
      return true;
    }
    if (op == "handler") {
      if (it.args.empty()) return fail(it, "a handler needs a name", error);
      // The previous handler's name must be written before the new start is taken, or it would
      // land inside the new handler.
      closeHandler();
      Handler h;
      h.name = it.args[0];
      for (size_t i = 1; i + 1 < it.args.size(); i += 2) {
        long long v = 0;
        if (!parseInt(it.args[i + 1], v)) return fail(it, "bad number " + it.args[i + 1], error);
        if (it.args[i] == "kind") h.kind = static_cast<unsigned>(v);
        else if (it.args[i] == "hash") h.hash = static_cast<unsigned>(v);
        else return fail(it, "unknown word " + it.args[i], error);
      }
      h.start = code_.size();
      handlers_.push_back(h);
      // Reserves the 29-byte header as zeros; the kind goes in now, the name offset when the
      // handler is closed.
      code_.resize(code_.size() + 29, 0);
      code_[h.start] = static_cast<BYTE>(h.kind);
      return true;
    }
    if (handlers_.empty()) return fail(it, "code before the first handler", error);
    if (op == ".byte" || op == ".word" || op == ".dword") {
      for (const std::string& a : it.args) {
        long long v = 0;
        if (!value(it, a, v, false, 0, error)) return false;
        if (op == ".byte") put8(v); else if (op == ".word") put16(v); else put32(v);
      }
      return true;
    }
    if (op == ".double") {
      if (it.args.size() != 1) return fail(it, ".double takes one number", error);
      double d = std::strtod(it.args[0].c_str(), nullptr);
      BYTE b[8];
      std::memcpy(b, &d, 8);
      code_.insert(code_.end(), b, b + 8);
      return true;
    }
    if (op == ".string") {
      if (it.args.size() != 1 || it.args[0].size() < 2 || it.args[0][0] != '"')
        return fail(it, ".string takes one quoted text", error);
      std::string t = it.args[0].substr(1, it.args[0].size() - 2);
      code_.insert(code_.end(), t.begin(), t.end());
      code_.push_back(0);
      return true;
    }
    int opcode = opcodeOf(op.c_str());
    if (opcode < 0) return fail(it, "unknown instruction " + op, error);
    const OpInfo& info = opInfo(static_cast<BYTE>(opcode));
    size_t nkinds = std::strlen(info.operands);
    if (it.args.size() != nkinds) return fail(it, op + " takes " + std::to_string(nkinds) + " operands", error);
    // Taken before the opcode is written: a 3-byte jump at 40 has next 43, so a label at 50 is
    // stored as 7.
    size_t next = code_.size() + (info.length ? info.length : 1);
    put8(opcode);
    for (size_t k = 0; k < nkinds; ++k) {
      char kind = info.operands[k];
      const std::string& a = it.args[k];
      long long v = 0;
      if (kind == 'q') {
        // A point or an exponent makes the operand a double: 1e3 is stored as 1000.0, 1000 as a
        // 64-bit integer. The 0x test keeps the hex digit E from being read as an exponent. Labels
        // are not accepted here.
        if (a.find_first_of(".eE") != std::string::npos && a.rfind("0x", 0) != 0) {
          double d = std::strtod(a.c_str(), nullptr);
          BYTE b[8];
          std::memcpy(b, &d, 8);
          code_.insert(code_.end(), b, b + 8);
        } else {
          if (!parseInt(a, v)) return fail(it, "bad number " + a, error);
          put32(v);
          put32(v >> 32);
        }
        continue;
      }
      if (!value(it, a, v, kind == 'r', next, error)) return false;
      switch (operandSize(kind)) {
        case 1: put8(v); break;
        case 2: put16(v); break;
        default: put32(v); break;
      }
    }
    return true;
  }
};

}  // namespace

AssembledBlock assemble(const std::string& text) { return Assembler().run(text); }

// Decodes straight on from the first byte, so handler headers, names and data are shown as if they
// were instructions.
std::string disassemble(const BYTE* code, size_t size) {
  std::string out;
  size_t i = 0;
  char buf[64];
  while (i < size) {
    const OpInfo& info = opInfo(code[i]);
    size_t len = info.length ? info.length : 1;
    std::snprintf(buf, sizeof buf, "%04zx  ", i);
    out += buf;
    // An unnamed opcode, or an instruction running past the end, is printed as one raw byte; this
    // also keeps the operand loop inside the buffer.
    if (!*info.name || i + len > size) {
      std::snprintf(buf, sizeof buf, ".byte 0x%02x\n", code[i]);
      out += buf;
      ++i;
      continue;
    }
    out += info.name;
    size_t p = i + 1;
    for (const char* k = info.operands; *k; ++k) {
      unsigned n = operandSize(*k);
      unsigned long long v = 0;
      for (unsigned b = 0; b < n; ++b) v |= static_cast<unsigned long long>(code[p + b]) << (8 * b);
      // These kinds are shown as signed 16-bit numbers, so a backward jump reads as a negative
      // distance (0xFFFB as -5), not as a target.
      if (*k == 'l' || *k == 'r' || *k == 's') {
        std::snprintf(buf, sizeof buf, " %d", static_cast<int16_t>(v));
      } else {
        std::snprintf(buf, sizeof buf, " 0x%llx", v);
      }
      out += buf;
      p += n;
    }
    out += '\n';
    i += len;
  }
  return out;
}

}  // namespace ql::script
