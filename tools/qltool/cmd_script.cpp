// qltool script: the scripts of a book's objects: list their handlers, store
// a compiled block and text, write them out, drop them, and search a
// handler from an object up.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/hostfile.h"
#include "command.h"
#include "platform/kernel.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/pagelist.h"
#include "store/script.h"
#include "store/objref.h"

namespace {

DWORD noNotify(WORD, WORD, WORD, CDBNOTIFYPARAM*) { return 0; }

int fail(const char* what, CDBSTATUS st) {
  std::fprintf(stderr, "%s: status %u\n", what, st);
  return 1;
}

struct Open {
  CDBHANDLE client = 0;
  DWORD book = 0;
  DWORD target = 0;  // reference of the target
  BYTE* object = nullptr;
  HOBJFILE file = 0;
};

bool readFile(const std::string& path, std::vector<BYTE>* out) {
  std::optional<std::vector<BYTE>> bytes = ql::platform::host::readBytes(path);
  if (!bytes) return false;
  *out = std::move(*bytes);
  return true;
}

bool writeFile(const std::string& path, const void* p, size_t n) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(p), static_cast<std::streamsize>(n));
  return static_cast<bool>(out);
}

// Opens the book and finds the target: book, page:N or bkgnd:N.
int openTarget(const QlArgs& a, Open* o) {
  CDBSTATUS st = 0;
  CDBINIT(&st);
  o->client = CDBCREATEINSTANCE(&st, noNotify, 1, 0);
  if (!o->client) return fail("client", st);
  if (!CDBFILEOPEN(&st, o->client, a[1].c_str())) return fail(a[1].c_str(), st);
  o->book = CDBCREATEBOOKREF(&st, o->client, nullptr);
  CDBBOOKENTRY* e = ql::store::bookEntryOf(LOWORD(o->book));
  o->file = e->hObjFile;
  const std::string& t = a[2];
  if (t == "book") {
    o->target = CDBREFVALUE(o->book);
    o->object = e->lpBook;
    return 0;
  }
  size_t colon = t.find(':');
  std::string kind = t.substr(0, colon);
  char* end = nullptr;
  unsigned long n = colon == std::string::npos ? 0 : std::strtoul(t.c_str() + colon + 1, &end, 0);
  if ((kind != "page" && kind != "bkgnd") || !end || *end) return qlUsage("script");
  DWORD page = CDBCREATEPAGEREF(&st, o->book, FINDPAGE_POSITION, static_cast<OBJARG>(n));
  if (page == CDBREF_NULL) return fail("page", st ? st : 66);
  o->target = kind == "page" ? page : CDBCREATEBKGNDREF(&st, page);
  if (o->target == CDBREF_NULL) return fail("background", st);
  const CDBLAYER* l = ql::store::layerOf(LOWORD(o->target));
  if (!CDBLOADLAYER(&st, LOWORD(o->target), 1)) return fail("load", st);
  o->object = l->lpObject;
  return 0;
}

