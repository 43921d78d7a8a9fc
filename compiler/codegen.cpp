// Code generation. Every expression leaves one VALUE (4 bytes) on the stack
// unless a built-in asks for an argument in a C form; every statement leaves
// the stack as it found it. Locals and parameters are VALUE slots of the
// handler's frame; string constants lie after the handler's END.
#include "ql30cmp/codegen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "platform/cp1252.h"
#include "ql30cmp/builtins.h"
#include "ql30cmp/opcodes.h"
#include "ql30cmp/tokens.h"
#include "ql30cmp/vocabulary.h"
#include "ql30utl/sym.h"

namespace ql::cmp {

namespace {

using namespace tok;

constexpr DWORD kNullValue = 0x04000001;
// The logical values: keywords of the set of true and false (type code 128).
constexpr DWORD kFalseValue = 0x7C800000, kTrueValue = 0x7C800001;
// Runtime variable slots the code reads (see docs/formats.md).
constexpr BYTE kRtTarget = 3, kRtSelf = 4, kRtThisBook = 5, kRtThisBackground = 6, kRtThisPage = 7,
               kRtThisWindow = 10;
constexpr int kTypeAny = -8, kTypeReal = -29, kTypeLogical = -4, kTypeString = 5, kTypeDate = 7, kTypePoint = -10;
constexpr int kTypeColour = -18, kTypeRgbColour = -84;  // the language's colours and red, green, blue
constexpr int kMaxArgs = 10;
constexpr int kTypeList = 3;
constexpr WORD kFnTakesList = 64;  // function flag: the arguments are the items of one list
constexpr int kMaxParams = 63;
// The built-in that makes a window the one whose messages are translated.
constexpr int kBuiltinSelectWindow = 213;
// The keywords of the align rules (general vocabulary).
constexpr int kKwAlignBottom = 4, kKwAlignHorizontal = 5, kKwAlignLeft = 6, kKwAlignRight = 7, kKwAlignTop = 8,
              kKwAlignVertical = 9, kKwHorizontalCenters = 157, kKwVerticalCenters = 396;
// The built-in of `getremote`, whose answer goes into `it`.
constexpr int kBiGetRemote = 11;
// The built-ins of `print eject` and `print all`.
constexpr int kBiPrintEject = 218, kBiPrintAll = 219;
constexpr int kBiImport = 24, kBiExport = 30;
constexpr WORD kKeywordRichText = 299;   // the keyword value `richtext`
constexpr int kPropRichText = 0x4069;    // the property of the same word
constexpr WORD kFormatText = 527;         // `as text` of import and export: the word's token number
constexpr size_t kMaxDims = 16;  // dimensions of an array
// The text of a graphic object: its property and the text get built-in.
constexpr WORD kPropText = 0x402E, kPropTextWord = 0x404D;
constexpr int kBiGetText = 144;

struct Failure {
  CodegenError e;
};

[[noreturn]] void fail(int id, TextSpan at, std::string text = {}) { throw Failure{{id, at, std::move(text)}}; }

std::string folded(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(platform::cp1252::toLower(static_cast<uint8_t>(c)));
  return r;
}

BYTE handlerKind(int op) {
  switch (op) {
    case Get: return kHandlerGet;
    case Set: return kHandlerSet;
    case NotifyBefore: return kHandlerNotifyBefore;
    case NotifyAfter: return kHandlerNotifyAfter;
    default: return kHandlerMessage;
  }
}

class Gen {
 public:
  Gen(const Tree& t, BlockWriter& w) : tp_(&t), out_(w) {}

  void script(NodeId root) {
    for (NodeId h : (*tp_)[root].kids) handler(h);
  }

  // A call of built-in `number` with `given` number arguments (the numbers
  // 1, 2, ...) as the body of a handler.
  void builtinBody(int number, int given) {
    begin(kHandlerMessage);
    Tree& t = scratch_;
    std::vector<NodeId> args;
    for (int i = 0; i < given; ++i) {
      NodeId a = t.add(NodeKind::Number);
      t[a].number = i + 1;
      args.push_back(a);
    }
    const Tree* saved = tp_;
    tp_ = &t;
    builtinCall(*need(number, {}), args, {}, true);
    drop(4);
    tp_ = saved;
    op(LEAVE);
    finish("builtin", 0, {});
  }

  void body(NodeId root, bool expression) {
    begin(kHandlerMessage);
    const Node& n = (*tp_)[root];
    debugHere(kDebugHandler, n.at);
    if (expression) {
      value(root);
      op(LEAVEVAL);
      flags_ |= kRecReturnsValue;
    } else {
      block(root);
      op(LEAVE);
    }
    finish(kBodyName, 0, n.at);
  }

 private:
  // ---- per handler state
  struct Slot {
    int disp;
    bool global = false;
    int type = 0;        // declared value type code, 0: none
    bool byRef = false;  // a parameter passed by reference
  };
  struct Loop {
    int kind;  // While, Do, Step, Conditions
    std::string var;
    std::vector<size_t> breaks, continues;
    size_t top = 0;
  };

  void begin(BYTE kind) {
    code_.clear();
    pool_.clear();
    poolFix_.clear();
    vars_.clear();
    slotInit_.clear();
    debug_.clear();
    loops_.clear();
    kind_ = kind;
    flags_ = 0;
    paramBytes_ = 0;
    sawReturn_ = false;
    byRef_.clear();
  }

  void finish(const std::string& name, WORD paramCount, TextSpan at) {
    // Prologue: frame, heap frame, the locals' first values.
    std::vector<BYTE> pro = {ENTER, paramBytes_, NEWFRAME};
    for (DWORD v : slotInit_) {
      pro.push_back(PUSHID);
      for (int i = 0; i < 4; ++i) pro.push_back(static_cast<BYTE>(v >> (8 * i)));
    }
    code_.push_back(END);
    size_t poolAt = code_.size();
    for (const auto& f : poolFix_) {
      long rel = static_cast<long>(poolAt + f.second) - static_cast<long>(f.first + 2);
      if (rel > 32767) fail(8, at);
      put16at(f.first, static_cast<WORD>(static_cast<int16_t>(rel)));
    }
    code_.insert(code_.end(), pool_.begin(), pool_.end());
    code_.insert(code_.begin(), pro.begin(), pro.end());
    HandlerCode h;
    h.kind = kind_;
    h.name = name;
    h.paramBytes = paramBytes_;
    h.paramCount = paramCount;
    h.localBytes = static_cast<WORD>(4 * slotInit_.size());
    h.flags = flags_;
    h.textPos = static_cast<WORD>(at.pos);
    h.textLen = static_cast<WORD>(at.len);
    h.code = std::move(code_);
    for (const auto& [key, slot] : vars_) h.variables.push_back({key, slot.disp, slot.global, slot.type, slot.byRef});
    std::sort(h.variables.begin(), h.variables.end(),
              [](const HandlerVariable& a, const HandlerVariable& b) { return a.disp > b.disp; });
    for (DebugEntry d : debug_) {
      if (d.kind != kDebugHandler) d.pc = static_cast<WORD>(d.pc + pro.size());
      h.debug.push_back(d);
    }
    if (h.code.size() + kHandlerHeaderSize + name.size() + 1 > kMaxBufferSize) fail(8, at);
    if (!out_.append(h)) fail(0, at);
    code_.clear();
  }

  void handler(NodeId id) {
    const Node& h = (*tp_)[id];
    BYTE kind = handlerKind(h.op);
    if (out_.has(kind, h.text)) fail(13, h.at);
    begin(kind);
    // Parameters: the first pushed lies farthest from the frame pointer.
    std::vector<const Node*> params;
    for (NodeId k : h.kids) {
      const Node& c = (*tp_)[k];
      if (c.kind == NodeKind::Params)
        for (NodeId p : c.kids) params.push_back(&(*tp_)[p]);
    }
    for (NodeId k : h.kids)  // the value parameter of a set handler
      if ((*tp_)[k].kind == NodeKind::Param) params.push_back(&(*tp_)[k]);
    if (params.size() > kMaxParams) fail(17, h.at);
    int n = static_cast<int>(params.size());
    for (int i = 0; i < n; ++i) {
      std::string key = folded(params[i]->text);
      if (vars_.count(key)) fail(34, params[i]->at);
      vars_[key] = Slot{8 + 4 * (n - 1 - i)};
      if (params[i]->flags & kByRef) {
        vars_[key].byRef = true;
        byRef_.push_back({i, vars_[key].disp});
      }
    }
    paramBytes_ = static_cast<BYTE>(4 * n);
    debugHere(kDebugHandler, h.at);
    for (NodeId k : h.kids)
      if ((*tp_)[k].kind == NodeKind::Block) block(k);
    if (kind == kHandlerGet) {
      if (!sawReturn_) fail(33, h.at);
      flags_ |= kRecReturnsValue;
      pushNull();
      leave(true);
    } else {
      leave(false);
    }
    finish(h.text, static_cast<WORD>(n), h.at);
  }

  // The end of a handler: its by-reference parameters are handed back to the
  // caller, then the frame closes (with the value on top for a get handler).
  void leave(bool withValue) {
    for (const auto& [index, disp] : byRef_) {
      pushSlot(disp);
      pushWord(index);
      callOp(*need(kBiKeepReference, {}), 0);
    }
    op(withValue ? LEAVEVAL : LEAVE);
  }
  // After a call: every argument passed as a variable takes back the value a
  // by-reference parameter handed back, when there is one.
  void takeReferences(const std::vector<std::pair<int, std::string>>& vars) {
    for (size_t k = 0; k < vars.size(); ++k) {
      pushWord(vars[k].first | (k + 1 == vars.size() ? 0x8000 : 0));
      callOp(*need(kBiTakeReference, {}), 0);
      size_t found = jumpForward(JNZKEEP);
      size_t done = jumpForward(JMP);
      patch(found, here());
      writeVar(vars[k].second);
      patch(done, here());
    }
  }
  // The arguments of a call that are plain variables: (argument index, name).
  std::vector<std::pair<int, std::string>> variableArgs(const std::vector<NodeId>& args) {
    std::vector<std::pair<int, std::string>> out;
    for (size_t i = 0; i < args.size(); ++i) {
      const Node& a = (*tp_)[args[i]];
      DWORD logical = 0;
      if (a.kind == NodeKind::Name && !logicalName(a.text, &logical)) out.push_back({static_cast<int>(i), a.text});
      else if (a.kind == NodeKind::It) out.push_back({static_cast<int>(i), "it"});
    }
    return out;
  }

  // ---- emission
  void op(BYTE b) { code_.push_back(b); }
  void b8(BYTE b) { code_.push_back(b); }
  void w16(WORD w) {
    code_.push_back(static_cast<BYTE>(w));
    code_.push_back(static_cast<BYTE>(w >> 8));
  }
  void d32(DWORD d) {
    w16(static_cast<WORD>(d));
    w16(static_cast<WORD>(d >> 16));
  }
  void put16at(size_t at, WORD w) {
    code_[at] = static_cast<BYTE>(w);
    code_[at + 1] = static_cast<BYTE>(w >> 8);
  }
  size_t here() const { return code_.size(); }
  // A jump whose target is patched later; returns the operand's place.
  size_t jumpForward(BYTE o) {
    op(o);
    size_t at = here();
    w16(0);
    return at;
  }
  void patch(size_t at, size_t target) {
    long rel = static_cast<long>(target) - static_cast<long>(at + 2);
    if (rel < -32768 || rel > 32767) fail(8, {});
    put16at(at, static_cast<WORD>(static_cast<int16_t>(rel)));
  }
  void jumpBack(BYTE o, size_t target) { patch(jumpForward(o), target); }
  void pushNull() {
    op(PUSHID);
    d32(kNullValue);
  }
  void pushWord(int w) {
    if (w >= 0 && w < 256) {
      op(PUSHIB);
      b8(static_cast<BYTE>(w));
    } else {
      op(PUSHIW);
      w16(static_cast<WORD>(w));
    }
  }
  void drop(int n) {
    if (n == 0) return;
    op(DROP);
    w16(static_cast<WORD>(n));
  }
  // Code data: a zero-terminated string after END; `o` is PUSHLABEL (a label
  // counted from the handler's code base, as CODESTR takes it) or PUSHCODEF.
  void codeData(BYTE o, std::string_view s) {
    op(o);
    poolFix_.push_back({here(), pool_.size()});
    w16(0);
    pool_.insert(pool_.end(), s.begin(), s.end());
    pool_.push_back(0);
  }
  void debugHere(BYTE kind, TextSpan at) {
    DebugEntry d{kind, static_cast<WORD>(kind == kDebugHandler ? 0 : here()), static_cast<WORD>(at.pos),
                 static_cast<WORD>(at.len)};
    if (!debug_.empty() && debug_.back().pc == d.pc && debug_.back().kind == kDebugStatement) debug_.pop_back();
    debug_.push_back(d);
  }

