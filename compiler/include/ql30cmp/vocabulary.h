// The word tables of Quilltalk: resources of type 100 of QL30CMP, loaded on
// first use and kept for the life of the library.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "platform/types.h"

namespace ql::cmp {

// Resource ids of the word tables (type 100).
enum WordTableId : WORD {
  kTableFixedTexts = 102,     // fixed characters and words of the scanner (not a word table)
  kTableArticles = 103,       // "the", "array"
  kTableOperators = 104,      // operator and punctuation symbols -> token numbers
  kTableContextWords = 105,   // words whose token the token filter decides -> token numbers
  kTableKeyNames = 109,       // key names -> virtual-key codes
  kTableKeywords = 110,       // command and keyword words -> token numbers
  kTableFunctions = 111,      // built-in function names -> function numbers
  kTableProperties = 112,     // object property words -> property ids (chained layout)
  kTableSysProperties = 113,  // system property names -> system property numbers
  kTableDllTypes = 114,       // parameter and result types of library declarations
  kTableMessages = 116,       // built-in message names -> message numbers
  kTableValueTypes = 117,     // declaration types of variables -> type codes (signed)
  kTableKeywordValues = 118,  // keyword values of properties and arguments
};

// Every word table, in resource order.
constexpr WORD kWordTables[] = {103, 104, 105, 109, 110, 111, 112, 113, 114, 116, 117, 118};

class WordTable {
 public:
  struct Entry {
    const char* word;  // zero-terminated, inside the table's bytes
    WORD number;
    WORD hash;         // SYMHASH of the word
  };

  // Reads a stored table; false (and an empty table) when its bytes do not
  // hold a well-formed table of that layout.
  bool load(const BYTE* data, size_t size, bool chained);

  // The number of a word, compared without regard to case.
  std::optional<WORD> find(std::string_view word) const;
  // The words of a number (synonyms share one), in stored order.
  std::vector<const char*> words(WORD number) const;

  size_t count() const { return entries_.size(); }
  WORD hashTableSize() const { return size_; }
  bool chained() const { return chained_; }
  const std::vector<Entry>& entries() const { return entries_; }  // sorted by hash

 private:
  std::vector<BYTE> bytes_;
  std::vector<Entry> entries_;
  WORD size_ = 0;
  bool chained_ = false;
};

// The loaded table of a resource id, or null when the id is not a word
// table or its resource is missing or damaged.
const WordTable* wordTable(WORD id);

// The bytes of resource 102 (the scanner's fixed characters), empty when
// missing.
const std::vector<BYTE>& fixedTexts();

// Resource 115: the dictionary the packing of stored script text starts its
// window with (empty when missing: texts are then stored unpacked and packed
// ones cannot be expanded).
constexpr WORD kResPackDictionary = 115;
const std::string& packDictionary();
// Resource 106: the palette defaults (an 8-byte header, the double pi, then
// per palette a 20-byte name slot and a 20-byte "x,y,width,height" slot).
constexpr WORD kResPaletteDefaults = 106;
// The default "x,y,width,height" of a palette by name (any case), or "".
std::string paletteDefault(const std::string& name);

}  // namespace ql::cmp
