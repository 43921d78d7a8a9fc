// Inner records of the object store: open files, the segment tree, free
// lists, huge item tables and loaded segments. Shared by the store's own
// source files only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "store/arena.h"
#include "store/objfile.h"

namespace ql::store {

constexpr WORD kMagic1 = 0x4A03, kMagic2 = 0x4F42;
constexpr WORD kDeadMagic1 = 0xB5FC, kDeadMagic2 = 0xB0BD;
constexpr DWORD kWorkFreeListPos = 4;
constexpr DWORD kFreeListBytes = 84;
constexpr DWORD kNodeBytes = 320, kLeafBytes = 384;
constexpr WORD kSegHead = 6;     // memory bytes before the stored ones
constexpr DWORD kMaxArena = 65520;
constexpr WORD kMaxRequest = 65526;   // the largest request a segment takes, type word included

// Makes a near object of `bytes` (its type word included) in the segment of
// `inSegment`, whose memory starts at `base`, or resizes the one at `handle`
// when that is not 0: the object's handle, or 0 with the status (16 when no
// segment takes a request that large).
inline WORD newOrResizeNear(CDBSTATUS* st, const void* inSegment, const BYTE* base, WORD handle, DWORD bytes) {
  if (bytes > kMaxRequest) {
    *st = CDBSTATUS_LAYER_FULL;
    return 0;
  }
  const WORD size = static_cast<WORD>(bytes);
  if (handle) return OBJREALLOCNEAR(st, inSegment, MAKELONG(size, handle));
  const auto* p = static_cast<const BYTE*>(OBJNEWNEAR(st, inSegment, MAKELONG(size, 0)));
  return p ? static_cast<WORD>(p - base) : 0;
}
constexpr DWORD kHugeMaxEntries = 4088;
constexpr WORD kHugeMaxTables = 16;

// A piece of the store that lives in the file.
struct Block {
  DWORD bookPos = 0;
  DWORD workPos = 0;
  bool changed = false;
  DWORD length = 0;  // stored length
};

struct SegEntry {
  Block blk;
  WORD segId = 0;
  WORD type = 0;
  bool used = false;
  WORD loaded = 0;  // handle of the loaded segment, 0 when on disk only
};

struct Node {
  Block blk;
  int depth = 0;
  DWORD count = 0;  // segments below
  bool full = false;
  bool loaded = false;  // its 16 records have been read
  std::array<std::unique_ptr<Node>, 16> kids;
  std::array<SegEntry, 16> segs;
  bool isLeaf() const { return depth == 3; }
};

// A free list of one file: extents sorted by position; the last one is open-ended.
struct FreeList {
  struct Extent {
    DWORD pos;
    DWORD len;
  };
  Block blk;
  bool loaded = false;
  std::vector<Extent> extents;
  WORD spare = 9;

