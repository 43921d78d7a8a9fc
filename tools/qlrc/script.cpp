#include "script.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "dialog_names.h"
#include "platform/user.h"
#include "forms.h"
#include "text.h"

namespace qlrc {
namespace {
constexpr uint16_t kCursor = 1, kBitmap = 2, kIcon = 3, kMenu = 4, kDialog = 5, kString = 6,
                   kAccelerators = 9, kRcdata = 10, kGroupCursor = 12, kGroupIcon = 14;

struct StdType {
  const char* name;
  uint16_t id;
};
constexpr StdType kStdTypes[] = {
    {"CURSOR", kCursor}, {"BITMAP", kBitmap}, {"ICON", kIcon},          {"MENU", kMenu},
    {"DIALOG", kDialog}, {"STRING", kString}, {"ACCELERATORS", kAccelerators}, {"RCDATA", kRcdata}};

// Words that begin or shape statements; they are never resource names or types.
constexpr const char* kReserved[] = {"BEGIN", "END", "FILE", "BYTE", "WORD", "DWORD", "SZ", "STRINGTABLE"};
// Load and memory options of the classic script form; accepted and ignored.
constexpr const char* kMemoryOptions[] = {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE",
                                          "DISCARDABLE", "PURE", "IMPURE"};

bool isReserved(const Token& t) {
  for (auto w : kReserved)
    if (isKeyword(t, w)) return true;
  return false;
}

bool startsNumber(const Token& t) { return t.kind == Tok::Number || t.is("-") || t.is("(") || t.is("~"); }

[[noreturn]] void fail(const Token& t, const std::string& msg) { throw ScriptError(t.file, t.line, msg); }

int64_t parseNumberText(const Token& t) {
  const std::string& s = t.text;
  int64_t v = 0;
  size_t i = 0;
  int base = 10;
  if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) base = 16, i = 2;
  if (i >= s.size()) fail(t, "bad number '" + s + "'");
  for (; i < s.size(); ++i) {
    char c = s[i];
    int d = (c >= '0' && c <= '9') ? c - '0'
            : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (base == 16 && c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                   : -1;
    if (d < 0) fail(t, "bad number '" + s + "'");
    v = v * base + d;
    if (v > 0xFFFFFFFFll) fail(t, "number '" + s + "' is too large");
  }
  return v;
}

std::string pathFor(const Token& from, const std::string& name) {
  std::filesystem::path p(name);
  if (p.is_relative()) p = std::filesystem::path(from.file).parent_path() / p;
  return p.lexically_normal().string();
}
}  // namespace

std::string Key::describe() const {
  if (isName) return name;
  return std::to_string(id);
}

// The statement kinds. Each kind of resource is one function taking the
// statement's name and type; adding a kind is adding a function to kinds().
struct Statements {
  Module& m;
  Lexer& lx;
  bool styleNames = false;   // numbers may use style and id names (in dialogs)

  using Kind = void (Statements::*)(const Token& at, Key name, Key type);
  struct KindEntry {
    uint16_t type;
    Kind fn;
  };
  static const std::vector<KindEntry>& kinds() {
    static const std::vector<KindEntry> table = {
        {kBitmap, &Statements::bitmap},
        {kIcon, &Statements::icon},
        {kCursor, &Statements::cursor},
        {kMenu, &Statements::menu},
        {kDialog, &Statements::dialog},
        {kAccelerators, &Statements::accelerators},
        {kString, &Statements::stringType},
    };
    return table;
  }

