// qltool dbf: dBASE tables, memo files and indexes through the library's
// exported routines.
//
//   qltool dbf create FILE NAME:TYPE[:WIDTH[:DECIMALS]]...   a new table
//   qltool dbf append FILE FIELD=VALUE...                    one new record
//   qltool dbf list FILE [--index NDX] [--all]               the records in order
//   qltool dbf index FILE NDX EXPRESSION [--unique]          a new index
//   qltool dbf find FILE NDX VALUE                           the record found by key
//   qltool dbf delete FILE N... | recall FILE N...           mark or recall records
//   qltool dbf pack FILE                                     drop marked records
//   qltool dbf check FILE NDX                                check an index
//   qltool dbf error CODE                                    the text of an error code
//
// A leading --date-format FMT sets the date format first. Failures print the
// code and its text and exit with status 1.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "args.h"
#include "command.h"
#include "platform/gmem.h"
#include "platform/cp1252.h"
#include "platform/kernel.h"
#include "ql30db3/dbase.h"

namespace {

// A text result's text (empty for a failure; *code 1 for a text, else the failure's code).
std::string takeText(DWORD r, int* code = nullptr) {
  int failure = 0;
  std::optional<std::string> t = ql::platform::gmem::takeText(r, &failure);
  if (code) *code = t ? 1 : failure;
  return t.value_or("");
}

std::string in(const std::string& utf8) { return ql::platform::cp1252::fromUtf8(utf8); }
// A table or index named on the command line: a relative host path names a
// file below the current folder.
std::string file(const std::string& utf8) { return in(qltool::args::hostPath(utf8)); }
std::string out(const std::string& cp) { return ql::platform::cp1252::toUtf8(cp); }

int report(const char* what, long code) {
  if (code >= 0) return 0;
  std::fprintf(stderr, "%s: error %ld: %s\n", what, code,
               out(takeText(GETDBERRORSTRING(static_cast<SHORT>(code)))).c_str());
  return 1;
}

bool number(const std::string& s, long& v) {
  char* end = nullptr;
  v = std::strtol(s.c_str(), &end, 10);
  return !s.empty() && !*end;
}

void printRecord() {
  long n = GETDBRECORDNUMBER();
  std::printf("%ld%s", n, GETDBRECORDDELETED() == 1 ? " *" : "");
  int count = GETDBFIELDCOUNT();
  for (int i = 1; i <= count; ++i) {
    std::string name = takeText(GETDBFIELDNAME(static_cast<SHORT>(i)));
    int code = 0;
    std::string v = takeText(GETDBFIELDVALUE(name.c_str()), &code);
    if (code == 1) std::printf(" %s=%s", out(name).c_str(), out(v).c_str());
    else std::printf(" %s=#%d", out(name).c_str(), code);
  }
  std::printf("\n");
}

int create(const QlArgs& a) {
  if (a.size() < 3) return qlUsage("dbf");
  SHORT tag = CREATEDBFIELDTAG(static_cast<SHORT>(a.size() - 2));
  if (tag < 0) return report("fields", tag);
  for (size_t i = 2; i < a.size(); ++i) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t c; (c = a[i].find(':', start)) != std::string::npos; start = c + 1) parts.push_back(a[i].substr(start, c - start));
    parts.push_back(a[i].substr(start));
    if (parts.size() < 2) return qlUsage("dbf");
    long width = parts.size() > 2 ? std::atol(parts[2].c_str()) : 0;
    long decimals = parts.size() > 3 ? std::atol(parts[3].c_str()) : 0;
    SHORT r = SETDBFIELDTAG(tag, static_cast<SHORT>(i - 1), in(parts[0]).c_str(), parts[1].c_str(),
                            static_cast<SHORT>(width), static_cast<SHORT>(decimals));
    if (r < 0) {
      FREEDBFIELDTAG(tag);
      return report(a[i].c_str(), r);
    }
  }
  SHORT r = CREATEDBFILE(file(a[1]).c_str(), tag, 0);
  FREEDBFIELDTAG(tag);
  if (r < 0) return report("create", r);
  std::printf("%s\n", out(takeText(GETDBFILENAME())).c_str());
  return 0;
}

int open(const std::string& table) { return report("open", OPENDBFILE(file(table).c_str())); }

