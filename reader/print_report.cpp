// Reports of record fields: the fields of the background, their texts page
// by page, and the sheets that show them. Columns take the width of their
// fields' bounds, scaled down together when they do not fit the sheet;
// rows are as high as their tallest cell (one line with clipping). Groups
// stack a page's fields one line each (label, then text), groups across
// side by side. Each sheet has the header and footer with its own number.
#include "reader/print_report.h"

#include <algorithm>
#include <cstring>

#include "reader/print_headfoot.h"
#include "reader/print_sheets.h"
#include "reader/shell.h"
#include "render/display.h"
#include "render/propids.h"
#include "store/client.h"
#include "store/dispatch.h"
#include "store/members.h"
#include "text/field.h"
#include "text/fieldclass.h"

namespace ql::reader {
namespace {

ReportSettings g_report;
PrintKind g_kind = PrintKind::Pages;

constexpr size_t kNameChars = 64;
// The status texts of the report's measures (see SheetMeasure).
constexpr unsigned kMeasureColumnGutter = 4, kMeasureRowGutter = 5, kMeasureFieldName = 6, kMeasureGroupHeight = 7,
                   kMeasureFieldWidth = 8;

void collect(const std::vector<IMDRAWOBJECT>& objects, BYTE* base, std::vector<BYTE*>* out) {
  for (const IMDRAWOBJECT& o : objects) {
    if (o.type == OBJTYPE_RECORDFIELD) out->push_back(base + o.offset);
    collect(o.members, base, out);
  }
}

// The record fields of the background shown, as their records.
std::vector<BYTE*> recordFieldRecords() {
  std::vector<BYTE*> out;
  void* bk = ql::store::context().lpBkgnd;
  std::vector<IMDRAWOBJECT> objects;
  CDBSTATUS st = 0;
  if (bk && ql::render::layerObjectsOf(&st, bk, &objects))
    collect(objects, static_cast<BYTE*>(bk) - LOWORD(OBJOPTOOH(&st, bk)), &out);
  return out;
}


// The geometry of a report on the sheets of one printer.
struct Layout {
  RECT area{};
  int line = 0;                 // printer pixels
  std::vector<int> widths;      // of the columns
  int gutterX = 0, gutterY = 0;
  int label = 0;                // width of a group's labels
  int group = 0;                // height of a group row (0: its lines and a gutter)
};

class ReportSheets : public SheetSource {
 public:
  ReportSheets(const ReportSettings& settings, std::vector<std::string> names, std::vector<int> widthsTwips,
               std::vector<std::vector<std::string>> rows)
      : s_(settings), names_(std::move(names)), widthsTwips_(std::move(widthsTwips)), rows_(std::move(rows)) {}

  size_t lay() override {
    const PrinterMetrics& m = printerMetrics();
    const Margins custom{s_.marginLeft, s_.marginRight, s_.marginTop, s_.marginBottom};
    l_.area = sheetArea(s_.customMargins ? &custom : nullptr);
    const RECT area = l_.area;
    l_.line = sheetLineHeight();
    for (const std::string& n : names_) l_.label = std::max(l_.label, sheetTextWidth(n) + l_.line);
    if (s_.labelWidth > 0) l_.label = twipsToPixels(s_.labelWidth, m.dpiX);
    l_.gutterX = twipsToPixels(s_.gutterWidth, m.dpiX);
    l_.gutterY = twipsToPixels(s_.gutterHeight, m.dpiY);
    l_.group = s_.groupHeight > 0 ? std::max(1, twipsToPixels(s_.groupHeight, m.dpiY)) : 0;
    // Columns at their fields' widths, narrowed together to fit.
    int total = 0;
    l_.widths.clear();
    for (int w : widthsTwips_) l_.widths.push_back(twipsToPixels(w, m.dpiX)), total += l_.widths.back() + l_.gutterX;
    const int room = area.right - area.left;
    if (total > room && total > 0)
      for (int& w : l_.widths) w = static_cast<int>(static_cast<int64_t>(w) * room / total);
    // Sheets: the first row (or group) of each.
    starts_.clear();
    const int height = std::max(1, area.bottom - area.top - (s_.fieldNames && columns() ? l_.line + l_.gutterY : 0));
    int y = height;
    const size_t per = columns() ? 1 : across();
    for (size_t r = 0; r < rows_.size(); r += per) {
      int h = 0;
      for (size_t k = r; k < std::min(rows_.size(), r + per); ++k) h = std::max(h, heightOf(rows_[k]));
      if (y > 0 && y + h > height) {
        starts_.push_back(r);
        y = 0;
      }
      y += h;
    }
    return starts_.size();
  }

