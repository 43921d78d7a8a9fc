// Shared pieces of the build-time generators that turn word lists and text
// scripts into the stored tables of the libraries.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace qlgen {

// A failure the generator reports as "file:line: message" and exits on.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] inline void fail(const std::string& file, int line, const std::string& msg) {
  throw Failure(file + ":" + std::to_string(line) + ": " + msg);
}

inline void put16(std::string& s, unsigned v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// Writes the file only when its bytes change, so that what is built from it
// is not built again for nothing.
inline void writeIfChanged(const std::filesystem::path& p, const std::string& bytes) {
  {
    std::ifstream in(p, std::ios::binary);
    if (in) {
      std::ostringstream s;
      s << in.rdbuf();
      if (s.str() == bytes) return;
    }
  }
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw Failure("cannot write " + p.string());
}

}  // namespace qlgen
