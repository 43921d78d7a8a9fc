// The bracket around every export: enter the calling client, run the body,
// turn failures into the routine's result, leave the client.
#pragma once

#include <new>
#include <string>

#include "internal.h"

namespace ql::db3 {

// Enters the client of the calling task (registering it on its first call).
// ok is false when the client cannot be registered (-3).
class ClientEntry {
 public:
  ClientEntry();
  ~ClientEntry();
  bool ok() const { return ok_; }
 private:
  bool ok_ = false;
  Client* previous_ = nullptr;
};

// A text result: a moveable global block with the text and its NUL in the low
// word, or the negative code in the high word.
DWORD textResult(const std::string& text, size_t blockSize = 0);
inline DWORD textError(int code) { return static_cast<DWORD>(static_cast<WORD>(code)) << 16; }

template <class F>
SHORT guardStatus(F body) {
  ClientEntry entry;
  if (!entry.ok()) return -3;
  try {
    return static_cast<SHORT>(body());
  } catch (const DbError& e) {
    return static_cast<SHORT>(e.code);
  } catch (const std::bad_alloc&) {
    return -20;
  }
}

template <class F>
LONG guardNumber(F body) {
  ClientEntry entry;
  if (!entry.ok()) return -3;
  try {
    return static_cast<LONG>(body());
  } catch (const DbError& e) {
    return e.code;
  } catch (const std::bad_alloc&) {
    return -20;
  }
}

template <class F>
DWORD guardText(F body) {
  ClientEntry entry;
  if (!entry.ok()) return textError(-3);
  try {
    return body();
  } catch (const DbError& e) {
    return textError(e.code);
  } catch (const std::bad_alloc&) {
    return textError(-20);
  }
}

}  // namespace ql::db3
