// System properties: the eight get built-ins (122 integer, 124 list, 126
// flag, 128 text, 130 value of its own kind, 132 point, 134 rectangle, 136
// colour) and their set partners one number below, over one table that says
// where each property's value lives.
//
// Invariants: a get answers only the properties of its own kind (any other
// number gives 0 or the empty value and reports nothing); a property the
// table does not hold reads as 0 or the empty value, and setting it does
// nothing. Settings the runtime keeps are per runtime start; texts and lists
// a get makes are values of the current frame.
#include "script/bookpassword.h"
#include "script/sysprops.h"

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/crypto.h"
#include "platform/dospath.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "ql30utl/units.h"
#include "ql30utl/strmgr.h"
#include "script/builtin_args.h"
#include "script/debugger.h"
#include "script/executor.h"
#include "script/sysbooks.h"
#include "store/booklist.h"
#include "store/objref.h"
#include "store/objtext.h"
#include "values/date.h"
#include "values/geom.h"
#include "values/list.h"
#include "values/typecode.h"
#include "values/value.h"

namespace ql::script {

namespace {

using Kind = SysKind;

// The get built-in of each kind; the set built-in is one below.
constexpr unsigned kGetOf[] = {122, 124, 126, 128, 130, 132, 134, 136};

enum class Source : BYTE {
  Setting,     // the runtime's own setting (set writes it)
  Constant,    // always `arg`
  AuthorOnly,  // 2/8021: a command of the author level
  ArgCount,    // arguments of the running handler
  ArgList,
  Date, Time,  // the system clock
  Format,      // the date (arg 0), time (1) or number (2) format
  IntlWord,    // a word of the international settings at byte `arg`
  IntlText,    // a text of the international settings at byte `arg`, `len` bytes
  Resource,    // string-manager text `arg`
  System,      // text 5023 formatted with the version of Windows
  ProgramDir,  // the running program's folder, ending in a backslash
  Startup,     // a start-up key of the profile, `key`
  Passwords,   // at most 10 texts of at most 32 characters
  Units,       // 1 when the units setting is 0
  Level,       // 1 at reader level
  SystemBooks, // the paths of the system books (script/sysbooks.h)
  Number,      // a number setting (a real), `arg` its default in hundredths
  ParaBits,    // bits `arg` (a mask) of the paragraph-defaults byte
  UnitsPerPixel,  // page units per screen pixel, across and down
  ActiveWindow,   // the active window's handle (set activates a window)
  SystemVariables,  // the names of the system variables scripts have named
};

struct Prop {
  WORD number;
  Kind kind;
  Source source;
  LONG arg = 0;
  WORD len = 0;
  const char* key = nullptr;
};

constexpr WORD ERR_AUTHORONLY = 8021, ERR_NOSYSPROP = 8045, ERR_LIMITS = 56;
constexpr LONG kSysTool = 100;
constexpr WORD kTextVersion = 5022, kTextSystem = 5023, kTextProfile = 5093;
constexpr const char* kProfileSection = "Quillon";
constexpr size_t kProfileValue = 128;
constexpr size_t kMaxPasswords = 10, kMaxPasswordLength = 32;
constexpr WORD kUnitsSetting = 1000;  // the units setting's own slot (no property reads it raw)

const Prop kProps[] = {
    {0, Kind::Integer, Source::ArgCount},
    {1, Kind::List, Source::ArgList},
    {4, Kind::Flag, Source::Setting},                  // syscentered
    {10, Kind::Own, Source::Date},
    {11, Kind::Text, Source::Format, 0},
    {12, Kind::Text, Source::Setting},                 // syserror
    {13, Kind::Flag, Source::Constant, 0},
    {14, Kind::Flag, Source::Constant, 0},
    {15, Kind::Integer, Source::AuthorOnly},
    {20, Kind::Flag, Source::Setting},                 // syshistoryrecord
    {21, Kind::Flag, Source::Setting},                 // syshotwordsshown
    {24, Kind::Integer, Source::Setting},              // syslinestyle
    {27, Kind::Text, Source::Format, 2},
    {28, Kind::Integer, Source::Setting},              // syspattern
    {29, Kind::Integer, Source::Setting},              // syspolygonshape
    {32, Kind::Flag, Source::Constant, 0},
    {33, Kind::Integer, Source::Units},
    {34, Kind::Flag, Source::Setting},                 // syslockscreen
    {39, Kind::Own, Source::Time},
    {40, Kind::Text, Source::Format, 1},
    {42, Kind::Integer, Source::Setting},              // printerstyle
    {43, Kind::Integer, Source::Startup, 0, 0, "startupHeight"},
    {44, Kind::Integer, Source::Startup, 0, 0, "startupWidth"},
    {45, Kind::Integer, Source::Startup, 0, 0, "startupUnits"},
    {46, Kind::Text, Source::Startup, 0, 0, "startupBook"},
    {48, Kind::List, Source::Setting},                 // sysindents
    {52, Kind::Integer, Source::ParaBits, 0x03},       // sysalignment
    {54, Kind::Own, Source::Number, 100},              // syslinespacing
    {57, Kind::Integer, Source::ParaBits, 0x10},       // systabtype
    {59, Kind::Colour, Source::Setting},               // sysstrokecolor
    {60, Kind::Colour, Source::Setting},               // sysfillcolor
    {115, Kind::List, Source::Setting},                // sysLineEndStyle
    {116, Kind::List, Source::Setting},                // sysLineEndSize
    {117, Kind::Point, Source::UnitsPerPixel},         // syspageunitsperpixel
    {118, Kind::Colour, Source::Setting, 59},          // sysRgbStroke: the stroke colour
    {119, Kind::Colour, Source::Setting, 60},          // sysRgbFill: the fill colour
    {120, Kind::Integer, Source::ActiveWindow},        // activeWindowHandle
    {129, Kind::List, Source::SystemVariables},        // sysSystemVariables
    {35, Kind::List, Source::SystemBooks},             // sysbooks
    {47, Kind::List, Source::Startup, 0, 0, "startupSysBooks"},
    {53, Kind::Integer, Source::Level},
    {56, Kind::Integer, Source::Setting},              // systabspacing
    {58, Kind::Flag, Source::Setting},                 // syssuspend
    {61, Kind::Flag, Source::Setting},                 // syschangesdb
    {62, Kind::Text, Source::Passwords},
    {64, Kind::Flag, Source::Constant, 1},             // sysruntime
    {66, Kind::Flag, Source::Setting},                 // syssuspendmessages
    {70, Kind::Integer, Source::Setting},              // syserrornumber
    {71, Kind::Text, Source::IntlText, 26, 64},        // syscountry
    {72, Kind::Integer, Source::IntlWord, 0},          // sysicountry
    {73, Kind::Integer, Source::IntlWord, 2},
    {74, Kind::Integer, Source::IntlWord, 4},
    {75, Kind::Integer, Source::IntlWord, 6},
    {76, Kind::Text, Source::IntlText, 94, 2},         // sysdecimal
    {77, Kind::Integer, Source::IntlWord, 8},
    {78, Kind::Text, Source::IntlText, 23, 3},         // sysevening
    {79, Kind::Text, Source::IntlText, 96, 64},        // syslanguage
    {80, Kind::Integer, Source::IntlWord, 10},
    {81, Kind::Text, Source::IntlText, 160, 2},        // syslist
    {82, Kind::Text, Source::IntlText, 162, 32},       // syslongdate
    {83, Kind::Integer, Source::IntlWord, 12},
    {84, Kind::Text, Source::IntlText, 20, 3},         // sysmorning
    {85, Kind::Integer, Source::IntlWord, 14},
    {86, Kind::Text, Source::IntlText, 194, 16},       // sysshortdate
    {87, Kind::Text, Source::IntlText, 210, 2},        // systhousand
    {88, Kind::Integer, Source::IntlWord, 16},
    {89, Kind::Integer, Source::IntlWord, 18},
    {90, Kind::Text, Source::IntlText, 212, 2},        // systimechar
    {91, Kind::Text, Source::IntlText, 90, 4},         // syscurrency
    {92, Kind::Text, Source::Resource, kTextVersion},  // sysversion
    {93, Kind::Text, Source::System},                  // sysoperatingsystem
    {97, Kind::Flag, Source::Setting},                 // sysdrawdirect
    {98, Kind::Flag, Source::Startup, 0, 0, "startupDrawDirect"},
    {102, Kind::Flag, Source::Setting},                // systransparent
    {112, Kind::Integer, Source::Constant, kSysTool},  // sysTool
    {121, Kind::Flag, Source::Constant, 0},
    {124, Kind::Text, Source::ProgramDir},             // sysQuillonDirectory
    {125, Kind::Flag, Source::Setting},                // sysUseWindowsColors
    {126, Kind::Flag, Source::Constant, 0},
    {127, Kind::Flag, Source::Startup, 0, 0, "startupReaderRightClick"},
    {131, Kind::Text, Source::Setting},                // sysAutoScriptFile
    {132, Kind::Text, Source::Startup, 0, 0, "startupAutoScriptFile"},
    {133, Kind::Flag, Source::Setting},                // sys3dinterface
    {134, Kind::Flag, Source::Startup, 0, 0, "startup3DInterface"},
};

const Prop* propOf(WORD number) {
  for (const Prop& p : kProps)
    if (p.number == number) return &p;
  return nullptr;
}

// The runtime's settings: words and texts by property number.
struct Settings {
  std::map<WORD, DWORD> words;
  std::map<WORD, std::string> texts;
  std::map<WORD, double> numbers;
  std::vector<std::string> passwords;
  BYTE paragraphDefaults = 0;  // bits 0-1 the alignment, bit 4 the tab type
};
Settings g_settings;

// The slot of a setting: its own number, or the property it shares with.
WORD slotOf(const Prop& p) { return p.source == Source::Setting && p.arg ? static_cast<WORD>(p.arg) : p.number; }

// The defaults a new start of the runtime gives its settings.
constexpr WORD kSysIndents = 48, kSysFillColour = 60;
constexpr COLORREF kDefaultFill = 0xFFFFFF;  // white; the stroke colour is black (0)
constexpr const char* kDefaultIndents = "0,0,0";

struct ShellEntry {
  Kind kind;
  ShellPropertyGet get;
  ShellPropertySet set;
};
std::map<WORD, ShellEntry> g_shell;

bool raise(PLCONTEXT* ctx, WORD cls, WORD code, uintptr_t arg = 0) {
  CDBSETPLERR(ctx, cls, code, arg);
  if (!ctx->err.wClass) ctx->err.wClass = cls;
  return false;
}

// Texts as a list's text: separated by commas. Built in one buffer, with no
// copy of a text on the way (the passwords' list goes through here).
std::string joined(const std::vector<std::string>& items) {
  size_t size = 0;
  for (const std::string& item : items) size += item.size() + 1;
  std::string s;
  s.reserve(size);
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) s += ',';
    s += items[i];
  }
  return s;
}

