// Notices around a message: when a message climbs to a page or background,
// the objects of that page and its background whose scripts hold a
// `notifybefore` handler of the message run it before the message's own
// handler (or default), and those with a `notifyafter` handler after it.
// The object store gathers them during the search (its object list); the
// sender then keeps a forwarding context and runs, in place of the handler,
// the forwarding loop: a small handler that calls built-in 348 until it
// answers 0, each call taking one step (one notice, or the handler).
//
// Invariants: a context belongs to the level its loop runs at (one per
// level: a newer one replaces it) and holds a use of each object it names;
// it goes when its last step has run, when its level is used again, or when
// the runtime stops. A step that finds no context does nothing and answers
// 0. A notice or handler that fails is reported and ends that run only; the
// next steps still run.
#pragma once

#include "platform/types.h"
#include "script/send.h"
#include "values/value.h"

namespace ql::script {

// The built-in the forwarding loop calls: one step, 1 while steps remain.
constexpr unsigned kBuiltinForwardStep = 348;

// Makes the forwarding context of a message search that gathered an object
// list (`objectList`, a global handle the store filled; taken and freed):
// its page and background from the target, its found-in object and the
// handler `found` (taken over), and answers the loop's address in place of
// the handler. Without a list, answers `found` unchanged.
SendResult PLSETUPCHAIN(PLCONTEXT* ctx, const SendResult& found, DWORD objectList, const char* name,
                        VALUE target);

// Installs built-in 348.
void installForwarding();
// Drops every context (the runtime's stop).
void resetForwarding();
// For tests: the contexts kept.
size_t forwardingContexts();

}  // namespace ql::script
