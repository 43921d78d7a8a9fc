// The class rows of the object types and their registration in the store's
// class table.
#include "render/classes.h"

#include "render/button.h"
#include "render/combo.h"
#include "render/gobject.h"
#include "render/group.h"
#include "render/ole.h"
#include "render/viewer_class.h"

#include <array>
#include <cstring>

namespace ql::render {
namespace {

// Turns a flag's place into its bit in a row's flag word: F(CLS_FGRAPHIC) is 1 << 9, or 0x200.
// toObjClass undoes this by reading bit i into flags[i]. Only places 0 to 15 fit, since the cast
// to WORD drops higher bits.
constexpr WORD F(int i) { return static_cast<WORD>(1u << i); }
// k38, k40 and k42 carry the byte places of their words in the class record: flag 10 lies at 18 +
// 2 × 10 = 38.
constexpr WORD kPage = F(CLS_FPAGE), kBkgnd = F(CLS_FBACKGROUND), kGroup = F(CLS_FGROUP),
               kControl = F(CLS_FCONTROL), kText = F(CLS_FTEXT), kRecFld = F(CLS_FRECORDFIELD),
               kLineShape = F(CLS_FLINESHAPE), kGraphic = F(CLS_FGRAPHIC), k38 = F(CLS_FLAG38),
               k40 = F(CLS_FLAG40), k42 = F(CLS_FLAG42), kOle = F(CLS_FOLE);

// These strings only describe a row. Dispatch takes its procedures from kProcs, so changing a name
// here changes no behaviour.
constexpr const char* kStore = "object store";
constexpr const char* kTextPart = "field text";
constexpr const char* kGet = "GRAPHICGETPROP";
constexpr const char* kSet = "GRAPHICSETPROP";

// type, kind, procedures, flags, size, line/pen, pattern/brush, vertex count/array, reference rectangle
constexpr GRAPHICCLASSROW kRows[] = {
    {1, "Book", kStore, kStore, kStore, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {2, "store list", kStore, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {3, "name index bucket", "NULLCLASSPROC", nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {4, "Background", kStore, kStore, kStore, kBkgnd | k38 | k40 | k42, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {5, "Page", kStore, kStore, kStore, kPage | k38 | k40 | k42, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {6, "store record", kStore, kStore, kStore, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {7, "object list", kStore, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {8, "Rectangle", "RECTMSGPROC", kGet, kSet, kGraphic, 40, 34, 35, 37, 38, 0, 0, 0, true},
    {9, "Button", "BUTTONMSGPROC", "BUTTONGETPROP", "BUTTONSETPROP", kControl | kGraphic | k38, 42, 0, 0, 0, 0, 0, 0, 0, true},
    {10, "Field", kTextPart, kTextPart, kTextPart, kControl | kText | kGraphic | k38 | k42, 60, 0, 0, 0, 0, 0, 0, 0, false},
    {11, "Group", "GROUPMSGPROC", "GROUPGETPROP", "GROUPSETPROP", kGroup | kGraphic | k38 | k40 | k42, 48, 0, 0, 0, 0, 0, 0, 0, true},
    {12, "Ellipse", "ELLIPSEMSGPROC", kGet, kSet, kGraphic, 40, 34, 35, 37, 38, 0, 0, 0, true},
    {13, "RoundedRectangle", "ROUNDRECTMSGPROC", kGet, kSet, kGraphic, 44, 34, 35, 37, 38, 0, 0, 0, true},
    {14, "Line", "LINEMSGPROC", "LINEGETPROP", "LINESETPROP", kLineShape | kGraphic, 51, 34, 35, 0, 0, 0, 0, 0, true},
    {15, "Polygon", "POLYMSGPROC", kGet, "POLYSETPROP", kGraphic, 52, 34, 35, 37, 38, 48, 50, 40, true},
    {16, "IrregularPolygon", "POLYMSGPROC", kGet, "POLYSETPROP", kGraphic, 52, 34, 35, 37, 38, 48, 50, 40, true},
    {17, "Arc", "ARCMSGPROC", "ARCGETPROP", "ARCSETPROP", kLineShape | kGraphic, 59, 34, 35, 0, 0, 0, 0, 0, true},
    {18, "Pie", "ARCMSGPROC", "ARCGETPROP", "ARCSETPROP", kGraphic, 57, 34, 35, 54, 55, 0, 0, 0, true},
    {19, "AngledLine", "ANGLEDLINEMSGPROC", "ANGLEDLINEGETPROP", "ANGLEDLINESETPROP", kLineShape | kGraphic, 54, 34, 35, 0, 0, 45, 47, 37, true},
    {20, "Curve", "CURVEMSGPROC", "CURVEGETPROP", "CURVESETPROP", kLineShape | kGraphic, 54, 34, 35, 0, 0, 45, 47, 37, true},
    {21, "PaintObject", "PICTUREMSGPROC", kGet, "PICTURESETPROP", kGraphic | k38 | k40 | k42, 87, 35, 36, 38, 39, 0, 0, 61, true},
    {22, "RecordField", kTextPart, kTextPart, kTextPart, kControl | kText | kRecFld | kGraphic | k38 | k42, 60, 0, 0, 0, 0, 0, 0, 0, false},
    {23, "Hotword (in a field)", "HOTWORDMSGPROC", "HOTWORDGETPROP", "HOTWORDSETPROP", k38 | k42, 16, 0, 0, 0, 0, 0, 0, 0, false},
    {24, "Hotword (elsewhere)", "HOTWORDMSGPROC", "HOTWORDGETPROP", "HOTWORDSETPROP", k38 | k42, 16, 0, 0, 0, 0, 0, 0, 0, false},
    {25, "Picture", "PICTUREMSGPROC", kGet, "PICTURESETPROP", kGraphic | k38 | k40 | k42, 87, 35, 36, 38, 39, 0, 0, 61, true},
    {26, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {27, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {28, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {29, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {30, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {31, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {32, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {33, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {34, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {35, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {36, "ComboBox", "COMBOMSGPROC", "COMBOGETPROP", "COMBOSETPROP", kControl | kText | kGraphic | k38, 77, 0, 0, 0, 0, 0, 0, 0, true},
    {37, "numbered list", "NUMLISTMSGPROC", "NUMLISTGETPROP", "NUMLISTSETPROP", 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {38, "Viewer", "VIEWERMSGPROC", "VIEWERCLASSGETPROP", "VIEWERCLASSSETPROP", 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {39, "OLE", "OLEMSGPROC", "OLEGETPROP", "OLESETPROP", kGraphic | kOle, 61, 35, 36, 0, 0, 0, 0, 0, true},
    {40, "store records", kStore, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {41, "store records", kStore, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {42, "store record", kStore, kStore, kStore, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
};
// Row t must sit at index t - 1, because lookups index by type without comparing the row's own
// type field. This check catches a missing or extra row but not two swapped ones, and the empty
// rows 26 to 35 are there to hold their places.
static_assert(std::size(kRows) == GRAPHIC_MAXTYPE);

// Joined to a row by type number rather than by position, so the order of kProcs is free.
struct Procs {
  WORD type;
  OBJCLASSPROC msg, get, set;
};
// Types 37 and 38 are listed although their rows have graphicProcs false: the procedures here
// serve them unless the store's table already holds others, which then win in
// GRAPHICREGISTERCLASSES. Fields and hotwords (10, 22, 23, 24) have no entry and depend on what is
// already registered.
const Procs kProcs[] = {
    {8, RECTMSGPROC, GRAPHICGETPROP, GRAPHICSETPROP},
    {12, ELLIPSEMSGPROC, GRAPHICGETPROP, GRAPHICSETPROP},
    {13, ROUNDRECTMSGPROC, GRAPHICGETPROP, GRAPHICSETPROP},
    {14, LINEMSGPROC, LINEGETPROP, LINESETPROP},
    {15, POLYMSGPROC, GRAPHICGETPROP, POLYSETPROP},
    {16, POLYMSGPROC, GRAPHICGETPROP, POLYSETPROP},
    {17, ARCMSGPROC, ARCGETPROP, ARCSETPROP},
    {18, ARCMSGPROC, ARCGETPROP, ARCSETPROP},
    {19, ANGLEDLINEMSGPROC, ANGLEDLINEGETPROP, ANGLEDLINESETPROP},
    {20, CURVEMSGPROC, CURVEGETPROP, CURVESETPROP},
    {21, PICTUREMSGPROC, GRAPHICGETPROP, PICTURESETPROP},
    {25, PICTUREMSGPROC, GRAPHICGETPROP, PICTURESETPROP},
    {11, GROUPMSGPROC, GROUPGETPROP, GROUPSETPROP},
    {9, BUTTONMSGPROC, BUTTONGETPROP, BUTTONSETPROP},
    {36, COMBOMSGPROC, COMBOGETPROP, COMBOSETPROP},
    {37, NUMLISTMSGPROC, NUMLISTGETPROP, NUMLISTSETPROP},
    {38, VIEWERMSGPROC, VIEWERCLASSGETPROP, VIEWERCLASSSETPROP},
    {39, OLEMSGPROC, OLEGETPROP, OLESETPROP},
};

// The rows go in when the library loads.
struct Registration {
  // Runs during static initialisation. kRows and kProcs are defined above in the same source file,
  // so both are ready by then.
  Registration() { GRAPHICREGISTERCLASSES(); }
} g_registration;

}  // namespace

const GRAPHICCLASSROW* graphicClassRow(WORD type) {
  // The range test comes first because type 0 would index before the table. Type 9 gives kRows[8];
  // type 26 gives a valid pointer to an empty row, so callers must test kind as well.
  return type >= 1 && type <= GRAPHIC_MAXTYPE ? &kRows[type - 1] : nullptr;
}

OBJCLASS toObjClass(const GRAPHICCLASSROW& row) {
  OBJCLASS c;
  // Spreads the packed bits over one word each: Button's kControl | kGraphic | k38 sets flags 3, 9
  // and 10 to 1 and the rest to 0.
  for (int i = 0; i < 16; ++i) c.flags[i] = (row.flags >> i) & 1;
  c.recordSize = row.size;
  // The order must follow CLS_LINESTYLE to CLS_REFRECT, which index this array. Polygon gives 34,
  // 35, 37, 38, 48, 50, 40; the eighth place has no field and stays 0.
  const BYTE offs[8] = {row.lineStyle, row.penSlot, row.pattern, row.brushSlot,
                        row.vertexCount, row.vertexArray, row.refRect, 0};
  std::memcpy(c.fieldOffsets, offs, 8);
  for (const Procs& p : kProcs)
    if (p.type == row.type) {
      c.procs[OBJMODE_MESSAGE] = p.msg;
      c.procs[OBJMODE_GET] = p.get;
      c.procs[OBJMODE_SET] = p.set;
    }
  // Type 3 takes only a message procedure, so it is set here instead of through a kProcs entry,
  // which would assign all three.
  if (row.type == 3) c.procs[OBJMODE_MESSAGE] = NULLCLASSPROC;
  return c;
}

void classRecordImage(const GRAPHICCLASSROW& row, BYTE out[OBJCLASS_RECORD]) {
  std::memset(out, 0, OBJCLASS_RECORD);
  OBJCLASS c = toObjClass(row);
  // Flag 9 lands at 18 + 18 = 36. The sixteen words end just before byte 50, where the size goes,
  // and the eight offsets from 52 fill the record to byte 60. Bytes 0 to 17 keep the zeros from
  // the memset.
  for (int i = 0; i < 16; ++i) ql::store16(out + 18 + 2 * i, c.flags[i]);
  ql::store16(out + 50, c.recordSize);
  std::memcpy(out + 52, c.fieldOffsets, 8);
}

}  // namespace ql::render

using namespace ql::render;

extern "C" {

void GRAPHICREGISTERCLASSES(void) {
  // Stops at the smaller limit, so neither the store's types nor kRows is overrun if the two
  // counts differ.
  for (WORD t = 1; t <= OBJ_MAXTYPE && t <= GRAPHIC_MAXTYPE; ++t) {
    const GRAPHICCLASSROW& row = kRows[t - 1];
    OBJCLASS c = toObjClass(row);
    // The old entry has to be read before setClass replaces it. Rows with graphicProcs true skip
    // the merge and overwrite the entry whole.
    if (const OBJCLASS* old = ql::store::classOf(t); old && !row.graphicProcs) {
      // Another part of the library owns this type: keep its procedures, and
      // its size and field places where this table has none.
      for (int m = 0; m < 3; ++m)
        if (old->procs[m]) c.procs[m] = old->procs[m];
      // Flags are joined, so clearing a bit in kRows does not clear one the store's entry already
      // has. Repeating the merge changes nothing further.
      for (int i = 0; i < 16; ++i) c.flags[i] |= old->flags[i];
      // A zero means the row has no value of its own: Viewer keeps the registered size, while
      // Hotword's 16 replaces it.
      if (!c.recordSize) c.recordSize = old->recordSize;
      for (int i = 0; i < 8; ++i)
        if (!c.fieldOffsets[i]) c.fieldOffsets[i] = old->fieldOffsets[i];
    }
    ql::store::setClass(t, c);
  }
  ql::store::setSegmentLoadHook(clearRunTimeSlots);
}

// Answers 0 for every number and leaves the status as the caller set it.
DWORD NULLCLASSPROC(CDBSTATUS*, void*, WORD, OBJARG, OBJARG) { return 0; }

}  // extern "C"