// Wipes every password of a list and leaves it empty: no password text is
// left behind in freed memory.
void wipePasswords(std::vector<std::string>& list) {
  for (std::string& p : list) ql::platform::host::wipe(p);
  list.clear();
}

VALUE newText(PLCONTEXT* ctx, const std::string& s) {
  if (s.empty()) return VALUE_EMPTY;
  VALUE v = VALUE_EMPTY;
  if (!VALUENEWSTRING(ctx, &v, s.data(), static_cast<DWORD>(s.size()))) return VALUE_EMPTY;
  return v;
}

const INTLPKT* intl(PLCONTEXT* ctx) {
  if (!ctx->lpIntl) VALUELOADINTLPKT(ctx);
  return ctx->lpIntl;
}

std::string resourceText(PLCONTEXT* ctx, WORD id, bool* ok) {
  char buf[128] = {};
  *ok = GETSTRMGRSTRING(id / 1000, id, buf, sizeof buf) != FALSE;
  if (!*ok) raise(ctx, 2, ERR_NOSYSPROP);
  return buf;
}

// The profile text of a start-up key: the empty value when absent.
VALUE startupValue(PLCONTEXT* ctx, const char* key) {
  bool ok = false;
  std::string file = resourceText(ctx, kTextProfile, &ok);
  if (!ok) return VALUE_EMPTY;
  char buf[kProfileValue] = {};
  GetPrivateProfileString(kProfileSection, key, "", buf, sizeof buf, file.c_str());
  return newText(ctx, buf);
}

