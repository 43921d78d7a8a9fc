// Object files: opening, creating, flushing, saving under another name and
// closing a book, with its work file; books inside executables.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <functional>

#include "platform/cp1252.h"
#include "platform/dospath.h"
#include "store/arena.h"
#include "store/exestub.h"
#include "store/objstore_internal.h"

namespace ql::store {

// Keeps open books in the slots of the shared store, each paired with a temporary work file that
// holds pieces moved out of memory, and writes them back to disk. OBJFILEOPEN and OBJFILECREATE
// hand out a handle, and a flush or a save later sends the segment tree, the huge items, the free
// list and the header to a new file that takes the old one's place by a rename. An ordinary flush
// patches a copy of the old book, while a compacting flush or a save under another path lays the
// book out afresh. A flush settles the change marks in memory only after the rename, so a failed
// one can be tried again.
bool makeFirstHugeTable(CDBSTATUS* st, ObjFile& f);
bool saveHugeItems(CDBSTATUS* st, ObjFile& f, NETFILEREQ& target);
DWORD copyHugeItems(CDBSTATUS* st, ObjFile& f, NETFILEREQ& target, DWORD pos, DWORD* firstPos, WORD* firstLen);
void forgetWorkPositions(ObjFile& f);

namespace {

// The permission bits a save carries from the old book file to the new one.
constexpr mode_t kModeBits = 0777;

const uint8_t kWorkMarker[4] = {0xFC, 0xB5, 0xBD, 0xB0};

// The path has to be in the record before the provider is asked for. When the path is refused the
// status is set here; when the provider is refused it is the one NETFILEUSEPROVIDER left, which
// lets callers tell CDBSTATUS_NO_NETWORK from a bad path.
bool setUpRequest(CDBSTATUS* st, NETFILEREQ& req, const char* path) {
  if (!NETFILESETPATH(&req, path)) {
    *st = CDBSTATUS_NO_SUCH_PAGE;
    return false;
  }
  return NETFILEUSEPROVIDER(st, &req) != 0;
}

// Makes the work file, opens it and writes its marker and free list.
bool makeWorkFile(CDBSTATUS* st, ObjFile& f, DWORD firstFree) {
  if (!NETFILEMAKETEMP(st, &f.work)) return false;
  if (!NETFILEOPEN(&f.work, 0)) {
    *st = CDBSTATUS_NO_WORK_FILE;
    return false;
  }
  const std::string host = ql::platform::dos::resolve(f.work.path());
  // A second descriptor, apart from the provider's handle, carries an exclusive lock for as long
  // as the book is open. removeStaleWorkFiles in another process tries the same lock and leaves
  // the file alone when it can't get it. Without the lock the book still opens, with workLock at
  // -1.
  f.workLock = host.empty() ? -1 : ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (f.workLock >= 0 && ::flock(f.workLock, LOCK_EX | LOCK_NB) != 0) {
    ::close(f.workLock);
    f.workLock = -1;
  }
  f.workFree = FreeList{};
  f.workFree.reset(firstFree);
  f.workFree.blk.workPos = kWorkFreeListPos;
  f.workFree.blk.length = kFreeListBytes;
  auto list = f.workFree.serialize();
  return NETFILEWRITE(st, &f.work, 0, kWorkMarker, 4) &&
         NETFILEWRITE(st, &f.work, kWorkFreeListPos, list.data(), static_cast<WORD>(list.size()));
}

// Works on a half-made work file too, since each part is tested before it is released. The lock
// goes last, so another process can't claim the file while it is being deleted. The path stays in
// the record, so a caller that wants a new work file must reset the record first.
void dropWorkFile(ObjFile& f) {
  if (f.work.handle() != -1) NETFILECLOSE(&f.work);
  if (f.work.path()[0]) NETFILEDELETE(&f.work);
  if (f.workLock >= 0) ::close(f.workLock);
  f.workLock = -1;
}

// A work file's name: ~OBJ, four hexadecimal digits, .TMP.
bool isWorkFileName(const std::string& name) {
  // The length of 12 is 4 + 4 + 4, so the compares and the loop stay inside the name: ~OBJ1A2F.TMP
  // passes, ~OBJ12.TMP does not. The fixed parts must match in case, while the digits may be of
  // either case.
  if (name.size() != 12 || name.compare(0, 4, "~OBJ") != 0 || name.compare(8, 4, ".TMP") != 0) return false;
  for (size_t i = 4; i < 8; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// The book header unpacked from its fixed offsets. segCount is a DWORD although the file gives it
// 16 bits, because a full tree holds 65536 segments.
struct Header {
  DWORD kind = 0;
  std::array<uint8_t, 242> longs{};
  WORD r250 = 0;
  DWORD r252 = 0;
  WORD hugeLen = 0;
  DWORD hugePos = 0;
  DWORD freePos = 0;
  WORD freeLen = 0;
  DWORD rootPos = 0;
  DWORD segCount = 0;
  bool full = false;
};

bool parseHeader(const uint8_t* h, Header& out) {
  if (ql::load16(h) != kMagic1 || ql::load16(h + 2) != kMagic2) return false;
  out.kind = ql::load32(h + 4);
  std::memcpy(out.longs.data(), h + 8, 242);
  out.r250 = ql::load16(h + 250);
  out.r252 = ql::load32(h + 252);
  out.hugeLen = ql::load16(h + 256);
  out.hugePos = ql::load32(h + 260);
  out.freePos = ql::load32(h + 264);
  out.freeLen = ql::load16(h + 268);
  out.rootPos = ql::load32(h + 270);
  out.full = ql::load16(h + 276) & 1;
  out.segCount = ql::load16(h + 274);
  // 65536 does not fit the 16-bit count and is stored as 0 with the full bit set. A count of 0
  // with that bit therefore means 65536, and without it an empty tree.
  if (out.full && out.segCount == 0) out.segCount = 65536;
  return true;
}

// The counterpart of parseHeader; the offsets of the two must stay in step. The fields at 250 and
// 252 are written as 0 whatever the opened book held there. The positions given must be final, as
// nothing here checks them.
std::vector<uint8_t> buildHeader(const ObjFile& f, DWORD kind, DWORD hugePos, WORD hugeLen, DWORD freePos,
                                 WORD freeLen, const Node* root, bool zero248) {
  std::vector<uint8_t> h(OBJHEADER_SIZE, 0);
  ql::store16(h.data(), kMagic1);
  ql::store16(h.data() + 2, kMagic2);
  ql::store32(h.data() + 4, kind);
  std::memcpy(h.data() + 8, f.hdrLongs.data(), 242);
  // Offset 248 is the last word of the 242 bytes copied from hdrLongs, its bytes 240 and 241.
  // copyInto has it cleared in the new file, while a patching flush keeps it; the copy in memory
  // is not touched in either case.
  if (zero248) ql::store16(h.data() + 248, 0);
  ql::store16(h.data() + 250, 0);
  ql::store32(h.data() + 252, 0);
  ql::store16(h.data() + 256, hugeLen);
  ql::store16(h.data() + 258, 0);
  ql::store32(h.data() + 260, hugePos);
  ql::store32(h.data() + 264, freePos);
  ql::store16(h.data() + 268, freeLen);
  // With no segments the root position stays 0, which readers take as "no tree". A count of 65536
  // is cut to 0 by the cast, and the full flag at 276 makes up for it.
  if (root && root->count) {
    ql::store32(h.data() + 270, root->blk.bookPos);
    ql::store16(h.data() + 274, static_cast<uint16_t>(root->count));
    ql::store16(h.data() + 276, root->full ? 1 : 0);
  }
  return h;
}

// Reads the header of a plain book or of one inside an executable.
bool readHeaderAt(CDBSTATUS* st, NETFILEREQ& req, DWORD* base, uint8_t* h) {
  *base = 0;
  if (!NETFILEREAD(st, &req, 0, h, OBJHEADER_SIZE)) {
    // Shorter than a header: maybe still an executable, but not a book.
    *st = CDBSTATUS_CANNOT_LOAD;
    return false;
  }
  if (ql::load16(h) == kMagic1 && ql::load16(h + 2) == kMagic2) return true;
  if (ql::load16(h) != 0x5A4D) {
    *st = CDBSTATUS_CANNOT_LOAD;
    return false;
  }
  DWORD b = 0;
  // An executable, known by its MZ mark, is searched for the place where its book starts, and the
  // header is read again from there into the same buffer. *base is set only once both magic words
  // have matched, so after a failure it is still 0.
  if (!findBookBase(st, req, &b) || !NETFILEREAD(st, &req, b, h, OBJHEADER_SIZE) || ql::load16(h) != kMagic1 ||
      ql::load16(h + 2) != kMagic2) {
    *st = CDBSTATUS_CANNOT_LOAD;
    return false;
  }
  *base = b;
  return true;
}

// A handle is the slot number plus one, so that 0 can mean "no file". The first empty slot is used
// again: with slots 0 and 2 taken, the next book gets handle 2. A handle kept after its book was
// closed may thus name another book.
HOBJFILE addFile(std::unique_ptr<ObjFile> f) {
  Store& S = store();
  size_t i = 0;
  while (i < S.files.size() && S.files[i]) ++i;
  if (i == S.files.size()) {
    if (S.files.size() >= 0xFFFE) return 0;
    S.files.emplace_back();
  }
  S.files[i] = std::move(f);
  return static_cast<HOBJFILE>(i + 1);
}

void freeFile(HOBJFILE h) {
  Store& S = store();
  if (!h || h > S.files.size() || !S.files[h - 1]) return;
  ObjFile& f = *S.files[h - 1];
  // Loaded segments name their file by its handle, so they are dropped while the slot still holds
  // it. Were they left, they would pass to the next book given this slot.
  dropFileSegments(h);
  if (f.book.handle() != -1) NETFILECLOSE(&f.book);
  dropWorkFile(f);
  f.magic1 = kDeadMagic1;
  f.magic2 = kDeadMagic2;
  S.files[h - 1].reset();
  if (S.current == h) S.current = 0;
}

// Letter case is ignored, as DOS paths require. An empty path matches nothing, so two books
// without a name are never taken for the same file.
bool samePath(const char* a, const char* b) { return a && b && *a && ql::platform::cp1252::equalNoCase(a, b); }

// Writes into a file that replaces another only once it is whole: a new file
// beside the destination, synced, then renamed over it.
struct Replacement {
  NETFILEREQ req;
  std::string finalHost, tempHost;
  bool open = false;

  bool begin(CDBSTATUS* st, const std::string& dosPath) {
    // The new file is the destination's name with "~" added, in the same folder, because a rename
    // replaces a file in one step only within one file system. removeStaleSaveCopy looks for this
    // same name, so the two must change together.
    std::string tempDos = dosPath + "~";
    if (tempDos.size() >= OFS_MAXPATHNAME) {
      *st = CDBSTATUS_NO_SUCH_PAGE;
      return false;
    }
    if (!setUpRequest(st, req, tempDos.c_str())) return false;
    finalHost = ql::platform::dos::resolve(dosPath);
    tempHost = ql::platform::dos::resolve(req.path());
    if (finalHost.empty() || tempHost.empty()) {
      *st = CDBSTATUS_NO_SUCH_PAGE;
      return false;
    }
    // Something that is not a file (a folder, a device) is never replaced.
    if (struct stat there{}; ::stat(finalHost.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
      *st = CDBSTATUS_NETWORK_BOOK_BUSY;
      return false;
    }
    if (!NETFILECREATE(&req)) {
      *st = CDBSTATUS_NO_SUCH_PAGE;
      return false;
    }
    // Set only after the file was made. A failed begin needs no abandon from the caller; after a
    // successful one either commit or abandon must follow, or the "~" file stays behind.
    open = true;
    return true;
  }
  bool commit(CDBSTATUS* st) {
    NETFILECLOSE(&req);
    open = false;
    int fd = ::open(tempHost.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) keepAccessOf(fd);
    // The contents must be on disk before the rename, otherwise a crash could leave the book's
    // name on a file whose data never arrived. If the sync or the rename fails, the new file is
    // removed and the old book is still in place.
    bool synced = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!synced || std::rename(tempHost.c_str(), finalHost.c_str()) != 0) {
      abandon();
      *st = CDBSTATUS_IO_ERROR;
      return false;
    }
    // Syncing the folder makes the rename itself last through a crash. Its result is not looked
    // at, because by now the new book is already in place. For a file directly under the root the
    // cut leaves an empty string, hence the "/".
    std::string dir = finalHost.substr(0, finalHost.find_last_of('/'));
    int dfd = ::open(dir.empty() ? "/" : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      fsync(dfd);
      ::close(dfd);
    }
    return true;
  }
  // The new file takes the mode, owner and group of the file it replaces, so
  // a save does not widen or narrow who may read the book. An owner the
  // process may not give keeps the process's own; the mode is kept anyway.
  void keepAccessOf(int fd) const {
    struct stat old{};
    if (::stat(finalHost.c_str(), &old) != 0) return;
    // Owner and group are tried together first. If that is refused, the group is tried alone; an
    // owner of -1 tells fchown to leave the owner as it is.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // Neither owner nor group could be kept; the mode still is.
    }
    (void)::fchmod(fd, old.st_mode & kModeBits);
  }
  void abandon() {
    if (open) NETFILECLOSE(&req);
    open = false;
    if (!tempHost.empty()) ::unlink(tempHost.c_str());
  }
};

// The flush writes every changed piece into `out`; what it changes in the
// open file is kept back in `commit` until the new book is in place.
struct FlushPass {
  ObjFile& f;
  NETFILEREQ& out;
  // The steps hold pointers to nodes and segment entries, so the tree must not be rebuilt or
  // rearranged between writeNode and the running of this list. If the save fails, the list is
  // simply dropped and the change marks remain.
  std::vector<std::function<void()>> commit;

  // Walks the loaded part of the tree and writes what differs from the old book. A loaded segment
  // that is changed or has a work position is written from memory; one that is only in the work
  // file is copied from there; any other is already right in the copied book and is skipped.
  // Pieces go to the book positions they already own, so nothing moves here.
  bool writeNode(CDBSTATUS* st, Node& n) {
    if (!n.loaded) return true;  // never read: nothing below it changed
    // A leaf whose segments were written holds their new places and lengths.
    bool recordsChanged = false;
    if (n.isLeaf()) {
      for (auto& e : n.segs) {
        if (!e.used) continue;
        LoadedSeg* s = segOf(e.loaded);
        if (s && (s->changed || e.blk.workPos)) {
          // The memory of a segment is checked before it is written, so a block damaged in memory
          // stops the save with CDBSTATUS_DAMAGED and does not replace the good copy in the old
          // book.
          if (!arena::verify(s->base, s->memSize())) {
            *st = CDBSTATUS_DAMAGED;
            return false;
          }
          if (!NETFILEWRITEHUGE(st, &out, e.blk.bookPos, s->base + kSegHead, e.blk.length)) return false;
        } else if (e.blk.workPos) {
          if (!HUGECOPYBYTES(st, &out, e.blk.bookPos, &f.work, e.blk.workPos, e.blk.length)) return false;
        } else {
          continue;
        }
        recordsChanged = true;
        SegEntry* ep = &e;
        commit.push_back([this, ep] {
          // The space in the work file is given back only after the new book is in place. Until
          // then that copy may be the only one of the changed segment.
          if (ep->blk.workPos) f.workFree.release(ep->blk.workPos, ep->blk.length);
          ep->blk.workPos = 0;
          ep->blk.changed = false;
          if (LoadedSeg* ls = segOf(ep->loaded)) ls->changed = false;
        });
      }
    } else {
      for (auto& k : n.kids)
        if (k && !writeNode(st, *k)) return false;
    }
    if (!n.blk.changed && !n.blk.workPos && !recordsChanged) return true;
    // Children are written with their work positions cleared, as they will be.
    auto raw = serializeNodeForBook(n);
    if (!NETFILEWRITEHUGE(st, &out, n.blk.bookPos, raw.data(), static_cast<DWORD>(raw.size()))) return false;
    Node* np = &n;
    commit.push_back([np] {
      np->blk.changed = false;
      np->blk.workPos = 0;
    });
    return true;
  }

  static std::vector<uint8_t> serializeNodeForBook(const Node& n);
};

}  // namespace

std::vector<uint8_t> serializeNode(const Node& n);

// Clears the work position at offset 4 of each of the 16 records. Such a position means something
// only while this work file exists, and in a book it would send a later reader to the wrong place.
std::vector<uint8_t> FlushPass::serializeNodeForBook(const Node& n) {
  auto raw = serializeNode(n);
  const size_t rec = n.isLeaf() ? 24 : 20;
  for (size_t i = 0; i < 16; ++i) ql::store32(raw.data() + rec * i + 4, 0);
  return raw;
}

namespace {

// The book free list must fit its space in the book; a longer list moves.
bool placeBookFreeList(CDBSTATUS* st, ObjFile& f) {
  for (int tries = 0; tries < 8; ++tries) {
    DWORD need = f.bookFree.storedLength();
    if (f.bookFree.blk.bookPos && f.bookFree.blk.length >= need) return true;
    DWORD oldPos = f.bookFree.blk.bookPos, oldLen = f.bookFree.blk.length;
    // Asks for 88 bytes more than needed, room for 11 further entries of 8 bytes: a list of 36
    // bytes gets 124. Taking this space and giving back the old can itself change the entries, so
    // the loop measures again, and it gives up after eight rounds.
    DWORD at = f.bookFree.allocate(need + 8 * 11);
    if (!at) {
      *st = CDBSTATUS_BOOK_FULL;
      return false;
    }
    if (oldPos) f.bookFree.release(oldPos, oldLen);
    f.bookFree.blk.bookPos = at;
    f.bookFree.blk.length = need + 8 * 11;
    f.bookFree.spare = static_cast<WORD>(f.bookFree.spare + 11);
  }
  *st = CDBSTATUS_BOOK_FULL;
  return false;
}

bool compactFlush(CDBSTATUS* st, ObjFile& f, DWORD kind);
bool worthCompacting(const ObjFile& f);
HOBJFILE handleOf(const ObjFile& f);

// Saves a book over itself. The order matters: the old contents are copied first, then the changed
// pieces are laid over them, then the free list is placed, and the header that points to it comes
// last. Until rep.commit the old file is untouched, and each failure before that goes through
// fail, which removes the new file.
bool flushInto(CDBSTATUS* st, ObjFile& f, DWORD kind) {
  compactBeforeSave(f, handleOf(f), kCompactFreeOnFlush);
  if (worthCompacting(f)) return compactFlush(st, f, kind);
  Replacement rep;
  if (!rep.begin(st, f.path)) return false;
  auto fail = [&] {
    rep.abandon();
    return false;
  };
  // The new book starts as a copy of the old one.
  if (f.fileEnd && !HUGECOPYBYTES(st, &rep.req, 0, &f.book, 0, f.fileEnd)) return fail();
  FlushPass pass{f, rep.req, {}};
  if (f.root && !pass.writeNode(st, *f.root)) return fail();
  // Huge items held in the work file go to their book places.
  std::vector<HugeEntry*> moved;
  for (HugeTable* t = f.huge.get(); t; t = t->next.get()) {
    if (!t->loaded) continue;
    for (auto& e : t->entries) {
      // The top bit of size marks an item whose bytes are in the work file, and the other 31 bits
      // are its length: 0x80000400 is an item of 1024 bytes held there. The bit is cleared further
      // down, once the new book is in place.
      if (!(e.size & 0x80000000u)) continue;
      if (!HUGECOPYBYTES(st, &rep.req, e.bookPos, &f.work, e.workPos, e.size & 0x7FFFFFFFu)) return fail();
      moved.push_back(&e);
    }
  }
  std::vector<HugeTable*> tables;
  for (HugeTable* t = f.huge.get(); t; t = t->next.get()) {
    if (!t->loaded || (!t->blk.changed && !t->blk.workPos)) continue;
    auto raw = serializeHugeTable(*t);
    if (!NETFILEWRITEHUGE(st, &rep.req, t->blk.bookPos, raw.data(), static_cast<DWORD>(raw.size()))) return fail();
    tables.push_back(t);
  }
  if (!f.bookFree.loaded) {
    *st = CDBSTATUS_DAMAGED;
    return fail();
  }
  if (!placeBookFreeList(st, f)) return fail();
  auto list = f.bookFree.serialize();
  list.resize(f.bookFree.blk.length, 0);
  // Spare room beyond the entries is counted as spare entries.
  ql::store16(list.data() + 2, static_cast<uint16_t>((f.bookFree.blk.length - 4) / 8 - f.bookFree.extents.size()));
  if (!NETFILEWRITEHUGE(st, &rep.req, f.bookFree.blk.bookPos, list.data(), static_cast<DWORD>(list.size())))
    return fail();
  const HugeTable* first = f.huge.get();
  auto header = buildHeader(f, kind, first ? first->blk.bookPos : 0, first ? static_cast<WORD>(first->blk.length) : 0,
                            f.bookFree.blk.bookPos, static_cast<WORD>(f.bookFree.blk.length), f.root.get(), false);
  if (!NETFILEWRITE(st, &rep.req, f.base, header.data(), OBJHEADER_SIZE)) return fail();
  // The file grows to the end of its used part.
  const DWORD used = f.bookFree.extents.back().pos;
  if (used > 0) {
    uint8_t last = 0;
    CDBSTATUS rs = 0;
    // Reading the last used byte tells whether the file is long enough. With 5000 bytes used and a
    // file of 4990 the read at 4999 fails, and writing one zero there makes it 5000 long. The read
    // has its own status, so this expected failure does not reach the caller.
    if (!NETFILEREAD(&rs, &rep.req, used - 1, &last, 1) && !NETFILEWRITE(st, &rep.req, used - 1, &last, 1))
      return fail();
  }
  // A handle opened before the rename would go on naming the old file, so the book is closed first
  // and opened again by its path afterwards. If the rename fails, the same reopening brings back
  // the old book.
  if (f.book.handle() != -1) NETFILECLOSE(&f.book);
  f.bookOpen = false;
  if (!rep.commit(st)) {
    f.bookOpen = NETFILEOPEN(&f.book, 0) != 0;
    return false;
  }
  f.bookOpen = NETFILEOPEN(&f.book, 0) != 0;
  // From here on the book on disk is the new one, and memory is brought in line with it. Done any
  // earlier, a failed save would leave changes marked as written that never reached the book.
  for (auto& c : pass.commit) c();
  for (HugeEntry* e : moved) e->size &= 0x7FFFFFFFu;
  for (HugeTable* t : tables) {
    t->blk.changed = false;
    t->blk.workPos = 0;
  }
  f.bookFree.blk.changed = false;
  f.bookFree.blk.workPos = 0;
  f.fileEnd = used;
  f.kindIndex = kindIndex(kind);
  f.flags &= static_cast<BYTE>(~kFileChanged);
  if (!f.bookOpen) {
    *st = CDBSTATUS_NETWORK_BOOK_BUSY;
    return false;
  }
  return true;
}

// The writes of a save under another path mostly follow one another: they
// are gathered into large writes. A write inside what is gathered (a node
// written again once its children are placed) patches it there.
class SaveSink {
 public:
  // There is no flush on destruction: the user must call flush after the last write and check its
  // result, or up to 1 MiB of gathered data is lost.
  explicit SaveSink(NETFILEREQ& out) : out_(out) { buf_.reserve(kGather); }
  bool write(CDBSTATUS* st, DWORD pos, const void* data, DWORD n) {
    const auto* p = static_cast<const uint8_t*>(data);
    const DWORD end = start_ + static_cast<DWORD>(buf_.size());
    if (!buf_.empty() && pos >= start_ && pos + n <= end) {
      std::memcpy(buf_.data() + (pos - start_), p, n);
      return true;
    }
    if (!buf_.empty() && pos == end && buf_.size() + n <= kGather) {
      buf_.insert(buf_.end(), p, p + n);
      return true;
    }
    // Whatever neither fits inside nor follows the gathered bytes sends those out first, so data
    // reaches the file in the order it was given and a later write over the same place wins.
    // Pieces of 1 MiB or more then go straight through without being gathered.
    if (!flush(st)) return false;
    if (n >= kGather) return NETFILEWRITEHUGE(st, &out_, pos, p, n) != 0;
    start_ = pos;
    buf_.assign(p, p + n);
    return true;
  }
  bool flush(CDBSTATUS* st) {
    if (buf_.empty()) return true;
    const bool ok = NETFILEWRITEHUGE(st, &out_, start_, buf_.data(), static_cast<DWORD>(buf_.size())) != 0;
    buf_.clear();
    return ok;
  }

