// fuzz-libs: ql30bas
// Segments read from books are rebuilt at a save: the handles their records
// hold, their counts and their tables may be anything. A rebuild must stay
// inside the source, either refuse (116, 1, 13, 19) or make a sound arena,
// and never change the source.
//
// Input: a byte choosing the principal's kind (page, background, resource
// list), a byte with the number of further objects (at most 16), then per
// object a type byte and a length byte with that many bytes, then the
// principal record's bytes. A word with bit 15 set is taken as "object n"
// of the segment (its low four bits), so that the bytes reach real objects.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "book_file.h"
#include "render/classes.h"
#include "store/arena.h"
#include "store/members.h"
#include "store/objfile.h"
#include "store/rebuild.h"

namespace {

#define require QLFUZZ_REQUIRE

HOBJFILE fileOnce() { return qlfuzz::storeFileOnce(GRAPHICREGISTERCLASSES); }

constexpr WORD kKinds[] = {5, 4, 40};
constexpr WORD kRecordBytes[] = {79, 101, 18};
constexpr size_t kMaxObjects = 16, kMaxBytes = 64;

struct Reader {
  const uint8_t* p;
  size_t n;
  uint8_t byte() { return n ? (--n, *p++) : 0; }
};

// Words with bit 15 set become handles of the segment's objects.
void bindHandles(BYTE* data, WORD bytes, const std::vector<WORD>& objects) {
  for (WORD at = 0; at + 1 < bytes; at += 2) {
    const WORD w = ql::load16(data + at);
    if ((w & 0x8000) && !objects.empty()) ql::store16(data + at, objects[(w & 15) % objects.size()]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HOBJFILE file = fileOnce();
  require(file != 0);
  Reader in{data, size};
  const size_t kind = in.byte() % 3;
  const size_t count = in.byte() % (kMaxObjects + 1);
  CDBSTATUS st = 0;
  // The size of a segment's first request counts its type word.
  const OBJID id = OBJNEWSEG(&st, file, kKinds[kind], static_cast<WORD>(kRecordBytes[kind] + 2));
  if (!id) return 0;
  auto* principal = static_cast<BYTE*>(OBJLOCK(&st, file, id));
  require(principal != nullptr);
  BYTE* base = ql::store::segmentBase(principal);
  std::vector<WORD> objects{static_cast<WORD>(principal - base)};
  std::vector<std::vector<BYTE>> contents;
  for (size_t i = 0; i < count; ++i) {
    const WORD type = in.byte() % 43;
    const size_t len = 1 + in.byte() % kMaxBytes;
    std::vector<BYTE> bytes(len);
    for (BYTE& b : bytes) b = in.byte();
    auto* p = static_cast<BYTE*>(OBJNEWNEAR(&st, principal, MAKELONG(static_cast<WORD>(len + 2), type)));
    if (!p) break;
    base = ql::store::segmentBase(principal);
    objects.push_back(static_cast<WORD>(p - base));
    contents.push_back(std::move(bytes));
  }
  for (size_t i = 0; i < contents.size(); ++i) {
    bindHandles(contents[i].data(), static_cast<WORD>(contents[i].size()), objects);
    std::memcpy(base + objects[i + 1], contents[i].data(), contents[i].size());
  }
  for (WORD at = 0; at < kRecordBytes[kind]; ++at) principal[at] = in.byte();
  bindHandles(principal, kRecordBytes[kind], objects);

  const WORD arenaBytes = ql::store::arena::size(base);
  const DWORD memSize = ql::store::arena::kHead + arenaBytes;
  require(ql::store::arena::verify(base, memSize));
  const std::vector<BYTE> before(base, base + memSize);
  std::vector<BYTE> target(memSize, 0);
  std::memcpy(target.data(), base, ql::store::arena::kHead);
  ql::store::arena::init(target.data(), arenaBytes);
  st = 0;
  const WORD done = OBJREBUILDSEG(&st, target.data(), file, id, kKinds[kind], OBJREBUILD_COPY);
  require(std::memcmp(before.data() + 6, base + 6, memSize - 6) == 0);
  if (done) {
    require(st == OBJREBUILD_DONE);
    require(ql::store::arena::verify(target.data(), memSize));
    require(ql::store::arena::count(target.data()) <= ql::store::arena::count(base));
  } else {
    require(st == OBJREBUILD_NOTREBUILT || st == OBJREBUILD_NOMEMORY || st == OBJREBUILD_DAMAGED ||
            st == OBJREBUILD_FAILED);
  }
  CDBSTATUS us = 0;
  OBJUNLOCK(&us, principal);
  OBJFREESEG(&us, file, id);
  return 0;
}