  // ---- variables
  Slot& variable(const std::string& name) {
    std::string key = folded(name);
    auto it = vars_.find(key);
    if (it != vars_.end()) return it->second;
    slotInit_.push_back(kNullValue);
    return vars_[key] = Slot{-4 * static_cast<int>(slotInit_.size())};
  }
  void declare(const Node& d) {
    bool global = d.op == System;
    for (NodeId k : d.kids) {
      const Node& p = (*tp_)[k];
      if (p.kind != NodeKind::Param) continue;
      std::string key = folded(p.text);
      if (vars_.count(key)) fail(28, p.at);
      bool array = (p.flags & (kFixed | kDynamic)) || !p.kids.empty();
      if (array && global) fail(27, p.at);  // arrays are locals
      if (array) {
        // The array is made where it is declared, with its sizes (0: open).
        variable(p.text);
        newArray(p);
        writeVar(p.text);
        continue;
      }
      if (global) {
        // A global keeps its (generation, index) cache in a local slot.
        slotInit_.push_back(0);
        vars_[key] = Slot{-4 * static_cast<int>(slotInit_.size()), true, d.aux};
      } else {
        variable(p.text).type = d.aux;
      }
    }
  }
  // The sizes of a declared array, as one number or a list, then the array.
  void newArray(const Node& p) {
    std::vector<NodeId> bounds;
    for (NodeId k : p.kids)
      if ((*tp_)[k].kind == NodeKind::Dims)
        for (NodeId b : (*tp_)[k].kids) bounds.push_back(b);
    if (bounds.empty()) bounds.push_back(kNoNode);
    if (bounds.size() > kMaxDims) fail(30, p.at);
    auto bound = [&](NodeId b) {
      if (b == kNoNode || (*tp_)[b].kind == NodeKind::Word) {
        numberAcc(0);
        op(NUMTOVAL);
      } else {
        value(b);
      }
    };
    if (bounds.size() == 1) {
      bound(bounds[0]);
    } else {
      pushNull();
      for (NodeId b : bounds) {
        bound(b);
        callOp(*need(kBiPush, p.at), 0);
      }
    }
    callOp(*need(kBiArrayNew, p.at), 0);
  }
  // The indexes of an element: one number, or a list of them in source order.
  void indexes(const Node& n) {
    std::vector<NodeId> all;
    for (NodeId k : n.kids)
      if ((*tp_)[k].kind == NodeKind::Args)
        for (NodeId e : (*tp_)[k].kids) all.push_back(e);
    if (all.size() > kMaxDims) fail(30, n.at);
    if (all.size() == 1) {
      value(all[0]);
      return;
    }
    pushNull();
    for (NodeId e : all) {
      value(e);
      callOp(*need(kBiPush, n.at), 0);
    }
  }

  void readVar(const std::string& name) {
    Slot s = variable(name);
    if (s.global) {
      op(PUSHGLOBAL);
      w16(static_cast<WORD>(static_cast<int16_t>(s.disp)));
      poolFix_.push_back({here(), pool_.size()});
      w16(0);
      addPoolName(name);
    } else {
      op(PUSHLD);
      w16(static_cast<WORD>(static_cast<int16_t>(s.disp)));
    }
  }
  void writeVar(const std::string& name) {
    Slot s = variable(name);
    if (s.global) {
      op(POPGLOBAL);
      w16(static_cast<WORD>(static_cast<int16_t>(s.disp)));
      poolFix_.push_back({here(), pool_.size()});
      w16(0);
      addPoolName(name);
    } else {
      op(POPLD);
      w16(static_cast<WORD>(static_cast<int16_t>(s.disp)));
    }
  }
  void addPoolName(const std::string& name) {
    pool_.insert(pool_.end(), name.begin(), name.end());
    pool_.push_back(0);
  }

  // ---- statements
  void block(NodeId id) {
    for (NodeId s : (*tp_)[id].kids) statement(s);
  }

  void statement(NodeId id) {
    const Node& n = (*tp_)[id];
    debugHere(kDebugStatement, n.at);
    switch (n.kind) {
      case NodeKind::Block: block(id); return;
      case NodeKind::Assign:
        assign(n.kids[0], [&] { value(n.kids[1]); });
        return;
      case NodeKind::Declare: declare(n); return;
      case NodeKind::Message: send(n, 0); return;
      case NodeKind::If: {
        condition(n.kids[0]);
        size_t skip = jumpForward(JFW);
        block(n.kids[1]);
        if (n.kids.size() > 2) {
          size_t over = jumpForward(JMP);
          patch(skip, here());
          block(n.kids[2]);
          patch(over, here());
        } else {
          patch(skip, here());
        }
        return;
      }
      case NodeKind::While: {
        loops_.push_back({While});
        size_t top = here();
        loops_.back().top = top;
        condition(n.kids[0]);
        size_t exit = jumpForward(JFW);
        block(n.kids[1]);
        jumpBack(JMP, top);
        patch(exit, here());
        closeLoop(top);
        return;
      }
      case NodeKind::DoUntil: {
        loops_.push_back({Do});
        size_t top = here();
        block(n.kids[0]);
        size_t test = here();
        condition(n.kids[1]);
        jumpBack(JFW, top);
        closeLoop(test);
        return;
      }
      case NodeKind::Step: stepLoop(n); return;
      case NodeKind::Conditions: conditions(n); return;
      case NodeKind::Spooler:
        callPlain(218, n.at);
        block(n.kids[0]);
        callPlain(219, n.at);
        return;
      case NodeKind::Command: command(n); return;
      case NodeKind::InBlock: inBlock(n); return;
      case NodeKind::LinkDll: linkDll(n); return;
      case NodeKind::TranslateWM: translateWindowMessage(n); return;
      default: fail(12, n.at, "no code for this statement");
    }
  }

  // `in [context of] E ... end`: the block runs with E as self; self comes
  // back after it (and, should the block fail, when the handler's frame
  // closes).
  void inBlock(const Node& n) {
    int saved = hiddenSlot();
    pushRt(kRtSelf);
    popSlot(saved);
    value(n.kids[0]);
    op(POPRTVAR);
    b8(kRtSelf);
    loops_.push_back({In});
    block(n.kids[1]);
    closeLoop(here());
    pushSlot(saved);
    op(POPRTVAR);
    b8(kRtSelf);
  }

  // `linkdll LIB ... end`: each declared function goes to the linking
  // built-in with its declaration, a record in the code data: result type,
  // argument count, the argument types (bytes), the script's name and the
  // library's name of the function (zero-terminated).
  void linkDll(const Node& n) {
    const PairRecord* rec = commandRecord(LinkDll);
    if (!rec || rec->builtin < 0) fail(12, n.at, "Missing token " + std::to_string(LinkDll));
    const Descriptor& d = *need(rec->builtin, n.at);
    for (size_t i = 1; i < n.kids.size(); ++i) {
      const Node& f = (*tp_)[n.kids[i]];
      if (f.kind != NodeKind::DllFunction) continue;
      std::string external = f.text;
      std::vector<BYTE> types;
      for (NodeId k : f.kids) {
        const Node& c = (*tp_)[k];
        if (c.kind == NodeKind::Name || c.kind == NodeKind::String) external = c.text;
        if (c.kind == NodeKind::Params)
          for (NodeId t : c.kids) types.push_back(static_cast<BYTE>((*tp_)[t].op));
      }
      if (types.size() > kMaxArgs) fail(17, f.at);
      std::string record;
      record += static_cast<char>(f.op);
      record += static_cast<char>(types.size());
      for (BYTE t : types) record += static_cast<char>(t + 1);  // never a zero byte
      record += f.text;
      record += '\0';
      record += external;
      value(n.kids[0]);
      toC(d.sourceArgType(0));
      codeData(PUSHCODEF, record);
      callOp(d, 0);
    }
  }

  // `translatewindowmessage [for W] ... end`: the window W (a window
  // handle) is selected first (built-in 213), then one call of the
  // translating built-in per entry: when (1 before, 2 after, 3 instead of,
  // 4 on; +16 for a get), the message number, the handler's name, the
  // returned type and the object that receives it (its to/of object, else
  // self). Without `for`, the entries go to the window selected last.
  void translateWindowMessage(const Node& n) {
    const PairRecord* rec = commandRecord(TranslateWM);
    if (!rec || rec->builtin < 0) fail(12, n.at, "Missing token " + std::to_string(TranslateWM));
    const Descriptor& d = *need(rec->builtin, n.at);
    NodeId window = kNoNode;
    for (NodeId k : n.kids)
      if ((*tp_)[k].kind == NodeKind::Clause && !(*tp_)[k].kids.empty()) window = (*tp_)[k].kids[0];
    if (window != kNoNode) {
      const Descriptor& select = *need(kBuiltinSelectWindow, n.at);
      arg(window, select.sourceArgType(0));
      callOp(select, 0);
    }
    for (NodeId k : n.kids) {
      const Node& e = (*tp_)[k];
      if (e.kind != NodeKind::WMEntry) continue;
      int when = e.op == Before ? 1 : e.op == After ? 2 : e.op == InsteadOf ? 3 : 4;
      if (e.aux == Get) when += 16;
      NodeId number = e.kids.empty() ? kNoNode : e.kids[0];
      NodeId object = kNoNode;
      int returned = 0;
      for (size_t i = 1; i < e.kids.size(); ++i) {
        const Node& c = (*tp_)[e.kids[i]];
        if (c.kind == NodeKind::Clause && !c.kids.empty()) object = c.kids[0];
        if (c.kind == NodeKind::DllType) returned = c.op;
      }
      pushWord(when);
      arg(number, d.sourceArgType(1));
      codeData(PUSHLABEL, e.text);
      op(CODESTR);
      pushWord(returned);
      if (object != kNoNode) value(object);
      else pushRt(kRtSelf);
      callOp(d, 0);
    }
  }

  void closeLoop(size_t continueAt) {
    Loop l = std::move(loops_.back());
    loops_.pop_back();
    for (size_t b : l.breaks) patch(b, here());
    for (size_t c : l.continues) patch(c, continueAt);
  }

  void stepLoop(const Node& n) {
    // i = from; limit and increment kept in hidden slots.
    const std::string& var = n.text;
    value(n.kids[0]);
    writeVar(var);
    int limit = hiddenSlot();
    value(n.kids[1]);
    popSlot(limit);
    int by = hiddenSlot();
    bool descending = false;
    size_t bodyAt = 2;
    if (n.kids.size() > 3 && (*tp_)[n.kids[2]].kind == NodeKind::Clause) {
      NodeId e = (*tp_)[n.kids[2]].kids[0];
      const Node& en = (*tp_)[e];
      descending = (en.kind == NodeKind::Unary && en.op == Minus) || (en.kind == NodeKind::Number && en.number < 0);
      value(e);
      bodyAt = 3;
    } else {
      op(PUSHNB);
      b8(1);
      op(NUMTOVAL);
    }
    popSlot(by);
    loops_.push_back({Step, folded(var)});
    size_t top = here();
    // Loop test: built-in 236 (value, limit, descending) gives a logical word.
    const Descriptor* test = need(236, n.at);
    readVar(var);
    toC(kTypeReal);
    pushSlot(limit);
    toC(kTypeReal);
    pushWord(descending ? 1 : 0);
    callOp(*test, 0);
    size_t exit = jumpForward(JFW);
    block(n.kids[bodyAt]);
    size_t next = here();
    // i = i + by
    op(DROP);
    w16(static_cast<WORD>(-10));
    readVar(var);
    toC(kTypeReal);
    pushSlot(by);
    toC(kTypeReal);
    op(PUSHSPADDR);
    w16(20);
    callOp(*need(72, n.at), 20);
    op(NUMTOVAL);
    writeVar(var);
    jumpBack(JMP, top);
    patch(exit, here());
    closeLoop(next);
  }

  int hiddenSlot() {
    slotInit_.push_back(kNullValue);
    return -4 * static_cast<int>(slotInit_.size());
  }
  void popSlot(int disp) {
    op(POPLD);
    w16(static_cast<WORD>(static_cast<int16_t>(disp)));
  }
  void pushSlot(int disp) {
    op(PUSHLD);
    w16(static_cast<WORD>(static_cast<int16_t>(disp)));
  }

  void conditions(const Node& n) {
    loops_.push_back({Conditions});
    std::vector<size_t> ends;
    for (NodeId k : n.kids) {
      const Node& c = (*tp_)[k];
      if (c.kind == NodeKind::When) {
        condition(c.kids[0]);
        size_t next = jumpForward(JFW);
        block(c.kids[1]);
        ends.push_back(jumpForward(JMP));
        patch(next, here());
      } else if (c.kind == NodeKind::Else) {
        block(c.kids[0]);
      }
    }
    for (size_t e : ends) patch(e, here());
    closeLoop(here());
  }

  // `break` and `continue`: the innermost loop of the kind named, or any loop.
  void breakOrContinue(const Node& n, bool isBreak) {
    int want = 0;
    std::string var;
    for (NodeId k : n.kids) {
      const Node& c = (*tp_)[k];
      if (c.kind == NodeKind::Word && want == 0) want = c.op;  // `to system`: the first word chooses
      if (c.kind == NodeKind::Name) var = folded(c.text);
    }
    // `break to system` and `break [name]` end the handler without a value:
    // the caller of a get handler waits for one, so neither may stand there.
    if (isBreak && (want == To || want == 0)) {
      if (kind_ == kHandlerGet) fail(38, n.at);
      leave(false);
      return;
    }
    if (want == In && !isBreak) fail(7, n.at);
    if (loops_.empty()) fail(4, n.at);
    for (size_t i = loops_.size(); i-- > 0;) {
      Loop& l = loops_[i];
      // `break in` leaves an in block; no other break or continue stops there.
      bool fits = want == 0 ? l.kind != In && (l.kind != Conditions || isBreak) : l.kind == want;
      if (fits && !var.empty() && l.var != var) fits = false;
      if (!fits) continue;
      if (isBreak) l.breaks.push_back(jumpForward(JMP));
      else l.continues.push_back(jumpForward(JMP));
      return;
    }
    fail(7, n.at);
  }

