// Reading a whole host file into memory, and writing one whole.
#include "platform/hostfile.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace ql::platform::host {
namespace {

// Succeeds with an empty container for an empty file, so nullopt means only a failed open or read,
// or more than `most` bytes; exactly `most` is accepted.
template <class Container>
std::optional<Container> readAll(const std::string& path, size_t most) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  // A file whose size cannot be asked (a pipe) is read as it comes.
  if (size >= 0 && static_cast<unsigned long long>(size) > most) return std::nullopt;
  in.seekg(0);
  Container out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The length is tested again on what was really read, since the file can grow after its size was
  // asked.
  if (in.bad() || out.size() > most) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> readText(const std::string& path, size_t most) { return readAll<std::string>(path, most); }
std::optional<std::vector<uint8_t>> readBytes(const std::string& path, size_t most) {
  return readAll<std::vector<uint8_t>>(path, most);
}

bool writeWhole(const std::string& path, const std::string& bytes) {
  // Placed beside the target so the rename stays within one file system; the process id keeps two
  // processes writing the same path apart.
  const std::string temporary = path + ".~" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Pushes buffered bytes out now, so that a full disk shows in the stream state tested next.
    out.flush();
    if (!out) {
      out.close();
      std::remove(temporary.c_str());
      return false;
    }
  }
  std::error_code ec;
  // Replaces an existing target in one step, so until then a failure leaves the old contents
  // untouched.
  std::filesystem::rename(temporary, path, ec);
  if (ec) std::remove(temporary.c_str());
  return !ec;
}

}  // namespace ql::platform::host
