// The password prompt of protected books and the check of a book reference
// (see bookpassword.h). What is typed is compared with the book's form and
// dropped: it is neither kept, nor logged, nor shown.
#include "script/bookpassword.h"

#include <set>
#include <utility>

#include "platform/crypto.h"
#include "ql30utl/strmgr.h"
#include "script/builtin_shell.h"
#include "script/passhash.h"
#include "script/sysprops.h"
#include "store/booklist.h"
#include "store/objtext.h"
#include "store/objref.h"
#include "store/status.h"

namespace ql::script {

namespace {

constexpr WORD kMostTextBytes = 256;
constexpr UINT kMostFileNameBytes = 260;
constexpr WORD kStringGroupUi = 4;

std::set<std::string> g_unlocked;  // path, a line break, the form
MainBookTest g_mainBook = nullptr;

bool isBookRef(DWORD ref) { return ref && HIWORD(ref) == CDBBOOKREF_TAG; }

std::string pathOf(DWORD bookRef) {
  char path[kMostFileNameBytes] = {};
  CDBSTATUS st = 0;
  if (!CDBQUERYFILEPATH(&st, bookRef, path, sizeof path)) return std::string();
  return path;
}

std::string fileNameOf(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string promptFor(const std::string& bookName) {
  char format[kMostTextBytes] = {};
  std::string text = GETSTRMGRSTRING(kStringGroupUi, kIdPasswordPrompt, format, sizeof format) ? format : "%s";
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, bookName);
  return text;
}

}  // namespace

std::string bookPasswordForm(DWORD bookRef) {
  if (!isBookRef(bookRef)) return std::string();
  char text[kMostTextBytes] = {};
  CDBSTATUS st = 0;
  CDBGETVALUE(&st, bookRef, GOPROP_BOOKTEXT, MAKELONG(kBookPasswordSlot, sizeof text),
              reinterpret_cast<OBJARG>(text));
  if (st || !isPasswordForm(text)) return std::string();
  return text;
}

bool setBookPassword(CDBSTATUS* st, DWORD bookRef, std::string_view password) {
  std::string form = password.empty() ? std::string() : passwordForm(password);
  if (!password.empty() && form.empty()) return *st = CDBSTATUS_CANNOT_MAKE_RESOURCE, false;  // no salt: never left unprotected
  *st = 0;
  CDBSETVALUE(st, bookRef, GOPROP_BOOKTEXT, kBookPasswordSlot, reinterpret_cast<OBJARG>(form.c_str()));
  return *st == 0;
}

PasswordAnswer askPassword(const std::string& form, const std::string& bookName) {
  for (const std::string& p : typedPasswords())
    if (passwordFormAccepts(form, p)) return PasswordAnswer::Accepted;
  std::string typed;
  if (!askText(promptFor(bookName), std::string(), true, &typed)) return PasswordAnswer::Cancelled;
  bool ok = passwordFormAccepts(form, typed);
  ql::platform::host::wipe(typed);
  return ok ? PasswordAnswer::Accepted : PasswordAnswer::Wrong;
}

PasswordAnswer unlockBook(DWORD bookRef) {
  std::string form = bookPasswordForm(bookRef);
  if (form.empty()) return PasswordAnswer::Accepted;
  std::string path = pathOf(bookRef);
  std::string key = path + '\n' + form;
  if (g_unlocked.count(key)) return PasswordAnswer::Accepted;
  PasswordAnswer a = askPassword(form, fileNameOf(path));
  if (a == PasswordAnswer::Accepted) g_unlocked.insert(key);
  return a;
}

bool raiseForAnswer(PLCONTEXT* ctx, PasswordAnswer a) {
  if (a == PasswordAnswer::Wrong) CDBSETPLERR(ctx, 2, kIdWrongPassword, 0);
  else if (a == PasswordAnswer::Cancelled) CDBSETPLERR(ctx, 1, 0, 0);
  return a == PasswordAnswer::Accepted;
}

void forgetUnlockedBooks() { g_unlocked.clear(); }

void installBookPasswordCheck() { ql::store::setBookRefCheck(PLBOOKREFCHECK); }

MainBookTest setMainBookTest(MainBookTest test) { return std::exchange(g_mainBook, test); }

}  // namespace ql::script

using namespace ql::script;

extern "C" {

BOOL PLBOOKREFCHECK(PLCONTEXT* ctx, DWORD ref) {
  if (!isBookRef(ref) || (g_mainBook && g_mainBook(ref))) return TRUE;
  if (raiseForAnswer(ctx, unlockBook(ref))) return TRUE;
  CDBDEREFVALUE(ref);
  return FALSE;
}

}  // extern "C"
