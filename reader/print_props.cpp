// The printing system properties, answered from the reader's print
// settings: the page options (borders, margins, scaling, bitmap,
// arrangement), the report's (fields, widths, labels, clipping, gutters,
// groups across), the where condition and the printer's name and paper
// size. They are registered with the runtime as the shell's properties
// (script/sysprops.h), and answer in their built-ins' forms: numbers for
// integers and flags, x in the low word for points, values otherwise. A
// value out of its range is script error 2/56 and changes nothing.
#include <string>
#include <vector>

#include "reader/print_report.h"
#include "reader/printer.h"
#include "reader/shell.h"
#include "reader/raise.h"
#include "script/sysprops.h"
#include "values/geom.h"
#include "values/typecode.h"
#include "values/value.h"

namespace ql::reader {
namespace {

// The numbers under which the properties are registered with the runtime. Each one has a case (or
// a line in marginOf) in both the getter and the setter and a row in kPrintProperties; a new
// property needs all of them.
enum : WORD {
  kBorders = 2, kBottomMargin = 3, kFields = 5, kFieldWidths = 6, kClipText = 7, kConditions = 8,
  kGutterHeight = 16, kGutters = 17, kGutterWidth = 18, kArrangement = 22, kLeftMargin = 23, kMargins = 25,
  kPrinterName = 30, kRightMargin = 31, kTopMargin = 41, kFieldNames = 49, kGroupsAcross = 50, kSize = 94,
  kPageBitmap = 95, kLabelWidth = 96, kScaling = 130,
};
constexpr WORD kErrClass = 2, kErrLimits = 56;
constexpr WORD kCodeText = 9, kCodeRect = 13;
constexpr int kMostUnits = 32767;
constexpr WORD kStrDevicesSection = 5501;
// The arrangement as pages across and down, by its index.
constexpr POINT kArrangementShape[] = {{1, 1}, {1, 2}, {2, 2}};
// A script's arrangement is stored as an index into this table, so it must stay as long as the
// list of arrangements it stands for.
static_assert(std::size(kArrangementShape) == std::size(kArrangements));
// Indexed by the number a script sets. The getter answers with the enumerator's own number and
// does not look here, so reading back what was set works only while this order follows the
// enumerators' values.
constexpr Scaling kScalings[] = {Scaling::ActualSize, Scaling::FitPrinterMargins, Scaling::FitCustomMargins};

// Gives FALSE so that a check can raise the error and leave in one return statement; callers must
// not have stored anything yet.
BOOL outOfRange(PLCONTEXT* ctx) {
  ql::reader::raiseError(ctx, kErrClass, kErrLimits);
  return FALSE;
}

// An empty string is answered as VALUE_EMPTY, without making a value; textOf takes VALUE_EMPTY
// back as empty text, so the two forms round-trip.
DWORD text(PLCONTEXT* ctx, const std::string& s) {
  VALUE v = VALUE_EMPTY;
  if (!s.empty()) VALUENEWSTRING(ctx, &v, s.data(), static_cast<UINT>(s.size()));
  return v;
}

// False only when the value cannot be converted to text; `out` is then empty. No value at all
// counts as empty text and succeeds.
bool textOf(PLCONTEXT* ctx, DWORD raw, std::string* out) {
  out->clear();
  if (raw == VALUE_EMPTY) return true;
  VALUE t = VALUE_EMPTY;
  if (!VALUEAS(ctx, kCodeText, &t, raw)) return false;
  const char* p = VALUESTRINGPOINTER(ctx, t);
  if (p) out->assign(p, VALUESTRINGLENGTH(ctx, t));
  // The conversion may hand back the very value passed in, which is the caller's; only a value
  // newly made here is freed.
  if (t != raw) VALUEFREE(ctx, t);
  return true;
}

// Empty text is no items at all, so setting an empty list clears it instead of looking up a field
// with an empty name.
std::vector<std::string> items(const std::string& s) {
  return s.empty() ? std::vector<std::string>{} : commaItems(s);
}

std::string joined(const std::vector<std::string>& parts) {
  std::string s;
  for (size_t i = 0; i < parts.size(); ++i) s += (i ? "," : "") + parts[i];
  return s;
}

// Points travel as their two 16-bit numbers, x in the low word.
DWORD point(int x, int y) { return MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)); }