  // ---- commands
  void command(const Node& n) {
    switch (n.op) {
      case Break: breakOrContinue(n, true); return;
      case Continue: breakOrContinue(n, false); return;
      case Return: {
        if (n.kids.empty()) {
          if (kind_ == kHandlerGet) fail(33, n.at);
          leave(false);
          return;
        }
        if (kind_ != kHandlerGet) fail(19, n.at);
        sawReturn_ = true;
        value(n.kids[0]);
        leave(true);
        return;
      }
      case Get:
        value(n.kids[0]);
        writeVar("it");
        return;
      case Set: {
        NodeId to = n.kids[1];
        assign(n.kids[0], [&] { value((*tp_)[to].kids[0]); });
        return;
      }
      case Put: {
        if (n.kids.size() == 1) {
          // Without a destination the value shows in the command window.
          value(n.kids[0]);
          callOp(*need(kBiCommandWindowSet, n.at), 0);
          return;
        }
        const Node& cl = (*tp_)[n.kids[1]];
        NodeId dest = cl.kids[0];
        NodeId src = n.kids[0];
        const Node& dn = (*tp_)[dest];
        if (dn.kind == NodeKind::Chunk || dn.kind == NodeKind::ChunkRange) {
          chunkAssign(dest, [&] { value(src); }, cl.op == Into ? 0 : cl.op == Before ? 1 : 2);
        } else if (cl.op == Into) {
          assign(dest, [&] { value(src); });
        } else {
          bool before = cl.op == Before;
          assign(dest, [&] {
            const Descriptor& join = *need(62, n.at);
            if (before) {
              value(src);
              containerValue(dest);
            } else {
              containerValue(dest);
              value(src);
            }
            callOp(join, 8);
          });
        }
        return;
      }
      case Increment: case Decrement: {
        NodeId v = n.kids[0];
        NodeId by = n.kids.size() > 1 ? (*tp_)[n.kids[1]].kids[0] : kNoNode;
        int bi = n.op == Increment ? 72 : 69;
        assign(v, [&] {
          op(DROP);
          w16(static_cast<WORD>(-10));
          containerValue(v);
          toC(kTypeReal);
          if (by == kNoNode) {
            op(PUSHNB);
            b8(1);
          } else {
            arg(by, kTypeReal);
          }
          op(PUSHSPADDR);
          w16(20);
          callOp(*need(bi, n.at), 20);
          op(NUMTOVAL);
        });
        return;
      }
      case Forward: case ForwardTo: {
        if (kind_ == kHandlerGet) fail(20, n.at);
        if (kind_ == kHandlerNotifyBefore || kind_ == kHandlerNotifyAfter) fail(31, n.at);
        if (n.op == Forward && !n.kids.empty() && (*tp_)[n.kids[0]].kind == NodeKind::Message) {
          // A named message forwarded: the search starts above self.
          sendTo((*tp_)[n.kids[0]], 0x80, kNoNode);
          return;
        }
        // The running message goes on to the object above (or to the system).
        op(0x6C);
        b8(n.op == ForwardTo ? 1 : 0);
        w16(0);
        op(FORWARDCALL);
        return;
      }
      case Push: case Pop: case Format: case Move: case Select: case ReadFile: case SeekFile:
      case Restore: case Activate: case Copy: case GetRemote: case Clear: case Magnify: case Remove:
      case Replace: case Export: case Import: case Enable: case Disable: case Deactivate: case Check:
      case Uncheck: case Sort: case Show: case Save: case Go: case Print: case Ask: case Request:
      case Pause: case Hide: case Search: case Run: case New: case Store: case Align: case Drag: case Insert:
      case UnlinkDll: case Extend: case Flip:
        if (commandForm(n)) return;
        break;
      case FxDissolve: case FxWipe: case FxZoom: case Transition:
        transitionCommand(n);
        return;
      case Send: case SendNotifyBefore: case SendNotifyAfter: {
        const Node& m = (*tp_)[n.kids[0]];
        NodeId to = kNoNode;
        for (size_t i = 1; i < n.kids.size(); ++i) {
          const Node& c = (*tp_)[n.kids[i]];
          if (c.kind == NodeKind::Clause && c.op == To) to = n.kids[i];
        }
        BYTE kind = n.op == Send ? 0 : n.op == SendNotifyBefore ? 2 : 3;
        sendTo(m, kind, to);
        return;
      }
      default: break;
    }
    const PairRecord* rec = commandRecord(n.op);
    if (!rec) fail(12, n.at, "Missing token " + std::to_string(n.op));
    if (rec->builtin < 0) fail(12, n.at, "Missing token " + std::to_string(n.op));
    const Descriptor* d = need(rec->builtin, n.at);
    std::vector<NodeId> operands;
    collectOperands(n, operands);
    builtinCall(*d, operands, n.at, false);
  }

  // The parts of a command: its operands (not in a clause), its clauses by
  // keyword, and the keywords that chose a form.
  struct Parts {
    std::vector<NodeId> operands;
    std::map<int, NodeId> clauses;  // keyword -> the clause's first operand
    std::vector<int> words;
    NodeId clause(int keyword) const {
      auto it = clauses.find(keyword);
      return it == clauses.end() ? kNoNode : it->second;
    }
    bool has(int word) const { return std::find(words.begin(), words.end(), word) != words.end(); }
  };
  Parts partsOf(const Node& n) {
    Parts p;
    for (NodeId k : n.kids) {
      const Node& c = (*tp_)[k];
      if (c.kind == NodeKind::Word) p.words.push_back(c.op);
      else if (c.kind == NodeKind::Clause) p.clauses[c.op] = c.kids.empty() ? kNoNode : c.kids[0];
      else p.operands.push_back(k);
    }
    return p;
  }
  // The rule of an `align` keyword, as the Align commands of the same names
  // take it: 0 left edges, 1 right, 2 top, 3 bottom, 4 the centres lined up
  // across (horizontal: one x), 5 the centres lined up down (vertical: one
  // y); -1 for another keyword.
  static int alignRule(int keyword) {
    struct Rule {
      int keyword, rule;
    };
    static const Rule kRules[] = {
        {kKwAlignLeft, 0}, {kKwAlignRight, 1}, {kKwAlignTop, 2}, {kKwAlignBottom, 3},
        {kKwAlignHorizontal, 4}, {kKwHorizontalCenters, 4}, {kKwAlignVertical, 5}, {kKwVerticalCenters, 5},
    };
    for (const Rule& r : kRules)
      if (r.keyword == keyword) return r.rule;
    return -1;
  }
  // A built-in called with these operands, its result stored into a container.
  void callInto(NodeId dest, int builtin, const std::vector<NodeId>& args, TextSpan at) {
    const Descriptor& d = *need(builtin, at);
    if (dest == kNoNode) {
      builtinCall(d, args, at, true);
      writeVar("it");
      return;
    }
    assign(dest, [&] { builtinCall(d, args, at, true); });
  }

  // `store pageimage`, `store backgroundimage`, `remove pageimage`, `remove
  // backgroundimage`: one built-in, told the layer (1 the background) and
  // whether to store (1) or discard (0) its stored pictures.
  bool storedImageCommand(const Node& n, const Parts& p) {
    constexpr int kBiStoredImage = 2;
    if (!p.has(BackgroundImage) && !p.has(PageImage)) return false;
    const Descriptor& d = *need(kBiStoredImage, n.at);
    pushWord(p.has(BackgroundImage) ? 1 : 0);
    pushWord(n.op == Store ? 1 : 0);
    callOp(d, 0);
    return true;
  }

  // The menu item commands: `enable menuitem E [in menu M {in menu N}] [at
  // reader|author|both]` and disable, activate, deactivate, check, uncheck
  // and remove alike. Each built-in takes the item's text, the menu path
  // (a list of the menus' names, the innermost first; the empty value for
  // the menu bar itself) and the level word (1 reader, 2 author, 3 both, 0
  // the current one).
  static int menuItemBuiltin(int word) {
    switch (word) {
      case Disable: return 230;
      case Enable: return 233;
      case Activate: return 231;
      case Deactivate: return 229;
      case Check: return 232;
      case Uncheck: return 375;
      default: return 374;  // remove
    }
  }
  // A bare `richtext` (no object): the format word of import and export.
  // The format word of `import`/`export ... as richtext|text using`: the
  // word, not the property of the same name; 0 for any other format.
  WORD fileFormat(NodeId id) const {
    if (id == kNoNode) return 0;
    const Node& n = (*tp_)[id];
    if (n.kind != NodeKind::Property || !n.kids.empty()) return 0;
    return n.op == kPropRichText ? kKeywordRichText : propertyId(n) == kPropText ? kFormatText : 0;
  }
  bool menuItemCommand(const Node& n, const Parts& p, int builtin = 0) {
    const Descriptor& d = *need(builtin ? builtin : menuItemBuiltin(n.op), n.at);
    arg(p.operands[0], d.sourceArgType(0));
    // The path: the clause after `menu`, then each further `in` clause.
    std::vector<NodeId> path;
    for (NodeId k : n.kids) {
      const Node& c = (*tp_)[k];
      if (c.kind == NodeKind::Clause && (c.op == Menu || c.op == In) && !c.kids.empty()) path.push_back(c.kids[0]);
    }
    pushNull();
    for (NodeId m : path) {
      value(m);
      callOp(*need(kBiPush, n.at), 0);
    }
    pushWord(levelWord(p.clause(At)));
    callOp(d, 0);
    return true;
  }
  // The menu functions. Queries `menustate`, `menuitemchecked`,
  // `menuitemenabled`, `menuenabled` (E [in menu M …] [at level] [, W]): 426,
  // 427, 424, 425 with the item, the menu path, the level word, the empty
  // value and the window W (else the empty value). Changes `setmenuname`,
  // `setmenuhelptext`, `setmenuitemname`, `setmenuitemhelptext` (E [in menu
  // M …] [at level], T [, W]): 188, 372, 371, 373 with the level word, the
  // new text T, the path (E first, then the menus it is in) and the window.
  void menuFunction(const Node& n) {
    bool setter = n.op == SetMenuName || n.op == SetMenuHelpText || n.op == SetMenuItemName ||
                  n.op == SetMenuItemHelpText;
    int number = n.op == MenuState ? 426 : n.op == MenuItemChecked ? 427 : n.op == MenuItemEnabled ? 424
               : n.op == MenuEnabled ? 425 : n.op == SetMenuName ? 188 : n.op == SetMenuHelpText ? 372
               : n.op == SetMenuItemName ? 371 : 373;
    const Descriptor& d = *need(number, n.at);
    NodeId item = n.kids[0];
    std::vector<NodeId> menus, rest;
    NodeId at = kNoNode;
    for (size_t i = 1; i < n.kids.size(); ++i) {
      const Node& c = (*tp_)[n.kids[i]];
      if (c.kind == NodeKind::Clause && c.op == In) menus.push_back(c.kids[0]);
      else if (c.kind == NodeKind::Clause && c.op == At) at = c.kids.empty() ? kNoNode : c.kids[0];
      else rest.push_back(n.kids[i]);
    }
    NodeId text = setter && !rest.empty() ? rest[0] : kNoNode;
    NodeId window = rest.size() > (setter ? 1u : 0u) ? rest.back() : kNoNode;
    auto path = [&](bool withItem) {
      pushNull();
      if (withItem) {
        value(item);
        callOp(*need(kBiPush, n.at), 0);
      }
      for (NodeId m : menus) {
        value(m);
        callOp(*need(kBiPush, n.at), 0);
      }
    };
    if (setter) {
      pushWord(levelWord(at));
      arg(text, d.sourceArgType(1));
      path(true);
      arg(window, d.sourceArgType(3));
    } else {
      arg(item, d.sourceArgType(0));
      path(false);
      pushWord(levelWord(at));
      pushNull();
      arg(window, d.sourceArgType(4));
    }
    callOp(d, 0);
    resultToValue(d);
  }

  // The level of `at reader|author|both`: 1, 2, 3; 0 without one.
  WORD levelWord(NodeId at) const {
    if (at == kNoNode || (*tp_)[at].kind != NodeKind::Word) return 0;
    int w = (*tp_)[at].op;
    return static_cast<WORD>(w == Reader ? 1 : w == Author ? 2 : w == Both ? 3 : 0);
  }

