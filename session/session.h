// One script session: a script heap and a context over it set as the reader
// sets it (no pending message, no current page or background, the date and
// time formats made from the settings), the value layer started and, as the
// options ask, the runtime, every built-in of the language and the sends,
// with the errors the runtime reports kept (and passed to a listener).
//
// qltool, the benchmarks, the fuzz targets and the fixtures of the runtime's
// and the reader's tests start scripts through it; the reader's start-up,
// whose context lives in its shell, uses startContext/stopContext.
//
// Invariants: a session stops, in reverse order, only what it started; while
// it runs the runtime it owns the shell hooks (the runtime is one per
// process, so one such session at a time). The heap keeps only frame 0
// (and frame 1 when asked for) between the caller's uses.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"
#include "script/executor.h"
#include "values/heap.h"
#include "values/value.h"

namespace ql::session {

struct Options {
  bool collector = true;  // the heap's purge runs the runtime's collector (PLCALLBACK)
  bool runtime = true;    // PLRUNTIMEINIT .. PLRUNTIMEEXIT
  bool language = true;   // every built-in of the language (with the runtime)
  bool sends = true;      // the message sender over the store (with the runtime)
  bool frame = false;     // a frame 1 for the caller's values, released at the end
  const void* frameCode = nullptr;  // the code frame 1's code constants lie in (none: none)
  bool formats = true;    // the date and time formats made at the start
};

// Values only: no collector and no runtime, the formats made (the tools
// that make and read values without running scripts).
Options valuesOnly();
// The runtime and the language without the message sender (code run with
// no book to send to: handler blocks, fuzzed scripts).
Options languageOnly();
// Values only, with a frame 1 whose code constants lie in `frameCode`.
Options valuesInFrame(const void* frameCode);

// An error the runtime reported: class, code, message (UTF-8) and place.
struct Reported {
  WORD wClass = 0;
  WORD wCode = 0;
  std::string message;
  ql::script::ErrorPlace place{};
};

// Sets a context over a heap as the reader sets it and starts the value
// layer; with `formats`, the date and time formats are made as well (from
// the [intl] settings). False when the value layer cannot start.
bool startContext(PLCONTEXT& ctx, HEAP* heap, bool formats);
// Gives back what the context holds beyond its heap: the pending error, the
// formats and the settings packet. The heap is the caller's.
void stopContext(PLCONTEXT& ctx);

// Registers a heap (with the runtime's collector when `collector`) and starts
// a context over it (startContext): a context for values without the runtime,
// as the value layer's own test fixtures and the sessions of values only use.
// Null when a step fails; what had started is stopped again.
HEAP* startValues(PLCONTEXT& ctx, bool collector, bool formats);
// Stops what startValues started: the context (stopContext), the frames
// above 0, the heap.
void stopValues(PLCONTEXT& ctx, HEAP* heap);

// Registers a heap with the runtime's collector, starts a context over it
// (startContext) and the runtime: the set-up of a context kept elsewhere (the
// reader's shell, the fixtures of the runtime's tests). Null when a step
// fails; what had started is stopped again.
HEAP* startRuntime(PLCONTEXT& ctx, bool formats);
// Stops what startRuntime started: the shell and send hooks cleared, the
// runtime, the context (stopContext), the frames above 0, the heap.
void stopRuntime(PLCONTEXT& ctx, HEAP* heap);

// The message of the pending error in UTF-8 (empty when none).
std::string errorMessage(PLCONTEXT* ctx);

class Session {
 public:
  explicit Session(const Options& options = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // False when the heap, the value layer or the runtime could not start.
  bool ok() const { return ok_; }
  PLCONTEXT* context() { return &ctx_; }
  HEAP* heap() const { return heap_; }

  // The errors reported since the session started (or was cleared).
  const std::vector<Reported>& reported() const { return reported_; }
  void clearReported() { reported_.clear(); }
  // Called with each error as it is reported.
  void onReport(std::function<void(const Reported&)> listener) { listener_ = std::move(listener); }

  // A string value of Windows-1252 text (VALUE_EMPTY for no text).
  VALUE text(std::string_view s);
  // The text of a value in UTF-8 (empty when it has none); reports are off.
  std::string textOf(VALUE v);

 private:
  static void report(PLCONTEXT* ctx, const ql::script::ErrorPlace& place);
  Options options_;
  bool ok_ = false;
  HEAP* heap_ = nullptr;
  PLCONTEXT ctx_{};
  std::vector<Reported> reported_;
  std::function<void(const Reported&)> listener_;
};

}  // namespace ql::session
