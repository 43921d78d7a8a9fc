// Text import and export of records (see textport.h). Record fields are
// reached through the text engine's field places (text/searchdrv.h): a
// record field of the background with the text a page holds for it.
#include "reader/textport.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/hostfile.h"
#include "reader/textrecords.h"
#include "store/booklist.h"
#include "store/layer.h"
#include "store/msgids.h"
#include "store/pagelist.h"
#include "text/field.h"
#include "text/layout.h"
#include "text/searchdrv.h"
#include "store/objref.h"
#include "values/value.h"

namespace ql::reader {
namespace {

// Moves text between a host file and the record fields of pages that share one background. The two
// C entry points go through transferRecords, which builds the format and calls importTextRecords
// or exportTextRecords. Both resolve the page reference with placeOf and list the fields with
// recordFields, whose order is the order of the values in a record. Import adds one page per
// record behind the given page; export walks the whole book and collects the pages with the same
// background.
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;  // far more records than a book holds
constexpr WORD kPageIdAt = 8;                         // in a page-table entry
constexpr WORD kBadNumber = 4010;

// Where a page reference leads: its book and its place in the page order.
struct PagePlace {
  HOBJFILE file = 0;
  WORD entry = 0;  // the book entry (its book record moves as pages are added)
  WORD index = 0;
  OBJID background = 0;
};

// Look the book up again after any page insertion instead of keeping the pointer.
BYTE* bookOf(WORD entry) {
  CDBBOOKENTRY* e = ql::store::bookEntryOf(entry);
  return e ? e->lpBook : nullptr;
}

// 0 means that the book or the entry could not be reached; callers test for it before using the
// id.
OBJID pageIdAt(WORD entry, WORD index) {
  BYTE e[CHUNK_ENTRY];
  CDBSTATUS st = 0;
  BYTE* book = bookOf(entry);
  return book && ql::store::layerEntry(&st, book, true, index, e) ? ql::load32(e + kPageIdAt) : 0;
}

OBJID backgroundOf(HOBJFILE file, OBJID page) {
  CDBSTATUS st = 0;
  auto* p = static_cast<BYTE*>(OBJLOCK(&st, file, page));
  if (!p || st) return 0;
  const OBJID bk = ql::load32(p + PAGE_BKGND);
  OBJUNLOCK(&st, p);
  return bk;
}

// The layer is loaded before layerOf looks it up. References to anything but a page are refused,
// as is a page whose background cannot be read, so `out` is usable only after true.
bool placeOf(DWORD pageRef, PagePlace* out) {
  if (!pageRef || CDBREFKIND(pageRef) != VK_LAYERREF) return false;
  CDBSTATUS st = 0;
  if (!CDBLOADLAYER(&st, LOWORD(pageRef), 1)) return false;
  const CDBLAYER* page = ql::store::layerOf(LOWORD(pageRef));
  CDBBOOKENTRY* entry = page ? ql::store::bookEntryOf(page->hBookEntry) : nullptr;
  if (!page || !page->isPage() || !entry || !entry->lpBook) return false;
  out->file = entry->hObjFile;
  out->entry = page->hBookEntry;
  out->index = page->iPage;
  out->background = backgroundOf(out->file, page->idObject);
  return out->background != 0;
}

// The record fields of the place's background, as page `index` holds them.
std::vector<ql::text::FieldPlace> recordFields(const PagePlace& at, WORD index) {
  ql::text::SearchScope scope;
  scope.thisPageOnly = true;
  scope.recordFieldsOnly = true;
  std::vector<ql::text::FieldPlace> out;
  BYTE* book = bookOf(at.entry);
  if (!book) return out;
  // Further narrows the engine's list to record fields that lie on this very background.
  for (const ql::text::FieldPlace& f : ql::text::fieldsInScope(at.file, book, index, scope))
    if (f.layer == at.background && f.type == ql::text::kTypeRecordField) out.push_back(f);
  return out;
}

// A record field's whole text becomes `text`; false when it is too long.
bool writeField(HOBJFILE file, const ql::text::FieldPlace& f, const std::string& text) {
  // Checked before the field is opened: a text that is too long leaves it unchanged, and the
  // length is later passed on as a WORD.
  if (text.size() > ql::text::kMaxTextLength) return false;
  bool ok = false;
  ql::text::withField(file, f, [&] {
    // Replaces the range from 0 to the current length, that is the whole text; the lines are then
    // laid out again for the new text. `ok` stays false unless the replacement ran and succeeded.
    ok = FLDREPLACETEXT(0, ql::text::current().wTextLength, text.data(), static_cast<WORD>(text.size())) != 0;
    ql::text::markLayoutPending();
    FLDLAYOUTLINES(0, 0, 0);
  });
  return ok;
}

std::string readField(HOBJFILE file, const ql::text::FieldPlace& f) {
  std::string text;
  ql::text::withField(file, f, [&] {
    // Copied while the field is still open, because the bytes belong to the text engine.
    if (const char* t = ql::text::textBytes()) text.assign(t, ql::text::current().wTextLength);
  });
  return text;
}

bool readFile(const std::string& path, std::string* out) {
  std::error_code ec;
  // With an error code the test does not throw; a directory or a missing path simply gives false.
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::optional<std::string> bytes = ql::platform::host::readText(path, kMaxFileBytes);
  if (bytes) *out = std::move(*bytes);
  return bytes.has_value();
}

bool formatOf(BOOL fixed, LPCSTR form, TextFormat* out) {
  out->delimited = !fixed;
  out->delimiter = !fixed && form ? form : "";
  // A delimited format is always accepted, a null form giving an empty delimiter. A fixed one
  // needs a form that parses as field lengths.
  return !fixed || (form && parseFieldLengths(form, &out->lengths));
}

}  // namespace

TextPortResult importTextRecords(DWORD pageRef, const std::string& hostPath, const TextFormat& format) {
  TextPortResult r;
  PagePlace at;
  if (!placeOf(pageRef, &at)) return r.error = ERR_NOPAGE, r;
  const std::vector<ql::text::FieldPlace> fields = recordFields(at, at.index);
  if (fields.empty()) return r.error = ERR_NORECORDFIELDS, r;
  std::string bytes;
  if (!readFile(hostPath, &bytes)) return r.error = ERR_TEXTFILEOPEN, r;
  // The file is read and parsed in full before the first page is added, so a failure up to here
  // leaves the book as it was.
  const std::vector<TextRecord> records = readTextRecords(bytes, format);
  // This reference is released after the loop, which is why a failed insertion leaves the loop
  // with break and not with return.
  const DWORD book = [&] {
    CDBSTATUS st = 0;
    return CDBBOOKOFVALUE(&st, pageRef);
  }();
  if (!book || book == CDBREF_NULL) return r.error = ERR_NOPAGE, r;
  for (const TextRecord& record : records) {
    CDBSTATUS st = 0;
    // Counting the pages already added keeps the file's order: behind page index 4, the third
    // record (r.records is 2) goes to index 7.
    const auto position = static_cast<WORD>(at.index + 1 + r.records);
    if (!CDBSENDVALUE(&st, book, GOMSG_INSERTPAGE, position, static_cast<OBJARG>(at.background)) || st) {
      // Pages added before the failure stay in the book and are included in r.records.
      r.error = st ? st : ERR_NOPAGE;
      break;
    }
    const OBJID page = pageIdAt(at.entry, position);
    ++r.records;
    // Values beyond the last field are dropped, and fields beyond the last value are not written.
    for (size_t i = 0; i < fields.size() && i < record.size() && page; ++i) {
      if (record[i].empty()) continue;
      ql::text::FieldPlace f = fields[i];
      // The list was made for the starting page; the new page has the same background, so only the
      // page id has to change.
      f.page = page;
      if (!writeField(at.file, f, record[i])) ++r.tooLong;
    }
  }
  CDBDEREFVALUE(book);
  // Reported only when no insertion failed. Records after a rejected text are still imported.
  if (!r.error && r.tooLong) r.error = ERR_FIELDTOOLONG;
  return r;
}

TextPortResult exportTextRecords(DWORD pageRef, const std::string& hostPath, const TextFormat& format) {
  TextPortResult r;
  PagePlace at;
  if (!placeOf(pageRef, &at)) return r.error = ERR_NOPAGE, r;
  // Only tests that the background has record fields; the texts are listed page by page below.
  if (recordFields(at, at.index).empty()) return r.error = ERR_NORECORDFIELDS, r;
  BYTE* book = bookOf(at.entry);
  const WORD pages = book ? ql::load16(book + BOOK_PAGECOUNT) : 0;
  std::vector<TextRecord> records;
  for (WORD p = 0; p < pages; ++p) {
    const OBJID page = pageIdAt(at.entry, p);
    // Pages are taken from the start of the book, not from the given page, and those with another
    // background are skipped.
    if (!page || backgroundOf(at.file, page) != at.background) continue;
    TextRecord record;
    for (const ql::text::FieldPlace& f : recordFields(at, p)) record.push_back(readField(at.file, f));
    records.push_back(std::move(record));
  }
  if (!ql::platform::host::writeWhole(hostPath, writeTextRecords(records, format))) return r.error = ERR_TEXTFILEWRITE, r;
  // Set only after the file is written, so a failed export reports no records.
  r.records = records.size();
  return r;
}

}  // namespace ql::reader