  static constexpr size_t kMaxEntries = 4092;
  void reset(DWORD firstFree);
  // 0 when no extent fits (status 12); n == 0 asks for 65,536 bytes.
  DWORD allocate(DWORD n);
  void release(DWORD pos, DWORD n);
  std::vector<uint8_t> serialize() const;
  bool parse(const uint8_t* data, size_t size);
  DWORD storedLength() const { return static_cast<DWORD>(4 + 8 * (extents.size() + spare)); }
};

struct HugeEntry {
  DWORD size = 0;  // bit 31: bytes are in the work file
  DWORD workPos = 0;
  DWORD bookPos = 0;
};

struct HugeTable {
  Block blk;
  WORD number = 0;
  bool loaded = false;
  std::vector<HugeEntry> entries;  // capacity
  WORD inUse = 0;
  DWORD nextPos = 0;  // as stored, for loading the next table
  WORD nextLen = 0;
  std::unique_ptr<HugeTable> next;
  DWORD storedLength() const { return static_cast<DWORD>(14 + 12 * entries.size()); }
};

// A number no segment had before: a segment takes one when it is made or
// loaded and at every change of its objects (see segmentGeneration).
DWORD newSegmentGeneration();

// A loaded segment: memory head + stored bytes in a pinned global block.
struct LoadedSeg {
  HOBJFILE file = 0;
  WORD segId = 0;
  HGLOBAL mem = 0;
  uint8_t* base = nullptr;
  DWORD stamp = 0;
  bool changed = false;
  bool freedDuringCall = false;  // the segment was freed while a dispatch held it
  DWORD generation = newSegmentGeneration();
  arena::BlockIndex starts;      // where the arena's blocks start (never stored)
  DWORD memSize() const;         // head + stored bytes
};

struct ObjFile {
  WORD magic1 = kMagic1, magic2 = kMagic2;
  int kindIndex = 0;
  std::array<uint8_t, 242> hdrLongs{};
  WORD r250 = 0;
  DWORD r252 = 0;
  WORD nUses = 0;
  BYTE flags = 0;  // bit 0 changed, bit 1 read-only, bit 2 new
  NETFILEREQ book, work;
  // A descriptor of the work file that holds a lock on it while this process
  // lives, so that a later start tells its work file from a dead one's.
  int workLock = -1;
  bool bookOpen = false;
  FreeList bookFree, workFree;
  std::unique_ptr<HugeTable> huge;
  std::unique_ptr<Node> root;
  std::string path;  // DOS form of the book path, empty for a new file
  DWORD base = 0;    // book base
  DWORD fileEnd = 0; // end of the used part of the book file as it stands on disk
};

constexpr BYTE kFileChanged = 1, kFileReadOnly = 2, kFileNew = 4;

// The library-wide state of the store.
struct Store {
  bool initialised = false;
  std::vector<WORD> keepTypes;
  std::vector<std::unique_ptr<ObjFile>> files;  // handle = index + 1
  std::vector<DWORD> kinds;                     // kind table
  std::vector<std::unique_ptr<LoadedSeg>> segs; // loaded segment handle = index + 1
  std::map<const uint8_t*, WORD> byBase;        // pinned address -> loaded segment
  DWORD stamp = 0;
  DWORD budget = 512000;
  size_t capacity = 100;
  DWORD hits = 0, misses = 0;
  HOBJFILE current = 0;
};
Store& store();

ObjFile* fileOf(HOBJFILE h);
int kindIndex(DWORD kind);  // adds the kind; -1 when the table is full

// Segment tree
SegEntry* findEntry(CDBSTATUS* st, ObjFile& f, WORD segId, bool load = true, bool mustBeUsed = true);
bool loadNode(CDBSTATUS* st, ObjFile& f, Node& n);
bool newSegId(CDBSTATUS* st, ObjFile& f, WORD* id);
void countDown(ObjFile& f, WORD segId);

// Reading and writing blocks of either file.
bool readBook(CDBSTATUS* st, ObjFile& f, DWORD pos, void* buf, DWORD n);
bool readBlock(CDBSTATUS* st, ObjFile& f, const Block& b, void* buf);
bool writeWork(CDBSTATUS* st, ObjFile& f, Block& b, const void* data);
bool reserveBook(CDBSTATUS* st, ObjFile& f, Block& b, DWORD newLength);
void releaseSpace(ObjFile& f, Block& b);

// Loaded segments (objseg.cpp)
LoadedSeg* segOf(WORD h);
LoadedSeg* segAt(const void* p, WORD* handle = nullptr);
// OBJLOCKNEAR's lock of a segment already found (one lock more, the segment touched).
void lockLoadedSeg(LoadedSeg& s);
// OBJSENDFREE for the object at `offset` of a segment already found (dispatch.cpp).
BOOL sendFree(CDBSTATUS* st, LoadedSeg* s, WORD offset);
WORD loadSegment(CDBSTATUS* st, HOBJFILE fh, SegEntry& e);
bool writeSegmentToWork(CDBSTATUS* st, ObjFile& f, SegEntry& e);
void unloadSegment(WORD h);
void dropFileSegments(HOBJFILE fh);
bool verifyArena(const uint8_t* mem, DWORD memSize);
DWORD arenaSize(const uint8_t* mem);
DWORD arenaFreeBytes(const uint8_t* mem);
// True when the id names the start of an object in use (not a place inside
// one); a segment that cannot be had leaves its status.
bool objectStartsAt(CDBSTATUS* st, HOBJFILE file, OBJID id);
// A segment about to be written is compacted when at least `minFree` of its
// bytes are free or its free bytes reach a fifth of its used ones: a page,
// background, resource list or resource segment is rebuilt in place where it
// can be (objects move, their holders are told: store/rebuild.h), then runs
// of free blocks merge and free room at its end goes back to the files.
constexpr DWORD kCompactFreeOnFlush = 512, kCompactFreeOnSaveAs = 50;
void compactForSave(ObjFile& f, SegEntry& e, DWORD minFree);
// Removes the work files that processes which ended without closing their
// books left in the temporary folder (files no process holds a lock on, last
// written more than a minute ago): the number removed. Called at the start.
int removeStaleWorkFiles();
// Removes the copy `NAME~` that a killed save left beside the book of DOS
// path `dosPath`, when it was last written more than a minute ago: true
// when one was removed.
bool removeStaleSaveCopy(const std::string& dosPath);
// Rebuilds a loaded segment in its own memory when no caller but the layer
// records holds it, and translates every holder of its offsets: true when
// rebuilt; false leaves it as it was.
bool rebuildInPlace(CDBSTATUS* st, HOBJFILE file, LoadedSeg& s, WORD type);
// Carries the snapshots that resource segment rebuilds took into the
// resource lists of the book (each list touched): true when one changed.
bool applyResourceSnapshots(HOBJFILE file);
// Before a flush or save writes anything: every changed loaded segment (with
// `everyLoaded`, every loaded one, as a save writing the book whole wants) is
// compacted (rebuilt where its kind allows, then tidied) and the resource
// lists take the new ids of the data objects that moved. This is the one
// place a save compacts: the writers that follow take the segments as they are.
void compactBeforeSave(ObjFile& f, HOBJFILE file, DWORD minFree, bool everyLoaded = false);

// Huge items (huge.cpp)
bool loadHugeTable(CDBSTATUS* st, ObjFile& f, HugeTable& t);
std::vector<uint8_t> serializeHugeTable(const HugeTable& t);
bool parseHugeTable(HugeTable& t, const uint8_t* data, size_t size);

}  // namespace ql::store
