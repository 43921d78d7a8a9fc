// Reading a whole host file into memory.
#include "platform/hostfile.h"

#include <fstream>
#include <iterator>

namespace ql::host {
namespace {

template <class Container>
std::optional<Container> readAll(const std::string& path, size_t most) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  // A file whose size cannot be asked (a pipe) is read as it comes.
  if (size >= 0 && static_cast<unsigned long long>(size) > most) return std::nullopt;
  in.seekg(0);
  Container out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || out.size() > most) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> readText(const std::string& path, size_t most) { return readAll<std::string>(path, most); }
std::optional<std::vector<uint8_t>> readBytes(const std::string& path, size_t most) {
  return readAll<std::vector<uint8_t>>(path, most);
}

}  // namespace ql::host
