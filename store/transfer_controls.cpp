// Buttons and fields in object transfer streams. After the common part a
// button carries its caption, the description of its caption font and its
// graphics record; a field the description of its default style, then its
// text: the text block, the runs, each run style's description once (the
// first time a run uses it) and each hotword once (runs that continue one
// hotword share it). A record field carries no text: its texts are the pages'.
//
// Invariants: the writer only reads the objects. The reader checks every
// length, count and run start before it relies on it, and notes each near
// object and each font use it takes in `Made`, so that a failed read gives
// everything back. Graphics records and runs that name resources (pictures
// in runs, button images) are not carried: status 127.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "store/bookfont.h"
#include "store/dispatch.h"
#include "store/members.h"
#include "store/msgids.h"
#include "store/resmgr.h"
#include "store/objfile.h"
#include "store/transfer.h"
#include "store/transfer_internal.h"

namespace ql::store::xfer {
namespace {

// Button record.
constexpr WORD kCaption = 34, kCaptionFont = 36, kImageRecord = 40;
constexpr DWORD kImageBytes = 77, kImageHead = 5, kImageSlot = 18, kImageSlots = 4;
constexpr WORD kSlotKind = 6, kSlotCached = 12, kSlotId = 16;
// Field record.
constexpr WORD kDefaultStyle = 34, kTextRecord = 36, kLineTable = 48, kFlagsA = 50, kFlagsB = 51;
constexpr WORD kHotCount = 56, kHotList = 58;
constexpr BYTE kActivated = 0x02, kLayoutPending = 0x20, kLaidOut = 0x40;  // flags A
constexpr BYTE kListField = 0x04;                                           // flags B
constexpr DWORD kHotEntry = 6;  // u32 id, u16 handle
// Text record (u16 run table, u16 text block), text block (u16 capacity,
// u16 length, characters), run table (u16 capacity, u16 count, runs).
constexpr DWORD kTextRecBytes = 4, kBlockHead = 4, kRunHead = 4, kRunBytes = 11, kMaxText = 32000;
constexpr WORD kRunStyle = 2, kRunHotword = 4, kRunFlags = 6;
constexpr BYTE kPictureRun = 0x08;
constexpr WORD kDefaultRunStyle = 1;  // the field's default style: no entry of its own
constexpr DWORD kMaxNear = 0xFFF0;

bool allZero(const BYTE* p, DWORD n) {
  return std::all_of(p, p + n, [](BYTE b) { return b == 0; });
}

}  // namespace

bool writeFont(CDBSTATUS* st, STREAMWRITER* w, WORD entry) {
  BYTE d[FONTDESC_SIZE] = {};
  if (entry) {
    CDBCOPYBOOKFONT(entry, d);
    if (allZero(d, FONTDESC_SIZE)) return fail(st, CDBSTATUS_DAMAGED);
  }
  return STREAMWRITEBYTES(w, d, FONTDESC_SIZE) || fail(st, CDBSTATUS_NO_MEMORY);
}

WORD readFont(CDBSTATUS* st, STREAMREADER* r, Made& made, bool* ok) {
  BYTE d[FONTDESC_SIZE] = {};
  *ok = false;
  if (!STREAMREADBYTES(r, d, FONTDESC_SIZE)) return fail(st, CDBSTATUS_STREAM_SHORT), 0;
  *ok = true;
  if (allZero(d, FONTDESC_SIZE)) return 0;
  if (!std::memchr(d, 0, 32)) return *ok = false, fail(st, CDBSTATUS_DAMAGED), 0;
  CDBSTATUS fs = 0;
  const WORD e = CDBADDBOOKFONT(&fs, d);
  if (!e) return *ok = false, fail(st, fs ? fs : CDBSTATUS_NO_MEMORY), 0;
  made.fontUses.push_back(e);
  return e;
}

namespace {

// A near string of the segment as a string item (0 handle: the null string).
bool writeNearString(CDBSTATUS* st, STREAMWRITER* w, const BYTE* base, WORD handle) {
  if (!handle) return STREAMWRITESTRING(w, nullptr) || fail(st, CDBSTATUS_NO_MEMORY);
  DWORD have = 0;
  const BYTE* s = nearAt(base, handle, &have);
  if (!s || !std::memchr(s, 0, have)) return fail(st, CDBSTATUS_DAMAGED);
  return STREAMWRITESTRING(w, reinterpret_cast<const char*>(s)) || fail(st, CDBSTATUS_NO_MEMORY);
}

bool writeButton(CDBSTATUS* st, STREAMWRITER* w, const BYTE* obj) {
  const BYTE* base = segmentBase(obj);
  if (!writeNearString(st, w, base, ql::load16(obj + kCaption))) return false;
  if (!writeFont(st, w, ql::load16(obj + kCaptionFont))) return false;
  const WORD image = ql::load16(obj + kImageRecord);
  if (!image) return true;
  DWORD have = 0;
  const BYTE* p = nearAt(base, image, &have);
  if (!p || have < kImageBytes) return fail(st, CDBSTATUS_DAMAGED);
  if (!STREAMWRITEBLOCK(w, p, kImageBytes)) return fail(st, CDBSTATUS_NO_MEMORY);
  // Each image the slots name travels by value, with its book's identification.
  CDBSTATUS fs = 0;
  const HOBJFILE file = OBJGETFILE(&fs, obj);
  for (DWORD i = 0; i < kImageSlots; ++i) {
    const BYTE* slot = p + kImageHead + i * kImageSlot;
    if (const WORD stored = ql::load16(slot + kSlotId))
      if (!CDBWRITERESREF(st, w, file, ql::load16(slot + kSlotKind), static_cast<WORD>(stored - 1), TRUE)) return false;
  }
  return true;
}

// The runs item of the runs [from, from + count) of a run table (handle 0:
// none; count 0xFFFF: to the end), each start but the first's moved back by
// `shift` (the first is written 0).
bool writeRuns(CDBSTATUS* st, STREAMWRITER* w, const BYTE* base, WORD table, int depth, WORD from = 0,
               WORD wanted = 0xFFFF, WORD shift = 0) {
  if (!table) return STREAMWRITEWORD(w, 0) || fail(st, CDBSTATUS_NO_MEMORY);
  DWORD have = 0;
  const BYTE* t = nearAt(base, table, &have);
  if (!t || have < kRunHead) return fail(st, CDBSTATUS_DAMAGED);
  const WORD all = ql::load16(t + 2);
  if (all > ql::load16(t) || kRunHead + all * kRunBytes > have) return fail(st, CDBSTATUS_DAMAGED);
  if (from > all) return fail(st, CDBSTATUS_DAMAGED);
  const WORD count = static_cast<WORD>(std::min<DWORD>(wanted, DWORD(all) - from));
  if (!STREAMWRITEWORD(w, count)) return fail(st, CDBSTATUS_NO_MEMORY);
  std::vector<WORD> written;
  WORD previousHotword = 0;
  for (WORD i = 0; i < count; ++i) {
    BYTE run[kRunBytes];
    std::memcpy(run, t + kRunHead + (from + i) * kRunBytes, kRunBytes);
    const WORD start = ql::load16(run);
    if (i > 0 && start < shift) return fail(st, CDBSTATUS_DAMAGED);
    ql::store16(run, i == 0 ? 0 : static_cast<WORD>(start - shift));
    const bool picture = (run[kRunFlags] & kPictureRun) != 0;
    const WORD record = picture ? ql::load16(run + XFER_RUNPICTURE) : 0;
    if (picture) ql::store16(run + XFER_RUNPICTURE, 0);
    if (!STREAMWRITEBYTES(w, run, kRunBytes)) return fail(st, CDBSTATUS_NO_MEMORY);
    if (picture && !writeRunPicture(st, w, base, record)) return false;
    const WORD style = ql::load16(run + kRunStyle);
    if (style > kDefaultRunStyle && std::find(written.begin(), written.end(), style) == written.end()) {
      if (!writeFont(st, w, style)) return false;
      written.push_back(style);
    }
    const WORD hotword = ql::load16(run + kRunHotword);
    if (hotword && hotword != previousHotword) {
      const BYTE* h = nearAt(base, hotword, nullptr);
      if (!h || ql::load16(h - 2) != XFER_TYPE_HOTWORD) return fail(st, CDBSTATUS_DAMAGED);
      if (!writeObject(st, w, h, depth + 1)) return false;
    }
    previousHotword = hotword;
  }
  return true;
}

// The text item of a text record (handle 0: no text): the flag, for flag 1
// the record field's id, then the text and its runs.
bool writeText(CDBSTATUS* st, STREAMWRITER* w, const BYTE* base, WORD textRec, int depth, WORD flag = 0,
               OBJID field = 0) {
  if (!STREAMWRITEWORD(w, flag) || (flag == 1 && !STREAMWRITELONG(w, field))) return fail(st, CDBSTATUS_NO_MEMORY);
  const BYTE* tr = nullptr;
  DWORD have = 0;
  if (textRec && (!(tr = nearAt(base, textRec, &have)) || have < kTextRecBytes)) return fail(st, CDBSTATUS_DAMAGED);
  const WORD blockHandle = tr ? ql::load16(tr + 2) : 0;
  const BYTE* block = nearAt(base, blockHandle, &have);
  if (blockHandle && (!block || have < kBlockHead)) return fail(st, CDBSTATUS_DAMAGED);
  const WORD capacity = block ? ql::load16(block) : 0, length = block ? ql::load16(block + 2) : 0;
  if (block && (length > capacity || length > kMaxText || kBlockHead + capacity > have)) return fail(st, CDBSTATUS_DAMAGED);
  if (!STREAMWRITEWORD(w, length)) return fail(st, CDBSTATUS_NO_MEMORY);
  if (!length) return true;
  if (!STREAMWRITEBLOCK(w, block, kBlockHead + capacity)) return fail(st, CDBSTATUS_NO_MEMORY);
  return writeRuns(st, w, base, ql::load16(tr), depth);
}

bool writeField(CDBSTATUS* st, STREAMWRITER* w, const BYTE* obj, WORD type, int depth) {
  if (!writeFont(st, w, ql::load16(obj + kDefaultStyle))) return false;
  if (type == XFER_TYPE_RECFIELD) return true;
  return writeText(st, w, segmentBase(obj), ql::load16(obj + kTextRecord), depth);
}

// A near object of `bytes` zero bytes (type word 0): its handle, 0 on failure.
WORD newPlain(CDBSTATUS* st, BYTE* seg, DWORD bytes, Made& made) {
  if (bytes > kMaxNear) return fail(st, CDBSTATUS_DAMAGED), 0;
  auto* p = static_cast<BYTE*>(OBJNEWNEAR(st, seg, MAKELONG(static_cast<WORD>(bytes + 2), 0)));
  if (!p) return fail(st, CDBSTATUS_NO_MEMORY), 0;
  std::memset(p, 0, bytes);
  const WORD h = static_cast<WORD>(p - segmentBase(seg));
  made.nears.push_back({h, false});
  return h;
}

bool readButton(CDBSTATUS* st, STREAMREADER* r, WORD h, BYTE* owner, const std::vector<BYTE>& stored, Made& made) {
  BYTE* base = segmentBase(owner);
  const WORD caption = STREAMREADSTRING(st, r, owner);
  if (*st) return false;
  if (caption) made.nears.push_back({caption, false});
  ql::store16(base + h + kCaption, caption);
  bool ok = false;
  const WORD font = readFont(st, r, made, &ok);
  if (!ok) return false;
  ql::store16(base + h + kCaptionFont, font);
  if (!ql::load16(stored.data() + kImageRecord)) return true;
  const WORD image = readNear(st, r, 0, owner, kImageBytes, made);
  if (!image) return false;
  CDBSTATUS fs = 0;
  const HOBJFILE file = OBJGETFILE(&fs, owner);
  for (DWORD i = 0; i < kImageSlots; ++i) {
    BYTE* slot = base + image + kImageHead + i * kImageSlot;
    ql::store16(slot + kSlotCached, 0);
    const WORD id = ql::load16(slot + kSlotId);  // the resource's number + 1
    if (!id) continue;
    const WORD kind = ql::load16(slot + kSlotKind);
    if (kind >= RES_KINDS) return fail(st, CDBSTATUS_DAMAGED);
    const WORD number = readResource(st, r, file, kind, static_cast<WORD>(id - 1), made);
    if (!number) return false;
    ql::store16(slot + kSlotId, static_cast<WORD>(number + 1));
  }
  ql::store16(base + h + kImageRecord, image);
  return true;
}

// The page or background that holds the object at `h`, through the owner
// links (a field may sit in a group); null when there is none.
BYTE* layerOf(BYTE* base, WORD h) {
  for (int up = 0; h && up <= kMaxNesting + 1; ++up) {
    BYTE* p = base + h;
    const WORD type = ql::load16(p - 2);
    if (type == kPageType || type == kBackgroundType) return p;
    h = ql::load16(p + XFER_OWNER);
  }
  return nullptr;
}

// A new hotword's identifier comes from the layer that numbers the field's
// objects (from the field itself when it lies in no layer).
bool newHotwordId(CDBSTATUS* st, BYTE* base, WORD field, WORD hotword) {
  BYTE* layer = layerOf(base, field);
  CDBSTATUS ms = 0;
  const DWORD id = OBJMSGNEAR(&ms, layer ? layer : base + field, GOMSG_NEWID, 0, 0);
  if (ms) return fail(st, ms);
  ql::store32(base + hotword + XFER_ID, id);
  return true;
}

// Enters a new hotword in the member table of its field's layer, as the
// text does for the hotwords its runs name. A layer without a member table
// (a bare segment) keeps none.
bool enterHotword(CDBSTATUS* st, BYTE* base, WORD field, WORD hotword, Made& made) {
  BYTE* layer = layerOf(base, field);
  if (!layer || !memberTableOf(layer)) return true;
  const DWORD id = ql::load32(base + hotword + XFER_ID);
  CDBSTATUS ms = 0;
  CDBADDMEMBER(&ms, hotword, id, layer, 1);
  if (ms) return fail(st, ms);
  made.members.push_back({layer, id});
  return true;
}

// Styles of one runs item: stream style, entry of the current book.
using StyleMap = std::vector<std::pair<WORD, WORD>>;

// One run style: a further use of a mapped one, or the next description.
bool readRunStyle(CDBSTATUS* st, STREAMREADER* r, BYTE* run, StyleMap& styles, Made& made) {
  const WORD style = ql::load16(run + kRunStyle);
  if (style <= kDefaultRunStyle) return true;
  auto it = std::find_if(styles.begin(), styles.end(), [&](const auto& m) { return m.first == style; });
  WORD entry = 0;
  if (it != styles.end()) {
    entry = it->second;
    CDBADDREFBOOKFONT(entry);
    made.fontUses.push_back(entry);
  } else {
    bool ok = false;
    entry = readFont(st, r, made, &ok);
    if (!ok) return false;
    if (!entry) return fail(st, CDBSTATUS_DAMAGED);
    styles.emplace_back(style, entry);
  }
  ql::store16(run + kRunStyle, entry);
  return true;
}

// The runs item into a new run table of the segment of the field at
// `field`: *table its handle (0 with no runs); `hotwords` receives (id,
// handle) of each hotword made, owned by the field.
bool readRuns(CDBSTATUS* st, STREAMREADER* r, BYTE* base, WORD field, WORD length, bool newIds, int depth,
              Made& made, WORD* table, std::vector<std::pair<DWORD, WORD>>& hotwords) {
  *table = 0;
  const WORD count = STREAMREADWORD(st, r);
  if (*st) return false;
  if (!count) return true;
  const WORD t = newPlain(st, base + field, kRunHead + DWORD(count) * kRunBytes, made);
  if (!t) return false;
  ql::store16(base + t, count);
  StyleMap styles;
  WORD storedHotword = 0, madeHotword = 0, previousStart = 0;
  for (WORD i = 0; i < count; ++i) {
    BYTE* run = base + t + kRunHead + i * kRunBytes;
    if (!STREAMREADBYTES(r, run, kRunBytes)) return fail(st, CDBSTATUS_STREAM_SHORT);
    const WORD start = ql::load16(run), hotword = ql::load16(run + kRunHotword);
    ql::store16(run + kRunHotword, 0);
    if ((i == 0 && start != 0) || start < previousStart || start > length) return fail(st, CDBSTATUS_DAMAGED);
    previousStart = start;
    if (run[kRunFlags] & kPictureRun) {
      ql::store16(run + XFER_RUNPICTURE, 0);
      const WORD record = readRunPicture(st, r, base + field, made);
      if (!record) return false;
      ql::store16(base + t + kRunHead + i * kRunBytes + XFER_RUNPICTURE, record);
    }
      if (!readRunStyle(st, r, run, styles, made)) return false;
    if (hotword && hotword != storedHotword) {
      const WORD type = STREAMREADWORD(st, r);
      if (*st) return false;
      if (type != XFER_TYPE_HOTWORD) return fail(st, CDBSTATUS_DAMAGED);
      madeHotword = readObject(st, r, type, base + field, false, depth + 1, made);
      if (!madeHotword) return false;
      if (newIds && !newHotwordId(st, base, field, madeHotword)) return false;
      if (!enterHotword(st, base, field, madeHotword, made)) return false;
      hotwords.emplace_back(ql::load32(base + madeHotword + XFER_ID), madeHotword);
    }
    storedHotword = hotword;
    if (!hotword) madeHotword = 0;
    ql::store16(base + t + kRunHead + i * kRunBytes + kRunHotword, madeHotword);
    ql::store16(base + t + 2, static_cast<WORD>(i + 1));
  }
  *table = t;
  return true;
}

// The text item into a new text record of the field at `h` (none for an
// empty text), with its hotword list.
constexpr WORD kRecordFieldTextFlag = 1;

bool readText(CDBSTATUS* st, STREAMREADER* r, BYTE* base, WORD h, bool newIds, int depth, Made& made) {
  // The flag: 1 when the item names the record field whose text it was (a
  // field takes the text whatever it named).
  const WORD flag = STREAMREADWORD(st, r);
  if (*st) return false;
  if (flag > kRecordFieldTextFlag) return fail(st, CDBSTATUS_DAMAGED);
  if (flag == kRecordFieldTextFlag) STREAMREADLONG(st, r);
  const WORD length = *st ? 0 : STREAMREADWORD(st, r);
  if (*st) return false;
  if (!length) return true;
  DWORD n = 0;
  if (!peekBlock(st, r, &n)) return false;
  const WORD block = readNear(st, r, 0, base + h, 0, made);
  if (!block) return false;
  const WORD capacity = n >= kBlockHead ? ql::load16(base + block) : 0;
  if (n < kBlockHead || n != kBlockHead + capacity || ql::load16(base + block + 2) != length || length > capacity ||
      length > kMaxText)
    return fail(st, CDBSTATUS_DAMAGED);
  WORD runs = 0;
  std::vector<std::pair<DWORD, WORD>> hotwords;
  if (!readRuns(st, r, base, h, length, newIds, depth, made, &runs, hotwords)) return false;
  const WORD rec = newPlain(st, base + h, kTextRecBytes, made);
  if (!rec) return false;
  ql::store16(base + rec, runs);
  ql::store16(base + rec + 2, block);
  if (!hotwords.empty()) {
    const WORD list = newPlain(st, base + h, hotwords.size() * kHotEntry, made);
    if (!list) return false;
    for (size_t i = 0; i < hotwords.size(); ++i) {
      ql::store32(base + list + i * kHotEntry, hotwords[i].first);
      ql::store16(base + list + i * kHotEntry + 4, hotwords[i].second);
    }
    ql::store16(base + h + kHotCount, static_cast<WORD>(hotwords.size()));
    ql::store16(base + h + kHotList, list);
  }
  ql::store16(base + h + kTextRecord, rec);
  return true;
}

bool readField(CDBSTATUS* st, STREAMREADER* r, WORD h, WORD type, BYTE* owner, bool newIds, int depth, Made& made) {
  BYTE* base = segmentBase(owner);
  bool ok = false;
  const WORD style = readFont(st, r, made, &ok);
  if (!ok) return false;
  ql::store16(base + h + kDefaultStyle, style);
  if (type == XFER_TYPE_RECFIELD) return true;
  if (!readText(st, r, base, h, newIds, depth, made)) return false;
  BYTE* rec = base + h;
  rec[kFlagsA] = static_cast<BYTE>((rec[kFlagsA] & ~kLaidOut) | kLayoutPending);
  if (type == XFER_TYPE_FIELD && ql::load16(owner - 2) == kBackgroundType && !(rec[kFlagsA] & kActivated) &&
      !(rec[kFlagsB] & kListField))
    rec[kFlagsA] |= kActivated;
  return true;
}

}  // namespace

bool writeRunsItem(CDBSTATUS* st, STREAMWRITER* w, const BYTE* base, WORD table) {
  return writeRuns(st, w, base, table, 0);
}

bool writeTextItem(CDBSTATUS* st, STREAMWRITER* w, const BYTE* base, WORD textRec, WORD flag, OBJID field) {
  return writeText(st, w, base, textRec, 0, flag, field);
}

bool readRunsItem(CDBSTATUS* st, STREAMREADER* r, BYTE* base, WORD owner, WORD length, Made& made, WORD* table) {
  std::vector<std::pair<DWORD, WORD>> hotwords;
  return readRuns(st, r, base, owner, length, false, 0, made, table, hotwords);
}

bool readRunsWithHotwords(CDBSTATUS* st, STREAMREADER* r, BYTE* base, WORD owner, WORD length, Made& made,
                          WORD* table, std::vector<std::pair<DWORD, WORD>>& hotwords) {
  return readRuns(st, r, base, owner, length, false, 0, made, table, hotwords);
}

bool isControl(WORD type) {
  return type == XFER_TYPE_BUTTON || type == XFER_TYPE_FIELD || type == XFER_TYPE_RECFIELD;
}

void clearControlWords(BYTE* rec, WORD type, bool reading) {
  if (type == XFER_TYPE_BUTTON) {
    ql::store16(rec + kCaption, 0);
    ql::store16(rec + kCaptionFont, 0);
    if (reading) ql::store16(rec + kImageRecord, 0);
  } else if (type == XFER_TYPE_FIELD || type == XFER_TYPE_RECFIELD) {
    for (WORD at : {kDefaultStyle, kTextRecord, kLineTable}) ql::store16(rec + at, 0);
    if (reading) {
      ql::store16(rec + kHotCount, 0);
      ql::store16(rec + kHotList, 0);
    }
  }
}

bool writeControl(CDBSTATUS* st, STREAMWRITER* w, const BYTE* obj, WORD type, int depth) {
  return type == XFER_TYPE_BUTTON ? writeButton(st, w, obj) : writeField(st, w, obj, type, depth);
}

bool readControl(CDBSTATUS* st, STREAMREADER* r, WORD h, WORD type, BYTE* owner, bool newIds, int depth,
                 const std::vector<BYTE>& stored, Made& made) {
  return type == XFER_TYPE_BUTTON ? readButton(st, r, h, owner, stored, made)
                                  : readField(st, r, h, type, owner, newIds, depth, made);
}

}  // namespace ql::store::xfer

