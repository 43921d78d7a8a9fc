// Profile documents from arbitrary bytes: parsing keeps every byte, and writes
// change only their own lines, keeping every other section's keys and values.
// fuzz-libs: qlplatform
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/cp1252.h"
#include "platform/profile.h"

namespace {

using ql::platform::profile::Document;

void require(bool ok) {
  if (!ok) std::abort();
}

// Every key of every section other than `except` reads the same in both.
void sameOtherSections(const Document& before, const Document& after, std::string_view except) {
  for (const auto& section : before.sections()) {
    if (ql::platform::cp1252::equalNoCase(section, except)) continue;
    for (const auto& key : before.keys(section)) {
      const std::string* a = before.find(section, key);
      const std::string* b = after.find(section, key);
      require(a && b && *a == *b);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  Document doc = Document::parse(in);
  require(doc.serialize() == in);

  // A new section goes at the end: the old bytes stay a prefix.
  const char* fresh = "QlFuzzAdded";
  if (!doc.hasSection(fresh)) {
    Document added = doc;
    require(added.set(fresh, "key", "value"));
    std::string out = added.serialize();
    require(out.compare(0, in.size(), in) == 0);
    Document again = Document::parse(out);
    const std::string* v = again.find(fresh, "KEY");
    require(v && *v == "value");
    sameOtherSections(doc, again, fresh);
  }

  // Changing and deleting a key of the first section keeps the other sections.
  auto sections = doc.sections();
  if (!sections.empty() && Document::validSection(sections.front())) {
    const std::string& first = sections.front();
    Document changed = doc;
    require(changed.set(first, "QlFuzzKey", "1"));
    Document again = Document::parse(changed.serialize());
    const std::string* v = again.find(first, "qlfuzzkey");
    require(v && *v == "1");
    sameOtherSections(doc, again, first);
    require(changed.removeKey(first, "QlFuzzKey"));
    sameOtherSections(doc, Document::parse(changed.serialize()), first);
    Document removed = doc;
    require(removed.removeSection(first));
    sameOtherSections(doc, Document::parse(removed.serialize()), first);
  }
  return 0;
}
