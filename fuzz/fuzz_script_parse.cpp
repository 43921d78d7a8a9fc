// Script text from arbitrary bytes: the parser ends every input with a tree
// or with one of its failures, and what it reports lies inside the text.
// The first byte chooses the form (script, command, expression).
// fuzz-libs: ql30cmp
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ql30cmp/parser.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  using namespace ql::cmp;
  const StartForm forms[] = {StartForm::Script, StartForm::Command, StartForm::Expression};
  StartForm form = forms[data[0] % 3];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  ParseResult r = parse(text, form, true);
  for (const Token& t : r.tokens) require(t.at.pos + t.at.len <= text.size());
  if (r.ok) {
    require(r.tree.root < r.tree.size());
    for (size_t i = 0; i < r.tree.size(); ++i) {
      const Node& n = r.tree[static_cast<NodeId>(i)];
      require(n.at.pos + n.at.len <= text.size());
      for (NodeId k : n.kids) require(k < r.tree.size() && k != i);
    }
    (void)printTree(r.tree, r.tree.root);
    return 0;
  }
  switch (r.error.id) {
    case 1: case 6: case 9: require(r.error.status == kParseScriptError); break;
    case 8: require(r.error.status == kParseLimit); break;
    case 10: case 12: require(r.error.status == kParseInternal); break;
    default: std::abort();
  }
  require(r.error.at.pos + r.error.at.len <= text.size());
  require(!r.error.message().empty());
  return 0;
}