  // ---- numbers ------------------------------------------------------------
  int64_t primary() {
    Token t = lx.next();
    if (t.is("-")) return -primary();
    if (t.is("~")) return ~primary() & 0xFFFFFFFFll;
    if (t.is("(")) {
      int64_t v = expr();
      lx.expect(")", "')'");
      return v;
    }
    if (t.kind == Tok::Number) return parseNumberText(t);
    if (t.kind == Tok::End) throw ScriptError(lx.file(), lx.line(), "expected a number");
    int64_t named = 0;
    if (t.kind == Tok::Ident && styleNames && dialogName(t.text, named)) return named;
    if (t.kind == Tok::Ident) fail(t, "'" + t.text + "' is not a defined number");
    fail(t, "expected a number");
  }
  int64_t term() {
    int64_t v = primary();
    while (lx.peek().is("*")) lx.next(), v *= primary();
    return v;
  }
  int64_t expr() {
    int64_t v = term();
    for (;;) {
      if (lx.accept("+")) v += term();
      else if (lx.accept("-")) v -= term();
      else if (lx.accept("|")) v |= term();
      else if (lx.accept("&")) v &= term();
      else return v;
      if (v > 0xFFFFFFFFll || v < -0x80000000ll) throw ScriptError(lx.file(), lx.line(), "number out of range");
    }
  }
  int64_t number(int64_t lo, int64_t hi, const char* what) {
    Token at = lx.peek();
    int64_t v = expr();
    if (v < lo || v > hi)
      fail(at, std::string(what) + " " + std::to_string(v) + " is out of range " + std::to_string(lo) + ".." +
                   std::to_string(hi));
    return v;
  }

  // ---- names and types ------------------------------------------------------
  Key nameFromText(const Token& at, const std::string& text) {
    Key k;
    if (text.size() > 1 && text[0] == '#') {
      Token num = at;
      num.kind = Tok::Number;
      num.text = text.substr(1);
      int64_t v = parseNumberText(num);
      if (v < 1 || v > 0xFFFF) fail(at, "resource id " + text + " is out of range 1..65535");
      k.id = static_cast<uint16_t>(v);
      return k;
    }
    if (text.empty()) fail(at, "empty resource name");
    if (text.size() > 255) fail(at, "resource name longer than 255 characters");
    if (text.find('\0') != std::string::npos) fail(at, "resource name with a zero byte");
    k.isName = true;
    k.name = upperCp1252(text);
    return k;
  }

  Key name() {
    const Token& t = lx.peek();
    if (startsNumber(t)) {
      Key k;
      k.id = static_cast<uint16_t>(number(1, 0xFFFF, "resource id"));
      return k;
    }
    Token n = lx.next();
    if (n.kind == Tok::Ident || n.kind == Tok::String) return nameFromText(n, n.text);
    fail(n, "expected a resource name or id");
  }

  Key type(const Token& nameTok) {
    const Token& t = lx.peek();
    if (startsNumber(t)) {
      Key k;
      k.id = static_cast<uint16_t>(number(1, 0xFFFF, "resource type"));
      return k;
    }
    Token n = lx.next();
    if (n.kind == Tok::Ident && !isReserved(n)) {
      for (auto& st : kStdTypes)
        if (isKeyword(n, st.name)) return Key{false, st.id, {}};
      return nameFromText(n, n.text);
    }
    if (n.kind == Tok::String) return nameFromText(n, n.text);
    // "WORD1 BEGIN" and the like: the first word was not a statement at all.
    if (nameTok.kind == Tok::Ident) fail(nameTok, "unknown statement '" + nameTok.text + "'");
    if (n.kind == Tok::End) throw ScriptError(lx.file(), lx.line(), "expected a resource type");
    fail(n, "expected a resource type");
  }

  void memoryOptions() {
    for (bool more = true; more;) {
      more = false;
      for (auto w : kMemoryOptions)
        if (lx.accept(w)) more = true;
    }
  }

  bool blockStart() { return lx.accept("BEGIN") || lx.accept("{"); }
  bool blockEnd() { return lx.accept("END") || lx.accept("}"); }
  void checkNotEnd(const char* what) {
    if (lx.peek().kind == Tok::End)
      throw ScriptError(lx.file(), lx.line(), std::string("missing END of ") + what);
  }

  // ---- statements -------------------------------------------------------------
  void statement() {
    Token first = lx.peek();
    if (isKeyword(first, "STRINGTABLE")) {
      lx.next();
      stringTable();
      return;
    }
    if (first.kind == Tok::Ident && isReserved(first)) fail(first, "unexpected " + first.text);
    if (first.kind == Tok::Punct && !startsNumber(first)) fail(first, "unexpected '" + first.text + "'");
    Key n = name();
    Key t = type(first);
    memoryOptions();
    if (!t.isName)
      for (auto& k : kinds())
        if (k.type == t.id) return (this->*k.fn)(first, n, t);
    rawData(first, n, t);
  }

