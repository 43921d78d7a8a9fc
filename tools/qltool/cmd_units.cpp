// qltool units: calls the page-unit conversion routines by name.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "args.h"
#include "command.h"
#include "platform/kernel.h"
#include "ql30utl/units.h"

namespace {

// Calls one page-unit conversion routine by name, under metrics chosen on the command line.
// cmdUnits reads all options first, then installs toolResolution and calls INITMETRICS, so an
// option works the same before or after the value. These two globals carry the resolution from the
// options to toolResolution, whose signature has no room for it. Routines that map one coordinate
// to another come from a table; the others have a branch each, because their arguments and output
// differ.
SHORT g_ppiX = 96, g_ppiY = 96;
constexpr HDC kToolDc = 0x0D0C;

// The device context is ignored, so kToolDc need not name a real device for this answer.
bool toolResolution(HDC, SHORT* x, SHORT* y) {
  *x = g_ppiX;
  *y = g_ppiY;
  return true;
}

// Names are in upper case because cmdUnits raises the typed name before comparing. A routine fits
// here only if it takes one SHORT and returns one.
struct OneCoordinate {
  const char* name;
  SHORT (*fn)(SHORT);
};
const OneCoordinate kRoutines[] = {
    {"PXTTOCXT", PXTTOCXT},     {"PYTTOCYT", PYTTOCYT},       {"CXTTOPXT", CXTTOPXT},
    {"CYTTOPYT", CYTTOPYT},     {"FMPXTTOCXT", FMPXTTOCXT},   {"FMPYTTOCYT", FMPYTTOCYT},
    {"MAGPXTTOCXT", MAGPXTTOCXT}, {"MAGPYTTOCYT", MAGPYTTOCYT}, {"FMCXTTOPXT", FMCXTTOPXT},
    {"FMCYTTOPYT", FMCYTTOPYT}, {"PXTTOPPXT", PXTTOPPXT},     {"PYTTOPPYT", PYTTOPPYT},
    {"PPXTTOPXT", PPXTTOPXT},   {"PPYTTOPYT", PPYTTOPYT},     {"TYTTOCYT", TYTTOCYT},
    {"CYTTOTYT", CYTTOTYT},
};

// Reads the structure as nine consecutive WORDs starting at hdcConv, so it relies on those fields
// staying adjacent and in order.
void printMetrics() {
  GDIMETRICS m{};
  GETGDIMETRICS(&m);
  const WORD* w = &m.hdcConv;
  for (int i = 0; i < 9; ++i) std::printf("%s%u", i ? "," : "", w[i]);
  std::printf("\n");
}

int cmdUnits(const QlArgs& args) {
  if (args.size() < 1) return qlUsage("units");
  std::string routine = args[0];
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : routine) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string value;
  long scale = 100, originX = 0, originY = 0, factor = 1, atX = 0, atY = 0;
  bool scaledMode = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the following argument as the option's value and moves i past it, so the loop does not
    // see it again.
    auto next = [&](std::string* out) {
      if (i + 1 >= args.size()) return false;
      *out = args[++i];
      return true;
    };
    std::string v;
    std::vector<long> list;
    long n;
    if (a == "--ppi" || a == "--ppiy") {
      if (!next(&v) || !qltool::args::number(v, 1, 32767, &n)) return qlUsage("units");
      // --ppi sets both axes, so order matters: "--ppi 96 --ppiy 120" gives 96 by 120, but the
      // reverse order gives 96 by 96.
      if (a == "--ppi") g_ppiX = g_ppiY = static_cast<SHORT>(n);
      else g_ppiY = static_cast<SHORT>(n);
    } else if (a == "--scale") {
      if (!next(&v) || !qltool::args::number(v, 1, 65535, &scale)) return qlUsage("units");
    } else if (a == "--origin") {
      if (!next(&v)) return qlUsage("units");
      // A single number is used for both axes; only if that reading fails is a pair tried.
      if (qltool::args::numbers(v, 1, -32768, 32767, &list)) originX = originY = list[0];
      else if (qltool::args::numbers(v, 2, -32768, 32767, &list)) originX = list[0], originY = list[1];
      else return qlUsage("units");
    } else if (a == "--at") {
      if (!next(&v) || !qltool::args::numbers(v, 2, -32768, 32767, &list)) return qlUsage("units");
      atX = list[0];
      atY = list[1];
    } else if (a == "--factor") {
      if (!next(&v) || !qltool::args::number(v, 0, 65535, &factor)) return qlUsage("units");
    } else if (a == "--scaled") {
      scaledMode = true;
    } else if (value.empty() && !(a.size() > 1 && a[0] == '-' && a[1] == '-')) {
      // Only a double dash marks an option, so a value such as -5 is accepted here. A second bare
      // argument ends in the usage text.
      value = a;
    } else {
      return qlUsage("units");
    }
  }
  ql::utl::setDeviceResolutionQuery(toolResolution);
  // The mode goes in the low word and the scale in the high word: --scaled --scale 200 gives
  // 0x00C80001.
  INITMETRICS(kToolDc, static_cast<SHORT>(originX), static_cast<SHORT>(originY),
              MAKELONG(scaledMode ? 1 : 0, static_cast<WORD>(scale)));

  std::vector<long> list;
  for (const OneCoordinate& r : kRoutines) {
    if (routine != r.name) continue;
    long v;
    if (!qltool::args::number(value, -32768, 32767, &v)) return qlUsage("units");
    std::printf("%d\n", r.fn(static_cast<SHORT>(v)));
    return 0;
  }
  if (routine == "PAGETOCLIENT" || routine == "CLIENTTOPAGE") {
    if (!qltool::args::numbers(value, 2, -32768, 32767, &list)) return qlUsage("units");
    POINT p{static_cast<SHORT>(list[0]), static_cast<SHORT>(list[1])};
    POINT r = routine == "PAGETOCLIENT"
                  ? PAGETOCLIENT(p, static_cast<SHORT>(atX), static_cast<SHORT>(atY), static_cast<SHORT>(factor))
                  : CLIENTTOPAGE(p, static_cast<SHORT>(atX), static_cast<SHORT>(atY), static_cast<UINT>(factor));
    std::printf("%d,%d\n", r.x, r.y);
    return 0;
  }
  if (routine == "ORIENTRECT") {
    if (!qltool::args::numbers(value, 4, -32768, 32767, &list)) return qlUsage("units");
    RECT rc{static_cast<SHORT>(list[0]), static_cast<SHORT>(list[1]), static_cast<SHORT>(list[2]),
            static_cast<SHORT>(list[3])};
    ORIENTRECT(&rc);
    std::printf("%d,%d,%d,%d\n", rc.left, rc.top, rc.right, rc.bottom);
    return 0;
  }
  if (routine == "GETPPIXY") {
    DWORD v = GETPPIXY();
    // The low word is x and the high word y, so 0x00780060 prints as x 96, y 120.
    std::printf("0x%08X (x %u, y %u)\n", v, LOWORD(v), HIWORD(v));
    return 0;
  }
  if (routine == "GETGDISCALE") {
    std::printf("%u\n", GETGDISCALE());
    return 0;
  }
  if (routine == "GETGDIMETRICS") {
    printMetrics();
    return 0;
  }
  if (routine == "RESTOREGDIMETRICS") {
    // Saves the state set by the options, replaces it with VALUE (nine words)
    // or with the saved copy, and prints the state read back.
    GDIMETRICS m{};
    GETGDIMETRICS(&m);
    if (!value.empty()) {
      if (!qltool::args::numbers(value, 9, -32768, 65535, &list)) return qlUsage("units");
      WORD* w = &m.hdcConv;
      // The accepted range covers signed and unsigned spellings of a word: -1 and 65535 both store
      // 0xFFFF.
      for (int i = 0; i < 9; ++i) w[i] = static_cast<WORD>(list[static_cast<size_t>(i)]);
    }
    // Resets the state to origin 0, scale 100 and unscaled mode first, so that the values printed
    // below show what RESTOREGDIMETRICS put back rather than what the options had left.
    INITMETRICS(kToolDc, 0, 0, MAKELONG(0, 100));
    RESTOREGDIMETRICS(&m);
    printMetrics();
    return 0;
  }
  std::fprintf(stderr, "qltool units: unknown routine '%s'\n", args[0].c_str());
  return 2;
}

QlCommand units{"units",
                "units ROUTINE VALUE [--ppi N] [--ppiy N] [--scale P] [--origin X[,Y]] [--scaled] "
                "[--at X,Y] [--factor N]  page-unit conversions",
                cmdUnits};

}  // namespace