// The value of a property as a script value (the get of its kind converts).
VALUE valueOf(BuiltinCall& c, const Prop& p) {
  PLCONTEXT* ctx = c.ctx;
  switch (p.source) {
    case Source::Constant: return VALUEFROMINT(p.arg);
    case Source::AuthorOnly: raise(ctx, 2, ERR_AUTHORONLY); return VALUE_EMPTY;
    case Source::ArgCount: return c.handlerArgument(0);
    case Source::ArgList: {
      VALUE list = VALUE_EMPTY;
      if (!VALUENEWSTACK(ctx, &list, 0)) return VALUE_EMPTY;
      VALUE n = c.handlerArgument(0);
      LONG count = VALUEKIND(n) == VK_INTEGER ? static_cast<LONG>(n << 6) >> 6 : 0;
      for (LONG i = count; i >= 1; --i)  // the first argument ends on top
        if (!STACKPUSH(ctx, list, c.handlerArgument(static_cast<unsigned>(i)))) return VALUE_EMPTY;
      return list;
    }
    case Source::Date: case Source::Time: {
      std::time_t t = std::time(nullptr);
      std::tm tm{};
      localtime_r(&t, &tm);
      VALUE v = VALUE_EMPTY;
      if (p.source == Source::Date) {
        BYTE r[DATEREC_SIZE];
        store16(r, static_cast<WORD>(tm.tm_year + 1900));
        r[2] = static_cast<BYTE>(tm.tm_mon + 1);
        r[3] = static_cast<BYTE>(tm.tm_mday);
        r[4] = static_cast<BYTE>(tm.tm_hour);
        r[5] = static_cast<BYTE>(tm.tm_min);
        r[6] = static_cast<BYTE>(tm.tm_sec);
        VALUENEWDATE(ctx, &v, r);
      } else {
        BYTE r[TIMEREC_SIZE] = {static_cast<BYTE>(tm.tm_hour), static_cast<BYTE>(tm.tm_min),
                                static_cast<BYTE>(tm.tm_sec)};
        VALUENEWTIME(ctx, &v, r);
      }
      return v;
    }
    case Source::Format: {
      if (p.arg == 0) return ctx->vDateFormat == VALUE_NULLREF ? VALUEDATEFORMAT(ctx) : ctx->vDateFormat;
      if (p.arg == 1) return ctx->vTimeFormat == VALUE_NULLREF ? VALUETIMEFORMAT(ctx) : ctx->vTimeFormat;
      auto it = g_settings.texts.find(p.number);
      return newText(ctx, it == g_settings.texts.end() ? std::string() : it->second);
    }
    case Source::IntlWord: {
      const INTLPKT* k = intl(ctx);
      return k ? VALUEFROMINT(load16(reinterpret_cast<const BYTE*>(k) + p.arg)) : VALUE_EMPTY;
    }
    case Source::IntlText: {
      const INTLPKT* k = intl(ctx);
      if (!k) return VALUE_EMPTY;
      const char* s = reinterpret_cast<const char*>(k) + p.arg;
      return newText(ctx, std::string(s, strnlen(s, p.len)));
    }
    case Source::Resource: {
      bool ok = false;
      std::string s = resourceText(ctx, static_cast<WORD>(p.arg), &ok);
      return ok ? newText(ctx, s) : VALUE_EMPTY;
    }
    case Source::System: {
      bool ok = false;
      std::string f = resourceText(ctx, kTextSystem, &ok);
      if (!ok) return VALUE_EMPTY;
      DWORD v = GetVersion();
      char buf[64];
      std::snprintf(buf, sizeof buf, f.c_str(), LOBYTE(LOWORD(v)), HIBYTE(LOWORD(v)));
      return newText(ctx, buf);
    }
    case Source::ProgramDir: {
      // The program's file in the form scripts see (DOS form under a drive).
      std::error_code ec;
      std::string s = ql::platform::dos::toDos(std::filesystem::read_symlink("/proc/self/exe", ec).string());
      size_t cut = s.find_last_of("\\/");
      s = cut == std::string::npos ? std::string("\\") : s.substr(0, cut) + "\\";
      return newText(ctx, s);
    }
    case Source::Startup: return startupValue(ctx, p.key);
    case Source::Passwords: {
      std::string all = joined(g_settings.passwords);
      VALUE v = newText(ctx, all);
      ql::platform::host::wipe(all);
      return v;
    }
    case Source::SystemVariables: return newText(ctx, joined(systemVariableNames()));
    case Source::Units: {
      auto it = g_settings.words.find(kUnitsSetting);
      return VALUEFROMINT(it == g_settings.words.end() || it->second == 0 ? 1 : 0);
    }
    case Source::Level: return VALUEFROMINT(1);
    case Source::SystemBooks: {
      std::vector<std::string> paths;
      for (DWORD b : systemBooks())
        if (const CDBBOOKENTRY* e = ql::store::bookEntryOf(LOWORD(b))) paths.push_back(e->szPath.data());
      return newText(ctx, joined(paths));
    }
    case Source::Setting: {
      const WORD slot = slotOf(p);
      if (p.kind == Kind::Text || p.kind == Kind::List) {
        auto it = g_settings.texts.find(slot);
        return newText(ctx, it == g_settings.texts.end() ? std::string() : it->second);
      }
      auto it = g_settings.words.find(slot);
      DWORD w = it == g_settings.words.end() ? 0 : it->second;
      if (p.kind == Kind::Colour) return w;  // the colour itself
      return p.kind == Kind::Own ? (w ? w : VALUE_EMPTY) : VALUEFROMINT(static_cast<LONG>(w));
    }
    case Source::Number: {
      auto it = g_settings.numbers.find(p.number);
      VALUE v = VALUE_EMPTY;
      VALUENEWDOUBLE(ctx, &v, it == g_settings.numbers.end() ? p.arg / 100.0 : it->second);
      return v;
    }
    case Source::ParaBits: {
      const BYTE mask = static_cast<BYTE>(p.arg);
      return VALUEFROMINT((g_settings.paragraphDefaults & mask) >> std::countr_zero(mask));
    }
    case Source::UnitsPerPixel: return MAKELONG(CXTTOPXT(1), CYTTOPYT(1));
    case Source::ActiveWindow: return VALUEFROMINT(GetActiveWindow());
  }
  return VALUE_EMPTY;
}

