// Dialog templates in memory, the Win16 layout the dialog manager reads:
// parsing a template's bytes into its parts and building the bytes from
// them. Callers that make a dialog of their own (message boxes, common
// dialogs, the dialogs of scripts) build its template here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/windows.h"

namespace ql::platform::user {

// A name in a template: an ordinal (0xFF and a word) or text.
struct DlgName {
  bool isId = false;
  uint16_t id = 0;
  std::string text;
};

struct DlgItem {
  int x = 0, y = 0, cx = 0, cy = 0;   // dialog units
  uint16_t id = 0;
  uint32_t style = 0;
  std::string className;              // predefined classes by name
  DlgName text;
  std::vector<uint8_t> extra;         // creation data
};

struct DlgTemplate {
  uint32_t style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  DlgName menu;
  std::string className;
  std::string caption;
  int pointSize = 0;
  std::string face;
  std::vector<DlgItem> items;
  size_t size = 0;   // bytes the template took
};

// The largest point size a template's font may have.
constexpr int kMaxDialogPoints = 144;

// False with a reason when the bytes do not hold a whole template.
bool parseDialogTemplate(const void* data, size_t size, DlgTemplate& out, std::string& error);

// The bytes of a template (the count of items must fit in a byte; the
// predefined classes are written as their one-byte codes).
std::vector<uint8_t> buildDialogTemplate(const DlgTemplate& t);

}  // namespace ql::platform::user
