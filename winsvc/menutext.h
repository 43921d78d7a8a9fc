// Menu texts of POPMENU as a tree of items.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace ql::winsvc {

struct MenuItem {
  std::string text;
  UINT flags = 0;  // MF_MENUBARBREAK, MF_MENUBREAK, MF_GRAYED, MF_CHECKED
  UINT id = 0;     // the item's number, from 1 in text order
  bool separator = false;
  std::vector<MenuItem> items;  // a submenu's items
  bool submenu = false;
};

// Items are separated by ',' or a carriage return (a line feed after it is
// skipped), each at most 127 characters. "{caption" opens a submenu closed
// by an item "}"; prefixes "|" (new column with a bar), "\" (new column),
// "(" (greyed), "*" (checked), in this order, a doubled prefix standing for
// the character; an empty item is a separator. Every item of the text takes
// the next number. `count` gets the number of items.
std::vector<MenuItem> parseMenuText(std::string_view text, UINT& count);

}  // namespace ql::winsvc