// The property of a get or set built-in of `kind`, or null (not of its kind).
const Prop* propFor(WORD number, Kind kind) {
  const Prop* p = propOf(number);
  return p && p->kind == kind ? p : nullptr;
}

// A word of a value, quietly 0 when it is empty; conversion errors stay.
DWORD wordOf(PLCONTEXT* ctx, VALUE v, WORD type) {
  if (v == VALUE_EMPTY) return 0;
  BYTE native[VALUE_NATIVE_MAX] = {};
  if (!VALUECONVERTTOC(ctx, type, native, v)) return 0;
  return load16(native);
}

template <Kind K>
DWORD getProperty(BuiltinCall& c) {
  WORD number = c.pop16();
  if (c.ctx->err.wClass) return 0;
  const Prop* p = propFor(number, K);
  if (!p) {
    auto it = g_shell.find(number);
    if (it != g_shell.end() && it->second.kind == K && it->second.get) return it->second.get(c.ctx, number);
    return K == Kind::Integer || K == Kind::Flag || K == Kind::Point || K == Kind::Colour ? 0 : VALUE_EMPTY;
  }
  VALUE v = valueOf(c, *p);
  if (c.ctx->err.wClass) return 0;
  switch (K) {
    case Kind::Integer: return wordOf(c.ctx, v, 34);
    case Kind::Flag: {
      if (v == VALUE_EMPTY) return 0;
      if (VALUEKIND(v) == VK_INTEGER) return (v & 0x3FFFFFF) ? 1 : 0;
      return wordOf(c.ctx, v, 128) ? 1 : 0;
    }
    case Kind::List: {
      if (v == VALUE_EMPTY || VALUEKIND(v) == VK_LIST) return v;
      VALUE list = VALUE_EMPTY;
      if (!VALUENEWSTACK(c.ctx, &list, 0) || !STACKSPLITTEXT(c.ctx, list, v)) return VALUE_EMPTY;
      return list;
    }
    default: return v;
  }
}

