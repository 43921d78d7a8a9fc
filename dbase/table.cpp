// DBF tables: field tags, creating, opening and closing tables, field values
// and record operations (navigation, writing, marking, removal and packing).
#include <algorithm>
#include <cstring>

#include "internal.h"
#include "platform/dospath.h"
#include "platform/kernel.h"
#include "ql30db3/dbase.h"
#include "shim.h"

namespace ql::db3 {
namespace {

// ---- Field tags (shared by every client) -------------------------------------
struct TagField {
  std::string name;
  char type = 0;
  int width = 0, decimals = 0;
};
// Field order here becomes column order in the table that CREATEDBFILE builds. A field not yet set
// has an empty name and type 0.
struct Tag {
  std::vector<TagField> fields;
};
// Indexed by tag number minus one; a null entry is a free slot that CREATEDBFIELDTAG may hand out
// again.
std::vector<std::unique_ptr<Tag>> g_tags(4);

// Tag numbers start at 1. Numbers out of range and numbers of freed tags both give null, which
// callers report as -7.
Tag* findTag(int number) {
  if (number < 1 || number > static_cast<int>(g_tags.size())) return nullptr;
  return g_tags[number - 1].get();
}

// Accepts 1 to 10 characters, a letter first, then letters, digits or underscores. Lower case
// passes because SETDBFIELDTAG stores the name in upper case. Ten characters leave the last of the
// descriptor's eleven name bytes zero.
bool validFieldName(LPCSTR name) {
  if (!name) return false;
  size_t n = std::strlen(name);
  if (n < 1 || n > 10) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!letter(name[0])) return false;
  for (size_t i = 1; i < n; ++i)
    if (!letter(name[i]) && !(name[i] >= '0' && name[i] <= '9') && name[i] != '_') return false;
  return true;
}

std::string upperText(std::string s) {
  AnsiUpperBuff(s.data(), static_cast<UINT>(s.size()));
  return s;
}

// Low byte first, as the file stores it, whatever the byte order of the machine.
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The update date as header bytes: year - 1900 before 2000, year - 2000 after.
void dateBytes(const std::string& ccyymmdd, uint8_t out[3]) {
  // Needs all eight digits: "20240307" gives the bytes 24, 3, 7 and "19991231" gives 99, 12, 31.
  int y = std::stoi(ccyymmdd.substr(0, 4));
  out[0] = static_cast<uint8_t>(y < 2000 ? y - 1900 : y - 2000);
  out[1] = static_cast<uint8_t>(std::stoi(ccyymmdd.substr(4, 2)));
  out[2] = static_cast<uint8_t>(std::stoi(ccyymmdd.substr(6, 2)));
}
// Comparable value of header date bytes (years below 80 are taken as 20xx).
long dateKey(const uint8_t d[3]) { return (d[0] < 80 ? 2000L + d[0] : 1900L + d[0]) * 10000 + d[1] * 100 + d[2]; }

// Slots are positions that openOrder, current and the indexes refer to, so entries are not
// shifted: a closed table's place is reused first, and otherwise the vector grows. Growing moves
// the pointers but not the Table objects, so references to tables stay valid.
int firstUnusedSlot(Client& c) {
  for (size_t i = 0; i < c.tables.size(); ++i)
    if (!c.tables[i]) return static_cast<int>(i);
  size_t old = c.tables.size();
  c.tables.resize(old == 0 ? 8 : old + 4);
  return static_cast<int>(old);
}

// The header keeps the record count in four bytes at offset 4.
void writeCount(Table& t, uint32_t count) {
  uint8_t b[4];
  put32(b, count);
  writeAt(t.file, 4, b, 4);
}

// Opens a table file (steps of "Opening a table"); the table is made current.
Table& openTable(Client& c, const std::string& path) {
  // A table is opened once per client. A second open returns the same Table with its current
  // record and any unwritten field values.
  if (Table* open = findOpenTable(c, path)) {
    c.current = open->slot;
    return *open;
  }
  auto t = std::make_unique<Table>();
  t->path = path;
  OFSTRUCT of{};
  t->file = OpenFile(path.c_str(), &of, OF_READWRITE | OF_SHARE_DENY_NONE);
  if (t->file == HFILE_ERROR) {
    if (of.nErrCode == platform::dos::kTooManyOpenFiles) fail(-91);
    fail(-36);
  }
  // Closes the file when a check below throws, since Table itself does not close its handles. It
  // is declared after t and so is destroyed first, while the Table still exists.
  struct Closer {
    Table* t;
    ~Closer() {
      if (t && t->file != HFILE_ERROR) _lclose(t->file);
    }
  } closer{t.get()};
  uint8_t head[32] = {};
  long got = readSome(t->file, 0, head, 32);
  static const uint8_t kBook[8] = {0x03, 0x4A, 0x42, 0x4F, 0x71, 0x13, 0x42, 0x1C};
  // These files begin with 3 and would pass the version test below, so they are refused first.
  if (got >= 8 && std::memcmp(head, kBook, 8) == 0) fail(-40);
  // Twelve bytes cover every header value read below. A read error gives -1 and is refused here
  // too.
  if (got < 12) fail(-40);
  t->version = head[0];
  if (t->version != 3 && t->version != 0x83) fail(-40);
  std::memcpy(t->fileDate, head + 1, 3);
  std::memcpy(t->updateDate, head + 1, 3);
  uint32_t headerCount = get32(head + 4);
  // Read as signed, so a length above 32767 turns negative and fails the minimum test. The minimum
  // of 33 is the 32 fixed bytes and the end byte of the field list.
  int16_t headerLength = static_cast<int16_t>(head[8] | (head[9] << 8));
  t->recordLength = head[10] | (head[11] << 8);
  if (headerLength < 33 || t->recordLength < 1 || t->recordLength > 32767) fail(-40);
  t->headerLength = headerLength;
  // The memo file is opened just to prove that it can be, and closed again; openMemoFile opens it
  // for use when a memo is first needed.
  if (t->version == 0x83) {
    std::string dbt = withExtension(path, ".DBT");
    HFILE m = OpenFile(dbt.c_str(), &of, OF_READWRITE | OF_SHARE_DENY_NONE);
    if (m == HFILE_ERROR) fail(of.nErrCode == platform::dos::kTooManyOpenFiles ? -91 : -88);
    _lclose(m);
  }
  std::vector<uint8_t> header(t->headerLength);
  if (readSome(t->file, 0, header.data(), t->headerLength) != t->headerLength) fail(-40);
  // Byte 0 of a record is the deletion mark, so the first field starts at 1.
  int offset = 1;
  // Descriptors take 32 bytes each and end at 0x0D or where a whole one no longer fits. A 97-byte
  // header holds two, at 32 and 64, with the end byte at 96.
  for (int at = 32; at + 32 <= t->headerLength && header[at] != 0x0D; at += 32) {
    Field f;
    const char* name = reinterpret_cast<const char*>(&header[at]);
    // The name may fill all eleven bytes without a NUL, hence the bounded length.
    f.name.assign(name, strnlen(name, 11));
    f.type = static_cast<char>(header[at + 11]);
    f.width = header[at + 16];
    f.decimals = header[at + 17];
    f.offset = offset;
    offset += f.width;
    if (f.type == 'M') t->memos.push_back({static_cast<int>(t->fields.size()), "", false});
    t->fields.push_back(std::move(f));
  }
  // This keeps every field inside the record image, which fieldText, storedBlock and
  // SETDBFIELDVALUE index without a check of their own. A record longer than its fields is
  // accepted.
  if (t->fields.empty() || offset > t->recordLength) fail(-40);
  // Without a memo file there are no memo slots, so access to an M field ends in the -8 of
  // slotFor.
  if (t->version != 0x83) t->memos.clear();
  t->image.assign(t->recordLength, ' ');
  t->oldImage = t->image;
  long size = fileSize(t->file);
  if (size < 0) fail(-37);
  // The division drops the end byte: header 65, record length 11 and size 99 give 34 / 11 = 3
  // records.
  long count = (size - t->headerLength) / t->recordLength;
  if (count != static_cast<long>(headerCount)) {
    // When the two counts differ the header's count wins, and the file is cut or extended to fit
    // it plus the end byte. The product is formed in 64 bits because it can exceed the largest
    // file offset.
    long long want = t->headerLength + static_cast<long long>(t->recordLength) * headerCount + 1;
    if (want > 0x7FFFFFFF) fail(-43);
    try {
      setFileSize(t->file, static_cast<long>(want));
      writeAt(t->file, static_cast<long>(want - 1), "\x1A", 1);
    } catch (const DbError&) {
      fail(-43);
    }
  }
  // The client is changed only after all checks have passed, so a failed open leaves its tables
  // and current table as they were.
  t->slot = firstUnusedSlot(c);
  // From here the client owns the handle and closeTable releases it.
  closer.t = nullptr;
  Table& ref = *t;
  c.tables[ref.slot] = std::move(t);
  c.openOrder.push_back(ref.slot);
  c.current = ref.slot;
  return ref;
}

// Writes the current image as record n; checkMarked refuses a marked current record.
int writeRecord(Client& c, Table& t, long n, bool checkMarked) {
  // The number 0 means the current record, or a new one when there is none. A negative number or
  // one past the end appends: with 5 records, 9 is written as record 6.
  long count = recordCount(t);
  if (n == 0) n = t.current >= 1 ? t.current : -1;
  bool isCurrent = n == t.current && n >= 1;
  if (!isCurrent) {
    // oldImage must hold the record as it was before this write until indexRecordWritten has run;
    // for a new record that is all blanks. The current record's copy was set when it was read.
    if (n >= 1 && n <= count)
      readAt(t.file, t.headerLength + (n - 1) * static_cast<long>(t.recordLength), t.oldImage.data(), t.recordLength);
    else {
      std::fill(t.oldImage.begin(), t.oldImage.end(), ' ');
    }
  } else if (checkMarked && recordMarked(t) && !navigateToDeleted()) {
    // Only the current record is tested. SETDBRECORDDELETED passes checkMarked as false, or it
    // could not clear a mark.
    return -79;
  }
  bool append = n <= 0 || n > count;
  if (append) n = count + 1;
  if (!append && !t.indexes.empty()) {
    // Read again because the file is shared and the record may have changed since it was loaded.
    // If nothing differs and no memo is waiting, the write is skipped along with its index work.
    readAt(t.file, t.headerLength + (n - 1) * static_cast<long>(t.recordLength), t.oldImage.data(), t.recordLength);
    bool memoSet = std::any_of(t.memos.begin(), t.memos.end(), [](const MemoSlot& m) { return m.set; });
    if (t.oldImage == t.image && !t.changed && !memoSet) {
      t.current = n;
      return 1;
    }
  }
  // Memos go first because writeMemos puts their block numbers into the image written below. A
  // failure here leaves the record in the file untouched. An append gives each memo new blocks, so
  // the new record does not share them with the record it was copied from.
  if (!t.memos.empty()) {
    try {
      writeMemos(t, append);
    } catch (const DbError&) {
      return -21;
    }
  }
  long at = t.headerLength + (n - 1) * static_cast<long>(t.recordLength);
  writeAt(t.file, at, t.image.data(), t.recordLength);
  if (append) {
    // The record and its end byte are in place before the header counts them.
    writeAt(t.file, at + t.recordLength, "\x1A", 1);
    writeCount(t, static_cast<uint32_t>(n));
  }
  // Set before the index step, so -89 means that the record is written and current but its index
  // entries failed.
  t.current = n;
  t.changed = false;
  if (!t.indexes.empty()) {
    try {
      indexRecordWritten(c, t, n, append);
    } catch (const DbError&) {
      t.oldImage = t.image;
      return -89;
    }
  }
  t.oldImage = t.image;
  // Only noted here; closeTable writes it to the header.
  dateBytes(today(), t.updateDate);
  return 1;
}

// After removal or packing: cut the file after count records and rebuild indexes.
void finishShrink(Client& c, Table& t, long count) {
  // With a 65-byte header and 11-byte records, 2 records end at 87 and the file is cut to 88
  // bytes, end byte included. Indexes are rebuilt last because the remaining records may have new
  // numbers.
  long end = t.headerLength + count * static_cast<long>(t.recordLength);
  writeCount(t, static_cast<uint32_t>(count));
  writeAt(t.file, end, "\x1A", 1);
  setFileSize(t.file, end + 1);
  rebuildIndexes(c, t);
  dateBytes(today(), t.updateDate);
}

// Record numbers start at 1: with header 65 and record length 11, record 3 lies at 87.
long recordOffset(const Table& t, long n) { return t.headerLength + (n - 1) * static_cast<long>(t.recordLength); }

std::string fieldText(const Table& t, const Field& f) {
  return std::string(reinterpret_cast<const char*>(&t.image[f.offset]), f.width);
}

std::string trimRight(std::string s) {
  size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}
std::string trimLeft(std::string s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

}  // namespace

// Counts from the file size and not from the header, so records that another program has appended
// are included. The division leaves out the end byte.
long recordCount(Table& t) {
  long size = fileSize(t.file);
  if (size < 0) failInternal(kFailRead);
  if (size < t.headerLength) return 0;
  return (size - t.headerLength) / t.recordLength;
}

bool readRecord(Table& t, long n) {
  if (n < 1) return false;
  // A record past the file's end, or only part of one, is no record; the
  // one read goes in whole or not at all. A number (from an index, say)
  // whose place lies past the largest file offset is none either: cut to
  // the 32-bit offset it would read another record.
  constexpr long kMostOffset = 0x7FFFFFFFL;
  // With header 65 and record length 11 the highest number that passes is 195225780.
  if (n > (kMostOffset - t.headerLength) / static_cast<long>(t.recordLength)) return false;
  std::vector<uint8_t> read(t.recordLength);
  const long got = readSome(t.file, recordOffset(t, n), read.data(), t.recordLength);
  // A read error throws, while a short read just means no such record. In both cases the image,
  // current number and memo texts keep their old state.
  if (got < 0) failInternal(kFailRead);
  if (got < t.recordLength) return false;
  t.image = std::move(read);
  t.oldImage = t.image;
  t.current = n;
  t.changed = false;
  // Waiting memo texts belong to the record being left, so they are dropped together with its
  // unwritten field values.
  for (auto& m : t.memos) {
    m.set = false;
    m.text.clear();
  }
  return true;
}

bool recordMarked(const Table& t) { return !t.image.empty() && t.image[0] == '*'; }

// Ignores case, and the first of several equal names wins. The result points into t.fields, which
// lets callers get the field index by subtraction.
const Field* findField(const Table& t, LPCSTR name) {
  if (!name) return nullptr;
  for (const auto& f : t.fields)
    if (lstrcmpi(f.name.c_str(), name) == 0) return &f;
  return nullptr;
}

Table* findOpenTable(Client& c, const std::string& path) {
  for (int slot : c.openOrder)
    if (lstrcmpi(c.tables[slot]->path.c_str(), path.c_str()) == 0) return c.tables[slot].get();
  return nullptr;
}

void closeTable(Client& c, int slot) {
  // A failure is remembered and not thrown at once, so that the handles are closed and the slot is
  // freed in every case; the code is thrown at the end.
  Table& t = *c.tables[slot];
  int result = 1;
  try {
    closeTableIndexes(c, t);
  } catch (const DbError& e) {
    result = e.code;
  }
  if (t.memo != HFILE_ERROR) _lclose(t.memo);
  t.memo = HFILE_ERROR;
  // The date bytes follow the version byte, hence offset 1. Keys compare across the century: 99,
  // 12, 31 becomes 19991231 and 24, 1, 5 becomes 20240105.
  if (dateKey(t.updateDate) > dateKey(t.fileDate)) {
    if (_llseek(t.file, 1, 0) != 1 || _lwrite(t.file, t.updateDate, 3) != 3) result = -38;
  }
  _lclose(t.file);
  // This destroys t. Callers pass t.slot itself, so slot has to be a copy.
  c.tables[slot].reset();
  c.openOrder.erase(std::remove(c.openOrder.begin(), c.openOrder.end(), slot), c.openOrder.end());
  // The most recently opened of the remaining tables becomes current.
  if (c.current == slot) c.current = c.openOrder.empty() ? -1 : c.openOrder.back();
  if (result != 1) fail(result);
}

// Moves from start in direction dir over record numbers, skipping marked
// records unless the flag is set; past the end re-reads the record that was
// current and fails with -10.
int moveRecords(Table& t, long start, int dir) {
  long was = t.current;
  long count = recordCount(t);
  for (long n = start; n >= 1 && n <= count; n += dir) {
    try {
      if (!readRecord(t, n)) fail(-8);
    } catch (const DbError&) {
      fail(-8);  // a record that cannot be read
    }
    if (navigateToDeleted() || !recordMarked(t)) return 1;
  }
  // Skipped records have replaced the image, so the earlier one is loaded again from the file,
  // without any unwritten values. If that fails, its number is still kept.
  if (was >= 1 && !readRecord(t, was)) t.current = was;
  // With no earlier record, the last skipped one must not stay current.
  if (was < 1) t.current = -1;
  return -10;
}

// Steps by record number, whatever index is selected; stepInOrder is the one that follows an
// index.
int stepRecords(Table& t, int dir) {
  if (t.current < 1) return -32;
  return moveRecords(t, t.current + dir, dir);
}

}  // namespace ql::db3