 private:
  static constexpr size_t kGather = 1u << 20;
  NETFILEREQ& out_;
  DWORD start_ = 0;
  std::vector<uint8_t> buf_;
};

// A save under another path: the tree depth first, each node written first as
// a placeholder, then its children from 15 down to 0, then the node again.
bool copyNode(CDBSTATUS* st, ObjFile& f, Node& n, SaveSink& out, DWORD& pos, Block& placed, DWORD& count,
              bool& full) {
  if (!loadNode(st, f, n)) return false;
  const DWORD len = n.isLeaf() ? kLeafBytes : kNodeBytes;
  const DWORD at = pos;
  std::vector<uint8_t> raw(len, 0);
  if (!out.write(st, at, raw.data(), len)) return false;
  pos += len;
  const size_t rec = n.isLeaf() ? 24 : 20;
  // Counted from what is really written, not taken from the node. Records of unused entries and
  // empty children stay zero, as raw was filled with zeros.
  count = 0;
  for (int i = 15; i >= 0; --i) {
    uint8_t* r = raw.data() + rec * static_cast<size_t>(i);
    if (n.isLeaf()) {
      SegEntry& e = n.segs[static_cast<size_t>(i)];
      if (!e.used) continue;
      // A loaded segment is written from its memory; another is read into
      // one buffer that every segment of the save shares.
      const DWORD length = e.blk.length;
      const uint8_t* bytes = nullptr;
      if (LoadedSeg* s = segOf(e.loaded)) {
        bytes = s->base + kSegHead;
      } else {
        // The shared buffer only grows. It can be used again for the next segment because the sink
        // has copied or written the bytes by the time write returns.
        static thread_local std::vector<uint8_t> spilled;
        if (spilled.size() < length) spilled.resize(length);
        if (!readBlock(st, f, e.blk, spilled.data())) return false;
        bytes = spilled.data();
      }
      if (!out.write(st, pos, bytes, length)) return false;
      ql::store32(r, pos);
      ql::store16(r + 10, kSegHead);
      ql::store16(r + 12, static_cast<uint16_t>(length));
      ql::store16(r + 20, e.segId);
      ql::store16(r + 22, e.type);
      pos += length;
      ++count;
    } else {
      Node* k = n.kids[static_cast<size_t>(i)].get();
      if (!k || !k->count) continue;
      Block kb;
      DWORD kc = 0;
      bool kf = false;
      if (!copyNode(st, f, *k, out, pos, kb, kc, kf)) return false;
      ql::store32(r, kb.bookPos);
      ql::store16(r + 10, kSegHead);
      ql::store16(r + 12, static_cast<uint16_t>(kb.length));
      ql::store16(r + 16, static_cast<uint16_t>(kc));
      r[18] = kf ? 1 : 0;
      count += kc;
    }
  }
  // A node has 16 entries, so the capacity falls by 16 with each level: 65536 at the root, then
  // 4096, 256 and 16 in a leaf. A leaf with 16 segments is full, one with 15 is not.
  const DWORD cap = n.depth == 0 ? 65536 : n.depth == 1 ? 4096 : n.depth == 2 ? 256 : 16;
  full = count >= cap;
  if (!out.write(st, at, raw.data(), len)) return false;
  placed.bookPos = at;
  placed.length = len;
  return true;
}

// Lays out a whole book in `out`: the program stub if there is one, the header, the tree, the huge
// items and the free list. The header is written last, because it needs the positions of the rest.
// Positions count from the start of the file, so with a stub they include base.
bool copyInto(CDBSTATUS* st, ObjFile& f, NETFILEREQ& out, DWORD kind, const ExeStub* stub) {
  DWORD base = 0;
  if (stub) {
    if (!writeExeStub(st, out, *stub, &base)) return false;
  }
  DWORD pos = base + OBJHEADER_SIZE;
  // A stand-alone root that carries just the new position, count and full flag to buildHeader. The
  // root of the open book keeps its old ones, which stay valid for its own file.
  Node root;
  root.depth = 0;
  if (f.root && f.root->count) {
    Block rb;
    bool full = false;
    SaveSink sink(out);
    if (!copyNode(st, f, *f.root, sink, pos, rb, root.count, full) || !sink.flush(st)) return false;
    root.blk = rb;
    root.full = full;
  }
  DWORD hugePos = 0;
  WORD hugeLen = 0;
  if (f.huge) {
    DWORD end = copyHugeItems(st, f, out, pos, &hugePos, &hugeLen);
    if (!end) return false;
    pos = end;
  }
  FreeList fresh;
  // Nothing inside the new file is free, so the list has just the open end that begins right after
  // the list itself.
  fresh.reset(pos + kFreeListBytes);
  auto list = fresh.serialize();
  if (!NETFILEWRITEHUGE(st, &out, pos, list.data(), static_cast<DWORD>(list.size()))) return false;
  auto header = buildHeader(f, kind, hugePos, hugeLen, pos, static_cast<WORD>(list.size()), &root, true);
  if (!NETFILEWRITE(st, &out, base, header.data(), OBJHEADER_SIZE)) return false;
  return true;
}

// The handle of an open file.
HOBJFILE handleOf(const ObjFile& f) {
  const auto& files = store().files;
  for (size_t i = 0; i < files.size(); ++i)
    if (files[i].get() == &f) return static_cast<HOBJFILE>(i + 1);
  return 0;
}

// A flush rewrites the book in the compact layout when the room its free
// list holds inside the file (the open end not counted) is at least 512
// bytes and a fifth of the file: a book shrinks back after many objects went.
// Books inside executables keep their layout.
bool worthCompacting(const ObjFile& f) {
  // The last extent is the open end, so with fewer than two there is no room inside the file to
  // win back.
  if (f.base || !f.bookFree.loaded || f.bookFree.extents.size() < 2) return false;
  DWORD inside = 0;
  for (size_t i = 0; i + 1 < f.bookFree.extents.size(); ++i) inside += f.bookFree.extents[i].len;
  // The second test is "a fifth" without a division: with a file of 10000 bytes, 2000 free give
  // 10000 and pass, 1999 give 9995 and do not.
  return inside >= kCompactFreeOnFlush && inside * 5 >= f.fileEnd;
}

// After the book was written anew, the open file reads its places from it:
// the tree, huge tables and free list are read again; loaded segments stay
// in memory (they equal what was written) and are bound to their new
// entries; the work file holds nothing any more.
bool reloadLayout(CDBSTATUS* st, ObjFile& f, HOBJFILE fh) {
  uint8_t h[OBJHEADER_SIZE];
  DWORD base = 0;
  Header hd;
  if (!readHeaderAt(st, f.book, &base, h) || !parseHeader(h, hd)) return (*st = CDBSTATUS_DAMAGED), false;
  FreeList bookFree;
  bookFree.blk.bookPos = hd.freePos;
  bookFree.blk.length = hd.freeLen;
  std::vector<uint8_t> list(hd.freeLen);
  // 12 bytes is the smallest list, its 4-byte head and one entry. An entry is needed because the
  // end of the file is taken from the last one.
  if (hd.freeLen < 12 || !readBook(st, f, hd.freePos, list.data(), hd.freeLen) ||
      !bookFree.parse(list.data(), list.size()))
    return (*st = CDBSTATUS_DAMAGED), false;
  bookFree.blk.changed = false;
  f.bookFree = std::move(bookFree);
  f.fileEnd = f.bookFree.extents.back().pos;
  // The work file's space is free again from just behind its own free list, since the rewritten
  // book now holds the pieces that were there.
  f.workFree.reset(kWorkFreeListPos + kFreeListBytes);
  f.root.reset();
  if (hd.rootPos) {
    f.root = std::make_unique<Node>();
    f.root->blk.bookPos = hd.rootPos;
    f.root->blk.length = kNodeBytes;
    f.root->count = hd.segCount;
    f.root->full = hd.full;
    if (!loadNode(st, f, *f.root)) return (*st = CDBSTATUS_DAMAGED), false;
  }
  f.huge.reset();
  if (hd.hugeLen == 0) {
    if (!makeFirstHugeTable(st, f)) return false;
    f.huge->blk.changed = false;
  } else {
    f.huge = std::make_unique<HugeTable>();
    f.huge->blk.bookPos = hd.hugePos;
    f.huge->blk.length = hd.hugeLen;
    if (!loadHugeTable(st, f, *f.huge)) return (*st = CDBSTATUS_DAMAGED), false;
  }
  auto& segs = store().segs;
  for (size_t i = 0; i < segs.size(); ++i) {
    LoadedSeg* s = segs[i].get();
    if (!s || s->file != fh) continue;
    // The old entries went with the old tree, so each loaded segment of this file is looked up
    // again by its id, and its slot number plus one is put into the new entry. Without this the
    // next use would load a second copy beside the one in memory.
    SegEntry* e = findEntry(st, f, s->segId);
    if (!e) return (*st = CDBSTATUS_DAMAGED), false;
    e->loaded = static_cast<WORD>(i + 1);
    s->changed = false;
  }
  return true;
}

bool compactFlush(CDBSTATUS* st, ObjFile& f, DWORD kind) {
  const HOBJFILE fh = handleOf(f);
  // Written whole like a save under another path: what the flush's pass left
  // with room is compacted too (a segment already compacted has none).
  compactBeforeSave(f, fh, kCompactFreeOnSaveAs, true);
  Replacement rep;
  if (!fh || !rep.begin(st, f.path)) return false;
  if (!copyInto(st, f, rep.req, kind, nullptr)) {
    rep.abandon();
    return false;
  }
  // The old book stays open up to here because copyInto reads unloaded segments from it. It is
  // opened again before `written` is looked at, so the file can be used whether the rename worked
  // or not.
  if (f.book.handle() != -1) NETFILECLOSE(&f.book);
  f.bookOpen = false;
  const bool written = rep.commit(st);
  f.bookOpen = NETFILEOPEN(&f.book, 0) != 0;
  if (!written) return false;
  if (!f.bookOpen) return (*st = CDBSTATUS_NETWORK_BOOK_BUSY), false;
  if (!reloadLayout(st, f, fh)) return false;
  f.kindIndex = kindIndex(kind);
  f.flags &= static_cast<BYTE>(~kFileChanged);
  return true;
}

// Saves to a path, which may be the book's own. For another path this writes a copy only: the open
// book keeps its path, its flags and its file, so a new book is still new and still changed
// afterwards.
bool saveAs(CDBSTATUS* st, HOBJFILE file, LPCSTR path, BOOL replace, DWORD kind, const ExeStub* stub) {
  *st = 0;
  ObjFile* f = fileOf(file);
  if (!f || !path) {
    *st = CDBSTATUS_BAD_HANDLE;
    return false;
  }
  NETFILEREQ target;
  if (!setUpRequest(st, target, path)) {
    if (*st != CDBSTATUS_NO_NETWORK) *st = CDBSTATUS_NO_SUCH_PAGE;
    return false;
  }
  Store& S = store();
  for (size_t i = 0; i < S.files.size(); ++i) {
    ObjFile* o = S.files[i].get();
    // Checked against the work files of all open books, this one's included, since replacing a
    // work file would destroy pieces that may exist nowhere else.
    if (o && samePath(o->work.path(), target.path())) {
      *st = CDBSTATUS_WORK_FILE_NAME;
      return false;
    }
  }
  // The book's own path is an ordinary flush and needs `replace`. With a stub this is passed over,
  // and the next loop then finds the book itself and answers CDBSTATUS_NAME_IN_USE: an open book
  // can't be turned into an executable in its own place.
  if (samePath(f->path.c_str(), target.path()) && !stub) {
    if (!replace) {
      *st = CDBSTATUS_FILE_EXISTS;
      return false;
    }
    return flushInto(st, *f, kind);
  }
  for (size_t i = 0; i < S.files.size(); ++i) {
    ObjFile* o = S.files[i].get();
    if (o && samePath(o->path.c_str(), target.path())) {
      *st = CDBSTATUS_NAME_IN_USE;
      return false;
    }
  }
  if (NETFILEEXISTS(&target)) {
    if (!replace) {
      *st = CDBSTATUS_FILE_EXISTS;
      return false;
    }
    if (LOWORD(NETFILEISREADONLY(&target))) {
      *st = CDBSTATUS_READ_ONLY;
      return false;
    }
    // A target that exists but cannot be opened is not replaced.
    if (!NETFILEOPEN(&target, 0)) {
      *st = CDBSTATUS_NETWORK_BOOK_BUSY;
      return false;
    }
    NETFILECLOSE(&target);
  }
  compactBeforeSave(*f, file, kCompactFreeOnSaveAs, true);
  Replacement rep;
  if (!rep.begin(st, target.path())) return false;
  if (!copyInto(st, *f, rep.req, kind, stub)) {
    rep.abandon();
    return false;
  }
  return rep.commit(st);
}

}  // namespace

}  // namespace ql::store

using namespace ql::store;

extern "C" {

// Only the first call has an effect; later ones return before they look at their arguments.
// keepTypes must hold at least `count` words, and when it is null `count` is ignored.
void OBJINIT(CDBSTATUS* st, WORD count, const WORD* keepTypes) {
  *st = 0;
  Store& S = store();
  if (S.initialised) return;
  S.initialised = true;
  ql::store::removeStaleWorkFiles();
  if (keepTypes) S.keepTypes.assign(keepTypes, keepTypes + count);
  DWORD free = GetFreeSpace(0);
  S.capacity = free > (1u << 20) ? 100 : 50;
  // Three quarters of what is free beyond 1 MiB, but at least 512000 bytes. With 5 MiB free the
  // budget is 3 MiB; with 1.5 MiB the sum gives 393216, so 512000 is used.
  S.budget = free > (1u << 20) ? std::max<DWORD>(512000, (free - (1u << 20)) / 4 * 3) : 512000;
}

// Answers the kind stored in a book's header without taking the book into the store. It does not
// check that the kind is one this program can open; OBJFILEOPEN does that. 0 is returned on
// failure, with the reason in *st.
DWORD OBJFILETYPE(CDBSTATUS* st, LPCSTR path) {
  *st = 0;
  NETFILEREQ req;
  if (!path || !setUpRequest(st, req, path)) {
    if (*st != CDBSTATUS_NO_NETWORK) *st = CDBSTATUS_NO_SUCH_PAGE;
    return 0;
  }
  if (!NETFILEEXISTS(&req)) {
    *st = CDBSTATUS_NO_SUCH_PAGE;
    return 0;
  }
  req.setMode(0x8020);
  if (!NETFILEOPEN(&req, 0)) {
    *st = CDBSTATUS_NETWORK_BOOK_BUSY;
    return 0;
  }
  uint8_t h[OBJHEADER_SIZE];
  DWORD base = 0;
  DWORD kind = 0;
  if (readHeaderAt(st, req, &base, h)) kind = ql::load32(h + 4);
  NETFILECLOSE(&req);
  return kind;
}

HOBJFILE OBJFILEOPEN(CDBSTATUS* st, DWORD kind, LPCSTR path) {
  ql::platform::dos::PathBatch batch;  // the book and its work file: one look at the drive map
  *st = 0;
  if (!path) {
    *st = CDBSTATUS_NO_SUCH_PAGE;
    return 0;
  }
  auto f = std::make_unique<ObjFile>();
  // A code of 0 keeps the status that the failed call has already set. The work file is made
  // before the path is examined, so leaving early must remove it too.
  auto fail = [&](BYTE code) -> HOBJFILE {
    if (code) *st = code;
    if (f->book.handle() != -1) NETFILECLOSE(&f->book);
    dropWorkFile(*f);
    return 0;
  };
  f->book.setFlags(NETF_BOOKSTREAM);
  if (!makeWorkFile(st, *f, 88)) return fail(0);
  if (!NETFILESETPATH(&f->book, path)) return fail(CDBSTATUS_NO_SUCH_PAGE);
  f->book.setFlags(f->book.flags() | NETF_BOOKSTREAM);
  Store& S = store();
  int want = kindIndex(kind);
  for (size_t i = 0; i < S.files.size(); ++i) {
    ObjFile* o = S.files[i].get();
    if (!o) continue;
    if (samePath(o->path.c_str(), f->book.path())) {
      // A book that is already open is shared, not opened twice: its use count goes up, its
      // existing handle is returned and the work file just made is dropped. Asking for it as
      // another kind is refused.
      if (o->kindIndex != want) return fail(CDBSTATUS_NEWER_VERSION);
      dropWorkFile(*f);
      o->nUses++;
      S.current = static_cast<HOBJFILE>(i + 1);
      return static_cast<HOBJFILE>(i + 1);
    }
    if (samePath(o->work.path(), f->book.path())) return fail(CDBSTATUS_WORK_FILE_NAME);
  }
  if (!NETFILEUSEPROVIDER(st, &f->book)) return fail(0);
  if (!NETFILEEXISTS(&f->book)) return fail(CDBSTATUS_FILE_NOT_FOUND);
  const bool readOnly = LOWORD(NETFILEISREADONLY(&f->book)) != 0;
  if (!NETFILEOPEN(&f->book, 0)) return fail(CDBSTATUS_NETWORK_BOOK_BUSY);
  f->bookOpen = true;
  uint8_t h[OBJHEADER_SIZE];
  if (!readHeaderAt(st, f->book, &f->base, h)) return fail(CDBSTATUS_CANNOT_LOAD);
  Header hd;
  // The result needs no test, since readHeaderAt has already checked both magic words.
  parseHeader(h, hd);
  const WORD version = LOWORD(hd.kind);
  if (objKindDamaged(hd.kind)) return fail(CDBSTATUS_DAMAGED);
  // The stored kind must be exactly the one asked for. In the 0x0200 family the low word must also
  // be 2 or 3: 0x02000003 opens when asked for, 0x02000004 is refused even then.
  if (hd.kind != kind || (HIWORD(hd.kind) == 0x0200 && version != 2 && version != 3)) return fail(CDBSTATUS_NEWER_VERSION);
  f->kindIndex = want;
  if (want < 0) return fail(CDBSTATUS_NO_LOCAL_MEMORY);
  f->hdrLongs = hd.longs;
  f->r250 = hd.r250;
  f->r252 = hd.r252;
  f->nUses = 1;
  f->flags = readOnly ? kFileReadOnly : 0;
  f->path = f->book.path();
  // The book free list, checked against the file.
  f->bookFree.blk.bookPos = hd.freePos;
  f->bookFree.blk.length = hd.freeLen;
  std::vector<uint8_t> list(hd.freeLen);
  if (hd.freeLen < 12 || !readBook(st, *f, hd.freePos, list.data(), hd.freeLen) ||
      !f->bookFree.parse(list.data(), list.size()))
    return fail(CDBSTATUS_DAMAGED);
  f->fileEnd = f->bookFree.extents.back().pos;
  if (hd.rootPos) {
    f->root = std::make_unique<Node>();
    f->root->depth = 0;
    f->root->blk.bookPos = hd.rootPos;
    f->root->blk.length = kNodeBytes;
    f->root->count = hd.segCount;
    f->root->full = hd.full;
    // Only the root is read now. Nodes below it are loaded when needed, which is why a flush can
    // pass over those that were never read.
    if (!loadNode(st, *f, *f->root)) return fail(CDBSTATUS_DAMAGED);
  }
  if (hd.hugeLen == 0) {
    if (!makeFirstHugeTable(st, *f)) return fail(0);
    f->huge->blk.changed = false;  // made fresh; written only once it holds an item
  } else {
    f->huge = std::make_unique<HugeTable>();
    f->huge->blk.bookPos = hd.hugePos;
    f->huge->blk.length = hd.hugeLen;
    if (!loadHugeTable(st, *f, *f->huge)) return fail(CDBSTATUS_DAMAGED);
  }
  // The copy a save that was killed left beside the book goes.
  removeStaleSaveCopy(f->path);
  HOBJFILE handle = addFile(std::move(f));
  if (!handle) return fail(CDBSTATUS_NO_LOCAL_MEMORY);
  S.current = handle;
  return handle;
}

HOBJFILE OBJFILECREATE(CDBSTATUS* st, DWORD kind) {
  *st = 0;
  auto f = std::make_unique<ObjFile>();
  if (!makeWorkFile(st, *f, 172)) {
    dropWorkFile(*f);
    return 0;
  }
  f->kindIndex = kindIndex(kind);
  if (f->kindIndex < 0) {
    dropWorkFile(*f);
    *st = CDBSTATUS_NO_LOCAL_MEMORY;
    return 0;
  }
  // Marked new, the book has no path yet, so OBJFILEFLUSH refuses it with CDBSTATUS_UNTITLED.
  // OBJFILECLOSE therefore closes it only with `discard` or after OBJFILECLEAN.
  f->flags = kFileNew | kFileChanged;
  f->nUses = 1;
  f->book.setFlags(NETF_BOOKSTREAM);
  // 278 is the first byte after the header, whose last field is the word at 276. The book's free
  // list sits there, and free space starts right behind it.
  f->bookFree.reset(278 + kFreeListBytes);
  f->bookFree.blk.bookPos = 278;
  f->bookFree.blk.workPos = 88;
  f->bookFree.blk.length = kFreeListBytes;
  if (!makeFirstHugeTable(st, *f)) {
    dropWorkFile(*f);
    return 0;
  }
  HOBJFILE h = addFile(std::move(f));
  if (!h) {
    *st = CDBSTATUS_NO_LOCAL_MEMORY;
    return 0;
  }
  store().current = h;
  return h;
}

BOOL OBJFILECLOSE(CDBSTATUS* st, HOBJFILE file, BOOL discard) {
  ql::platform::dos::PathBatch batch;
  *st = 0;
  ObjFile* f = fileOf(file);
  if (!f) {
    *st = CDBSTATUS_BAD_HANDLE;
    return FALSE;
  }
  // Only the last close writes and frees; earlier ones just count down, and `discard` means
  // nothing for them. If the final flush fails, the count is put back, so the handle stays valid
  // and the caller can save elsewhere or discard.
  if (--f->nUses > 0) return TRUE;
  if (!discard && (f->flags & kFileChanged) && !OBJFILEFLUSH(st, file)) {
    f->nUses++;
    return FALSE;
  }
  freeFile(file);
  return TRUE;
}

BOOL OBJFILEFLUSH(CDBSTATUS* st, HOBJFILE file) {
  *st = 0;
  ObjFile* f = fileOf(file);
  if (!f) {
    *st = CDBSTATUS_BAD_HANDLE;
    return FALSE;
  }
  if (f->flags & kFileNew) {
    *st = CDBSTATUS_UNTITLED;  // a book without a name is saved under a path first
    return FALSE;
  }
  if (f->flags & kFileReadOnly) {
    *st = CDBSTATUS_READ_ONLY;
    return FALSE;
  }
  if (!(f->flags & kFileChanged)) {
    // With nothing to write, the call still fails if the book's file has gone, so that success
    // means there is a book on disk.
    if (NETFILEEXISTS(&f->book)) return TRUE;
    *st = CDBSTATUS_IO_ERROR;
    return FALSE;
  }
  return flushInto(st, *f, store().kinds[static_cast<size_t>(f->kindIndex)]);
}

BOOL OBJFILEWRITE(CDBSTATUS* st, HOBJFILE file) {
  if (!OBJFILEFLUSH(st, file)) return FALSE;
  ObjFile* f = fileOf(file);
  // The old work file goes only after the flush has put its pieces into the book. The record is
  // reset to give up the old name, and the positions into the old file are forgotten before a new
  // one, with different contents, takes its place.
  dropWorkFile(*f);
  f->work = NETFILEREQ{};
  forgetWorkPositions(*f);
  return makeWorkFile(st, *f, 88);
}

BOOL OBJFILECOPY(CDBSTATUS* st, HOBJFILE file, LPCSTR path, BOOL replace, DWORD kind) {
  return saveAs(st, file, path, replace, kind, nullptr);
}

BOOL OBJFILESAVEASEXE(CDBSTATUS* st, HOBJFILE file, LPCSTR path, BOOL replace, DWORD kind, HGLOBAL icon) {
  ExeStub stub;
  // The stub is built before the target is looked at, so a failure here leaves the disk untouched.
  if (!buildExeStub(st, icon, stub)) return FALSE;
  return saveAs(st, file, path, replace, kind, &stub);
}

DWORD OBJGETHDRLONG(CDBSTATUS* st, HOBJFILE file, WORD offset) {
  *st = 0;
  // The offset counts bytes, not entries. The area has 242 bytes and a value takes 4, so 238 is
  // the last offset that fits.
  if (offset >= 239) CDBFATALHERE();
  ObjFile* f = fileOf(file);
  if (!f) {
    *st = CDBSTATUS_BAD_HANDLE;
    return 0;
  }
  return ql::load32(f->hdrLongs.data() + offset);
}

DWORD OBJSETHDRLONG(CDBSTATUS* st, HOBJFILE file, WORD offset, DWORD value) {
  *st = 0;
  if (offset >= 239) CDBFATALHERE();
  ObjFile* f = fileOf(file);
  if (!f) {
    *st = CDBSTATUS_BAD_HANDLE;
    return 0;
  }
  DWORD old = ql::load32(f->hdrLongs.data() + offset);
  ql::store32(f->hdrLongs.data() + offset, value);
  // The value reaches the disk when the next save builds the header, and this flag is what makes a
  // flush or a close do so.
  f->flags |= kFileChanged;
  return old;
}

// Returns the size needed, with the closing zero, even when the buffer is missing or too small, so
// a caller can ask first and allocate after: a path of 6 characters needs 7. A book without a name
// answers 1 with CDBSTATUS_BUFFER_TOO_SMALL.
WORD OBJGETFILEPATH(CDBSTATUS* st, HOBJFILE file, LPSTR buffer, WORD size) {
  *st = 0;
  ObjFile* f = fileOf(file);
  if (!f) {
    *st = CDBSTATUS_BAD_HANDLE;
    return 0;
  }
  WORD need = static_cast<WORD>(f->path.size() + 1);
  if (f->path.empty() || !buffer || size < need) {
    *st = CDBSTATUS_BUFFER_TOO_SMALL;
    return need;
  }
  std::memcpy(buffer, f->path.c_str(), need);
  return need;
}

WORD OBJFILESTATUS(CDBSTATUS* st, HOBJFILE file) {
  *st = 0;
  ObjFile* f = fileOf(file);
  if (!f) {
    *st = CDBSTATUS_BAD_HANDLE;
    return 0;
  }
  WORD uses = f->nUses > 255 ? 255 : f->nUses;
  // The high byte is the use count, held at 255 so that it can't run over, bit 3 tells that the
  // book is shared, and the low three bits are its flags. Two uses and no flags give 0x0208.
  return static_cast<WORD>((uses << 8) | (f->nUses > 1 ? 8 : 0) | (f->flags & 7));
}

// Drops the changed mark without writing, so that a following close does not save. The changes
// themselves stay in memory, and a later change sets the mark again.
void OBJFILECLEAN(CDBSTATUS* st, HOBJFILE file) {
  *st = 0;
  if (ObjFile* f = fileOf(file)) f->flags &= static_cast<BYTE>(~kFileChanged);
  else *st = CDBSTATUS_BAD_HANDLE;
}

HOBJFILE OBJFILEFIND(const NETFILEREQ* req, BOOL byWorkPath) {
  if (!req) return 0;
  Store& S = store();
  for (size_t i = 0; i < S.files.size(); ++i) {
    ObjFile* o = S.files[i].get();
    if (o && samePath(byWorkPath ? o->work.path() : o->path.c_str(), req->path())) return static_cast<HOBJFILE>(i + 1);
  }
  return 0;
}

// Reads from the book file as it is on disk, so changes still in memory or in the work file are
// not seen. A new book has no open file and gives CDBSTATUS_IO_ERROR.
BOOL OBJREADFAR(CDBSTATUS* st, HOBJFILE file, DWORD pos, void* buffer, WORD count) {
  *st = 0;
  ObjFile* f = fileOf(file);
  if (!f || !f->bookOpen) {
    *st = f ? CDBSTATUS_IO_ERROR : CDBSTATUS_BAD_HANDLE;
    return FALSE;
  }
  return NETFILEREADFAR(st, &f->book, pos, buffer, count);
}

}  // extern "C"

namespace ql::store {

// A file last written this long ago belongs to no process that is still
// writing it.
constexpr time_t kQuietSeconds = 60;

// Deletes work files whose process has ended and returns how many went. A file goes only if it has
// a work file's name, is a regular file and not a link, was last written more than 60 seconds ago,
// and its lock is free. The lock is taken before the unlink, so a file that a running process
// holds locked is kept however old it is.
int removeStaleWorkFiles() {
  const std::string folder = ql::platform::dos::tempFolder();
  DIR* d = folder.empty() ? nullptr : ::opendir(folder.c_str());
  if (!d) return 0;
  int removed = 0;
  const time_t now = ::time(nullptr);
  while (dirent* ent = ::readdir(d)) {
    const std::string name = ent->d_name;
    if (!isWorkFileName(name)) continue;
    const std::string host = folder + "/" + name;
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat info {};
    // A file just made by a starting process is not locked yet: only quiet ones go.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && now - info.st_mtime > kQuietSeconds &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(host.c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  ::closedir(d);
  return removed;
}

// Removes the "~" file that Replacement makes beside a book, if a save was cut short. lstat looks
// at the name itself, so a link is left alone, and so is a file written within the last 60
// seconds. True means that a file was really deleted.
bool removeStaleSaveCopy(const std::string& dosPath) {
  const std::string host = ql::platform::dos::resolve(dosPath + "~");
  struct stat info {};
  // A copy another process is writing now is younger: it is left to that save.
  if (host.empty() || ::lstat(host.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      ::time(nullptr) - info.st_mtime <= kQuietSeconds)
    return false;
  return ::unlink(host.c_str()) == 0;
}

}  // namespace ql::store
