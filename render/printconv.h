// The conversion state of page units switched to a printer's resolution
// for as long as a scope lives, and the screen's put back at its end.
// Used wherever something is drawn in page units into a printer context.
#pragma once

#include "platform/gdi.h"
#include "ql30utl/units.h"

namespace ql::render {

class PrinterConversion {
 public:
  explicit PrinterConversion(HDC printer);
  ~PrinterConversion();
  PrinterConversion(const PrinterConversion&) = delete;
  PrinterConversion& operator=(const PrinterConversion&) = delete;

 private:
  GDIMETRICS saved_{};
};

}  // namespace ql::render
