// Internals of the dBASE library: clients, tables, memo buffers, indexes and
// the helpers the export shims share. See docs/dbase.md.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/types.h"

namespace ql::db3 {

// A failure inside the library: the negative error code the export returns.
struct DbError {
  int code;
};
[[noreturn]] void fail(int code);
// Records an internal failure number in the client and fails with its code.
[[noreturn]] void failInternal(int number);
int codeForFailure(int number);

// Internal failure numbers used by the file helpers.
constexpr int kFailCreate = 100, kFailOpen = 120, kFailRead = 140, kFailWrite = 160;

struct Field {
  std::string name;  // upper case, at most 10 characters
  char type = 'C';
  int width = 0;
  int decimals = 0;
  int offset = 0;  // within the record; the first field is at 1
};

struct MemoSlot {
  int field = 0;  // index among the table's fields
  std::string text;
  bool set = false;  // set and not yet written
};

struct Expr;  // compiled key expression (expr.cpp)
struct ExprDeleter {
  void operator()(Expr* e) const;
};
using ExprPtr = std::unique_ptr<Expr, ExprDeleter>;

struct Table {
  int slot = 0;
  std::string path;  // normalised DOS path
  HFILE file = HFILE_ERROR;
  HFILE memo = HFILE_ERROR;
  bool changed = false;
  long current = -1;  // current record number, -1 none
  int recordLength = 0;
  int headerLength = 0;
  uint8_t version = 3;
  uint8_t fileDate[3] = {0, 0, 0};
  uint8_t updateDate[3] = {0, 0, 0};
  std::vector<Field> fields;
  std::vector<MemoSlot> memos;
  std::vector<uint8_t> oldImage, image;  // record length each
  std::vector<int> indexes;              // slots of the table's open indexes
  int selected = -1;                     // selected index slot, -1 none
};

struct Index {
  int slot = 0;
  std::string path;
  HFILE file = HFILE_ERROR;
  int table = -1;
  ExprPtr expr;
  std::string expression;
  uint32_t root = 0, pages = 0;
  int keyLength = 0, keysPerPage = 0, entrySize = 0;
  bool numeric = false;  // key type 1 (numbers and dates as doubles)
  bool unique = false;
  char kind = 'C';  // result type of the expression: C, N or D
  // Pages read or written through this index, as they are in the file: the
  // index is this client's own while it is open (its root and page count are
  // kept here too), so the file holds nothing newer.
  mutable std::unordered_map<uint32_t, std::array<uint8_t, 512>> pageCache;
};

struct Client {
  HTASK task = 0;
  std::vector<std::unique_ptr<Table>> tables;   // slot = position
  std::vector<std::unique_ptr<Index>> indexes;  // slot = position
  std::vector<int> openOrder;                   // open tables, oldest first
  int current = -1;                             // current table slot
  int lastFailure = 0;
  std::string dateFormat = "MM/DD/YY";
};

// The client of the running export (set by the entry guard).
Client& client();
Table* currentTable();  // null when there is none
Table& requireTable();  // fails with -12 when there is none
bool navigateToDeleted();
void removeClient(Client* c);
size_t clientCountForTests();
Table* currentTableForTests();  // the calling task's current table
// Enters the calling task's client for the life of the object (tests).
class ClientForTests {
 public:
  ClientForTests();
  ~ClientForTests();
 private:
  void* entry_;
};

// ---- Files -------------------------------------------------------------------
// Exact reads and writes at an offset through the platform's file routines;
// a short transfer fails with the internal failure of reading or writing.
void readAt(HFILE f, long offset, void* buffer, long size);
long readSome(HFILE f, long offset, void* buffer, long size);  // bytes read, -1 error
void writeAt(HFILE f, long offset, const void* buffer, long size);
long fileSize(HFILE f);
void setFileSize(HFILE f, long size);
// Normalises a table or index name: default extension, qualified DOS form,
// upper case. validate adds the 8.3 name check (-56).
std::string normaliseName(LPCSTR name, const char* extension, bool validate);
bool fileExists(const std::string& path);
std::string withExtension(const std::string& path, const char* extension);

// ---- Dates and numbers (dates.cpp) ----------------------------------------------
bool formatDate(std::string_view ccyymmdd, std::string_view format, std::string& out);
bool parseDate(std::string_view text, std::string_view format, std::string& ccyymmdd);
bool validDate(std::string_view ccyymmdd);
bool blankDate(std::string_view ccyymmdd);
long dayNumber(std::string_view ccyymmdd);  // of a valid date
std::string fromDayNumber(long day);        // the empty date for 0
std::string today();                        // "CCYYMMDD" from the clock
std::string timeText();                     // "HH:MM:SS"
// Right-aligned number text of width characters with decimals; all '*' and
// false when it does not fit.
bool numberText(double value, int width, int decimals, std::string& out);
// Parses the numeric field syntax; false when the text is not a number.
bool parseNumberField(std::string_view text, double& value);
// The leading number of a text (0 when there is none).
double leadingNumber(std::string_view text);
// Test hook: a fixed date "CCYYMMDD" and time for today() and timeText();
// empty restores the clock.
void setClockForTests(const std::string& date, const std::string& time);

// ---- Tables (table.cpp) ------------------------------------------------------------
long recordCount(Table& t);
bool readRecord(Table& t, long n);  // false: no such record
bool recordMarked(const Table& t);
// Reads from start on in direction dir, skipping marked records unless the
// flag is set; past the end re-reads the record that was current: -10.
int moveRecords(Table& t, long start, int dir);
const Field* findField(const Table& t, LPCSTR name);
void closeTable(Client& c, int slot);
Table* findOpenTable(Client& c, const std::string& path);

// ---- Memos (memo.cpp) ----------------------------------------------------------------
void openMemoFile(Table& t);  // -88 when it cannot be opened
void createMemoFile(const std::string& dbtPath);
std::string memoText(Table& t, int fieldIndex);  // set text or text from file
void setMemoText(Table& t, int fieldIndex, std::string_view text);
void writeMemos(Table& t, bool append);  // -21 on failure
std::string readMemoBlock(HFILE f, long block, long size);

// ---- Indexes (index.cpp) ----------------------------------------------------------------
void indexRecordWritten(Client& c, Table& t, long n, bool append);  // -89 on failure
void rebuildIndexes(Client& c, Table& t);
void closeIndex(Client& c, int slot);
void closeTableIndexes(Client& c, Table& t);
// Moves one record on (dir 1) or back (-1) in the current order (the selected
// index, else record numbers), skipping marked records unless the navigate
// flag is set; returns 1 or the failure code without throwing.
int stepInOrder(Client& c, Table& t, int dir);

// ---- Key expressions (expr.cpp) ---------------------------------------------------------
struct KeyValue {
  char type = 'C';  // C, N, D, L
  std::string text;
  double number = 0;
  bool logical = false;
};
// Compiles an expression for a table; fails with the compile error code.
ExprPtr compileExpr(Client& c, int tableSlot, std::string_view text);
// Evaluates against the table's record image (and other tables' current images).
KeyValue evalExpr(Client& c, const Expr& e, const std::vector<uint8_t>& record);

}  // namespace ql::db3
