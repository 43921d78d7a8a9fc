// The Run command (a book in a new copy of the reader, any other file as a
// program) and the option dialogs of text import and export.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/user.h"

namespace ql::reader {

// Starts a program with an argument vector (argv[0] the program); answers
// 32 or more when it started, as PlatformExecArgv does.
using ProgramStarter = UINT (*)(const char* const* argv, UINT show);
// Replaces the starter (tests); null restores PlatformExecArgv.
ProgramStarter setProgramStarter(ProgramStarter starter);

// The argument vector Run starts for a file: the reader and the file for a
// book (.qln or .sbk, any case), the file alone for anything else.
std::vector<std::string> runArguments(const std::string& file, const std::string& readerPath);

// The options of the Text Format dialog.
struct TextFormat {
  bool delimited = true;
  std::string delimiter = ",";
  std::vector<int> lengths;  // fixed fields: the width of each
};
// The options of the Book Format dialog.
struct BookFormat {
  bool all = true;
  int from = 0, to = 0;
  bool background = false;
};
// "10, 20,5" -> {10, 20, 5}; false for an empty list, a part that is no
// number or a width outside 1..32767.
bool parseFieldLengths(const std::string& text, std::vector<int>* out);
// From and To as page numbers: 1 <= from <= to <= 65535.
bool parsePageRange(const std::string& from, const std::string& to, int* a, int* b);
bool TEXTFORMATDIALOG(TextFormat* format);
bool BOOKFORMATDIALOG(BookFormat* format);

}  // namespace ql::reader

extern "C" {
// Starts a chosen file as Run does; FALSE (with a box) when it cannot start.
BOOL RUNFILE(LPCSTR file);
// The hook of the text file dialog of an import or export: the help button
// shows the help of the text format.
UINT ASCIIFILEDLGHOOKPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
}
