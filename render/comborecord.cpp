// Reading combo box records: the fields of the class part, the text, the
// item list split into items, the sorted order, the text font; and the
// per-process run-time state (the dropped list, the focused combo box).
// Every read is checked against the record's room and the segment's objects
// (combo.h says what counts as damaged).
#include <algorithm>
#include <cstring>

#include "platform/cp1252.h"
#include "render/button.h"
#include "render/combo.h"

namespace ql::render::combo {

namespace {

// A zero-terminated text of the segment named by the word at `at`: empty
// for link 0, nullopt for a damaged link.
std::optional<std::string> linkedText(const GraphicObjectView& v, WORD at) {
  auto link = v.word(at);
  if (!link) return std::nullopt;
  if (!*link) return std::string();
  WORD size = 0;
  const uint8_t* p = v.nearObject(*link, &size);
  if (!p || p == v.data()) return std::nullopt;
  const void* end = std::memchr(p, 0, size);
  if (!end) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(end) - p);
}

DropState g_drop;
const void* g_focused = nullptr;

}  // namespace

std::optional<ComboFields> comboFields(const GraphicObjectView& v) {
  if (!v.valid() || v.type() != kType || v.room() < kSize) return std::nullopt;
  ComboFields f;
  f.font = *v.word(kFont);
  f.text = *v.word(kText);
  f.flags = *v.byte(kFlags);
  f.selected = *v.word(kSelected);
  f.lineCount = *v.word(kLineCount);
  f.list = *v.word(kList);
  f.align = *v.byte(kAlign) <= kAlignJustified ? *v.byte(kAlign) : BYTE{kAlignLeft};
  auto list = linkedText(v, kList);
  if (!linkedText(v, kText) || !list) return std::nullopt;
  // A stored selection past the items (a damaged book) selects nothing.
  if (f.selected > splitItems(*list).size()) f.selected = 0;
  return f;
}

std::optional<std::string> comboText(const GraphicObjectView& v) {
  if (!comboFields(v)) return std::nullopt;
  return linkedText(v, kText);
}

std::optional<std::vector<std::string>> comboItems(const GraphicObjectView& v) {
  if (!comboFields(v)) return std::nullopt;
  auto text = linkedText(v, kList);
  if (!text) return std::nullopt;
  return splitItems(*text);
}

std::vector<std::string> splitItems(const std::string& text) {
  std::vector<std::string> items;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(at, end - at);
    if (!item.empty() && item.back() == '\r') item.pop_back();
    items.push_back(std::move(item));
    at = end + 1;
  }
  return items;
}

std::string joinItems(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += "\r\n";
    out += items[i];
  }
  return out;
}

void sortItems(std::vector<std::string>* items) {
  std::stable_sort(items->begin(), items->end(), [](const std::string& a, const std::string& b) {
    return ql::platform::cp1252::compareNoCase(a, b) < 0;
  });
}

void comboFontDesc(const GraphicObjectView& v, BYTE out[37]) { btn::fontDescOfEntry(v.word(kFont).value_or(0), out); }

const DropState& dropState() { return g_drop; }
DropState& dropStateForChange() { return g_drop; }

void setFocusedCombo(const void* object) { g_focused = object; }
const void* focusedCombo() { return g_focused; }

void comboGone(const void* object) {
  if (g_drop.object == object) g_drop = DropState{};
  if (g_focused == object) g_focused = nullptr;
}

void resetComboStateForTesting() {
  g_drop = DropState{};
  g_focused = nullptr;
}

}  // namespace ql::render::combo
