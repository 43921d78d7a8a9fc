// What scripts and the menu commands ask of printing: the `print` command
// (the current page, or that many pages from it), and the defaults of the
// PrintSetup, PrintPages and PrintReport messages (their dialogs).
#include "reader/print_dialogs.h"
#include "reader/print_sheets.h"
#include "reader/printer.h"
#include "reader/shell.h"
#include "reader/viewer.h"
#include "script/executor.h"

namespace ql::reader {
namespace {

constexpr unsigned kBiPrint = 38, kBiPrintEject = 218, kBiPrintAll = 219;
constexpr WORD kMsgPrintSetup = 69, kMsgPrintPages = 73, kMsgPrintReport = 74;
// The print error that scripts see: the printer's message was shown already.
constexpr WORD kErrPrintClass = 1, kErrPrintCode = 0;

DWORD printBuiltin(script::BuiltinCall& c) {
  WORD count = c.pop16();
  if (c.ctx->err.wClass) return 0;
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  if (!v) return 0;
  PrintSettings settings = printSettings();
  int first = static_cast<int>(v->dwPageNumber);
  settings.range = count <= 1 ? PageRange::ThisPage : PageRange::FromTo;
  settings.from = first;
  settings.to = first + (count ? count : 1) - 1;
  std::vector<int> pages = pagesOfRange(settings);
  if (!printPages(pages)) CDBSETPLERR(c.ctx, kErrPrintClass, kErrPrintCode, 0);
  return 0;
}

// Every page of the book.
DWORD printAllBuiltin(script::BuiltinCall& c) {
  if (!printAllPages()) CDBSETPLERR(c.ctx, kErrPrintClass, kErrPrintCode, 0);
  return 0;
}

// Each print command is a job of its own whose last sheet leaves the
// printer when it ends: there is no sheet left to eject.
DWORD printEjectBuiltin(script::BuiltinCall&) { return 0; }

}  // namespace

void installPrintCommands() {
  script::setBuiltin(kBiPrint, printBuiltin);
  script::setBuiltin(kBiPrintAll, printAllBuiltin);
  script::setBuiltin(kBiPrintEject, printEjectBuiltin);
  installPrintProperties();
}

bool printRunDefault(WORD number) {
  if (number == kMsgPrintSetup) {
    runPrintSetup();
    return true;
  }
  if (number == kMsgPrintPages) {
    printPagesCommand();
    return true;
  }
  if (number == kMsgPrintReport) {
    printReportCommand();
    return true;
  }
  return false;
}

}  // namespace ql::reader
