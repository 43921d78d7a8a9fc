// Registration database files from arbitrary bytes: the reader either refuses
// the file or gives a tree whose names and values keep its limits, with no
// two keys of one parent differing only in case.
// fuzz-libs: qlplatform
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/cp1252.h"
#include "platform/shell.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

bool clean(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20) return false;
  return true;
}

void check(const ql::platform::reg::Key& k, int depth) {
  require(depth <= 33);
  require(k.value.size() <= 4095 && clean(k.value));
  for (size_t i = 0; i < k.children.size(); ++i) {
    const auto& c = k.children[i];
    require(!c.name.empty() && c.name.size() <= 255 && clean(c.name));
    require(c.name.find('\\') == std::string::npos);
    for (size_t j = 0; j < i; ++j) require(!ql::platform::cp1252::equalNoCase(k.children[j].name, c.name));
    check(c, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  ql::platform::reg::Key root;
  std::vector<ql::platform::reg::Problem> problems;
  bool ok = ql::platform::reg::parse(in, root, problems);
  if (!ok) {
    require(problems.size() == 1 && root.children.empty());
    return 0;
  }
  check(root, 0);
  int last = 0;
  for (const auto& p : problems) {
    require(p.line >= last && !p.reason.empty());
    last = p.line;
  }
  return 0;
}
