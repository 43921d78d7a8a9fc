// qltool res: the resources of a module, through the platform's resource routines.
//
//   qltool res list MODULE              types, names and sizes
//   qltool res string MODULE ID         the string LoadString gives
//   qltool res dump MODULE TYPE NAME    the bytes of one resource, in hex
//
// TYPE may also be one of the standard type names (RCDATA, BITMAP, ...).
//
// MODULE is a module name (found loaded, or loaded by name), or --image FILE
// for a resource image written by qlrc. TYPE and NAME are numbers or names.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/hostfile.h"
#include "command.h"
#include "platform/cp1252.h"
#include "platform/kernel.h"
#include "platform/resources.h"

namespace {

// Resolves the module arguments at args[at] (one, or two for --image FILE).
// Returns 0 after printing the reason.
HINSTANCE openModule(const QlArgs& args, size_t& at) {
  if (at >= args.size()) return 0;
  if (args[at] == "--image") {
    if (at + 1 >= args.size()) return 0;
    const std::string& file = args[at + 1];
    at += 2;
    std::optional<std::vector<BYTE>> read = ql::platform::host::readBytes(file);
    if (!read) {
      std::fprintf(stderr, "qltool: cannot read %s\n", file.c_str());
      return 0;
    }
    std::vector<BYTE>& bytes = *read;
    HINSTANCE h = PlatformRegisterModule("QLTOOL_IMAGE", bytes.data(), static_cast<DWORD>(bytes.size()));
    if (!h) std::fprintf(stderr, "qltool: %s is not a valid resource image\n", file.c_str());
    return h;
  }
  std::string name = args[at++];
  if (HMODULE h = GetModuleHandle(name.c_str())) return h;
  HINSTANCE h = LoadLibrary(name.c_str());
  if (h < 32) {
    std::fprintf(stderr, "qltool: cannot load module %s (error %u)\n", name.c_str(), static_cast<unsigned>(h));
    return 0;
  }
  return h;
}

std::string show(WORD id, const std::string& name) {
  if (name.empty()) return std::to_string(id);
  std::string out(1, '"');
  out += ql::platform::cp1252::toUtf8(name);
  out.push_back('"');
  return out;
}

// A number stays a number (MAKEINTRESOURCE), a standard type name is its
// number (for TYPE), anything else is a name.
struct ResArg {
  std::string text;
  bool isType = false;
  LPCSTR get() const {
    static const struct {
      const char* name;
      WORD id;
    } kTypes[] = {{"CURSOR", 1}, {"BITMAP", 2}, {"ICON", 3}, {"MENU", 4}, {"DIALOG", 5},
                  {"STRING", 6}, {"ACCELERATORS", 9}, {"RCDATA", 10}, {"GROUP_CURSOR", 12},
                  {"GROUP_ICON", 14}};
    if (isType)
      for (const auto& t : kTypes)
        if (ql::platform::cp1252::equalNoCase(text, t.name)) return MAKEINTRESOURCE(t.id);
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str(), &end, 0);
    if (!text.empty() && end && !*end && v >= 1 && v <= 0xFFFF) return MAKEINTRESOURCE(v);
    return text.c_str();
  }
};

int cmdRes(const QlArgs& args) {
  if (args.empty()) return qlUsage("res");
  const std::string& sub = args[0];
  size_t at = 1;
  if (sub == "list") {
    HINSTANCE h = openModule(args, at);
    if (!h) return at > args.size() || args.size() < 2 ? qlUsage("res") : 1;
    if (at != args.size()) return qlUsage("res");
    for (const auto& r : ql::platform::resources::list(h))
      std::printf("%s %s %u\n", show(r.typeId, r.typeName).c_str(), show(r.nameId, r.name).c_str(),
                  static_cast<unsigned>(r.size));
    return 0;
  }
  if (sub == "string") {
    if (args.size() < 3) return qlUsage("res");
    HINSTANCE h = openModule(args, at);
    if (!h) return 1;
    if (at + 1 != args.size()) return qlUsage("res");
    char* end = nullptr;
    unsigned long id = std::strtoul(args[at].c_str(), &end, 0);
    if (args[at].empty() || *end || id > 0xFFFF) return qlUsage("res");
    char buf[256];
    int n = LoadString(h, static_cast<UINT>(id), buf, sizeof buf);
    if (n <= 0) {
      std::fprintf(stderr, "qltool: no string %lu\n", id);
      return 1;
    }
    std::printf("%s\n", ql::platform::cp1252::toUtf8(std::string(buf, static_cast<size_t>(n))).c_str());
    return 0;
  }
  if (sub == "dump") {
    if (args.size() < 4) return qlUsage("res");
    HINSTANCE h = openModule(args, at);
    if (!h) return 1;
    if (at + 2 != args.size()) return qlUsage("res");
    ResArg type{args[at], true}, name{args[at + 1], false};
    HRSRC r = FindResource(h, name.get(), type.get());
    if (!r) {
      std::fprintf(stderr, "qltool: no resource %s of type %s\n", name.text.c_str(), type.text.c_str());
      return 1;
    }
    HGLOBAL g = LoadResource(h, r);
    const BYTE* p = static_cast<const BYTE*>(LockResource(g));
    DWORD size = SizeofResource(h, r);
    if (!p) {
      std::fprintf(stderr, "qltool: resource could not be loaded\n");
      return 1;
    }
    for (DWORD i = 0; i < size; ++i) std::printf("%02x%s", p[i], (i % 16 == 15 || i + 1 == size) ? "\n" : " ");
    UnlockResource(g);
    FreeResource(g);
    return 0;
  }
  return qlUsage("res");
}

QlCommand res{"res", "res list|string|dump MODULE|--image FILE ...  resources of a module", cmdRes};

}  // namespace
