// The pages that meet a condition: a script expression compiled once and
// run with each page of the book as self while that page is shown in the
// viewer's client (so record fields read that page's texts). A condition
// that does not compile shows 4033; one that no page meets shows 4034. A
// page whose run fails does not meet it; the failure is not shown.
#include <cctype>

#include "reader/libtext.h"
#include "reader/printer.h"
#include "reader/shell.h"
#include "script/evaluate.h"
#include "script/executor.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/pagelist.h"
#include "store/objref.h"
#include "values/typecode.h"

namespace ql::reader {
namespace {

constexpr WORD kMsgBadCondition = 4033, kMsgNoPageMatches = 4034;
constexpr WORD kCodeLogical = 128;  // the keyword set true/false: a 16-bit 1 or 0

// The compiled condition, given back when it ends.
class Condition {
 public:
  explicit Condition(const std::string& text) : block_(PLCOMPILEANDCHECK(text.c_str(), TRUE)) {
    if (!block_ && script::runtimeContext()) PLERRRESET();
  }
  ~Condition() { PLFREEBLOCK(block_); }
  Condition(const Condition&) = delete;
  Condition& operator=(const Condition&) = delete;
  bool ok() const { return block_ != nullptr; }

  // True when the condition holds with `self` as self.
  bool holds(DWORD self) const {
    VALUE v = VALUE_EMPTY;
    if (!runQuietly(block_, self, &v)) return false;
    PLCONTEXT* ctx = script::runtimeContext();
    BYTE native[VALUE_NATIVE_MAX] = {};
    const bool yes = VALUEASC(ctx, kCodeLogical, native, v) && ql::load16(native) != 0;
    if (ctx->err.wClass) PLERRRESET();
    VALUEFREE(ctx, v);
    return yes;
  }

 private:
  PLCOMPILEDBLOCK* block_;
};

bool blank(const std::string& s) {
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

bool conditionCompiles(const std::string& condition) {
  if (!blank(condition) && Condition(condition).ok()) return true;
  APPMESSAGEBOX(kMsgBadCondition, MB_ICONEXCLAMATION);
  return false;
}

bool pagesWhere(VIEWERREC* viewer, const std::string& condition, std::vector<int>* pages) {
  pages->clear();
  if (!viewer || viewer->vBook == kNullRef) return false;
  Condition c(condition);
  if (blank(condition) || !c.ok()) {
    APPMESSAGEBOX(kMsgBadCondition, MB_ICONEXCLAMATION);
    return false;
  }
  const DWORD count = bookPageCount(viewer->vBook);
  {
    ViewedPages shown(viewer);
    for (DWORD n = 1; n <= count; ++n) {
      if (!shown.view(static_cast<int>(n))) continue;
      CDBSTATUS st = 0;
      const DWORD page = CDBCREATEPAGEREF(&st, viewer->vBook, FINDPAGE_POSITION, static_cast<OBJARG>(n - 1));
      if (page == CDBREF_NULL) continue;
      if (c.holds(page)) pages->push_back(static_cast<int>(n));
      CDBDEREFVALUE(page);
    }
  }
  if (pages->empty()) APPMESSAGEBOX(kMsgNoPageMatches, MB_ICONEXCLAMATION);
  return true;
}

}  // namespace ql::reader
