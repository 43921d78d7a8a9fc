// The word tables of the compiler library: reading the stored layouts and
// looking words up by word and by number.
#include "ql30cmp/vocabulary.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "platform/cp1252.h"
#include "platform/kernel.h"
#include "ql30cmp/vocabulary_layout.h"
#include "ql30utl/sym.h"

namespace ql::cmp {

namespace {

// Copies word tables and texts out of the QL30CMP module's resources and answers lookups from the
// copies. A stored table is a 4-byte header, the entry count and a table size, then 6-byte entries
// of word offset, number and a hash or link, then the words. Loading checks that layout and leaves
// the entries in hash order, which the search by word relies on; the search by number scans them
// instead. Each resource is read on first use and kept for the life of the process.
constexpr size_t kHeader = 4;
constexpr size_t kEntry = 6;

// The resource's bytes copied out of the module, empty when it is missing.
std::vector<BYTE> resourceBytes(WORD id) {
  std::vector<BYTE> out;
  HINSTANCE inst = GetModuleHandle("QL30CMP");
  if (!inst) return out;
  HRSRC r = FindResource(inst, MAKEINTRESOURCE(id), MAKEINTRESOURCE(RT_SYMTABLE));
  if (!r) return out;
  HGLOBAL h = LoadResource(inst, r);
  if (!h) return out;
  // The bytes are copied while the resource is locked, since the pointer is not to be used after
  // the release below.
  const BYTE* p = static_cast<const BYTE*>(LockResource(h));
  DWORD size = SizeofResource(inst, r);
  if (p && size) out.assign(p, p + size);
  if (p) UnlockResource(h);
  FreeResource(h);
  return out;
}

bool knownTable(WORD id) {
  return std::find(std::begin(kWordTables), std::end(kWordTables), id) != std::end(kWordTables);
}

}  // namespace

// The old contents are cleared first and the new ones are built in locals, so a failed load leaves
// an empty table, never a half-filled one.
bool WordTable::load(const BYTE* data, size_t size, bool chained) {
  bytes_.clear();
  entries_.clear();
  size_ = 0;
  chained_ = chained;
  if (!data || size < kHeader) return false;
  std::vector<BYTE> bytes(data, data + size);
  const size_t n = load16(bytes.data());
  const WORD tableSize = load16(bytes.data() + 2);
  if (n == 0 || tableSize == 0 || kHeader + kEntry * n > size) return false;
  std::vector<Entry> entries;
  entries.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const BYTE* e = bytes.data() + kHeader + kEntry * i;
    size_t at = load16(e);
    // A word must start behind the entries and end with a zero inside the data; an empty word is
    // refused as well. This lets the rest of the class treat words as C strings.
    if (at < kHeader + kEntry * n || at >= size) return false;
    const void* end = std::memchr(bytes.data() + at, 0, size - at);
    if (!end || end == bytes.data() + at) return false;
    const char* word = reinterpret_cast<const char*>(bytes.data() + at);
    WORD hash = SYMHASH(0, word);
    if (chained) {
      // A link names a later entry of the same chain, or ends the chain.
      size_t next = load16(e + 4);
      // Links must point forward to the start of an entry, so a chain cannot loop. With three
      // entries, the first may link to offset 10 or 16, or hold 0.
      if (next && (next <= kHeader + kEntry * i || next >= kHeader + kEntry * n || (next - kHeader) % kEntry))
        return false;
    } else if (load16(e + 4) != hash || (i && hash < entries.back().hash)) {
      return false;  // built with another hash, or not sorted
    }
    entries.push_back(Entry{word, load16(e + 2), hash});
  }
  if (chained) {
    // This needs a second pass: a link points to a later entry, whose hash was not yet known in
    // the first.
    for (size_t i = 0; i < n; ++i) {
      size_t next = load16(bytes.data() + kHeader + kEntry * i + 4);
      if (next && entries[(next - kHeader) / kEntry].hash % tableSize != entries[i].hash % tableSize) return false;
    }
    // Chained tables are not stored in hash order, which find needs. The stable sort keeps entries
    // with equal hashes in their stored order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.hash < b.hash; });
  }
  // The words point into the copy, which moves into the table unchanged.
  const char* oldBase = reinterpret_cast<const char*>(bytes.data());
  bytes_ = std::move(bytes);
  const char* newBase = reinterpret_cast<const char*>(bytes_.data());
  for (Entry& e : entries) e.word = newBase + (e.word - oldBase);
  entries_ = std::move(entries);
  size_ = tableSize;
  return true;
}

