// Shared pieces of the help tests: the headless display, a WinHelp sink that
// records without showing anything (and can refuse chosen commands), and the
// help tree's text form read independently of its generator.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/windows.h"
#include "platform/winhelp.h"
#include "ql30utl/help.h"

namespace helpt {

inline UINT& refused() {   // a command the sink refuses, 0 for none
  static UINT c = 0;
  return c;
}
inline BOOL quietSink(const ql::platform::winhelp::Request& r) { return r.command == refused() ? FALSE : TRUE; }

// The requests logged, as `describe` lines.
inline std::vector<std::string> requests() {
  std::vector<std::string> out;
  for (const auto& r : ql::platform::winhelp::log()) out.push_back(ql::platform::winhelp::describe(r));
  return out;
}

struct Leaf {
  std::vector<int> keys;   // -1 for *
  DWORD number;
};

// The leaves of the library's tree as its text form lists them.
inline std::vector<Leaf> shippedLeaves() {
  std::vector<Leaf> out;
  std::ifstream in(QL_HELPTREE_TEXT);
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream ws(line);
    std::vector<std::string> w;
    for (std::string s; ws >> s;) w.push_back(s);
    if (w.empty()) continue;
    Leaf leaf;
    for (size_t i = 0; i + 1 < w.size(); ++i) leaf.keys.push_back(w[i] == "*" ? -1 : std::stoi(w[i]));
    leaf.number = static_cast<DWORD>(std::stoul(w.back()));
    out.push_back(leaf);
  }
  return out;
}

// The number the text form gives a concrete (kind, context, dialog): the
// first leaf in line order whose keys match, or 0.
inline DWORD shippedNumber(int kind, int context, int dialog) {
  for (const Leaf& l : shippedLeaves()) {
    int want[3] = {kind, context, dialog};
    bool ok = l.keys.size() == 3;
    for (int i = 0; ok && i < 3; ++i) ok = l.keys[i] == -1 || l.keys[i] == want[i];
    if (ok) return l.number;
  }
  return 0;
}

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PlatformInitDisplay("headless", 640, 480));
    oldSink_ = ql::platform::winhelp::setSink(quietSink);
    refused() = 0;
    ql::platform::winhelp::clearLog();
    CXTHELPINIT();
  }
  void TearDown() override {
    ql::platform::winhelp::setSink(oldSink_);
    ql::platform::winhelp::clearLog();
    CXTHELPINIT();
    for (HWND w : windows_)
      if (IsWindow(w)) DestroyWindow(w);
  }
  HWND track(HWND w) {
    windows_.push_back(w);
    return w;
  }
  ql::platform::winhelp::Sink oldSink_ = nullptr;
  std::vector<HWND> windows_;
};

}  // namespace helpt
