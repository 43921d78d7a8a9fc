// Building and sending the QLM_EVALUATE request of companion libraries.
#include "ql30utl/libeval.h"

#include "platform/user.h"

namespace ql::utl::libeval {

UINT evaluateMessage() {
  static const UINT message = RegisterWindowMessage("QLM_EVALUATE");
  return message;
}

bool evaluateIn(HWND host, const std::string& expr, WORD type, void* out, WORD size, WPARAM suspend) {
  if (!host || !IsWindow(host) || !evaluateMessage()) return false;
  uint8_t request[kReqBytes] = {};
  LPARAM exprToken = PlatformLParamFromPtr(const_cast<char*>(expr.c_str()));
  LPARAM outToken = PlatformLParamFromPtr(out);
  ql::store32(request + kReqExpr, static_cast<uint32_t>(exprToken));
  ql::store16(request + kReqType, type);
  ql::store32(request + kReqResult, static_cast<uint32_t>(outToken));
  ql::store16(request + kReqSize, size);
  LPARAM requestToken = PlatformLParamFromPtr(request);
  LRESULT done = SendMessage(host, evaluateMessage(), suspend, requestToken);
  PlatformReleaseLParam(requestToken);
  PlatformReleaseLParam(outToken);
  PlatformReleaseLParam(exprToken);
  return done != 0;
}

}  // namespace ql::utl::libeval