int cmdDbf(const QlArgs& all) {
  QlArgs a = all;
  if (a.size() >= 2 && a[0] == "--date-format") {
    if (int r = report("date format", SETDBDATEFORMAT(a[1].c_str()))) return r;
    a.erase(a.begin(), a.begin() + 2);
  }
  if (a.empty()) return qlUsage("dbf");
  const std::string& cmd = a[0];
  int result = 2;
  if (cmd == "error" && a.size() == 2) {
    long code;
    if (!number(a[1], code)) return qlUsage("dbf");
    int got = 0;
    std::string t = takeText(GETDBERRORSTRING(static_cast<SHORT>(code)), &got);
    if (got != 1) return report("error", got);
    std::printf("%s\n", out(t).c_str());
    return 0;
  }
  if (cmd == "create") {
    result = create(a);
  } else if (a.size() < 2) {
    return qlUsage("dbf");
  } else if (int opened = open(a[1])) {
    result = opened;
  } else if (cmd == "append" && a.size() >= 3) {
    result = 0;
    // A new record starts blank: every field is cleared first.
    int count = GETDBFIELDCOUNT();
    for (int i = 1; i <= count; ++i) {
      std::string name = takeText(GETDBFIELDNAME(static_cast<SHORT>(i)));
      SETDBFIELDVALUE(name.c_str(), GETDBFIELDTYPE(name.c_str()) == 4 ? nullptr : "");
    }
    for (size_t i = 2; i < a.size() && !result; ++i) {
      size_t eq = a[i].find('=');
      if (eq == std::string::npos) {
        result = qlUsage("dbf");
        break;
      }
      result = report(a[i].c_str(), SETDBFIELDVALUE(in(a[i].substr(0, eq)).c_str(), in(a[i].substr(eq + 1)).c_str()));
    }
    if (!result) result = report("write", WRITEDBRECORD(-1));
    if (!result) printRecord();
  } else if (cmd == "list") {
    bool deleted = false;
    std::string index;
    for (size_t i = 2; i < a.size(); ++i) {
      if (a[i] == "--all") deleted = true;
      else if (a[i] == "--index" && i + 1 < a.size()) index = a[++i];
      else return qlUsage("dbf");
    }
    SETDBNAVIGATETODELETED(deleted ? 1 : 0);
    if (!index.empty()) {
      if (int failed = report("index", OPENDBINDEXFILE(file(index).c_str()))) return failed;
    }
    std::printf("%ld records\n", static_cast<long>(GETDBRECORDCOUNT()));
    SHORT step = index.empty() ? FIRSTDBRECORD() : FIRSTDBKEY();
    while (step == 1) {
      printRecord();
      step = index.empty() ? NEXTDBRECORD() : NEXTDBKEY();
    }
    result = step == -10 || step == -15 ? 0 : report("list", step);
  } else if (cmd == "index" && (a.size() == 4 || (a.size() == 5 && a[4] == "--unique"))) {
    result = report("index", CREATEDBINDEXFILE(file(a[2]).c_str(), in(a[3]).c_str(), a.size() == 5 ? 1 : 0, 0));
    if (!result) std::printf("%s\n", out(takeText(GETDBINDEXFILENAME())).c_str());
  } else if (cmd == "find" && a.size() == 4) {
    result = report("index", OPENDBINDEXFILE(file(a[2]).c_str()));
    if (!result) {
      SHORT found = FINDDBKEY(in(a[3]).c_str());
      static const char* const kinds[] = {"", "found", "next greater key", "beyond the last key"};
      if (found >= 1 && found <= 3) {
        std::printf("%s\n", kinds[found]);
        if (found != 3) printRecord();
        result = found == 3 ? 1 : 0;
      } else {
        result = report("find", found);
      }
    }
  } else if ((cmd == "delete" || cmd == "recall") && a.size() >= 3) {
    SETDBNAVIGATETODELETED(1);
    result = 0;
    for (size_t i = 2; i < a.size() && !result; ++i) {
      long n;
      if (!number(a[i], n)) return qlUsage("dbf");
      result = report("record", GOTODBRECORD(n));
      if (!result) result = report("mark", SETDBRECORDDELETED(cmd == "delete" ? 1 : 0));
    }
  } else if (cmd == "pack" && a.size() == 2) {
    result = report("pack", PACKDBFILE());
    if (!result) std::printf("%ld records\n", static_cast<long>(GETDBRECORDCOUNT()));
  } else if (cmd == "check" && a.size() == 3) {
    // An index that opens but cannot be positioned is still checked.
    SHORT indexOpen = OPENDBINDEXFILE(file(a[2]).c_str());
    result = indexOpen == -85 || indexOpen == -46 || indexOpen == -81 || indexOpen == -25 || indexOpen == -56
                 ? report("index", indexOpen)
                 : report("check", CHECKDBINDEX(file(a[2]).c_str()));
    if (!result) std::printf("index is correct\n");
  } else {
    result = qlUsage("dbf");
  }
  CLOSEALLDBFILES();
  return result;
}

QlCommand dbf{"dbf",
              "dbf [--date-format FMT] create|append|list|index|find|delete|recall|pack|check|error ...  dBASE tables",
              cmdDbf};

}  // namespace