namespace {

using Transfer = ql::reader::TextPortResult (*)(DWORD, const std::string&, const ql::reader::TextFormat&);

// The C form of either direction: the format from its words, then the move.
WORD transferRecords(Transfer move, WORD noFile, DWORD pageRef, LPCSTR hostPath, BOOL fixed, LPCSTR form,
                     DWORD* records) {
  ql::reader::TextFormat format;
  // Bad field lengths are reported before the path is looked at.
  if (!ql::reader::formatOf(fixed, form, &format)) return ql::reader::kBadNumber;
  if (!hostPath) return noFile;
  const ql::reader::TextPortResult r = move(pageRef, hostPath, format);
  // Filled in even when the move returns an error, so a caller can learn how many records a
  // partial import added. The two early returns above leave it untouched.
  if (records) *records = static_cast<DWORD>(r.records);
  return r.error;
}

}  // namespace

extern "C" {

WORD TEXTIMPORTRECORDS(DWORD pageRef, LPCSTR hostPath, BOOL fixed, LPCSTR form, DWORD* records) {
  return transferRecords(ql::reader::importTextRecords, ql::reader::ERR_TEXTFILEOPEN, pageRef, hostPath, fixed, form,
                         records);
}

WORD TEXTEXPORTRECORDS(DWORD pageRef, LPCSTR hostPath, BOOL fixed, LPCSTR form, DWORD* records) {
  return transferRecords(ql::reader::exportTextRecords, ql::reader::ERR_TEXTFILEWRITE, pageRef, hostPath, fixed, form,
                         records);
}

}  // extern "C"