  // The transition commands: `fxdissolve|fxzoom [speed] [to D] [at P]`,
  // `fxwipe DIRECTION [speed] [to D]` (13, 15, 14: the words, the
  // destination, the point) and `transition E [at P] [to D]` (411: the
  // effect's text, no words, the destination, the point). The words are
  // those of the utilities' keyword vocabulary: the direction in the low
  // byte, the speed in the high one. The destination is a value: `black`,
  // `gray` and `white` their red-green-blue numbers, else a colour or a page.
  void transitionCommand(const Node& n) {
    NodeId to = kNoNode, at = kNoNode, text = kNoNode;
    WORD direction = 0, speed = 0;
    for (NodeId k : n.kids) {
      const Node& c = (*tp_)[k];
      if (c.kind == NodeKind::Word) {
        const WORD number = keywordNumber(c.op);
        if (c.op == Slow || c.op == Normal || c.op == Fast) speed = number;
        else direction = number;
      } else if (c.kind == NodeKind::Clause) {
        (c.op == To ? to : at) = c.kids.empty() ? kNoNode : c.kids[0];
      } else {
        text = k;
      }
    }
    const int bi = n.op == FxDissolve ? 13 : n.op == FxWipe ? 14 : n.op == FxZoom ? 15 : 411;
    const Descriptor& d = *need(bi, n.at);
    if (n.op == Transition) arg(text, d.sourceArgType(0));
    pushWord(static_cast<WORD>(n.op == Transition ? 0 : direction | (speed << kFxSpeedShift)));
    if (to == kNoNode) pushNull();
    else if (const int colour = colourWord(to)) pushColour(colour);
    else value(to);
    if (n.op == FxZoom || n.op == Transition) arg(at, kTypePoint);
    callOp(d, 0);
  }
  // The word black, gray or white of a destination (a word of the command,
  // or the constant the word is in an expression); 0 for anything else.
  int colourWord(NodeId id) const {
    constexpr int kWhiteConstant = 10, kBlackConstant = 11, kGrayConstant = 18;
    const Node& n = (*tp_)[id];
    if (n.kind == NodeKind::Word && (n.op == Black || n.op == Gray || n.op == White)) return n.op;
    if (n.kind != NodeKind::Constant) return 0;
    return n.op == kWhiteConstant ? White : n.op == kBlackConstant ? Black : n.op == kGrayConstant ? Gray : 0;
  }
  // `black`, `gray` or `white` as their red-green-blue numbers.
  void pushColour(int tok) {
    constexpr LONG kBlack = 0x000000, kGray = 0x808080, kWhite = 0xFFFFFF;
    numberAcc(tok == Black ? kBlack : tok == Gray ? kGray : kWhite);
    op(NUMTOVAL);
  }
  // The words of the transition commands and their numbers in the
  // utilities' keyword vocabulary (kind 1).
  static const char* keywordText(int tok) {
    switch (tok) {
      case Slow: return "slow";
      case Normal: return "normal";
      case Fast: return "fast";
      case Top: return "top";
      case Bottom: return "bottom";
      case Left: return "left";
      default: return "right";
    }
  }
  static WORD keywordNumber(int tok) {
    constexpr WORD kKeywordKind = 1;
    const SHORT number = SYMLOOKUPNUMBER(kKeywordKind, keywordText(tok));
    return number < 0 ? 0 : static_cast<WORD>(number);
  }

  // A command on the objects of L (`select L`, `extend select L`): one
  // expression goes as the built-in's argument, a list of several as a list
  // of the language, each item kept (never joined into one text).
  void objectsCall(int number, NodeId objects, TextSpan at) {
    const Node& l = (*tp_)[objects];
    if (l.kind != NodeKind::List) {
      builtinCall(*need(number, at), {objects}, at, false);
      return;
    }
    pushNull();
    for (NodeId item : l.kids) {
      value(item);
      callOp(*need(kBiPush, at), 0);
    }
    callOp(*need(number, at), 0);
  }
  // `select all` (51), `select all T` (52: the object type's number),
  // `select all from P to Q` (53: the two corners).
  bool selectAll(const Node& n, const Parts& p) {
    if (p.clause(From) != kNoNode) {
      builtinCall(*need(kBiSelectAllIn, n.at), {p.clause(From), p.clause(To)}, n.at, false);
      return true;
    }
    for (NodeId k : n.kids) {
      const Node& w = (*tp_)[k];
      if (w.kind != NodeKind::Word || w.op != ObjectType) continue;
      pushWord(static_cast<WORD>(w.aux));
      callOp(*need(kBiSelectAllOfType, n.at), 0);
      return true;
    }
    builtinCall(*need(kBiSelectAll, n.at), {}, n.at, false);
    return true;
  }
  // `show menubar`, `hide scrollbar` and the like: the bar's word.
  bool barShown(const Node& n, const Parts& p, bool show) {
    if (!p.has(MenuBar) && !p.has(ScrollBar)) return false;
    pushWord(p.has(MenuBar) ? kBarMenu : kBarScroll);
    callOp(*need(show ? kBiShowBar : kBiHideBar, n.at), 0);
    return true;
  }
  // `show commandwindow` and `hide commandwindow`: the show and hide
  // built-ins with the command window's keyword value.
  void commandWindowShown(const Node& n, bool show) {
    pushWord(kKeywordCommandWindow);
    op(FROMCW);
    b8(1);
    callOp(*need(show ? 56 : 33, n.at), 0);
  }

  // `search [page] [records | excluding background] for E [by case] [as
  // word] [locateonly]` (49), `search [page] in L for E …` (237, the places
  // found into `it`), `search again` (257): the options word, the fields
  // (L, else the empty value) and the text.
  bool searchCommand(const Node& n, const Parts& p) {
    if (p.has(Again)) {
      builtinCall(*need(kBiSearchAgain, n.at), {}, n.at, false);
      return true;
    }
    WORD options = 0;
    for (NodeId k : n.kids) {
      const Node& c = (*tp_)[k];
      if (c.kind == NodeKind::Clause && c.op == By) options |= kSearchMatchCase;
      if (c.kind == NodeKind::Clause && c.op == As) options |= kSearchWholeWord;
      if (c.kind == NodeKind::Clause && c.op == Excluding) options |= kSearchNoBackground;
    }
    if (p.has(Page)) options |= kSearchThisPage;
    if (p.has(Records)) options |= kSearchRecords;
    if (p.has(LocateOnly)) options |= kSearchLocateOnly;
    const bool in = hasClause(n, In);
    const Descriptor& d = *need(in ? kBiSearchIn : kBiSearch, n.at);
    pushWord(options);
    arg(in ? p.clause(In) : kNoNode, d.sourceArgType(1));
    arg(p.clause(For), d.sourceArgType(2));
    callOp(d, 0);
    if (in) writeVar("it");
    return true;
  }
  bool hasClause(const Node& n, int keyword) const {
    for (NodeId k : n.kids)
      if ((*tp_)[k].kind == NodeKind::Clause && (*tp_)[k].op == keyword) return true;
    return false;
  }

  // `sort [pages E to F] [by key {, key}]`, a key being [ascending |
  // descending] [text | number | name | date] E: the pages of this book (E
  // to F, else all of them) are sorted by the keys' values on each page.
  // Begin (221: range flag, first page, key count) gives the sort record;
  // for each page, `this page` (runtime variable 7) names it while its keys
  // are computed and added (225: page, 0, record, key, flags: bit 0
  // descending, 2 number, 4 name, 6 date); without keys, the one default
  // key of each page is its record fields' texts (226: record, page). Then
  // sort (58), apply (223) and end (224). A record of 0 (begin failed) skips the rest. `this page`
  // comes back after the last page.
  bool sortStatement(const Node& n, const Parts& p) {
    bool pages = p.has(Pages);
    std::vector<const Node*> keys;
    for (NodeId k : n.kids) {
      const Node& c = (*tp_)[k];
      if (c.kind == NodeKind::Clause && c.op == By)
        for (NodeId key : c.kids) keys.push_back(&(*tp_)[key]);
    }
    NodeId first = pages && !p.operands.empty() ? p.operands[0] : kNoNode;
    NodeId last = pages ? p.clause(To) : kNoNode;
    if (pages && (first == kNoNode || last == kNoNode)) return false;
    constexpr WORD kPropPageCount = 0x401E;
    constexpr int kGetNumberProperty = 140, kPageOfBook = 181, kBiSortKeyText = 226;
    int rec = hiddenSlot(), page = hiddenSlot(), end = hiddenSlot(), shown = hiddenSlot();
    const Descriptor& begin = *need(221, n.at);
    pushWord(pages ? 1 : 0);
    if (pages) arg(first, begin.sourceArgType(1));
    else pushWord(1);
    pushWord(static_cast<WORD>(keys.size()));
    callOp(begin, 0);
    popSlot(rec);
    pushSlot(rec);
    size_t none = jumpForward(JFD);
    if (pages) {
      value(first);
    } else {
      numberAcc(1);
      op(NUMTOVAL);
    }
    popSlot(page);
    if (pages) {
      value(last);
    } else {
      pushRt(kRtThisBook);
      pushWord(kPropPageCount);
      callOp(*need(kGetNumberProperty, n.at), 0);
      op(FROMCW);
      b8(35);
    }
    popSlot(end);
    pushRt(kRtThisPage);
    popSlot(shown);
    size_t top = here();
    pushSlot(page);
    pushSlot(end);
    callOp(*need(kBiAnyLessEq, n.at), 0);
    size_t done = jumpForward(JFW);
    const Descriptor& pageOf = *need(kPageOfBook, n.at);
    pushRt(kRtThisBook);
    pushSlot(page);
    toC(pageOf.sourceArgType(1));
    callOp(pageOf, 0);
    op(POPRTVAR);
    b8(kRtThisPage);
    const Descriptor& add = *need(225, n.at);
    for (const Node* key : keys) {
      WORD flags = 0;
      for (size_t i = 0; i + 1 < key->kids.size(); ++i) {
        switch ((*tp_)[key->kids[i]].op) {
          case Descending: flags |= 1; break;
          case NumberWord: flags |= 2; break;
          case NameWord: flags |= 4; break;
          case Date: flags |= 6; break;
          default: break;
        }
      }
      pushSlot(page);
      toC(add.sourceArgType(0));
      pushWord(0);
      pushSlot(rec);
      value(key->kids.back());
      pushWord(flags);
      callOp(add, 0);
    }
    if (keys.empty()) {
      // The default key: the page's record-field texts (226: record, page).
      const Descriptor& keyText = *need(kBiSortKeyText, n.at);
      pushSlot(page);
      toC(add.sourceArgType(0));
      pushWord(0);
      pushSlot(rec);
      pushSlot(rec);
      pushRt(kRtThisPage);
      callOp(keyText, 0);
      pushWord(0);
      callOp(add, 0);
    }
    op(DROP);
    w16(static_cast<WORD>(-10));
    pushSlot(page);
    toC(kTypeReal);
    numberAcc(1);
    op(PUSHSPADDR);
    w16(20);
    callOp(*need(72, n.at), 20);
    op(NUMTOVAL);
    popSlot(page);
    jumpBack(JMP, top);
    patch(done, here());
    pushSlot(shown);
    op(POPRTVAR);
    b8(kRtThisPage);
    pushWord(static_cast<WORD>(keys.size()));
    pushSlot(rec);
    callOp(*need(58, n.at), 0);
    drop(4);
    pushSlot(rec);
    callOp(*need(223, n.at), 0);
    drop(4);
    pushSlot(rec);
    callOp(*need(224, n.at), 0);
    patch(none, here());
    return true;
  }