extern "C" {

BOOL CDBWRITETEXT(CDBSTATUS* st, STREAMWRITER* w, const void* inSegment, WORD textRec, WORD flag, OBJID field) {
  *st = 0;
  const BYTE* base = ql::store::segmentBase(inSegment);
  if (!w || !base || flag > 1) return ql::store::xfer::fail(st, CDBSTATUS_DAMAGED);
  return ql::store::xfer::writeText(st, w, base, textRec, 0, flag, field);
}

BOOL CDBWRITERUNS(CDBSTATUS* st, STREAMWRITER* w, const void* inSegment, WORD runTable, WORD from, WORD count,
                  WORD shift) {
  *st = 0;
  const BYTE* base = ql::store::segmentBase(inSegment);
  if (!w || !base) return ql::store::xfer::fail(st, CDBSTATUS_DAMAGED);
  return ql::store::xfer::writeRuns(st, w, base, runTable, 0, from, count, shift);
}

WORD CDBREADTEXT(CDBSTATUS* st, STREAMREADER* r, void* field) {
  using namespace ql::store::xfer;
  *st = 0;
  BYTE* base = ql::store::segmentBase(field);
  if (!r || !base || !isControl(ql::load16(static_cast<BYTE*>(field) - 2))) return fail(st, CDBSTATUS_DAMAGED), 0;
  const WORD h = static_cast<WORD>(static_cast<BYTE*>(field) - base);
  Made made;
  if (!readText(st, r, base, h, false, 0, made)) {
    undoMade(field, made);
    return 0;
  }
  return ql::load16(base + h + kTextRecord);
}

}  // extern "C"
