// The runtime's cache of sends: where the last searches for a handler of a
// (target, kind, hash, name) found it, as the registered segment of the
// block's copy and the handler's number, so that repeated sends (a
// recursive function, a handler called in a loop) skip the object store's
// search and the copying of the block.
//
// Invariants: an entry holds one use of its target's reference and of the
// reference of the object whose script holds the handler. Every entry goes
// whenever the object store purges its own handler cache or a script is
// about to move or go (the same moments that make the store's cache stale),
// and whenever a block's segment is unregistered; misses, defaults, hits in
// shared scripts and searches that gathered object lists are never kept.
#pragma once

#include "platform/types.h"

namespace ql::script {

struct CachedSend {
  WORD segment = 0;  // the code segment of the block's copy
  WORD handler = 0;  // the handler's number in the block's index
  DWORD foundIn = 0;  // the object whose script holds it (a use kept by the entry)
};

// A hit copies the entry into `out` (foundIn with a fresh use for the caller).
bool sendCacheLookup(DWORD target, WORD kind, WORD hash, const char* name, CachedSend* out);
// Keeps a hit: takes uses of its own of the target and of `found.foundIn`.
void sendCacheInsert(DWORD target, WORD kind, WORD hash, const char* name, const CachedSend& found);
// Drops every entry (and their uses).
void sendCacheClear();
// Changes whenever an entry comes or goes: an answer taken from the cache
// stays right while the epoch stays.
unsigned sendCacheEpoch();
// Drops the entries of one segment (its block's copy is going).
void sendCacheForgetSegment(WORD segment);

}  // namespace ql::script
