// qltool book: make, inspect and check book files.
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "args.h"
#include "bookdesc_commands.h"
#include "command.h"
#include "store/bookcheck.h"
#include "store/objfile.h"

namespace {

using ql::store::BookInfo;

int report(const char* what, CDBSTATUS st) {
  std::fprintf(stderr, "%s: status %u\n", what, st);
  return 1;
}

// A book opened as the store opens it: the kind is read first.
HOBJFILE openBook(const std::string& path, CDBSTATUS* st) {
  WORD none = 0;
  OBJINIT(st, 0, &none);
  DWORD kind = OBJFILETYPE(st, path.c_str());
  if (!kind) return 0;
  return OBJFILEOPEN(st, kind, path.c_str());
}

// Closes a book on every way out of a command, so that no work file is left.
struct BookCloser {
  HOBJFILE f;
  ~BookCloser() {
    CDBSTATUS cs = 0;
    if (f) OBJFILECLOSE(&cs, f, TRUE);
  }
};

uint32_t fnv(const std::vector<uint8_t>& v) {
  uint32_t h = 2166136261u;
  for (uint8_t b : v) h = (h ^ b) * 16777619u;
  return h;
}

// The bytes of demo item k: a pattern a reader can check without the writer.
std::vector<uint8_t> demoBytes(DWORD size, unsigned k) {
  std::vector<uint8_t> v(size);
  uint32_t x = 0x9E3779B9u * (k + 1);
  for (auto& b : v) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return v;
}

int cmdNew(const std::string& path) {
  CDBSTATUS st = 0;
  WORD none = 0;
  OBJINIT(&st, 0, &none);
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  if (!f) return report("create", st);
  bool ok = OBJFILECOPY(&st, f, path.c_str(), FALSE, OBJKIND_BOOK);
  CDBSTATUS cs = 0;
  OBJFILECLOSE(&cs, f, TRUE);
  return ok ? 0 : report("save", st);
}

int cmdInfo(const std::string& path) {
  CDBSTATUS st = 0;
  HOBJFILE f = openBook(path, &st);
  if (!f) return report("open", st);
  BookCloser closer{f};
  BookInfo info;
  if (!ql::store::bookInfo(&st, f, info)) return report("info", st);
  std::printf("kind: 0x%08X\nversion: %u\nbase: %u\nroot: %u\nsegments: %u\nfree entries: %u\nhuge tables: %u\n"
              "huge items: %u\n",
              info.kind, LOWORD(info.kind), info.base, info.rootPos, info.segments, info.freeEntries, info.hugeTables,
              info.hugeItems);
  std::printf("used bytes: %u\nfree bytes inside: %u\n", info.usedEnd, info.freeInside);
  for (auto& [off, v] : info.headerLongs) std::printf("header long %u: 0x%08X\n", off, v);
  return 0;
}

int cmdCheck(const std::string& path) {
  CDBSTATUS st = 0;
  HOBJFILE f = openBook(path, &st);
  if (!f) return report("open", st);
  std::vector<std::string> problems;
  bool ok = ql::store::checkBook(&st, f, problems);
  for (auto& p : problems) std::printf("%s\n", p.c_str());
  CDBSTATUS cs = 0;
  OBJFILECLOSE(&cs, f, TRUE);
  if (!ok) return st ? report("check", st) : 1;
  std::printf("sound\n");
  return 0;
}

int cmdDemo(const std::string& path, bool exe) {
  CDBSTATUS st = 0;
  WORD none = 0;
  OBJINIT(&st, 0, &none);
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  if (!f) return report("create", st);
  // Five segments, each a principal object with near objects of several sizes.
  OBJID first = 0;
  for (int s = 0; s < 5; ++s) {
    OBJID id = OBJNEWSEG(&st, f, static_cast<WORD>(s == 0 ? 1 : 5), 40);
    if (!id) return report("new segment", st);
    if (!first) first = id;
    void* p = OBJLOCK(&st, f, id);
    for (int k = 0; k < 4 + s; ++k) {
      auto* q = static_cast<uint8_t*>(OBJNEWNEAR(&st, p, MAKELONG(static_cast<WORD>(10 + 30 * k), 20)));
      if (!q) return report("new object", st);
      std::memset(q, 'a' + k, static_cast<size_t>(8 + 30 * k));
      p = OBJLOCK(&st, f, id);  // take the address again after the allocation
      CDBSTATUS us = 0;
      OBJUNLOCK(&us, p);
    }
    CDBSTATUS us = 0;
    OBJUNLOCK(&us, p);
  }
  OBJSETHDRLONG(&st, f, 16, first);
  const DWORD sizes[] = {5000, 300000, 77};
  for (unsigned k = 0; k < 3; ++k) {
    WORD item = HUGENEWDATA(&st, f, sizes[k]);
    auto bytes = demoBytes(sizes[k], k);
    if (!item || HUGEPUTDATA(&st, f, item, bytes.data(), sizes[k]) != sizes[k]) return report("huge item", st);
    std::printf("item %04X: %u bytes, check %08X\n", item, sizes[k], fnv(bytes));
  }
  bool ok = exe ? OBJFILESAVEASEXE(&st, f, path.c_str(), TRUE, OBJKIND_BOOK, 0)
                : OBJFILECOPY(&st, f, path.c_str(), TRUE, OBJKIND_BOOK);
  CDBSTATUS cs = 0;
  OBJFILECLOSE(&cs, f, TRUE);
  return ok ? 0 : report("save", st);
}

int cmdDump(const std::string& path) {
  CDBSTATUS st = 0;
  HOBJFILE f = openBook(path, &st);
  if (!f) return report("open", st);
  BookCloser closer{f};
  std::vector<ql::store::SegmentInfo> segs;
  if (!ql::store::listSegments(&st, f, segs)) return report("segments", st);
  for (const auto& s : segs) {
    std::printf("segment %04X type %u, %u bytes, %zu objects\n", s.segId, s.type, s.length, s.objects.size());
    for (const auto& o : s.objects)
      std::printf("  object %08X type %u size %u\n", MAKELONG(o.offset, s.segId), o.type, o.size);
  }
  std::vector<WORD> items;
  if (!ql::store::listHugeItems(&st, f, items)) return report("huge items", st);
  for (WORD item : items) {
    DWORD size = HUGEGETDATA(&st, f, nullptr, item, 0);
    std::vector<uint8_t> bytes(size);
    if (HUGEGETDATA(&st, f, bytes.data(), item, size) != size) return report("read huge item", st);
    std::printf("item %04X: %u bytes, check %08X\n", item, size, fnv(bytes));
  }
  return 0;
}

int cmdBook(const QlArgs& args) {
  if (!args.empty() && args[0] == "build") return qlBookBuild(args);
  if (!args.empty() && args[0] == "describe") return qlBookDescribe(args);
  if (args.size() != 2) return qlUsage("book");
  const std::string& op = args[0];
  const std::string path = qltool::args::hostPath(args[1]);
  if (op == "new") return cmdNew(path);
  if (op == "info") return cmdInfo(path);
  if (op == "check") return cmdCheck(path);
  if (op == "demo") return cmdDemo(path, false);
  if (op == "demo-exe") return cmdDemo(path, true);
  if (op == "dump") return cmdDump(path);
  return qlUsage("book");
}

QlCommand book{"book",
               "book new|info|check|demo|demo-exe|dump PATH | book build DESC.json OUT | book describe BOOK "
               "[--files DIR]   book files",
               cmdBook};

}  // namespace
