// Version resources of NE and PE files from arbitrary bytes: read or refused,
// never past the end of the bytes.
// fuzz-libs: ql30win
#include <cstdint>
#include <vector>

#include "../winsvc/verinfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  ql::winsvc::VersionInfo info;
  if (ql::winsvc::readVersionInfo(bytes, info)) ql::winsvc::versionText(info, "C:\\FUZZ.DLL");
  return 0;
}