  // Command forms that the pairing table's generic call does not compile
  // rightly (their words are missing there, or their answer goes into `it`):
  // each is the built-in of its form, with the operands in the order the
  // built-in takes them. Answers false for a form of another shape.
  bool commandForm(const Node& n) {
    Parts p = partsOf(n);
    NodeId first = p.operands.empty() ? kNoNode : p.operands[0];
    switch (n.op) {
      case Push: {
        // push V onto L: the list comes back with V on top. Without onto the
        // list is `it`; without V the empty value is pushed.
        NodeId onto = p.clause(Onto);
        if (onto == kNoNode) {
          readVar("it");
          if (first == kNoNode) pushNull();
          else value(first);
          callOp(*need(kBiPush, n.at), 0);
          writeVar("it");
          return true;
        }
        callInto(onto, kBiPush, {onto, first}, n.at);
        return true;
      }
      case Pop: {
        // pop L into V: the top of L, taken off it, goes into V (`it`).
        // Without L the list is `it`, as push without onto leaves it: `pop`
        // alone puts the top of that list into `it`.
        NodeId dest = kNoNode;
        int how = Into;
        for (int w : {Into, Before, After})
          if (p.clause(w) != kNoNode) {
            dest = p.clause(w);
            how = w;
          }
        auto popTop = [&] {
          const Descriptor& d = *need(kBiPop, n.at);
          if (first != kNoNode) {
            builtinCall(d, {first}, n.at, true);
            return;
          }
          readVar("it");
          callOp(d, 0);
          resultToValue(d);
        };
        if (how == Into) {
          if (dest == kNoNode) {
            popTop();
            writeVar("it");
          } else {
            assign(dest, popTop);
          }
          return true;
        }
        assign(dest, [&] {
          const Descriptor& join = *need(62, n.at);
          if (how == Before) {
            popTop();
            value(dest);
          } else {
            value(dest);
            popTop();
          }
          callOp(join, 8);
        });
        return true;
      }
      case UnlinkDll:
        // unlinkdll function(s) F from L: the functions F names (one name, a
        // list or a text of names split at commas) linked from L. Plain
        // `unlinkdll L` takes the form's own built-in (all of L).
        if (!p.has(FunctionWord)) return false;
        builtinCall(*need(kBiUnlinkFunctions, n.at), {first, p.clause(From)}, n.at, false);
        return true;
      case Format: {
        // format [number|date|time] V as F [from G]: V becomes its text in F.
        int bi = p.has(Date) ? 167 : p.has(Time) ? 168 : 169;
        if (first == kNoNode) return false;
        callInto(first, bi, {first, p.clause(As), p.clause(From)}, n.at);
        return true;
      }
      case Move: {
        NodeId by = p.clause(By), to = p.clause(To);
        builtinCall(*need(by != kNoNode ? 34 : 35, n.at), {first, by != kNoNode ? by : to}, n.at, false);
        return true;
      }
      case Align: {
        // `align alignleft` and the other rule words: the rule's number
        // (0-5); any other expression gives the number itself.
        const int rule = first != kNoNode && (*tp_)[first].kind == NodeKind::Literal ? alignRule((*tp_)[first].op) : -1;
        if (rule < 0) return false;
        pushWord(rule);
        callOp(*need(kBiAlign, n.at), 0);
        return true;
      }
      case Drag: {
        // drag O [within R] [silently]: the object, whether silently (a
        // word), the confining rectangle (the empty value without one).
        const Descriptor& d = *need(kBiDrag, n.at);
        arg(first, d.sourceArgType(0));
        pushWord(p.has(Silently) ? 1 : 0);
        arg(p.clause(Within), d.sourceArgType(2));
        callOp(d, 0);
        return true;
      }
      case Insert: {
        // insert graphic G into|before|after V: the mode word (0 into, 1
        // before, 2 after) and the graphic; the place words stay 0.
        const Descriptor& d = *need(kBiInsertGraphic, n.at);
        const int mode = p.clause(Before) != kNoNode ? 1 : p.clause(After) != kNoNode ? 2 : 0;
        pushWord(mode);
        arg(first, d.sourceArgType(1));
        for (int i = 2; i < d.sourceArgCount(); ++i) arg(kNoNode, d.sourceArgType(i));
        callOp(d, 0);
        return true;
      }
      case Select:
        if (p.has(All)) return selectAll(n, p);
        if (first == kNoNode) return false;
        objectsCall(kBiSelect, first, n.at);
        return true;
      case Extend:
        // `extend select L` (54): the objects of L join the selection.
        if (first == kNoNode) return false;
        objectsCall(kBiExtendSelect, first, n.at);
        return true;
      case ReadFile: {
        NodeId to = p.clause(To), upTo = p.clause(For);
        callInto(kNoNode, to != kNoNode ? 39 : 40, {first, to != kNoNode ? to : upTo}, n.at);
        return true;
      }
      case SeekFile:
        builtinCall(*need(41, n.at), {first, p.clause(For), p.clause(From)}, n.at, false);
        return true;
      case Restore:
        if (p.has(System)) {
          builtinCall(*need(45, n.at), {}, n.at, false);
        } else {
          // `restore menubar [at reader|author|both]`: the level word.
          pushWord(levelWord(p.clause(At)));
          callOp(*need(44, n.at), 0);
        }
        return true;
      case Print:
        // `print eject` and `print all [pages]` are forms of their own.
        if (p.has(Eject)) builtinCall(*need(kBiPrintEject, n.at), {}, n.at, false);
        else if (p.has(All)) builtinCall(*need(kBiPrintAll, n.at), {}, n.at, false);
        else return false;
        return true;
      case GetRemote:
        // The answer of the other program is `it`.
        callInto(kNoNode, kBiGetRemote, {first, p.clause(Application), p.clause(Topic)}, n.at);
        return true;
      case Activate:
        if (first != kNoNode && p.has(MenuItem)) return menuItemCommand(n, p);
        if (first == kNoNode) return false;
        builtinCall(*need(246, n.at), {first}, n.at, false);
        return true;
      case Enable: case Disable: case Deactivate: case Check: case Uncheck:
        // A menu is an item of the menu (or the bar) it is in: `enable menu
        // M` is the item command on M.
        if (first == kNoNode || !(p.has(MenuItem) || p.has(Menu))) return false;
        return menuItemCommand(n, p);
      case Copy:
        builtinCall(*need(327, n.at), {first, p.clause(To)}, n.at, false);
        return true;
      case Pause: {
        // `pause N seconds` waits N * 60 ticks; `pause N ticks` is the
        // word's own built-in (216), `pause N` the keyword's (36).
        if (first != kNoNode && p.has(Ticks)) {
          builtinCall(*need(commandRecord(Ticks)->builtin, n.at), {first}, n.at, false);
          return true;
        }
        if (!p.has(Seconds) || first == kNoNode) return false;
        constexpr BYTE kTicksPerSecond = 60;
        op(DROP);
        w16(static_cast<WORD>(-10));
        arg(first, kTypeReal);
        op(PUSHNB);
        b8(kTicksPerSecond);
        op(PUSHSPADDR);
        w16(20);
        callOp(*need(73, n.at), 20);
        op(NUMTOVAL);
        toC(-30);
        callOp(*need(36, n.at), 0);
        return true;
      }
      case Ask: case Request: {
        // The answer goes into `it`: the text typed, or the button pressed.
        std::vector<NodeId> ops;
        collectOperands(n, ops);
        int bi = n.op == Request ? 43 : p.has(Password) ? 209 : 18;
        callInto(kNoNode, bi, ops, n.at);
        return true;
      }
      case Flip: {
        // `flip`, `flip all [pages]` (32); `flip N [pages]` the keyword's 31.
        if (first != kNoNode && !p.has(All)) return false;
        builtinCall(*need(kBiFlipAll, n.at), {}, n.at, false);
        return true;
      }
      case Sort: return sortStatement(n, p);
      case Search: return searchCommand(n, p);
      case Go: {
        // `go back`: the page history's Back, the default of the message
        // `back` (sent to the system, as the menu command is).
        if (first != kNoNode && p.clause(With) == kNoNode && isWord(first, "back")) {
          sendSystemMessage("back");
          return true;
        }
        // `go E with password P`: while the go opens what E names, the
        // reader's passwords (`syspasswords`, system property 62) are P; the
        // ones before come back after it. Without `with`, the keyword's 23.
        NodeId password = p.clause(With);
        if (password == kNoNode || first == kNoNode) return false;
        constexpr WORD kPropPasswords = 62;
        constexpr int kGetText = 128, kSetText = 127;
        int kept = hiddenSlot();
        pushWord(kPropPasswords);
        callOp(*need(kGetText, n.at), 0);
        popSlot(kept);
        value(password);
        pushWord(kPropPasswords);
        callOp(*need(kSetText, n.at), 0);
        builtinCall(*need(23, n.at), {first}, n.at, false);
        pushSlot(kept);
        pushWord(kPropPasswords);
        callOp(*need(kSetText, n.at), 0);
        return true;
      }
      case New: {
        // `new page`, `new background`, `new book` (326: what is made, by
        // the kind the store gives it: 5, 4, 1; an object type word its
        // type); the new object goes into `it`.
        if (first == kNoNode) return false;
        const Node& w = (*tp_)[first];
        if (w.kind != NodeKind::ObjectRef || !w.kids.empty()) return false;
        const WORD kind = w.op == Page ? 5 : w.op == Background ? 4 : w.op == Book ? 1
                        : w.op == ObjectType ? static_cast<WORD>(w.aux) : 0;
        if (!kind) return false;
        const Descriptor& d = *need(326, n.at);
        pushWord(kind);
        callOp(d, 0);
        resultToValue(d);
        writeVar("it");
        return true;
      }
      case Run: {
        // `run C [minimized]` (46: the command line, 1 when minimized).
        if (first == kNoNode) return false;
        const Descriptor& d = *need(46, n.at);
        arg(first, d.sourceArgType(0));
        pushWord(p.has(Minimized) ? 1 : 0);
        callOp(d, 0);
        return true;
      }
      case Save: {
        // `save as [exe] F, E` (48: the file, 1 for a program, E as a
        // logical); `save changes to B` goes to the keyword's 47.
        if (!p.has(As) || p.operands.size() != 2) return false;
        const Descriptor& d = *need(48, n.at);
        arg(p.operands[0], d.sourceArgType(0));
        pushWord(p.has(Exe) ? 1 : 0);
        arg(p.operands[1], d.sourceArgType(2));
        callOp(d, 0);
        return true;
      }
      case Hide:
        if (barShown(n, p, false)) return true;
        if (first == kNoNode || (*tp_)[first].kind != NodeKind::CmdWindow) return false;
        commandWindowShown(n, false);
        return true;
      case Show: {
        if (barShown(n, p, true)) return true;
        if (first != kNoNode && (*tp_)[first].kind == NodeKind::CmdWindow) {
          commandWindowShown(n, true);
          return true;
        }
        // `show O at P` (255: the object, the point); `show O as notactive |
        // modal [at P]` (324: the object, the way 1 or 2, 0, the point or
        // 0,0). Without either clause, the keyword's 56.
        NodeId as = p.clause(As), at = p.clause(At);
        if (first == kNoNode || (as == kNoNode && at == kNoNode)) return false;
        if (as == kNoNode) {
          builtinCall(*need(255, n.at), {first, at}, n.at, false);
          return true;
        }
        const Descriptor& d = *need(324, n.at);
        arg(first, d.sourceArgType(0));
        int way = (*tp_)[as].kind == NodeKind::Word ? (*tp_)[as].op : 0;
        pushWord(static_cast<WORD>(way == NotActive ? 1 : way == Modal ? 2 : 0));
        pushWord(0);
        arg(at, d.sourceArgType(3));
        callOp(d, 0);
        return true;
      }
      case Magnify:
        // `magnify E at P` (217); without `at` the keyword's built-in (25).
        if (p.clause(At) == kNoNode) return false;
        builtinCall(*need(217, n.at), {first, p.clause(At)}, n.at, false);
        return true;
      case Store:
        return storedImageCommand(n, p);
      case Remove: case Replace: case Export: case Import: {
        if (n.op == Remove && (p.has(BackgroundImage) || p.has(PageImage))) return storedImageCommand(n, p);
        if (n.op == Remove && p.has(Separator) && first != kNoNode) {
          constexpr int kRemoveSeparator = 319;  // the separator's place, the menu path, the level
          return menuItemCommand(n, p, kRemoveSeparator);
        }
        if (n.op == Remove && (p.has(MenuItem) || p.has(Menu)) && first != kNoNode) return menuItemCommand(n, p);
        if (WORD format = fileFormat(p.clause(As)); (n.op == Import || n.op == Export) && !p.has(Resource) && format) {
          // `import F as richtext using P`, `export F as text using P`: the
          // format is the word, not the property of the same word.
          const Descriptor& d = *need(n.op == Import ? kBiImport : kBiExport, n.at);
          arg(first, d.sourceArgType(0));
          pushWord(format);
          arg(p.clause(Using), d.sourceArgType(2));
          callOp(d, 0);
          return true;
        }
        // The resource forms: `remove resource R` (321), `replace resource R
        // with S` (460), `export resource R as F` (449), `import T resource F
        // [as N]` (320, the type's number first). Other forms of the words
        // go to their keyword's built-in.
        if (!p.has(Resource) || first == kNoNode) return false;
        switch (n.op) {
          case Remove: builtinCall(*need(321, n.at), {first}, n.at, false); break;
          case Replace: builtinCall(*need(460, n.at), {first, p.clause(With)}, n.at, false); break;
          case Export: builtinCall(*need(449, n.at), {first, p.clause(As)}, n.at, false); break;
          default: {
            int type = -1;
            for (NodeId k : n.kids)
              if ((*tp_)[k].kind == NodeKind::Word && (*tp_)[k].op != Resource) type = (*tp_)[k].aux;
            if (type < 0) return false;
            const Descriptor& d = *need(320, n.at);
            pushWord(static_cast<WORD>(type));
            arg(first, d.sourceArgType(1));
            arg(p.clause(As), d.sourceArgType(2));
            callOp(d, 0);
            break;
          }
        }
        return true;
      }
      case Clear: {
        // `clear word 2 of s`: the container gets its text back without the
        // chunk (CHUNKOP35); any other container goes to built-in 20.
        if (first == kNoNode) return false;
        const Node& c = (*tp_)[first];
        if (c.kind != NodeKind::Chunk && c.kind != NodeKind::ChunkRange) return false;
        NodeId of = c.kids.back();
        assign(of, [&] {
          containerValue(of);
          chunkIndexes(c);
          op(CHUNKOP35);
          b8(chunkKind(c));
        });
        return true;
      }
      default: return false;
    }
  }

  // Operands of a command in source order: expressions, and the expressions of its clauses.
  void collectOperands(const Node& n, std::vector<NodeId>& out) {
    for (NodeId k : n.kids) {
      const Node& c = (*tp_)[k];
      if (c.kind == NodeKind::Word) continue;
      if (c.kind == NodeKind::Clause) collectOperands(c, out);
      else out.push_back(k);
    }
  }

