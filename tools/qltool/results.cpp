// Printing the text results of the companion libraries' routines.
#include <cstdio>
#include <optional>
#include <string>

#include "command.h"
#include "platform/cp1252.h"
#include "platform/gmem.h"

int qlPrintTextResult(unsigned long result) {
  int code = 0;
  std::optional<std::string> text = ql::platform::gmem::takeText(static_cast<DWORD>(result), &code);
  if (!text) {
    std::printf("error %d\n", code);
    return 1;
  }
  std::string out;
  for (char c : *text)
    if (c != '\r') out += c;
  std::printf("%s\n", ql::platform::cp1252::toUtf8(out).c_str());
  return 0;
}
