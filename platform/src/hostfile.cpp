// Reading a whole host file into memory.
#include "platform/hostfile.h"

#include <fstream>
#include <iterator>

namespace ql::host {
namespace {

template <class Container>
std::optional<Container> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Container out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> readText(const std::string& path) { return readAll<std::string>(path); }
std::optional<std::vector<uint8_t>> readBytes(const std::string& path) { return readAll<std::vector<uint8_t>>(path); }

}  // namespace ql::host
