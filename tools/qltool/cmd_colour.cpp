// qltool colour: the colour manager's tables, identity palettes and list editing.
#include <cstdio>
#include <string>
#include <vector>

#include "args.h"
#include "command.h"
#include "platform/surface.h"
#include "ql30utl/clrmgr.h"

namespace {

bool entry(const std::string& s, PALETTEENTRY* e) {
  std::vector<long> v;
  if (!qltool::args::numbers(s, 3, 0, 255, &v) && !qltool::args::numbers(s, 4, 0, 255, &v)) return false;
  *e = PALETTEENTRY{static_cast<BYTE>(v[0]), static_cast<BYTE>(v[1]), static_cast<BYTE>(v[2]),
                    static_cast<BYTE>(v.size() > 3 ? v[3] : 0)};
  return true;
}

void print(const PALETTEENTRY* e, size_t n, bool numbered) {
  for (size_t i = 0; i < n; ++i) {
    if (numbered) std::printf("%zu: ", i);
    std::printf("%u,%u,%u", e[i].peRed, e[i].peGreen, e[i].peBlue);
    if (e[i].peFlags) std::printf(",%u", e[i].peFlags);
    std::printf("\n");
  }
}

void printPalette(HPALETTE p) {
  std::vector<PALETTEENTRY> e(GetPaletteEntries(p, 0, 0, nullptr));
  GetPaletteEntries(p, 0, static_cast<UINT>(e.size()), e.data());
  print(e.data(), e.size(), true);
  DeleteObject(p);
}

int cmdColour(const QlArgs& all) {
  // The display has a palette unless told otherwise.
  QlArgs args;
  bool palette = true;
  for (const auto& a : all) {
    if (a == "--no-palette") palette = false;
    else args.push_back(a);
  }
  ql::platform::gdi::SetPaletteDisplay(palette);

  const std::string what = args.empty() ? "" : qltool::args::upper(args[0]);
  std::vector<PALETTEENTRY> list, set;
  bool inSet = what == "COMMON";
  for (size_t i = 1; i < args.size(); ++i) {
    if (inSet && args[i] == "--") {
      inSet = false;
      continue;
    }
    PALETTEENTRY e;
    if (!entry(args[i], &e)) return qlUsage("colour");
    (inSet ? set : list).push_back(e);
  }
  if (list.size() > 0xFFFF || set.size() > 0xFFFF) return qlUsage("colour");
  const UINT n = static_cast<UINT>(list.size());

  if (what.empty()) {
    PALETTEENTRY base[CLRMGR_BASECOLORS], sys[CLRMGR_SYSTEMCOLORS];
    CLRMGRGETBASECOLORS(base);
    std::printf("base colours\n");
    print(base, CLRMGR_BASECOLORS, true);
    std::printf("system colours\n");
    if (CLRMGRGETSYSTEMCOLORS(sys)) print(sys, CLRMGR_SYSTEMCOLORS, true);
    else std::printf("none: the display has no palette\n");
    std::printf("identity palette\n");
    printPalette(CLRMGRBUILDPALETTE(0, nullptr, TRUE));
    return 0;
  }
  if (what == "DEDUPE" || what == "STRIP" || what == "COMMON") {
    UINT kept = what == "DEDUPE" ? CLRMGRREMOVEDUPLICATEENTRIES(list.data(), n)
                : what == "STRIP" ? CLRMGRSTRIPSYSTEMCOLORS(list.data(), n)
                                  : CLRMGRREMOVECOMMONENTRIES(set.data(), static_cast<UINT>(set.size()), list.data(), n);
    print(list.data(), kept, false);
    return 0;
  }
  if (what == "IDENTITY" || what == "BUILD") {
    if (what == "IDENTITY") {
      printPalette(CLRMGRCREATEIDENTITYPALETTE(list.data(), n));
      return 0;
    }
    // BUILD: the listed entries as the given palette, merged with the base colours.
    HPALETTE given = 0;
    if (n) {
      std::vector<BYTE> block(4 + sizeof(PALETTEENTRY) * n);
      auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
      lp->palVersion = 0x300;
      lp->palNumEntries = n;
      std::copy(list.begin(), list.end(), lp->palPalEntry);
      given = CreatePalette(lp);
      if (!given) {
        std::fprintf(stderr, "qltool colour: the palette could not be made\n");
        return 1;
      }
    }
    printPalette(CLRMGRBUILDPALETTE(given, nullptr, TRUE));
    if (given) DeleteObject(given);
    return 0;
  }
  if (what == "STOCK" || what == "UPPER") {
    if (n != 1) return qlUsage("colour");
    COLORREF c = RGB(list[0].peRed, list[0].peGreen, list[0].peBlue);
    std::printf("%d\n", what == "STOCK" ? CLRMGRISSTOCKCOLOR(c) : CLRMGRISUPPERSTOCKCOLOR(c));
    return 0;
  }
  if (what == "STOCKPALETTE") {
    std::vector<RGBQUAD> quads;
    for (const auto& e : list) quads.push_back(RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
    std::printf("%d\n", CLRMGRISSTOCKPALETTE(quads.data(), n));
    return 0;
  }
  std::fprintf(stderr, "qltool colour: unknown request '%s'\n", args[0].c_str());
  return qlUsage("colour");
}

QlCommand colour{"colour",
                 "colour [dedupe|strip|identity|build|stock|upper|stockpalette R,G,B[,F]... | common SET... -- LIST...]"
                 " [--no-palette]  colour tables, identity palettes, list editing",
                 cmdColour};

}  // namespace
