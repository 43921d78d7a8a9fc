// Modules: the program's own module, libraries loaded by module name from the
// installation's library folder (and folders the user lists in QUILLON.INI),
// reference counts, exports by name, and the registration of resource images.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>

#include "module_table.h"
#include "platform/cp1252.h"
#include "platform/dospath.h"
#include "platform/kernel.h"
#include "platform/toolhelp.h"

namespace ql::platform::modules {
namespace {

constexpr uint32_t kHeaderSize = 24, kEntrySize = 16, kNameBit = 0x80000000u;
constexpr char kMagic[4] = {'Q', 'L', 'R', 'S'};
constexpr WORD kFirstHandle = 0xA000, kHandleStep = 4;
constexpr size_t kMaxModules = 0x1000;

// Win16 load errors.
constexpr HINSTANCE kErrFileNotFound = 2, kErrInvalidExe = 11;

struct Registry {
  std::vector<std::unique_ptr<Module>> slots;  // index = (handle - kFirstHandle) / kHandleStep
  // While LoadLibrary opens a shared object: its path, and the module that
  // receives the resources the object registers as it loads.
  std::string loadingPath;
  Module* loading = nullptr;
};

Module* create(Registry& r, std::string name);

std::string programPath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::string moduleNameOf(std::string_view hostPath) {
  std::string stem = std::filesystem::path(hostPath).stem().string();
  return cp1252::upper(cp1252::fromUtf8(stem));
}

// The table lives for the whole process: libraries register from their static
// initialisers, and nothing is torn down at exit.
Registry& registry() {
  static Registry* r = [] {
    auto* reg = new Registry;
    std::string exe = programPath();
    if (!exe.empty()) {
      Module* m = create(*reg, moduleNameOf(exe));
      if (m) {
        m->hostPath = exe;
        m->pinned = true;
        m->usage = 1;
      }
    }
    return reg;
  }();
  return *r;
}

Module* create(Registry& r, std::string name) {
  size_t slot = 0;
  while (slot < r.slots.size() && r.slots[slot]) ++slot;
  if (slot >= kMaxModules) return nullptr;
  if (slot == r.slots.size()) r.slots.emplace_back();
  auto m = std::make_unique<Module>();
  m->handle = static_cast<HINSTANCE>(kFirstHandle + slot * kHandleStep);
  m->name = std::move(name);
  r.slots[slot] = std::move(m);
  return r.slots[slot].get();
}

Module* findByName(std::string_view upperName) {
  for (auto& m : registry().slots)
    if (m && cp1252::equalNoCase(m->name, upperName)) return m.get();
  return nullptr;
}

void destroy(Module* m) {
  auto& slots = registry().slots;
  size_t slot = (m->handle - kFirstHandle) / kHandleStep;
  if (slot < slots.size() && slots[slot].get() == m) slots[slot].reset();
}

bool readKey(uint32_t raw, const BYTE* pool, uint32_t poolSize, ResKey& key) {
  if (raw & kNameBit) {
    uint32_t at = raw & ~kNameBit;
    if (at >= poolSize) return false;
    uint32_t len = pool[at];
    if (len == 0 || len > poolSize - at - 1) return false;
    key.isName = true;
    key.name = std::string_view(reinterpret_cast<const char*>(pool + at + 1), len);
    // A name no caller could ask for (one with a zero byte, or in the "#123"
    // form that means an id) marks a damaged image.
    return key.name.find('\0') == std::string_view::npos && key.name[0] != '#';
  }
  if (raw == 0 || raw > 0xFFFF) return false;
  key.isName = false;
  key.id = static_cast<uint16_t>(raw);
  return true;
}

// A module name from what a caller wrote: no directory, no extension.
std::string baseName(std::string_view name) {
  size_t slash = name.find_last_of("/\\:");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::string(name);
}

bool validModuleName(std::string_view s) {
  if (s.empty() || s.size() > 64) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '$')) return false;
  return true;
}

std::string folderOfPlatform() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LoadLibrary), &info) && info.dli_fname && *info.dli_fname) {
    std::error_code ec;
    auto p = std::filesystem::canonical(info.dli_fname, ec);
    if (!ec) return p.parent_path().string();
  }
  return {};
}

// Folders searched for libraries, in order: the installation's library folder,
// then the absolute folders listed under [Quillon] LibraryPath in QUILLON.INI.
// Each listed folder must be absolute (a host path, or a DOS path with drive
// and root): a relative entry would depend on the current directory.
std::vector<std::string> libraryFolders() {
  std::vector<std::string> dirs;
  std::string own = folderOfPlatform();
  if (!own.empty()) dirs.push_back(own);
  char list[1024];
  GetPrivateProfileString("Quillon", "LibraryPath", "", list, sizeof list, "QUILLON.INI");
  std::string_view rest = list;
  while (!rest.empty()) {
    size_t semi = rest.find(';');
    std::string_view d = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    while (!d.empty() && d.front() == ' ') d.remove_prefix(1);
    while (!d.empty() && d.back() == ' ') d.remove_suffix(1);
    bool absolute = (!d.empty() && d[0] == '/') ||
                    (d.size() >= 3 && std::isalpha(static_cast<unsigned char>(d[0])) && d[1] == ':' &&
                     (d[2] == '\\' || d[2] == '/'));
    if (!absolute) continue;
    std::string host = ql::platform::dos::resolve(d);
    if (!host.empty()) dirs.push_back(host);
  }
  return dirs;
}

