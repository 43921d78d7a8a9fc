// Metafile recording.
#include "gdi_internal.h"

namespace ql::gdi::detail {

bool isMeta(DC* dc) { return dc && dc->dcKind == DcKind::Meta; }

void metaRecordWords(DC* dc, WORD function, const std::vector<uint16_t>& words) {
  size_t size = 3 + words.size();
  size_t at = dc->meta.size();
  dc->meta.resize(at + size * 2);
  uint8_t* p = dc->meta.data() + at;
  ql::store32(p, static_cast<uint32_t>(size));
  ql::store16(p + 4, function);
  for (size_t i = 0; i < words.size(); ++i) ql::store16(p + 6 + 2 * i, words[i]);
  dc->metaMaxRecord = std::max(dc->metaMaxRecord, static_cast<int>(size));
}

void metaRecord(DC* dc, WORD function, std::initializer_list<int> params) {
  std::vector<uint16_t> w;
  for (int v : params) w.push_back(static_cast<uint16_t>(v));
  metaRecordWords(dc, function, w);
}

void metaSelect(DC*, HGDIOBJ) {}
void metaDelete(HGDIOBJ) {}

}  // namespace ql::gdi::detail