  void stringTable() {
    memoryOptions();
    if (!blockStart()) throw ScriptError(lx.file(), lx.line(), "expected BEGIN after STRINGTABLE");
    for (;;) {
      checkNotEnd("STRINGTABLE");
      if (blockEnd()) return;
      Token at = lx.peek();
      if (at.kind == Tok::Ident) fail(at, "'" + at.text + "' is not a defined number");
      if (!startsNumber(at)) fail(at, "expected a string id");
      uint16_t id = static_cast<uint16_t>(number(0, 0xFFFF, "string id"));
      lx.accept(",");
      Token s = lx.next();
      if (s.kind != Tok::String) fail(s.kind == Tok::End ? at : s, "expected a quoted string after id " + std::to_string(id));
      if (s.text.size() > 255) fail(s, "string " + std::to_string(id) + " is longer than 255 bytes");
      auto it = m.strings_.find(id);
      if (it != m.strings_.end())
        fail(at, "duplicate string id " + std::to_string(id) + " (first given at " + it->second.file + ":" +
                     std::to_string(it->second.line) + ")");
      m.strings_[id] = StringEntry{s.text, at.file, at.line};
    }
  }

  Token fileName(const char* what) {
    lx.accept("FILE");
    Token f = lx.next();
    if (f.kind != Tok::String) fail(f.kind == Tok::End ? Token{Tok::End, {}, lx.file(), lx.line()} : f,
                                    std::string("expected the quoted file name of ") + what);
    return f;
  }

  void rawData(const Token& at, Key n, Key t) {
    Resource r{t, n, {}, at.file, at.line};
    if (blockStart()) {
      r.data = dataBlock();
    } else if (lx.peek().kind == Tok::String || isKeyword(lx.peek(), "FILE")) {
      r.data = m.readFile(fileName("the resource"));
    } else {
      Token bad = lx.peek();
      if (bad.kind == Tok::End) throw ScriptError(lx.file(), lx.line(), "expected FILE or BEGIN");
      fail(bad, "expected FILE or BEGIN");
    }
    m.add(std::move(r));
  }

