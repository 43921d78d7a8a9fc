// The table-driven suite of Quilltalk scripts: every file of tests/ql/ is a
// page script whose comment lines starting "-->" say what the script must
// do. Each file is compiled, stored as the script of the viewed page of a
// book, and each line is checked in order by a send to the page:
//
//   --> EXPR => TEXT             EXPR prints as TEXT (call the file's get handlers
//                                as functions: `fact(5)`, `count()`)
//   --> EXPR => error C/N at L: MESSAGE
//                                evaluating EXPR stops with that error, reported
//                                at line L of the file, with that message
//   --> do COMMANDS              run the commands (a message handler) first
//   --> compile error N at L:C: MESSAGE
//                                the file does not compile: message N at line L,
//                                column C
//   --> field NAME               an empty field named NAME on the page (from here on)
//
// Scripts see a drive C: of their own (private_drives.h): a fresh folder
// with hello.txt, and a link C:\OUT to a folder outside the drive map.
// A line "--- book" ends the page's script: what follows is the book's
// script. Files are UTF-8; results and messages compare as UTF-8.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ql30cmp/block.h"
#include "render/create.h"
#include "render/propids.h"
#include "script/shell_hooks.h"
#include "store/members.h"
#include "private_drives.h"
#include "send_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Directive {
  enum Kind { Value, Error, Do, CompileError, Field } kind = Value;
  int line = 0;           // of the directive in the file
  std::string expr;       // EXPR or COMMANDS
  std::string expected;   // TEXT, or the error's message
  int wClass = 0, wCode = 0, atLine = 0, atColumn = 0;
};

struct QlFile {
  std::string pageText, bookText;  // UTF-8
  int bookFirstLine = 0;           // line of the file where the book's script starts
  std::vector<Directive> directives;
  std::string problem;             // a directive the runner cannot read
};

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
  size_t b = s.find_first_not_of(" \t");
  return b == std::string::npos ? "" : s.substr(b);
}

// "C/N at L: MESSAGE" (runtime) or "N at L:C: MESSAGE" (compile).
bool readError(const std::string& s, Directive& d, bool compile) {
  std::istringstream in(s);
  char slash = 0, colon = 0;
  std::string at;
  if (compile) {
    if (!(in >> d.wCode >> at >> d.atLine >> colon >> d.atColumn >> colon) || at != "at") return false;
  } else {
    if (!(in >> d.wClass >> slash >> d.wCode >> at >> d.atLine >> colon) || slash != '/' || at != "at") return false;
  }
  std::string rest;
  std::getline(in, rest);
  d.expected = trimmed(rest);
  return true;
}

QlFile readFile(const fs::path& path) {
  QlFile f;
  std::ifstream in(path);
  std::string line;
  int n = 0;
  bool book = false;
  while (std::getline(in, line)) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!book && trimmed(line) == "--- book") {
      book = true;
      f.bookFirstLine = n + 1;
      f.pageText += "\n";
      continue;
    }
    (book ? f.bookText : f.pageText) += line + "\n";
    std::string t = trimmed(line);
    if (t.rfind("-->", 0) != 0) continue;
    std::string body = trimmed(t.substr(3));
    Directive d;
    d.line = n;
    if (body.rfind("do ", 0) == 0) {
      d.kind = Directive::Do;
      d.expr = body.substr(3);
    } else if (body.rfind("field ", 0) == 0) {
      d.kind = Directive::Field;
      d.expr = trimmed(body.substr(6));
    } else if (body.rfind("compile error ", 0) == 0) {
      d.kind = Directive::CompileError;
      if (!readError(body.substr(14), d, true)) f.problem = "line " + std::to_string(n) + ": " + body;
    } else {
      // "=>" ends the expression; the expected text is the rest after one
      // blank (so an empty result is "EXPR =>").
      size_t arrow = body.find(" =>");
      if (arrow == std::string::npos) {
        f.problem = "line " + std::to_string(n) + ": no \" =>\" in " + body;
        continue;
      }
      d.expr = body.substr(0, arrow);
      std::string want = body.size() > arrow + 4 ? body.substr(arrow + 4) : "";
      if (want.rfind("error ", 0) == 0) {
        d.kind = Directive::Error;
        if (!readError(want.substr(6), d, false)) f.problem = "line " + std::to_string(n) + ": " + body;
      } else {
        d.expected = want;
      }
    }
    f.directives.push_back(d);
  }
  return f;
}

