// The text of a companion library's text result for tests: the text (its
// block freed), or "#code" for a failure.
#pragma once

#include <string>

#include "platform/gmem.h"

inline std::string resultText(DWORD result) {
  int code = 0;
  std::optional<std::string> text = ql::platform::gmem::takeText(result, &code);
  if (text) return *text;
  std::string failure(1, '#');
  failure += std::to_string(code);
  return failure;
}
