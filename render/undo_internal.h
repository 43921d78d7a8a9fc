// What the undo log's files share: the entries and the snapshots they
// keep, the log of an instance, the replay of one entry, and the helpers
// that record and replay (undo.cpp: the log, its core entries and the
// replay; undo_values.cpp: single vertices, a line's ends, scripts, blocks,
// the book's texts and page moves, text steps; undo_group.cpp: grouping).
//
// Invariants: see undo.h and undo.cpp.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "render/group.h"
#include "render/propids.h"
#include "render/undo.h"
#include "store/msgids.h"
#include "store/propids.h"
#include "store/script.h"

namespace ql::render::undolog {

constexpr int kBackground = 0, kPage = 1;
constexpr BYTE kRedo = 0x01, kReplaying = 0x02, kOnBackground = 0x04;
constexpr WORD kBoundsBytes = 8;
constexpr WORD kMaxCaption = 4096;
constexpr int kMaxDepth = GROUP_MAXDEPTH_HERE;
constexpr WORD kLineType = 14, kButtonType = 9, kFieldType = 10, kRecordFieldType = 22;

// Properties of graphic objects recorded by value (operation 10).
constexpr WORD kValueProperties[] = {
    GOPROP_ACTIVATED,       GOPROP_BASELINES,        GOPROP_BORDERSTYLE,   GOPROP_CHECKED,
    GOPROP_DRAWDIRECT,      GOPROP_DRAWTEXTDIRECT,   GOPROP_EXCLUDETAB,    GOPROP_FIELDTYPE,
    GOPROP_FILLCOLOR,       GOPROP_HIGHLIGHT,        GOPROP_INVERT,        GOPROP_LINESTYLE,
    GOPROP_PATTERN,         GOPROP_SINGLELINE,       GOPROP_SPACING,       GOPROP_STROKECOLOR,
    GOPROP_TABSPACING,      GOPROP_TABTYPE,          GOPROP_TEXTALIGNMENT, GOPROP_TRANSPARENT,
    GOPROP_VISIBLE,         GOPROP_FIRSTINDENT,      GOPROP_LEFTINDENT,    GOPROP_RIGHTINDENT,
    GOPROP_LAYER,           GOPROP_HOTWORDSTYLE,     GOPROP_EDITABLE,      GOPROP_ENABLED,
    GOPROP_CAPTIONPOSITION, GOPROP_SELECTEDITEM,     GOPROP_SCROLLABLE,    GOPROP_SORTITEMS,
    GOPROP_LINECOUNT,       GOPROP_RGBFILL,          GOPROP_RGBSTROKE,     GOPROP_AUTORADIOBUTTONS,
    GOPROP_SKIPNAVIGATION,  GOPROP_USEWINDOWSCOLORS,
};

// Properties whose old value is a block of bytes, read through the getter
// with `room` bytes and set back whole through `setAs`.
struct BlockProperty {
  WORD property;
  WORD op;
  WORD room;
  WORD setAs;
};
constexpr WORD kFontBlock = 37 + 4;  // a font description and a colour
constexpr WORD kResourceRef = 10;                             // a resource reference
// The paragraph format block of the text objects (fields, combo boxes):
// left, right and first-line indent, a flag byte, the tab spacing, a word.
constexpr WORD kParaFormatBlock = 11;
constexpr BlockProperty kBlockProperties[] = {
    {GOPROP_FONTFACE, UNDOOP_FONT, kFontBlock, GOPROP_FONTANDCOLOUR},
    {GOPROP_FONTSIZE, UNDOOP_FONT, kFontBlock, GOPROP_FONTANDCOLOUR},
    {GOPROP_FONTSTYLE, UNDOOP_FONT, kFontBlock, GOPROP_FONTANDCOLOUR},
    {GOPROP_FONTANDCOLOUR, UNDOOP_FONT, kFontBlock, GOPROP_FONTANDCOLOUR},
    {GOPROP_PARAFORMAT, UNDOOP_BLOCK9, kParaFormatBlock, GOPROP_PARAFORMAT},
    {GOPROP_BUTTONGRAPHICSRECORD, UNDOOP_GRAPHICS, 77, GOPROP_BUTTONGRAPHICSRECORD},
    {GOPROP_GRAPHIC, UNDOOP_GRAPHIC, kResourceRef, GOPROP_GRAPHIC},
    {GOPROP_DRAGIMAGE, UNDOOP_DRAGIMAGE, kResourceRef, GOPROP_DRAGIMAGE},
    {GOPROP_NODROPIMAGE, UNDOOP_NODROPIMAGE, kResourceRef, GOPROP_NODROPIMAGE},
};
// The codes of the text engine's steps.
constexpr WORD kTextSteps[] = {19, 20, 21, 22, 24, 25, 26, 27, 28, 29, 30, 50, 51, 65};
inline bool isTextStep(WORD op) { return std::find(std::begin(kTextSteps), std::end(kTextSteps), op) != std::end(kTextSteps); }
// Block-valued properties a field does not give the log: its pictures in
// text are the engine's own steps.
constexpr WORD kFieldKeepsOwnBlocks[] = {UNDOOP_GRAPHIC};

// One object taken out of its layer by a removal, with the members it owns
// (at any depth), which leave the member table with it.
struct Kept {
  WORD offset = 0;
  OBJID id = 0;
  WORD type = 0;
  WORD position = 0;
  std::vector<std::pair<WORD, OBJID>> members;
};

// The objects of a removal or addition. Shared by an entry and its inverse;
// `out` says whether the objects are out of the layer now.
struct Snapshot {
  WORD instance = 0;
  int layer = kPage;
  // The store's record of the layer the objects belong to (and its id), so
  // that they are found in their own segment whatever the instance shows.
  WORD layerHandle = 0;
  OBJID layerId = 0;
  std::vector<Kept> objects;
  bool out = false;
  void* layerObject() const;
  ~Snapshot();
};

// A script saved by an entry, given back with it.
struct KeptScript {
  CDBSCRIPTCOPY copy{};
  ~KeptScript() { ql::store::freeScriptCopy(&copy); }
};

struct KeptGroup;

struct Entry {
  WORD target = 0;  // 0 a graphic object; else the book (1), background (4) or page (5) itself
  WORD object = 0;  // offset in the layer's segment (0: none)
  OBJID id = 0;
  WORD type = 0;
  WORD op = 0;
  BYTE flags = 0;
  DWORD v1 = 0, v2 = 0;
  std::vector<BYTE> saved;
  std::shared_ptr<Snapshot> snap;
  std::shared_ptr<KeptScript> script;
  std::shared_ptr<KeptGroup> group;
};


struct Log {
  int depth = 0;
  bool closed = false;
  std::vector<Entry> entries;  // oldest first
};

struct Replay {
  WORD instance;
  void* layer;
};

extern bool g_suspended;
std::map<WORD, Log>& logs();
bool recording(WORD instance);
// Links an entry in (see undo.cpp); `keep` is its form for the recording
// interface (FALSE with status 15).
bool add(WORD instance, Entry&& e, bool deferFree = false);
BOOL keep(CDBSTATUS* st, WORD instance, Entry&& e);
Entry entryFor(WORD instance, void* object, WORD op);
DWORD getValue(CDBSTATUS* st, void* object, WORD property, OBJARG a = 0, OBJARG b = 0);
DWORD setValue(CDBSTATUS* st, void* object, WORD property, OBJARG a, OBJARG b);
void* layerOf(WORD instance, int layer);
BYTE* baseOf(void* layer);
WORD layerHandleOf(WORD instance, int layer);
void* layerByRecord(WORD handle, OBJID id);
uint8_t* objectAt(void* layer, WORD offset, WORD type, OBJID id);
uint8_t* entryObject(const Replay& r, const Entry& e);
uint8_t* objectOfEntry(const Replay& r, const Entry& e);
void recordInverse(const Replay& r, const Entry& e, void* object, WORD property, OBJARG a = 0, OBJARG b = 0);
bool undoTargetValue(CDBSTATUS* st, const Replay& r, Entry& e);

// undo_values.cpp: the values read for entries, and their replays.
std::vector<BYTE> readBlock(CDBSTATUS* st, void* object, WORD property, WORD room);
std::vector<BYTE> vertexBlock(CDBSTATUS* st, void* object);
std::vector<BYTE> lineEnds(CDBSTATUS* st, void* object);
std::shared_ptr<KeptScript> readScript(CDBSTATUS* st, void* object);
bool undoBlock(CDBSTATUS* st, const Replay& r, Entry& e);
bool undoScript(CDBSTATUS* st, const Replay& r, Entry& e);
bool undoTargetValueOrScript(CDBSTATUS* st, const Replay& r, Entry& e);
bool undoVertex(CDBSTATUS* st, const Replay& r, Entry& e);
bool undoLineEnds(CDBSTATUS* st, const Replay& r, Entry& e);
bool undoBookTexts(CDBSTATUS* st, const Replay& r, Entry& e);
bool undoPageMove(CDBSTATUS* st, const Replay& r, Entry& e);
// The book's hook for a page moved (installed with the selection's hooks).
void logPageMove(BYTE* book, WORD from, WORD to);
void* targetObject(WORD instance, WORD target);
bool undoTextStep(CDBSTATUS* st, const Replay& r, Entry& e);

// undo_group.cpp: grouping and ungrouping.
bool undoGrouped(CDBSTATUS* st, const Replay& r, Entry& e);
bool undoUngrouped(CDBSTATUS* st, const Replay& r, Entry& e);

}  // namespace ql::render::undolog