// The casts keep the sign: a low word of 0xFFFF comes out as -1, which lets the setter refuse
// negative gutters.
void pointOf(DWORD raw, int* x, int* y) {
  *x = static_cast<SHORT>(LOWORD(raw));
  *y = static_cast<SHORT>(HIWORD(raw));
}

// Shared by the getter and the setter, which both ask here before their switch; null means the
// number is not one of the four single margins.
int* marginOf(WORD number) {
  PrintSettings& p = printSettings();
  switch (number) {
    case kLeftMargin: return &p.marginLeft;
    case kRightMargin: return &p.marginRight;
    case kTopMargin: return &p.marginTop;
    case kBottomMargin: return &p.marginBottom;
    default: return nullptr;
  }
}

// The print list's record fields, by name, of the background shown.
std::vector<std::string> fieldNames() {
  // The chosen fields refer to `all` by index, so the names must be taken from the same list that
  // was given to chosenFields.
  std::vector<std::string> names;
  const std::vector<ReportField> all = reportFields(ql::reader::currentOrMainViewer());
  for (const ChosenField& c : chosenFields(all, reportSettings())) names.push_back(all[c.index].name);
  return names;
}

// Numbers, flags and points go back directly in the DWORD; texts, lists and the margins rectangle
// are new values made in `ctx`.
DWORD getPrinting(PLCONTEXT* ctx, WORD number) {
  const PrintSettings& p = printSettings();
  const ReportSettings& r = reportSettings();
  if (int* m = marginOf(number)) return static_cast<DWORD>(*m);
  switch (number) {
    case kBorders: return p.borders;
    case kPageBitmap: return p.asBitmap;
    case kClipText: return r.clipText;
    case kFieldNames: return r.fieldNames;
    case kGroupsAcross: return static_cast<DWORD>(r.groupsAcross);
    case kGutterWidth: return static_cast<DWORD>(r.gutterWidth);
    case kGutterHeight: return static_cast<DWORD>(r.gutterHeight);
    case kLabelWidth: return static_cast<DWORD>(r.labelWidth);
    case kScaling: return static_cast<DWORD>(p.scaling);
    case kGutters: return point(r.gutterWidth, r.gutterHeight);
    case kArrangement: {
      // The clamp keeps a stored index inside the table; its upper bound is written out, so it
      // must grow with the table.
      const POINT a = kArrangementShape[static_cast<size_t>(std::clamp(p.arrangement, 0, 2))];
      return point(a.x, a.y);
    }
    case kSize: {
      // The paper size comes from the printer's metrics, which need a printer context; without one
      // the answer is 0.
      if (!printerContext(false)) return 0;
      const PrinterMetrics& m = printerMetrics();
      return point(m.pageTwipsX, m.pageTwipsY);
    }
    case kMargins: {
      BYTE numbers[8];
      ql::store16(numbers, static_cast<WORD>(p.marginLeft));
      ql::store16(numbers + 2, static_cast<WORD>(p.marginTop));
      ql::store16(numbers + 4, static_cast<WORD>(p.marginRight));
      ql::store16(numbers + 6, static_cast<WORD>(p.marginBottom));
      VALUE v = VALUE_EMPTY;
      VALUENEWRECT(ctx, &v, numbers);
      return v;
    }
    case kConditions: return text(ctx, p.where);
    case kPrinterName: return text(ctx, currentDeviceLine().device);
    case kFields: return text(ctx, joined(fieldNames()));
    case kFieldWidths: {
      std::vector<std::string> widths;
      // These are the widths chosenFields settles on for the current fields, which need not be the
      // list last set in fieldWidths.
      for (const ChosenField& c : chosenFields(reportFields(ql::reader::currentOrMainViewer()), r)) widths.push_back(std::to_string(c.widthTwips));
      return text(ctx, joined(widths));
    }
    default: return 0;
  }
}

