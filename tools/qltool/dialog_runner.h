// Running one dialog template for a qltool command: the template from a file
// (its bytes, or a resource image written by qlrc --image, where the dialog
// is found by name), the display, the input script that answers it, the
// dialog log on standard output, and a picture of the dialog as it ended.
// A push button ends the dialog with its id, as do Enter and Escape.
#pragma once

#include <functional>
#include <string>

#include "command.h"
#include "platform/windows.h"

namespace qltool {

struct DialogRun {
  std::string tool;   // the command's name, for messages
  std::string file, name, display, input, snapshot;
  long timeout = 0;   // milliseconds; the dialog ends with IDCANCEL after it
  // Called as the dialog ends, before its picture is taken.
  std::function<void(HWND)> onEnd;
  // Called once the display and the script are ready, just before the
  // dialog runs; false stops the run (it has reported why).
  std::function<bool()> beforeRun;
  // Called after the dialog has run.
  std::function<void()> afterRun;
};

// Takes the options every dialog command has (--name, --display, --input,
// --snapshot, --timeout) or the template file at args[i]; true when it did,
// with i on the last argument taken.
bool takeDialogOption(const QlArgs& args, size_t& i, DialogRun& run);

// Runs the dialog; 0 with its result, or 1 after a message on standard error.
int runDialog(const DialogRun& run, int& result);
// Closes the display after a run: 0, or 1 when the picture could not be
// written (said on standard error).
int endDialogRun(const DialogRun& run);

// The whole of a file; false when it cannot be read.
bool readWholeFile(const std::string& path, std::string& out);

}  // namespace qltool
