// Script text sent from a companion library to a reader window: the
// registered message QLM_EVALUATE with its 12-byte request block.
//
// The request (XDLLEVALREQ) crosses libraries little-endian: the
// expression's pointer token (offset 0), the result type (4), the result
// buffer's pointer token (6) and the buffer's size (10). Pointer tokens are
// the platform's (PlatformLParamFromPtr) and live only for the send. The
// reader answers 1 when it evaluated the expression and wrote its converted
// value into the buffer, 0 when it refused or anything failed.
#pragma once

#include <cstddef>
#include <string>

#include "platform/types.h"

namespace ql::utl::libeval {

constexpr size_t kReqExpr = 0, kReqType = 4, kReqResult = 6, kReqSize = 10;
constexpr size_t kReqBytes = 12;

// Result type codes shared by evaluations and window-message translations.
enum : WORD {
  XDLL_INT8 = 0, XDLL_UINT8 = 1, XDLL_INT16 = 2, XDLL_UINT16 = 3, XDLL_INT32 = 4, XDLL_UINT32 = 5,
  XDLL_FLOAT = 6, XDLL_DOUBLE = 7, XDLL_POINT = 8, XDLL_TEXT = 9, XDLL_NONE = 10,
};

// The message number of QLM_EVALUATE (registered on first use).
UINT evaluateMessage();

// Sends `expr` to `host` with the suspend flag in wParam and waits for the
// answer: true when the host evaluated it into `out` (`size` bytes, a
// zero-terminated text for XDLL_TEXT). False, with `out` untouched, for a
// host that is not a window.
bool evaluateIn(HWND host, const std::string& expr, WORD type, void* out, WORD size, WPARAM suspend);

}  // namespace ql::utl::libeval
