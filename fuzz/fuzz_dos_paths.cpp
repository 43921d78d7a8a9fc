// Path, pattern and date texts that scripts give the DOS services: the
// checks, the wildcard rules and the read-only queries answer any bytes with
// a result or an error code, and never reach outside the drive folder.
// fuzz-libs: ql30dos
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "../dossvc/dosfs.h"
#include "dossvc/dossvc.h"
#include "platform/dospath.h"
#include "platform/kernel.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

void freeText(DWORD r) {
  if (HGLOBAL h = LOWORD(r)) require(GlobalFree(h) == 0);
}

// A private home whose drive C holds a few entries, and an outside folder a
// link points to.
void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  char tmpl[] = "/tmp/qldosfuzz.XXXXXX";
  require(::mkdtemp(tmpl) != nullptr);
  std::string root = tmpl;
  ::setenv("HOME", root.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root + "/cfg").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
  ::mkdir((root + "/c").c_str(), 0700);
  ::mkdir((root + "/c/Sub").c_str(), 0700);
  ::mkdir((root + "/outside").c_str(), 0700);
  for (const char* f : {"/c/a.txt", "/c/Sub/b.doc", "/outside/secret.txt"})
    if (FILE* fp = std::fopen((root + f).c_str(), "w")) std::fclose(fp);
  require(::symlink((root + "/outside").c_str(), (root + "/c/out").c_str()) == 0);
  ql::platform::dos::configFolder();
  if (FILE* fp = std::fopen((root + "/cfg/quillon/QUILLON.INI").c_str(), "w")) {
    std::fprintf(fp, "[Drives]\nC=%s/c\n", root.c_str());
    std::fclose(fp);
  }
  ql::platform::dos::resetForTests();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  // Up to four NUL-separated texts: a path or pattern, a name, a date, a time.
  std::string parts[4];
  size_t k = 0;
  for (size_t i = 0; i < size && k < 4; ++i) {
    if (data[i] == 0) ++k;
    else parts[k] += static_cast<char>(data[i]);
  }
  const char* path = parts[0].c_str();
  ql::dossvc::wildMatch(parts[0], parts[1]);
  ql::dossvc::checkName(parts[0], true);
  time_t t;
  if (ql::dossvc::parseDateTime(parts[2], parts[3], t)) {
    WORD d, tm;
    ql::dossvc::toDosDateTime(t, d, tm);
    require(ql::dossvc::formatDosDateTime(d, tm).size() <= 20);
  }
  SHORT e = FILEEXISTS(path);
  require(e == 1 || e < 0);
  freeText(GETFILEATTRIBUTES(path));
  freeText(GETFILELIST(path));
  freeText(GETFILEONLYLIST(path, parts[1].c_str(), parts[2].c_str()));
  freeText(GETDIRECTORYONLYLIST(path, parts[1].c_str(), parts[2].c_str()));
  // Nothing reached through the link that leads outside.
  require(FILEEXISTS("C:\\OUT\\SECRET.TXT") == -5);
  return 0;
}