  // ---- sends
  void send(const Node& m, BYTE kind) { sendTo(m, kind, kNoNode); }

  // Arguments, then target, name, hash and argument bytes for SENDNAME; the
  // code pointer it leaves is called with the argument descriptor.
  void sendTo(const Node& m, BYTE kind, NodeId toClause) {
    int nargs = 0;
    NodeId nameExpr = kNoNode;
    std::vector<NodeId> argList;
    for (NodeId k : m.kids) {
      const Node& c = (*tp_)[k];
      if (c.kind == NodeKind::Args) {
        for (NodeId a : c.kids) {
          value(a);
          argList.push_back(a);
          ++nargs;
        }
      } else {
        nameExpr = k;
      }
    }
    if (nargs > kMaxParams) fail(17, m.at);
    const Node* toWord = toClause != kNoNode && !(*tp_)[toClause].kids.empty() ? &(*tp_)[(*tp_)[toClause].kids[0]] : nullptr;
    // `send m to system`: SEND70 takes no target (the system books and the
    // defaults answer) and carries the name's hash as its operand.
    bool toSystem = toWord && toWord->kind == NodeKind::Word && toWord->op == System;
    const NodeId target = toWord && toWord->kind != NodeKind::Word ? (*tp_)[toClause].kids[0] : kNoNode;
    if (!toSystem && nameExpr == kNoNode) {
      namedSend(target, m.text, hashHandlerName(m.text, kind & 0x0F), kind, 4 * nargs, argList, false);
      return;
    }
    if (target != kNoNode)
      value(target);
    else if (!toSystem)
      pushSelfTarget();
    BYTE sendKind = kind;
    WORD hash = 0;
    if (nameExpr != kNoNode) {
      value(nameExpr);  // the name as a VALUE
      if (!toSystem) pushWord(0);
      sendKind |= 0x40;
    } else {  // only `to system` is left here: the hash is SEND70's operand
      codeData(PUSHCODEF, m.text);
      hash = hashHandlerName(m.text, kind & 0x0F);
    }
    pushWord(4 * nargs);
    if (toSystem) {
      op(SEND70);
      b8(sendKind);
      w16(hash);
    } else {
      op(SENDNAME);
      b8(sendKind);
    }
    pushWord(4 * nargs);
    op(CALL);
    takeReferences(variableArgs(argList));
  }

  // A message without arguments to the system books and the defaults.
  void sendSystemMessage(const std::string& name) {
    codeData(PUSHCODEF, name);
    pushWord(0);
    op(SEND70);
    b8(0);
    w16(hashHandlerName(name, 0));
    pushWord(0);
    op(CALL);
  }
  // A plain word of the text (a name not declared as anything else), without regard to case.
  bool isWord(NodeId id, std::string_view word) const {
    const Node& n = (*tp_)[id];
    return n.kind == NodeKind::Name && folded(n.text) == word;
  }

  // The arguments of a call (`f(x, y) of E`) pushed in order; answers them,
  // with the object named after "of" in `object` (kNoNode when none).
  std::vector<NodeId> pushCallArgs(const Node& c, NodeId* object) {
    std::vector<NodeId> argList;
    for (NodeId k : c.kids) {
      const Node& a = (*tp_)[k];
      if (a.kind == NodeKind::Args) {
        for (NodeId e : a.kids) {
          value(e);
          argList.push_back(e);
        }
      } else {
        *object = a.kind == NodeKind::Clause && !a.kids.empty() ? a.kids[0] : k;
      }
    }
    return argList;
  }

  // A user function (`f(x)`): sent with kind 1, answered by `to get f`; a
  // null code pointer means nothing handles it.
  void callFunction(const Node& c) {
    NodeId object = kNoNode;
    std::vector<NodeId> argList = pushCallArgs(c, &object);
    const int nargs = static_cast<int>(argList.size());
    if (nargs > kMaxParams) fail(17, c.at);
    // A function call finds the get handler of its name: the hash is the
    // get handler's, the kind byte says a miss gives the empty value.
    namedSend(object, c.text, hashHandlerName(c.text, kHandlerGet), kHandlerFunction, 4 * nargs, argList, true);
  }

  // A send by a handler's written name, its arguments pushed: the target
  // (`object`, self when kNoNode), the name, its hash, the argument bytes
  // and SENDNAME of the kind, then the call of the code pointer it leaves.
  // `emptyOnMiss`: a null code pointer (nothing handles it) drops the
  // arguments and gives the empty value instead of the call.
  void namedSend(NodeId object, std::string_view name, WORD hash, BYTE kind, int argBytes,
                 const std::vector<NodeId>& args, bool emptyOnMiss) {
    if (object != kNoNode) value(object);
    else pushSelfTarget();
    codeData(PUSHCODEF, name);
    op(PUSHIW);
    w16(hash);
    pushWord(argBytes);
    op(SENDNAME);
    b8(kind);
    size_t found = 0, done = 0;
    if (emptyOnMiss) {
      found = jumpForward(JNZKEEP);
      drop(argBytes);
      pushNull();
      done = jumpForward(JMP);
      patch(found, here());
    }
    pushWord(argBytes);
    op(CALL);
    takeReferences(variableArgs(args));
    if (emptyOnMiss) patch(done, here());
  }

  // The target of a send to self: the word 0, which the send takes as the
  // running handler's object without making a script value of it.
  void pushSelfTarget() {
    op(PUSHID);
    d32(0);
  }

  void pushRt(BYTE slot) {
    op(PUSHRTVAR);
    b8(slot);
  }

  // ---- assignment
  // The value maker is type-erased: assignment into a chunk assigns to the
  // chunk's container with a maker of its own, to any depth.
  using Maker = std::function<void()>;
  void assign(NodeId target, const Maker& makeValue) {
    const Node& v = (*tp_)[target];
    switch (v.kind) {
      case NodeKind::Name:
        makeValue();
        writeVar(v.text);
        return;
      case NodeKind::It:
        makeValue();
        writeVar("it");
        return;
      case NodeKind::Property: {
        if (propertyId(v) == kPropText) {
          // `put "x" into text of field 1`: as a put into the object.
          objectOf(v);
          makeValue();
          callOp(*need(kBiObjectTextPut, v.at), 0);
          return;
        }
        const PropertyRecord* p = objectProperty(v.op);
        if (!p || !p->setDescriptor()) fail(5, v.at);
        const Descriptor& d = *p->setDescriptor();
        objectOf(v);
        makeValue();
        toC(propertySetType(*p, d));
        pushWord(p->number);
        callOp(d, 0);
        return;
      }
      case NodeKind::My: {
        const Node& inner = (*tp_)[v.kids[0]];
        if (inner.kind == NodeKind::Name) userPropertySet(inner, makeValue);
        else if (inner.kind == NodeKind::Property || inner.kind == NodeKind::Call) assign(v.kids[0], makeValue);
        else fail(6, v.at);  // `my textfrompoint(P)` is a text read off self, not a container
        return;
      }
      case NodeKind::Call:
        setHandlerCall(v, makeValue);
        return;
      case NodeKind::Chunk: case NodeKind::ChunkRange:
        chunkAssign(target, makeValue, 0);
        return;
      case NodeKind::Index:
        makeValue();
        readVar(v.text);
        indexes(v);
        callOp(*need(kBiArraySet, v.at), 0);
        return;
      case NodeKind::UserProp:
        userPropertySet(v, makeValue);
        return;
      case NodeKind::ObjectRef:
        // An object's text takes the value (built-in 457), changed only
        // where it differs, so the runs around the change keep their style
        // and only the lines that changed are laid out and repainted.
        // A page, a background, a book or a resource holds no text of its own.
        if (!textObject(target)) fail(6, v.at);
        value(target);
        makeValue();
        callOp(*need(kBiObjectTextPut, v.at), 0);
        return;
      case NodeKind::CmdWindow:
        // The command window's text takes the value (built-in 154).
        makeValue();
        callOp(*need(kBiCommandWindowSet, v.at), 0);
        return;
      case NodeKind::ResourceOf:
        // `bitmap of button 1`: no object has a property of a resource
        // type's name, so none can be set (as a property without a setter).
        fail(5, v.at);
      case NodeKind::SysVar: {
        const PropertyRecord* p = systemProperty(v.op);
        if (!p || !p->setDescriptor()) fail(5, v.at);
        const Descriptor& d = *p->setDescriptor();
        makeValue();
        toC(d.sourceArgType(0));
        pushWord(p->number);
        callOp(d, 0);
        return;
      }
      default: fail(12, v.at, "no code for this container");
    }
  }

  // A user property (`total of button 1`, `my total`: an object's to get
  // and to set handlers): its name and the object, self when none is named
  // (built-in 157); a set passes the value first (158).
  void userPropertyGet(const Node& p) {
    codeData(PUSHLABEL, p.text);
    op(CODESTR);
    objectOf(p);
    callOp(*need(kBiUserPropGet, p.at), 0);
  }
  void userPropertySet(const Node& p, const Maker& makeValue) {
    makeValue();
    codeData(PUSHLABEL, p.text);
    op(CODESTR);
    objectOf(p);
    callOp(*need(kBiUserPropSet, p.at), 0);
  }

  // `set f(2) of button 1 to x`, `put x into my f(2)`: the `to set f a to v`
  // handler of the object (self when none is named) gets the call's
  // arguments and then the value as its last parameter. Nothing handling
  // it is an error, as for a message.
  void setHandlerCall(const Node& c, const Maker& makeValue) {
    NodeId object = kNoNode;
    std::vector<NodeId> argList = pushCallArgs(c, &object);
    const int nargs = static_cast<int>(argList.size());
    if (nargs + 1 > kMaxParams) fail(17, c.at);
    makeValue();
    namedSend(object, c.text, hashHandlerName(c.text, kHandlerSet), kHandlerSet, 4 * (nargs + 1), argList, false);
  }

  // The C form a property's set takes its value in: the property's own type
  // when it travels in the same bytes as the built-in's argument (an int, an
  // enumeration), so the value converts as the property's values do. The
  // language's colours go as values: the runtime takes a colour, its text or
  // its red-green-blue number.
  static int propertySetType(const PropertyRecord& p, const Descriptor& d) {
    const int declared = d.sourceArgType(1);
    if (p.type == kTypeColour || p.type == kTypeRgbColour) return kTypeAny;
    if (runtimeTypeCode(p.type) >= 0 && typeSize(p.type) == typeSize(declared)) return p.type;
    return declared;
  }

  // A graphic object named where a container is wanted (`field "Title"`,
  // `second button of page 2`): a container of text.
  bool textObject(NodeId id) const {
    const Node& n = (*tp_)[id];
    return n.kind == NodeKind::ObjectRef && n.op == ObjectType;
  }
  // What a container holds: the text of a graphic object (its text
  // property, 0x402E, through the text get built-in), else its value.
  void containerValue(NodeId id) {
    value(id);
    if (!textObject(id)) return;
    pushWord(kPropText);
    callOp(*need(kBiGetText, (*tp_)[id].at), 0);
  }

  // The property a reference names: the word `text` (0x404D as the words
  // give it) reads and writes the object's whole text (0x402E).
  static int propertyId(const Node& n) { return n.op == kPropTextWord ? kPropText : n.op; }

  // The object of a property reference: its "of" object, else self.
  void objectOf(const Node& p) {
    if (!p.kids.empty()) {
      const Node& c = (*tp_)[p.kids[0]];
      value(c.kind == NodeKind::Clause && !c.kids.empty() ? c.kids[0] : p.kids[0]);
    } else {
      pushRt(kRtSelf);
    }
  }

  // ---- expressions
  // A logical word for a jump.
  void condition(NodeId id) {
    Depth guard(depth_, (*tp_)[id].at);
    if (logicalWord(id)) return;
    value(id);
    toC(kTypeLogical);
  }

  // Compiles expressions whose natural result is a logical word; false when
  // the node is not one of them (nothing emitted).
  bool logicalWord(NodeId id) {
    const Node& n = (*tp_)[id];
    if (n.kind == NodeKind::Unary && n.op == Not) {
      condition(n.kids[0]);
      callOp(*need(70, n.at), 0);
      return true;
    }
    if (n.kind != NodeKind::Binary) return false;
    int o = n.op == Compare ? n.aux : n.op;
    int negate = 0;
    switch (o) {
      case Is: o = Equals; break;
      case IsNot: o = NotEqual; break;
      case Greater: o = LessEq; negate = 1; break;
      case GreaterEq: o = Less; negate = 1; break;
      case Equals: case NotEqual: case Less: case LessEq: break;
      case IsIn: case IsNotIn: case Contains: {
        int bi = o == IsIn ? 68 : o == IsNotIn ? 190 : 64;
        const Descriptor& d = *need(bi, n.at);
        arg(n.kids[0], d.args[0]);
        arg(n.kids[1], d.args[1]);
        callOp(d, 0);
        return true;
      }
      case And: case Or: {
        // Short circuit: a word 0 or 1.
        condition(n.kids[0]);
        size_t decided = jumpForward(o == And ? JFW : JTW);
        condition(n.kids[1]);
        size_t done = jumpForward(JMP);
        patch(decided, here());
        pushWord(o == And ? 0 : 1);
        patch(done, here());
        return true;
      }
      default: return false;
    }
    // The family: the "as" word, else what both operands are known to be.
    // Operands of no known type compare as numbers when both convert to
    // numbers at run time, else as texts ignoring case.
    CompareFamily family = CompareFamily::Any;
    int left = staticType(n.kids[0]), right = staticType(n.kids[1]);
    switch (n.flags) {
      case NumberWord: family = CompareFamily::Number; break;
      case Date: family = CompareFamily::Date; break;
      case Text: family = CompareFamily::Text; break;
      case NameWord: family = CompareFamily::Name; break;
      default:
        if (left == kTypeReal && right == kTypeReal) family = CompareFamily::Number;
        else if (left == kTypeDate || right == kTypeDate) family = CompareFamily::Date;
        break;
    }
    const Descriptor& d = *need(comparisonFor(o, family), n.at);
    arg(n.kids[0], d.args[0]);
    arg(n.kids[1], d.args[1]);
    callOp(d, 0);
    if (negate) callOp(*need(70, n.at), 0);
    return true;
  }