// The printer of that name among the installed ones becomes the current one.
BOOL choosePrinter(PLCONTEXT* ctx, const std::string& name) {
  char section[64] = {};
  APPLOADSTRING(kStrDevicesSection, section, sizeof section);
  char value[128] = {};
  GetProfileString(section, name.c_str(), "", value, sizeof value);
  const std::vector<std::string> parts = items(value);
  // A printer that is not installed yields the empty default, hence no parts. The entry must give
  // at least two, driver and port: "DRV,LPT1:" for printer "P" makes the device line
  // "P,DRV,LPT1:".
  if (name.empty() || parts.size() < 2) return outOfRange(ctx);
  const std::string line = name + "," + parts[0] + "," + parts[1];
  WriteProfileString("windows", "device", line.c_str());
  // Comes after the profile is written, since the new default printer is recorded there.
  printerChanged();
  return TRUE;
}

// Each case checks the whole input before it stores, so a refused value leaves the settings as
// they were. TRUE means accepted; FALSE means an error was raised, a conversion failed or the
// number is unknown.
BOOL applyPrinting(PLCONTEXT* ctx, WORD number, DWORD raw) {
  PrintSettings& p = printSettings();
  ReportSettings& r = reportSettings();
  // Only the low word counts for the integer properties, read as signed: 40000 arrives as -25536
  // and is refused by the range checks.
  const int word = static_cast<SHORT>(LOWORD(raw));
  auto units = [&](int* into) { return word < 0 || word > kMostUnits ? outOfRange(ctx) : (*into = word, TRUE); };
  if (int* m = marginOf(number)) return units(m);
  switch (number) {
    case kBorders: p.borders = raw != 0; return TRUE;
    case kPageBitmap: p.asBitmap = raw != 0; return TRUE;
    case kClipText: r.clipText = raw != 0; return TRUE;
    case kFieldNames: r.fieldNames = raw != 0; return TRUE;
    case kGutterWidth: return units(&r.gutterWidth);
    case kGutterHeight: return units(&r.gutterHeight);
    case kLabelWidth: return units(&r.labelWidth);
    case kGroupsAcross:
      if (word < 1 || word > kMostGroupsAcross) return outOfRange(ctx);
      r.groupsAcross = word;
      return TRUE;
    case kScaling: {
      // Higher bits are ignored: 9 is taken as 1, while 3 to 7 pass the mask but have no entry and
      // are refused.
      const int s = word & 7;  // the low three bits
      if (s >= static_cast<int>(std::size(kScalings))) return outOfRange(ctx);
      p.scaling = kScalings[s];
      return TRUE;
    }
    case kGutters: {
      int x = 0, y = 0;
      pointOf(raw, &x, &y);
      if (x < 0 || y < 0) return outOfRange(ctx);
      r.gutterWidth = x, r.gutterHeight = y;
      return TRUE;
    }
    case kArrangement: {
      int x = 0, y = 0;
      pointOf(raw, &x, &y);
      for (size_t i = 0; i < std::size(kArrangementShape); ++i)
        if (x * y == kArrangementShape[i].x * kArrangementShape[i].y) return p.arrangement = static_cast<int>(i), TRUE;
      return outOfRange(ctx);
    }
    case kMargins: {
      BYTE native[VALUE_NATIVE_MAX] = {};
      if (!VALUEASC(ctx, kCodeRect, native, raw)) return FALSE;
      int m[4];
      for (int i = 0; i < 4; ++i) {
        // The rectangle's numbers lie as left, top, right, bottom, the order the getter writes.
        // They are collected in `m` first, so a negative last one does not leave the others
        // changed.
        m[i] = static_cast<SHORT>(ql::load16(native + 2 * i));
        if (m[i] < 0) return outOfRange(ctx);
      }
      p.marginLeft = m[0], p.marginTop = m[1], p.marginRight = m[2], p.marginBottom = m[3];
      return TRUE;
    }
    case kConditions: {
      std::string t;
      if (!textOf(ctx, raw, &t)) return FALSE;
      if (t.size() > kWhereChars) return outOfRange(ctx);
      p.where = t;
      return TRUE;
    }
    case kPrinterName: {
      std::string t;
      return textOf(ctx, raw, &t) ? choosePrinter(ctx, t) : FALSE;
    }
    case kFields: {
      std::string t;
      if (!textOf(ctx, raw, &t)) return FALSE;
      const std::vector<ReportField> all = reportFields(ql::reader::currentOrMainViewer());
      std::vector<DWORD> ids;
      for (const std::string& name : items(t)) {
        // Names match without regard to case, and the first field of that name wins. One unknown
        // name refuses the whole list; a name given twice is kept twice.
        auto f = std::find_if(all.begin(), all.end(), [&](const ReportField& x) { return lstrcmpi(x.name.c_str(), name.c_str()) == 0; });
        if (f == all.end()) return outOfRange(ctx);
        ids.push_back(f->id);
      }
      r.fields = ids;
      // Widths set earlier belong to the old list of fields. A script that sets both must
      // therefore set the fields first, then the widths.
      r.fieldWidths.clear();
      return TRUE;
    }
    case kFieldWidths: {
      std::string t;
      if (!textOf(ctx, raw, &t)) return FALSE;
      std::vector<int> widths;
      for (const std::string& w : items(t)) {
        char* end = nullptr;
        const long n = std::strtol(w.c_str(), &end, 10);
        // The whole item must be a number: "1440" passes, "1440x" stops at the x and is refused,
        // as is an empty item between two commas. The count is not compared with the number of
        // fields.
        if (w.empty() || *end || n < 0 || n > kMostUnits) return outOfRange(ctx);
        widths.push_back(static_cast<int>(n));
      }
      r.fieldWidths = widths;
      return TRUE;
    }
    // Setting the size is accepted without an error and changes nothing.
    case kSize: return TRUE;  // the paper is the printer's
    default: return FALSE;
  }
}

