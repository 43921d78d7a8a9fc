// The resource built-ins of scripts: resource values from references, the
// resources of a book counted, listed and chosen, and the commands that add,
// copy, replace, export and remove them.
//
//   bitmap id 100 [of B]           a resource value (4/8293 when not there)
//   icon "Globe" [of B]            the same by name
//   resourcecount(T [, B])         how many resources of type T the book has
//   resourcelist(T [, B])          their resource values, in the list's order
//   chooseresource(Ts [, B])       a dialog listing the resources of the types
//                                  Ts (a type or a list of type numbers); the
//                                  one chosen, the empty value on Annuler
//   ResourceHandle(R)              a global block holding a copy of R's data
//   GDIhandle(R)                   the GDI object made from R (bitmap, icon,
//                                  cursor, palette; 0 for a menu bar)
//   import T resource F [as N]     F (a DOS path) read by the type's filter
//                                  into this book, named N (4/8400 when F
//                                  is not there)
//   export resource R as F         R written to F by the type's filter
//   copy resource R to B           a copy of R, with its name, in book B
//   replace resource R with S      R's data becomes S's: S a resource of the
//                                  same type (a value, or a text that starts
//                                  with a type word), else a file
//   remove resource R              R leaves its book (2/44 while in use)
//
// The book B is a book value or text; left out, this book. A resource R is a
// resource value or a text that reads as one ("bitmap id 100"). Files go
// through the drive map (4/8402 outside it). What the store refuses is its
// status as a class-2 error.
//
// The handles of ResourceHandle and GDIhandle are kept, one of each per
// resource: asking again gives the same handle, and a resource replaced or
// removed through these commands gives its handles back first.
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/dlgtemplate.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "script/builtin_args.h"
#include "script/builtin_families.h"
#include "script/script_files.h"
#include "store/resmgr.h"
#include "values/list.h"
#include "store/objref.h"
#include "store/objtext.h"
#include "values/resvalue.h"