bool isRegularFile(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool parseImage(const BYTE* data, DWORD size, Image& out) {
  out = Image{};
  if (!data || size < kHeaderSize || std::memcmp(data, kMagic, 4) != 0 || load16(data + 4) != 1) return false;
  uint64_t types = load32(data + 8), entries = load32(data + 12);
  uint64_t poolAt = load32(data + 16), poolSize = load32(data + 20);
  uint64_t dirEnd = kHeaderSize + kEntrySize * (types + entries);
  // Resource handles are 16-bit indexes into the directory.
  if (entries >= 0xFFFF) return false;
  if (dirEnd > size || poolAt < dirEnd || poolAt > size || poolSize > size - poolAt) return false;

  Image img;
  img.bytes.assign(data, data + size);
  const BYTE* b = img.bytes.data();
  const BYTE* pool = b + poolAt;
  for (uint64_t i = 0; i < types; ++i) {
    const BYTE* e = b + kHeaderSize + kEntrySize * i;
    ResType t;
    if (!readKey(load32(e), pool, static_cast<uint32_t>(poolSize), t.key)) return false;
    t.first = load32(e + 4);
    t.count = load32(e + 8);
    if (t.first > entries || t.count > entries - t.first) return false;
    img.types.push_back(t);
  }
  for (uint64_t i = 0; i < entries; ++i) {
    const BYTE* e = b + kHeaderSize + kEntrySize * (types + i);
    ResEntry r;
    if (!readKey(load32(e), pool, static_cast<uint32_t>(poolSize), r.name)) return false;
    r.offset = load32(e + 4);
    r.size = load32(e + 8);
    if (r.offset > size || r.size > size - r.offset) return false;
    img.entries.push_back(r);
  }
  out = std::move(img);
  return true;
}

Module* find(HINSTANCE h) {
  if (h < kFirstHandle || (h - kFirstHandle) % kHandleStep) return nullptr;
  auto& slots = registry().slots;
  size_t slot = (h - kFirstHandle) / kHandleStep;
  return slot < slots.size() ? slots[slot].get() : nullptr;
}

}  // namespace ql::platform::modules

using namespace ql::platform::modules;