  // "true" and "false" are the logical values unless the handler has a
  // variable of that name.
  bool logicalName(const std::string& name, DWORD* value) {
    std::string key = folded(name);
    if (key != "true" && key != "false") return false;
    if (vars_.count(key)) return false;
    *value = key == "true" ? kTrueValue : kFalseValue;
    return true;
  }

  // The type the compiler knows an expression has: declared variables,
  // constants and the results of operators.
  int staticType(NodeId id) {
    const Node& n = (*tp_)[id];
    switch (n.kind) {
      case NodeKind::Number: return kTypeReal;
      case NodeKind::String: return kTypeString;
      case NodeKind::Name: {
        auto it = vars_.find(folded(n.text));
        if (it == vars_.end()) return kTypeAny;
        int t = it->second.type;
        if (t == -2 || t == -27 || t == -29 || t == -30 || t == -31) return kTypeReal;
        if (t == kTypeDate) return kTypeDate;
        if (t == 5) return kTypeString;
        return kTypeAny;
      }
      case NodeKind::Binary:
        switch (n.op) {
          case Plus: case Minus: case Star: case Slash: case Div: case Mod: case Caret: return kTypeReal;
          case Amp: case AmpAmp: return kTypeString;
          default: return kTypeAny;
        }
      default: return kTypeAny;
    }
  }

  // Expressions nest at most this deep (a chain of operators is a nesting too).
  static constexpr int kMaxDepth = 400;
  struct Depth {
    int& d;
    Depth(int& depth, TextSpan at) : d(depth) {
      if (++d > kMaxDepth) fail(10, at);
    }
    ~Depth() { --d; }
  };

  // Pushes the VALUE of an expression.
  void value(NodeId id) {
    const Node& n = (*tp_)[id];
    Depth guard(depth_, n.at);
    switch (n.kind) {
      case NodeKind::Number: {
        numberAcc(n.number);
        op(NUMTOVAL);
        return;
      }
      case NodeKind::String:
        codeData(PUSHLABEL, n.text);
        op(CODESTR);
        return;
      case NodeKind::Constant: constant(n); return;
      case NodeKind::Literal:
        pushWord(n.op);
        op(FROMCW);
        b8(1);
        return;
      case NodeKind::Name:
        if (DWORD logical = 0; logicalName(n.text, &logical)) {
          op(PUSHID);
          d32(logical);
          return;
        }
        readVar(n.text);
        return;
      case NodeKind::It: readVar("it"); return;
      case NodeKind::Self: pushRt(kRtSelf); return;
      case NodeKind::Target: pushRt(kRtTarget); return;
      case NodeKind::This:
        pushRt(n.op == Book ? kRtThisBook : n.op == Background ? kRtThisBackground
                                              : n.op == Page   ? kRtThisPage
                                                               : kRtThisWindow);
        return;
      case NodeKind::Binary: binary(n, id); return;
      case NodeKind::Unary: unary(n, id); return;
      case NodeKind::Function: function(n); return;
      case NodeKind::Property: {
        const PropertyRecord* p = objectProperty(propertyId(n));
        if (!p || !p->getDescriptor()) fail(5, n.at);
        const Descriptor& d = *p->getDescriptor();
        objectOf(n);
        pushWord(p->number);
        callOp(d, 0);
        resultToValue(d, propertyGetType(*p, d));
        return;
      }
      case NodeKind::My: {
        // `my total` is the user property of self, as `total of self`.
        const Node& inner = (*tp_)[n.kids[0]];
        if (inner.kind == NodeKind::Name) userPropertyGet(inner);
        else value(n.kids[0]);
        return;
      }
      case NodeKind::SysVar: {
        const PropertyRecord* p = systemProperty(n.op);
        if (!p || !p->getDescriptor()) fail(5, n.at);
        const Descriptor& d = *p->getDescriptor();
        pushWord(p->number);
        callOp(d, 0);
        resultToValue(d);
        return;
      }
      case NodeKind::Call: callFunction(n); return;
      case NodeKind::Index:
        readVar(n.text);
        indexes(n);
        callOp(*need(kBiArrayGet, n.at), 0);
        return;
      case NodeKind::UserProp: userPropertyGet(n); return;
      case NodeKind::ObjectRef: objectRef(n); return;
      case NodeKind::CmdWindow: callOp(*need(kBiCommandWindowGet, n.at), 0); return;  // its text
      case NodeKind::MenuFunction: menuFunction(n); return;
      case NodeKind::ResourceFunction: {
        // resourcecount(T, B) (322) and resourcelist(T, B) (323): the type's
        // number (a resource type word, or an expression), then the book.
        // chooseresource(T, B) (339): the types as a list (one type word
        // makes a list of its number), then the book.
        const Node& kind = (*tp_)[n.kids[0]];
        if (n.op == ChooseResource) {
          const Descriptor& d = *need(339, n.at);
          if (kind.kind == NodeKind::Word && kind.op == ResourceType) {
            pushNull();
            numberAcc(kind.aux);
            op(NUMTOVAL);
            callOp(*need(kBiPush, n.at), 0);
          } else {
            arg(n.kids[0], d.sourceArgType(0));
          }
          arg(n.kids.size() > 1 ? n.kids[1] : kNoNode, d.sourceArgType(1));
          callOp(d, 0);
          return;
        }
        const Descriptor& d = *need(n.op == ResourceCount ? 322 : 323, n.at);
        if (kind.kind == NodeKind::Word && kind.op == ResourceType) {
          if (typeSize(d.sourceArgType(0)) == 2) {
            pushWord(static_cast<WORD>(kind.aux));
          } else {
            op(PUSHID);
            d32(static_cast<DWORD>(kind.aux));
          }
        } else {
          arg(n.kids[0], d.sourceArgType(0));
        }
        arg(n.kids.size() > 1 ? n.kids[1] : kNoNode, d.sourceArgType(1));
        callOp(d, 0);
        resultToValue(d);  // resourcecount answers a word
        return;
      }
      case NodeKind::Chunk: case NodeKind::ChunkRange: chunk(n); return;
      case NodeKind::Point: case NodeKind::List: {
        // Points and lists as their text: the items joined by commas.
        std::vector<NodeId> items = n.kids;
        joinItems(items, n.at);
        return;
      }
      case NodeKind::Dimensions:
        value(n.kids[0]);
        callOp(*need(261, n.at), 0);
        return;
      case NodeKind::TextFromPoint: {
        // The point, then the object (of ..., else self).
        std::vector<NodeId> args = n.kids.empty() ? std::vector<NodeId>() : (*tp_)[n.kids[0]].kids;
        if (args.size() > 2) fail(17, n.at);
        if (args.size() == 2) {
          joinItems(args, n.at);
          toC(-10);
        } else {
          arg(args.empty() ? kNoNode : args[0], -10);
        }
        if (n.kids.size() > 1) {
          const Node& c = (*tp_)[n.kids[1]];
          value(c.kind == NodeKind::Clause && !c.kids.empty() ? c.kids[0] : n.kids[1]);
        } else {
          pushRt(kRtSelf);
        }
        callOp(*need(256, n.at), 0);
        return;
      }
      case NodeKind::ResourceOf: fail(5, n.at);  // no object has a property of that name to get
      default: fail(12, n.at, "no code for this expression");
    }
  }

  void joinItems(const std::vector<NodeId>& items, TextSpan at) {
    const Descriptor& join = *need(62, at);
    value(items[0]);
    for (size_t i = 1; i < items.size(); ++i) {
      codeData(PUSHLABEL, ",");
      op(CODESTR);
      callOp(join, 8);
      value(items[i]);
      callOp(join, 8);
    }
  }

  void numberAcc(double v) {
    if (v >= 0 && v == std::floor(v) && v <= 4294967295.0) {
      DWORD u = static_cast<DWORD>(v);
      if (u < 256) {
        op(PUSHNB);
        b8(static_cast<BYTE>(u));
      } else if (u < 65536) {
        op(PUSHNW);
        w16(static_cast<WORD>(u));
      } else if (u <= 0x7FFFFFFF) {
        op(PUSHND);
        d32(u);
      } else {
        doubleAcc(v);
      }
    } else if (v < 0 && v == std::floor(v) && v >= -2147483648.0) {
      op(PUSHND);
      d32(static_cast<DWORD>(static_cast<int32_t>(v)));
    } else {
      doubleAcc(v);
    }
  }
  // An accumulator holding a double: the 64 bits, then the tag word 0 on top.
  void doubleAcc(double v) {
    op(PUSHIQ);
    BYTE b[8];
    std::memcpy(b, &v, 8);
    for (BYTE x : b) b8(x);
    pushWord(0);
  }

  void constant(const Node& n) {
    static const char* const kColours[] = {"white", "black", "red", "yellow", "green", "cyan",
                                           "blue", "magenta", "gray", "lightgray"};
    int c = n.op;
    if (c < 0) {  // a key name: its key code
      numberAcc(-c);
      op(NUMTOVAL);
      return;
    }
    std::string s;
    switch (c) {
      case 0: s = "\f"; break;
      case 1: pushNull(); return;
      case 2: doubleAcc(3.14159265358979323846); op(NUMTOVAL); return;
      case 3: s = "\""; break;
      case 4: s = "\r"; break;
      case 5: s = "\n"; break;
      case 6: s = "\r\n"; break;
      case 7: s = " "; break;
      case 8: s = "\t"; break;
      case 20: s = "\x93"; break;
      case 21: s = "\x94"; break;
      case 22: s = "\x1A"; break;
      default:
        if (c >= 10 && c <= 19) s = kColours[c - 10];
        else fail(12, n.at, "unknown constant");
    }
    codeData(PUSHLABEL, s);
    op(CODESTR);
  }

  // A logical word on the stack becomes the logical value true or false.
  void logicalToValue() {
    op(FROMCW);
    b8(static_cast<BYTE>(runtimeTypeCode(kTypeLogical)));
  }

  void binary(const Node& n, NodeId id) {
    if (logicalWord(id)) {
      logicalToValue();
      return;
    }
    const PairRecord* rec = commandRecord(n.op);
    if (!rec || rec->builtin < 0) fail(12, n.at, "Missing token " + std::to_string(n.op));
    const Descriptor& d = *need(rec->builtin, n.at);
    builtinCall(d, {n.kids[0], n.kids[1]}, n.at, true);
  }

  void unary(const Node& n, NodeId id) {
    if (n.op == Not) {
      logicalWord(id);
      logicalToValue();
      return;
    }
    if (n.op == Minus) {  // 0 - x
      const Descriptor& d = *need(69, n.at);
      op(DROP);
      w16(static_cast<WORD>(-10));
      op(PUSHNB);
      b8(0);
      arg(n.kids[0], kTypeReal);
      op(PUSHSPADDR);
      w16(20);
      callOp(d, 20);
      op(NUMTOVAL);
      return;
    }
    const PairRecord* rec = commandRecord(n.op);
    if (!rec || rec->builtin < 0) fail(12, n.at, "Missing token " + std::to_string(n.op));
    builtinCall(*need(rec->builtin, n.at), {n.kids[0]}, n.at, true);
  }

  void function(const Node& n) {
    const PairRecord* rec = functionRecord(n.op);
    if (!rec) fail(12, n.at, "no built-in for function " + std::to_string(n.op));
    const Descriptor& d = *need(rec->builtin, n.at);
    std::vector<NodeId> args;
    for (NodeId k : n.kids)
      if ((*tp_)[k].kind == NodeKind::Args)
        for (NodeId a : (*tp_)[k].kids) args.push_back(a);
    if ((rec->flags & kFnTakesList) && args.size() != 1 && d.argCount == 1 && d.args[0] == kTypeList) {
      listCall(d, args, n.at);
      return;
    }
    builtinCall(d, args, n.at, true);
  }

  // A function of one list given its items one by one (`max(3, 9, 4)`): the
  // items are pushed onto a new list, which is the argument.
  void listCall(const Descriptor& d, const std::vector<NodeId>& items, TextSpan at) {
    if (items.size() > kMaxParams) fail(17, at);
    bool slot = (d.flags & kBiResultSlot) && d.order() == 1;
    if (slot) {
      op(DROP);
      w16(static_cast<WORD>(-typeSize(d.result)));
    }
    pushNull();
    for (NodeId i : items) {
      value(i);
      callOp(*need(kBiPush, at), 0);
    }
    if (slot) {
      op(PUSHSPADDR);
      w16(4);
    }
    callOp(d, 4);
    resultToValue(d);
  }