  std::string dataBlock() {
    std::string out;
    auto put = [&](int64_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF));
    };
    for (;;) {
      checkNotEnd("data block");
      if (blockEnd()) return out;
      Token t = lx.peek();
      int width = isKeyword(t, "BYTE") ? 1 : isKeyword(t, "WORD") ? 2 : isKeyword(t, "DWORD") ? 4 : 0;
      if (width) {
        lx.next();
        static const int64_t lo[] = {0, -128, -32768, 0, -0x80000000ll};
        static const int64_t hi[] = {0, 255, 65535, 0, 0xFFFFFFFFll};
        do put(number(lo[width], hi[width], width == 1 ? "BYTE" : width == 2 ? "WORD" : "DWORD"), width);
        while (lx.accept(","));
      } else if (isKeyword(t, "SZ")) {
        lx.next();
        Token s = lx.next();
        if (s.kind != Tok::String) fail(s.kind == Tok::End ? t : s, "expected a quoted string after SZ");
        out += s.text;
        out.push_back('\0');
        lx.accept(",");
      } else if (t.kind == Tok::String) {
        lx.next();
        out += t.text;
        lx.accept(",");
      } else {
        fail(t, "expected BYTE, WORD, DWORD, SZ or a quoted string in a data block");
      }
    }
  }

  void bitmap(const Token& at, Key n, Key t) {
    Token f = fileName("the bitmap");
    std::string bytes = m.readFile(f);
    std::string err;
    std::string dib = bitmapForm(bytes, err);
    if (dib.empty()) fail(f, f.text + ": " + err);
    m.add(Resource{t, n, std::move(dib), at.file, at.line});
  }

  void group(const Token& at, Key n, bool cursor) {
    Token f = fileName(cursor ? "the cursor" : "the icon");
    std::string bytes = m.readFile(f);
    GroupForm g;
    std::string err;
    if (!iconForm(bytes, cursor, g, err)) fail(f, f.text + ": " + err);
    Key gt{false, cursor ? kGroupCursor : kGroupIcon, {}};
    Resource r{gt, n, std::move(g.group), at.file, at.line};
    m.add(r);  // checks for duplicates
    m.groups_.push_back(Module::Group{std::move(r), cursor, std::move(g.images)});
    m.resources_.pop_back();  // kept as a group until the image ids are known
  }
  void icon(const Token& at, Key n, Key) { group(at, n, false); }
  void cursor(const Token& at, Key n, Key) { group(at, n, true); }

  // ---- menus ------------------------------------------------------------------
  // The Win16 menu template: WORD 0, WORD 0, then per item an option word,
  // an id word (not for pop-ups) and zero-ended text; a pop-up's items follow
  // it; the last item of each level carries MF_END.
  static constexpr uint16_t kMfGrayed = 0x0001, kMfDisabled = 0x0002, kMfChecked = 0x0008, kMfPopup = 0x0010,
                            kMfMenuBarBreak = 0x0020, kMfMenuBreak = 0x0040, kMfEnd = 0x0080, kMfHelp = 0x4000;

  uint16_t itemOptions() {
    static const struct {
      const char* word;
      uint16_t bit;
    } options[] = {{"CHECKED", kMfChecked},         {"GRAYED", kMfGrayed},        {"INACTIVE", kMfDisabled},
                   {"MENUBARBREAK", kMfMenuBarBreak}, {"MENUBREAK", kMfMenuBreak}, {"HELP", kMfHelp}};
    uint16_t flags = 0;
    for (bool more = true; more;) {
      more = false;
      bool comma = lx.accept(",");
      for (auto& o : options)
        if (lx.accept(o.word)) {
          flags |= o.bit;
          more = true;
          break;
        }
      if (comma && !more) fail(lx.peek(), "expected a menu item option after ','");
    }
    return flags;
  }

  Token quoted(const char* what) {
    Token t = lx.next();
    if (t.kind != Tok::String)
      fail(t.kind == Tok::End ? Token{Tok::End, {}, lx.file(), lx.line()} : t, std::string("expected the quoted text of ") + what);
    if (t.text.find('\0') != std::string::npos) fail(t, "menu text with a zero byte");
    return t;
  }

  // One level of items; appends them to `out` and marks the last with MF_END.
  void menuLevel(std::string& out, const char* what, int depth) {
    if (!blockStart()) throw ScriptError(lx.file(), lx.line(), std::string("expected BEGIN after ") + what);
    if (depth > 32) fail(lx.peek(), "menus nest too deep");
    size_t lastOption = std::string::npos;
    auto word = [&](uint16_t v) {
      out.push_back(static_cast<char>(v & 0xFF));
      out.push_back(static_cast<char>(v >> 8));
    };
    for (;;) {
      checkNotEnd(what);
      Token at = lx.peek();
      if (blockEnd()) break;
      if (lx.accept("MENUITEM")) {
        if (lx.accept("SEPARATOR")) {
          lastOption = out.size();
          word(0);
          word(0);
          out.push_back('\0');
          continue;
        }
        Token text = quoted("a MENUITEM");
        lx.accept(",");
        uint16_t id = static_cast<uint16_t>(number(0, 0xFFFF, "menu item id"));
        uint16_t flags = itemOptions();
        lastOption = out.size();
        word(flags);
        word(id);
        out += text.text;
        out.push_back('\0');
      } else if (lx.accept("POPUP")) {
        Token text = quoted("a POPUP");
        uint16_t flags = itemOptions() | kMfPopup;
        lastOption = out.size();
        word(flags);
        out += text.text;
        out.push_back('\0');
        menuLevel(out, "POPUP", depth + 1);
      } else {
        fail(at, "expected MENUITEM, POPUP or END in a menu");
      }
    }
    if (lastOption == std::string::npos) fail(Token{Tok::End, {}, lx.file(), lx.line()}, std::string("empty ") + what);
    uint16_t last = static_cast<uint16_t>(static_cast<uint8_t>(out[lastOption]) |
                                          (static_cast<uint8_t>(out[lastOption + 1]) << 8));
    last |= kMfEnd;
    out[lastOption] = static_cast<char>(last & 0xFF);
    out[lastOption + 1] = static_cast<char>(last >> 8);
  }

  void menu(const Token& at, Key n, Key t) {
    std::string data(4, '\0');   // version 0, items right after the header
    menuLevel(data, "MENU", 0);
    m.add(Resource{t, n, std::move(data), at.file, at.line});
  }

  // ---- accelerators -----------------------------------------------------------
  // Entries of 5 bytes: flags, key word, command word; 0x80 marks the last.
  static constexpr uint8_t kFVirtKey = 0x01, kFNoInvert = 0x02, kFShift = 0x04, kFControl = 0x08, kFAlt = 0x10,
                           kFLast = 0x80;

  // Virtual-key names that need no #define.
  static int virtualKeyName(const std::string& name) {
    static const struct {
      const char* name;
      int vk;
    } keys[] = {{"VK_BACK", 0x08},   {"VK_TAB", 0x09},    {"VK_RETURN", 0x0D}, {"VK_ESCAPE", 0x1B},
                {"VK_SPACE", 0x20},  {"VK_PRIOR", 0x21},  {"VK_NEXT", 0x22},   {"VK_END", 0x23},
                {"VK_HOME", 0x24},   {"VK_LEFT", 0x25},   {"VK_UP", 0x26},     {"VK_RIGHT", 0x27},
                {"VK_DOWN", 0x28},   {"VK_INSERT", 0x2D}, {"VK_DELETE", 0x2E}, {"VK_HELP", 0x2F},
                {"VK_ADD", 0x6B},    {"VK_SUBTRACT", 0x6D}};
    for (auto& k : keys)
      if (name == k.name) return k.vk;
    if (name.size() >= 5 && name.compare(0, 4, "VK_F") == 0) {
      int n = 0;
      for (size_t i = 4; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        n = n * 10 + (name[i] - '0');
        if (n > 24) return -1;
      }
      return n >= 1 ? 0x6F + n : -1;
    }
    return -1;
  }

  void accelerators(const Token& at, Key n, Key t) {
    if (!blockStart()) throw ScriptError(lx.file(), lx.line(), "expected BEGIN after ACCELERATORS");
    std::string data;
    for (;;) {
      checkNotEnd("ACCELERATORS");
      if (blockEnd()) break;
      Token ev = lx.peek();
      int key = -1;
      bool fromText = false;
      if (ev.kind == Tok::String) {
        lx.next();
        const std::string& s = ev.text;
        if (s.size() == 2 && s[0] == '^') {
          char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[1])));
          if (c < '@' || c > '_') fail(ev, "'^' must be followed by a letter");
          key = c & 0x1F;
        } else if (s.size() == 1) {
          key = static_cast<uint8_t>(s[0]);
          fromText = true;
        } else {
          fail(ev, "an accelerator key is one character or '^' and a letter");
        }
      } else if (ev.kind == Tok::Ident && !startsNumber(ev)) {
        lx.next();
        key = virtualKeyName(upperCp1252(ev.text));
        if (key < 0) fail(ev, "'" + ev.text + "' is not a defined number");
      } else {
        key = static_cast<int>(number(0, 0xFFFF, "accelerator key"));
      }
      lx.expect(",", "','");
      uint16_t id = static_cast<uint16_t>(number(0, 0xFFFF, "accelerator id"));
      uint8_t flags = 0;
      bool ascii = false;
      while (lx.accept(",")) {
        Token o = lx.next();
        if (isKeyword(o, "VIRTKEY")) flags |= kFVirtKey;
        else if (isKeyword(o, "ASCII")) ascii = true;
        else if (isKeyword(o, "NOINVERT")) flags |= kFNoInvert;
        else if (isKeyword(o, "SHIFT")) flags |= kFShift;
        else if (isKeyword(o, "CONTROL")) flags |= kFControl;
        else if (isKeyword(o, "ALT")) flags |= kFAlt;
        else fail(o, "expected VIRTKEY, ASCII, NOINVERT, SHIFT, CONTROL or ALT");
      }
      if (ascii && (flags & kFVirtKey)) fail(ev, "an accelerator cannot be both ASCII and VIRTKEY");
      if (!(flags & kFVirtKey) && (flags & (kFShift | kFControl)))
        fail(ev, "SHIFT and CONTROL need VIRTKEY");
      // A virtual key written as a letter is that key's code (upper case).
      if ((flags & kFVirtKey) && fromText) key = std::toupper(key);
      data.push_back(static_cast<char>(flags));
      data.push_back(static_cast<char>(key & 0xFF));
      data.push_back(static_cast<char>((key >> 8) & 0xFF));
      data.push_back(static_cast<char>(id & 0xFF));
      data.push_back(static_cast<char>(id >> 8));
    }
    if (data.empty()) fail(at, "empty ACCELERATORS");
    data[data.size() - 5] = static_cast<char>(data[data.size() - 5] | kFLast);
    m.add(Resource{t, n, std::move(data), at.file, at.line});
  }

  // ---- dialogs ----------------------------------------------------------------------
  // NAME DIALOG x, y, cx, cy  [STYLE s] [CAPTION "t"] [FONT pt, "face"] [CLASS "c"] [MENU m]
  // BEGIN controls END; see docs/resources.md.
  struct DlgControl {
    int64_t x = 0, y = 0, cx = 0, cy = 0, id = 0;
    uint32_t style = 0;
    std::string cls;   // a predefined class by name, or any class
    std::string text;
    bool textIsId = false;
    int64_t textId = 0;
  };

  // A style: names and numbers joined by '|'; "NOT x" takes bits away.
  uint32_t styleExpr(uint32_t base) {
    bool saved = styleNames;
    styleNames = true;
    uint32_t v = base;
    bool first = true;
    do {
      if (lx.accept("NOT")) {
        v &= ~static_cast<uint32_t>(primary());
      } else {
        uint32_t t = static_cast<uint32_t>(term());
        v = first && base == 0 ? t : (v | t);
      }
      first = false;
    } while (lx.accept("|"));
    styleNames = saved;
    return v;
  }

  int64_t dlgNumber(int64_t lo, int64_t hi, const char* what) {
    bool saved = styleNames;
    styleNames = true;
    int64_t v = number(lo, hi, what);
    styleNames = saved;
    return v;
  }

  void comma() { lx.accept(","); }

  void controlText(DlgControl& c) {
    Token t = lx.peek();
    if (t.kind == Tok::String) {
      lx.next();
      c.text = t.text;
    } else {
      c.textIsId = true;
      c.textId = dlgNumber(0, 0xFFFF, "control text id");
    }
    comma();
  }

  void place(DlgControl& c) {
    c.x = dlgNumber(-32768, 32767, "x");
    comma();
    c.y = dlgNumber(-32768, 32767, "y");
    comma();
    c.cx = dlgNumber(0, 32767, "width");
    comma();
    c.cy = dlgNumber(0, 32767, "height");
  }

  bool optionalStyle(DlgControl& c) {
    if (!lx.accept(",")) return false;
    c.style = styleExpr(c.style);
    return true;
  }

  DlgControl control(const Token& kw) {
    struct ControlKind {
      const char* word;
      const char* cls;
      uint32_t style;
      bool hasText;
    };
    static const ControlKind controlKinds[] = {
        {"LTEXT", "STATIC", SS_LEFT | WS_GROUP, true},
        {"RTEXT", "STATIC", SS_RIGHT | WS_GROUP, true},
        {"CTEXT", "STATIC", SS_CENTER | WS_GROUP, true},
        {"ICON", "STATIC", SS_ICON, true},
        {"PUSHBUTTON", "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, true},
        {"DEFPUSHBUTTON", "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, true},
        {"CHECKBOX", "BUTTON", BS_CHECKBOX | WS_TABSTOP, true},
        {"AUTOCHECKBOX", "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, true},
        {"RADIOBUTTON", "BUTTON", BS_RADIOBUTTON, true},
        {"AUTORADIOBUTTON", "BUTTON", BS_AUTORADIOBUTTON, true},
        {"STATE3", "BUTTON", BS_3STATE | WS_TABSTOP, true},
        {"AUTO3STATE", "BUTTON", BS_AUTO3STATE | WS_TABSTOP, true},
        {"GROUPBOX", "BUTTON", BS_GROUPBOX, true},
        {"EDITTEXT", "EDIT", ES_LEFT | WS_BORDER | WS_TABSTOP, false},
        {"LISTBOX", "LISTBOX", LBS_NOTIFY | WS_BORDER, false},
        {"COMBOBOX", "COMBOBOX", CBS_SIMPLE | WS_TABSTOP, false},
        {"SCROLLBAR", "SCROLLBAR", SBS_HORZ, false},
    };
    DlgControl c;
    const uint32_t child = static_cast<uint32_t>(WS_CHILD | WS_VISIBLE);
    if (isKeyword(kw, "CONTROL")) {
      controlText(c);
      c.id = dlgNumber(-32768, 0xFFFF, "control id") & 0xFFFF;
      comma();
      Token cls = lx.next();
      if (cls.kind == Tok::String || cls.kind == Tok::Ident) c.cls = upperCp1252(cls.text);
      else fail(cls, "expected the control's class");
      if (c.cls.empty() || c.cls.size() > 255) fail(cls, "bad class name");
      comma();
      c.style = styleExpr(0) | child;
      comma();
      place(c);
      return c;
    }
    for (const ControlKind& k : controlKinds) {
      if (!isKeyword(kw, k.word)) continue;
      c.cls = k.cls;
      c.style = static_cast<uint32_t>(k.style) | child;
      if (k.hasText) controlText(c);
      c.id = dlgNumber(-32768, 0xFFFF, "control id") & 0xFFFF;
      comma();
      if (isKeyword(kw, "ICON")) {
        c.x = dlgNumber(-32768, 32767, "x");
        comma();
        c.y = dlgNumber(-32768, 32767, "y");
        if (lx.accept(",")) {
          c.cx = dlgNumber(0, 32767, "width");
          comma();
          c.cy = dlgNumber(0, 32767, "height");
          optionalStyle(c);
        }
        return c;
      }
      place(c);
      optionalStyle(c);
      return c;
    }
    fail(kw, "unknown dialog control '" + kw.text + "'");
  }

  void dialog(const Token& at, Key n, Key t) {
    int64_t x = dlgNumber(-32768, 32767, "x");
    comma();
    int64_t y = dlgNumber(-32768, 32767, "y");
    comma();
    int64_t cx = dlgNumber(0, 32767, "width");
    comma();
    int64_t cy = dlgNumber(0, 32767, "height");
    uint32_t style = static_cast<uint32_t>(WS_POPUP | WS_BORDER | WS_SYSMENU);
    std::string caption, face, cls, menu;
    bool menuIsId = false, haveCaption = false;
    int64_t menuId = 0, points = 0;
    for (;;) {
      if (lx.accept("STYLE")) {
        style = styleExpr(0);
      } else if (lx.accept("CAPTION")) {
        Token s = lx.next();
        if (s.kind != Tok::String) fail(s, "expected the quoted caption");
        caption = s.text;
        haveCaption = true;
      } else if (lx.accept("FONT")) {
        points = number(1, 0xFFFF, "point size");
        comma();
        Token s = lx.next();
        if (s.kind != Tok::String || s.text.empty()) fail(s, "expected the quoted face name");
        face = s.text;
      } else if (lx.accept("CLASS")) {
        Token s = lx.next();
        if (s.kind != Tok::String || s.text.empty()) fail(s, "expected the quoted class name");
        cls = s.text;
      } else if (lx.accept("MENU")) {
        Key k = name();
        menuIsId = !k.isName;
        menuId = k.id;
        menu = k.name;
      } else {
        break;
      }
    }
    if (haveCaption) style |= static_cast<uint32_t>(WS_CAPTION);
    if (!face.empty()) style |= static_cast<uint32_t>(DS_SETFONT);
    if (!blockStart()) throw ScriptError(lx.file(), lx.line(), "expected BEGIN after the dialog's header");
    std::vector<DlgControl> controls;
    for (;;) {
      checkNotEnd("DIALOG");
      if (blockEnd()) break;
      Token kw = lx.next();
      if (kw.kind != Tok::Ident) fail(kw, "expected a dialog control");
      controls.push_back(control(kw));
      if (controls.size() > 255) fail(kw, "a dialog holds at most 255 controls");
    }
    std::string out;
    auto w = [&](int64_t v) {
      out.push_back(static_cast<char>(v & 0xFF));
      out.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    auto dw = [&](uint32_t v) {
      w(v & 0xFFFF);
      w(v >> 16);
    };
    auto sz = [&](const std::string& s) {
      out += s;
      out.push_back('\0');
    };
    dw(style);
    out.push_back(static_cast<char>(controls.size()));
    w(x), w(y), w(cx), w(cy);
    if (menuIsId) {
      out.push_back(static_cast<char>(0xFF));
      w(menuId);
    } else {
      sz(menu);
    }
    sz(cls);
    sz(caption);
    if (style & static_cast<uint32_t>(DS_SETFONT)) {
      w(points);
      sz(face);
    }
    static const char* const kCodes[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
    for (const DlgControl& c : controls) {
      w(c.x), w(c.y), w(c.cx), w(c.cy), w(c.id);
      dw(c.style);
      int code = -1;
      for (int i = 0; i < 6; ++i)
        if (c.cls == kCodes[i]) code = 0x80 + i;
      if (code >= 0) out.push_back(static_cast<char>(code));
      else sz(c.cls);
      if (c.textIsId) {
        out.push_back(static_cast<char>(0xFF));
        w(c.textId);
      } else {
        sz(c.text);
      }
      out.push_back('\0');   // no creation data
    }
    m.add(Resource{t, n, std::move(out), at.file, at.line});
  }

  void stringType(const Token& at, Key, Key) { fail(at, "strings are written in a STRINGTABLE"); }
};

void Module::add(Resource r) {
  auto key = std::make_pair(r.type, r.name);
  auto it = seen_.find(key);
  if (it != seen_.end())
    throw ScriptError(r.file, r.line, "duplicate resource " + r.name.describe() + " of type " + r.type.describe() +
                                          " (first given at " + it->second.first + ":" +
                                          std::to_string(it->second.second) + ")");
  seen_[key] = {r.file, r.line};
  resources_.push_back(std::move(r));
}

std::string Module::readFile(const Token& nameTok) {
  std::string path = pathFor(nameTok, nameTok.text);
  std::ifstream in(path, std::ios::binary);
  if (!in || std::filesystem::is_directory(path)) fail(nameTok, "cannot open file '" + nameTok.text + "'");
  std::ostringstream ss;
  ss << in.rdbuf();
  filesRead_.push_back(path);
  std::string data = ss.str();
  if (data.size() > 0x7FFFFFFFu) fail(nameTok, "file '" + nameTok.text + "' is too large");
  return data;
}

void Module::compile(const std::string& path) {
  std::vector<std::string> scripts;
  Lexer lx(scripts);
  lx.open(path);
  Statements st{*this, lx};
  while (lx.peek().kind != Tok::End) st.statement();
  filesRead_.insert(filesRead_.end(), scripts.begin(), scripts.end());
}

std::vector<Resource> Module::resources() const {
  std::vector<Resource> out = resources_;
  // String bundles: block (id >> 4) + 1 holds strings id & ~15 .. id | 15.
  std::map<uint16_t, std::vector<const StringEntry*>> bundles;
  for (auto& [id, e] : strings_) {
    auto& b = bundles[static_cast<uint16_t>((id >> 4) + 1)];
    b.resize(16, nullptr);
    b[id & 15] = &e;
  }
  for (auto& [block, entries] : bundles) {
    Resource r;
    r.type = Key{false, kString, {}};
    r.name = Key{false, block, {}};
    for (auto* e : entries) {
      r.data.push_back(static_cast<char>(e ? e->text.size() : 0));
      if (e) r.data += e->text;
    }
    out.push_back(std::move(r));
  }
  // Icon and cursor images take ids not used by any explicit resource of their type.
  std::set<uint16_t> used[2];
  for (auto& r : resources_)
    if (!r.type.isName && !r.name.isName && (r.type.id == kIcon || r.type.id == kCursor))
      used[r.type.id == kCursor].insert(r.name.id);
  uint16_t nextId[2] = {1, 1};
  for (const Group& g : groups_) {
    int c = g.cursor ? 1 : 0;
    std::vector<uint16_t> ids;
    for (auto& img : g.images) {
      while (nextId[c] != 0 && used[c].count(nextId[c])) ++nextId[c];
      if (nextId[c] == 0) throw ScriptError(g.group.file, g.group.line, "no ids left for icon or cursor images");
      uint16_t id = nextId[c]++;
      used[c].insert(id);
      ids.push_back(id);
      out.push_back(Resource{Key{false, g.cursor ? kCursor : kIcon, {}}, Key{false, id, {}}, img, g.group.file,
                             g.group.line});
    }
    Resource r = g.group;
    patchGroupIds(r.data, ids);
    out.push_back(std::move(r));
  }
  std::stable_sort(out.begin(), out.end(), [](const Resource& a, const Resource& b) {
    if (!(a.type == b.type)) return a.type < b.type;
    return a.name < b.name;
  });
  return out;
}

}  // namespace qlrc
