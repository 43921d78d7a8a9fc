// Windows Help on Linux. There is no help engine here: every request is
// recorded in a log (file, command, data, and the text or placement record
// the data points to), and requests that would open help are shown as a
// message through a replaceable sink. The default sink shows a message box
// owned by the asking window; tests and qltool install their own sink.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

extern "C" {

#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
#define HELP_CONTENTS 0x0003
#define HELP_HELPONHELP 0x0004
#define HELP_SETINDEX 0x0005
#define HELP_SETCONTENTS 0x0005
#define HELP_CONTEXTPOPUP 0x0008
#define HELP_FORCEFILE 0x0009
#define HELP_KEY 0x0101
#define HELP_COMMAND 0x0102
#define HELP_PARTIALKEY 0x0105
#define HELP_MULTIKEY 0x0201
#define HELP_SETWINPOS 0x0203

// The placement record of HELP_SETWINPOS: 14 bytes, 16-bit fields.
typedef struct tagHELPWININFO {
  SHORT wStructSize;
  SHORT x;
  SHORT y;
  SHORT dx;
  SHORT dy;
  SHORT wMax;
  CHAR rgchMember[2];
} HELPWININFO;

// dwData is a number, or for HELP_KEY, HELP_PARTIALKEY, HELP_MULTIKEY,
// HELP_COMMAND and HELP_SETWINPOS a pointer token (PlatformLParamFromPtr) to
// the zero-ended text or the HELPWININFO. TRUE when the request is accepted.
BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, DWORD dwData);

}  // extern "C"

static_assert(sizeof(HELPWININFO) == 14, "HELPWININFO is a 14-byte record");

namespace ql::platform::winhelp {

// One request as WinHelp received it.
struct Request {
  HWND hwnd = 0;
  std::string file;       // as given (Windows-1252)
  UINT command = 0;
  DWORD data = 0;         // the number, or the token as passed
  std::string text;       // the key or macro text of the text commands
  bool hasWinInfo = false;
  HELPWININFO winInfo{};  // the placement record of HELP_SETWINPOS
  bool accepted = false;  // what WinHelp answered
};

// The sink decides whether a request is accepted and shows what it wants.
// It is called for every well-formed request, also the silent ones
// (HELP_QUIT, HELP_SETINDEX, HELP_SETWINPOS), after it has been logged.
using Sink = BOOL (*)(const Request& request);

// Installs a sink (null: the default message box) and returns the previous one.
Sink setSink(Sink sink);
// A sink that accepts everything and shows nothing.
BOOL acceptQuietly(const Request& request);

// Whether a command opens help (and the default sink shows it).
bool showsHelp(UINT command);
// The command's name ("HELP_CONTEXT"), or its number in hex when unknown.
std::string commandName(UINT command);
// One line for the request: `FILE COMMAND DATA`, the data being the number,
// the quoted text, or `x,y,dx,dy max M` for a placement.
std::string describe(const Request& request);

// The requests since the last clear, oldest first.
const std::vector<Request>& log();
void clearLog();

}  // namespace ql::platform::winhelp