  // Object references: the built-ins that find books, backgrounds, pages and objects.
  void objectRef(const Node& n) {
    NodeId designator = kNoNode, of = kNoNode;
    for (NodeId k : n.kids) {
      const Node& c = (*tp_)[k];
      if (c.kind == NodeKind::Clause) of = c.kids.empty() ? kNoNode : c.kids[0];
      else designator = k;
    }
    bool byId = n.flags & kById;
    bool byName = designator != kNoNode && (*tp_)[designator].kind == NodeKind::String;
    auto ofOr = [&](BYTE slot) {
      if (of != kNoNode) value(of);
      else pushRt(slot);
    };
    int bi;
    switch (n.op) {
      case Book:
        if (designator == kNoNode) {
          pushRt(kRtThisBook);
          return;
        }
        value(designator);
        bi = 175;
        break;
      case Background:
        if (designator == kNoNode) {
          ofOr(kRtThisBackground);
          if (of == kNoNode) return;
          bi = 177;  // the background of a book by name: the book's own background needs a name
          pushNull();
          break;
        }
        ofOr(kRtThisBook);
        value(designator);
        bi = byId ? 176 : 177;
        break;
      case Page:
        if (designator == kNoNode) {
          if (n.aux == Next || n.aux == Prev) {
            pushRt(kRtThisPage);
            pushWord(n.aux == Next ? 1 : 2);
            callOp(*need(178, n.at), 0);
            return;
          }
          if (n.aux) {  // an ordinal page: its number (last is 0)
            ofOr(kRtThisBook);
            pushWord(ordinal(n.aux));
            callOp(*need(181, n.at), 0);
            return;
          }
          pushRt(kRtThisPage);
          return;
        }
        ofOr(kRtThisBook);
        value(designator);
        bi = byId ? 179 : byName ? 180 : 181;
        if (bi == 181) toC(-27);
        if (bi == 179) toC(-30);
        callOp(*need(bi, n.at), 0);
        return;
      case ObjectType:
        // A bare object type names no object: only the commands that take a
        // type (new, draw) read one, so elsewhere it is a syntax error there.
        if (designator == kNoNode) fail(1, n.at);
        ofOr(kRtThisPage);
        value(designator);
        if (byId) toC(-30);
        pushWord(n.aux);
        callOp(*need(byId ? 183 : 182, n.at), 0);
        return;
      case ResourceType:
        if (designator == kNoNode) fail(1, n.at);
        ofOr(kRtThisBook);
        value(designator);
        if (byId) toC(-30);
        pushWord(n.aux);
        callOp(*need(byId ? 328 : 329, n.at), 0);
        return;
      default: fail(12, n.at, "no code for this reference");
    }
    if (n.op == Background && byId) toC(-30);
    callOp(*need(bi, n.at), 0);
  }

  static int ordinal(int tokOrdinal) {
    switch (tokOrdinal) {
      case First: return 1;
      case Second: return 2;
      case Third: return 3;
      case Fourth: return 4;
      case Fifth: return 5;
      case Sixth: return 6;
      case Seventh: return 7;
      case Eighth: return 8;
      case Ninth: return 9;
      case Tenth: return 10;
      default: return 0;  // last, any, middle: the runtime decides
    }
  }

  // Chunks: the text, the first and last index, then CHUNKFIND with the
  // chunk kind (1 characters, 2 words, 3 text lines, 4 items).
  static BYTE chunkKind(const Node& n) {
    switch (n.op) {
      case Char: case Chars: return 1;
      case Word: case Words: return 2;
      case TextLine: case TextLines: return 3;
      default: return 4;
    }
  }
  void chunk(const Node& n) {
    containerValue(n.kids.back());
    chunkIndexes(n);
    op(CHUNKFIND);
    b8(chunkKind(n));
  }
  // Chunk assignment: the container gets its whole text back with the piece
  // put into (mode 0), before (1) or after (2) the chunk.
  void chunkAssign(NodeId target, const Maker& piece, WORD mode) {
    const Node& n = (*tp_)[target];
    NodeId of = n.kids.back();
    assign(of, [&] {
      containerValue(of);
      chunkIndexes(n);
      piece();
      pushWord(mode);
      op(CHUNKOP34);
      b8(chunkKind(n));
    });
  }
  // The first and last index of a chunk (the empty value for a single one).
  void chunkIndexes(const Node& n) {
    if (n.kind == NodeKind::ChunkRange) {
      value(n.kids[0]);
      value(n.kids[1]);
    } else if (n.aux) {
      int k = n.aux == Last ? -1 : n.aux == Any ? -2 : n.aux == Mid ? -3 : ordinal(n.aux);
      numberAcc(k);
      op(NUMTOVAL);
      pushNull();
    } else {
      value(n.kids[0]);
      if (n.kids.size() > 2) value(n.kids[1]);
      else pushNull();
    }
  }

  // ---- built-in calls
  const Descriptor* need(int number, TextSpan at) {
    const Descriptor* d = descriptor(number);
    if (!d) fail(12, at, "no descriptor for built-in " + std::to_string(number));
    return d;
  }

  // Converts the VALUE on top to the C form a built-in argument asks for.
  void toC(int type) {
    int code = runtimeTypeCode(type);
    if (code < 0) return;
    op(TOC);
    b8(static_cast<BYTE>(code));
  }

  // Pushes one argument of a declared type.
  void arg(NodeId id, int type) {
    if (id == kNoNode) {
      int size = typeSize(type);
      if (runtimeTypeCode(type) < 0) {
        pushNull();
      } else if (size == 2) {
        pushWord(0);
      } else if (size == 10) {
        op(PUSHNB);
        b8(0);
      } else {
        for (int i = 0; i < size / 4; ++i) {
          op(PUSHID);
          d32(0);
        }
      }
      return;
    }
    const Node& n = (*tp_)[id];
    if (n.kind == NodeKind::Number && type == kTypeReal) {
      numberAcc(n.number);
      return;
    }
    if (n.kind == NodeKind::Number && (type == -2 || type == -27)) {
      // A constant for an int or word argument must fit it.
      double lo = type == -2 ? -32768 : 0, hi = type == -2 ? 32767 : 65535;
      if (n.number != std::floor(n.number) || n.number < lo || n.number > hi) fail(3, n.at);
      if (n.number >= 0) {
        pushWord(static_cast<int>(n.number));
        return;
      }
    }
    if (type == kTypeLogical && logicalWord(id)) return;
    value(id);
    toC(type);
  }

  // The implicit arguments the compiler supplies itself.
  void implicitArg(int code, int given, int remaining) {
    switch (code) {
      case kArgImplicitValue: pushNull(); return;
      case kArgHandlerWord: pushWord(kind_); return;
      case kArgHandlerRef: pushRt(kRtSelf); return;
      case kArgThreeGiven: pushWord(given == 3 ? 1 : 0); return;
      case kArgBlockRef:  // the compiled block's place: filled by the runtime
        op(PUSHID);
        d32(0);
        op(PUSHID);
        d32(0);
        return;
      case kArgCodeState: pushWord(0); return;  // reserved: 0
      case kArgNextKind: pushWord(0); return;
      case kArgRemaining: pushWord(remaining); return;
      default: return;
    }
  }

  // Arguments and call of a built-in; the result as a VALUE when wanted,
  // dropped otherwise.
  void builtinCall(const Descriptor& d, const std::vector<NodeId>& given, TextSpan at, bool wantValue) {
    int sources = d.sourceArgCount();
    if (static_cast<int>(given.size()) > sources || given.size() > kMaxArgs) fail(17, at);
    bool slot = (d.flags & kBiResultSlot) && d.order() == 1;
    if (slot) {
      op(DROP);
      w16(static_cast<WORD>(-typeSize(d.result)));
    }
    int bytes = 0;
    int nGiven = static_cast<int>(given.size());
    // Source argument n of the declaration takes given[n].
    std::vector<int> order;
    for (int i = 0; i < d.argCount; ++i) order.push_back(i);
    if (d.order() == 0) std::reverse(order.begin(), order.end());
    // Index of each declared argument among the source arguments.
    std::vector<int> sourceIndex(d.argCount, -1);
    for (int i = 0, s = 0; i < d.argCount; ++i)
      if (d.args[i] < 1000 || d.args[i] > 1008) sourceIndex[i] = s++;
    for (int i : order) {
      int type = d.args[i];
      if (type >= 1000 && type <= 1008) {
        int used = 0;
        for (int j = 0; j < i; ++j) used += sourceIndex[j] >= 0 && sourceIndex[j] < nGiven;
        implicitArg(type, nGiven, nGiven - used);
        bytes += type == kArgBlockRef ? 8 : (type == kArgImplicitValue || type == kArgHandlerRef) ? 4 : 2;
        continue;
      }
      NodeId a = sourceIndex[i] < nGiven ? given[sourceIndex[i]] : kNoNode;
      arg(a, type);
      bytes += typeSize(type);
    }
    if (slot) {
      op(PUSHSPADDR);
      w16(static_cast<WORD>(bytes));
    }
    callOp(d, bytes);
    if (wantValue) resultToValue(d);
    else discardResult(d);
  }

  void callPlain(int number, TextSpan at) { builtinCall(*need(number, at), {}, at, false); }

  // The call instruction: order 0 carries the argument bytes.
  void callOp(const Descriptor& d, int argBytes) {
    if (argBytes > 255) fail(17, {});
    op(d.callOp);
    w16(static_cast<WORD>(d.number));
    if (d.order() == 0) b8(static_cast<BYTE>(argBytes));
  }

  bool wordResult(const Descriptor& d) const { return d.callOp == CALLBICW || d.callOp == CALLBIPW; }
  bool dwordResult(const Descriptor& d) const { return d.callOp == CALLBICD || d.callOp == CALLBIPD; }

  // The type a property's answer becomes a value as: the property's own type
  // when it travels in the same bytes (an int answers signed), else the
  // built-in's result; colours answer their red-green-blue number.
  static int propertyGetType(const PropertyRecord& p, const Descriptor& d) {
    if (p.type == kTypeColour || p.type == kTypeRgbColour) return d.result;
    if (runtimeTypeCode(p.type) >= 0 && typeSize(p.type) == typeSize(d.result)) return p.type;
    return d.result;
  }

  // `as`: the type the result converts as (0: the descriptor's result type).
  void resultToValue(const Descriptor& d, int as = 0) {
    if (d.result == 0) {
      pushNull();
      return;
    }
    if ((d.flags & kBiResultSlot) && d.order() == 1) {
      // The result lies in the reserved slot.
      if (typeSize(d.result) == 10) op(NUMTOVAL);
      else if (typeSize(d.result) == 8) op(DBLTOVAL);
      else if (runtimeTypeCode(d.result) >= 0) {
        op(typeSize(d.result) == 2 ? FROMCW : FROMCD);
        b8(static_cast<BYTE>(runtimeTypeCode(d.result)));
      }
      return;
    }
    int code = runtimeTypeCode(as ? as : d.result);
    if (wordResult(d)) {
      op(FROMCW);
      b8(static_cast<BYTE>(code < 0 ? 35 : code));
    } else if (dwordResult(d) && code >= 0) {
      op(FROMCD);
      b8(static_cast<BYTE>(code));
    } else if (!dwordResult(d) && !wordResult(d)) {
      pushNull();  // a call without result used as a value
    }
  }

  void discardResult(const Descriptor& d) {
    if ((d.flags & kBiResultSlot) && d.order() == 1) {
      drop(typeSize(d.result));
      return;
    }
    if (wordResult(d)) drop(2);
    else if (dwordResult(d)) drop(4);
  }

  const Tree* tp_;
  Tree scratch_;
  BlockWriter& out_;
  std::vector<BYTE> code_, pool_;
  std::vector<std::pair<size_t, size_t>> poolFix_;
  std::map<std::string, Slot> vars_;
  std::vector<DWORD> slotInit_;
  std::vector<DebugEntry> debug_;
  std::vector<Loop> loops_;
  BYTE kind_ = 0, flags_ = 0, paramBytes_ = 0;
  bool sawReturn_ = false;
  int depth_ = 0;
  std::vector<std::pair<int, int>> byRef_;  // by-reference parameters: (index, displacement)
};

}  // namespace

bool generateBuiltinCall(int number, int given, BlockWriter& out, CodegenError& error) {
  try {
    Tree empty;
    Gen g(empty, out);
    g.builtinBody(number, given);
    return true;
  } catch (const Failure& f) {
    error = f.e;
    return false;
  }
}

bool generate(const Tree& tree, std::string_view text, StartForm form, BlockWriter& out, CodegenError& error) {
  try {
    (void)text;
    Gen g(tree, out);
    if (form == StartForm::Script) g.script(tree.root);
    else g.body(tree.root, form == StartForm::Expression);
    return true;
  } catch (const Failure& f) {
    error = f.e;
    return false;
  }
}

}  // namespace ql::cmp
