// NDX indexes: the header page, the B-tree of 512-byte pages, building by
// sorting, key maintenance on record writes, and navigation by key.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "internal.h"
#include "platform/dospath.h"
#include "platform/kernel.h"
#include "ql30db3/dbase.h"
#include "shim.h"

namespace ql::db3 {
namespace {

// Page 0 is the header and tree pages count from 1, so a page number times kPage is its file
// offset.
constexpr long kPage = 512;
// Limits the levels of a descent; page pointers that form a loop in a damaged file would otherwise
// never end it.
constexpr int kMaxDepth = 64;
constexpr int kFailCorrupt = 320;  // -46

// In a leaf child is 0 and rec names the table record. In an internal page child is the page
// below, and key and rec repeat the highest entry beneath it.
struct Entry {
  uint32_t child = 0, rec = 0;
  std::string key;
};
// An internal page with k keys has k + 1 entries here: the last, the extra pointer, leads to
// everything above the last key, and its own key and rec are not stored. Code that counts or
// searches keys must leave it out.
struct Node {
  bool leaf = true;
  std::vector<Entry> e;  // internal: keyed entries, then the extra pointer
};
// One level of a descent, root first, with its own copy of the page. A path is therefore stale
// once another path has written the same pages. pos may stand at -1 or one past the end until
// settle resolves it.
struct Step {
  uint32_t page;
  Node node;
  int pos;
};
using Path = std::vector<Step>;

uint32_t get32(const uint8_t* p) {
  // The top byte is widened to unsigned before the shift, since moving a set high bit into an
  // int's sign would be wrong.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

double keyNumber(std::string_view k) {
  double d = 0;
  if (k.size() >= sizeof d) std::memcpy(&d, k.data(), sizeof d);
  return d;
}

// Text compares over the shorter length, so a short probe matches by prefix: "SM" equals "SMITH".
// Stored keys all have keyLength bytes and so compare in full.
int compareKeys(const Index& x, std::string_view a, std::string_view b) {
  if (x.numeric) {
    double p = keyNumber(a), q = keyNumber(b);
    return p < q ? -1 : p > q ? 1 : 0;
  }
  size_t n = std::min(a.size(), b.size());
  int r = std::memcmp(a.data(), b.data(), n);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

Table& tableOf(Client& c, const Index& x) { return *c.tables[x.table]; }

// ---- Pages --------------------------------------------------------------------

// At most this many pages stay cached (256 KB); past it the cache starts over.
constexpr size_t kCachedPages = 512;

using Page = std::array<uint8_t, kPage>;

// Emptying the cache ends the life of every pointer pageBytes has handed out, so such a pointer
// may be used only until the next page is fetched or written.
Page& cachedPage(const Index& x, uint32_t page) {
  if (x.pageCache.size() >= kCachedPages && !x.pageCache.count(page)) x.pageCache.clear();
  return x.pageCache[page];
}

// The page's bytes, from the cache or read into it.
const uint8_t* pageBytes(const Index& x, uint32_t page) {
  auto it = x.pageCache.find(page);
  if (it != x.pageCache.end()) return it->second.data();
  // Read into a local first, so that a short read leaves no bad page in the cache.
  Page b;
  if (readSome(x.file, static_cast<long>(page) * kPage, b.data(), kPage) != kPage) failInternal(kFailCorrupt);
  Page& slot = cachedPage(x, page);
  slot = b;
  return slot.data();
}

Node readNode(const Index& x, uint32_t page) {
  // Page 0 is the header, so a child pointer of 0 is as corrupt as one past the page count.
  if (page < 1 || page >= x.pages) failInternal(kFailCorrupt);
  const uint8_t* b = pageBytes(x, page);
  Node n;
  uint32_t count = get32(b);
  // Keeps the loop below inside the 512 bytes; the header checks in openIndex limit keysPerPage
  // times entrySize to 504.
  if (count > static_cast<uint32_t>(x.keysPerPage)) failInternal(kFailCorrupt);
  // The first child pointer tells the kind. This also holds with no keys: an internal page then
  // has its extra pointer at this place, an empty leaf has 0.
  n.leaf = get32(b + 4) == 0;
  n.e.reserve(count + 1);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = b + 4 + i * x.entrySize;
    n.e.push_back({get32(p), get32(p + 4), std::string(reinterpret_cast<const char*>(p + 8), x.keyLength)});
  }
  if (!n.leaf) n.e.push_back({get32(b + 4 + count * x.entrySize), 0, std::string(x.keyLength, '\0')});
  return n;
}

void writeNode(const Index& x, uint32_t page, const Node& n) {
  // Starts as zeros, so a leaf's unused tail reads as 0 and an empty leaf is still recognised as a
  // leaf.
  Page b{};
  uint32_t count = static_cast<uint32_t>(n.leaf ? n.e.size() : n.e.size() - 1);
  put32(b.data(), count);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* p = b.data() + 4 + i * x.entrySize;
    put32(p, n.leaf ? 0 : n.e[i].child);
    put32(p + 4, n.e[i].rec);
    std::memcpy(p + 8, n.e[i].key.data(), x.keyLength);
  }
  if (!n.leaf) put32(b.data() + 4 + count * x.entrySize, n.e.back().child);
  // The cache holds what the file holds: a failed write leaves no page.
  x.pageCache.erase(page);
  writeAt(x.file, static_cast<long>(page) * kPage, b.data(), kPage);
  cachedPage(x, page) = b;
}

void writeHeader(const Index& x) {
  uint8_t b[kPage] = {};
  put32(b, x.root);
  put32(b + 4, x.pages);
  put16(b + 12, static_cast<uint16_t>(x.keyLength));
  put16(b + 14, static_cast<uint16_t>(x.keysPerPage));
  put16(b + 16, x.numeric ? 1 : 0);
  put16(b + 18, static_cast<uint16_t>(x.entrySize));
  // Sets byte 23 to 1 in little-endian order, the byte openIndex tests as h[23].
  put16(b + 22, x.unique ? 0x0100 : 0);
  // At most 255 bytes from offset 24 end before byte 279, which stays 0 and closes the text.
  std::memcpy(b + 24, x.expression.data(), std::min<size_t>(x.expression.size(), 255));
  writeAt(x.file, 0, b, kPage);
}

// ---- Keys ---------------------------------------------------------------------

std::string numberKey(double d) {
  std::string k(8, '\0');
  std::memcpy(k.data(), &d, 8);
  return k;
}

// Each key comes out exactly keyLength bytes long: text is padded or cut, while numbers and dates
// become the 8 bytes of a double. A blank date is stored as 0, an invalid one fails with -60.
std::string makeKey(Client& c, const Index& x, const std::vector<uint8_t>& record) {
  KeyValue v = evalExpr(c, *x.expr, record);
  switch (v.type) {
    case 'C': {
      std::string k = v.text;
      k.resize(x.keyLength, ' ');
      return k;
    }
    case 'N': return numberKey(v.number);
    case 'D':
      if (blankDate(v.text)) return numberKey(0);
      if (!validDate(v.text)) fail(-60);
      return numberKey(static_cast<double>(dayNumber(v.text)));
    default: fail(-81);
  }
}

// ---- Paths --------------------------------------------------------------------

// Moves the path onto a leaf entry, going on in direction dir over the ends
// of pages (and over empty leaves). False past either end of the index.
bool settle(const Index& x, Path& p, int dir) {
  while (!p.empty()) {
    Step& s = p.back();
    int size = static_cast<int>(s.node.e.size());
    if (s.pos < 0 || s.pos >= size) {
      p.pop_back();
      if (p.empty()) return false;
      // The page is used up, so its parent moves one child on, or up again if it is at its own
      // end. When the root runs out the path is left empty, so callers that still need their place
      // must pass a copy.
      p.back().pos += dir;
      continue;
    }
    if (s.node.leaf) return true;
    if (p.size() >= kMaxDepth) failInternal(kFailCorrupt);
    uint32_t child = s.node.e[s.pos].child;
    Node n = readNode(x, child);
    // A child is entered at the end nearest the direction of travel: first entry going forward,
    // last going back.
    int pos = dir > 0 ? 0 : static_cast<int>(n.e.size()) - 1;
    p.push_back({child, std::move(n), pos});
  }
  return false;
}

// Descends to the first entry for which atOrAfter is true, leaving the path
// at its insertion place (a leaf position that may be the leaf's end).
template <class Pred>
Path descend(const Index& x, Pred atOrAfter) {
  Path p;
  uint32_t page = x.root;
  for (;;) {
    if (p.size() >= kMaxDepth) failInternal(kFailCorrupt);
    Node n = readNode(x, page);
    int keyed = static_cast<int>(n.leaf ? n.e.size() : n.e.size() - 1);
    int lo = 0, hi = keyed;
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (atOrAfter(n.e[mid])) hi = mid;
      else lo = mid + 1;
    }
    bool leaf = n.leaf;
    // With keys 10 and 20, a probe of 15 gives lo = 1, the child under 20; a probe of 25 gives lo
    // = 2, which is the extra pointer.
    uint32_t next = leaf ? 0 : n.e[lo].child;
    p.push_back({page, std::move(n), lo});
    if (leaf) return p;
    page = next;
  }
}

// The first leaf entry whose key is at or after the probe, read straight
// from the pages' bytes as descend would find it; false when the descent
// ends past a leaf's last entry (then the path must settle over the ends of
// pages).
bool firstAtOrAfter(const Index& x, std::string_view probe, uint32_t* rec, std::string* key) {
  uint32_t page = x.root;
  for (size_t depth = 0;; ++depth) {
    if (depth >= kMaxDepth || page < 1 || page >= x.pages) failInternal(kFailCorrupt);
    const uint8_t* b = pageBytes(x, page);
    const uint32_t count = get32(b);
    if (count > static_cast<uint32_t>(x.keysPerPage)) failInternal(kFailCorrupt);
    const bool leaf = get32(b + 4) == 0;
    // The view points into the cached page, so the key found must be copied out before another
    // page is fetched.
    auto keyAt = [&](uint32_t i) {
      return std::string_view(reinterpret_cast<const char*>(b + 4 + i * x.entrySize + 8), x.keyLength);
    };
    uint32_t lo = 0, hi = count;
    while (lo < hi) {
      const uint32_t mid = (lo + hi) / 2;
      if (compareKeys(x, keyAt(mid), probe) >= 0) hi = mid;
      else lo = mid + 1;
    }
    if (leaf) {
      if (lo == count) return false;
      *rec = get32(b + 4 + lo * x.entrySize + 4);
      key->assign(keyAt(lo));
      return true;
    }
    page = get32(b + 4 + lo * x.entrySize);  // the extra pointer when lo is the count
  }
}

// Orders entries by key and then by record number, so each entry has one place even among
// duplicates.
Path descendTo(const Index& x, const std::string& key, uint32_t rec) {
  return descend(x, [&](const Entry& e) {
    int r = compareKeys(x, e.key, key);
    return r > 0 || (r == 0 && e.rec >= rec);
  });
}

// The path to the entry of (key, record); false when there is none.
bool findEntry(const Index& x, const std::string& key, uint32_t rec, Path& p) {
  p = descendTo(x, key, rec);
  if (!settle(x, p, 1)) p.clear();
  if (!p.empty() && p.back().node.e[p.back().pos].rec == rec &&
      compareKeys(x, p.back().node.e[p.back().pos].key, key) == 0)
    return true;
  // Equal keys in another order (an index written elsewhere): walk their run.
  p = descend(x, [&](const Entry& e) { return compareKeys(x, e.key, key) >= 0; });
  if (!settle(x, p, 1)) return false;
  // The count bounds the walk, since damaged pages could lead round the same run without end.
  for (long guard = 0; guard < 1000000; ++guard) {
    const Entry& e = p.back().node.e[p.back().pos];
    if (compareKeys(x, e.key, key) != 0) return false;
    if (e.rec == rec) return true;
    p.back().pos += 1;
    if (!settle(x, p, 1)) return false;
  }
  return false;
}

void insertKey(const Index& xc, const std::string& key, uint32_t rec) {
  // Splitting pages changes root and pages, which are not part of the cache, hence the cast.
  Index& x = const_cast<Index&>(xc);
  Path p = descendTo(x, key, rec);
  {
    // settle moves the path to the next entry, perhaps on another page, while the insertion needs
    // the original place; so the look ahead runs on a copy.
    Path probe = p;
    if (settle(x, probe, 1)) {
      const Entry& e = probe.back().node.e[probe.back().pos];
      bool equal = compareKeys(x, e.key, key) == 0;
      if (equal && (e.rec == rec || x.unique)) return;
    }
    // An equal key with a lower record number sits just before the insertion place. With A/3 in
    // the index, A/7 would go behind it, so the entry before must be tested too.
    if (x.unique) {
      Path before = p;
      before.back().pos -= 1;
      if (settle(x, before, -1) && compareKeys(x, before.back().node.e[before.back().pos].key, key) == 0) return;
    }
  }
  Entry ins{0, rec, key};
  bool headerChanged = false;
  // Works upwards from the leaf: a page with room takes the entry and ends the loop, a full one
  // splits and passes a separator to its parent.
  for (int level = static_cast<int>(p.size()) - 1; level >= 0; --level) {
    Step& s = p[level];
    // At the upper levels pos still names the page just split, so the separator of the new lower
    // page lands directly before it.
    s.node.e.insert(s.node.e.begin() + s.pos, ins);
    int keys = static_cast<int>(s.node.leaf ? s.node.e.size() : s.node.e.size() - 1);
    if (keys <= x.keysPerPage) {
      writeNode(x, s.page, s.node);
      break;
    }
    // The lower half moves to a new page and the upper half stays, so the parent's key for the old
    // page remains its highest. With 4 keys per page, a leaf of 5 splits into 2 and 3.
    size_t lower = s.node.e.size() / 2;
    Node fresh;
    fresh.leaf = s.node.leaf;
    fresh.e.assign(s.node.e.begin(), s.node.e.begin() + lower);
    s.node.e.erase(s.node.e.begin(), s.node.e.begin() + lower);
    uint32_t freshPage = x.pages++;
    headerChanged = true;
    // For an internal page the last entry moved becomes the new page's extra pointer; its key is
    // not stored there but goes up as the separator.
    Entry sep{freshPage, fresh.e.back().rec, fresh.e.back().key};
    // The new page goes to the file first, so a failure here leaves the old page whole in the
    // file.
    writeNode(x, freshPage, fresh);
    writeNode(x, s.page, s.node);
    if (level == 0) {
      // The split reached the top: the old root keeps its page number as the right child, and the
      // tree gains a level.
      Node root;
      root.leaf = false;
      root.e.push_back(sep);
      root.e.push_back({s.page, 0, std::string(x.keyLength, '\0')});
      x.root = x.pages++;
      writeNode(x, x.root, root);
      break;
    }
    ins = sep;
  }
  // Page count and root change only with a split; an insertion that fits leaves the header alone.
  if (headerChanged) writeHeader(x);
}

// Removes the entry of (key, record). A unique index holds one record per
// key, so a record whose key another record holds has no entry to remove.
void deleteKey(const Index& x, const std::string& key, uint32_t rec) {
  Path p;
  if (!findEntry(x, key, rec, p)) {
    if (x.unique) return;
    failInternal(330);
  }
  Step& leaf = p.back();
  leaf.node.e.erase(leaf.node.e.begin() + leaf.pos);
  writeNode(x, leaf.page, leaf.node);
  // A leaf emptied by this stays in the tree, and settle steps over it. Only when the leaf's last
  // entry went does the key above it need to change.
  if (leaf.node.e.empty() || leaf.pos != static_cast<int>(leaf.node.e.size())) return;
  const Entry last = leaf.node.e.back();
  // The parent's key must name the leaf's new last entry. Where the path runs through an extra
  // pointer there is no key to change, so the search goes a level higher; on the rightmost path it
  // finds none.
  for (int level = static_cast<int>(p.size()) - 2; level >= 0; --level) {
    Step& s = p[level];
    if (s.pos < static_cast<int>(s.node.e.size()) - 1) {
      s.node.e[s.pos].key = last.key;
      s.node.e[s.pos].rec = last.rec;
      writeNode(x, s.page, s.node);
      return;
    }
  }
}

// ---- Building -------------------------------------------------------------------

void build(Client& c, Index& x) {
  Table& t = tableOf(c, x);
  long count = recordCount(t);
  std::vector<std::pair<std::string, uint32_t>> pairs;
  pairs.reserve(count);
  // Reads up to 64 KB of whole records at a time, and at least one: a record length of 100 gives
  // 655 records.
  const long chunk = std::max(1L, 65536L / t.recordLength);
  std::vector<uint8_t> buffer(chunk * t.recordLength), record(t.recordLength);
  for (long n = 1; n <= count; n += chunk) {
    long m = std::min(chunk, count - n + 1);
    readAt(t.file, t.headerLength + (n - 1) * static_cast<long>(t.recordLength), buffer.data(), m * t.recordLength);
    for (long i = 0; i < m; ++i) {
      std::memcpy(record.data(), &buffer[i * t.recordLength], t.recordLength);
      pairs.emplace_back(makeKey(c, x, record), static_cast<uint32_t>(n + i));
    }
  }
  // Stability keeps equal keys in record order, the order descendTo searches by, and makes the
  // unique pass below keep the lowest record number.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [&](const auto& a, const auto& b) { return compareKeys(x, a.first, b.first) < 0; });
  if (x.unique) {
    auto same = [&](const auto& a, const auto& b) { return compareKeys(x, a.first, b.first) == 0; };
    pairs.erase(std::unique(pairs.begin(), pairs.end(), same), pairs.end());
  }
  // Page numbers start over, so pages cached from the former tree must not be found again.
  x.pageCache.clear();
  setFileSize(x.file, kPage);
  x.pages = 1;
  struct Up {
    uint32_t page, rec;
    std::string key;
  };
  std::vector<Up> level;
  size_t i = 0;
  // Runs once even without records, so an empty table gets one empty leaf to serve as root.
  do {
    Node leaf;
    for (int k = 0; k < x.keysPerPage && i < pairs.size(); ++k, ++i)
      leaf.e.push_back({0, pairs[i].second, pairs[i].first});
    uint32_t page = x.pages++;
    writeNode(x, page, leaf);
    level.push_back({page, leaf.e.empty() ? 0 : leaf.e.back().rec,
                     leaf.e.empty() ? std::string(x.keyLength, ' ') : leaf.e.back().key});
  } while (i < pairs.size());
  while (level.size() > 1) {
    std::vector<Up> above;
    // An internal page points to one child more than it has keys.
    const size_t fan = x.keysPerPage + 1;
    for (size_t at = 0; at < level.size();) {
      size_t take = std::min(fan, level.size() - at);
      // With a fan of 5 and 6 children, the first page takes 4 and the second 2, not 5 and 1.
      if (level.size() - at - take == 1) --take;  // never leave a page of one child
      Node n;
      n.leaf = false;
      for (size_t k = 0; k < take; ++k) n.e.push_back({level[at + k].page, level[at + k].rec, level[at + k].key});
      uint32_t page = x.pages++;
      writeNode(x, page, n);
      above.push_back({page, level[at + take - 1].rec, level[at + take - 1].key});
      at += take;
    }
    level = std::move(above);
  }
  x.root = level[0].page;
  setFileSize(x.file, static_cast<long>(x.pages) * kPage);
  // Written last, when the root and the page count are known.
  writeHeader(x);
}

// ---- Opening --------------------------------------------------------------------

Index* findOpenIndex(Client& c, Table& t, const std::string& path) {
  for (int slot : t.indexes)
    if (lstrcmpi(c.indexes[slot]->path.c_str(), path.c_str()) == 0) return c.indexes[slot].get();
  return nullptr;
}

// Takes over the index and fills the first free slot, growing the list by 4 (12 the first time).
// Growing moves only the pointers, so references to Index objects stay good.
Index& addIndex(Client& c, Table& t, std::unique_ptr<Index> x) {
  int slot = -1;
  for (size_t i = 0; i < c.indexes.size(); ++i)
    if (!c.indexes[i]) {
      slot = static_cast<int>(i);
      break;
    }
  if (slot < 0) {
    slot = static_cast<int>(c.indexes.size());
    c.indexes.resize(c.indexes.empty() ? 12 : c.indexes.size() + 4);
  }
  x->slot = slot;
  x->table = t.slot;
  Index& ref = *x;
  c.indexes[slot] = std::move(x);
  t.indexes.push_back(slot);
  return ref;
}

// Compiles the expression and works out the key's kind on a blank record.
void prepareExpression(Client& c, Table& t, Index& x) {
  try {
    x.expr = compileExpr(c, t.slot, x.expression);
  } catch (const DbError&) {
    fail(-81);
  }
  // A record of spaces is enough to learn the key's type and, for text, its length; makeKey later
  // fits each record's text to that length.
  std::vector<uint8_t> blank(t.recordLength, ' ');
  KeyValue v;
  try {
    v = evalExpr(c, *x.expr, blank);
  } catch (const DbError&) {
    fail(-81);
  }
  if (v.type == 'L') fail(-81);
  x.kind = v.type;
  if (v.type == 'C') x.keyLength = static_cast<int>(v.text.size());
}

struct FileCloser {
  HFILE f;
  ~FileCloser() {
    if (f != HFILE_ERROR) _lclose(f);
  }
};

// Returns the index already open on this path, or reads and checks the header before registering a
// new one. A failed check leaves no slot taken, and FileCloser closes the file.
Index& openIndex(Client& c, Table& t, const std::string& path) {
  if (Index* x = findOpenIndex(c, t, path)) return *x;
  auto x = std::make_unique<Index>();
  x->path = path;
  OFSTRUCT of{};
  x->file = OpenFile(path.c_str(), &of, OF_READWRITE | OF_SHARE_DENY_NONE);
  if (x->file == HFILE_ERROR) fail(-85);
  FileCloser closer{x->file};
  uint8_t h[280];
  if (readSome(x->file, 0, h, 280) != 280) fail(-46);
  x->root = get32(h);
  x->pages = get32(h + 4);
  x->keyLength = get16(h + 12);
  x->keysPerPage = get16(h + 14);
  x->numeric = get16(h + 16) != 0;
  x->entrySize = get16(h + 18);
  x->unique = h[23] != 0;
  // These limits keep page reads within 512 bytes: 4 for the count, up to 504 of entries and 4 for
  // the extra pointer. The entry size is even and holds two 4-byte numbers and the key.
  if (x->keyLength < 1 || x->keyLength > 100 || x->entrySize < x->keyLength + 8 || x->entrySize % 2 ||
      x->keysPerPage < 4 || x->keysPerPage > 50 || x->keysPerPage * x->entrySize > 504)
    fail(-46);
  long size = fileSize(x->file);
  // Widened before multiplying, as a damaged page count times 512 could overflow 32 bits.
  if (x->pages < 2 || x->root < 1 || x->root >= x->pages || static_cast<long long>(x->pages) * kPage > size)
    fail(-46);
  x->expression.assign(reinterpret_cast<const char*>(h + 24), strnlen(reinterpret_cast<const char*>(h + 24), 256));
  // prepareExpression overwrites keyLength for text keys, so the header's value is kept for
  // comparison. A difference in type or length means the index does not fit this table.
  int headerKeyLength = x->keyLength;
  prepareExpression(c, t, *x);
  bool charKey = x->kind == 'C';
  if (x->numeric == charKey) fail(-25);
  if (charKey && x->keyLength != headerKeyLength) fail(-25);
  x->keyLength = headerKeyLength;
  // The index now owns the handle, and closeIndex will close it.
  closer.f = HFILE_ERROR;
  return addIndex(c, t, std::move(x));
}

Index& selectedIndex(Client& c, Table& t) {
  if (t.selected < 0) fail(-13);
  return *c.indexes[t.selected];
}

// Reads the record of a leaf entry; false when it is marked and skipped.
bool visit(Table& t, const Path& p) {
  uint32_t rec = p.back().node.e[p.back().pos].rec;
  if (!readRecord(t, rec)) fail(-18);
  return navigateToDeleted() || !recordMarked(t);
}

// Moves along the index from path p in direction dir (p already on an entry
// when onEntry), reading records; past the end re-reads the record that was current.
int walk(Table& t, const Index& x, Path p, int dir, bool onEntry) {
  long was = t.current;
  bool ok = onEntry ? settle(x, p, dir) : false;
  if (!onEntry) {
    p.back().pos += dir;
    ok = settle(x, p, dir);
  }
  while (ok) {
    if (visit(t, p)) return 1;
    p.back().pos += dir;
    ok = settle(x, p, dir);
  }
  if (was >= 1) readRecord(t, was);
  else t.current = -1;
  return -10;
}

// A path with just the root, at its first or last position; settle takes it down to a leaf.
Path edge(const Index& x, int dir) {
  Path p;
  Node n = readNode(x, x.root);
  int pos = dir > 0 ? 0 : static_cast<int>(n.e.size()) - 1;
  p.push_back({x.root, std::move(n), pos});
  return p;
}

int firstKey(Client& c, Table& t, Index& x, int dir) {
  if (recordCount(t) == 0) return -15;
  return walk(t, x, edge(x, dir), dir, true);
}

// The path to the current record's key (the record as it is stored).
Path currentPath(Client& c, Table& t, const Index& x) {
  if (t.current < 1) fail(-32);
  Path p;
  if (!findEntry(x, makeKey(c, x, t.oldImage), static_cast<uint32_t>(t.current), p)) failInternal(330);
  return p;
}

std::string keyText(Client& c, const Index& x, const std::string& key) {
  if (x.kind == 'C') return key;
  double d = keyNumber(key);
  if (x.kind == 'D') {
    std::string out;
    formatDate(fromDayNumber(static_cast<long>(std::llround(d))), c.dateFormat, out);
    return out;
  }
  // The largest double has 309 digits before the point; with sign, point and 10 decimals that is
  // 321 characters.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.10f", d);
  std::string s = buf;
  // 12.5000000000 becomes 12.5 and 3.0000000000 becomes 3. A tiny negative number rounds to -0,
  // which is turned into 0.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

std::string indexName(LPCSTR name) { return normaliseName(name, ".NDX", true); }

}  // namespace

// Needs both images: image with the new values and oldImage with those the index was built on, so
// oldImage must not be refreshed before this runs. Every open index is kept up, not just the
// selected one.
void indexRecordWritten(Client& c, Table& t, long n, bool append) {
  for (int slot : t.indexes) {
    Index& x = *c.indexes[slot];
    std::string fresh = makeKey(c, x, t.image);
    if (append) {
      insertKey(x, fresh, static_cast<uint32_t>(n));
      continue;
    }
    std::string old = makeKey(c, x, t.oldImage);
    // The record number is the same too, so an unchanged key needs no page written.
    if (old == fresh) continue;
    deleteKey(x, old, static_cast<uint32_t>(n));
    insertKey(x, fresh, static_cast<uint32_t>(n));
  }
}

void rebuildIndexes(Client& c, Table& t) {
  for (int slot : t.indexes) build(c, *c.indexes[slot]);
}

void closeIndex(Client& c, int slot) {
  Index& x = *c.indexes[slot];
  if (x.table >= 0 && c.tables[x.table]) {
    Table& t = *c.tables[x.table];
    t.indexes.erase(std::remove(t.indexes.begin(), t.indexes.end(), slot), t.indexes.end());
    if (t.selected == slot) t.selected = -1;
  }
  // Copied out first, since x is gone after the reset. The index is detached from its table and
  // the slot freed even if closing the file fails.
  HFILE f = x.file;
  c.indexes[slot].reset();
  if (_lclose(f) == HFILE_ERROR) failInternal(310);
}

void closeTableIndexes(Client& c, Table& t) {
  int result = 1;
  // closeIndex takes the slot off the list before it can fail, so the loop ends. The first error
  // is kept and raised once all are closed.
  while (!t.indexes.empty()) {
    try {
      closeIndex(c, t.indexes.back());
    } catch (const DbError& e) {
      if (result == 1) result = e.code;
    }
  }
  if (result != 1) fail(result);
}

// Without a selected index the step goes by record number, otherwise by key.
int stepInOrder(Client& c, Table& t, int dir) {
  try {
    if (t.selected < 0) return moveRecords(t, t.current + dir, dir);
    Index& x = *c.indexes[t.selected];
    return walk(t, x, currentPath(c, t, x), dir, false);
  } catch (const DbError& e) {
    return e.code;
  }
}

}  // namespace ql::db3