  // Columns: each field's width (at its right edge), the gutter between
  // the first two columns, the row gutter under the first row. Groups: the
  // labels' width when names print, the height of a group row.
  std::vector<SheetMeasure> measures() const override {
    std::vector<SheetMeasure> out;
    const int top = l_.area.top + (s_.fieldNames && columns() ? l_.line + l_.gutterY : 0);
    if (columns()) {
      int x = l_.area.left;
      for (size_t c = 0; c < l_.widths.size(); ++c) {
        out.push_back({kMeasureFieldWidth, true, x + l_.widths[c], x, [c, now = widthsTwips_](int units) {
                         // The other columns keep the widths they print at.
                         std::vector<int>& w = reportSettings().fieldWidths;
                         for (size_t k = w.size(); k < now.size(); ++k) w.push_back(now[k]);
                         if (c < w.size()) w[c] = std::max(1, units);
                       }});
        if (c == 0 && l_.widths.size() > 1)
          out.push_back({kMeasureColumnGutter, true, x + l_.widths[0] + l_.gutterX, x + l_.widths[0],
                         [](int units) { reportSettings().gutterWidth = units; }});
        x += l_.widths[c] + l_.gutterX;
      }
      if (!rows_.empty()) {
        const int below = top + heightOf(rows_[0]);
        out.push_back({kMeasureRowGutter, false, below, below - l_.gutterY,
                       [](int units) { reportSettings().gutterHeight = units; }});
      }
      return out;
    }
    if (s_.fieldNames)
      out.push_back({kMeasureFieldName, true, l_.area.left + l_.label, l_.area.left,
                     [](int units) { reportSettings().labelWidth = std::max(1, units); }});
    if (!rows_.empty())
      out.push_back({kMeasureGroupHeight, false, top + heightOf(rows_[0]), top,
                     [](int units) { reportSettings().groupHeight = std::max(1, units); }});
    return out;
  }

  bool paint(HDC printer, size_t sheet) override {
    if (sheet >= starts_.size()) return false;
    const size_t first = starts_[sheet];
    const size_t end = sheet + 1 < starts_.size() ? starts_[sheet + 1] : rows_.size();
    const int saved = beginSheetDrawing(printer);
    HFONT font = createSheetFont();
    HGDIOBJ old = SelectObject(printer, font);
    {
      SetBkMode(printer, TRANSPARENT);
      SetTextColor(printer, RGB(0, 0, 0));
      int y = l_.area.top;
      if (columns()) {
        if (s_.fieldNames) {
          drawRow(printer, names_, y, true);
          y += l_.line + l_.gutterY;
        }
        for (size_t r = first; r < end; ++r) y += drawRow(printer, rows_[r], y, false);
      } else {
        const size_t per = across();
        const int width = (l_.area.right - l_.area.left) / static_cast<int>(per);
        for (size_t r = first; r < end; r += per) {
          int h = 0;
          for (size_t k = r; k < std::min(end, r + per); ++k) {
            drawGroup(printer, rows_[k], l_.area.left + static_cast<int>(k - r) * width, y, width);
            h = std::max(h, heightOf(rows_[k]));
          }
          y += h;
        }
      }
    }
    SelectObject(printer, old);
    DeleteObject(font);
    RestoreDC(printer, saved);
    drawHeadFoot(printer, static_cast<int>(sheet) + 1);
    return true;
  }

 private:
  bool columns() const { return s_.kind != PrintKind::Groups; }
  size_t across() const { return static_cast<size_t>(std::clamp(s_.groupsAcross, 1, kMostGroupsAcross)); }

  // Rows in columns: the tallest cell (one line when clipped), and a gutter.
  // Groups: one line a field, and a gutter.
  int heightOf(const std::vector<std::string>& row) const {
    if (!columns() && l_.group > 0) return l_.group;
    size_t lines = 1;
    if (!columns()) lines = row.size();
    else if (!s_.clipText)
      for (const std::string& cell : row) lines = std::max(lines, textLines(cell).size());
    return static_cast<int>(lines) * l_.line + l_.gutterY;
  }

  int drawRow(HDC printer, const std::vector<std::string>& row, int y, bool labels) {
    int x = l_.area.left;
    for (size_t c = 0; c < row.size() && c < l_.widths.size(); ++c) {
      RECT cell{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + l_.widths[c]),
                static_cast<int16_t>(y + (s_.clipText || labels ? l_.line : heightOf({row[c]})))};
      int ly = y;
      for (const std::string& line : textLines(row[c])) {
        ExtTextOut(printer, x, ly, ETO_CLIPPED, &cell, line.c_str(), static_cast<UINT>(line.size()), nullptr);
        ly += l_.line;
        if (s_.clipText || labels) break;
      }
      x += l_.widths[c] + l_.gutterX;
    }
    return labels ? l_.line : heightOf(row);
  }