// (value, number): the setting takes the value.
// `set sysbooks to "a.qln,b.qln"`: each book is opened by its path (the
// form `sysbooks` reads back) and the list replaces the system books; a
// book that does not open is the store's error and the list stays as it was.
void setSystemBooksFrom(BuiltinCall& c, DWORD raw) {
  const char* s = nullptr;
  DWORD n = 0;
  if (raw != VALUE_EMPTY && !c.text(raw, &s, &n)) return;
  std::string t(s ? s : "", n);
  std::vector<DWORD> books;
  bool ok = true;
  for (size_t at = 0; ok && !t.empty() && at <= t.size();) {
    size_t comma = t.find(',', at);
    std::string one = t.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    DWORD ref = 0;
    if (!one.empty()) {
      if (CDBVALUENEWBOOKREF(c.ctx, &ref, one.c_str()) && PLBOOKREFCHECK(c.ctx, ref)) books.push_back(ref);
      else ok = false;
    }
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  if (ok && !setSystemBooks(books)) raise(c.ctx, 2, ERR_LIMITS);
  for (DWORD b : books) CDBDEREFVALUE(b);
}

template <Kind K>
DWORD setProperty(BuiltinCall& c) {
  WORD number = c.pop16();
  DWORD raw = (K == Kind::Integer || K == Kind::Flag) ? c.pop16() : c.pop32();
  if (c.ctx->err.wClass) return 0;
  const Prop* p = propFor(number, K);
  if (!p) {
    auto it = g_shell.find(number);
    if (it != g_shell.end() && it->second.kind == K && it->second.set) {
      it->second.set(c.ctx, number, raw);
    }
    return 0;
  }
  switch (p->source) {
    case Source::AuthorOnly: raise(c.ctx, 2, ERR_AUTHORONLY); return 0;
    case Source::Number: {
      double d = 0;
      if (!argNumber(c, raw, &d)) return 0;
      g_settings.numbers[number] = d;
      return 0;
    }
    case Source::ParaBits: {
      const BYTE mask = static_cast<BYTE>(p->arg);
      const BYTE bits = static_cast<BYTE>((raw << std::countr_zero(mask)) & mask);
      g_settings.paragraphDefaults = static_cast<BYTE>((g_settings.paragraphDefaults & ~mask) | bits);
      return 0;
    }
    case Source::ActiveWindow: {
      HWND w = static_cast<HWND>(raw);
      if (w && IsWindow(w)) SetActiveWindow(w);
      return 0;
    }
    case Source::Units: g_settings.words[kUnitsSetting] = raw ? 0 : 1; return 0;
    case Source::Setting: break;
    case Source::Format: case Source::Passwords: break;
    case Source::SystemBooks: setSystemBooksFrom(c, raw); return 0;
    default: return 0;  // read-only: the value comes from elsewhere
  }
  if (K == Kind::List) {
    std::string t;
    if (raw != VALUE_EMPTY && !argText(c, raw, &t)) return 0;
    g_settings.texts[slotOf(*p)] = t;
    return 0;
  }
  if (K == Kind::Text) {
    const char* s = nullptr;
    DWORD n = 0;
    if (!c.text(raw, &s, &n)) return 0;
    std::string t(s ? s : "", n);
    if (p->source == Source::Passwords) {
      // At most 10 texts of at most 32 characters, separated by commas.
      std::vector<std::string> list;
      size_t at = 0;
      while (!t.empty() && at <= t.size()) {
        size_t comma = t.find(',', at);
        const size_t length = (comma == std::string::npos ? t.size() : comma) - at;
        if (length > kMaxPasswordLength || list.size() == kMaxPasswords) {
          wipePasswords(list);
          ql::platform::host::wipe(t);
          raise(c.ctx, 2, ERR_LIMITS);
          return 0;
        }
        list.emplace_back(t, at, length);
        if (comma == std::string::npos) break;
        at = comma + 1;
      }
      ql::platform::host::wipe(t);
      wipePasswords(g_settings.passwords);
      g_settings.passwords = std::move(list);
      return 0;
    }
    if (p->source == Source::Format && p->arg != 2) {
      VALUE kept = VALUE_EMPTY;
      if (!VALUENEWSTRING(c.ctx, &kept, t.data(), static_cast<DWORD>(t.size()))) return 0;
      VALUE global = VALUE_EMPTY;
      if (!VALUECOPY(c.ctx, VALUECOPY_OUTERMOST, &global, kept)) return 0;
      (p->arg == 0 ? c.ctx->vDateFormat : c.ctx->vTimeFormat) = global;
      return 0;
    }
    g_settings.texts[number] = t;
    return 0;
  }
  g_settings.words[slotOf(*p)] = (K == Kind::Flag) ? (raw ? 1 : 0) : raw;
  return 0;
}

template <Kind K>
void install() {
  constexpr unsigned get = kGetOf[static_cast<int>(K)];
  setBuiltin(get, getProperty<K>);
  setBuiltin(get - 1, setProperty<K>);
}

// The settings of a new start, keeping the passwords typed when asked to.
void startSettings(bool keepPasswords) {
  std::vector<std::string> passwords;
  if (keepPasswords) passwords = std::move(g_settings.passwords);  // moved whole: no copy of a text
  else wipePasswords(g_settings.passwords);
  g_settings = Settings{};
  g_settings.words[kSysFillColour] = kDefaultFill;
  g_settings.texts[kSysIndents] = kDefaultIndents;
  g_settings.passwords = std::move(passwords);
}

}  // namespace

const std::vector<std::string>& typedPasswords() { return g_settings.passwords; }

void installSystemProperties() {
  startSettings(false);
  install<Kind::Integer>();
  install<Kind::List>();
  install<Kind::Flag>();
  install<Kind::Text>();
  install<Kind::Own>();
  install<Kind::Point>();
  install<Kind::Rect>();
  install<Kind::Colour>();
}

void setShellProperty(WORD number, SysKind kind, ShellPropertyGet get, ShellPropertySet set) {
  if (!get && !set) {
    g_shell.erase(number);
    return;
  }
  g_shell[number] = ShellEntry{kind, get, set};
}

void clearShellProperties() { g_shell.clear(); }

DWORD settingWord(WORD number) {
  auto it = g_settings.words.find(number);
  return it == g_settings.words.end() ? 0 : it->second;
}

void setSettingWord(WORD number, DWORD value) { g_settings.words[number] = value; }

void restoreSettings(PLCONTEXT* ctx) {
  startSettings(true);
  if (ctx) ctx->vDateFormat = ctx->vTimeFormat = VALUE_NULLREF;
}

}  // namespace ql::script
