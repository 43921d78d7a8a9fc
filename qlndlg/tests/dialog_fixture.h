// A headless display and a host window that answers the dialog library's
// QLM_EVALUATE requests: it keeps every expression it was sent and answers
// with what the test's hook gives (1 by default).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "result_text.h"
#include "platform/windows.h"
#include "qlndlg/qlndlg.h"

namespace dlgtest {

// Joins texts and numbers (kept apart from operator+ on literals, which
// this compiler warns about wrongly).
inline void append(std::string& s, const std::string& t) { s += t; }
inline void append(std::string& s, const char* t) { s += t; }
inline void append(std::string& s, long v) { s += std::to_string(v); }
inline void append(std::string& s, int v) { s += std::to_string(v); }
inline void append(std::string& s, unsigned v) { s += std::to_string(v); }
template <class... T>
std::string cat(const T&... parts) {
  std::string s;
  (append(s, parts), ...);
  return s;
}

// The text of a result handle (freed), or "#code" for an error result.
inline std::string text(DWORD r) { return resultText(r); }

struct Host {
  std::vector<std::string> heard;
  std::function<WORD(const std::string&)> answer;
};
inline Host& host() {
  static Host h;
  return h;
}

inline LRESULT hostProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
  static UINT evaluate = RegisterWindowMessage("QLM_EVALUATE");
  if (msg != evaluate) return DefWindowProc(w, msg, wParam, lParam);
  const auto* req = static_cast<const uint8_t*>(PlatformPtrFromLParam(lParam));
  if (!req) return 0;
  const char* expr = static_cast<const char*>(PlatformPtrFromLParam(static_cast<LPARAM>(ql::load32(req))));
  auto* out = static_cast<uint8_t*>(PlatformPtrFromLParam(static_cast<LPARAM>(ql::load32(req + 6))));
  if (!expr || !out || ql::load16(req + 4) != 3 || ql::load16(req + 10) < 2) return 0;
  std::string e = expr;
  host().heard.push_back(e);
  WORD a = host().answer ? host().answer(e) : 1;
  ql::store16(out, a);
  return 1;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PlatformInitDisplay("headless", 640, 480));
    WNDCLASS wc{};
    wc.lpfnWndProc = hostProc;
    wc.lpszClassName = "QlnDlgTestHost";
    RegisterClass(&wc);
    host_ = CreateWindow("QlnDlgTestHost", "host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, 0, 0, 0, nullptr);
    ASSERT_TRUE(host_);
    host() = Host{};
    DLGLIBMAIN(0);
  }
  void TearDown() override {
    host() = Host{};
    DestroyWindow(host_);
    PlatformShutdownDisplay();
  }
  void script(const char* input) {
    char err[200] = {};
    ASSERT_TRUE(PlatformLoadInputScript(input, err, sizeof err)) << err;
  }
  // The expressions heard that start with `prefix`.
  std::vector<std::string> heardStarting(const std::string& prefix) const {
    std::vector<std::string> v;
    for (const std::string& s : host().heard)
      if (s.rfind(prefix, 0) == 0) v.push_back(s);
    return v;
  }
  HWND host_ = 0;
};

// Definition texts: a header and ten fields a control.
inline std::string header(int count, const std::string& caption = "Test") {
  std::string s("0x80C00080,");
  s += std::to_string(count);
  s += ",10,10,200,150,,,";
  s += caption;
  s += ",8,Helv";
  return s;
}
inline std::string control(int x, int y, int w, int h, int id, const std::string& style, const std::string& cls,
                           const std::string& txt) {
  std::string s;
  for (int v : {x, y, w, h, id}) {
    s += ',';
    s += std::to_string(v);
  }
  s += ',';
  s += style;
  s += ',';
  s += cls;
  s += ",\"";
  s += txt;
  s += "\",,";
  return s;
}

}  // namespace dlgtest
