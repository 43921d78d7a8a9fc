/*
 * Lays out a module's resources as one block: header, type entries, resource entries, name pool,
 * then the data. Each type entry gives the first index and the length of its run in the resource
 * entries, so the input must come sorted by type. All sizes are worked out and checked before the
 * block is allocated, and the offsets are filled in afterwards.
 */
#include "image.h"

#include <map>
#include <stdexcept>

namespace qlrc {
namespace {
constexpr uint32_t kHeaderSize = 24, kEntrySize = 16, kNameBit = 0x80000000u;

void store32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void store16(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
}  // namespace

std::string buildImage(const std::vector<Resource>& res) {
  // Resource handles are 16-bit indexes into the directory.
  if (res.size() >= 0xFFFF) throw std::runtime_error("more than 65534 resources in one module");
  // Types in order, each with its run of resources.
  std::vector<std::pair<Key, std::pair<uint32_t, uint32_t>>> types;
  for (uint32_t i = 0; i < res.size(); ++i) {
    // Compares with the last type alone: a type that came back after another one would get a
    // second entry.
    if (types.empty() || !(types.back().first == res[i].type)) types.push_back({res[i].type, {i, 0}});
    ++types.back().second.second;
  }
  // The name pool holds each distinct name once: a length byte and the bytes.
  std::string pool;
  std::map<std::string, uint32_t> nameAt;
  // Gives an id as it is, and a name as its offset in the pool with the top bit set, which tells
  // the two apart.
  auto keyOf = [&](const Key& k) -> uint32_t {
    if (!k.isName) return k.id;
    auto it = nameAt.find(k.name);
    if (it != nameAt.end()) return kNameBit | it->second;
    uint32_t at = static_cast<uint32_t>(pool.size());
    pool.push_back(static_cast<char>(k.name.size()));
    pool += k.name;
    nameAt[k.name] = at;
    return kNameBit | at;
  };
  std::vector<uint32_t> typeKeys, nameKeys;
  for (auto& t : types) typeKeys.push_back(keyOf(t.first));
  for (auto& r : res) nameKeys.push_back(keyOf(r.name));

  // One type and two resources put the pool at 24 + 16 * 3 = 72; with 5 bytes of names, the data
  // starts at 80.
  uint64_t poolAt = kHeaderSize + uint64_t{kEntrySize} * (types.size() + res.size());
  uint64_t dataAt = (poolAt + pool.size() + 3) & ~uint64_t{3};
  uint64_t total = dataAt;
  // Must pad in the same way as the writing loop below, or the limit would be checked against
  // another size than the one written.
  for (auto& r : res) total = ((total + 3) & ~uint64_t{3}) + r.data.size();
  if (total > 0x7FFFFFFFu) throw std::runtime_error("resource image larger than 2 GB");

  std::string img(static_cast<size_t>(dataAt), '\0');
  img.replace(0, 4, "QLRS");
  store16(img, 4, 1);
  store32(img, 8, static_cast<uint32_t>(types.size()));
  store32(img, 12, static_cast<uint32_t>(res.size()));
  store32(img, 16, static_cast<uint32_t>(poolAt));
  store32(img, 20, static_cast<uint32_t>(pool.size()));
  for (size_t i = 0; i < types.size(); ++i) {
    size_t e = kHeaderSize + kEntrySize * i;
    store32(img, e, typeKeys[i]);
    store32(img, e + 4, types[i].second.first);
    store32(img, e + 8, types[i].second.second);
  }
  img.replace(static_cast<size_t>(poolAt), pool.size(), pool);
  size_t dir = kHeaderSize + kEntrySize * types.size();
  for (size_t i = 0; i < res.size(); ++i) {
    // Each resource starts on a multiple of 4, and its size is entered without the padding.
    img.resize((img.size() + 3) & ~size_t{3}, '\0');
    size_t e = dir + kEntrySize * i;
    store32(img, e, nameKeys[i]);
    store32(img, e + 4, static_cast<uint32_t>(img.size()));
    store32(img, e + 8, static_cast<uint32_t>(res[i].data.size()));
    img += res[i].data;
  }
  return img;
}

}  // namespace qlrc
