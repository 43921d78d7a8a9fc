// The printer as the conversion device of page units (see printconv.h).
#include "render/printconv.h"

namespace ql::render {
namespace {

// Puts a printer's resolution into the shared conversion metrics and hands the earlier ones back
// on destruction, so objects of this class must end in the reverse order of their making.
constexpr SHORT kScreenScale = 100;

}  // namespace

PrinterConversion::PrinterConversion(HDC printer) {
  GETGDIMETRICS(&saved_);
  SETCONVERSIONDC(printer);
  GDIMETRICS m{};
  GETGDIMETRICS(&m);
  m.nPpiX = static_cast<WORD>(GetDeviceCaps(printer, LOGPIXELSX));
  m.nPpiY = static_cast<WORD>(GetDeviceCaps(printer, LOGPIXELSY));
  m.nHalfPpiX = static_cast<WORD>(m.nPpiX / 2);
  m.nHalfPpiY = static_cast<WORD>(m.nPpiY / 2);
  m.nScale = kScreenScale;
  m.fScaledMode = 0;
  RESTOREGDIMETRICS(&m);
}

PrinterConversion::~PrinterConversion() {
  HDC screen = static_cast<HDC>(saved_.hdcConv);
  INITMETRICS(screen, 0, 0, MAKELONG(0, kScreenScale));
  // Comes last, so the saved values win over those INITMETRICS has set.
  RESTOREGDIMETRICS(&saved_);
}

}  // namespace ql::render