  void drawGroup(HDC printer, const std::vector<std::string>& row, int x, int y, int width) {
    for (size_t f = 0; f < row.size(); ++f) {
      int tx = x;
      if (s_.fieldNames && f < names_.size()) {
        TextOut(printer, x, y, names_[f].c_str(), static_cast<int>(names_[f].size()));
        tx += l_.label;
      }
      const std::string first = textLines(row[f]).front();
      RECT cell{static_cast<int16_t>(tx), static_cast<int16_t>(y), static_cast<int16_t>(x + width - l_.gutterX),
                static_cast<int16_t>(y + l_.line)};
      ExtTextOut(printer, tx, y, ETO_CLIPPED, &cell, first.c_str(), static_cast<UINT>(first.size()), nullptr);
      y += l_.line;
    }
  }

  const ReportSettings s_;  // as they were when the report was asked for
  std::vector<std::string> names_;
  std::vector<int> widthsTwips_;
  std::vector<std::vector<std::string>> rows_;
  std::vector<size_t> starts_;
  Layout l_;
};

}  // namespace

ReportSettings& reportSettings() { return g_report; }
PrintKind& printKind() { return g_kind; }

std::vector<ReportField> reportFields(VIEWERREC*) {
  std::vector<ReportField> out;
  for (BYTE* rec : recordFieldRecords()) {
    ReportField f;
    f.id = ql::load32(rec);
    f.bounds = ql::text::recordBounds(rec);
    char name[kNameChars + 1] = {};
    CDBSTATUS st = 0;
    OBJEXPORTMSGNEAR(&st, rec, GOPROP_NAME, reinterpret_cast<OBJARG>(name), sizeof name, OBJMODE_GET);
    ql::store::setSendMode(OBJMODE_MESSAGE);
    f.name = name;
    out.push_back(std::move(f));
  }
  return out;
}

std::vector<ChosenField> chosenFields(const std::vector<ReportField>& all, const ReportSettings& settings) {
  std::vector<ChosenField> out;
  for (size_t place = 0; place < settings.fields.size(); ++place)
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i].id == settings.fields[place]) {
        const RECT& b = all[i].bounds;
        out.push_back({i, place < settings.fieldWidths.size() ? settings.fieldWidths[place] : b.right - b.left});
      }
  return out;
}

std::vector<std::string> recordFieldTexts(const std::vector<DWORD>& ids) {
  std::vector<std::string> texts(ids.size());
  const std::vector<BYTE*> records = recordFieldRecords();
  for (size_t k = 0; k < ids.size(); ++k) {
    auto rec = std::find_if(records.begin(), records.end(), [&](BYTE* r) { return ql::load32(r) == ids[k]; });
    if (rec == records.end()) continue;
    CDBSTATUS st = 0;
    // Asked with no room, the class answers the text's length.
    const DWORD n = FLDGETPROP(&st, *rec, GOPROP_TEXT, 0, 0);
    std::string text(static_cast<size_t>(n) + 1, '\0');
    st = 0;
    FLDGETPROP(&st, *rec, GOPROP_TEXT, reinterpret_cast<OBJARG>(text.data()), static_cast<OBJARG>(text.size()));
    if (st) continue;
    text.resize(std::strlen(text.c_str()));
    texts[k] = std::move(text);
  }
  return texts;
}

std::vector<std::vector<std::string>> reportRows(VIEWERREC* viewer, const ReportSettings& settings) {
  std::vector<std::vector<std::string>> rows;
  if (!viewer || settings.fields.empty()) return rows;
  PrintSettings range = printSettings();
  range.range = settings.range == PageRange::ThisPage || settings.range == PageRange::Where ? settings.range
                                                                                            : PageRange::Background;
  const std::vector<int> pages = pagesOfRange(range);
  ViewedPages shown(viewer);
  for (int n : pages) {
    if (!shown.view(n)) continue;
    rows.push_back(recordFieldTexts(settings.fields));
  }
  return rows;
}

std::unique_ptr<SheetSource> reportSheets(VIEWERREC* viewer) {
  if (!viewer) return nullptr;
  std::vector<std::string> names;
  std::vector<int> widths;
  const std::vector<ReportField> all = reportFields(viewer);
  for (const ChosenField& c : chosenFields(all, g_report)) {
    names.push_back(all[c.index].name);
    widths.push_back(c.widthTwips);
  }
  std::vector<std::vector<std::string>> rows = reportRows(viewer, g_report);
  if (rows.empty()) return nullptr;
  return std::make_unique<ReportSheets>(g_report, std::move(names), std::move(widths), std::move(rows));
}

bool printReport() {
  auto sheets = reportSheets(ql::reader::currentOrMainViewer());
  return sheets && printSheets(*sheets);
}

}  // namespace ql::reader