std::vector<std::string> suiteFiles() {
  std::vector<std::string> out;
  fs::path dir = fs::path(QL_TEST_SOURCE_DIR) / "tests" / "ql";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".ql") out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Line and column (from 1) of a byte offset of a text.
std::pair<int, int> placeOf(const std::string& text, size_t pos) {
  int line = 1, col = 1;
  for (size_t i = 0; i < pos && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return {line, col};
}

class QlSuite : public sendtest::Sends, public ::testing::WithParamInterface<std::string> {
 protected:
  scripttest::PrivateDrives drives;  // C: is a fresh folder of the test's own
  // Dates read and print day first, as the reader's default settings have it.
  void SetUp() override {
    Sends::SetUp();
    if (HasFatalFailure()) return;
    drives.start();
    ASSERT_TRUE(VALUENEWSTRING(&ctx, &ctx.vDateFormat, "d/m/y", 5));
  }
  void TearDown() override {
    if (shown_) ql::script::setShownLayer(0, 0, 0);
    drives.stop();
    Sends::TearDown();
  }
  // A compiled script: its block and debug table.
  struct Compiled {
    std::vector<BYTE> block, debug;
    bool ok = false;
    WORD error = 0, errPos = 0;
    std::string message;  // UTF-8
  };
  static Compiled compile(const std::string& text1252) {
    Compiled c;
    COMPILERESULT r{};
    c.ok = COMPILERCOMPILETEXT(&r, text1252.c_str(), CF_CODE | CF_DEBUG) != FALSE;
    c.error = r.wError;
    c.errPos = r.wErrPos;
    c.message = ql::platform::cp1252::toUtf8(r.szError);
    auto take = [](HGLOBAL h, DWORD n, std::vector<BYTE>& out) {
      if (!h) return;
      const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
      out.assign(p, p + n);
      GlobalUnlock(h);
      GlobalFree(h);
    };
    take(r.hCode, r.cbCode, c.block);
    take(r.hDebug, r.cbDebug, c.debug);
    if (r.hText) GlobalFree(r.hText);
    return c;
  }
  void store(void* object, const Compiled& c, const std::string& text1252) {
    CDBSCRIPTCOPY copy = scripttest::copyOf(c.block, text1252);
    CDBSTATUS st = 0;
    ASSERT_TRUE(ql::store::setObjectScript(&st, object, &copy)) << int(st);
    ql::store::freeScriptCopy(&copy);
  }
  // An empty field of that name on the viewed page.
  void makeField(const std::string& name) {
    sendtest::makeGraphic(page(), OBJTYPE_FIELD, RECT{720, 720, 7200, 4320}, name);
    // Objects are found on the page shown.
    ql::script::setShownLayer(bookRef_, 0, pageRef_);
    shown_ = true;
  }
  bool shown_ = false;
  // The text position of the statement holding a block offset, from the
  // debug table; -1 when the offset is in no handler.
  static long textPosAt(const Compiled& c, DWORD offset) {
    const std::vector<BYTE>& b = c.block;
    if (b.size() < 18) return -1;
    WORD codeBase = ql::load16(b.data() + 8);
    WORD count = ql::load16(b.data() + 16);
    size_t d = 0;
    for (WORD k = 0; k < count && d + 2 <= c.debug.size(); ++k) {
      WORD m = ql::load16(c.debug.data() + d);
      size_t entries = d + 2;
      d = entries + 7u * m;
      DWORD start = codeBase + ql::load16(b.data() + 20 + 4 * k) + ql::cmp::kHandlerHeaderSize;
      DWORD end = k + 1 < count ? codeBase + ql::load16(b.data() + 20 + 4 * (k + 1)) : b.size();
      if (offset < start || offset >= end || d > c.debug.size()) continue;
      long pos = -1;
      for (WORD e = 0; e < m; ++e) {
        const BYTE* p = c.debug.data() + entries + 7u * e;
        if (p[0] != ql::cmp::kDebugStatement) continue;
        if (ql::load16(p + 1) <= offset - start) pos = ql::load16(p + 3);
      }
      return pos;
    }
    return -1;
  }
};

TEST_P(QlSuite, ScriptDoesWhatItsFileSays) {
  const std::string name = GetParam();
  QlFile f = readFile(fs::path(QL_TEST_SOURCE_DIR) / "tests" / "ql" / name);
  ASSERT_TRUE(f.problem.empty()) << name << ": " << f.problem;
  ASSERT_FALSE(f.directives.empty()) << name << " checks nothing";

  // The page's script, then one handler per check.
  std::string pageScript = ql::platform::cp1252::fromUtf8(f.pageText);
  const size_t ownLength = pageScript.size();
  std::vector<int> lineOfCheck;  // per appended handler, the directive's line
  for (size_t i = 0; i < f.directives.size(); ++i) {
    const Directive& d = f.directives[i];
    std::string e = ql::platform::cp1252::fromUtf8(d.expr);
    if (d.kind == Directive::Do) pageScript += "to handle ql_do_" + std::to_string(i) + "\n" + e + "\nend\n";
    else if (d.kind != Directive::CompileError && d.kind != Directive::Field) pageScript += "to get ql_check_" + std::to_string(i) + "\nreturn " + e + "\nend\n";
  }
  Compiled pc = compile(pageScript);
  for (const Directive& d : f.directives) {
    if (d.kind != Directive::CompileError) continue;
    SCOPED_TRACE(name + ":" + std::to_string(d.line));
    ASSERT_FALSE(pc.ok) << "the script compiles";
    auto [line, col] = placeOf(pageScript, pc.errPos);
    EXPECT_EQ(pc.error, d.wCode);
    EXPECT_EQ(line, d.atLine);
    EXPECT_EQ(col, d.atColumn);
    EXPECT_EQ(pc.message, d.expected);
    return;
  }
  ASSERT_TRUE(pc.ok) << name << ": compile error " << pc.error << " at line " << placeOf(pageScript, pc.errPos).first
                     << ": " << pc.message;
  store(page(), pc, pageScript);
  Compiled bc;
  std::string bookText = ql::platform::cp1252::fromUtf8(f.bookText);
  if (!bookText.empty()) {
    bc = compile(bookText);
    ASSERT_TRUE(bc.ok) << name << " (book): compile error " << bc.error << ": " << bc.message;
    store(book(), bc, bookText);
  }
  // The line of the file where an error stopped the code.
  auto lineOfError = [&](const sendtest::Reported& r, int directiveLine) {
    for (const Compiled* c : {&pc, &bc}) {
      long pos = textPosAt(*c, r.place.offset);
      if (pos < 0 || c->block.empty()) continue;
      if (c == &bc) return f.bookFirstLine - 1 + placeOf(bookText, static_cast<size_t>(pos)).first;
      if (static_cast<size_t>(pos) >= ownLength) return directiveLine;
      return placeOf(pageScript, static_cast<size_t>(pos)).first;
    }
    return 0;
  };
  for (size_t i = 0; i < f.directives.size(); ++i) {
    const Directive& d = f.directives[i];
    SCOPED_TRACE(name + ":" + std::to_string(d.line) + ": " + d.expr);
    reports.clear();
    if (d.kind == Directive::Field) {
      makeField(d.expr);
      continue;
    }
    if (d.kind == Directive::Do) {
      send(("ql_do_" + std::to_string(i)).c_str(), PLSEND_MESSAGE, {}, pageRef_);
      for (const auto& r : reports) ADD_FAILURE() << "error " << r.wClass << "/" << r.wCode << ": " << r.message;
      continue;
    }
    VALUE v = send(("ql_check_" + std::to_string(i)).c_str(), PLSEND_GET, {}, pageRef_);
    if (d.kind == Directive::Value) {
      for (const auto& r : reports) ADD_FAILURE() << "error " << r.wClass << "/" << r.wCode << ": " << r.message;
      EXPECT_EQ(ql::platform::cp1252::toUtf8(text(v)), d.expected);
    } else {
      ASSERT_EQ(reports.size(), 1u) << "one error is reported";
      EXPECT_EQ(reports[0].wClass, d.wClass);
      EXPECT_EQ(reports[0].wCode, d.wCode);
      EXPECT_EQ(lineOfError(reports[0], d.line), d.atLine);
      EXPECT_EQ(reports[0].message, d.expected);
    }
    EXPECT_EQ(ql::script::executorLevel(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, QlSuite, ::testing::ValuesIn(suiteFiles()),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                           std::string n = i.param.substr(0, i.param.find('.'));
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
