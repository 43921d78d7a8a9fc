// Inspection of book files: the figures `qltool book info` prints and the
// walk over the whole file that `qltool book check` makes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/objfile.h"

namespace ql::store {

struct BookInfo {
  DWORD kind = 0;
  DWORD base = 0;
  DWORD rootPos = 0;
  DWORD segments = 0;
  DWORD freeEntries = 0;
  DWORD hugeTables = 0;
  DWORD hugeItems = 0;
  DWORD usedEnd = 0;    // end of the used part of the file (its size as saved)
  DWORD freeInside = 0; // bytes of the free list before that end
  std::vector<std::pair<WORD, DWORD>> headerLongs;  // offset, value of the nonzero ones
};

struct SegmentInfo {
  WORD segId = 0;
  WORD type = 0;
  DWORD length = 0;
  struct Object {
    WORD offset;
    WORD type;
    WORD size;
  };
  std::vector<Object> objects;
};

// Figures of an open file.
bool bookInfo(CDBSTATUS* st, HOBJFILE file, BookInfo& info);
// Walks the tree, every segment's arena, the huge item tables and the free
// list, and checks that no two pieces overlap. Problems are appended to
// `problems`; false when there is any (status set when the walk itself failed).
bool checkBook(CDBSTATUS* st, HOBJFILE file, std::vector<std::string>& problems);
// Every segment of the file with its objects, in id order.
bool listSegments(CDBSTATUS* st, HOBJFILE file, std::vector<SegmentInfo>& out);
// Every huge item handle in use.
bool listHugeItems(CDBSTATUS* st, HOBJFILE file, std::vector<WORD>& items);

}  // namespace ql::store