using namespace ql::db3;

extern "C" {

SHORT CREATEDBINDEXFILE(LPCSTR name, LPCSTR expression, SHORT unique, SHORT keepExisting) {
  return guardStatus([&] {
    Client& c = client();
    Table& t = requireTable();
    if ((unique != 0 && unique != 1) || (keepExisting != 0 && keepExisting != 1) || !name || !*name ||
        !expression || !*expression)
      fail(-86);
    std::string path = indexName(name);
    if (keepExisting == 1 && fileExists(path)) fail(-76);
    // An index open on this file is closed first, because _lcreat below empties the file under it.
    if (Index* open = findOpenIndex(c, t, path)) closeIndex(c, open->slot);
    auto x = std::make_unique<Index>();
    x->path = path;
    x->expression = expression;
    if (x->expression.size() > 255) fail(-52);
    x->unique = unique == 1;
    prepareExpression(c, t, *x);
    if (x->kind != 'C') x->keyLength = 8;
    x->numeric = x->kind != 'C';
    if (x->keyLength < 1 || x->keyLength > 100) fail(-52);
    // A key of 5 bytes is padded to 6 and takes 14 with its two numbers, so 504 / 14 = 36 fit a
    // page. The longest key, 100, takes 108 and leaves 4, the fewest openIndex accepts.
    x->entrySize = x->keyLength + (x->keyLength % 2) + 8;
    x->keysPerPage = 504 / x->entrySize;
    if (x->keysPerPage <= 3) fail(-81);
    x->file = _lcreat(path.c_str(), 0);
    if (x->file == HFILE_ERROR) fail(-44);
    Index& ref = addIndex(c, t, std::move(x));
    try {
      build(c, ref);
    } catch (const DbError& e) {
      // Gives up the slot and the handle of an index that was not built; the file itself stays on
      // disk.
      closeIndex(c, ref.slot);
      return e.code == -60 ? -60 : -44;
    }
    t.selected = ref.slot;
    try {
      // -10, no record to stop at, is passed on with the index selected; an empty table's -15
      // counts as success.
      return firstKey(c, t, ref, 1) == -10 ? -10 : 1;
    } catch (const DbError&) {
      return -8;
    }
  });
}

SHORT OPENDBINDEXFILE(LPCSTR name) {
  return guardStatus([&] {
    Client& c = client();
    Table& t = requireTable();
    Index& x = openIndex(c, t, indexName(name));
    t.selected = x.slot;
    // The index stays open and selected when it cannot be positioned (an
    // index older than its table), so that it can be checked and rebuilt.
    int r = firstKey(c, t, x, 1);
    return r == -15 ? 1 : r;
  });
}

// Opens the index if need be, and unlike OPENDBINDEXFILE leaves the current record where it is.
SHORT SELECTDBINDEXFILE(LPCSTR name) {
  return guardStatus([&] {
    Client& c = client();
    Table& t = requireTable();
    std::string path = indexName(name);
    if (t.current < 1) fail(-14);
    Index& x = openIndex(c, t, path);
    t.selected = x.slot;
    return 1;
  });
}

SHORT DESELECTDBINDEXFILE(void) {
  return guardStatus([] {
    Table& t = requireTable();
    if (t.selected < 0) fail(-13);
    // The index stays open and is still updated by record writes; only navigation goes back to
    // record order.
    t.selected = -1;
    return 1;
  });
}

SHORT CLOSEDBINDEXFILE(LPCSTR name) {
  return guardStatus([&] {
    Client& c = client();
    Table& t = requireTable();
    Index* x = findOpenIndex(c, t, indexName(name));
    if (!x) fail(-53);
    try {
      closeIndex(c, x->slot);
    } catch (const DbError&) {
      fail(-54);
    }
    return 1;
  });
}

SHORT REINDEXDBFILE(LPCSTR name) {
  return guardStatus([&] {
    Client& c = client();
    Table& t = requireTable();
    std::string path = indexName(name);
    if (t.current < 1) fail(-14);
    Index* x = findOpenIndex(c, t, path);
    if (!x) {
      try {
        x = &openIndex(c, t, path);
      } catch (const DbError&) {
        fail(-53);
      }
    }
    try {
      build(c, *x);
    } catch (const DbError&) {
      fail(-8);
    }
    readRecord(t, t.current);
    return 1;
  });
}

// Walks the whole index in key order and checks each entry against the table: record in range
// (-18), not seen before (-19), keys not falling (-26), key equal to the one computed afresh
// (-51). Last it looks for records without an entry (-22).
SHORT CHECKDBINDEX(LPCSTR name) {
  return guardStatus([&] {
    Client& c = client();
    Table& t = requireTable();
    Index* xp = findOpenIndex(c, t, indexName(name));
    if (!xp) fail(-53);
    const Index& x = *xp;
    long count = recordCount(t);
    if (count > 524032) fail(-17);
    std::vector<bool> seen(count + 1, false);
    std::vector<uint8_t> record(t.recordLength);
    try {
      Path p = edge(x, 1);
      bool ok = settle(x, p, 1);
      std::string previous;
      bool first = true;
      while (ok) {
        const Entry& e = p.back().node.e[p.back().pos];
        // Must come before seen is indexed, as the number comes straight from the file.
        if (e.rec == 0 || e.rec > static_cast<uint32_t>(count)) return -18;
        if (seen[e.rec]) return -19;
        seen[e.rec] = true;
        if (!first && compareKeys(x, previous, e.key) > 0) return -26;
        // Uses a buffer of its own, so the check does not disturb the current record.
        readAt(t.file, t.headerLength + (e.rec - 1) * static_cast<long>(t.recordLength), record.data(), t.recordLength);
        if (makeKey(c, x, record) != e.key) return -51;
        previous = e.key;
        first = false;
        p.back().pos += 1;
        ok = settle(x, p, 1);
      }
    } catch (const DbError& e) {
      return e.code == -46 ? -46 : -8;
    }
    // A unique index leaves out records whose key another one holds, so missing records prove
    // nothing there.
    if (!x.unique)
      for (long n = 1; n <= count; ++n)
        if (!seen[n]) return -22;
    return 1;
  });
}

DWORD GETDBINDEXFILENAME(void) {
  return guardText([] {
    Client& c = client();
    return textResult(selectedIndex(c, requireTable()).path);
  });
}

DWORD GETDBINDEXEXPRESSION(void) {
  return guardText([] {
    Client& c = client();
    return textResult(selectedIndex(c, requireTable()).expression);
  });
}

SHORT GETDBKEYTYPE(void) {
  return guardStatus([] {
    Client& c = client();
    Index& x = selectedIndex(c, requireTable());
    return x.kind == 'C' ? 1 : x.kind == 'D' ? 3 : 4;
  });
}

DWORD GETDBKEYVALUE(void) {
  return guardText([] {
    Client& c = client();
    Table& t = requireTable();
    Index& x = selectedIndex(c, t);
    if (t.current < 1) fail(-14);
    std::string key;
    try {
      // Computed from the record as stored, without looking into the index.
      key = makeKey(c, x, t.oldImage);
    } catch (const DbError&) {
      fail(-8);
    }
    return textResult(keyText(c, x, key));
  });
}

SHORT FIRSTDBKEY(void) {
  return guardStatus([] {
    Client& c = client();
    Table& t = requireTable();
    return firstKey(c, t, selectedIndex(c, t), 1);
  });
}

SHORT LASTDBKEY(void) {
  return guardStatus([] {
    Client& c = client();
    Table& t = requireTable();
    return firstKey(c, t, selectedIndex(c, t), -1);
  });
}

static SHORT stepKey(int dir) {
  return guardStatus([&] {
    Client& c = client();
    Table& t = requireTable();
    Index& x = selectedIndex(c, t);
    if (recordCount(t) == 0) return -15;
    if (t.current < 1) return -32;
    return walk(t, x, currentPath(c, t, x), dir, false);
  });
}

SHORT NEXTDBKEY(void) { return stepKey(1); }
SHORT PREVIOUSDBKEY(void) { return stepKey(-1); }

// Gives 1 for a matching key, 2 when the next higher key was taken, 3 when none is at or above the
// value, and -87 when the record found is marked and marked records are skipped. With 3 and -87
// the current record stays as it was.
SHORT FINDDBKEY(LPCSTR value) {
  return guardStatus([&] {
    Client& c = client();
    Table& t = requireTable();
    Index& x = selectedIndex(c, t);
    std::string probe;
    if (x.kind == 'D') {
      std::string date;
      if (!value || !parseDate(value, c.dateFormat, date) || (!blankDate(date) && !validDate(date))) fail(-60);
      probe = numberKey(blankDate(date) ? 0.0 : static_cast<double>(dayNumber(date)));
    } else if (x.kind == 'N') {
      probe = numberKey(leadingNumber(value ? value : ""));
    } else {
      // The probe is not padded, so by the rule in compareKeys "SM" finds the first key beginning
      // with it and returns 1. A longer value is cut to the key length.
      probe = value ? value : "";
      if (static_cast<int>(probe.size()) > x.keyLength) probe.resize(x.keyLength);
    }
    uint32_t rec = 0;
    std::string key;
    // The quick search reads one leaf only. If the place lies behind that leaf's last entry, the
    // full path is built so that settle can go on to the next page.
    if (!firstAtOrAfter(x, probe, &rec, &key)) {
      Path p = descend(x, [&](const Entry& e) { return compareKeys(x, e.key, probe) >= 0; });
      if (!settle(x, p, 1)) return 3;
      rec = p.back().node.e[p.back().pos].rec;
      key = p.back().node.e[p.back().pos].key;
    }
    int result = compareKeys(x, key, probe) == 0 ? 1 : 2;
    long was = t.current;
    if (!readRecord(t, rec)) fail(-48);
    if (recordMarked(t) && !navigateToDeleted()) {
      if (was >= 1) readRecord(t, was);
      else t.current = -1;
      return -87;
    }
    return result;
  });
}

}  // extern "C"