// A word with a zero inside is refused because hashing and comparing see a C string and would stop
// there, matching just its first part.
std::optional<WORD> WordTable::find(std::string_view word) const {
  if (word.empty() || word.size() > 255 || word.find('\0') != std::string_view::npos) return std::nullopt;
  std::string w(word);
  WORD hash = SYMHASH(0, w.c_str());
  auto it = std::lower_bound(entries_.begin(), entries_.end(), hash,
                             [](const Entry& e, WORD h) { return e.hash < h; });
  // Different words can share a hash, so the whole run of equal hashes is compared.
  for (; it != entries_.end() && it->hash == hash; ++it)
    if (SYMCOMPARE(it->word, 0, w.c_str(), 0)) return it->number;
  return std::nullopt;
}

std::vector<const char*> WordTable::words(WORD number) const {
  std::vector<const char*> out;
  for (const Entry& e : entries_)
    if (e.number == number) out.push_back(e.word);
  // Entries are in hash order; sorting by address brings back the order in which the words are
  // stored. The pointers lead into the table's own bytes and last until it is loaded again.
  std::sort(out.begin(), out.end(), [](const char* a, const char* b) { return a < b; });
  return out;
}

const WordTable* wordTable(WORD id) {
  if (!knownTable(id)) return nullptr;
  // Loaded once; a table whose resource is missing or damaged stays null.
  static std::array<std::unique_ptr<WordTable>, 17> tables;
  static std::array<bool, 17> tried{};
  // The ids in kWordTables must lie between 102 and 118 to fit the 17 slots; knownTable has
  // already turned away the rest.
  size_t slot = id - 102;
  if (!tried[slot]) {
    tried[slot] = true;
    std::vector<BYTE> b = resourceBytes(id);
    auto t = std::make_unique<WordTable>();
    if (t->load(b.data(), b.size(), id == kTableProperties)) tables[slot] = std::move(t);
  }
  return tables[slot].get();
}

const std::vector<BYTE>& fixedTexts() {
  static const std::vector<BYTE> bytes = resourceBytes(kTableFixedTexts);
  return bytes;
}

const std::string& packDictionary() {
  static const std::string text = [] {
    std::vector<BYTE> b = resourceBytes(kResPackDictionary);
    return std::string(b.begin(), b.end());
  }();
  return text;
}

// After an 8-byte head come pairs of 20-byte slots, a name and its text: the first name is at 8,
// its text at 28, the next name at 48. An empty name ends the list, and an unknown name gives an
// empty text.
std::string paletteDefault(const std::string& name) {
  constexpr size_t kHead = 8, kSlot = 20;
  static const std::vector<BYTE> bytes = resourceBytes(kResPaletteDefaults);
  // A text may fill its slot completely, so the scan stops at the slot's end as well as at a zero.
  auto slotText = [](size_t at) {
    size_t end = at;
    while (end < at + kSlot && end < bytes.size() && bytes[end]) ++end;
    return std::string(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(end));
  };
  for (size_t at = kHead; at + 2 * kSlot <= bytes.size(); at += 2 * kSlot) {
    std::string n = slotText(at);
    if (n.empty()) break;
    if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
          return ql::platform::cp1252::toLower(static_cast<uint8_t>(a)) == ql::platform::cp1252::toLower(static_cast<uint8_t>(b));
        }))
      return slotText(at + kSlot);
  }
  return {};
}

}  // namespace ql::cmp
