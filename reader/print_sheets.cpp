// Page sheets: each cell of the arrangement (the whole area, two halves or
// four quarters) takes one page, viewed in the viewer's store client and
// painted by the store at the context's resolution, at its size or scaled
// keeping its shape; borders around it on request; then the header and
// footer with the number of the sheet's first page.
#include "reader/print_sheets.h"

#include <algorithm>

#include "reader/print_headfoot.h"
#include "reader/shell.h"
#include "render/drawlevels.h"
#include "render/patterns.h"
#include "store/client.h"

namespace ql::reader {
namespace {

SheetMap g_map;

constexpr int kPointSize = 10, kPointsPerInch = 72;
constexpr char kFace[] = "Arial";
constexpr int kTwipsPerInch = 1440;

// Paints the page shown into a bitmap (at the resolution of a context
// compatible with dc), then copies it onto the page's w x h logical units.
void paintAsBitmap(HDC dc, VIEWERREC* v, int twipsW, int twipsH, int w, int h) {
  HDC memory = CreateCompatibleDC(dc);
  const int bw = memory ? twipsToPixels(twipsW, GetDeviceCaps(memory, LOGPIXELSX)) : 0;
  const int bh = memory ? twipsToPixels(twipsH, GetDeviceCaps(memory, LOGPIXELSY)) : 0;
  HBITMAP bitmap = bw > 0 && bh > 0 ? CreateCompatibleBitmap(dc, bw, bh) : 0;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    PatBlt(memory, 0, 0, bw, bh, WHITENESS);
    CDBSTATUS st = 0;
    CDBPAINTCLIENT(&st, v->hClient, nullptr, memory, IMOUT_PRINTING | IMOUT_COLORPRINTER, 0);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, 0, 0, w, h, memory, 0, 0, bw, bh, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  if (memory) DeleteDC(memory);
}

struct Extent {
  int cx = 0, cy = 0;
};

// The size of a w x h box scaled to fit inside an aw x ah one, keeping its shape.
Extent fitInside(int w, int h, int aw, int ah) {
  if (w <= 0 || h <= 0) return Extent{};
  // The smaller of the two ratios, compared without division.
  if (static_cast<int64_t>(aw) * h <= static_cast<int64_t>(ah) * w)
    return Extent{aw, static_cast<int>(static_cast<int64_t>(h) * aw / w)};
  return Extent{static_cast<int>(static_cast<int64_t>(w) * ah / h), ah};
}

class PageSheets : public SheetSource {
 public:
  PageSheets(VIEWERREC* viewer, std::vector<int> pages) : v_(viewer), pages_(std::move(pages)), shown_(viewer) {}

  size_t lay() override {
    const PrintSettings& p = printSettings();
    per_ = static_cast<size_t>(pagesPerSheet(p));
    const Margins custom{p.marginLeft, p.marginRight, p.marginTop, p.marginBottom};
    area_ = sheetArea(p.scaling == Scaling::FitCustomMargins ? &custom : nullptr);
    scaled_ = per_ > 1 || p.scaling != Scaling::ActualSize;
    return v_ ? (pages_.size() + per_ - 1) / per_ : 0;
  }

  bool paint(HDC dc, size_t sheet) override {
    for (size_t k = 0; k < per_; ++k) {
      const size_t i = sheet * per_ + k;
      if (i >= pages_.size()) break;
      if (!shown_.view(pages_[i])) return false;
      paintPage(dc, cell(k));
    }
    drawHeadFoot(dc, pages_[sheet * per_]);
    return true;
  }

 private:
  // Cell k of the arrangement: two cells split the longer side.
  RECT cell(size_t k) const {
    RECT r = area_;
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (per_ == 2) {
      if (h >= w) r.top = static_cast<int16_t>(area_.top + (k ? h / 2 : 0)), r.bottom = static_cast<int16_t>(r.top + h / 2);
      else r.left = static_cast<int16_t>(area_.left + (k ? w / 2 : 0)), r.right = static_cast<int16_t>(r.left + w / 2);
    } else if (per_ == 4) {
      r.left = static_cast<int16_t>(area_.left + (k % 2) * (w / 2));
      r.top = static_cast<int16_t>(area_.top + (k / 2) * (h / 2));
      r.right = static_cast<int16_t>(r.left + w / 2);
      r.bottom = static_cast<int16_t>(r.top + h / 2);
    }
    return r;
  }

