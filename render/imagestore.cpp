// The image store (see imagestore.h): the list of a layer's pictures in its
// ":IMAGELIST" property, the capture and compression of a picture into a
// huge data item, the cache of loaded pictures, and their use on a page
// change.
#include "render/imagestore.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <deque>
#include <vector>

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "ql30utl/units.h"
#include "render/drawlevels.h"
#include "render/drawlevels_internal.h"
#include "render/imagepack.h"
#include "render/layerbind.h"
#include "store/stream.h"
#include "store/transfer.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/layerclass.h"
#include "store/named.h"
#include "store/pagelist.h"

namespace ql::render {
namespace {

// Lists of this kind are recognised so that their data items can be freed with the right stride;
// findEntry finds no picture in them.
constexpr WORD kOldKind = 1;
constexpr WORD kOldEntry = 40;
// List head and entry fields.
constexpr WORD kListKind = 0, kListKey = 2, kListCount = 6;
// Byte offsets inside a list entry. Some fields are not aligned for their size (kYear is at 45),
// so they go through load16, store16 and the 32-bit forms.
constexpr WORD kItem = 0, kItemSize = 2, kWidth = 6, kHeight = 8, kRowWords = 10, kPackedSize = 12, kRawSize = 16,
               kBitsSize = 20, kPaletteAt = 24, kBits = 28, kPlanes = 29, kDpiX = 30, kDpiY = 32, kDriver = 34,
               kDay = 43, kMonth = 44, kYear = 45, kWeekday = 47, kHour = 49, kMinute = 50, kSecond = 51,
               kHundredths = 52;
constexpr WORD kDriverBytes = 9;
// The palette block behind the bits: version, count, then the entries.
constexpr WORD kPaletteVersion = 0x300, kPaletteHead = 4, kPaletteEntry = 4, kMaxPaletteEntries = 256;
// They run from kItem to the end of kPaletteAt (24 + 4), so an entry rewritten with another item
// or other sizes no longer matches a loaded copy.
constexpr WORD kCachedBytes = 28;  // entry bytes 0-27 kept with a loaded picture (its item too)
constexpr size_t kCacheSlots = 5;
// One record of IMSTOREGETINFO: 27 bytes of numbers, then 9 of driver name.
constexpr WORD kInfoBytes = 36;
constexpr char kDriverName[] = "DISPLAY";

// A list can hold pictures for several displays; these four values pick the entry that fits the
// one in use.
struct DeviceKey {
  BYTE bits = 0, planes = 0;
  WORD dpiX = 0, dpiY = 0;
};

// Read once; in monochrome drawing bits and planes count as 1.
DeviceKey deviceKey() {
  // The display is asked once and the answer kept; if no information context can be made, the
  // values stay 0.
  static DeviceKey once = [] {
    DeviceKey k;
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    if (ic) {
      k.bits = static_cast<BYTE>(GetDeviceCaps(ic, BITSPIXEL));
      k.planes = static_cast<BYTE>(GetDeviceCaps(ic, PLANES));
      k.dpiX = static_cast<WORD>(GetDeviceCaps(ic, LOGPIXELSX));
      k.dpiY = static_cast<WORD>(GetDeviceCaps(ic, LOGPIXELSY));
      DeleteDC(ic);
    }
    return k;
  }();
  // The monochrome rule is applied to a copy at each call, so it follows the current start state
  // while the kept values stay as read.
  DeviceKey k = once;
  const auto& start = ql::store::startState();
  if (start.initialised && !start.colourDisplay) k.bits = k.planes = 1;
  return k;
}

bool ofThisDisplay(const BYTE* e, const DeviceKey& k) {
  return e[kBits] == k.bits && e[kPlanes] == k.planes && ql::load16(e + kDpiX) == k.dpiX &&
         ql::load16(e + kDpiY) == k.dpiY;
}

BYTE* layerBytes(const void* layer) { return static_cast<BYTE*>(const_cast<void*>(layer)); }

// The list record, empty when the layer has none (or a damaged one).
std::vector<BYTE> readList(const void* layer) {
  // Two calls: the first learns the size, the second fills a buffer of that size, and a different
  // size then counts as no list. The caller gets a copy, so its changes reach the layer only
  // through writeList.
  BYTE* l = layerBytes(layer);
  NAMEDVALUEREQ req{};
  req.lpName = IMLIST_NAME;
  req.cbData = 0xFFFFFFFFu;  // no data given: the size is asked
  CDBSTATUS st = 0;
  const WORD table = ql::load16(l + LAYER_NAMEDVALUES);
  if (!table || !CDBGETNAMEDVALUEDATA(&st, l, table, &req) || req.cbData < IMLIST_HEAD) return {};
  std::vector<BYTE> rec(req.cbData);
  req.lpData = rec.data();
  if (!CDBGETNAMEDVALUEDATA(&st, l, table, &req) || req.cbData != rec.size()) return {};
  const WORD kind = ql::load16(rec.data() + kListKind);
  // A list of another kind is damaged: its item numbers name nothing of ours.
  if (kind != IMLIST_KIND && kind != kOldKind) return {};
  // The count is checked against the record's size here so that callers can step through the
  // entries without checking again. The two kinds differ in entry size, so the stride follows the
  // kind.
  const DWORD entry = kind == IMLIST_KIND ? IMLIST_ENTRY : kOldEntry;
  if (IMLIST_HEAD + DWORD(ql::load16(rec.data() + kListCount)) * entry > rec.size()) return {};
  return rec;
}

// The table handle the call returns is stored in the layer, where readList looks for it. That
// happens only when *st is clear, so a failed call leaves the old handle in place.
bool writeList(CDBSTATUS* st, void* layer, const std::vector<BYTE>& rec) {
  BYTE* l = layerBytes(layer);
  NAMEDVALUEREQ req{};
  req.lpName = IMLIST_NAME;
  req.lpData = const_cast<BYTE*>(rec.data());
  req.cbData = static_cast<DWORD>(rec.size());
  const WORD table = CDBSETNAMEDVALUE(st, l, ql::load16(l + LAYER_NAMEDVALUES), &req);
  if (*st) return false;
  ql::store16(l + LAYER_NAMEDVALUES, table);
  OBJTOUCH(l);
  return true;
}

// Steps by IMLIST_ENTRY, so it fits lists of kind IMLIST_KIND; freeItems works out its own stride
// for the other kind. The pointer is lost when `rec` is resized.
BYTE* entryAt(std::vector<BYTE>& rec, WORD i) { return rec.data() + IMLIST_HEAD + i * IMLIST_ENTRY; }

// Answers -1 for an empty record, a list of another kind or no entry for this display, so callers
// need a single test.
int findEntry(std::vector<BYTE>& rec, const DeviceKey& k) {
  if (rec.empty() || ql::load16(rec.data() + kListKind) != IMLIST_KIND) return -1;
  for (WORD i = 0; i < ql::load16(rec.data() + kListCount); ++i)
    if (ofThisDisplay(entryAt(rec, i), k)) return i;
  return -1;
}

// Loaded pictures, most recently used first.
struct Loaded {
  HOBJFILE file = 0;
  DWORD serial = 0;  // of the book entry: a file handle used again later names another book
  OBJID layer = 0;
  WORD type = 0;
  BYTE entry[kCachedBytes] = {};
  std::vector<uint8_t> packed;
};
std::deque<Loaded>& cache() {
  static std::deque<Loaded> c;
  return c;
}
DWORD g_fromStore = 0;

OBJID idOf(const void* layer) {
  CDBSTATUS st = 0;
  return OBJOPTOOH(&st, layer);
}

// Compares file and layer alone, not serial or type, so it may drop more copies than a lookup
// would match. It has to run before data items are freed or replaced, or a reused item number
// could meet an old copy.
void forgetLoaded(const void* layer) {
  CDBSTATUS st = 0;
  const HOBJFILE file = OBJGETFILE(&st, layer);
  const OBJID id = idOf(layer);
  auto& c = cache();
  c.erase(std::remove_if(c.begin(), c.end(), [&](const Loaded& l) { return l.file == file && l.layer == id; }),
          c.end());
}

// The packed bytes of an entry: from the cache, else from its data item.
const std::vector<uint8_t>* loadPicture(const void* layer, const BYTE* e) {
  CDBSTATUS st = 0;
  const HOBJFILE file = OBJGETFILE(&st, layer);
  const OBJID id = idOf(layer);
  // The object's type word lies in the 2 bytes before the object.
  const WORD type = ql::load16(static_cast<const BYTE*>(layer) - 2);
  const CDBBOOKENTRY* book = ql::store::bookEntryOf(CDBFINDBOOKBYFILE(file));
  const DWORD serial = book ? book->dwSerial : 0;
  auto& c = cache();
  for (auto it = c.begin(); it != c.end(); ++it)
    if (it->file == file && it->serial == serial && it->layer == id && it->type == type &&
        std::memcmp(it->entry, e, kCachedBytes) == 0) {
      // A hit moves to the front so that the last slot is the least recently used one. It is moved
      // out before the erase, which ends the iterator.
      if (it != c.begin()) {
        Loaded hit = std::move(*it);
        c.erase(it);
        c.push_front(std::move(hit));
      }
      return &c.front().packed;
    }
  // The size comes from the book, so the item is first asked, with no buffer, whether it holds
  // that much; room is taken after that.
  const DWORD packed = ql::load32(e + kPackedSize);
  const WORD item = ql::load16(e + kItem);
  if (!item || !packed || HUGEGETDATA(&st, file, nullptr, item, 0) < packed) return nullptr;
  Loaded l;
  l.file = file;
  l.layer = id;
  l.type = type;
  l.serial = serial;
  std::memcpy(l.entry, e, kCachedBytes);
  l.packed.resize(packed);
  if (HUGEGETDATA(&st, file, l.packed.data(), item, packed) != packed || st) return nullptr;
  // The oldest picture goes only after the new one has been read in full, so a failed load leaves
  // the cache as it was. The pointer returned is good until that slot moves or is dropped.
  if (c.size() == kCacheSlots) c.pop_back();
  c.push_front(std::move(l));
  return &c.front().packed;
}

// The raw bits of an entry (loaded into the cache first); false when its
// data is gone or damaged (the loaded copy is forgotten then).
bool rawOf(const void* layer, const BYTE* e, std::vector<uint8_t>* raw) {
  const std::vector<uint8_t>* packed = loadPicture(layer, e);
  if (packed && imageDecompress(packed->data(), packed->size(), ql::load32(e + kRawSize), raw)) return true;
  // Without the loaded copy the next try reads the data item again instead of failing on the same
  // bytes.
  forgetLoaded(layer);
  return false;
}

// The cache slot that holds the layer's picture of list entry `e`, -1 for none.
int cachedSlot(const void* layer, const BYTE* e) {
  CDBSTATUS st = 0;
  const HOBJFILE file = OBJGETFILE(&st, layer);
  const CDBBOOKENTRY* book = ql::store::bookEntryOf(CDBFINDBOOKBYFILE(file));
  const DWORD serial = book ? book->dwSerial : 0;
  const OBJID id = idOf(layer);
  const WORD type = ql::load16(static_cast<const BYTE*>(layer) - 2);
  const auto& c = cache();
  for (size_t i = 0; i < c.size(); ++i)
    if (c[i].file == file && c[i].serial == serial && c[i].layer == id && c[i].type == type &&
        std::memcmp(c[i].entry, e, kCachedBytes) == 0)
      return static_cast<int>(i);
  return -1;
}

// Clears the bits of each row beyond the bitmap's width, so that equal
// pictures give equal bytes.
void maskRowEnds(std::vector<uint8_t>& bits, const BITMAP& bm) {
  const DWORD used = DWORD(bm.bmWidth) * bm.bmBitsPixel;
  const DWORD rowBytes = static_cast<DWORD>(bm.bmWidthBytes);
  // A row with no spare bits has nothing to clear, and row[full] would lie beyond it.
  if (used >= rowBytes * 8) return;
  const DWORD rows = DWORD(bm.bmHeight) * bm.bmPlanes;
  for (DWORD r = 0; r < rows; ++r) {
    uint8_t* row = bits.data() + r * rowBytes;
    const DWORD full = used / 8;
    if (used % 8) row[full] &= static_cast<uint8_t>(0xFF00 >> (used % 8));
    for (DWORD b = full + (used % 8 ? 1 : 0); b < rowBytes; ++b) row[b] = 0;
  }
}

// Carries the caller's progress procedure through imageCompress, whose callback knows neither the
// total nor the record.
struct Progress {
  IMSTOREPROGRESSPROC proc;
  void* record;
  DWORD total;
};
bool progressCall(void* user, DWORD covered) {
  auto* p = static_cast<Progress*>(user);
  // A null procedure means go on.
  return !p->proc || p->proc(p->record, p->total, covered);
}

// Works for both kinds, since the item number is the first word of either entry. `rec` still names
// the freed items afterwards, so the caller must replace or remove the list. Item 0 means no data
// and is passed over.
void freeItems(const void* layer, std::vector<BYTE>& rec) {
  if (rec.empty()) return;
  CDBSTATUS st = 0;
  const HOBJFILE file = OBJGETFILE(&st, layer);
  const WORD kind = ql::load16(rec.data() + kListKind);
  const WORD entry = kind == IMLIST_KIND ? IMLIST_ENTRY : kOldEntry;
  for (WORD i = 0; i < ql::load16(rec.data() + kListCount); ++i)
    if (WORD item = ql::load16(rec.data() + IMLIST_HEAD + i * entry)) HUGEFREEDATA(&st, file, item);
}

// Stores local time. tm_mon counts from 0 and tm_year from 1900, so both are shifted; 370,000,000
// ns become 37 hundredths.
void fillDate(BYTE* e) {
  std::timespec ts{};
  std::timespec_get(&ts, TIME_UTC);
  std::tm t{};
  localtime_r(&ts.tv_sec, &t);
  e[kDay] = static_cast<BYTE>(t.tm_mday);
  e[kMonth] = static_cast<BYTE>(t.tm_mon + 1);
  ql::store16(e + kYear, static_cast<WORD>(t.tm_year + 1900));
  e[kWeekday] = static_cast<BYTE>(t.tm_wday);
  // Offsets 47 and 48 both take the weekday, which fills the bytes up to kHour.
  e[kWeekday + 1] = e[kWeekday];
  e[kHour] = static_cast<BYTE>(t.tm_hour);
  e[kMinute] = static_cast<BYTE>(t.tm_min);
  e[kSecond] = static_cast<BYTE>(t.tm_sec);
  e[kHundredths] = static_cast<BYTE>(ts.tv_nsec / 10000000);
}

// The palette block of a palette (nothing for none).
std::vector<uint8_t> paletteBlock(HPALETTE palette) {
  // Called with no buffer, GetPaletteEntries gives the count. At most 256 entries are kept, as
  // rawSizeSound accepts no more; 16 entries make a block of 4 + 16 × 4 = 68 bytes.
  const UINT n = palette ? std::min<UINT>(GetPaletteEntries(palette, 0, 0, nullptr), kMaxPaletteEntries) : 0;
  if (!n) return {};
  std::vector<PALETTEENTRY> entries(n);
  GetPaletteEntries(palette, 0, n, entries.data());
  std::vector<uint8_t> block(kPaletteHead + n * kPaletteEntry);
  ql::store16(block.data(), kPaletteVersion);
  ql::store16(block.data() + 2, static_cast<WORD>(n));
  for (UINT i = 0; i < n; ++i) {
    uint8_t* e = block.data() + kPaletteHead + i * kPaletteEntry;
    e[0] = entries[i].peRed;
    e[1] = entries[i].peGreen;
    e[2] = entries[i].peBlue;
    e[3] = entries[i].peFlags;
  }
  return block;
}

// Whether an entry's raw size is its bits alone (no palette offset), or its
// bits and a palette block right behind them, as far as the entry tells.
bool rawSizeSound(const BYTE* e) {
  const DWORD bits = ql::load32(e + kBitsSize), raw = ql::load32(e + kRawSize), at = ql::load32(e + kPaletteAt);
  if (!at) return raw == bits;
  // This wraps when raw is below bits, and the raw > bits test rejects that case. With 1000 bytes
  // of bits, a raw size of 1068 and offset 1000, the block is 68 bytes, which fits 16 entries.
  const DWORD block = raw - bits;
  return at == bits && raw > bits && block >= kPaletteHead + kPaletteEntry &&
         block <= kPaletteHead + kMaxPaletteEntries * kPaletteEntry && block % kPaletteEntry == 0;
}

// The palette of an unpacked picture's palette block; 0 when the entry
// names none, or when the block does not say what the entry does. The
// entry's sizes are sound (`rawSizeSound`) and `raw` holds its raw size.
HPALETTE paletteOfRaw(const BYTE* e, const std::vector<uint8_t>& raw, bool* sound) {
  *sound = true;
  const DWORD at = ql::load32(e + kPaletteAt);
  if (!at) return 0;
  *sound = false;
  // *sound stays false from here until a palette has been made: a result of 0 with true means the
  // entry has no palette, 0 with false means damage or a failed CreatePalette.
  const uint8_t* b = raw.data() + at;
  const WORD n = ql::load16(b + 2);
  // The block's own count must account for its bytes exactly, since it drives the loop below.
  if (ql::load16(b) != kPaletteVersion || DWORD{kPaletteHead} + DWORD{n} * kPaletteEntry != raw.size() - at) return 0;
  // LOGPALETTE already holds one entry, so this leaves one to spare.
  std::vector<uint8_t> block(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY), 0);
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = kPaletteVersion;
  lp->palNumEntries = n;
  for (WORD i = 0; i < n; ++i) {
    const uint8_t* x = b + kPaletteHead + i * kPaletteEntry;
    lp->palPalEntry[i] = PALETTEENTRY{x[0], x[1], x[2], x[3]};
  }
  HPALETTE p = CreatePalette(lp);
  *sound = p != 0;
  return p;
}

// Captures the bitmap, with the palette the layer draws with (0: none)
// behind its bits, into a new data item and enters it in the layer's list.
WORD savePicture(CDBSTATUS* st, void* layer, HBITMAP bitmap, HPALETTE palette, DWORD key, IMSTOREPROGRESSPROC proc,
                 void* record) {
  // Loaded copies go first, as the items they came from may be freed further down.
  forgetLoaded(layer);
  BITMAP bm{};
  if (!bitmap || !GetObject(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return 0;
  // Planes × rows × bytes per row: 4 planes of 480 rows at 80 bytes make 153600.
  const DWORD bitsSize = DWORD(bm.bmPlanes) * DWORD(bm.bmHeight) * DWORD(bm.bmWidthBytes);
  std::vector<uint8_t> raw(bitsSize);
  if (GetBitmapBits(bitmap, static_cast<LONG>(bitsSize), raw.data()) != static_cast<LONG>(bitsSize)) {
    *st = CDBSTATUS_NO_MEMORY;
    return 0;
  }
  maskRowEnds(raw, bm);
  const std::vector<uint8_t> block = paletteBlock(palette);
  raw.insert(raw.end(), block.begin(), block.end());
  // One key covers the whole list, so a stale answer drops the pictures of other displays too. The
  // flag must be cleared as well, because IMSTORECHECK tests it first and would go on answering
  // stale.
  if (IMSTORECHECK(layer, static_cast<WORD>(bm.bmWidth), static_cast<WORD>(bm.bmHeight), key) == IMCHECK_STALE) {
    IMSTOREDISCARD(layer, 0);
    BYTE* l = layerBytes(layer);
    l[LAYER_FLAGBYTE] = static_cast<BYTE>(l[LAYER_FLAGBYTE] & ~IMSTORE_OUTOFDATE);
  }
  std::vector<uint8_t> packed;
  Progress p{proc, record, static_cast<DWORD>(raw.size())};
  // No data item has been made yet, so a stopped compression leaves nothing to free.
  if (!imageCompress(raw.data(), raw.size(), &packed, progressCall, &p)) {
    *st = CDBSTATUS_CANCELLED;
    return 0;
  }
  CDBSTATUS fs = 0;
  const HOBJFILE file = OBJGETFILE(&fs, layer);
  const WORD item = HUGENEWDATA(st, file, static_cast<DWORD>(packed.size()));
  if (!item) return 0;
  if (HUGEPUTDATA(st, file, item, packed.data(), static_cast<DWORD>(packed.size())) != packed.size()) {
    // The separate status keeps the clean-up from overwriting the error in *st.
    HUGEFREEDATA(&fs, file, item);
    return 0;
  }
  const DeviceKey k = deviceKey();
  // Read after the discard above, so it shows what is left. A list of the other kind takes no new
  // entries: its items are freed and a fresh list begins.
  std::vector<BYTE> rec = readList(layer);
  if (!rec.empty() && ql::load16(rec.data() + kListKind) != IMLIST_KIND) {
    freeItems(layer, rec);
    rec.clear();
  }
  if (rec.empty()) rec.assign(IMLIST_HEAD, 0);
  int at = findEntry(rec, k);
  // The picture this one replaces goes once the list naming the new one is
  // written: a list that cannot be written keeps naming the old one.
  WORD replaced = 0;
  if (at >= 0) {
    replaced = ql::load16(entryAt(rec, static_cast<WORD>(at)) + kItem);
  } else {
    at = ql::load16(rec.data() + kListCount);
    rec.resize(rec.size() + IMLIST_ENTRY, 0);
    ql::store16(rec.data() + kListCount, static_cast<WORD>(at + 1));
  }
  ql::store16(rec.data() + kListKind, IMLIST_KIND);
  // Entries of other displays that are still here were made under this same key; another key would
  // have led to the discard above.
  ql::store32(rec.data() + kListKey, key);
  // Taken after the resize, which can move the record.
  BYTE* e = entryAt(rec, static_cast<WORD>(at));
  std::memset(e, 0, IMLIST_ENTRY);
  ql::store16(e + kItem, item);
  ql::store32(e + kItemSize, static_cast<DWORD>(packed.size()));
  ql::store16(e + kWidth, static_cast<WORD>(bm.bmWidth));
  ql::store16(e + kHeight, static_cast<WORD>(bm.bmHeight));
  ql::store16(e + kRowWords, static_cast<WORD>(bm.bmWidthBytes / 2));
  ql::store32(e + kPackedSize, static_cast<DWORD>(packed.size()));
  ql::store32(e + kRawSize, static_cast<DWORD>(raw.size()));
  ql::store32(e + kBitsSize, bitsSize);
  // The palette block starts right behind the bits, so its offset is their size; 0 says there is
  // none.
  ql::store32(e + kPaletteAt, block.empty() ? 0 : bitsSize);
  e[kBits] = k.bits;
  e[kPlanes] = k.planes;
  ql::store16(e + kDpiX, k.dpiX);
  ql::store16(e + kDpiY, k.dpiY);
  std::memcpy(e + kDriver, kDriverName, sizeof kDriverName);
  fillDate(e);
  // Without a written list nothing names the new item, so it is freed again.
  if (!writeList(st, layer, rec)) {
    HUGEFREEDATA(&fs, file, item);
    return 0;
  }
  if (replaced) HUGEFREEDATA(&fs, file, replaced);
  return 1;
}

// Draws the client's layer into the images: the bitmap that holds it, 0
// when there are no images.
HBITMAP drawForStore(WORD client, bool background) {
  IMDISPLAYREC* d = displayRec(client);
  IMCLIENTREC* c = clientRec(client);
  if (!d || !c || !c->view) return 0;
  // Missing images are requested once, and the state is read again because the request may not
  // have made any.
  if (d->bImageState != IMSTATE_ONE && d->bImageState != IMSTATE_TWO) {
    CDBSTATUS ignore = 0;
    IMCREATELEVELIMAGES(&ignore, client, 1);
    if (d->bImageState != IMSTATE_ONE && d->bImageState != IMSTATE_TWO) return 0;
  }
  const bool two = d->bImageState == IMSTATE_TWO;
  const bool alone = background && !two;  // one image: the background is drawn by itself
  const WORD keepView = c->fBackgroundView;
  if (alone) c->fBackgroundView = 1;
  // Both levels are damaged first so that the draw covers the whole picture and not just what had
  // changed.
  IMDAMAGEALL(client, 0);
  IMDAMAGEALL(client, 1);
  IMDRAWREQUEST req{};
  req.hClient = client;
  req.lpfnDraw = IMDRAWLEVELSPROC;
  IMDRAWLEVELS(&req, nullptr, 0, 0);
  c->fBackgroundView = keepView;
  // With two images slot 1 holds the background. The bitmap stays with the display record: the
  // caller copies its bits and does not delete it.
  HBITMAP b = background && two ? d->slot[1].bitmap : d->slot[0].bitmap;
  return b;
}

}  // namespace

// Pictures of pages and of backgrounds are both keyed by the background's stamp, so a changed
// stamp makes both stale.
DWORD imageStoreKey(const void* background) {
  return background ? ql::load32(static_cast<const BYTE*>(background) + LAYER_STAMP) : 0;
}

bool storedImageFits(const void* layer) {
  const auto* l = static_cast<const BYTE*>(layer);
  if (!l) return false;
  CDBSTATUS st = 0;
  const HOBJFILE file = OBJGETFILE(&st, layer);
  const BYTE* bkgnd = l;
  OBJID bkgndId = idOf(layer);
  if (ql::load16(l - 2) == OT_PAGEOBJ) {
    // A page names its background by id, and the key needs that background's stamp; if it is not
    // loaded the answer is false.
    bkgndId = ql::load32(l + PAGE_BKGND);
    const WORD h = CDBFINDLOADEDLAYER(FALSE, bkgndId, file);
    const CDBLAYER* b = h ? ql::store::layerOf(h) : nullptr;
    bkgnd = b ? b->lpObject : nullptr;
  }
  SHORT cx = 0, cy = 0;
  if (!bkgnd || !bookPageSize(&st, CDBFINDBOOKBYFILE(file), bkgndId, &cx, &cy)) return false;
  // The list holds sizes in pixels, so the page size is converted before the comparison.
  const WORD w = static_cast<WORD>(PXTTOCXT(cx)), h = static_cast<WORD>(PYTTOCYT(cy));
  return IMSTORECHECK(layer, w, h, imageStoreKey(bkgnd)) == IMCHECK_READY;
}

bool slotFromStore(void* layer, DWORD key, IMIMAGESLOT& slot) {
  if (!layer || !slot.bitmap) return false;
  if (IMSTORECHECK(layer, static_cast<WORD>(slot.cx), static_cast<WORD>(slot.cy), key) != IMCHECK_READY) return false;
  std::vector<BYTE> rec = readList(layer);
  const int at = findEntry(rec, deviceKey());
  if (at < 0) return false;
  const BYTE* e = entryAt(rec, static_cast<WORD>(at));
  BITMAP bm{};
  if (!GetObject(slot.bitmap, sizeof bm, &bm)) return false;
  // Sound sizes put the bits first in the raw bytes (a palette block after).
  const DWORD bitsSize = ql::load32(e + kBitsSize);
  // The bits must fill this very bitmap: SetBitmapBits reads bitsSize bytes from `raw`, and
  // rawSizeSound makes sure the raw size covers them.
  if (bitsSize != DWORD(bm.bmPlanes) * DWORD(bm.bmHeight) * DWORD(bm.bmWidthBytes) || !rawSizeSound(e) ||
      bm.bmWidth != ql::load16(e + kWidth) || bm.bmHeight != ql::load16(e + kHeight))
    return false;
  std::vector<uint8_t> raw;
  if (!rawOf(layer, e, &raw)) return false;
  if (SetBitmapBits(slot.bitmap, bitsSize, raw.data()) != static_cast<LONG>(bitsSize)) return false;
  ++g_fromStore;
  return true;
}

// `*background` and `*page` are set to true here but never to false, so the caller gives their
// start values. The two view flags tell which pictures came from the store in this call.
bool imagesFromStores(IMCLIENTREC& c, IMDISPLAYREC& d, IMVIEW& v, bool* background, bool* page) {
  v.fPageFromStore = v.fBackgroundFromStore = 0;
  if (c.fNoStore || (d.bImageState != IMSTATE_ONE && d.bImageState != IMSTATE_TWO)) return false;
  void* bg = drawLayerObject(v, 0);
  const DWORD key = imageStoreKey(bg);
  const bool two = d.bImageState == IMSTATE_TWO;
  if (v.backgroundAlone()) {
    // With the background alone there is nothing of the page left to draw, so both levels are
    // marked done.
    if (!*background && bg && slotFromStore(bg, key, d.slot[two ? 1 : 0])) {
      *background = *page = true;
      v.fBackgroundFromStore = 1;
    }
    return v.fBackgroundFromStore != 0;
  }
  // With two images the background has its own; with one the page's
  // picture holds the background too.
  if (two && !*background && bg && slotFromStore(bg, key, d.slot[1])) {
    *background = true;
    v.fBackgroundFromStore = 1;
  }
  void* pg = drawLayerObject(v, 1);
  // With two images the page's picture is used only once the background stands, loaded just now or
  // already marked by the caller. It is checked with the background's key too.
  if ((!two || *background) && pg && slotFromStore(pg, key, d.slot[0])) {
    *background = *page = true;
    v.fPageFromStore = 1;
  }
  return v.fPageFromStore || v.fBackgroundFromStore;
}

DWORD picturesFromStore() { return g_fromStore; }

namespace {
// Layer parts read from transfer streams bring their stored pictures here.
const bool g_readsImageLists = (ql::store::setImageListReader(IMSTORELOADLIST), true);
}  // namespace

// The display values that deviceKey has read are kept.
void resetImageStoreForTesting() {
  cache().clear();
  g_fromStore = 0;
}

}  // namespace ql::render

using namespace ql::render;

extern "C" {

// Stale makes savePicture and CDBIMAGESTORE discard the whole list. A missing entry for this
// display therefore answers IMCHECK_NONE, which lets the pictures of other displays live on, while
// a wrong size answers stale.
WORD IMSTORECHECK(const void* layer, WORD width, WORD height, DWORD key) {
  if (!layer) return IMCHECK_NONE;
  if (static_cast<const BYTE*>(layer)[LAYER_FLAGBYTE] & IMSTORE_OUTOFDATE) return IMCHECK_STALE;
  std::vector<BYTE> rec = readList(layer);
  if (rec.empty() || ql::load16(rec.data()) != IMLIST_KIND) return IMCHECK_NONE;
  if (ql::load32(rec.data() + 2) != key) return IMCHECK_STALE;
  const int at = findEntry(rec, deviceKey());
  if (at < 0) return IMCHECK_NONE;
  const BYTE* e = entryAt(rec, static_cast<WORD>(at));
  return ql::load16(e + 6) == width && ql::load16(e + 8) == height ? IMCHECK_READY : IMCHECK_STALE;
}

// The low word is a number counted from 1, so that 0 can mean nothing found; the high word says
// where it was found. A picture in cache slot 0 gives low word 1 with IMLOOKUP_CACHED. Neither the
// key nor the out-of-date flag is looked at.
DWORD IMSTORELOOKUP(WORD width, WORD height, const void* layer) {
  if (!layer) return 0;
  std::vector<BYTE> rec = readList(layer);
  if (rec.empty() || ql::load16(rec.data()) != IMLIST_KIND) return 0;
  const int at = findEntry(rec, deviceKey());
  if (at < 0) return 0;
  const BYTE* e = entryAt(rec, static_cast<WORD>(at));
  if (ql::load16(e + kWidth) != width || ql::load16(e + kHeight) != height) return 0;
  const int slot = cachedSlot(layer, e);
  return slot >= 0 ? MAKELONG(slot + 1, IMLOOKUP_CACHED) : MAKELONG(at + 1, IMLOOKUP_LISTED);
}

// `found` only says that there is something: the entry is looked up again, because cache slots
// move between calls.
BOOL IMSTORELOAD(const void* layer, DWORD found) {
  if (!layer || !LOWORD(found)) return FALSE;
  std::vector<BYTE> rec = readList(layer);
  const int at = rec.empty() ? -1 : findEntry(rec, deviceKey());
  if (at < 0) return FALSE;
  // A cache hit moves to the front; a listed entry is read into the cache.
  return loadPicture(layer, entryAt(rec, static_cast<WORD>(at))) != nullptr;
}

HBITMAP IMSTOREMAKEBITMAP(const void* layer, DWORD found, HPALETTE* palette) {
  if (palette) *palette = 0;
  if (!layer || !LOWORD(found)) return 0;
  std::vector<BYTE> rec = readList(layer);
  const int at = rec.empty() || ql::load16(rec.data()) != IMLIST_KIND ? -1 : findEntry(rec, deviceKey());
  if (at < 0) return 0;
  const BYTE* e = entryAt(rec, static_cast<WORD>(at));
  // The sizes the list gives must be the bitmap's before any room is taken
  // for its bits (rows of whole words).
  const DeviceKey k = deviceKey();
  const WORD w = ql::load16(e + kWidth), h = ql::load16(e + kHeight);
  // Rows are rounded up to 16 bits: 101 pixels of 8 bits take (808 + 15) / 16 = 51 words, 102
  // bytes. The 64-bit sums keep large sizes from wrapping into a false match.
  const uint64_t rowBytes = ((uint64_t{w} * k.bits + 15) / 16) * 2;
  const uint64_t bits = uint64_t{k.planes} * h * rowBytes;
  if (!w || !h || ql::load32(e + kBitsSize) != bits || !rawSizeSound(e)) return 0;
  std::vector<uint8_t> raw;  // loads the picture into the cache when it is not there
  if (!rawOf(layer, e, &raw)) return 0;  // exactly the entry's raw size
  bool sound = true;
  HPALETTE p = paletteOfRaw(e, raw, &sound);
  // No palette exists when `sound` is false, so nothing is left to delete.
  if (!sound) return 0;
  // The bits are at the front of `raw`; a palette block behind them is not read.
  HBITMAP b = CreateBitmap(w, h, k.planes, k.bits, raw.data());
  if (!b) {
    if (p) DeleteObject(p);
    return 0;
  }
  // The palette passes to the caller, or is deleted when the caller gave no place for it.
  if (palette) *palette = p;
  else if (p) DeleteObject(p);
  return b;
}

// Expects in the stream, for each entry in order, a 4-byte size and that many packed bytes. The
// layer's property is written last, when the items exist, so an earlier failure frees the new
// items and leaves the layer's list untouched. The reader is not moved back on failure.
BOOL IMSTORELOADLIST(CDBSTATUS* st, const BYTE* list, DWORD bytes, STREAMREADER* r, void* layer) {
  *st = 0;
  if (!list || bytes < IMLIST_HEAD || !r || !layer) return (*st = CDBSTATUS_DAMAGED), FALSE;
  std::vector<BYTE> rec(list, list + bytes);
  const WORD n = ql::load16(rec.data() + kListCount);
  // The count has to match the length exactly, which also keeps entryAt inside the record.
  if (IMLIST_HEAD + DWORD(n) * IMLIST_ENTRY != bytes) return (*st = CDBSTATUS_DAMAGED), FALSE;
  const bool ours = ql::load16(rec.data() + kListKind) == IMLIST_KIND;
  CDBSTATUS fs = 0;
  const HOBJFILE file = OBJGETFILE(&fs, layer);
  std::vector<WORD> made;
  auto undo = [&](CDBSTATUS code) {
    for (WORD item : made) HUGEFREEDATA(&fs, file, item);
    *st = code;
    return FALSE;
  };
  for (WORD i = 0; i < n; ++i) {
    if (ql::store::streamRemaining(r) < 4) return undo(CDBSTATUS_STREAM_SHORT);
    const DWORD size = ql::load32(r->lpData + r->lPos);
    // The test for 4 bytes above keeps this subtraction from going below 0.
    if (ql::store::streamRemaining(r) - 4 < size) return undo(CDBSTATUS_STREAM_SHORT);
    BYTE* e = entryAt(rec, i);
    if (!ours) {  // a list of another kind is passed over
      r->lPos += 4 + size;
      continue;
    }
    if (!size || size != ql::load32(e + kPackedSize)) return undo(CDBSTATUS_DAMAGED);
    const WORD item = HUGENEWDATA(&fs, file, size);
    if (!item) return undo(CDBSTATUS_NO_MEMORY);
    // Noted before the write, so that undo frees it if the write fails.
    made.push_back(item);
    if (HUGEPUTDATA(&fs, file, item, r->lpData + r->lPos + 4, size) != size) return undo(CDBSTATUS_NO_MEMORY);
    r->lPos += 4 + size;
    // The item number in the incoming list is replaced by that of the item just made in this
    // layer's file.
    ql::store16(e + kItem, item);
    ql::store32(e + kItemSize, size);
  }
  if (!ours || !n) return TRUE;
  CDBSTATUS ws = 0;
  if (!writeList(&ws, layer, rec)) return undo(ws ? ws : 13);
  return TRUE;
}

// Leaves the IMSTORE_OUTOFDATE bit alone; callers that need it cleared do that themselves. It
// answers TRUE even when the layer had no list.
BOOL IMSTOREDISCARD(void* layer, WORD keepData) {
  if (!layer) return FALSE;
  forgetLoaded(layer);
  // Read before the property is changed, as the numbers of the items to free come from it.
  std::vector<BYTE> rec = readList(layer);
  if (!keepData) freeItems(layer, rec);
  auto* l = static_cast<BYTE*>(layer);
  if (const WORD table = ql::load16(l + LAYER_NAMEDVALUES); table && !rec.empty()) {
    NAMEDVALUEREQ req{};
    req.lpName = IMLIST_NAME;
    CDBSTATUS st = 0;
    // The request carries the name and no data; the returned table handle goes back into the
    // layer, as in writeList.
    ql::store16(l + LAYER_NAMEDVALUES, CDBSETNAMEDVALUE(&st, l, table, &req));
  }
  OBJTOUCH(layer);
  return TRUE;
}

WORD IMSTOREGETINFO(CDBSTATUS* st, const void* layer, HGLOBAL* out) {
  *st = 0;
  if (out) *out = 0;
  std::vector<BYTE> rec = layer ? readList(layer) : std::vector<BYTE>{};
  if (rec.empty() || ql::load16(rec.data()) != IMLIST_KIND) return 0;
  const WORD n = ql::load16(rec.data() + kListCount);
  // A null `out` asks for the count alone.
  if (!n || !out) return n;
  // The block is the caller's to free. Three pictures take 3 × 36 = 108 bytes.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(n) * kInfoBytes);
  auto* p = h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr;
  if (!p) {
    if (h) GlobalFree(h);
    *st = CDBSTATUS_NO_MEMORY;
    return 0;
  }
  const int mine = findEntry(rec, deviceKey());
  WORD k = 0;
  // `k` counts the records written, so the order of calls is the order in the block: this
  // display's picture first, then the others in list order.
  auto describe = [&](WORD i) {
    const BYTE* e = entryAt(rec, i);
    BYTE* d = p + kInfoBytes * k++;
    ql::store16(d + 0, ql::load16(e + kDpiX));
    ql::store16(d + 2, ql::load16(e + kDpiY));
    ql::store16(d + 4, e[kPlanes]);
    ql::store16(d + 6, e[kBits]);
    ql::store16(d + 8, ql::load16(e + kWidth));
    ql::store16(d + 10, ql::load16(e + kHeight));
    ql::store32(d + 12, ql::load32(e + kRawSize));
    ql::store32(d + 16, ql::load32(e + kPackedSize));
    d[20] = e[kDay];
    d[21] = e[kMonth];
    ql::store16(d + 22, ql::load16(e + kYear));
    d[24] = e[kHour];
    d[25] = e[kMinute];
    d[26] = e[kSecond];
    // Copies 9 bytes, then the last one, at offset 35, is overwritten with 0, so the name is
    // always ended and has at most 8 characters.
    std::memcpy(d + 27, e + kDriver, kDriverBytes);
    d[35] = 0;
  };
  if (mine >= 0) describe(static_cast<WORD>(mine));
  for (WORD i = 0; i < n; ++i)
    if (i != mine) describe(i);
  GlobalUnlock(h);
  *out = h;
  return n;
}

// Answers 1 when a picture was stored, 0 when it was not or after a requested discard, and the
// check result when there was no bitmap to capture.
WORD CDBIMAGESTORE(CDBSTATUS* st, WORD client, WORD background, WORD store, IMSTOREPROGRESSPROC progress,
                   void* record) {
  *st = 0;
  CDBSTATUS sel = 0;
  CDBINSTANCE* in = CDBSELECTCLIENT(&sel, client, 1) ? ql::store::instanceOf(client) : nullptr;
  CDBCLIENTSTATE* cs = in ? ql::store::clientStateOf(in->hClientState) : nullptr;
  CDBLAYER* pageLayer = cs ? ql::store::layerOf(cs->hPageLayer) : nullptr;
  CDBLAYER* bgLayer = cs ? ql::store::layerOf(cs->hBkgndLayer) : nullptr;
  // The background layer is needed even for a page, as its stamp is the key; the page layer is
  // needed only when the page is stored.
  if (!cs || (cs->wState & CDBVIEW_MASK) == CDBVIEW_NONE || !bgLayer || !bgLayer->lpObject ||
      (!background && (!pageLayer || !pageLayer->lpObject))) {
    *st = CDBSTATUS_WRONG_STATE;
    return 0;
  }
  void* layer = background ? bgLayer->lpObject : pageLayer->lpObject;
  if (!store) {
    IMSTOREDISCARD(layer, 0);
    return 0;
  }
  const DWORD key = imageStoreKey(bgLayer->lpObject);
  HBITMAP bitmap = drawForStore(client, background != 0);
  if (!bitmap) {
    IMCLIENTREC* c = clientRec(client);
    const WORD w = c && c->view ? static_cast<WORD>(c->view->cxPixels) : 0;
    const WORD h = c && c->view ? static_cast<WORD>(c->view->cyPixels) : 0;
    // With nothing to capture, the picture already stored is judged against the view's pixel size,
    // 0 by 0 when there is no view.
    const WORD check = IMSTORECHECK(layer, w, h, key);
    if (check == IMCHECK_STALE) {
      IMSTOREDISCARD(layer, 0);
      auto* l = static_cast<BYTE*>(layer);
      // Cleared along with the list, or the next check would still answer stale; this call itself
      // still returns IMCHECK_STALE.
      l[LAYER_FLAGBYTE] = static_cast<BYTE>(l[LAYER_FLAGBYTE] & ~IMSTORE_OUTOFDATE);
    }
    return check;
  }
  // The palette the layer draws with: the page's binding palette, or its
  // background's (only palette displays have one).
  const HPALETTE palette = bindingPalette(background ? cs->hBkgndLayer : cs->hPageLayer);
  return savePicture(st, layer, bitmap, palette, key, progress, record);
}

}  // extern "C"