// Fits the setter's form the runtime expects, which has no result; a range failure has already
// been raised in `ctx` by then.
void setPrinting(PLCONTEXT* ctx, WORD number, DWORD raw) { applyPrinting(ctx, number, raw); }

struct PrintProperty {
  WORD number;
  script::SysKind kind;
};
using K = script::SysKind;
constexpr PrintProperty kPrintProperties[] = {
    {kBorders, K::Flag},      {kBottomMargin, K::Integer}, {kFields, K::List},        {kFieldWidths, K::List},
    {kClipText, K::Flag},     {kConditions, K::Text},      {kGutterHeight, K::Integer}, {kGutters, K::Point},
    {kGutterWidth, K::Integer}, {kArrangement, K::Point},  {kLeftMargin, K::Integer}, {kMargins, K::Rect},
    {kPrinterName, K::Text},  {kRightMargin, K::Integer},  {kTopMargin, K::Integer},  {kFieldNames, K::Flag},
    {kGroupsAcross, K::Integer}, {kSize, K::Point},        {kPageBitmap, K::Flag},    {kLabelWidth, K::Integer},
    {kScaling, K::Integer},
};

}  // namespace

// One getter and one setter serve all the properties and tell them apart by the number they are
// called with.
void installPrintProperties() {
  for (const PrintProperty& e : kPrintProperties) script::setShellProperty(e.number, e.kind, getPrinting, setPrinting);
}

}  // namespace ql::reader
