// Shared pieces of the handler cache and breakpoint tests: counting fakes of
// reference uses, loaded scripts by reference, and compiled scripts made by
// hand.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "store/hcache.h"
#include "values/heap.h"

namespace hcachetest {


inline std::map<DWORD, int> g_uses;
inline std::map<DWORD, HGLOBAL> g_scripts;
inline void addUse(DWORD r) { ++g_uses[r]; }
inline void dropUse(DWORD r) { --g_uses[r]; }
// Record fields are "the same" when their low words agree.
inline bool sameField(DWORD a, DWORD b) { return (a & 0xFFFF) == (b & 0xFFFF); }
inline HGLOBAL scriptOf(DWORD r) {
  auto it = g_scripts.find(r);
  return it == g_scripts.end() ? HGLOBAL(0) : it->second;
}

constexpr DWORD kBook = 0x68010010;
constexpr DWORD kPage = 0x6C050020;
constexpr DWORD kButton = 0x70000030;
constexpr DWORD kOther = 0x70000040;

// A compiled script made by hand: one record per name, each with a kind
// byte, its name offset at byte 5, code bytes fill, fill + 1, ... from 29 to
// 39, and the name at the end. Handler k's index key is 0x100 + k.
inline HGLOBAL makeScript(const std::vector<std::string>& names, BYTE fill = 0x11) {
  std::vector<BYTE> code;
  std::vector<WORD> offsets;
  for (const std::string& n : names) {
    offsets.push_back(static_cast<WORD>(code.size()));
    std::vector<BYTE> rec(40, fill);
    rec[0] = 1;
    // Code bytes that tell their offsets apart.
    for (size_t j = CSHANDLER_CODE; j < rec.size(); ++j) rec[j] = static_cast<BYTE>(fill + j - CSHANDLER_CODE);
    ql::store16(rec.data() + 5, static_cast<WORD>(rec.size()));
    rec.insert(rec.end(), n.begin(), n.end());
    rec.push_back(0);
    code.insert(code.end(), rec.begin(), rec.end());
  }
  WORD indexSize = static_cast<WORD>(2 + 4 * names.size());
  std::vector<BYTE> b(16 + indexSize, 0);
  ql::store16(b.data(), CSBLOCK_FORMAT);
  ql::store16(b.data() + 6, 16);
  ql::store16(b.data() + 8, static_cast<WORD>(16 + indexSize));
  ql::store16(b.data() + 16, static_cast<WORD>(names.size()));
  for (size_t k = 0; k < names.size(); ++k) {
    ql::store16(b.data() + 18 + 4 * k, static_cast<WORD>(0x100 + k));
    ql::store16(b.data() + 20 + 4 * k, offsets[k]);
  }
  b.insert(b.end(), code.begin(), code.end());
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(b.size()));
  std::memcpy(GlobalLock(h), b.data(), b.size());
  GlobalUnlock(h);
  return h;
}
inline const BYTE* codeOf(HGLOBAL script, WORD handler) {
  auto base = static_cast<const BYTE*>(GlobalLock(script));
  const BYTE* rec = ql::store::hcache::handlerRecord(base, GlobalSize(script), handler);
  GlobalUnlock(script);
  return rec ? rec + CSHANDLER_CODE : nullptr;
}

// The kind of the cache entry at use position `pos`, 0 past the end.
inline BYTE kindAt(WORD pos) {
  ql::store::hcache::EntryView v;
  return ql::store::hcache::entryAt(pos, &v) ? static_cast<BYTE>(v.bFlags & 0x7F) : 0;
}

inline std::vector<std::pair<UINT, uintptr_t>> g_heapCalls;
inline uintptr_t heapClient(UINT code, uintptr_t v1, uintptr_t v2) {
  g_heapCalls.push_back({code, v2});
  (void)v1;
  return code == 1 ? 0x5000 : 0;
}

}  // namespace hcachetest
