// qlrc: compiles the resource scripts of one module into a resource image,
// and writes it as a C++ file that registers the image with the platform
// when the module loads.
//
//   qlrc --module NAME [--depfile FILE] [--image FILE] -o OUT.cpp SCRIPT...
//
// Errors in a script are reported as "file:line: message"; the exit code is
// then 1 and no output is written.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "image.h"
#include "script.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: qlrc --module NAME [--depfile FILE] [--image FILE] -o OUT.cpp SCRIPT...\n");
  return 2;
}

// Writes beside the target, then renames over it.
bool writeFile(const std::string& path, const std::string& bytes) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) std::filesystem::remove(tmp, ec);
  return !ec;
}

std::string depEscape(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out.push_back('\\');
    if (c == '$') out.push_back('$');
    out.push_back(c);
  }
  return out;
}

std::string cppSource(const std::string& module, const std::string& image, const std::vector<std::string>& scripts) {
  std::ostringstream s;
  s << "// Resources of module " << module << ", compiled by qlrc. Do not edit.\n";
  for (auto& sc : scripts) s << "// from " << std::filesystem::path(sc).filename().string() << "\n";
  s << "#include \"platform/kernel.h\"\n\nnamespace {\n\nalignas(4) const BYTE kImage[" << (image.empty() ? 1 : image.size())
    << "] = {";
  for (size_t i = 0; i < image.size(); ++i) {
    if (i % 16 == 0) s << "\n   ";
    s << " " << static_cast<unsigned>(static_cast<uint8_t>(image[i])) << ",";
  }
  s << "\n};\n\n";
  s << "struct Register {\n  Register() { PlatformRegisterModule(\"";
  for (char c : module) {
    if (c == '"' || c == '\\') s << '\\';
    s << c;
  }
  s << "\", kImage, " << image.size() << "u); }\n} registerResources;\n\n}  // namespace\n";
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::string module, depfile, imageOut, out;
  std::vector<std::string> scripts;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    if (a == "--module") { if (!value(module)) return usage(); }
    else if (a == "--depfile") { if (!value(depfile)) return usage(); }
    else if (a == "--image") { if (!value(imageOut)) return usage(); }
    else if (a == "-o") { if (!value(out)) return usage(); }
    else if (a == "--help" || a == "-h") { usage(); return 0; }
    else if (!a.empty() && a[0] == '-') return usage();
    else scripts.push_back(a);
  }
  if (module.empty() || (out.empty() && imageOut.empty()) || scripts.empty()) return usage();
  for (char c : module)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) {
      std::fprintf(stderr, "qlrc: module name '%s' may hold only letters, digits, '_' and '-'\n", module.c_str());
      return 2;
    }

  qlrc::Module mod;
  std::string image;
  try {
    for (auto& s : scripts) mod.compile(s);
    image = qlrc::buildImage(mod.resources());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }

  bool ok = true;
  if (!out.empty()) ok = ok && writeFile(out, cppSource(module, image, scripts));
  if (!imageOut.empty()) ok = ok && writeFile(imageOut, image);
  if (ok && !depfile.empty()) {
    std::string d = depEscape(out.empty() ? imageOut : out);
    d.push_back(':');
    for (auto& f : mod.filesRead()) {
      d.push_back(' ');
      d += depEscape(std::filesystem::absolute(f).lexically_normal().string());
    }
    d.push_back('\n');
    ok = writeFile(depfile, d);
  }
  if (!ok) {
    std::fprintf(stderr, "qlrc: cannot write the output files\n");
    return 1;
  }
  return 0;
}