namespace ql::script {

namespace {

using ql::value::ERR_NORESOURCE;

constexpr unsigned kImportResource = 320, kRemove = 321, kCount = 322, kList = 323, kCopy = 327, kById = 328,
                   kByName = 329, kChoose = 339, kHandle = 403, kGdiHandle = 404, kExport = 449, kReplace = 460;
constexpr WORD kFilterForm = 1;    // RESMGRIMPORT's source: a file the filter reads
constexpr WORD kFromResource = 0;  // RESMGRIMPORT's source: a resource of a book
constexpr WORD kMaxNumber = 65534;

// ---- what the arguments name

void raiseStatus(PLCONTEXT* ctx, CDBSTATUS st) { CDBSETPLERR(ctx, 2, st ? st : CDBSTATUS_BAD_RESOURCE_REF, 0); }

// The book entry of a book argument: a book value, an object (its book), a
// book text, or nothing for this book. 3/... the value's type error otherwise.
bool bookArg(BuiltinCall& call, VALUE v, WORD* entry) {
  DWORD book = 0;
  if (v == 0 || v == VALUE_EMPTY || v == VALUE_NULLREF) {
    book = thisBookRef(call.ctx);
  } else if (DWORD ref = operandRef(call.ctx, v)) {
    CDBSTATUS st = 0;
    book = CDBREFKIND(ref) == VK_BOOKREF ? CDBREFVALUE(ref) : CDBBOOKOFVALUE(&st, ref);
    if (book == CDBREF_NULL) book = 0;
  } else if (validValue(v)) {
    std::string text;
    ql::value::QuietScope quiet;
    if (argText(call, v, &text) && !ql::store::bookFromText(call.ctx, text, &book)) book = 0;
    CDBRESETPLERR(call.ctx);
  }
  if (!book) {
    VALUETYPEERROR(call.ctx, 3, VK_BOOKOBJ, validValue(v) ? v : VALUE_EMPTY);
    return false;
  }
  *entry = LOWORD(book);
  CDBDEREFVALUE(book);
  return true;
}

// The resource a resource argument names: a resource value, or a text that
// reads as one; 4/8293 with the text otherwise.
bool resourceArg(BuiltinCall& call, VALUE v, RESOURCEVALUE* r) {
  if (validValue(v) && VALUERESOURCE(call.ctx, v, r)) return true;
  if (!validValue(v)) {
    CDBSETPLERR(call.ctx, 2, ERR_DAMAGED, 0);  // no value word: the code is damaged
    return false;
  }
  std::string text;
  if (!argText(call, v, &text)) return false;
  VALUE parsed = 0, source = VALUE_EMPTY;
  if (!text.empty() && VALUENEWSTRING(call.ctx, &source, text.data(), static_cast<UINT>(text.size())) &&
      VALUEFROMSTRING(call.ctx, VK_RESOURCE, &parsed, source) && VALUERESOURCE(call.ctx, parsed, r)) {
    VALUEFREE(call.ctx, parsed);
    VALUEFREE(call.ctx, source);
    return true;
  }
  if (source != VALUE_EMPTY) VALUEFREE(call.ctx, source);
  if (!call.ctx->err.wClass) raiseText(call.ctx, 4, ERR_NORESOURCE, text);
  return false;
}

// Whether a value names a resource rather than a file: a resource value, or
// a text that starts with a resource type word ("bitmap id 7", found or not).
bool namesResource(BuiltinCall& call, VALUE v) {
  RESOURCEVALUE r{};
  if (!validValue(v)) return false;
  if (VALUERESOURCE(call.ctx, v, &r)) return true;
  std::string text;
  {
    ql::value::QuietScope quiet;
    if (!argText(call, v, &text)) text.clear();
  }
  CDBRESETPLERR(call.ctx);
  const size_t blank = text.find_first_of(" \t");
  return blank != std::string::npos && ql::value::isResourceTypeWord(text.substr(0, blank));
}

bool kindArg(PLCONTEXT* ctx, WORD kind) {
  if (kind < RES_KINDS) return true;
  raiseStatus(ctx, CDBSTATUS_BAD_RESOURCE_REF);
  return false;
}

// A file argument through the drive map: its qualified DOS form. A file
// to be read must be there (4/8400 naming it otherwise).
bool fileArg(BuiltinCall& call, VALUE v, std::string* dosForm, bool reading) {
  std::string path, host;
  if (!argText(call, v, &path) || !scriptPath(call.ctx, path, dosForm, &host)) return false;
  std::error_code ec;
  if (reading && !std::filesystem::is_regular_file(host, ec)) {
    raiseText(call.ctx, 4, ERR_FILEOPEN, path);
    return false;
  }
  return true;
}

RESREF refOf(const RESOURCEVALUE& r) { return RESREF{r.wKind, r.wNumber, r.hBook}; }

std::string nameOf(const RESOURCEVALUE& r) {
  char name[RES_NAME_MAX] = {};
  CDBSTATUS st = 0;
  if (!RESMGRGETNAME(&st, name, r.wKind, r.wNumber, r.hBook)) return std::string();
  name[RES_NAME_MAX - 1] = 0;
  return name;
}

// The numbers of a book's resources of a kind, in the list's order.
std::vector<WORD> numbersOf(CDBSTATUS* st, WORD kind, WORD book) {
  std::vector<WORD> out;
  auto collect = [](const RESREF* ref, OBJARG data, DWORD) -> WORD {
    reinterpret_cast<std::vector<WORD>*>(data)->push_back(ref->wNumber);
    return 1;
  };
  RESMGRENUM(st, kind, book, collect, reinterpret_cast<OBJARG>(&out), 0);
  return out;
}

// ---- the handles handed out

struct Held {
  HGLOBAL data = 0;  // ResourceHandle's copy
  DWORD gdi = 0;     // GDIhandle's object, with one use of the store's cache
};
// Book entry, its object file (an entry that another book takes over later
// names another file), kind, number.
using HeldKey = std::tuple<WORD, HOBJFILE, WORD, WORD>;

std::map<HeldKey, Held>& held() {
  static std::map<HeldKey, Held> h;
  return h;
}

// The key of a resource of an open book; false with the store's status.
bool heldKey(BuiltinCall& call, const RESOURCEVALUE& r, HeldKey* key) {
  CDBSTATUS st = 0;
  HOBJFILE file = ql::store::resBookFile(&st, r.hBook);
  if (!file) {
    raiseStatus(call.ctx, st);
    return false;
  }
  *key = {r.hBook, file, r.wKind, r.wNumber};
  return true;
}

void giveBack(const HeldKey& key, Held& h) {
  if (h.data) GlobalFree(h.data);
  if (h.gdi) {
    CDBSTATUS st = 0;
    RESMGRRELEASEGDIOBJECT(&st, h.gdi, std::get<1>(key), std::get<2>(key), static_cast<WORD>(std::get<3>(key) + 1));
  }
  h = Held{};
}

void giveBackOf(BuiltinCall& call, const RESOURCEVALUE& r) {
  HeldKey key;
  if (!heldKey(call, r, &key)) {
    CDBRESETPLERR(call.ctx);  // the command that follows reports what is wrong
    return;
  }
  auto it = held().find(key);
  if (it == held().end()) return;
  giveBack(it->first, it->second);
  held().erase(it);
}

// ---- the references and functions

DWORD resourceById(BuiltinCall& call) {
  BuiltinArgs a;
  WORD book = 0;
  if (!a.take(call) || !bookArg(call, a.value(0), &book)) return VALUE_EMPTY;
  const DWORD id = a.dword(1);
  const WORD kind = a.word(2);
  VALUE out = VALUE_EMPTY;
  // A number past the last a book gives is asked as 0, which names none.
  const WORD number = id <= kMaxNumber ? static_cast<WORD>(id) : 0;
  VALUENEWRESOURCE(call.ctx, &out, book, kind, RESVALUE_BYNUMBER, number);
  return out;
}

DWORD resourceByName(BuiltinCall& call) {
  BuiltinArgs a;
  WORD book = 0;
  std::string name;
  if (!a.take(call) || !bookArg(call, a.value(0), &book) || !argText(call, a.value(1), &name)) return VALUE_EMPTY;
  VALUE out = VALUE_EMPTY;
  VALUENEWRESOURCE(call.ctx, &out, book, a.word(2), RESVALUE_BYNAME, reinterpret_cast<OBJARG>(name.c_str()));
  return out;
}

// The count comes back as a word, as the other counting functions give theirs.
DWORD resourceCount(BuiltinCall& call) {
  BuiltinArgs a;
  WORD book = 0;
  if (!a.take(call) || !kindArg(call.ctx, a.word(0)) || !bookArg(call, a.value(1), &book)) return 0;
  CDBSTATUS st = 0;
  const std::vector<WORD> numbers = numbersOf(&st, a.word(0), book);
  if (st) raiseStatus(call.ctx, st);
  return st ? 0 : static_cast<DWORD>(numbers.size());
}

// A list of resource values, the first one on top.
VALUE listOf(PLCONTEXT* ctx, WORD book, WORD kind, const std::vector<WORD>& numbers) {
  VALUE list = VALUE_EMPTY;
  if (!VALUENEWSTACK(ctx, &list, 0)) return VALUE_EMPTY;
  for (auto it = numbers.rbegin(); it != numbers.rend(); ++it) {
    VALUE r = VALUE_EMPTY;
    if (!VALUENEWRESOURCE(ctx, &r, book, kind, RESVALUE_BYNUMBER, *it) || !STACKPUSH(ctx, list, r)) break;
  }
  return list;
}

DWORD resourceList(BuiltinCall& call) {
  BuiltinArgs a;
  WORD book = 0;
  if (!a.take(call) || !kindArg(call.ctx, a.word(0)) || !bookArg(call, a.value(1), &book)) return VALUE_EMPTY;
  CDBSTATUS st = 0;
  const std::vector<WORD> numbers = numbersOf(&st, a.word(0), book);
  if (st) {
    raiseStatus(call.ctx, st);
    return VALUE_EMPTY;
  }
  return listOf(call.ctx, book, a.word(0), numbers);
}

// ---- chooseresource: a list box of the resources, OK and Annuler

constexpr WORD kIdList = 101;
constexpr int kWidth = 180, kListHeight = 90, kButtonWidth = 50, kButtonHeight = 14, kGap = 6;

struct Choice {
  std::vector<std::string> lines;
  int chosen = -1;
};
Choice*& currentChoice() {
  static Choice* c = nullptr;
  return c;
}

BOOL chooseProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  Choice* c = currentChoice();
  if (msg == WM_INITDIALOG) {
    if (c)
      for (const std::string& line : c->lines)
        SendDlgItemMessage(dialog, kIdList, LB_ADDSTRING, 0, PlatformLParamFromPtr(line.c_str()));
    SendDlgItemMessage(dialog, kIdList, LB_SETCURSEL, 0, 0);
    return TRUE;
  }
  if (msg == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
    if (wParam == IDOK && c) c->chosen = static_cast<int>(SendDlgItemMessage(dialog, kIdList, LB_GETCURSEL, 0, 0));
    EndDialog(dialog, static_cast<int>(wParam));
    return TRUE;
  }
  return FALSE;
}

std::vector<BYTE> chooseTemplate() {
  ql::platform::user::DlgTemplate t;
  t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE;
  t.cx = kWidth;
  t.cy = kListHeight + kButtonHeight + 3 * kGap;
  t.caption = "Quillon";
  auto item = [&](int x, int y, int cx, int cy, WORD id, DWORD style, const char* cls, const char* text) {
    ql::platform::user::DlgItem i;
    i.x = x, i.y = y, i.cx = cx, i.cy = cy, i.id = id;
    i.style = style | WS_CHILD | WS_VISIBLE;
    i.className = cls;
    i.text.text = text;
    t.items.push_back(std::move(i));
  };
  item(kGap, kGap, kWidth - 2 * kGap, kListHeight, kIdList, LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP,
       "LISTBOX", "");
  const int y = kListHeight + 2 * kGap;
  item(kGap, y, kButtonWidth, kButtonHeight, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, "BUTTON", "OK");
  item(2 * kGap + kButtonWidth, y, kButtonWidth, kButtonHeight, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, "BUTTON",
       "Annuler");
  return ql::platform::user::buildDialogTemplate(t);
}

DWORD chooseResource(BuiltinCall& call) {
  BuiltinArgs a;
  WORD book = 0;
  std::vector<double> kinds;
  if (!a.take(call) || !argNumbers(call, a.value(0), &kinds) || !bookArg(call, a.value(1), &book)) return VALUE_EMPTY;
  std::vector<RESOURCEVALUE> offered;
  Choice choice;
  for (double k : kinds) {
    if (!(k >= 0 && k < RES_KINDS) || k != static_cast<WORD>(k)) {
      raiseStatus(call.ctx, CDBSTATUS_BAD_RESOURCE_REF);
      return VALUE_EMPTY;
    }
    const WORD kind = static_cast<WORD>(k);
    CDBSTATUS st = 0;
    for (WORD n : numbersOf(&st, kind, book)) {
      RESOURCEVALUE r{book, kind, n};
      std::string line = ql::value::resourceAskText(kind, RESVALUE_BYNUMBER, n, nullptr);
      if (std::string name = nameOf(r); !name.empty()) line += " " + name;
      choice.lines.push_back(line);
      offered.push_back(r);
    }
    if (st) {
      raiseStatus(call.ctx, st);
      return VALUE_EMPTY;
    }
  }
  const std::vector<BYTE> t = chooseTemplate();
  Choice* outer = currentChoice();
  currentChoice() = &choice;
  const int r = PlatformDialogBoxSized(0, t.data(), static_cast<DWORD>(t.size()), GetActiveWindow(), chooseProc, 0);
  currentChoice() = outer;
  if (r != IDOK || choice.chosen < 0 || choice.chosen >= static_cast<int>(offered.size())) return VALUE_EMPTY;
  const RESOURCEVALUE& c = offered[static_cast<size_t>(choice.chosen)];
  VALUE out = VALUE_EMPTY;
  VALUENEWRESOURCE(call.ctx, &out, c.hBook, c.wKind, RESVALUE_BYNUMBER, c.wNumber);
  return out;
}

DWORD resourceHandle(BuiltinCall& call) {
  BuiltinArgs a;
  RESOURCEVALUE r{};
  HeldKey key;
  if (!a.take(call) || !resourceArg(call, a.value(0), &r) || !heldKey(call, r, &key)) return 0;
  Held& h = held()[key];
  if (!h.data) {
    CDBSTATUS st = 0;
    h.data = RESMGREXTRACT(&st, r.wKind, r.wNumber, r.hBook);
    if (!h.data) raiseStatus(call.ctx, st);
  }
  return h.data;
}

DWORD gdiHandle(BuiltinCall& call) {
  BuiltinArgs a;
  RESOURCEVALUE r{};
  HeldKey key;
  if (!a.take(call) || !resourceArg(call, a.value(0), &r)) return 0;
  if (r.wKind == RES_MENUBAR || !heldKey(call, r, &key)) return 0;  // menu bars make no GDI object
  Held& h = held()[key];
  if (!h.gdi) {
    CDBSTATUS st = 0;
    h.gdi = RESMGRGETGDIOBJECT(&st, std::get<1>(key), r.wKind, static_cast<WORD>(r.wNumber + 1), 0);
    if (!h.gdi) raiseStatus(call.ctx, st);
  }
  return static_cast<WORD>(h.gdi);
}

// ---- the commands

DWORD importResource(BuiltinCall& call) {
  BuiltinArgs a;
  WORD book = 0;
  std::string file, name;
  if (!a.take(call) || !kindArg(call.ctx, a.word(0)) || !fileArg(call, a.value(1), &file, true) ||
      !argText(call, a.value(2), &name) || !bookArg(call, VALUE_EMPTY, &book))
    return 0;
  CDBSTATUS st = 0;
  RESREF out{};
  if (!RESMGRIMPORT(&st, &out, book, a.word(0), name.empty() ? nullptr : name.c_str(), kFilterForm,
                    reinterpret_cast<OBJARG>(file.c_str())))
    raiseStatus(call.ctx, st);
  return 0;
}

DWORD exportResource(BuiltinCall& call) {
  BuiltinArgs a;
  RESOURCEVALUE r{};
  std::string file;
  if (!a.take(call) || !resourceArg(call, a.value(0), &r) || !fileArg(call, a.value(1), &file, false)) return 0;
  CDBSTATUS st = 0;
  const RESREF ref = refOf(r);
  if (!RESMGREXPORT(&st, &ref, r.hBook, r.wKind, 0, 0, file.c_str())) {
    if (st) raiseStatus(call.ctx, st);
    else raiseText(call.ctx, 4, ERR_FILEWRITE, file);
  }
  return 0;
}

DWORD copyResource(BuiltinCall& call) {
  BuiltinArgs a;
  RESOURCEVALUE r{};
  WORD book = 0;
  if (!a.take(call) || !resourceArg(call, a.value(0), &r) || !bookArg(call, a.value(1), &book)) return 0;
  CDBSTATUS st = 0;
  const RESREF ref = refOf(r);
  const std::string name = nameOf(r);
  if (!RESMGRCOPY(&st, book, &ref, name.empty() ? nullptr : name.c_str())) raiseStatus(call.ctx, st);
  return 0;
}

DWORD replaceResource(BuiltinCall& call) {
  BuiltinArgs a;
  RESOURCEVALUE r{}, source{};
  if (!a.take(call) || !resourceArg(call, a.value(0), &r)) return 0;
  const VALUE with = a.value(1);
  CDBSTATUS st = 0;
  HGLOBAL data = 0;
  if (namesResource(call, with)) {
    if (!resourceArg(call, with, &source)) return 0;
    if (source.wKind != r.wKind) {
      raiseStatus(call.ctx, CDBSTATUS_BAD_RESOURCE_REF);
      return 0;
    }
    data = RESMGREXTRACT(&st, source.wKind, source.wNumber, source.hBook);
  } else {
    std::string file;
    if (!fileArg(call, with, &file, true)) return 0;
    DWORD block = 0;
    if (!RESMGRCALLFILTER(&st, &block, 0, FLTMSG_IMPORT, r.wKind, reinterpret_cast<OBJARG>(file.c_str()), 0, 0))
      data = static_cast<HGLOBAL>(block);
  }
  if (!data) {
    raiseStatus(call.ctx, st);
    return 0;
  }
  giveBackOf(call, r);
  const RESREF ref = refOf(r);
  if (!RESMGRSETDATA(&st, &ref, data)) raiseStatus(call.ctx, st);
  GlobalFree(data);
  return 0;
}

DWORD removeResource(BuiltinCall& call) {
  BuiltinArgs a;
  RESOURCEVALUE r{};
  if (!a.take(call) || !resourceArg(call, a.value(0), &r)) return 0;
  giveBackOf(call, r);
  CDBSTATUS st = 0;
  const RESREF ref = refOf(r);
  if (!RESMGRDELETE(&st, &ref)) raiseStatus(call.ctx, st);
  return 0;
}

constexpr BuiltinEntry kResources[] = {
    {kById, resourceById},       {kByName, resourceByName},   {kCount, resourceCount},
    {kList, resourceList},       {kChoose, chooseResource},   {kHandle, resourceHandle},
    {kGdiHandle, gdiHandle},     {kImportResource, importResource}, {kExport, exportResource},
    {kCopy, copyResource},       {kReplace, replaceResource}, {kRemove, removeResource},
};

}  // namespace

void releaseResourceHandles() {
  for (auto& [key, h] : held()) giveBack(key, h);
  held().clear();
}

void installResourceBuiltins() {
  for (const BuiltinEntry& e : kResources) setBuiltin(e.number, e.fn);
}

}  // namespace ql::script