int cmdScript(const QlArgs& a) {
  if (a.size() < 3) return qlUsage("script");
  const std::string& op = a[0];
  Open o;
  if (int rc = openTarget(a, &o)) return rc;
  CDBSTATUS st = 0;
  WORD word = 0;
  BYTE kind = 0;
  ql::store::scriptSlotOf(o.object, &word, &kind);
  int rc = 0;
  if (op == "list") {
    CDBSCRIPTCOPY c;
    if (!CDBGETOBJECTSCRIPT(&st, o.file, o.object, word, kind, &c, FALSE)) return fail("script", st);
    std::printf("script word %u kind %u block %u bytes text %u bytes\n", word, kind, c.cbBlock, c.cbText);
    const BYTE* b = c.hBlock ? static_cast<const BYTE*>(GlobalLock(c.hBlock)) : nullptr;
    if (b && c.cbBlock >= 16) {
      std::printf("format 0x%04X event mask 0x%08X\n", ql::load16(b), ql::load32(b + 2));
      WORD index = ql::load16(b + 6), base = ql::load16(b + 8);
      WORD n = DWORD{index} + 2 <= c.cbBlock ? ql::load16(b + index) : 0;
      for (WORD k = 0; k < n && DWORD{index} + 6 + 4u * k <= c.cbBlock; ++k) {
        WORD hash = ql::load16(b + index + 2 + 4 * k);
        DWORD at = DWORD{base} + ql::load16(b + index + 4 + 4 * k);
        if (at + 7 > c.cbBlock) {
          std::printf("  %u: hash 0x%04X handler outside the block\n", k, hash);
          continue;
        }
        DWORD nameAt = at + ql::load16(b + at + 5);
        const void* z = nameAt < c.cbBlock ? std::memchr(b + nameAt, 0, c.cbBlock - nameAt) : nullptr;
        std::printf("  %u: kind %u hash 0x%04X %s\n", k, b[at], hash,
                    z ? reinterpret_cast<const char*>(b + nameAt) : "(name outside the block)");
      }
    }
    if (b) GlobalUnlock(c.hBlock);
    ql::store::freeScriptCopy(&c);
  } else if (op == "get" && a.size() >= 4) {
    CDBSCRIPTCOPY c;
    if (!CDBGETOBJECTSCRIPT(&st, o.file, o.object, word, kind, &c, FALSE)) return fail("script", st);
    bool ok = writeFile(a[3], c.hBlock ? GlobalLock(c.hBlock) : "", c.cbBlock);
    if (a.size() >= 5) ok = writeFile(a[4], c.hText ? GlobalLock(c.hText) : "", c.cbText) && ok;
    ql::store::freeScriptCopy(&c);
    if (!ok) return fail("write", 0);
  } else if ((op == "set" && a.size() >= 4) || op == "clear") {
    std::vector<BYTE> block, text;
    if (op == "set" && (!readFile(a[3], &block) || (a.size() >= 5 && !readFile(a[4], &text)))) {
      std::fprintf(stderr, "cannot read the block or text file\n");
      return 1;
    }
    if (block.size() > 65535 || text.size() > 65535) {
      std::fprintf(stderr, "a block or text is at most 65535 bytes\n");
      return 1;
    }
    CDBSCRIPTCOPY c;
    if (!block.empty()) {
      c.hBlock = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(block.size()));
      std::memcpy(GlobalLock(c.hBlock), block.data(), block.size());
      GlobalUnlock(c.hBlock);
      c.cbBlock = static_cast<WORD>(block.size());
    }
    if (!text.empty()) {
      c.hText = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(text.size()));
      std::memcpy(GlobalLock(c.hText), text.data(), text.size());
      GlobalUnlock(c.hText);
      c.cbText = static_cast<WORD>(text.size());
    }
    bool ok = ql::store::setObjectScript(&st, o.object, &c);
    ql::store::freeScriptCopy(&c);
    if (!ok) return fail("store", st);
    ql::store::scriptSlotOf(o.object, &word, &kind);
    std::printf("script word %u kind %u\n", word, kind);
    if (!CDBFILESAVE(&st, 1, o.client)) return fail("save", st);
  } else if (op == "find" && a.size() >= 5) {
    PLMSGREC r;
    r.lpszName = a[3].c_str();
    r.wHash = static_cast<WORD>(std::strtoul(a[4].c_str(), nullptr, 0));
    r.bHandlerKind = a.size() >= 6 ? static_cast<BYTE>(std::strtoul(a[5].c_str(), nullptr, 0)) : 0;
    r.dwTarget = o.target;
    // Up the hierarchy, without the handler cache.
    r.wMode = 1;
    r.fNoCache = TRUE;
    BOOL found = CDBSCRIPTSEARCH(&st, 0, &r);
    if (r.dwObjectList) GlobalFree(static_cast<HGLOBAL>(r.dwObjectList));
    if (found)
      std::printf("found in kind %u id 0x%08X handler %u\n", r.wFoundKind, r.dwFoundId, r.wHandler);
    else if (st)
      rc = fail("search", st);
    else
      std::printf("not found\n");
  } else {
    rc = qlUsage("script");
  }
  CDBDEREFVALUE(o.target);
  CDBDEREFVALUE(o.book);
  CDBFILECLOSE(&st, o.client, TRUE);
  return rc;
}

const QlCommand script{"script",
                       "script list|clear BOOK TARGET | script set BOOK TARGET BLOCK [TEXT] | script get BOOK "
                       "TARGET OUTBLOCK [OUTTEXT] | script find BOOK TARGET NAME HASH [KIND]  object scripts; "
                       "TARGET is book, page:N or bkgnd:N",
                       cmdScript};

}  // namespace
