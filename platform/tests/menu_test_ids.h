// Command ids of the menu and accelerator resources in resources/menus.qrc.
#pragma once

#include "platform/windows.h"

namespace menuids {
constexpr UINT kNew = 0x201, kOpen = 0x202, kRecent1 = 0x203, kRecent2 = 0x204, kExit = 0x205, kUndo = 0x206,
               kCut = 0x207, kCopy = 0x208, kHelp = 0x209;
inline HINSTANCE self() { return GetModuleHandle("platform_tests"); }
}  // namespace menuids