  // The page shown, into a cell given in sheet pixels. The store paints it
  // in the context's own pixels (its resolution); the mapping takes those
  // to the cell's place.
  void paintPage(HDC dc, const RECT& cell) {
    const PrinterMetrics& m = printerMetrics();
    const Shell& s = shell();
    const int twipsW = v_->szPagePixels.cx * kTwipsPerInch / std::max(1, s.cxLogPixels);
    const int twipsH = v_->szPagePixels.cy * kTwipsPerInch / std::max(1, s.cyLogPixels);
    // The page's size in sheet pixels, and in the context's.
    const int w = twipsToPixels(twipsW, m.dpiX), h = twipsToPixels(twipsH, m.dpiY);
    const int dw = twipsToPixels(twipsW, GetDeviceCaps(dc, LOGPIXELSX));
    const int dh = twipsToPixels(twipsH, GetDeviceCaps(dc, LOGPIXELSY));
    const Extent size = scaled_ ? fitInside(w, h, cell.right - cell.left, cell.bottom - cell.top) : Extent{w, h};
    const int saved = mapContextOnto(dc, dw, dh, RECT{cell.left, cell.top, static_cast<int16_t>(cell.left + size.cx),
                                                      static_cast<int16_t>(cell.top + size.cy)});
    CDBSTATUS st = 0;
    if (printSettings().asBitmap) paintAsBitmap(dc, v_, twipsW, twipsH, dw, dh);
    else CDBPAINTCLIENT(&st, v_->hClient, nullptr, dc, IMOUT_PRINTING | IMOUT_COLORPRINTER, 0);
    if (printSettings().borders) {
      MoveTo(dc, 0, 0);
      LineTo(dc, dw - 1, 0);
      LineTo(dc, dw - 1, dh - 1);
      LineTo(dc, 0, dh - 1);
      LineTo(dc, 0, 0);
    }
    RestoreDC(dc, saved);
  }

  VIEWERREC* v_;
  std::vector<int> pages_;
  ViewedPages shown_;
  size_t per_ = 1;
  RECT area_{};
  bool scaled_ = false;
};

}  // namespace

SheetMap& sheetMap() { return g_map; }

int mapContextOnto(HDC dc, int dw, int dh, const RECT& box) {
  const int saved = SaveDC(dc);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExt(dc, std::max(1, dw), std::max(1, dh));
  SetViewportExt(dc, std::max(1, g_map.scale(box.right - box.left)), std::max(1, g_map.scale(box.bottom - box.top)));
  SetViewportOrg(dc, g_map.originX + g_map.scale(box.left), g_map.originY + g_map.scale(box.top));
  return saved;
}

int beginSheetDrawing(HDC dc) {
  const int saved = SaveDC(dc);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExt(dc, g_map.den, g_map.den);
  SetViewportExt(dc, g_map.num, g_map.num);
  SetViewportOrg(dc, g_map.originX, g_map.originY);
  return saved;
}

HFONT createSheetFont() {
  const int height = -kPointSize * std::max(1, printerMetrics().dpiY) / kPointsPerInch;
  return CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, kFace);
}

namespace {

// What `measure` answers with the sheet font selected into the printer's
// context (0 without one).
template <typename F>
int withSheetFont(F measure) {
  HDC dc = printerContext(false);
  if (!dc) return 0;
  HFONT font = createSheetFont();
  HGDIOBJ old = SelectObject(dc, font);
  const int r = measure(dc);
  SelectObject(dc, old);
  DeleteObject(font);
  return r;
}

}  // namespace

int sheetLineHeight() {
  return std::max(1, withSheetFont([](HDC dc) {
                    TEXTMETRIC tm{};
                    GetTextMetrics(dc, &tm);
                    return static_cast<int>(tm.tmHeight + tm.tmExternalLeading);
                  }));
}

int sheetTextWidth(const std::string& text) {
  return withSheetFont(
      [&](HDC dc) { return static_cast<int>(LOWORD(GetTextExtent(dc, text.c_str(), static_cast<int>(text.size())))); });
}

std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (;;) {
    const size_t end = text.find_first_of("\r\n", at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

std::vector<std::string> commaItems(const std::string& text) {
  std::vector<std::string> items;
  size_t at = 0;
  for (;;) {
    at = std::min(text.find_first_not_of(' ', at), text.size());
    const size_t comma = text.find(',', at);
    items.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return items;
}

std::unique_ptr<SheetSource> pageSheets(VIEWERREC* viewer, std::vector<int> pages) {
  return std::make_unique<PageSheets>(viewer, std::move(pages));
}

bool printSheets(SheetSource& source) {
  if (!printerContext(true)) return false;
  g_map = SheetMap{};
  const size_t count = source.lay();
  if (count == 0) return false;
  return runPrintJob(count, [&](HDC printer, size_t i) { return source.paint(printer, i); });
}

bool printPages(const std::vector<int>& pages) {
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  if (!v || pages.empty()) return false;
  auto sheets = pageSheets(v, pages);
  return printSheets(*sheets);
}

bool printAllPages() {
  PrintSettings all = printSettings();
  all.range = PageRange::All;
  return printPages(pagesOfRange(all));
}

}  // namespace ql::reader