extern "C" {

HINSTANCE PlatformRegisterModule(LPCSTR name, const BYTE* resources, DWORD size) {
  if (!name || IS_INTRESOURCE(name) || !validModuleName(name)) return 0;
  Image img;
  if (!parseImage(resources, size, img)) return 0;
  Registry& reg = registry();
  std::string from;
  Dl_info info{};
  if (dladdr(resources, &info) && info.dli_fname && *info.dli_fname) {
    std::error_code ec;
    auto p = std::filesystem::canonical(info.dli_fname, ec);
    if (!ec) from = p.string();
  }
  // Resources of the library being loaded belong to the module loaded, under
  // the name it was loaded by.
  if (reg.loading && !from.empty() && from == reg.loadingPath) {
    reg.loading->image = std::move(img);
    return reg.loading->handle;
  }
  std::string upper = ql::platform::cp1252::upper(name);
  Module* m = findByName(upper);
  if (!m) {
    m = create(registry(), upper);
    if (!m) return 0;
    // A module built into a program or library: it stays as long as the process.
    m->pinned = true;
    m->usage = 1;
    m->hostPath = from;
  }
  // The image is copied: the registration outlives the bytes it came from.
  m->image = std::move(img);
  return m->handle;
}

HINSTANCE LoadLibrary(LPCSTR name) {
  if (!name || IS_INTRESOURCE(name) || !*name) return kErrFileNotFound;
  // Libraries load by module name only: a path, a drive or a directory part is refused.
  if (std::strpbrk(name, "/\\:")) return kErrFileNotFound;
  std::string base = baseName(name);
  if (!validModuleName(base)) return kErrFileNotFound;
  std::string upper = ql::platform::cp1252::upper(base);
  if (Module* m = findByName(upper)) {
    if (m->usage < 0x7FFF) ++m->usage;
    return m->handle;
  }
  std::string file = "lib";
  for (char c : base) file.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  file += ".so";
  for (const std::string& dir : libraryFolders()) {
    std::string path = dir + "/" + file;
    if (!isRegularFile(path)) continue;
    std::error_code ec;
    auto canon = std::filesystem::canonical(path, ec);
    if (!ec) path = canon.string();
    Registry& reg = registry();
    Module* m = create(reg, upper);
    if (!m) return kErrInvalidExe;
    reg.loadingPath = path;
    reg.loading = m;
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    reg.loading = nullptr;
    reg.loadingPath.clear();
    if (!dl) {
      destroy(m);
      return kErrInvalidExe;
    }
    m->dl = dl;
    m->usage = 1;
    m->hostPath = path;
    // An object that was already in the process (linked in, or loaded under
    // another name) registered its resources then: they are this module's too.
    if (m->image.bytes.empty())
      for (auto& other : reg.slots)
        if (other && other.get() != m && other->hostPath == path && !other->image.bytes.empty()) {
          m->image = other->image;
          break;
        }
    return m->handle;
  }
  return kErrFileNotFound;
}

void FreeLibrary(HINSTANCE h) {
  Module* m = find(h);
  if (!m) return;
  if (m->pinned) {
    if (m->usage > 1) --m->usage;
    return;
  }
  if (--m->usage > 0) return;
  void* dl = m->dl;
  destroy(m);
  if (dl) dlclose(dl);
}

FARPROC GetProcAddress(HINSTANCE h, LPCSTR name) {
  Module* m = find(h);
  // Exports are found by name; ordinal numbers are not kept.
  if (!m || !name || IS_INTRESOURCE(name) || !*name) return nullptr;
  void* handle = m->dl;
  if (!handle) {
    if (!m->symbols && !m->hostPath.empty()) {
      // The program's own exports are those of the main executable.
      if (m->hostPath == programPath())
        m->symbols = dlopen(nullptr, RTLD_NOW);
      else
        m->symbols = dlopen(m->hostPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    }
    handle = m->symbols;
  }
  if (!handle) return nullptr;
  void* sym = dlsym(handle, name);
  if (!sym) sym = dlsym(handle, ql::platform::cp1252::upper(name).c_str());
  return reinterpret_cast<FARPROC>(sym);
}

HMODULE GetModuleHandle(LPCSTR name) {
  if (!name) return 0;
  if (IS_INTRESOURCE(name)) {  // an instance handle in the low word
    Module* m = find(static_cast<HINSTANCE>(reinterpret_cast<uintptr_t>(name)));
    return m ? m->handle : 0;
  }
  std::string upper = ql::platform::cp1252::upper(baseName(name));
  if (upper.empty()) return 0;
  if (Module* m = findByName(upper)) return m->handle;
  // "libql30db3.so" names module QL30DB3.
  if (upper.size() > 3 && upper.compare(0, 3, "LIB") == 0)
    if (Module* m = findByName(upper.substr(3))) return m->handle;
  return 0;
}

int GetModuleFileName(HINSTANCE h, LPSTR out, int size) {
  Module* m = find(h);
  if (!m || !out || size <= 0) return 0;
  out[0] = '\0';
  if (m->hostPath.empty()) return 0;  // registered from memory: no file
  // The DOS form when the file lies under a drive, else the host path.
  std::string path = ql::platform::dos::toDos(m->hostPath);
  size_t n = std::min(path.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, path.data(), n);
  out[n] = '\0';
  return static_cast<int>(n);
}

int GetModuleUsage(HINSTANCE h) {
  Module* m = find(h);
  return m ? m->usage : 0;
}

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE) { return proc; }
void FreeProcInstance(FARPROC) {}

}  // extern "C"

// ---- TOOLHELP module walk ------------------------------------------------------------------

namespace {

BOOL fillModuleEntry(MODULEENTRY* e, size_t from) {
  if (!e || e->dwSize != sizeof(MODULEENTRY)) return FALSE;
  auto& slots = ql::platform::modules::registry().slots;
  for (size_t i = from; i < slots.size(); ++i) {
    const auto& m = slots[i];
    if (!m) continue;
    std::memset(e->szModule, 0, sizeof e->szModule);
    std::strncpy(e->szModule, m->name.c_str(), MAX_MODULE_NAME);
    e->hModule = m->handle;
    e->wcUsage = static_cast<WORD>(m->usage < 0 ? 0 : m->usage > 0xFFFF ? 0xFFFF : m->usage);
    std::string path = m->hostPath.empty() ? std::string() : ql::platform::dos::toDos(m->hostPath);
    std::memset(e->szExePath, 0, sizeof e->szExePath);
    std::strncpy(e->szExePath, path.c_str(), MAX_PATH);
    e->wNext = static_cast<WORD>(i + 1);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

extern "C" {
BOOL ModuleFirst(MODULEENTRY* entry) { return fillModuleEntry(entry, 0); }
BOOL ModuleNext(MODULEENTRY* entry) { return entry ? fillModuleEntry(entry, entry->wNext) : FALSE; }
}  // extern "C"