using namespace ql::db3;

extern "C" {

// ---- Field tags ------------------------------------------------------------------

SHORT CREATEDBFIELDTAG(SHORT count) {
  if (count < 1 || count > 128) return -74;
  // The tag routines run outside the client guard, so memory failure is turned into a code here.
  try {
    size_t slot = 0;
    while (slot < g_tags.size() && g_tags[slot]) ++slot;
    if (slot == g_tags.size()) g_tags.resize(g_tags.size() + 4);
    auto tag = std::make_unique<Tag>();
    tag->fields.resize(count);
    g_tags[slot] = std::move(tag);
    return static_cast<SHORT>(slot + 1);
  } catch (const std::bad_alloc&) {
    return -20;
  }
}

SHORT SETDBFIELDTAG(SHORT tagNumber, SHORT field, LPCSTR name, LPCSTR type, SHORT width, SHORT decimals) {
  Tag* tag = findTag(tagNumber);
  if (!tag) return -7;
  if (field < 1 || field > static_cast<int>(tag->fields.size())) return -75;
  if (!validFieldName(name)) return -4;
  char kind = 0;
  // The digits are the same codes that GETDBFIELDTYPE returns: 1 C, 2 L, 3 D, 4 N, 5 M. Types of
  // fixed width override the caller's width and decimals.
  switch (type ? type[0] : 0) {
    case 'C': case 'c': case '1': kind = 'C'; break;
    case 'L': case 'l': case '2': kind = 'L'; width = 1; decimals = 0; break;
    case 'D': case 'd': case '3': kind = 'D'; width = 8; decimals = 0; break;
    case 'N': case 'n': case '4': kind = 'N'; break;
    case 'M': case 'm': case '5': kind = 'M'; width = 10; decimals = 0; break;
    default: return -6;
  }
  if (kind == 'C') {
    if (width < 1 || width > 254) return -73;
    decimals = 0;
  }
  // Decimals need room for the point and one digit before it: width 5 allows 3, as in 9.999, and 4
  // gives -82. Widths 1 and 2 without decimals are let through first, since width 1 would fail
  // that rule.
  if (kind == 'N' && !((width == 1 || width == 2) && decimals == 0)) {
    if (width < 1 || width > 19) return -73;
    if (decimals < 0 || decimals > 15 || decimals > width - 2) return -82;
  }
  // The field's own entry is left out so that it can be set again under the same name. Unset
  // fields have empty names and cannot match.
  for (size_t i = 0; i < tag->fields.size(); ++i)
    if (static_cast<int>(i) != field - 1 && lstrcmpi(tag->fields[i].name.c_str(), name) == 0) return -80;
  tag->fields[field - 1] = {upperText(name), kind, width, decimals};
  return 1;
}

SHORT FREEDBFIELDTAG(SHORT tagNumber) {
  if (!findTag(tagNumber)) return -7;
  // The slot is emptied, not erased, so the other tags keep their numbers.
  g_tags[tagNumber - 1].reset();
  return 1;
}

// ---- Tables ------------------------------------------------------------------------

SHORT CREATEDBFILE(LPCSTR name, SHORT tagNumber, SHORT keepExisting) {
  return guardStatus([&] {
    Client& c = client();
    std::string path = normaliseName(name, ".DBF", true);
    Tag* tag = findTag(tagNumber);
    if (!tag) fail(-7);
    size_t n = tag->fields.size();
    if (n < 1 || n > 128) fail(-75);
    long sum = 0;
    bool memo = false;
    for (const auto& f : tag->fields) {
      // Also catches fields that were never set, whose names are empty.
      if (!validFieldName(f.name.c_str())) fail(-4);
      // strchr finds the terminating NUL as well, so type 0 needs its own test.
      if (!std::strchr("CDLMN", f.type) || !f.type) fail(-6);
      sum += f.width;
      memo = memo || f.type == 'M';
    }
    if (sum > 4000) fail(-42);
    // The client's own open copy must be closed before the file is replaced; with keepExisting 1
    // it is a refusal instead.
    if (Table* open = findOpenTable(c, path)) {
      if (keepExisting == 1) fail(-76);
      closeTable(c, open->slot);
    }
    // The length is 32 fixed bytes, 32 for each field and the end byte of the list. Three fields
    // give 129, with 0x0D at 128 and the file's end byte 0x1A at 129.
    int headerLength = static_cast<int>(32 * n + 33);
    std::vector<uint8_t> header(headerLength + 1, 0);
    header[0] = memo ? 0x83 : 0x03;
    uint8_t date[3];
    dateBytes(today(), date);
    std::memcpy(&header[1], date, 3);
    header[8] = static_cast<uint8_t>(headerLength);
    header[9] = static_cast<uint8_t>(headerLength >> 8);
    int recordLength = 1;
    for (size_t i = 0; i < n; ++i) {
      const TagField& f = tag->fields[i];
      uint8_t* d = &header[32 + 32 * i];
      std::string fname = f.name.substr(0, 10);
      size_t cut = fname.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
      if (cut != std::string::npos) fname.resize(cut);
      // The header starts zero-filled, so a shorter name is already ended by zeros.
      std::memcpy(d, fname.data(), fname.size());
      char type = f.type;
      int width = f.width, decimals = f.decimals;
      if (width < 1) width = 1;
      if (width > 254) width = 254;
      if (type == 'N') {
        if (width > 19) width = 19;
        if (width <= 2) decimals = 0;
        else if (decimals >= width - 1) decimals = width - 2;
      } else {
        decimals = 0;
      }
      if (type == 'D') width = 8;
      if (type == 'L') width = 1;
      if (type == 'M') width = 10;
      d[11] = static_cast<uint8_t>(type);
      d[16] = static_cast<uint8_t>(width);
      d[17] = static_cast<uint8_t>(decimals);
      d[20] = 1;
      // Adds the width as adjusted above, so that the record length agrees with the descriptors;
      // openTable refuses a table whose fields exceed it.
      recordLength += width;
    }
    header[10] = static_cast<uint8_t>(recordLength);
    header[11] = static_cast<uint8_t>(recordLength >> 8);
    header[headerLength - 1] = 0x0D;
    header[headerLength] = 0x1A;
    if (keepExisting == 1 && fileExists(path)) fail(-36);
    // _lcreat empties an existing file, so the test for keepExisting has to come first.
    HFILE f = _lcreat(path.c_str(), 0);
    if (f == HFILE_ERROR) failInternal(kFailCreate);
    bool ok = _hwrite(f, header.data(), static_cast<LONG>(header.size())) == static_cast<LONG>(header.size());
    _lclose(f);
    if (!ok) fail(-38);
    // Has to precede openTable, which refuses a table of version 0x83 when its memo file cannot be
    // opened.
    if (memo) createMemoFile(withExtension(path, ".DBT"));
    openTable(c, path);
    return 1;
  });
}

SHORT OPENDBFILE(LPCSTR name) {
  return guardStatus([&] {
    if (!name) fail(-36);
    Table& t = openTable(client(), normaliseName(name, ".DBF", false));
    // The -10 of an empty table, or of one with all records marked, is ignored: the table is open
    // all the same, without a current record if it had none.
    moveRecords(t, 1, 1);
    return 1;
  });
}

SHORT SELECTDBFILE(LPCSTR name) {
  return guardStatus([&] {
    // Unlike OPENDBFILE this does not move: an open table keeps its record, and a newly opened one
    // has none.
    openTable(client(), normaliseName(name, ".DBF", true));
    return 1;
  });
}

SHORT CLOSEDBFILE(LPCSTR name) {
  return guardStatus([&] {
    Client& c = client();
    Table* t = findOpenTable(c, normaliseName(name, ".DBF", false));
    if (!t) fail(-41);
    closeTable(c, t->slot);
    return 1;
  });
}

SHORT CLOSEALLDBFILES(void) {
  return guardStatus([&] {
    Client& c = client();
    int result = 1;
    // closeTable takes the slot out of openOrder before it throws, so the loop ends even when
    // closing fails. The first failure is the one returned.
    while (!c.openOrder.empty()) {
      try {
        closeTable(c, c.openOrder.back());
      } catch (const DbError& e) {
        if (result == 1) result = e.code;
      }
    }
    removeClient(&c);
    return result;
  });
}

SHORT DELETEDBFILE(LPCSTR name) {
  return guardStatus([&] {
    Client& c = client();
    std::string path = normaliseName(name, ".DBF", false);
    int before = c.current;
    bool wasOpen = findOpenTable(c, path) != nullptr;
    // A closed table is opened first, so a file that is not a valid table is refused and not
    // deleted.
    Table& t = openTable(c, path);
    // The paths are copied before the indexes are closed, as they are needed for deleting the
    // files afterwards.
    std::vector<std::string> indexFiles;
    for (int slot : t.indexes) indexFiles.push_back(c.indexes[slot]->path);
    try {
      closeTableIndexes(c, t);
    } catch (const DbError&) {
      fail(-29);
    }
    closeTable(c, t.slot);
    // Opening the table just to delete it made it current, so the earlier choice is put back.
    if (!wasOpen && before >= 0 && c.tables[before]) c.current = before;
    OFSTRUCT of{};
    // Failures to delete index files are ignored; only the table file decides the result.
    for (const auto& p : indexFiles) OpenFile(p.c_str(), &of, OF_DELETE);
    if (OpenFile(path.c_str(), &of, OF_DELETE) == HFILE_ERROR) fail(-36);
    return 1;
  });
}

SHORT PACKDBFILE(void) {
  return guardStatus([&] {
    Client& c = client();
    Table& t = requireTable();
    long count = recordCount(t), kept = 0;
    std::vector<uint8_t> rec(t.recordLength);
    try {
      for (long n = 1; n <= count; ++n) {
        // Packs in place in one pass. kept never exceeds n, so a write cannot reach a record still
        // to be read: with record 2 of 3 marked, record 3 moves to place 2.
        readAt(t.file, recordOffset(t, n), rec.data(), t.recordLength);
        if (rec[0] == '*') continue;
        ++kept;
        if (kept != n) writeAt(t.file, recordOffset(t, kept), rec.data(), t.recordLength);
      }
      finishShrink(c, t, kept);
    } catch (const DbError&) {
      fail(-31);
    }
    // The old number may now mean another record, so it is dropped and the last remaining record
    // becomes current. With none left the table has no current record.
    t.current = -1;
    std::fill(t.image.begin(), t.image.end(), ' ');
    moveRecords(t, kept, -1);
    return 1;
  });
}

DWORD GETDBFILENAME(void) {
  return guardText([] { return textResult(requireTable().path); });
}

// ---- Fields ---------------------------------------------------------------------------

SHORT GETDBFIELDCOUNT(void) {
  return guardStatus([] { return static_cast<int>(requireTable().fields.size()); });
}

DWORD GETDBFIELDNAME(SHORT number) {
  return guardText([&] {
    Table& t = requireTable();
    if (number < 1 || number > static_cast<int>(t.fields.size())) fail(-11);
    return textResult(t.fields[number - 1].name, 20);
  });
}

SHORT GETDBFIELDTYPE(LPCSTR name) {
  return guardStatus([&] {
    const Field* f = findField(requireTable(), name);
    if (!f) fail(-4);
    const char* p = std::strchr("CLDNM", f->type);
    // strchr also matches the terminating NUL, so type 0 is refused separately.
    if (!p || !f->type) fail(-6);
    return static_cast<int>(p - "CLDNM") + 1;
  });
}

SHORT GETDBFIELDWIDTH(LPCSTR name) {
  return guardStatus([&] {
    const Field* f = findField(requireTable(), name);
    if (!f) fail(-4);
    return f->width;
  });
}

SHORT GETDBFIELDPRECISION(LPCSTR name) {
  return guardStatus([&] {
    const Field* f = findField(requireTable(), name);
    if (!f) fail(-4);
    return f->decimals;
  });
}

DWORD GETDBFIELDVALUE(LPCSTR name) {
  return guardText([&] {
    Table& t = requireTable();
    const Field* f = findField(t, name);
    if (!f) fail(-4);
    if (recordMarked(t) && !navigateToDeleted()) fail(-79);
    std::string raw = fieldText(t, *f);
    switch (f->type) {
      // Numbers are stored right-aligned and lose their leading blanks; text in the default case
      // loses its trailing ones.
      case 'N': return textResult(trimLeft(raw));
      case 'D': {
        std::string out;
        if (!formatDate(raw, client().dateFormat, out)) fail(-90);
        return textResult(out);
      }
      case 'M': {
        std::string text;
        try {
          // Memo slots are keyed by field index, which is the pointer's distance from the first
          // field.
          text = memoText(t, static_cast<int>(f - t.fields.data()));
        } catch (const DbError& e) {
          fail(e.code == -88 ? -88 : -23);
        }
        return textResult(text, 16);
      }
      default: return textResult(trimRight(raw));
    }
  });
}

SHORT SETDBFIELDVALUE(LPCSTR name, LPCSTR value) {
  return guardStatus([&] {
    Table& t = requireTable();
    const Field* f = findField(t, name);
    if (!f) fail(-4);
    std::string v = value ? value : "";
    uint8_t* at = &t.image[f->offset];
    // Copies the full field width, so each caller must pass at least that many characters. Only
    // the image changes; the file is written by writeRecord.
    auto store = [&](const std::string& s) {
      std::memcpy(at, s.data(), f->width);
      t.changed = true;
    };
    switch (f->type) {
      case 'C': {
        // Pads with blanks or cuts: in a field of width 5, "ABCDEFG" is stored as "ABCDE".
        v.resize(f->width, ' ');
        store(v);
        return 1;
      }
      case 'D': {
        if (v.empty()) {
          store(std::string(f->width, ' '));
          return 1;
        }
        std::string date;
        if (!parseDate(v, client().dateFormat, date) || !validDate(date)) fail(-60);
        // The date has eight characters and store copies the field's width, so any other width is
        // refused first.
        if (f->width != 8) fail(-62);
        store(date);
        return 1;
      }
      case 'L': {
        if (!value) fail(-62);
        // c stays 0 for an unknown value, which is then refused; an empty value stores a blank.
        // The length tests below keep an empty value from matching the NUL that strchr also finds.
        char c = v.empty() ? ' ' : 0;
        if (v.size() == 1 && std::strchr("0FNfn", v[0])) c = 'N';
        if (v.size() == 1 && std::strchr("1TYty", v[0])) c = 'Y';
        if (!c || v.size() > 1 || f->width < 1) fail(-62);
        std::string s(f->width, ' ');
        s[0] = c;
        store(s);
        return 1;
      }
      case 'N': {
        double number = 0;
        // A null value stores zero.
        if (value && !parseNumberField(v, number)) fail(-62);
        std::string text;
        bool fits = numberText(number, f->width, f->decimals, text);
        // A number that does not fit is stored as asterisks, and the call still returns -62.
        text.resize(f->width, '*');
        store(text);
        if (!fits) fail(-62);
        return 1;
      }
      case 'M': {
        if (v.size() > 5000) fail(-73);
        // The text waits in its memo slot until the record is written; moving to another record
        // drops it.
        setMemoText(t, static_cast<int>(f - t.fields.data()), v);
        t.changed = true;
        return 1;
      }
      default: fail(-62);
    }
  });
}

// ---- Records ---------------------------------------------------------------------------

LONG GETDBRECORDCOUNT(void) {
  return guardNumber([] {
    Table& t = requireTable();
    long size = fileSize(t.file);
    // Tested here to give -37, since recordCount would fail with the internal read code.
    if (size < 0) fail(-37);
    return recordCount(t);
  });
}

LONG GETDBRECORDNUMBER(void) {
  return guardNumber([] {
    Table& t = requireTable();
    if (recordCount(t) == 0 || t.current < 1) fail(-32);
    return t.current;
  });
}

SHORT GOTODBRECORD(LONG number) {
  return guardStatus([&] {
    Table& t = requireTable();
    long was = t.current;
    if (!readRecord(t, number)) {
      // The earlier record stays current but is read again, so unwritten field values are lost.
      if (was >= 1) readRecord(t, was);
      return -10;
    }
    // The marked record has become current even though the result is -87.
    if (recordMarked(t) && !navigateToDeleted()) return -87;
    return 1;
  });
}

SHORT FIRSTDBRECORD(void) {
  return guardStatus([] { return moveRecords(requireTable(), 1, 1); });
}

SHORT LASTDBRECORD(void) {
  return guardStatus([] {
    Table& t = requireTable();
    return moveRecords(t, recordCount(t), -1);
  });
}

SHORT NEXTDBRECORD(void) {
  return guardStatus([] { return stepRecords(requireTable(), 1); });
}

SHORT PREVIOUSDBRECORD(void) {
  return guardStatus([] { return stepRecords(requireTable(), -1); });
}

SHORT WRITEDBRECORD(LONG number) {
  return guardStatus([&] {
    Client& c = client();
    Table& t = requireTable();
    try {
      return writeRecord(c, t, number, true);
    } catch (const DbError& e) {
      // Codes that writeRecord returns, such as -79, pass unchanged; other failures thrown out of
      // it become -8.
      return e.code == -21 || e.code == -89 ? e.code : -8;
    }
  });
}

SHORT SETDBRECORDDELETED(SHORT flag) {
  return guardStatus([&] {
    Client& c = client();
    Table& t = requireTable();
    if (recordCount(t) == 0) return -15;
    if (t.current < 1) return -32;
    if (flag != 0 && flag != 1) return -86;
    // Loads the record afresh so that unwritten field values are not saved along with the mark.
    if (!readRecord(t, t.current)) return -10;
    t.image[0] = flag ? '*' : ' ';
    t.changed = true;
    int r = writeRecord(c, t, t.current, false);
    if (r != 1) return r;
    if (flag && !navigateToDeleted()) {
      long here = t.current;
      // A marked record should not stay current while marked ones are skipped, so the next one in
      // order is tried, then the one before. Each failed step goes back to the record itself,
      // which stays current if both fail.
      if (stepInOrder(c, t, 1) != 1) {
        readRecord(t, here);
        if (stepInOrder(c, t, -1) != 1) readRecord(t, here);
      }
    }
    return 1;
  });
}

SHORT GETDBRECORDDELETED(void) {
  return guardStatus([] {
    Table& t = requireTable();
    if (recordCount(t) == 0 || t.current < 1) return -32;
    return recordMarked(t) ? 1 : 0;
  });
}

SHORT REMOVEDBRECORDS(LONG first, LONG last) {
  return guardStatus([&] {
    Client& c = client();
    Table& t = requireTable();
    long count = recordCount(t);
    if (first < 1 || first > last || last > count) return -78;
    long removed = last - first + 1;
    try {
      std::vector<uint8_t> rec(t.recordLength);
      // Shifts the later records down in rising order, so none is overwritten before it is read.
      // Removing 2 to 3 of 5 moves 4 to 2 and 5 to 3.
      for (long n = last + 1; n <= count; ++n) {
        readAt(t.file, recordOffset(t, n), rec.data(), t.recordLength);
        writeAt(t.file, recordOffset(t, n - removed), rec.data(), t.recordLength);
      }
      finishShrink(c, t, count - removed);
    } catch (const DbError&) {
      return -8;
    }
    long cur = t.current, left = count - removed;
    // Follows the current record to its new number. After removing 2 to 3 of 5, record 5 becomes
    // 3, and 2 or 3 becomes 2. After removing 4 to 5, a removed current record becomes 3, the last
    // one left.
    if (cur > last) cur -= removed;
    else if (cur >= first) cur = first > left ? left : first;
    // Cleared first, so that an emptied table or a failed read leaves no current record.
    t.current = -1;
    if (cur >= 1 && readRecord(t, cur) && recordMarked(t) && !navigateToDeleted()) moveRecords(t, cur, 1);
    return 1;
  });
}

}  // extern "C"
